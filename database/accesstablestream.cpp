#include "database/accesstablestream.h"

#include <QIODevice>
#include <QVariant>

namespace AccessTableStream
{

namespace
{

// Bounds no real database reaches; a count beyond them is a damaged answer, not a table.
constexpr quint32 kMaxTables = 65536;
constexpr quint32 kMaxColumns = 4096;

qint64 remaining(QDataStream &in)
{
    return in.device() ? in.device()->bytesAvailable() : 0;
}

bool readHeader(QDataStream &in)
{
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        return false;
    in >> version;
    return in.status() == QDataStream::Ok && version == kVersion;
}

// A list of strings, its count checked against what the stream still holds before anything is kept
// (QDataStream would reserve the count it reads). Each string takes at least its 4-byte length.
bool readStrings(QDataStream &in, quint32 maxCount, QStringList &out)
{
    out.clear();
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > maxCount || qint64(count) * 4 > remaining(in))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        QString s;
        in >> s; // Qt reads strings in bounded blocks, so a long length fails at the end of the data
        if (in.status() != QDataStream::Ok)
            return false;
        out.append(s);
    }
    return true;
}

// The value types the reader writes; any other type (lists, maps, images) could carry counts of its own.
bool isFieldType(quint32 type)
{
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

bool readField(QDataStream &in, QVariant &value)
{
    QIODevice *device = in.device();
    if (!device)
        return false;
    const QByteArray head = device->peek(4);
    if (head.size() < 4)
        return false;
    const quint32 type = (quint32(quint8(head[0])) << 24) | (quint32(quint8(head[1])) << 16) |
                         (quint32(quint8(head[2])) << 8) | quint32(quint8(head[3]));
    if (!isFieldType(type))
        return false;
    in >> value;
    return in.status() == QDataStream::Ok;
}

} // namespace

void writeTableNames(QDataStream &out, const QStringList &names)
{
    out << kMagic << kVersion << names;
}

bool readTableNames(QDataStream &in, QStringList &names)
{
    names.clear();
    if (!readHeader(in) || !readStrings(in, kMaxTables, names)) {
        names.clear();
        return false;
    }
    return true;
}

void writeTable(QDataStream &out, const AccessTable &table)
{
    out << kMagic << kVersion << table.columnNames() << qint32(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c)
            out << table.value(r, c);
    }
}

bool readTable(QDataStream &in, AccessTable &table)
{
    table.clear();
    QStringList columns;
    if (!readHeader(in) || !readStrings(in, kMaxColumns, columns))
        return false;
    qint32 rows = 0;
    in >> rows;
    // Every field takes at least its type and null flag (5 bytes): more rows than the rest of the
    // answer can hold mean a damaged count; so do rows of a table without columns.
    if (in.status() != QDataStream::Ok || rows < 0 || (columns.isEmpty() && rows > 0) ||
        qint64(rows) * columns.size() * 5 > remaining(in))
        return false;
    AccessTable result(columns);
    QVariantList values;
    for (qint32 r = 0; r < rows; ++r) {
        values.clear();
        for (int c = 0; c < columns.size(); ++c) {
            QVariant v;
            if (!readField(in, v))
                return false;
            values.append(v);
        }
        result.appendRow(values);
    }
    table = result;
    return true;
}

} // namespace AccessTableStream
