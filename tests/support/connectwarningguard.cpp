/*
 * Puts a message handler in front of the current one and keeps messages that name a failed
 * connection, judged by text and not by type. Kept messages are passed on too.
 */
#include "support/connectwarningguard.h"

namespace
{
QMutex g_mutex;
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
} // namespace

ConnectWarningGuard::ConnectWarningGuard()
{
    // Held across the install, so that a message from another thread waits until g_previous is
    // set.
    QMutexLocker locker(&g_mutex);
    g_warnings.clear();
    m_previous = qInstallMessageHandler(&ConnectWarningGuard::handler);
    g_previous = m_previous;
}

ConnectWarningGuard::~ConnectWarningGuard()
{
    qInstallMessageHandler(m_previous);
    QMutexLocker locker(&g_mutex);
    g_previous = nullptr;
}

QStringList ConnectWarningGuard::warnings() const
{
    QMutexLocker locker(&g_mutex);
    return g_warnings;
}

void ConnectWarningGuard::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker locker(&g_mutex);
        if (message.contains(QLatin1String("QObject::connect")) ||
            message.contains(QLatin1String("QMetaObject::connectSlotsByName")))
            g_warnings.append(message);
        previous = g_previous;
    }
    if (previous)
        previous(type, context, message);
}
