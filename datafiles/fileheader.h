#pragma once

#include "datafiles/fileheaderext.h"
#include "datafiles/lynxheader.h"
#include "datafiles/trackfileheader.h"

#include <QtGlobal>

#include <cstddef>
#include <type_traits>

// The file-information record of the open data file (11,312 bytes, in memory). Its three header blocks
// are copied to and from files block by block. A new record is zero-filled: FileHeader h = {}.
struct FileHeader {
    // 48-byte prefix.
    qint32 nFileType; // reserved word; the main window sets the companion kind (5) on open
    quint8 blChanged; // a per-file setting changed since the companion file was saved
    // In memory only: what the survey's stations record of the hole's direction (HoleDirection::Recorded), kept
    // when they are read.
    quint8 nRowsDirection;
    quint8 reserved_6[2];
    double dCollarEastOffset; // trajectory collar corrections, m
    double dCollarNorthOffset;
    double dCollarElevationOffset;
    double dFinalDeviation; // end-of-hole deviation from the design line, m
    quint8 reserved_40[8];

    TrackFileHeader trackHeader; // trajectory file header (qsg kinds)
    LYNXheader lynxHeader;       // image data / depth / companion file header
    FileHeaderExt headerExt;     // per-file display and report settings
};

static_assert(sizeof(FileHeader) == 11312, "FileHeader is 11,312 bytes");
static_assert(offsetof(FileHeader, blChanged) == 4, "FileHeader prefix");
static_assert(offsetof(FileHeader, nRowsDirection) == 5, "FileHeader prefix");
static_assert(offsetof(FileHeader, dCollarEastOffset) == 8, "FileHeader prefix");
static_assert(offsetof(FileHeader, dFinalDeviation) == 32, "FileHeader prefix");
static_assert(offsetof(FileHeader, trackHeader) == 48, "FileHeader blocks");
static_assert(offsetof(FileHeader, lynxHeader) == 560, "FileHeader blocks");
static_assert(offsetof(FileHeader, headerExt) == 1072, "FileHeader blocks");
// The companion file is the LYNXheader followed by the extension block.
static_assert(sizeof(LYNXheader) + sizeof(FileHeaderExt) == 10752, "companion layout is 10,752 bytes");
static_assert(std::is_trivially_copyable<FileHeader>::value, "FileHeader is copied as bytes");
