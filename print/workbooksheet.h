#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include <vector>

#include "print/workbookformat.h"

// One sheet of a workbook: a name, sparse cells, merged ranges, column widths and cell formats. Rows and
// columns count from 1 as the spreadsheet shows them. A cell holds a text (QString), a number (double or an
// integer type) or a boolean, and the index of its format in the sheet's table of formats (0 the default
// one); a cell that exists with an empty text still counts for the used range, as a styled empty cell of a
// read workbook does.
class WorkbookSheet
{
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

    struct Range {
        int firstRow = 0;
        int firstColumn = 0;
        int lastRow = 0;
        int lastColumn = 0;

        bool contains(int row, int column) const
        {
            return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
        }
        bool intersects(const Range &o) const
        {
            return firstRow <= o.lastRow && o.firstRow <= lastRow && firstColumn <= o.lastColumn &&
                   o.firstColumn <= lastColumn;
        }
        bool isSingleCell() const { return firstRow == lastRow && firstColumn == lastColumn; }
        bool operator==(const Range &o) const
        {
            return firstRow == o.firstRow && firstColumn == o.firstColumn && lastRow == o.lastRow &&
                   lastColumn == o.lastColumn;
        }
    };

    struct Cell {
        qint64 key;
        QVariant value;
        int format = 0;
    };

    explicit WorkbookSheet(const QString &name = QString());

    QString name() const { return m_name; }
    // No checks here: the workbook owns the naming rules.
    void setName(const QString &name) { m_name = name; }

    static bool isValidPosition(int row, int column);
    static qint64 key(int row, int column) { return qint64(row) * (MaxColumns + 1) + column; }
    static int keyRow(qint64 key) { return int(key / (MaxColumns + 1)); }
    static int keyColumn(qint64 key) { return int(key % (MaxColumns + 1)); }

    bool hasCell(int row, int column) const;
    // An invalid QVariant for a missing cell.
    QVariant cell(int row, int column) const;
    // The cell's value as text: numbers in their shortest form, "" for a missing cell.
    QString cellText(int row, int column) const;
    // Stores a value, keeping the cell's format; an invalid QVariant removes the value (a cell with a format
    // stays as an empty cell with it, as emptying a cell in the spreadsheet keeps its look). Positions outside
    // the sheet are ignored and give false.
    bool setCell(int row, int column, const QVariant &value);
    // Stores a value as the spreadsheet's user enters it: a text with a line break turns wrapping on for the
    // cell, so that every line shows.
    bool setEnteredValue(int row, int column, const QVariant &value);
    void removeCell(int row, int column);
    int cellCount() const { return int(m_cells.size()); }
    bool isEmpty() const { return m_cells.empty(); }
    // Cells in row-major order, each with its key(row, column).
    const std::vector<Cell> &cells() const { return m_cells; }
    // Replaces every cell by the given ones, in any order and with valid positions; of cells with the same
    // position the last one counts. The reader collects a sheet's cells this way and sorts them once.
    void setCells(std::vector<Cell> cells);

    // The bounding box of the cells; all 0 for an empty sheet.
    Range usedRange() const;
    int firstRow() const { return usedRange().firstRow; }
    int lastRow() const { return usedRange().lastRow; }
    int firstColumn() const { return usedRange().firstColumn; }
    int lastColumn() const { return usedRange().lastColumn; }

    // Adds a merged range that covers more than one cell and lies inside the sheet; ranges it overlaps
    // are dropped, so no cell is ever in two merges. The cells other than the upper-left lose their values.
    bool mergeCells(const Range &range);
    // Records a merge as read from a file, without touching the cells.
    bool addMerge(const Range &range);
    const QList<Range> &merges() const { return m_merges; }
    bool isMerged(int row, int column) const;

    // Widths in the spreadsheet's character units, by column.
    void setColumnWidth(int column, double width);
    double columnWidth(int column) const { return m_columnWidths.value(column, -1.0); }
    const QMap<int, double> &columnWidths() const { return m_columnWidths; }

    // Heights of rows in points, by row, as a file sets them; other rows take the height their content asks.
    void setRowHeight(int row, double points);
    double rowHeight(int row) const { return m_rowHeights.value(row, -1.0); }
    const QMap<int, double> &rowHeights() const { return m_rowHeights; }

    // Cell formats. The table holds each format once; index 0 is the default format.
    const QVector<WorkbookFormat> &formats() const { return m_formats; }
    // The format at an index of the table; the default one for an index outside it.
    const WorkbookFormat &format(int index) const;
    // The index of an equal format in the table, added when it is new.
    int addFormat(const WorkbookFormat &format);
    int cellFormatIndex(int row, int column) const;
    const WorkbookFormat &cellFormat(int row, int column) const { return format(cellFormatIndex(row, column)); }
    // Gives a cell a format; a missing cell becomes an empty one with it. False outside the sheet.
    bool setCellFormat(int row, int column, const WorkbookFormat &format);

    // The text a value shows: numbers in their shortest form that reads back the same.
    static QString valueText(const QVariant &value);
    static bool isNumber(const QVariant &value);

private:
    void extendBounds(int row, int column) const;
    std::vector<Cell>::const_iterator find(qint64 key) const;

    QString m_name;
    // Sorted by key, one cell per key: cheaper than a tree for the mostly ordered way cells arrive.
    std::vector<Cell> m_cells;
    QList<Range> m_merges;
    QMap<int, double> m_columnWidths;
    QMap<int, double> m_rowHeights;
    QVector<WorkbookFormat> m_formats{WorkbookFormat()};
    QHash<QByteArray, int> m_formatIndex{{WorkbookFormat().key(), 0}};
    // Cached used range: kept up to date on inserts, recomputed after a removal.
    mutable Range m_bounds;
    mutable bool m_boundsValid = true;
};
