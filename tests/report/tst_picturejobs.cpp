// Where the report's picture jobs run: on the application's shared pool, where Qt's smooth scaling stays on the
// job's own thread, and on a pool of their own when the caller is a thread of the shared pool that has no other.
#include <QThreadPool>
#include <QtTest>

#include <atomic>

#include "report/picturejobs.h"

class TestPictureJobs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount()); }

    void jobsRunOnTheSharedPool()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(4);
        std::atomic<int> onShared{0}, ran{0};
        {
            PictureJobs jobs(2);
            for (int i = 0; i < 6; ++i) {
                jobs.start([&]() {
                    if (QThreadPool::globalInstance()->contains(QThread::currentThread()))
                        ++onShared;
                    ++ran;
                });
                QVERIFY(jobs.pending() <= jobs.window());
            }
            jobs.takeAll();
            QCOMPARE(jobs.taken(), 6);
        }
        QCOMPARE(ran.load(), 6);
        QCOMPARE(onShared.load(), 6);
    }

    // A caller on the shared pool's only thread: jobs put on that pool would wait behind it for ever.
    void callerOnTheOnlySharedThread()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        std::atomic<int> ran{0}, taken{-1};
        QThreadPool::globalInstance()->start([&ran, &taken]() {
            PictureJobs jobs(2);
            for (int i = 0; i < 5; ++i)
                jobs.start([&ran]() { ++ran; });
            jobs.takeAll();
            taken = jobs.taken();
        });
        QTRY_COMPARE_WITH_TIMEOUT(taken.load(), 5, 60000);
        QCOMPARE(ran.load(), 5);
    }
};

QTEST_GUILESS_MAIN(TestPictureJobs)
#include "tst_picturejobs.moc"
