/*
 * Finds the test tree's folders from the running executable's own location: the build folder comes
 * first, and the CMake cache in it gives the source folder.
 */
#include "support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestPaths
{

QString binaryDir()
{
    // /proc/self/exe works before an application object exists.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // For /b/tests/t this cleans /b/tests/.. to /b.
    return QDir::cleanPath(QFileInfo(exe).absolutePath() + QStringLiteral("/.."));
}

QString sourceDir()
{
    // Read once per process; an empty result from a failed lookup is kept too.
    static const QString dir = [] {
        QFile cache(binaryDir() + QStringLiteral("/CMakeCache.txt"));
        if (!cache.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray key("CMAKE_HOME_DIRECTORY:INTERNAL=");
        while (!cache.atEnd()) {
            const QByteArray line = cache.readLine().trimmed();
            if (line.startsWith(key))
                return QString::fromUtf8(line.mid(key.size()));
        }
        return QString();
    }();
    return dir;
}

QString program()
{
    return binaryDir() + QStringLiteral("/bin/OrbisViewer");
}

} // namespace TestPaths
