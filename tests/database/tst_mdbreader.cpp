/*
 * Checks the in-process Access reader against a small sample database and against files it must
 * refuse. Each test builds its own MdbReader, opens a file, reads tables into an AccessTable and
 * compares cells, so tests share no reader state and can run in any order. A table can be read
 * only after a successful open, and a failed open, a failed read or a close must leave empty
 * results instead of old data. A test with a _data partner runs once for each row the partner
 * adds.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "database/accesstable.h"
#include "database/mdbreader.h"
#include "database/processaccesssource.h"
#include "support/fixturepath.h"

// Declares the variable in the caller's scope, so use it once per test. QVERIFY2 returns from the
// enclosing function on failure, which ends the test before a reader is given a missing path.
#define REQUIRE_SAMPLE(path)                                                                                           \
    const QString path = fixturePath("access-sample.mdb");                                                             \
    QVERIFY2(QFile::exists(path), "tests/fixtures/access-sample.mdb is missing");

class TestMdbReader : public QObject
{
    Q_OBJECT
private slots:
    void listsUserTablesOnly()
    {
        REQUIRE_SAMPLE(path);
        MdbReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.lastError()));
        QVERIFY(reader.isOpen());
        QCOMPARE(reader.path(), path);
        QCOMPARE(reader.tableNames(), QStringList{"DateTest"});
        reader.close();
        QVERIFY(!reader.isOpen());
        QVERIFY(reader.tableNames().isEmpty());
    }

    void readsEveryColumnInTableOrder()
    {
        REQUIRE_SAMPLE(path);
        MdbReader reader;
        QVERIFY(reader.open(path));
        AccessTable table;
        QVERIFY2(reader.readTable("DateTest", table), qPrintable(reader.lastError()));
        QCOMPARE(table.columnNames(),
                 (QStringList{"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"}));
        QCOMPARE(table.rowCount(), 6);
        for (int r = 0; r < 6; ++r) {
            // The stored type is checked first because toInt() would also turn the text "1" into
            // 1.
            QCOMPARE(table.value(r, 0).userType(), int(QMetaType::Int));
            QCOMPARE(table.value(r, 0).toInt(), r + 1);
        }
    }

    // Dates are stored as days since 1899-12-30; before that day the time still counts forwards.
    // Expected dates were worked out by hand from the stored day numbers (44532, 2958101, -728, ...).
    void readsDates_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QDate>("date");
        QTest::newRow("2021") << 0 << "DateTimeCol" << QDate(2021, 12, 2);
        QTest::newRow("year 9999") << 1 << "DateCol" << QDate(9999, 1, 1);
        // Before day zero the count is negative: 1898-01-01 is 365 + 363 = 728 days before
        // 1899-12-30, hence -728.
        QTest::newRow("1898") << 2 << "DateTimeCol" << QDate(1898, 1, 1);
        QTest::newRow("1899") << 2 << "DateCol" << QDate(1899, 1, 1);
        // Just past day zero: 1900-01-01 is day 2, so this row and the one above straddle the
        // change of sign.
        QTest::newRow("1900") << 2 << "TimeCol" << QDate(1900, 1, 1);
        QTest::newRow("year 632") << 3 << "DateTimeCol" << QDate(632, 1, 1);
        QTest::newRow("year 634") << 3 << "TimeCol" << QDate(634, 1, 1);
    }
    void readsDates()
    {
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QDate, date);
        REQUIRE_SAMPLE(path);
        MdbReader reader;
        QVERIFY(reader.open(path));
        AccessTable table;
        QVERIFY(reader.readTable("DateTest", table));
        const QVariant v = table.value(row, column);
        // A text cell could also convert through toDateTime(), so the type has to match before the
        // value is compared.
        QCOMPARE(v.userType(), int(QMetaType::QDateTime));
        QCOMPARE(v.toDateTime(), QDateTime(date, QTime(0, 0)));
    }

    void readsTextsAndPicksColumnsByName()
    {
        REQUIRE_SAMPLE(path);
        MdbReader reader;
        QVERIFY(reader.open(path));
        AccessTable table;
        // Names in any case, in the order asked for, as an Access query would.
        QVERIFY2(reader.readTable("datetest", table, {"shorttextcol", "LongTextCol", "idcol"}),
                 qPrintable(reader.lastError()));
        // Columns come back in the order requested but with the table's own spelling, not the
        // caller's.
        QCOMPARE(table.columnNames(), (QStringList{"ShortTextCol", "LongTextCol", "IDCol"}));
        QCOMPARE(table.rowCount(), 6);
        QCOMPARE(table.value(0, 0).toString(), QString("Hello"));
        QCOMPARE(table.value(1, "ShortTextCol").toString(), QString("Year 1999"));
        QCOMPARE(table.value(1, "LONGTEXTCOL").toString(), QString("Year 9999"));
        QCOMPARE(table.value(5, "LongTextCol").toString(), QString("New line\r\nin field"));
        QCOMPARE(table.value(5, 2).toInt(), 6);
        // Out of range: null, not a crash.
        QVERIFY(!table.value(6, 0).isValid());
        // Three columns were requested, so index 3 is the first one past the end, as row 6 is for
        // six rows.
        QVERIFY(!table.value(0, 3).isValid());
        QVERIFY(!table.value(0, "NoSuchCol").isValid());

        // Read again from the kept copy: same rows.
        AccessTable again;
        QVERIFY(reader.readTable("DateTest", again, {"ShortTextCol", "LongTextCol", "IDCol"}));
        QCOMPARE(again.rowCount(), 6);
        // This cell holds literal backslashes and letters, while row 5 holds a real line break;
        // neither may be turned into the other.
        QCOMPARE(again.value(4, 0).toString(), QString("Escaped new line \\r\\n in field"));
    }

    void failures()
    {
        REQUIRE_SAMPLE(path);
        MdbReader reader;
        AccessTable table;
        QVERIFY(!reader.readTable("DateTest", table)); // nothing open
        QVERIFY(!reader.lastError().isEmpty());

        QVERIFY(reader.open(path));
        QVERIFY(!reader.readTable("NoSuchTable", table));
        QVERIFY(reader.lastError().contains("NoSuchTable"));
        // A failed read leaves the caller's table empty.
        QCOMPARE(table.rowCount(), 0);
        // One unknown column fails the whole read; the valid IDCol does not produce a partial
        // table.
        QVERIFY(!reader.readTable("DateTest", table, {"IDCol", "NoSuchCol"}));
        QVERIFY(reader.lastError().contains("NoSuchCol"));
        QCOMPARE(table.columnCount(), 0);
        // A system table is not listed, and the reader still works after the failures.
        QVERIFY(!reader.tableNames().contains("MSysObjects"));
        QVERIFY(reader.readTable("DateTest", table));
        QCOMPARE(table.rowCount(), 6);
    }

    void refusesWhatIsNoAccessFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::newRow("missing file") << QByteArray() << false;
        // Same content as the row above; only the flag separates a file of zero bytes from no file
        // at all.
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("text file") << QByteArray(8192, 'x') << true;
        // The length 16 is explicit because the literal contains a zero byte, where the plain
        // constructor would stop. 16 + 8176 gives 8192 bytes, the size of the text row.
        QTest::newRow("sqlite file") << QByteArray("SQLite format 3\0", 16) + QByteArray(8176, '\0') << true;
    }
    void refusesWhatIsNoAccessFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("old.mdb");
        if (create) {
            // The file object goes out of scope with this block, which flushes and closes it
            // before the reader opens the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        MdbReader reader;
        QVERIFY(!reader.open(path));
        QVERIFY(!reader.isOpen());
        QVERIFY(!reader.lastError().isEmpty());
        QVERIFY(reader.tableNames().isEmpty());
    }

    void reopeningDropsThePreviousFile()
    {
        REQUIRE_SAMPLE(path);
        MdbReader reader;
        QVERIFY(reader.open(path));
        // The failed open must also let go of the sample opened just before, or the calls below
        // would still answer from it.
        QVERIFY(!reader.open(QStringLiteral("/nonexistent/old.mdb")));
        QVERIFY(!reader.isOpen());
        QVERIFY(reader.tableNames().isEmpty());
        AccessTable table;
        QVERIFY(!reader.readTable("DateTest", table));
    }
};

QTEST_GUILESS_MAIN(TestMdbReader)
#include "tst_mdbreader.moc"
