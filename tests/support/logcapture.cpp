/*
 * Puts its own Qt message handler in place of the current one, stores each text under a mutex, as
 * any thread may log, and puts the former handler back at the end.
 */
#include "support/logcapture.h"

#include <QMutex>

namespace
{
QMutex g_mutex;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker locker(&g_mutex);
        g_messages.append(message);
        previous = g_previous;
    }
    // Called with the mutex released, so a handler that reads the capture can't deadlock.
    if (previous)
        previous(type, context, message);
}
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker locker(&g_mutex);
    g_messages.clear();
    g_previous = qInstallMessageHandler(collect);
}

LogCapture::~LogCapture()
{
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker locker(&g_mutex);
        previous = g_previous;
        g_previous = nullptr;
    }
    qInstallMessageHandler(previous);
}

QStringList LogCapture::messages() const
{
    QMutexLocker locker(&g_mutex);
    return g_messages;
}

void LogCapture::clear()
{
    QMutexLocker locker(&g_mutex);
    g_messages.clear();
}
