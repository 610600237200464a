#include "datafiles/stagedfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QHash>
#include <QtDebug>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafiles/dataroot.h"
#include "datafiles/miscutils.h"
#include "datafiles/safefilewriter.h"

namespace
{

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::lstat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Swaps two paths in one step where the file system can; false where it cannot (or not here).
bool exchangePaths(const QString &a, const QString &b)
{
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
#else
    Q_UNUSED(a)
    Q_UNUSED(b)
    return false;
#endif
}

// The system's reason for the last failed call.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
}

// The staging folders this process holds: the open descriptor that carries each one's lock.
std::mutex s_heldLock;
QHash<QString, int> &heldStagings()
{
    static QHash<QString, int> held;
    return held;
}

// A lock on the folder itself, which the system drops when the descriptor closes or the process ends however it
// ends: -1 when another descriptor (in this process or another) holds it, or when it cannot be taken here (no
// right to open the folder, a file system without locks), which proves nothing about its run.
int holdFolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString noteName(const QString &staging)
{
    return QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(staging), QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".staging");
}

} // namespace

QString StagedFolder::notesFolder()
{
    return dataRootPath() + QStringLiteral("etc/staging");
}

void StagedFolder::releaseStaging(const QString &staging)
{
    if (staging.isEmpty())
        return;
    int fd = -1;
    {
        const std::lock_guard<std::mutex> lock(s_heldLock);
        fd = heldStagings().take(staging);
    }
    if (fd >= 0)
        ::close(fd);
    QFile::remove(notesFolder() + QLatin1Char('/') + noteName(staging));
}

void StagedFolder::removeKilledStagings(const char *caller)
{
    const QDir notes(notesFolder());
    for (const QFileInfo &note : notes.entryInfoList({QStringLiteral("*.staging")}, QDir::Files)) {
        QFile file(note.absoluteFilePath());
        // A note is three lines: the staging folder, the folder it stands for, the pattern of the set's members.
        if (note.size() > 64 * 1024 || !file.open(QIODevice::ReadOnly)) {
            qWarning("%s: 无法读取未完成任务的记录 ... %s", caller, qUtf8Printable(note.absoluteFilePath()));
            continue;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        file.close();
        const QRegularExpression member(lines.value(2));
        if (lines.size() < 3 || lines.at(0).isEmpty() || lines.at(1).isEmpty() || lines.at(2).isEmpty() ||
            !member.isValid() || noteName(lines.at(0)) != note.fileName()) {
            qWarning("%s: 未完成任务的记录无法使用，已删除 ... %s", caller, qUtf8Printable(note.absoluteFilePath()));
            QFile::remove(note.absoluteFilePath());
            continue;
        }
        const QString staging = lines.at(0);
        if (QFileInfo(staging).isDir())
            removeLeftovers(lines.at(1), member, caller);
        // A run still going keeps its note; the next start looks again.
        if (QFileInfo(staging).isDir() && !QFileInfo(staging).isSymLink()) {
            qInfo("%s: 任务仍在进行，保留其文件夹 ... %s", caller, qUtf8Printable(staging));
            continue;
        }
        QFile::remove(note.absoluteFilePath());
    }
}

QString StagedFolder::stagingPrefix(const QString &folderName)
{
    return QLatin1Char('.') + folderName + QStringLiteral(".part-");
}

QString StagedFolder::createStaging(const QString &folder, QString *why, const QRegularExpression &member)
{
    const QFileInfo info(folder);
    const QString parent = info.absolutePath();
    QByteArray name =
        QFile::encodeName(parent + QLatin1Char('/') + stagingPrefix(info.fileName()) + QStringLiteral("XXXXXX"));
    errno = 0;
    if (!QDir().mkpath(parent) || !::mkdtemp(name.data())) {
        if (why)
            *why = systemReason();
        return QString();
    }
    // A killed run leaves it to removeLeftovers, which never deletes what the user put into the folder.
    // Made private to the user, it gets a plain create's mode for the folder it becomes, so that the group of a
    // shared project can replace its files when the user's mask lets it; no right the folder it replaces gave is
    // taken away, and the group a shared parent passes on (its set-group-ID bit) stays.
    mode_t mode = mode_t(MiscUtils::plainFolderMode());
    struct stat replaced = {}, made = {};
    if (::stat(QFile::encodeName(folder).constData(), &replaced) == 0 && S_ISDIR(replaced.st_mode))
        mode |= replaced.st_mode & 0777;
    if (::stat(name.constData(), &made) == 0)
        mode |= made.st_mode & S_ISGID;
    ::chmod(name.constData(), mode);
    const QString staging = QFile::decodeName(name);
    // Held from the start: a program cleaning up beside the folder meanwhile leaves it alone.
    const int fd = holdFolder(name);
    if (fd >= 0) {
        const std::lock_guard<std::mutex> lock(s_heldLock);
        heldStagings().insert(staging, fd);
    } else {
        qWarning("StagedFolder: 无法锁定临时文件夹 ... %s", name.constData());
    }
    if (!member.pattern().isEmpty()) {
        // Without its note the run is still safe; only a kill's leftovers then wait for the next run here.
        const QString notes = notesFolder();
        SafeFileWriter note(notes + QLatin1Char('/') + noteName(staging));
        if (!QDir().mkpath(notes) || !note.open() ||
            !note.write((staging + QLatin1Char('\n') + info.absoluteFilePath() + QLatin1Char('\n') + member.pattern())
                            .toUtf8()) ||
            !note.commit())
            qWarning("StagedFolder: 无法记录进行中的任务 ... %s", qUtf8Printable(notes));
    }
    return staging;
}

bool StagedFolder::canEmpty(const QString &folder, QString *failure)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return true; // nothing to empty
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return true;
    const QString reason = systemReason();
    qWarning("StagedFolder: 无权删除文件夹中原有的文件 ... %s, %s", path.constData(), qUtf8Printable(reason));
    if (failure)
        *failure = QCoreApplication::translate(
                       "StagedFolder", "无权删除文件夹 %1 中原有的文件（%2），新的文件没有放入，原有的文件保持不变。")
                       .arg(QDir::toNativeSeparators(folder), reason);
    return false;
}

void StagedFolder::removeLeftovers(const QString &folder, const QRegularExpression &member, const char *caller)
{
    const QFileInfo info(folder);
    const QString parent = info.absolutePath();
    const QString folderName = info.fileName();
    const QDir dir(parent);
    const QString prefix = stagingPrefix(folderName);
    for (const QFileInfo &left : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (left.isSymLink() || !left.fileName().startsWith(prefix) || left.fileName().size() != prefix.size() + 6)
            continue;
        // Only what no program holds: a run still writing its set, here or in another program, keeps it.
        const int fd = holdFolder(QFile::encodeName(left.absoluteFilePath()));
        if (fd < 0) {
            qInfo("%s: 临时文件夹正被使用或无法检查，保留 ... %s", caller, qUtf8Printable(left.absoluteFilePath()));
            continue;
        }
        struct Release {
            int fd;
            ~Release() { ::close(fd); }
        } const release{fd};
        QDir staging(left.absoluteFilePath());
        for (const QFileInfo &entry :
             staging.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString inFolder = folder + QLatin1Char('/') + entry.fileName();
            // A member, a member's unfinished temporary file, or a link to a file still in the folder.
            if ((!entry.isDir() || entry.isSymLink()) &&
                (member.match(entry.fileName()).hasMatch() || member.match(entry.completeBaseName()).hasMatch() ||
                 sameFile(entry.absoluteFilePath(), inFolder)))
                QFile::remove(entry.absoluteFilePath());
            else if (!QFileInfo::exists(inFolder) && QDir().mkpath(folder))
                QDir().rename(entry.absoluteFilePath(), inFolder);
        }
        if (!QDir(parent).rmdir(left.fileName()))
            qWarning("%s: 无法清理上次未完成的分割 ... %s", caller, qUtf8Printable(left.absoluteFilePath()));
    }
}

bool StagedFolder::putSetInPlace(const QString &staging, const QString &folder, const QRegularExpression &member,
                                 const std::function<void(const char *)> &step, const char *caller, QString *failure)
{
    const QString shown = QDir::toNativeSeparators(folder);
    auto notPlaced = [&](const QString &reason) {
        qWarning("%s: 无法把新的文件放入文件夹 ... %s, %s", caller, qUtf8Printable(folder), qUtf8Printable(reason));
        if (failure)
            *failure =
                QCoreApplication::translate("StagedFolder", "无法把新的文件放入文件夹 %1（%2），原有的文件保持不变。")
                    .arg(shown, reason);
        return false;
    };
    // The previous set goes once the new one is in place: where this user may not remove it, nothing moves, so
    // that it is never left hidden beside the folder, out of its owner's sight.
    if (!canEmpty(folder, failure))
        return false;
    if (!QFileInfo::exists(folder)) {
        if (!QDir().rename(staging, folder))
            return notPlaced(systemReason());
        step("swapped");
        return true;
    }
    const QDir old(folder);
    for (const QFileInfo &entry :
         old.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!entry.isDir() && !entry.isSymLink() && member.match(entry.fileName()).hasMatch())
            continue;
        const QString target = staging + QLatin1Char('/') + entry.fileName();
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue; // a new member of that name wins, as the old one would have been cleared
        const bool ok = entry.isDir() && !entry.isSymLink()
                            ? QDir().rename(entry.absoluteFilePath(), target)
                            : ::link(QFile::encodeName(entry.absoluteFilePath()).constData(),
                                     QFile::encodeName(target).constData()) == 0 ||
                                  QFile::copy(entry.absoluteFilePath(), target); // no links on this disk
        if (!ok) {
            qWarning("%s: 无法保留文件 ... %s", caller, qUtf8Printable(entry.absoluteFilePath()));
            return notPlaced(QCoreApplication::translate("StagedFolder", "无法保留其中的文件 %1")
                                 .arg(QDir::toNativeSeparators(entry.absoluteFilePath())));
        }
    }
    step("linked");
    // What is left of the previous set is said with the folder it stays in: the new set is in place, but the
    // run has not ended as it should.
    auto removePrevious = [&](const QString &previous) {
        if (QDir(previous).removeRecursively())
            return true;
        qWarning("%s: 无法删除原有的文件 ... %s", caller, qUtf8Printable(previous));
        if (failure)
            *failure =
                QCoreApplication::translate(
                    "StagedFolder", "新的文件已放入文件夹 %1，但原有的文件未能全部删除，仍在隐藏的文件夹 %2 中。")
                    .arg(shown, QDir::toNativeSeparators(previous));
        return false;
    };
    if (exchangePaths(staging, folder)) {
        step("swapped");
        return removePrevious(staging); // the previous set; the user's files live on under folder
    }
    const QString aside = staging + QStringLiteral(".old");
    if (!QDir().rename(folder, aside))
        return notPlaced(systemReason());
    if (!QDir().rename(staging, folder)) {
        const QString reason = systemReason();
        QDir().rename(aside, folder);
        return notPlaced(reason);
    }
    step("swapped");
    return removePrevious(aside);
}
