/*
 * Computes a running time from the last stamp set, with no periodic update. A clock is tied to a
 * serial counter by init, given a stamp by set or setAt, and extrapolated by get. The stamp is
 * also stored as drift, its offset from the time source.
 */
#include "video/playbackclock.h"

extern "C" {
#include <libavutil/time.h>
}

#include <cmath>

namespace
{
std::atomic<PlaybackClock::TimeSource> g_timeSource{nullptr};

constexpr double kNoSyncThreshold = 10.0;
} // namespace

double PlaybackClock::now()
{
    const TimeSource source = g_timeSource.load();
    if (source)
        return source();
    return av_gettime_relative() / 1000000.0;
}

void PlaybackClock::setTimeSource(TimeSource source)
{
    g_timeSource = source;
}

int PlaybackClock::followedSerial() const
{
    if (m_atomicSerial)
        return m_atomicSerial->load();
    if (m_plainSerial)
        return *m_plainSerial;
    return serial;
}

void PlaybackClock::init(const int *queueSerial)
{
    speed = 1.0;
    paused = false;
    m_plainSerial = queueSerial;
    m_atomicSerial = nullptr;
    set(NAN, -1);
}

void PlaybackClock::init(const std::atomic<int> *queueSerial)
{
    speed = 1.0;
    paused = false;
    m_plainSerial = nullptr;
    m_atomicSerial = queueSerial;
    set(NAN, -1);
}

double PlaybackClock::get() const
{
    if (followedSerial() != serial)
        return NAN;
    if (paused)
        return pts;
    const double time = now();
    // At speed 1 the last term vanishes. Set to 5 at time 100 and read at 110 with speed 0.5,
    // drift is -95 and the result -95 + 110 - 5 = 10.
    return drift + time - (time - lastUpdated) * (1.0 - speed);
}

void PlaybackClock::setAt(double value, int newSerial, double time)
{
    pts = value;
    lastUpdated = time;
    drift = value - time;
    serial = newSerial;
}

void PlaybackClock::set(double value, int newSerial)
{
    setAt(value, newSerial, now());
}

// Sets the clock to its present reading first; otherwise the new speed would also apply to time
// already passed and the reading would jump.
void PlaybackClock::setSpeed(double newSpeed)
{
    set(get(), serial);
    speed = newSpeed;
}

void PlaybackClock::syncToSlave(const PlaybackClock &slave)
{
    const double clock = get();
    const double slaveClock = slave.get();
    // A NaN difference never exceeds the threshold, so a stale clock is tested separately and
    // takes the slave's time.
    if (!std::isnan(slaveClock) && (std::isnan(clock) || std::fabs(clock - slaveClock) > kNoSyncThreshold))
        set(slaveClock, slave.serial);
}
