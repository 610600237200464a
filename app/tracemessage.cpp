#include "app/tracemessage.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace
{

QFile &logFile()
{
    static QFile file;
    return file;
}

std::atomic<bool> g_logOpen{false};

// A standard mutex rather than Qt's, so that the thread-sanitizer build sees it.
std::mutex &logMutex()
{
    static std::mutex mutex; // created on first use; thread-safe since C++11
    return mutex;
}

// Set while this thread writes a line: a message raised by the write itself (a Qt warning from the
// file, say) must not wait for the lock that this thread already holds.
thread_local bool t_inHandler = false;

} // namespace

TraceMessage::TraceMessage(QObject *parent) : QObject(parent) {}

TraceMessage::~TraceMessage()
{
    if (g_logOpen) {
        logFile().flush();
        logFile().close();
    }
}

bool TraceMessage::openLogFile(const QString &filePath)
{
    std::lock_guard<std::mutex> locker(logMutex());
    QFile &file = logFile();
    if (file.isOpen())
        file.close();
    file.setFileName(filePath);
    g_logOpen = false;

    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append;
    if (file.exists() && file.size() >= LogSizeLimit)
        mode = QIODevice::WriteOnly | QIODevice::Truncate;
    if (file.open(mode))
        g_logOpen = true;
    return g_logOpen;
}

bool TraceMessage::closeLogFile()
{
    std::lock_guard<std::mutex> locker(logMutex());
    if (g_logOpen) {
        g_logOpen = false;
        logFile().flush();
        logFile().close();
    }
    return true;
}

QString TraceMessage::formatLine(const QDateTime &time, const QString &msg)
{
    return QLatin1Char('(') + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + QLatin1String(") ") + msg +
           QLatin1String("\r\n");
}

void TraceMessage::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    Q_UNUSED(type)
    Q_UNUSED(context)
    if (!g_logOpen)
        return;
    if (t_inHandler) {
        fprintf(stderr, "%s\n", qUtf8Printable(msg));
        return;
    }
    t_inHandler = true;
    {
        std::lock_guard<std::mutex> locker(logMutex());
        if (g_logOpen) {
            QTextStream stream(&logFile()); // the locale codec, UTF-8 once start-up has set it
            stream << formatLine(QDateTime::currentDateTime(), msg);
            stream.flush();
            logFile().flush();
        }
    }
    t_inHandler = false;
}

Q_LOGGING_CATEGORY(lcWindow, "orbis.window", QtInfoMsg)
