// The Access reader process: reads one Access database file with libmdb and writes what was asked for
// to standard output. libmdb can loop or allocate without end on a damaged file, and nothing can stop a
// loop inside a library, so the program runs every read here, under a time and memory limit, and
// keeps only what comes back whole.
//
//   orbis-mdbreader FILE --tables          the user tables
//   orbis-mdbreader FILE TABLE [COLUMN...] one table, all or the named columns

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QStringList>

#include <cstdio>

#include "database/accesstablestream.h"
#include "database/mdbreader.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: orbis-mdbreader FILE --tables | FILE TABLE [COLUMN...]\n");
        return 2;
    }
    MdbReader reader;
    if (!reader.open(args.at(0))) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(reader.lastError()));
        return 1;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_5_15);
    if (args.at(1) == QLatin1String("--tables")) {
        AccessTableStream::writeTableNames(stream, reader.tableNames());
    } else {
        AccessTable table;
        if (!reader.readTable(args.at(1), table, args.mid(2))) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(reader.lastError()));
            return 1;
        }
        AccessTableStream::writeTable(stream, table);
    }
    out.flush();
    return stream.status() == QDataStream::Ok ? 0 : 1;
}
