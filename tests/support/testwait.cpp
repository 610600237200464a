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
    return quiet({&spy}, quietMs, timeoutMs);
}

bool quiet(std::initializer_list<QSignalSpy *> spies, int quietMs, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    auto caught = [&spies] {
        qint64 n = 0;
        for (QSignalSpy *spy : spies)
            n += spy->count();
        return n;
    };
    for (;;) {
        const qint64 seen = caught();
        QTest::qWait(quietMs);
        if (caught() == seen)
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace TestWait
