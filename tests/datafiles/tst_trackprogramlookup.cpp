/*
 * Checks how the folder of the route program is worked out, from a bare list of programs up to the
 * XDG folders on disk. The lookup rules run on an in-memory source, the parsing of .desktop files
 * runs on temporary folders, and a last test sends both through MiscUtils, which keeps its result
 * in static state. Expected lists are compared in order, because order decides both which file
 * hides another and which match is kept.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "datafiles/desktopentrysource.h"
#include "datafiles/installedprogramsource.h"
#include "datafiles/miscutils.h"
#include "datafiles/trackprogramlookup.h"

namespace
{

// Rows go in through the public list and come out of entries() in the same order, which the "last
// match wins" case relies on.
class FakeSource : public InstalledProgramSource
{
public:
    QList<Entry> list;
    QList<Entry> entries() const override { return list; }
};

using Pairs = QList<QPair<QString, QString>>;

// Returns void because QVERIFY expands to a plain return. The file is flushed and closed when it
// goes out of scope, before a caller reads the folder.
void writeFile(const QString &path, const QString &text)
{
    // QFile::open does not create missing parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

} // namespace

// Lets the test table store Pairs in a QVariant. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Pairs)

class TestTrackProgramLookup : public QObject
{
    Q_OBJECT
private slots:
    void rules_data()
    {
        QTest::addColumn<Pairs>("entries");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("path");
        const QString name = QStringLiteral("走向仪整理程序");
        QTest::newRow("nothing installed") << Pairs{} << false << QString();
        // The second entry holds just the start of the wanted name, which is not enough to match.
        QTest::newRow("other programs only")
            << Pairs{{"Orbis Viewer", "C:/Kestrova/Viewer/"}, {"走向仪", "C:/x/"}} << false << QString();
        QTest::newRow("one match") << Pairs{{"Orbis Viewer", "C:/a/"}, {name, "C:/Kestrova/Route/"}} << true
                                   << "C:/Kestrova/Route/kestrova_orbis_route.exe";
        QTest::newRow("name inside a longer name")
            << Pairs{{"KESTROVA " + name + " V2.1", "D:/Route/"}} << true << "D:/Route/kestrova_orbis_route.exe";
        // The third name contains the wanted one as well, so C:/new/ replaces C:/old/.
        QTest::newRow("last match wins") << Pairs{{name, "C:/old/"}, {"Other", "C:/other/"}, {name + "2", "C:/new/"}}
                                         << true << "C:/new/kestrova_orbis_route.exe";
        // The later match would win by order, but its empty location leaves the earlier result in
        // place.
        QTest::newRow("match without location skipped")
            << Pairs{{name, "C:/first/"}, {name, ""}} << true << "C:/first/kestrova_orbis_route.exe";
        QTest::newRow("only match has no location") << Pairs{{name, ""}} << false << QString();
        // The display name must contain the wanted name; tested the other way round, an empty
        // string would match.
        QTest::newRow("empty display name") << Pairs{{"", "C:/Route/"}} << false << QString();
    }
    void rules()
    {
        QFETCH(Pairs, entries);
        QFETCH(bool, found);
        QFETCH(QString, path);
        FakeSource source;
        for (const auto &pair : entries)
            source.list.append({pair.first, pair.second});
        const TrackProgramLookup::Result result = TrackProgramLookup::find(source);
        QCOMPARE(result.found, found);
        // Compared for failed lookups too: the path must then be empty.
        QCOMPARE(result.path, path);
    }

    void desktopEntries()
    {
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("apps"));
        // Path takes precedence over Exec, so the location is /opt/route/ and not /usr/bin/. The
        // translated name is ignored and a closing slash is added.
        writeFile(apps + "/a-route.desktop", "[Desktop Entry]\nType=Application\nName=走向仪整理程序\n"
                                             "Name[en]=Route tool\nPath=/opt/route\nExec=/usr/bin/wine route.exe\n");
        // Spaces around the equals sign are dropped. The quotes keep the blank in the folder name,
        // and the location is the folder of the command, without %f.
        writeFile(apps + "/b-quoted.desktop", "# comment\n[Desktop Entry]\nType = Application\nName = Quoted\n"
                                              "Exec=\"/opt/my tools/bin/run\" %f\n");
        // A bare command names no folder: the entry stays in the list with an empty location.
        writeFile(apps + "/c-relative.desktop", "[Desktop Entry]\nType=Application\nName=Relative\nExec=gedit %U\n");
        writeFile(apps + "/d-hidden.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nPath=/x\n");
        writeFile(apps + "/e-link.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=http://example.org\n");
        // Keys of the later action group must not overwrite Name and Exec of the main group.
        writeFile(apps + "/f-action.desktop", "[Desktop Entry]\nType=Application\nName=Main\nExec=/opt/f/main\n"
                                              "[Desktop Action new]\nName=New window\nExec=/elsewhere/main\n");
        // The file holds \s, the escape for a space. Path already ends in a slash, which must not
        // be doubled.
        writeFile(apps + "/g-escaped.desktop", "[Desktop Entry]\nType=Application\nName=A\\sB\nPath=/opt/g/\n");
        writeFile(apps + "/notes.txt", "[Desktop Entry]\nType=Application\nName=Not an entry\nPath=/n\n");

        const QList<InstalledProgramSource::Entry> entries = DesktopEntrySource(QStringList{apps}).entries();
        QStringList seen;
        for (const auto &entry : entries)
            seen << entry.displayName + QLatin1Char('|') + entry.installLocation;
        QCOMPARE(seen, (QStringList{"走向仪整理程序|/opt/route/", "Quoted|/opt/my tools/bin/", "Relative|",
                                    "Main|/opt/f/", "A B|/opt/g/"}));
    }

    void desktopFolderPrecedence()
    {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home/applications"));
        const QString system = dir.filePath(QStringLiteral("system/applications"));
        // The same desktop file id in the user's folder hides the system one.
        writeFile(home + "/route.desktop",
                  "[Desktop Entry]\nType=Application\nName=走向仪整理程序\nPath=/home/u/route\n");
        writeFile(system + "/route.desktop",
                  "[Desktop Entry]\nType=Application\nName=走向仪整理程序\nPath=/usr/route\n");
        // A subfolder becomes part of the id with a dash, so vendor/tool.desktop and
        // vendor-tool.desktop are the same id and the user's file hides this one.
        writeFile(system + "/vendor/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nPath=/usr/tool\n");
        writeFile(home + "/vendor-tool.desktop", "[Desktop Entry]\nType=Application\nName=My tool\nPath=/home/tool\n");

        // Folders are given from highest to lowest precedence.
        const QList<InstalledProgramSource::Entry> entries = DesktopEntrySource(QStringList{home, system}).entries();
        QStringList seen;
        for (const auto &entry : entries)
            seen << entry.displayName + QLatin1Char('|') + entry.installLocation;
        QCOMPARE(seen, (QStringList{"走向仪整理程序|/home/u/route/", "My tool|/home/tool/"}));
    }

    void findTrackProgramReadsXdgFolders()
    {
        QTemporaryDir dir;
        // The environment belongs to the whole process, so the old values are kept to be put back
        // at the end.
        const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
        const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_DATA_DIRS", (dir.filePath(QStringLiteral("sys1")) + ':' + dir.filePath("sys2")).toUtf8());
        // The home folder comes first, then the others as listed, although none of them exists
        // yet.
        QCOMPARE(DesktopEntrySource::defaultApplicationFolders(),
                 (QStringList{dir.filePath("home/applications"), dir.filePath("sys1/applications"),
                              dir.filePath("sys2/applications")}));

        // Seeds a false earlier success, so the search below has to clear both the flag and the
        // path.
        MiscUtils::setTrackProgramFound(true);
        MiscUtils::setTrackProgramPath(QStringLiteral("stale"));
        MiscUtils::findTrackProgram();
        QVERIFY(!MiscUtils::isTrackProgramFound());
        QCOMPARE(MiscUtils::getTrackProgramPath(), QString());

        // Placed in the last folder, so the search must get past the missing ones. The folder of
        // start.sh is kept and the fixed program name replaces the script's.
        writeFile(dir.filePath("sys2/applications/route.desktop"),
                  "[Desktop Entry]\nType=Application\nName=走向仪整理程序\nExec=/opt/kestrova/route/start.sh\n");
        MiscUtils::findTrackProgram();
        QVERIFY(MiscUtils::isTrackProgramFound());
        QCOMPARE(MiscUtils::getTrackProgramPath(), QStringLiteral("/opt/kestrova/route/kestrova_orbis_route.exe"));

        qputenv("XDG_DATA_HOME", oldHome);
        qputenv("XDG_DATA_DIRS", oldDirs);
    }
};

QTEST_GUILESS_MAIN(TestTrackProgramLookup)
#include "tst_trackprogramlookup.moc"
