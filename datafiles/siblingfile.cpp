#include "datafiles/siblingfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

QString SiblingFile::besideName(const QString &dataFilePath, const QString &ending)
{
    const QFileInfo info(dataFilePath);
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + ending;
}

QStringList SiblingFile::namesakes(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty())
        return {};
    // The names found keep the folder as the caller spelled it.
    const QString prefix = path.left(path.size() - name.size());
    QStringList found;
    bool own = false;
    // Hidden files too: Windows opens them by name all the same.
    QDirIterator it(info.absolutePath(), QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QString entry = it.fileName();
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (entry == name)
            own = true;
        else
            found << prefix + entry;
    }
    std::sort(found.begin(), found.end());
    if (own)
        found.prepend(path);
    return found;
}

QString SiblingFile::pick(const QString &path, const QStringList &namesakes)
{
    if (namesakes.isEmpty())
        return QString();
    if (namesakes.first() == path)
        return path;
    return namesakes.size() == 1 ? namesakes.first() : QString();
}

QString SiblingFile::find(const QString &path)
{
    return pick(path, namesakes(path));
}

QString SiblingFile::resolve(const QString &path)
{
    const QString found = find(path);
    return found.isEmpty() ? path : found;
}

QString SiblingFile::beside(const QString &dataFilePath, const QString &ending)
{
    return resolve(besideName(dataFilePath, ending));
}
