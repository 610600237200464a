// Page layout: where the valid area, the cells and each cell's unrolled image lie on a page.
#include "report/wordoperation.h"

#include <QPainter>
#include <QtDebug>

#include <cmath>

#include "app/systemconfig.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

} // namespace

// Tests whether a cell can show the borehole wall unrolled at true scale. The page height sets the
// pixels per millimetre, and the circumference at that scale must not exceed the width left beside
// the side columns. It measures m_rectPageValid, which has to be set first. The out pointers may
// be null, and nothing is written through them when the counts or the length are below 1.
bool WordOperation::cellContentFits(int rows, int cols, int colSpace, int rowSpace, int secLenMm, int diameterMm,
                                    double *w0Out, int *contentWOut, int *imageWOut) const
{
    if (rows < 1 || cols < 1 || secLenMm < 1)
        return false;
    const int validW = m_rectPageValid.width();
    const int validH = m_rectPageValid.height();
    // There are cols - 1 gaps between cols columns. With a valid width of 2000, 3 columns, a gap
    // of 10 and a depth column of 60, each cell is 1980 / 3 = 660 wide and w0 is 600.
    const double w0 = double(validW - (cols - 1) * colSpace) / cols - m_depthCoorW;
    double h0 = double(validH - (rows - 1) * rowSpace) / rows - m_rockPositionH;
    if (SystemConfig::getBlRecScaler())
        h0 -= m_imageHeaderH;
    int contentW = int(std::floor(w0));
    if (SystemConfig::getBlRecElevation())
        contentW -= m_rockElevation + m_elevation;
    if (SystemConfig::getBlRecRockInfo())
        contentW -= m_rockDescWidth;
    // Circumference in millimetres times pixels per millimetre: a 100 mm hole with h0 = 2000
    // pixels for a 1000 mm section gives 314.159 * 2 = 628 pixels.
    const int imageW = qRound(diameterMm * kPi * h0 / secLenMm);
    if (w0Out)
        *w0Out = w0;
    if (contentWOut)
        *contentWOut = contentW;
    if (imageWOut)
        *imageWOut = imageW;
    return contentW >= imageW;
}

// Runs the same test as cellContentFits and also logs the measured widths; fittingColumns calls it
// when it is not asked to be quiet.
bool WordOperation::adaptPrintRowCol(int rows, int cols, int colSpace, int rowSpace, int secLenMm, int diameterMm)
{
    if (rows < 1 || cols < 1 || secLenMm < 1)
        return false;
    double w0 = 0;
    int contentW = 0, imageW = 0;
    const bool fits = cellContentFits(rows, cols, colSpace, rowSpace, secLenMm, diameterMm, &w0, &contentW, &imageW);
    if (SystemConfig::getBlRecRockInfo())
        qDebug("m_rockDescWidth ... %d", m_rockDescWidth);
    qDebug("adaptPrintRowCol: content_w, w0, w1 ... %f, %d, %d", w0, contentW, imageW);
    return fits;
}

// Counts down from the requested columns, so the first hit is the largest count that fits. The
// rows stay fixed, since they set the image scale. Returns 0 when not even one column fits.
int WordOperation::fittingColumns(int rows, int cols, int secLenMm, int diameterMm, bool quiet)
{
    for (int c = cols; c >= 1; --c) {
        if (quiet ? cellContentFits(rows, c, m_colSpace, m_rowSpace, secLenMm, diameterMm)
                  : adaptPrintRowCol(rows, c, m_colSpace, m_rowSpace, secLenMm, diameterMm))
            return c;
    }
    return 0;
}

bool WordOperation::checkPrintRowCol(int rows, int cols, int colSpace, int rowSpace, int secLenMm, int diameterMm)
{
    if (rows > 0 && cols > 0)
        return adaptPrintRowCol(rows, cols, colSpace, rowSpace, secLenMm, diameterMm);
    return false;
}

// Puts the layout into its invalid state: with the flag down, cellIndex returns -1 and the
// rectangle getters return empty rectangles. m_rectPageValid keeps its last value.
void WordOperation::clearLayout(const char *reason)
{
    qWarning("无法排版：%s", reason);
    m_blLayoutValid = false;
    m_layoutRows = m_layoutCols = 0;
    vecCellRect.clear();
    vecPlanarImageRect.clear();
}

// rows and cols are both input and output: on return they hold the counts laid out, where cols may
// be lower than requested. If the layout fails they have only been raised to at least 1.
void WordOperation::calcPrintLayout(QPainter *painter, int &rows, int &cols)
{
    calcGridLayout(painter->window(), rows, cols, true);
}

// Output mode 1 turns the whole window into a single cell; other modes use the grid and store the
// resulting counts in the settings.
void WordOperation::calcExportLayout(QPainter *painter)
{
    const QRect window = painter->window();
    const int W = window.width();
    const int H = window.height();
    const int diameter = m_pFileHeader ? m_pFileHeader->headerExt.nHoleDiameter : 0;
    // Metres to whole millimetres, fraction dropped, so a length under 1 mm becomes 0 and is
    // rejected before anything divides by it.
    const int secLenMm = int(SystemConfig::getRecSectionLen() * 1000);

    if (SystemConfig::getRecImageOutputMode() == 1) {
        if (diameter <= 0 || secLenMm < 1) {
            clearLayout(diameter <= 0 ? "孔径无效" : "分段长度无效");
            return;
        }
        for (int &margin : m_pageMargins)
            margin = 0;
        // A QRect built from two points includes both corners, hence W - 1 and H - 1 for a
        // rectangle W by H pixels in size.
        m_rectPageValid = QRect(QPoint(0, 0), QPoint(W - 1, H - 1));
        vecCellRect = {QRect(QPoint(0, 0), QPoint(W - 1, H - 1))};
        // Only the depth column and the position band are kept free here. The image takes the rest
        // of the window without the true-scale test.
        vecPlanarImageRect = {QRect(QPoint(m_depthCoorW, m_rockPositionH), QPoint(W - 1, H - 1))};
        m_blCellFrame = false;
        m_blLayoutValid = true;
        m_layoutRows = m_layoutCols = 1;
        const QRect &v = m_rectPageValid;
        const QRect &c = vecCellRect.first();
        const QRect &i = vecPlanarImageRect.first();
        qDebug("单页页面有效范围为 ... [%d, %d, %d, %d]", v.left(), v.top(), v.right(), v.bottom());
        qDebug("单元格范围为[x, y, w, h] ... [%d, %d, %d, %d]", c.x(), c.y(), c.width(), c.height());
        qDebug("图像范围为[x, y, w, h] ... [%d, %d, %d, %d]", i.x(), i.y(), i.width(), i.height());
        return;
    }

    // Local copies, because calcGridLayout changes its arguments.
    int rows = SystemConfig::getRecImageRows();
    int cols = SystemConfig::getRecImageCols();
    calcGridLayout(painter->window(), rows, cols, false);
    // After a failed layout the stored counts stay as they were.
    if (!m_blLayoutValid)
        return;
    SystemConfig::setRecImageRows(rows);
    SystemConfig::setRecImageCols(cols);
}

QRect WordOperation::validPageArea(const QRect &window, bool forPrint) const
{
    const int W = window.width();
    const int H = window.height();
    const bool title = SystemConfig::getBlRecTitle();
    // Print keeps the title band whether or not the title is drawn; page images only when it is.
    const int top = (forPrint || title) ? m_pageMarginT + m_titleH : m_pageMarginT;
    // The bottom row is inclusive. Without a title no footer is kept free, but 10 more rows are
    // left above the margin: with H = 3508 and a bottom margin of 100 the area ends at row 3397.
    const int bottom = title ? H - m_pageMarginB - m_footerH - 1 : H - m_pageMarginB - 11;
    return QRect(QPoint(m_pageMarginL, top), QPoint(W - m_pageMarginR - 1, bottom));
}

// Computes the cell grid and one image rectangle per cell. It fixes the valid area, sizes the
// cells for the requested counts, asks fittingColumns how many columns hold a true-scale image,
// then shares out the spare width or adapts the image. cols may come back lower.
void WordOperation::calcGridLayout(const QRect &window, int &rows, int &cols, bool forPrint)
{
    const bool elevation = SystemConfig::getBlRecElevation();
    const bool rockInfo = SystemConfig::getBlRecRockInfo();
    const bool scaler = SystemConfig::getBlRecScaler();
    const bool autoMargin = SystemConfig::getBlRecAutoMargin();

    // An edited settings file may hold 0 or negative counts; the cell sizes divide by them.
    rows = qMax(1, rows);
    cols = qMax(1, cols);

    // Must be set before fittingColumns runs, because cellContentFits takes the page size from
    // this member.
    m_rectPageValid = validPageArea(window, forPrint);
    // The top entry is the first valid row, so it includes the title band whenever that band is
    // kept.
    m_pageMargins[0] = m_pageMarginL;
    m_pageMargins[1] = m_rectPageValid.top();
    m_pageMargins[2] = m_pageMarginR;
    m_pageMargins[3] = m_pageMarginB;
    if (!forPrint)
        qDebug("单页页面有效范围为 ... [%d, %d, %d, %d]", m_rectPageValid.left(), m_rectPageValid.top(),
               m_rectPageValid.right(), m_rectPageValid.bottom());

    const int secLenMm = int(SystemConfig::getRecSectionLen() * 1000);
    const int D = m_pFileHeader ? m_pFileHeader->headerExt.nHoleDiameter : 0;
    // Both values are divisors in the scale formulas below, so they are checked before any size is
    // derived.
    if (D <= 0 || secLenMm < 1) {
        clearLayout(D <= 0 ? "孔径无效" : "分段长度无效");
        return;
    }

    const int validW = m_rectPageValid.width();
    const int validH = m_rectPageValid.height();
    const int depthW = m_depthCoorW;
    const int elevW = elevation ? m_rockElevation + m_elevation : 0;
    int rockInfoW = rockInfo ? m_rockDescWidth : 0;
    const int scalerH = scaler ? m_imageHeaderH : 0;
    const int posH = m_rockPositionH;
    // The print layout keeps the page margins inside each cell as well.
    const int reserveW = forPrint ? m_pageMarginL + m_pageMarginR : 0;
    const int reserveH = forPrint ? m_pageMarginT + m_pageMarginB : 0;

    // Integer division drops the remainder; those few pixels stay unused at the right of the page.
    int cellW = (validW - (cols - 1) * m_colSpace) / cols;
    const int cellH = (validH - (rows - 1) * m_rowSpace) / rows;
    const int innerW = cellW - reserveW;
    const int innerH = cellH - reserveH;
    const int imgH = innerH - posH - scalerH;
    int contentW = innerW - depthW - elevW - rockInfoW;
    const int imageW = qRound(D * kPi * imgH / secLenMm);
    int imageH = imgH;

    const int fit = fittingColumns(rows, cols, secLenMm, D, false);
    qDebug("cols_new, index, rockinfo_w, index, cols_set, diameter ... %d, %d, %d, %d, %d, %d", cols, fit, rockInfoW,
           fit, cols, D);

    double right = 0; // right bound of the image plus lithology column, cell coordinates
    // True scale is possible, either with the requested columns or, when auto margin is off, with
    // fewer. If 4 are requested and 3 fit, the cells are widened for 3 and cols becomes 3. The
    // cell height and imageW do not depend on the column count, so they stay valid.
    if (fit == cols || (fit > 0 && !autoMargin)) {
        if (fit < cols) {
            cellW = (validW - (fit - 1) * m_colSpace) / fit;
            contentW = int(std::floor(double(cellW - reserveW - depthW - elevW - rockInfoW)));
        }
        // Example without print reserve: a 1000 wide cell, depth column 60, description column 200
        // and imageW 628 leave 740 - 628 = 112 spare. The description column grows to 312 and the
        // image spans 60 to 687, which is 628 columns.
        const int spare = contentW - imageW;
        qDebug("水平多余的空隙为 ... %d", spare);
        if (rockInfo) {
            rockInfoW += spare;
            right = cellW;
            qDebug("多余空间全部留给岩性描述 ... %d", rockInfoW);
        } else {
            right = cellW - spare;
            qDebug("多余的空间留给右边距 ... %d", spare);
        }
        cols = fit;
    } else if (fit > 0) {
        // Auto margin: the columns stay and the image is narrowed.
        right = cellW - reserveW;
    } else {
        // Not even one column fits. With auto margin the image keeps its height and is squeezed;
        // otherwise its height is reduced to match the available width. This inverts the imageW
        // formula: contentW 471, a 1000 mm section and a 100 mm hole give 1499 rows.
        right = cellW - reserveW;
        if (!autoMargin)
            imageH = qRound(contentW * secLenMm / (D * kPi));
    }

    vecCellRect.clear();
    vecPlanarImageRect.clear();
    // Image rectangles are relative to their cell's top left corner, so all cells share the same
    // one, while the cell rectangles are in page coordinates.
    const int x1 = elevW + depthW;
    const int y1 = posH + scalerH;
    const int x2 = int(right) - rockInfoW - 1;
    const int y2 = y1 + imageH - 1;
    // Cells are appended row by row; cellIndex depends on this order and on both vectors growing
    // together.
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < cols; ++k) {
            const int x = int(m_rectPageValid.left() + k * (cellW + m_colSpace));
            const int y = int(m_rectPageValid.top() + r * (cellH + m_rowSpace));
            vecCellRect.append(QRect(x, y, cellW, cellH));
            vecPlanarImageRect.append(QRect(QPoint(x1, y1), QPoint(x2, y2)));
            if (forPrint) {
                qDebug("deepcoor_w, rockinfo_w, elevation_w, imagehead_h, rockposition_h ... %d, %d, %d, %d, %d",
                       depthW, rockInfoW, elevW, scalerH, posH);
            } else {
                const int i = vecPlanarImageRect.size() - 1;
                qDebug("单元格内图像显示区域 [i, x, y, w, h] ... [%d, %d, %d, %d, %d]", i, x1, y1, x2 - x1 + 1,
                       y2 - y1 + 1);
                qDebug("rock_abs_w, deepcoor_w, rockinfo_w, elevation_w, imagehead_h, rockposition_h ... %d, %d, %d, "
                       "%d, %d, %d",
                       m_rockElevation, depthW, rockInfoW, elevW, scalerH, posH);
            }
        }
    }
    // Keeps the column width after spare space was added, or 0 when the description is off.
    // drawRockDesInfo derives its text width from it. cellContentFits reads the same member, so a
    // later layout measures with this value unless it is set again first.
    m_rockDescWidth = rockInfoW;
    m_blCellFrame = rockInfo || elevation || scaler;
    m_blLayoutValid = true;
    m_layoutRows = rows;
    m_layoutCols = cols;
    for (int i = 0; i < vecCellRect.size(); ++i) {
        const QRect &c = vecCellRect.at(i);
        const QRect &p = vecPlanarImageRect.at(i);
        qDebug("单元格显示区域 [i, x, y, w, h] ... [%d, %d, %d, %d, %d]", i, c.x(), c.y(), c.width(), c.height());
        qDebug("实际图片显示区域 [i, x, y, w, h] ... [%d, %d, %d, %d, %d]", i, p.x(), p.y(), p.width(), p.height());
    }
}

// Predicts the column count a layout would settle on, without building cells. It replaces the page
// metrics and m_rectPageValid, while the cell rectangles and the valid flag stay untouched.
// Returns 0 when the diameter or section length is unusable.
int WordOperation::fittedColumns(bool forPrint)
{
    if (SystemConfig::getRecImageOutputMode() == 1)
        return 1;
    // The A4 pages the layouts are drawn on: the preview's PDF printer at 150 dpi (full page), the page images
    // and the Word report at 300 dpi. Worked out without the layout's log lines: the set-up dialog asks at
    // every change.
    setPageMetrics(forPrint ? 150 : 300);
    const int secLenMm = int(SystemConfig::getRecSectionLen() * 1000);
    const int D = m_pFileHeader ? m_pFileHeader->headerExt.nHoleDiameter : 0;
    if (D <= 0 || secLenMm < 1)
        return 0;
    m_rectPageValid = validPageArea(QRect(0, 0, m_resolutionH, m_resolutionV), forPrint);
    const int rows = qMax(1, SystemConfig::getRecImageRows());
    const int cols = qMax(1, SystemConfig::getRecImageCols());
    const int fit = fittingColumns(rows, cols, secLenMm, D, true);
    // As the layout decides: a fitting count below the request is taken unless the columns come first.
    return fit > 0 && (fit == cols || !SystemConfig::getBlRecAutoMargin()) ? fit : cols;
}

// Builds the notice that fewer columns will be used, or an empty string when neither output is
// lowered. A count of 0 is treated as not lowered. For a request of 4, results 3 and 3 share one
// phrase, while 3 and 2 are named separately.
QString WordOperation::columnsLoweredNotice(int requested, int printCols, int exportCols, int diameterMm,
                                            double sectionLen)
{
    const bool printLowered = printCols > 0 && printCols < requested;
    const bool exportLowered = exportCols > 0 && exportCols < requested;
    QString what;
    if (printLowered && exportLowered && printCols == exportCols)
        what = tr("每页列数将由%1列减为%2列").arg(requested).arg(printCols);
    else if (printLowered && exportLowered)
        what = tr("打印和预览的每页列数将由%1列减为%2列，打印到word和图片的减为%3列")
                   .arg(requested)
                   .arg(printCols)
                   .arg(exportCols);
    else if (printLowered)
        what = tr("打印和预览的每页列数将由%1列减为%2列").arg(requested).arg(printCols);
    else if (exportLowered)
        what = tr("打印到word和图片的每页列数将由%1列减为%2列").arg(requested).arg(exportCols);
    else
        return QString();
    // Each arg call fills the lowest-numbered marker still left, so the order of the calls
    // matters; the last one fills both occurrences of %4.
    return tr("%1：孔径%2mm、每段长度%3m时，%4列放不下按真实比例展开的孔壁图像。勾选“列数优先”可保留%4列，"
              "图像将被压窄。")
        .arg(what)
        .arg(diameterMm)
        .arg(QString::number(sectionLen, 'f', 1))
        .arg(requested);
}

QRect WordOperation::getValidRect() const
{
    return m_rectPageValid;
}

// The column needs its own check: in a 3-column layout, row 0 column 3 would otherwise give index
// 3, the first cell of the next row. Rows are bounded by the vector sizes instead.
int WordOperation::cellIndex(int row, int col) const
{
    if (!m_blLayoutValid || row < 0 || col < 0 || col >= m_layoutCols)
        return -1;
    const int index = row * m_layoutCols + col;
    return index < vecPlanarImageRect.size() && index < vecCellRect.size() ? index : -1;
}

// In page coordinates; an empty rectangle when the cell does not exist or the layout is invalid.
QRect WordOperation::getCellRect(int row, int col) const
{
    const int index = cellIndex(row, col);
    return index < 0 ? QRect() : vecCellRect.at(index);
}

// In coordinates of the cell, not of the page.
QRect WordOperation::getImageRect(int row, int col) const
{
    const int index = cellIndex(row, col);
    return index < 0 ? QRect() : vecPlanarImageRect.at(index);
}

bool WordOperation::isLastCell(int row, int col) const
{
    const int index = cellIndex(row, col);
    return index >= 0 && index == vecPlanarImageRect.size() - 1;
}

// Paints the whole window white first, so it has to run before any cell content is drawn.
bool WordOperation::drawPageFrame(QPainter *painter)
{
    painter->save();
    painter->fillRect(painter->window(), Qt::white);
    painter->setPen(QPen(Qt::black, m_fPixelPrePound));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_rectPageValid);
    painter->restore();
    return true;
}

// --- geometry of the depth pieces ---

int WordOperation::pieceIndexAt(const QPoint &point) const
{
    // The edges count as inside, and the first matching piece wins if rectangles touch or overlap.
    for (int i = 0; i < m_pieceRects.size(); ++i)
        if (m_pieceRects.at(i).contains(point))
            return i;
    return -1;
}

// Each vecIndex entry holds a piece's first image row in x and its last in y, both inclusive.
int WordOperation::pieceIndexOfRow(int row) const
{
    for (int i = 0; i < vecIndex.size(); ++i)
        if (vecIndex.at(i).x() <= row && row <= vecIndex.at(i).y())
            return i;
    return -1;
}

// Both ends are inclusive, so a depth shared by two adjoining pieces belongs to the earlier one.
int WordOperation::pieceIndexOfDepth(float depth) const
{
    for (int i = 0; i < m_pieceDepthRanges.size(); ++i)
        if (m_pieceDepthRanges.at(i).first <= depth && depth <= m_pieceDepthRanges.at(i).second)
            return i;
    return -1;
}

// Maps a cell point back to the image column and row. With a piece at (60, 100), scales 0.5 and 2
// and first row 1000, the point (160, 140) gives column 200 and row 1020. A point outside the
// pieces gives (-1, -1).
QPoint WordOperation::cellPointToImagePixel(int x, int y) const
{
    const int p = pieceIndexAt(QPoint(x, y));
    // The rectangles, row ranges and scales are parallel lists; an index found in the first must
    // also exist in the others.
    if (p < 0 || p >= vecIndex.size() || p >= m_pieceScales.size())
        return QPoint(-1, -1);
    const QRect &rect = m_pieceRects.at(p);
    const float sx = m_pieceScales.at(p).first;
    const float sy = m_pieceScales.at(p).second;
    // Written as a negated comparison so that NaN is rejected along with zero and negative scales.
    if (!(sx > 0) || !(sy > 0))
        return QPoint(-1, -1);
    return QPoint(int((x - rect.left()) / sx), int(vecIndex.at(p).x() + (y - rect.top()) / sy));
}

// Reads text such as "(12, 340);(56, 78)" into two points, kept in text order. A number that
// cannot be parsed becomes 0, and numbers after the second in a part are ignored.
QVector<QPoint> WordOperation::parsePointList(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char(' ')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    QVector<QPoint> points;
    const QStringList parts = cleaned.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList numbers = part.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (numbers.size() < 2)
            continue; // a part without a second number names no point
        points.append(QPoint(numbers.at(0).toInt(nullptr, 10), numbers.at(1).toInt(nullptr, 10)));
    }
    return points;
}

// Strict comparison, as the standard sort requires. Under a stable sort, points in the same row
// keep their order.
bool WordOperation::comparePointY(const QPoint &a, const QPoint &b)
{
    return a.y() < b.y();
}
