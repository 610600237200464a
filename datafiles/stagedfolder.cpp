#include "datafiles/stagedfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafiles/miscutils.h"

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

} // namespace

QString StagedFolder::stagingPrefix(const QString &folderName)
{
    return QLatin1Char('.') + folderName + QStringLiteral(".part-");
}

QString StagedFolder::createStaging(const QString &folder, QString *why)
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
    return QFile::decodeName(name);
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
