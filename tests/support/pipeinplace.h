#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/testwait.h"

// A named pipe put where a file is looked for, as an odd or hostile folder may hold one. A reader that opens it for
// reading waits for a writer that never comes: the program would hang. While watched, a thread of the test lets
// such a reader go once the limit has passed (it opens and closes the pipe's writing end), so that the test fails
// instead of hanging; letAReaderGo() then says so. Removed with the object.
class PipeInPlace
{
public:
    explicit PipeInPlace(const QString &path);
    ~PipeInPlace();
    PipeInPlace(const PipeInPlace &) = delete;
    PipeInPlace &operator=(const PipeInPlace &) = delete;

    bool isMade() const { return m_made; }
    QString path() const { return m_path; }

    // From now until stop(), a reader still waiting at the pipe once limitMs have passed is let go.
    void watch(int limitMs = TestWait::kLimitMs);
    void stop();
    // A reader waited at the pipe until the limit of a watch.
    bool letAReaderGo() const { return m_released; }

private:
    QString m_path;
    bool m_made = false;
    std::thread m_valve;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::atomic<bool> m_released{false};
};
