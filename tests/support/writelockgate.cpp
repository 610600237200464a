/*
 * Pauses one SQLite connection inside its write transaction through a statement trace put on each
 * connection opened while the gate lives. The state shared under g_mutex moves from armed, to a
 * chosen holder, to holding, to released. The waiting test and the traced connections wake each
 * other through g_changed, so the holder must run on a different thread from the one that waits
 * for it.
 */
#include "support/writelockgate.h"

#include "support/testwait.h"

#include <QByteArray>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_armed = false;
bool g_holding = false;
bool g_released = false;
sqlite3 *g_holder = nullptr;

int trace(unsigned, void *, void *statement, void *)
{
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
    sqlite3 *db = sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement));
    const bool begin = sql && qstrnicmp(sql, "BEGIN IMMEDIATE", 15) == 0;
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_armed)
        return 0;
    // The trace runs before the statement does, so BEGIN IMMEDIATE passes here and the connection
    // is stopped at its next statement, when it has the lock.
    if (!g_holder) {
        if (begin)
            g_holder = db;
    } else if (db == g_holder && !g_released) {
        // The first statement after the lock was taken.
        g_holding = true;
        g_changed.notify_all();
        // Waiting gives up g_mutex, which lets the other connection's trace come in and set
        // g_released.
        g_changed.wait_for(lock, std::chrono::milliseconds(TestWait::kLimitMs), [] { return g_released; });
    } else if (db != g_holder && begin) {
        g_released = true;
        g_changed.notify_all();
    }
    return 0;
}

int entry(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, nullptr);
    return SQLITE_OK;
}

} // namespace

WriteLockGate::WriteLockGate()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_armed = g_holding = g_released = false;
    g_holder = nullptr;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(entry));
}

WriteLockGate::~WriteLockGate()
{
    // New connections stop getting the trace first; then a holder still waiting is let go.
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(entry));
    std::lock_guard<std::mutex> lock(g_mutex);
    g_armed = false;
    g_released = true;
    g_changed.notify_all();
}

void WriteLockGate::arm()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_armed = true;
}

bool WriteLockGate::waitForHolder()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_changed.wait_for(lock, std::chrono::milliseconds(TestWait::kLimitMs), [] { return g_holding; });
}

bool WriteLockGate::isHolding()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_holding && !g_released;
}

void WriteLockGate::release()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_released = true;
    g_changed.notify_all();
}
