#pragma once

#include <QString>
#include <QStringList>

// Adds data files to a project the way the add command stores them: the project opened with both of its
// tables, every question answered with the defaults. The number of files added; -1 when the project does
// not open. sideFilesLeftOut, when given, gets the side files the add names as not read ("path：reason").
int addHoleFilesToProject(const QString &project, const QStringList &files, QStringList *sideFilesLeftOut = nullptr);
