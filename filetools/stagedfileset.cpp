#include "filetools/stagedfileset.h"

#include "datafiles/miscutils.h"
#include "datafiles/stagedfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace
{

// The hidden folder stands for a folder of this name beside the files; every file in it is the set's.
const char *const kStagingName = "orbis-outputs";

QRegularExpression everyFile()
{
    return QRegularExpression(QStringLiteral(".+"));
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QByteArray &path)
{
    struct stat info = {};
    return ::lstat(path.constData(), &info) == 0;
}

// Renames in one step, swapping the two where flags say so; false (errno set) where it cannot.
bool renameWith(const QByteArray &from, const QByteArray &to, unsigned flags)
{
#if defined(Q_OS_LINUX)
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags) == 0;
#else
    Q_UNUSED(from)
    Q_UNUSED(to)
    Q_UNUSED(flags)
    errno = EINVAL;
    return false;
#endif
}

bool flushFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

StagedFileSet::StagedFileSet(const QString &folder) : m_folder(QDir(folder).absolutePath()) {}

StagedFileSet::~StagedFileSet()
{
    if (m_staging.isEmpty())
        return;
    QDir(m_staging).removeRecursively();
    StagedFolder::releaseStaging(m_staging);
}

bool StagedFileSet::open(QString *why)
{
    const QString stands = QDir(m_folder).filePath(QLatin1String(kStagingName));
    // What a run killed here left (and no program holds) goes first.
    StagedFolder::removeLeftovers(stands, everyFile(), "StagedFileSet");
    QString reason;
    m_staging = StagedFolder::createStaging(stands, &reason, everyFile());
    if (m_staging.isEmpty()) {
        if (why)
            *why = reason;
        return false;
    }
    return true;
}

QString StagedFileSet::stage(const QString &target)
{
    if (m_staging.isEmpty())
        return QString();
    Entry e;
    e.staged = QDir(m_staging).filePath(QStringLiteral("out-%1").arg(m_entries.size()));
    e.target = QDir(m_folder).filePath(QFileInfo(target).fileName());
    m_entries.append(e);
    return e.staged;
}

QString StagedFileSet::scratch(const QString &name) const
{
    return m_staging.isEmpty() ? QString() : QDir(m_staging).filePath(QStringLiteral("work-") + name);
}

QVector<QString> StagedFileSet::targets() const
{
    QVector<QString> out;
    for (const Entry &e : m_entries)
        out << e.target;
    return out;
}

bool StagedFileSet::putInPlace(QString *why)
{
    enum Done { Swapped, Created, MovedAside };
    struct Step {
        int entry;
        Done done;
        QByteArray aside; // where the file it replaced waits, for MovedAside
    };
    QVector<Step> steps;
    auto undo = [&] {
        for (int i = steps.size() - 1; i >= 0; --i) {
            const Step &s = steps.at(i);
            const QByteArray staged = encoded(m_entries.at(s.entry).staged);
            const QByteArray target = encoded(m_entries.at(s.entry).target);
            bool ok = false;
            if (s.done == Swapped)
                ok = renameWith(staged, target, RENAME_EXCHANGE);
            else if (s.done == Created)
                ok = ::rename(target.constData(), staged.constData()) == 0;
            else
                ok = ::rename(s.aside.constData(), target.constData()) == 0;
            if (!ok)
                qWarning("StagedFileSet: 无法恢复原有的文件 ... %s, %s", target.constData(),
                         qUtf8Printable(systemReason()));
        }
    };
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        const QByteArray staged = encoded(e.staged);
        const QByteArray target = encoded(e.target);
        auto fail = [&](const QString &reason) {
            qWarning("StagedFileSet: 无法放入文件 ... %s, %s", target.constData(), qUtf8Printable(reason));
            undo();
            if (why)
                *why = QCoreApplication::translate("StagedFileSet", "无法写入文件 %1（%2）")
                           .arg(QDir::toNativeSeparators(e.target), reason);
            return false;
        };
        // Only a file is replaced: a folder, a named pipe or a link to nothing at the name stays as it is.
        struct stat replaced = {};
        const bool there = ::lstat(target.constData(), &replaced) == 0;
        if (there && (::stat(target.constData(), &replaced) != 0 || !S_ISREG(replaced.st_mode)))
            return fail(QCoreApplication::translate("StagedFileSet", "该名称不是普通文件"));
        // In place, a file has the mode of the file it replaces, or a plain create's.
        const mode_t mode = there ? replaced.st_mode & 0777 : mode_t(MiscUtils::plainFileMode());
        errno = 0;
        if (::chmod(staged.constData(), mode) != 0 || !flushFile(staged))
            return fail(systemReason());
        if (there) {
            if (renameWith(staged, target, RENAME_EXCHANGE)) {
                steps.append({i, Swapped, QByteArray()});
                continue;
            }
            // No swap on this file system: the earlier file waits in the hidden folder until the set is in place.
            const QByteArray aside = staged + ".before";
            if (::rename(target.constData(), aside.constData()) != 0)
                return fail(systemReason());
            if (::rename(staged.constData(), target.constData()) != 0) {
                const QString reason = systemReason();
                ::rename(aside.constData(), target.constData());
                return fail(reason);
            }
            steps.append({i, MovedAside, aside});
            continue;
        }
        if (!renameWith(staged, target, RENAME_NOREPLACE)) {
            if (errno == EEXIST || (errno != EINVAL && errno != ENOSYS))
                return fail(systemReason());
            // No such rename here: a plain one, the name being free a moment ago.
            if (exists(target) || ::rename(staged.constData(), target.constData()) != 0)
                return fail(exists(target) ? QCoreApplication::translate("StagedFileSet", "该名称已被占用")
                                           : systemReason());
        }
        steps.append({i, Created, QByteArray()});
    }
    // The names are durable once the folder is.
    const int dir = ::open(encoded(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    m_entries.clear();
    return true;
}
