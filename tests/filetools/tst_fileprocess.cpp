// The file-tool controller: its show entries, the wiring between the worker thread and the dialogs,
// the progress protocol, the hand-over of parameters and the orderly shutdown.
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QSemaphore>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>

#include "filetools/convertfiledialog.h"
#include "filetools/fileprocess.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/grexportdatadlg.h"
#include "filetools/mergefiledialog.h"
#include "filetools/repairfiledialog.h"
#include "filetools/splitfiledialog.h"
#include "support/connectwarningguard.h"
#include "support/modalhelper.h"
#include "support/pipeinplace.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "trajectory/trackexportdatadlg.h"

// Lets the job type be carried in a QVariant. The macro specialises a Qt template, so it has to
// stand outside the anonymous namespace below.
Q_DECLARE_METATYPE(FileToolJob)

namespace
{

// The numbers 0 to 5 are shared with show() and with the names in
// showEntryIgnoredWhileVisible_data(); a change of order here has to be made in all three. Any
// other number falls to the gamma export dialog. The dialogs belong to the controller, so the
// pointer is good for as long as fp lives.
QDialog *dialogOf(FileProcess &fp, int which)
{
    switch (which) {
    case 0:
        return fp.mergeDialog();
    case 1:
        return fp.splitDialog();
    case 2:
        return fp.repairDialog();
    case 3:
        return fp.convertDialog();
    case 4:
        return fp.trackExportDialog();
    default:
        return fp.grExportDialog();
    }
}

// Blocks in the dialog's modal loop until the dialog closes, so whatever is to close it must be
// scheduled before the call.
void show(FileProcess &fp, int which)
{
    switch (which) {
    case 0:
        fp.showMergeDialog();
        break;
    case 1:
        fp.showSplitDialog();
        break;
    case 2:
        fp.showRepairDialog();
        break;
    case 3:
        fp.showConvertDialog();
        break;
    case 4:
        fp.showTrackExportDialog(QStringLiteral("/data/a.qsi"));
        break;
    default:
        fp.showGrExportDialog(QStringLiteral("/data/a.qsi"), {});
        break;
    }
}

// Runs f on the worker's thread and waits for it.
void onWorker(FileProcessAssistant *worker, const std::function<void()> &f)
{
    // The call is queued behind what the worker's thread is already doing, so an empty function
    // serves to wait for earlier jobs. It must not be called from the worker's own thread, which
    // would then wait for itself.
    QMetaObject::invokeMethod(worker, f, Qt::BlockingQueuedConnection);
}

} // namespace

// Each test makes its own controller or worker, so no state passes between tests. The test runs on
// the GUI thread while jobs run on the worker's thread; the job start hook runs there too, at the
// start of a job, and is used to hold a job or look at it. Semaphores and atomics carry the order
// between the two threads, and event waits let queued signals reach the dialogs.
class TestFileProcess : public QObject
{
    Q_OBJECT

private slots:
    void createsWorkerThreadAndDialogs();
    void showEntryIgnoredWhileVisible_data();
    void showEntryIgnoredWhileVisible();
    void showEntriesHandOverTheirData();
    void workerSignalsReachDialogsQueued_data();
    void workerSignalsReachDialogsQueued();
    void failureShowsOneWarning_data();
    void failureShowsOneWarning();
    void laterStartNeverChangesRunningJob();
    void mergeTypeChoosesOperation();
    void destructionStopsRunningJobAndThread();
    void destructionEndsWithinABoundAndSaysWhatItLeft();
    void pipeInASurveysPlaceIsNotWaitedOn_data();
    void pipeInASurveysPlaceIsNotWaitedOn();
};

void TestFileProcess::createsWorkerThreadAndDialogs()
{
    // Made before the controller so that it also sees warnings from connections set up in the
    // constructor, where a mistyped signal or slot would otherwise go unnoticed.
    ConnectWarningGuard guard;
    FileProcess fp;
    QVERIFY(guard.warnings().isEmpty());
    QVERIFY(fp.worker());
    QVERIFY(fp.workerThread());
    QVERIFY(fp.workerThread()->isRunning());
    QCOMPARE(fp.worker()->thread(), fp.workerThread());
    // Qt does not move an object that has a parent to another thread, so the worker must have
    // none.
    QVERIFY(!fp.worker()->parent());
    // Without a parent window no other object deletes the dialogs, and none may be on the screen
    // before its show entry is called.
    for (int i = 0; i < 6; ++i) {
        QVERIFY(dialogOf(fp, i));
        QVERIFY(!dialogOf(fp, i)->parent());
        QVERIFY(!dialogOf(fp, i)->isVisible());
    }
}

void TestFileProcess::showEntryIgnoredWhileVisible_data()
{
    QTest::addColumn<int>("which");
    // The order must match the numbers in dialogOf() and show().
    const char *names[] = {"merge", "split", "repair", "convert", "track export", "gamma export"};
    for (int i = 0; i < 6; ++i)
        QTest::newRow(names[i]) << i;
}

void TestFileProcess::showEntryIgnoredWhileVisible()
{
    QFETCH(int, which);
    FileProcess fp;
    QDialog *dialog = dialogOf(fp, which);
    bool secondReturned = false;
    bool visibleAfterSecond = false;
    // A second modal loop would only return once the dialog closed; the safety timer closes it anyway.
    QTimer::singleShot(50, this, [&]() {
        show(fp, which);
        secondReturned = true;
        visibleAfterSecond = dialog->isVisible();
        dialog->reject();
    });
    // The dialog is the timer's context, so the timer is dropped if the dialog is destroyed first
    // and cannot fire on a dead object.
    QTimer::singleShot(3000, dialog, [dialog]() { dialog->reject(); });
    // Enters the modal loop in which the 50 ms timer fires. The inner call to show() runs while
    // this one is still waiting, so the locals captured by reference are alive.
    show(fp, which);
    QVERIFY(secondReturned);
    QVERIFY(visibleAfterSecond);
    QVERIFY(!dialog->isVisible());
}

void TestFileProcess::showEntriesHandOverTheirData()
{
    FileProcess fp;
    QList<QSharedPointer<GrDataInfo>> samples{QSharedPointer<GrDataInfo>::create()};
    // Queued ahead of the blocking call below; it fires as soon as the modal loop runs and closes
    // the dialog.
    QTimer::singleShot(0, fp.grExportDialog(), &QDialog::reject);
    fp.showGrExportDialog(QStringLiteral("/data/b.qsi"), samples);
    QCOMPARE(fp.grExportDialog()->dataFilePath(), QStringLiteral("/data/b.qsi"));
    // The list must be handed over by implicit sharing: the dialog holds the same data block, not
    // an equal copy of it.
    QVERIFY(fp.grExportDialog()->records().isSharedWith(samples));

    QTimer::singleShot(0, fp.trackExportDialog(), &QDialog::reject);
    fp.showTrackExportDialog(QStringLiteral("/data/c.d.qsi"));
    QCOMPARE(fp.trackExportDialog()->srcFilePath(), QStringLiteral("/data/c.d.qsi"));
    // The default output name is cut at the first dot, so "c.d.qsi" gives "c_轨迹.qsg" and the ".d"
    // is lost.
    QCOMPARE(fp.trackExportDialog()->outputFilePath(), QStringLiteral("/data/c_轨迹.qsg"));
}

void TestFileProcess::workerSignalsReachDialogsQueued_data()
{
    QTest::addColumn<int>("tool"); // 0 merge, 1 split, 2 convert
    QTest::newRow("merge") << 0;
    QTest::newRow("split") << 1;
    QTest::newRow("convert") << 2;
}

// Emits from the worker's thread and checks that the dialog follows once GUI events run, not
// during the emission.
void TestFileProcess::workerSignalsReachDialogsQueued()
{
    QFETCH(int, tool);
    FileProcess fp;
    FileProcessAssistant *worker = fp.worker();
    QDialog *dialog = tool == 0   ? static_cast<QDialog *>(fp.mergeDialog())
                      : tool == 1 ? static_cast<QDialog *>(fp.splitDialog())
                                  : static_cast<QDialog *>(fp.convertDialog());
    // Found by object name, so renaming these widgets in a dialog breaks the lookup; the check for
    // null below then stops the test before it uses them.
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    auto *box = dialog->findChild<QTextEdit *>(QStringLiteral("textEditRemind"));
    QVERIFY(bar && box);
    // A spy records directly in the emitting thread, so it already counts the signal when
    // onWorker() returns, while the queued delivery to the dialog is still pending.
    QSignalSpy progress(worker, tool == 0   ? &FileProcessAssistant::mergeProgressPrompt
                                : tool == 1 ? &FileProcessAssistant::splitProgressPrompt
                                            : &FileProcessAssistant::convertProgressPrompt);
    QThread *slotThread = nullptr;
    connect(bar, &QProgressBar::valueChanged, this, [&]() { slotThread = QThread::currentThread(); });

    // The text goes out before the number. Events posted to one thread keep their order, so once
    // the bar shows 37 the line of text has arrived too.
    onWorker(worker, [worker, tool]() {
        if (tool == 0) {
            emit worker->mergeInfoPrompt(QStringLiteral("一行"));
            emit worker->mergeProgressPrompt(37);
        } else if (tool == 1) {
            emit worker->splitInfoPrompt(QStringLiteral("一行"));
            emit worker->splitProgressPrompt(37);
        } else {
            emit worker->convertInfoPrompt(QStringLiteral("一行"));
            emit worker->convertProgressPrompt(37);
        }
    });
    // Queued: nothing has reached the dialog until the GUI thread's events run.
    QCOMPARE(progress.count(), 1);
    QCOMPARE(bar->value(), 0);
    WAIT_COMPARE(bar->value(), 37);
    QCOMPARE(slotThread, QThread::currentThread());
    QCOMPARE(box->toPlainText(), QStringLiteral("一行"));
}

// The three texts differ, so a failure routed to another tool's dialog would not satisfy the test.
void TestFileProcess::failureShowsOneWarning_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("text");
    QTest::newRow("merge") << 0 << QStringLiteral("文件合并操作失败！");
    QTest::newRow("split") << 1 << QStringLiteral("文件分割操作失败！");
    QTest::newRow("convert") << 2 << QStringLiteral("文件转换操作失败！");
}

void TestFileProcess::failureShowsOneWarning()
{
    QFETCH(int, tool);
    QFETCH(QString, text);
    FileProcess fp;
    FileProcessAssistant *worker = fp.worker();
    QDialog *dialog = tool == 0   ? static_cast<QDialog *>(fp.mergeDialog())
                      : tool == 1 ? static_cast<QDialog *>(fp.splitDialog())
                                  : static_cast<QDialog *>(fp.convertDialog());
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    ModalHelper modal;
    // Registered before the signals go out, because the warning is modal and needs an answer as
    // soon as events run.
    modal.expect(text, QStringLiteral("OK"));
    onWorker(worker, [worker, tool]() {
        // Picks the tool's progress signal as a member pointer so that one body serves all three
        // tools.
        const auto signal = tool == 0   ? &FileProcessAssistant::mergeProgressPrompt
                            : tool == 1 ? &FileProcessAssistant::splitProgressPrompt
                                        : &FileProcessAssistant::convertProgressPrompt;
        // A value from 0 up moves the bar, while -1 reports failure. The bar must stay at 40,
        // which shows that -1 is not passed on to it as a value.
        emit(worker->*signal)(40);
        emit(worker->*signal)(-1);
    });
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    // Gives a second warning time to appear; without the pause the count below could be taken too
    // early.
    QTest::qWait(50);
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(modal.seen().first().title, QStringLiteral("警告"));
    QCOMPARE(bar->value(), 40);
}

void TestFileProcess::laterStartNeverChangesRunningJob()
{
    FileProcess fp;
    FileProcessAssistant *worker = fp.worker();
    // "entered" is released once for each job that starts; "release" lets the test decide when the
    // first job goes on.
    QSemaphore entered, release;
    // Filled on the worker's thread and read by the test after the blocking call below, when both
    // jobs are over, so no lock is needed.
    QVector<FileToolJob> seenJobs;
    QVector<QStringList> seenSources;
    QVector<QVector<QPair<float, float>>> seenRanges;
    QVector<double> seenIntervals;
    worker->setJobStartHook([&](const FileToolJob &job) {
        seenJobs << job;
        entered.release();
        // The job has just been added, so a size of 1 means the first one. The second passes
        // without waiting.
        if (seenJobs.size() == 1)
            release.acquire(); // hold the first job inside the worker
        // What the operation reads: the members, after the hold.
        seenSources << worker->sourceFiles();
        seenRanges << worker->splitRanges();
        seenIntervals << worker->pointInterval();
    });

    FileToolJob first;
    first.kind = FileToolJob::Split;
    first.sourceFiles = QStringList{QStringLiteral("/a/first.qsi")};
    first.splitRanges = {qMakePair(1.0f, 2.0f)};
    first.hasSplitRanges = true;
    worker->postJob(first);
    // Waits until the first job is held inside the hook; otherwise the second could be posted
    // before the first had started.
    QVERIFY(entered.tryAcquire(1, TestWait::kLimitMs));

    FileToolJob second;
    second.kind = FileToolJob::Split;
    second.splitMode = 1;
    second.sourceFiles = QStringList{QStringLiteral("/a/second.qsi")};
    second.pointInterval = 0.25;
    // Posted while the first job is held. If posting wrote straight into the worker's members, the
    // first job would read "/a/second.qsi" after the hold and the comparison of its sources would
    // fail.
    worker->postJob(second);
    QTest::qWait(50);
    release.release();
    QVERIFY(entered.tryAcquire(1, TestWait::kLimitMs));
    onWorker(worker, []() {}); // both have run

    QCOMPARE(seenJobs.size(), 2);
    // Each job must see its own values: the first "/a/first.qsi" with the range 1.0 to 2.0, the
    // second its own file with the interval 0.25.
    QCOMPARE(seenSources.at(0), QStringList{"/a/first.qsi"});
    QCOMPARE(seenRanges.at(0), (QVector<QPair<float, float>>{qMakePair(1.0f, 2.0f)}));
    QCOMPARE(seenSources.at(1), QStringList{"/a/second.qsi"});
    QCOMPARE(seenIntervals.at(1), 0.25);
    QCOMPARE(seenJobs.at(1).splitMode, 1);
    // The hook refers to locals that are declared after fp and so are destroyed before it. It has
    // to go while they still exist.
    worker->setJobStartHook({});
}

void TestFileProcess::mergeTypeChoosesOperation()
{
    FileProcess fp;
    FileProcessAssistant *worker = fp.worker();
    // Written on the worker's thread and polled by the test, hence atomic.
    std::atomic_int kind{-1};
    worker->setJobStartHook([&](const FileToolJob &job) { kind = job.kind; });
    // The dialog's type before any check is -1: neither qsi nor MP4, so the depth-file merge.
    ModalHelper modal; // the depth-file merge reports that it merges nothing
    modal.expect(QStringLiteral("文件合并操作失败！"), QStringLiteral("OK"));
    // Called directly without opening the dialog, so no type or source has been chosen and the job
    // has nothing to merge.
    fp.onStartFileMerge();
    WAIT_COMPARE(int(kind), int(FileToolJob::MergeQsv));
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    worker->setJobStartHook({});
}

void TestFileProcess::destructionStopsRunningJobAndThread()
{
    // On the heap so that the test picks the moment of destruction and can look at the results
    // afterwards.
    auto *fp = new FileProcess;
    // A QPointer becomes null when its object is destroyed, which is how the end of the worker and
    // of the thread is seen after the delete.
    QPointer<FileProcessAssistant> worker = fp->worker();
    QPointer<QThread> thread = fp->workerThread();
    QSemaphore entered;
    std::atomic_int started{0};
    std::atomic_bool sawStop{false};
    worker->setJobStartHook([&, w = worker.data()](const FileToolJob &) {
        ++started;
        entered.release();
        // A long operation that checks the stop request between rows.
        while (!w->isStopRequested())
            QThread::msleep(1);
        sawStop = true;
    });
    FileToolJob job;
    job.kind = FileToolJob::Convert;
    worker->postJob(job);
    worker->postJob(job); // queued behind: must be dropped
    // The job must be running before the delete. If it were still queued, it could be dropped like
    // the second one and the hook would never see a stop request.
    QVERIFY(entered.tryAcquire(1, TestWait::kLimitMs));
    delete fp;
    // Set after the loop has noticed the request, so finding it true right after the delete means
    // the destructor waited for the job to end.
    QVERIFY(sawStop);
    // A count of 1 shows that the queued second job never reached the hook.
    QCOMPARE(int(started), 1);
    QVERIFY(worker.isNull());
    QVERIFY(thread.isNull());
}

// An operation stuck outside its rows (a read that never returns) does not keep the end waiting: the end gives up
// on it within its bound, says what it was working on, and the thread goes once the operation has returned.
void TestFileProcess::destructionEndsWithinABoundAndSaysWhatItLeft()
{
    auto *fp = new FileProcess;
    QPointer<QThread> thread = fp->workerThread();
    QSemaphore entered, hold;
    // Stays true for as long as the operation is stuck, so its value after the delete tells
    // whether the destructor returned before the operation did.
    std::atomic_bool held{true};
    fp->worker()->setJobStartHook([&](const FileToolJob &) {
        entered.release();
        // Deaf to the stop request; let go by the test, or after well beyond the bound (then the end waited it out).
        hold.tryAcquire(1, 6 * FileProcess::kStopWaitMs);
        held = false;
    });
    FileToolJob job;
    // The kind and the paths matter although no file is opened: the warning expected below is put
    // together from them.
    job.kind = FileToolJob::MergeQsi;
    job.sourceFiles = QStringList{QStringLiteral("/data/a.qsi"), QStringLiteral("/data/b.qsi")};
    job.destFiles = QStringList{QStringLiteral("/data/c.qsi")};
    fp->worker()->postJob(job);
    QVERIFY(entered.tryAcquire(1, TestWait::kLimitMs));
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("文件合并：/data/a.qsi、/data/b.qsi -> /data/c.qsi"), QStringLiteral("OK"));
    // Has to be announced before the delete that causes it. Qt Test fails the test if the message
    // never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^stopWorker: 文件工具的操作未能按时停止"));
    delete fp;
    QVERIFY2(held, "the end waited for the operation to return");
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    // Lets the hook return. The wait that follows is needed for more than the check: the hook uses
    // locals of this function, so the thread must be gone before they are.
    hold.release();
    WAIT_VERIFY(thread.isNull());
}

// A survey replaced by a named pipe after the dialog's check: the operation started on it (启动切割, the merge, the
// conversion) ends at once saying what stands there, never waiting on the pipe for a writer. The pipe lets a
// reader waiting there go after the test's limit: the test then fails instead of hanging.
void TestFileProcess::pipeInASurveysPlaceIsNotWaitedOn_data()
{
    QTest::addColumn<int>("kind");
    // Has an effect for the merges alone; the split and the conversion take the pipe as their
    // single source.
    QTest::addColumn<int>("pipeAt"); // which source is the pipe
    QTest::newRow("split by depth") << int(FileToolJob::Split) << 0;
    QTest::newRow("merge, first source") << int(FileToolJob::MergeQsi) << 0;
    QTest::newRow("merge, second source") << int(FileToolJob::MergeQsi) << 1;
    QTest::newRow("conversion") << int(FileToolJob::Convert) << 0;
    QTest::newRow("MP4 merge") << int(FileToolJob::MergeMp4) << 0;
}
void TestFileProcess::pipeInASurveysPlaceIsNotWaitedOn()
{
    QFETCH(int, kind);
    QFETCH(int, pipeAt);
    QTemporaryDir dir;
    LYNXheader header = ProbeFileWriter::qsiHeader(16);
    header.begin_depth = 100;
    // An ordinary survey beside the pipe, so that a merge has one good source. These two names
    // must be all the directory holds at the end; its listing includes system files, because Qt
    // counts named pipes among those.
    const QString regular = dir.filePath("ZK-2.qsi");
    QVERIFY(ProbeFileWriter::writeQsi(regular, header, ProbeFileWriter::rowsWithEncoders(16, {0, 200, 400})));
    PipeInPlace pipe(dir.filePath("ZK-1.qsi"));
    QVERIFY(pipe.isMade());

    // A bare worker on its own thread, without the controller and its dialogs: the test reads the
    // signals themselves.
    FileProcessAssistant worker;
    QThread thread;
    worker.moveToThread(&thread);
    thread.start();
    // Ends the thread on every way out, also when a failed check returns early. Being declared
    // after the worker and the thread, it is destroyed before them; destroying a QThread that
    // still runs would abort the program.
    struct Stop {
        QThread &thread;
        FileProcessAssistant &worker;
        ~Stop()
        {
            // An object can be moved away only from the thread it lives in, so the move runs on
            // the worker's thread. thread.thread() is the thread that made the QThread, here the
            // test's, where the worker is then destroyed.
            QMetaObject::invokeMethod(
                &worker, [this] { worker.moveToThread(thread.thread()); }, Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        }
    } stop{thread, worker};
    // The spies follow the kind of job; the survey merge and the MP4 merge share the merge
    // signals.
    QSignalSpy progress(&worker, kind == FileToolJob::Split     ? &FileProcessAssistant::splitProgressPrompt
                                 : kind == FileToolJob::Convert ? &FileProcessAssistant::convertProgressPrompt
                                                                : &FileProcessAssistant::mergeProgressPrompt);
    QSignalSpy info(&worker, kind == FileToolJob::Split     ? &FileProcessAssistant::splitInfoPrompt
                             : kind == FileToolJob::Convert ? &FileProcessAssistant::convertInfoPrompt
                                                            : &FileProcessAssistant::mergeInfoPrompt);
    FileToolJob job;
    job.kind = FileToolJob::Kind(kind);
    // The default for the merges, with the pipe first or second. The branches below replace it for
    // the tools that take one source.
    job.sourceFiles = pipeAt == 0 ? QStringList{pipe.path(), regular} : QStringList{regular, pipe.path()};
    if (kind == FileToolJob::Split) {
        job.sourceFiles = QStringList{pipe.path()};
        job.splitRanges = {qMakePair(1.0f, 1.1f)};
        job.hasSplitRanges = true;
    } else if (kind == FileToolJob::Convert) {
        job.sourceFiles = QStringList{pipe.path()};
        job.destFiles = QStringList{dir.filePath("ZK-1.txt")};
    } else if (kind == FileToolJob::MergeMp4) {
        job.mergeType = 1;
        job.destFiles = QStringList{dir.filePath("merged.mp4")};
    } else {
        job.destFiles = QStringList{dir.filePath("merged.qsi")};
    }
    // Starts before the job so that a reader stuck at the pipe is noticed and let go.
    pipe.watch();
    worker.postJob(job);
    // Waits for the negative progress value that reports failure. Twice the limit is longer than
    // the pipe holds a reader, so an operation that did wait gets free in time and the check on
    // the pipe names the cause instead of a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toInt() < 0, 2 * TestWait::kLimitMs);
    pipe.stop();
    QVERIFY2(!pipe.letAReaderGo(), "the operation waited at the pipe for a writer");
    QStringList said;
    for (const QList<QVariant> &signal : qAsConst(info))
        said << signal.at(0).toString();
    // The text must name the pipe's path, so that with two sources the user can tell which one is
    // not a regular file.
    QVERIFY2(said.join('\n').contains(pipe.path() + " 不是普通文件（是命名管道）"), qPrintable(said.join('\n')));
    // Nothing made beside the sources.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{"ZK-1.qsi", "ZK-2.qsi"}));
}

// The controller creates dialogs, so this test needs the full QApplication that QTEST_MAIN sets up
// when widgets are in use.
QTEST_MAIN(TestFileProcess)
#include "tst_fileprocess.moc"
