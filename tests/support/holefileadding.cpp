/*
 * Runs the program's own HoleFileAdder on a project through a connection that lasts for one call.
 */
#include "support/holefileadding.h"

#include "database/databaseoperation.h"
#include "mainwindow/holefileadder.h"

int addHoleFilesToProject(const QString &project, const QStringList &files, QStringList *sideFilesLeftOut)
{
    DataBaseOperation adding;
    // On failure sideFilesLeftOut keeps whatever the caller had in it.
    if (!adding.openDataBase(project))
        return -1;
    adding.setCurrentHoleFile(project);
    adding.openDataTable(0, true);
    adding.openDataTable(1, true);
    // Declared after adding, whose address it takes, so it is destroyed first.
    HoleFileAdder adder(&adding);
    const int added = adder.addFiles(files, HoleFileAdder::Prompts());
    if (sideFilesLeftOut)
        *sideFilesLeftOut = adder.sideFilesLeftOut();
    adding.releaseTableModels();
    return added;
}
