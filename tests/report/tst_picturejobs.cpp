// Where the report's picture jobs run: on the application's shared pool, where Qt's smooth scaling stays on the
// job's own thread, and on a pool of their own when the caller is a thread of the shared pool that has no other.
#include <QElapsedTimer>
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

    // Other work handed to the shared pool while every job of the window is busy starts at once.
    void otherWorkBesideBusyJobs()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(2);
        std::atomic<bool> release{false}, otherRan{false};
        std::atomic<int> busy{0};
        struct Release {
            std::atomic<bool> &flag;
            ~Release() { flag = true; }
        };
        {
            PictureJobs jobs(2);
            const Release releaseOnLeaving{release};
            for (int i = 0; i < 2; ++i) {
                jobs.start([&]() {
                    ++busy;
                    QElapsedTimer held;
                    held.start();
                    while (!release.load() && held.elapsed() < 120000)
                        QThread::msleep(5);
                });
            }
            QTRY_COMPARE_WITH_TIMEOUT(busy.load(), 2, 60000);
            QThreadPool::globalInstance()->start([&otherRan]() { otherRan = true; });
            QTRY_VERIFY_WITH_TIMEOUT(otherRan.load(), 60000);
            release = true;
        }
        // The pool is as wide as it was once the jobs are gone.
        QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 2);
    }

    // Jobs taken as they end: one long job does not hold back the next ones behind the jobs that ended beside it.
    void jobsTakenAsTheyEnd()
    {
        std::atomic<bool> release{false}, longEnded{false}, thirdRan{false}, thirdBeforeLong{false};
        // Should the queue wait for the long job after all, it is let go in the end, so that the test fails
        // instead of hanging.
        QThread *watchdog = QThread::create([&release]() {
            QElapsedTimer held;
            held.start();
            while (!release.load() && held.elapsed() < 60000)
                QThread::msleep(5);
            release = true;
        });
        watchdog->start();
        {
            PictureJobs jobs(2, PictureJobs::AsTheyEnd);
            jobs.start([&]() {
                while (!release.load())
                    QThread::msleep(5);
                longEnded = true;
            });
            jobs.start([]() {});
            // The window is full: room comes from the short job, which ends while the long one runs on.
            jobs.start([&]() {
                thirdBeforeLong = !longEnded.load();
                thirdRan = true;
            });
            QVERIFY(jobs.taken() >= 1);
            QTRY_VERIFY_WITH_TIMEOUT(thirdRan.load(), 60000);
            release = true;
            jobs.takeAll();
            QCOMPARE(jobs.taken(), 3);
            QVERIFY(!jobs.takeEnded());
        }
        watchdog->wait();
        delete watchdog;
        QVERIFY(thirdBeforeLong.load());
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
