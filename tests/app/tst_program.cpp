#include <QDomDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/singleinstanceguard.h"

#include "support/testpaths.h"

namespace
{

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int count(const QByteArray &text, const QByteArray &what)
{
    return text.count(what);
}

} // namespace

// The real program, started offscreen on temporary data roots. Its guard's key file lives in a private
// temporary folder, so it never meets a program the user runs.
class TestProgram : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QList<QProcess *> m_processes;

    QProcess *start(const QString &dataRoot)
    {
        auto *process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORBIS_VIEWER_DATA_ROOT", dataRoot);
        env.insert("TMPDIR", m_tmp.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(TestPaths::program(), QStringList());
        m_processes << process;
        return process;
    }

private slots:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }
    void cleanupTestCase()
    {
        for (QProcess *p : qAsConst(m_processes)) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
        // Remove the segment that the killed programs left behind.
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        SingleInstanceGuard guard;
        guard.create();
    }

    void firstStartSecondInstanceAndKilledInstance()
    {
        QTemporaryDir root;
        const QString log = root.filePath("localDataDir/log.txt");
        const QString settings = root.filePath("etc/param_config.xml");

        // First start on an empty data root.
        QProcess *first = start(root.path());
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(log).contains("screen_w, screen_h, fScreenScale ... "), 30000);
        QCOMPARE(first->state(), QProcess::Running);

        for (const char *folder : {"etc", "localDataDir", "sDataDir", "uDataDir"})
            QVERIFY2(QFileInfo(root.filePath(folder)).isDir(), folder);
        QDomDocument doc;
        QVERIFY(doc.setContent(readAll(settings)));
        const QDomElement sys = doc.documentElement().firstChildElement("sysconfig");
        int keys = 0;
        for (QDomElement e = sys.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ++keys;
        QCOMPARE(keys, 62);
        QCOMPARE(sys.firstChildElement("nLang").text(), QStringLiteral("1"));
        QCOMPARE(sys.firstChildElement("recSectionLen").text(), QStringLiteral("2.000000"));
        const QByteArray logText = readAll(log);
        QVERIFY2(QRegularExpression("^\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\) ")
                     .match(QString::fromUtf8(logText))
                     .hasMatch(),
                 logText.left(80).constData());
        QVERIFY(logText.endsWith("\r\n"));
        // Settings messages come before the log handler and stay out of the file.
        QVERIFY(!logText.contains("保存系统配置"));

        // A second instance (on its own data root, so that what it makes can be told apart) stops at
        // its warning: it repairs the settings but creates neither data folders nor a log.
        QTemporaryDir root2;
        QDir().mkpath(root2.filePath("etc"));
        QByteArray settings2 = readAll(settings);
        settings2.replace("<nLang>1</nLang>", "<nLang>0</nLang>");
        QFile f(root2.filePath("etc/param_config.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(settings2);
        f.close();
        QProcess *second = start(root2.path());
        QVERIFY(second->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(root2.filePath("etc/param_config.xml")).contains("<nLang>1</nLang>"), 30000);
        QTest::qWait(500);
        QCOMPARE(second->state(), QProcess::Running); // waiting on "已经有一个实例正在运行!"
        for (const char *folder : {"localDataDir", "sDataDir", "uDataDir"})
            QVERIFY2(!QFileInfo::exists(root2.filePath(folder)), folder);
        second->kill();
        second->waitForFinished();

        // A killed instance leaves its guard behind; the next start still runs normally.
        first->kill();
        QVERIFY(first->waitForFinished());
        QProcess *third = start(root.path());
        QVERIFY(third->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(count(readAll(log), "screen_w, screen_h, fScreenScale ... "), 2, 30000);
        QCOMPARE(third->state(), QProcess::Running);
        third->kill();
        third->waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
