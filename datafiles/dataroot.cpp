/*
 * Takes the data root from the environment or a platform default, then brings its separators and
 * ending to one form.
 */
#include "datafiles/dataroot.h"

#include <QDir>
#include <QStandardPaths>

QString dataRootPath()
{
    QString root = qEnvironmentVariable("ORBIS_VIEWER_DATA_ROOT");
    if (root.isEmpty()) {
#ifdef Q_OS_WIN
        root = QStringLiteral("C:/KESTROVA/ORBIS_VIEWER/");
#else
        root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/KESTROVA/ORBIS_VIEWER/");
#endif
    }
    root = QDir::fromNativeSeparators(root);
    // An environment value such as D:/data becomes D:/data/; the defaults already end so.
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}
