#include "app/singleinstanceguard.h"

#include <QSystemSemaphore>

#ifdef Q_OS_UNIX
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

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &key) : m_key(userKey(key)), m_memory(m_key) {}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

QString SingleInstanceGuard::keyAt(int place) const
{
    return place == 0 ? m_key : m_key + QStringLiteral("_%1").arg(place);
}

#ifdef Q_OS_UNIX
// Whether what stands at the key (its segment, or the semaphore that guards it) belongs to another user: the key
// comes from a key file's inode, and a key file can take the inode of another user's file whose segment outlived
// it (a killed instance, its temporary folder cleaned since). Such a segment is never an instance of this user's.
static bool takenByAnotherUser(QSharedMemory &memory)
{
    if (memory.error() == QSharedMemory::PermissionDenied)
        return true;
    if (memory.error() != QSharedMemory::LockError)
        return false;
    QSystemSemaphore semaphore(memory.key(), 1, QSystemSemaphore::Open);
    return semaphore.error() == QSystemSemaphore::PermissionDenied;
}
#endif

bool SingleInstanceGuard::create()
{
    if (m_memory.isAttached())
        return true;
#ifdef Q_OS_UNIX
    // A segment left by a killed instance outlives it on Unix. Attaching and detaching once removes it when nobody
    // else is attached; a running instance stays attached, so its segment survives. False when what stands at the
    // key is another user's.
    auto clearLeftOver = [this] {
        if (m_memory.attach()) {
            m_memory.detach();
            return true;
        }
        return !takenByAnotherUser(m_memory);
    };
#endif
    for (int place = 0; place < kPlaces; ++place) {
        m_memory.setKey(keyAt(place));
#ifdef Q_OS_UNIX
        if (!clearLeftOver())
            continue;
        if (m_memory.create(1, QSharedMemory::ReadWrite))
            return true;
        if (takenByAnotherUser(m_memory))
            continue;
        if (m_memory.error() != QSharedMemory::AlreadyExists)
            return false;
        // When the key file was gone (a temporary folder cleaned after a crash), the first look could not find a
        // segment left at the key, and the file made anew can take the inode, and so the key, of a segment left by
        // a killed process. The file is there now, so one more look removes such a segment unless an instance
        // holds it.
        if (!clearLeftOver())
            continue;
#endif
        // Another user's segment at the key moves this user's guard on to the next key; an instance of this
        // user's holds the same first key that is not another user's, so it is always found.
        return m_memory.create(1, QSharedMemory::ReadWrite);
    }
    return false;
}

bool SingleInstanceGuard::isHeld() const
{
    return m_memory.isAttached();
}

void SingleInstanceGuard::markClosing()
{
    if (!m_memory.isAttached() || !m_memory.lock())
        return;
    static_cast<char *>(m_memory.data())[0] = 1;
    m_memory.unlock();
}

bool SingleInstanceGuard::heldByClosingInstance()
{
    if (m_memory.isAttached())
        return false;
    for (int place = 0; place < kPlaces; ++place) {
        m_memory.setKey(keyAt(place));
        if (!m_memory.attach(QSharedMemory::ReadOnly)) {
#ifdef Q_OS_UNIX
            if (takenByAnotherUser(m_memory))
                continue;
#endif
            return false;
        }
        bool closing = false;
        if (m_memory.lock()) {
            closing = static_cast<const char *>(m_memory.constData())[0] == 1;
            m_memory.unlock();
        }
        m_memory.detach();
        return closing;
    }
    return false;
}

void SingleInstanceGuard::release()
{
    if (m_memory.isAttached())
        m_memory.detach();
}
