#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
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

    // The same, when the key file of the left segment is gone (a cleaned temporary folder) and the new key
    // file gets its inode, so that both name the same segment. Staged only where the file system hands a
    // freed inode out again at once, as ext4 does.
    void staleSegmentWhoseKeyFileIsGone()
    {
        const QString key = QStringLiteral("ORBIS_TEST_GONE_KEY_FILE");
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            auto *memory = new QSharedMemory(key);
            _exit(memory->create(1, QSharedMemory::ReadWrite) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        const QByteArray keyFile = QFile::encodeName(QSharedMemory(key).nativeKey());
        struct stat before {
        };
        QCOMPARE(stat(keyFile.constData(), &before), 0);
        // The segment's System V key, as ftok made it from the file that is about to go.
        const key_t leftKey =
            key_t((quint32('Q') << 24) | ((quint32(before.st_dev) & 0xFF) << 16) | (quint32(before.st_ino) & 0xFFFF));
        QVERIFY(QFile::remove(QFile::decodeName(keyFile)));

        SingleInstanceGuard guard(key);
        const bool created = guard.create();
        struct stat after {
        };
        const bool staged = stat(keyFile.constData(), &after) == 0 && after.st_ino == before.st_ino;
        if (!staged) {
            guard.release();
            const int id = shmget(leftKey, 0, 0);
            if (id != -1)
                shmctl(id, IPC_RMID, nullptr);
            QSKIP("this file system gave the new key file another inode: the case is not staged here");
        }
        QVERIFY(created);
        QVERIFY(guard.isHeld());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
