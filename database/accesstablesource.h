#pragma once

#include <QString>
#include <QStringList>

#include "database/accesstable.h"

// Read access to the tables of an Access database: what the old-project import needs of the Access
// ODBC driver. MdbReader reads real ".mdb" files; tests put an in-memory source behind the import.
class AccessTableSource
{
public:
    virtual ~AccessTableSource() = default;

    // Opens the database file (closing any open one first). False, with lastError(), on failure.
    virtual bool open(const QString &path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // The user tables, in catalogue order (system tables left out). Empty when nothing is open.
    virtual QStringList tableNames() const = 0;

    // Reads every row of a table in stored order into out. columns names the columns wanted, in the
    // order wanted; empty reads them all in table order. Table and column names are found without
    // regard to case, as Access does. False, with lastError(), when nothing is open, the table or a
    // named column does not exist, or reading fails; out is then empty.
    virtual bool readTable(const QString &table, AccessTable &out, const QStringList &columns = QStringList()) = 0;

    virtual QString lastError() const = 0;
};
