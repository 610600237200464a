// Desktop entries (".desktop" files) of the application folders, read for the installed-program lookup:
// any user or package can put one there.

#include "fuzz/fuzzsupport.h"

#include "datafiles/desktopentrysource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::clearWorkDir();
    const QString path = FuzzSupport::writeInput(QStringLiteral("program.desktop"), data, size);
    InstalledProgramSource::Entry entry;
    DesktopEntrySource::readEntry(path, entry);
    // The folder scan as the lookup runs it, over the same file.
    DesktopEntrySource source(QStringList{FuzzSupport::workDir().path()});
    source.entries();
    return 0;
}
