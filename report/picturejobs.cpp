#include "report/picturejobs.h"

#include <QtConcurrent>

PictureJobs::PictureJobs(int window) : m_window(window > 0 ? window : qMax(1, QThread::idealThreadCount()))
{
    m_pool.setMaxThreadCount(m_window);
}

PictureJobs::~PictureJobs()
{
    skipWaiting();
    takeAll();
}

void PictureJobs::start(std::function<void()> job)
{
    while (isFull())
        takeOldest();
    const std::shared_ptr<std::atomic<bool>> skip = m_skip;
    m_running.append(QtConcurrent::run(&m_pool, [skip, job = std::move(job)]() {
        if (!skip->load())
            job();
    }));
}

bool PictureJobs::takeOldest()
{
    if (m_running.isEmpty())
        return false;
    QFuture<void> oldest = m_running.takeFirst();
    oldest.waitForFinished();
    ++m_taken;
    return true;
}

void PictureJobs::takeAll()
{
    while (takeOldest()) {
    }
}

void PictureJobs::skipWaiting()
{
    m_skip->store(true);
}
