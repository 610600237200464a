#include "app/replacequestion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace
{

QString nativeList(const QStringList &paths)
{
    QStringList shown;
    for (const QString &p : paths)
        shown << QDir::toNativeSeparators(p);
    return shown.join(QLatin1Char('\n'));
}

} // namespace

namespace ReplaceQuestion
{

QStringList existing(const QStringList &paths)
{
    QStringList found;
    for (const QString &p : paths) {
        const QFileInfo info(p);
        if (!p.isEmpty() && (info.isSymLink() || (info.exists() && !info.isDir())))
            found << p;
    }
    return found;
}

bool confirm(QWidget *parent, const QString &title, const QStringList &paths)
{
    if (paths.isEmpty())
        return true;
    const QString text = paths.size() == 1
                             ? QCoreApplication::translate("ReplaceQuestion", "%1 已存在。\n您想要替换它吗？")
                             : QCoreApplication::translate("ReplaceQuestion", "%1\n已存在。\n您想要替换它们吗？");
    return confirmText(parent, title, text.arg(nativeList(paths)));
}

bool confirmText(QWidget *parent, const QString &title, const QString &text)
{
    // As the save dialog asks: a warning with 是 and 否, 否 the default and the answer to Esc.
    return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QString replacedText(const QStringList &paths)
{
    return paths.isEmpty()
               ? QString()
               : QCoreApplication::translate("ReplaceQuestion", "已替换原有文件：%1").arg(nativeList(paths));
}

} // namespace ReplaceQuestion
