/*
 * Holds the data pages in one stack and stands between them and the main window. Data comes down
 * through setters that pass it to the pages concerned, and page signals go back up as signals of
 * this widget. Rows are cut into sections once, for the image and gamma pages alike, with a step
 * read from the file header, so setFileHeader has to come before setData. The marks last shown on
 * the polar page are remembered with the trajectory stations, so that its table can be rebuilt
 * when elevations change. loadVideoIndex prepares the recording from which a floating clip window
 * later plays.
 */
#include "mainwindow/showdatamanagewidget.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "fracturestats/showdensitygapwidget.h"
#include "fracturestats/showgapanalysiswidget.h"
#include "fracturestats/showpolargapwidget.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/clipwindowplacement.h"
#include "rockdesc/showgrcurvewidget.h"
#include "trajectory/showtrackwidget.h"
#include "video/showvideoplaybackwidget.h"
#include "video/showvideowidget.h"

ShowDataManageWidget::ShowDataManageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowDataManageWidget"));
    // The clip window floats above the main window: a window of its own, made a tool window of the window that
    // holds the stack when it is first shown (the stack is not in its window yet). The stack deletes it.
    pShowVideoPlaybackWidget = new ShowVideoPlaybackWidget();
    // An empty record, so the pointer is not null before loadVideoIndex puts the index's own
    // record in its place.
    m_pVideoFileHeader = QSharedPointer<FileHeader>::create(FileHeader{});
    setupUi();
    // Comes last because it connects to the pages made in setupUi and to the clip window made
    // above.
    connectSignals();
}

// A clip window that was never shown has no parent, so nothing but this delete frees it. The
// member is a guarded pointer: when the main window has deleted the clip first, data() gives null
// and the delete does nothing.
ShowDataManageWidget::~ShowDataManageWidget()
{
    // Once shown it is a child of the main window, which may have deleted it already.
    delete pShowVideoPlaybackWidget.data();
}

void ShowDataManageWidget::setupUi()
{
    pVBoxLayout = new QVBoxLayout(this);
    pVBoxLayout->setObjectName(QStringLiteral("pVBoxLayout"));
    pVBoxLayout->setSpacing(2);
    pVBoxLayout->setContentsMargins(0, 0, 0, 0);

    pStackedWidget = new QStackedWidget(this);
    pStackedWidget->setObjectName(QStringLiteral("pStackedWidget"));
    pStackedWidget->setMinimumWidth(100);

    // Pages in face order; each is created without parent and taken over by the stack.
    pEmptyWidget = new QWidget();
    pEmptyWidget->setObjectName(QStringLiteral("pEmptyWidget"));
    pShowImagePlanarWidget = new ShowImagePlanarWidget();
    pShowImagePlanarWidget->setObjectName(QStringLiteral("pShowImagePlanarWidget"));
    pShowTrackWidget = new ShowTrackWidget();
    pShowTrackWidget->setObjectName(QStringLiteral("pShowTrackWidget"));
    pShowVideoWidget = new ShowVideoWidget();
    pShowVideoWidget->setObjectName(QStringLiteral("pShowVideoWidget"));
    pShowDensityGapWidget = new ShowDensityGapWidget();
    pShowDensityGapWidget->setObjectName(QStringLiteral("pShowDensityGapWidget"));
    pShowPolarGapWidget = new ShowPolarGapWidget();
    pShowPolarGapWidget->setObjectName(QStringLiteral("pShowPolarGapWidget"));
    pShowGapAnalysisWidget = new ShowGapAnalysisWidget();
    pShowGapAnalysisWidget->setObjectName(QStringLiteral("pShowGapAnalysisWidget"));
    pShowGrCurveWidget = new ShowGrCurveWidget();
    pShowGrCurveWidget->setObjectName(QStringLiteral("pShowGrCurveWidget"));

    // The order of these calls gives the pages their stack indexes, from 0 for pEmptyWidget to 7
    // for pShowGrCurveWidget. setFace uses its face number directly as such an index, so a page
    // inserted in the middle shifts the ones after it and the face numbers have to shift with
    // them.
    pStackedWidget->addWidget(pEmptyWidget);
    pStackedWidget->addWidget(pShowImagePlanarWidget);
    pStackedWidget->addWidget(pShowTrackWidget);
    pStackedWidget->addWidget(pShowVideoWidget);
    pStackedWidget->addWidget(pShowDensityGapWidget);
    pStackedWidget->addWidget(pShowPolarGapWidget);
    pStackedWidget->addWidget(pShowGapAnalysisWidget);
    pStackedWidget->addWidget(pShowGrCurveWidget);
    pVBoxLayout->addWidget(pStackedWidget);
}

void ShowDataManageWidget::connectSignals()
{
    QMetaObject::connectSlotsByName(this);

    // A plain QWidget pointer is enough here, since string-based connections look the signal up in
    // the object's real class at run time. The price is that a renamed signal or changed argument
    // list still compiles: the connection then fails with a warning on the console, and the menu
    // entry or mark concerned does nothing.
    QWidget *image = pShowImagePlanarWidget;
    connect(image, SIGNAL(startDepthDiffChanged(float)), this, SLOT(onStartDepthDiffChanged(float)));
    connect(image, SIGNAL(sectionDepthRangeChanged(double, double)), this,
            SLOT(onSectionDepthRangeChanged(double, double)));
    connect(image, SIGNAL(imageRealTimeInfoChanged(QVector2D, float, float, int, ushort)), this,
            SLOT(onImageRealTimeInfoChanged(QVector2D, float, float, int, ushort)));
    // Signal joined straight to signal, so this one has no relay slot further down.
    connect(image, SIGNAL(imageRealTimeInfoCleared()), this, SIGNAL(imageRealTimeInfoCleared()));
    // Registered by name so that the type can also travel through a queued connection, which has
    // to copy its arguments.
    qRegisterMetaType<RockDescInfo>("RockDescInfo");
    connect(image, SIGNAL(mapPolygonFinished(QString, RockDescInfo)), this,
            SLOT(onMapPolygonFinished(QString, RockDescInfo)));
    connect(image, SIGNAL(rockDescSelectedChanged(int)), this, SLOT(onRockDescSelectedChanged(int)));
    connect(image, SIGNAL(rockDescEditTrigged(int)), this, SLOT(onRockDescEditTrigged(int)));
    connect(image, SIGNAL(delRockDescFromIdx(int)), this, SLOT(onDelRockDescFromIdx(int)));
    connect(image, SIGNAL(menuInfoProjectTriggered()), this, SLOT(onMenuInfoProjectTriggered()));
    connect(image, SIGNAL(menuInfoRockDescTriggered()), this, SLOT(onMenuInfoRockDescTriggered()));
    connect(image, SIGNAL(menuInfoDiameterTriggered()), this, SLOT(onMenuInfoDiameterTriggered()));
    connect(image, SIGNAL(menuViewRockInfoTriggered()), this, SLOT(onMenuViewRockInfoTriggered()));
    connect(image, SIGNAL(menuViewVZoomAddTriggered()), this, SLOT(onMenuViewVZoomAddTriggered()));
    connect(image, SIGNAL(menuViewVZoomSubTriggered()), this, SLOT(onMenuViewVZoomSubTriggered()));
    connect(image, SIGNAL(menuViewSectionTriggered()), this, SLOT(onMenuViewSectionTriggered()));
    connect(image, SIGNAL(menuViewJumpTriggered()), this, SLOT(onMenuViewJumpTriggered()));
    connect(image, SIGNAL(menuDispVideoTriggered(QPoint, float)), this, SLOT(onMenuDispVideoTriggered(QPoint, float)));

    // Lets the pages' menus follow when the clip window announces its own closing, a path that
    // does not pass through closePlaybackWidget.
    connect(pShowVideoPlaybackWidget, SIGNAL(closeWidget()), this, SLOT(onCloseWidget()));

    QWidget *gamma = pShowGrCurveWidget;
    connect(gamma, SIGNAL(grImgStartDepthChanged(float)), this, SLOT(onGrImgStartDepthChanged(float)));
    connect(gamma, SIGNAL(grMapPolygonFinished(GrRockDescInfo)), this, SLOT(onGrMapPolygonFinished(GrRockDescInfo)));
    connect(gamma, SIGNAL(grMapPolygonCancel()), this, SLOT(onGrMapPolygonCancel()));
    connect(gamma, SIGNAL(grRockDescSelectedChanged(int)), this, SLOT(onGrRockDescSelectedChanged(int)));
    connect(gamma, SIGNAL(grDelRockDescFromIdx(int)), this, SLOT(onGrDelRockDescFromIdx(int)));
    connect(gamma, SIGNAL(grWaveScaleChanged()), this, SLOT(onGrWaveScaleChanged()));
    connect(gamma, SIGNAL(grWaveSmooth()), this, SLOT(onGrWaveSmooth()));
    connect(gamma, SIGNAL(grMenuViewSectionTriggered()), this, SLOT(onGrMenuViewSectionTriggered()));
    connect(gamma, SIGNAL(grExportToTxt()), this, SLOT(onGrExportToTxt()));
    connect(gamma, SIGNAL(grStartDepthDiffChanged(float)), this, SLOT(onGrStartDepthDiffChanged(float)));
    // Ends in the same slot as the image page's entry, so both pages share one clip window, and
    // either menu can close a clip the other one opened.
    connect(gamma, SIGNAL(grMenuDispVideoTriggered(QPoint, float)), this,
            SLOT(onMenuDispVideoTriggered(QPoint, float)));

    connect(pShowPolarGapWidget, SIGNAL(exportPolarRoseImage()), this, SLOT(onExportPolarRoseImage()));
}

void ShowDataManageWidget::setFace(int faceIndex)
{
    // Numbers outside the range are clamped rather than refused: anything above FaceGrCurve shows
    // the gamma page, anything below FaceNone the empty one. The comparison after it uses the
    // clamped number, so an oversized request while the gamma page is up counts as no change and
    // writes no log line.
    const int face = qBound(int(FaceNone), faceIndex, int(FaceGrCurve));
    if (face == pStackedWidget->currentIndex())
        return;
    pStackedWidget->setCurrentIndex(face);
    qDebug("参数界面类型为 faceIndex ... %d", face);
}

int ShowDataManageWidget::getFace() const
{
    return pStackedWidget->currentIndex();
}

// Both pages get the same shared record, not copies. sectionStep and showPolarMarks read it back
// from the image page, but nothing is rebuilt here: a new section step takes effect at the next
// setData, and a new collar elevation at the next rebuild of the polar table.
void ShowDataManageWidget::setFileHeader(QSharedPointer<FileHeader> fileHeader)
{
    pShowImagePlanarWidget->setShareData(fileHeader);
    pShowGrCurveWidget->setShareData(fileHeader);
}

float ShowDataManageWidget::sectionStep() const
{
    // The step is read from the record the image page holds, which is the one last given to
    // setFileHeader. Without a record there is no step, and every row closes a section.
    const QSharedPointer<FileHeader> header = pShowImagePlanarWidget->getShareData();
    if (!header)
        return 0.0f;
    return header->lynxHeader.section_step;
}

// Builds the section tables once and gives the same four to both pages, so that a section number
// means the same rows on either. The step is read at this moment, so the header has to be in place
// before the call.
void ShowDataManageWidget::setData(QList<QSharedPointer<ImageRowInfo>> rows)
{
    // An empty row list also empties the sections, so the pages never see section tables that
    // index rows they were not given.
    m_sections.build(rows, sectionStep());
    pShowImagePlanarWidget->setData(m_sections.rows(), m_sections.images(), m_sections.depthRanges(),
                                    m_sections.rowRanges());
    pShowGrCurveWidget->setSectionData(m_sections.rows(), m_sections.images(), m_sections.depthRanges(),
                                       m_sections.rowRanges());
}

// Drops the section tables together with what the two pages show of them, so that no table
// outlives its rows. The remembered polar marks and trajectory stations stay as they are;
// clearRockDescDisplays forgets the marks.
void ShowDataManageWidget::clearImageData()
{
    m_sections.clear();
    pShowImagePlanarWidget->clearSectionData();
    pShowGrCurveWidget->clearImageData();
}

void ShowDataManageWidget::setRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list)
{
    // The image page takes the list unfiltered, null entries and other description types included.
    // The filter below serves the statistics pages.
    pShowImagePlanarWidget->setRockDescList(list);

    // The statistics pages see attitude marks alone.
    QVector<QVector2D> depths;
    QVector<QVector2D> dips;
    QVector<double> widths;
    for (const auto &info : list) {
        // Skipping before any append keeps the three vectors parallel: the same index means the
        // same mark in each. A list with a mark of type 1, a null entry and a type 2 mark from 10
        // to 10.5 gives vectors of length one, with depths[0] = (10, 10.5).
        if (!info || info->desc_type != 2)
            continue;
        depths.append(QVector2D(float(info->start_depth), float(info->stop_depth)));
        dips.append(QVector2D(float(info->h_angle), float(info->p_angle)));
        widths.append(info->rock_width);
    }
    pShowDensityGapWidget->setData(dips, depths, widths);
    // Goes through showPolarMarks rather than straight to the page, so that the marks are also
    // remembered for later rebuilds of the table.
    showPolarMarks(list, false);
    pShowGapAnalysisWidget->setData(dips, depths);
}

// Replaces the marks on the polar page alone; the image, density and gap pages keep their list.
// The custom set is also the one remembered, so rebuilds show it until setRockDescInfoList brings
// the file's own marks back.
void ShowDataManageWidget::setCustomRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list)
{
    showPolarMarks(list, true);
}

void ShowDataManageWidget::showPolarMarks(const QList<QSharedPointer<RockDescInfo>> &marks, bool custom)
{
    // Remembered for updateElevationView and setTrackDataList, which call this method again with
    // m_polarMarks itself. The assignment then changes nothing, but clearing the member here first
    // would empty the very list the loop below reads.
    m_polarMarks = marks;
    m_blPolarCustom = custom;
    // The table lists the descriptions as the report writes them: a pick's summary with the elevations of the
    // collar and the trajectory in force.
    const QSharedPointer<FileHeader> header = pShowImagePlanarWidget->getShareData();
    // Without a file header the collar elevation counts as 0.
    const double mouth = header ? header->headerExt.dMouthElevation : 0.0;
    QStringList descriptions;
    QVector<QVector2D> depths;
    QVector<QVector2D> dips;
    for (const auto &info : marks) {
        if (!info || info->desc_type != 2)
            continue;
        // The elevations become part of the text at this point. A later change of the collar or
        // the trajectory therefore does not show in the table until this method runs again.
        descriptions.append(MiscUtils::markDescriptionWithElevations(*info, mouth, m_trackStations));
        depths.append(QVector2D(float(info->start_depth), float(info->stop_depth)));
        dips.append(QVector2D(float(info->h_angle), float(info->p_angle)));
    }
    // The three lists agree in length and order, but a table row is not an index into marks,
    // because skipped entries take no row: with a type 1 mark followed by a type 2 mark, row 0
    // shows element 1.
    pShowPolarGapWidget->setData(dips, descriptions, depths, custom);
}

void ShowDataManageWidget::setPolarGapData(QVector<QVector2D> dips, QStringList descriptions, QVector<QVector2D> depths)
{
    // These rows arrive with finished texts and no marks behind them. Forgetting the old marks
    // keeps the next elevation or trajectory update from replacing this table with them. The
    // custom flag can keep its old value, since it is read only while marks are remembered.
    m_polarMarks.clear();
    pShowPolarGapWidget->setData(dips, descriptions, depths, false);
}

void ShowDataManageWidget::setPixelRange(int first, int last)
{
    pShowImagePlanarWidget->setPixelRange(first, last);
    pShowGrCurveWidget->setPixelRange(first, last);
}

void ShowDataManageWidget::updateElevationView(bool blUpdate)
{
    pShowImagePlanarWidget->updateElevationView(blUpdate);
    pShowGrCurveWidget->updateElevationView(blUpdate);
    // The table's texts contain elevations, so they are made anew whatever blUpdate says. With no
    // marks remembered the table is left alone, which preserves rows set through setPolarGapData.
    if (!m_polarMarks.isEmpty())
        showPolarMarks(m_polarMarks, m_blPolarCustom);
}

void ShowDataManageWidget::clearRockDescDisplays()
{
    pShowDensityGapWidget->clearData();
    pShowPolarGapWidget->clearData();
    // Has to go with the table: marks still remembered here would reappear at the next
    // updateElevationView or setTrackDataList.
    m_polarMarks.clear();
    pShowImagePlanarWidget->clearRockDescList();
}

void ShowDataManageWidget::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    pShowImagePlanarWidget->setRockDescTempList(list);
}

void ShowDataManageWidget::setToolType(int tool)
{
    pShowImagePlanarWidget->setToolType(tool);
}

bool ShowDataManageWidget::cancelPick()
{
    return pShowImagePlanarWidget->cancelPick();
}

void ShowDataManageWidget::clearFinishedTrace()
{
    pShowImagePlanarWidget->clearFinishedTrace();
}

void ShowDataManageWidget::setUnstoredMark(const RockDescInfo &info)
{
    pShowImagePlanarWidget->setUnstoredMark(info);
}

void ShowDataManageWidget::clearUnstoredMark()
{
    pShowImagePlanarWidget->clearUnstoredMark();
}

void ShowDataManageWidget::setSelectedRockDesc(int index)
{
    pShowImagePlanarWidget->setSelectedRockDesc(index);
}

void ShowDataManageWidget::updateHoleDiameter()
{
    pShowImagePlanarWidget->updateHoleDiameter();
}

void ShowDataManageWidget::setRockInfoVisible(bool blVisible)
{
    pShowImagePlanarWidget->setRockInfoVisible(blVisible);
}

void ShowDataManageWidget::setAbsElevation(bool blAbs)
{
    pShowImagePlanarWidget->setAbsElevation(blAbs);
}

// The stations serve two readers: the image page, and the polar table, whose descriptions include
// elevations along the trajectory.
void ShowDataManageWidget::setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    pShowImagePlanarWidget->setTrackDataList(stations);
    // Stored before the rebuild below, because showPolarMarks reads the member and would otherwise
    // write the elevations of the previous trajectory. The copied list still points to the same
    // station objects.
    m_trackStations = stations;
    if (!m_polarMarks.isEmpty())
        showPolarMarks(m_polarMarks, m_blPolarCustom);
}

void ShowDataManageWidget::setChanzhMode(char mode)
{
    pShowImagePlanarWidget->setChanzhMode(mode);
}

void ShowDataManageWidget::setCZDisplayMode(char mode)
{
    pShowImagePlanarWidget->setCZDisplayMode(mode);
}

void ShowDataManageWidget::cylinderFaceTriggered(bool blVisible)
{
    pShowImagePlanarWidget->cylinderFaceTriggered(blVisible);
}

bool ShowDataManageWidget::isCylinderVisible() const
{
    return pShowImagePlanarWidget->isCylinderVisible();
}

void ShowDataManageWidget::jumpToDepth(float currentStart, float target)
{
    pShowImagePlanarWidget->jumpToDepth(currentStart, target);
}

void ShowDataManageWidget::takeBackScroll()
{
    pShowImagePlanarWidget->takeBackScroll();
}

// This widget keeps no record of its own: the image page's pointer is handed out, the same one
// sectionStep and showPolarMarks use. It can be null, and both of those allow for that.
QSharedPointer<FileHeader> ShowDataManageWidget::getShareData() const
{
    return pShowImagePlanarWidget->getShareData();
}

bool ShowDataManageWidget::isCustomRockMode() const
{
    return pShowPolarGapWidget->isCustomRockMode();
}

// The gamma page is not told of this range; its own comes separately through setGrDepthRange, in
// whole numbers instead of doubles.
void ShowDataManageWidget::setFileDepthRange(double begin, double end)
{
    pShowImagePlanarWidget->setFileDepthRange(begin, end);
    pShowGapAnalysisWidget->setFileDepthRange(begin, end);
}

void ShowDataManageWidget::setGrDepthRange(int startMm, int stopMm)
{
    pShowGrCurveWidget->setGrDepthRange(startMm, stopMm);
}

void ShowDataManageWidget::setGrValueRange(double min, double max)
{
    pShowGrCurveWidget->setGrValueRange(min, max);
}

void ShowDataManageWidget::setTempValueRange(double min, double max)
{
    pShowGrCurveWidget->setTempValueRange(min, max);
}

void ShowDataManageWidget::setGrData(QList<QSharedPointer<GrDataInfo>> list)
{
    pShowGrCurveWidget->setGrData(list);
}

void ShowDataManageWidget::clearGrData()
{
    pShowGrCurveWidget->clearGrData();
}

void ShowDataManageWidget::setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list)
{
    pShowGrCurveWidget->setGrRockDescList(list);
}

void ShowDataManageWidget::clearGrRockDescList()
{
    pShowGrCurveWidget->clearGrRockDescList();
}

void ShowDataManageWidget::setGrMarkEnabled(bool blEnabled)
{
    pShowGrCurveWidget->setGrMarkEnabled(blEnabled);
}

// Empties the trajectory page only. The stations from setTrackDataList stay and go on feeding the
// polar descriptions until another list is set.
void ShowDataManageWidget::clearTrackData()
{
    pShowTrackWidget->clearTrackData();
}

// Takes curves that are already computed and passes them on unchanged. The station list for the
// image page and the polar table comes apart from them through setTrackDataList, and neither call
// triggers the other.
void ShowDataManageWidget::updateMeasureData(const QVector<TrackPoint3D> &points, const QVector<QVector3D> &angles,
                                             const QVector<double> &depths, const QVector<double> &devLeftRight,
                                             const QVector<double> &devUpDown, const QVector<int> &segmentStarts,
                                             const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                                             const QVector<QPointF> &southNorth, const QVector<char> &geoTypes,
                                             const QVector<float> &declinations)
{
    pShowTrackWidget->updateMeasureData(points, angles, depths, devLeftRight, devUpDown, segmentStarts, horizontal,
                                        westEast, southNorth, geoTypes, declinations);
}

void ShowDataManageWidget::updateDesignData(const QVector<TrackPoint3D> &designLineBegin,
                                            const QVector<TrackPoint3D> &designLineEnd,
                                            const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                                            const QVector<QPointF> &southNorth, bool refit)
{
    pShowTrackWidget->updateDesignData(designLineBegin, designLineEnd, horizontal, westEast, southNorth, refit);
}

void ShowDataManageWidget::setMeasurePointRange(int first, int last)
{
    pShowTrackWidget->setMeasurePointRange(first, last);
}

void ShowDataManageWidget::setShadowViewIndex(int index)
{
    pShowTrackWidget->setShadowViewIndex(index);
}

QSharedPointer<QImage> ShowDataManageWidget::getTrackReportImage()
{
    return pShowTrackWidget->getTrackReportImage();
}

void ShowDataManageWidget::loadVideoIndex(const QString &dataFilePath)
{
    m_strDataFilePath = dataFilePath;
    pShowVideoWidget->setDataFilePath(dataFilePath);
    // A clip still playing belongs to the previous file, so it is stopped before the index and the
    // paths are replaced.
    closePlaybackWidget();
    pShowImagePlanarWidget->setVideoShown(false);
    pShowGrCurveWidget->setVideoShown(false);
    // Has to run before the members below are filled, since they are copied out of the index. They
    // are copied even when load reports no recording, so a filled path or list does not prove
    // there is a clip to play: isAvailable decides that, as the two lookups further down show.
    const bool available = m_videoClipIndex.load(dataFilePath);
    m_strVideoFilePath = m_videoClipIndex.videoFilePath();
    m_strQsvFilePath = m_videoClipIndex.depthFilePath();
    m_pVideoFileHeader = m_videoClipIndex.record();
    m_videoIndexList = m_videoClipIndex.records();
    // One result switches the clip entry on both pages, so they cannot disagree about whether this
    // file has a recording.
    pShowImagePlanarWidget->setVideoEnabled(available);
    pShowGrCurveWidget->setVideoEnabled(available);
}

// Gives the playing times for a depth, or kNoClip in both when the current file has no recording.
// Both pointers are written without a check, so the caller has to supply both.
void ShowDataManageWidget::findVideoTimeByDepth(double depth, double *startTime, double *stopTime)
{
    // The index of an earlier file stays in memory when this file has no recording; it must not
    // play against this file's video path.
    if (!m_videoClipIndex.isAvailable()) {
        *startTime = VideoClipIndex::kNoClip;
        *stopTime = VideoClipIndex::kNoClip;
        return;
    }
    m_videoClipIndex.findVideoTimeByDepth(depth, startTime, stopTime);
}

void ShowDataManageWidget::closePlaybackWidget()
{
    if (pShowVideoPlaybackWidget->isVisible()) {
        // Playback ends before the window leaves the screen.
        pShowVideoPlaybackWidget->stopVideo();
        pShowVideoPlaybackWidget->hide();
    }
    // Stands outside the condition so that the menus are put right even when no clip was open, and
    // after hide(), because it asks the window whether it is visible.
    syncVideoShown();
}

void ShowDataManageWidget::syncVideoShown()
{
    // Both pages' menus offer to close the clip exactly while one is shown, whichever page asked for it.
    const bool shown = pShowVideoPlaybackWidget->isVisible();
    pShowImagePlanarWidget->setVideoShown(shown);
    pShowGrCurveWidget->setVideoShown(shown);
}

// Opens the clip for a depth at the pointer, or closes the one that is open. A second click
// therefore never moves the clip to another depth: it closes it, and a third click opens the new
// one.
void ShowDataManageWidget::onMenuDispVideoTriggered(QPoint pt, float fDepth)
{
    // The same menu entry closes an open clip window.
    if (pShowVideoPlaybackWidget->isVisible()) {
        closePlaybackWidget();
        return;
    }
    // Preset to mean that no clip was found. With no recording the lookup is skipped, both stay at
    // -100.0 and refusal stays empty, so the method returns without a message. The exact
    // comparison is sound because the number is stored as it is and not calculated.
    double startTime = -100.0;
    double stopTime = -100.0;
    QString refusal;
    if (m_videoClipIndex.isAvailable())
        m_videoClipIndex.findVideoTimeByDepth(double(fDepth), &startTime, &stopTime, &refusal);
    if (startTime == -100.0 || stopTime == -100.0) {
        // No window opens; the page's entry offers the clip again rather than closing one that is not there.
        syncVideoShown();
        // A clip refused for a reason of the recording is said in a box that stays until it is read (a tool
        // tip at the pointer vanished at the next move of the mouse, or never showed under a window manager).
        if (!refusal.isEmpty()) {
            QMessageBox box(QMessageBox::Warning, tr("提示"), refusal, QMessageBox::NoButton, this);
            box.addButton(tr("确定"), QMessageBox::AcceptRole);
            box.exec();
        }
        return;
    }
    // Path and times come from the same loaded index: loadVideoIndex took the path from it, and
    // the availability check above keeps times of an earlier file out.
    pShowVideoPlaybackWidget->playSegment(m_strVideoFilePath, startTime, stopTime);
    showPlaybackWidgetAt(pt);
    // Has to follow the show: before it the window still counts as hidden, and the menus would
    // offer to open a clip that is already there.
    syncVideoShown();
}

void ShowDataManageWidget::showPlaybackWidgetAt(const QPoint &pointer)
{
    ShowVideoPlaybackWidget *clip = pShowVideoPlaybackWidget;
    // A tool window of the main window: the window manager keeps it above that window, so that a click there
    // (a right click on the depth axis, the image or the gamma curve) no longer sends it behind, and it goes
    // with the window when that is minimized.
    QWidget *owner = window();
    // Changing the parent hides a widget and gives it a new native window, so it is done only when
    // the owner differs. It also hands ownership to the main window, which is why the destructor
    // cannot assume that the clip still exists.
    if (clip->parentWidget() != owner)
        clip->setParent(owner, Qt::Tool);
    // The frame the window manager puts around it: its own once it was shown, else that of the window it
    // belongs to, which the same window manager decorates alike.
    auto margins = [](const QWidget *w) {
        // Example: a frame at (100, 100) sized 408 x 338 around a client area at (104, 130) sized
        // 400 x 304 gives left 4, top 30, right 507 - 503 = 4 and bottom 437 - 433 = 4. QRect's
        // right() and bottom() lie one less than position plus size, which cancels out in the
        // differences.
        const QRect frame = w->frameGeometry(), client = w->geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    };
    // A window that was never on screen reports equal frame and client rectangles, so its margins
    // are all zero and the owner's are used instead.
    QMargins frame = margins(clip);
    if (frame.isNull())
        frame = margins(owner);
    // A point in a gap between monitors belongs to no screen. The owner's screen is tried next,
    // and the primary one when the owner has no native window yet. If none is found, the area
    // passed on is an empty rectangle.
    const QScreen *screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = owner->windowHandle() ? owner->windowHandle()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // move() places the outer corner of a window, frame included, so the position is worked out
    // for the framed size rather than the client size. Moving before showing makes the clip appear
    // in its place instead of jumping there.
    clip->move(ClipWindowPlacement::topLeft(pointer, ClipWindowPlacement::frameSize(clip->size(), frame), area));
    clip->show();
    // The window asked for takes the keys: an Esc meant for it must not reach the main window.
    clip->raise();
    clip->activateWindow();
}

// Sets the menus to closed outright instead of calling syncVideoShown, so the result does not
// depend on whether the window is already hidden when its signal arrives.
void ShowDataManageWidget::onCloseWidget()
{
    pShowImagePlanarWidget->setVideoShown(false);
    pShowGrCurveWidget->setVideoShown(false);
}

// Relays: each re-emits its page's signal unchanged.
void ShowDataManageWidget::onStartDepthDiffChanged(float diff)
{
    emit startDepthDiffChanged(diff);
}

void ShowDataManageWidget::onSectionDepthRangeChanged(double start, double stop)
{
    emit sectionDepthRangeChanged(start, stop);
}

void ShowDataManageWidget::onImageRealTimeInfoChanged(QVector2D scale, float fDepth, float angle, int pixel_h,
                                                      ushort pixel)
{
    emit imageRealTimeInfoChanged(scale, fDepth, angle, pixel_h, pixel);
}

void ShowDataManageWidget::onMapPolygonFinished(QString strInfo, RockDescInfo info)
{
    qDebug("测绘结果处理并上传!");
    emit mapPolygonFinished(strInfo, info);
}

// The index goes on as the image page counts it, against the full list of descriptions, not
// against the filtered rows of the polar table.
void ShowDataManageWidget::onRockDescSelectedChanged(int index)
{
    emit rockDescSelectedChanged(index);
}

void ShowDataManageWidget::onRockDescEditTrigged(int index)
{
    emit rockDescEditTrigged(index);
}

// Passes on the request and removes nothing here: the pages and the remembered polar marks keep
// the entry until the receiver sets a new list.
void ShowDataManageWidget::onDelRockDescFromIdx(int index)
{
    emit delRockDescFromIdx(index);
}

void ShowDataManageWidget::onMenuInfoProjectTriggered()
{
    emit menuInfoProjectTriggered();
}

void ShowDataManageWidget::onMenuInfoRockDescTriggered()
{
    emit menuInfoRockDescTriggered();
}

void ShowDataManageWidget::onMenuInfoDiameterTriggered()
{
    emit menuInfoDiameterTriggered();
}

void ShowDataManageWidget::onMenuViewRockInfoTriggered()
{
    emit menuViewRockInfoTriggered();
}

void ShowDataManageWidget::onMenuViewVZoomAddTriggered()
{
    emit menuViewVZoomAddTriggered();
}

void ShowDataManageWidget::onMenuViewVZoomSubTriggered()
{
    emit menuViewVZoomSubTriggered();
}

void ShowDataManageWidget::onMenuViewToolGapTriggered()
{
    emit menuViewToolGapTriggered();
}

void ShowDataManageWidget::onMenuToolRockCZTriggered()
{
    emit menuToolRockCZTriggered();
}

void ShowDataManageWidget::onMenuToolRectTriggered()
{
    emit menuToolRectTriggered();
}

void ShowDataManageWidget::onMenuViewSectionTriggered()
{
    emit menuViewSectionTriggered();
}

void ShowDataManageWidget::onMenuViewJumpTriggered()
{
    emit menuViewJumpTriggered();
}

void ShowDataManageWidget::onMenuToolPolygonTriggered()
{
    emit menuToolPolygonTriggered();
}

void ShowDataManageWidget::onGrImgStartDepthChanged(float depth)
{
    emit grImgStartDepthChanged(depth);
}

void ShowDataManageWidget::onGrMapPolygonFinished(GrRockDescInfo info)
{
    emit grMapPolygonFinished(info);
}

void ShowDataManageWidget::onGrMapPolygonCancel()
{
    emit grMapPolygonCancel();
}

void ShowDataManageWidget::onGrRockDescSelectedChanged(int index)
{
    emit grRockDescSelectedChanged(index);
}

// As with the image page's marks, the entry stays on display until a new list comes through
// setGrRockDescList.
void ShowDataManageWidget::onGrDelRockDescFromIdx(int index)
{
    emit grDelRockDescFromIdx(index);
}

void ShowDataManageWidget::onGrWaveScaleChanged()
{
    emit grWaveScaleChanged();
}

void ShowDataManageWidget::onGrWaveSmooth()
{
    emit grWaveSmooth();
}

// Kept apart from menuViewSectionTriggered, so that the receiver can tell which page's menu was
// used.
void ShowDataManageWidget::onGrMenuViewSectionTriggered()
{
    emit grMenuViewSectionTriggered();
}

void ShowDataManageWidget::onGrExportToTxt()
{
    emit grExportToTxt();
}

// A signal of its own, separate from the image page's startDepthDiffChanged, so a shift made on
// one page is not taken for one made on the other.
void ShowDataManageWidget::onGrStartDepthDiffChanged(float diff)
{
    emit grStartDepthDiffChanged(diff);
}

// Carries neither an image nor a path; it says only that the export was asked for.
void ShowDataManageWidget::onExportPolarRoseImage()
{
    emit exportPolarRoseImage();
}
