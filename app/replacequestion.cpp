#include "app/replacequestion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace ReplaceQuestion
{

QString listText(const QStringList &paths)
{
    QStringList shown;
    if (paths.size() <= kNamedFiles) {
        for (const QString &p : paths)
            shown << QDir::toNativeSeparators(p);
        return shown.join(QLatin1Char('\n'));
    }
    // Many files: their folder once where they share one, so that each line is short enough not to wrap, then the
    // first names and the count.
    const QString folder = QFileInfo(paths.first()).absolutePath();
    bool oneFolder = true;
    for (const QString &p : paths)
        oneFolder = oneFolder && QFileInfo(p).absolutePath() == folder;
    if (oneFolder)
        shown
            << QCoreApplication::translate("ReplaceQuestion", "文件夹 %1 中的：").arg(QDir::toNativeSeparators(folder));
    for (int i = 0; i < kNamedFiles; ++i)
        shown << (oneFolder ? QFileInfo(paths.at(i)).fileName() : QDir::toNativeSeparators(paths.at(i)));
    shown << QCoreApplication::translate("ReplaceQuestion", "……等共 %1 个文件").arg(paths.size());
    return shown.join(QLatin1Char('\n'));
}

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
    return confirmText(parent, title, text.arg(listText(paths)));
}

bool confirmText(QWidget *parent, const QString &title, const QString &text)
{
    // As the save dialog asks: a warning with 是 and 否, 否 the default and the answer to Esc.
    return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QString replacedText(const QStringList &paths)
{
    return paths.isEmpty() ? QString()
                           : QCoreApplication::translate("ReplaceQuestion", "已替换原有文件：%1").arg(listText(paths));
}

QString deletedText(const QStringList &paths)
{
    return paths.isEmpty() ? QString()
                           : QCoreApplication::translate("ReplaceQuestion", "已删除原有文件：%1").arg(listText(paths));
}

} // namespace ReplaceQuestion
