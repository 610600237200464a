#include "imageview/imageplanarhelperwidget.h"

#include "imageview/depthruler.h"

#include "datafiles/displaysections.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
// Nearest integer, halves up, for event positions.
QPoint roundedPoint(const QPointF &p)
{
    return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
}

// (int) of a float value, or `fallback` when it cannot be an integer.
int truncated(double v, int fallback)
{
    if (!std::isfinite(v) || v >= 2147483647.0 || v <= -2147483648.0)
        return fallback;
    return static_cast<int>(v);
}
} // namespace

ImagePlanarHelperWidget::ImagePlanarHelperWidget(QWidget *parent)
    : QWidget(parent), m_nRulerWidth(MiscUtils::getScaledSize(90, false)),
      m_nRulerHeight(MiscUtils::getScaledSize(30, false)), m_nRightMargin(MiscUtils::getScaledSize(10, false)),
      m_nBottomMargin(MiscUtils::getScaledSize(20, false)), m_nRightBlankWidth(MiscUtils::getScaledSize(90, false))
{
    applyMargins();
    setMouseTracking(true);
    // Every paint fills the whole widget itself (rulers or the empty view), so no background pass first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ImagePlanarHelperWidget::~ImagePlanarHelperWidget() = default;

void ImagePlanarHelperWidget::applyMargins()
{
    if (m_blRockInfoVisible)
        setMargins(m_nRockInfoWidth + m_nRulerWidth + m_nRockInfoGap, m_nRulerHeight, m_nRightMargin + m_nRockDescWidth,
                   m_nBottomMargin);
    else
        setMargins(m_nRulerWidth, m_nRulerHeight, m_nRightBlankWidth + m_nRightMargin, m_nBottomMargin);
}

bool ImagePlanarHelperWidget::hasSectionData() const
{
    return m_composeImage && !m_imageList.isEmpty() && !m_vecDepth.isEmpty();
}

void ImagePlanarHelperWidget::setSectionData(const QList<QSharedPointer<ImageRowInfo>> &rows,
                                             const QList<QSharedPointer<QImage>> &images,
                                             const QVector<QVector2D> &depthRanges, const QVector<QPoint> &rowRanges)
{
    // A contrast change hands the same window again: a read-out off the image still describes it then.
    const bool sameWindow = !m_vecDepth.isEmpty() && m_vecDepth == depthRanges;
    if (&rows != &m_rowList)
        m_rowList = rows;
    // Each row is placed at its own depth, from the first section's first row on; a row reduced from a long
    // window at the depth of its first file row.
    QVector<float> depths;
    QVector<int> offsets = DisplaySections::rowOffsets(m_rowList);
    const int fromRow = rowRanges.isEmpty() ? 0 : qMax(0, rowRanges.first().x());
    const int from = offsets.isEmpty() ? fromRow : int(offsets.indexOf(fromRow));
    if (!offsets.isEmpty()) {
        offsets = offsets.mid(qMax(0, from));
        for (int &offset : offsets)
            offset -= fromRow;
    }
    depths.reserve(qMax(0, m_rowList.size() - from));
    for (int k = qMax(0, from); k < m_rowList.size(); ++k)
        depths.append(m_rowList.at(k) ? m_rowList.at(k)->fDepth : std::numeric_limits<float>::quiet_NaN());
    setRowDepths(std::move(depths));
    setViewRect(0, 0, width() - 1, height() - 1);
    setImageData(images, depthRanges, rowRanges, offsets);
    // The page hands ranges relative to the first loaded row; the view works in absolute rows.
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
    releaseLongWindowMemory();
    invalidateLayers();
    update();
    // The wall under the cursor changed with the window: the read-out follows a cursor standing on the image
    // without waiting for the mouse. With the cursor elsewhere (on the scroll bar, in a dialog, in a margin) the
    // last read-out belongs to a window no longer shown, and goes until the mouse comes back.
    if (hasSectionData() && !emitReadOut() && !sameWindow)
        emit imageRealTimeInfoCleared();
}

// A large window's rows (the main window reduces long ones as it reads them, but a caller may hand any) are freed by
// the time the next window arrives here, but the C library keeps freed small blocks in the process, pinned behind
// whatever was allocated after them, so the program would hold the long window's memory until it quits. Hand it back
// once a window far smaller follows a large one.
void ImagePlanarHelperWidget::releaseLongWindowMemory()
{
    constexpr qint64 kLargeWindowBytes = 64 * 1024 * 1024;
    const int pixels = m_rowList.isEmpty() || !m_rowList.first() ? 0 : m_rowList.first()->nPixelCount;
    const qint64 bytes = qint64(m_rowList.size()) * pixels * 2;
    if (m_nLargestWindowBytes > kLargeWindowBytes && bytes * 4 < m_nLargestWindowBytes) {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        m_nLargestWindowBytes = bytes;
        return;
    }
    m_nLargestWindowBytes = qMax(m_nLargestWindowBytes, bytes);
}

void ImagePlanarHelperWidget::clearSectionData()
{
    m_rowList.clear();
    setRowDepths({});
    clearData();
    invalidateLayers();
}

void ImagePlanarHelperWidget::setPixelRange(int start, int stop)
{
    m_nStartPixel = start;
    m_nStopPixel = stop;
    invalidateLayers();
}

void ImagePlanarHelperWidget::updateHoleDiameter()
{
    m_mapHoleDiameter.clear();
    if (m_pShareData) {
        const FileHeaderExt &ext = m_pShareData->headerExt;
        for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i) {
            const float d = ext.fSegDepth[i];
            const float v = ext.fSegDiameter[i];
            if (d > -100.0f && v > 0.0f)
                m_mapHoleDiameter.insert(d, v);
        }
    }
    int n = 0;
    for (auto it = m_mapHoleDiameter.constBegin(); it != m_mapHoleDiameter.constEnd(); ++it, ++n)
        qDebug("可变孔径为 ... %d, %f m, %f m", n, double(it.key()), double(it.value()));
    invalidateLayers();
    update();
}

void ImagePlanarHelperWidget::setRockInfoVisible(bool blVisible)
{
    if (blVisible == m_blRockInfoVisible)
        return;
    m_blRockInfoVisible = blVisible;
    if (blVisible) {
        m_nRockInfoGap = 20;
        m_nRockInfoWidth = MiscUtils::getScaledSize(90, false);
        m_nRockDescWidth = MiscUtils::getScaledSize(150, false);
        m_nRightBlankWidth = 0;
    } else {
        m_nRockInfoGap = 0;
        m_nRockInfoWidth = 0;
        m_nRockDescWidth = 0;
        m_nRightBlankWidth = MiscUtils::getScaledSize(90, false);
    }
    applyMargins();
    composeImage();
    invalidateLayers();
    update();
}

void ImagePlanarHelperWidget::setAbsElevation(bool blAbs)
{
    if (blAbs == m_blAbsElevation)
        return;
    m_blAbsElevation = blAbs;
    invalidateLayers();
    update();
}

void ImagePlanarHelperWidget::setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    setTrackStations(stations);
    invalidateLayers();
    if (m_blAbsElevation)
        update();
}

QString ImagePlanarHelperWidget::rulerLabelText(double depth) const
{
    return DepthRuler::labelText(depth, m_blAbsElevation, m_blAbsElevation ? elevationAt(depth) : 0.0);
}

void ImagePlanarHelperWidget::setChanzhMode(char mode)
{
    qDebug("设置产状表述模式 mode, m_cChanzhMode ... %d, %d", int(mode), m_cChanzhMode);
    if (int(mode) == m_cChanzhMode)
        return;
    m_cChanzhMode = int(static_cast<signed char>(mode));
    invalidateLayers();
    update();
}

void ImagePlanarHelperWidget::setCZDisplayMode(char mode)
{
    const int value = int(static_cast<signed char>(mode));
    if (value == m_cCZDisplayMode)
        return;
    m_cCZDisplayMode = value;
    invalidateLayers();
    update();
}

// The page asks for this after changing what the labels read (the mouth elevation, the stations). The marks are
// painted again; the rulers under them too when the record's mouth elevation changed, which the layers' key
// sees.
void ImagePlanarHelperWidget::updateView(int)
{
    invalidateMarkLayer();
    update();
}

void ImagePlanarHelperWidget::composeImage()
{
    ImageBaseWidget::composeImage();
    invalidateLayers();
}

// --- mapping ---

int ImagePlanarHelperWidget::findSectionByDepth(float depth) const
{
    for (int i = 0; i < m_vecDepth.size(); ++i)
        if (m_vecDepth.at(i).x() <= depth && depth <= m_vecDepth.at(i).y())
            return i;
    return -1;
}

int ImagePlanarHelperWidget::findSectionByRow(int row) const
{
    for (int i = 0; i < m_vecIndex.size(); ++i)
        if (m_vecIndex.at(i).x() <= row && row <= m_vecIndex.at(i).y())
            return i;
    return -1;
}

int ImagePlanarHelperWidget::findSectionAtPoint(const QPoint &pt) const
{
    for (int i = 0; i < m_vecDestRect.size(); ++i)
        if (m_vecDestRect.at(i).contains(pt))
            return i;
    return -1;
}

// Every mapping below goes through the base's one depth axis, the same that composes and paints the image and
// places the ruler's ticks: a point reads the row painted under it, and a row lands where it is painted.
QPoint ImagePlanarHelperWidget::screenToPixel(int x, int y) const
{
    const int i = findSectionAtPoint(QPoint(x, y));
    if (i < 0 || i >= m_vecScale.size() || i >= m_vecIndex.size())
        return QPoint(-1, -1);
    const QRect &rect = m_vecDestRect.at(i);
    const float sx = m_vecScale.at(i).x();
    const float sy = m_vecScale.at(i).y();
    if (!(sx > 0.0f) || !(sy > 0.0f))
        return QPoint(-1, -1);
    const int row = rowAtScreenRow(y);
    if (row < 0)
        return QPoint(-1, -1);
    const int column = truncated(float(x - rect.left()) / sx, -1);
    return QPoint(column, row);
}

QPoint ImagePlanarHelperWidget::pixelToScreen(int column, int row) const
{
    const int i = findSectionByRow(row);
    if (i < 0 || i >= m_vecDestRect.size() || m_rowList.isEmpty())
        return QPoint(-1, -1);
    const int n = m_rowList.first()->nPixelCount;
    const QRect &rect = m_vecDestRect.at(i);
    if (n <= 0 || m_vecIndex.at(i).y() <= m_vecIndex.at(i).x())
        return QPoint(-1, -1);
    const int x = rect.left() + int(double(column) * (rect.right() - rect.left() + 1) / n);
    return QPoint(x, depthToScreenRow(rowToDepth(row)));
}

// Unrounded: widget row p spans y from p to p + 1, so pixelToScreen's row is the floor of this y.
QPointF ImagePlanarHelperWidget::pixelToScreenF(double column, double row) const
{
    const int i = findSectionByRow(int(std::floor(row)));
    if (i < 0 || i >= m_vecDestRect.size() || m_rowList.isEmpty())
        return QPointF(-1, -1);
    const int n = m_rowList.first()->nPixelCount;
    const QRect &rect = m_vecDestRect.at(i);
    if (n <= 0 || m_vecIndex.at(i).y() <= m_vecIndex.at(i).x())
        return QPointF(-1, -1);
    return QPointF(rect.left() + column * (rect.right() - rect.left() + 1) / n, depthToY(rowToDepth(row)));
}

QPoint ImagePlanarHelperWidget::depthToScreen(double depth, double azimuth) const
{
    const int i = findSectionByDepth(float(depth));
    if (i < 0 || i >= m_vecDestRect.size() || i >= m_vecIndex.size())
        return QPoint(-1, -1);
    const QRect &rect = m_vecDestRect.at(i);
    if (m_vecIndex.at(i).y() <= m_vecIndex.at(i).x())
        return QPoint(-1, -1);
    const int x = rect.left() + int(double(rect.right() - rect.left() + 1) * azimuth / 360.0);
    return QPoint(x, depthToScreenRow(depth));
}

bool ImagePlanarHelperWidget::getPixelInfo(int column, int row, float &depth, float &azimuth, ushort &pixel) const
{
    if (m_rowList.isEmpty())
        return false;
    const int k = qMax(0, qMin(lineOfRowOffset(row - m_nStartPixel), m_rowList.size() - 1));
    const int n = m_rowList.first()->nPixelCount;
    const ImageRowInfo &info = *m_rowList.at(k);
    const int c = qMax(0, qMin(column, n - 1));
    azimuth = n > 1 ? float(c) * 360.0f / float(n - 1) : 0.0f;
    // A row shorter than the first (a damaged file) reads no pixel beyond its own end.
    pixel = c < info.nPixelCount && info.pPixels ? info.pPixels[c] : 0;
    // A reduced row holds its first file row's depth; the file row asked for lies on the depth axis between.
    depth = info.nRowCount > 1 && !m_vecIndex.isEmpty() ? float(rowToDepth(row)) : info.fDepth;
    return true;
}

bool ImagePlanarHelperWidget::getPointInfo(int x, int y, QVector2D &scale, float &depth, float &azimuth, int &column,
                                           int &row, ushort &pixel) const
{
    if (m_imageList.isEmpty())
        return false;
    const int i = findSectionAtPoint(QPoint(x, y));
    if (i < 0 || i >= m_vecScale.size())
        return false;
    const QPoint p = screenToPixel(x, y);
    if (p.x() < 0)
        return false;
    scale = m_vecScale.at(i);
    column = p.x();
    row = p.y();
    return getPixelInfo(column, row, depth, azimuth, pixel);
}

int ImagePlanarHelperWidget::getHoleDiameter(float depth) const
{
    const int nominal = m_pShareData ? m_pShareData->headerExt.nHoleDiameter : 0;
    if (m_mapHoleDiameter.isEmpty())
        return nominal;
    auto it = m_mapHoleDiameter.upperBound(depth);
    if (it == m_mapHoleDiameter.constBegin())
        return nominal;
    --it;
    return ImageBaseWidget::roundHalfUp(double(it.value()) * 1000.0);
}

bool ImagePlanarHelperWidget::emitReadOut()
{
    if (!m_blCursorOver)
        return false;
    QVector2D scale;
    float depth = 0.0f;
    float azimuth = 0.0f;
    int column = 0;
    int row = 0;
    ushort pixel = 0;
    if (!getDrawRect().contains(m_curPoint) ||
        !getPointInfo(m_curPoint.x(), m_curPoint.y(), scale, depth, azimuth, column, row, pixel))
        return false;
    emit imageRealTimeInfoChanged(scale, depth, azimuth, row, pixel);
    return true;
}

// --- events ---

void ImagePlanarHelperWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Where the cursor stands is kept even over an empty view: the window that comes next reads out there.
    m_blCursorOver = true;
    m_curPoint = roundedPoint(event->localPos());
    if (!m_composeImage || m_imageList.isEmpty() || m_vecDepth.isEmpty())
        return;
    emitReadOut();
    if (m_blMarking)
        update();
}

void ImagePlanarHelperWidget::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    // Back over the view (a dialog or menu closed over it, say): the read-out shows where it came back.
    m_blCursorOver = true;
    if (const auto *enter = dynamic_cast<QEnterEvent *>(event)) {
        m_curPoint = roundedPoint(enter->localPos());
        if (hasSectionData())
            emitReadOut();
    }
}

void ImagePlanarHelperWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_blCursorOver = false;
}

void ImagePlanarHelperWidget::mousePressEvent(QMouseEvent *event)
{
    m_curPoint = roundedPoint(event->localPos());
    m_blCursorOver = true;
    m_globalPoint = roundedPoint(event->screenPos());
    if (m_blMarking && m_nToolType != 0) {
        markingPress(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        selectionPress(m_curPoint);
        return;
    }
    if (event->button() == Qt::RightButton && event->modifiers() == Qt::NoModifier && hasSectionData()) {
        const QRect full(QPoint(m_margins.left(), m_margins.top()),
                         QPoint(width() - 1 - m_margins.right(), height() - 1 - m_margins.bottom()));
        if (full.contains(m_curPoint))
            showImageMenu();
        else
            showRockMenu(m_curPoint);
    }
}

void ImagePlanarHelperWidget::wheelEvent(QWheelEvent *event)
{
    // While a mark follows the mouse the page must not move under it.
    if (m_blMarking) {
        event->accept();
        return;
    }
    emit wheelChanged(event);
}

void ImagePlanarHelperWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setViewRect(0, 0, event->size().width() - 1, event->size().height() - 1);
    composeImage();
    invalidateLayers();
}

void ImagePlanarHelperWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LanguageChange:
        invalidateLayers();
        update();
        break;
    default:
        break;
    }
}

// --- image menu ---

void ImagePlanarHelperWidget::showImageMenu()
{
    QMenu menu(this);
    menu.addAction(tr("上一段"), this, &ImagePlanarHelperWidget::onMenuViewPageUpTriggered);
    menu.addAction(tr("下一段"), this, &ImagePlanarHelperWidget::onMenuViewPageDnTriggered);
    menu.addSeparator();
    menu.addAction(tr("查看工程信息"), this, &ImagePlanarHelperWidget::onMenuInfoProjectTriggered);
    menu.addAction(tr("岩性描述设置"), this, &ImagePlanarHelperWidget::onMenuInfoRockDescTriggered);
    menu.addAction(tr("孔径设置"), this, &ImagePlanarHelperWidget::onMenuInfoDiameterTriggered);
    menu.addSeparator();
    menu.addAction(tr("设置显示段长"), this, &ImagePlanarHelperWidget::onMenuViewSectionTriggered);
    menu.addAction(tr("定位到指定深度"), this, &ImagePlanarHelperWidget::onMenuViewJumpTriggered);
    menu.addSeparator();
    menu.addAction(getImageMode() == 1 ? tr("切换为平铺模式") : tr("切换为自然模式"), this,
                   &ImagePlanarHelperWidget::onMenuImageModeTriggered);
    menu.addAction(getCylinderMode() == 1 ? tr("切换柱状图为观察孔径") : tr("切换柱状图为真实孔径"), this,
                   &ImagePlanarHelperWidget::onMenuCylinderModeTriggered);
    menu.addAction(getRockSectionMode() != 0 ? tr("隐藏产状水平切面图") : tr("显示产状平面切图"), this,
                   &ImagePlanarHelperWidget::onMenuRockSectionTriggered);
    QAction *video = menu.addAction(m_blVideoShown ? tr("关闭当前深度视频") : tr("显示当前深度视频"), this,
                                    &ImagePlanarHelperWidget::onMenuDispVideoTriggered);
    video->setEnabled(m_blVideoEnabled);
    menu.exec(m_globalPoint);
}

void ImagePlanarHelperWidget::onMenuInfoProjectTriggered()
{
    emit menuInfoProjectTriggered();
}
void ImagePlanarHelperWidget::onMenuInfoRockDescTriggered()
{
    emit menuInfoRockDescTriggered();
}
void ImagePlanarHelperWidget::onMenuInfoDiameterTriggered()
{
    emit menuInfoDiameterTriggered();
}
void ImagePlanarHelperWidget::onMenuViewRockInfoTriggered()
{
    emit menuViewRockInfoTriggered();
}
void ImagePlanarHelperWidget::onMenuViewVZoomAddTriggered()
{
    emit menuViewVZoomAddTriggered();
}
void ImagePlanarHelperWidget::onMenuViewVZoomSubTriggered()
{
    emit menuViewVZoomSubTriggered();
}
void ImagePlanarHelperWidget::onMenuViewPageUpTriggered()
{
    emit menuViewPageUpTriggered();
}
void ImagePlanarHelperWidget::onMenuViewPageDnTriggered()
{
    emit menuViewPageDnTriggered();
}
void ImagePlanarHelperWidget::onMenuViewSectionTriggered()
{
    emit menuViewSectionTriggered();
}
void ImagePlanarHelperWidget::onMenuViewJumpTriggered()
{
    emit menuViewJumpTriggered();
}
void ImagePlanarHelperWidget::onMenuViewToolGapTriggered()
{
    emit menuViewToolGapTriggered();
}
void ImagePlanarHelperWidget::onMenuToolRockCZTriggered()
{
    emit menuToolRockCZTriggered();
}
void ImagePlanarHelperWidget::onMenuToolRectTriggered()
{
    emit menuToolRectTriggered();
}
void ImagePlanarHelperWidget::onMenuToolPolygonTriggered()
{
    emit menuToolPolygonTriggered();
}

// The view only asks: the page applies the new mode to both views.
void ImagePlanarHelperWidget::onMenuImageModeTriggered()
{
    emit menuImageModeTriggered(getImageMode() == 0 ? 1 : 0);
}

void ImagePlanarHelperWidget::onMenuCylinderModeTriggered()
{
    emit menuCylinderModeTriggered(getCylinderMode() == 0 ? 1 : 0);
}

void ImagePlanarHelperWidget::onMenuRockSectionTriggered()
{
    emit menuRockSectionTriggered(getRockSectionMode() == 0);
}

void ImagePlanarHelperWidget::onMenuDispVideoTriggered()
{
    QVector2D scale;
    float depth = 0.0f;
    float azimuth = 0.0f;
    int column = 0;
    int row = 0;
    ushort pixel = 0;
    if (!getPointInfo(m_curPoint.x(), m_curPoint.y(), scale, depth, azimuth, column, row, pixel))
        depth = 0.0f;
    m_blVideoShown = !m_blVideoShown;
    emit menuDispVideoTriggered(m_globalPoint, depth);
}
