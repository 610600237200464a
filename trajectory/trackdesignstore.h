#pragma once

#include <QString>

#include "datafiles/fileheaderext.h"

// The trajectory design (inclination and azimuth) the user entered for an image data file, kept in the
// extension block of the file's companion (qsx), so that it outlives the open file and reaches every export.
class TrackDesignStore
{
public:
    struct Design {
        double inclination = 90.0; // degrees below the horizontal plane (90: straight down)
        double azimuth = 0.0;      // degrees
    };

    // The design a block holds; false (and design untouched) when the block holds none. A design stored by
    // earlier versions gave the inclination above the horizontal and is turned into today's sense, so it
    // points where it always pointed; only their untouched default (90 / 0, which every accepted parameter
    // dialog stored and which pointed straight up from a hole logged going down) is read as today's default.
    static bool read(const FileHeaderExt &ext, Design &design);
    static void write(FileHeaderExt &ext, const Design &design);

    // The companion file of an image data file: its folder, its base name (up to the first dot) and ".qsx".
    static QString companionPath(const QString &imagePath);
    // The design stored in the companion of imagePath; false when there is no companion or it holds none.
    static bool readFromCompanion(const QString &imagePath, Design &design);
    // Writes the design into the companion of imagePath, leaving every other byte of it as it is. False when
    // the companion is missing, of another size, or cannot be written.
    static bool writeToCompanion(const QString &imagePath, const Design &design);
};
