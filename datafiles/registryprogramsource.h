#pragma once

#include "datafiles/installedprogramsource.h"

// The uninstall entries of the Windows registry (HKEY_LOCAL_MACHINE). Gives no entries on other systems.
class RegistryProgramSource : public InstalledProgramSource
{
public:
    QList<Entry> entries() const override;
};
