#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/types.h>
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
            auto *killed = new SingleInstanceGuard(key); // never released: the process just ends
            _exit(killed->create() ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        // The plain framework call is locked out by the left-over segment...
        QSharedMemory plain;
        plain.setNativeKey(SingleInstanceGuard(key).nativeKey());
        QVERIFY(!plain.create(1, QSharedMemory::ReadWrite));
        QCOMPARE(plain.error(), QSharedMemory::AlreadyExists);
        // ...the guard is not.
        SingleInstanceGuard guard(key);
        QVERIFY(guard.create());
    }

    void otherUsersInstance_data()
    {
        QTest::addColumn<bool>("alive");
        QTest::newRow("running") << true;
        QTest::newRow("killed") << false;
    }

    // One instance per user: another user's instance, running or killed (its segment left behind, which this user
    // can neither attach to nor remove), does not keep this user's from starting.
    void otherUsersInstance()
    {
        QFETCH(bool, alive);
        if (::geteuid() != 0)
            QSKIP("taking another user's id needs root");
        // A temporary folder that both users can write, as the system's is.
        const QString shared = m_tmp.filePath(QStringLiteral("shared-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString key = QStringLiteral("ORBIS_TEST_OTHER_USER_%1").arg(alive ? 1 : 0);

        // Runs as the given user with the shared folder as its temporary folder and says through the pipe whether its
        // guard was created (0: created). The first user keeps its guard until the parent closes keepAlive, when asked
        // to stay alive.
        int keepAlive[2] = {-1, -1};
        QVERIFY(::pipe(keepAlive) == 0);
        struct Child {
            pid_t pid = -1;
            int answer = -1;
        };
        auto runAs = [&](uid_t user, bool stay) {
            int answer[2] = {-1, -1};
            Child c;
            if (::pipe(answer) != 0)
                return c;
            c.pid = fork();
            if (c.pid == 0) {
                ::close(keepAlive[1]);
                ::close(answer[0]);
                qputenv("TMPDIR", QFile::encodeName(shared));
                char code = 2;
                if (::setgid(user) == 0 && ::setuid(user) == 0) {
                    auto *guard = new SingleInstanceGuard(key); // never released: the process just ends
                    code = guard->create() ? 0 : 1;
                }
                if (::write(answer[1], &code, 1) == 1 && stay)
                    ::read(keepAlive[0], &code, 1);
                _exit(0);
            }
            ::close(answer[1]);
            char code = -1;
            if (c.pid > 0 && ::read(answer[0], &code, 1) == 1)
                c.answer = code;
            ::close(answer[0]);
            return c;
        };
        auto reap = [](pid_t pid) {
            int status = 0;
            return pid > 0 && waitpid(pid, &status, 0) == pid;
        };

        const Child first = runAs(65501, alive);
        if (!alive)
            QVERIFY(reap(first.pid));
        const Child second = runAs(65502, false);
        QVERIFY(reap(second.pid));
        ::close(keepAlive[1]);
        ::close(keepAlive[0]);
        if (alive)
            QVERIFY(reap(first.pid));
        QCOMPARE(first.answer, 0);
        // The segments and lock semaphores of both users go with their key files: nothing stays behind in the system.
        const QDir folder(shared);
        for (const QString &name : folder.entryList({QStringLiteral("qipc_*")}, QDir::Files)) {
            const key_t left = ftok(QFile::encodeName(folder.filePath(name)).constData(), 'Q');
            const int segment = shmget(left, 0, 0);
            if (segment != -1)
                shmctl(segment, IPC_RMID, nullptr);
            const int semaphore = semget(left, 0, 0);
            if (semaphore != -1)
                semctl(semaphore, 0, IPC_RMID);
        }
        QCOMPARE(second.answer, 0);
    }

    // A segment left by a killed instance whose key files were cleaned away with the temporary folder: the key
    // files made anew take the freed inodes in the same order, so the new key file gets the left-over
    // segment's key (ext4 hands a freed inode out again at once).
    void staleSegmentWhoseKeyFileWasRemoved()
    {
        const QString key = QStringLiteral("ORBIS_TEST_STALE_NO_FILE");
        const QString keyFile = SingleInstanceGuard(key).nativeKey();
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
