// The settings store, the log and the per-thread database connections used from several threads at once.
// Built with ThreadSanitizer: any unguarded access among them is reported as a data race and fails the run
// (TSAN_OPTIONS halt_on_error). The checks on the results also hold without the sanitizer.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include "app/systemconfig.h"
#include "app/tracemessage.h"
#include "database/sqlitedatabasehelper.h"

class TestThreads : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    // Readers see either the old or the new whole value while writers set values and save the file and another
    // thread reloads it.
    void settingsReadWhileSetAndSaved()
    {
        const QString path = m_dir.filePath("param_config.xml");
        SystemConfig::init(path);
        SystemConfig::setRecTitleText(QStringLiteral("报告标题 start"));
        std::atomic<bool> bad{false};
        std::vector<std::thread> threads;
        for (int r = 0; r < 3; ++r) {
            threads.emplace_back([&bad] {
                for (int i = 0; i < 3000; ++i) {
                    const QString title = SystemConfig::getRecTitleText();
                    if (!title.startsWith(QStringLiteral("报告标题 ")))
                        bad = true;
                    const int rows = SystemConfig::getRecImageRows();
                    if (rows < 0 || rows > 1000)
                        bad = true;
                }
            });
        }
        // The path goes under the file's lock, which the value readers must not take (it would order them
        // after every writer and hide a missing value lock).
        threads.emplace_back([&bad] {
            for (int i = 0; i < 300; ++i) {
                if (SystemConfig::configFilePath().isEmpty())
                    bad = true;
            }
        });
        threads.emplace_back([] {
            for (int i = 0; i < 60; ++i)
                SystemConfig::setRecImageRows(i); // each set saves the file
        });
        threads.emplace_back([] {
            for (int i = 0; i < 60; ++i)
                SystemConfig::setRecTitleText(QStringLiteral("报告标题 %1").arg(i));
        });
        threads.emplace_back([] {
            for (int i = 0; i < 30; ++i)
                SystemConfig::loadConfig(); // replaces every value by what the file holds
        });
        for (std::thread &t : threads)
            t.join();
        QVERIFY(!bad);
        // A reload between a set and its save may put an older value back before it is saved, so the file
        // ends with one of the values set, whole.
        SystemConfig::init(path);
        QVERIFY(SystemConfig::getRecTitleText().startsWith(QStringLiteral("报告标题 ")));
        QVERIFY(SystemConfig::getRecImageRows() >= 0 && SystemConfig::getRecImageRows() < 60);
    }

    // Lines from several threads land whole, while another thread closes and reopens the log.
    void logWrittenFromThreads()
    {
        const QString path = m_dir.filePath("log.txt");
        QVERIFY(TraceMessage::openLogFile(path));
        qInstallMessageHandler(TraceMessage::messageHandler);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < 400; ++i)
                    qDebug("thread %d message %d", t, i);
            });
        }
        threads.emplace_back([path] {
            for (int i = 0; i < 20; ++i) {
                TraceMessage::closeLogFile();
                TraceMessage::openLogFile(path);
            }
        });
        for (std::thread &t : threads)
            t.join();
        qInstallMessageHandler(nullptr);
        TraceMessage::closeLogFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() > 100);
        for (const QByteArray &line : lines) {
            if (!line.isEmpty())
                QVERIFY2(line.endsWith('\r') && line.startsWith('('), line.constData());
        }
    }

    // Workers read through connections of their own while the GUI thread's connection is open.
    void connectionPerThread()
    {
        const QString path = m_dir.filePath("project.db");
        SqliteDataBaseHelper helper;
        QVERIFY(helper.openDataBase(path));
        QVERIFY(helper.getSqlQuery()->exec("CREATE TABLE t (v INTEGER)"));
        QVERIFY(helper.getSqlQuery()->exec("INSERT INTO t VALUES (1), (2), (3)"));
        std::atomic<int> sums{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&helper, &sums] {
                for (int i = 0; i < 20; ++i) {
                    const QString name = helper.readConnectionName();
                    QSqlQuery query(QSqlDatabase::database(name));
                    if (query.exec("SELECT SUM(v) FROM t") && query.next())
                        sums += query.value(0).toInt();
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(sums.load(), 4 * 20 * 6);
        QVERIFY(helper.closeDataBase());
    }
};

QTEST_GUILESS_MAIN(TestThreads)
#include "tst_threads.moc"
