// The split dialog offscreen: form, mode switching, the start refusals, the reset on showing, the
// getters the controller reads, and a split end to end on the real worker thread.
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QTextEdit>
#include <QtTest>

#include <atomic>

#include "app/replacequestion.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "filetools/fileprocess.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/filetooljob.h"
#include "filetools/splitfiledialog.h"
#include "support/dialoganswerer.h"
#include "support/modalhelper.h"
#include "support/pipeinplace.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"
#include "support/probefilewriter.h"
#include "support/chineseframework.h"
#include "support/datafilefixture.h"
#include "support/testwait.h"

namespace
{

constexpr int kWidth = 16;

QString makeQsi(const QString &path, int moveDir = 1)
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setPulseStepUnits(h, 1000000);
    h.begin_depth = 1000;
    h.move_dir = moveDir;
    ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kWidth, {0, 50, 100, 150, 200}));
    return path;
}

QPushButton *startButton(SplitFileDialog &d)
{
    for (QAbstractButton *b : d.findChild<QDialogButtonBox *>("buttonBoxExit")->buttons())
        if (b->text() == QStringLiteral("启动切割"))
            return static_cast<QPushButton *>(b);
    return nullptr;
}

QLineEdit *edit(SplitFileDialog &d, const char *name)
{
    return d.findChild<QLineEdit *>(QLatin1String(name));
}

} // namespace

class TestSplitFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formAndModes();
    void startRefusals_data();
    void startRefusals();
    void gettersAndReset();
    void refusedPickKeepsSource();
    void endToEnd();
    void staleHeaderSurvey();
    void swappedEndsAnsweredThroughWindowSystem();
    void pipeInTheSourcesPlaceAtStart();
    void escDuringALongSplit_data();
    void escDuringALongSplit();
    void oneStartWhileTheSplitRuns_data();
    void oneStartWhileTheSplitRuns();
    void askedBeforeAFileAtAPiecesName_data();
    void askedBeforeAFileAtAPiecesName();
    void manyEarlierPieces_data();
    void manyEarlierPieces();

private:
    void pickSource(SplitFileDialog &d, const QString &path);
    QTemporaryDir m_dir;
};

void TestSplitFileDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir.filePath("root") + "/"));
    SystemConfig::setLastSplitFilePath(m_dir.path());
}

void TestSplitFileDialog::pickSource(SplitFileDialog &d, const QString &path)
{
    DialogAnswerer answerer({path});
    d.findChild<QPushButton *>("btnSrcFileName")->click();
}

void TestSplitFileDialog::formAndModes()
{
    SplitFileDialog d;
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("文件分割"));
    QCOMPARE(d.findChild<QGroupBox *>("gBoxFileInfo")->title(), QStringLiteral("文件"));
    QCOMPARE(d.findChild<QLabel *>("labelPointInterval")->text(), QStringLiteral("测点间隔(cm)："));
    QVERIFY(d.findChild<QRadioButton *>("radioButtonDepth")->isChecked());
    QVERIFY(edit(d, "lEditFileStartDepth1")->isEnabled());
    QVERIFY(!edit(d, "lEditPointInterval")->isEnabled());
    QVERIFY(!d.findChild<QLabel *>("labelPointInterval")->isEnabled());
    const QString folder = QString::fromUtf8(qgetenv("ORBIS_RENDER_DIR"));
    if (!folder.isEmpty())
        d.grab().save(folder + "/splitfiledialog.png");

    d.findChild<QRadioButton *>("radioButtonPoint")->click();
    QCOMPARE(d.getSplitMode(), 1);
    QVERIFY(!edit(d, "lEditFileStartDepth1")->isEnabled());
    QVERIFY(!edit(d, "lEditFileStopDepth2")->isEnabled());
    for (QLabel *label : d.findChild<QGroupBox *>("gBoxDepth")->findChildren<QLabel *>())
        QVERIFY(!label->isEnabled());
    QVERIFY(d.findChild<QGroupBox *>("gBoxDepth")->isEnabled());
    QVERIFY(edit(d, "lEditPointInterval")->isEnabled());
    QVERIFY(d.findChild<QLabel *>("labelPointInterval")->isEnabled());
    d.findChild<QRadioButton *>("radioButtonDepth")->click();
    QCOMPARE(d.getSplitMode(), 0);
    QVERIFY(edit(d, "lEditFileStartDepth1")->isEnabled());
    QVERIFY(!edit(d, "lEditPointInterval")->isEnabled());
}

void TestSplitFileDialog::startRefusals_data()
{
    QTest::addColumn<QString>("source"); // "" none, "gone" a vanished file, "ok", "back"
    QTest::addColumn<bool>("pointMode");
    QTest::addColumn<QStringList>("depths"); // start1, stop1, start2, stop2
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("message"); // empty: starts
    QTest::newRow("no source") << "" << false << QStringList{"1", "2", "", ""} << ""
                               << "未检测到输入文件！";
    QTest::newRow("source removed") << "gone" << false << QStringList{"1", "2", "", ""} << ""
                                    << "未检测到输入文件！";
    QTest::newRow("no complete pair") << "ok" << false << QStringList{"1", "", "", "3"} << ""
                                      << "至少需要一组输出深度范围！";
    QTest::newRow("second pair only") << "ok" << false << QStringList{"", "", "10.5", "11"} << ""
                                      << "";
    // Ends typed the wrong way round are asked again, not split into a piece without rows.
    QTest::newRow("swapped ends") << "ok" << false << QStringList{"30", "29", "", ""} << ""
                                  << "文件1起始深度(m) 30 大于结束深度(m) 29，请重新输入！";
    QTest::newRow("second pair swapped") << "ok" << false << QStringList{"10", "11", "13", "12.5"} << ""
                                         << "文件2起始深度(m) 13 大于结束深度(m) 12.5，请重新输入！";
    QTest::newRow("one depth") << "ok" << false << QStringList{"10.5", "10.5", "", ""} << ""
                               << "";
    // A depth that is no number is named, never split as 0 m.
    QTest::newRow("start no number") << "ok" << false << QStringList{"abc", "2", "", ""} << ""
                                     << "文件1起始深度(m)“abc”不是数字，请重新输入！";
    QTest::newRow("stop with a unit") << "ok" << false << QStringList{"10", "11", "12", "12.5m"} << ""
                                      << "文件2结束深度(m)“12.5m”不是数字，请重新输入！";
    QTest::newRow("stop nan") << "ok" << false << QStringList{"10", "nan", "", ""} << ""
                              << "文件1结束深度(m)“nan”不是数字，请重新输入！";
    QTest::newRow("empty interval") << "ok" << true << QStringList{} << ""
                                    << "非法的测点数值！";
    QTest::newRow("zero interval") << "ok" << true << QStringList{} << "0"
                                   << "非法的测点数值！";
    QTest::newRow("negative interval") << "ok" << true << QStringList{} << "-5"
                                       << "非法的测点数值！";
    QTest::newRow("interval not a number") << "ok" << true << QStringList{} << "abc"
                                           << "非法的测点数值！";
    QTest::newRow("interval not whole") << "ok" << true << QStringList{} << "2.5"
                                        << "非法的测点数值！";
    QTest::newRow("interval 25") << "ok" << true << QStringList{} << "25"
                                 << "";
    QTest::newRow("backward source") << "back" << true << QStringList{} << "25"
                                     << "源文件为回退模式，请先在文件修复中镜像文件后再分割！";
}

void TestSplitFileDialog::startRefusals()
{
    QFETCH(QString, source);
    QFETCH(bool, pointMode);
    QFETCH(QStringList, depths);
    QFETCH(QString, interval);
    QFETCH(QString, message);
    SplitFileDialog d;
    d.show();
    if (!source.isEmpty()) {
        const QString path = m_dir.filePath(source + ".qsi");
        makeQsi(path, source == "back" ? 2 : 1);
        pickSource(d, path);
        QCOMPARE(d.getSourceFile(), path);
        if (source == "gone")
            QFile::remove(path);
    }
    if (pointMode)
        d.findChild<QRadioButton *>("radioButtonPoint")->click();
    const char *names[] = {"lEditFileStartDepth1", "lEditFileStopDepth1", "lEditFileStartDepth2",
                           "lEditFileStopDepth2"};
    for (int i = 0; i < depths.size(); ++i)
        edit(d, names[i])->setText(depths[i]);
    edit(d, "lEditPointInterval")->setText(interval);
    QSignalSpy started(&d, &SplitFileDialog::startSplit);
    DialogAnswerer answerer({"OK"});
    startButton(d)->click();
    if (message.isEmpty()) {
        QCOMPARE(started.count(), 1);
        QTest::qWait(60);
        QVERIFY(answerer.texts.isEmpty());
    } else {
        WAIT_COMPARE(answerer.texts.size(), 1);
        QCOMPARE(answerer.texts.first(), message);
        QCOMPARE(started.count(), 0);
    }
}

void TestSplitFileDialog::gettersAndReset()
{
    SplitFileDialog d;
    d.show();
    edit(d, "lEditFileStartDepth1")->setText("12.5");
    edit(d, "lEditFileStopDepth1")->setText("");
    edit(d, "lEditFileStartDepth2")->setText("30");
    edit(d, "lEditFileStopDepth2")->setText("x");
    QVector<QPair<float, float>> ranges;
    d.getDepthRanges(ranges);
    QCOMPARE(ranges, (QVector<QPair<float, float>>{{30.0f, 0.0f}}));
    edit(d, "lEditPointInterval")->setText("25");
    QCOMPARE(d.getPointInterval(), 0.25);
    d.findChild<QRadioButton *>("radioButtonPoint")->click();
    d.findChild<QProgressBar *>("progressBar")->setValue(70);
    d.close();
    d.show();
    QCOMPARE(d.getSplitMode(), 0);
    for (const char *name : {"lEditSrcFileName", "lEditFileStartDepth1", "lEditFileStopDepth1", "lEditFileStartDepth2",
                             "lEditFileStopDepth2", "lEditPointInterval"})
        QVERIFY(edit(d, name)->text().isEmpty());
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 0);
    QVERIFY(edit(d, "lEditFileStartDepth1")->isEnabled());
}

void TestSplitFileDialog::refusedPickKeepsSource()
{
    SplitFileDialog d;
    d.show();
    const QString good = makeQsi(m_dir.filePath("good.qsi"));
    pickSource(d, good);
    const QString summary = d.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    QVERIFY(summary.contains(QStringLiteral("深度范围：10.00m ~ 12.00m")));
    QDir().mkpath(m_dir.filePath("other"));
    const QString bad = m_dir.filePath("other/bad.qsi");
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setVersion(h, "qsv Ver20.06");
    ProbeFileWriter::writeBytes(bad, ProbeFileWriter::headerBytes(h));
    DialogAnswerer answerer({bad, "确定"});
    d.findChild<QPushButton *>("btnSrcFileName")->click();
    WAIT_COMPARE(answerer.texts.size(), 2);
    QCOMPARE(answerer.texts.at(1), QStringLiteral("版本号不对！"));
    QCOMPARE(d.getSourceFile(), good);
    QCOMPARE(d.findChild<QTextEdit *>("textEditRemind")->toPlainText(), summary);
    QCOMPARE(QDir(SystemConfig::getLastSplitFilePath()), QDir(m_dir.filePath("other")));
    SystemConfig::setLastSplitFilePath(m_dir.path());
}

void TestSplitFileDialog::endToEnd()
{
    FileProcess fp;
    SplitFileDialog &d = *fp.splitDialog();
    d.show();
    const QString source = makeQsi(m_dir.filePath("BH9.qsi"));
    pickSource(d, source);
    edit(d, "lEditFileStartDepth2")->setText("10.5");
    edit(d, "lEditFileStopDepth2")->setText("11");
    edit(d, "lEditFileStartDepth1")->setText("30");
    edit(d, "lEditFileStopDepth1")->setText("31");
    startButton(d)->click();
    auto *bar = d.findChild<QProgressBar *>("progressBar");
    WAIT_COMPARE(bar->value(), 100);
    const QString folder = m_dir.filePath(QStringLiteral("BH9_文件分割"));
    WAIT_VERIFY(QFileInfo(folder + "/BH9_1050cm_1100cm.qsi").size() == 512 + 2 * kWidth * 2);
    QVERIFY(QFileInfo(folder + "/BH9_3000cm_3100cm.qsi").size() == 512);
    // The range outside the file is named in the message box.
    WAIT_VERIFY(d.findChild<QTextEdit *>("textEditRemind")->toPlainText().contains(QStringLiteral("30.00m ~ 31.00m")));
    const QString render = QString::fromUtf8(qgetenv("ORBIS_RENDER_DIR"));
    if (!render.isEmpty())
        d.grab().save(render + "/splitfiledialog_done.png");
    // The job has reported its end (a moment after its last word): a close then asks nothing.
    WAIT_VERIFY(!d.isSplitRunning());
    d.close();
}

// A survey stitched to the end of a recording with B-frames by earlier releases (a header of 30 rows and total 0
// over 3000 rows, 28.000 to 30.999 m), split by depth as a crew does: the summary gives the rows' depths and
// says the header disagrees; both pieces hold their rows.
void TestSplitFileDialog::staleHeaderSurvey()
{
    FileProcess fp;
    SplitFileDialog &d = *fp.splitDialog();
    d.show();
    const QString source = m_dir.filePath("ZK7.qsi");
    QVERIFY(DataFileFixture::writeStaleHeaderQsi(source, DataFileFixture::header(774, 2800), 3000, 2));
    pickSource(d, source);
    QCOMPARE(d.getSourceFile(), source);
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    const QString summary = remind->toPlainText();
    QVERIFY2(summary.contains(QStringLiteral("深度范围：28.00m ~ 31.00m")), qPrintable(summary));
    QVERIFY2(
        summary.contains(QStringLiteral("文件头与数据不一致（文件头记 30 行、总脉冲数 0，文件中有 3000 行、最后一行"
                                        "脉冲数 5998），按文件中的数据处理。")),
        qPrintable(summary));
    edit(d, "lEditFileStartDepth1")->setText("28");
    edit(d, "lEditFileStopDepth1")->setText("29");
    edit(d, "lEditFileStartDepth2")->setText("29");
    edit(d, "lEditFileStopDepth2")->setText("30");
    startButton(d)->click();
    const QString folder = m_dir.filePath(QStringLiteral("ZK7_文件分割"));
    WAIT_VERIFY(remind->toPlainText().contains(QStringLiteral("文件分割完成：2 个文件已写入文件夹 ") + folder));
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 100);
    QVERIFY2(!remind->toPlainText().contains(QStringLiteral("不含数据")), qPrintable(remind->toPlainText()));
    QCOMPARE(QFileInfo(folder + "/ZK7_2800cm_2900cm.qsi").size(), 512 + 1000 * 1548);
    QCOMPARE(QFileInfo(folder + "/ZK7_2900cm_3000cm.qsi").size(), 512 + 1001 * 1548);
    const QString render = QString::fromUtf8(qgetenv("ORBIS_RENDER_DIR"));
    if (!render.isEmpty())
        d.grab().save(render + "/splitfiledialog_staleheader.png");
    // The job has reported its end (a moment after its last word): a close then asks nothing.
    WAIT_VERIFY(!d.isSplitRunning());
    d.close();
}

// Ends typed the wrong way round (起始深度 30, 结束深度 29), started and the refusal answered as a user does, through
// the window system: nothing starts, and the dialog keeps what was typed for the user to mend.
void TestSplitFileDialog::swappedEndsAnsweredThroughWindowSystem()
{
    SplitFileDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QString source = makeQsi(m_dir.filePath("swapped.qsi"));
    pickSource(d, source);
    QCOMPARE(d.getSourceFile(), source);
    edit(d, "lEditFileStartDepth1")->setText("30");
    edit(d, "lEditFileStopDepth1")->setText("29");
    QSignalSpy started(&d, &SplitFileDialog::startSplit);
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("文件1起始深度(m) 30 大于结束深度(m) 29，请重新输入！"), QStringLiteral("OK"));
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动切割")));
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().value(0).title, QStringLiteral("警告"));
    QCOMPARE(started.count(), 0);
    QCOMPARE(edit(d, "lEditFileStartDepth1")->text(), QStringLiteral("30"));
    QVERIFY(!QDir(m_dir.filePath(QStringLiteral("swapped_文件分割"))).exists());
}

// The source replaced by a named pipe after it was picked and checked: 启动切割 neither waits on the pipe (the dialog's
// look at the header, the worker's open) nor writes anything; the end names what stands there. The pipe lets a
// reader waiting there go after the test's limit, and the test then fails instead of hanging.
void TestSplitFileDialog::pipeInTheSourcesPlaceAtStart()
{
    FileProcess fp;
    SplitFileDialog &d = *fp.splitDialog();
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QString source = makeQsi(m_dir.filePath("piped.qsi"));
    pickSource(d, source);
    QCOMPARE(d.getSourceFile(), source);
    edit(d, "lEditFileStartDepth1")->setText("10");
    edit(d, "lEditFileStopDepth1")->setText("11");
    QVERIFY(QFile::remove(source));
    PipeInPlace pipe(source);
    QVERIFY(pipe.isMade());
    pipe.watch();
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("文件分割操作失败！"), QStringLiteral("OK"));
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动切割")));
    QTRY_VERIFY2_WITH_TIMEOUT(modal.isDone(), qPrintable(modal.report()), 2 * TestWait::kLimitMs);
    pipe.stop();
    QVERIFY2(!pipe.letAReaderGo(), "启动切割 waited at the pipe for a writer");
    const QString said = d.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    QVERIFY2(said.contains(source + QStringLiteral(" 不是普通文件（是命名管道）")), qPrintable(said));
    QVERIFY(!QDir(m_dir.filePath(QStringLiteral("piped_文件分割"))).exists());
    WAIT_VERIFY(!d.isSplitRunning());
    d.close();
}

// Esc while a split runs (held at its first piece until the question is answered, however fast the machine): the
// dialog asks whether to stop it and stays open; 是 stops it, leaving no pieces, Return, Esc and 否 let it run on.
// Either way its end is said in the dialog, and the failure box does not come for a split the user stopped. Keys
// and clicks go through the window system.
void TestSplitFileDialog::escDuringALongSplit_data()
{
    QTest::addColumn<QString>("answer"); // a button clicked, or the key
    QTest::addColumn<bool>("stops");
    QTest::newRow("yes") << "是" << true;
    QTest::newRow("no") << "否" << false;
    QTest::newRow("Return") << "Return" << false;
    QTest::newRow("Esc") << "Esc" << false;
}
void TestSplitFileDialog::escDuringALongSplit()
{
    QFETCH(QString, answer);
    QFETCH(bool, stops);
    FileProcess fp;
    SplitFileDialog &d = *fp.splitDialog();
    QSemaphore entered, go;
    std::atomic_bool holding{false};
    fp.worker()->setStepHook([&](const char *step) {
        if (qstrcmp(step, "piece") != 0 || holding.exchange(true))
            return;
        entered.release();
        go.tryAcquire(1, 4 * TestWait::kLimitMs);
    });
    struct Release {
        QSemaphore &go;
        ~Release() { go.release(); } // never leaves the worker waiting
    } release{go};
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QString base = QStringLiteral("long_%1").arg(QLatin1String(QTest::currentDataTag()));
    const QString source = makeQsi(m_dir.filePath(base + ".qsi"));
    pickSource(d, source);
    d.findChild<QRadioButton *>("radioButtonPoint")->click();
    edit(d, "lEditPointInterval")->setText("50");
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动切割")));
    WAIT_VERIFY(entered.available() > 0);
    QVERIFY(d.isSplitRunning());

    ModalHelper modal;
    QVERIFY(
        closeWhileTheJobRuns(modal, &d, QStringLiteral("文件分割正在进行，是否停止？"), QStringLiteral("Esc"), answer));
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY2(d.isVisible(), "the Esc closed the dialog while the split ran on");
    go.release();
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    const QString folder = m_dir.filePath(base + "_50cm");
    const QString end = stops ? QStringLiteral("文件分割已停止：没有生成分割文件，文件夹 %1 保持原样").arg(folder)
                              : QStringLiteral("文件分割完成：");
    WAIT_VERIFY2(remind->toPlainText().contains(end), qPrintable(remind->toPlainText()));
    WAIT_VERIFY(!d.isSplitRunning());
    QVERIFY(d.isVisible());
    QCOMPARE(QDir(folder).exists(), !stops);
    // No failure box for a split the user stopped.
    QVERIFY2(modal.failures().isEmpty(), qPrintable(modal.report()));
    QVERIFY(!QApplication::activeModalWidget());
    // Ended: Esc closes the dialog.
    queueKeyFromWindowSystem(&d, Qt::Key_Escape);
    WAIT_VERIFY(!d.isVisible());
    fp.worker()->setStepHook({});
}

// One press, one job: while a split runs (held inside the worker), the start button is disabled, and what a user
// gives meanwhile through the window system (Space held down, clicks on 启动切割, Return) or a start posted to the
// dialog starts nothing and asks nothing; the one split ends, and the button takes a start again.
void TestSplitFileDialog::oneStartWhileTheSplitRuns_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("Space held") << "space";
    QTest::newRow("clicks") << "clicks";
    QTest::newRow("Return") << "return";
    QTest::newRow("posted starts") << "posted";
}
void TestSplitFileDialog::oneStartWhileTheSplitRuns()
{
    QFETCH(QString, input);
    FileProcess fp;
    SplitFileDialog &d = *fp.splitDialog();
    std::atomic_int starts{0};
    fp.worker()->setJobStartHook([&starts](const FileToolJob &) { ++starts; });
    QSemaphore entered, go;
    std::atomic_bool holding{false};
    fp.worker()->setStepHook([&](const char *step) {
        if (qstrcmp(step, "piece") != 0 || holding.exchange(true))
            return;
        entered.release();
        go.tryAcquire(1, 4 * TestWait::kLimitMs);
    });
    struct Release {
        QSemaphore &go;
        ~Release() { go.release(); } // never leaves the worker waiting
    } release{go};
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::kLimitMs));
    const QString base = QStringLiteral("once_%1").arg(input);
    pickSource(d, makeQsi(m_dir.filePath(base + ".qsi")));
    d.findChild<QRadioButton *>("radioButtonPoint")->click();
    edit(d, "lEditPointInterval")->setText("50");
    QPushButton *start = startButton(d);
    queueClickFromWindowSystem(start, start->rect().center());
    WAIT_VERIFY(entered.available() > 0);
    QVERIFY(d.isSplitRunning());
    QVERIFY(!start->isEnabled());
    QVERIFY(d.focusWidget() != start);

    ModalHelper modal; // any question asked now is a fault
    if (input == QLatin1String("space")) {
        queueHeldKeyFromWindowSystem(&d, Qt::Key_Space, 18);
    } else if (input == QLatin1String("clicks")) {
        for (int i = 0; i < 5; ++i)
            queueClickFromWindowSystem(start, start->rect().center());
    } else if (input == QLatin1String("return")) {
        for (int i = 0; i < 5; ++i)
            queueKeyFromWindowSystem(&d, Qt::Key_Return);
    } else {
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(&d, "onStartupSplit", Qt::QueuedConnection);
    }
    deliverQueuedWindowSystemInput();
    QCoreApplication::processEvents();
    go.release();
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    WAIT_VERIFY2(remind->toPlainText().contains(QStringLiteral("文件分割完成：")), qPrintable(remind->toPlainText()));
    WAIT_VERIFY(!d.isSplitRunning());
    QCoreApplication::processEvents();
    QCOMPARE(starts.load(), 1);
    QCOMPARE(remind->toPlainText().count(QStringLiteral("文件分割完成：")), 1);
    QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
    QVERIFY(d.isVisible());
    QVERIFY(start->isEnabled());
    fp.worker()->setStepHook({});
    fp.worker()->setJobStartHook({});
}

// A file of the user's at a piece's name ("<base>_文件分割/<base>_1050cm_1100cm.qsi") is replaced only after a
// question (否 the default) answered through the window system: Esc, Return and 否 start nothing and keep it byte for
// byte, saying so; 是 splits, and the end names the file replaced.
void TestSplitFileDialog::askedBeforeAFileAtAPiecesName_data()
{
    QTest::addColumn<QString>("answer"); // a button clicked, or the key
    QTest::addColumn<bool>("replaces");
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("Return") << "Return" << false;
    QTest::newRow("否") << "否(N)" << false;
    QTest::newRow("是") << "是(Y)" << true;
}
void TestSplitFileDialog::askedBeforeAFileAtAPiecesName()
{
    QFETCH(QString, answer);
    QFETCH(bool, replaces);
    const ChineseFramework chinese; // the question's 是 and 否 are the framework's
    QVERIFY(chinese.isLoaded());
    FileProcess fp;
    SplitFileDialog &d = *fp.splitDialog();
    std::atomic_int starts{0};
    fp.worker()->setJobStartHook([&starts](const FileToolJob &) { ++starts; });
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::kLimitMs));
    static int run = 0; // a survey and folder of each row's own
    const QString base = QStringLiteral("mine_%1").arg(++run);
    const QString source = makeQsi(m_dir.filePath(base + ".qsi"));
    const QString folder = m_dir.filePath(base + QStringLiteral("_文件分割"));
    QVERIFY(QDir().mkpath(folder));
    const QString mine = folder + "/" + base + "_1050cm_1100cm.qsi";
    const QByteArray bytes("a survey of mine, not a piece");
    {
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    pickSource(d, source);
    edit(d, "lEditFileStartDepth1")->setText("10.5");
    edit(d, "lEditFileStopDepth1")->setText("11");
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    const QString question = QStringLiteral("%1 已存在。\n您想要替换它吗？").arg(QDir::toNativeSeparators(mine));
    if (answer == QLatin1String("Esc"))
        modal.expectKey(question, Qt::Key_Escape);
    else if (answer == QLatin1String("Return"))
        modal.expectKey(question, Qt::Key_Return);
    else
        modal.expect(question, answer);
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动切割")));
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    if (!replaces) {
        QVERIFY2(modal.seen().value(0).clicked.startsWith(QStringLiteral("否")), qPrintable(modal.report()));
        WAIT_VERIFY2(remind->toPlainText().contains(
                         QStringLiteral("未分割：文件夹 %1 中的文件保持不变。").arg(QDir::toNativeSeparators(folder))),
                     qPrintable(remind->toPlainText()));
        QCoreApplication::processEvents();
        QCOMPARE(starts.load(), 0);
        QVERIFY(!d.isSplitRunning());
        QCOMPARE(ProbeFileWriter::readBytes(mine), bytes);
        fp.worker()->setJobStartHook({});
        return;
    }
    WAIT_VERIFY2(remind->toPlainText().contains(QStringLiteral("文件分割完成：")), qPrintable(remind->toPlainText()));
    WAIT_VERIFY2(remind->toPlainText().contains(QStringLiteral("已替换原有文件：") + QDir::toNativeSeparators(mine)),
                 qPrintable(remind->toPlainText()));
    WAIT_VERIFY(!d.isSplitRunning());
    QCOMPARE(starts.load(), 1);
    QCOMPARE(QFileInfo(mine).size(), 512 + 2 * kWidth * 2);
    fp.worker()->setJobStartHook({});
}

// A folder of thousands of earlier pieces: the question stays on the screen with its buttons in view (it once grew to
// 441 x 32,767 px, its buttons off the screen, a mouse user unable to answer), names the first files and how many
// there are, and is answered with the mouse through the window system. The end names the one piece the new set
// replaced as replaced and the others, which went with the earlier set, as deleted.
void TestSplitFileDialog::manyEarlierPieces_data()
{
    QTest::addColumn<int>("earlier");
    QTest::newRow("6,000 pieces") << 6000;
    QTest::newRow("the first names and one more") << ReplaceQuestion::kNamedFiles + 1;
}
void TestSplitFileDialog::manyEarlierPieces()
{
    QFETCH(int, earlier);
    const ChineseFramework chinese;
    QVERIFY(chinese.isLoaded());
    FileProcess fp;
    SplitFileDialog &d = *fp.splitDialog();
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::kLimitMs));
    const QString base = QStringLiteral("many_%1").arg(earlier);
    const QString source = makeQsi(m_dir.filePath(base + ".qsi"));
    const QString folder = m_dir.filePath(base + QStringLiteral("_文件分割"));
    QVERIFY(QDir().mkpath(folder));
    QStringList pieces;
    // Pieces of 50 cm every 10 cm from 10 m: the new piece's name, 10.50 to 11.00 m, is the sixth of them.
    for (int i = 0; i < earlier; ++i) {
        const int startCm = 1000 + 10 * i;
        pieces << folder + QStringLiteral("/%1_%2cm_%3cm.qsi").arg(base).arg(startCm).arg(startCm + 50);
        QVERIFY(ProbeFileWriter::writeBytes(pieces.last(), "an earlier piece"));
    }
    pieces.sort();
    const QString kept = folder + QStringLiteral("/%1_1050cm_1100cm.qsi").arg(base);
    pickSource(d, source);
    edit(d, "lEditFileStartDepth1")->setText("10.5");
    edit(d, "lEditFileStopDepth1")->setText("11");

    // The folder once, then the first names.
    QStringList named{QStringLiteral("文件夹 %1 中的：").arg(QDir::toNativeSeparators(folder))};
    for (int i = 0; i < ReplaceQuestion::kNamedFiles; ++i)
        named << QFileInfo(pieces.at(i)).fileName();
    const QString question =
        named.join('\n') + QStringLiteral("\n……等共 %1 个文件\n已存在。\n您想要替换它们吗？").arg(earlier);
    QString fits;
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(question, QStringLiteral("是(Y)"), [&fits, earlier](QWidget *box) {
        const QString renders = QString::fromUtf8(qgetenv("ORBIS_RENDER_DIR"));
        if (!renders.isEmpty())
            box->grab().save(renders + QStringLiteral("/splitreplacequestion_%1.png").arg(earlier));
        // Within the screen it opens on, each button inside it.
        const QRect screen = box->screen()->availableGeometry();
        if (!screen.contains(box->frameGeometry()))
            fits += QStringLiteral("box %1 x %2 at %3, %4 beyond the screen %5 x %6; ")
                        .arg(box->frameGeometry().width())
                        .arg(box->frameGeometry().height())
                        .arg(box->frameGeometry().x())
                        .arg(box->frameGeometry().y())
                        .arg(screen.width())
                        .arg(screen.height());
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
            const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (b->isVisible() && !screen.contains(at))
                fits += QStringLiteral("button %1 beyond the screen; ").arg(b->text());
        }
    });
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动切割")));
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY2(fits.isEmpty(), qPrintable(fits));
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    WAIT_VERIFY2(remind->toPlainText().contains(QStringLiteral("文件分割完成：")), qPrintable(remind->toPlainText()));
    WAIT_VERIFY(!d.isSplitRunning());
    const QString said = remind->toPlainText();
    QVERIFY2(said.contains(QStringLiteral("已替换原有文件：") + QDir::toNativeSeparators(kept)), qPrintable(said));
    QStringList deleted = pieces;
    deleted.removeOne(kept);
    QStringList deletedNamed;
    if (deleted.size() > ReplaceQuestion::kNamedFiles)
        deletedNamed << QStringLiteral("文件夹 %1 中的：").arg(QDir::toNativeSeparators(folder));
    for (int i = 0; i < qMin(ReplaceQuestion::kNamedFiles, int(deleted.size())); ++i)
        deletedNamed << (deleted.size() > ReplaceQuestion::kNamedFiles ? QFileInfo(deleted.at(i)).fileName()
                                                                       : QDir::toNativeSeparators(deleted.at(i)));
    QString deletedWords = QStringLiteral("已删除原有文件：") + deletedNamed.join('\n');
    if (deleted.size() > ReplaceQuestion::kNamedFiles)
        deletedWords += QStringLiteral("\n……等共 %1 个文件").arg(deleted.size());
    QVERIFY2(said.contains(deletedWords), qPrintable(said.left(2000)));
    QVERIFY2(!said.contains(QStringLiteral("已替换原有文件：") + QDir::toNativeSeparators(deleted.first())),
             qPrintable(said.left(2000)));
    // What the words say: the folder holds the new piece alone.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(kept).fileName()});
}

QTEST_MAIN(TestSplitFileDialog)
#include "tst_splitfiledialog.moc"
