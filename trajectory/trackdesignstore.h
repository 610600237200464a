#pragma once

#include <QString>

#include "datafiles/fileheader.h"

// The trajectory design (inclination and azimuth) and the other trajectory parameters the user entered for an
// image data file, kept in the extension block of the file's companion (qsx), so that they outlive the open file
// and reach every export.
class TrackDesignStore
{
public:
    struct Design {
        double inclination = 90.0; // degrees below the horizontal plane (90: straight down)
        double azimuth = 0.0;      // degrees
    };
    // Everything else the parameter dialog edits, with the defaults of a fresh trajectory header.
    struct Parameters {
        double collarEast = 0.0;      // m
        double collarNorth = 0.0;     // m
        double collarElevation = 0.0; // m
        double allowedUpDown = 1.0;   // m
        double allowedLeftRight = 1.0;
        double allowedFinal = 1.0;
        double pitchAmend = 0.0;   // degrees
        double headingAmend = 0.0; // degrees
        qint16 declination = 0;    // degrees, as the image header holds it
    };

    // The design a block holds; false (and design untouched) when the block holds none. A design stored by
    // earlier versions gave the inclination above the horizontal and is turned into today's sense, so it
    // points where it always pointed; only their untouched default (90 / 0, which every accepted parameter
    // dialog stored and which pointed straight up from a hole logged going down) is read as today's default.
    static bool read(const FileHeaderExt &ext, Design &design);
    static void write(FileHeaderExt &ext, const Design &design);
    // The parameters a block holds; false (and params untouched, one log line) when it holds none or holds
    // values no hole has (not finite, coordinates past a million kilometres, angles past a turn).
    static bool readParameters(const FileHeaderExt &ext, Parameters &params);
    static void writeParameters(FileHeaderExt &ext, const Parameters &params);
    // The parameters as the record holds them: its trajectory header (collar offsets folded in) and its image
    // header's declination.
    static Parameters parametersOf(const FileHeader &record);
    // Puts them into a trajectory header; the declination is the caller's, as it belongs to the image header.
    static void apply(const Parameters &params, TrackFileHeader &track);

    // The companion file of an image data file: its folder, its base name (up to the first dot) and ".qsx", as
    // CompanionFile finds it.
    static QString companionPath(const QString &imagePath);
    // The trajectory part of the extension block stored in the companion of imagePath, over the same part of
    // ext (the rest of ext stays); false when there is no companion of the right size.
    static bool readFromCompanion(const QString &imagePath, FileHeaderExt &ext);
};
