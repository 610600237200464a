/*
 * Stands between SQLite and its default VFS and refuses file growth once a set number of bytes is
 * used up. The constructor registers a wrapping VFS as the default; each file opened through it
 * carries the real file's handle, to which the file calls are passed on. Writes ask take for the
 * bytes by which they lengthen a file, while truncations and deletions return bytes through
 * giveBack. The count and the full flag are globals behind one mutex, shared by all connections,
 * so two FullDisk objects would disturb each other.
 */
#include "support/fulldisk.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

#include <sys/stat.h>

namespace
{

// The room left and whether the disk has filled; the counting runs on whichever thread writes.
std::mutex g_mutex;
// Bytes the files may still grow by; negative means unlimited, which setRoom stores as -1.
qint64 g_room = -1;
bool g_full = false;

// The default VFS found by the constructor. Forwarded calls pass it as their first argument, since
// its functions expect their own object and not g_vfs.
sqlite3_vfs *g_real = nullptr;
// Static because SQLite keeps the pointer, not a copy, while the VFS is registered.
sqlite3_vfs g_vfs;

// Reserves room for growth, all or nothing. With 100 bytes left, 60 succeeds and leaves 40; asking
// for 50 then fails, drops the 40 and sets g_full, so that even 1 byte is refused until setRoom is
// called.
bool take(qint64 bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_room < 0)
        return true;
    if (g_full || bytes > g_room) {
        g_full = true;
        g_room = 0;
        return false;
    }
    g_room -= bytes;
    return true;
}

// Does nothing while the room is unlimited, since adding to -1 would turn it into a real limit,
// nor once the disk is full, nor for a truncation that did not shorten the file.
void giveBack(qint64 bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_room >= 0 && !g_full && bytes > 0)
        g_room += bytes;
}

// Our file: the real file's handle follows it in the same allocation.
struct File {
    // Must stay the first member: SQLite holds a sqlite3_file pointer, which realOf casts back to
    // File.
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file)->real;
}

// A size that cannot be read counts as 0, so a write is then charged up to its end offset.
qint64 sizeOf(sqlite3_file *real)
{
    sqlite3_int64 size = 0;
    return real->pMethods->xFileSize(real, &size) == SQLITE_OK ? size : 0;
}

int fileClose(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    // Only bytes past the present end count: 4096 bytes written at offset 2048 of a 4096-byte file
    // grow it by 2048. Overwriting gives zero or less and goes through even on a full disk.
    const qint64 growth = offset + amount - sizeOf(real);
    if (growth > 0 && !take(growth))
        return SQLITE_FULL;
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int fileTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    sqlite3_file *real = realOf(file);
    // Read before truncating, as the old length is gone afterwards.
    const qint64 before = sizeOf(real);
    const int rc = real->pMethods->xTruncate(real, size);
    if (rc == SQLITE_OK)
        giveBack(before - size);
    return rc;
}

int fileSync(sqlite3_file *file, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSync(real, flags);
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}

int fileLock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xLock(real, level);
}

int fileUnlock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}

int fileCheckReservedLock(sqlite3_file *file, int *out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, out);
}

int fileControl(sqlite3_file *file, int op, void *arg)
{
    sqlite3_file *real = realOf(file);
    // A size hint lets the file grow ahead of its writes: not counted here, so not passed on.
    if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE)
        return SQLITE_OK;
    return real->pMethods->xFileControl(real, op, arg);
}

int fileSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSectorSize(real);
}

int fileDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int fileShmMap(sqlite3_file *file, int page, int size, int extend, void volatile **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmMap(real, page, size, extend, out);
}

int fileShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void fileShmBarrier(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    real->pMethods->xShmBarrier(real);
}

int fileShmUnmap(sqlite3_file *file, int deleteFlag)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

// No memory mapping: every write goes through fileWrite.
int fileFetch(sqlite3_file *, sqlite3_int64, int, void **out)
{
    *out = nullptr;
    // A null pointer with SQLITE_OK tells SQLite that no mapping is available, and it falls back
    // to xRead.
    return SQLITE_OK;
}

int fileUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

// Filled by position, so the order must match sqlite3_io_methods; version 3 is the one that
// includes the fetch pair at the end.
const sqlite3_io_methods g_methods = {3,
                                      fileClose,
                                      fileRead,
                                      fileWrite,
                                      fileTruncate,
                                      fileSync,
                                      fileSize,
                                      fileLock,
                                      fileUnlock,
                                      fileCheckReservedLock,
                                      fileControl,
                                      fileSectorSize,
                                      fileDeviceCharacteristics,
                                      fileShmMap,
                                      fileShmLock,
                                      fileShmBarrier,
                                      fileShmUnmap,
                                      fileFetch,
                                      fileUnfetch};

int vfsOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *ours = reinterpret_cast<File *>(file);
    // The real handle starts right after our struct, in the extra bytes that szOsFile asks for.
    ours->real = reinterpret_cast<sqlite3_file *>(ours + 1);
    // Zeroed so that pMethods is null if the real open fails before setting it; the check below
    // relies on that.
    std::memset(ours->real, 0, size_t(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, ours->real, flags, outFlags);
    // SQLite closes a file whose methods are set, even after a failed open.
    ours->base.pMethods = ours->real->pMethods ? &g_methods : nullptr;
    return rc;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    struct stat info = {};
    // Measured before the deletion; a file that is not there gives back 0.
    const qint64 size = ::stat(name, &info) == 0 ? qint64(info.st_size) : 0;
    const int rc = g_real->xDelete(g_real, name, syncDir);
    if (rc == SQLITE_OK)
        giveBack(size);
    return rc;
}

int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return g_real->xAccess(g_real, name, flags, out);
}

int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return g_real->xDlOpen(g_real, name);
}

void vfsDlError(sqlite3_vfs *, int size, char *out)
{
    g_real->xDlError(g_real, size, out);
}

void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return g_real->xDlSym(g_real, handle, symbol);
}

void vfsDlClose(sqlite3_vfs *, void *handle)
{
    g_real->xDlClose(g_real, handle);
}

int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return g_real->xRandomness(g_real, size, out);
}

int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return g_real->xSleep(g_real, microseconds);
}

int vfsCurrentTime(sqlite3_vfs *, double *out)
{
    return g_real->xCurrentTime(g_real, out);
}

int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    // This entry exists from VFS version 2 on, which the constructor checks.
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

FullDisk::FullDisk()
{
    if (sqlite3_initialize() != SQLITE_OK)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    // Returning early leaves m_active false, and the destructor then touches nothing.
    if (!g_real || g_real->iVersion < 2)
        return;
    g_vfs = sqlite3_vfs();
    // Version 2 keeps SQLite from using the system call entries of version 3, which are left null
    // here.
    g_vfs.iVersion = 2;
    // SQLite allocates this much per file handle: with a 16-byte File and a real handle of 120
    // bytes, 136.
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "orbis-full-disk";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    setRoom(-1);
    // The 1 makes it the default, so connections that name no VFS use it.
    m_active = sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
}

FullDisk::~FullDisk()
{
    if (!m_active)
        return;
    sqlite3_vfs_unregister(&g_vfs);
    // Registering the real VFS again with 1 makes it the default once more.
    sqlite3_vfs_register(g_real, 1);
    setRoom(-1);
}

// Also clears the full flag. After setRoom(0) the disk is not yet full; the first write that grows
// a file makes it so.
void FullDisk::setRoom(qint64 bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_room = bytes < 0 ? -1 : bytes;
    g_full = false;
}

bool FullDisk::isFull() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_full;
}
