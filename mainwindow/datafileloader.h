#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/trackpointinfo.h"

class DataBaseOperation;
class FileOperation;

// What opening a data file reads, and in what order, without any window: the per-open settings of
// the record, the rows of the first display window (never the whole file), the trajectory stations
// and the gamma samples of the first gamma window. The main window turns the statuses into message
// boxes and hands the results to the views.
class DataFileLoader
{
public:
    enum Status { Loaded = 0, ImageReadFailed, ImageEmpty, TrackReadFailed, TrackEmpty };

    // The first display window of a file.
    struct ImageWindow {
        int firstRow = 0;
        int lastRow = 0;
        QList<QSharedPointer<ImageRowInfo>> rows;
    };

    // The gamma data of a file: depth range (mm) of the whole table, value ranges and the samples of
    // the first gamma window. exists is false when the file has no gamma table.
    struct GammaWindow {
        bool exists = false;
        bool azimuthal = false;
        int startMm = 0;
        int stopMm = 0;
        double grMin = 0.0;
        double grMax = 0.0;
        double tempMin = 0.0;
        double tempMax = 0.0;
        QList<QSharedPointer<GrDataInfo>> samples;
    };

    // Values every open resets: load window 1 m, section step 0.05 m, gamma window 2 m and step
    // 0.05 m, the companion file kind (5) in the first word; the block's start depth follows the
    // header's when they differ. blChanged is left alone. Returns the start depth in metres.
    static float applyOpenSettings(FileHeader *record);

    // The rows of [startDepth, startDepth + the record's load window]: their row range from the pixel
    // table of the database's current file, their depths and attitudes, and the rows themselves
    // turned by the start azimuth plus the declination. file is opened here on path.
    static Status readImageWindow(DataBaseOperation *db, FileOperation &file, const QString &path,
                                  const FileHeader &record, float startDepth, ImageWindow &window);

    // The trajectory stations of the file opened by readImageWindow.
    static Status readTrackPoints(FileOperation &file, QList<QSharedPointer<TrackPointInfo>> &points);

    // Gamma ranges and the samples of [startDepth, startDepth + the block's gamma window], smoothed
    // when the block asks for it. Sets the process-wide azimuthal-gamma flag.
    static GammaWindow readGammaWindow(DataBaseOperation *db, const FileHeader &record, float startDepth);

    // Where the gamma window opens: the first logged gamma depth of the current file (metres), or
    // fileStartDepth when the file has no gamma samples.
    static float gammaWindowStart(DataBaseOperation *db, float fileStartDepth);
};
