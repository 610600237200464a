#pragma once

// MiscUtils: Access project import, defined in this folder; the shared areas are in datafiles/miscutils.h.

#include <QList>
#include <QSharedPointer>
#include <QString>

#include "datafiles/rockdescinfo.h"

class AccessTableSource;

namespace MiscUtils
{

// --- Access project import (database/miscutils_mdbimport.cpp) ---
// Reads the rock descriptions of one data file from an old project's Access database (the table named
// after the data file's base name, its points converted through the "<base>_CP" table) and appends them
// to out as new records. 0 done, -1 the database does not open, -2 no table of that name, -3 the table
// cannot be read, -4 the table is not a rock-description table; out is unchanged on failure.
int importRockDescFromMdb(QList<QSharedPointer<RockDescInfo>> &out, int imageWidth, const QString &dataFilePath,
                          const QString &dbPath);
// The same, reading through the given source (opened on dbPath and closed again).
int importRockDescFromMdb(AccessTableSource &db, QList<QSharedPointer<RockDescInfo>> &out, int imageWidth,
                          const QString &dataFilePath, const QString &dbPath);
// Turns an old point list ("depth,angle;..." in metres and degrees) into a point-list text in image
// pixels. Empty when the pixel-to-depth table is needed and cannot be read.
QString convertMdbCoordPos(AccessTableSource &db, const QString &dataFilePath, const QString &oldPos, int imageWidth,
                           int startPixel, int stopPixel);

} // namespace MiscUtils
