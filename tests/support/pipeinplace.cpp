#include "support/pipeinplace.h"

#include <QFile>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PipeInPlace::PipeInPlace(const QString &path) : m_path(path)
{
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

PipeInPlace::~PipeInPlace()
{
    stop();
    if (m_made)
        ::unlink(QFile::encodeName(m_path).constData());
}

void PipeInPlace::watch(int limitMs)
{
    stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
    }
    const QByteArray name = QFile::encodeName(m_path);
    m_valve = std::thread([this, name, limitMs] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopped.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_stop; }))
            return;
        // Past the limit: the writing end opens without waiting only while a reader holds the pipe. Tried until
        // stopped, as a slow machine may come to the pipe late.
        while (!m_stop) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_released = true;
            }
            m_stopped.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; });
        }
    });
}

void PipeInPlace::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_valve.joinable())
        m_valve.join();
}
