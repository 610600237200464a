// The modes a plain create gives under the process's file mode creation mask.
#include "datafiles/miscutils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// umask() tells the mask only by setting it, for the whole process: with other threads making files
// meanwhile, that is done once, while the program loads and no other thread runs yet.
const mode_t g_maskAtStart = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}();

// The "Umask:" line of /proc/self/status (Linux 4.7 and later); false where there is none.
bool maskFromProc(mode_t *mask)
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[4096];
    ssize_t size = 0;
    while (size < ssize_t(sizeof text) - 1) {
        const ssize_t got = ::read(fd, text + size, sizeof text - 1 - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += got;
    }
    ::close(fd);
    text[size] = '\0';
    const char *line = std::strstr(text, "\nUmask:");
    if (!line)
        return false;
    char *end = nullptr;
    const unsigned long value = std::strtoul(line + 7, &end, 8);
    if (end == line + 7 || value > 0777)
        return false;
    *mask = mode_t(value);
    return true;
}

} // namespace

unsigned MiscUtils::fileCreationMask()
{
    mode_t mask = 0;
    return unsigned(maskFromProc(&mask) ? mask : g_maskAtStart);
}

unsigned MiscUtils::plainFileMode()
{
    return 0666u & ~fileCreationMask();
}

unsigned MiscUtils::plainFolderMode()
{
    return 0777u & ~fileCreationMask();
}
