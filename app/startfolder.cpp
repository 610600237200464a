/*
 * Reads the remembered folder in one overload, checks it in the other and hands any replacement
 * back through the setter.
 */
#include "app/startfolder.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

QString StartFolder::resolve(Getter getter, Setter setter)
{
    return resolve(getter ? getter() : QString(), setter);
}

QString StartFolder::resolve(const QString &remembered, Setter setter)
{
    // QDir takes an empty path as the current directory, which exists, so emptiness is tested
    // separately.
    if (!remembered.isEmpty() && QDir(remembered).exists())
        return remembered;
    qDebug("此目录不存在 strPath ... %s", qUtf8Printable(remembered));
    const QString folder = fallbackFolder();
    if (setter)
        setter(folder);
    return folder;
}

QString StartFolder::fallbackFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir(desktop).exists())
        return desktop;
    return QDir::homePath();
}
