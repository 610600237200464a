#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

#include "database/accesstablesource.h"

// Reads Access database files (JET 3 and JET 4 ".mdb", whatever their extension) with libmdb from MDB
// Tools. It is our stand-in for the Access ODBC driver, which does not exist off Windows.
//
// Field types map to QVariant as the driver hands them to Qt: integers (byte, integer, long) as int,
// single and double as double, currency as double, date/time as QDateTime (local, no zone), text and
// memo as QString, yes/no as bool, binary as QByteArray, GUIDs as their "{...}" text. OLE objects are
// not read (null). libmdb cannot tell an empty text from a null one; both read as an empty QString.
//
// The file is opened read-only. A table read once is kept until close(): the old-project import reads
// the pixel-to-depth table once per record, and it does not change while the file is open.
class MdbReader : public AccessTableSource
{
public:
    MdbReader();
    ~MdbReader() override;
    MdbReader(const MdbReader &) = delete;
    MdbReader &operator=(const MdbReader &) = delete;

    bool open(const QString &path) override;
    void close() override;
    bool isOpen() const override;
    QStringList tableNames() const override;
    bool readTable(const QString &table, AccessTable &out, const QStringList &columns = QStringList()) override;
    QString lastError() const override { return m_lastError; }

    // The open file's path; empty when nothing is open.
    QString path() const { return m_path; }

private:
    struct Handle;
    bool readUncached(const QString &table, AccessTable &out, const QStringList &columns);

    std::unique_ptr<Handle> m_handle;
    QString m_path;
    QStringList m_tables;
    QHash<QString, AccessTable> m_cache;
    QString m_lastError;
};
