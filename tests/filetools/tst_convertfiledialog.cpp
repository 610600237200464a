// The conversion dialog offscreen: the placeholder source, the reset on every showing, the last folder
// stored before the check, a cancelled picker, the refusal of a destination naming the source, the
// failure box shown once, and a conversion end to end on the real worker thread.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <atomic>

#include "app/startfolder.h"
#include "app/systemconfig.h"
#include "filetools/convertfiledialog.h"
#include "filetools/fileprocess.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/filetooljob.h"
#include "support/dialoganswerer.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/datafilefixture.h"
#include "support/testwait.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"

namespace
{

constexpr int kWidth = 10;

QString makeQsi(const QString &path)
{
    ProbeFileWriter::writeQsi(path, ProbeFileWriter::qsiHeader(kWidth),
                              ProbeFileWriter::rowsWithEncoders(kWidth, {0, 0, 6}));
    return path;
}

QPushButton *button(ConvertFileDialog &d, const QString &text)
{
    for (QAbstractButton *b : d.findChild<QDialogButtonBox *>("buttonBoxExit")->buttons())
        if (b->text() == text)
            return static_cast<QPushButton *>(b);
    return nullptr;
}

} // namespace

class TestConvertFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placeholderAndReset();
    void pickers();
    void refusedSourceMovesFolderOnly();
    void staleHeaderSummary();
    void vanishedFolderFallsBack();
    void sameFileRefused();
    void failureBoxOnce();
    void endToEnd();
    void destinationGetsItsSuffix_data();
    void destinationGetsItsSuffix();
    void closeDuringALongConversion_data();
    void closeDuringALongConversion();
    void questionWithdrawnAtTheEnd();
    void oneStartWhileTheConversionRuns_data();
    void oneStartWhileTheConversionRuns();

private:
    QTemporaryDir m_dir;
};

void TestConvertFileDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir.filePath("root") + "/"));
    SystemConfig::setLastConvertFilePath(m_dir.path());
}

void TestConvertFileDialog::placeholderAndReset()
{
    ConvertFileDialog d;
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("文件转换"));
    QStringList src{"stale"};
    d.getSrcFileList(src);
    QCOMPARE(src, QStringList{"***"});
    const QString path = makeQsi(m_dir.filePath("a.qsi"));
    {
        DialogAnswerer answerer({path});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    {
        DialogAnswerer answerer({path});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    d.getSrcFileList(src);
    QCOMPARE(src, QStringList{path});
    QCOMPARE(d.findChild<QTextEdit *>("textEditRemind")->toPlainText().count(QStringLiteral("信息：")), 2);
    d.findChild<QProgressBar *>("progressBar")->setValue(40);
    const QString render = QString::fromUtf8(qgetenv("ORBIS_RENDER_DIR"));
    if (!render.isEmpty())
        d.grab().save(render + "/convertfiledialog.png");
    d.close();
    d.show();
    d.getSrcFileList(src);
    QCOMPARE(src, QStringList{"***"});
    QVERIFY(d.findChild<QLineEdit *>("lEditFileName")->text().isEmpty());
    QVERIFY(d.findChild<QLineEdit *>("lEditFileNameDst")->text().isEmpty());
    QVERIFY(d.findChild<QTextEdit *>("textEditRemind")->toPlainText().isEmpty());
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 0);
}

void TestConvertFileDialog::pickers()
{
    ConvertFileDialog d;
    d.show();
    QDir().mkpath(m_dir.filePath("dst"));
    const QString target = m_dir.filePath("dst/x.qsb");
    {
        DialogAnswerer answerer({target});
        d.findChild<QPushButton *>("btnSeekFileDst")->click();
        QCOMPARE(answerer.texts.value(0), QStringLiteral("转换文件路径"));
    }
    QCOMPARE(d.findChild<QLineEdit *>("lEditFileNameDst")->text(), target);
    QCOMPARE(QDir(SystemConfig::getLastConvertFilePath()), QDir(m_dir.filePath("dst")));
    QStringList dst{"kept"};
    d.getDstFileList(dst);
    QCOMPARE(dst, (QStringList{"kept", target}));
    // Cancelling either picker changes nothing, not even the folder.
    {
        DialogAnswerer answerer({QString()});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    {
        DialogAnswerer answerer({QString()});
        d.findChild<QPushButton *>("btnSeekFileDst")->click();
    }
    QCOMPARE(d.findChild<QLineEdit *>("lEditFileNameDst")->text(), target);
    QCOMPARE(QDir(SystemConfig::getLastConvertFilePath()), QDir(m_dir.filePath("dst")));
    SystemConfig::setLastConvertFilePath(m_dir.path());
}

void TestConvertFileDialog::refusedSourceMovesFolderOnly()
{
    ConvertFileDialog d;
    d.show();
    const QString good = makeQsi(m_dir.filePath("good.qsi"));
    {
        DialogAnswerer answerer({good});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    QDir().mkpath(m_dir.filePath("bad"));
    const QString bad = m_dir.filePath("bad/v.qsi");
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setVersion(h, "qsv Ver20.06");
    ProbeFileWriter::writeBytes(bad, ProbeFileWriter::headerBytes(h));
    DialogAnswerer answerer({bad, "确定"});
    d.findChild<QPushButton *>("btnSeekFile")->click();
    WAIT_COMPARE(answerer.texts.size(), 2);
    QCOMPARE(answerer.texts.at(1), QStringLiteral("版本号不对！"));
    QStringList src;
    d.getSrcFileList(src);
    QCOMPARE(src, QStringList{good});
    QCOMPARE(QDir(SystemConfig::getLastConvertFilePath()), QDir(m_dir.filePath("bad")));
    SystemConfig::setLastConvertFilePath(m_dir.path());
}

void TestConvertFileDialog::vanishedFolderFallsBack()
{
    ConvertFileDialog d;
    d.show();
    SystemConfig::setLastConvertFilePath(m_dir.filePath("deleted"));
    DialogAnswerer answerer({QString()});
    d.findChild<QPushButton *>("btnSeekFile")->click();
    QCOMPARE(SystemConfig::getLastConvertFilePath(), StartFolder::fallbackFolder());
    SystemConfig::setLastConvertFilePath(m_dir.path());
}

void TestConvertFileDialog::sameFileRefused()
{
    ConvertFileDialog d;
    d.show();
    const QString source = makeQsi(m_dir.filePath("same.qsi"));
    const QByteArray before = ProbeFileWriter::readBytes(source);
    {
        DialogAnswerer answerer({source});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    {
        DialogAnswerer answerer({source, "Yes"});
        d.findChild<QPushButton *>("btnSeekFileDst")->click();
    }
    QCOMPARE(d.findChild<QLineEdit *>("lEditFileNameDst")->text(), source);
    QSignalSpy started(&d, &ConvertFileDialog::startConvert);
    DialogAnswerer answerer({"OK"});
    button(d, QStringLiteral("启动转换"))->click();
    WAIT_COMPARE(answerer.texts.size(), 1);
    QCOMPARE(answerer.texts.first(), QStringLiteral("源文件和目的文件不能相同，请选择其他目的文件！"));
    QCOMPARE(started.count(), 0);
    QCOMPARE(ProbeFileWriter::readBytes(source), before);
}

void TestConvertFileDialog::failureBoxOnce()
{
    ConvertFileDialog d;
    d.show();
    d.onConvertProgressPrompt(60);
    ModalHelper modal;
    modal.expect(QStringLiteral("文件转换操作失败！"), QStringLiteral("OK"));
    d.onConvertProgressPrompt(-1);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 60);
    d.onConvertProgressPrompt(100);
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 100);
}

void TestConvertFileDialog::endToEnd()
{
    FileProcess fp;
    ConvertFileDialog &d = *fp.convertDialog();
    d.show();
    const QString source = makeQsi(m_dir.filePath("e.qsi"));
    const QString target = m_dir.filePath("e.qsb");
    {
        DialogAnswerer answerer({source});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    {
        DialogAnswerer answerer({target});
        d.findChild<QPushButton *>("btnSeekFileDst")->click();
    }
    button(d, QStringLiteral("启动转换"))->click();
    WAIT_COMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 100);
    WAIT_COMPARE(QFileInfo(target).size(), qint64(10240 + 3 * 3 * kWidth));
    // The job has reported its end (a moment after its last word): a close then asks nothing.
    WAIT_VERIFY(!d.isConvertRunning());
    // Started without a source: the placeholder cannot be opened, and the box says so once.
    d.close();
    d.show();
    ModalHelper modal;
    modal.expect(QStringLiteral("文件转换操作失败！"), QStringLiteral("OK"));
    button(d, QStringLiteral("启动转换"))->click();
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    WAIT_VERIFY(!d.isConvertRunning());
    d.close();
}

void TestConvertFileDialog::destinationGetsItsSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("exists");
    QTest::newRow("no suffix") << "ZK8-1"
                               << "ZK8-1.qsb" << false;
    QTest::newRow("with the suffix") << "ZK8-2.qsb"
                                     << "ZK8-2.qsb" << false;
    // The question before a file is replaced names the file that will be.
    QTest::newRow("no suffix, the file exists") << "ZK8-3"
                                                << "ZK8-3.qsb" << true;
    // The suffix comes from the file name, whatever the folders are called.
    QTest::newRow("folder with a dot") << "survey.2026/conv_out"
                                       << "survey.2026/conv_out.qsb" << false;
    QTest::newRow("folder with a dot, the file exists") << "survey.2026/conv_out"
                                                        << "survey.2026/conv_out.qsb" << true;
    QTest::newRow("folder with a dot, with the suffix") << "survey.2026/conv_out.qsb"
                                                        << "survey.2026/conv_out.qsb" << false;
}

void TestConvertFileDialog::destinationGetsItsSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(written)).absolutePath()));
    if (exists)
        QVERIFY(ProbeFileWriter::writeBytes(dir.filePath(written), "earlier"));
    FileProcess fp;
    ConvertFileDialog &d = *fp.convertDialog();
    d.show();
    const QString source = makeQsi(dir.filePath("s.qsi"));
    {
        DialogAnswerer answerer({source});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    {
        DialogAnswerer answerer({dir.filePath(typed), "Yes"});
        d.findChild<QPushButton *>("btnSeekFileDst")->click();
        QVERIFY2(answerer.texts.size() == (exists ? 2 : 1), qPrintable(answerer.texts.join(QStringLiteral(" | "))));
        if (exists)
            QVERIFY2(answerer.texts.at(1).contains(QFileInfo(written).fileName()), qPrintable(answerer.texts.at(1)));
    }
    QCOMPARE(d.findChild<QLineEdit *>("lEditFileNameDst")->text(), dir.filePath(written));
    button(d, QStringLiteral("启动转换"))->click();
    WAIT_COMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 100);
    WAIT_COMPARE(QFileInfo(dir.filePath(written)).size(), qint64(10240 + 3 * 3 * kWidth));
    // Nothing under the name as typed: the source and the conversion file only.
    if (written.contains(QLatin1Char('/')))
        QCOMPARE(QFileInfo(dir.filePath(written)).dir().entryList(QDir::Files),
                 QStringList{QFileInfo(written).fileName()});
    else
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    // The job has reported its end (a moment after its last word): a close then asks nothing.
    WAIT_VERIFY(!d.isConvertRunning());
    d.close();
    SystemConfig::setLastConvertFilePath(m_dir.path());
}

// A survey stitched to the end of a recording with B-frames by earlier releases (a header of 30 rows and total 0
// over 3000 rows): taken, its summary giving the rows' depths and saying that the header disagrees.
void TestConvertFileDialog::staleHeaderSummary()
{
    ConvertFileDialog d;
    d.show();
    const QString source = m_dir.filePath("ZK7.qsi");
    QVERIFY(DataFileFixture::writeStaleHeaderQsi(source, DataFileFixture::header(774, 2800), 3000, 2));
    {
        DialogAnswerer answerer({source});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    QStringList src;
    d.getSrcFileList(src);
    QCOMPARE(src, QStringList{source});
    const QString summary = d.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    QVERIFY2(summary.contains(QStringLiteral("深度范围：28.00m ~ 31.00m\n")), qPrintable(summary));
    QVERIFY2(summary.trimmed().endsWith(
                 QStringLiteral("文件头与数据不一致（文件头记 30 行、总脉冲数 0，文件中有 3000 行、最后一行"
                                "脉冲数 5998），按文件中的数据处理。")),
             qPrintable(summary));
}

// A close while a conversion of a survey of 3000 rows runs (held after its first block of rows written until the
// question is answered, however fast the machine): Esc, 退出 or the title bar ask whether to stop it, and the dialog
// stays open. 是 stops it, leaving the user's file at the destination as it was and nothing beside it; 否, Return
// and Esc let it run on. Either way its end is said in the dialog, and no failure box comes for a conversion the
// user stopped. Keys and clicks go through the window system.
void TestConvertFileDialog::closeDuringALongConversion_data()
{
    QTest::addColumn<QString>("close");  // "Esc", "退出" or "title bar"
    QTest::addColumn<QString>("answer"); // a button clicked, or the key
    QTest::addColumn<bool>("stops");
    QTest::addColumn<int>("heldBlock"); // the block of rows after which the conversion is held; its last is the 5th
    QTest::newRow("Esc, 是") << "Esc"
                             << "是" << true << 1;
    QTest::newRow("Esc, 否") << "Esc"
                             << "否" << false << 1;
    QTest::newRow("Esc, Return") << "Esc"
                                 << "Return" << false << 1;
    QTest::newRow("Esc, Esc") << "Esc"
                              << "Esc" << false << 1;
    QTest::newRow("退出, 是") << "退出"
                              << "是" << true << 1;
    QTest::newRow("title bar, 否") << "title bar"
                                   << "否" << false << 1;
    QTest::newRow("title bar, 是") << "title bar"
                                   << "是" << true << 1;
    // Stopped after its last row was written: the file is not put in place either.
    QTest::newRow("Esc, 是, after the last block") << "Esc"
                                                   << "是" << true << 5;
}

void TestConvertFileDialog::closeDuringALongConversion()
{
    QFETCH(QString, close);
    QFETCH(QString, answer);
    QFETCH(bool, stops);
    QFETCH(int, heldBlock);
    QSemaphore entered, go;
    std::atomic_int blocks{0};
    FileProcess fp;
    ConvertFileDialog &d = *fp.convertDialog();
    struct Release {
        QSemaphore &go;
        ~Release() { go.release(); } // before fp ends: never leaves the worker waiting
    } release{go};
    fp.worker()->setStepHook([&](const char *step) {
        if (qstrcmp(step, "block") != 0 || ++blocks != heldBlock)
            return;
        entered.release();
        go.tryAcquire(1, 4 * TestWait::kLimitMs);
    });
    const QString folder = m_dir.filePath(QLatin1String(QTest::currentDataTag()));
    QDir().mkpath(folder);
    const QString source = folder + "/long.qsi";
    const QString target = folder + "/long.qsb";
    QVERIFY(DataFileFixture::writeQsi(source, DataFileFixture::header(774, 1000), 3000, 2));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    {
        DialogAnswerer answerer({source});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    {
        DialogAnswerer answerer({target});
        d.findChild<QPushButton *>("btnSeekFileDst")->click();
    }
    // The user's own file at the destination's name.
    const QByteArray own("the user's own file");
    ProbeFileWriter::writeBytes(target, own);
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动转换")));
    WAIT_VERIFY(entered.available() > 0);
    QVERIFY(d.isConvertRunning());

    ModalHelper modal;
    QVERIFY2(closeWhileTheJobRuns(modal, &d, QStringLiteral("文件转换正在进行，是否停止？"), close, answer),
             "the dialog has no 退出 button");
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY2(d.isVisible(), "the close hid the dialog while the conversion ran on");
    go.release();
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    const QString end = stops ? QStringLiteral("文件转换已停止：没有生成转换文件，文件 %1 保持原样").arg(target)
                              : QStringLiteral("文件转换完成：3000 行已写入文件 %1").arg(target);
    WAIT_VERIFY2(remind->toPlainText().contains(end), qPrintable(remind->toPlainText()));
    WAIT_VERIFY(!d.isConvertRunning());
    QVERIFY(d.isVisible());
    if (stops) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), own);
        QVERIFY2(remind->toPlainText().contains(QStringLiteral("正在停止文件转换……")),
                 qPrintable(remind->toPlainText()));
    } else {
        QCOMPARE(blocks.load(), 5); // the rows' last block, where the last row of the table holds the job
        QCOMPARE(QFileInfo(target).size(), qint64(10240 + 3000 * 3 * 774));
    }
    // Nothing else in the folder: no half-written output beside the destination.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"long.qsb", "long.qsi"}));
    // No failure box for a conversion the user stopped.
    QVERIFY2(modal.failures().isEmpty(), qPrintable(modal.report()));
    QVERIFY(!QApplication::activeModalWidget());
    // Ended: Esc closes the dialog.
    queueKeyFromWindowSystem(&d, Qt::Key_Escape);
    WAIT_VERIFY(!d.isVisible());
    fp.worker()->setStepHook({});
}

// Esc while a conversion runs, and the conversion ends while its question is shown, unanswered: the question goes,
// there being nothing left to stop, and the dialog stays open with the end.
void TestConvertFileDialog::questionWithdrawnAtTheEnd()
{
    QSemaphore entered, go;
    std::atomic_bool holding{false};
    FileProcess fp;
    ConvertFileDialog &d = *fp.convertDialog();
    struct Release {
        QSemaphore &go;
        ~Release() { go.release(); } // before fp ends: never leaves the worker waiting
    } release{go};
    fp.worker()->setStepHook([&](const char *step) {
        if (qstrcmp(step, "block") != 0 || holding.exchange(true))
            return;
        entered.release();
        go.tryAcquire(1, 4 * TestWait::kLimitMs);
    });
    const QString folder = m_dir.filePath("withdrawn");
    QDir().mkpath(folder);
    const QString source = folder + "/long.qsi";
    const QString target = folder + "/long.qsb";
    QVERIFY(DataFileFixture::writeQsi(source, DataFileFixture::header(774, 1000), 3000, 2));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    {
        DialogAnswerer answerer({source});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    {
        DialogAnswerer answerer({target});
        d.findChild<QPushButton *>("btnSeekFileDst")->click();
    }
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动转换")));
    WAIT_VERIFY(entered.available() > 0);
    // Lets the conversion go on once its question shows; the question's own loop runs this. A question still shown
    // after the conversion reported its end is noted and closed, so that the test fails instead of waiting on it.
    QString asked;
    bool stayed = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == &d)
            return;
        if (asked.isEmpty()) {
            asked = ModalHelper::dialogText(modal);
            go.release();
        } else if (!d.isConvertRunning()) {
            stayed = true;
            if (auto *box = qobject_cast<QDialog *>(modal))
                box->reject();
        }
    });
    poll.start(10);
    queueKeyFromWindowSystem(&d, Qt::Key_Escape);
    WAIT_VERIFY(!asked.isEmpty());
    QCOMPARE(asked, QStringLiteral("文件转换正在进行，是否停止？"));
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    const QString end = QStringLiteral("文件转换完成：3000 行已写入文件 %1").arg(target);
    WAIT_VERIFY2(remind->toPlainText().contains(end), qPrintable(remind->toPlainText()));
    WAIT_VERIFY(!d.isConvertRunning());
    WAIT_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(!stayed, "the question stayed after the conversion had ended");
    QVERIFY(d.isVisible());
    QVERIFY(!remind->toPlainText().contains(QStringLiteral("正在停止")));
    QCOMPARE(QFileInfo(target).size(), qint64(10240 + 3000 * 3 * 774));
    poll.stop();
    fp.worker()->setStepHook({});
    d.close();
}

// One press, one job: Space held on 启动转换 or clicks on it while its conversion runs (held inside the worker) start
// no second conversion over the file just written, and ask nothing; the button takes a start again at the end.
void TestConvertFileDialog::oneStartWhileTheConversionRuns_data()
{
    QTest::addColumn<bool>("space");
    QTest::newRow("Space held") << true;
    QTest::newRow("clicks") << false;
}
void TestConvertFileDialog::oneStartWhileTheConversionRuns()
{
    QFETCH(bool, space);
    QSemaphore entered, go;
    std::atomic_int blocks{0}, starts{0};
    FileProcess fp;
    ConvertFileDialog &d = *fp.convertDialog();
    struct Release {
        QSemaphore &go;
        ~Release() { go.release(); } // before fp ends: never leaves the worker waiting
    } release{go};
    fp.worker()->setJobStartHook([&starts](const FileToolJob &) { ++starts; });
    fp.worker()->setStepHook([&](const char *step) {
        if (qstrcmp(step, "block") != 0 || ++blocks != 1)
            return;
        entered.release();
        go.tryAcquire(1, 4 * TestWait::kLimitMs);
    });
    const QString folder = m_dir.filePath(QStringLiteral("once_%1").arg(QLatin1String(space ? "space" : "clicks")));
    QDir().mkpath(folder);
    const QString source = folder + "/once.qsi";
    const QString target = folder + "/once.qsb";
    QVERIFY(DataFileFixture::writeQsi(source, DataFileFixture::header(774, 1000), 3000, 2));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::kLimitMs));
    {
        DialogAnswerer answerer({source});
        d.findChild<QPushButton *>("btnSeekFile")->click();
    }
    {
        DialogAnswerer answerer({target});
        d.findChild<QPushButton *>("btnSeekFileDst")->click();
    }
    QPushButton *start = button(d, QStringLiteral("启动转换"));
    queueClickFromWindowSystem(start, start->rect().center());
    WAIT_VERIFY(entered.available() > 0);
    QVERIFY(!start->isEnabled());
    ModalHelper modal; // any question asked now is a fault
    if (space) {
        queueHeldKeyFromWindowSystem(&d, Qt::Key_Space, 18);
    } else {
        for (int i = 0; i < 5; ++i)
            queueClickFromWindowSystem(start, start->rect().center());
    }
    deliverQueuedWindowSystemInput();
    QCoreApplication::processEvents();
    go.release();
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    WAIT_VERIFY2(remind->toPlainText().contains(QStringLiteral("文件转换完成：")), qPrintable(remind->toPlainText()));
    WAIT_VERIFY(!d.isConvertRunning());
    QCoreApplication::processEvents();
    QCOMPARE(starts.load(), 1);
    QCOMPARE(remind->toPlainText().count(QStringLiteral("文件转换完成：")), 1);
    QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
    QVERIFY(start->isEnabled());
    fp.worker()->setStepHook({});
    fp.worker()->setJobStartHook({});
}

QTEST_MAIN(TestConvertFileDialog)
#include "tst_convertfiledialog.moc"
