#pragma once

#include <QList>
#include <QString>

// A list of installed programs as the system describes them: what the user sees as the program's
// name and the folder it was installed into. The Windows registry's uninstall entries and the
// desktop entries of Linux both come down to this.
class InstalledProgramSource
{
public:
    struct Entry {
        QString displayName;
        QString installLocation;
    };

    virtual ~InstalledProgramSource() = default;
    // Entries in the order the system lists them.
    virtual QList<Entry> entries() const = 0;
};
