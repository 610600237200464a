#include "report/picturejobs.h"

#include <QThread>

#include <algorithm>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace
{
// Qt's pool hands a job to its thread under locks of its own, which the thread sanitizer cannot see (Debian's Qt is
// not instrumented): the hand-over is told to it, so that what a job was given is not reported as a race.
[[maybe_unused]] char g_handOver;
void handedOver()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&g_handOver);
#endif
}
void takenOver()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&g_handOver);
#endif
}

// Every job holds a whole page picture (tens of megabytes at 300 dpi): on a machine with many cores the
// window stops at eight, which already keeps the drawing busy.
constexpr int kMostJobs = 8;

// Widens (or narrows back) the shared pool; one change at a time, so that two sets of jobs add up.
void widenSharedPool(int threads)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    QThreadPool *shared = QThreadPool::globalInstance();
    shared->setMaxThreadCount(qMax(1, shared->maxThreadCount() + threads));
}
} // namespace

PictureJobs::PictureJobs(int window, Taking taking)
    : m_window(window > 0 ? window : qBound(1, QThread::idealThreadCount(), kMostJobs)), m_taking(taking)
{
    QThreadPool *shared = QThreadPool::globalInstance();
    if (shared->maxThreadCount() >= 2 && !shared->contains(QThread::currentThread())) {
        widenSharedPool(m_window);
    } else {
        m_ownPool = std::make_unique<QThreadPool>();
        m_ownPool->setMaxThreadCount(m_window);
    }
}

PictureJobs::~PictureJobs()
{
    skipWaiting();
    takeAll();
    if (!m_ownPool)
        widenSharedPool(-m_window);
}

void PictureJobs::start(std::function<void()> job)
{
    while (isFull()) {
        if (m_taking == AsTheyEnd)
            takeEnded();
        else
            takeOldest();
    }
    auto done = std::make_shared<bool>(false);
    m_running.append(done);
    const std::shared_ptr<Shared> shared = m_shared;
    QThreadPool *pool = m_ownPool ? m_ownPool.get() : QThreadPool::globalInstance();
    std::function<void()> run = [shared, done, job = std::move(job)]() mutable {
        takenOver();
        if (!shared->skip.load())
            job();
        job = nullptr; // what the job held goes before its end is told
        std::lock_guard<std::mutex> locker(shared->lock);
        *done = true;
        shared->ended.notify_all();
    };
    handedOver();
    pool->start(std::move(run));
}

bool PictureJobs::takeOldest()
{
    if (m_running.isEmpty())
        return false;
    const std::shared_ptr<bool> oldest = m_running.takeFirst();
    std::unique_lock<std::mutex> locker(m_shared->lock);
    m_shared->ended.wait(locker, [&oldest] { return *oldest; });
    ++m_taken;
    return true;
}

bool PictureJobs::takeEnded()
{
    if (m_running.isEmpty())
        return false;
    std::unique_lock<std::mutex> locker(m_shared->lock);
    for (;;) {
        const int before = m_running.size();
        m_running.erase(
            std::remove_if(m_running.begin(), m_running.end(), [](const std::shared_ptr<bool> &done) { return *done; }),
            m_running.end());
        if (m_running.size() < before) {
            m_taken += before - m_running.size();
            return true;
        }
        m_shared->ended.wait(locker);
    }
}

void PictureJobs::takeAll()
{
    while (takeOldest()) {
    }
}

void PictureJobs::skipWaiting()
{
    m_shared->skip.store(true);
}
