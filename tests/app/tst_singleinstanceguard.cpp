#include <QElapsedTimer>
#include <QProcess>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>

#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/singleinstanceguard.h"
#include "support/smallfilesystem.h"
#include "support/testwait.h"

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

// The segment at the key file's key, or -1.
int segmentAt(const QString &keyFile)
{
    const QByteArray path = QFile::encodeName(keyFile);
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return -1;
    return shmget(ftok(path.constData(), 'Q'), 0, 0);
}

// Removes every segment that nobody holds at the keys of the key files in the folder, as far as this process may
// (its user's, or everyone's as root): what killed instances of the test left. One that a process holds stays.
void removeLeftSegments(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.key")}, QDir::Files | QDir::System)) {
        const int id = segmentAt(dir.filePath(name));
        struct shmid_ds info = {};
        if (id != -1 && shmctl(id, IPC_STAT, &info) == 0 && info.shm_nattch == 0)
            shmctl(id, IPC_RMID, nullptr);
    }
}

// The environment variable set for the life of this object, then as it was.
class EnvironmentValue
{
public:
    EnvironmentValue(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// Every guard here has its key files in a folder of the test's own (the program's guard has them in its data
// root's "etc/"), so that nothing here meets a running program or another test. What a test leaves in the system
// (segments of killed children, children still running) goes in cleanup(), even when the test failed half-way.
class TestSingleInstanceGuard : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    OtherUsers m_users;
    // Folders of key files that the running test used, and which users' children made segments there.
    QStringList m_folders;
    QList<uid_t> m_otherUsersThere;
    QList<pid_t> m_children;

    // A folder of key files for the running test.
    QString keyFolder(const QString &name = QStringLiteral("keys"))
    {
        const QString path = m_tmp.filePath(
            QStringLiteral("%1-%2-%3")
                .arg(QLatin1String(QTest::currentTestFunction()), QLatin1String(QTest::currentDataTag()), name)
                .remove(QLatin1Char(' ')));
        QDir().mkpath(path);
        m_folders << path;
        return path;
    }

    // Runs action in a child process as the given user, or as this process's own user (asThisUser), and says
    // through a pipe what it gave (2: the user's id could not be taken). With stay, the child then keeps running
    // until the parent calls letChildrenGo() (or kills it in cleanup()).
    struct Child {
        pid_t pid = -1;
        int answer = -1;
    };
    int m_keepAlive[2] = {-1, -1};
    Child runAs(uid_t user, const std::function<char()> &action, bool stay = false, bool asThisUser = false)
    {
        if (stay && m_keepAlive[0] == -1 && ::pipe(m_keepAlive) != 0)
            return Child();
        int answer[2] = {-1, -1};
        int mapped[2] = {-1, -1};
        Child c;
        if (::pipe(answer) != 0 || ::pipe(mapped) != 0)
            return c;
        const bool namespaced = m_users.namespaced && !asThisUser;
        c.pid = fork();
        if (c.pid == 0) {
            if (m_keepAlive[1] != -1)
                ::close(m_keepAlive[1]);
            ::close(answer[0]);
            ::close(mapped[1]);
            char code = 2;
            bool own = true;
            if (namespaced) {
                // A namespace of this process's own, whose ids the parent maps once it is there.
                char go = 0;
                own = ::unshare(CLONE_NEWUSER) == 0 && ::write(answer[1], "n", 1) == 1 &&
                      ::read(mapped[0], &go, 1) == 1 && go == 'm';
            }
            if (asThisUser || (own && ::setgid(user) == 0 && ::setuid(user) == 0))
                code = action();
            if (::write(answer[1], &code, 1) == 1 && stay)
                ::read(m_keepAlive[0], &code, 1);
            _exit(0);
        }
        if (c.pid > 0)
            m_children << c.pid;
        ::close(answer[1]);
        ::close(mapped[0]);
        char code = -1;
        if (c.pid > 0 && namespaced) {
            const char go = ::read(answer[0], &code, 1) == 1 && code == 'n' && m_users.mapInto(c.pid) ? 'm' : 'x';
            if (::write(mapped[1], &go, 1) != 1)
                code = -1;
        }
        ::close(mapped[1]);
        if (c.pid > 0 && ::read(answer[0], &code, 1) == 1)
            c.answer = code;
        ::close(answer[0]);
        return c;
    }
    // The children that stay end.
    void letChildrenGo()
    {
        for (int &end : m_keepAlive) {
            if (end != -1)
                ::close(end);
            end = -1;
        }
    }
    bool reap(pid_t pid)
    {
        int status = 0;
        const bool reaped = pid > 0 && waitpid(pid, &status, 0) == pid;
        m_children.removeAll(pid);
        return reaped;
    }

    // A killed instance: a child that takes the guard and ends without releasing it. The key file it holds, or
    // an empty text when it got none.
    QString killedInstance(const QString &key, const QString &folder)
    {
        int pipeEnds[2] = {-1, -1};
        if (::pipe(pipeEnds) != 0)
            return QString();
        const pid_t child = fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            auto *killed = new SingleInstanceGuard(key, folder); // never released: the process just ends
            const QByteArray held = killed->create() ? QFile::encodeName(killed->nativeKey()) : QByteArray();
            _exit(::write(pipeEnds[1], held.constData(), size_t(held.size())) == held.size() ? 0 : 1);
        }
        ::close(pipeEnds[1]);
        QByteArray held;
        char buffer[512];
        for (ssize_t n; child > 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            held.append(buffer, int(n));
        ::close(pipeEnds[0]);
        m_children << child;
        return reap(child) ? QFile::decodeName(held) : QString();
    }

    // A small file system of the test's own at mountPoint (see SmallFileSystem::run).
    static constexpr char kNoMount = SmallFileSystem::kNoMount;
    QByteArray m_childOutput;
    char inMountNamespace(const QString &mountPoint, const QString &options, const std::function<char()> &action,
                          QByteArray *output = nullptr)
    {
        return SmallFileSystem::run(mountPoint, options, action, output);
    }

    void makeShared(const QString &folder)
    {
        // A folder that both users can write, as the system's temporary folder is.
        ::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755);
        ::chmod(QFile::encodeName(folder).constData(), 01777);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_users = otherUsers();
        // The machine's IPC objects are shared by every run: the killed children of other programs' runs leave
        // segments of root's whose key files went with their temporary folders, and this run's key files take
        // those inodes again. As root the test has IPC objects of its own, as a fresh system; the rows below make
        // each meeting they test themselves. As another user it meets what the machine holds, and passes there too.
        if (::geteuid() == 0 && ::unshare(CLONE_NEWIPC) != 0)
            qWarning("no IPC objects of the test's own: %s", strerror(errno));
    }

    void cleanup()
    {
        letChildrenGo();
        for (pid_t child : qAsConst(m_children)) {
            ::kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
        }
        m_children.clear();
        for (const QString &folder : qAsConst(m_folders)) {
            removeLeftSegments(folder);
            // Another user's segments only that user removes (root removes them above).
            if (::geteuid() != 0)
                for (uid_t user : qAsConst(m_otherUsersThere)) {
                    const Child cleaner = runAs(user, [folder] {
                        removeLeftSegments(folder);
                        return char(0);
                    });
                    reap(cleaner.pid);
                }
        }
        m_folders.clear();
        m_otherUsersThere.clear();
    }

    void secondGuardRefused()
    {
        const QString folder = keyFolder();
        const QString key = QStringLiteral("ORBIS_TEST_GUARD");
        SingleInstanceGuard first(key, folder);
        QVERIFY(first.create());
        QVERIFY(first.isHeld());
        SingleInstanceGuard second(key, folder);
        QVERIFY(!second.create());
        QVERIFY(!second.isHeld());
        // The running instance keeps its segment although the second one attached and detached.
        QVERIFY(first.isHeld());
        SingleInstanceGuard third(key, folder);
        QVERIFY(!third.create());

        first.release();
        QVERIFY(second.create());
    }

    // An instance whose window has closed marks its guard closing: a start meanwhile sees that it may wait for it,
    // and takes the guard once it is released. A running instance's guard says nothing of the kind.
    void closingInstanceSeenByAStart()
    {
        const QString folder = keyFolder();
        const QString key = QStringLiteral("ORBIS_TEST_GUARD");
        SingleInstanceGuard first(key, folder);
        QVERIFY(first.create());
        SingleInstanceGuard start(key, folder);
        QVERIFY(!start.create());
        QVERIFY(!start.heldByClosingInstance());
        first.markClosing();
        QVERIFY(first.isHeld());
        QVERIFY(!start.create());
        QVERIFY(start.heldByClosingInstance());
        // Looking attaches and detaches: the closing instance keeps its segment.
        QVERIFY(first.isHeld());
        SingleInstanceGuard another(key, folder);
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

    // The program's guard is found through a key file in its data root, beside the settings two instances must
    // not share: a start with another temporary folder (a terminal or a session module may set TMPDIR) meets the
    // instance that runs. A data root of its own (ORBIS_VIEWER_DATA_ROOT) is a store of its own, with an instance
    // of its own; a data root where nothing can be made leaves the key file to the temporary folder.
    void keyFileInTheDataRoot_data()
    {
        QTest::addColumn<QString>("root");      // the second start's data root, from the first's ("" the same)
        QTest::addColumn<QString>("temporary"); // the second start's TMPDIR
        QTest::addColumn<bool>("refused");
        QTest::newRow("the same temporary folder") << ""
                                                   << "tmp1" << true;
        QTest::newRow("another temporary folder") << ""
                                                  << "tmp2" << true;
        QTest::newRow("no temporary folder set") << ""
                                                 << "" << true;
        QTest::newRow("the same data root spelt otherwise") << "root1/./"
                                                            << "tmp2" << true;
        QTest::newRow("the same data root through a link") << "link"
                                                           << "tmp2" << true;
        QTest::newRow("another data root") << "root2"
                                           << "tmp1" << false;
    }
    void keyFileInTheDataRoot()
    {
        QFETCH(QString, root);
        QFETCH(QString, temporary);
        QFETCH(bool, refused);
        const QString base = keyFolder(QStringLiteral("base"));
        for (const char *folder : {"tmp1", "tmp2", "root1", "root2"})
            QVERIFY(QDir(base).mkpath(QLatin1String(folder)));
        const QString firstRoot = base + QStringLiteral("/root1");
        QVERIFY(QFile::link(firstRoot, base + QStringLiteral("/link")));
        SingleInstanceGuard first;
        {
            EnvironmentValue dataRoot("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(firstRoot));
            EnvironmentValue tmp("TMPDIR", QFile::encodeName(base + QStringLiteral("/tmp1")));
            QVERIFY(first.create());
        }
        m_folders << firstRoot + QStringLiteral("/etc");

        const QString secondRoot = root.isEmpty() ? firstRoot : base + QLatin1Char('/') + root;
        EnvironmentValue dataRoot("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(secondRoot));
        std::unique_ptr<EnvironmentValue> tmp;
        if (temporary.isEmpty()) {
            tmp.reset(new EnvironmentValue("TMPDIR", QByteArray()));
            qunsetenv("TMPDIR");
        } else {
            tmp.reset(new EnvironmentValue("TMPDIR", QFile::encodeName(base + QLatin1Char('/') + temporary)));
        }
        SingleInstanceGuard second;
        m_folders << QDir::cleanPath(secondRoot + QStringLiteral("/etc"));
        QCOMPARE(!second.create(), refused);
        QCOMPARE(first.isHeld(), true);
        QVERIFY2(first.nativeKey().startsWith(firstRoot + QStringLiteral("/etc/")), qPrintable(first.nativeKey()));
        if (refused)
            QVERIFY(!second.heldByClosingInstance());
        // Nothing of either goes to a temporary folder.
        for (const char *folder : {"tmp1", "tmp2"})
            QVERIFY2(QDir(base + QLatin1Char('/') + QLatin1String(folder)).isEmpty(), folder);
        first.release();
        if (refused)
            QVERIFY(second.create());
    }

    // A data root where the key file cannot be made keys in this user's runtime folder, which every start finds in
    // the same place: two starts with different temporary folders still meet. Nothing goes to either temporary
    // folder. Read-only: a file system mounted read-only (as root, modes do not stop a write), in a mount namespace
    // of a child's own.
    void dataRootThatCannotBeWritten_data()
    {
        QTest::addColumn<bool>("readOnlyMount"); // else below a plain file, where no folder can be made
        QTest::newRow("no folder can be made") << false;
        QTest::newRow("read-only data root") << true;
    }
    void dataRootThatCannotBeWritten()
    {
        QFETCH(bool, readOnlyMount);
        const QString base = keyFolder(QStringLiteral("base"));
        const QString runtime = base + QStringLiteral("/runtime");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        for (const char *folder : {"tmp1", "tmp2", "mnt"})
            QVERIFY(QDir(base).mkpath(QLatin1String(folder)));
        QFile blocker(base + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString root = readOnlyMount ? base + QStringLiteral("/mnt/root") : base + QStringLiteral("/file/root");
        auto action = [&]() -> char {
            // The tmpfs of the child's own, made read-only once the data root stands in it.
            if (readOnlyMount && (!QDir().mkpath(root + QStringLiteral("/etc")) ||
                                  ::mount("tmpfs", QFile::encodeName(base + QStringLiteral("/mnt")).constData(),
                                          "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0))
                return 10;
            if (readOnlyMount && QFileInfo(root + QStringLiteral("/etc")).isWritable())
                return 11;
            EnvironmentValue dataRoot("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(root));
            EnvironmentValue session("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
            auto first = std::make_unique<SingleInstanceGuard>();
            {
                EnvironmentValue tmp("TMPDIR", QFile::encodeName(base + QStringLiteral("/tmp1")));
                if (!first->create())
                    return 1;
            }
            if (!first->keyFolder().startsWith(runtime + QLatin1Char('/')))
                return 2;
            EnvironmentValue tmp("TMPDIR", QFile::encodeName(base + QStringLiteral("/tmp2")));
            SingleInstanceGuard second;
            if (second.create())
                return 3; // two instances on one data root
            if (!second.failure().isEmpty())
                return 4;
            // Another data root, read-only as well, has an instance of its own.
            EnvironmentValue otherRoot("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(root + QStringLiteral("2")));
            SingleInstanceGuard other;
            if (!other.create() || other.keyFolder() == first->keyFolder())
                return 5;
            for (const char *folder : {"tmp1", "tmp2"})
                if (!QDir(base + QLatin1Char('/') + QLatin1String(folder)).isEmpty())
                    return 6;
            first.reset();
            return second.create() ? 0 : 7;
        };
        if (!readOnlyMount) {
            QCOMPARE(int(action()), 0);
            return;
        }
        const char answer = inMountNamespace(base + QStringLiteral("/mnt"), QStringLiteral("size=1m"), action);
        if (answer == kNoMount)
            QSKIP("no mount namespace of the test's own (needs root or unprivileged user namespaces)");
        QCOMPARE(int(answer), 0);
    }

    // The guard could not be set up: said as such, with why, never as an instance that runs. A data root with no
    // free inodes (a small file system mounted in a child's own mount namespace, filled up), and key files that
    // are links to nothing or to themselves.
    void guardThatCannotBeSetUp_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("said");
        QTest::newRow("no free inodes") << "full"
                                        << "磁盘已满或没有可用的文件节点（inode）";
        QTest::newRow("key file a link to nothing") << "dangling"
                                                    << "是符号链接，但它指向的";
        QTest::newRow("key file a link to itself") << "loop"
                                                   << "是符号链接，但无法找到它指向的";
    }
    void guardThatCannotBeSetUp()
    {
        QFETCH(QString, what);
        QFETCH(QString, said);
        const QString key = QStringLiteral("ORBIS_TEST_NO_KEY");
        if (what == QLatin1String("full")) {
            const QString mnt = keyFolder(QStringLiteral("mnt"));
            const QString folder = mnt + QStringLiteral("/root/etc");
            const char answer = inMountNamespace(
                mnt, QStringLiteral("size=1m,nr_inodes=16"),
                [&]() -> char {
                    if (!QDir().mkpath(folder))
                        return 10;
                    // Every inode taken.
                    for (int n = 0; n < 100; ++n) {
                        QFile filler(mnt + QStringLiteral("/filler%1").arg(n));
                        if (!filler.open(QIODevice::WriteOnly))
                            break;
                    }
                    SingleInstanceGuard guard(key, folder);
                    if (guard.create())
                        return 1;
                    // Said on stdout for the parent to compare.
                    const QByteArray why = guard.failure().toUtf8();
                    return ::write(1, why.constData(), size_t(why.size())) >= 0 && !why.isEmpty() ? 0 : 2;
                },
                &m_childOutput);
            if (answer == kNoMount)
                QSKIP("no mount namespace of the test's own (needs root or unprivileged user namespaces)");
            QCOMPARE(int(answer), 0);
            QVERIFY2(QString::fromUtf8(m_childOutput).contains(said), m_childOutput.constData());
            QVERIFY2(QString::fromUtf8(m_childOutput).contains(folder), m_childOutput.constData());
            return;
        }
        const QString folder = keyFolder();
        SingleInstanceGuard guard(key, folder);
        const QString keyFile = guard.nativeKeys().value(0);
        const QByteArray target = QFile::encodeName(what == QLatin1String("loop") ? keyFile : folder + "/gone");
        QCOMPARE(::symlink(target.constData(), QFile::encodeName(keyFile).constData()), 0);
        QVERIFY(!guard.create());
        QVERIFY2(guard.failure().contains(said), qPrintable(guard.failure()));
        QVERIFY2(guard.failure().contains(keyFile), qPrintable(guard.failure()));
        // Once the link is gone, the guard is set up.
        QVERIFY(QFile::remove(keyFile));
        QVERIFY(guard.create());
        QVERIFY(guard.failure().isEmpty());
    }

    // Starts at the same moment (a double-click that became two): one of them runs, whatever their order.
    void startsAtTheSameMoment()
    {
        const QString folder = keyFolder();
        const QString key = QStringLiteral("ORBIS_TEST_AT_ONCE");
        constexpr int kStarts = 6;
        for (int round = 0; round < 20; ++round) {
            int go[2] = {-1, -1};
            int answers[2] = {-1, -1};
            QVERIFY(::pipe(go) == 0 && ::pipe(answers) == 0 && ::pipe(m_keepAlive) == 0);
            for (int n = 0; n < kStarts; ++n) {
                const pid_t child = fork();
                QVERIFY(child >= 0);
                if (child == 0) {
                    ::close(go[1]);
                    ::close(m_keepAlive[1]);
                    char code = 0;
                    if (::read(go[0], &code, 1) != 0)
                        _exit(1);
                    auto *guard = new SingleInstanceGuard(key, folder); // held until the parent lets it go
                    code = guard->create() ? 'y' : 'n';
                    if (::write(answers[1], &code, 1) == 1)
                        ::read(m_keepAlive[0], &code, 1);
                    _exit(0);
                }
                m_children << child;
            }
            ::close(go[0]);
            ::close(answers[1]);
            ::close(go[1]); // all of them at once
            int running = 0;
            for (int n = 0; n < kStarts; ++n) {
                char code = 0;
                QVERIFY(::read(answers[0], &code, 1) == 1);
                running += code == 'y';
            }
            ::close(answers[0]);
            letChildrenGo();
            for (pid_t child : QList<pid_t>(m_children))
                QVERIFY(reap(child));
            QCOMPARE(running, 1);
        }
    }

    // A start that looks while another start is half-way through its create (its segment made, not yet attached):
    // the look must not take that segment for one left by a killed instance and remove it, or both would run. The
    // other start here holds the guards' lock as a start does while it creates, and ends its create once this
    // start has come to the lock (or has touched the segment, as a start that takes no lock does).
    void startMeetsAStartHalfWayThroughItsCreate()
    {
        const QString folder = keyFolder();
        const QString key = QStringLiteral("ORBIS_TEST_HALF_WAY");
        const SingleInstanceGuard names(key, folder);
        const QByteArray lockFile = QFile::encodeName(names.lockPath());
        const QByteArray keyFile = QFile::encodeName(names.nativeKeys().value(0));
        int ready[2] = {-1, -1};
        QVERIFY(::pipe(ready) == 0 && ::pipe(m_keepAlive) == 0);
        const pid_t other = fork();
        QVERIFY(other >= 0);
        if (other == 0) {
            ::close(ready[0]);
            ::close(m_keepAlive[1]);
            char code = 'x';
            const int lock = ::open(lockFile.constData(), O_RDWR | O_CREAT, 0600);
            const int made = ::open(keyFile.constData(), O_RDWR | O_CREAT, 0640);
            const int id = made == -1 ? -1 : shmget(ftok(keyFile.constData(), 'Q'), 1, 0600 | IPC_CREAT | IPC_EXCL);
            const int watch = inotify_init1(IN_CLOEXEC);
            if (lock != -1 && ::flock(lock, LOCK_EX) == 0 && id != -1 && watch != -1 &&
                inotify_add_watch(watch, lockFile.constData(), IN_OPEN) != -1 && ::write(ready[1], "r", 1) == 1) {
                // Until the start comes to the lock, or touches the segment.
                QElapsedTimer waited;
                waited.start();
                for (;;) {
                    struct pollfd event = {watch, POLLIN, 0};
                    if (::poll(&event, 1, 2) == 1)
                        break;
                    struct shmid_ds info = {};
                    if (shmctl(id, IPC_STAT, &info) != 0 || info.shm_nattch != 0 ||
                        waited.elapsed() > TestWait::kLimitMs)
                        break;
                }
                code = shmat(id, nullptr, 0) != reinterpret_cast<void *>(-1) ? 'y' : 'n';
            }
            ::close(lock); // the create is through
            if (::write(ready[1], &code, 1) == 1)
                ::read(m_keepAlive[0], &code, 1);
            _exit(0);
        }
        m_children << other;
        ::close(ready[1]);
        char code = 0;
        QVERIFY(::read(ready[0], &code, 1) == 1 && code == 'r');
        SingleInstanceGuard start(key, folder);
        const bool started = start.create();
        QVERIFY(::read(ready[0], &code, 1) == 1);
        ::close(ready[0]);
        letChildrenGo();
        QVERIFY(reap(other));
        QVERIFY2(!started, "the start removed the segment of a start half-way through its create, and both run");
        QCOMPARE(code, 'y');
    }

    // A segment left by a process that died without releasing it does not lock the next start out.
    void staleSegmentFromKilledProcess()
    {
        const QString key = QStringLiteral("ORBIS_TEST_STALE_GUARD");
        const QString folder = keyFolder();
        const QString held = killedInstance(key, folder);
        QVERIFY2(!held.isEmpty(), "the instance to be killed got no guard");

        const int leftId = segmentAt(held);
        QVERIFY(leftId != -1);
        // The plain framework call is locked out by the left-over segment...
        QSharedMemory plain;
        plain.setNativeKey(held);
        QVERIFY(!plain.create(1, QSharedMemory::ReadWrite));
        QCOMPARE(plain.error(), QSharedMemory::AlreadyExists);
        // ...the guard is not.
        SingleInstanceGuard guard(key, folder);
        QVERIFY(guard.create());
        struct shmid_ds info = {};
        QVERIFY2(shmctl(leftId, IPC_STAT, &info) != 0, "the left-over segment stays");
    }

    void otherUsersInstance_data()
    {
        QTest::addColumn<bool>("alive");
        QTest::addColumn<bool>("atThisUsersKey"); // the other user's segment at the key this user's key file gives
        QTest::newRow("running") << true << false;
        QTest::newRow("killed") << false << false;
        // The key comes from the key file's inode: a file made anew takes a freed inode, and with it the key of
        // a segment that another user's killed instance left before its key file was removed.
        QTest::newRow("killed, its segment at this user's key") << false << true;
    }

    // One instance per user: another user's instance, running or killed (its segment left behind, which this user
    // can neither attach to nor remove), does not keep this user's from starting.
    void otherUsersInstance()
    {
        QFETCH(bool, alive);
        QFETCH(bool, atThisUsersKey);
        if (!m_users.usable)
            QSKIP(qPrintable(m_users.why));
        const QString shared = keyFolder(QStringLiteral("shared"));
        makeShared(shared);
        m_otherUsersThere = {m_users.first, m_users.second};
        const QString key = QStringLiteral("ORBIS_TEST_OTHER_USER");

        auto takeGuard = [&]() -> char {
            auto *guard = new SingleInstanceGuard(key, shared); // never released: the process just ends
            return guard->create() ? 0 : 1;
        };
        // The second user's instance holds its guard; one more start of that user's is refused and sees it closing.
        auto takeGuardAndStartAgain = [&]() -> char {
            auto *guard = new SingleInstanceGuard(key, shared); // never released: the process just ends
            if (!guard->create())
                return 1;
            SingleInstanceGuard another(key, shared);
            if (another.create())
                return 3;
            if (another.heldByClosingInstance())
                return 4;
            guard->markClosing();
            return another.heldByClosingInstance() ? 0 : 5;
        };
        // A segment of the first user's at the key file that the second user's guard is found by first.
        const QString secondUsersKey = shared + QStringLiteral("/%1_%2.key").arg(key).arg(uint(m_users.second));
        auto leaveSegmentAtSecondUsersKey = [&]() -> char {
            auto *left = new QSharedMemory; // never released: the process just ends
            left->setNativeKey(secondUsersKey);
            if (left->create(1))
                return 0;
            // A segment that another user left stands there already (the key file took a freed inode): as well.
            return left->error() == QSharedMemory::AlreadyExists && !left->attach() &&
                           left->error() == QSharedMemory::PermissionDenied
                       ? 0
                       : 1;
        };

        // The first user keeps its guard while the second starts, when it stays alive.
        const Child first = runAs(
            m_users.first, atThisUsersKey ? std::function<char()>(leaveSegmentAtSecondUsersKey) : takeGuard, alive);
        if (!alive)
            QVERIFY(reap(first.pid));
        const Child second = runAs(m_users.second, takeGuardAndStartAgain);
        QVERIFY(reap(second.pid));
        letChildrenGo();
        if (alive)
            QVERIFY(reap(first.pid));
        QCOMPARE(first.answer, 0);
        QCOMPARE(second.answer, 0);
    }

    // Another user's segment at this user's first key moves this user's instance on to the next key. Once that
    // segment is gone, a start must still meet the instance where it is, not take the first key as free.
    void instanceFoundWhereAnotherUsersSegmentPutIt()
    {
        if (!m_users.usable)
            QSKIP(qPrintable(m_users.why));
        const QString shared = keyFolder(QStringLiteral("shared"));
        makeShared(shared);
        const QString key = QStringLiteral("ORBIS_TEST_MOVED_ON");
        // This user: the test's own, or, as root (who may attach to and remove anything), the second other user.
        const bool asRoot = ::geteuid() == 0;
        const uid_t self = asRoot ? m_users.second : ::getuid();
        auto asSelf = [&](const std::function<char()> &action, bool stay = false) {
            return asRoot ? runAs(self, action, stay) : runAs(self, action, stay, true);
        };
        m_otherUsersThere = {m_users.first};
        if (asRoot)
            m_otherUsersThere << m_users.second;
        const QString firstKey = shared + QStringLiteral("/%1_%2.key").arg(key).arg(uint(self));

        const Child other = runAs(m_users.first, [&]() -> char {
            auto *left = new QSharedMemory; // never released: the process just ends
            left->setNativeKey(firstKey);
            return left->create(1) ? 0 : 1;
        });
        QVERIFY(reap(other.pid));
        QCOMPARE(other.answer, 0);
        // This user's instance runs on another key.
        const Child instance = asSelf(
            [&]() -> char {
                auto *guard = new SingleInstanceGuard(key, shared); // never released: the process just ends
                if (!guard->create())
                    return 1;
                return guard->nativeKey() == firstKey ? 3 : 0;
            },
            true);
        QCOMPARE(instance.answer, 0);
        // The other user's segment goes.
        const Child remover = runAs(m_users.first, [&]() -> char {
            const int id = segmentAt(firstKey);
            return id != -1 && shmctl(id, IPC_RMID, nullptr) == 0 ? 0 : 1;
        });
        QVERIFY(reap(remover.pid));
        QCOMPARE(remover.answer, 0);
        // One more start of this user's meets the instance that runs.
        const Child again = asSelf([&]() -> char {
            SingleInstanceGuard start(key, shared);
            return start.create() ? 1 : 0;
        });
        QVERIFY(reap(again.pid));
        letChildrenGo();
        QVERIFY(reap(instance.pid));
        QVERIFY2(again.answer == 0, "a second instance started while the first ran on a later key");
    }

    // A segment left by a killed instance whose key files were removed since (a data root cleaned by hand): the key
    // files made anew take the freed inodes in the same order, so the new key file gets the left-over segment's key
    // (ext4 hands a freed inode out again at once).
    void staleSegmentWhoseKeyFileWasRemoved()
    {
        const QString key = QStringLiteral("ORBIS_TEST_STALE_NO_FILE");
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QString folder = keyFolder(QStringLiteral("keys%1").arg(attempt));
            const QString held = killedInstance(key, folder);
            QVERIFY2(!held.isEmpty(), "the instance to be killed got no guard");
            struct stat left = {};
            QCOMPARE(::stat(QFile::encodeName(held).constData(), &left), 0);
            const int leftId = segmentAt(held);
            QVERIFY2(leftId != -1, "the killed instance left no segment");
            // The folder is cleaned: every key file goes, the segment stays.
            QDir dir(folder);
            for (const QString &name : dir.entryList(QDir::Files))
                QVERIFY(dir.remove(name));

            SingleInstanceGuard guard(key, folder);
            const bool created = guard.create();
            struct stat now = {};
            const bool sameKey =
                ::stat(QFile::encodeName(guard.nativeKey()).constData(), &now) == 0 && now.st_ino == left.st_ino;
            guard.release();
            struct shmid_ds info = {};
            const bool leftStays = shmctl(leftId, IPC_STAT, &info) == 0;
            shmctl(leftId, IPC_RMID, nullptr); // already gone where the guard removed it
            if (!sameKey)
                continue; // another inode this time: the new key file met no left-over segment
            QVERIFY(created);
            QVERIFY(!leftStays);
            return;
        }
        QSKIP("this file system never handed the freed inodes out again");
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
