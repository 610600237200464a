/*
 * Gives a test a throwaway file system by mounting a tmpfs where only a forked child sees it. The
 * child sends its result as one byte through one pipe and its standard output through another; the
 * parent collects both and then reaps it. The fill functions are for use inside the action, on the
 * mounted path.
 */
#include "support/smallfilesystem.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SmallFileSystem
{

char run(const QString &mountPoint, const QString &options, const std::function<char()> &action, QByteArray *output)
{
    int answer[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe(answer) != 0 || ::pipe(out) != 0)
        return kNoMount;
    // Read before the fork, as the ids show as unmapped once the child has entered a new user
    // namespace.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(answer[0]);
        ::close(out[0]);
        ::dup2(out[1], 1);
        char code = kNoMount;
        auto writeFile = [](const char *path, const QByteArray &text) {
            const int fd = ::open(path, O_WRONLY);
            const bool ok = fd != -1 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
            if (fd != -1)
                ::close(fd);
            return ok;
        };
        bool own = true;
        // The order matters: the kernel refuses an unprivileged gid_map until setgroups is denied.
        if (uid != 0)
            own = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeFile("/proc/self/setgroups", "deny") &&
                  writeFile("/proc/self/uid_map",
                            QByteArray::number(uint(uid)) + ' ' + QByteArray::number(uint(uid)) + " 1") &&
                  writeFile("/proc/self/gid_map",
                            QByteArray::number(uint(gid)) + ' ' + QByteArray::number(uint(gid)) + " 1");
        else
            own = ::unshare(CLONE_NEWNS) == 0;
        const QByteArray point = QFile::encodeName(mountPoint);
        // Mounts made private first, so that the tmpfs does not spread to the parent's namespace.
        // It vanishes with the child's namespace, so nothing unmounts it.
        if (own && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", point.constData(), "tmpfs", 0, options.toLatin1().constData()) == 0)
            code = action();
        ::fflush(stdout);
        // _exit skips the exit handlers copied from the test process, and also stdio's flushing,
        // hence the fflush before it.
        _exit(::write(answer[1], &code, 1) == 1 ? 0 : 1);
    }
    ::close(answer[1]);
    ::close(out[1]);
    QByteArray said;
    char buffer[512];
    // The output is drained before the wait, as a child blocked on a full pipe would never end.
    for (ssize_t n; pid > 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, int(n));
    char code = kNoMount;
    if (pid <= 0 || ::read(answer[0], &code, 1) != 1)
        code = kNoMount;
    ::close(answer[0]);
    ::close(out[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    if (output)
        *output = said;
    return code;
}

void fillBlocks(const QString &mountPoint)
{
    const int fd = ::open(QFile::encodeName(mountPoint + QStringLiteral("/blocks")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd == -1)
        return;
    static const char block[4096] = {};
    // Written zeros take up blocks, where seeking ahead would leave a hole.
    while (::write(fd, block, sizeof block) > 0) {
    }
    // Whatever is left below a block.
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
}

void fillInodes(const QString &mountPoint)
{
    // The bound ends the loop where inodes are not limited. O_EXCL makes sure that a successful
    // open took a new inode.
    for (int n = 0; n < 1000000; ++n) {
        const QByteArray name = QFile::encodeName(mountPoint + QStringLiteral("/inode%1").arg(n));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd == -1)
            break;
        ::close(fd);
    }
}

} // namespace SmallFileSystem
