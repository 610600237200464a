// The project information page and the gamma, temperature and lithology page.
#include "report/wordoperation.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QtDebug>

#include <cmath>
#include <functional>

#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

// --- project information page ---

void WordOperation::printProjectInfoPage(QPainter *painter, const QString &title, const QStringList &names,
                                         const QStringList &values)
{
    // The fill covers the painter's whole window, margins included, and comes before save()
    // because it changes no painter state. From save() on, the early return for empty lists needs
    // its own restore().
    painter->fillRect(painter->window(), Qt::white);
    painter->save();
    const QRect window = painter->window();
    const int L = m_pageMargins[0];
    const int T = m_pageMargins[1];
    const int R = m_pageMargins[2];
    const double mm = m_fPixelPreMM;
    const double W = window.width() - L - R;
    painter->setFont(m_titleFont);
    // One height serves both the title band and the table rows: the title font's height plus 5 mm.
    // The table is therefore n * h high and starts right under the title, at T + h. Nothing here
    // splits a long table over pages.
    const double h = QFontMetricsF(m_titleFont).height() + 5 * mm;
    painter->drawText(QRectF(L, T, W, h), Qt::AlignCenter, title);
    if (names.isEmpty() && values.isEmpty()) {
        painter->restore();
        return;
    }
    // Both lists carry one entry per used slot; a shorter one leaves its cells empty.
    const int n = qMax(names.size(), values.size());
    painter->setPen(QPen(Qt::black, m_fPixelPrePound));
    painter->setBrush(Qt::NoBrush);
    const double y0 = T + h;
    painter->drawRect(QRectF(L, y0, W, n * h));
    const double x = L + W / 2;
    painter->drawLine(QPoint(int(x), int(y0)), QPoint(int(x), int(y0 + n * h)));
    // The line for i = 0 falls on the table's top border and the others separate the rows; the
    // bottom border comes from the rectangle drawn above.
    for (int i = 0; i < n; ++i) {
        const double yi = y0 + i * h;
        painter->drawLine(QPoint(L, int(yi)), QPoint(int(L + W), int(yi)));
    }
    // Hole numbers and directions ("ZK01", "UP90") unshaped, as the title: the PDF's text layer keeps their digits.
    QFont cellFont = m_smallFont;
    cellFont.setStyleStrategy(QFont::PreferNoShaping);
    painter->setFont(cellFont);
    for (int i = 0; i < n; ++i) {
        const double yi = y0 + i * h;
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        // QStringList::value() returns an empty string past the end of a list, so the loop can run
        // to the longer list's size without a bounds check. Both cells begin 2 mm inside their
        // half and are that much narrower, which keeps the text off the right-hand line as well.
        painter->drawText(QRectF(L + 2 * mm, yi, W / 2 - 2 * mm, h), flags, names.value(i));
        painter->drawText(QRectF(L + W / 2 + 2 * mm, yi, W / 2 - 2 * mm, h), flags, values.value(i));
    }
    painter->restore();
}

// --- gamma page geometry ---

int WordOperation::tensAwayFromZero(double x)
{
    // Whole tens away from zero: 120.4 → 13, -30.5 → -4, 0 → 0.
    if (x > 0)
        return int(std::ceil(x / 10));
    if (x < 0)
        return int(std::floor(x / 10));
    // Zero ends here, and so does NaN, since both comparisons above are false for it.
    return 0;
}

// The zoom stretches the axis, not the curve: a larger zoom moves the upper end away and the curve
// gets narrower. Values 20 to 130 at zoom 2 give gmax = 20 + 2 * 110 = 240, and gmin is pulled
// down to 0, so the axis runs from 0 to 240. As the minimum is at most 0 and the maximum at least
// 100, drawGrTempCurve can divide by the span.
void WordOperation::gammaAxisRange(double valueMin, double valueMax, int zoom, double &axisMin, double &axisMax)
{
    // Clamping turns an unset zoom of 0 into 1; without it the upper end would collapse onto
    // valueMin.
    zoom = qBound(1, zoom, 10);
    double gmin = valueMin;
    double gmax = valueMin + zoom * (valueMax - valueMin);
    if (gmin > 0)
        gmin = 0;
    if (gmax < 100)
        gmax = 100;
    axisMin = tensAwayFromZero(gmin) * 10.0;
    axisMax = tensAwayFromZero(gmax) * 10.0;
}

// Unlike the gamma axis, this one need not contain zero. The extra ten taken off the minimum
// leaves room on the left and keeps the span at 10 or more even when all values are equal. Values
// 18.2 to 31 at zoom 1 give (2 - 1) * 10 = 10 and 4 * 10 = 40; a minimum of exactly 20 also starts
// at 10, and one of -3 starts at -20.
void WordOperation::tempAxisRange(double valueMin, double valueMax, int zoom, double &axisMin, double &axisMax)
{
    zoom = qBound(1, zoom, 10);
    const double tmin = valueMin;
    const double tmax = tmin + zoom * (valueMax - valueMin);
    axisMin = (tensAwayFromZero(tmin) - 1) * 10.0;
    axisMax = tensAwayFromZero(tmax) * 10.0;
}

// Ticks are whole multiples of the step counted from zero, not from axisMin, with a major one at
// every tenth step. An axis from 0 to 240 has step 4, so minor ticks stand at 4, 8, 12 and major
// ones at 40, 80 up to 200. The loop leaves out both axis ends, because the caller writes those
// two values separately.
QVector<WordOperation::ScaleTick> WordOperation::gammaScaleTicks(double axisMin, double axisMax)
{
    QVector<ScaleTick> ticks;
    // The lower bound of 1 keeps the remainders below from dividing by zero on an axis shorter
    // than 50.
    const int step = qMax(1, int((axisMax - axisMin) / 50));
    const int major = 10 * step;
    for (int i = int(axisMin + 1); i <= int(axisMax) - 1; ++i) {
        if (i % major == 0)
            ticks.append({i, true});
        else if (i % step == 0)
            ticks.append({i, false});
    }
    return ticks;
}

// Here the minor ticks lie two steps apart and the major ones ten, so there are four minor ticks
// between two majors. Spans below 50 give step 0 and fall back to 2 and 10, the same spacing as
// step 1; a span of 100 gives 4 and 20. The fallback also prevents a remainder by zero.
QVector<WordOperation::ScaleTick> WordOperation::tempScaleTicks(double axisMin, double axisMax)
{
    QVector<ScaleTick> ticks;
    const int step = int((axisMax - axisMin) / 50);
    const int minor = step == 0 ? 2 : 2 * step;
    const int major = step == 0 ? 10 : 10 * step;
    for (int j = int(axisMin + 1); j <= int(axisMax) - 1; ++j) {
        if (j % major == 0)
            ticks.append({j, true});
        else if (j % minor == 0)
            ticks.append({j, false});
    }
    return ticks;
}

// Turns sample depths, expected in increasing order, into marks that refer to samples by index.
// Depths are compared as whole millimetres. A start at 12.35 m sets the next metre to 13000 and
// the next fifth to 12400, so a following sample at 12.45 m gets a fifth tick and moves that
// threshold to 12600.
QVector<WordOperation::DepthMark> WordOperation::gammaDepthMarks(const QVector<double> &depths)
{
    QVector<DepthMark> marks;
    if (depths.isEmpty())
        return marks;
    auto millimetres = [](double d) { return qint64(d * 1000); };
    qint64 mm = millimetres(depths.first());
    qint64 nextMetre = (mm / 1000 + 1) * 1000;
    qint64 nextFifth = (mm / 200 + 1) * 200;
    marks.append({0, DepthMark::FirstLabel});
    for (int k = 1; k < depths.size(); ++k) {
        mm = millimetres(depths.at(k));
        // This test precedes the metre test, so a last sample on a whole metre gets the end label
        // instead of a metre label. With a single sample the loop does not run and the list holds
        // just the first label.
        if (k == depths.size() - 1) {
            marks.append({k, DepthMark::LastLabel});
            break;
        }
        // Metres are tested before fifths because a whole metre is also a multiple of 200 mm;
        // moving both thresholds on keeps the next sample from getting a fifth tick for the same
        // place. The thresholds are derived from the depth reached, so a gap in the log that skips
        // several metres yields one mark, not a run of them.
        if (mm >= nextMetre) {
            nextMetre = (mm / 1000 + 1) * 1000;
            nextFifth = (mm / 200 + 1) * 200;
            marks.append({k, DepthMark::MetreLabel});
        } else if (mm >= nextFifth) {
            nextFifth = (mm / 200 + 1) * 200;
            marks.append({k, DepthMark::FifthTick});
        }
    }
    return marks;
}

// Returns label rectangles in page heights but with x starting at 0; the caller shifts them into
// the depth column. P0 is the plot's top and dy the height of one sample, and both must be the
// values the curves are drawn with, or labels and curves drift apart.
QVector<WordOperation::DepthLabel> WordOperation::gammaDepthLabels(const QVector<double> &depths, double P0, double dy,
                                                                   double plotBottom, double textH, double width)
{
    QVector<DepthLabel> labels;
    auto text = [](double depth, bool unit) {
        const qint64 mm = qint64(depth * 1000);
        if (!unit)
            return QString::asprintf("%.0f", double(mm / 1000));
        return mm == 0 ? QStringLiteral("0m") : MiscUtils::depthText(mm / 1000.0) + QLatin1Char('m');
    };
    const QVector<DepthMark> marks = gammaDepthMarks(depths);
    // The first and the last depth frame the scale inside the plot: the last one ends above the frame's
    // bottom line, so it is never cut off below it. Whole metres are labelled only where they leave both, and
    // each other, clear.
    QRectF first, last;
    // Both end labels are placed in a pass of their own, because the metre labels are tested
    // against the last one, which comes after them in the marks. With textH 30 the first label
    // starts at P0 + 5; with textH 50 it would start above the plot, so P0 + 2 is used.
    for (const DepthMark &mark : marks) {
        if (mark.kind == DepthMark::FirstLabel)
            first = QRectF(0, qMax(P0 + 2, P0 + 20 - textH / 2), width, textH);
        else if (mark.kind == DepthMark::LastLabel)
            last = QRectF(0, plotBottom - 2 - textH, width, textH);
    }
    // Two labels are clear of each other when at least 2 pixels lie between them vertically. A
    // null rectangle counts as clear: that is the state of previous before any metre label is
    // kept.
    auto clear = [](const QRectF &a, const QRectF &b) {
        return b.isNull() || a.bottom() + 2 <= b.top() || b.bottom() + 2 <= a.top();
    };
    QRectF previous;
    for (const DepthMark &mark : marks) {
        const double depth = depths.at(mark.index);
        if (mark.kind == DepthMark::FirstLabel) {
            labels.append({mark.index, first, text(depth, true)});
        } else if (mark.kind == DepthMark::LastLabel) {
            labels.append({mark.index, last, text(depth, true)});
        } else if (mark.kind == DepthMark::MetreLabel) {
            const double y = mark.index * dy + P0;
            const QRectF r = y + textH / 2 > plotBottom ? QRectF(0, y - textH, width, textH)
                                                        : QRectF(0, y - textH / 2, width, textH);
            if (!clear(r, first) || !clear(r, last) || !clear(r, previous))
                continue;
            labels.append({mark.index, r, text(depth, false)});
            // Updated only for a label that is kept, so crowded metres thin out evenly. With textH
            // 30 and metres 12 pixels apart, a label needs 32 pixels from the previous one, and
            // every third metre is written.
            previous = r;
        }
    }
    return labels;
}

// The border and the curve box's left edge are worked out again here with the formulas of
// drawRockProfile and drawGrTempCurve, including the integer division by 5; a change in one place
// must be made in the others. With R.left() 59, m_grCurveW 600 and a point of 4.17 pixels, the
// border is at 539, the curve box at 657, and the column runs from 544 to 631.
QRect WordOperation::gammaDepthLabelColumn() const
{
    const QRect &R = m_rectPageValid;
    // The lithology block's last column: from its border line (drawn one point wide on it) to the curve box.
    const int border = R.left() + 4 * (m_grCurveW / 5);
    const int left = border + int(std::ceil(m_fPixelPrePound / 2)) + 2;
    const int curveLeft = R.left() + m_grCurveW - 2;
    const int right = curveLeft - 20 - qMax(3, int(std::ceil(m_fPixelPrePound)) + 1); // clear of the metre ticks
    // The corners of a QRect are inclusive, so a column with no room still comes out one pixel
    // wide instead of negative.
    return QRect(QPoint(left, R.top()), QPoint(qMax(left, right), R.bottom()));
}

// Returns pairs of top and height that cover y1 to y2 inclusive. Tiles are one row higher than
// their spacing, so neighbours overlap by a row and no white line shows between them. For y1 =
// 100, y2 = 350 and tileHeight 100 the result is (100, 101), (200, 101) and (300, 51).
QVector<QPair<int, int>> WordOperation::legendTileRows(int y1, int y2, int tileHeight)
{
    QVector<QPair<int, int>> tiles;
    // A mark without height has no room for a tile.
    if (y2 <= y1 || tileHeight < 1)
        return tiles;
    // This is the rounded-up quotient of height and tile height, less one: the number of full
    // tiles before the closing one. A height of exactly 200 with tiles of 100 gives k = 1, so the
    // closing tile is full-sized rather than an empty extra.
    const int k = (tileHeight - 1 + y2 - y1) / tileHeight - 1;
    for (int j = 0; j < k; ++j)
        tiles.append(qMakePair(y1 + j * tileHeight, tileHeight + 1));
    const int lastTop = y1 + k * tileHeight;
    tiles.append(qMakePair(lastTop, y2 - lastTop + 1));
    return tiles;
}

// --- gamma page ---

void WordOperation::printGrTempDescPage(QPainter *painter)
{
    if (m_grTempDataList.isEmpty())
        return;
    drawGrTempDescPage(painter);
}

// The lithology columns and the curves are drawn independently, and they line up because both
// methods derive the header height, P0 and the pixels per sample from the same members in the same
// way.
bool WordOperation::drawGrTempDescPage(QPainter *painter)
{
    drawPageFrame(painter);
    drawRockProfile(painter, 0);
    drawGrTempCurve(painter, 0);
    return true;
}

bool WordOperation::drawRockProfile(QPainter *painter, int)
{
    painter->save();
    const QRect R = m_rectPageValid;
    const int H = R.height();
    const int hdr = int(50 * m_fPixelPreMM);
    // At least 1, so that the height per sample below can be computed for an empty log.
    const int n = qMax(1, m_grTempDataList.size());
    const int P0 = R.top() + hdr;
    const double dy = double(H - hdr) / n;
    const int cw = m_grCurveW / 5;
    const double pt = m_fPixelPrePound;

    painter->setPen(QPen(Qt::black, pt));
    for (int c = 0; c < 5; ++c) {
        const int x = R.left() + (c + 1) * cw;
        painter->drawLine(QPoint(x, R.top()), QPoint(x, R.top() + H - 1));
    }
    painter->drawLine(QPoint(R.left(), P0), QPoint(R.right(), P0));

    painter->setFont(m_textFont);
    const QString headers[] = {tr("测\n井\n解\n释\n岩\n性\n剖\n面"), tr("岩\n\n性\n\n名\n\n称"),
                               tr("厚\n\n\n度\n\n\nm"), tr("深\n\n\n度\n\n\nm"), tr("深\n\n度\n\n刻\n\n度\nm")};
    for (int c = 0; c < 5; ++c)
        painter->drawText(QRect(QPoint(R.left() + c * cw, R.top()), QPoint(R.left() + (c + 1) * cw - 1, P0 - 1)),
                          Qt::AlignCenter, headers[c]);
    painter->drawText(QRect(QPoint(R.right() - m_grProfileW, R.top()), QPoint(R.right() - 1, P0 - 1)), Qt::AlignCenter,
                      tr("岩\n\n性\n\n描\n\n述"));

    painter->setFont(m_smallFont);
    const QFontMetrics fm(m_smallFont);
    // The pattern tile is two thirds as high as the column is wide: a column of 120 pixels gives
    // tiles of 80.
    const int th = qRound(cw * 100 / 150.0);
    const QStringList rockNames = MiscUtils::getRockNameList();
    const QStringList rockImages = MiscUtils::getRockImageList();
    // The curves start at the first sample handed over (the first logged one), not at sample 0.
    const int first = m_grTempDataList.isEmpty() || !m_grTempDataList.first() ? 0 : m_grTempDataList.first()->data_idx;
    for (const auto &markPtr : qAsConst(m_grRockDescList)) {
        const GrRockDescInfo &mark = *markPtr;
        // Sample indices are made relative to the first sample before scaling. With start_idx
        // 1500, first 1000, dy 0.5 and P0 650 the line falls at 900.
        const int y1 = int(std::floor((mark.start_idx - first) * dy + P0 + 0.5));
        const int y2 = int(std::floor((mark.stop_idx - first) * dy + P0 + 0.5));
        const int legend = mark.desc_type;
        // desc_type counts from 1 while the lists count from 0. A value outside the names gets no
        // pattern and the "无" text, but its lines, thickness and depth are still drawn.
        const bool known = legend >= 1 && legend <= rockNames.size();
        if (known) {
            // The tile is inset by about a line width on both sides so that it does not paint over
            // the column borders drawn earlier.
            const int left = int(R.left() + pt - 1);
            const int right = int(R.left() + cw - pt);
            const QImage bitmap(rockImages.value(legend - 1));
            if (!bitmap.isNull()) {
                for (const auto &tile : legendTileRows(y1, y2, th)) {
                    const QImage scaled =
                        bitmap.scaled(right - left + 1, tile.second, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    painter->drawImage(QPoint(left, tile.first), scaled);
                }
            }
        }
        painter->setPen(QPen(Qt::black, pt));
        // The boundary lines end after the fourth column; the fifth holds the depth scale, whose
        // labels drawGrTempCurve writes later.
        painter->drawLine(QPoint(R.left(), y1), QPoint(R.left() + 4 * cw - 1, y1));
        painter->drawLine(QPoint(R.left(), y2), QPoint(R.left() + 4 * cw - 1, y2));
        const QString name = known ? rockNames.at(legend - 1) : tr("无");
        const int bottomFlags = Qt::AlignHCenter | Qt::AlignBottom;
        painter->drawText(QRect(QPoint(R.left() + cw, y1), QPoint(R.left() + 2 * cw - 1, y2 - 1)), bottomFlags,
                          MiscUtils::wrapTextToWidth(name, painter->font(), cw));
        painter->drawText(QRect(QPoint(R.left() + 2 * cw, y1), QPoint(R.left() + 3 * cw - 1, y2 - 1)), bottomFlags,
                          MiscUtils::depthText(mark.stop_depth - mark.start_depth, 3) + QLatin1Char('m'));
        painter->drawText(QRect(QPoint(R.left() + 3 * cw, y1), QPoint(R.left() + 4 * cw - 1, y2 - 1)), bottomFlags,
                          MiscUtils::depthText(mark.stop_depth, 3) + QLatin1Char('m'));

        QString desc = mark.rock_desc;
        // Line breaks in the stored text are flattened first, so the width is measured on one line
        // and the wrapping alone decides where lines end.
        desc.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QRect bounds = fm.boundingRect(desc);
        if (bounds.right() - bounds.left() >= m_grProfileW)
            desc = wrapDescriptionLine(desc, m_smallFont, m_grProfileW).join(QLatin1Char('\n'));
        painter->drawLine(QPoint(R.right() - m_grProfileW + 1, y1), QPoint(R.right(), y1));
        painter->drawText(QRect(QPoint(R.right() - m_grProfileW, y1), QPoint(R.right() - 1, y1 + 499)),
                          Qt::AlignHCenter | Qt::AlignTop, desc);
    }
    painter->restore();
    return true;
}

bool WordOperation::drawGrTempCurve(QPainter *painter, int)
{
    painter->save();
    const QRect R = m_rectPageValid;
    const int H = R.height();
    const int hdr = int(50 * m_fPixelPreMM);
    const int n = m_grTempDataList.size();
    const int P0 = R.top() + hdr;
    const double dy = n > 0 ? double(H - hdr) / n : 0;
    const double pt = m_fPixelPrePound;
    // The left edge must agree with curveLeft in gammaDepthLabelColumn, which keeps the depth
    // labels clear of this box.
    const QRect C(QPoint(R.left() + m_grCurveW - 2, R.top()), QPoint(R.right() - m_grProfileW - 2, R.bottom()));
    const double W = C.width();

    painter->setPen(QPen(Qt::black, pt));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(C);
    painter->drawLine(QPoint(C.left(), R.top() + hdr / 2), QPoint(C.right(), R.top() + hdr / 2));
    painter->drawLine(QPoint(C.left(), P0), QPoint(C.right(), P0));

    painter->setFont(m_textFont);
    painter->drawText(QRect(C.left(), R.top(), C.width(), hdr / 4), Qt::AlignCenter, tr("温度(℃)"));
    painter->drawText(QRect(C.left(), R.top() + hdr / 2, C.width(), hdr / 4), Qt::AlignCenter, tr("自然伽玛(CPS)"));

    int grZoom = 1, tempZoom = 1;
    if (m_pFileHeader) {
        grZoom = m_pFileHeader->headerExt.nGrScaleStep;
        tempZoom = m_pFileHeader->headerExt.nTempScaleStep;
    }
    // The axis ends are kept in members as well as in the locals below. They have to be set before
    // any scale or curve is drawn, since ticks and samples are both placed by them.
    gammaAxisRange(m_grValueMin, m_grValueMax, grZoom, m_grAxisMin, m_grAxisMax);
    tempAxisRange(m_tempValueMin, m_tempValueMax, tempZoom, m_tempAxisMin, m_tempAxisMax);
    const double gmin = m_grAxisMin, gmax = m_grAxisMax, tmin = m_tempAxisMin, tmax = m_tempAxisMax;

    painter->setFont(m_smallFont);
    const QFontMetrics fm(m_smallFont);
    const int LH = int(fm.height() + 10);
    const int Bg = P0;
    const int Bt = R.top() + hdr / 2;
    const int plotBottom = R.top() + H;

    // Gamma scale with its grid.
    painter->setPen(QPen(Qt::blue, pt, Qt::SolidLine));
    painter->drawLine(QPoint(C.left(), Bg - 20), QPoint(C.right(), Bg - 20));
    for (const ScaleTick &tick : gammaScaleTicks(gmin, gmax)) {
        // Linear mapping of the axis onto the box width: on an axis from 0 to 240 and a box of
        // 1200 pixels, tick 40 stands 200 pixels from the left edge.
        const double x = (tick.value - gmin) * W / (gmax - gmin) + C.left();
        painter->setPen(QPen(Qt::blue, pt, Qt::SolidLine));
        if (tick.major) {
            painter->drawLine(QPointF(x, Bg - 36), QPointF(x, Bg - 20));
            const QString text = QString::asprintf("%d", tick.value);
            const QRect rows(0, Bg - 36 - LH, 100, LH);
            // A label that would cross the right edge is written to end at its tick instead of
            // being centred on it.
            if (fm.horizontalAdvance(text) + x > C.left() + W)
                painter->drawText(rows.translated(int(x - 100), 0), Qt::AlignRight | Qt::AlignVCenter, text);
            else
                painter->drawText(rows.translated(int(x - 50), 0), Qt::AlignCenter, text);
            painter->setPen(QPen(Qt::blue, pt / 2, Qt::SolidLine));
        } else {
            painter->drawLine(QPointF(x, Bg - 28), QPointF(x, Bg - 20));
            painter->setPen(QPen(Qt::blue, pt / 2, Qt::DotLine));
        }
        painter->drawLine(QPointF(x, P0), QPointF(x, plotBottom));
    }
    painter->setPen(QPen(Qt::blue, pt, Qt::SolidLine));
    painter->drawText(QRect(QPoint(C.left() + 5, Bg - 36 - LH), QPoint(C.left() + 104, Bg - 37)),
                      Qt::AlignLeft | Qt::AlignVCenter, QString::asprintf("%.0f", gmin));
    // The box is two label rows high and aligned to the top, so the axis maximum stands a row
    // above the tick labels and cannot run into the last of them.
    painter->drawText(QRect(QPoint(C.left() + int(W) - 105, Bg - 36 - 2 * LH), QPoint(C.left() + int(W) - 6, Bg - 37)),
                      Qt::AlignRight | Qt::AlignTop, QString::asprintf("%.0f", gmax));

    // Temperature scale.
    painter->setPen(QPen(Qt::black, pt, Qt::DashLine));
    painter->drawLine(QPoint(C.left(), Bt - 20), QPoint(C.right(), Bt - 20));
    for (const ScaleTick &tick : tempScaleTicks(tmin, tmax)) {
        const double x = (tick.value - tmin) * W / (tmax - tmin) + C.left();
        if (tick.major) {
            painter->drawLine(QPointF(x, Bt - 36), QPointF(x, Bt - 20));
            painter->drawText(QRect(int(x - 50), Bt - 36 - LH, 100, LH), Qt::AlignCenter,
                              QString::asprintf("%d", tick.value));
        } else {
            painter->drawLine(QPointF(x, Bt - 28), QPointF(x, Bt - 20));
        }
    }
    painter->drawText(QRect(QPoint(C.left() + 5, Bt - 36 - LH), QPoint(C.left() + 104, Bt - 37)),
                      Qt::AlignLeft | Qt::AlignVCenter, QString::asprintf("%.0f", tmin));
    painter->drawText(QRect(QPoint(C.left() + int(W) - 105, Bt - 36 - LH), QPoint(C.left() + int(W) - 6, Bt - 37)),
                      Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.0f", tmax));

    // Curves: samples spread evenly down the plot by index, each drawn a few thousand samples at a time: stroked
    // whole, the curve of a long hole's log (a sample a millimetre) takes memory in proportion to the hole. Each piece
    // starts at the last point of the one before, and a dashed pen carries its pattern on over the join.
    constexpr int kPiece = 4096;
    // The pen is taken by value because its dash offset is changed for each piece. The x function
    // turns a sample into a page position, so the same loop serves both gamma channels and the
    // temperature.
    auto drawCurve = [&](QPen pen, const std::function<double(const GrDataInfo &)> &x) {
        double travelled = 0; // along the curve, in pen widths
        QPolygonF piece;
        // For 10000 samples the pieces are 0 to 4096, 4096 to 8192 and 8192 to 9999. Stopping at n
        // - 1 avoids a final piece of a single point, as with 4097 samples; the test for 0 lets
        // the first pass run whatever the count.
        for (int from = 0; from == 0 || from < n - 1; from += kPiece) {
            const int to = qMin(n - 1, from + kPiece);
            piece.clear();
            for (int k = from; k <= to; ++k)
                piece << QPointF(x(*m_grTempDataList.at(k)), P0 + int(k * dy));
            // Qt measures the dash offset in pen widths, which is why the length travelled is
            // divided by the pen's width below.
            if (pen.style() != Qt::SolidLine)
                pen.setDashOffset(travelled);
            painter->setPen(pen);
            painter->drawPolyline(piece);
            for (int i = 1; i < piece.size(); ++i)
                travelled += QLineF(piece.at(i - 1), piece.at(i)).length() / pen.widthF();
        }
    };
    drawCurve(QPen(Qt::blue, 2 * pt, Qt::SolidLine),
              [&](const GrDataInfo &s) { return (s.gr_data - gmin) * W / (gmax - gmin) + C.left(); });
    // The second gamma channel shares the first one's axis, so the two curves can be compared
    // directly.
    if (MiscUtils::isAzimuthGrData())
        drawCurve(QPen(Qt::magenta, 2 * pt, Qt::DotLine),
                  [&](const GrDataInfo &s) { return (s.gr_data_2 - gmin) * W / (gmax - gmin) + C.left(); });
    drawCurve(QPen(Qt::black, 2 * pt, Qt::DashLine),
              [&](const GrDataInfo &s) { return (s.temp_data - tmin) * W / (tmax - tmin) + C.left(); });

    // Depth scale left of the curve box.
    painter->setPen(QPen(Qt::black, pt, Qt::SolidLine));
    QVector<double> depths;
    for (const auto &s : qAsConst(m_grTempDataList))
        depths << s->depth;
    // The first and last marks get no tick here, just the labels drawn further down. The pen is
    // set back to solid after a metre's dotted grid line, because the next tick relies on it.
    for (const DepthMark &mark : gammaDepthMarks(depths)) {
        const double y = mark.index * dy + P0;
        if (mark.kind == DepthMark::MetreLabel) {
            painter->drawLine(QPoint(C.left() - 20, int(y)), QPoint(C.left(), int(y)));
            painter->setPen(QPen(Qt::black, pt / 2, Qt::DotLine));
            painter->drawLine(QPoint(C.left(), int(y)), QPoint(C.right(), int(y)));
            painter->setPen(QPen(Qt::black, pt, Qt::SolidLine));
        } else if (mark.kind == DepthMark::FifthTick) {
            painter->drawLine(QPoint(C.left() - 12, int(y)), QPoint(C.left(), int(y)));
        }
    }
    // The labels stand in the depth column, right of its border line and left of the metre ticks; a depth
    // too wide for that room ("1137.00m") is drawn smaller rather than across the line.
    const QRect labelColumn = gammaDepthLabelColumn();
    for (const DepthLabel &label :
         gammaDepthLabels(depths, P0, dy, plotBottom, fm.height(), qMax(1, labelColumn.width()))) {
        const int wide = fm.horizontalAdvance(label.text);
        if (wide > labelColumn.width() && labelColumn.width() > 0) {
            QFont smaller = m_smallFont;
            // The size shrinks in proportion to the excess: 40 pixels with a text 110 wide in a
            // column of 88 becomes 40 * 88 / 110 = 32. Integer division rounds down, and the lower
            // bound of 1 avoids a size of zero, which Qt rejects.
            smaller.setPixelSize(qMax(1, m_smallFont.pixelSize() * labelColumn.width() / wide));
            painter->setFont(smaller);
        }
        painter->drawText(label.rect.translated(labelColumn.left(), 0), Qt::AlignRight | Qt::AlignVCenter, label.text);
        // Set back after each label, since the widths are measured with m_smallFont's metrics and
        // the next label may fit at full size.
        painter->setFont(m_smallFont);
    }
    painter->restore();
    return true;
}
