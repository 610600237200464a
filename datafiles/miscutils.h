#pragma once

// Helpers used all over the program, in one namespace. Each folder declares the areas it defines in a header of
// its own (<folder>/miscutils_<folder>.h), so that a folder library only declares what it or a lower one
// defines; this header holds the areas of datafiles, which every layer above may use. Each area is defined in
// its own source file (miscutils_<area>.cpp).

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <functional>

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/holedirection.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"

struct GrDataFileRecord;
struct ImageRowInfo;
class TransientFile;

namespace MiscUtils
{

// --- header access and file copies (datafiles/miscutils_header.cpp) ---
// Start depth (cm) and pulse step (mm) of an image data file header, stored in split form.
int getQsiFileBeginDepth(const FileHeader *header);
// Stores a start depth by the split rule; returns the value stored in begin_depth_add.
int setQsiFileBeginDepth(FileHeader *header, int centimetres);
int getHeaderBeginDepth(const LYNXheader *header);
int setHeaderBeginDepth(LYNXheader *header, int centimetres);
double getQsiFilePulseStep(const FileHeader *header); // logs pulse_step_add on every call
double getHeaderPulseStep(const LYNXheader *header);
// units: 1/100000 mm into pulse_step_add; pulse_step becomes 0.
void setQsiFilePulseStep(FileHeader *header, int units);
void setHeaderPulseStep(LYNXheader *header, int units);
// compass_mode 2 and the version text "qsiHVer14.18": an image data file with inclinometer data.
bool isInclinometerQsiFile(const LYNXheader *header);
// Checks on files on disk; a missing, short or broken file gives false, or (-1, -1) for the range.
bool isQsiFileBackward(QString path);
bool isSaveTypeFile(QString path);
QPair<int, int> getQsiFileDepthRange(QString path); // (start cm, end cm)
// depth: the first row's encoder count * pulse step, m; true when that count is not 0. count, when given, gets
// that count.
bool getQsiFileEncoderStartDepth(QString path, double &depth, qint32 *count = nullptr);
// Rebased copy: rewrites path so that its encoder counts start at 0, keeping the source under
// base + "_原始文件.qsi". Returns path, or an empty text when nothing was changed.
QString zeroQsiFileDepth(QString path);
// Mirrored copy of a backward recording, as a forward one. Returns the copy's path, or an empty
// text when no copy was made.
QString mirrorQsiFile(QString path);
// The mirrored copy of an image data file whose header was read from source, handed to write in file
// order: the header with the start depth moved to the far end of the travel and the direction reversed,
// then the rows last first, pixels reversed, the tail kept and, with invert, each encoder count counted
// from the other end. The start is the whole centimetre at or just beyond the far end; the part of a
// centimetre between the two is carried in the counts (and in total_pulses), so every row keeps its depth
// within half a pulse. With invert the header's total is the copy's last count, also where the source's
// counts begin far from 0. Whole rows from offset 512 are read many at a time going backwards. False (a log
// line naming caller) for a header without a usable depth scale, on a short read, a count outside 32 bits
// or when write fails.
bool writeMirroredQsi(QFile &source, const LYNXheader &header, bool invert,
                      const std::function<bool(const char *, qint64)> &write, const char *caller);
// The mirrored copy of a side file of the backward survey whose header is survey, to lie beside the survey's
// mirrored copy (mirrorQsiFile) under its base name: the gamma log (depthFile false) with its records as they stand,
// since their depths are depths in the hole, which the mirror keeps; a depth file with its records in their order
// (each names a picture of the recording), each count counted from the other end as the copy's rows are. Both
// headers' start depths move as the survey's does, and their direction reads forward. The file appears under target
// whole or not at all; a file already there is never replaced, and taken when it holds the same. False, with why in
// the user's words, when target does not hold the copy.
bool mirrorQsiSideFile(const QString &source, const QString &target, const LYNXheader &survey, bool depthFile,
                       QString *why);
// The side file at source of the survey whose header is survey, rebased as zeroQsiFileDepth rebases its rows, whose
// first count was firstCount: a depth file's counts less that count, a gamma log's depths moved by its length of hole
// (to the millimetre), so that each record stays at the depth of the row of its count. Written through out (made on
// the side file's own path by the caller), which is opened here and left for the caller to commit or cancel. False,
// with why in the user's words, when out does not hold it.
bool rebaseQsiSideFile(const QString &source, TransientFile &out, const LYNXheader &survey, qint32 firstCount,
                       bool depthFile, QString *why);
// Whether the header's depth fields describe a real hole: a finite pulse step above 0 and at most
// kMaxPulseStepMm, a start depth and a total travel within kMaxHoleDepthM. Readers that compute depths
// from the pulse step refuse any other file (one log line naming caller).
bool hasUsableDepthScale(const LYNXheader *header, const char *caller);
inline constexpr double kMaxPulseStepMm = 100.0;
inline constexpr double kMaxHoleDepthM = 15000.0; // deeper than any borehole drilled
// The header's begin depth plus counts x pulse step, in whole cm (halves upward). False, with one log
// line naming caller, when that depth is not finite or lies beyond kMaxHoleDepthM: a broken header or
// row count, which no caller may convert to int.
bool headerDepthCm(const LYNXheader *header, double counts, int *cm, const char *caller);
// Where a recording ends, in whole cm: the start plus the pulse step x the total pulses (minus for
// move_dir 2), halves upward. The one rule behind every end depth shown (tool summaries, the project
// information, the header edit). False, as headerDepthCm, for a depth no hole has.
bool endDepthCm(int startCm, double pulseStepMm, qint32 totalPulses, qint32 moveDir, int *cm);
bool headerEndDepthCm(const LYNXheader *header, int *cm, const char *caller);

// --- modes of the files and folders the program makes (datafiles/miscutils_filemode.cpp) ---
// The process's file mode creation mask, read without changing it where the system tells it (Linux's
// /proc/self/status); elsewhere the mask the process started with.
unsigned fileCreationMask();
// The mode a plain create gives under that mask: 0666 for a file, 0777 for a folder, less the mask. Files and
// folders made under a temporary name and moved into place get it too, so that a project shared by a group
// stays writable for the group when the users' mask says so.
unsigned plainFileMode();
unsigned plainFolderMode();

// --- UI scaling and environment (datafiles/miscutils_scaling.cpp) ---
// Rock type names (49, fixed order) and their legend resource paths; built once at start-up.
void initRockTypeList();
QStringList getRockNameList();
QStringList getRockImageList();
// Screen scale from the primary screen; 1.0 until this runs.
void initScreenScale();
// The decision table behind initScreenScale, for a screen of w x h pixels at the given logical DPI.
double computeScreenScale(int w, int h, double logicalDpi);
double getScreenScale();
int scaleToScreen(int v);
int scaleToPrinter(int v);
int getScaledSize(int v, bool forPrinter);
QString scaleStyleSheet(const QString &styleSheet, float factor);
QString wrapTextToWidth(const QString &text, const QFont &font, int width);
// Looks up the installed sibling trajectory program (see TrackProgramLookup).
void findTrackProgram();
bool isTrackProgramFound();
void setTrackProgramFound(bool found);
QString getTrackProgramPath();
void setTrackProgramPath(const QString &path);
bool isAzimuthGrData();
void setAzimuthGrData(bool azimuth);
int saveIconFile(const QString &imagePath);

// --- value utilities (datafiles/miscutils_values.cpp) ---
void getRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> &out);
QVector<QPoint> parseCoordPos(const QString &text);
void interpolateEncoderDepth(QVector<int> &encoders, QVector<double> &depths, double pulseStep, int sign,
                             double startDepth);
void interpolateGrDataList(QList<QSharedPointer<GrDataInfo>> &samples);
void interpolateGrDataFileRecords(QList<QSharedPointer<GrDataFileRecord>> &records);
// Whether a gamma sample's values are numbers: NaN or an infinity was never measured, and such a sample is left out
// (by the reader at the add and by the resampling).
bool grValuesAreNumbers(double gamma, double gamma2, double temperature);
void smoothGrData(QList<QSharedPointer<GrDataInfo>> &samples, int window);
double getPageLength(unsigned index);
void getRockDescAngleLengthList(QList<QSharedPointer<RockDescInfo>> &marks, QVector<QVector3D> &out);
void negateValue(double &value);
void negateValueAsFloat(double &value);
float addHalfTurn(float angle);
float subtractHalfTurn(float angle);
QString findFirstNumber(const QString &text);
QStringList findAllNumbers(const QString &text);
// Whether a value holds a number type (not a text of one, not a flag).
bool isNumberValue(const QVariant &value);

// --- image tone and view images (datafiles/miscutils_imagetone.cpp) ---
void adjustContrast(QList<QSharedPointer<ImageRowInfo>> &rows, int value);
void adjustBrightness(QList<QSharedPointer<ImageRowInfo>> &rows, int value);
// One row of the passes above, on the calling thread.
void adjustRowContrast(ImageRowInfo &row, int value);
void adjustRowBrightness(ImageRowInfo &row, int value);
// Rows [first, first + count) that thread t of threadCount takes in the tone passes.
QPair<int, int> toneRowShare(int rowCount, int threadCount, int thread);
// The columns a row moves to the left when turned by angle (degrees) in rotateImageByAzimuth: 0 to width - 1.
int azimuthShift(int width, double angle);
void rotateImageByAzimuth(QImage &image, double angle);
QImage getHalfImage(const QImage &image);
// The same two for callers that hold the image by pointer; a null pointer is left alone / gives a null image.
void rotateImageByAzimuth(QImage *image, double angle);
QImage getHalfImage(const QImage *image);
QImage getHalfCylinderImage(const QImage &image, double azimuth);
bool saveHalfCylinderViewImage(const QImage &image, QSize size, double azimuth, const QString &fileName);
void preprocessLegendBitmaps(const QString &folder);
uchar stretchToneByte(uchar c, int lo, int hi, double s);
uchar shiftToneByte(uchar c, double s, int offset);
void testParallelRuntime();
void runParallelToneBenchmark();
// Large pictures (page images of tens of megabytes, their scaled and converted copies) taken from and given
// back to one heap instead of being mapped afresh each time: every fresh mapping is faulted in page by page,
// which cost a page-image export more than its drawing. Called once, before the application object exists and
// before any other thread starts. Long jobs give the heap back when they end (releaseFreedMemory of the report).
void reuseLargePictureMemory();
// While a long picture job runs (a report's or an export's pages), what it frees stays in the heap for the
// pictures it makes next instead of being cut from the heap's top after each one and faulted in again for the
// next; the job's end gives it back (releaseFreedMemory). Counted: kept while any job keeps it.
void keepFreedPictureMemory(bool keep);

// --- true dip (datafiles/miscutils_truedip.cpp; the quaternion methods in miscutils_truedipquaternion.cpp, the
// log checks from checkCalTrueAngleMethod on in miscutils_truedipchecks.cpp) ---
// Every true-dip method takes the hole azimuth and inclination (degrees; the inclination below the horizontal and
// negative for a hole that climbs), the depths of the trace's high and low points (metres), their position angles
// around the wall (degrees) and the hole diameter (millimetres), and writes the true dip (0-90) and true dip
// direction (0-360) in degrees. By trace the low point's angle is an azimuth as seen with the hole turned to the
// vertical it runs nearest (up for a hole that climbs, where the columns run N, W, S, E); by points it counts from
// the hole's low side, clockwise looking along the hole from its collar.
void calTrueAngleByTrace(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L, double dAngle_H,
                         double dAngle_L, double dDiamater, double &dTrueDip, double &dTrueDipDirection);
void calTrueAngleByPoints(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L, double dAngle_H,
                          double dAngle_L, double dDiamater, double &dTrueDip, double &dTrueDipDirection);
// Turns (x, y, z) by theta radians about the axis from point 1 to point 2 (right-hand rule); the
// coordinates come back rounded to single precision.
QVector3D rotateAroundAxis(double x, double y, double z, double x1, double y1, double z1, double x2, double y2,
                           double z2, double theta);
double calDipAngleFromTrace(int imageWidth, int column1, int column2, double depth1, double depth2, double diameter);
// The true dip and dip direction of an attitude trace as the attitude tool measures it, from its top and
// bottom point (depth m, position angle on the wall in degrees) and the diameter (mm), in the hole as its
// HoleDirection gives it. A hole whose attitude is typed (the vertical compass mounting) is corrected by that
// attitude when it is inclined more than 20° from the horizontal, and otherwise read as a vertical hole running the
// way it runs (up a hole that climbs the trace's low point is its top, and the columns run N, W, S, E); any other
// hole by the attitude of the image row at the bottom point (row; null when unknown, and then the trace is read as
// in a vertical hole going down: dip from the depth extent, direction the bottom point's angle).
void calTraceTrueAngle(const HoleDirection &hole, const ImageRowInfo *row, double depthTop, double depthBottom,
                       double angleTop, double angleBottom, double diameterMm, double &dTrueDip,
                       double &dTrueDipDirection);
// Whether calTraceTrueAngle counts a trace's position angles from the hole's low side: true when the image rows'
// attitude corrects them (a file that does not fix the hole's attitude), which reads a column from the low side,
// clockwise looking along the hole from its collar (on a vertical hole from the side a hole of the rows' azimuth
// would have low: facing away from that azimuth going down, toward it going up); false when they are read as
// azimuths (a fixed hole, or no file record). HoleDirection::columnLabels names the columns so on every ruler.
bool traceAnglesFromLowSide(const FileHeaderExt *ext);
// The inverse of calTraceTrueAngle for the same hole (hole, row as there): the trace that a plane of the given
// true dip and dip direction (degrees) leaves on the wall of a hole of diameterMm, as the position angle of its
// bottom point (degrees, 0..360; the top point lies half a turn away) and the depth from its top to its bottom
// point (m). The angle is always written. False, with the depth extent left alone, when the plane has no closed
// trace of finite height: it runs along the hole, or the diameter is not positive.
bool calTraceFromTrueAngle(const HoleDirection &hole, const ImageRowInfo *row, double trueDip, double trueDipDirection,
                           double diameterMm, double &angleBottom, double &depthExtent);
void calTrueAngle2(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L, double dAngle_H,
                   double dAngle_L, double dDiamater, double &dTrueDip, double &dTrueDipDirection);
void calTrueAngleByNormal(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L, double dAngle_H,
                          double dAngle_L, double dDiamater, double &dTrueDip, double &dTrueDipDirection);
void calTrueAngleByQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                              double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                              double &dTrueDipDirection);
void calTrueAngleByPointsQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                    double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                    double &dTrueDipDirection);
void calTrueAngleByTraceQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                   double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                   double &dTrueDipDirection);
void calTrueAngleFromAngles(double dAngleA, double dAngleB, double dAngleC, double dAngleD, double &dDip,
                            double &dDirection);
void checkCalTrueAngleMethod();
void checkQuaternionInfo();
void logTrueAngleExample();
void testCalTrueAngleByPoints();
void testCalTrueAngleByTrace();
QVector3D toRightHandedPoint(float x, float y, float z, double s);

// --- vertical depth of a mark (datafiles/miscutils_verticaldepth.cpp) ---
// Depth below the collar, m, of the point at a measured depth along the hole, from the trajectory's
// stations (depth increasing, each segment taking the pitch of its lower station from depth 0 on, as the
// trajectory is computed; beyond the last station its pitch goes on). The pitch is the trajectory's, above the
// horizontal: a hole drilled upward gives a negative depth, one that rises above the collar. Without stations
// the hole is taken as vertical and going down: the measured depth itself.
double getVerticalDepth(const QList<QSharedPointer<TrackPointInfo>> &stations, double depth);
// The elevation of that point: the hole-mouth elevation minus its vertical depth. The one rule for every
// elevation shown, stored or written.
double getElevation(double mouthElevation, const QList<QSharedPointer<TrackPointInfo>> &stations, double depth);
// A mark's description with the elevations of its attitude summary ("DR: top -- bottom m, H: ...", written by a
// pick with the elevation axis on) written again from this mouth elevation and these stations at the mark's own
// depths, each with the decimals it had; so a text follows the collar as the elevation columns do. A summary
// that carries the mark's depths, none at all, or numbers that are not the elevations its pick stored (the mark's
// abs_height, at its deeper end) comes back as it stands.
QString markDescriptionWithElevations(const RockDescInfo &mark, double mouthElevation,
                                      const QList<QSharedPointer<TrackPointInfo>> &stations);

// --- attitude texts (datafiles/miscutils_attitude.cpp) ---
// An attitude pair is x = dip direction, y = dip (degrees); -100 marks a value not found.
bool hasOccurrenceInfo(const QString &text);
QVector2D parseOccurrenceText(QString text);
void occurrenceAngle2NewFormat(QVector2D &angle, const QString &firstQuadrant, const QString &secondQuadrant);
void extractDipAngle(const QString &text, double &dip, int &decimals);
// Whether an angle is a measured one: finite and within 0..360 (dip direction) or 0..90 (dip). The -100
// that a mark without an attitude carries is neither, and its texts and table cells stay empty.
bool isDipDirection(double value);
bool isDip(double value);

// --- marks against a depth range (datafiles/miscutils_markrange.cpp) ---
// Where a mark's depths (either order) lie against the depths from..to (m, either order), within half a millimetre
// (depths are kept to the millimetre): wholly inside, reaching beyond an end, or wholly outside. A mark whose
// depths are no numbers lies outside; a range that is no range (not finite) holds every mark of finite depths.
enum class MarkDepthFit { Inside, Across, Outside };
MarkDepthFit markDepthFit(const RockDescInfo &mark, double from, double to);
// The marks that reach into the range (inside or across), in list order: the marks a report of that range shows
// and counts.
QList<QSharedPointer<RockDescInfo>> marksReachingRange(const QList<QSharedPointer<RockDescInfo>> &marks, double from,
                                                       double to);

// --- mark shapes cut to a band of image rows (datafiles/miscutils_markshape.cpp) ---
// Points are (column, row); the band holds the rows top <= row <= bottom. A stored mark is never changed:
// these give what of it lies in the rows on show.
// A closed outline cut against both rows of the band (a polygon clip); empty when nothing of it is inside.
QVector<QPointF> clipPolygonToRows(const QVector<QPointF> &polygon, double top, double bottom);
// An open line cut to the band: each visible run of it, in the line's order.
QVector<QVector<QPointF>> clipPolylineToRows(const QVector<QPointF> &line, double top, double bottom);
// The sine trace of an attitude through its top and bottom point (half a period apart), at every column
// from first to last: row = middle - half height * cos(pi * (column - top column) / column distance).
// Two points in one column have no sine: the segment between them is given instead.
QVector<QPointF> sineTracePoints(const QPointF &a, const QPointF &b, double firstColumn, double lastColumn);
// What of a two-point attitude's sine trace over columns 0 to columns - 1 lies in the band, as the runs of
// clipPolylineToRows; empty when the points are not two, there are no columns, or both points lie in the
// band (the mark is drawn whole then).
QVector<QVector<QPointF>> cutSineTraceRuns(const QVector<QPoint> &points, int columns, int top, int bottom);
// A clipped point's column rounded as image columns are (half up); rows are whole already on the band.
QPoint roundedPoint(const QPointF &p);
// A label line cut into the pieces a line break may come between: after blanks and list separators and
// beside Chinese characters, never inside a number, a value with its unit or a depth range such as
// "15.814 -- 16.209m". Joined, the pieces give the line back.
QStringList labelBreakUnits(const QString &line);
// Greedy lines of those pieces whose width (trailing blanks not counted) stays below limit; a piece as wide
// as limit or wider gets a line of its own (the painter shrinks it to fit). Joined, the lines give the line back.
QStringList wrapLabelLine(const QString &line, const std::function<double(const QString &)> &width, double limit);

// --- process-wide values (datafiles/miscutils_scaling.cpp, miscutils_values.cpp) ---
extern double s_screenScale;
extern bool s_trackProgramFound;
extern QString s_trackProgramPath;
extern bool s_azimuthGrData;
extern QStringList rockTypeList;
extern QStringList rockLegendList;
extern const QStringList presetDescTexts;
extern const QList<int> presetDescTypes;

} // namespace MiscUtils
