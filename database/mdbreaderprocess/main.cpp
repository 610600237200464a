// The Access reader process: reads one Access database file with libmdb and writes what was asked for
// to standard output. libmdb prints to standard output itself, so the answer goes out on a copy of the
// descriptor taken before the library runs and the library's standard output goes to /dev/null: nothing
// but the answer reaches the program. libmdb can loop or allocate without end on a damaged file, and nothing can stop a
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

#include <fcntl.h>
#include <unistd.h>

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
    // The answer's channel: the original standard output, kept under another descriptor.
    std::fflush(stdout);
    const int answerFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answerFd < 0 || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "cannot set up the answer channel\n");
        return 1;
    }
    close(devNull);

    MdbReader reader;
    if (!reader.open(args.at(0))) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(reader.lastError()));
        return 1;
    }
    QFile out;
    if (!out.open(answerFd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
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
    std::fflush(stdout);
    const bool written = stream.status() == QDataStream::Ok && out.flush();
    out.close();
    return written ? 0 : 1;
}
