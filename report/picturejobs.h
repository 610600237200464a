#pragma once

#include <QList>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Encodes pictures on worker threads while the caller draws the next ones. At most `window` jobs are started and
// not yet taken at any time, so a long report never holds more pictures than a short one. Jobs are taken back in
// the order they were started, so that what they made can be written in that order; jobs whose results need no
// order are taken as they end instead, so that one long job does not keep the window full of ended ones while
// the cores run dry. Every job has ended by the time the queue is gone. The caller only waits: it never runs a job
// itself, so its drawing goes on while the workers encode. The jobs run on the application's shared pool: Qt's smooth
// scaling, called from a thread of that pool, scales on that thread instead of handing each picture out in slices to
// the pool's other threads while the caller waits, which costs more in all once every core has a picture of its own to
// make. A caller that is itself one of that pool's threads (or a pool of one thread) gets a pool of its own, so that
// its jobs never wait behind it. While the jobs exist the shared pool has room for as many more threads as the window:
// whatever else the program hands to it meanwhile (the window's own smooth scaling, a parallel fill) starts at once
// instead of waiting behind pictures.
class PictureJobs
{
public:
    enum Taking { InStartOrder, AsTheyEnd };
    // window 0: as many as the machine has cores, at most eight. taking: how start() makes room in a full
    // window (InStartOrder: it waits for the oldest job; AsTheyEnd: for any, and takes every job that has ended).
    explicit PictureJobs(int window = 0, Taking taking = InStartOrder);
    ~PictureJobs();
    PictureJobs(const PictureJobs &) = delete;
    PictureJobs &operator=(const PictureJobs &) = delete;

    int window() const { return m_window; }
    // Jobs started and not yet taken, and jobs taken so far (in start order, the next one taken is number
    // taken()).
    int pending() const { return m_running.size(); }
    int taken() const { return m_taken; }
    bool isFull() const { return pending() >= m_window; }
    // Runs job on a worker; when the window is full, first makes room as the queue takes its jobs.
    void start(std::function<void()> job);
    // Waits for the oldest job not yet taken and takes it; false when none was pending.
    bool takeOldest();
    // Waits until a job not yet taken has ended and takes every one that has; false when none was pending.
    bool takeEnded();
    // Waits for every job started.
    void takeAll();
    // Jobs not yet begun are skipped; those running end as they would. For a cancel: the wait that follows is
    // at most one job long.
    void skipWaiting();

private:
    // Standard locks, which the thread sanitizer sees (Debian's Qt is not instrumented, so a QMutex's hand-over
    // between the jobs and the taker is invisible to it).
    struct Shared {
        std::mutex lock;
        std::condition_variable ended;
        std::atomic<bool> skip{false};
    };
    int m_window = 1;
    Taking m_taking = InStartOrder;
    int m_taken = 0;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QList<std::shared_ptr<bool>> m_running; // each job's end, set under the lock
    std::unique_ptr<QThreadPool> m_ownPool; // none: the jobs run on the shared pool, widened by the window
};
