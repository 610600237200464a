#include "app/singleinstanceguard.h"

#include "app/apppaths.h"
#include "datafiles/regularfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

QString userKey(const QString &key)
{
#ifdef Q_OS_UNIX
    return key + QStringLiteral("_%1").arg(uint(::getuid()));
#else
    // Named objects live in each session's own namespace there.
    return key;
#endif
}

QString tr(const char *text)
{
    return QCoreApplication::translate("SingleInstanceGuard", text);
}

#ifdef Q_OS_UNIX
// Why the segment at keyFile could not be made, when no instance holds it: what stands under the key file's name
// is no file, or the key file cannot be made.
QString whyNoKey(const QString &keyFile, const QString &memoryError)
{
    const RegularFile::Entry entry = RegularFile::inspect(keyFile);
    if (entry.kind != RegularFile::Regular && entry.kind != RegularFile::Missing)
        return tr("密钥文件 %1 %2").arg(keyFile, RegularFile::notReadText(entry));
    if (entry.kind == RegularFile::Missing) {
        const QByteArray name = QFile::encodeName(keyFile);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        if (fd == -1)
            return tr("无法创建密钥文件 %1：%2").arg(keyFile, AppPaths::systemReason(errno));
        ::close(fd);
        ::unlink(name.constData());
    }
    return tr("无法创建共享内存（%1）").arg(memoryError);
}

// Keeps what this user's guards of one key do to their segments (look, create, mark, release) apart between
// processes. Found by a key file of ours, a segment has no lock of Qt's, and a look's attach and detach must not
// fall between another start's create of the segment and its attach: the look's detach would remove the new
// segment, and both starts would run. The lock goes with the process that holds it, however that ends.
class KeyLock
{
public:
    // notice, when given, is asked now and then while another program holds the lock (false stops waiting: no lock,
    // and cancelled is set); once a wait has run out of patience (stuck), later locks of the guard do not wait again.
    explicit KeyLock(const QString &path, const SingleInstanceGuard::WaitNotice &notice = {}, bool *stuck = nullptr,
                     bool *cancelled = nullptr)
    {
        if (cancelled && *cancelled)
            return;
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd == -1)
            return; // then without it: a folder that cannot hold this file cannot hold a key file either
        // Held for a moment only; a holder stopped while it holds it must not stop every start for good.
        QElapsedTimer waited;
        waited.start();
        qint64 noticed = -1;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if ((error != EWOULDBLOCK && error != EINTR) || (stuck && *stuck) || waited.elapsed() > kPatienceMs) {
                if (stuck && error == EWOULDBLOCK)
                    *stuck = true;
                giveUp();
                return;
            }
            // Not at once: the lock is normally held for a moment only.
            if (notice && waited.elapsed() >= kNoticeAfterMs && (noticed < 0 || waited.elapsed() - noticed >= 50)) {
                noticed = waited.elapsed();
                if (!notice(path)) {
                    if (cancelled)
                        *cancelled = true;
                    giveUp();
                    return;
                }
            }
            QThread::msleep(2);
        }
    }
    ~KeyLock()
    {
        if (m_fd != -1)
            ::close(m_fd);
    }
    KeyLock(const KeyLock &) = delete;
    KeyLock &operator=(const KeyLock &) = delete;

    static constexpr int kPatienceMs = 10000;
    static constexpr int kNoticeAfterMs = 300;

private:
    void giveUp()
    {
        ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
};

enum class AtKey {
    Nothing,     // no segment, or one left by a killed instance of this user's, removed by the look
    Instance,    // an instance of this user's that runs
    AnotherUsers // another user's segment: the key file took the inode of a file of theirs whose segment outlived it
};

// Looks at the segment at the key file's key: attaching and detaching once removes a segment nobody holds (a killed
// instance's outlives it on Unix), while one that an instance holds stays. With closing, also reads its closing
// byte. Each look has a segment object of its own (see m_memory).
AtKey lookAt(const QString &keyFile, bool *closing = nullptr)
{
    QSharedMemory memory;
    memory.setNativeKey(keyFile);
    if (!memory.attach(QSharedMemory::ReadOnly))
        return memory.error() == QSharedMemory::PermissionDenied ? AtKey::AnotherUsers : AtKey::Nothing;
    const bool markedClosing = static_cast<const char *>(memory.constData())[0] == 1;
    memory.detach();
    QSharedMemory again;
    again.setNativeKey(keyFile);
    if (!again.attach(QSharedMemory::ReadOnly))
        return AtKey::Nothing;
    again.detach();
    if (closing)
        *closing = markedClosing;
    return AtKey::Instance;
}
#endif

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &key) : m_key(userKey(key)) {}

SingleInstanceGuard::SingleInstanceGuard(const QString &key, const QString &folder)
    : m_key(userKey(key)), m_folder(folder)
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

QString SingleInstanceGuard::runtimeFolder()
{
#ifdef Q_OS_UNIX
    const uid_t me = ::getuid();
    // A folder of this user's, not a link (stat of the folder itself for the one made under /tmp, which another
    // user could have put there first).
    auto ours = [me](const QString &path, bool followLink) {
        struct stat info = {};
        const QByteArray name = QFile::encodeName(path);
        const int found = followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
        return !path.isEmpty() && QDir::isAbsolutePath(path) && found == 0 && S_ISDIR(info.st_mode) &&
               info.st_uid == me && ::access(name.constData(), W_OK | X_OK) == 0 &&
               (followLink || (info.st_mode & 077) == 0);
    };
    const QString session = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (ours(session, true))
        return session;
    const QString system = QStringLiteral("/run/user/%1").arg(uint(me));
    if (ours(system, true))
        return system;
    // /tmp by its name, not TMPDIR: every start of this user's finds it in the same place.
    const QString own = QStringLiteral("/tmp/orbis-viewer-%1").arg(uint(me));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return ours(own, false) ? own : QString();
#else
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
}

QString SingleInstanceGuard::keyFolder() const
{
    // Chosen once: the segment held is released through the same files, whatever the environment says by then.
    if (!m_keyFolderChosen) {
        m_keyFolderChosen = true;
        const QString wanted = QDir::cleanPath(
            QFileInfo(m_folder.isEmpty() ? AppPaths::subPath(QStringLiteral("etc/")) : m_folder).absoluteFilePath());
        m_keyFolder = wanted;
        if (!QDir().mkpath(wanted) || !QFileInfo(wanted).isWritable()) {
            // Never the temporary folder: a start with another TMPDIR would not meet the instance that runs. A
            // name of this data root's own, so that each data root still has an instance of its own.
            m_keyFolder.clear();
            const QString runtime = runtimeFolder();
            if (!runtime.isEmpty()) {
                // One data root reached through a link or spelt otherwise is the same.
                const QString canonical = QFileInfo(wanted).canonicalFilePath();
                const QByteArray named = QFile::encodeName(canonical.isEmpty() ? wanted : canonical);
                const QString own =
                    runtime + QStringLiteral("/ORBIS_VIEWER_") +
                    QString::fromLatin1(QCryptographicHash::hash(named, QCryptographicHash::Sha1).toHex().left(16));
#ifdef Q_OS_UNIX
                ::mkdir(QFile::encodeName(own).constData(), 0700);
#else
                QDir().mkpath(own);
#endif
                const QFileInfo info(own);
                if (info.isDir() && info.isWritable())
                    m_keyFolder = own;
            }
        }
    }
    return m_keyFolder;
}

QString SingleInstanceGuard::lockPath() const
{
    return keyFolder() + QLatin1Char('/') + m_key + QStringLiteral(".lock");
}

QString SingleInstanceGuard::keyAt(int place) const
{
    const QString name = place == 0 ? m_key : m_key + QStringLiteral("_%1").arg(place);
#ifdef Q_OS_UNIX
    return keyFolder() + QLatin1Char('/') + name + QStringLiteral(".key");
#else
    return name;
#endif
}

QString SingleInstanceGuard::nativeKey() const
{
    const QString key = m_nativeKey.isEmpty() ? keyAt(0) : m_nativeKey;
#ifdef Q_OS_UNIX
    return key;
#else
    return QSharedMemory(key).nativeKey();
#endif
}

QStringList SingleInstanceGuard::nativeKeys() const
{
    QStringList keys;
    for (int place = 0; place < kPlaces; ++place)
#ifdef Q_OS_UNIX
        keys << keyAt(place);
#else
        keys << QSharedMemory(keyAt(place)).nativeKey();
#endif
    return keys;
}

bool SingleInstanceGuard::create()
{
    if (isHeld())
        return true;
    m_failure.clear();
    if (keyFolder().isEmpty()) {
        m_failure = tr("数据目录 %1 无法写入，也没有可用的本用户运行目录")
                        .arg(QDir::toNativeSeparators(m_folder.isEmpty() ? AppPaths::subPath(QStringLiteral("etc/"))
                                                                         : m_folder));
        return false;
    }
#ifdef Q_OS_UNIX
    const KeyLock lock(lockPath(), m_waitNotice, &m_lockStuck, &m_waitCancelled);
    if (m_waitCancelled) {
        m_failure = tr("等待锁文件 %1 时已取消").arg(lockPath());
        return false;
    }
    // Every place first: left-overs of killed instances go, and an instance of this user's that runs is found at
    // whichever place other users' segments put it, also once those have gone.
    int free = -1;
    for (int place = 0; place < kPlaces; ++place) {
        const AtKey at = lookAt(keyAt(place));
        if (at == AtKey::Instance) {
            m_nativeKey = keyAt(place);
            return false;
        }
        if (at == AtKey::Nothing && free < 0)
            free = place;
    }
    auto createAt = [this](int place) {
        m_nativeKey = keyAt(place);
        auto memory = std::make_unique<QSharedMemory>();
        memory->setNativeKey(m_nativeKey);
        const bool created = memory->create(1, QSharedMemory::ReadWrite);
        if (created)
            m_memory = std::move(memory);
        else if (memory->error() != QSharedMemory::AlreadyExists) {
            // No instance answered here: the guard could not be set up.
            m_failure = whyNoKey(m_nativeKey, memory->errorString());
            return -1;
        }
        return created ? 1 : 0;
    };
    for (int place = free; place >= 0 && place < kPlaces; ++place) {
        const int created = createAt(place);
        if (created != 0)
            return created == 1;
        // The key file was made just now and took the inode, and so the key, of a file removed since whose
        // segment outlived it: this user's killed instance's, which the look removes, or another user's, which
        // moves the guard on.
        const AtKey at = lookAt(keyAt(place));
        if (at == AtKey::AnotherUsers)
            continue;
        return at == AtKey::Nothing && createAt(place) == 1;
    }
    // Every place taken by other users' segments.
    m_failure = tr("%1 个密钥都被其他用户遗留的共享内存占用").arg(kPlaces);
    return false;
#else
    m_nativeKey = keyAt(0);
    m_memory = std::make_unique<QSharedMemory>(m_nativeKey);
    if (m_memory->create(1, QSharedMemory::ReadWrite))
        return true;
    m_memory.reset();
    return false;
#endif
}

bool SingleInstanceGuard::isHeld() const
{
    return m_memory && m_memory->isAttached();
}

void SingleInstanceGuard::markClosing()
{
    if (!isHeld())
        return;
#ifdef Q_OS_UNIX
    const KeyLock lock(lockPath());
    static_cast<char *>(m_memory->data())[0] = 1;
#else
    if (!m_memory->lock())
        return;
    static_cast<char *>(m_memory->data())[0] = 1;
    m_memory->unlock();
#endif
}

bool SingleInstanceGuard::heldByClosingInstance()
{
    if (isHeld())
        return false;
#ifdef Q_OS_UNIX
    const KeyLock lock(lockPath(), m_waitNotice, &m_lockStuck, &m_waitCancelled);
    if (m_waitCancelled)
        return false;
    for (int place = 0; place < kPlaces; ++place) {
        bool closing = false;
        if (lookAt(keyAt(place), &closing) == AtKey::Instance)
            return closing;
    }
    return false;
#else
    QSharedMemory memory(keyAt(0));
    if (!memory.attach(QSharedMemory::ReadOnly))
        return false;
    bool closing = false;
    if (memory.lock()) {
        closing = static_cast<const char *>(memory.constData())[0] == 1;
        memory.unlock();
    }
    memory.detach();
    return closing;
#endif
}

void SingleInstanceGuard::release()
{
    if (!isHeld())
        return;
#ifdef Q_OS_UNIX
    // The last detach removes the segment and its key file: not while another start looks.
    const KeyLock lock(lockPath());
#endif
    m_memory->detach();
    m_memory.reset();
}
