/*
 * Looks for the trajectory program by display name in a list of installed programs and builds its
 * executable's path, with the platform choosing the list in findInstalled().
 */
#include "datafiles/trackprogramlookup.h"

#include "datafiles/desktopentrysource.h"
#include "datafiles/installedprogramsource.h"
#include "datafiles/registryprogramsource.h"

QString TrackProgramLookup::programDisplayName()
{
    return QStringLiteral("走向仪整理程序");
}

QString TrackProgramLookup::programFileName()
{
    return QStringLiteral("kestrova_orbis_route.exe");
}

TrackProgramLookup::Result TrackProgramLookup::find(const InstalledProgramSource &source)
{
    Result result;
    const QList<InstalledProgramSource::Entry> entries = source.entries();
    for (const InstalledProgramSource::Entry &entry : entries) {
        // Without a location the path would shrink to a bare file name.
        if (entry.displayName.isEmpty() || entry.installLocation.isEmpty())
            continue;
        // A substring test, so extra text around the name in an entry still matches.
        if (!entry.displayName.contains(programDisplayName(), Qt::CaseInsensitive))
            continue;
        // The install location ends with a separator, so the file name is appended directly.
        result.found = true;
        // Only composed; the disk is not checked here.
        result.path = entry.installLocation + programFileName();
    }
    return result;
}

TrackProgramLookup::Result TrackProgramLookup::findInstalled()
{
#ifdef Q_OS_WIN
    return find(RegistryProgramSource());
#else
    return find(DesktopEntrySource());
#endif
}
