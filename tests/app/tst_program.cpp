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

// The real program, started offscreen on temporary data roots. Its guard's key file lives in its data root, so it
// never meets a program the user runs.
class TestProgram : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QList<QProcess *> m_processes;
    QStringList m_roots;

    // A data root of the test's own; it lasts until the test ends.
    QString dataRoot(const QString &name)
    {
        m_roots << m_tmp.filePath(name);
        return m_roots.last();
    }

    // The program on the data root, its temporary folder the test's own or another (as a terminal may set one).
    QProcess *start(const QString &dataRoot, const QString &tmp = QString())
    {
        auto *process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORBIS_VIEWER_DATA_ROOT", dataRoot);
        env.insert("TMPDIR", tmp.isEmpty() ? m_tmp.path() : tmp);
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
        // Remove the segments that the killed programs left behind.
        for (const QString &root : qAsConst(m_roots))
            SingleInstanceGuard(SingleInstanceGuard::defaultKey(), root + QStringLiteral("/etc")).create();
    }

    void firstStartSecondInstanceAndKilledInstance()
    {
        const QDir root(dataRoot(QStringLiteral("root")));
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

        // A second instance of the same data root, started with another temporary folder (a terminal or a session
        // module may set TMPDIR), stops at its warning: it repairs the settings but starts nothing else, so that the
        // log gets no second start.
        QByteArray settings2 = readAll(settings);
        QVERIFY(settings2.contains("<nLang>1</nLang>"));
        settings2.replace("<nLang>1</nLang>", "<nLang>0</nLang>");
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(settings2);
        f.close();
        const QString otherTmp = m_tmp.filePath(QStringLiteral("othertmp"));
        QVERIFY(QDir().mkpath(otherTmp));
        QProcess *second = start(root.path(), otherTmp);
        QVERIFY(second->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(settings).contains("<nLang>1</nLang>"), 30000);
        QTest::qWait(500);
        QCOMPARE(second->state(), QProcess::Running); // waiting on "已经有一个实例正在运行!"
        QCOMPARE(count(readAll(log), "screen_w, screen_h, fScreenScale ... "), 1);
        second->kill();
        second->waitForFinished();

        // A data root of its own is a store of its own, with an instance of its own: it makes its folders and log.
        const QDir root2(dataRoot(QStringLiteral("root2")));
        QProcess *own = start(root2.path());
        QVERIFY(own->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            readAll(root2.filePath("localDataDir/log.txt")).contains("screen_w, screen_h, fScreenScale ... "), 30000);
        for (const char *folder : {"etc", "localDataDir", "sDataDir", "uDataDir"})
            QVERIFY2(QFileInfo(root2.filePath(folder)).isDir(), folder);
        QCOMPARE(own->state(), QProcess::Running);
        own->kill();
        own->waitForFinished();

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
