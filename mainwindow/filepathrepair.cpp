/*
 * Decides which path may replace the one a project has stored for a data file, and looks for such
 * a file beside the project database. Text from the user passes through normalizedPath into
 * isAcceptable, and refusalText repeats those tests to word the reason, so a change to the rule
 * has to be made in both. besideDatabase puts its own candidate through the same rule, and
 * relocations runs it over a list. Nothing is kept between calls and no file is changed.
 */
#include "mainwindow/filepathrepair.h"

#include "datafiles/siblingfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString FilePathRepair::normalizedPath(const QString &typedPath)
{
    return QDir::fromNativeSeparators(typedPath);
}

bool FilePathRepair::isAcceptable(const QString &storedPath, const QString &correctedPath)
{
    if (correctedPath.isEmpty())
        return false;
    const QFileInfo corrected(correctedPath);
    // A folder named like the data file cannot be opened as one.
    if (!corrected.isFile())
        return false;
    // Stored "a/ZK1.qsi" takes "b/ZK1.QSI" but not "b/zk1.qsi": letter case counts here and is
    // ignored only for the suffix below.
    if (corrected.baseName() != QFileInfo(storedPath).baseName())
        return false;
    return corrected.suffix().compare(QLatin1String("qsi"), Qt::CaseInsensitive) == 0;
}

QString FilePathRepair::acceptedPath(const QString &storedPath, const QString &typedPath)
{
    const QString path = normalizedPath(typedPath);
    return isAcceptable(storedPath, path) ? path : QString();
}

QString FilePathRepair::refusalText(const QString &storedPath, const QString &typedPath)
{
    const QFileInfo corrected(normalizedPath(typedPath));
    // The reasons are tried in the order of isAcceptable, so the last text, about the suffix, is
    // right only for a path that was in fact refused.
    if (typedPath.isEmpty() || !corrected.isFile())
        return QCoreApplication::translate("FilePathRepair", "输入的文件不存在或者文件名非法！");
    const QString name = QFileInfo(storedPath).baseName();
    if (corrected.baseName() != name)
        return QCoreApplication::translate(
                   "FilePathRepair", "所选文件 %1 的文件名与工程中记录的不同。\n工程按文件名“%2”保存该钻孔的数据，"
                                     "修正路径时文件名必须保持不变：请选择名为“%2.qsi”的文件，"
                                     "或先将该文件改回原名“%2.qsi”。")
            .arg(QDir::toNativeSeparators(corrected.absoluteFilePath()), name);
    return QCoreApplication::translate("FilePathRepair", "所选文件 %1 不是 qsi 数据文件。")
        .arg(QDir::toNativeSeparators(corrected.absoluteFilePath()));
}

QString FilePathRepair::besideDatabase(const QString &databasePath, const QString &storedPath)
{
    if (databasePath.isEmpty() || storedPath.isEmpty())
        return QString();
    const QFileInfo stored(storedPath);
    // A stored path ending in "/" has no file name, and without the check below the folder itself
    // would be looked up.
    const QString name = stored.fileName();
    if (name.isEmpty())
        return QString();
    const QDir folder = QFileInfo(databasePath).absoluteDir();
    // Compares cleaned text, so "/p/a/../b" equals "/p/b"; links are not followed here, which is
    // why the canonical paths are compared further down.
    if (QDir::cleanPath(stored.absolutePath()) == QDir::cleanPath(folder.absolutePath()))
        return QString();
    const QString beside = SiblingFile::resolve(folder.absolutePath() + QLatin1Char('/') + name);
    if (!isAcceptable(storedPath, beside))
        return QString();
    // A namesake that leads to the stored file itself is no other copy.
    if (stored.exists() && stored.canonicalFilePath() == QFileInfo(beside).canonicalFilePath())
        return QString();
    return beside;
}

QList<FilePathRepair::Relocation> FilePathRepair::relocations(const QString &databasePath,
                                                              const QStringList &storedPaths)
{
    QList<Relocation> found;
    for (const QString &stored : storedPaths) {
        const QString beside = besideDatabase(databasePath, stored);
        if (beside.isEmpty())
            continue;
        Relocation r;
        r.storedPath = stored;
        r.besidePath = beside;
        // Lets the caller tell a copied project, whose old file is still there, from a moved one.
        r.storedExists = QFileInfo::exists(stored);
        found << r;
    }
    return found;
}
