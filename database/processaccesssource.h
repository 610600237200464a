#pragma once

#include <functional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "database/accesstablesource.h"

// Reads Access database files through the Access reader process (orbis-mdbreader), one run per table,
// each under a time and memory limit. libmdb can loop or allocate until memory runs out on a damaged
// file; in a process of its own that costs a refused import, never the program. Tables read once are
// kept until close(), as MdbReader keeps them.
class ProcessAccessSource : public AccessTableSource
{
public:
    struct Limits {
        // One run reads one table; a sound old project's table takes a second or two. A minute is as long
        // as a user waits in front of a progress dialog for an import before giving up on it.
        int timeoutMs = 60000;                // wall-clock time of one run
        int cpuSeconds = 60;                  // processor time of one run
        qint64 memoryBytes = qint64(2) << 30; // address space of the process
    };

    ProcessAccessSource() = default;

    bool open(const QString &path) override;
    void close() override;
    bool isOpen() const override { return !m_path.isEmpty(); }
    QStringList tableNames() const override { return m_tables; }
    bool readTable(const QString &table, AccessTable &out, const QStringList &columns = QStringList()) override;
    QString lastError() const override { return m_lastError; }

    void setLimits(const Limits &limits) { m_limits = limits; }
    // Called about ten times a second while the reader runs (a progress dialog keeps its window alive
    // there); returning false cancels: the reader process is ended and the read fails.
    void setKeepGoing(std::function<bool()> keepGoing) { m_keepGoing = std::move(keepGoing); }

    // What is kept of the reader's error output for the log: its last bytes, however much it writes.
    static constexpr int kErrorTailBytes = 4096;
    // The largest answer taken from the reader; more is a damaged file (no old project comes near it).
    static constexpr qint64 kMaxAnswerBytes = qint64(256) << 20;

    // The reader program: beside the running program, or in the build's bin folder for the tests.
    static QString helperPath();
    // Replaces the program looked up by helperPath (tests); empty goes back to the lookup.
    static void setHelperPath(const QString &path);

private:
    bool run(const QStringList &args, QByteArray &output);

    Limits m_limits;
    std::function<bool()> m_keepGoing;
    QString m_path;
    QStringList m_tables;
    QHash<QString, AccessTable> m_cache;
    QString m_lastError;
};
