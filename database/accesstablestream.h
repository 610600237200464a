#pragma once

#include <QDataStream>
#include <QStringList>

#include "database/accesstable.h"

// The wire format between the Access reader process and the program: a magic word and a version, then
// either a table list or one table (column names, row count, one QVariant per field, row by row). The
// readers check every count against what the answer still holds before they keep anything, and take
// only the value types the reader writes.
namespace AccessTableStream
{
constexpr quint32 kMagic = 0x4F524D44; // "ORMD"
constexpr quint32 kVersion = 1;

void writeTableNames(QDataStream &out, const QStringList &names);
// False on an answer that is cut short, damaged or not a table list; names is then empty.
bool readTableNames(QDataStream &in, QStringList &names);
void writeTable(QDataStream &out, const AccessTable &table);
// False on a stream that is cut short or does not hold a table; table is then empty.
bool readTable(QDataStream &in, AccessTable &table);
} // namespace AccessTableStream
