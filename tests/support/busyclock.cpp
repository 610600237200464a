/*
 * Makes a copy of SQLite's default VFS the new default, with only the sleep call replaced. Each
 * sleep adds to a shared total and runs the callback, then reports the full time as slept. The
 * destructor drops the callback and makes the real VFS the default again.
 */
#include "support/busyclock.h"

#include <sqlite3.h>

#include <mutex>

namespace
{

std::mutex g_mutex;
qint64 g_sleptUs = 0;
std::function<void(qint64)> g_onSleep;

sqlite3_vfs *g_real = nullptr;
// The real layer in all but its sleep. Connections keep pointing here after the clock ends, so it stays.
sqlite3_vfs g_vfs;

int vfsSleep(sqlite3_vfs *, int microseconds)
{
    std::function<void(qint64)> onSleep;
    qint64 slept = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_sleptUs += microseconds;
        slept = g_sleptUs / 1000;
        onSleep = g_onSleep;
    }
    // Called with g_mutex released, because the callback may call sleptMs, which takes the same
    // non-recursive lock.
    if (onSleep)
        onSleep(slept);
    return microseconds;
}

} // namespace

BusyClock::BusyClock(std::function<void(qint64)> onSleep)
{
    if (sqlite3_initialize() != SQLITE_OK)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real)
        return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_sleptUs = 0;
        g_onSleep = std::move(onSleep);
    }
    g_vfs = *g_real;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "orbis-busy-clock";
    g_vfs.xSleep = vfsSleep;
    m_active = sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
}

BusyClock::~BusyClock()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_onSleep = nullptr;
    }
    if (!m_active)
        return;
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(g_real, 1);
}

qint64 BusyClock::sleptMs() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sleptUs / 1000;
}
