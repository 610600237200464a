// The Access reader process's answer as the program parses it: a table list and a table frame, each
// taken from the same bytes. The answer comes from a process that reads outside files, so it is outside
// input too.

#include "fuzz/fuzzsupport.h"

#include <QDataStream>

#include "database/accesstable.h"
#include "database/accesstablestream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::workDir();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    {
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_5_15);
        QStringList names;
        if (!AccessTableStream::readTableNames(in, names))
            FuzzSupport::require(names.isEmpty());
    }
    {
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_5_15);
        AccessTable table;
        if (!AccessTableStream::readTable(in, table))
            FuzzSupport::require(table.columnCount() == 0 && table.rowCount() == 0);
    }
    return 0;
}
