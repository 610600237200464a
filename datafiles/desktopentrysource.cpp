/*
 * Turns the desktop entry files found below a list of application folders into program entries
 * with a display name and an install folder. The folder list is set when the object is built,
 * either given by the caller or taken from the XDG variables, and stands in order of precedence.
 * entries() walks it from the first folder on, passes over files whose id was met before, and lets
 * readEntry() parse the others. The lists found per folder are then joined in reverse order.
 */
#include "datafiles/desktopentrysource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

namespace
{

// Desktop entry values escape \s, \n, \t, \r and \\.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept. Elsewhere it is dropped
        // and the next character decides: a\sb becomes "a b", while one the switch does not list
        // stands for itself, as \; gives a semicolon.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        switch (n.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            out += n;
            break;
        }
    }
    return out;
}

// The program of an Exec line: its first argument, which may be quoted.
QString execProgram(const QString &exec)
{
    const QString line = exec.trimmed();
    if (line.isEmpty())
        return QString();
    // Without quotes the program ends at the first space: /opt/app/run %U gives /opt/app/run.
    if (line.at(0) != QLatin1Char('"'))
        return line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    QString program;
    for (int i = 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A backslash hands over the next character as it is, so an escaped quote does not end the
        // program. This comes on top of unescapeValue(), which readEntry() has already run over
        // the whole value.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            program += line.at(++i);
        } else if (c == QLatin1Char('"')) {
            return program;
        } else {
            program += c;
        }
    }
    return QString(); // unterminated quote
}

QString withTrailingSlash(const QString &folder)
{
    // An empty folder stays empty; a slash added to it would name the root folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

DesktopEntrySource::DesktopEntrySource() : m_folders(defaultApplicationFolders()) {}

DesktopEntrySource::DesktopEntrySource(const QStringList &applicationFolders) : m_folders(applicationFolders) {}

QStringList DesktopEntrySource::defaultApplicationFolders()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset.
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");

    QStringList folders{dataHome + QStringLiteral("/applications")};
    // Empty parts are dropped, since each would add "/applications" at the root.
    const QStringList dirs = dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &dir : dirs)
        folders.append(dir + QStringLiteral("/applications"));
    return folders;
}

QList<InstalledProgramSource::Entry> DesktopEntrySource::entries() const
{
    // A desktop file id (its path below the folder, '/' read as '-') found in a folder of higher
    // precedence hides the same id in later folders.
    QSet<QString> seenIds;
    QList<QList<Entry>> perFolder;
    for (const QString &folder : m_folders) {
        QList<Entry> found;
        QDir root(folder);
        if (!root.exists()) {
            perFolder.append(found);
            continue;
        }
        QStringList files;
        QDirIterator it(folder, QStringList{QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        // The iterator promises no order, so sorting makes the result repeatable. It also settles
        // which of two files with one id wins: a-b.desktop sorts before a/b.desktop.
        files.sort();
        for (const QString &file : files) {
            const QString id = root.relativeFilePath(file).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seenIds.contains(id))
                continue;
            // The id is noted before the file is read, so an entry that readEntry() turns down,
            // such as one with Hidden=true, still hides that id in later folders.
            seenIds.insert(id);
            Entry entry;
            if (readEntry(file, entry))
                found.append(entry);
        }
        perFolder.append(found);
    }
    QList<Entry> result;
    for (int i = perFolder.size() - 1; i >= 0; --i)
        result.append(perFolder.at(i));
    return result;
}

bool DesktopEntrySource::readEntry(const QString &fileName, Entry &entry)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");

    bool inMainGroup = false;
    QString type, name, path, exec, hidden;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as those of actions, can have Name and Exec keys of their own,
            // which would overwrite the program's.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        // Keys are compared whole, so a localised Name[de] is not taken for Name. Of a key given
        // twice the last value stays.
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Name"))
            name = value;
        else if (key == QLatin1String("Path"))
            path = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Hidden"))
            hidden = value;
    }
    if (type != QLatin1String("Application") || hidden == QLatin1String("true"))
        return false;

    entry.displayName = name;
    if (!path.isEmpty()) {
        entry.installLocation = withTrailingSlash(path);
    } else {
        // /opt/app/bin/run gives /opt/app/bin/, while a bare program name says nothing about its
        // folder and leaves the location empty.
        const QString program = execProgram(exec);
        entry.installLocation =
            QFileInfo(program).isAbsolute() ? withTrailingSlash(QFileInfo(program).absolutePath()) : QString();
    }
    return true;
}
