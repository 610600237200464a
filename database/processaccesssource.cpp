/*
 * Reads a database file by running a separate reader program and decoding what it writes to its
 * standard output. Opening a file and reading a table both go through one routine, which starts a
 * process under resource limits, collects its output, and ends it on timeout, cancellation or an
 * oversized answer. Opening must succeed first: it stores the path and table names that later
 * reads rely on. Decoded tables are kept in a cache until the source is closed, so a repeated
 * request starts no process. The error text is set on failure and not cleared on success, so it
 * means something only after a call returned false.
 */
#include "database/processaccesssource.h"

#include "database/accesstablestream.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

namespace
{

// A function-local static is built on first use, so it is ready even if called during static
// initialisation. The returned reference serves for both reading and replacing the path.
QString &helperOverride()
{
    static QString path;
    return path;
}

// Sets the limits in the child between fork and exec.
class LimitedProcess : public QProcess
{
public:
    explicit LimitedProcess(const ProcessAccessSource::Limits &limits) : m_limits(limits) {}

protected:
    // Runs in the child process, so the limits bind the reader and not this program; they stay in
    // force across exec.
    void setupChildProcess() override
    {
        struct rlimit memory;
        memory.rlim_cur = memory.rlim_max = rlim_t(m_limits.memoryBytes);
        setrlimit(RLIMIT_AS, &memory);
        struct rlimit cpu;
        // At the soft limit the kernel sends SIGXCPU, at the hard one SIGKILL. With the default of
        // 60 the reader gets the first signal at 60 seconds of processor time and cannot outlive
        // 61.
        cpu.rlim_cur = rlim_t(m_limits.cpuSeconds);
        cpu.rlim_max = rlim_t(m_limits.cpuSeconds + 1);
        setrlimit(RLIMIT_CPU, &cpu);
        struct rlimit core;
        // A reader that crashes on a damaged file leaves no core dump behind.
        core.rlim_cur = core.rlim_max = 0;
        setrlimit(RLIMIT_CORE, &core);
    }

private:
    ProcessAccessSource::Limits m_limits;
};

} // namespace

QString ProcessAccessSource::helperPath()
{
    if (!helperOverride().isEmpty())
        return helperOverride();
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QLatin1String("/orbis-mdbreader");
    if (QFileInfo(beside).isExecutable())
        return beside;
    // Returned without a check: if nothing is there, run() reports that the process cannot start.
    return dir + QLatin1String("/../bin/orbis-mdbreader");
}

void ProcessAccessSource::setHelperPath(const QString &path)
{
    helperOverride() = path;
}

bool ProcessAccessSource::open(const QString &path)
{
    // Closing first means that a failed open leaves no database open, rather than the previous
    // one.
    close();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        m_lastError = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    QByteArray output;
    if (!run({info.absoluteFilePath(), QStringLiteral("--tables")}, output))
        return false;
    QDataStream in(output);
    // The stream version is pinned because the bytes come from another program: both sides must
    // use the same one, whichever Qt each is built with.
    in.setVersion(QDataStream::Qt_5_15);
    QStringList tables;
    if (!AccessTableStream::readTableNames(in, tables)) {
        m_lastError = QStringLiteral("the reader's answer is damaged or incomplete");
        qWarning("Access 读取结果无效 ... %s", qUtf8Printable(info.absoluteFilePath()));
        return false;
    }
    // Set only after the names were decoded, because isOpen() judges by this path alone.
    m_path = info.absoluteFilePath();
    m_tables = tables;
    return true;
}

void ProcessAccessSource::close()
{
    m_path.clear();
    m_tables.clear();
    m_cache.clear();
}

bool ProcessAccessSource::readTable(const QString &table, AccessTable &out, const QStringList &columns)
{
    out.clear();
    if (!isOpen()) {
        m_lastError = QStringLiteral("no database is open");
        return false;
    }
    // The columns are part of the key, in their order, so a partial read never answers for a full
    // one. Table "Holes" with columns "Id" and "Depth" gives "holes", "id" and "depth" joined by
    // newlines; case makes no difference.
    const QString key = (table + QLatin1Char('\n') + columns.join(QLatin1Char('\n'))).toLower();
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd()) {
        out = cached.value();
        return true;
    }
    QByteArray output;
    if (!run(QStringList{m_path, table} + columns, output))
        return false;
    QDataStream in(output);
    in.setVersion(QDataStream::Qt_5_15);
    AccessTable result;
    if (!AccessTableStream::readTable(in, result)) {
        m_lastError = QStringLiteral("the reader's answer is damaged or incomplete");
        qWarning("Access 读取结果无效 ... %s, %s", qUtf8Printable(m_path), qUtf8Printable(table));
        return false;
    }
    // Only a fully decoded table gets here; after any failure the caller's table stays empty and
    // the next call runs the reader again.
    m_cache.insert(key, result);
    out = result;
    return true;
}

bool ProcessAccessSource::run(const QStringList &args, QByteArray &output)
{
    output.clear();
    LimitedProcess process(m_limits);
    process.setProgram(helperPath());
    process.setArguments(args);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        m_lastError = QStringLiteral("the Access reader cannot start: %1").arg(process.errorString());
        qWarning("Access 读取进程无法启动 ... %s, %s", qUtf8Printable(helperPath()), qUtf8Printable(m_lastError));
        return false;
    }
    // Both outputs are drained in short steps: the answer is kept up to its bound, the error output only
    // for its last bytes (a looping library can write tens of megabytes a second there).
    QByteArray errorTail;
    // Output past the bound is still read but thrown away, so the reader never blocks on a full
    // pipe. The last piece appended may carry the size over the bound, and that excess is what the
    // checks below detect.
    auto drain = [&] {
        if (output.size() <= kMaxAnswerBytes)
            output.append(process.readAllStandardOutput());
        else
            process.readAllStandardOutput();
        errorTail.append(process.readAllStandardError());
        if (errorTail.size() > kErrorTailBytes)
            errorTail.remove(0, errorTail.size() - kErrorTailBytes);
    };
    // Waits after the kill so that the process is gone before its object is destroyed. It returns
    // false so that callers can end run() with it in one statement.
    auto stop = [&](const QString &why, const char *logText) {
        process.kill();
        process.waitForFinished(30000);
        output.clear();
        m_lastError = why;
        qWarning("%s ... %s", logText, qUtf8Printable(args.join(QLatin1Char(' '))));
        return false;
    };
    QElapsedTimer timer;
    timer.start();
    // Starting from zero puts the first question at least 100 ms into the run; a shorter run is
    // never asked about.
    qint64 lastAsked = 0;
    // Waking on error output keeps what waits in the process's buffer to one pipe's worth.
    process.setReadChannel(QProcess::StandardError);
    for (;;) {
        // A closed channel answers at once: wait on the other one, or on the end once both are closed.
        QElapsedTimer step;
        step.start();
        // A false result after less than 50 ms means a closed channel, not a wait that ran out.
        // Without this test the loop would spin at full speed once the reader closed its error
        // output.
        if (!process.waitForReadyRead(100) && process.state() != QProcess::NotRunning && step.elapsed() < 50) {
            if (process.readChannel() == QProcess::StandardError)
                process.setReadChannel(QProcess::StandardOutput);
            else
                process.waitForFinished(100);
        }
        drain();
        if (process.state() == QProcess::NotRunning)
            break;
        if (output.size() > kMaxAnswerBytes)
            return stop(QStringLiteral("the Access reader's answer is too large"), "Access 读取结果过大, 已终止");
        if (timer.elapsed() > m_limits.timeoutMs)
            return stop(QStringLiteral("the Access reader did not finish in time"), "Access 读取进程超时, 已终止");
        if (m_keepGoing && timer.elapsed() - lastAsked >= 100) {
            lastAsked = timer.elapsed();
            if (!m_keepGoing())
                return stop(QStringLiteral("the Access read was cancelled"), "Access 读取已取消, 读取进程已终止");
        }
    }
    // Picks up whatever was still buffered when the process ended.
    drain();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        output.clear();
        m_lastError = QString::fromUtf8(errorTail).trimmed();
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("the Access reader stopped (%1)").arg(process.exitCode());
        qWarning("Access 读取失败 ... %s, %s", qUtf8Printable(args.join(QLatin1Char(' '))),
                 qUtf8Printable(m_lastError));
        return false;
    }
    // The loop leaves on a finished process before it tests the size, so an answer that crossed
    // the bound at the very end is caught here.
    if (output.size() > kMaxAnswerBytes) {
        output.clear();
        m_lastError = QStringLiteral("the Access reader's answer is too large");
        qWarning("Access 读取结果过大 ... %s", qUtf8Printable(args.join(QLatin1Char(' '))));
        return false;
    }
    return true;
}
