#include "app/singleinstanceguard.h"

#include "app/apppaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

#ifdef Q_OS_UNIX
// Keeps what this user's guards of one key do to their segments (look, create, mark, release) apart between
// processes. Found by a key file of ours, a segment has no lock of Qt's, and a look's attach and detach must not
// fall between another start's create of the segment and its attach: the look's detach would remove the new
// segment, and both starts would run. The lock goes with the process that holds it, however that ends.
class KeyLock
{
public:
    explicit KeyLock(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd == -1)
            return; // then without it: a folder that cannot hold this file cannot hold a key file either
        // Held for a moment only; a holder stopped while it holds it must not stop every start for good.
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > kPatienceMs) {
                ::close(m_fd);
                m_fd = -1;
                return;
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

private:
    static constexpr int kPatienceMs = 10000;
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

QString SingleInstanceGuard::keyFolder() const
{
    // Chosen once: the segment held is released through the same files, whatever the environment says by then.
    if (m_keyFolder.isEmpty()) {
        QString folder = m_folder.isEmpty() ? AppPaths::subPath(QStringLiteral("etc/")) : m_folder;
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
            folder = QDir::tempPath();
        m_keyFolder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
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
#ifdef Q_OS_UNIX
    const KeyLock lock(lockPath());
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
        else if (memory->error() != QSharedMemory::AlreadyExists)
            return -1;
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
    const KeyLock lock(lockPath());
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
