#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/trackpointinfo.h"
#include "report/picturejobs.h"
#include "report/wordenginenew.h"

class DataBaseOperation;
class QPainter;
class QPainterPath;

// The report renderer and Word worker. It holds what report pages are drawn from (the open file's record,
// marks, gamma samples, depth range, output names) and the page metrics of the current resolution, and
// draws the pages with a QPainter: on the GUI thread for print and preview, on its worker thread for page
// images and the Word report.
class WordOperation : public WordEngineNew
{
    Q_OBJECT
public:
    explicit WordOperation(QObject *parent = nullptr);
    ~WordOperation() override;

    // --- inputs ---
    void setDataBaseOperation(DataBaseOperation *db);
    DataBaseOperation *getDataBaseOperation() const;
    // The hole's rows read from here on through a connection of this thread's own to projectFile, with the
    // tables of holeFile: both fixed when a task starts, so that the window may open another hole or project
    // while the task runs. releaseInputs closes it. False (nothing to read from, logged) when the project cannot
    // be opened; true with nothing to read from when either name is empty.
    bool readHoleFrom(const QString &projectFile, const QString &holeFile);
    void setShareData(QSharedPointer<FileHeader> header);
    QSharedPointer<FileHeader> &getShareData();
    // The azimuth ruler's five labels: the compass, or (as the image view and the cylinder name them) the sides of the
    // hole, looking down it, where the attitudes count the columns from its low side.
    QStringList azimuthRulerLetters() const;
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    // The marks a report lists and counts (appendix tables, analysis pages): those that reach into its depth range,
    // the print start and stop depth, which every output has cut to the hole's rows before it starts. A mark beyond
    // it is on none of the report's pages. Without a range of some length (not set), every mark.
    QList<QSharedPointer<RockDescInfo>> reportRockDescList() const;
    QList<QSharedPointer<RockDescInfo>> *getRockDescList();
    void setCustomRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    // The trajectory's stations: the elevations of marks and rulers take the vertical depth of their points from
    // them.
    void setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list);
    QList<QSharedPointer<TrackPointInfo>> trackDataList() const { return m_trackDataList; }
    // The elevation at a measured depth, computed when written (never a mark's stored abs_height, which keeps
    // the mouth elevation and trajectory of its pick): the mouth elevation less the trajectory's vertical depth.
    double elevationAt(double depth) const;
    // A mark's description as written: the elevations its attitude summary carries taken by the same rule.
    QString markDescription(const RockDescInfo &mark) const;
    bool isCustomRockMode() const;
    void clearExportData();
    void setGrData(QList<QSharedPointer<GrDataInfo>> list);
    QList<QSharedPointer<GrDataInfo>> *getGrData();
    void clearGrData();
    void setGrValueRange(double min, double max);
    void setTempValueRange(double min, double max);
    void setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list);
    void clearGrRockDescList();
    void setGrExportFileNames(const QString &first, const QString &second);
    void setDepthRange(double start, double stop);
    void getDepthRange(double &start, double &stop) const;
    void setExportFileName(const QString &dataFile, const QString &exportFile, bool forWord);
    void initPageMetrics(int dpi);
    void setPageSize(int width, int height);
    void emitProgressPrompt(int value);

    // --- page layout ---
    void calcPrintLayout(QPainter *painter, int &rows, int &cols);
    void calcExportLayout(QPainter *painter);
    bool adaptPrintRowCol(int rows, int cols, int colSpace, int rowSpace, int secLenMm, int diameterMm);
    bool checkPrintRowCol(int rows, int cols, int colSpace, int rowSpace, int secLenMm, int diameterMm);
    QRect getValidRect() const;
    QRect getCellRect(int row, int col) const;
    QRect getImageRect(int row, int col) const;
    bool isLastCell(int row, int col) const;
    bool drawPageFrame(QPainter *painter);
    // False when the last layout found no usable hole diameter or section length: no cell can be drawn.
    bool hasLayout() const { return m_blLayoutValid; }
    int layoutRows() const { return m_layoutRows; }
    int layoutCols() const { return m_layoutCols; }
    // The columns per page the print layout (forPrint) or the export layout gives for the settings and the
    // record as they stand, on the A4 page each is drawn on; 0 when no layout exists. Sets the page metrics
    // and the layout as drawing would, and writes no setting.
    int fittedColumns(bool forPrint);
    // Why the pages get fewer columns than the requested ones, for the user; empty when neither layout lowers
    // them. A column count of 0 (no layout) lowers nothing.
    static QString columnsLoweredNotice(int requested, int printCols, int exportCols, int diameterMm,
                                        double sectionLen);

    // --- geometry of the depth pieces ---
    int pieceIndexAt(const QPoint &point) const;
    int pieceIndexOfRow(int row) const;
    int pieceIndexOfDepth(float depth) const;
    QPoint cellPointToImagePixel(int x, int y) const;
    static QVector<QPoint> parsePointList(const QString &text);
    static bool comparePointY(const QPoint &a, const QPoint &b);

    // --- depth-section cells ---
    // Why the hole's rows cannot be read when another program removed the hole (or its image table) from the
    // project, naming the hole, for the user; empty while the project holds it or cannot tell. Every output says
    // a failed read of the hole with it rather than with a busy or damaged project.
    QString holeGoneText();
    bool readImageLines(float startDepth, float length);
    bool buildCellImage(int row, int col, float startDepth, float length);
    // Why the last cell could not be built, for the user (empty when it was, or when nothing more is known than
    // that it failed).
    QString cellFailure() const { return m_strCellFailure; }
    // The user's word for a section from..to (m) that could not be drawn, with cellFailure's reason.
    QString sectionFailureText(double from, double to) const;
    void drawCellColumns(QPainter *painter, int row, int col);
    void drawPieceImage(QPainter *painter, const QImage &image, int row, int col);
    void printImagePage(QPainter *painter, double startDepth, double stopDepth, int pageIndex, int rows, int cols);
    // Starts a new set of images for the "PNG" folder: they are written into a hidden folder beside it and
    // replace the earlier set only when all are written (commitImageDir). False when no such folder can be made.
    bool prepareImageDir();
    // Puts the new set in place of the earlier one in one step and lists the written names under the
    // "PNG" folder; false (the earlier set stays, the new one is dropped) when that fails.
    bool commitImageDir();
    // Drops the new set; the earlier one stays as it was.
    void discardImageDir();
    // The folder the images of an export to exportFile go into, and the names they have there.
    static QString imageFolder(const QString &exportFile);
    static QRegularExpression imageSetPattern(const QString &exportFile);
    // The Word report's picture folders in tempFolder ("orbis-report-<process id>-…") whose program no longer
    // runs (killed mid-report) are removed; those of running programs, and anything else, stay.
    static void removeKilledReportFolders(const QString &tempFolder);
    // The name pattern (QTemporaryDir's) of this program's picture folder for a Word report.
    static QString reportFolderTemplate(const QString &tempFolder);
    // Drops a new set not yet put in place when it goes out of scope, whatever way an export ends.
    struct ImageSetGuard {
        WordOperation *op;
        ~ImageSetGuard() { op->discardImageDir(); }
    };
    // Writes an image of the new set as PNG, named as name's file name, on a worker thread while the next page
    // is drawn; false when an image of the set could not be written whole (a full disk) so far. name goes into
    // the list of written images either way. commitImageDir waits for the last ones.
    bool saveSetImage(const QImage &image, const QString &name);
    // The PNG writer's setting of the page images (QImageWriter::setQuality). Pages of wall images (image and
    // cylinder pages) take a faster deflate level: about 1.1–1.2× the bytes of the default in a third less time.
    // Drawn pages (the analysis pages), small and flat, keep the default, which makes them far smaller.
    static int pageImageQuality(bool wallPage);
    // Asks the running page image export or Word report to stop, from any thread: it ends with progress 0
    // and leaves the earlier images and the earlier document as they were. A request holds until the
    // running task ends.
    void requestCancel();
    bool isCancelRequested() const { return m_cancelRequested.load(); }
    // While held, the running page image export or Word report goes on but waits before it puts its new images
    // or document in place of the earlier ones, until released or cancelled (then it stops, the earlier files
    // staying). For a question that promises the earlier files unchanged. From any thread. False, and nothing
    // held, once the task has passed that step and is putting its files in place: the earlier ones cannot be
    // kept any more.
    bool holdReplace();
    void releaseReplace();
    // Whether the running task waits at that step now.
    bool isWaitingToReplace() const;
    // Forgets a request that came too late for the task it was meant for; called before a task starts.
    void clearCancelRequest() { m_cancelRequested.store(false); }
    // Drops what the pages were drawn from (a section's rows, its pieces, the cell image and the buffers kept
    // for the next cell); the next cell builds them again. Every task ends with it.
    void releaseWorkData();
    // Drops the inputs handed over for a task (marks, stations, gamma samples and marks, the file record) and the
    // work data, and gives the freed memory back: a worker's copies are of no use once its task ended.
    void releaseInputs();
    // Gives the memory freed by a large job back to the system where the C library keeps it for reuse.
    static void releaseFreedMemory();
    // The same after every fiftieth page of an export.
    static void releaseFreedMemoryEvery(int page);
    // Why the last export failed, for the user; empty after a success.
    QString lastError() const { return m_strLastError; }
    void clearLastError() { m_strLastError.clear(); }
    void buildDepthPieces(int x1, int y1, int x2, int y2);
    // The depth pieces stacked at the heights of their rectangles, each row picked as QImage::scaled picks it
    // in its fast mode. The image lives in a buffer kept for the next cell: draw it before the next build.
    QImage composePieces();
    QPoint imagePointToCell(int column, int row) const;
    // The same mapping without rounding, for curves through fractional rows.
    QPointF imagePointToCellF(double column, double row) const;
    QPoint depthToCell(double depth, double azimuth) const;

    // --- marks on a cell ---
    void coordPosStr2ScreenPolygon(const QString &text, QVector<QPoint> &outline, bool &whole, bool &withText) const;
    void drawRockDesInfo(QPainter *painter, int row, int col, bool drawMarks, bool drawTexts);
    // The runs of a two-point mark's sine trace that lie in the section's rows, in cell points; empty when the
    // text is not two points or both lie in the section.
    QVector<QPolygonF> clippedSineTrace(const QString &text) const;
    // The sine trace of a two-point mark wholly in the section, across the image, in cell points; empty when the
    // text is not two points.
    QPolygonF wholeSineTrace(const QString &text) const;
    void drawVarApertureMarks(QPainter *painter, int row, int col);
    // A mark's elevation in the elevation column: at its line's row, above it for the mark's top.
    struct MarkElevationLabel {
        int y;
        bool above;
        QString text;
    };
    void drawMarkElevationLabels(QPainter *painter, QVector<MarkElevationLabel> labels, const QRect &image) const;
    static QString markNumberText(int n);
    static bool isAttitudeText(const QString &text);
    static QPainterPath sineTracePath(double x0, double y0, double x1, double y1, const QRect &imageRect);
    // A description line cut by characters where it reaches the box width.
    static QStringList wrapDescriptionLine(const QString &line, const QFont &font, int width);
    // Tops of the description boxes: 10 pixels above their marks, slid up so that all later boxes fit above
    // bottom, never above the previous box. heights include the 10-pixel gap.
    static QVector<int> descriptionBoxTops(const QVector<int> &markTops, const QVector<int> &heights, int top,
                                           int bottom);

    // --- project information page and gamma page ---
    void printProjectInfoPage(QPainter *painter, const QString &title, const QStringList &names,
                              const QStringList &values);
    void printGrTempDescPage(QPainter *painter);
    bool drawGrTempDescPage(QPainter *painter);
    bool drawRockProfile(QPainter *painter, int unused);
    bool drawGrTempCurve(QPainter *painter, int unused);
    // Geometry of the gamma page, independent of any painter.
    struct ScaleTick {
        int value;
        bool major; // labelled, with a solid grid line
    };
    struct DepthMark {
        enum Kind { FirstLabel, LastLabel, MetreLabel, FifthTick };
        int index; // sample index
        Kind kind;
    };
    static int tensAwayFromZero(double x);
    static void gammaAxisRange(double valueMin, double valueMax, int zoom, double &axisMin, double &axisMax);
    static void tempAxisRange(double valueMin, double valueMax, int zoom, double &axisMin, double &axisMax);
    static QVector<ScaleTick> gammaScaleTicks(double axisMin, double axisMax);
    static QVector<ScaleTick> tempScaleTicks(double axisMin, double axisMax);
    static QVector<DepthMark> gammaDepthMarks(const QVector<double> &depths);
    struct DepthLabel {
        int index;   // sample index
        QRectF rect; // in the depth-scale column (x from its left edge), as high as a line of text
        QString text;
    };
    // The depth labels that are drawn: the first and last depth inside the plot, and the whole metres that
    // leave them and each other clear. plotBottom is the frame's bottom row.
    static QVector<DepthLabel> gammaDepthLabels(const QVector<double> &depths, double P0, double dy, double plotBottom,
                                                double textH, double width);
    // Where the gamma page's depth labels are drawn: inside the depth column, clear of its border line and of
    // the metre ticks, over the page's valid rows.
    QRect gammaDepthLabelColumn() const;
    // (top row, height) of each legend tile of a mark from row y1 to y2; adjacent tiles overlap by one row.
    static QVector<QPair<int, int>> legendTileRows(int y1, int y2, int tileHeight);

    // --- cylinder view pages ---
    bool exportCylinderImages(int progressFrom, int progressTo);
    bool buildCylinderSection(float startDepth, float length);
    // One of the four views of a cylinder page (24-bit pixels), drawn from turn, the mirrored turn of the wall
    // (16-bit pixels) into the view's cell.
    void drawCylinderView(QImage *page, const QImage &turn, int view);
    // The four views at once from wall, the turn of the wall as built (not mirrored): the pixels drawCylinderView gives
    // them from its mirrored copy.
    void drawCylinderViews(QImage *page, const QImage &wall);
    void drawCylinderHeader(QPainter *painter, int view);
    void drawCylinderDepthScale(QPainter *painter);
    static QString cylinderImageFileName(double startDepth, const QString &dir, const QString &base, int section);
    // A depth in file names: float, two decimals, the full stop replaced by "_" (12.5 → "12_50").
    static QString depthText(double depth);

    // --- page image export ---
    // Writes every page and analysis image; whether it succeeded (progress went out through progressPrompt).
    bool exportToImage(bool forWord);
    // The fracture-analysis page alone, as "<base>_0_rock_desc.png".
    bool createGapImage();
    static QString pageImageFileName(double startDepth, const QString &dir, const QString &base, int index);
    static QString rockDescImageFileName(const QString &dir, const QString &base, int index);
    static QString grTempImageFileName(const QString &dir, const QString &base, int index);
    static QString fisherImageFileName(const QString &dir, const QString &base, int index);
    // Progress after page k of a run: never 0 or 1 (the front end's failure and success), at most the ceiling.
    static int pageProgress(int page, double step, int ceiling);
    // --- statistics diagram pages ---
    bool drawRockDescPage(QPainter *painter);
    bool printRockDescPage(QPainter *painter);
    bool drawFisherPage(QPainter *painter);
    bool printFisherPage(QPainter *painter);
    bool drawRosePage(QPainter *painter);
    bool printRosePage(QPainter *painter);
    bool drawPolarCoordPage(QPainter *painter);
    bool printPolarCoordPage(QPainter *painter);
    // Dip pairs (dip direction, dip) of the attitude marks, in list order.
    static QVector<QVector2D> dipPairs(const QList<QSharedPointer<RockDescInfo>> &marks);
    // The joint-density page's twelve counters, class × 4 + quadrant (classes low, medium, steep; quadrants
    // NE, NW, SW, SE).
    static QVector<int> dipClassCounters(const QList<QSharedPointer<RockDescInfo>> &marks);

    // --- Word report ---
    void setupWordPage();
    void buildReportHeader();
    bool addGridTable(int tableInSelection, int rows, int cols);
    bool insertImageTableNewPage(const QString &file);
    bool insertImageTable(const QString &file);
    bool insertInlineImage(const QString &file);
    bool buildInsertShapes();
    // The used report parameter slots of the file record, decoded.
    void reportParameters(QStringList &names, QStringList &values) const;
    QString holeNumberText() const;
    // Appendix tables.
    bool buildGapResultTable();
    bool fillGapResultTable(int tableInSelection);
    bool buildGapDipDirStatTable();
    bool fillGapDipDirStatTable(int tableInSelection);
    bool buildGapDipStatTable();
    bool fillGapDipStatTable(int tableInSelection);
    bool buildRoseStatTable();
    bool fillRoseStatTable(int tableInSelection);
    struct RoseRow {
        int sector; // 10-degree sector from 0
        int count;
        double mean;
    };
    // Non-empty sectors of the dip-direction rose, ascending, from the attitude marks.
    static QVector<RoseRow> roseRows(const QList<QSharedPointer<RockDescInfo>> &marks);
    // Statistics of tables 2 and 3 as plain functions over the fracture triples (dip direction, dip, aperture).
    struct GroupStats {
        int count = 0;
        double minX = 360, maxX = 0, minY = 360, maxY = 0, minZ = 10000, maxZ = -10000;
    };
    QVector<QVector3D> fractureTriples() const;
    // NE, SE, SW, NW; in acute mode the dip direction becomes the angle inside its quadrant.
    static QVector<QVector<QVector3D>> groupByQuadrant(const QVector<QVector3D> &triples, bool acute);
    // gentle (0..30), moderate (30..60), steep (the rest).
    static QVector<QVector<QVector3D>> groupByDipClass(const QVector<QVector3D> &triples);
    static GroupStats groupStats(const QVector<QVector3D> &group);
    // Columns 4 to 9: two decimals for angles, one for apertures, "无" for a missing statistic.
    // Angles with angleDecimals decimals, apertures with one; "无" where a group has none.
    static QStringList groupStatTexts(const GroupStats &stats, int angleDecimals = 2);
    // "a ～ b" and single values with the appendix decimals (0, 1 or 2; anything else 3).
    static QString depthRangeText(double start, double stop, int decimals);
    static QString decimalText(double value, int decimals);

    // --- read access for callers and tests ---
    int dpi() const { return m_dpi; }
    int pageWidth() const { return m_resolutionH; }
    int pageHeight() const { return m_resolutionV; }
    float pixelPerMM() const { return m_fPixelPreMM; }
    float pixelPerPoint() const { return m_fPixelPrePound; }
    const QFont &titleFont() const { return m_titleFont; }
    const QFont &textFont() const { return m_textFont; }
    const QFont &smallFont() const { return m_smallFont; }
    const QFont &scalerTextFont() const { return m_scalerTextFont; }
    QSharedPointer<QImage> cellImage() const { return m_cellImage; }
    const QList<QSharedPointer<ImageRowInfo>> &imageLines() const { return m_imageLines; }
    int startPixel() const { return m_nStartPixel; }
    int stopPixel() const { return m_nStopPixel; }
    float pieceStartDepth() const { return m_fPieceStartDepth; }
    float pieceStopDepth() const { return m_fPieceStopDepth; }
    const QMap<float, float> &varApertureMap() const { return m_varApertureMap; }
    QString imageDir() const { return m_strImageDir; }
    QStringList imageFileList() const { return m_strListImageFile; }

signals:
    void progressPrompt(int value);

public slots:
    void createImageDoWorker();
    void createGapImageDoWorker();
    void createNewWordDoWorker();
    void exportGrDataDoWorker();

public:
    // Members keep the names the report code has always used; tests and the print front end read them.
    DataBaseOperation *m_pDataBaseOperation = nullptr;
    QString m_strImageDir;
    QString m_strExportFileName;
    QString m_strDataFileName;
    QSharedPointer<FileHeader> m_pFileHeader;
    QList<QSharedPointer<ImageRowInfo>> m_imageLines;
    QList<QSharedPointer<RockDescInfo>> m_rockDescInfoList;
    QList<QSharedPointer<TrackPointInfo>> m_trackDataList;
    QList<QSharedPointer<RockDescInfo>> m_customRockDescInfoList;
    QList<QSharedPointer<QImage>> m_pieceImages;
    QSharedPointer<QImage> m_cellImage;
    QList<QSharedPointer<GrDataInfo>> m_grTempDataList;
    QList<QSharedPointer<GrRockDescInfo>> m_grRockDescList;
    double m_grValueMin = 0, m_grValueMax = 100;
    double m_tempValueMin = -20, m_tempValueMax = 80;
    double m_grAxisMin = 0, m_grAxisMax = 100;
    double m_tempAxisMin = -20, m_tempAxisMax = 80;
    QMap<float, float> m_varApertureMap;
    int m_nStartPixel = 0, m_nStopPixel = 0;
    QVector<QPair<float, float>> m_pieceDepthRanges; // first and last depth of each piece
    QVector<QPoint> vecIndex;                        // first and last absolute row of each piece
    QVector<QRect> m_pieceRects;
    QVector<QPair<float, float>> m_pieceScales; // horizontal, vertical
    QRect m_rectPageValid;
    QVector<QRect> vecCellRect;
    QVector<QRect> vecPlanarImageRect;
    double m_fileStartDepth = 0, m_fileStopDepth = 0;
    QStringList m_strListImageFile;
    int m_pageMargins[4] = {0, 0, 0, 0};
    int m_footerH = 0;
    float m_fPieceStartDepth = 0, m_fPieceStopDepth = 0;
    int m_dpi = 0;
    int m_resolutionH = 2480, m_resolutionV = 3508;
    float m_fPixelPrePound = 4.165756702423096f;
    float m_fPixelPreMM = 11.809523582458496f;
    QFont m_titleFont, m_textFont, m_smallFont, m_scalerTextFont;
    int m_nTableIndex = 0;
    int m_rockDescWidth = 0;
    int m_rockDescSpace = 0;
    int m_colSpace = 0, m_rowSpace = 0;
    int m_pageMarginL = 0, m_pageMarginT = 0, m_pageMarginR = 0, m_pageMarginB = 0;
    int m_nWordLeftMargin = 20, m_nWordRightMargin = 20, m_nWordTopMargin = 20, m_nWordBottomMargin = 20;
    int m_rockElevation = 0;
    int m_elevation = 0;
    int m_depthCoorW = 0;
    int m_titleH = 0;
    int m_imageHeaderH = 0;
    int m_rockPositionH = 0;
    bool m_blCellFrame = true;
    int m_grCurveW = 0, m_grProfileW = 0;
    QString m_strGrExportFile1, m_strGrExportFile2;
    bool m_blCustomRock = false;

private:
    void initDefaults();
    // Shared by both layouts; forPrint selects the print differences.
    QRect validPageArea(const QRect &window, bool forPrint) const;
    // adaptPrintRowCol's test without its log lines; the out values are those it logs.
    bool cellContentFits(int rows, int cols, int colSpace, int rowSpace, int secLenMm, int diameterMm,
                         double *w0 = nullptr, int *contentW = nullptr, int *imageW = nullptr) const;
    // The most columns, from cols down, whose cells hold the image at true scale; 0 when none does.
    int fittingColumns(int rows, int cols, int secLenMm, int diameterMm, bool quiet);
    // initPageMetrics without its log lines.
    void setPageMetrics(int dpi);
    // The width a cell's depth column needs to hold whole every depth label of the sections between the two
    // depths (the edges included), in the current fonts, clear of the depth bar's outline.
    int depthLabelsWidth(double from, double to) const;
    // Room the top depth label leaves at its right for the azimuth ruler's "N" over the image's edge (a wider first
    // label of the ruler moves right instead, so that the page's grid stays as it is).
    double rulerLetterRoom() const;
    void calcGridLayout(const QRect &window, int &rows, int &cols, bool forPrint);
    // Records that no layout exists (hole diameter or section length unusable).
    void clearLayout(const char *reason);
    int cellIndex(int row, int col) const;
    QString exportBaseName() const;
    // False when a cancel stopped it. sent: the last progress value it sent.
    bool placePictures(int &sent);
    // The marks of the fracture-analysis pages: the custom list in custom-mark mode, else reportRockDescList().
    QList<QSharedPointer<RockDescInfo>> statisticsSource() const;
    // Title block of an appendix; fill builds the table, and the table counter grows when it succeeds.
    bool appendixTitleBlock(const QString &title, bool pageBreak, const std::function<bool()> &fill);
    // Steps shared by the appendix tables: the table at the selection, its style, width, column widths (in
    // tenths of the width) and minimum row heights. The table's number, or 0.
    int setupAppendixTable(int rows, int cols, const QVector<double> &widthTenths, int leftMarginMm, int rightMarginMm);
    // Merges the first column's data rows and writes the hole number into the merged cell.
    bool mergeHoleColumn(int rows);
    bool fillGroupStatTable(const QString &secondHeader, const QStringList &groupNames,
                            const QVector<QVector<QVector3D>> &groups);
    void drawTitleBand(QPainter *painter);
    // 5 mm margins on the 300 dpi page, for the analysis pages.
    void setAnalysisPageArea();
    // A canvas for the next cell image: the last cell's pixels are taken over when nobody holds that image any
    // more, so that a page of cells does not fault in a fresh 16 MB canvas for each one.
    QSharedPointer<QImage> cellCanvas(const QSize &size);

    // The hidden folder the current export's images are written into; empty when none is open.
    QString m_strImageStagingDir;
    // The images of the set being encoded and written, and the first failure among them.
    std::unique_ptr<PictureJobs> m_setImageJobs;
    struct SetImageShared;
    std::shared_ptr<SetImageShared> m_setImageShared;
    // For the Word report, the jobs also make each picture ready for the document, into a temporary folder.
    std::unique_ptr<QTemporaryDir> m_preparedDir;
    DocxWriter::PreparedPictures m_preparedPictures;
    // Starts making the document's pictures with the page images; dropped by the end of the task.
    void prepareWordPictures();
    // Waits for the images of the set still being written; false (the reason kept) when one failed.
    bool finishSetImages();
    // saveSetImage of an image nobody paints on any more: the worker takes it as it is. wallPage: see
    // pageImageQuality.
    bool queueSetImage(const QImage &image, const QString &name, bool wallPage);
    // A white page to draw the next page image on: one a worker is done with, or a new one. A long export reuses
    // the few the window of workers holds instead of faulting in a fresh page each time.
    QImage pageCanvas(const QSize &size, QImage::Format format);
    // The pages kept for reuse go, and so do those the workers give back, until pageCanvas is asked for pages
    // again: between two kinds of pages none of them is of use.
    void dropSparePages();
    // Paints image white, on every core at once.
    static void fillWhite(QImage &image);
    // Runs rows(first, end) over bands of rows 0 .. rows - 1 on every core at once; returns when all are done.
    static void inRowBands(int rows, const std::function<void(int first, int end)> &band);
    struct PageSpares;
    std::shared_ptr<PageSpares> m_pageSpares;
    QString m_strLastError;
    QString m_strCellFailure;
    // The connection readHoleFrom opened, on the thread that opened it.
    std::unique_ptr<DataBaseOperation> m_ownDataBase;
    void closeOwnDataBase();
    std::atomic<bool> m_cancelRequested{false};
    // The hold before a replace, and whether the worker waits at it.
    mutable std::mutex m_replaceMutex;
    std::condition_variable m_replaceReleased;
    bool m_replaceHeld = false;
    bool m_waitingToReplace = false;
    // From the step on until the new files are in place (the page image set of a report, its document).
    bool m_replacing = false;
    void replaceDone();
    // Worker: returns once no hold is set or a cancel was asked for.
    void waitWhileReplaceHeld();
    // True (with the reason kept and progress 0 sent) when a cancel was asked for.
    bool stopWhenCancelled();
    void endOfTask()
    {
        replaceDone();
        m_cancelRequested.store(false);
        m_preparedPictures.clear();
        m_preparedDir.reset();
        releaseWorkData();
        releaseFreedMemory();
    }
    QRegularExpression imageSetPattern() const;
    void setLastError(const QString &text);

    QImage m_composedBuffer;
    struct CanvasSpare;
    std::shared_ptr<CanvasSpare> m_canvasSpare;

    // What the last layout decided; the cells are indexed with these, not with the settings.
    bool m_blLayoutValid = false;
    int m_layoutRows = 0;
    int m_layoutCols = 0;
};
