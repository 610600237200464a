// The picture jobs of the page images and the Word report, built with ThreadSanitizer: what the jobs write is
// read by the side that takes them, and a queue cancelled or closed while its jobs run waits for those that began
// and starts none after. Any unguarded access is reported as a data race and fails the run.
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "report/picturejobs.h"

namespace
{

// Jobs that stop at their start until the test lets them on, so that a cancel or close comes while they run.
class Gate
{
public:
    void waitOpen()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Waits (without a time of its own) until count has reached at least n; false after the test's generous limit.
bool waitForCount(const std::atomic<int> &count, int n)
{
    QDeadlineTimer limit(120000);
    while (count.load() < n) {
        if (limit.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

class TestPictureJobs : public QObject
{
    Q_OBJECT
private slots:
    // Each job fills a picture of its own (plain memory, no lock); the taker reads them once taken, in either way
    // of taking.
    void takerSeesWhatTheJobsMade_data()
    {
        QTest::addColumn<int>("taking");
        QTest::newRow("in start order") << int(PictureJobs::InStartOrder);
        QTest::newRow("as they end") << int(PictureJobs::AsTheyEnd);
    }
    void takerSeesWhatTheJobsMade()
    {
        QFETCH(int, taking);
        const int count = 120;
        std::vector<std::vector<int>> pictures(count);
        {
            PictureJobs jobs(3, PictureJobs::Taking(taking));
            for (int i = 0; i < count; ++i) {
                std::vector<int> &picture = pictures[size_t(i)];
                jobs.start([&picture, i] { picture.assign(2000, i); });
                // Every job taken so far is read here, while later ones run.
                if (taking == PictureJobs::InStartOrder) {
                    for (int t = 0; t < jobs.taken(); ++t)
                        QCOMPARE(pictures[size_t(t)].back(), t);
                }
            }
            jobs.takeAll();
            QCOMPARE(jobs.pending(), 0);
        }
        for (int i = 0; i < count; ++i) {
            QCOMPARE(int(pictures[size_t(i)].size()), 2000);
            QCOMPARE(pictures[size_t(i)].front(), i);
        }
    }

    // A cancel (skipWaiting) while jobs run: those running end as they would and their results are whole, jobs
    // started after it never run, and the wait that follows returns.
    void cancelWhileJobsRun()
    {
        Gate gate;
        std::atomic<int> begun{0};
        std::atomic<int> skipped{0};
        std::vector<int> results(8, -1);
        PictureJobs jobs(4, PictureJobs::AsTheyEnd);
        for (int i = 0; i < 4; ++i) {
            int &result = results[size_t(i)];
            jobs.start([&gate, &begun, &result, i] {
                begun.fetch_add(1);
                gate.waitOpen();
                result = i * 10;
            });
        }
        QVERIFY(waitForCount(begun, 4));
        jobs.skipWaiting();
        gate.open();
        // The window is full: the fifth start waits for a running job to end.
        for (int i = 4; i < 8; ++i) {
            int &result = results[size_t(i)];
            jobs.start([&result, &skipped, i] {
                skipped.fetch_add(1);
                result = i;
            });
        }
        jobs.takeAll();
        QCOMPARE(jobs.pending(), 0);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(results[size_t(i)], i * 10);
        QCOMPARE(skipped.load(), 0);
        for (int i = 4; i < 8; ++i)
            QCOMPARE(results[size_t(i)], -1);
    }

    // The queue closed (an export ended by a failure or a cancel) while its jobs run: the close waits for them,
    // so that nothing they touch is gone before they end, and the shared pool is narrowed back.
    void closeWhileJobsRun()
    {
        const int poolBefore = QThreadPool::globalInstance()->maxThreadCount();
        Gate gate;
        std::atomic<int> begun{0};
        std::atomic<int> ended{0};
        std::vector<int> shared(4, 0);
        std::thread opener;
        {
            PictureJobs jobs(4, PictureJobs::InStartOrder);
            for (int i = 0; i < 4; ++i) {
                int &slot = shared[size_t(i)];
                jobs.start([&gate, &begun, &ended, &slot] {
                    begun.fetch_add(1);
                    gate.waitOpen();
                    ++slot;
                    ended.fetch_add(1);
                });
            }
            QVERIFY(waitForCount(begun, 4));
            // Opened from another thread once the close below is waiting (or about to).
            opener = std::thread([&gate] { gate.open(); });
        }
        opener.join();
        QCOMPARE(ended.load(), 4);
        for (int slot : shared)
            QCOMPARE(slot, 1); // read without a lock: the close has ordered the jobs' writes before it
        QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), poolBefore);
    }

    // Two exports' queues at once on two threads (a page-image export beside a Word report's pictures): both
    // widen the shared pool while they run and give their room back.
    void twoQueuesAtOnce()
    {
        const int poolBefore = QThreadPool::globalInstance()->maxThreadCount();
        std::atomic<int> made{0};
        auto run = [&made] {
            PictureJobs jobs(0, PictureJobs::AsTheyEnd);
            std::vector<std::vector<char>> pictures(60);
            for (auto &picture : pictures) {
                std::vector<char> *target = &picture;
                jobs.start([target, &made] {
                    target->assign(4096, 'x');
                    made.fetch_add(1);
                });
            }
            jobs.takeAll();
            for (const auto &picture : pictures) {
                if (picture.size() != 4096)
                    made.fetch_add(1000); // counted as a failure below
            }
        };
        std::thread first(run);
        std::thread second(run);
        first.join();
        second.join();
        QCOMPARE(made.load(), 120);
        QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), poolBefore);
    }
};

QTEST_GUILESS_MAIN(TestPictureJobs)
#include "tst_picturejobs.moc"
