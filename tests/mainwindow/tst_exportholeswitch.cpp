// A page image export or Word report of one hole while the user opens another hole in the window: every page
// and picture shows the first hole's wall at the first hole's depths. The two holes hold the same rows, the
// second starting 0.5 m deeper, so a page that paired the first hole's rows with the second hole's depths would
// show its marker band half a section away from where it lies.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <atomic>

#include "app/progressdialog.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "print/printerpreviewdialog.h"
#include "report/reporttestenv.h"
#include "report/wordoperation.h"
#include "support/datafilefixture.h"
#include "support/dialoganswerer.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"
#include "support/openedurls.h"

namespace
{

constexpr int kWidth = 70;        // 64 pixels
constexpr int kEncoderStep = 2;   // 0.5 mm a count: 1 mm a row
constexpr int kRows = 4001;       // 4 m
constexpr quint16 kGrey = 0x8410; // RGB565 mid grey
constexpr quint16 kRed = 0xF800;

// Rows 240..259 of every metre from the start are red: a band 0.24 m below each whole metre of the first hole.
bool writeSurvey(const QString &path, int startCm)
{
    QVector<QsiRow> rows;
    rows.reserve(kRows);
    for (int n = 0; n < kRows; ++n) {
        QsiRow row;
        const int inMetre = n % 1000;
        row.pixels.fill(inMetre >= 240 && inMetre < 260 ? kRed : kGrey, kWidth - 6);
        row.tail.encoder = n * kEncoderStep;
        rows << row;
    }
    return ProbeFileWriter::writeQsi(path, DataFileFixture::header(kWidth, startCm), rows);
}

bool isRed(QRgb p)
{
    return qRed(p) - qMax(qGreen(p), qBlue(p)) > 80;
}

// Where the red band lies in a page's wall image, as a fraction of the image's height from its top: the wall is
// the longest grey run across the middle of the page, and its rows are those whose inner part is all grey or red
// (frames, rulers and texts are not). -1 without a band.
double bandPosition(const QImage &page)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    int x0 = 0, x1 = 0;
    if (!ReportTestEnv::wallColumns(image, &x0, &x1))
        return -1;
    int top = -1, bottom = -1;
    double redSum = 0;
    int redRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int red = 0, grey = 0;
        for (int x = x0; x < x1; ++x) {
            red += isRed(line[x]) ? 1 : 0;
            grey += ReportTestEnv::isMidGrey(line[x]) ? 1 : 0;
        }
        const int span = x1 - x0;
        if (red + grey < span * 9 / 10)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        if (red > span * 9 / 10) {
            redSum += y;
            ++redRows;
        }
    }
    if (redRows == 0 || bottom <= top)
        return -1;
    return (redSum / redRows - top) / (bottom - top);
}

// Holds the report worker after its first page until released; never leaves it waiting when it goes.
class FirstPageGate
{
public:
    explicit FirstPageGate(WordOperation *worker)
    {
        m_connection = QObject::connect(
            worker, &WordOperation::progressPrompt, worker,
            [this](int value) {
                if (value >= 2 && !m_held.exchange(true))
                    m_open.acquire();
            },
            Qt::DirectConnection);
    }
    ~FirstPageGate()
    {
        QObject::disconnect(m_connection);
        m_open.release();
    }
    bool isHeld() const { return m_held.load(); }
    void release() { m_open.release(); }

private:
    QMetaObject::Connection m_connection;
    QSemaphore m_open;
    std::atomic<bool> m_held{false};
};

} // namespace

class TestExportHoleSwitch : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_project, m_first, m_second;
    OpenedUrls m_urls;

    int rowOf(MainWindow &w, const QString &path)
    {
        DataBaseOperation *db = MainWindowTestAccess::database(w);
        for (int row = 0; !db->getHoleFilePath(row).isEmpty(); ++row)
            if (db->getHoleFilePath(row) == path)
                return row;
        return -1;
    }

private slots:
    void initTestCase()
    {
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
        QDir().mkpath(m_dir.filePath("root"));
        SystemConfig::init(m_dir.filePath("root/param_config.xml"));
        MiscUtils::initRockTypeList();
        m_project = m_dir.filePath("project.db");
        m_first = m_dir.filePath("ZKA.qsi");
        m_second = m_dir.filePath("ZKB.qsi");
        QVERIFY(writeSurvey(m_first, 1000));
        QVERIFY(writeSurvey(m_second, 1050));
        QCOMPARE(addHoleFilesToProject(m_project, {m_first, m_second}), 2);
        QDesktopServices::setUrlHandler("file", &m_urls, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

    // The first hole's band lies a quarter down each one-metre section; paired with the second hole's depths it
    // would lie three quarters down.
    void anotherHoleOpenedDuringTheExport_data()
    {
        QTest::addColumn<bool>("word");
        QTest::newRow("page images") << false;
        QTest::newRow("Word report") << true;
    }
    void anotherHoleOpenedDuringTheExport()
    {
        QFETCH(bool, word);
        MainWindow w;
        w.resize(1400, 900);
        w.show();
        QVERIFY(w.openStartupFile(m_project));
        const int first = rowOf(w, m_first), second = rowOf(w, m_second);
        QVERIFY(first >= 0 && second >= 0);
        ShowDataWidget *view = MainWindowTestAccess::viewContainer(w);
        {
            ModalHelper modal;
            QVERIFY(QMetaObject::invokeMethod(view, "selectedFile", Q_ARG(int, first)));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QCOMPARE(MainWindowTestAccess::dataFilePath(w), m_first);
        ReportTestEnv::usePages(10.0, 14.0, 1.0, false);
        SystemConfig::setRecImageOutputMode(0);

        // The worker waits after its first page until the window has opened the second hole.
        PrinterOperation *printer = MainWindowTestAccess::printer(w);
        WordOperation *worker = printer->printerPreviewDialog()->wordOperation();
        FirstPageGate gate(worker);

        const QString out = m_dir.filePath(word ? "word/ZKA.docx" : "images/ZKA.png");
        QVERIFY(QDir().mkpath(QFileInfo(out).absolutePath()));
        DialogAnswerer answers({out, QStringLiteral("OK")});
        QAction *action = w.findChild<QAction *>(word ? "actionFileExportToWord" : "actionFileExportToImage");
        QVERIFY(action);
        action->trigger();
        QVERIFY(printer->isTaskRunning());
        WAIT_VERIFY(gate.isHeld());
        // Through the file table's double-click.
        QVERIFY(QMetaObject::invokeMethod(view, "selectedFile", Q_ARG(int, second)));
        QCOMPARE(MainWindowTestAccess::dataFilePath(w), m_second);
        QCOMPARE(MainWindowTestAccess::database(w)->getCurrentHoleFile(), m_second);
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!printer->isTaskRunning(), 240000);
        WAIT_VERIFY(answers.texts.size() == 2);
        QVERIFY2(answers.texts.at(1).contains(QDir::toNativeSeparators(word ? out : QFileInfo(out).absolutePath())),
                 qPrintable(answers.texts.join('\n')));

        QStringList pages;
        if (word) {
            pages = ReportTestEnv::extractMedia(out, m_dir.filePath("word/media"));
        } else {
            const QDir folder(m_dir.filePath("images/PNG"));
            for (const QString &name : folder.entryList({"ZKA_*.png"}, QDir::Files, QDir::Name))
                pages << folder.filePath(name);
        }
        QCOMPARE(pages.size(), 4);
        for (const QString &page : qAsConst(pages)) {
            if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
                QFile::copy(page, QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                                      .filePath(QStringLiteral("%1_%2").arg(word).arg(QFileInfo(page).fileName())));
            const double at = bandPosition(QImage(page));
            QVERIFY2(at > 0.15 && at < 0.35, qPrintable(QStringLiteral("%1: band at %2").arg(page).arg(at)));
        }
    }

    // The other program removes the hole while its page images or Word report are being written: the export stops
    // and says that the hole was removed (not that the project is busy or damaged), naming it, and writes nothing;
    // once its box is put away the window says so too and closes the hole, and the list no longer shows it.
    void holeRemovedDuringTheExport_data()
    {
        QTest::addColumn<bool>("word");
        QTest::newRow("page images") << false;
        QTest::newRow("Word report") << true;
    }
    void holeRemovedDuringTheExport()
    {
        QFETCH(bool, word);
        // A project of its own, whose hole goes.
        const QString folder = m_dir.filePath(word ? "removed-word" : "removed-images");
        QVERIFY(QDir().mkpath(folder));
        const QString project = folder + QStringLiteral("/project.db");
        const QString hole = folder + QStringLiteral("/ZKA.qsi");
        QVERIFY(QFile::copy(m_first, hole));
        QCOMPARE(addHoleFilesToProject(project, {hole}), 1);

        MainWindow w;
        w.resize(1400, 900);
        w.show();
        QVERIFY(w.openStartupFile(project));
        ShowDataWidget *view = MainWindowTestAccess::viewContainer(w);
        {
            ModalHelper modal;
            QVERIFY(QMetaObject::invokeMethod(view, "selectedFile", Q_ARG(int, 0)));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QCOMPARE(MainWindowTestAccess::dataFilePath(w), hole);
        ReportTestEnv::usePages(10.0, 14.0, 1.0, false);
        SystemConfig::setRecImageOutputMode(0);

        PrinterOperation *printer = MainWindowTestAccess::printer(w);
        WordOperation *worker = printer->printerPreviewDialog()->wordOperation();
        FirstPageGate gate(worker);
        const QString out = folder + (word ? QStringLiteral("/ZKA.docx") : QStringLiteral("/ZKA.png"));
        {
            DialogAnswerer answers({out});
            w.findChild<QAction *>(word ? "actionFileExportToWord" : "actionFileExportToImage")->trigger();
        }
        QVERIFY(printer->isTaskRunning());
        WAIT_VERIFY(gate.isHeld());
        {
            DataBaseOperation other(QStringLiteral("other_program"));
            QVERIFY(other.openDataBase(project));
            QVERIFY(other.removeHoleFileData(hole));
            other.releaseTableModels();
        }
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!printer->isTaskRunning(), 240000);

        ProgressDialog *box = printer->progressDialog();
        const QString said = box->findChild<QLabel *>(QStringLiteral("labelPrompt"))->text();
        QVERIFY2(said.startsWith(QStringLiteral("操作失败！")) &&
                     said.contains(QStringLiteral("ZKA 已被其他程序从工程中移除")) &&
                     said.contains(QDir::toNativeSeparators(hole)) && !said.contains(QStringLiteral("占用")),
                 qPrintable(said));
        QVERIFY(box->isVisible());
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            box->grab().save(
                QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath(QStringLiteral("removed_%1.png").arg(word)));
        QVERIFY(!QFile::exists(out));
        QVERIFY(QDir(folder + QStringLiteral("/PNG")).entryList({"*.png"}, QDir::Files).isEmpty());

        // The user puts the export's box away: the window follows the project.
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("钻孔 ZKA 已被其他程序从工程中移除，现将关闭该钻孔"), QStringLiteral("确定"));
        QVERIFY(w.isFileOpened());
        QVERIFY(queueButtonClickFromWindowSystem(box, QStringLiteral("退出")));
        WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(!box->isVisible());
        QVERIFY(!w.isFileOpened());
        QVERIFY(MainWindowTestAccess::dataFilePath(w).isEmpty());
        auto *table = w.findChild<ShowDataBaseWidget *>();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 0);
    }

    // While an export runs no survey is added (the add would hold the project locked for longer than the export's
    // reads wait) and the exported hole is not removed: each is refused with a word.
    void addAndRemoveRefusedDuringAnExport()
    {
        MainWindow w;
        w.resize(1400, 900);
        w.show();
        QVERIFY(w.openStartupFile(m_project));
        const int first = rowOf(w, m_first);
        ShowDataWidget *view = MainWindowTestAccess::viewContainer(w);
        QVERIFY(QMetaObject::invokeMethod(view, "selectedFile", Q_ARG(int, first)));
        ReportTestEnv::usePages(10.0, 12.0, 1.0, false);
        PrinterOperation *printer = MainWindowTestAccess::printer(w);
        WordOperation *worker = printer->printerPreviewDialog()->wordOperation();
        FirstPageGate gate(worker);
        const QString out = m_dir.filePath("refusals/ZKA.png");
        QVERIFY(QDir().mkpath(QFileInfo(out).absolutePath()));
        {
            DialogAnswerer answers({out});
            w.findChild<QAction *>("actionFileExportToImage")->trigger();
        }
        WAIT_VERIFY(gate.isHeld());
        // The hole list itself (the window holds other tables): its current row is the one 移除 takes.
        auto *table = w.findChild<ShowDataBaseWidget *>();
        QVERIFY(table);
        table->setCurrentCell(first, 0);
        QCOMPARE(table->getCurrentRow(), first);
        {
            ModalHelper modal;
            modal.expect(QStringLiteral("请在导出结束后再加入钻孔数据"), QStringLiteral("OK"));
            w.findChild<QAction *>("actionFileAdd")->trigger();
            modal.expect(QStringLiteral("正在导出该钻孔的数据"), QStringLiteral("OK"));
            w.findChild<QAction *>("actionFileSub")->trigger();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QCOMPARE(MainWindowTestAccess::database(w)->getHoleFilePath(first), m_first);
        ModalHelper end;
        end.expect(QStringLiteral("图片已保存到"), QStringLiteral("OK"));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!printer->isTaskRunning(), 240000);
        WAIT_VERIFY2(end.isDone(), qPrintable(end.report()));
    }
};

QTEST_MAIN(TestExportHoleSwitch)
#include "tst_exportholeswitch.moc"
