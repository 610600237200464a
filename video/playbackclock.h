#pragma once

#include <atomic>

// A playback clock: a time stamp and the moment it was set, running at a given speed. Its reading is
// NaN once the serial it follows has moved on (a seek made its time stale).
class PlaybackClock
{
public:
    using TimeSource = double (*)();

    // Seconds of monotonic time; every clock and the render loop read time through this.
    static double now();
    // Replaces the time source (tests); null restores the monotonic clock.
    static void setTimeSource(TimeSource source);

    void init(const int *queueSerial);
    void init(const std::atomic<int> *queueSerial);
    double get() const;
    void setAt(double pts, int serial, double time);
    void set(double pts, int serial);
    void setSpeed(double newSpeed);
    void syncToSlave(const PlaybackClock &slave);

    double pts = 0.0;
    double drift = 0.0;
    double lastUpdated = 0.0;
    double speed = 1.0;
    int serial = -1;
    bool paused = false;

private:
    int followedSerial() const;
    const int *m_plainSerial = nullptr;
    const std::atomic<int> *m_atomicSerial = nullptr;
};
