#include "mainwindow/filepathrepair.h"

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
    return corrected.suffix() == QLatin1String("qsi");
}

QString FilePathRepair::acceptedPath(const QString &storedPath, const QString &typedPath)
{
    const QString path = normalizedPath(typedPath);
    return isAcceptable(storedPath, path) ? path : QString();
}
