#pragma once

#include <QString>

// The folder a file picker opens on: the folder a setting remembers while it still exists, else a
// fallback folder that is stored in the setting at once, so the next picker starts there too.
class StartFolder
{
public:
    using Getter = QString (*)();
    using Setter = void (*)(const QString &);

    // The remembered folder, or the fallback (logged with "此目录不存在 strPath ... %s" and stored).
    static QString resolve(Getter getter, Setter setter);
    // The same with the remembered value already read.
    static QString resolve(const QString &remembered, Setter setter);

    // The desktop folder, or the home folder where there is no desktop folder (common on Linux), so
    // that a picker never opens on a missing folder and the setting is not rewritten at every opening.
    static QString fallbackFolder();
};
