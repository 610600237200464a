#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>

// The log file: every message of every thread becomes one time-stamped line of "log.txt".
// Everything is static; no object is created.
class TraceMessage : public QObject
{
    Q_OBJECT
public:
    explicit TraceMessage(QObject *parent = nullptr);
    ~TraceMessage() override;

    // A log that has reached LogSizeLimit bytes is emptied; a shorter one is appended to.
    static constexpr qint64 LogSizeLimit = 52428800;

    static bool openLogFile(const QString &filePath);
    static bool closeLogFile();
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);
    // "(yyyy-MM-dd hh:mm:ss ) msg\r\n"
    static QString formatLine(const QDateTime &time, const QString &msg);
};

// Traces of the image window's reads, which run at every scroll step: off unless asked for
// (QT_LOGGING_RULES="orbis.window.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
