#pragma once

#include <QtGlobal>

#include <functional>

// SQLite's waits for another connection's lock, without the waiting: while it lives, every SQLite connection opened
// meanwhile (the program's and Qt's, which share the one SQLite library) sleeps through a layer that adds up the
// time its busy handler asks to sleep instead of sleeping it. A wait of a minute then takes no time, and a test can
// end the other connection's lock after a chosen stretch of the waiting, whatever the speed of the machine.
// One at a time.
class BusyClock
{
public:
    // onSleep, if set, is called on the waiting thread at each sleep, with the time (ms) slept so far by every
    // connection, this sleep included; it may end the lock that is waited for.
    explicit BusyClock(std::function<void(qint64 sleptMs)> onSleep = {});
    ~BusyClock();
    BusyClock(const BusyClock &) = delete;
    BusyClock &operator=(const BusyClock &) = delete;

    bool isActive() const { return m_active; }
    qint64 sleptMs() const;

private:
    bool m_active = false;
};
