#include "datafiles/siblingfile.h"

#include "datafiles/regularfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <dirent.h>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("SiblingFile", text);
}

// Whether this user may read the folder's names. Asked of the folder itself: the permission bits alone do not
// tell (a shared folder, an access list), and the listing below cannot tell an empty folder from a closed one. A
// folder that is not there is listed as empty: nothing in it to miss.
bool canList(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return errno == ENOENT || errno == ENOTDIR;
    ::closedir(dir);
    return true;
}

} // namespace

QString SiblingFile::besideName(const QString &dataFilePath, const QString &ending)
{
    const QFileInfo info(dataFilePath);
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + ending;
}

QStringList SiblingFile::caseVariants(const QString &fileName)
{
    QStringList out{fileName};
    const auto add = [&out](const QString &name) {
        if (!name.isEmpty() && !out.contains(name))
            out << name;
    };
    add(fileName.toUpper());
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot + 1 < fileName.size()) {
        const QString stem = fileName.left(dot + 1);
        const QString suffix = fileName.mid(dot + 1);
        add(stem + suffix.toUpper());
        add(stem + suffix.toLower());
        add(stem + suffix.left(1).toUpper() + suffix.mid(1).toLower());
    }
    add(fileName.toLower());
    return out;
}

QString SiblingFile::notListedText(const QStringList &names)
{
    return tr("无法列出该文件夹中的文件（没有读取权限），只能按常见的字母大小写查找，未找到 %1；"
              "其他大小写的同名文件无法找到")
        .arg(names.join(tr("、")));
}

SiblingFile::Lookup SiblingFile::lookUp(const QString &path)
{
    Lookup out;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty())
        return out;
    // The names found keep the folder as the caller spelled it.
    const QString prefix = path.left(path.size() - name.size());
    QStringList others; // of another case than path's own
    bool own = false;
    const auto take = [&](const QString &entry, const RegularFile::Entry &what) {
        if (what.kind == RegularFile::Missing)
            return;
        if (what.kind != RegularFile::Regular) {
            // Never opened: a named pipe would keep the reader waiting for a writer.
            qWarning("SiblingFile: 同名的不是普通文件, 不读取 ... %s, %d", qUtf8Printable(prefix + entry),
                     int(what.kind));
            out.notFiles << prefix + entry + tr("：") + RegularFile::notReadText(what) + tr("，未读入");
        } else if (entry == name) {
            own = true;
        } else {
            others << prefix + entry;
        }
    };
    const QString folder = info.absolutePath();
    if (canList(folder)) {
        // Hidden entries too: Windows opens them by name all the same. Pipes, links to nothing and the like as well,
        // so that they are said rather than passed over.
        QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QString entry = it.fileName();
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                take(entry, RegularFile::inspect(folder + QLatin1Char('/') + entry));
        }
    } else {
        // Entered but not listed (mode 711 or 311, files given by name): the names the field software and Windows
        // copies give are asked for one by one. On a folder that ignores case (a Windows share) several of them are
        // one file: that file is taken once, under the first name that reached it.
        out.listed = false;
        qDebug("SiblingFile: 目录无法列出, 按常见大小写查找 ... %s", qUtf8Printable(path));
        QSet<QPair<quint64, quint64>> seen;
        for (const QString &variant : caseVariants(name)) {
            const RegularFile::Entry what = RegularFile::inspect(folder + QLatin1Char('/') + variant);
            if (what.kind == RegularFile::Missing)
                continue;
            const QPair<quint64, quint64> id(what.device, what.inode);
            if (seen.contains(id))
                continue;
            seen.insert(id);
            take(variant, what);
        }
    }
    std::sort(others.begin(), others.end());
    std::sort(out.notFiles.begin(), out.notFiles.end());
    out.files = others;
    if (own)
        out.files.prepend(path);
    return out;
}

QStringList SiblingFile::namesakes(const QString &path)
{
    return lookUp(path).files;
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
