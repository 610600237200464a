/*
 * Puts the cylinder view and the unrolled view side by side and keeps one scroll bar in step with
 * the depth window they show. Most setters hand their data to one or both views, and most signals
 * of the unrolled view are passed on as the page's own. A bar move ends in
 * on_verticalScrollBar_valueChanged(), which turns it into a depth shift, while jumpToDepth()
 * works out and emits its own. Both save the former bar value and offset, from which
 * takeBackScroll() undoes one move. m_blScrollUpdating silences the slot while code sets the bar
 * itself.
 */
#include "imageview/showimageplanarwidget.h"

#include "app/minisplitter.h"
#include "datafiles/displaysections.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "imageview/cylinderassistantwidget.h"
#include "imageview/imageplanarhelperwidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace
{
// Rounds the quotient up, for a not negative and b above zero: 10 / 4 gives 13 / 4 = 3. A zero
// divisor is not caught here, so updateScrollRange() checks its lengths first.
qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. NaN, infinity and values beyond
// 9.0e15 give 0, which updateScrollRange() takes as a length it cannot page with.
qint64 roundHalfUp64(double x)
{
    const double r = std::floor(x + 0.5);
    if (!std::isfinite(r) || std::fabs(r) > 9.0e15)
        return 0;
    return qint64(r);
}
} // namespace

ShowImagePlanarWidget::ShowImagePlanarWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowImagePlanarWidget"));
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *container = new QWidget(this);
    pageLayout->addWidget(container);
    auto *rowLayout = new QHBoxLayout(container);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    m_pSplitter = new MiniSplitter(container);
    m_pSplitter->setObjectName(QStringLiteral("m_pSplitter"));
    m_pSplitter->setOrientation(Qt::Horizontal);
    m_pSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pSplitter->setContentsMargins(0, 0, 0, 0);
    m_pCylinderWidget = new CylinderAssistantWidget(m_pSplitter);
    m_pCylinderWidget->setObjectName(QStringLiteral("m_pCylinderWidget"));
    m_pCylinderWidget->setMinimumWidth(100);
    m_pImagePlanarWidget = new ImagePlanarHelperWidget(m_pSplitter);
    m_pImagePlanarWidget->setObjectName(QStringLiteral("m_pImagePlanarWidget"));
    m_pImagePlanarWidget->setMinimumWidth(100);
    m_pSplitter->addWidget(m_pCylinderWidget);
    m_pSplitter->addWidget(m_pImagePlanarWidget);
    // The indexes follow the order of the addWidget() calls: 0 is the cylinder view, 1 the
    // unrolled view.
    m_pSplitter->setStretchFactor(0, 10);
    m_pSplitter->setStretchFactor(1, 40);
    rowLayout->addWidget(m_pSplitter);

    verticalScrollBar = new QScrollBar(Qt::Vertical, container);
    // connectSlotsByName() at the end of the constructor finds on_verticalScrollBar_valueChanged()
    // by this name. With another name here the bar would move without asking for a depth shift.
    verticalScrollBar->setObjectName(QStringLiteral("verticalScrollBar"));
    verticalScrollBar->setMinimumSize(20, 0);
    verticalScrollBar->setMaximumSize(20, 16777215);
    verticalScrollBar->setRange(0, 99);
    verticalScrollBar->setSingleStep(1);
    verticalScrollBar->setValue(0);
    verticalScrollBar->setEnabled(false);
    rowLayout->addWidget(verticalScrollBar);
    m_nLastScrollValue = 0;
    // Set from the start, so the wheel and value slots do nothing; updateScrollRange() clears it
    // once it has set up the bar.
    m_blScrollUpdating = true;

    ImagePlanarHelperWidget *u = m_pImagePlanarWidget;
    // These connections are matched by their text at run time. A changed parameter list still
    // compiles, but the connection then fails with no more than a warning, so signal, slot and
    // text must be changed together.
    connect(u, SIGNAL(imageRealTimeInfoChanged(QVector2D, float, float, int, ushort)), this,
            SLOT(onImageRealTimeInfoChanged(QVector2D, float, float, int, ushort)));
    connect(u, SIGNAL(imageRealTimeInfoCleared()), this, SIGNAL(imageRealTimeInfoCleared()));
    // Registration by name lets a RockDescInfo travel through queued connections, which have to
    // copy their arguments.
    qRegisterMetaType<RockDescInfo>("RockDescInfo");
    connect(u, SIGNAL(mapPolygonFinished(QString, RockDescInfo)), this,
            SLOT(onMapPolygonFinished(QString, RockDescInfo)));
    connect(u, SIGNAL(rockDescSelectedChanged(int)), this, SLOT(onRockDescSelectedChanged(int)));
    connect(u, SIGNAL(rockDescEditTrigged(int)), this, SLOT(onRockDescEditTrigged(int)));
    connect(u, SIGNAL(delRockDescFromIdx(int)), this, SLOT(onDelRockDescFromIdx(int)));
    connect(u, SIGNAL(menuInfoProjectTriggered()), this, SLOT(onMenuInfoProjectTriggered()));
    connect(u, SIGNAL(menuInfoRockDescTriggered()), this, SLOT(onMenuInfoRockDescTriggered()));
    connect(u, SIGNAL(menuInfoDiameterTriggered()), this, SLOT(onMenuInfoDiameterTriggered()));
    connect(u, SIGNAL(menuViewRockInfoTriggered()), this, SLOT(onMenuViewRockInfoTriggered()));
    connect(u, SIGNAL(menuViewVZoomAddTriggered()), this, SLOT(onMenuViewVZoomAddTriggered()));
    connect(u, SIGNAL(menuViewVZoomSubTriggered()), this, SLOT(onMenuViewVZoomSubTriggered()));
    connect(u, SIGNAL(menuViewSectionTriggered()), this, SLOT(onMenuViewSectionTriggered()));
    connect(u, SIGNAL(menuViewJumpTriggered()), this, SLOT(onMenuViewJumpTriggered()));
    connect(u, SIGNAL(menuDispVideoTriggered(QPoint, float)), this, SLOT(onMenuDispVideoTriggered(QPoint, float)));
    connect(u, SIGNAL(wheelChanged(QWheelEvent *)), this, SLOT(onWheelChanged(QWheelEvent *)));
    connect(u, SIGNAL(menuViewPageUpTriggered()), this, SLOT(onMenuViewPageUpTriggered()));
    connect(u, SIGNAL(menuViewPageDnTriggered()), this, SLOT(onMenuViewPageDnTriggered()));
    connect(u, SIGNAL(menuImageModeTriggered(int)), this, SLOT(onMenuImageModeTriggered(int)));
    connect(u, SIGNAL(menuCylinderModeTriggered(int)), this, SLOT(onMenuCylinderModeTriggered(int)));
    connect(u, SIGNAL(menuRockSectionTriggered(bool)), this, SLOT(onMenuRockSectionTriggered(bool)));
    // The four tool signals of the view stay unconnected: no menu entry reaches them.
    QMetaObject::connectSlotsByName(this);
}

// The views, splitter, layouts and bar belong to their Qt parents and are deleted with the page.
ShowImagePlanarWidget::~ShowImagePlanarWidget() = default;

// The cylinder view gets row offsets worked out from the rows instead of the rows themselves. The
// range reported runs from the first section's start to the last one's stop, so it covers the
// whole window only when the sections are listed in depth order.
void ShowImagePlanarWidget::setData(const QList<QSharedPointer<ImageRowInfo>> &rows,
                                    const QList<QSharedPointer<QImage>> &sectionImages,
                                    const QVector<QVector2D> &sectionDepthRanges,
                                    const QVector<QPoint> &sectionRowRanges)
{
    m_pImagePlanarWidget->setSectionData(rows, sectionImages, sectionDepthRanges, sectionRowRanges);
    m_pCylinderWidget->setSectionData(sectionImages, sectionDepthRanges, sectionRowRanges,
                                      DisplaySections::rowOffsets(rows));
    // Without sections there is no range to report.
    if (!sectionDepthRanges.isEmpty())
        emit sectionDepthRangeChanged(double(sectionDepthRanges.first().x()), double(sectionDepthRanges.last().y()));
}

// The bar, its range and its saved values stay as they are; only the two views are cleared.
void ShowImagePlanarWidget::clearSectionData()
{
    m_pImagePlanarWidget->clearSectionData();
    m_pCylinderWidget->clearData();
}

void ShowImagePlanarWidget::setShareData(QSharedPointer<FileHeader> fileHeader)
{
    m_pImagePlanarWidget->setShareData(fileHeader);
    m_pCylinderWidget->setShareData(fileHeader);
    m_pImagePlanarWidget->updateHoleDiameter();
    // Has to come after the header is handed over, because the range is worked out from what
    // getShareData() returns. The bar goes back to 0 without emitting a depth shift.
    updateScrollRange();
}

// The page keeps no header pointer of its own; its scroll and range methods ask the unrolled view
// through this call.
QSharedPointer<FileHeader> ShowImagePlanarWidget::getShareData() const
{
    return m_pImagePlanarWidget->getShareData();
}

// The list holds shared pointers, so both views are handed the same RockDescInfo objects.
void ShowImagePlanarWidget::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_pImagePlanarWidget->setRockDescList(list);
    m_pCylinderWidget->setRockDescList(list);
}

void ShowImagePlanarWidget::clearRockDescList()
{
    m_pImagePlanarWidget->clearRockDescList();
    m_pCylinderWidget->clearRockDescList();
}

void ShowImagePlanarWidget::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    m_pImagePlanarWidget->setRockDescTempList(list);
}

void ShowImagePlanarWidget::setToolType(int tool)
{
    m_pImagePlanarWidget->setToolType(tool);
}

bool ShowImagePlanarWidget::cancelPick()
{
    return m_pImagePlanarWidget->cancelPick();
}

void ShowImagePlanarWidget::clearFinishedTrace()
{
    m_pImagePlanarWidget->clearFinishedTrace();
}

void ShowImagePlanarWidget::setUnstoredMark(const RockDescInfo &info)
{
    m_pImagePlanarWidget->setUnstoredMark(info);
}

void ShowImagePlanarWidget::clearUnstoredMark()
{
    m_pImagePlanarWidget->clearUnstoredMark();
}

void ShowImagePlanarWidget::setSelectedRockDesc(int index)
{
    m_pImagePlanarWidget->setSelectedRockDesc(index);
}

void ShowImagePlanarWidget::updateHoleDiameter()
{
    m_pImagePlanarWidget->updateHoleDiameter();
}

void ShowImagePlanarWidget::updateElevationView(bool)
{
    m_pImagePlanarWidget->updateView(0);
    m_pCylinderWidget->update();
}

void ShowImagePlanarWidget::setPixelRange(int first, int last)
{
    m_pImagePlanarWidget->setPixelRange(first, last);
    m_pCylinderWidget->setPixelRange(first, last);
}

void ShowImagePlanarWidget::setRockInfoVisible(bool blVisible)
{
    m_pImagePlanarWidget->setRockInfoVisible(blVisible);
    m_pCylinderWidget->setRockInfoVisible(blVisible);
}

void ShowImagePlanarWidget::setAbsElevation(bool blAbs)
{
    m_pImagePlanarWidget->setAbsElevation(blAbs);
    m_pCylinderWidget->setAbsElevation(blAbs);
}

void ShowImagePlanarWidget::setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    m_pImagePlanarWidget->setTrackDataList(stations);
    m_pCylinderWidget->setTrackDataList(stations);
}

void ShowImagePlanarWidget::setChanzhMode(char mode)
{
    m_pImagePlanarWidget->setChanzhMode(mode);
}

void ShowImagePlanarWidget::setCZDisplayMode(char mode)
{
    m_pImagePlanarWidget->setCZDisplayMode(mode);
}

void ShowImagePlanarWidget::cylinderFaceTriggered(bool blVisible)
{
    qDebug("cylinderFaceTriggered: blVisible ... %d", int(blVisible));
    m_pCylinderWidget->setVisible(blVisible);
}

// isVisible() would also be false while the page itself is not on screen, for instance behind
// another page of the stack. isHidden() tells whether this view was hidden within the page.
bool ShowImagePlanarWidget::isCylinderVisible() const
{
    return !m_pCylinderWidget->isHidden();
}

void ShowImagePlanarWidget::setVideoEnabled(bool blEnabled)
{
    m_pImagePlanarWidget->setVideoEnabled(blEnabled);
}

void ShowImagePlanarWidget::setVideoShown(bool blShown)
{
    m_pImagePlanarWidget->setVideoShown(blShown);
}

// --- scrolling ---

void ShowImagePlanarWidget::updateScrollRange()
{
    // Set before the bar is touched: setRange() and setValue() can emit valueChanged, which would
    // otherwise be taken for a move by the user.
    m_blScrollUpdating = true;
    // The saved value and the offsets return to zero together with the bar, so the next shift is
    // counted from its top.
    m_nLastScrollValue = 0;
    m_dOffStep = 0.0;
    m_dPreviousOffStep = 0.0;
    const QSharedPointer<FileHeader> header = getShareData();
    bool enabled = false;
    if (header) {
        // The whole millimetres the bar pages through: the header's logged length, or the rows' span.
        const double fileValue =
            usesRowsRange(header)
                ? std::round((m_rowsRange.stop - m_rowsRange.start) * 1000.0)
                : std::floor(MiscUtils::getQsiFilePulseStep(header.data()) * double(header->lynxHeader.total_pulses));
        // The bounds keep the cast within the range of qint64, since converting a larger double is
        // undefined. A value that is not finite becomes 0 and leaves the bar disabled.
        const qint64 fileMm = std::isfinite(fileValue) ? qint64(qBound(-9.0e15, fileValue, 9.0e15)) : 0;
        // Page and step are turned from metres into whole millimetres, so the divisions below are
        // exact. A step stored as the float 0.1 becomes 100 rather than a little more.
        const qint64 pageMm = roundHalfUp64(double(header->lynxHeader.section_length) * 1000.0);
        const qint64 stepMm = roundHalfUp64(double(header->lynxHeader.section_step) * 1000.0);
        // A step under half a millimetre has no whole number of steps: the bar stays disabled.
        if (pageMm < fileMm && stepMm > 0 && pageMm > 0) {
            // A file of 10500 mm with pages of 2000 mm and steps of 100 mm has a page step of 20
            // and 105 steps. That makes 6 pages, so the maximum is 20 * 5 = 100 and the last page
            // starts at 10 m with half a metre of data. The maximum is a multiple of the page
            // step, so paging from 0 reaches it exactly.
            const qint64 pageStep = ceilDiv(pageMm, stepMm);
            const qint64 stepCount = ceilDiv(fileMm, stepMm);
            const qint64 maximum = pageStep * (ceilDiv(stepCount, pageStep) - 1);
            // The bar counts in int; a file with more steps than that keeps it disabled instead of
            // wrapping round.
            if (maximum <= std::numeric_limits<int>::max() && pageStep <= std::numeric_limits<int>::max()) {
                verticalScrollBar->setRange(0, int(maximum));
                verticalScrollBar->setPageStep(int(pageStep));
                verticalScrollBar->setValue(0);
                enabled = true;
            }
        }
    }
    // Reached without a header, when the file fits in one page, or when a length cannot be used.
    // Emptying the range keeps nothing of an earlier file on the bar.
    if (!enabled) {
        verticalScrollBar->setRange(0, 0);
        verticalScrollBar->setPageStep(0);
        verticalScrollBar->setValue(0);
    }
    verticalScrollBar->setEnabled(enabled);
    m_blScrollUpdating = false;
}

void ShowImagePlanarWidget::on_verticalScrollBar_valueChanged(int value)
{
    if (m_blScrollUpdating)
        return;
    const QSharedPointer<FileHeader> header = getShareData();
    // Without a header the step is 0, so the distance the bar moved adds nothing to the shift.
    const float step = header ? header->lynxHeader.section_step : 0.0f;
    // The state before this move is saved for takeBackScroll(), so it must be copied before the
    // new value and offset overwrite it.
    m_nPreviousScrollValue = m_nLastScrollValue;
    m_nLastScrollValue = value;
    m_dPreviousOffStep = m_dOffStep;
    // The bar is back on whole steps, and the old offset is taken out of the shift. With a step of
    // 0.1 m and the window 0.03 m below step 10, a move to 11 asks for 0.1 - 0.03 = 0.07 m.
    m_dOffStep = 0.0;
    // A window a jump left between two steps goes back to the bar's steps.
    if (m_dPreviousOffStep != 0.0)
        emit startDepthDiffChanged(float(double(value - m_nPreviousScrollValue) * double(step) - m_dPreviousOffStep));
    else
        emit startDepthDiffChanged(float(value - m_nPreviousScrollValue) * step);
}

// Undoes one move only. The saved previous values are not changed, so a second call in a row
// leaves the bar in the same place.
void ShowImagePlanarWidget::takeBackScroll()
{
    m_blScrollUpdating = true;
    verticalScrollBar->setValue(m_nPreviousScrollValue);
    // Read back from the bar because setValue() clamps to the range; the next shift must be
    // counted from where the bar really stands.
    m_nLastScrollValue = verticalScrollBar->value();
    m_dOffStep = m_dPreviousOffStep;
    m_blScrollUpdating = false;
}

void ShowImagePlanarWidget::moveBarBy(int steps)
{
    const int value = verticalScrollBar->value();
    // At 60 in a range of 0 to 100, 70 steps exceed both distances (60 and 40) and nothing moves.
    // 50 steps exceed only one, so the bar is set to 110 and clamps to 100. Negative steps pass
    // this test and clamp at the minimum.
    if (steps > std::abs(value - verticalScrollBar->minimum()) &&
        steps > std::abs(value - verticalScrollBar->maximum()))
        return;
    verticalScrollBar->setValue(value + steps);
}

void ShowImagePlanarWidget::onWheelChanged(QWheelEvent *e)
{
    if (m_blScrollUpdating || !e)
        return;
    // Qt reports 120 for one notch, positive when the wheel turns away from the user, so the sign
    // is reversed to move down the file. With 3 lines per notch and a single step of 1, one notch
    // towards the user gives 3 steps, while a delta under 20 rounds to none.
    const double notches = -double(e->angleDelta().y()) / 120.0;
    const int steps =
        int(std::round(double(verticalScrollBar->singleStep()) * QApplication::wheelScrollLines() * notches));
    moveBarBy(steps);
}

void ShowImagePlanarWidget::onMenuViewPageUpTriggered()
{
    // A page that would pass the end is refused, not shortened: from 10 with a page step of 20 the
    // target is -10 and the bar stays put.
    const int target = verticalScrollBar->value() - verticalScrollBar->pageStep();
    if (target < verticalScrollBar->minimum())
        return;
    qDebug("onMenuViewPageUpTriggered: 处理上一段!");
    verticalScrollBar->setValue(target);
}

void ShowImagePlanarWidget::onMenuViewPageDnTriggered()
{
    // When updateScrollRange() has disabled the bar, the page step is 0. The target is then the
    // current value, and setValue() emits nothing.
    const int target = verticalScrollBar->value() + verticalScrollBar->pageStep();
    if (target > verticalScrollBar->maximum())
        return;
    verticalScrollBar->setValue(target);
}

// currentStart must be the depth at which the shown window starts, in metres like the target. It
// has to agree with the bar's value and m_dOffStep, because the new position is worked out as a
// distance from it.
void ShowImagePlanarWidget::jumpToDepth(float currentStart, float target)
{
    const QSharedPointer<FileHeader> header = getShareData();
    float begin = 0.0f, end = 0.0f;
    if (!header || !pagedRange(&begin, &end))
        return;
    // The tests that follow are written as !(a > b) so that a NaN fails them too.
    const double step = double(header->lynxHeader.section_step);
    // A file of no length (pulse step or count 0) maps nothing onto the bar: 0 / 0 would become a step count.
    if (!(end > begin) || !(step > 0.0) || !std::isfinite(step) || !verticalScrollBar->isEnabled())
        return;
    const float clamped = qBound(begin, target, end);
    // One unit of the bar moves the window by one section step (see on_verticalScrollBar_valueChanged), so the
    // step that holds the target is a whole number of steps from the one the bar shows; the small allowance keeps
    // a target that lies exactly on a step from falling one step short through float rounding.
    const int previous = verticalScrollBar->value();
    // Adding m_dOffStep measures from the bar's step instead of from the window's start. With a
    // step of 0.1, the bar at 10 and the window at 1.25 (offset 0.05), a target of 1.05 gives
    // -0.15 / 0.1, which floors to -2. The bar goes to 8 and the new offset is again 0.05.
    const double units = std::floor((double(clamped) - double(currentStart) + m_dOffStep) / step + 1.0e-3);
    // Kept in double until it is clamped, so a distant target cannot overflow an int.
    const double wanted = double(previous) + units;
    const int value = int(qBound(double(verticalScrollBar->minimum()), wanted, double(verticalScrollBar->maximum())));
    // The window starts at the target itself, not at the step above it (a jump to 80.085 m showing 80.075 m on
    // top); where the file's last page begins above the target, it starts on that page.
    const double offStep =
        double(value) == wanted ? double(clamped) - double(currentStart) + m_dOffStep - units * step : 0.0;
    // Whole steps moved, less the old offset, plus the new one: in the example above -0.2 - 0.05 +
    // 0.05 = -0.2, which is 1.25 to 1.05. If the value was clamped, the new offset is 0 and the
    // window lands on the bar's last step.
    const double shift = double(value - previous) * step - m_dOffStep + offStep;
    // Nothing would move, so no shift is emitted and the state saved for takeBackScroll() is kept.
    if (value == previous && offStep == m_dOffStep)
        return;
    // Silenced so that the value slot does not emit a second shift in whole steps. The saved
    // values it would have updated are therefore set by hand below.
    m_blScrollUpdating = true;
    verticalScrollBar->setValue(value);
    m_blScrollUpdating = false;
    m_nPreviousScrollValue = m_nLastScrollValue;
    m_nLastScrollValue = value;
    m_dPreviousOffStep = m_dOffStep;
    m_dOffStep = offStep;
    // Emitted last: a directly connected receiver may call takeBackScroll() before this returns,
    // and it needs the saved values complete.
    emit startDepthDiffChanged(float(shift));
}

// May come before or after setShareData(): both end in updateScrollRange(), which works with the
// header and range held at that moment. It also puts the bar back to 0.
void ShowImagePlanarWidget::setFileDepthRange(double begin, double end)
{
    m_rowsRange.start = begin;
    m_rowsRange.stop = end;
    m_blRowsRangeKnown = m_rowsRange.isValid();
    updateScrollRange();
}

// The header's begin depth is divided by 100 to compare it in metres with the rows' start.
// updateScrollRange() and pagedRange() both decide through this test, so the bar and the jump page
// through the same range.
bool ShowImagePlanarWidget::usesRowsRange(const QSharedPointer<FileHeader> &header) const
{
    return header && m_blRowsRangeKnown &&
           !m_rowsRange.beginsAt(MiscUtils::getQsiFileBeginDepth(header.data()) / 100.0);
}

// The outputs are written only when it returns true. From the header, a begin depth of 500 and
// 20000 pulses of 0.5 give 5.0 to 15.0 m.
bool ShowImagePlanarWidget::pagedRange(float *begin, float *end) const
{
    const QSharedPointer<FileHeader> header = getShareData();
    if (!header)
        return false;
    if (usesRowsRange(header)) {
        *begin = float(m_rowsRange.start);
        *end = float(m_rowsRange.stop);
        return true;
    }
    *begin = float(MiscUtils::getQsiFileBeginDepth(header.data())) / 100.0f;
    *end = *begin +
           float(header->lynxHeader.total_pulses) * float(MiscUtils::getQsiFilePulseStep(header.data())) / 1000.0f;
    return true;
}

// --- relays and mode requests ---

void ShowImagePlanarWidget::onImageRealTimeInfoChanged(QVector2D scale, float fDepth, float angle, int pixel_h,
                                                       ushort pixel)
{
    // This relay and those below pass their arguments on unchanged, so listeners can connect to
    // the page without knowing the view inside it.
    emit imageRealTimeInfoChanged(scale, fDepth, angle, pixel_h, pixel);
}
void ShowImagePlanarWidget::onMapPolygonFinished(QString strInfo, RockDescInfo info)
{
    emit mapPolygonFinished(strInfo, info);
}
void ShowImagePlanarWidget::onRockDescSelectedChanged(int index)
{
    emit rockDescSelectedChanged(index);
}
void ShowImagePlanarWidget::onRockDescEditTrigged(int index)
{
    emit rockDescEditTrigged(index);
}
void ShowImagePlanarWidget::onDelRockDescFromIdx(int index)
{
    emit delRockDescFromIdx(index);
}
void ShowImagePlanarWidget::onMenuInfoProjectTriggered()
{
    emit menuInfoProjectTriggered();
}
void ShowImagePlanarWidget::onMenuInfoRockDescTriggered()
{
    emit menuInfoRockDescTriggered();
}
void ShowImagePlanarWidget::onMenuInfoDiameterTriggered()
{
    emit menuInfoDiameterTriggered();
}
void ShowImagePlanarWidget::onMenuViewRockInfoTriggered()
{
    emit menuViewRockInfoTriggered();
}
void ShowImagePlanarWidget::onMenuViewVZoomAddTriggered()
{
    emit menuViewVZoomAddTriggered();
}
void ShowImagePlanarWidget::onMenuViewVZoomSubTriggered()
{
    emit menuViewVZoomSubTriggered();
}
void ShowImagePlanarWidget::onMenuViewSectionTriggered()
{
    emit menuViewSectionTriggered();
}
void ShowImagePlanarWidget::onMenuViewJumpTriggered()
{
    emit menuViewJumpTriggered();
}
void ShowImagePlanarWidget::onMenuDispVideoTriggered(QPoint pt, float fDepth)
{
    emit menuDispVideoTriggered(pt, fDepth);
}

void ShowImagePlanarWidget::onMenuImageModeTriggered(int mode)
{
    // Each view holds its own mode and is tested by itself, so one that already has the mode is
    // not laid out or repainted again.
    if (m_pImagePlanarWidget->getImageMode() != mode) {
        m_pImagePlanarWidget->setImageMode(mode);
        // The section rectangles follow the mode: marks and clicks are mapped through them, so they are
        // laid out again rather than left from the other mode until the next resize or scroll.
        m_pImagePlanarWidget->composeImage();
        m_pImagePlanarWidget->update();
    }
    if (m_pCylinderWidget->getImageMode() != mode) {
        m_pCylinderWidget->setImageMode(mode);
        m_pCylinderWidget->update();
    }
}

void ShowImagePlanarWidget::onMenuCylinderModeTriggered(int mode)
{
    if (m_pImagePlanarWidget->getCylinderMode() != mode) {
        m_pImagePlanarWidget->setCylinderMode(mode);
        m_pImagePlanarWidget->update();
    }
    if (m_pCylinderWidget->getCylinderMode() != mode) {
        m_pCylinderWidget->changeCylinderMode(mode);
        m_pCylinderWidget->update();
    }
}

void ShowImagePlanarWidget::onMenuRockSectionTriggered(bool mode)
{
    const int value = mode ? 1 : 0;
    // The views store the mode as an int, so it is compared as on or off: a view holding any value
    // other than 0 counts as on and is not overwritten with 1.
    if ((m_pImagePlanarWidget->getRockSectionMode() != 0) != mode) {
        m_pImagePlanarWidget->setRockSectionMode(value);
        m_pImagePlanarWidget->update();
    }
    if ((m_pCylinderWidget->getRockSectionMode() != 0) != mode) {
        m_pCylinderWidget->setRockSectionMode(value);
        m_pCylinderWidget->update();
    }
}
