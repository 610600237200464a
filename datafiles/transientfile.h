#pragma once

#include <QString>

// A file that exists under its final name only once it is complete. It is created without a name in
// the target's folder (Linux O_TMPFILE), so a process killed before commit() leaves nothing behind,
// not even a hidden temporary copy. Libraries that insist on opening a path themselves (the zip and
// workbook writers) write through path(), which names the unnamed file for this process only.
// commit() gives it the target's name in one step, replacing an older file of that name.
// Where the file system cannot make unnamed files, a hidden named file beside the target takes its
// place; it is removed on every failure, and only a process killed mid-write can leave it.
class TransientFile
{
public:
    explicit TransientFile(const QString &target);
    ~TransientFile();
    TransientFile(const TransientFile &) = delete;
    TransientFile &operator=(const TransientFile &) = delete;

    // Creates the file; false (with errorString()) when the folder cannot take it.
    bool open();
    // The path to write through; empty before a successful open().
    QString path() const { return m_path; }
    // Flushes the written bytes to disk and puts the file in place of the target, with the permission bits of the
    // file it replaces (as an editor keeps them), or a plain create's (MiscUtils::plainFileMode) when it is new.
    // False (target unchanged, nothing left behind) on failure.
    bool commit();
    // Drops the file; the target stays as it was.
    void cancel();
    QString errorString() const { return m_error; }
    // Whether the file is unnamed (false on file systems without unnamed files).
    bool isUnnamed() const { return m_fd >= 0 && m_namedPath.isEmpty(); }

private:
    // Removes hidden names of this target left by a process killed in the middle of its commit.
    void removeLeftovers() const;

    QString m_target;
    QString m_path;
    QString m_namedPath; // the hidden named file of the fallback
    QString m_error;
    int m_fd = -1;
};
