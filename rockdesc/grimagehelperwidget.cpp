#include "rockdesc/grimagehelperwidget.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

#include "datafiles/displaysections.h"
#include "datafiles/fileheader.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

GrImageHelperWidget::GrImageHelperWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GrImageHelperWidget"));
    // The top and bottom margins are the curve panel's, so that the strip and the curve area beside it start
    // on the same row and are equally tall.
    setMargins(MiscUtils::getScaledSize(75, false), MiscUtils::getScaledSize(35, false),
               MiscUtils::getScaledSize(10, false), 35);
    // The rows are composed over their own span; the paint scales them to the gamma window.
    setImageMode(0);
    QMetaObject::connectSlotsByName(this);
}

GrImageHelperWidget::~GrImageHelperWidget() = default;

void GrImageHelperWidget::setPixelRange(int start, int stop)
{
    m_nStartPixel = start;
    m_nStopPixel = stop;
}

void GrImageHelperWidget::setSectionData(const QList<QSharedPointer<ImageRowInfo>> &rows,
                                         const QList<QSharedPointer<QImage>> &images,
                                         const QVector<QVector2D> &depthRanges, const QVector<QPoint> &rowRanges)
{
    if (rows != m_rowList)
        m_rowList = rows;
    setViewRect(0, 0, width() - 1, height() - 1);
    setImageData(images, depthRanges, rowRanges, DisplaySections::rowOffsets(m_rowList));
    // The view hub numbers rows within the loaded data; the strip keeps absolute image rows.
    for (QPoint &range : m_vecIndex)
        range += QPoint(m_nStartPixel, m_nStartPixel);
    if (!m_vecIndex.isEmpty()) {
        if (m_nStartPixel != m_vecIndex.first().x()) {
            qDebug("起始像素深度获取不一致 m_nStartPixel, vecIndex.first().x() ... %d, %d", m_nStartPixel,
                   m_vecIndex.first().x());
            m_nStartPixel = m_vecIndex.first().x();
        }
        if (m_nStopPixel != m_vecIndex.last().y()) {
            qDebug("结束像素深度获取不一致 m_nStopPixel, vecIndex.last().y() ... %d, %d", m_nStopPixel,
                   m_vecIndex.last().y());
            m_nStopPixel = m_vecIndex.last().y();
        }
    }
    update();
}

void GrImageHelperWidget::clearImageData()
{
    m_rowList.clear();
    clearData();
    update();
}

void GrImageHelperWidget::setGrMarkEnabled(int markType)
{
    m_nMarkType = markType;
    m_blMarking = markType != 0;
    m_vecMarkPoint.clear();
    update();
}

void GrImageHelperWidget::setGrMarkDepth(double start_h, double stop_h)
{
    qDebug("start_h, stop_h ... %f, %f", start_h, stop_h);
    m_nMarkType = 0;
    m_vecMarkPoint = {depthToPoint(start_h, 0.0), depthToPoint(stop_h, 360.0)};
    update();
}

void GrImageHelperWidget::updateView()
{
    update();
}

QPoint GrImageHelperWidget::depthToPoint(double depth, double azimuth) const
{
    const int sections = qMin(m_vecDepth.size(), qMin(m_vecIndex.size(), m_vecDestRect.size()));
    for (int i = 0; i < sections; ++i) {
        const QVector2D range = m_vecDepth.at(i);
        if (depth < range.x() || depth > range.y())
            continue;
        // Rows reduced from a long window stand for several file rows each: count in rows of the list.
        const int first = lineOfRowOffset(m_vecIndex.at(i).x() - m_nStartPixel);
        const int last = lineOfRowOffset(m_vecIndex.at(i).y() - m_nStartPixel);
        const QRect dest = m_vecDestRect.at(i);
        for (int row = qMax(0, first); row <= last && row < m_rowList.size(); ++row) {
            const QSharedPointer<ImageRowInfo> &info = m_rowList.at(row);
            if (!info || double(info->fDepth) < depth)
                continue;
            const int k = row - first;
            const int m = last - first;
            // A section of a single row puts the position at its top.
            const int y = m > 0 ? int(qint64(k) * dest.height() / m) + dest.top() : dest.top();
            const int x = int(std::trunc(dest.width() * azimuth / 360.0)) + dest.left();
            return QPoint(x, y);
        }
        return QPoint(-1, -1);
    }
    return QPoint(-1, -1);
}

void GrImageHelperWidget::resizeEvent(QResizeEvent *event)
{
    setViewRect(0, 0, event->size().width() - 1, event->size().height() - 1);
    composeImage();
    QWidget::resizeEvent(event);
}

void GrImageHelperWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double t0 = double(m_fTopDepth);
    const double t1 = double(m_fBottomDepth);
    // The strip shows the gamma window at the curve panel's scale: the draw height stands for the gamma window
    // length, as the curve area's does.
    const QSharedPointer<FileHeader> header = getShareData();
    const double window = header ? double(header->headerExt.fGrWindowLen) : 0.0;
    const double span = window > 0.0 && std::isfinite(window) ? window : t1 - t0;
    const QRect draw = getDrawRect();
    // No data, or a section that spans no depth: the white strip only.
    if (!m_composeImage || m_composeImage->isNull() || m_rowList.isEmpty() || m_vecDepth.isEmpty() || !(t1 - t0 > 0) ||
        !(span > 0) || draw.height() <= 0) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    // A window longer than the rows (the end of the log) fills only the upper part; never more than the strip.
    const int hi = int(qMin(double(draw.height()), (t1 - t0) * draw.height() / span));
    drawFrame(p, hi);
    p.drawImage(QRect(draw.left(), draw.top(), draw.width(), hi), *m_composeImage);
}

void GrImageHelperWidget::drawFrame(QPainter &p, int hi)
{
    const QRect draw = getDrawRect();
    const int x1 = draw.left();
    const int y1 = draw.top();
    const int x2 = draw.right();
    const int ye = y1 + hi;
    const double t0 = double(m_fTopDepth);
    const double t1 = double(m_fBottomDepth);
    p.save();
    p.fillRect(rect(), Qt::white);
    QFont font = p.font();
    font.setPixelSize(MiscUtils::getScaledSize(13, false));
    p.setFont(font);
    const int fh = p.fontMetrics().height();
    p.drawLine(x1, y1, x1, ye);
    p.setPen(QPen(Qt::black, 1));

    const double s = 100.0 * t0;
    const double e = 100.0 * t1;
    const int step = 10 * ((int(std::trunc(e - s)) - 1) / 200 + 1);
    const int labelWidth = x1 - 16;
    p.drawLine(x1 - 16, y1, x1, y1);
    QVector<int> tickRows;
    for (int i = int(std::trunc(s + 1)); i <= int(std::trunc(e)); ++i) {
        if (step <= 0 || i % step != 0)
            continue;
        const int y = int((i - s) * hi / (e - s) + y1);
        tickRows << y;
        p.drawLine(x1 - 16, y, x1, y);
        p.drawText(QRect(0, y - 15, labelWidth, 30), Qt::AlignCenter,
                   MiscUtils::depthText(i * 0.01) + QLatin1Char('m'));
    }
    p.drawLine(x1 - 16, ye, x1, ye);

    // End labels only where they do not run into the nearest tick label.
    const int firstBelow = tickRows.isEmpty() ? ye : tickRows.first();
    if (firstBelow - y1 >= fh / 2 + 5)
        p.drawText(QRect(0, 0, labelWidth, y1 + fh / 2), Qt::AlignHCenter | Qt::AlignBottom,
                   MiscUtils::depthText(t0) + QLatin1Char('m'));
    const int lastAbove = tickRows.isEmpty() ? y1 : tickRows.last();
    if (ye - lastAbove >= fh / 2 + 5)
        p.drawText(QRect(0, ye - fh / 2, labelWidth, 30), Qt::AlignHCenter | Qt::AlignTop,
                   MiscUtils::depthText(t1) + QLatin1Char('m'));

    // The columns named as the image page names them: the compass, or the hole's sides where the attitudes count
    // the columns from its low side.
    const QStringList names = HoleDirection::of(m_pShareData.data()).columnLabels();
    for (int j = 0; j <= 20; ++j) {
        const int x = x1 + j * (x2 - x1 + 1) / 20;
        const bool major = j % 5 == 0;
        p.drawLine(x, y1, x, y1 - (major ? 16 : 8));
        if (major) {
            // Centred over its tick, as wide as its text ("低边" is wider than a letter), and whole within the strip.
            const QString &name = names.at(j / 5);
            const int half = p.fontMetrics().horizontalAdvance(name) / 2 + 1;
            QRect box(x - half, 0, 2 * half, y1 - 16);
            if (box.right() > width() - 1)
                box.moveRight(width() - 1);
            if (box.left() < 0)
                box.moveLeft(0);
            p.drawText(box, Qt::AlignCenter, name);
        }
    }
    p.drawLine(x1, y1, x1, ye);
    p.restore();
}
