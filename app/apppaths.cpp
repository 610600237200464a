#include "app/apppaths.h"

#include "datafiles/dataroot.h"

#include <QFileInfo>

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
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1String("_old");
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? stem + suffix : stem + QStringLiteral("_%1").arg(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}
