#pragma once

#include <QtGlobal>

// A disk that fills up, as SQLite meets it: while it lives, every SQLite connection opened meanwhile (the
// program's and Qt's, which share the one SQLite library) writes through a file layer that counts the bytes by
// which its writes grow any file (the project, its rollback journal, a temporary file) against the room left.
// A write that needs more room than is left fails as on a full disk (SQLITE_FULL), and from then on the disk
// stays full: what a truncated or deleted file gives back is taken at once by whatever else fills the disk
// (the recording program beside it). Until then a truncated or deleted file gives its bytes back. Unlike
// FileSizeLimit, which lets every file grow up to one size, here a small journal needs room too, so that even
// the statements that would clear up after a failed write can fail.
// The room starts unlimited. Close the connections opened meanwhile before it ends. One at a time.
class FullDisk
{
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isActive() const { return m_active; }
    // The bytes that files may still grow by (negative: unlimited); the disk is no longer full.
    void setRoom(qint64 bytes);
    // Whether a write has failed for want of room since the last setRoom.
    bool isFull() const;

private:
    bool m_active = false;
};
