// The Access reader process: the same tables as libmdb in-process, and a reader that loops, hangs or
// eats memory is stopped and reported as a file that cannot be read.

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "database/accesstable.h"
#include "database/mdbreader.h"
#include "database/processaccesssource.h"
#include "datafiles/miscutils.h"
#include "datafiles/rockdescinfo.h"
#include "support/fixturepath.h"

class TestProcessAccessSource : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A stand-in for the reader program that misbehaves as the shell text says.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

private slots:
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
        QVERIFY(!source.open(m_dir.filePath("missing.mdb")));
    }

    // A library loop, a hang and an endless allocation: each run is stopped by its limit.
    void misbehavingReaderIsStopped_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("busy loop") << QByteArray("while :; do :; done");
        QTest::newRow("hang") << QByteArray("exec sleep 60");
        QTest::newRow("memory") << QByteArray("exec /usr/bin/python3 -c 'x = bytearray(8 << 30)'");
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
        QVERIFY(timer.elapsed() < 30000);
        QVERIFY(!source.isOpen());
        QVERIFY(!source.lastError().isEmpty());
    }

    // The old-project import through a reader that never answers: the file cannot be read, nothing is
    // imported.
    void importReportsAnUnreadableFile()
    {
        ProcessAccessSource::setHelperPath(script(QStringLiteral("crash.sh"), "kill -SEGV $$"));
        QList<QSharedPointer<RockDescInfo>> out;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^数据库打开失败"));
        QCOMPARE(MiscUtils::importRockDescFromMdb(out, 1280, "/data/DateTest.qsi", fixturePath("access-sample.mdb")),
                 -1);
        QVERIFY(out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProcessAccessSource)
#include "tst_processaccesssource.moc"
