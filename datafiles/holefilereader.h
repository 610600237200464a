#pragma once

#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "datafiles/grdatafilerecord.h"
#include "datafiles/lynxheader.h"

class DepthFileLayout;

// Reads what the add command stores of an image data file and its side files: the header check, the
// side-file check, the row tails of the image data file, the gamma records and the depth records.
// Plain file reading, no database and no window.
class HoleFileReader
{
public:
    // The pixel table's columns, one entry per image row.
    struct PixelRows {
        QVector<int> pixels;    // row number from 0
        QVector<int> encoders;  // encoder count of the row
        QVector<double> depths; // m
        QVector<int> anglesP;   // trailer angles, tenths of a degree
        QVector<int> anglesR;
        QVector<int> anglesH;
        QVector<int> offsets; // always 0
        // The first row whose count breaks from the row before it as the detailed check judges a forward survey (a
        // jump of more than 24,999 counts or a drop of 2,000 or more, from the second row on), or -1.
        qint64 rowOutOfOrder = -1;
        void clear();
        int size() const { return pixels.size(); }
    };

    // The depth-record table's columns, one entry per depth-file record.
    struct DepthRecords {
        QVector<int> dataIdx; // record index + the index offset of its file
        QVector<int> encoders;
        QVector<double> depths;  // m
        QVector<double> anglesP; // degrees
        QVector<double> anglesR;
        QVector<double> anglesH;
        QVector<int> fileIdx; // depth-file number, 1 for "-1"
        void clear();
        void truncate(int count);
        int size() const { return dataIdx.size(); }
    };

    // Depth of the recording: pulse step p (mm), start depth s (m), sign g (-1 for a backward file).
    struct DepthScale {
        double pulseStep = 0.0;
        double startDepth = 0.0;
        int sign = 1;
    };

    enum FileCheck { FileOk = 0, HeaderUnreadable = 1, NotImageFile = 2, BadRowData = 3 };

    // 0 usable; 1 the 512-byte header cannot be read; 2 the version text lacks "qsi" (any case);
    // 3 the row width is 6 words or less (no pixels) or too wide for a row record, the file holds no
    // whole row, or the data is not a whole number of rows.
    static int isFileCorrect(const QString &path);
    // The same check, handing back the header bytes read (zero-filled past what could be read); the
    // file tools use it as their quick check.
    static int isFileCorrect(const QString &path, LYNXheader *header);
    // The row, counted from 1, inside which an image data file ends (what a copy cut short leaves): the
    // header reads as an image data file's with a width that holds pixels, and the data after the header is
    // not a whole number of rows. 0 otherwise.
    static qint64 rowCutInside(const QString &path);
    // A file live stitching wrote before it wrote its own version text: named ".qsi", the depth file's
    // version text ("qsv ..."), and a header and rows that are otherwise a sound stitched image data
    // file. isFileCorrect takes it as an image data file.
    static bool isOlderStitchedFile(const QString &path, const LYNXheader &header, qint64 fileSize);
    // A side file's header: what its start depth and diameter are read from.
    static constexpr qint64 kSideHeaderBytes = 512;
    // The gamma log and the first depth file beside an image data file, each found in any letter case of its
    // name (SiblingFile), and whether they may be read together.
    struct SideFiles {
        QString grd;        // base + ".grd" as found; empty: none, or several differing only by case
        QString firstDepth; // base + "-1.qsv" likewise
        // Every file of those names in any letter case, the one found first.
        QStringList grdNamesakes;
        QStringList depthNamesakes;
        // Entries of those names that are no regular file (a folder, a named pipe, a link to nothing): never opened,
        // each "path：reason".
        QStringList grdNotFiles;
        QStringList depthNotFiles;
        // False: the folder could not be listed, and the names were looked for in the cases the field writes only.
        bool folderListed = true;
        // Found, but not to be opened for reading (a file of another user in a shared folder): never compared.
        bool grdUnreadable = false;
        bool depthUnreadable = false;
        // The bytes of each header read (-1 before any read); fewer than a header's: an interrupted copy, never
        // compared.
        qint64 grdHeaderBytes = -1;
        qint64 depthHeaderBytes = -1;
        bool grdCutShort() const { return grdHeaderBytes >= 0 && grdHeaderBytes < kSideHeaderBytes; }
        bool depthCutShort() const { return depthHeaderBytes >= 0 && depthHeaderBytes < kSideHeaderBytes; }
        // Of the two headers, read when both files were found, opened and held a whole header.
        int grdStartCm = 0;
        int depthStartCm = 0;
        int grdDiameter = 0;
        int depthDiameter = 0;
        // Both found and opened, and their start depths and hole diameters equal.
        bool agree = false;
    };
    static SideFiles sideFiles(const QString &path);
    // The gamma file (base + ".grd") and the first depth file (base + "-1.qsv") both exist (in any letter
    // case of their names) and agree in start depth and hole diameter.
    static bool isGrDataFileExist(const QString &path);

    // The side file of an image data file as found in any letter case of its name: folder + "/" + base name
    // (up to the first dot) + ending, or that name itself when none is found.
    static QString sideFilePath(const QString &dataFilePath, const QString &ending);

    static DepthScale depthScale(const LYNXheader &header);

    // Every whole row's number, encoder count, depth and trailer angles; runs of equal encoder counts
    // are spread and the depths recomputed. A trailing partial row is left out. False when the file
    // cannot be read or its width holds no pixels.
    static bool readPixelRows(const QString &path, PixelRows &out);

    // The 52-byte records after the 512-byte header; the second gamma channel is zeroed when the
    // header lacks "GRDATAVer". A trailing partial record is left out.
    static bool readGrdRecords(const QString &path, QList<QSharedPointer<GrDataFileRecord>> &out);
    // The largest depth step (mm) between two consecutive gamma records of one logging run beside the
    // image data file with this header: its whole depth range, and never less than kMinGrdJumpLimitMm.
    static qint64 grdJumpLimitMm(const LYNXheader &imageHeader);
    static constexpr qint64 kMinGrdJumpLimitMm = 100000;
    // A step beyond limitMm between consecutive records is one no logging run makes: the records are cut
    // there into runs and only the longest run (the first of equals) is kept, the others refused with a
    // log line each, so that the resampling's memory follows the logged interval. Returns the number of
    // records refused.
    static int refuseGrdJumps(QList<QSharedPointer<GrDataFileRecord>> &records, qint64 limitMm);
    // The depths (mm, shallowest and deepest) a gamma log beside the image data file with this header can
    // hold: the image's depth range (its start depth and its whole travel either way), widened by
    // kMinGrdJumpLimitMm on both sides. A header without a usable depth scale gives the range around 0.
    static QPair<qint64, qint64> grdDepthRangeMm(const LYNXheader &imageHeader);
    // Records outside rangeMm lie where the image's hole is not: refused with one log line, so that the
    // resampling's grid (which runs from 0 to the deepest record) cannot be made long by a record alone.
    // Returns the number of records refused.
    static int refuseGrdOutsideRange(QList<QSharedPointer<GrDataFileRecord>> &records, QPair<qint64, qint64> rangeMm);

    // Records whose gamma, second gamma or temperature is no number (NaN or an infinity; the second channel only where
    // the log has one) hold no measurement: refused with one log line, so that the resampling spans them from their
    // neighbours instead of drawing a trough to 0. Takes the records as read, in file order, and returns the numbers
    // (from 1) of those refused.
    static QVector<int> refuseGrdNonNumbers(QList<QSharedPointer<GrDataFileRecord>> &records);

    // What ordering a gamma log by depth did to it (orderGrdRecords).
    struct GrdOrder {
        int reordered = 0;      // records that came after a deeper one (a log recorded on the way up)
        int repeated = 0;       // records left out for a depth an earlier record already holds
        int aboveSurface = 0;   // records left out for a depth above the surface (below 0 mm)
        qint32 aboveFromMm = 0; // the shallowest and deepest of those
        qint32 aboveToMm = 0;
    };
    // Puts the records in depth order, so that a log recorded upward (or in passes) keeps every depth it logged and
    // sample k of the stored log lies k mm deep: each depth once, the record logged first at it kept. Records above
    // the surface lie in no hole and no view reaches them: they are left out. Logs each kind of change once.
    static GrdOrder orderGrdRecords(QList<QSharedPointer<GrDataFileRecord>> &records);

    // Whether every whole row of the image data file at path carries one and the same count (a single row, or an
    // encoder that never counted): rows of no depth length, which no view can draw. rows and count, when given, get
    // the number of whole rows and that count. Reads rows only until one differs from the first. False for a file
    // whose rows cannot be read.
    static bool rowsShareOneCount(const QString &path, qint64 *rows = nullptr, qint32 *count = nullptr);

    // The records of one depth file after its header, passing over the first one, appended to out
    // (which the caller empties): index + indexOffset, encoder, depth s + g x e x p / 1000 with the
    // image data file's scale, the three angles and fileNumber. The records' layout is DepthFileLayout's:
    // of a file of the old 40-byte layout each record's first 36 bytes are read. False, with nothing
    // appended, when the file is not a whole number of records in that layout (cut short, or records of
    // another layout than its version text names), or cannot be read; layoutFound, when given, gets what
    // the layout check found (a record size of 0 when the header could not be read).
    static bool readDepthFile(const QString &path, int fileNumber, int indexOffset, const DepthScale &scale,
                              DepthRecords &out, DepthFileLayout *layoutFound = nullptr);
};
