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

    // A segment left by a killed instance whose key files were cleaned away with the temporary folder: the key
    // files made anew take the freed inodes in the same order, so the new key file gets the left-over
    // segment's key (ext4 hands a freed inode out again at once).
    void staleSegmentWhoseKeyFileWasRemoved()
    {
        const QString key = QStringLiteral("ORBIS_TEST_STALE_NO_FILE");
        const QString keyFile = QSharedMemory(key).nativeKey();
        const QByteArray keyPath = QFile::encodeName(keyFile);
        QDir folder = QFileInfo(keyFile).dir();
        for (int attempt = 0; attempt < 20; ++attempt) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                auto *killed = new SingleInstanceGuard(key); // never released: the process just ends
                _exit(killed->create() ? 0 : 1);
            }
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            struct stat left = {};
            QCOMPARE(::stat(keyPath.constData(), &left), 0);
            const int leftId = shmget(ftok(keyPath.constData(), 'Q'), 0, 0600);
            QVERIFY2(leftId != -1, "the killed instance left no segment");
            // The temporary folder is cleaned: every key file goes, the segment stays.
            for (const QString &name : folder.entryList({QStringLiteral("qipc_*")}, QDir::Files))
                QVERIFY(folder.remove(name));

            SingleInstanceGuard guard(key);
            const bool created = guard.create();
            struct stat now = {};
            const bool sameKey = ::stat(keyPath.constData(), &now) == 0 && now.st_ino == left.st_ino;
            guard.release();
            shmctl(leftId, IPC_RMID, nullptr); // already gone where the guard removed it
            for (const QString &name : folder.entryList({QStringLiteral("qipc_*")}, QDir::Files))
                folder.remove(name);
            if (!sameKey)
                continue; // another inode this time: the new key file met no left-over segment
            QVERIFY(created);
            return;
        }
        QSKIP("this file system never handed the freed inodes out again");
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
