#include <QProcess>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>

#include <pwd.h>
#include <sched.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/singleinstanceguard.h"

namespace
{

// The first line of a file of /etc/subuid's form ("user name or id:first id:count") for the user: the first of
// the ids the user may map into a user namespace, and how many there are.
bool subordinateIds(const char *file, qint64 *start, qint64 *count)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const struct passwd *entry = ::getpwuid(::getuid());
    const QByteArray name = entry ? QByteArray(entry->pw_name) : QByteArray();
    const QByteArray id = QByteArray::number(uint(::getuid()));
    while (!f.atEnd()) {
        const QList<QByteArray> fields = f.readLine().trimmed().split(':');
        if (fields.size() != 3 || (fields.at(0) != name && fields.at(0) != id))
            continue;
        bool startOk = false, countOk = false;
        *start = fields.at(1).toLongLong(&startOk);
        *count = fields.at(2).toLongLong(&countOk);
        return startOk && countOk;
    }
    return false;
}

// Two users' ids that child processes can take. Root's children take them at once. Another user's children take
// them in a user namespace each, whose ids 1 and 2 newuidmap and newgidmap map to the first two of the user's
// subordinate ids (/etc/subuid, /etc/subgid): the kernel keeps those apart from each other and from the user's own
// id as it keeps any two users apart, so that neither child can attach to or remove the other's segments.
struct OtherUsers {
    bool usable = false;
    bool namespaced = false;
    uid_t first = 65501;
    uid_t second = 65502;
    QString why; // when not usable
    qint64 uidStart = 0;
    qint64 gidStart = 0;

    // Maps the two ids into the namespace of the child pid.
    bool mapInto(pid_t pid) const
    {
        const QString child = QString::number(pid);
        return QProcess::execute(QStringLiteral("newuidmap"),
                                 {child, QStringLiteral("1"), QString::number(uidStart), QStringLiteral("2")}) == 0 &&
               QProcess::execute(QStringLiteral("newgidmap"),
                                 {child, QStringLiteral("1"), QString::number(gidStart), QStringLiteral("2")}) == 0;
    }
};

OtherUsers otherUsers()
{
    OtherUsers users;
    if (::geteuid() == 0) {
        users.usable = true;
        return users;
    }
    qint64 uidCount = 0, gidCount = 0;
    if (QStandardPaths::findExecutable(QStringLiteral("newuidmap")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("newgidmap")).isEmpty()) {
        users.why = QStringLiteral("taking two other users' ids needs root, or newuidmap and newgidmap (uidmap)");
    } else if (!subordinateIds("/etc/subuid", &users.uidStart, &uidCount) || uidCount < 2 ||
               !subordinateIds("/etc/subgid", &users.gidStart, &gidCount) || gidCount < 2) {
        users.why = QStringLiteral("taking two other users' ids needs root, or subordinate ids of this user in "
                                   "/etc/subuid and /etc/subgid");
    } else {
        users.usable = true;
        users.namespaced = true;
        users.first = 1;
        users.second = 2;
    }
    return users;
}

} // namespace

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
        // The machine's IPC objects are shared by every run: the killed children of the runs before leave
        // semaphores of root's whose key files went with their temporary folders, and this run's key files take
        // those inodes again in the same order, so that another user's guard could meet root's objects at every
        // key it tries. As root the test has IPC objects of its own, as a fresh system; the rows below make each
        // meeting they test themselves.
        if (::geteuid() == 0 && ::unshare(CLONE_NEWIPC) != 0)
            qWarning("no IPC objects of the test's own: %s", strerror(errno));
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

    // An instance whose window has closed marks its guard closing: a start meanwhile sees that it may wait for it,
    // and takes the guard once it is released. A running instance's guard says nothing of the kind.
    void closingInstanceSeenByAStart()
    {
        SingleInstanceGuard first;
        QVERIFY(first.create());
        SingleInstanceGuard start;
        QVERIFY(!start.create());
        QVERIFY(!start.heldByClosingInstance());
        first.markClosing();
        QVERIFY(first.isHeld());
        QVERIFY(!start.create());
        QVERIFY(start.heldByClosingInstance());
        // Looking attaches and detaches: the closing instance keeps its segment.
        QVERIFY(first.isHeld());
        SingleInstanceGuard another;
        QVERIFY(!another.create());
        first.release();
        QVERIFY(!start.heldByClosingInstance());
        QVERIFY(start.create());
        // The new instance's own segment: fresh, so running.
        QVERIFY(!another.create());
        QVERIFY(!another.heldByClosingInstance());
        // A guard not held marks nothing.
        another.markClosing();
        QVERIFY(!another.heldByClosingInstance());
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
        QTest::addColumn<bool>("atThisUsersKey"); // the other user's segment at the key this user's key file gives
        QTest::newRow("running") << true << false;
        QTest::newRow("killed") << false << false;
        // The key comes from the key file's inode: a file made anew takes a freed inode, and with it the key of
        // a segment that another user's killed instance left before its temporary folder was cleaned.
        QTest::newRow("killed, its segment at this user's key") << false << true;
    }

    // One instance per user: another user's instance, running or killed (its segment left behind, which this user
    // can neither attach to nor remove), does not keep this user's from starting.
    void otherUsersInstance()
    {
        QFETCH(bool, alive);
        QFETCH(bool, atThisUsersKey);
        const OtherUsers users = otherUsers();
        if (!users.usable)
            QSKIP(qPrintable(users.why));
        // A temporary folder that both users can write, as the system's is.
        const QString shared = m_tmp.filePath(QStringLiteral("shared-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString key = QStringLiteral("ORBIS_TEST_OTHER_USER_%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));

        // Runs action as the given user with the shared folder as its temporary folder and says through the pipe
        // what it gave (for a guard, 0: created; 2: the user's id could not be taken). The first user keeps its
        // guard until the parent closes keepAlive, when asked to stay alive.
        int keepAlive[2] = {-1, -1};
        QVERIFY(::pipe(keepAlive) == 0);
        struct Child {
            pid_t pid = -1;
            int answer = -1;
        };
        auto runAs = [&](uid_t user, bool stay, const std::function<char()> &action) {
            int answer[2] = {-1, -1};
            int mapped[2] = {-1, -1};
            Child c;
            if (::pipe(answer) != 0 || ::pipe(mapped) != 0)
                return c;
            c.pid = fork();
            if (c.pid == 0) {
                if (keepAlive[1] != -1)
                    ::close(keepAlive[1]);
                ::close(answer[0]);
                ::close(mapped[1]);
                qputenv("TMPDIR", QFile::encodeName(shared));
                char code = 2;
                bool own = true;
                if (users.namespaced) {
                    // A namespace of this process's own, whose ids the parent maps once it is there.
                    char go = 0;
                    own = ::unshare(CLONE_NEWUSER) == 0 && ::write(answer[1], "n", 1) == 1 &&
                          ::read(mapped[0], &go, 1) == 1 && go == 'm';
                }
                if (own && ::setgid(user) == 0 && ::setuid(user) == 0)
                    code = action();
                if (::write(answer[1], &code, 1) == 1 && stay)
                    ::read(keepAlive[0], &code, 1);
                _exit(0);
            }
            ::close(answer[1]);
            ::close(mapped[0]);
            char code = -1;
            if (c.pid > 0 && users.namespaced) {
                const char go = ::read(answer[0], &code, 1) == 1 && code == 'n' && users.mapInto(c.pid) ? 'm' : 'x';
                if (::write(mapped[1], &go, 1) != 1)
                    code = -1;
            }
            ::close(mapped[1]);
            if (c.pid > 0 && ::read(answer[0], &code, 1) == 1)
                c.answer = code;
            ::close(answer[0]);
            return c;
        };
        auto reap = [](pid_t pid) {
            int status = 0;
            return pid > 0 && waitpid(pid, &status, 0) == pid;
        };
        auto takeGuard = [&key]() -> char {
            auto *guard = new SingleInstanceGuard(key); // never released: the process just ends
            return guard->create() ? 0 : 1;
        };
        // The second user's instance holds its guard; one more start of that user's is refused and sees it closing.
        auto takeGuardAndStartAgain = [&key]() -> char {
            auto *guard = new SingleInstanceGuard(key); // never released: the process just ends
            if (!guard->create())
                return 1;
            SingleInstanceGuard another(key);
            if (another.create())
                return 3;
            if (another.heldByClosingInstance())
                return 4;
            guard->markClosing();
            return another.heldByClosingInstance() ? 0 : 5;
        };
        // A segment at the key file that the second user's guard is found by, of the first user's.
        auto leaveSegmentAtSecondUsersKey = [&key, &users]() -> char {
            const QSharedMemory named(key + QStringLiteral("_%1").arg(uint(users.second)));
            auto *left = new QSharedMemory; // never released: the process just ends
            left->setNativeKey(named.nativeKey());
            if (left->create(1))
                return 0;
            // A segment that another user left stands there already (the key file took a freed inode): as well.
            return left->error() == QSharedMemory::AlreadyExists && !left->attach() &&
                           left->error() == QSharedMemory::PermissionDenied
                       ? 0
                       : 1;
        };
        // The segments and lock semaphores a user left, found by the key files: only their user may remove them.
        auto removeOwnSegments = [&shared]() -> char {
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
            return 0;
        };

        const Child first = runAs(users.first, alive,
                                   atThisUsersKey ? std::function<char()>(leaveSegmentAtSecondUsersKey) : takeGuard);
        if (!alive)
            QVERIFY(reap(first.pid));
        const Child second = runAs(users.second, false, takeGuardAndStartAgain);
        QVERIFY(reap(second.pid));
        ::close(keepAlive[1]);
        ::close(keepAlive[0]);
        keepAlive[0] = keepAlive[1] = -1; // their numbers go to the next pipes
        if (alive)
            QVERIFY(reap(first.pid));
        QCOMPARE(first.answer, 0);
        // Nothing stays behind in the system.
        for (uid_t user : {users.first, users.second}) {
            const Child cleaner = runAs(user, false, removeOwnSegments);
            QVERIFY(reap(cleaner.pid));
            QCOMPARE(cleaner.answer, 0);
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
