// The Access reader process: the same tables as libmdb in-process, and a reader that loops, hangs or
// eats memory is stopped and reported as a file that cannot be read.

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "database/accesstable.h"
#include "database/accesstablestream.h"
#include "database/mdbreader.h"
#include "database/processaccesssource.h"
#include "datafiles/miscutils.h"
#include "database/miscutils_database.h"
#include "datafiles/rockdescinfo.h"
#include "support/fixturepath.h"
#include "support/peakmemory.h"

#include <csignal>
#include <cerrno>

// Runs the reader as a separate process, first the real one and then shell scripts put in its
// place through the static helper path. Results of the real one are compared with MdbReader as the
// reference; the scripts provoke failures that a sound reader would not show.
class TestProcessAccessSource : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this object and removed with it. Scripts and damaged copies go here
    // under fixed names; a data-driven test rewrites its script for each row.
    QTemporaryDir m_dir;

    // A stand-in for the reader program that misbehaves as the shell text says.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("#!/bin/sh\n" + body + "\n");
        // Closing flushes the text and must come before the script is run, since Linux refuses to
        // execute a file that is still open for writing.
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

private slots:
    // Qt Test calls this after each test function and each data row, even a failed one. The helper
    // path is static, so without the reset a script would stay in place for the next test.
    void cleanup() { ProcessAccessSource::setHelperPath(QString()); }

    void readsWhatTheLibraryReads()
    {
        const QString path = fixturePath("access-sample.mdb");
        QVERIFY2(QFile::exists(path), "tests/fixtures/access-sample.mdb is missing");
        MdbReader direct;
        QVERIFY(direct.open(path));
        ProcessAccessSource viaProcess;
        QVERIFY2(viaProcess.open(path), qPrintable(viaProcess.lastError()));
        QCOMPARE(viaProcess.tableNames(), direct.tableNames());

        AccessTable a, b;
        QVERIFY(direct.readTable("DateTest", a));
        QVERIFY2(viaProcess.readTable("datetest", b), qPrintable(viaProcess.lastError()));
        QCOMPARE(b.columnNames(), a.columnNames());
        QCOMPARE(b.rowCount(), 6);
        // Names and row count were compared above, so walking the direct table's cells covers the
        // whole of the other table too.
        for (int r = 0; r < a.rowCount(); ++r) {
            for (int c = 0; c < a.columnCount(); ++c)
                QCOMPARE(b.value(r, c), a.value(r, c));
        }

        AccessTable picked;
        QVERIFY(viaProcess.readTable("DateTest", picked, {"shorttextcol", "IDCol"}));
        QCOMPARE(picked.columnNames(), (QStringList{"ShortTextCol", "IDCol"}));
        QCOMPARE(picked.value(2, 1).toInt(), 3);
        QVERIFY(!viaProcess.readTable("NoSuchTable", picked));
        QVERIFY(!viaProcess.lastError().isEmpty());
        viaProcess.close();
        QVERIFY(!viaProcess.readTable("DateTest", picked));
    }

    // A damaged page makes libmdb print a hex dump to standard output and "Unrecognized format." to standard
    // error while it still reads the file: the real reader's answer stays whole, and the tables read are
    // the sound file's.
    void libraryPrintingLeavesTheAnswerWhole()
    {
        const QString sound = fixturePath("access-sample.mdb");
        QFile in(sound);
        QVERIFY2(in.open(QIODevice::ReadOnly), "tests/fixtures/access-sample.mdb is missing");
        QByteArray bytes = in.readAll();
        // One byte of a page that libmdb dumps when it cannot tell its kind.
        constexpr int kDamagedByte = 71048;
        // Pins the fixture: if the sample file is replaced and this byte is no longer 0, the test
        // stops here instead of damaging some unrelated spot. The size test comes first so that
        // at() stays in range.
        QVERIFY(bytes.size() > kDamagedByte && bytes.at(kDamagedByte) == 0);
        bytes[kDamagedByte] = char(0xF9);
        const QString damaged = m_dir.filePath(QStringLiteral("prints.mdb"));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // The reader is another process and sees only what has been written out, so the copy is
        // closed before it is opened there.
        out.close();

        MdbReader direct;
        QVERIFY(direct.open(sound));
        AccessTable expected;
        QVERIFY(direct.readTable("DateTest", expected));

        ProcessAccessSource viaProcess;
        QVERIFY2(viaProcess.open(damaged), qPrintable(viaProcess.lastError()));
        QCOMPARE(viaProcess.tableNames(), direct.tableNames());
        AccessTable table;
        QVERIFY2(viaProcess.readTable("DateTest", table), qPrintable(viaProcess.lastError()));
        QCOMPARE(table.columnNames(), expected.columnNames());
        QCOMPARE(table.rowCount(), 6);
        for (int r = 0; r < expected.rowCount(); ++r) {
            for (int c = 0; c < expected.columnCount(); ++c)
                QCOMPARE(table.value(r, c), expected.value(r, c));
        }
        QList<QSharedPointer<RockDescInfo>> fromSound, fromDamaged;
        // The sound file's result serves as the reference, so no expected number is written into
        // the test.
        const int soundCount = MiscUtils::importRockDescFromMdb(fromSound, 1280, "/data/DateTest.qsi", sound);
        // The old-project import of that file ends as it does for the sound file.
        QCOMPARE(MiscUtils::importRockDescFromMdb(fromDamaged, 1280, "/data/DateTest.qsi", damaged), soundCount);
        QCOMPARE(fromDamaged.size(), fromSound.size());
    }

    void refusesWhatIsNoAccessFile()
    {
        const QString path = m_dir.filePath("text.mdb");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        file.close();
        ProcessAccessSource source;
        QVERIFY(!source.open(path));
        QVERIFY(!source.isOpen());
        QVERIFY(!source.lastError().isEmpty());
        // The same object is used again after a refused open, this time with a path that does not
        // exist.
        QVERIFY(!source.open(m_dir.filePath("missing.mdb")));
    }

    // A library loop, a hang and an endless allocation: each run is stopped by its limit.
    void misbehavingReaderIsStopped_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Uses processor time without pause, so the limit of 1 CPU second is reached before the
        // 3000 ms timeout.
        QTest::newRow("busy loop") << QByteArray("while :; do :; done");
        // Sleeping uses almost no processor time, so only the timeout can end this one. With exec
        // the sleep replaces the shell, so stopping the started process stops the sleep itself.
        QTest::newRow("hang") << QByteArray("exec sleep 60");
        // Asks for 8 << 30 bytes, 8 GiB, against a limit of 512 << 20 bytes, 512 MiB.
        QTest::newRow("memory") << QByteArray("exec /usr/bin/python3 -c 'x = bytearray(8 << 30)'");
        // Ends by itself within the limits; open() must fail because nothing follows the first
        // four bytes.
        QTest::newRow("cut-short answer") << QByteArray("printf 'ORMD'");
    }
    void misbehavingReaderIsStopped()
    {
        QFETCH(QByteArray, body);
        ProcessAccessSource::setHelperPath(script(QStringLiteral("reader.sh"), body));
        ProcessAccessSource source;
        ProcessAccessSource::Limits limits;
        limits.cpuSeconds = 1;
        limits.timeoutMs = 3000;
        limits.memoryBytes = qint64(512) << 20;
        source.setLimits(limits);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!source.open(fixturePath("access-sample.mdb")));
        // Far above the 3 second timeout to allow for a slow machine, yet below the 60 seconds of
        // the sleep, so waiting for the script to finish would fail here.
        QVERIFY(timer.elapsed() < 30000);
        QVERIFY(!source.isOpen());
        QVERIFY(!source.lastError().isEmpty());
    }

    // Answers that are not what the reader writes: text the library printed before the answer, counts
    // that the answer cannot hold. Each is a failed read with a message, never an allocation from the
    // count (which ended the program with std::bad_alloc).
    void damagedAnswerIsRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("text before the answer")
            << QByteArray("printf 'Hello world, table scan\\n'; printf 'ORMD\\000\\000\\000\\001'");
        // After the four letters come version 1 and a count, both big-endian as QDataStream writes
        // them. The count bytes are 0xFFFFFFF0, or 4294967280 names, with no data behind them.
        QTest::newRow("huge name count") << QByteArray("printf 'ORMD\\000\\000\\000\\001\\377\\377\\377\\360'");
        // The bytes 0x7FFFFFFF stand where the version belongs, so a count from an answer without
        // a version is read as a version that does not match.
        QTest::newRow("old answer without version")
            << QByteArray("printf 'ORMD\\177\\377\\377\\377'");
        // Promises 2 names and then ends, so even a small, plausible count must be checked against
        // the data.
        QTest::newRow("names cut short") << QByteArray("printf 'ORMD\\000\\000\\000\\001\\000\\000\\000\\002'");
    }
    void damagedAnswerIsRefused()
    {
        QFETCH(QByteArray, body);
        ProcessAccessSource::setHelperPath(script(QStringLiteral("answer.sh"), body));
        ProcessAccessSource source;
        // Hides the expected warning and also requires it: Qt Test fails the test if no matching
        // message arrives. Only the start is matched, so the details after it may vary.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Access 读取结果无效"));
        QVERIFY(!source.open(fixturePath("access-sample.mdb")));
        QVERIFY(!source.isOpen());
        QVERIFY(source.tableNames().isEmpty());
        QVERIFY(!source.lastError().isEmpty());
    }

    // The table frame: each count is checked against what the answer holds, and only the value types
    // the reader writes are taken.
    void damagedTableFrameIsRefused_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // Builds the bytes of one frame from whatever the callback writes. The stream version is
        // the one the test reads with, because the encoding of a QVariant depends on it.
        auto frame = [](const std::function<void(QDataStream &)> &write) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_15);
            write(out);
            return bytes;
        };
        const quint32 magic = AccessTableStream::kMagic;
        const quint32 version = AccessTableStream::kVersion;
        // A QStringList starts with its length as a quint32, so this number is read as 2147483632
        // column names.
        QTest::newRow("huge column count") << frame([&](QDataStream &o) { o << magic << version << quint32(0x7ffffff0); });
        // Two columns and the values of a single row, but a row count of 2147483632.
        QTest::newRow("huge row count") << frame([&](QDataStream &o) {
            o << magic << version << QStringList{"A", "B"} << qint32(0x7ffffff0) << QVariant(1) << QVariant(2);
        });
        // A row without columns takes up no bytes, so the remaining length cannot bound the row
        // count; this case needs a refusal of its own.
        QTest::newRow("rows without columns")
            << frame([&](QDataStream &o) { o << magic << version << QStringList{} << qint32(0x7ffffff0); });
        // Spells out a QVariant by hand: type number, null flag, then the list's length. Reading
        // it as an ordinary QVariant would start on a list of 2147483632 entries, so the type has
        // to be refused first.
        QTest::newRow("list value with a huge count") << frame([&](QDataStream &o) {
            o << magic << version << QStringList{"A"} << qint32(1) << quint32(QMetaType::QVariantList) << qint8(0)
              << quint32(0x7ffffff0);
        });
        // Apart from the version this is a complete frame of one row, so only the version can
        // cause the refusal.
        QTest::newRow("wrong version") << frame([&](QDataStream &o) {
            o << magic << quint32(7) << QStringList{"A"} << qint32(1) << QVariant(1);
        });
        QTest::newRow("row cut short")
            << frame([&](QDataStream &o) { o << magic << version << QStringList{"A", "B"} << qint32(1) << QVariant(1); });
    }
    void damagedTableFrameIsRefused()
    {
        QFETCH(QByteArray, frame);
        QDataStream in(frame);
        in.setVersion(QDataStream::Qt_5_15);
        // Starts with a column so that the count of 0 below proves a failed read clears the
        // caller's table.
        AccessTable table(QStringList{"left over"});
        QVERIFY(!AccessTableStream::readTable(in, table));
        QCOMPARE(table.columnCount(), 0);
    }

    void soundTableFrameIsRead()
    {
        AccessTable written(QStringList{"Id", "Name", "When", "Blob"});
        written.appendRow({1, QStringLiteral("一"), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), QByteArray("ab")});
        // Puts other types, a null value and a null string under the same columns: "When" holds a
        // date-time in the first row and 2.5 here. Each cell must therefore carry its own type
        // through the stream.
        written.appendRow({QVariant(), QString(), QVariant(2.5), QVariant(true)});
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_15);
            AccessTableStream::writeTable(out, written);
        }
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_5_15);
        AccessTable read;
        QVERIFY(AccessTableStream::readTable(in, read));
        QCOMPARE(read.columnNames(), written.columnNames());
        QCOMPARE(read.rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(read.value(r, c), written.value(r, c));
    }

    // A reader that writes hundreds of megabytes of error output: the program keeps only its end.
    void errorOutputIsBounded()
    {
        // Writes 300,000,000 bytes of "x" to standard error, then the marker as the very last
        // text, and ends with exit code 3.
        ProcessAccessSource::setHelperPath(script(
            QStringLiteral("spew.sh"), "head -c 300000000 /dev/zero | tr '\\000' x >&2; echo; echo LAST-LINE >&2; exit 3"));
        // Peak memory only ever rises, so the value before the run is subtracted to leave the
        // growth during this test.
        const qint64 before = peakMemoryKb();
        ProcessAccessSource source;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Access 读取失败"));
        QVERIFY(!source.open(fixturePath("access-sample.mdb")));
        // The marker at the end shows that the tail is kept, not the beginning, and that the line
        // break echo adds is gone.
        QVERIFY(source.lastError().endsWith(QLatin1String("LAST-LINE")));
        QVERIFY2(source.lastError().size() <= ProcessAccessSource::kErrorTailBytes,
                 qPrintable(QString::number(source.lastError().size())));
        const qint64 grown = peakMemoryKb() - before;
        // The bound is 102400 kB, while holding the whole output would take about 293,000 kB, so
        // the two cases are well apart.
        QVERIFY2(grown < 100 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
    }

    // Cancelling (the progress dialog's button) ends the reader process at once.
    void cancelEndsTheReader()
    {
        const QString pidFile = m_dir.filePath("reader.pid");
        // The shell writes its own process number and then becomes the sleep through exec, which
        // keeps that number. The file therefore names the very process that has to be gone later.
        ProcessAccessSource::setHelperPath(
            script(QStringLiteral("slow.sh"), "echo $$ > '" + pidFile.toUtf8() + "'; exec sleep 300"));
        ProcessAccessSource source;
        bool asked = false;
        // Says to go on until the pid file exists, so the cancel comes only once the script is
        // running and there is a process to end.
        source.setKeepGoing([&] {
            asked = true;
            return !QFile::exists(pidFile);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Access 读取已取消"));
        QVERIFY(!source.open(fixturePath("access-sample.mdb")));
        QVERIFY(asked);
        QVERIFY(source.lastError().contains(QLatin1String("cancelled")));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(file.readAll().trimmed().toInt());
        // toInt() gives 0 for unreadable text, and kill() with 0 would address the test's own
        // process group instead of the reader.
        QVERIFY(pid > 0);
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means it has
        // ended and been reaped too, since a zombie would still be found.
        QVERIFY(::kill(pid, 0) != 0 && errno == ESRCH);
    }

    // The old-project import through a reader that never answers: the file cannot be read, nothing is
    // imported.
    void importReportsAnUnreadableFile()
    {
        // The shell kills itself with a segmentation fault signal before it writes anything, like
        // a reader that crashes on the file.
        ProcessAccessSource::setHelperPath(script(QStringLiteral("crash.sh"), "kill -SEGV $$"));
        QList<QSharedPointer<RockDescInfo>> out;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^数据库打开失败"));
        // A file that cannot be read gives -1, which keeps it apart from an import that ran and
        // found nothing.
        QCOMPARE(MiscUtils::importRockDescFromMdb(out, 1280, "/data/DateTest.qsi", fixturePath("access-sample.mdb")),
                 -1);
        QVERIFY(out.isEmpty());
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProcessAccessSource)
#include "tst_processaccesssource.moc"
