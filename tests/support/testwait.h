#pragma once

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <initializer_list>

// Waiting in tests: for a condition, never for a time. The limit is generous so that a busy or slow
// machine only makes a test slower, never makes it fail; a passing wait returns as soon as its
// condition holds.
namespace TestWait
{

// The limit of every wait for something that must happen.
constexpr int kLimitMs = 30000;

// Processes events until condition() holds or timeoutMs passed; returns whether it held.
bool until(const std::function<bool()> &condition, int timeoutMs = kLimitMs);

// Until the spy holds at least count signals (those already caught count too).
bool forSignals(QSignalSpy &spy, int count = 1, int timeoutMs = kLimitMs);

// Until the spy caught nothing for quietMs: what was already on its way has come. Use it before showing
// that nothing more comes; returns false only if signals kept coming for the whole limit.
bool quiet(QSignalSpy &spy, int quietMs = 300, int timeoutMs = kLimitMs);
// Until none of the spies caught anything for quietMs at once (one wait, not one after the other).
bool quiet(std::initializer_list<QSignalSpy *> spies, int quietMs = 300, int timeoutMs = kLimitMs);

} // namespace TestWait

// QTRY_VERIFY / QTRY_COMPARE with the generous limit instead of Qt's five seconds.
#define WAIT_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestWait::kLimitMs)
#define WAIT_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, TestWait::kLimitMs)
#define WAIT_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestWait::kLimitMs)
