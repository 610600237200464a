#pragma once

#include <QFile>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <QVector3D>

#include <atomic>
#include <limits>
#include <vector>

#include "datafiles/fileheader.h"
#include "datafiles/lynxheader.h"

// The produced images cross threads through a queued signal.
Q_DECLARE_METATYPE(QSharedPointer<QImage>)

// The live stitching engine: unwraps the camera's ring of every video frame into a strip, finds how far
// the wall moved since the last strip and appends the new rows to an image data file. The GUI thread
// queues frames through the ring; the worker loop runs in the engine's own thread. Every operation below
// the ring can also be driven directly on one thread (tests and benchmarks do).
class ImageSplit : public QObject
{
    Q_OBJECT
public:
    explicit ImageSplit(QObject *parent = nullptr);
    ~ImageSplit() override;

    // Bytes of frame planes one ring slot holds at least, and its head (counter and three angles).
    static constexpr int kMinSlotPlaneBytes = 917504;
    static constexpr int kSlotHeadBytes = 32;
    static constexpr int kRingSlots = 50;
    // The farthest the probe travels between two frames stitched one after the other, even with every frame
    // the ring may drop between them: a depth record further from the last one is damaged (or read in a
    // layout not its own), never wall to fill, and its frame is skipped.
    static constexpr double kMaxFrameTravelMm = 5000.0;
    // Version text of the image data file the engine writes (both header blocks).
    static constexpr const char *kImageFileVersion = "qsi Ver20.06";

    // --- GUI-thread set-up ---
    void init();
    // Takes geometry and parameters from the record's image header; false (with a log line) when they
    // cannot be unwrapped, or when a run is active (parameters never change under a running loop).
    bool setFileHeaderInfo(QSharedPointer<FileHeader> header);
    bool setQsiFilePath(const QString &path);
    void setDisplayHeight(int rows);
    void startSplit();
    void stopSplit();
    void setSplitEnabled(bool enabled);
    bool isSplitEnabled() const { return m_bSplitEnabled.load(); }
    void setStepMode(bool step) { m_bStepMode.store(step); }
    int getMoveDirection() const { return m_nMoveDirection; }
    int getStartDepth() const;
    // The count of the survey's first row as last written (where the wall begins); false before a survey has one.
    bool firstRowCounter(qint32 *counter) const
    {
        const qint64 c = m_nFirstRowCounter.load();
        if (c == kNoFirstRow)
            return false;
        *counter = qint32(c);
        return true;
    }
    // Whether the worker loop is running (posted and not yet ended).
    bool isRunning() const { return m_bRunning.load(); }
    // Whether the running loop has made its first unwrap and now takes frames one by one.
    bool isPolling() const { return m_bPolling.load(); }
    // Frames the current or last run lost (dropped by the ring, or skipped where the wall jumped past the
    // strip), the jumps filled with black rows and their rows.
    int lostFrames() const { return m_nLostFrames.load(); }
    int gapCount() const { return m_nGapCount.load(); }
    qint64 gapRows() const { return m_nGapRows.load(); }
    // Frames of the current or last run skipped because their depth jumped further than kMaxFrameTravelMm.
    int skippedJumps() const { return m_nSkippedJumps.load(); }
    // Stretches the current or last run skipped (stitching paused, the recording played on, stitching
    // started again ahead), filled with black rows, and their rows.
    int pausedStretches() const { return m_nPausedStretches.load(); }
    qint64 pausedRows() const { return m_nPausedRows.load(); }
    // Strips of the current or last run placed by the depth file alone because the matcher found no overlap
    // with the strip before, and the stretches of wall such strips placed one after another.
    int unmatchedStrips() const { return m_nUnmatchedStrips.load(); }
    int unmatchedStretches() const { return m_nUnmatchedStretches.load(); }
    // Wall the run's black rows stand for, by the counts they carry: not filmed, and played while stitching was
    // paused (engine thread; read once the run has ended).
    double gapMm() const { return m_dGapMm; }
    double pausedMm() const { return m_dPausedMm; }
    // The sentence the page shows when a run that lost frames ends; empty otherwise.
    QString runSummary() const;
    // Frames the ring itself dropped while stitching (never an estimate).
    int ringDrops() const { return m_nRingDrops.load(); }
    // The feeder knows which pictures its recording lacks and says so itself: the engine's summary then
    // counts only the frames it dropped, never frames guessed from the travel of a jump.
    void setFramesCountedByFeeder(bool counted) { m_bFeederCountsFrames.store(counted); }
    // Tests: an engine slowed by ms after every frame it takes, as on a busy machine.
    void setExtraFrameDelay(int ms) { m_nExtraFrameDelayMs.store(ms); }
    // The image data file the last run stitched into; empty when it stitched nothing (a preview writes no
    // file). Whether any write of that file failed.
    QString writtenFilePath() const;
    bool writeFailed() const { return m_bWriteFailed.load(); }
    // Waits up to timeoutMs for a running loop to end (after stopSplit); true when none runs.
    bool waitForLoopEnd(int timeoutMs);
    // Stops the run and waits up to timeoutMs for it to stitch the frames queued at the stop. Those it has
    // not begun by then are given up (a log line counts them), and the frame under way ends the run, its
    // header written, within a second timeoutMs: a close never waits without bound, nor leaves a header
    // behind its rows. True when the loop ended.
    bool finishRun(int timeoutMs);
    // Posts the worker loop to the engine's thread (zero-delay single shot); counts as running from now.
    void postSplitTask();
    // Moves a parentless engine to a new parentless thread wired to end with it, and starts the thread.
    static QThread *moveToOwnThread(ImageSplit *engine);
    // Ends the run as finishRun does (header A written, file closed), waits for the thread, then deletes the
    // engine; false (engine left alone) when either does not end in time.
    static bool shutdown(ImageSplit *engine, QThread *thread, int timeoutMs);

    // --- frame ring (GUI thread) ---
    void pushFrame(int counter, double inclination, double roll, double azimuth, const uchar *y, const uchar *u,
                   const uchar *v, int width, int height, int type);
    void clearFrameRing();
    void resetFrameRing();
    // Frames queued now (for the page and tests).
    int queuedFrames() const;

    // --- geometry and unwrapping (engine thread) ---
    bool calcSplitParams(int centerX, int centerY, int pMaxR, int pMinR, int pFx, int angleOffset, int direction,
                         int width, int height, double fPulseCount, int nDiameter, int compassMode);
    bool paramsValid() const { return m_bParamsValid; }
    bool caculateMap(int n);
    // Fits the perspective transform of the n pairs by least squares and returns its inverse in inv
    // (row by row); false when the fit is singular.
    static bool calcHomography(const double *srcX, const double *srcY, const double *dstX, const double *dstY, int n,
                               float inv[9], double *forward = nullptr);
    // Adjugate over determinant; false when the determinant is exactly 0.
    static bool invert3x3(const double m[9], float out[9]);
    bool initMap();
    void spreadImage0(int counter, double inclination, double roll, double azimuth, const quint16 *frame);
    void spreadImage1(int counter, double inclination, double roll, double azimuth, const quint16 *frame);
    // Brings every row of the first strip to the mean row colour sum (step of spreadImage0).
    void levelFirstStrip();
    // YUV matrices of the video player's conversion.
    enum ColourMatrix { ColourJpeg = 0, ColourBt601 = 1, ColourBt709 = 2 };
    // The matrix the player shows a picture of this size with (SDL's choice).
    static int colourMatrixFor(int width, int height);
    // Video-range BT.601 (the player's colours for frames up to 576 rows), each channel truncated and
    // limited to 0..255; the second form with another matrix.
    static quint16 yuvToRgb565(int y, int u, int v);
    static quint16 yuvToRgb565(int y, int u, int v, int matrix);
    // The same through per-sample tables (bit-identical to yuvToRgb565).
    static quint16 yuvToRgb565Fast(int y, int u, int v);
    static quint16 yuvToRgb565Fast(int y, int u, int v, int matrix);
    // Whole frames and the needed pixels are converted with the matrix of the frame size.
    static void convertYuvToRgb565(const uchar *y, const uchar *u, const uchar *v, quint16 *out, int width, int height);
    // Converts only the frame pixels the unwrapping tables read (after spreadImage0 built them).
    void convertNeededPixels(const uchar *y, const uchar *u, const uchar *v, quint16 *out) const;
    // Words a frame buffer needs so that every neighbour the tables read lies inside it.
    static qint64 frameBufferWords(int width, int height);
    void buildIntegralImage(const std::vector<uchar> &gray, std::vector<int> &table) const;

    // --- matching (engine thread) ---
    int matchSplitImage(int ye);
    // Whether the last matchSplitImage found no overlap and gave the depth file's shift instead.
    bool lastMatchFailed() const { return m_bLastMatchFailed; }
    int nccAtOffset(int ye, int h, double &best);
    int nccSearch2D(int vStart, int vEnd, int hFrom, int hTo, int &bestH, double &best);
    void rotateStrip(int d);
    // The sideways step of matchSplitImage for a measured offset b: updates the accumulated turn and
    // rotates the strip by it.
    void applySideShift(int b);

    // --- file writer (engine thread) ---
    bool openQsiFile(const LYNXheader &header, const quint16 *strip);
    bool writeSplitRows(int t);
    int findRowByDepth(int counter, int &flag, int savedRows);
    static int pickSeamStep(const int *costs, int row, int count, int &cost);
    void closeQsiFile();
    // Writes header block A at offset 0 of the open file.
    bool writeFileHeader();
    // Flushes the open file; a failure is counted as a failed write of the run.
    bool flushFile();
    // Header block A and the current strip as the file's only rows (stitching first switched on).
    bool writeFirstStrip();
    // Moves the logical end (block A's row count, data size and end offset).
    void setLogicalRows(qint64 rows);
    // The count row `row` of a strip of this counter carries as the survey's last strip: its own place, the
    // strip's scale on from the strip's first row.
    qint32 stripRowCounter(qint32 counter, int row) const;
    // Gives the rows of the survey's end that carry one count (a strip cut back by a pull-back) the counts of
    // their own places, so that the survey ends where its wall does (the run's end does this).
    bool spreadSurveyEnd();
    // The file's last strip whose rows carry counts of their own places: its first row, -1 when none.
    qint64 ownCountedStripRow() const { return m_nTailRow; }

    // Builds and emits the image the page shows.
    void emitSplitImage(const quint16 *rows, int startRow, int count, bool back, bool fusion);

    // --- read access for the page, tests and benchmarks ---
    int stripRows() const { return m_nStripRows; }
    int rowWidth() const { return m_nWidth; }
    int stripColumns() const { return m_nWidth - 6; }
    int stepPace() const { return m_stepPace; }
    double mean() const { return m_mean; }
    double meanPixel() const { return m_meanpixel; }
    double pulseStep() const { return m_fPulseStep; }
    int focalLength() const { return m_nFx; }
    int pixelsPerDegree() const { return m_nPixelsPerDegree; }
    int pixelsPer10Degrees() const { return m_nPixelsPer10Degrees; }
    bool isWideFrame() const { return m_bWideFrame; }
    int imageWidth() const { return m_nImageWidth; }
    int imageHeight() const { return m_nImageHeight; }
    int lastNpixel() const { return m_nLastNpixel; }
    const float *invMap() const { return m_pInvMap; }
    const std::vector<int> &srcIndex() const { return m_srcIndex; }
    const std::vector<int> &nearIndex() const { return m_nearIndex; }
    const std::vector<double> &weights() const { return m_weights; }
    const std::vector<int> &neededPixels() const { return m_neededPixels; }
    const quint16 *strip() const { return m_pStrip.data(); }
    quint16 *stripData() { return m_pStrip.data(); }
    const std::vector<uchar> &curGray() const { return m_curGray; }
    const std::vector<uchar> &prevGray() const { return m_prevGray; }
    std::vector<uchar> &curGrayData() { return m_curGray; }
    std::vector<uchar> &prevGrayData() { return m_prevGray; }
    const std::vector<int> &curIntegral() const { return m_curIntegral; }
    const std::vector<int> &prevIntegral() const { return m_prevIntegral; }
    std::vector<int> &curIntegralData() { return m_curIntegral; }
    std::vector<int> &prevIntegralData() { return m_prevIntegral; }
    const std::vector<int> &rowColorSum() const { return m_rowColorSum; }
    std::vector<int> &rowColorSumData() { return m_rowColorSum; }
    const std::vector<double> &rowGain() const { return m_rowGain; }
    const LYNXheader &fileHeaderBlock() const { return m_fileHeader; }
    LYNXheader &fileHeaderBlockData() { return m_fileHeader; }
    const LYNXheader &splitHeaderBlock() const { return m_splitHeader; }
    int shiftAcc() const { return m_nShiftAcc; }
    int lastShift() const { return m_nLastShift; }
    void setShiftState(int acc, int last)
    {
        m_nShiftAcc = acc;
        m_nLastShift = last;
    }
    int slotPlaneBytes() const { return m_nSlotPlaneBytes; }
    bool isFileOpen() const { return m_qsiFile.isOpen(); }
    // Gray of an RGB565 pixel: trunc(0.30 R + 0.59 G + 0.11 B) of its channels expanded to 8 bits.
    static int grayOf565(quint16 p);

signals:
    void produceSplitImage(QSharedPointer<QImage> image, QVector3D angles, double depth, int startRow, bool back,
                           bool fusion);
    // The worker loop has returned (after its final header write and close), with the file it stitched
    // into (empty when none), whether a write of it failed, and what it lost (runSummary).
    void splitLoopEnded(const QString &writtenPath, bool writeFailed, const QString &summary);

public slots:
    void cameraImageSplitTask();

    // Worker side of the ring (public for tests): copies the oldest frame into the work slot.
    bool popFrame();
    void decimateFrames();
    qint32 workSlotCounter() const;
    // The planes of the frame in the work slot (Y, U, V one after another, as pushed).
    const uchar *workSlotPlanes() const { return m_workSlot.data() + kSlotHeadBytes; }
    double workSlotInclination() const;

private:
    void allocateRing(qint64 planeBytes);
    bool readRows(qint64 firstRow, int count, quint16 *out);
    qint64 rowOffset(qint64 row) const;
    bool writeRowsAt(qint64 firstRow, const quint16 *rows, qint64 count);
    // Black rows for wall that was never seen, carrying the strip's angles and counters that run on from
    // wallEnd (the count where the wall after the survey's last row begins) to the strip's.
    bool writeGapRows(qint64 firstRow, qint64 count, double wallEnd, const quint16 *strip);
    qint32 gapRowCounter(double wallEnd, qint32 stripCounter, int gapRows, int k) const;
    // The count where the wall after the survey's last row (of rows) begins.
    double surveyWallEnd(qint64 rows);
    // How many of the survey's last rows (of rows) carry the last row's count, which counter gets; 0 when
    // they cannot be read.
    int trailingRun(qint64 rows, qint32 &counter);
    // Writes the strip's rows at firstRow, each carrying the count of its own place, and makes them the
    // file's last strip.
    bool writeOwnCountedStrip(qint64 firstRow, const quint16 *strip);
    // The rows of the last strip before keepEnd that a later strip leaves in place take the strip's count
    // again (the add spreads them up to the next strip's count); the strip is the last no more.
    bool settleLastStrip(qint64 keepEnd);
    bool writeRowCounter(qint64 row, qint32 counter);
    // Counts a strip the matcher placed by the depth file alone (travel mm) or one it matched.
    void noteMatch(bool failed, double mm);
    // Counts frames the ring dropped while stitching (the ring mutex held).
    void noteRingDrops(int frames);
    // Counts the frames lost at a jump that left unseen wall (t rows for a counter advance of diff).
    void noteAdvance(int diff, int t);
    // Counts a frame skipped for a jump of mm millimetres beyond kMaxFrameTravelMm.
    void noteImpossibleJump(double mm);
    // What the run lost, said once it ends (empty when nothing was lost).
    QString buildRunSummary() const;
    // The previous strip taken from the survey's last rows (after a preview moved it elsewhere).
    void reloadPrevFromSurveyEnd();
    void grayFromRows(const quint16 *rows, int count, uchar *gray) const;
    void putTrailer(quint16 *row, int counter, double inclination, double roll, double azimuth) const;
    void fillSplitHeader(int counter);
    void emitFileRows(qint64 firstRow, int count, int startRow, bool back);
    void advance(int counter, int diff, double inclination, double roll, double azimuth, const quint16 *frame,
                 bool pullBack, int savedRows);
    void pullBackTo(int counter, int diff, double inclination, double roll, double azimuth, const quint16 *frame,
                    bool pullBack, int &savedRows);
    void seamMerge(const quint16 *fileRows, int count, quint16 *block, int blockFirstRow);

    // Parameters and derived values.
    int m_nDisplayHeight = 0;
    int m_nStartDepth = 0;
    int m_nMaxR = 250;
    int m_nMinR = 230;
    int m_nDiameter = 100;
    int m_nFx = 420;
    int m_stepPace = 0;
    double m_fPulseStep = 0.434;
    double m_dDepth = 0.0;
    double m_dInclination = 0.0;
    double m_dRoll = 0.0;
    double m_dAzimuth = 0.0;
    int m_nImageWidth = 896;
    int m_nImageHeight = 512;
    int m_nCenterX = 448;
    int m_nCenterY = 256;
    int m_nAngleOffset = 0;
    double m_mean = 0.0;
    double m_meanpixel = 0.0;
    int m_nRowWidth = 1286; // row width of the frame class, into block A +84
    int m_nWidth = 1286;    // set from the row width when the map is built
    int m_nStripRows = 20;
    int m_nPixelsPerDegree = 4;
    int m_nPixelsPer10Degrees = 44;
    int m_nCompassMode = 1;
    int m_nMoveDirection = 1;
    bool m_bWideFrame = false;
    bool m_bParamsValid = false;
    int m_nLastNpixel = 0;

    std::atomic<bool> bIsStop{true};
    // Frames queued when the stop was asked: the loop takes those, never frames pushed after it.
    std::atomic<int> m_nFramesAtStop{0};
    std::atomic<bool> m_bSplitEnabled{false};
    std::atomic<bool> m_bStepMode{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bPolling{false};
    std::atomic<bool> m_bFrameSizeLogged{false};
    std::atomic<int> m_nLostFrames{0};
    std::atomic<int> m_nRingDrops{0};
    static constexpr qint64 kNoFirstRow = std::numeric_limits<qint64>::min();
    std::atomic<qint64> m_nFirstRowCounter{kNoFirstRow};
    std::atomic<bool> m_bFeederCountsFrames{false};
    std::atomic<int> m_nExtraFrameDelayMs{0};
    // Stitching went on after a preview: the next advance is matched against the survey's own last rows,
    // not against the strip of the last frame previewed.
    bool m_bMatchSurveyEnd = false;
    // Counter of the last frame previewed while stitching was paused (engine thread).
    qint32 m_nPausedCounter = 0;
    // The advance being written follows a pause ahead of the survey's end: the wall between was played
    // without being stitched, never lost (engine thread).
    bool m_bResumingAhead = false;
    std::atomic<int> m_nGapCount{0};
    std::atomic<qint64> m_nGapRows{0};
    std::atomic<int> m_nPausedStretches{0};
    std::atomic<qint64> m_nPausedRows{0};
    double m_dPausedMm = 0.0;         // wall of those stretches, by their black rows' counts (engine thread)
    int m_nRingDropsSinceAdvance = 0; // under m_ringMutex
    std::vector<int> m_recentDiffs;   // counter advances of the last frames stitched without a jump
    double m_dGapMm = 0.0;            // wall the run's black rows stand for, by their counts (engine thread)
    std::atomic<int> m_nUnmatchedStrips{0};
    std::atomic<int> m_nUnmatchedStretches{0};
    double m_dUnmatchedMm = 0.0;   // travel of those strips (engine thread)
    bool m_bLastUnmatched = false; // the strip stitched last was one of them
    bool m_bLastMatchFailed = false;
    std::atomic<int> m_nSkippedJumps{0};
    double m_dLargestJumpMm = 0.0; // the largest of the skipped jumps (engine thread)
    std::atomic<bool> m_bWriteFailed{false};
    mutable QMutex m_summaryMutex;
    QString m_runSummary;
    QString m_writtenFilePath;

    LYNXheader m_fileHeader = {};
    LYNXheader m_splitHeader = {};
    QFile m_qsiFile;
    bool m_bOnlyFirstStrip = false;  // the file holds its first strip and nothing more
    qint32 m_nFirstStripCounter = 0; // the count of its last row
    // The survey's last strip, whose rows carry the counts of their own places (the add spreads a run of one
    // count only up to the next run, and the last has none): its first row (-1: none) and its counter.
    qint64 m_nTailRow = -1;
    qint32 m_nTailCounter = 0;
    QString m_qsiFilePath;

    // Frame ring: 50 slots of head + planes, and the worker's copy.
    // Each slot is a block of its own, so that the worker takes a frame by exchanging blocks with its work
    // slot instead of copying the planes a second time.
    std::vector<std::vector<uchar>> m_ringSlots;
    std::vector<uchar> m_workSlot;
    qint64 m_nSlotPlaneBytes = kMinSlotPlaneBytes;
    int m_nRingFrameWidth = 0; // frame size of the run, fixed when the ring is sized
    int m_nRingFrameHeight = 0;
    int readIndex = 0;
    int writeIndex = 0;
    int m_nRingSize = kRingSlots;
    mutable QMutex m_ringMutex;

    // Unwrapping tables and working buffers; every per-pixel table is row-major: [row * (W - 6) + column].
    float m_pInvMap[9] = {};
    bool m_bMapValid = false;
    std::vector<int> m_srcIndex;
    std::vector<int> m_nearIndex;
    std::vector<double> m_weights;
    std::vector<int> m_neededPixels;
    std::vector<quint16> m_pStrip;
    std::vector<quint16> m_pRowBuffer;
    std::vector<uchar> m_curGray;
    std::vector<uchar> m_prevGray;
    std::vector<int> m_curIntegral;
    std::vector<int> m_prevIntegral;
    std::vector<int> m_rowColorSum;
    std::vector<int> m_grayRowSum;
    std::vector<int> m_prevGrayRowSum;
    std::vector<double> m_rowGain;

    // Matcher state carried from frame to frame.
    int m_nShiftAcc = 0;
    int m_nLastShift = 0;
};
