/*
 * Checks the trace log end to end: a test opens a log file, sends messages to the handler directly
 * or through Qt's logging macros, closes the log and compares the bytes on disk with what was
 * sent. The open log and Qt's installed handler are shared by the whole process, so every test
 * starts without a file of its own name and cleanup resets both afterwards. Tests that install the
 * handler take it out again before they close the log. Entries end in CRLF, which lets a test
 * split the file into entries even when a message holds a bare line feed.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include "app/tracemessage.h"

namespace
{

// A file that cannot be opened reads as empty, so checking only that some text is absent would
// also pass on a missing file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

const QRegularExpression kLine(QStringLiteral("^\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\) "));

} // namespace

class TestTraceMessage : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void init()
    {
        // Data rows of one test function share this name, so the file left by the previous row has
        // to be removed.
        m_path = m_dir.filePath(QStringLiteral("%1.txt").arg(QTest::currentTestFunction()));
        QFile::remove(m_path);
    }
    void cleanup()
    {
        // Runs even when a check fails and returns early from the test, so a failure cannot leave
        // the handler installed for the next one.
        qInstallMessageHandler(nullptr);
        TraceMessage::closeLogFile();
    }

    void lineFormat()
    {
        const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9));
        QCOMPARE(TraceMessage::formatLine(time, "abc"), QStringLiteral("(2024-05-06 07:08:09 ) abc\r\n"));
        QCOMPARE(TraceMessage::formatLine(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)), "a\nb"),
                 QStringLiteral("(2024-12-31 23:59:58 ) a\nb\r\n"));
    }

    void sizeLimitAtOpen_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("emptied");
        // The limit itself already counts as too large: a file of limit - 1 bytes is appended to,
        // one of exactly the limit is emptied.
        QTest::newRow("one byte below") << TraceMessage::LogSizeLimit - 1 << false;
        QTest::newRow("at the limit") << TraceMessage::LogSizeLimit << true;
        QTest::newRow("above the limit") << TraceMessage::LogSizeLimit + 10 << true;
        QTest::newRow("small") << qint64(3) << false;
    }
    void sizeLimitAtOpen()
    {
        QFETCH(qint64, size);
        QFETCH(bool, emptied);
        {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
        }
        QVERIFY(TraceMessage::openLogFile(m_path));
        TraceMessage::messageHandler(QtDebugMsg, QMessageLogContext(), "new run");
        TraceMessage::closeLogFile();
        // The stamp has a fixed width, so the clock does not matter: 23 bytes of prefix, 7 of text
        // and 2 of CRLF make 32. The small row must then end at 3 + 32 = 35 bytes.
        const qint64 lineSize = TraceMessage::formatLine(QDateTime::currentDateTime(), "new run").toUtf8().size();
        QCOMPARE(QFileInfo(m_path).size(), (emptied ? 0 : size) + lineSize);
        if (emptied)
            QVERIFY(readAll(m_path).startsWith("("));
    }

    void missingFileCreatedAndTypesLookAlike()
    {
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(TraceMessage::openLogFile(m_path));
        qInstallMessageHandler(TraceMessage::messageHandler);
        qDebug("debug ... %d", 1);
        qInfo("信息");
        qWarning("warning\nsecond line");
        qCritical("critical");
        qInstallMessageHandler(nullptr);
        TraceMessage::closeLogFile();

        const QString text = QString::fromUtf8(readAll(m_path));
        QVERIFY(text.endsWith("\r\n"));
        const QStringList entries = text.split("\r\n", Qt::SkipEmptyParts);
        const QStringList expected{"debug ... 1", "信息", "warning\nsecond line", "critical"};
        QCOMPARE(entries.size(), expected.size());
        for (int i = 0; i < entries.size(); ++i) {
            QVERIFY2(kLine.match(entries[i]).hasMatch() || entries[i].contains('\n'), qPrintable(entries[i]));
            QCOMPARE(entries[i].mid(entries[i].indexOf(") ") + 2), expected[i]);
        }
    }

    void closedOrUnopenedLogDropsMessages()
    {
        // Never opened in this run: nothing is written anywhere.
        TraceMessage::messageHandler(QtDebugMsg, QMessageLogContext(), "dropped");
        QVERIFY(TraceMessage::openLogFile(m_path));
        TraceMessage::messageHandler(QtDebugMsg, QMessageLogContext(), "kept");
        QVERIFY(TraceMessage::closeLogFile());
        TraceMessage::messageHandler(QtDebugMsg, QMessageLogContext(), "dropped too");
        const QByteArray text = readAll(m_path);
        QVERIFY(text.contains("kept"));
        // Matches by substring, so this one check covers both "dropped" and "dropped too".
        QVERIFY(!text.contains("dropped"));
    }

    void unwritablePathLeavesLogClosed()
    {
        QVERIFY(!TraceMessage::openLogFile(m_dir.filePath("no/such/folder/log.txt")));
        TraceMessage::messageHandler(QtDebugMsg, QMessageLogContext(), "dropped");
    }

    void threadsWriteWholeLines()
    {
        QVERIFY(TraceMessage::openLogFile(m_path));
        qInstallMessageHandler(TraceMessage::messageHandler);
        const int threads = 6;
        const int perThread = 300;
        QList<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            workers << QThread::create([t] {
                for (int i = 0; i < perThread; ++i)
                    qDebug("thread %d message %d with some padding text to make lines longer", t, i);
            });
            workers.last()->start();
        }
        for (QThread *w : workers) {
            // Deleting a QThread that still runs aborts the program; waiting also ensures that all
            // messages are sent before the handler is removed.
            w->wait();
            delete w;
        }
        qInstallMessageHandler(nullptr);
        TraceMessage::closeLogFile();

        const QStringList lines = QString::fromUtf8(readAll(m_path)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), threads * perThread);
        // Anchored at both ends, so a line mixed with another thread's text fails. The thread
        // number is a single digit, which limits the test to ten threads.
        const QRegularExpression whole(
            "^\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\) thread (\\d) message (\\d+) with some padding text "
            "to make lines longer$");
        QVector<int> next(threads, 0);
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = whole.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            const int t = m.captured(1).toInt();
            QCOMPARE(m.captured(2).toInt(), next[t]); // each thread's lines in its own order
            ++next[t];
        }
    }
};

QTEST_GUILESS_MAIN(TestTraceMessage)
#include "tst_tracemessage.moc"
