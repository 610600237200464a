#pragma once

#include <QList>

#include <functional>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector3D>

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/surveydepthrange.h"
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
    enum Status { Loaded = 0, ImageReadFailed, ImageEmpty, TrackReadFailed, TrackEmpty, Cancelled, TrackDamaged };

    // No screen shows a display window in more than about two thousand lines (the unrolled view's draw height), and
    // the view reduces the rows of each line itself. A window of more file rows than this is reduced as it is read
    // into at most this many rows, so that a window of hundreds of metres costs what one of a few metres does;
    // up to it (four metres of a 1 mm survey, the 1 m window of any usual one) the rows stay as read.
    static constexpr int kMaxWindowRows = 4096;

    // Told between the chunks of a long read how many of its file rows are read; false stops the read.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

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

    // Where the rows of the database's current file lie. While they begin at the record's start depth (the counts
    // begin at 0) the range is the header's, as opening always took it: the start depth in single precision, and
    // that plus total pulses times the pulse step. A survey added with its recorded depths kept begins well below
    // that start: its range is then its first and last row's depths as the project holds them. Without rows (or a
    // project that cannot answer) the header's range.
    static SurveyDepthRange surveyDepthRange(DataBaseOperation *db, const FileHeader &record);

    // A companion made from the header states the header's start depth as the report's "初始深度(m)：". Where the
    // rows begin elsewhere that default text becomes the rows' start, so that the report states where the survey
    // begins; a value the user typed stays. True when the text was replaced.
    static bool stateRowsStart(FileHeader *record, const SurveyDepthRange &rows);

    // The rows of [startDepth, startDepth + the record's load window]: their row range from the pixel
    // table of the database's current file, their depths and attitudes, and the rows themselves
    // turned by the start azimuth plus the declination. file is opened here on path.
    // A window longer than kMaxWindowRows comes reduced (see readImageRows); progress, when given, is told how
    // the read goes and may stop it (Cancelled, no rows).
    static Status readImageWindow(DataBaseOperation *db, FileOperation &file, const QString &path,
                                  const FileHeader &record, float startDepth, ImageWindow &window,
                                  const Progress &progress = Progress());

    // File rows firstRow..lastRow of the image file open in `file`, with their depths and attitudes from the
    // project and turned by the record's start azimuth plus declination. More than kMaxWindowRows rows are
    // reduced as they are read, a chunk at a time (never all of them in memory): consecutive rows in groups of
    // equal size become one row each (RowReducer, as the unrolled view reduces its lines), carrying the group's
    // size in nRowCount and the depth and attitude of its first row; the last file row stays a row of its own,
    // so the rows end at the window's last depth. False on a failed read; progress as readImageWindow says.
    static Status readImageRows(DataBaseOperation *db, FileOperation &file, const FileHeader &record, int firstRow,
                                int lastRow, QList<QSharedPointer<ImageRowInfo>> &rows,
                                const Progress &progress = Progress());
    // The same with the rows' depths and attitudes already read from the project (as a window's read gets them
    // together with its row range).
    static Status readImageRows(FileOperation &file, const FileHeader &record, int firstRow, int lastRow,
                                QVector<float> &depths, QVector<QVector3D> &angles,
                                QList<QSharedPointer<ImageRowInfo>> &rows, const Progress &progress = Progress());

    // The trajectory stations of the file opened by readImageWindow, the last at the survey's last row. A survey whose
    // travel never reaches the 10 cm between two stations (a few rows, or rows that share one count) has one, at its
    // last row, so that it opens like any other. With rowOutOfOrder given, a row whose count breaks from the row before
    // it (as the detailed check judges) ends the read: TrackDamaged, that row (from 0) in rowOutOfOrder, and no
    // station.
    static Status readTrackPoints(FileOperation &file, QList<QSharedPointer<TrackPointInfo>> &points,
                                  qint64 *rowOutOfOrder = nullptr);

    // Gamma ranges and the samples of [startDepth, startDepth + the block's gamma window], smoothed
    // when the block asks for it. Sets the process-wide azimuthal-gamma flag.
    static GammaWindow readGammaWindow(DataBaseOperation *db, const FileHeader &record, float startDepth);

    // Every logged sample of the current file's gamma log, in depth order, smoothed when the record asks for it (as
    // the report's gamma page takes them). False, with no samples, when the file has no gamma table.
    static bool readGammaLog(DataBaseOperation *db, const FileHeader &record,
                             QList<QSharedPointer<GrDataInfo>> &samples);

    // Where the gamma window opens: the first logged gamma depth of the current file (metres), or
    // fileStartDepth when the file has no gamma samples.
    static float gammaWindowStart(DataBaseOperation *db, float fileStartDepth);
};
