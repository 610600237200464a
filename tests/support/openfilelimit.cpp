#include "openfilelimit.h"

#include <QDir>

#include <sys/resource.h>

OpenFileLimit::OpenFileLimit(int spare)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    m_previousSoft = limit.rlim_cur;
    // The descriptors open now (the listing's own among them, one more than stays open).
    m_open = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    limit.rlim_cur = rlim_t(m_open + spare);
    m_active = m_open > 0 && setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

OpenFileLimit::~OpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = rlim_t(m_previousSoft);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}
