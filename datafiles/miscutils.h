#pragma once

// Static helpers used all over the program. One declaration, grouped by area; each area is
// defined in its own source file (miscutils_<area>.cpp) in the folder that owns it.

#include <QColor>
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
#include <QVector>
#include <QVector3D>

#include "datafiles/grdatainfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"

struct GrDataFileRecord;
struct ImageRowInfo;

class MiscUtils
{
public:
    // --- header access and file copies (datafiles/miscutils_header.cpp) ---
    // @@HEADER@@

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
    // @@SCALING@@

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
    // @@VALUES@@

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
    static QImage getHalfCylinderImage(const QImage &image, double azimuth);
    static bool saveHalfCylinderViewImage(const QImage &image, QSize size, double azimuth, const QString &fileName);
    static void preprocessLegendBitmaps(const QString &folder);
    static uchar stretchToneByte(uchar c, int lo, int hi, double s);
    static uchar shiftToneByte(uchar c, double s, int offset);
    static void testParallelRuntime();
    static void runParallelToneBenchmark();
    // @@IMAGETONE@@

    // --- true dip (datafiles/miscutils_truedip.cpp) ---
    // @@TRUEDIP@@

    // --- attitude texts (datafiles/miscutils_attitude.cpp) ---
    // @@ATTITUDE@@

    // --- interpolation and fitting (numeric/miscutils_fitting.cpp) ---
    // @@FITTING@@

    // --- Access project import (database/miscutils_mdbimport.cpp) ---
    // @@MDBIMPORT@@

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
    // @@STATE@@
};
