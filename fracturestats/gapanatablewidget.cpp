/*
 * Paints one depth page as three side-by-side tracks on a common depth axis: dip, dip direction
 * and fracture count per bin. The setters store the list or the range and ask for a repaint; the
 * bin count is refreshed only when the range changes. Each paint filters and counts the whole list
 * anew, draws the frame, then the tracks over it. The free functions shrink or break texts so that
 * titles and scales still fit narrow columns, and the count's unit moves between scale row and
 * title accordingly.
 */
#include "fracturestats/gapanatablewidget.h"

#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

GapAnaTableWidget::GapAnaTableWidget(QWidget *parent) : QWidget(parent) {}

GapAnaTableWidget::~GapAnaTableWidget() = default;

void GapAnaTableWidget::setData(const QVector<QVector3D> &data)
{
    m_data = data;
    update();
}

void GapAnaTableWidget::clearData()
{
    if (m_data.isEmpty())
        return;
    m_data.clear();
    update();
}

int GapAnaTableWidget::binCountFor(double length)
{
    // The negated test also turns away NaN, and the upper limit keeps the rounding to int below
    // within range.
    if (!(length > 0.0) || length > 1.0e7)
        return 0;
    // The ceil gives a bin length in whole metres, one more for each started 50 m, which keeps a
    // page to about 50 bins. 50 m gives 50 / 1 = 50 bins and 120 m gives 120 / 3 = 40; 51 m gives
    // 51 / 2 = 25.5, rounded to 26, so the real bin length is then slightly under 2 m.
    const int bins = qRound(length / std::ceil(length / 50.0));
    // A page shorter than half a metre (the end of a file) would round to no bin at all.
    return std::max(1, bins);
}

void GapAnaTableWidget::setDepthRange(double start, double stop)
{
    if (start == m_startDepth && stop == m_stopDepth)
        return;
    m_startDepth = start;
    m_stopDepth = stop;
    // The count must follow the range, since painting divides the page length by it. The member
    // defaults of 0 to 50 m and 50 bins already agree with this rule.
    m_binCount = binCountFor(stop - start);
    update();
}

GapAnaTableWidget::Tracks GapAnaTableWidget::computeTracks(const QVector<QVector3D> &data, double start, double stop,
                                                           int binCount)
{
    Tracks tracks;
    // Without bins the points are still collected; only the counting is left out.
    if (binCount > 0)
        tracks.binCounts = QVector<int>(binCount, 0);
    const double w = binCount > 0 ? (stop - start) / binCount : 0.0;
    int largest = 0;
    for (const QVector3D &f : data) {
        const double z = f.z();
        // Written as a negation so that a NaN depth is skipped too and never reaches the bin
        // index.
        if (!(start <= z && z <= stop))
            continue;
        tracks.dipPoints.append(QVector2D(f.y(), f.z()));
        tracks.dipDirPoints.append(QVector2D(f.x(), f.z()));
        if (binCount > 0 && w > 0.0) {
            // A fracture exactly at the page end would fall one past the last bin: on a page of 0
            // to 50 m with 50 bins, z = 50 gives 50 and is clamped to 49. The clamps also absorb
            // rounding at the edges.
            const int b = std::min(binCount - 1, std::max(0, int(std::floor((z - start) / w))));
            largest = std::max(largest, ++tracks.binCounts[b]);
        }
    }
    tracks.minCount = 0;
    // The scale reaches at least 10, so a sparse page does not stretch a single fracture over the
    // track: a largest count of 3 gives 10, while 12 gives 12. Painting relies on this span being
    // above zero.
    tracks.maxCount = largest <= 9 ? 10 : largest;
    return tracks;
}

QString GapAnaTableWidget::countUnit(double start, double stop, int binCount)
{
    if (binCount <= 0 || !(stop > start))
        return tr("个/米");
    const double w = (stop - start) / binCount;
    // The bin length comes from a division, so it is compared with a tolerance.
    if (std::abs(w - 1.0) < 1e-9)
        return tr("个/米");
    // Three significant digits: 120 m in 40 bins reads 3, and 51 m in 26 bins reads 1.96.
    return tr("个/%1米").arg(QString::number(w, 'g', 3));
}

void GapAnaTableWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Tracks tracks = computeTracks(m_data, m_startDepth, m_stopDepth, m_binCount);
    // The frame comes first because it fills the whole widget white.
    drawFrame(&painter);
    drawTracks(&painter, tracks);
}

void GapAnaTableWidget::drawFrame(QPainter *painter)
{
    painter->fillRect(rect(), Qt::white);
    painter->save();
    QPen pen = painter->pen();
    pen.setColor(Qt::black);
    pen.setWidth(2);
    painter->setPen(pen);
    painter->drawRect(
        QRect(QPoint(m_leftMargin, m_topMargin), QPoint(width() - 1 - m_rightMargin, height() - 1 - m_bottomMargin)));
    painter->restore();
}

namespace
{

// Both corners belong to the rectangle, so its width is x2 - x1 + 1; callers therefore pass the
// last pixel, as in L + 49 for a column of 50.
QRect corners(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

int usedWidth(const QFont &font, const QStringList &texts)
{
    const QFontMetrics fm(font);
    // Four pixels between neighbours and four more for the row as a whole: three texts reserve 12
    // pixels. A text of several lines counts with its widest line.
    int used = 4 * (int(texts.size()) - 1) + 4;
    for (const QString &t : texts) {
        int widest = 0;
        for (const QString &line : t.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
        used += widest;
    }
    return used;
}

// The font, made smaller (down to 9 pixels) until the texts side by side with a gap between them fit the width: the
// tracks of a narrow window keep their titles and scales apart instead of running them together.
// A text centred between two others needs them no wider than the wider of the two: pass that one twice.
QFont fittedFont(const QFont &font, const QStringList &texts, int width)
{
    QFont f = font;
    // The loop works on pixel sizes; a font set in points reports -1 here and comes back
    // unchanged.
    while (f.pixelSize() > 9 && usedWidth(f, texts) > width)
        f.setPixelSize(f.pixelSize() - 1);
    return f;
}

// A track title over its column: on one line where it fits, else each line too wide in two ("裂隙\n倾角图").
void drawTrackTitle(QPainter *painter, const QRect &r, const QFont &font, const QString &title)
{
    QString text = title;
    QFont f = fittedFont(font, {text}, r.width());
    if (usedWidth(f, {text}) > r.width()) {
        QStringList lines;
        for (const QString &line : title.split(QLatin1Char('\n'))) {
            // An odd length puts the extra character on the second line: five characters split
            // into two and three.
            if (usedWidth(f, {line}) > r.width())
                lines << line.left(line.size() / 2) << line.mid(line.size() / 2);
            else
                lines << line;
        }
        text = lines.join(QLatin1Char('\n'));
        // Fitting starts again from the full font, because the shorter lines may allow a larger
        // size than the unbroken title did.
        f = fittedFont(font, {text}, r.width());
    }
    painter->setFont(f);
    painter->drawText(r, Qt::AlignCenter, text);
}

// Whether a scale's row holds its unit between its two values, in a font no smaller than 9 pixels.
bool scaleRowTakesUnit(const QFont &font, const QString &first, const QString &last, const QString &unit, int width)
{
    // The longer value is picked by its number of characters; on a tie the last value is taken.
    const QString wider = first.size() > last.size() ? first : last;
    return usedWidth(fittedFont(font, {wider, unit, wider}, width), {wider, unit, wider}) <= width;
}

// A scale's row: the first value on the left, the last on the right, its unit between them where all three fit.
void drawScaleRow(QPainter *painter, const QRect &r, const QFont &font, const QString &first, const QString &last,
                  const QString &unit)
{
    const QString wider = first.size() > last.size() ? first : last;
    const bool withUnit = scaleRowTakesUnit(font, first, last, unit, r.width());
    painter->setFont(withUnit ? fittedFont(font, {wider, unit, wider}, r.width())
                              : fittedFont(font, {first, last}, r.width()));
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, first);
    painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, last);
    if (withUnit)
        painter->drawText(r, Qt::AlignCenter, unit);
    // Puts the caller's font back, as the fitted one may be smaller and later texts use the
    // painter's font.
    painter->setFont(font);
}

} // namespace

void GapAnaTableWidget::drawTracks(QPainter *painter, const Tracks &tracks)
{
    const int L = m_leftMargin;
    const int T = m_topMargin;
    const int PW = width() - L - m_rightMargin;
    const int PH = height() - T - m_bottomMargin;
    // The depth column takes 50 pixels and the tracks share the rest equally: 500 pixels give
    // three tracks of 150. Up to two pixels of the integer division stay unused at the right.
    const int CW = (PW - 50) / 3;
    const int y0 = T + 70;
    const int AH = PH - 70;
    const double start = m_startDepth;
    const double stop = m_stopDepth;
    const double length = stop - start;
    // Divides by the page length, so it may only be called once that is known to be above zero.
    auto depthY = [&](double z) { return y0 + AH * (z - start) / length; };

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = painter->font();
    font.setPixelSize(15);
    font.setWeight(50);
    QFont headerFont = font;
    headerFont.setPixelSize(16);
    headerFont.setWeight(75);
    painter->setFont(font);
    QPen pen = painter->pen();
    pen.setColor(Qt::black);
    pen.setWidth(1);
    painter->setPen(pen);
    QPen dotted = pen;
    dotted.setStyle(Qt::DotLine);
    QPen greyDotted = dotted;
    greyDotted.setColor(Qt::darkGray);

    painter->drawLine(L, T + 40, L + PW, T + 40);
    painter->drawLine(L, T + 70, L + PW, T + 70);
    for (int k = 0; k < 3; ++k)
        painter->drawLine(L + 50 + k * CW, T, L + 50 + k * CW, T + PH);

    painter->setFont(headerFont);
    painter->drawText(corners(L, T, L + 49, T + 39), Qt::AlignCenter, tr("深度"));
    painter->drawText(corners(L, T + 40, L + 49, T + 69), Qt::AlignCenter, QStringLiteral("(m)"));
    painter->setFont(font);

    // Depth grid: a dotted line at every bin boundary, a label at every fifth.
    if (m_binCount > 0 && length > 0.0) {
        const double w = length / m_binCount;
        const int n = int(std::ceil(length / w));
        // The page's two ends are left out, as they have their own labels below: 0 to 50 m with 50
        // bins draws i = 1 to 49. With bins of 3 m a label stands every 15 m.
        for (int i = 1; i < n; ++i) {
            const double y = y0 + double(i) * AH / m_binCount;
            painter->setPen(dotted);
            painter->drawLine(QLineF(L + 50, y, L + 50 + 3 * CW, y));
            painter->setPen(pen);
            painter->drawLine(QLineF(L + 42, y, L + 50, y));
            if (i % 5 == 0)
                painter->drawText(corners(L, int(y - 20), L + 41, int(y - 20) + 39), Qt::AlignCenter,
                                  MiscUtils::depthText(start + i * w, 1));
        }
    }
    painter->setPen(pen);
    // The end labels sit just inside the column, below the header line and above the frame,
    // instead of being centred on their depths like the others.
    painter->drawText(corners(L, T + 72, L + 41, T + 111), Qt::AlignHCenter | Qt::AlignTop,
                      MiscUtils::depthText(start, 1));
    painter->drawText(corners(L, T + PH - 42, L + 41, T + PH - 3), Qt::AlignHCenter | Qt::AlignBottom,
                      MiscUtils::depthText(stop, 1));

    painter->setFont(headerFont);
    drawTrackTitle(painter, corners(L + 50, T, L + 50 + CW - 1, T + 39), headerFont, tr("裂隙倾角图"));
    drawTrackTitle(painter, corners(L + 50 + CW, T, L + 50 + 2 * CW - 1, T + 39), headerFont, tr("裂隙倾向图"));
    // The count's unit stands under its title where the scale's row has no room for it.
    const QString unit = countUnit(start, stop, m_binCount);
    const QString minCount = QString::asprintf("%.0f", double(tracks.minCount));
    const QString maxCount = QString::asprintf("%.0f", double(tracks.maxCount));
    const QRect countScale = corners(L + 50 + 2 * CW + 2, T + 40, L + 50 + 2 * CW - 3 + CW, T + 69);
    // Uses the same texts, font and width as the later drawScaleRow() call, so both decide alike
    // and the unit appears once, either in the row or under the title.
    const bool unitInRow = scaleRowTakesUnit(font, minCount, maxCount, unit, countScale.width());
    drawTrackTitle(painter, corners(L + 50 + 2 * CW, T, L + 50 + 3 * CW - 1, T + 39), headerFont,
                   unitInRow ? tr("裂隙密度图") : tr("裂隙密度图") + QLatin1Char('\n') + unit);
    painter->setFont(font);

    // One track of angles: dotted lines at every 10 degrees, the axis labels, hollow circles.
    const double r = MiscUtils::getScaledSize(4, false);
    // The given number of lines cuts the track into one more interval: 8 lines make nine steps of
    // 10 up to 90, and 35 lines make 36 steps up to 360.
    auto angleTrack = [&](int left, int lines, double full, const QString &fullText, const QVector<QVector2D> &points,
                          const QColor &colour) {
        for (int j = 1; j <= lines; ++j) {
            const double x = left + double(j) * CW / (lines + 1);
            painter->setPen(greyDotted);
            painter->drawLine(QLineF(x, y0, x, y0 + AH));
            painter->setPen(pen);
            painter->drawLine(QLineF(x, y0 - 4, x, y0));
        }
        drawScaleRow(painter, corners(left + 2, T + 40, left - 3 + CW, T + 69), font, QString::asprintf("%.0f", 0.0),
                     fullText, QStringLiteral("°"));
        // A page of no length keeps its grid and scale but gets no circles, since depthY() would
        // divide by zero.
        if (!(length > 0.0))
            return;
        painter->setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        // The angle is scaled by the track's full value: a dip of 45 in a track 150 pixels wide
        // lies 75 pixels from its left edge.
        for (const QVector2D &p : points)
            painter->drawEllipse(QPointF(left + CW * p.x() / full, depthY(p.y())), r, r);
        painter->setPen(pen);
    };
    angleTrack(L + 50, 8, 90.0, QString::asprintf("%.0f", 90.0), tracks.dipPoints, Qt::blue);
    angleTrack(L + 50 + CW, 35, 360.0, QString::asprintf("%.0f", 360.0), tracks.dipDirPoints, Qt::red);

    // Count track.
    const int left = L + 50 + 2 * CW;
    const int span = tracks.maxCount - tracks.minCount;
    // One line per whole count between the two ends, so a scale of 0 to 10 has nine.
    for (int k = 1; k < span; ++k) {
        const int x = int(left + double(k) * CW / span);
        painter->setPen(greyDotted);
        painter->drawLine(x, y0, x, y0 + AH);
        painter->setPen(pen);
        painter->drawLine(x, y0 - 4, x, y0);
    }
    drawScaleRow(painter, countScale, font, minCount, maxCount, unit);
    if (length > 0.0 && span > 0 && m_binCount > 0) {
        painter->setPen(QPen(Qt::blue, 2, Qt::SolidLine));
        painter->setBrush(Qt::NoBrush);
        for (int b = 0; b < tracks.binCounts.size(); ++b) {
            const int c = tracks.binCounts[b];
            if (c <= 0)
                continue;
            // The bar grows rightwards from the track's left edge: 3 fractures on a scale of 10 in
            // a 150 pixel track make 45 pixels. Its height is one bin, in line with the depth
            // grid.
            painter->drawRect(QRectF(left, y0 + double(b) * AH / m_binCount, double(c - tracks.minCount) * CW / span,
                                     double(AH) / m_binCount));
        }
    }
    painter->restore();
}
