/*
 * Builds paths by plain concatenation on one root string and turns a folder that cannot be made
 * into a cause the user can read. The failing level's errno travels from makeFolder to
 * systemReason, which picks the text. No state is kept, so a name found free is free only at the
 * moment of the check.
 */
#include "app/apppaths.h"

#include "datafiles/dataroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

QString AppPaths::dataRoot()
{
    return dataRootPath();
}

QString AppPaths::subPath(const QString &sub)
{
    return dataRoot() + sub;
}

QString AppPaths::freeOldName(const QString &path)
{
    const QFileInfo info(path);
    // completeBaseName drops only the last suffix: "a.tar.gz" becomes "a.tar_old.gz", then
    // "a.tar_old_2.gz", up to "_999".
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1String("_old");
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? stem + suffix : stem + QStringLiteral("_%1").arg(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

bool AppPaths::makeFolder(const QString &folder, QString *why)
{
    if (QDir().mkpath(folder))
        return true;
    // Made again one level at a time, for the cause of the level that fails.
    QString reason = QCoreApplication::translate("AppPaths", "无法创建文件夹");
#ifdef Q_OS_UNIX
    QStringList missing;
    // Climbs from folder to the nearest level that exists, putting outer levels first so that each
    // parent is tried before its child: with only "/a" present, "/a/b/c" gives "/a/b", "/a/b/c".
    // cleanPath removes a trailing slash, which would list the last level twice.
    for (QFileInfo at(QDir::cleanPath(folder)); !at.exists() && !at.isRoot() && !at.filePath().isEmpty();
         at = QFileInfo(at.path()))
        missing.prepend(at.filePath());
    for (const QString &level : qAsConst(missing)) {
        // EEXIST is no failure here: the level may have appeared since the list was built.
        if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0 && errno != EEXIST) {
            reason = systemReason(errno);
            break;
        }
    }
#endif
    if (why)
        *why = reason;
    return false;
}

QString AppPaths::systemReason(int error)
{
    const char *const context = "AppPaths";
    switch (error) {
    case ENOSPC:
        return QCoreApplication::translate(context, "磁盘已满或没有可用的文件节点（inode）");
#ifdef EDQUOT
    case EDQUOT:
        return QCoreApplication::translate(context, "超出磁盘配额");
#endif
    case EROFS:
        return QCoreApplication::translate(context, "文件系统只读");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate(context, "没有写入权限");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
