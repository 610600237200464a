#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Permission cases as a user meets them. Root reads and lists everything, so as root the code under test runs as
// another user (the process's effective user id, all its threads) while root keeps owning the files; as any other
// user the test meets the permission bits itself, on files of its own.
namespace OtherUser
{

// No account of the system's: the bits of "others" are all it has.
constexpr uid_t kUser = 65501;

inline bool isRoot()
{
    return ::geteuid() == 0;
}

// The mode of a file or folder of the test as the user running the code meets it: as root, mode with the group's
// bits those of others (root's own groups are the files' group); otherwise the bits of others for everyone, the
// owner included. Put back as it was when this ends, so that the test's folders can be removed.
class Restricted
{
public:
    Restricted(const QString &path, int mode) : m_path(QFile::encodeName(path))
    {
        struct stat info = {};
        if (::stat(m_path.constData(), &info) != 0)
            return;
        m_oldMode = int(info.st_mode & 07777);
        const int others = mode & 07;
        const int wanted = isRoot() ? (mode & 07700) | (others << 3) | others : others * 0111;
        m_done = ::chmod(m_path.constData(), mode_t(wanted)) == 0;
    }
    ~Restricted()
    {
        if (m_done)
            ::chmod(m_path.constData(), mode_t(m_oldMode));
    }
    Restricted(const Restricted &) = delete;
    Restricted &operator=(const Restricted &) = delete;
    bool isDone() const { return m_done; }

private:
    QByteArray m_path;
    int m_oldMode = 0;
    bool m_done = false;
};

// A folder or file the user running the code writes (its own project, and the folder of the project's journal):
// as root handed to that user, otherwise already the test's own.
inline bool giveToUser(const QString &path)
{
    return !isRoot() || ::chown(QFile::encodeName(path).constData(), kUser, gid_t(-1)) == 0;
}

// While this lives, the process acts as that user (or another one given): as root by its effective user id,
// otherwise it is the user already (a test that needs a second user besides kUser runs as root only).
class Acting
{
public:
    explicit Acting(uid_t user = kUser)
        : m_switched(isRoot() && ::seteuid(user) == 0), m_active(!isRoot() || m_switched)
    {
    }
    ~Acting()
    {
        if (m_switched && ::seteuid(0) != 0)
            qFatal("cannot act as root again");
    }
    Acting(const Acting &) = delete;
    Acting &operator=(const Acting &) = delete;
    bool isActive() const { return m_active; }

private:
    bool m_switched;
    bool m_active;
};

} // namespace OtherUser
