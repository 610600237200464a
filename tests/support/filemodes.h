#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The process's file-creation mask for the life of one test.
class MaskFor
{
public:
    explicit MaskFor(mode_t mask) : m_old(::umask(mask)) {}
    ~MaskFor() { ::umask(m_old); }
    MaskFor(const MaskFor &) = delete;
    MaskFor &operator=(const MaskFor &) = delete;

private:
    mode_t m_old;
};

// The permission bits of a file or folder (setuid, setgid and sticky included); -1 when it is not there.
inline int modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A mode as ls would spell it, for failure messages.
inline QString octal(int mode)
{
    return QString::number(mode, 8);
}
