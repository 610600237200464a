#include "mainwindow/filepathrepair.h"

#include "datafiles/siblingfile.h"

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
    if (corrected.baseName() != QFileInfo(storedPath).baseName())
        return false;
    return corrected.suffix().compare(QLatin1String("qsi"), Qt::CaseInsensitive) == 0;
}

QString FilePathRepair::acceptedPath(const QString &storedPath, const QString &typedPath)
{
    const QString path = normalizedPath(typedPath);
    return isAcceptable(storedPath, path) ? path : QString();
}

QString FilePathRepair::besideDatabase(const QString &databasePath, const QString &storedPath)
{
    if (databasePath.isEmpty() || storedPath.isEmpty())
        return QString();
    const QFileInfo stored(storedPath);
    const QString name = stored.fileName();
    if (name.isEmpty())
        return QString();
    const QDir folder = QFileInfo(databasePath).absoluteDir();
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
        r.storedExists = QFileInfo::exists(stored);
        found << r;
    }
    return found;
}
