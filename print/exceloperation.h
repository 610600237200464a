#pragma once

#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QVector2D>

#include <functional>

#include "datafiles/fileheader.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"
#include "print/excelengine.h"

class DataBaseOperation;
class WorkbookSheet;
struct WorkbookFormat;

// The Excel worker. One instance lives on the excel thread and writes the workbooks the front end offers
// from the inputs set before a task is posted; further instances, one per import and without a parent,
// read workbooks back on the import's own thread and share nothing with it. The setters copy the lists
// (the records themselves are shared with the main window). Progress: 0 failure, 1 finished, any other
// value a percentage.
class ExcelOperation : public ExcelEngine
{
    Q_OBJECT
public:
    explicit ExcelOperation(QObject *parent = nullptr);
    ~ExcelOperation() override;

    void setShareData(QSharedPointer<FileHeader> fileHeader);
    void setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list);
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    // Empties the stations and marks; the templates and the titles stay.
    void clearExportData();
    void setHeaderList(QStringList list);
    void clearHeaderList();

    QSharedPointer<FileHeader> shareData() const { return m_pFileHeader; }
    QList<QSharedPointer<TrackPointInfo>> trackDataList() const { return m_trackDataList; }
    QList<QSharedPointer<RockDescInfo>> rockDescList() const { return m_rockDescInfoList; }
    QList<QSharedPointer<RockDescTempInfo>> rockDescTempList() const { return m_rockDescTempList; }
    QStringList headerList() const { return m_headerList; }
    QList<QList<QVariant>> *rowList() { return &m_rowList; }

    void emitProgressPrompt(int process);
    void init();
    void connectSlots();
    void noOp();

    // Importers, each run by a fresh instance on its own thread; the caller reads the list afterwards. Every
    // number a row holds is checked before it is used: a number outside its field's range (not finite, a dip
    // direction outside 0..360, a dip outside 0..90, a depth outside the hole, a negative length) refuses the
    // whole row, which is logged and counted in skippedRowCount(), and so does a text that is no number (in the
    // geological list an angle may carry a plain unit, ° or 度), and so does a number formatted as a percentage, a date
    // or a time where a depth or an angle is read (the sheet shows another value than the cell holds: 135 % holds
    // 1.35). A sheet of more than kMaxImportRows rows is not read, nor a geological list whose titles are not the
    // program's own or name another unit than the program's (孔深(ft), 倾角(rad)): the reason is importRefusal().
    // The custom fracture list is read from columns A (dip direction) and B (dip); the program's own geological list
    // (its titles in row 1) from its dip-direction and dip columns by their titles, a row without either angle (a
    // mark without an attitude) left out. Its rows left out are noted (rowNotes()) with the columns read
    // (fractureColumns()).
    void importDataFromExcel(QList<QSharedPointer<RockDescTempInfo>> *out);
    void importCustomRockFromExcel(QVector<QVector2D> *out);
    void importOldRockDescFromExcel(QList<QSharedPointer<RockDescInfo>> *out);
    void importRockDescFromExcel(DataBaseOperation *dataBase, int rowWidthWords,
                                 QList<QSharedPointer<RockDescInfo>> *out);
    // Rows the last import skipped for a number out of range (or, in the geological list, for depths on no
    // image row, or for no depth at all).
    int skippedRowCount() const { return m_nSkippedRows; }
    // Why the last import read nothing (a workbook that cannot be read, a sheet too long, a geological list of
    // other titles), in words for the user; empty when it read the rows.
    QString importRefusal() const { return m_strImportRefusal; }
    static constexpr int kMaxImportRows = 100000;
    // What the last geological-list import did with single rows of its sheet, so that the user can find them: the
    // rows it left out, and the rows it took otherwise than typed. A row with nothing in the columns read is no
    // mark and gets no note.
    enum RowNote {
        DepthBlank,      // no depth cell, or one of blanks only: left out
        DepthMerged,     // the depth cell lies in a merge below its first row, so the row has none: left out
        DepthUnreadable, // the depth is no number (a range with one end missing included): left out
        AngleOutOfRange, // a dip direction or dip outside its range: left out
        AngleUnreadable, // a dip direction or dip that is no number (with a plain unit at most): left out
        OutsideImage,    // depths on no image row of the hole: left out
        Reversed,        // the deeper depth typed first: taken in order
        OutsideSurvey,   // taken, but the mark reaches beyond the survey's rows
        ClippedToSurvey, // built from the list and cut to the survey's rows, where its depths reached beyond them
        CellPercentage,  // a depth or angle cell formatted as a percentage: left out
        CellDateTime,    // a depth or angle cell formatted as a date or a time: left out
        AngleMissing,    // a fracture row without its dip direction or dip (column), or without both (0): left out
    };
    struct NotedRow {
        int row = 0; // in the sheet, from 1
        RowNote note = DepthBlank;
        int column = 0; // the cell refused, from 1; 0 for the row as a whole
    };
    // In sheet order.
    QVector<NotedRow> rowNotes() const { return m_rowNotes; }
    QString importSheetName() const { return m_strImportSheet; }
    // The columns the last custom fracture import read the dip direction and the dip from (from 1), and whether it
    // found them by the titles of the program's own geological list.
    struct FractureColumns {
        int direction = 1;
        int dip = 2;
        bool byTitles = false;
    };
    FractureColumns fractureColumns() const { return m_fractureColumns; }
    // How a number format shows a number: as it is, as a percentage (100 times it), or as a date or a time (a count
    // of days). Built-in formats by their number, others by their format text.
    enum class ShownAs { Number, Percentage, DateTime };
    static ShownAs shownAs(const WorkbookFormat &format);
    // "A", "B", ... "Z", "AA": a column as the spreadsheet names it (from 1).
    static QString columnName(int column);
    // The geological list holds no tool type, points or pixel rows. The marks the list may have been written
    // from (the open file's stored marks): a row that still reads as one of them (depths and angles equal
    // within the list's rounding) takes that mark back whole, with the row's description. Other rows are
    // built from the list and the hole, as a pick would measure them: the file's record (setShareData: the
    // mouth elevation, the hole's attitude and diameters) and its stations (setTrackDataList) give the
    // elevation at the mark's bottom, and an attitude row becomes the trace that a plane of its attitude
    // leaves in this hole about the middle of the row's depths, corrected as the attitude tool corrects (by
    // the fixed hole attitude, or by the image row's at the trace's bottom, looked up through the database
    // service). A row without an attitude becomes a width mark. Without a record the hole is read as a
    // vertical one of unknown diameter: the trace keeps the row's depths and its low point lies in the dip
    // direction; without stations the elevation is the mouth elevation less the depth.
    void setImportStoredMarks(const QList<RockDescInfo> &marks);
    // Rows of the last geological-list import restored from a stored mark, and rows built from the list.
    int restoredMarkCount() const { return m_nRestoredMarks; }
    int rebuiltMarkCount() const { return m_nRebuiltMarks; }
    // Of those, the attitude rows whose depths were replaced by the extent of their trace in this hole (about the
    // middle of the row's depths), where it differs from the typed depths by more than their last decimal.
    int extentRebuiltMarkCount() const { return m_nExtentRebuiltMarks; }
    // A dip-direction text of either angle format: "135.00SE" and the acute "45.00SE" both give 135, a bare
    // number itself, "135°" and "135度" 135. False in ok for a number out of 0..360 and for a text that is no
    // number (the quadrant letters only after it).
    static double dipDirectionFromText(const QString &text, bool *ok);
    // A dip text: "∠45", "45", "45°" or "45度"; false for anything else or a dip out of 0..90.
    static bool dipFromText(const QString &text, double *dip);
    // The titles of row 1 the geological list is read by (columns 2, 4, 5 and 6): empty when they are the list's
    // own (a unit in brackets after a title, where given, the list's own: m for the depth, ° or 度 for the angles),
    // otherwise what the user is told of them.
    static QString geologicalTitlesMismatch(const WorkbookSheet &sheet);
    // What a row of the list showed: half a unit of each number's last decimal, and which angles it held.
    struct RowRounding {
        double depth = 0.5;
        bool hasDirection = false;
        double direction = 0.5;
        bool hasDip = false;
        double dip = 0.5;
    };
    // The stored mark the row reads as (preferred first, then the first one not taken), or -1.
    static int matchStoredMark(const RockDescInfo &row, const RowRounding &rounding, const QList<RockDescInfo> &stored,
                               const QVector<bool> &taken, int preferred);
    // The depths (metres, either order) of the hole the marks go into. A mark's depth may lie up to
    // kDepthSlack beyond either end, as the list rounds depths to as few as 0 decimals. Without a hole, depths
    // lie within 0 .. MiscUtils::kMaxHoleDepthM.
    void setImportDepthRange(double first, double last);
    static constexpr double kDepthSlack = 1.0;
    // Whether a range was set, and its ends (the survey's rows a mark is said to reach beyond).
    bool importDepthRange(double *first, double *last) const;
    // Elevations lie within kMaxElevation above and the deepest hole below sea level.
    static constexpr double kMaxElevation = 10000.0;

    // Rock-description workbook: names the current sheet, writes m_headerList into row 1 and the rows from
    // row 2, fits the column widths.
    void writeRockDescSheet(QString sheetName, const QList<QList<QVariant>> &rows);
    // The seven translated column titles of the geological list (segmentList false) or the segment list.
    static QStringList rockDescHeaderList(bool segmentList);
    // Texts of the geological list; decimals 0, 1 or 2 as given, any other value 3.
    static QString rockNumberText(double value, int decimals);
    static QString rockDepthText(double startDepth, double stopDepth, int decimals);
    static QString rockStrikeText(double dipDirection, int decimals);
    static QString rockDipDirectionText(double dipDirection, int decimals, int angleFormat);
    // "∠" and the dip. The three angle texts are empty for a value that is no measured angle (the -100 of a
    // mark without an attitude).
    static QString rockDipText(double dip, int decimals);
    // The seven texts of one row of the geological list (settings read now) or of the segment list.
    static QList<QVariant> rockDescRow(const RockDescInfo &mark, bool segmentList);
    // The two translated column titles of the template workbook, type column first.
    static QStringList rockDescTempHeaderList();

    // Trajectory workbook: row 7 of the current sheet (the template's first) with the hole's 19 texts; false
    // without a file record.
    bool writeFileInfoRow();
    // Adds the sheet after the last one, writes m_headerList into row 1 and the rows from row 2 (the numbers of
    // columns 2 to 11 formatted with the decimals the table shows), fits the column widths.
    void writeTrackDataSheet(QString sheetName, const QList<QList<QVariant>> &rows);
    // The 16 translated column titles of the station table.
    static QStringList trackHeaderList();
    // The 19 texts of the hole-information row.
    static QStringList trackFileInfoTexts(const FileHeader &header);
    // The same row as the workbook holds it: texts in columns 2 to 6, numbers in the others.
    static QList<QVariant> trackFileInfoValues(const FileHeader &header);
    // The collar row (number 0, angles and coal flag of the first station) and the row of station number k:
    // the number, then numbers in columns 2 to 11 (each the number the table shows: two decimals, the angles
    // one), then the geology and the four CAD texts.
    static QList<QVariant> trackCollarRow(const FileHeader &header, const TrackPointInfo &first);
    static QList<QVariant> trackStationRow(const FileHeader &header, const TrackPointInfo &station, int number);
    // The template beside the executable, unless another path was set (tests); an empty path restores it.
    static QString trackTemplatePath();
    static void setTrackTemplatePath(const QString &path);

signals:
    // 0 failure, 1 finished, any other value a percentage.
    void progressPrompt(int process);

private slots:
    // Workbook tasks, posted to the excel thread.
    void createQsiNewExcelDoWorker();
    void createRockDescExcelDoWorker();
    void createRockDescTempExcelDoWorker();

protected:
    // The reading pattern every importer shares: emits 10, reads the first sheet of getFileName() and, for
    // every row from row 2 to the used range's last row, calls startRow(row), then readCell(column, text) for
    // each existing cell from firstColumn to the used range's last column, at most lastColumn (0: no limit),
    // then endRow(kept). A readCell that gives false refuses the row: its other cells are not read, the row is
    // logged and counted, and endRow gets false. A workbook that cannot be read, or a sheet of more than
    // kMaxImportRows rows, is logged, emits 0 and gives false with nothing read (importRefusal() says why).
    // When given, opened(rowCount, columnCount) is called with the used range's size before the first row, and
    // sheetRead with the sheet itself (alive until the last endRow); a sheetRead that gives false ends the reading
    // there (with importRefusal() set), emits 0 and gives false.
    bool readWorkbookRows(int firstColumn, int lastColumn, const std::function<void(int row)> &startRow,
                          const std::function<bool(int column, const QString &text)> &readCell,
                          const std::function<void(bool kept)> &endRow,
                          const std::function<void(int rowCount, int columnCount)> &opened = nullptr,
                          const std::function<bool(const WorkbookSheet &sheet)> &sheetRead = nullptr);
    // Number rules of the importers: the whole text as a double or a base-10 integer within [min, max]. A text of
    // blanks leaves the value as it was; a number that is no integer where an integer is read gives 0; a text that
    // is no number, a number outside the range, infinite or not a number gives false, checked before any
    // conversion.
    static bool importNumber(const QString &text, double min, double max, double *value);
    static bool importInteger(const QString &text, int min, int max, int *value);
    // The range a depth of the current import must lie in.
    double importDepthMin() const;
    double importDepthMax() const;
    // The importers' last progress values: 80, 100 and 1.
    void finishImport();
    // Of the cell readCell is given: a number its format shows as a percentage or a date or time gives the note to
    // refuse its row with (CellPercentage, CellDateTime); false for any other cell.
    bool cellShownOtherwise(RowNote *note) const;
    // An unmatched attitude row of the geological list: the depths of the trace of its plane in this hole and
    // the wall angle of the trace's low point (degrees).
    void rebuildTrace(DataBaseOperation *dataBase, RockDescInfo *mark, double *lowAngle) const;

    QStringList m_headerList;
    QSharedPointer<FileHeader> m_pFileHeader;
    QList<QSharedPointer<TrackPointInfo>> m_trackDataList;
    QList<QSharedPointer<RockDescInfo>> m_rockDescInfoList;
    QList<QSharedPointer<RockDescTempInfo>> m_rockDescTempList;
    QList<QList<QVariant>> m_rowList;
    int m_nSkippedRows = 0;
    QVector<NotedRow> m_rowNotes;
    QString m_strImportSheet;
    QString m_strImportRefusal;
    QList<RockDescInfo> m_importStoredMarks;
    int m_nRestoredMarks = 0;
    int m_nRebuiltMarks = 0;
    int m_nExtentRebuiltMarks = 0;
    FractureColumns m_fractureColumns;
    ShownAs m_cellShownAs = ShownAs::Number;
    bool m_bImportDepthRange = false;
    double m_dImportDepthFirst = 0.0;
    double m_dImportDepthLast = 0.0;
};
