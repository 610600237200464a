#pragma once

// A synthetic image data file and its rows in a project database, as adding the file leaves them,
// without going through the add command. For tests and benchmarks of opening a file.

#include <QMap>
#include <QString>
#include <QtGlobal>

#include "datafiles/lynxheader.h"

class DataBaseOperation;

class DataFileFixture
{
public:
    // A stitching-engine header (pulse step 0.5 mm) with the given row width and start depth.
    static LYNXheader header(int width, int startCm);

    // rowCount rows; row n has encoder n * encoderStep and the attitude (inclination, roll,
    // azimuth) = (n % 7, n % 11, n % 360) tenths of a degree. Written in chunks, so a file of a
    // million rows needs little memory. The header's counts are filled in.
    static bool writeQsi(const QString &path, LYNXheader header, qint64 rowCount, int encoderStep);
    // The same rows under the header that stitching to the end of a recording with B-frames left before the
    // header was kept current: the one written after the first strip (headerRows rows, total pulses 0, the
    // data size and file length of those rows), never updated over the thousands of rows that followed.
    static bool writeStaleHeaderQsi(const QString &path, LYNXheader header, qint64 rowCount, int encoderStep,
                                    int headerRows = 30);

    // The pixel table of the database's current file (created anew) with one record per row of such a
    // file: row number, encoder, depth = start + encoder * pulse step / 1000 (m), the three angles, 0.
    static bool fillPixelTable(DataBaseOperation &db, const LYNXheader &header, qint64 rowCount, int encoderStep);
    // The same rows, each with the attitude of a straight hole: azimuth clockwise from north and inclination
    // below the horizontal (degrees), stored in the tenths a probe records (the inclination negative downward,
    // the azimuth half a turn back), so that the rows read back as that azimuth and minus that inclination.
    static bool fillStraightHolePixelTable(DataBaseOperation &db, const LYNXheader &header, qint64 rowCount,
                                           int encoderStep, double azimuth, double inclination);

    // The endings of the side files' names: as written here, or as the field software writes them (".GRD",
    // "-1.QSV", "-1.MP4"), or in any other case.
    struct SideFileEndings {
        QString grd = QStringLiteral(".grd");
        QString depth = QStringLiteral("-1.qsv");
        QString recording = QStringLiteral("-1.mp4");
        // Each ending in the letter case of the survey's own suffix where that is all upper or all lower case,
        // else with the case of its first letter (".Qsi" gives ".Grd", "-1.Qsv", "-1.Mp4").
        static SideFileEndings like(const QString &qsiPath);
    };
    // The side files a probe leaves beside such a file at qsiPath: its gamma log (base + ".grd": grSamples samples
    // 10 cm apart from the start depth, gamma 50 + n, temperature 20), its first depth file (base + "-1.qsv": frames
    // records, record n at encoder n * encoderStep) and that recording (base + "-1.mp4", a few stand-in bytes).
    static bool writeSideFiles(const QString &qsiPath, int width, int startCm, int encoderStep, int grSamples,
                               int frames);
    // The same, the names ending as given.
    static bool writeSideFiles(const QString &qsiPath, int width, int startCm, int encoderStep, int grSamples,
                               int frames, const SideFileEndings &endings);

    // Depth (m) of row n of such a file.
    static double rowDepth(const LYNXheader &header, qint64 n, int encoderStep);

    // The count a failing memory card writes into the last rows of a survey (and with them into its header's total).
    static constexpr qint32 kCardDamagedCount = 987654330;
    // The rows of writeQsi, the last damagedRows of them carrying kCardDamagedCount; with headerToo the header's total
    // pulses carries it as well, as the card wrote it.
    static bool writeCardDamagedQsi(const QString &path, LYNXheader header, qint64 rowCount, int encoderStep,
                                    int damagedRows, bool headerToo);
    // A gamma log beside qsiPath (base + ".grd") with one record per depth (mm) in the order given, gamma 100 plus its
    // place in the list (or the value gammaAt gives for that place), and the first depth file (base + "-1.qsv",
    // frames records) it is read with; both headers start at startCm.
    static bool writeGammaLog(const QString &qsiPath, int width, int startCm, const QVector<int> &depthsMm,
                              int frames = 10, const QMap<int, double> &gammaAt = {});
};
