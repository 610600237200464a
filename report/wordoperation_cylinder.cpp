// Cylinder view pages: each section of the report range as four half-cylinder views (north, east, south and
// west) with a depth scale on both sides.
#include "report/wordoperation.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

namespace
{

int tickStepCm(double sectionLen)
{
    return 10 * ((int(sectionLen * 100) - 10) / 200 + 1);
}

} // namespace

QString WordOperation::depthText(double depth)
{
    return QString::number(double(float(depth)), 'f', 2).replace(QLatin1Char('.'), QLatin1Char('_'));
}

QString WordOperation::cylinderImageFileName(double startDepth, const QString &dir, const QString &base, int section)
{
    return QStringLiteral("%1/%2_%3_%4_%5.png").arg(dir, base).arg(section).arg(depthText(startDepth), "3D");
}

bool WordOperation::buildCylinderSection(float startDepth, float length)
{
    const QRect cell = getCellRect(0, 0);
    if (cell.width() < 1 || cell.height() < 1) {
        qDebug("单元格大小错误，返回!");
        return false;
    }
    if (!readImageLines(startDepth, length)) {
        qDebug("文件中读取数据错误，返回!");
        return false;
    }
    MiscUtils::adjustContrast(m_imageLines, SystemConfig::getImageContrast());
    const QRect image = getImageRect(0, 0);
    buildDepthPieces(image.left(), image.top(), image.right(), image.bottom());
    if (m_pieceImages.isEmpty()) {
        qDebug("文件中读取数据错误，返回!");
        return false;
    }
    const QImage composed = composePieces();

    // One full turn of the wall, twice the view width: a view shows half of it.
    m_cellImage = cellCanvas(QSize(2 * cell.width(), cell.height()));
    fillWhite(*m_cellImage);
    if (!composed.isNull()) {
        // The composed rows already stand at the depth pieces' heights.
        QPainter painter(m_cellImage.data());
        painter.drawImage(QRectF(image.left(), image.top(), 2.0 * image.width(), composed.height()), composed);
    }
    // The last column repeats the one before it, so that the seam of the turned views shows no white line.
    const int w = m_cellImage->width();
    if (w >= 2) {
        for (int r = 0; r < m_cellImage->height(); ++r) {
            auto *line = reinterpret_cast<quint16 *>(m_cellImage->scanLine(r));
            line[w - 1] = line[w - 2];
        }
    }
    return true;
}

namespace
{

// The 24-bit pixel of every 16-bit one as the painter widens it (the top bits repeated below): red, green and
// blue in the low three bytes, in the order they stand in a 24-bit row.
const quint32 *widenedRgb16()
{
    static const std::vector<quint32> table = []() {
        std::vector<quint32> t(1 << 16);
        for (uint c = 0; c < t.size(); ++c) {
            const uint r = ((c >> 8) & 0xf8) | ((c >> 13) & 0x07);
            const uint g = ((c >> 3) & 0xfc) | ((c >> 9) & 0x03);
            const uint b = ((c << 3) & 0xf8) | ((c >> 2) & 0x07);
            const uchar bytes[4] = {uchar(r), uchar(g), uchar(b), 0};
            std::memcpy(&t[c], bytes, 4);
        }
        return t;
    }();
    return table.data();
}

// count 16-bit pixels widened into 24-bit ones at to. Each pixel is stored as four bytes, the fourth overwritten
// by the next pixel; the last is stored as its three.
void widenRow(const quint16 *from, uchar *to, int count)
{
    const quint32 *table = widenedRgb16();
    for (int i = 0; i + 1 < count; ++i, to += 3)
        std::memcpy(to, &table[from[i]], 4);
    if (count > 0)
        std::memcpy(to, &table[from[count - 1]], 3);
}

// The same for count pixels read backwards from the one at from: a mirrored row's pixels, read from the row itself.
void widenRowBackwards(const quint16 *from, uchar *to, int count)
{
    const quint32 *table = widenedRgb16();
    for (int i = 0; i + 1 < count; ++i, to += 3)
        std::memcpy(to, &table[*(from - i)], 4);
    if (count > 0)
        std::memcpy(to, &table[*(from - (count - 1))], 3);
}

} // namespace

void WordOperation::drawCylinderView(QImage *page, const QImage &turn, int view)
{
    // The view facing 270 - 90 * view degrees: half the turn, from the column the turn moves to the front,
    // running on over the seam to the turn's first columns, unscaled. Its 16-bit pixels are widened as the
    // painter widens them, straight into the page's 24-bit rows.
    const int w = turn.width();
    if (!page || page->format() != QImage::Format_RGB888 || turn.format() != QImage::Format_RGB16 || w < 2)
        return;
    const int shift = MiscUtils::azimuthShift(w, 270 - 90 * view);
    const QPoint at = getCellRect(0, view).topLeft();
    const QRect target = QRect(at, QSize(w / 2, turn.height())).intersected(page->rect());
    if (target.isEmpty())
        return;
    const int column = (shift + target.left() - at.x()) % w;
    // The columns up to the seam, then those after it.
    const int first = qMin(target.width(), w - column);
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const auto *from = reinterpret_cast<const quint16 *>(turn.constScanLine(y - at.y()));
        uchar *to = page->scanLine(y) + 3 * target.left();
        widenRow(from + column, to, first);
        widenRow(from, to + 3 * first, target.width() - first);
    }
}

void WordOperation::drawCylinderViews(QImage *page, const QImage &wall)
{
    // drawCylinderView of each view from the wall mirrored, read from the wall itself (no mirrored copy) and widened in
    // bands of rows on every core, as the drawing of the next page waits for it.
    const int w = wall.width();
    if (!page || page->format() != QImage::Format_RGB888 || wall.format() != QImage::Format_RGB16 || w < 2)
        return;
    struct View {
        QRect target;
        int top;    // the wall's row at the target's top
        int column; // the mirrored turn's first column
        int first;  // columns up to the seam
    };
    QVector<View> views;
    for (int view = 0; view < 4; ++view) {
        const QPoint at = getCellRect(0, view).topLeft();
        const QRect target = QRect(at, QSize(w / 2, wall.height())).intersected(page->rect());
        if (target.isEmpty())
            continue;
        const int column = (MiscUtils::azimuthShift(w, 270 - 90 * view) + target.left() - at.x()) % w;
        views.append({target, target.top() - at.y(), column, qMin(target.width(), w - column)});
    }
    uchar *bits = page->bits();
    const size_t line = size_t(page->bytesPerLine());
    inRowBands(page->height(), [&](int first, int end) {
        for (const View &v : views) {
            for (int y = qMax(first, v.target.top()); y < end && y <= v.target.bottom(); ++y) {
                const auto *from = reinterpret_cast<const quint16 *>(wall.constScanLine(v.top + y - v.target.top()));
                uchar *to = bits + size_t(y) * line + 3 * size_t(v.target.left());
                // The mirrored turn's column c is the wall's column w - 1 - c.
                widenRowBackwards(from + (w - 1 - v.column), to, v.first);
                widenRowBackwards(from + (w - 1), to + 3 * v.first, v.target.width() - v.first);
            }
        }
    });
}

void WordOperation::drawCylinderHeader(QPainter *painter, int view)
{
    const QRect C = getCellRect(0, view);
    const QRect I = getImageRect(0, view);
    if (C.isEmpty())
        return;
    const int h = m_rockPositionH;
    const double secLen = SystemConfig::getRecSectionLen();
    const double span = double(m_fPieceStopDepth) - double(m_fPieceStartDepth);
    const QRectF e1(C.left(), C.top() + h / 2, C.width(), h);
    const QRectF e2(C.left(), C.top() + I.height() * span / secLen, C.width(), h);
    painter->save();
    QPen pen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->drawLine(e1.center(), QPointF(e2.center().x(), e2.bottom()));

    // The image's lower edge becomes the curved rim of the cylinder.
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPainterPath rim;
    rim.moveTo(e2.left(), e2.center().y());
    rim.arcTo(e2, 180, 180);
    rim.lineTo(e2.right(), e2.bottom() + 2);
    rim.lineTo(e2.left(), e2.bottom() + 2);
    rim.closeSubpath();
    painter->fillPath(rim, Qt::white);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawEllipse(e1);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(e1);

    QString letters = QStringLiteral("ENWS");
    letters = letters.right(view) + letters.left(4 - view);
    QFont font = m_textFont;
    font.setWeight(75);
    painter->setFont(font);
    painter->drawText(QRectF(e1.x() + 35, e1.y() + 8, e1.width() - 35, e1.height() - 8), Qt::AlignLeft | Qt::AlignTop,
                      letters.mid(0, 1));
    painter->drawText(e1, Qt::AlignHCenter | Qt::AlignBottom, letters.mid(1, 1));
    painter->drawText(QRectF(e1.x(), e1.y() + 8, e1.width() - 35, e1.height() - 8), Qt::AlignRight | Qt::AlignTop,
                      letters.mid(2, 1));
    painter->drawText(QRectF(e1.x(), e1.y() - 50, e1.width(), e1.height() + 50), Qt::AlignHCenter | Qt::AlignTop,
                      letters.mid(3, 1));
    painter->restore();
}

void WordOperation::drawCylinderDepthScale(QPainter *painter)
{
    if (!SystemConfig::getBlRecDepth() || vecCellRect.size() < 4)
        return;
    const QRect first = vecCellRect.first();
    const QRect last = vecCellRect.at(3);
    const int xL = first.left();
    const int xR = last.right();
    const int posH = m_rockPositionH;
    const double y0 = first.top() + posH;
    const double secLen = SystemConfig::getRecSectionLen();
    const double top = m_fPieceStartDepth;
    const double bottom = m_fPieceStopDepth;
    const double span = bottom - top;
    if (!(span > 0))
        return;
    const double L = (first.height() - 1.5 * posH) * span / secLen;
    const int bigTick = int(std::ceil(m_dpi * 20 / 300.0));
    const int step = tickStepCm(secLen);
    painter->save();
    painter->setPen(QPen(Qt::black, 2));
    painter->setFont(m_scalerTextFont);
    const QFontMetrics fm(m_scalerTextFont);
    const int th = fm.height();
    const int ps = m_scalerTextFont.pixelSize();
    auto tick = [&](double y) {
        painter->drawLine(QPointF(xL, y), QPointF(xL - bigTick, y));
        painter->drawLine(QPointF(xR, y), QPointF(xR + bigTick, y));
    };
    auto labels = [&](double y, double height, int align, const QString &text) {
        painter->drawText(QRectF(0, y, xL, height), Qt::AlignRight | align, text);
        painter->drawText(QRectF(xR, y, xL, height), Qt::AlignLeft | align, text);
    };
    QVector<double> ticks{y0};
    tick(y0);
    for (int c = int(top * 100 + 1); c <= int(bottom * 100); ++c) {
        if (c % step != 0)
            continue;
        const double y = (c - top * 100) * L / (bottom * 100 - top * 100) + y0;
        tick(y);
        ticks << y;
        labels(y - th - 5, 2 * th + 5, Qt::AlignVCenter, MiscUtils::depthText(c * 0.01, 1) + QLatin1Char('\n'));
    }
    const double firstGap = (ticks.size() > 1 ? ticks.at(1) : y0 + L) - y0;
    if (qRound(firstGap) > ps + 4)
        labels(0, y0 + th, Qt::AlignBottom, MiscUtils::depthText(top, 1) + QStringLiteral("\nm"));
    const double yEnd = y0 + L;
    const double previous = ticks.last();
    tick(yEnd);
    if (qRound(yEnd - previous) <= ps + 4) {
        painter->fillRect(QRectF(0, previous - th - 5, xL, 2 * th + 5), Qt::white);
        painter->fillRect(QRectF(xR + 1, previous - th - 5, xL, 2 * th + 5), Qt::white);
        painter->drawLine(QPointF(xL, previous), QPointF(xL - bigTick, previous));
        painter->drawLine(QPointF(xR, previous), QPointF(xR + bigTick, previous));
    }
    labels(yEnd - th, 2 * th + 5, Qt::AlignTop, MiscUtils::depthText(bottom));
    painter->restore();
}

bool WordOperation::exportCylinderImages(int from, int to)
{
    initPageMetrics(300);
    QImage page;
    QPainter painter;
    const int gap = int(std::ceil(5 * m_fPixelPreMM));
    m_pageMargins[0] = m_pageMarginL;
    m_pageMargins[1] = m_pageMarginT;
    m_pageMargins[2] = m_pageMarginR;
    m_pageMargins[3] = m_pageMarginB;
    m_rectPageValid = QRect(QPoint(m_pageMarginL, m_pageMarginT),
                            QPoint(m_resolutionH - m_pageMarginR - 1, m_resolutionV - m_pageMarginB - 11));
    int vw = int((m_rectPageValid.width() - 3 * gap - 2 * m_depthCoorW) * 0.25);
    if (vw % 2 != 0)
        --vw;
    vecCellRect.clear();
    vecPlanarImageRect.clear();
    for (int k = 0; k < 4; ++k) {
        const int x = m_rectPageValid.left() + m_depthCoorW + k * (vw + gap);
        vecCellRect.append(QRect(QPoint(x, m_rectPageValid.top()), QPoint(x + vw - 1, m_rectPageValid.bottom())));
        vecPlanarImageRect.append(
            QRect(QPoint(0, m_rockPositionH), QPoint(vw - 1, m_rectPageValid.bottom() - m_rectPageValid.top())));
    }
    m_blLayoutValid = vw > 0;
    m_layoutRows = 1;
    m_layoutCols = 4;

    const int count = int((SystemConfig::getRecStopDepth() - SystemConfig::getRecStartDepth()) * 1000 + 0.5);
    const int sec = int(SystemConfig::getRecSectionLen() * 1000 + 0.5);
    if (sec <= 0) {
        qWarning("exportCylinderImages: 分段长度无效 ... %d", sec);
        emit progressPrompt(0);
        return false;
    }
    const int n = (count + sec - 1) / sec;
    const float length = sec / 1000.0f;
    double d = SystemConfig::getRecStartDepth();
    const QString base = QFileInfo(m_strExportFileName).baseName();
    for (int s = 1; s <= n; ++s) {
        if (stopWhenCancelled()) {
            return false;
        }
        // A canvas of its own for each page, handed to the worker as it is. The turned views are drawn on 24-bit
        // pixels as they always were: their smoothing rounds a few pixels otherwise on 32-bit ones.
        page = pageCanvas(QSize(m_resolutionH, m_resolutionV), QImage::Format_RGB888);
        if (!buildCylinderSection(float(d), length)) {
            qDebug("构建图片失败!");
            emit progressPrompt(0);
            return false;
        }
        // The four views first, then what is drawn over them: the faces, the rims and the depth scale.
        drawCylinderViews(&page, *m_cellImage);
        painter.begin(&page);
        for (int k = 0; k < 4; ++k)
            drawCylinderHeader(&painter, k);
        drawCylinderDepthScale(&painter);
        painter.end();
        const QString name = cylinderImageFileName(d, m_strImageDir, base, s);
        d += length;
        const QImage finished = page;
        page = QImage();
        if (!queueSetImage(finished, name, true)) {
            m_strListImageFile.removeLast(); // a cylinder page is listed once written
            qDebug("生成图片失败!");
            emit progressPrompt(0);
            return false;
        }
        releaseFreedMemoryEvery(s);
        emit progressPrompt(qBound(qMin(from, to), from + qRound(double(s) * (to - from) / n), qMax(from, to)));
    }
    emit progressPrompt(to);
    return true;
}
