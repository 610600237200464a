#include "app/singleinstanceguard.h"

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

SingleInstanceGuard::SingleInstanceGuard(const QString &key) : m_memory(userKey(key)) {}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

bool SingleInstanceGuard::create()
{
#ifdef Q_OS_UNIX
    // A segment left by a killed instance outlives it on Unix. Attaching and detaching once removes it
    // when nobody else is attached; a running instance stays attached, so its segment survives.
    if (m_memory.attach())
        m_memory.detach();
    if (m_memory.create(1, QSharedMemory::ReadWrite))
        return true;
    // The segment's key comes from the inode of a key file in the temporary folder. When that file was gone
    // (a temporary folder cleaned after a crash), the attach above could not find a left-over segment, and the
    // file made anew can take the inode, and so the key, of a segment left by a killed process. The file is
    // there now, so one more attach and detach removes such a segment unless an instance holds it.
    if (m_memory.error() != QSharedMemory::AlreadyExists)
        return false;
    if (m_memory.attach())
        m_memory.detach();
#endif
    return m_memory.create(1, QSharedMemory::ReadWrite);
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
    if (m_memory.isAttached() || !m_memory.attach(QSharedMemory::ReadOnly))
        return false;
    bool closing = false;
    if (m_memory.lock()) {
        closing = static_cast<const char *>(m_memory.constData())[0] == 1;
        m_memory.unlock();
    }
    m_memory.detach();
    return closing;
}

void SingleInstanceGuard::release()
{
    if (m_memory.isAttached())
        m_memory.detach();
}
