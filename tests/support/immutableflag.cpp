#include "immutableflag.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Sets or clears the attribute of the open file; the system's reason on failure, empty on success.
QString setImmutable(int fd, bool on)
{
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return systemReason();
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? QString() : systemReason();
}

} // namespace

ImmutableFlag::ImmutableFlag(const QString &path)
{
    // Kept open: the file may be moved meanwhile (an immutable file in a folder that is renamed), and the
    // attribute is cleared wherever it went.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_whyNot = systemReason();
    } else {
        m_whyNot = setImmutable(m_fd, true);
        m_active = m_whyNot.isEmpty();
    }
    if (!m_active)
        m_whyNot = QStringLiteral("the immutable attribute cannot be set on %1: %2").arg(path, m_whyNot);
}

ImmutableFlag::~ImmutableFlag()
{
    if (m_active)
        setImmutable(m_fd, false);
    if (m_fd >= 0)
        ::close(m_fd);
}
