/*
 * Keeps a sheet's cells in one vector sorted by a key combining row and column, so lookups are
 * binary searches and walking the vector goes row by row. Each cell names its format by index into
 * the sheet's table, which only grows, so an index once given stays good. The used range is
 * cached: inserts widen it, erasing or replacing cells marks it stale, and usedRange() then
 * rebuilds it. Merges, column widths and row heights are held apart from the cells.
 */
#include "print/workbooksheet.h"

#include <QLocale>

#include <algorithm>

#include <cmath>

#include "datafiles/miscutils.h"

WorkbookSheet::WorkbookSheet(const QString &name) : m_name(name) {}

bool WorkbookSheet::isValidPosition(int row, int column)
{
    return row >= 1 && row <= MaxRows && column >= 1 && column <= MaxColumns;
}

// The lower bound is the first cell whose key is not less than k, which may be a later cell, hence
// the equality test; a missing key gives cend().
std::vector<WorkbookSheet::Cell>::const_iterator WorkbookSheet::find(qint64 k) const
{
    const auto it =
        std::lower_bound(m_cells.cbegin(), m_cells.cend(), k, [](const Cell &c, qint64 key) { return c.key < key; });
    return (it != m_cells.cend() && it->key == k) ? it : m_cells.cend();
}

bool WorkbookSheet::hasCell(int row, int column) const
{
    // The position is checked first because a column past the end would yield another cell's key:
    // row 1, column 16386 gives 32771, the same as row 2, column 1.
    return isValidPosition(row, column) && find(key(row, column)) != m_cells.cend();
}

QVariant WorkbookSheet::cell(int row, int column) const
{
    if (!isValidPosition(row, column))
        return QVariant();
    const auto it = find(key(row, column));
    return it != m_cells.cend() ? it->value : QVariant();
}

QString WorkbookSheet::cellText(int row, int column) const
{
    return valueText(cell(row, column));
}

bool WorkbookSheet::setCell(int row, int column, const QVariant &value)
{
    if (!isValidPosition(row, column))
        return false;
    if (!value.isValid()) {
        removeCell(row, column);
        return true;
    }
    // For B12 the key is 12 * 16385 + 2 = 196622.
    const qint64 k = key(row, column);
    // Cells mostly arrive in row-major order: those go to the end without a search.
    if (m_cells.empty() || k > m_cells.back().key) {
        m_cells.push_back(Cell{k, value, 0});
    } else {
        const auto it =
            std::lower_bound(m_cells.begin(), m_cells.end(), k, [](const Cell &c, qint64 key) { return c.key < key; });
        if (it != m_cells.end() && it->key == k)
            it->value = value;
        else
            m_cells.insert(it, Cell{k, value, 0});
    }
    extendBounds(row, column);
    return true;
}

void WorkbookSheet::setCells(std::vector<Cell> cells)
{
    std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.key < b.key; });
    // Of equal keys keep the last, which the stable sort left last.
    std::vector<Cell> unique;
    unique.reserve(cells.size());
    for (Cell &c : cells) {
        // An index outside this sheet's table falls back to the default format, so formats have to
        // be added before the cells that use them.
        if (c.format < 0 || c.format >= m_formats.size())
            c.format = 0;
        if (!unique.empty() && unique.back().key == c.key)
            unique.back() = std::move(c);
        else
            unique.push_back(std::move(c));
    }
    m_cells = std::move(unique);
    m_boundsValid = false;
}

void WorkbookSheet::removeCell(int row, int column)
{
    if (!isValidPosition(row, column))
        return;
    const auto it = find(key(row, column));
    if (it == m_cells.cend())
        return;
    // A formatted cell stays as an empty text, so its position still counts and the cached bounds
    // remain right.
    if (it->format != 0) {
        m_cells[size_t(it - m_cells.cbegin())].value = QString();
        return;
    }
    m_cells.erase(it);
    // The erased cell may have been on the edge, and how far the range shrinks takes a scan of the
    // others.
    m_boundsValid = false;
}

bool WorkbookSheet::setEnteredValue(int row, int column, const QVariant &value)
{
    if (!setCell(row, column, value))
        return false;
    if (value.type() == QVariant::String && value.toString().contains(QLatin1Char('\n')) &&
        !cellFormat(row, column).wrap) {
        // Works on a copy, since the table entry may be shared by other cells; setCellFormat()
        // then finds or adds the wrapped variant.
        WorkbookFormat wrapped = cellFormat(row, column);
        wrapped.wrap = true;
        setCellFormat(row, column, wrapped);
    }
    return true;
}

// The table starts with the default format and never shrinks, so index 0 always exists. The
// returned reference points into the table and may dangle once addFormat() appends to it.
const WorkbookFormat &WorkbookSheet::format(int index) const
{
    return index >= 0 && index < m_formats.size() ? m_formats.at(index) : m_formats.at(0);
}

int WorkbookSheet::addFormat(const WorkbookFormat &format)
{
    // Formats count as equal when their key() bytes match; the default's key is entered from the
    // start, so it gives 0.
    const QByteArray k = format.key();
    const auto it = m_formatIndex.constFind(k);
    if (it != m_formatIndex.constEnd())
        return it.value();
    m_formats.append(format);
    m_formatIndex.insert(k, m_formats.size() - 1);
    return m_formats.size() - 1;
}

int WorkbookSheet::cellFormatIndex(int row, int column) const
{
    if (!isValidPosition(row, column))
        return 0;
    const auto it = find(key(row, column));
    return it != m_cells.cend() ? it->format : 0;
}

bool WorkbookSheet::setCellFormat(int row, int column, const WorkbookFormat &format)
{
    if (!isValidPosition(row, column))
        return false;
    const int index = addFormat(format);
    const qint64 k = key(row, column);
    const auto it =
        std::lower_bound(m_cells.begin(), m_cells.end(), k, [](const Cell &c, qint64 key) { return c.key < key; });
    if (it != m_cells.end() && it->key == k) {
        it->format = index;
        return true;
    }
    // Inserting at the lower bound keeps the vector sorted.
    m_cells.insert(it, Cell{k, QString(), index});
    extendBounds(row, column);
    return true;
}

void WorkbookSheet::extendBounds(int row, int column) const
{
    // Stale bounds are rebuilt from all cells later, so widening them here would be wasted.
    if (!m_boundsValid)
        return;
    // Rows start at 1, so 0 marks an empty range; without this case qMin would hold the first row
    // at 0.
    if (m_bounds.firstRow == 0) {
        m_bounds = Range{row, column, row, column};
        return;
    }
    m_bounds.firstRow = qMin(m_bounds.firstRow, row);
    m_bounds.lastRow = qMax(m_bounds.lastRow, row);
    m_bounds.firstColumn = qMin(m_bounds.firstColumn, column);
    m_bounds.lastColumn = qMax(m_bounds.lastColumn, column);
}

WorkbookSheet::Range WorkbookSheet::usedRange() const
{
    if (!m_boundsValid) {
        m_bounds = Range();
        // Set before the loop, because extendBounds() does nothing while the bounds are stale.
        m_boundsValid = true;
        for (const Cell &c : m_cells)
            extendBounds(keyRow(c.key), keyColumn(c.key));
    }
    return m_bounds;
}

bool WorkbookSheet::addMerge(const Range &range)
{
    if (!isValidPosition(range.firstRow, range.firstColumn) || !isValidPosition(range.lastRow, range.lastColumn) ||
        range.firstRow > range.lastRow || range.firstColumn > range.lastColumn || range.isSingleCell())
        return false;
    // Runs backwards so that removeAt() does not shift entries still to be visited. With A1:B2
    // present, adding B2:C3 drops it, as both cover B2.
    for (int i = m_merges.size() - 1; i >= 0; --i) {
        if (m_merges[i].intersects(range))
            m_merges.removeAt(i);
    }
    m_merges.append(range);
    return true;
}

bool WorkbookSheet::mergeCells(const Range &range)
{
    if (!addMerge(range))
        return false;
    // Only the upper-left value survives a merge, as in the spreadsheet; the other cells keep their formats
    // (the borders of the merged area) as empty cells.
    const qint64 keep = key(range.firstRow, range.firstColumn);
    // Blanking a value leaves the used range alone; only erased cells, seen as a smaller size,
    // make it stale.
    const auto before = m_cells.size();
    for (Cell &c : m_cells) {
        if (c.key != keep && c.format != 0 && range.contains(keyRow(c.key), keyColumn(c.key)))
            c.value = QString();
    }
    // remove_if keeps the order of the remaining cells, so the vector stays sorted by key.
    m_cells.erase(std::remove_if(m_cells.begin(), m_cells.end(),
                                 [&](const Cell &c) {
                                     return c.key != keep && c.format == 0 &&
                                            range.contains(keyRow(c.key), keyColumn(c.key));
                                 }),
                  m_cells.end());
    if (m_cells.size() != before)
        m_boundsValid = false;
    return true;
}

bool WorkbookSheet::isMerged(int row, int column) const
{
    for (const Range &r : m_merges) {
        if (r.contains(row, column))
            return true;
    }
    return false;
}

void WorkbookSheet::setColumnWidth(int column, double width)
{
    // Negative widths are refused, which leaves the -1 of columnWidth() free to mean that none is
    // set; 0 is accepted.
    if (column < 1 || column > MaxColumns || !std::isfinite(width) || width < 0)
        return;
    m_columnWidths.insert(column, qMin(width, 255.0));
}

void WorkbookSheet::setRowHeight(int row, double points)
{
    if (row < 1 || row > MaxRows || !std::isfinite(points) || points < 0)
        return;
    // Taller rows are capped, not refused: 500 is stored as 409.
    m_rowHeights.insert(row, qMin(points, 409.0));
}

bool WorkbookSheet::isNumber(const QVariant &value)
{
    return MiscUtils::isNumberValue(value);
}

QString WorkbookSheet::valueText(const QVariant &value)
{
    if (!value.isValid())
        return QString();
    // The cast allows comparison with QMetaType ids, as QVariant::Type has no entry for float.
    switch (int(value.type())) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return value.toString();
    }
}
