/*
 * Turns mouse and menu input on the gamma curve panel into selections, depth marks, zoom changes
 * and request signals. setGrData() sets the window of samples; a press then maps its pixel to a
 * sample or legend entry, and the menu slots act on the indexes stored by that press. In marking
 * mode two left clicks lead to finishGrMark(), which converts them to an interval and emits it.
 * Adding, editing and deleting marks go out as signals, while zoom steps and the smoothing flag
 * are written straight into the shared file header.
 */
#include "rockdesc/grcurvehelperwidget.h"

#include "app/dialogkeys.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QWheelEvent>

#include <cmath>

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "rockdesc/grcurvelayout.h"
#include "numeric/miscutils_numeric.h"

GrCurveHelperWidget::GrCurveHelperWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GrCurveHelperWidget"));
    m_margins = QMargins(MiscUtils::getScaledSize(60, false), MiscUtils::getScaledSize(35, false),
                         MiscUtils::getScaledSize(250, false), 35);
    // Same scaled 250 as the right margin above, so the two widths agree.
    m_nLegendWidth = MiscUtils::getScaledSize(250, false);
    m_drawRect = QRect(0, 0, 0, 0); // (0, 0, -1, -1) as edges
    QMetaObject::connectSlotsByName(this);
}

GrCurveHelperWidget::~GrCurveHelperWidget() = default;

// ----- data -----

void GrCurveHelperWidget::setShareData(QSharedPointer<FileHeader> fileHeader)
{
    // Another file (or this one's window laid out anew): a mark begun on the curves shown before has no place on
    // these. It ends as a right click ends it, so that the tool's action is released too.
    if (m_blMarking) {
        // Marking is disarmed before the signal goes out, so a receiver that asks isMarking()
        // already gets false.
        setGrMarkEnabled(0);
        update();
        emit grMapPolygonCancel();
    }
    m_pShareData = fileHeader;
    if (!m_pShareData)
        return;
    // The limits are written back into the shared header, so its other holders see the bounded
    // steps too.
    FileHeaderExt &ext = m_pShareData->headerExt;
    ext.nGrScaleStep = qBound(1, int(ext.nGrScaleStep), 10);
    ext.nTempScaleStep = qBound(1, int(ext.nTempScaleStep), 10);
}

// An empty list is ignored and leaves the previous window standing; emptying the panel takes
// clearGrData(). The records must be in ascending data_idx order without gaps, because the window
// limits come from the first and last record and finishGrMark() counts samples from the start
// index.
void GrCurveHelperWidget::setGrData(QList<QSharedPointer<GrDataInfo>> list)
{
    if (list.isEmpty())
        return;
    for (const QSharedPointer<GrDataInfo> &r : qAsConst(list)) {
        if (!r)
            return; // a list with holes cannot be drawn; keep the previous window
    }
    m_grDataList = list;
    m_nStartIndex = m_grDataList.first()->data_idx;
    m_nStopIndex = m_grDataList.last()->data_idx;
    updateRanges();
    update();
    qDebug("更新测井数据 ... %d, %d, %d", int(m_grDataList.size()), m_nStartIndex, m_nStopIndex);
}

// The start and stop index keep their old values, so the handlers test the list for emptiness
// before they use them.
void GrCurveHelperWidget::clearGrData()
{
    m_grDataList.clear();
    update();
}

void GrCurveHelperWidget::setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list)
{
    m_grRockDescList = list;
    m_nSelectedIndex = 0;
    update();
}

// Unlike setGrRockDescList(), this neither resets the selected index nor asks for a repaint.
void GrCurveHelperWidget::clearGrRockDescList()
{
    m_grRockDescList.clear();
}

// Only stores the bounds. updateRanges() is not run here but in setGrData() and changeZoom(), so a
// new range is best set before the data.
void GrCurveHelperWidget::setGrValueRange(double min, double max)
{
    m_dGrMin = min;
    m_dGrMax = max;
}

void GrCurveHelperWidget::setTempValueRange(double min, double max)
{
    m_dTempMin = min;
    m_dTempMax = max;
}

void GrCurveHelperWidget::setVideoShown(bool shown)
{
    m_blVideoShown = shown;
}

void GrCurveHelperWidget::setVideoEnabled(bool enabled)
{
    m_blVideoEnabled = enabled;
}

void GrCurveHelperWidget::setGrMarkEnabled(int markType)
{
    m_nMarkType = markType;
    m_blMarking = markType != 0;
    setCursor(m_blMarking ? Qt::CrossCursor : Qt::ArrowCursor);
    // Without tracking, Qt sends move events only while a button is held, and the panel could not
    // repaint as the pointer moves between the two clicks.
    setMouseTracking(m_blMarking);
    m_vecMarkPoint.clear();
}

void GrCurveHelperWidget::updateView()
{
    update();
}

int GrCurveHelperWidget::grZoom() const
{
    // Bounded again on reading, since the header is shared and the step can change outside this
    // class. Without a header the step is 1.
    return m_pShareData ? qBound(1, int(m_pShareData->headerExt.nGrScaleStep), 10) : 1;
}

int GrCurveHelperWidget::tempZoom() const
{
    return m_pShareData ? qBound(1, int(m_pShareData->headerExt.nTempScaleStep), 10) : 1;
}

// ----- mouse -----

void GrCurveHelperWidget::mousePressEvent(QMouseEvent *event)
{
    m_mousePos = event->pos();
    m_globalPos = event->globalPos();
    if (m_grDataList.isEmpty())
        return;
    m_drawRect = curveArea();
    const QRect area = m_drawRect;
    if (area.height() <= 0)
        return; // a window that spans no depth takes no presses

    // Marking takes every press and returns, so no selection, cursor move or menu can happen
    // between the two clicks.
    if (m_blMarking && m_nMarkType != 0) {
        if (event->button() == Qt::LeftButton) {
            // A click beside the curves counts as one on the nearest edge, which keeps the later
            // conversion inside the window.
            const QPoint clamped(qBound(area.left(), m_mousePos.x(), area.right()),
                                 qBound(area.top(), m_mousePos.y(), area.bottom()));
            m_vecMarkPoint.append(clamped);
            if (m_nMarkType == 1 && m_vecMarkPoint.size() >= 2) {
                // Must be cleared before finishGrMark(), which returns at once while marking is
                // still on.
                m_blMarking = false;
                qDebug("测井标记完成，开始计算相关参数!");
                finishGrMark();
                setCursor(Qt::ArrowCursor);
            }
        } else if (event->button() == Qt::RightButton) {
            m_blMarking = false;
            setCursor(Qt::ArrowCursor);
            m_vecMarkPoint.clear();
            emit grMapPolygonCancel();
        }
        update();
        return;
    }

    if (event->modifiers() != Qt::NoModifier)
        return;
    if (event->button() == Qt::LeftButton) {
        // The legend vectors are read by a common index k; the size tests guard against differing
        // lengths. The first hit wins. The press then goes on to the area test, so a click on a
        // mark inside the curves selects it and moves the cursor too.
        for (int k = 0; k < m_vecLegendIndex.size(); ++k) {
            const bool onMark = k < m_vecMarkRect.size() && m_vecMarkRect.at(k).contains(m_mousePos);
            const bool onBox = k < m_vecLegendRect.size() && m_vecLegendRect.at(k).contains(m_mousePos);
            if (onMark || onBox) {
                if (m_nSelectedIndex != m_vecLegendIndex.at(k)) {
                    m_nSelectedIndex = m_vecLegendIndex.at(k);
                    update();
                }
                break;
            }
        }
        if (area.contains(m_mousePos)) {
            const int index = indexAt(m_mousePos.y());
            // Another click on the same sample changes nothing and sends no signal, even at a
            // different x.
            if (index != m_nCurIndex) {
                m_nCurIndex = index;
                m_nCurX = m_mousePos.x();
                update();
                if (const GrDataInfo *r = recordOfIndex(index))
                    emit grImgStartDepthChanged(float(r->depth));
            }
        }
    } else if (event->button() == Qt::RightButton) {
        if (area.contains(m_mousePos)) {
            // The menu's clip belongs to the sample under the pointer where the menu was asked for, as on
            // the image page; the cursor of the last left click stays where it is.
            m_nMenuIndex = indexAt(m_mousePos.y());
            showCurveMenu();
            return;
        }
        for (int k = 0; k < m_vecLegendRect.size() && k < m_vecLegendIndex.size(); ++k) {
            if (m_vecLegendRect.at(k).contains(m_mousePos)) {
                // Only the selected entry opens the menu, because its slots act on
                // m_nSelectedIndex and would otherwise hit another mark.
                if (m_vecLegendIndex.at(k) == m_nSelectedIndex)
                    showMarkMenu();
                break;
            }
        }
    }
}

void GrCurveHelperWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_mousePos = event->pos();
    if (m_grDataList.isEmpty())
        return;
    // Only the legend box counts here, not the mark's rectangle among the curves. The index comes
    // from the box itself and does not depend on the selection.
    for (int k = 0; k < m_vecLegendRect.size() && k < m_vecLegendIndex.size(); ++k) {
        if (m_vecLegendRect.at(k).contains(m_mousePos)) {
            emit grRockDescSelectedChanged(m_vecLegendIndex.at(k));
            return;
        }
    }
}

void GrCurveHelperWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_grDataList.isEmpty())
        return;
    m_mousePos = event->pos();
    if (m_blMarking)
        update();
}

void GrCurveHelperWidget::wheelEvent(QWheelEvent *event)
{
    // Mark points are kept in pixels, so scrolling to another window now would move them to other
    // depths.
    if (m_blMarking)
        return;
    // The event belongs to Qt and lives only during this call, so receivers must be connected
    // directly and not keep the pointer.
    emit wheelChanged(event);
}

// ----- marking -----

void GrCurveHelperWidget::finishGrMark()
{
    if (m_nMarkType == 0 || m_blMarking || m_vecMarkPoint.size() < 2 || m_grDataList.isEmpty())
        return;
    const QRect area = curveArea();
    const int w = area.width();
    const int h = area.height();
    if (w <= 0 || h <= 0)
        return;
    const int n = m_grDataList.size();
    // With a width of 400, a point 100 pixels from the left gives 100 * 1000 / 400 = 250. The last
    // pixel gives 997, so 1000 is not reached.
    auto thousandths = [&](int px) { return int((qint64(px - area.left()) * 1000) / w); };
    auto sampleAt = [&](int py) {
        // With 200 records on 400 pixels, 100 pixels down gives 50.0, counted from the start
        // index. The last pixel gives 199.5; qMin() holds it at the stop index should it round up.
        return qMin(m_nStopIndex, m_nStartIndex + GrCurveLayout::nearest(double(py - area.top()) * n / h));
    };
    const int xa = thousandths(m_vecMarkPoint.at(0).x());
    int ia = sampleAt(m_vecMarkPoint.at(0).y());
    const int xb = thousandths(m_vecMarkPoint.at(1).x());
    int ib = sampleAt(m_vecMarkPoint.at(1).y());

    qDebug("处理重合区域之前 ... [%d, %d, %d, %d]", xa, ia, xb - xa + 1, ib - ia + 1);
    int top = ia;
    int bottom = ib;
    // Takes top and bottom by reference and may move them in view of the marks already listed;
    // false drops the new mark.
    if (!GrCurveLayout::trimInterval(top, bottom, m_grRockDescList))
        return;
    ia = top;
    ib = bottom;
    qDebug("处理重合区域之后 ... [%d, %d, %d, %d]", xa, top, xb - xa + 1, bottom - top + 1);
    // The second click may not lie left of the first; the same x is accepted.
    if (xb < xa)
        return;
    const GrDataInfo *first = recordOfIndex(ia);
    const GrDataInfo *last = recordOfIndex(ib);
    if (!first || !last)
        return;

    GrRockDescInfo info;
    info.id = 0;
    info.desc_type = 0;
    info.mark_type = m_nMarkType;
    info.start_idx = ia;
    info.stop_idx = ib;
    // Depths and corner text come from the interval after trimming, so they agree with start_idx
    // and stop_idx.
    info.start_depth = first->depth;
    info.stop_depth = last->depth;
    info.coord_pos = GrCurveLayout::cornerText(xa, ia, xb, ib);
    info.rock_desc = QStringLiteral(" ");
    emit grMapPolygonFinished(info);
}

// ----- menus -----

void GrCurveHelperWidget::showCurveMenu()
{
    QMenu menu(this);
    auto add = [&](const QString &text, const char *slot) {
        QAction *action = menu.addAction(text);
        // The string form of connect() is resolved at run time: a renamed slot still compiles, but
        // its menu entry does nothing.
        connect(action, SIGNAL(triggered()), this, slot);
        return action;
    };
    const int g = grZoom();
    const int t = tempZoom();
    // A smaller step means a larger curve. The enabled states follow the range 1 to 10 of
    // changeZoom(): at 1 only zooming out is left, at 10 only zooming in.
    add(tr("伽马曲线放大"), SLOT(onMenuGrWaveZoomInTriggered()))->setEnabled(g > 1);
    add(tr("伽马曲线缩小"), SLOT(onMenuGrWaveZoomOutTriggered()))->setEnabled(g <= 9);
    const bool smoothed = m_pShareData && m_pShareData->headerExt.blGrSmooth;
    add(smoothed ? tr("取消伽马波形平滑") : tr("伽马曲线平滑"), SLOT(onMenuGrWaveSmoothTriggered()))->setVisible(false);
    add(tr("温度曲线放大"), SLOT(onMenuTWaveZoomInTriggered()))->setEnabled(t > 1);
    add(tr("温度曲线缩小"), SLOT(onMenuTWaveZoomOutTriggered()))->setEnabled(t <= 9);
    add(tr("上一段"), SLOT(onMenuViewPageUpTriggered()));
    add(tr("下一段"), SLOT(onMenuViewPageDnTriggered()));
    add(tr("设置显示段长"), SLOT(onMenuViewSectionTriggered()));
    add(m_blVideoShown ? tr("关闭当前深度视频") : tr("显示当前深度视频"), SLOT(onMenuDispVideoTriggered()))
        ->setEnabled(m_blVideoEnabled);
    add(tr("导出数据至txt"), SLOT(onMenuExportTxtTriggered()));
    menu.exec(m_globalPos);
}

void GrCurveHelperWidget::showMarkMenu()
{
    QMenu menu(this);
    connect(menu.addAction(tr("启动编辑")), SIGNAL(triggered()), this, SLOT(onMenuRockEditTriggered()));
    connect(menu.addAction(tr("删除此条记录")), SIGNAL(triggered()), this, SLOT(onMenuRockDelCurTriggered()));
    connect(menu.addAction(tr("删除所有记录")), SIGNAL(triggered()), this, SLOT(onMenuRockDelAllTriggered()));
    menu.exec(m_globalPos);
}

void GrCurveHelperWidget::changeZoom(bool gamma, int delta)
{
    if (!m_pShareData)
        return;
    // A reference into the shared header, so the new step is stored there directly. The ranges are
    // recomputed before the repaint and the signal, which lets receivers read the new scales.
    qint32 &factor = gamma ? m_pShareData->headerExt.nGrScaleStep : m_pShareData->headerExt.nTempScaleStep;
    factor = qBound(1, int(factor) + delta, 10);
    updateRanges();
    update();
    emit grWaveScaleChanged();
}

void GrCurveHelperWidget::onMenuGrWaveZoomInTriggered()
{
    changeZoom(true, -1);
}

void GrCurveHelperWidget::onMenuGrWaveZoomOutTriggered()
{
    changeZoom(true, 1);
}

void GrCurveHelperWidget::onMenuTWaveZoomInTriggered()
{
    changeZoom(false, -1);
}

void GrCurveHelperWidget::onMenuTWaveZoomOutTriggered()
{
    changeZoom(false, 1);
}

void GrCurveHelperWidget::onMenuGrWaveSmoothTriggered()
{
    // Flipped before the signal, so a receiver reads the new state from the header.
    if (m_pShareData)
        m_pShareData->headerExt.blGrSmooth = m_pShareData->headerExt.blGrSmooth ? 0 : 1;
    emit grWaveSmooth();
}

void GrCurveHelperWidget::onMenuViewPageUpTriggered()
{
    emit grMenuViewPageUpTriggered();
}

void GrCurveHelperWidget::onMenuViewPageDnTriggered()
{
    emit grMenuViewPageDnTriggered();
}

void GrCurveHelperWidget::onMenuViewSectionTriggered()
{
    emit grMenuViewSectionTriggered();
}

void GrCurveHelperWidget::onMenuDispVideoTriggered()
{
    // The flag changes only with a request that goes out; the view stack then sets it to whether its clip
    // window is shown.
    if (m_nMenuIndex >= m_nStartIndex && m_nMenuIndex <= m_nStopIndex) {
        if (const GrDataInfo *r = recordOfIndex(m_nMenuIndex)) {
            // Flipped before the signal, so a value the receiver sets through setVideoShown()
            // during the call is the one that stays.
            m_blVideoShown = !m_blVideoShown;
            emit grMenuDispVideoTriggered(m_globalPos, float(r->depth));
        }
    }
}

void GrCurveHelperWidget::onMenuExportTxtTriggered()
{
    emit grExportToTxt();
}

void GrCurveHelperWidget::onMenuRockEditTriggered()
{
    emit grRockDescSelectedChanged(m_nSelectedIndex);
}

bool GrCurveHelperWidget::confirmDeletion(const QString &question)
{
    QMessageBox box(QMessageBox::Warning, tr("提示"), question, QMessageBox::NoButton, this);
    box.setWindowFlags(box.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QPushButton *yes = box.addButton(tr("是"), QMessageBox::AcceptRole);
    DialogKeys::setSafeAnswer(&box, box.addButton(tr("否"), QMessageBox::RejectRole));
    box.exec();
    // Only a click on the yes button confirms; closing the box any other way counts as no.
    return box.clickedButton() == yes;
}

void GrCurveHelperWidget::onMenuRockDelCurTriggered()
{
    // An empty check allows the deletion; calling an empty std::function would throw.
    if (m_deletionCheck && !m_deletionCheck())
        return;
    if (confirmDeletion(tr("您将删除当前的岩性描述记录，此操作不可恢复，您确定这样做么？")))
        emit grDelRockDescFromIdx(m_nSelectedIndex);
}

void GrCurveHelperWidget::onMenuRockDelAllTriggered()
{
    if (m_deletionCheck && !m_deletionCheck())
        return;
    if (confirmDeletion(tr("您将删除所有的岩性描述记录，此操作不可恢复，您确定这样做么？")))
        emit grDelRockDescFromIdx(-1);
}
