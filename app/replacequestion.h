#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The question a job asks before it writes over a file of the user's, in the save dialog's own words and answers
// (as 新建数据库 and the Word report ask through their save dialogs): "是" and "否", 否 the default, so that Return
// and Esc keep the file.
namespace ReplaceQuestion
{

// Those of paths at which a file stands that a write would replace (a file, or a link); folders and names that are
// free are left out.
QStringList existing(const QStringList &paths);

// The files a question or an end's words name: one a line, at most kNamedFiles of them (by their names under their
// folder, named once, where they share one), then how many there are in all, so that a question over thousands of
// files stays on the screen with its buttons in view.
constexpr int kNamedFiles = 10;
QString listText(const QStringList &paths);

// "<the files, one a line> 已存在。\n您想要替换它吗？" under title; true only for 是. With no paths, true at once.
bool confirm(QWidget *parent, const QString &title, const QStringList &paths);

// The same question with the caller's words for what is there (a set of files, templates); true only for 是.
bool confirmText(QWidget *parent, const QString &title, const QString &text);

// The end's words for the files a job replaced: "已替换原有文件：<paths>"; empty when it replaced none.
QString replacedText(const QStringList &paths);
// The end's words for the files a job deleted (those of an earlier set its new one has none of): "已删除原有文件：
// <paths>"; empty when it deleted none.
QString deletedText(const QStringList &paths);

} // namespace ReplaceQuestion
