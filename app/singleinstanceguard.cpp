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
    if (m_memory.attach())
        m_memory.detach();
#endif
    return m_memory.create(1, QSharedMemory::ReadWrite);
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
