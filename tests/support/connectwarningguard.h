#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects every warning about a failed signal/slot connection while it lives. Connections are
// made by signature text, so a misspelt name only warns at run time; a test builds its widgets
// inside a guard and checks that nothing was collected. Other messages go on to the previous
// handler. One guard at a time.
class ConnectWarningGuard
{
public:
    ConnectWarningGuard();
    ~ConnectWarningGuard();
    ConnectWarningGuard(const ConnectWarningGuard &) = delete;
    ConnectWarningGuard &operator=(const ConnectWarningGuard &) = delete;

    QStringList warnings() const;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous = nullptr;
};
