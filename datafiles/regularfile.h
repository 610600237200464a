#pragma once

#include <QFile>
#include <QString>

// What lies under a name a file is to be read from. A shared folder or a copy may hold, under the name of a side
// file, something that is no file: a named pipe (opened for reading, it waits for a writer: the program would
// hang), a folder, a device, or a link whose target is gone. Readers take regular files only (a link to one
// counts) and open them without waiting.
class RegularFile
{
public:
    enum Kind { Missing, Regular, Folder, Pipe, Socket, Device, DanglingLink, UnresolvedLink };

    struct Entry {
        Kind kind = Missing;
        // Of the file a link leads to, or of the link itself when it leads nowhere; 0 for a missing entry.
        quint64 device = 0;
        quint64 inode = 0;
        // Where a link points, as it is written.
        QString linkTarget;
    };

    // The entry at path, links followed.
    static Entry inspect(const QString &path);
    static Kind kindOf(const QString &path) { return inspect(path).kind; }
    static bool isRegular(const QString &path) { return kindOf(path) == Regular; }

    // Opens path into file for reading (mode gives more flags, such as Unbuffered) only when it is a regular file
    // then; never waits on a pipe or a device. False, with a log line naming caller, otherwise. The file is opened
    // from its descriptor: fileName() of file is empty afterwards.
    static bool openForReading(QFile &file, const QString &path, const char *caller,
                               QIODevice::OpenMode mode = QIODevice::ReadOnly);
    // The same for the path file is named by (its constructor's or setFileName's).
    static bool openForReading(QFile &file, const char *caller, QIODevice::OpenMode mode = QIODevice::ReadOnly)
    {
        const QString path = file.fileName();
        return openForReading(file, path, caller, mode);
    }

    // What an entry found under a file's name is, for the user, when that is why it is not read ("不是普通文件（是命名
    // 管道）"); empty for a regular or missing one.
    static QString notReadText(const Entry &entry);
};
