#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "print/workbookmodel.h"

// The spreadsheet layer of the program. It offers the operations of a spreadsheet application (start it,
// create a workbook, empty or from a template, open one, select, add and name sheets, write cells, ranges
// and blocks of rows, merge, fit the columns, save, close) carried out on a workbook held in memory, which
// is written with libxlsxwriter and read with minizip and QXmlStreamReader. Rows and columns count from 1
// unless said otherwise. An operation on a missing workbook or sheet does nothing and gives an empty or
// zero result, as the application's would. One thread uses an engine at a time.
class ExcelEngine : public QObject
{
    Q_OBJECT
public:
    explicit ExcelEngine(QObject *parent = nullptr);
    // Neither saves nor closes: users close first.
    ~ExcelEngine() override;

    // Lifecycle and workbook.
    void setFileName(QString path);
    QString getFileName() const;
    bool isOpened() const;
    // A new workbook with one sheet, saved later under fileName; false for an empty name.
    bool createWorkbook(const QString &fileName);
    // A new workbook with exactly one sheet, saved under the name set with setFileName; false without one.
    bool openExcel();
    // A new workbook holding every sheet of the template (values, cell formats, merges, widths); saved under
    // the name set
    // with setFileName, never over the template. False when the template cannot be read.
    bool createWorkbookFromTemplate(const QString &templatePath);
    // Reads an existing workbook; save writes it back to the same path. False when it cannot be read.
    bool openWorkbook(const QString &path);
    // Writes a new workbook under its file name or an opened one over itself; true only when the file was
    // written whole (a failed write leaves an existing file as it was).
    bool save();
    // Saves when asked, then drops the workbook; true unless a save was asked and failed.
    bool close(bool save);

    // Sheets (numbers from 1).
    void selectSheet(int index);
    // A name the spreadsheet refuses (empty, too long, a forbidden character, taken) is logged and the
    // sheet keeps its name.
    void setSheetName(QString name);
    // Adds a sheet after the last one, names it (a refused name leaves the default) and makes it current.
    void appendSheet(QString name);
    int sheetCount() const;

    // Cells and ranges. A written cell keeps its format; a text with a line break wraps, as the spreadsheet
    // makes a cell wrap when a line break is entered.
    void setCellValue(int row, int column, QString text);
    QVariant getCellValue(int row, int column) const;
    // The texts into row 1 from column A, one cell each.
    void setRangeValue(QStringList texts);
    // Columns count from 0 here (0 = A). Only the upper-left value stays; a one-cell merge does nothing.
    void mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // Widths from the longest line of each column's texts (East Asian wide characters count twice, a number
    // under a format of fixed decimals with its decimals, cells merged across columns left out), at most 255. A cell
    // merged down one column counts for that column: its text has no other room.
    void autoFitColumns();
    int usedRowCount() const;
    int usedColumnCount() const;
    // The used range as a list of row lists (a missing cell is an invalid QVariant).
    QVariant usedRangeValue() const;
    // Writes the rows into the range from A2 whose width is that of the first row.
    void writeCurrentSheet(const QList<QList<QVariant>> &rows);

    // The workbook and current sheet held (null when none), for the importers and for checking.
    const WorkbookModel *workbook() const { return m_workbook.get(); }
    const WorkbookSheet *currentSheet() const;

    // Conversions.
    static QString columnToLetters(int column);
    static void rowsToVariant(const QList<QList<QVariant>> &rows, QVariant &out);
    static void variantToRows(const QVariant &value, QList<QList<QVariant>> &rows);
    // Width of a text as the spreadsheet counts it: East Asian wide characters count two.
    static int displayWidth(const QString &text);

    // Timing aids: 1000 x 100 numbers written to fileName; a workbook read with its times logged.
    bool writeTest(const QString &fileName);
    void readWorkbookTimed(const QString &path);

protected:
    WorkbookSheet *sheetForWriting();

    std::unique_ptr<WorkbookModel> m_workbook; // stands for the application and its workbook
    int m_nCurrentSheet = -1;                  // index of the current sheet, -1 for none
    bool m_bOpened = false;                    // an existing workbook was opened
    bool m_bNewFile = false;                   // a new workbook was created
    QString m_strFileName;
};
