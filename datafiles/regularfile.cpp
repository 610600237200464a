#include "datafiles/regularfile.h"

#include <QCoreApplication>
#include <QDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("RegularFile", text);
}

RegularFile::Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return RegularFile::Regular;
    if (S_ISDIR(mode))
        return RegularFile::Folder;
    if (S_ISFIFO(mode))
        return RegularFile::Pipe;
    if (S_ISSOCK(mode))
        return RegularFile::Socket;
    return RegularFile::Device;
}

} // namespace

RegularFile::Entry RegularFile::inspect(const QString &path)
{
    Entry entry;
    if (path.isEmpty())
        return entry;
    const QByteArray name = QFile::encodeName(path);
    struct stat own = {};
    if (::lstat(name.constData(), &own) != 0)
        return entry;
    struct stat target = {};
    if (::stat(name.constData(), &target) == 0) {
        entry.kind = kindOfMode(target.st_mode);
        entry.device = quint64(target.st_dev);
        entry.inode = quint64(target.st_ino);
        return entry;
    }
    const int why = errno;
    entry.device = quint64(own.st_dev);
    entry.inode = quint64(own.st_ino);
    if (!S_ISLNK(own.st_mode)) {
        // There a moment ago: gone between the two looks.
        entry = Entry();
        return entry;
    }
    // As the link itself says it, which is what the user finds in the folder.
    char buffer[4096];
    const ssize_t n = ::readlink(name.constData(), buffer, sizeof(buffer));
    entry.linkTarget = n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QFile::symLinkTarget(path);
    entry.kind = why == ENOENT || why == ENOTDIR ? DanglingLink : UnresolvedLink;
    return entry;
}

bool RegularFile::openForReading(QFile &file, const QString &path, const char *caller, QIODevice::OpenMode mode)
{
    // Opened without waiting, then asked what it is: a named pipe put in place of the file between a look and the
    // open is refused as well.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qWarning("%s: 文件打开失败 ... %s, %s", caller, qUtf8Printable(path), strerror(errno));
        return false;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qWarning("%s: 不是普通文件, 不读取 ... %s", caller, qUtf8Printable(path));
        ::close(fd);
        return false;
    }
    // Reads of a regular file never wait; the flag goes all the same, as the descriptor is a plain reader's now.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (file.isOpen())
        file.close();
    if (!file.open(fd, (mode | QIODevice::ReadOnly) & ~QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        qWarning("%s: 文件打开失败 ... %s, %s", caller, qUtf8Printable(path), qUtf8Printable(file.errorString()));
        ::close(fd);
        return false;
    }
    return true;
}

QString RegularFile::notReadText(const Entry &entry)
{
    switch (entry.kind) {
    case Folder:
        return tr("不是普通文件（是文件夹）");
    case Pipe:
        return tr("不是普通文件（是命名管道）");
    case Socket:
        return tr("不是普通文件（是套接字）");
    case Device:
        return tr("不是普通文件（是设备文件）");
    case DanglingLink:
        return tr("是符号链接，但它指向的 %1 不存在").arg(entry.linkTarget);
    case UnresolvedLink:
        return tr("是符号链接，但无法找到它指向的 %1").arg(entry.linkTarget);
    case Missing:
    case Regular:
        break;
    }
    return QString();
}
