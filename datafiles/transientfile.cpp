#include "datafiles/transientfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafiles/miscutils.h"

namespace
{

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

TransientFile::TransientFile(const QString &target) : m_target(QFileInfo(target).absoluteFilePath()) {}

TransientFile::~TransientFile()
{
    cancel();
}

bool TransientFile::open()
{
    cancel();
    const QFileInfo target(m_target);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
#ifdef O_TMPFILE
    m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
        return true;
    }
#endif
    // No unnamed files here: a hidden file beside the target, made once with a free name.
    QTemporaryFile named(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    named.setAutoRemove(false);
    if (!named.open()) {
        m_error = named.errorString();
        return false;
    }
    m_namedPath = named.fileName();
    named.close();
    m_fd = ::open(QFile::encodeName(m_namedPath).constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = systemError("open");
        QFile::remove(m_namedPath);
        m_namedPath.clear();
        return false;
    }
    m_path = m_namedPath;
    return true;
}

bool TransientFile::commit()
{
    if (m_fd < 0) {
        m_error = QStringLiteral("not open");
        return false;
    }
    // Private while it is written; in place, the file has the mode the file it replaces had, or a plain
    // create's, so that a folder shared by a group gets files the group can write when the user's mask says so.
    struct stat replaced = {};
    const mode_t mode = ::stat(QFile::encodeName(m_target).constData(), &replaced) == 0
                            ? replaced.st_mode & 0777
                            : mode_t(MiscUtils::plainFileMode());
    ::fchmod(m_fd, mode); // file systems without modes (a FAT stick) refuse it, and have nothing to keep
    if (::fsync(m_fd) != 0) {
        m_error = systemError("fsync");
        cancel();
        return false;
    }
    const QByteArray target = QFile::encodeName(m_target);
    if (!m_namedPath.isEmpty()) {
        if (std::rename(QFile::encodeName(m_namedPath).constData(), target.constData()) != 0) {
            m_error = systemError("rename");
            cancel();
            return false;
        }
        m_namedPath.clear();
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
        return true;
    }
    // Give the unnamed file a free hidden name beside the target, then move it over the target: link(2)
    // cannot replace, rename(2) does so in one step.
    const QFileInfo info(m_target);
    const QByteArray fdPath = QFile::encodeName(m_path);
    QByteArray linked;
    bool done = false;
    for (int attempt = 0; attempt < 100 && !done; ++attempt) {
        linked = QFile::encodeName(
            info.absoluteDir().filePath(QStringLiteral(".%1.%2-%3").arg(info.fileName()).arg(::getpid()).arg(attempt)));
        if (::linkat(AT_FDCWD, fdPath.constData(), AT_FDCWD, linked.constData(), AT_SYMLINK_FOLLOW) == 0)
            done = true;
        else if (errno != EEXIST)
            break;
    }
    if (!done) {
        m_error = systemError("link");
        cancel();
        return false;
    }
    if (std::rename(linked.constData(), target.constData()) != 0) {
        m_error = systemError("rename");
        ::unlink(linked.constData());
        cancel();
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    removeLeftovers();
    return true;
}

void TransientFile::removeLeftovers() const
{
    // A process killed between the link and the rename above leaves its hidden name behind; such a name
    // of a process no longer running is ours to remove.
    const QFileInfo info(m_target);
    const QRegularExpression pattern(
        QStringLiteral("^\\.%1\\.(\\d+)-\\d+$").arg(QRegularExpression::escape(info.fileName())));
    const QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const pid_t pid = pid_t(match.captured(1).toLongLong());
        if (pid == ::getpid() || (::kill(pid, 0) == 0 || errno == EPERM))
            continue;
        if (QFile::remove(folder.filePath(name)))
            qInfo("TransientFile: 删除中断写入留下的文件 ... %s", qUtf8Printable(folder.filePath(name)));
    }
}

void TransientFile::cancel()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_namedPath.isEmpty())
        QFile::remove(m_namedPath);
    m_namedPath.clear();
    m_path.clear();
}
