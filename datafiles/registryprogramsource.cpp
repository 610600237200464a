/*
 * Turns each subkey of the uninstall key into one entry; a subkey lacking either value is still
 * listed, with an empty string in its place.
 */
#include "datafiles/registryprogramsource.h"

#include <QSettings>

QList<InstalledProgramSource::Entry> RegistryProgramSource::entries() const
{
    QList<Entry> result;
#ifdef Q_OS_WIN
    QSettings uninstall(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"),
                        QSettings::NativeFormat);
    const QStringList keys = uninstall.childGroups();
    for (const QString &key : keys) {
        uninstall.beginGroup(key);
        Entry entry;
        entry.displayName = uninstall.value(QStringLiteral("DisplayName")).toString();
        entry.installLocation = uninstall.value(QStringLiteral("InstallLocation")).toString();
        // Back to the uninstall key, or the next beginGroup() would nest under this one.
        uninstall.endGroup();
        result.append(entry);
    }
#endif
    return result;
}
