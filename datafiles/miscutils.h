#pragma once

// Static helpers used all over the program. One declaration, grouped by area; each area is
// defined in its own source file (miscutils_<area>.cpp) in the folder that owns it.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QPoint>
#include <QPointF>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <functional>

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"

struct GrDataFileRecord;
struct ImageRowInfo;

class MiscUtils
{
public:
    // --- header access and file copies (datafiles/miscutils_header.cpp) ---
    // Start depth (cm) and pulse step (mm) of an image data file header, stored in split form.
    static int getQsiFileBeginDepth(const FileHeader *header);
    // Stores a start depth by the split rule; returns the value stored in begin_depth_add.
    static int setQsiFileBeginDepth(FileHeader *header, int centimetres);
    static int getHeaderBeginDepth(const LYNXheader *header);
    static int setHeaderBeginDepth(LYNXheader *header, int centimetres);
    static double getQsiFilePulseStep(const FileHeader *header); // logs pulse_step_add on every call
    static double getHeaderPulseStep(const LYNXheader *header);
    // units: 1/100000 mm into pulse_step_add; pulse_step becomes 0.
    static void setQsiFilePulseStep(FileHeader *header, int units);
    static void setHeaderPulseStep(LYNXheader *header, int units);
    // compass_mode 2 and the version text "qsiHVer14.18": an image data file with inclinometer data.
    static bool isInclinometerQsiFile(const LYNXheader *header);
    // Checks on files on disk; a missing, short or broken file gives false, or (-1, -1) for the range.
    static bool isQsiFileBackward(QString path);
    static bool isSaveTypeFile(QString path);
    static QPair<int, int> getQsiFileDepthRange(QString path); // (start cm, end cm)
    // depth: the first row's encoder count * pulse step, m; true when that count is not 0.
    static bool getQsiFileEncoderStartDepth(QString path, double &depth);
    // Rebased copy: rewrites path so that its encoder counts start at 0, keeping the source under
    // base + "_原始文件.qsi". Returns path, or an empty text when nothing was changed.
    static QString zeroQsiFileDepth(QString path);
    // Mirrored copy of a backward recording, as a forward one. Returns the copy's path, or an empty
    // text when no copy was made.
    static QString mirrorQsiFile(QString path);
    // Whether the header's depth fields describe a real hole: a finite pulse step above 0 and at most
    // kMaxPulseStepMm, a start depth and a total travel within kMaxHoleDepthM. Readers that compute depths
    // from the pulse step refuse any other file (one log line naming caller).
    static bool hasUsableDepthScale(const LYNXheader *header, const char *caller);
    static constexpr double kMaxPulseStepMm = 100.0;
    static constexpr double kMaxHoleDepthM = 15000.0; // deeper than any borehole drilled
    // The header's begin depth plus counts x pulse step, in whole cm (halves upward). False, with one log
    // line naming caller, when that depth is not finite or lies beyond kMaxHoleDepthM: a broken header or
    // row count, which no caller may convert to int.
    static bool headerDepthCm(const LYNXheader *header, double counts, int *cm, const char *caller);

    // --- UI scaling and environment (datafiles/miscutils_scaling.cpp) ---
    // Rock type names (49, fixed order) and their legend resource paths; built once at start-up.
    static void initRockTypeList();
    static QStringList getRockNameList();
    static QStringList getRockImageList();
    // Screen scale from the primary screen; 1.0 until this runs.
    static void initScreenScale();
    // The decision table behind initScreenScale, for a screen of w x h pixels at the given logical DPI.
    static double computeScreenScale(int w, int h, double logicalDpi);
    static double getScreenScale();
    static int scaleToScreen(int v);
    static int scaleToPrinter(int v);
    static int getScaledSize(int v, bool forPrinter);
    static QString scaleStyleSheet(const QString &styleSheet, float factor);
    static QString wrapTextToWidth(const QString &text, const QFont &font, int width);
    // Looks up the installed sibling trajectory program (see TrackProgramLookup).
    static void findTrackProgram();
    static bool isTrackProgramFound();
    static void setTrackProgramFound(bool found);
    static QString getTrackProgramPath();
    static void setTrackProgramPath(const QString &path);
    static bool isAzimuthGrData();
    static void setAzimuthGrData(bool azimuth);
    static int saveIconFile(const QString &imagePath);

    // --- value utilities (datafiles/miscutils_values.cpp) ---
    static void getRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> &out);
    static QVector<QPoint> parseCoordPos(const QString &text);
    static void interpolateEncoderDepth(QVector<int> &encoders, QVector<double> &depths, double pulseStep, int sign,
                                        double startDepth);
    static void interpolateGrDataList(QList<QSharedPointer<GrDataInfo>> &samples);
    static void interpolateGrDataFileRecords(QList<QSharedPointer<GrDataFileRecord>> &records);
    static void smoothGrData(QList<QSharedPointer<GrDataInfo>> &samples, int window);
    static double getPageLength(unsigned index);
    static void getRockDescAngleLengthList(QList<QSharedPointer<RockDescInfo>> &marks, QVector<QVector3D> &out);
    static void negateValue(double &value);
    static void negateValueAsFloat(double &value);
    static float addHalfTurn(float angle);
    static float subtractHalfTurn(float angle);
    static QString findFirstNumber(const QString &text);
    static QStringList findAllNumbers(const QString &text);
    // Whether a value holds a number type (not a text of one, not a flag).
    static bool isNumberValue(const QVariant &value);

    // --- image tone and view images (datafiles/miscutils_imagetone.cpp) ---
    static void adjustContrast(QList<QSharedPointer<ImageRowInfo>> &rows, int value);
    static void adjustBrightness(QList<QSharedPointer<ImageRowInfo>> &rows, int value);
    // One row of the passes above, on the calling thread.
    static void adjustRowContrast(ImageRowInfo &row, int value);
    static void adjustRowBrightness(ImageRowInfo &row, int value);
    // Rows [first, first + count) that thread t of threadCount takes in the tone passes.
    static QPair<int, int> toneRowShare(int rowCount, int threadCount, int thread);
    static void rotateImageByAzimuth(QImage &image, double angle);
    static QImage getHalfImage(const QImage &image);
    // The same two for callers that hold the image by pointer; a null pointer is left alone / gives a null image.
    static void rotateImageByAzimuth(QImage *image, double angle);
    static QImage getHalfImage(const QImage *image);
    static QImage getHalfCylinderImage(const QImage &image, double azimuth);
    static bool saveHalfCylinderViewImage(const QImage &image, QSize size, double azimuth, const QString &fileName);
    static void preprocessLegendBitmaps(const QString &folder);
    static uchar stretchToneByte(uchar c, int lo, int hi, double s);
    static uchar shiftToneByte(uchar c, double s, int offset);
    static void testParallelRuntime();
    static void runParallelToneBenchmark();

    // --- true dip (datafiles/miscutils_truedip.cpp) ---
    // Every true-dip method takes the hole azimuth and inclination (degrees), the depths of the trace's
    // high and low points (metres), their position angles around the wall (degrees) and the hole diameter
    // (millimetres), and writes the true dip (0-90) and true dip direction (0-360) in degrees.
    static void calTrueAngleByTrace(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                    double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                    double &dTrueDipDirection);
    static void calTrueAngleByPoints(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                     double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                     double &dTrueDipDirection);
    // Turns (x, y, z) by theta radians about the axis from point 1 to point 2 (right-hand rule); the
    // coordinates come back rounded to single precision.
    static QVector3D rotateAroundAxis(double x, double y, double z, double x1, double y1, double z1, double x2,
                                      double y2, double z2, double theta);
    static double calDipAngleFromTrace(int imageWidth, int column1, int column2, double depth1, double depth2,
                                       double diameter);
    // The true dip and dip direction of an attitude trace as the attitude tool measures it, from its top and
    // bottom point (depth m, position angle on the wall in degrees) and the diameter (mm). A file that fixes
    // the hole's attitude (ext->blFixedHole) is corrected by that attitude when it is inclined more than 20°
    // from the vertical; otherwise by the attitude of the image row at the bottom point (row; null when
    // unknown, and then the trace is read as in a vertical hole: dip from the depth extent, direction the
    // bottom point's angle).
    static void calTraceTrueAngle(const FileHeaderExt *ext, const ImageRowInfo *row, double depthTop,
                                  double depthBottom, double angleTop, double angleBottom, double diameterMm,
                                  double &dTrueDip, double &dTrueDipDirection);
    static void calTrueAngle2(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                              double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                              double &dTrueDipDirection);
    static void calTrueAngleByNormal(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                     double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                     double &dTrueDipDirection);
    static void calTrueAngleByQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                         double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                         double &dTrueDipDirection);
    static void calTrueAngleByPointsQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H,
                                               double dDepth_L, double dAngle_H, double dAngle_L, double dDiamater,
                                               double &dTrueDip, double &dTrueDipDirection);
    static void calTrueAngleByTraceQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H,
                                              double dDepth_L, double dAngle_H, double dAngle_L, double dDiamater,
                                              double &dTrueDip, double &dTrueDipDirection);
    static void calTrueAngleFromAngles(double dAngleA, double dAngleB, double dAngleC, double dAngleD, double &dDip,
                                       double &dDirection);
    static void checkCalTrueAngleMethod();
    static void checkQuaternionInfo();
    static void logTrueAngleExample();
    static void testCalTrueAngleByPoints();
    static void testCalTrueAngleByTrace();
    static QVector3D toRightHandedPoint(float x, float y, float z, double s);

    // --- vertical depth of a mark (datafiles/miscutils_verticaldepth.cpp) ---
    // Depth below the collar, m, of the point at a measured depth along the hole, from the trajectory's
    // stations (depth increasing, each segment taking the inclination of its lower station from depth 0 on,
    // as the trajectory is computed; beyond the last station its inclination goes on). The hole is taken as
    // going down. Without stations the hole is taken as vertical: the measured depth itself.
    static double getVerticalDepth(const QList<QSharedPointer<TrackPointInfo>> &stations, double depth);
    // The elevation of that point: the hole-mouth elevation minus its vertical depth.
    static double getElevation(double mouthElevation, const QList<QSharedPointer<TrackPointInfo>> &stations,
                               double depth);

    // --- attitude texts (datafiles/miscutils_attitude.cpp) ---
    // An attitude pair is x = dip direction, y = dip (degrees); -100 marks a value not found.
    static bool hasOccurrenceInfo(const QString &text);
    static QVector2D parseOccurrenceText(QString text);
    static void occurrenceAngle2NewFormat(QVector2D &angle, const QString &firstQuadrant,
                                          const QString &secondQuadrant);
    static void extractDipAngle(const QString &text, double &dip, int &decimals);
    // Whether an angle is a measured one: finite and within 0..360 (dip direction) or 0..90 (dip). The -100
    // that a mark without an attitude carries is neither, and its texts and table cells stay empty.
    static bool isDipDirection(double value);
    static bool isDip(double value);

    // --- mark shapes cut to a band of image rows (datafiles/miscutils_markshape.cpp) ---
    // Points are (column, row); the band holds the rows top <= row <= bottom. A stored mark is never changed:
    // these give what of it lies in the rows on show.
    // A closed outline cut against both rows of the band (a polygon clip); empty when nothing of it is inside.
    static QVector<QPointF> clipPolygonToRows(const QVector<QPointF> &polygon, double top, double bottom);
    // An open line cut to the band: each visible run of it, in the line's order.
    static QVector<QVector<QPointF>> clipPolylineToRows(const QVector<QPointF> &line, double top, double bottom);
    // The sine trace of an attitude through its top and bottom point (half a period apart), at every column
    // from first to last: row = middle - half height * cos(pi * (column - top column) / column distance).
    // Two points in one column have no sine: the segment between them is given instead.
    static QVector<QPointF> sineTracePoints(const QPointF &a, const QPointF &b, double firstColumn, double lastColumn);
    // What of a two-point attitude's sine trace over columns 0 to columns - 1 lies in the band, as the runs of
    // clipPolylineToRows; empty when the points are not two, there are no columns, or both points lie in the
    // band (the mark is drawn whole then).
    static QVector<QVector<QPointF>> cutSineTraceRuns(const QVector<QPoint> &points, int columns, int top, int bottom);
    // A clipped point's column rounded as image columns are (half up); rows are whole already on the band.
    static QPoint roundedPoint(const QPointF &p);
    // A label line cut into the pieces a line break may come between: after blanks and list separators and
    // beside Chinese characters, never inside a number, a value with its unit or a depth range such as
    // "15.814 -- 16.209m". Joined, the pieces give the line back.
    static QStringList labelBreakUnits(const QString &line);
    // Greedy lines of those pieces whose width (trailing blanks not counted) stays below limit; a piece as wide
    // as limit or wider gets a line of its own (the painter shrinks it to fit). Joined, the lines give the line back.
    static QStringList wrapLabelLine(const QString &line, const std::function<double(const QString &)> &width,
                                     double limit);

    // --- interpolation and fitting (numeric/miscutils_fitting.cpp) ---
    // Linear resampling of a sparse point list: one point per integer abscissa between successive points.
    static void fillLinearSteps(const QVector<QPoint> &points, QVector<QPoint> &out);
    // Least-squares fit of y = amplitude·sin(omega·x + phase) + offset with omega = 2π / period. When the
    // points do not determine the curve, amplitude, phase and offset are 0 (one line on standard error).
    static void fitSineCurve(const QVector<QPoint> &points, double period, double &amplitude, double &omega,
                             double &phase, double &offset);
    // Natural cubic spline through the points, sampled at x = 0 .. count − 1 (0 outside the points).
    static void fillSplineSteps(const QVector<QPoint> &points, QVector<QPoint> &out, int count);
    // Control polygon of the cubic Bézier curve through four points at t = 0, 0.3, 0.7 and 1.
    static void calBezierControlPoints(const QVector<QPointF> &points, QVector<QPointF> &out);
    // Self-checks of the numeric library; they write their results to the log only.
    static void checkSplineInterp();
    static void checkSineFitting();
    static void checkDemoFitting();

    // --- Access project import (database/miscutils_mdbimport.cpp) ---
    // Reads the rock descriptions of one data file from an old project's Access database (the table named
    // after the data file's base name, its points converted through the "<base>_CP" table) and appends them
    // to out as new records. 0 done, -1 the database does not open, -2 no table of that name, -3 the table
    // cannot be read, -4 the table is not a rock-description table; out is unchanged on failure.
    static int importRockDescFromMdb(QList<QSharedPointer<RockDescInfo>> &out, int imageWidth,
                                     const QString &dataFilePath, const QString &dbPath);
    // The same, reading through the given source (opened on dbPath and closed again).
    static int importRockDescFromMdb(class AccessTableSource &db, QList<QSharedPointer<RockDescInfo>> &out,
                                     int imageWidth, const QString &dataFilePath, const QString &dbPath);
    // Turns an old point list ("depth,angle;..." in metres and degrees) into a point-list text in image
    // pixels. Empty when the pixel-to-depth table is needed and cannot be read.
    static QString convertMdbCoordPos(class AccessTableSource &db, const QString &dataFilePath, const QString &oldPos,
                                      int imageWidth, int startPixel, int stopPixel);

    // --- file tools (filetools/miscutils_filetools.cpp) ---
    // Depth range of an image data file from its header and first row (start = header start + first
    // row's count x pulse step, stop = header start + total pulses x pulse step, cm); (-1, -1) when the
    // header cannot be read or its depths are unusable (hasUsableDepthScale, headerDepthCm).
    static QPair<int, int> getQsiFileRealDepthRange(QString path);
    // For each k, outputs[k] = the source header and the source rows [rowRanges[k].x, rowRanges[k].y).
    // Lists of different lengths do nothing.
    static void copyQsiRowRanges(QString source, QStringList outputs, QVector<QPoint> rowRanges);
    // The mirrored rows of an image data file, last row first: pixels reversed, the tail kept, and with
    // invert the encoder count replaced by total - count. Whole rows from offset 512 are read many at a
    // time going backwards and handed to write in order. False on a short read, a count outside 32 bits
    // or when write fails.
    static bool mirrorQsiRows(QFile &source, const LYNXheader &header, qint32 total, bool invert,
                              const std::function<bool(const char *, qint64)> &write);
    // Rewrites an old depth file (40-byte records, "Save" in its version text) in place with 36-byte
    // records, keeping the old bytes in "<base>_bak.qsv". 0 upgraded; 1 already current; -1 the backup
    // could not be made; -2 the header cannot be read; -3 the new content could not be written (the
    // depth file is as it was); -4 not an old depth file (no "Save", or not whole 40-byte records).
    static int upgradeQsvFile(QString path);

    // --- media paths (video/miscutils_mediapath.cpp) ---
    // The bytes FFmpeg opens a file by: the file system's own encoding of the whole path, uncut.
    static QByteArray toFfmpegPath(const QString &path);

private:
    // --- process-wide values ---
    friend class TestMiscUtilsScaling; // sets the screen scale that start-up would compute
    static double s_screenScale;
    static bool s_trackProgramFound;
    static QString s_trackProgramPath;
    static bool s_azimuthGrData;
    static QStringList rockTypeList;
    static QStringList rockLegendList;
    static const QStringList presetDescTexts;
    static const QList<int> presetDescTypes;

public:
    // --- rock-description texts (rockdesc/miscutils_rockdesc.cpp) ---
    // The gap width written in an attitude description ("DR:" ... "L =" or "L=" value, then mm or cm), in
    // metres. False, with metres untouched, when the text holds no "DR:", no label or no unit after it; a
    // value that is no number reads as 0.
    static bool readDescWidth(const QString &desc, double *metres);

    // --- MP4 power-cut repair (filetools/miscutils_mp4repair.cpp) ---
    // Copies the video of a recording cut by a power loss ("ftyp", an optional 8-byte box, then "mdat"
    // whose size may be 0, holding 4-byte big-endian unit lengths) into raw as an H.264 byte stream
    // (each unit behind 00 00 00 01; a last unit cut short is left out). raw must not exist yet.
    // 0 done; kMdatNoSource the source cannot be read; kMdatNotCutMp4 it breaks a box rule; kMdatNoRaw
    // raw exists or cannot be written (a partial raw file is removed).
    enum { kMdatNoSource = -1, kMdatNotCutMp4 = -2, kMdatNoRaw = -3 };
    static int exportMp4FileMdat(const QString &source, const QString &raw);
    // Whether an MP4 file is whole: its top-level boxes fill the file exactly and one of them is the
    // index ("moov"). Such a file has nothing a power-cut repair could mend.
    static bool hasIntactMp4Index(const QString &path);
    // Whether a raw H.264 stream (units behind start codes) holds a sequence and a picture parameter set,
    // without which no picture of it can be decoded.
    static bool h264HasParameterSets(const QString &rawPath);
    // Remuxes a raw H.264 stream into "<path without its suffix>.mp4" with fresh time stamps, written
    // whole or not at all. 0 done, -1 failed; failure, when given, gets the reason in the user's words.
    static int convertH264ToMp4(const QString &rawPath, QString *failure = nullptr);

    // --- developer data-file fixes, text dumps and project-table queries (filetools/miscutils_dev*.cpp) ---
    // Makes the negative encoder counts of a depth file positive, keeping the old file as
    // "<base>_origin.qsv". False when the file is missing or cannot be kept aside.
    static bool flipQsvFileDepth(QString path);
    // Writes source without its rows firstRow..lastRow (1-based, both included) to destination; the rows
    // after the cut lose (encoderAfter - encoderBefore) from their encoder counts. A destination naming
    // the source is refused.
    static void removeQsiFileRows(QString source, QString destination, int firstRow, int lastRow, int encoderBefore,
                                  int encoderAfter);
    // Writes "<base>-new<rest of the name>" beside path with inclination negated and azimuth turned by 180°.
    static void modifyQsiFileAngle(QString path);
    // Text dumps: a gamma file to "<base>.txt" beside it (GB18030), a depth file to destination, a
    // conversion file to its own name with the suffix "txt" (both in the stream's default encoding).
    static bool exportGrFileToTxt(QString path);
    static void exportQsvFileToTxt(QString source, QString destination);
    static void exportQsbFileToTxt(QString path);
    // Queries a data file's rock table, or its pixel table at each gamma record's depth, on a read-only
    // connection of their own. 0 done, -1 the database does not open, -2 no such table, -3 a query failed.
    static int extractRockListFromDb(QString dataFilePath, QString dbPath);
    static int extractGrd2TxtFromDb(QList<QSharedPointer<GrDataInfo>> grDataList, QString dataFilePath, QString dbPath);
};
