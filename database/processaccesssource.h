#pragma once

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
        int timeoutMs = 120000;               // wall-clock time of one run
        int cpuSeconds = 120;                 // processor time of one run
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

    // The reader program: beside the running program, or in the build's bin folder for the tests.
    static QString helperPath();
    // Replaces the program looked up by helperPath (tests); empty goes back to the lookup.
    static void setHelperPath(const QString &path);

private:
    bool run(const QStringList &args, QByteArray &output);

    Limits m_limits;
    QString m_path;
    QStringList m_tables;
    QHash<QString, AccessTable> m_cache;
    QString m_lastError;
};
