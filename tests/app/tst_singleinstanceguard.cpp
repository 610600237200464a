#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include "app/singleinstanceguard.h"

// The guard's key file lives in the temporary folder: every test gets its own, so that nothing here
// meets a running program or another test.
class TestSingleInstanceGuard : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }

    void secondGuardRefused()
    {
        SingleInstanceGuard first;
        QVERIFY(first.create());
        QVERIFY(first.isHeld());
        SingleInstanceGuard second;
        QVERIFY(!second.create());
        QVERIFY(!second.isHeld());
        // The running instance keeps its segment although the second one attached and detached.
        QVERIFY(first.isHeld());
        SingleInstanceGuard third;
        QVERIFY(!third.create());

        first.release();
        QVERIFY(second.create());
    }

    void keyIsTheProgramsKey()
    {
        QCOMPARE(SingleInstanceGuard::defaultKey(), QStringLiteral("QMR_KONG_BI_YING_XIANG_YI"));
    }

    // A segment left by a process that died without releasing it does not lock the next start out.
    void staleSegmentFromKilledProcess()
    {
        const QString key = QStringLiteral("ORBIS_TEST_STALE_GUARD");
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            auto *memory = new QSharedMemory(key); // never destroyed: the process just ends
            _exit(memory->create(1, QSharedMemory::ReadWrite) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        // The plain framework call is locked out by the left-over segment...
        QSharedMemory plain(key);
        QVERIFY(!plain.create(1, QSharedMemory::ReadWrite));
        QCOMPARE(plain.error(), QSharedMemory::AlreadyExists);
        // ...the guard is not.
        SingleInstanceGuard guard(key);
        QVERIFY(guard.create());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
