// Surveys at the edges of what a probe writes, taken through the add and the open of the main window offscreen: a
// survey whose last rows a failing memory card damaged (with its header's total, and without), and surveys shorter
// than the 10 cm between two trajectory stations (one, two, three and ten rows, one row recorded upward, rows that
// share one count as from a stuck encoder). No depth, hole-list figure or trajectory comes from a damaged row, an open
// that cannot work says why with no other hole's picture beside its word, and a short survey opens with one station.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "imageview/imageplanarhelperwidget.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"

namespace
{

constexpr int kWidth = 70;          // 64 pixels
constexpr int kMillimetre = 100000; // pulse step units of 1 mm
constexpr int kCardRows = 2001;     // 2 m at 1 mm a row
constexpr int kStartCm = 1000;      // 10 m
const char *const kOpenFailed = "qsi 数据文件打开失败！";

// The text of the main window's status field that shows the final deviation.
QString statusWaveText(MainWindow &w)
{
    QWidget *field = w.findChild<QWidget *>(QStringLiteral("pStatusWaveWidget"));
    auto *label = field ? qobject_cast<QLabel *>(field) : nullptr;
    if (field && !label)
        label = field->findChild<QLabel *>();
    return label ? label->text() : QString();
}

LYNXheader millimetreHeader(int startCm)
{
    LYNXheader h = DataFileFixture::header(kWidth, startCm);
    ProbeFileWriter::setPulseStepUnits(h, kMillimetre);
    return h;
}

} // namespace

class TestDamagedAndShortSurveys : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    QString m_project;

    QString file(const QString &name) const { return m_dir->filePath(QStringLiteral("survey/") + name); }
    DataBaseOperation *db() { return MainWindowTestAccess::database(*m_window); }
    QAction *action(const char *name) { return qobject_cast<QAction *>(MainWindowTestAccess::object(*m_window, name)); }

    QStringList holeList()
    {
        QStringList paths;
        for (int row = 0; !db()->getHoleFilePath(row).isEmpty(); ++row)
            paths << db()->getHoleFilePath(row);
        return paths;
    }

    int rowOf(const QString &path) { return holeList().indexOf(path); }

    // Pictures the test looked at are kept for a person to look at when ORBIS_RENDER_DIR names a folder.
    static void keep(const QImage &image, const QString &name)
    {
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            image.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath(name));
    }

    // A double-click on the file's row.
    void selectFile(const QString &path)
    {
        const int row = rowOf(path);
        QVERIFY2(row >= 0, qPrintable(holeList().join('\n')));
        QVERIFY(
            QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(*m_window), "selectedFile", Q_ARG(int, row)));
    }

    // The window shows no file, and nothing of one: no rows, stations or picture, no final deviation.
    QString shownFile()
    {
        QStringList shown;
        if (m_window->isFileOpened())
            shown << QStringLiteral("a file is open");
        if (!MainWindowTestAccess::dataFilePath(*m_window).isEmpty())
            shown << QStringLiteral("document ") + MainWindowTestAccess::dataFilePath(*m_window);
        if (MainWindowTestAccess::imageRowCount(*m_window) != 0)
            shown << QStringLiteral("%1 image rows").arg(MainWindowTestAccess::imageRowCount(*m_window));
        if (MainWindowTestAccess::trackPointCount(*m_window) != 0)
            shown << QStringLiteral("%1 stations").arg(MainWindowTestAccess::trackPointCount(*m_window));
        if (m_window->getDataFaceType() != 0)
            shown << QStringLiteral("view %1").arg(int(m_window->getDataFaceType()));
        auto *page = m_window->findChild<ShowImagePlanarWidget *>();
        if (page && page->isVisible())
            shown << QStringLiteral("the image page");
        if (statusWaveText(*m_window).contains(QStringLiteral("终孔偏差")))
            shown << statusWaveText(*m_window);
        return shown.join(QStringLiteral("; "));
    }

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir->filePath("root").toUtf8());
        QDir().mkpath(m_dir->filePath("root"));
        QDir().mkpath(m_dir->filePath("survey"));
        SystemConfig::init(m_dir->filePath("root/param_config.xml"));
        m_project = file("project.db");
        // A sound hole first: ZK1, 10 .. 13 m.
        QVERIFY(DataFileFixture::writeQsi(file("ZK1.qsi"), millimetreHeader(kStartCm), 3001, 1));
        QCOMPARE(addHoleFilesToProject(m_project, {file("ZK1.qsi")}), 1);
        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->resize(1400, 900);
        m_window->show();
        QVERIFY(m_window->openStartupFile(m_project));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    // The add reads every row as the detailed check of the repair tool does and refuses the survey, naming the
    // damaged row and the repair tool, before it asks or stores anything: no hole-list row of 987654.33 m.
    void cardDamagedSurveyIsRefusedAtTheAdd_data()
    {
        QTest::addColumn<bool>("headerToo");
        QTest::addColumn<bool>("firstRow");
        QTest::addColumn<QString>("named");
        QTest::newRow("the header's total damaged too")
            << true << false << QStringLiteral("第 1999 ~ 2001 行（脉冲数 987654330）");
        QTest::newRow("the header right") << false << false << QStringLiteral("第 1999 ~ 2001 行（脉冲数 987654330）");
        // The first row's count written by a failing card, the rows after it sound.
        QTest::newRow("the first row") << false << true << QStringLiteral("第 1 行（脉冲数 2147483647）");
    }
    void cardDamagedSurveyIsRefusedAtTheAdd()
    {
        QFETCH(bool, headerToo);
        QFETCH(bool, firstRow);
        QFETCH(QString, named);
        const QString zk2 = file("ZK2.qsi");
        if (firstRow) {
            QVERIFY(DataFileFixture::writeQsi(zk2, millimetreHeader(kStartCm), kCardRows, 1));
            QFile f(zk2);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint32 damaged = qToLittleEndian<qint32>(2147483647);
            QVERIFY(f.seek(512 + qint64(kWidth) * 2 - 12));
            QCOMPARE(f.write(reinterpret_cast<const char *>(&damaged), 4), qint64(4));
        } else {
            QVERIFY(DataFileFixture::writeCardDamagedQsi(zk2, millimetreHeader(kStartCm), kCardRows, 1, 3, headerToo));
        }
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("数据损坏，未加入数据库"), QStringLiteral("OK"));
        m_window->addDataFiles({zk2});
        QVERIFY2(modal.isDone() && modal.seen().size() == 1, qPrintable(modal.report()));
        const QString said = modal.seen().first().text;
        QCOMPARE(modal.seen().first().title, QStringLiteral("警告"));
        QVERIFY2(said.contains(zk2) && said.contains(named) && said.contains(QStringLiteral("文件修复")),
                 qPrintable(said));
        QCOMPARE(holeList(), QStringList{file("ZK1.qsi")});
        // Nothing of it in the project: no table of its name.
        db()->setCurrentHoleFile(zk2);
        QVERIFY(!db()->isDataTableExist(DataBaseOperation::TablePixel));
        db()->setCurrentHoleFile(QString());
    }

    // A survey the project holds that a card damaged afterwards (or that an earlier version stored): its open says
    // why it cannot work, naming the damaged row and the repair tool, while the window shows no other hole (the
    // previous hole is closed first), and no final deviation of its damaged rows is ever shown.
    void cardDamagedSurveyDoesNotOpen_data()
    {
        QTest::addColumn<bool>("headerToo");
        QTest::addColumn<QString>("button");
        // A header whose depths no hole has is found before any row is read ("提示", as the header checks are).
        QTest::newRow("the header's total damaged too") << true << QStringLiteral("确定");
        QTest::newRow("the header right") << false << QStringLiteral("OK");
    }
    void cardDamagedSurveyDoesNotOpen()
    {
        QFETCH(bool, headerToo);
        QFETCH(QString, button);
        const QString zk2 = file("ZK2.qsi");
        QVERIFY(DataFileFixture::writeQsi(zk2, millimetreHeader(kStartCm), kCardRows, 1));
        m_window->addDataFiles({zk2});
        QCOMPARE(holeList().size(), 2);
        QVERIFY(DataFileFixture::writeCardDamagedQsi(zk2, millimetreHeader(kStartCm), kCardRows, 1, 3, headerToo));

        // The previous hole, with its picture.
        {
            ModalHelper modal;
            selectFile(file("ZK1.qsi"));
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        }
        QVERIFY(m_window->isFileOpened());
        QVERIFY(statusWaveText(*m_window).startsWith(QStringLiteral("终孔偏差(米): ")));

        QString shownWhileSaid = QStringLiteral("no box");
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("数据损坏，无法打开"), button,
                     [this, &shownWhileSaid](QWidget *) { shownWhileSaid = shownFile(); });
        modal.expect(QString::fromUtf8(kOpenFailed), QStringLiteral("OK"));
        selectFile(zk2);
        QVERIFY2(modal.isDone() && modal.seen().size() == 2, qPrintable(modal.report()));
        const QString said = modal.seen().first().text;
        QVERIFY2(said.contains(zk2) && said.contains(QStringLiteral("第 1999 ~ 2001 行（脉冲数 987654330）")) &&
                     said.contains(QStringLiteral("文件修复")),
                 qPrintable(said));
        QVERIFY2(shownWhileSaid.isEmpty(), qPrintable(shownWhileSaid));
        QVERIFY2(shownFile().isEmpty(), qPrintable(shownFile()));
        QVERIFY2(!statusWaveText(*m_window).contains(QStringLiteral("1396768")), qPrintable(statusWaveText(*m_window)));
        // The project still works: the sound hole opens again.
        {
            ModalHelper again;
            selectFile(file("ZK1.qsi"));
            QVERIFY2(again.isDone() && again.seen().isEmpty(), qPrintable(again.report()));
        }
        QVERIFY(m_window->isFileOpened());
    }

    // Rows of no depth length (one row, or rows that share one count as from a stuck encoder) can be drawn by no
    // view: the add refuses them naming their length, before it asks anything or makes a copy.
    void zeroLengthSurveyIsRefusedAtTheAdd_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("countStep"); // counts a row; 0: the encoder stuck
        QTest::addColumn<qint32>("firstCount");
        QTest::addColumn<bool>("upward");
        QTest::addColumn<QString>("said");
        // 0.5 mm a count (the stitching engine's) under a header that starts at 10 m.
        QTest::newRow("one row") << 1 << 20 << 0 << false
                                 << QStringLiteral("只有 1 行图像数据（10.00 m 处），深度长度为 0 m，无法显示");
        QTest::newRow("one row recorded upward")
            << 1 << 20 << 0 << true << QStringLiteral("只有 1 行图像数据（10.00 m 处），深度长度为 0 m，无法显示");
        QTest::newRow("one row kept at its true depth")
            << 1 << 20 << 4700 << false << QStringLiteral("只有 1 行图像数据（12.35 m 处），深度长度为 0 m，无法显示");
        QTest::newRow("500 rows sharing one count")
            << 500 << 0 << 0 << false
            << QStringLiteral(
                   "的 500 行图像数据的脉冲数都是 0（编码器未计数），都在 10.00 m 处，深度长度为 0 m，无法显示");
    }
    void zeroLengthSurveyIsRefusedAtTheAdd()
    {
        QFETCH(int, rows);
        QFETCH(int, countStep);
        QFETCH(qint32, firstCount);
        QFETCH(bool, upward);
        QFETCH(QString, said);
        const QString zk3 = file("ZK3.qsi");
        LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
        if (upward)
            header.move_dir = 2;
        QVector<qint32> counts;
        for (int n = 0; n < rows; ++n)
            counts << firstCount + n * countStep;
        QVERIFY(ProbeFileWriter::writeQsi(zk3, header, ProbeFileWriter::rowsWithEncoders(kWidth, counts)));
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("未加入数据库"), QStringLiteral("OK"));
        m_window->addDataFiles({zk3});
        QVERIFY2(modal.isDone() && modal.seen().size() == 1, qPrintable(modal.report()));
        QCOMPARE(modal.seen().first().text,
                 QStringLiteral("文件 ") + zk3 + QStringLiteral(" ") + said + QStringLiteral("，未加入数据库。"));
        QCOMPARE(holeList(), QStringList{file("ZK1.qsi")});
        // No copy was made of it.
        QCOMPARE(QDir(m_dir->filePath("survey")).entryList({"ZK3*"}, QDir::Files), QStringList{"ZK3.qsi"});
    }

    // Such a survey that the project holds (an earlier version stored it, or its file was replaced) does not open,
    // and the open says why, naming its length.
    void zeroLengthSurveyDoesNotOpen()
    {
        const QString zk3 = file("ZK3.qsi");
        QVERIFY(DataFileFixture::writeQsi(zk3, DataFileFixture::header(kWidth, kStartCm), 500, 20));
        m_window->addDataFiles({zk3});
        QVERIFY(DataFileFixture::writeQsi(zk3, DataFileFixture::header(kWidth, kStartCm), 500, 0));
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("深度长度为 0 m，无法显示，无法打开。"), QStringLiteral("确定"));
        modal.expect(QString::fromUtf8(kOpenFailed), QStringLiteral("OK"));
        selectFile(zk3);
        QVERIFY2(modal.isDone() && modal.seen().size() == 2, qPrintable(modal.report()));
        QVERIFY2(shownFile().isEmpty(), qPrintable(shownFile()));
    }

    // Shorter than the 10 cm between two stations: added without a word and opened with one station at the last
    // row, its picture and its trajectory shown. A survey of exactly 10 cm opens as it always did.
    void shortSurveyOpens_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("stationDepth");
        // 0.5 mm a count (the stitching engine's), 1 cm a row.
        QTest::newRow("two rows") << 2 << 10.01;
        QTest::newRow("three rows") << 3 << 10.02;
        QTest::newRow("ten rows") << 10 << 10.09;
        QTest::newRow("exactly 10 cm") << 11 << 10.10;
    }
    void shortSurveyOpens()
    {
        QFETCH(int, rows);
        QFETCH(double, stationDepth);
        const QString zk3 = file("ZK3.qsi");
        QVERIFY(DataFileFixture::writeQsi(zk3, DataFileFixture::header(kWidth, kStartCm), rows, 20));
        const QString added = zk3;
        {
            ModalHelper modal;
            m_window->addDataFiles({zk3});
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        }
        QVERIFY2(holeList().contains(added), qPrintable(holeList().join('\n')));
        {
            ModalHelper modal;
            selectFile(added);
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        }
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), added);
        QCOMPARE(MainWindowTestAccess::imageRowCount(*m_window), rows);
        QCOMPARE(MainWindowTestAccess::trackPointCount(*m_window), 1);
        QVERIFY2(statusWaveText(*m_window).startsWith(QStringLiteral("终孔偏差(米): ")),
                 qPrintable(statusWaveText(*m_window)));
        QCOMPARE(m_window->getDataFaceType(), short(1));

        // The picture: the view draws the rows it holds.
        auto *page = m_window->findChild<ShowImagePlanarWidget *>();
        QVERIFY(page && QTest::qWaitForWindowExposed(m_window, 30000));
        QVERIFY(page->isVisible());
        const QImage shown = page->getImagePlanarWidget()->grab().toImage();
        QVERIFY(!shown.isNull());
        keep(m_window->grab().toImage(), QStringLiteral("short_image_%1.png").arg(QTest::currentDataTag()));
        // The trajectory page takes the one station, at the last row's depth.
        action("activeViewTrack")->trigger();
        QCOMPARE(m_window->getDataFaceType(), short(2));
        const QImage track = m_window->grab().toImage();
        QVERIFY(!track.isNull());
        keep(track, QStringLiteral("short_track_%1.png").arg(QTest::currentDataTag()));
        const QList<QSharedPointer<TrackPointInfo>> stations = MainWindowTestAccess::trackPoints(*m_window);
        QCOMPARE(QString::number(stations.first()->fDepth, 'f', 3), QString::number(stationDepth, 'f', 3));
        QVERIFY(std::isfinite(MainWindowTestAccess::fileHeader(*m_window)->dFinalDeviation));
        action("activeViewImage")->trigger();
        QCOMPARE(m_window->getDataFaceType(), short(1));
    }
};

QTEST_MAIN(TestDamagedAndShortSurveys)
#include "tst_damagedandshortsurveys.moc"
