#include "app/singleinstanceguard.h"

SingleInstanceGuard::SingleInstanceGuard(const QString &key) : m_memory(key) {}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

bool SingleInstanceGuard::create()
{
#ifdef Q_OS_UNIX
    // A segment left by a killed instance outlives it on Unix. Attaching and detaching once removes it
    // when nobody else is attached; a running instance stays attached, so its segment survives.
    removeLeftSegment();
    if (m_memory.create(1, QSharedMemory::ReadWrite))
        return true;
    // Attaching finds a segment only through its key file in the temporary folder. When that file was gone
    // (a cleaned folder), create made it anew, and a new file that got the old one's inode names the left
    // segment again: now the file is there, so the same once more.
    if (m_memory.error() != QSharedMemory::AlreadyExists)
        return false;
    removeLeftSegment();
#endif
    return m_memory.create(1, QSharedMemory::ReadWrite);
}

void SingleInstanceGuard::removeLeftSegment()
{
    if (m_memory.attach())
        m_memory.detach();
}

bool SingleInstanceGuard::isHeld() const
{
    return m_memory.isAttached();
}

void SingleInstanceGuard::release()
{
    if (m_memory.isAttached())
        m_memory.detach();
}
