#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "database/accesstablesource.h"

// An Access database held in memory, for testing code that reads old projects without a real file.
// Tables keep the order in which they were added; reads honour the same name rules as MdbReader.
class MemoryAccessSource : public AccessTableSource
{
public:
    void addTable(const QString &name, const AccessTable &table);
    // Makes open() fail (a file that is no Access database).
    void setOpenFails(bool fails) { m_openFails = fails; }
    // Makes readTable() of this table fail although the table is listed.
    void setReadFails(const QString &table) { m_readFails.insert(table); }

    bool open(const QString &path) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QStringList tableNames() const override;
    bool readTable(const QString &table, AccessTable &out, const QStringList &columns = QStringList()) override;
    QString lastError() const override { return m_lastError; }

    // What the code under test did.
    QString openedPath() const { return m_openedPath; }
    int openCount() const { return m_openCount; }
    int closeCount() const { return m_closeCount; }
    QStringList tablesRead() const { return m_tablesRead; }

private:
    QStringList m_names;
    QList<AccessTable> m_tables;
    QSet<QString> m_readFails;
    bool m_openFails = false;
    bool m_open = false;
    QString m_openedPath;
    int m_openCount = 0;
    int m_closeCount = 0;
    QStringList m_tablesRead;
    QString m_lastError;
};
