#include "datafiles/stagedfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtDebug>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

QString StagedFolder::stagingPrefix(const QString &folderName)
{
    return QLatin1Char('.') + folderName + QStringLiteral(".part-");
}

QString StagedFolder::createStaging(const QString &folder)
{
    const QFileInfo info(folder);
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return QString();
    QTemporaryDir staging(parent + QLatin1Char('/') + stagingPrefix(info.fileName()) + QStringLiteral("XXXXXX"));
    if (!staging.isValid())
        return QString();
    // Removed by removeLeftovers, which never deletes what the user put into the folder.
    staging.setAutoRemove(false);
    // A temporary folder is private to the user; the folder it becomes keeps the usual rights (or those of
    // the folder it replaces).
    QFile::setPermissions(staging.path(), info.isDir() ? info.permissions()
                                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                             QFileDevice::ExeOther);
    return staging.path();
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
                                 const std::function<void(const char *)> &step, const char *caller)
{
    if (!QFileInfo::exists(folder)) {
        if (!QDir().rename(staging, folder))
            return false;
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
            return false;
        }
    }
    step("linked");
    if (exchangePaths(staging, folder)) {
        step("swapped");
        QDir(staging).removeRecursively(); // the previous set; the user's files live on under folder
        return true;
    }
    const QString aside = staging + QStringLiteral(".old");
    if (!QDir().rename(folder, aside))
        return false;
    if (!QDir().rename(staging, folder)) {
        QDir().rename(aside, folder);
        return false;
    }
    step("swapped");
    QDir(aside).removeRecursively();
    return true;
}
