#include "report/picturejobs.h"

#include <QThread>

#include <algorithm>
#include <mutex>

namespace
{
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
    pool->start([shared, done, job = std::move(job)]() mutable {
        if (!shared->skip.load())
            job();
        job = nullptr; // what the job held goes before its end is told
        QMutexLocker locker(&shared->lock);
        *done = true;
        shared->ended.wakeAll();
    });
}

bool PictureJobs::takeOldest()
{
    if (m_running.isEmpty())
        return false;
    const std::shared_ptr<bool> oldest = m_running.takeFirst();
    QMutexLocker locker(&m_shared->lock);
    while (!*oldest)
        m_shared->ended.wait(&m_shared->lock);
    ++m_taken;
    return true;
}

bool PictureJobs::takeEnded()
{
    if (m_running.isEmpty())
        return false;
    QMutexLocker locker(&m_shared->lock);
    for (;;) {
        const int before = m_running.size();
        m_running.erase(
            std::remove_if(m_running.begin(), m_running.end(), [](const std::shared_ptr<bool> &done) { return *done; }),
            m_running.end());
        if (m_running.size() < before) {
            m_taken += before - m_running.size();
            return true;
        }
        m_shared->ended.wait(&m_shared->lock);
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
