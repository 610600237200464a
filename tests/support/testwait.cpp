#include "support/testwait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

namespace TestWait
{

bool until(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        // Short slices keep a test quick when the condition comes true early.
        QTest::qWait(5);
    }
    return true;
}

bool forSignals(QSignalSpy &spy, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (spy.count() < count) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        // wait() returns at the first new signal; the loop then looks at the count again.
        spy.wait(int(std::min<qint64>(left, 1000)));
    }
    return spy.count() >= count;
}

bool quiet(QSignalSpy &spy, int quietMs, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int seen = spy.count();
        QTest::qWait(quietMs);
        if (spy.count() == seen)
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace TestWait
