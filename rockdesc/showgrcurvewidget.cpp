/*
 * Builds the page's panes and scroll bar and routes traffic both ways: setters hand data down to
 * the panes, and the curve panel's signals come back through slots here. The scroll bar counts
 * steps of the shared record's fGrDepthStep. Wheel turns and page requests only change its value,
 * so on_verticalScrollBar_valueChanged is the single place that emits a depth shift. Step and
 * window length are read through the image strip's getShareData(), so setShareData has to run
 * before setGrDepthRange, which sizes the bar. m_blBusy keeps the bar's own reconfiguration from
 * being reported as scrolling.
 */
#include "rockdesc/showgrcurvewidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "app/minisplitter.h"
#include "datafiles/displaysections.h"
#include "datafiles/fileheader.h"
#include "imageview/cylinderassistantwidget.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/grimagehelperwidget.h"

ShowGrCurveWidget::ShowGrCurveWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowGrCurveWidget"));
    setupUi();
    // Must follow setupUi: it needs the curve panel to exist and the scroll bar to have its object
    // name.
    connectSignals();
}

ShowGrCurveWidget::~ShowGrCurveWidget() = default;

void ShowGrCurveWidget::setupUi()
{
    m_pVLayout = new QVBoxLayout(this);
    m_pVLayout->setSpacing(0);
    m_pVLayout->setContentsMargins(0, 0, 0, 0);

    m_pInner = new QWidget(this);
    m_pHLayout = new QHBoxLayout(m_pInner);
    m_pHLayout->setContentsMargins(0, 0, 0, 0);
    m_pHLayout->setSpacing(0);

    m_pSplitter = new MiniSplitter(m_pInner);
    m_pSplitter->setOrientation(Qt::Horizontal);
    m_pSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pSplitter->setContentsMargins(0, 0, 0, 0);
    m_pCylinder = new CylinderAssistantWidget(m_pInner);
    m_pCylinder->setMinimumWidth(100);
    m_pImageStrip = new GrImageHelperWidget(m_pInner);
    m_pImageStrip->setMinimumWidth(100);
    m_pCurvePanel = new GrCurveHelperWidget(m_pInner);
    m_pCurvePanel->setMinimumWidth(100);
    m_pSplitter->addWidget(m_pCylinder);
    m_pSplitter->addWidget(m_pImageStrip);
    m_pSplitter->addWidget(m_pCurvePanel);
    // The first argument is a pane's index, set by the order of the addWidget calls above.
    // Reordering the panes means reordering these factors; the curve panel is weighted heaviest.
    m_pSplitter->setStretchFactor(0, 1);
    m_pSplitter->setStretchFactor(1, 3);
    m_pSplitter->setStretchFactor(2, 8);
    m_pHLayout->addWidget(m_pSplitter);

    verticalScrollBar = new QScrollBar(this);
    // connectSlotsByName matches this name with on_verticalScrollBar_valueChanged. Renaming only
    // one of the two leaves scrolling without effect.
    verticalScrollBar->setObjectName(QStringLiteral("verticalScrollBar"));
    verticalScrollBar->setMinimumSize(20, 0);
    // Equal minimum and maximum widths fix the bar at 20 pixels; the height limit is Qt's
    // QWIDGETSIZE_MAX, so the layout can stretch it freely.
    verticalScrollBar->setMaximumSize(20, 16777215);
    verticalScrollBar->setMaximum(99);
    verticalScrollBar->setSingleStep(1);
    verticalScrollBar->setValue(0);
    verticalScrollBar->setOrientation(Qt::Vertical);
    // The range set above is provisional. The bar stays disabled until updateScrollBar finds a
    // depth range longer than the window.
    verticalScrollBar->setEnabled(false);
    m_pHLayout->addWidget(verticalScrollBar);

    m_pVLayout->addWidget(m_pInner);
}

void ShowGrCurveWidget::connectSignals()
{
    // Makes the scroll bar's valueChanged connection, the only one not written out below. The
    // layout has moved the bar under m_pInner, but the search covers all descendants.
    QMetaObject::connectSlotsByName(this);
    GrCurveHelperWidget *panel = m_pCurvePanel;
    // The wheel event lives on the panel's stack: this connection must stay direct.
    connect(panel, &GrCurveHelperWidget::wheelChanged, this, &ShowGrCurveWidget::onWheelChanged);
    connect(panel, &GrCurveHelperWidget::grImgStartDepthChanged, this, &ShowGrCurveWidget::onGrImgStartDepthChanged);
    connect(panel, &GrCurveHelperWidget::grMapPolygonFinished, this, &ShowGrCurveWidget::onGrMapPolygonFinished);
    connect(panel, &GrCurveHelperWidget::grMapPolygonCancel, this, &ShowGrCurveWidget::onGrMapPolygonCancel);
    connect(panel, &GrCurveHelperWidget::grRockDescSelectedChanged, this,
            &ShowGrCurveWidget::onGrRockDescSelectedChanged);
    connect(panel, &GrCurveHelperWidget::grDelRockDescFromIdx, this, &ShowGrCurveWidget::onGrDelRockDescFromIdx);
    connect(panel, &GrCurveHelperWidget::grWaveScaleChanged, this, &ShowGrCurveWidget::onGrWaveScaleChanged);
    connect(panel, &GrCurveHelperWidget::grWaveSmooth, this, &ShowGrCurveWidget::onGrWaveSmooth);
    // The two page requests are handled here by moving the scroll bar, unlike the menu requests
    // below, which are passed on.
    connect(panel, &GrCurveHelperWidget::grMenuViewPageUpTriggered, this,
            &ShowGrCurveWidget::onGrMenuViewPageUpTriggered);
    connect(panel, &GrCurveHelperWidget::grMenuViewPageDnTriggered, this,
            &ShowGrCurveWidget::onGrMenuViewPageDnTriggered);
    connect(panel, &GrCurveHelperWidget::grMenuViewSectionTriggered, this,
            &ShowGrCurveWidget::onGrMenuViewSectionTriggered);
    connect(panel, &GrCurveHelperWidget::grMenuDispVideoTriggered, this,
            &ShowGrCurveWidget::onGrMenuDispVideoTriggered);
    connect(panel, &GrCurveHelperWidget::grExportToTxt, this, &ShowGrCurveWidget::onGrExportToTxt);
}

// ----- forwarders -----

void ShowGrCurveWidget::setShareData(QSharedPointer<FileHeader> fileHeader)
{
    // All three panes share one record. This does not resize the scroll bar: after a change of
    // step or window length, setGrDepthRange has to be called again.
    m_pImageStrip->setShareData(fileHeader);
    m_pCylinder->setShareData(fileHeader);
    m_pCurvePanel->setShareData(fileHeader);
}

void ShowGrCurveWidget::setGrDepthRange(int startMm, int stopMm)
{
    // Depths here are whole millimetres, while the record's lengths are metres. Each call also
    // puts the scroll position back to the top, even for an unchanged range, without reporting a
    // shift.
    m_nGrStartDepth = startMm;
    m_nGrStopDepth = stopMm;
    updateScrollBar();
}

void ShowGrCurveWidget::setSectionData(const QList<QSharedPointer<ImageRowInfo>> &rows,
                                       const QList<QSharedPointer<QImage>> &sectionImages,
                                       const QVector<QVector2D> &sectionDepthRanges,
                                       const QVector<QPoint> &sectionRowRanges)
{
    m_pImageStrip->setSectionData(rows, sectionImages, sectionDepthRanges, sectionRowRanges);
    // The cylinder stands for the gamma window, as the strip and the curves do, not for the display section.
    const QSharedPointer<FileHeader> header = m_pImageStrip->getShareData();
    m_pCylinder->setSceneSpan(header ? double(header->headerExt.fGrWindowLen) : 0.0);
    // The cylinder gets the row offsets worked out from the rows, where the strip takes the rows
    // themselves; images and ranges are the same for both.
    m_pCylinder->setSectionData(sectionImages, sectionDepthRanges, sectionRowRanges, DisplaySections::rowOffsets(rows));
}

void ShowGrCurveWidget::clearImageData()
{
    // Curves and rock descriptions stay on the panel; clearGrData and clearGrRockDescList remove
    // those.
    m_pCylinder->clearData();
    m_pImageStrip->clearImageData();
}

void ShowGrCurveWidget::setPixelRange(int first, int last)
{
    m_pImageStrip->setPixelRange(first, last);
}

void ShowGrCurveWidget::setGrData(QList<QSharedPointer<GrDataInfo>> list)
{
    m_pCurvePanel->setGrData(list);
}

void ShowGrCurveWidget::clearGrData()
{
    m_pCurvePanel->clearGrData();
}

void ShowGrCurveWidget::setGrValueRange(double min, double max)
{
    m_pCurvePanel->setGrValueRange(min, max);
}

void ShowGrCurveWidget::setTempValueRange(double min, double max)
{
    m_pCurvePanel->setTempValueRange(min, max);
}

void ShowGrCurveWidget::setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list)
{
    m_pCurvePanel->setGrRockDescList(list);
}

void ShowGrCurveWidget::clearGrRockDescList()
{
    m_pCurvePanel->clearGrRockDescList();
}

void ShowGrCurveWidget::setGrMarkEnabled(int markType)
{
    m_pImageStrip->setGrMarkEnabled(markType);
    m_pCurvePanel->setGrMarkEnabled(markType);
}

void ShowGrCurveWidget::setVideoEnabled(bool blEnabled)
{
    m_pCurvePanel->setVideoEnabled(blEnabled);
}

void ShowGrCurveWidget::setVideoShown(bool blShown)
{
    m_pCurvePanel->setVideoShown(blShown);
}

// The flag has no effect: strip and panel are refreshed on every call.
void ShowGrCurveWidget::updateElevationView(bool blUpdate)
{
    Q_UNUSED(blUpdate)
    m_pImageStrip->updateView();
    m_pCurvePanel->updateView();
}

// ----- scrolling -----

double ShowGrCurveWidget::scrollStep() const
{
    const QSharedPointer<FileHeader> header = m_pImageStrip->getShareData();
    return header ? double(header->headerExt.fGrDepthStep) : 0.0;
}

// Sizes the bar in scroll steps. With a span of 10000 mm, a window of 3000 mm and a step of 500
// mm, total is 20 and pageSteps 6, so the range is 0 to 14. At 14 the window starts 7 m down and
// ends exactly at the stop depth.
void ShowGrCurveWidget::updateScrollBar()
{
    // setRange and setValue emit valueChanged at once, so the guard goes up before either. Every
    // return below must clear it, or scrolling stays mute.
    m_blBusy = true;
    m_nLastScrollValue = 0;
    // The members start at -1, so a page without a depth range ends here too.
    if (m_nGrStartDepth < 0 || m_nGrStopDepth < 0 || m_nGrStartDepth >= m_nGrStopDepth) {
        verticalScrollBar->setEnabled(false);
        m_blBusy = false;
        return;
    }
    const QSharedPointer<FileHeader> header = m_pImageStrip->getShareData();
    const double windowLength = header ? double(header->headerExt.fGrWindowLen) : 0.0;
    const int span = m_nGrStopDepth - m_nGrStartDepth;
    // Rounds to the nearest millimetre: a length held as 0.69999999 gives 700, where plain
    // truncation would give 699.
    const int page = int(std::floor(windowLength * 1000.0 + 0.5));
    const int step = int(std::floor(scrollStep() * 1000.0 + 0.5));
    qDebug("测井曲线滚动条处理 oneChipLen, onePageLen, maxHeight ... %d, %d, %d\r\n", step, page, span);
    if (step <= 0) {
        // A scroll step under half a millimetre (a damaged companion file) cannot page: keep the bar as it is,
        // disabled, so no depth shift is ever reported.
        verticalScrollBar->setEnabled(false);
        m_blBusy = false;
        return;
    }
    // The window shows the whole span. Range and page step 0 make page requests land on the value
    // already set.
    if (span <= page) {
        verticalScrollBar->setRange(0, 0);
        verticalScrollBar->setPageStep(0);
        verticalScrollBar->setValue(0);
        verticalScrollBar->setEnabled(false);
    } else {
        verticalScrollBar->setEnabled(true);
        // Both divisions round up. A span of 10200 mm with the same window and step gives 21 steps
        // and a maximum of 15, so the last 200 mm can be reached.
        const int total = (span + step - 1) / step;
        const int pageSteps = (page + step - 1) / step;
        verticalScrollBar->setRange(0, total - pageSteps);
        verticalScrollBar->setPageStep(pageSteps);
        verticalScrollBar->setValue(m_nLastScrollValue);
        qDebug("测井曲线滚动条处理 stepSum, stepPage, remaind ... %d, %d, %d", total, pageSteps, total - pageSteps);
    }
    m_blBusy = false;
}

void ShowGrCurveWidget::on_verticalScrollBar_valueChanged(int value)
{
    if (m_blBusy)
        return;
    const double step = scrollStep();
    if (int(std::floor(step * 1000.0 + 0.5)) <= 0)
        return; // no usable step: report nothing
    // Reports the change since the last value, not a position: going from 4 to 10 with a 0.5 m
    // step emits 3.0, and going back emits -3.0.
    emit grStartDepthDiffChanged(float((value - m_nLastScrollValue) * step));
    m_nLastScrollValue = value;
}

void ShowGrCurveWidget::onWheelChanged(QWheelEvent *e)
{
    if (m_blBusy || !e)
        return;
    // A standard notch is 120 units, positive when turned away from the user. The minus sign makes
    // that scroll towards smaller depths.
    const double notches = -e->angleDelta().y() / 120.0;
    // With 3 lines per notch, one notch up gives -3; half a notch gives -1.5, which lround takes
    // to -2.
    const int s = int(std::lround(verticalScrollBar->singleStep() * QApplication::wheelScrollLines() * notches));
    const int value = verticalScrollBar->value();
    const int minimum = verticalScrollBar->minimum();
    const int maximum = verticalScrollBar->maximum();
    qDebug("Gr curValue, minimum, maximum ... %d, %d, %d", value, minimum, maximum);
    if (s > std::abs(value - minimum) && s > std::abs(maximum - value))
        return;
    // The bar clamps to its range, so 13 + 3 with a maximum of 14 stops at 14 and reports one
    // step.
    verticalScrollBar->setValue(value + s);
}

void ShowGrCurveWidget::onGrMenuViewPageUpTriggered()
{
    // Moves by full pages only: from 4 with a page of 6 the target is -2, below the minimum, and
    // the bar stays put. Paging down treats the maximum the same way.
    const int v = verticalScrollBar->value() - verticalScrollBar->pageStep();
    if (v < verticalScrollBar->minimum())
        return;
    qDebug("GR onMenuViewPageUpTriggered: 处理上一段!");
    verticalScrollBar->setValue(v);
}

void ShowGrCurveWidget::onGrMenuViewPageDnTriggered()
{
    const int v = verticalScrollBar->value() + verticalScrollBar->pageStep();
    if (v > verticalScrollBar->maximum())
        return;
    verticalScrollBar->setValue(v);
}

// ----- re-emitted requests -----

void ShowGrCurveWidget::onGrMapPolygonFinished(GrRockDescInfo info)
{
    // The strip is given the marked depths before the signal goes out, so directly connected
    // receivers run with the mark already set.
    m_pImageStrip->setGrMarkDepth(info.start_depth, info.stop_depth);
    emit grMapPolygonFinished(info);
}

// Like the slots after it, passes the panel's request on unchanged, so users of the page need not
// know the panel.
void ShowGrCurveWidget::onGrImgStartDepthChanged(float depth)
{
    emit grImgStartDepthChanged(depth);
}

void ShowGrCurveWidget::onGrMapPolygonCancel()
{
    emit grMapPolygonCancel();
}

void ShowGrCurveWidget::onGrRockDescSelectedChanged(int index)
{
    emit grRockDescSelectedChanged(index);
}

void ShowGrCurveWidget::onGrDelRockDescFromIdx(int index)
{
    emit grDelRockDescFromIdx(index);
}

void ShowGrCurveWidget::onGrWaveScaleChanged()
{
    emit grWaveScaleChanged();
}

void ShowGrCurveWidget::onGrWaveSmooth()
{
    emit grWaveSmooth();
}

void ShowGrCurveWidget::onGrExportToTxt()
{
    emit grExportToTxt();
}

void ShowGrCurveWidget::onGrMenuViewSectionTriggered()
{
    emit grMenuViewSectionTriggered();
}

void ShowGrCurveWidget::onGrMenuDispVideoTriggered(QPoint pt, float fDepth)
{
    emit grMenuDispVideoTriggered(pt, fDepth);
}
