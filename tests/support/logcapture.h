#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every debug, warning and error message while it lives (and passes each on to the
// previous handler), so a test can check the program's own log lines. One capture at a time.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const;
    bool contains(const QString &message) const { return messages().contains(message); }
    int count(const QString &message) const { return messages().count(message); }
    void clear();
};
