#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "report/docxdocument.h"
#include "report/docxwriter.h"

// The word processor behind the Word report. No word processor can be driven here, so the operations work
// on a document model of our own with the insertion point of a word processor, and save writes it as a .docx
// package (a ".doc" name gets the same content; word processors recognise it by content).
//
// Units follow the word processor: millimetres to points by 72 / 25.4, inches by 72, pixels at 96 dpi.
// Tables and rows and columns count from 1; only section 1 exists.
class WordEngineNew : public QObject
{
    Q_OBJECT
public:
    explicit WordEngineNew(QObject *parent = nullptr);
    ~WordEngineNew() override;

    // --- document ---
    void setFileName(const QString &fileName);
    QString getFileName() const { return m_strFileName; }
    // A new empty document; false (and nothing started) without a file name.
    bool createNewWord(bool visible);
    // Opening existing documents is not offered here: false, with a log line.
    bool openWord(const QString &path, bool visible);
    // Writes the document under the file name; whether the file was written.
    bool save();
    // Saves when asked, then drops the document. Whether the file was written (true when not asked to save).
    bool close(bool save);
    bool isDocumentOpen() const { return m_bNewFile; }
    // Asked between the pictures while the document is saved: true drops the save, the file stays as it was.
    void setCancelCheck(std::function<bool()> check) { m_cancelCheck = std::move(check); }
    // Asked once the document is written whole, before it replaces the file: false drops it, the file staying as it
    // was.
    void setReplaceCheck(std::function<bool()> check) { m_replaceCheck = std::move(check); }
    // Told how far the save has come (done of total steps) while the document is written.
    void setSaveProgress(std::function<void(int done, int total)> progress) { m_saveProgress = std::move(progress); }
    const DocxDocument &document() const { return m_document; }
    // Pictures made ready while their pages were drawn; the save takes them instead of reading the pages back.
    void setPreparedPictures(DocxWriter::PreparedPictures prepared) { m_prepared = std::move(prepared); }
    // Shown size (points) of a picture of `pixels`: its pixels at 96 dpi, scaled down with its ratio to fit width
    // points (no limit when width is 0).
    static QSizeF shownSize(const QSize &pixels, double width);
    // The width (points) the Word report's pictures are fitted to: the text width between the given margins (mm)
    // of the page, as its picture tables are wide.
    double pictureTableWidth(double leftMarginMm, double rightMarginMm) const;

    // --- text at the insertion point ---
    void typeParagraph();
    void insertLineBreak();
    void insertPageBreak();
    void insertText(const QString &text);
    void setFontSize(int points);
    void setFontBold(bool bold);
    void setFontName(const QString &family);
    // 0 centre, 1 justify, 2 right; other codes change nothing.
    void setParagraphAlignment(int code);
    // To the end of the body; after a trailing table an empty paragraph is added there.
    void moveToEnd();
    // 0 portrait, 1 landscape.
    void setPageOrientation(int code);
    // The view has no meaning in a file; kept for the callers.
    void setWordPageView(int code);

    // --- tables ---
    // A table of rows × cols before the current (empty) paragraph, formatted with the current font and
    // alignment; its number in body order, 0 when no document is open.
    int addTableAtSelection(int rows, int cols);
    // The older form: the table's number in the selection is always 1 here.
    void addTable(int tableInSelection, int rows, int cols);
    int getTableCount() const;
    void setTableStyle(int table, const QString &style);
    void setTableBorders(int table, int insideLineStyle, int outsideLineStyle);
    void setTablePadding(int table, double left, double right, double top, double bottom);
    void setTableCellsVerticalCenter(int table);
    void setTablePreferredWidth(int table, double points);
    void setColumnPreferredWidth(int table, int column, double points);
    void setRowMinimumHeight(int table, int row, float points);
    void setCellText(int table, int row, int column, const QString &text);
    void setCellWidth(int table, int row, int column, int points);
    void setCellFontSize(int table, int row, int column, int points);
    void setCellFontBold(int table, int row, int column, bool bold);
    void mergeCells(int table, int row1, int column1, int row2, int column2);
    void setColumnWidth(int table, int column, int points);
    // 0 centre, 1 justify, 2 right, 3 left.
    void setRowAlignment(int table, int row, int code);
    // Exact height of the row holding the cell-th cell of the table (row-major).
    void setRowHeight(int table, int cell, float points);
    // count new rows before row.
    void insertTableRows(int table, int row, int count);
    QString cellText(int table, int row, int column) const;

    // --- pictures ---
    void insertPicture(const QString &file);
    void insertCellPicture(int table, int row, int column, const QString &file);
    void addCellPicture(int table, int row, int column, const QString &file);

    // --- page and units ---
    float millimetersToPoints(float value) const;
    float pointsToMillimeters(float value) const;
    float inchesToPoints(float value) const;
    float pointsToInches(float value) const;
    float pixelsToPoints(float value) const;
    float pointsToPixels(float value) const;
    void setPageMargins(int section, double left, double top, double right, double bottom);
    void getPageMargins(int section, double &left, double &top, double &right, double &bottom) const;
    void getPageSize(int section, double &width, double &height) const;

protected:
    QString m_strFileName;
    std::function<bool()> m_cancelCheck;
    std::function<bool()> m_replaceCheck;
    std::function<void(int, int)> m_saveProgress;
    DocxWriter::PreparedPictures m_prepared;
    bool m_bOpened = false;
    bool m_bNewFile = false;

private:
    DocxTable *table(int number);
    const DocxTable *table(int number) const;
    DocxCell *cell(int table, int row, int column);
    const DocxCell *cell(int table, int row, int column) const;
    DocxParagraph &currentParagraph();
    DocxRun textRun(const QString &text) const;
    // Shown size of a picture file (shownSize of its pixels).
    QSizeF pictureSize(const QString &file, double width) const;
    double textWidth() const;
    double cellWidth(int table, int row, int column) const;

    DocxDocument m_document;
    int m_current = 0; // body index of the paragraph holding the insertion point
    QString m_fontName;
    int m_fontSize = 0;
    bool m_fontBold = false;
    DocxParagraph::Alignment m_alignment = DocxParagraph::Left;
};
