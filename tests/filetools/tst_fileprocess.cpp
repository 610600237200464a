// The file-tool controller: its show entries, the wiring between the worker thread and the dialogs,
// the progress protocol, the hand-over of parameters and the orderly shutdown.
#include <QPointer>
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
#include "support/testwait.h"
#include "trajectory/trackexportdatadlg.h"

Q_DECLARE_METATYPE(FileToolJob)

namespace
{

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
    QMetaObject::invokeMethod(worker, f, Qt::BlockingQueuedConnection);
}

} // namespace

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
};

void TestFileProcess::createsWorkerThreadAndDialogs()
{
    ConnectWarningGuard guard;
    FileProcess fp;
    QVERIFY(guard.warnings().isEmpty());
    QVERIFY(fp.worker());
    QVERIFY(fp.workerThread());
    QVERIFY(fp.workerThread()->isRunning());
    QCOMPARE(fp.worker()->thread(), fp.workerThread());
    QVERIFY(!fp.worker()->parent());
    for (int i = 0; i < 6; ++i) {
        QVERIFY(dialogOf(fp, i));
        QVERIFY(!dialogOf(fp, i)->parent());
        QVERIFY(!dialogOf(fp, i)->isVisible());
    }
}

void TestFileProcess::showEntryIgnoredWhileVisible_data()
{
    QTest::addColumn<int>("which");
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
    QTimer::singleShot(3000, dialog, [dialog]() { dialog->reject(); });
    show(fp, which);
    QVERIFY(secondReturned);
    QVERIFY(visibleAfterSecond);
    QVERIFY(!dialog->isVisible());
}

void TestFileProcess::showEntriesHandOverTheirData()
{
    FileProcess fp;
    QList<QSharedPointer<GrDataInfo>> samples{QSharedPointer<GrDataInfo>::create()};
    QTimer::singleShot(0, fp.grExportDialog(), &QDialog::reject);
    fp.showGrExportDialog(QStringLiteral("/data/b.qsi"), samples);
    QCOMPARE(fp.grExportDialog()->dataFilePath(), QStringLiteral("/data/b.qsi"));
    QVERIFY(fp.grExportDialog()->records().isSharedWith(samples));

    QTimer::singleShot(0, fp.trackExportDialog(), &QDialog::reject);
    fp.showTrackExportDialog(QStringLiteral("/data/c.d.qsi"));
    QCOMPARE(fp.trackExportDialog()->srcFilePath(), QStringLiteral("/data/c.d.qsi"));
    QCOMPARE(fp.trackExportDialog()->outputFilePath(), QStringLiteral("/data/c_轨迹.qsg"));
}

void TestFileProcess::workerSignalsReachDialogsQueued_data()
{
    QTest::addColumn<int>("tool"); // 0 merge, 1 split, 2 convert
    QTest::newRow("merge") << 0;
    QTest::newRow("split") << 1;
    QTest::newRow("convert") << 2;
}

void TestFileProcess::workerSignalsReachDialogsQueued()
{
    QFETCH(int, tool);
    FileProcess fp;
    FileProcessAssistant *worker = fp.worker();
    QDialog *dialog = tool == 0   ? static_cast<QDialog *>(fp.mergeDialog())
                      : tool == 1 ? static_cast<QDialog *>(fp.splitDialog())
                                  : static_cast<QDialog *>(fp.convertDialog());
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    auto *box = dialog->findChild<QTextEdit *>(QStringLiteral("textEditRemind"));
    QVERIFY(bar && box);
    QSignalSpy progress(worker, tool == 0   ? &FileProcessAssistant::mergeProgressPrompt
                                : tool == 1 ? &FileProcessAssistant::splitProgressPrompt
                                            : &FileProcessAssistant::convertProgressPrompt);
    QThread *slotThread = nullptr;
    connect(bar, &QProgressBar::valueChanged, this, [&]() { slotThread = QThread::currentThread(); });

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
    modal.expect(text, QStringLiteral("OK"));
    onWorker(worker, [worker, tool]() {
        const auto signal = tool == 0   ? &FileProcessAssistant::mergeProgressPrompt
                            : tool == 1 ? &FileProcessAssistant::splitProgressPrompt
                                        : &FileProcessAssistant::convertProgressPrompt;
        emit(worker->*signal)(40);
        emit(worker->*signal)(-1);
    });
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    QTest::qWait(50);
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(modal.seen().first().title, QStringLiteral("警告"));
    QCOMPARE(bar->value(), 40);
}

void TestFileProcess::laterStartNeverChangesRunningJob()
{
    FileProcess fp;
    FileProcessAssistant *worker = fp.worker();
    QSemaphore entered, release;
    QVector<FileToolJob> seenJobs;
    QVector<QStringList> seenSources;
    QVector<QVector<QPair<float, float>>> seenRanges;
    QVector<double> seenIntervals;
    worker->setJobStartHook([&](const FileToolJob &job) {
        seenJobs << job;
        entered.release();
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
    QVERIFY(entered.tryAcquire(1, TestWait::kLimitMs));

    FileToolJob second;
    second.kind = FileToolJob::Split;
    second.splitMode = 1;
    second.sourceFiles = QStringList{QStringLiteral("/a/second.qsi")};
    second.pointInterval = 0.25;
    worker->postJob(second);
    QTest::qWait(50);
    release.release();
    QVERIFY(entered.tryAcquire(1, TestWait::kLimitMs));
    onWorker(worker, []() {}); // both have run

    QCOMPARE(seenJobs.size(), 2);
    QCOMPARE(seenSources.at(0), QStringList{"/a/first.qsi"});
    QCOMPARE(seenRanges.at(0), (QVector<QPair<float, float>>{qMakePair(1.0f, 2.0f)}));
    QCOMPARE(seenSources.at(1), QStringList{"/a/second.qsi"});
    QCOMPARE(seenIntervals.at(1), 0.25);
    QCOMPARE(seenJobs.at(1).splitMode, 1);
    worker->setJobStartHook({});
}

void TestFileProcess::mergeTypeChoosesOperation()
{
    FileProcess fp;
    FileProcessAssistant *worker = fp.worker();
    std::atomic_int kind{-1};
    worker->setJobStartHook([&](const FileToolJob &job) { kind = job.kind; });
    // The dialog's type before any check is -1: neither qsi nor MP4, so the depth-file merge.
    ModalHelper modal; // the depth-file merge reports that it merges nothing
    modal.expect(QStringLiteral("文件合并操作失败！"), QStringLiteral("OK"));
    fp.onStartFileMerge();
    WAIT_COMPARE(int(kind), int(FileToolJob::MergeQsv));
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    worker->setJobStartHook({});
}

void TestFileProcess::destructionStopsRunningJobAndThread()
{
    auto *fp = new FileProcess;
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
    QVERIFY(entered.tryAcquire(1, TestWait::kLimitMs));
    delete fp;
    QVERIFY(sawStop);
    QCOMPARE(int(started), 1);
    QVERIFY(worker.isNull());
    QVERIFY(thread.isNull());
}

QTEST_MAIN(TestFileProcess)
#include "tst_fileprocess.moc"
