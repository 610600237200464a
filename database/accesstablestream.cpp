#include "database/accesstablestream.h"

#include <QVariant>

namespace AccessTableStream
{

void writeTableNames(QDataStream &out, const QStringList &names)
{
    out << kMagic << names;
}

bool readTableNames(QDataStream &in, QStringList &names)
{
    quint32 magic = 0;
    in >> magic >> names;
    return in.status() == QDataStream::Ok && magic == kMagic;
}

void writeTable(QDataStream &out, const AccessTable &table)
{
    out << kMagic << table.columnNames() << qint32(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c)
            out << table.value(r, c);
    }
}

bool readTable(QDataStream &in, AccessTable &table)
{
    table.clear();
    quint32 magic = 0;
    QStringList columns;
    qint32 rows = 0;
    in >> magic >> columns >> rows;
    if (in.status() != QDataStream::Ok || magic != kMagic || rows < 0)
        return false;
    AccessTable result(columns);
    QVariantList values;
    for (qint32 r = 0; r < rows; ++r) {
        values.clear();
        for (int c = 0; c < columns.size(); ++c) {
            QVariant v;
            in >> v;
            values.append(v);
        }
        if (in.status() != QDataStream::Ok)
            return false;
        result.appendRow(values);
    }
    table = result;
    return true;
}

} // namespace AccessTableStream
