#include "datafiles/siblingfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("SiblingFile", text);
}

// Whether this user may read the folder's names. Asked of the folder itself: the permission bits alone do not
// tell (a shared folder, an access list), and the listing below cannot tell an empty folder from a closed one.
bool canList(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

} // namespace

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
    if (!canList(info.absolutePath())) {
        // Entered but not listed (mode 711, files given by name): the exact name still opens.
        qDebug("SiblingFile: 目录无法列出, 只按原名查找 ... %s", qUtf8Printable(path));
        return info.isFile() ? QStringList{path} : QStringList{};
    }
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

QStringList SiblingFile::unreadNamesakes(const QStringList &namesakes, const QString &picked)
{
    QStringList out;
    for (const QString &name : namesakes) {
        if (name == picked)
            continue;
        out << name + tr("：") +
                   (picked.isEmpty() ? tr("有多个仅字母大小写不同的同名文件，无法确定读取哪一个")
                                     : tr("与 %1 仅字母大小写不同，只取 %1").arg(QFileInfo(picked).fileName()));
    }
    return out;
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
