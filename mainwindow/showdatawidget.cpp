/*
 * Lays out the file table above the view stack, with the information pane to their right, and
 * stands between these three children and the owner. Calls from the owner go down to the child or
 * children concerned, and child signals come back up, mostly as signals of this class. What the
 * stack and the pane must agree on, such as the mark list, the selection and a measurement not yet
 * stored, is settled here by telling both. Record indexes travel between them as plain ints, so
 * both have to hold the same list in the same order.
 */
#include "mainwindow/showdatawidget.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QMetaObject>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include "app/minisplitter.h"
#include "database/showdatabasewidget.h"
#include "datafiles/safefilewriter.h"
#include "mainwindow/showdatamanagewidget.h"
#include "mainwindow/showinfomanagewidget.h"

ShowDataWidget::ShowDataWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowDataWidget"));
    // The children must exist before connectSignals runs: it takes their pointers as senders, and
    // connectSlotsByName searches the child objects by name.
    setupUi();
    connectSignals();
}

ShowDataWidget::~ShowDataWidget() = default;

void ShowDataWidget::setupUi()
{
    // Each widget made below gets a parent in this widget's tree, so Qt deletes them with it and
    // the destructor has nothing to do.
    pVBoxLayout = new QVBoxLayout(this);
    pVBoxLayout->setObjectName(QStringLiteral("pVBoxLayout"));
    pVBoxLayout->setSpacing(2);
    pVBoxLayout->setContentsMargins(0, 0, 0, 0);

    pHSplitter = new MiniSplitter(this);
    pHSplitter->setObjectName(QStringLiteral("pHSplitter"));
    pHSplitter->setOrientation(Qt::Horizontal);
    pHSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The left column is a splitter nested in the horizontal one; its two parts share the height
    // while the pane beside it keeps the full height.
    pVSplitter = new MiniSplitter(pHSplitter);
    pVSplitter->setObjectName(QStringLiteral("pVSplitter"));
    pVSplitter->setOrientation(Qt::Vertical);
    pVSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    pShowDataBaseWidget = new ShowDataBaseWidget(pVSplitter);
    pShowDataBaseWidget->setObjectName(QStringLiteral("pShowDataBaseWidget"));
    pShowDataBaseWidget->setMinimumHeight(100);
    pVSplitter->addWidget(pShowDataBaseWidget);

    pShowDataManageWidget = new ShowDataManageWidget(pVSplitter);
    pShowDataManageWidget->setObjectName(QStringLiteral("pShowDataManageWidget"));
    pShowDataManageWidget->setMinimumHeight(100);
    pVSplitter->addWidget(pShowDataManageWidget);

    // The order of the addWidget calls fixes the indexes used by the stretch factors: the left
    // column is 0 and the pane 1 here, as the table is 0 and the stack 1 in the vertical splitter.
    pHSplitter->addWidget(pVSplitter);
    pShowInfoManageWidget = new ShowInfoManageWidget(pHSplitter);
    pShowInfoManageWidget->setObjectName(QStringLiteral("pShowInfoManageWidget"));
    pShowInfoManageWidget->setMinimumWidth(100);
    pHSplitter->addWidget(pShowInfoManageWidget);

    // The file table and the pane keep their size; the view stack takes what the window gains.
    pVSplitter->setStretchFactor(0, 0);
    pVSplitter->setStretchFactor(1, 1);
    pHSplitter->setStretchFactor(0, 1);
    pHSplitter->setStretchFactor(1, 0);

    pVBoxLayout->addWidget(pHSplitter);
}

// Wires the children to this widget with text signatures, which Qt resolves at run time. A
// misspelt or changed signature still compiles and only gives a warning and a dead connection, so
// a signal and its slot have to be altered together.
void ShowDataWidget::connectSignals()
{
    QMetaObject::connectSlotsByName(this);

    // Plain QWidget pointers are enough for the text form of connect, since signals are looked up
    // in the object's run-time meta object.
    QWidget *stack = pShowDataManageWidget;
    QWidget *pane = pShowInfoManageWidget;
    QWidget *table = pShowDataBaseWidget;
    connect(stack, SIGNAL(startDepthDiffChanged(float)), this, SLOT(onStartDepthDiffChanged(float)));
    // A double click and the table's open request end in the same slot, so both ways of opening a
    // file behave alike.
    connect(table, SIGNAL(itemDoubleClicked(QTableWidgetItem *)), this, SLOT(onSelected(QTableWidgetItem *)));
    connect(table, SIGNAL(openRequested(QTableWidgetItem *)), this, SLOT(onSelected(QTableWidgetItem *)));
    connect(stack, SIGNAL(sectionDepthRangeChanged(double, double)), this,
            SLOT(onSectionDepthRangeChanged(double, double)));
    connect(stack, SIGNAL(imageRealTimeInfoChanged(QVector2D, float, float, int, ushort)), this,
            SLOT(onImageRealTimeInfoChanged(QVector2D, float, float, int, ushort)));
    connect(stack, SIGNAL(imageRealTimeInfoCleared()), this, SLOT(onImageRealTimeInfoCleared()));
    connect(stack, SIGNAL(mapPolygonFinished(QString, RockDescInfo)), this,
            SLOT(onMapPolygonFinished(QString, RockDescInfo)));
    connect(pane, SIGNAL(addRockDescToDatabase(RockDescInfo)), this, SLOT(onAddRockDescToDatabase(RockDescInfo)));
    connect(pane, SIGNAL(delRockDescToDatabase(int)), this, SLOT(onDelRockDescToDatabase(int)));
    // Joined signal to signal, so no relay slot is needed for this one.
    connect(pane, SIGNAL(deleteAllAsked()), this, SIGNAL(deleteAllAsked()));
    connect(pane, SIGNAL(exportRockDescToExcel()), this, SLOT(onExportRockDescToExcel()));
    // The pane and the stack both report a selection to one slot, which then sets it in both.
    connect(pane, SIGNAL(rockDescSelectedChanged(int)), this, SLOT(onRockDescSelectedChanged(int)));
    connect(stack, SIGNAL(rockDescSelectedChanged(int)), this, SLOT(onRockDescSelectedChanged(int)));
    connect(pane, SIGNAL(rockDescJump(int)), this, SLOT(onRockDescJump(int)));
    // This link keeps the image in step with the pane: the pane says whether it holds a
    // measurement not yet stored, and the slot draws or removes its mark.
    connect(pane, SIGNAL(unstoredMeasurementChanged(bool, RockDescInfo)), this,
            SLOT(onUnstoredMeasurementChanged(bool, RockDescInfo)));
    connect(pane, SIGNAL(imageColorBoostChanged()), this, SLOT(onImageColorBoostChanged()));
    connect(stack, SIGNAL(rockDescEditTrigged(int)), this, SLOT(onRockDescEditTrigged(int)));
    connect(stack, SIGNAL(delRockDescFromIdx(int)), this, SLOT(onDelRockDescFromIdx(int)));
    connect(table, SIGNAL(menuFileAddTriggered()), this, SLOT(onMenuFileAddTriggered()));
    connect(table, SIGNAL(menuFileDelTriggered()), this, SLOT(onMenuFileDelTriggered()));
    connect(table, SIGNAL(menuFileDirOpenTriggered()), this, SLOT(onMenuFileDirOpenTriggered()));
    connect(stack, SIGNAL(menuInfoProjectTriggered()), this, SLOT(onMenuInfoProjectTriggered()));
    connect(stack, SIGNAL(menuInfoRockDescTriggered()), this, SLOT(onMenuInfoRockDescTriggered()));
    connect(stack, SIGNAL(menuInfoDiameterTriggered()), this, SLOT(onMenuInfoDiameterTriggered()));
    connect(stack, SIGNAL(menuViewRockInfoTriggered()), this, SLOT(onMenuViewRockInfoTriggered()));
    connect(stack, SIGNAL(menuViewVZoomAddTriggered()), this, SLOT(onMenuViewVZoomAddTriggered()));
    connect(stack, SIGNAL(menuViewVZoomSubTriggered()), this, SLOT(onMenuViewVZoomSubTriggered()));
    connect(stack, SIGNAL(menuViewSectionTriggered()), this, SLOT(onMenuViewSectionTriggered()));
    connect(stack, SIGNAL(menuViewJumpTriggered()), this, SLOT(onMenuViewJumpTriggered()));
    connect(stack, SIGNAL(grImgStartDepthChanged(float)), this, SLOT(onGrImgStartDepthChanged(float)));
    connect(stack, SIGNAL(grMapPolygonFinished(GrRockDescInfo)), this, SLOT(onGrMapPolygonFinished(GrRockDescInfo)));
    connect(stack, SIGNAL(grMapPolygonCancel()), this, SLOT(onGrMapPolygonCancel()));
    connect(stack, SIGNAL(grRockDescSelectedChanged(int)), this, SLOT(onGrRockDescSelectedChanged(int)));
    connect(stack, SIGNAL(grDelRockDescFromIdx(int)), this, SLOT(onGrDelRockDescFromIdx(int)));
    connect(stack, SIGNAL(grWaveScaleChanged()), this, SLOT(onGrWaveScaleChanged()));
    connect(stack, SIGNAL(grWaveSmooth()), this, SLOT(onGrWaveSmooth()));
    connect(stack, SIGNAL(grMenuViewSectionTriggered()), this, SLOT(onGrMenuViewSectionTriggered()));
    connect(stack, SIGNAL(grExportToTxt()), this, SLOT(onGrExportToTxt()));
    connect(stack, SIGNAL(grStartDepthDiffChanged(float)), this, SLOT(onGrStartDepthDiffChanged(float)));
    connect(stack, SIGNAL(exportPolarRoseImage()), this, SLOT(onExportPolarRoseImage()));
}

// Shows the page for a view type and decides which neighbours stay beside it. Type 1 keeps both
// the table and the pane, type 3 hides both and leaves the whole area to the stack, and type 7
// keeps the table but hides the pane.
void ShowDataWidget::setDataFaceType(short type)
{
    // The file table stays for every type but the full-area pages 2 to 6; the pane only serves the
    // unrolled image (and the empty view).
    const bool tableVisible = type <= 1 || type >= 7;
    const bool paneVisible = type <= 1;
    pShowDataBaseWidget->setVisible(tableVisible);
    pShowInfoManageWidget->setVisible(paneVisible);
    // Lay the splitters out now, before the page changes: the view stack has a native window (the video
    // page's player draws into one), and a page shown while the stack still had the size it had without the
    // table kept that size on screen, its top painted black over the table's row.
    pVSplitter->refresh();
    pHSplitter->refresh();
    pShowDataManageWidget->setFace(type);
}

// The face is asked of the stack and not remembered here, so the answer is the page really
// selected even if setDataFaceType was given a number outside the range.
short ShowDataWidget::getDataFaceType() const
{
    return short(pShowDataManageWidget->getFace());
}

void ShowDataWidget::setFileHeader(QSharedPointer<FileHeader> fileHeader)
{
    pShowDataManageWidget->setFileHeader(fileHeader);
    pShowInfoManageWidget->setFileHeader(fileHeader);
}

// Only the stack takes the rows. The pane learns about the image through the stack's signals for
// the section range and the values under the pointer.
void ShowDataWidget::setImageData(QList<QSharedPointer<ImageRowInfo>> rows)
{
    pShowDataManageWidget->setData(rows);
}

void ShowDataWidget::clearImageData()
{
    pShowDataManageWidget->clearImageData();
    // The read-out describes the image: it goes with it, and the next window's sections fill it again.
    pShowInfoManageWidget->clearImageInfo();
}

void ShowDataWidget::setPixelRange(int first, int last)
{
    pShowDataManageWidget->setPixelRange(first, last);
    pShowInfoManageWidget->setPixelRange(first, last);
}

// Both children must be given the same list: onRockDescSelectedChanged hands an index from one
// straight to the other, and with differing lists it would point at another mark.
void ShowDataWidget::setRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list)
{
    pShowDataManageWidget->setRockDescInfoList(list);
    pShowInfoManageWidget->setRockDescInfoList(list);
}

// Replaces the mark list while keeping the same mark selected, found by its id because its place
// may have moved. With id 7 selected, a new list with ids 4, 9, 7 gives index 2; if 7 is gone, the
// index is -1.
void ShowDataWidget::followRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list)
{
    // Read before the new list is handed over, since the pane's answer refers to the list it holds
    // at that moment.
    const int selectedId = pShowInfoManageWidget->selectedRockDescId();
    setRockDescInfoList(list);
    int index = -1;
    // An id of 0 or less counts as no selection and skips the search. Null entries are passed
    // over, and the first match ends the loop.
    for (int i = 0; selectedId > 0 && i < list.size() && index < 0; ++i) {
        if (list.at(i) && list.at(i)->id == selectedId)
            index = i;
    }
    // The slot is called directly, also with -1, so that the stack and the pane both drop an old
    // index that no longer fits the new list.
    onRockDescSelectedChanged(index);
}

void ShowDataWidget::updateRockDescDepthTexts()
{
    pShowInfoManageWidget->updateRockDescDepthTexts();
}

// The custom selection goes to the stack alone; the pane keeps the full list, so its row indexes
// do not change meaning.
void ShowDataWidget::setCustomRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list)
{
    pShowDataManageWidget->setCustomRockDescInfoList(list);
}

void ShowDataWidget::setPolarGapData(QVector<QVector2D> dips, QStringList descriptions, QVector<QVector2D> depths)
{
    pShowDataManageWidget->setPolarGapData(dips, descriptions, depths);
}

// The stack is the one holder of this mode, so there is no copy here that could fall out of step
// with it.
bool ShowDataWidget::isCustomRockMode() const
{
    return pShowDataManageWidget->isCustomRockMode();
}

void ShowDataWidget::clearRockDescDisplays()
{
    pShowDataManageWidget->clearRockDescDisplays();
    // Only the marks' part: storing or deleting a mark leaves the image and its read-out as they are.
    pShowInfoManageWidget->clearRockData();
}

// Both children get the same templates.
void ShowDataWidget::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    pShowDataManageWidget->setRockDescTempList(list);
    pShowInfoManageWidget->setRockDescTempList(list);
}

void ShowDataWidget::setToolType(int tool)
{
    pShowInfoManageWidget->setToolType(tool);
    pShowDataManageWidget->setToolType(tool);
}

// Concerns a pick still being made, and passes on whether there was one to drop. A pick already
// finished is given up through clearFinishedTrace, which also has to make the pane forget its
// measurement.
bool ShowDataWidget::cancelPick()
{
    return pShowDataManageWidget->cancelPick();
}

void ShowDataWidget::clearFinishedTrace()
{
    // The pick is given up: the pane forgets its measurement, which takes its trace off the image.
    pShowInfoManageWidget->dropMeasurement();
    pShowDataManageWidget->clearFinishedTrace();
}

// The description text belongs to the pane's editor, so this call and the next two leave the stack
// alone.
void ShowDataWidget::prependRockDescText(const QString &text)
{
    pShowInfoManageWidget->prependRockDescText(text);
}

void ShowDataWidget::appendRockDescText(const QString &text)
{
    pShowInfoManageWidget->appendRockDescText(text);
}

void ShowDataWidget::clearRockDescText()
{
    pShowInfoManageWidget->clearRockDescText();
}

void ShowDataWidget::updateHoleDiameter()
{
    pShowDataManageWidget->updateHoleDiameter();
}

// The flag is for the stack only; the pane is refreshed whatever its value.
void ShowDataWidget::updateElevationView(bool blUpdate)
{
    pShowDataManageWidget->updateElevationView(blUpdate);
    pShowInfoManageWidget->updateElevationView();
}

void ShowDataWidget::setRockInfoVisible(bool blVisible)
{
    pShowDataManageWidget->setRockInfoVisible(blVisible);
}

void ShowDataWidget::setAbsElevation(bool blAbs)
{
    pShowDataManageWidget->setAbsElevation(blAbs);
}

// The trajectory stations go to both children, so that the pages and the pane work from the same
// stations.
void ShowDataWidget::setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    pShowDataManageWidget->setTrackDataList(stations);
    pShowInfoManageWidget->setTrackDataList(stations);
}

void ShowDataWidget::setChanzhMode(char mode)
{
    pShowDataManageWidget->setChanzhMode(mode);
}

void ShowDataWidget::setCZDisplayMode(char mode)
{
    pShowDataManageWidget->setCZDisplayMode(mode);
}

void ShowDataWidget::cylinderFaceTriggered(bool blVisible)
{
    pShowDataManageWidget->cylinderFaceTriggered(blVisible);
}

bool ShowDataWidget::isCylinderVisible() const
{
    return pShowDataManageWidget->isCylinderVisible();
}

// Both depths come from the caller: this widget keeps no scroll position and passes them on as
// given.
void ShowDataWidget::jumpToDepth(float currentStart, float target)
{
    pShowDataManageWidget->jumpToDepth(currentStart, target);
}

void ShowDataWidget::takeBackScroll()
{
    pShowDataManageWidget->takeBackScroll();
}

void ShowDataWidget::closePlaybackWidget()
{
    pShowDataManageWidget->closePlaybackWidget();
}

void ShowDataWidget::loadVideoIndex(const QString &dataFilePath)
{
    pShowDataManageWidget->loadVideoIndex(dataFilePath);
}

// The stack and the pane are given the same limits; changing one alone would leave them describing
// different ranges of the file.
void ShowDataWidget::setFileDepthRange(double begin, double end)
{
    pShowDataManageWidget->setFileDepthRange(begin, end);
    pShowInfoManageWidget->setFileDepthRange(begin, end);
}

void ShowDataWidget::setGrDepthRange(int startMm, int stopMm)
{
    pShowDataManageWidget->setGrDepthRange(startMm, stopMm);
}

void ShowDataWidget::setGrValueRange(double min, double max)
{
    pShowDataManageWidget->setGrValueRange(min, max);
}

void ShowDataWidget::setTempValueRange(double min, double max)
{
    pShowDataManageWidget->setTempValueRange(min, max);
}

void ShowDataWidget::setGrData(QList<QSharedPointer<GrDataInfo>> list)
{
    pShowDataManageWidget->setGrData(list);
}

void ShowDataWidget::clearGrData()
{
    pShowDataManageWidget->clearGrData();
}

void ShowDataWidget::setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list)
{
    pShowDataManageWidget->setGrRockDescList(list);
}

void ShowDataWidget::clearGrRockDescList()
{
    pShowDataManageWidget->clearGrRockDescList();
}

void ShowDataWidget::setGrMarkEnabled(bool blEnabled)
{
    pShowDataManageWidget->setGrMarkEnabled(blEnabled);
}

void ShowDataWidget::clearTrackData()
{
    pShowDataManageWidget->clearTrackData();
}

// A plain hand-down without checks on the lengths. Several neighbouring vectors have the same
// type, so swapping two of them would still compile; keep the order equal to that of the stack's
// method.
void ShowDataWidget::updateMeasureData(const QVector<TrackPoint3D> &points, const QVector<QVector3D> &angles,
                                       const QVector<double> &depths, const QVector<double> &devLeftRight,
                                       const QVector<double> &devUpDown, const QVector<int> &segmentStarts,
                                       const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                                       const QVector<QPointF> &southNorth, const QVector<char> &geoTypes,
                                       const QVector<float> &declinations)
{
    pShowDataManageWidget->updateMeasureData(points, angles, depths, devLeftRight, devUpDown, segmentStarts, horizontal,
                                             westEast, southNorth, geoTypes, declinations);
}

void ShowDataWidget::updateDesignData(const QVector<TrackPoint3D> &designLineBegin,
                                      const QVector<TrackPoint3D> &designLineEnd, const QVector<QPointF> &horizontal,
                                      const QVector<QPointF> &westEast, const QVector<QPointF> &southNorth, bool refit)
{
    pShowDataManageWidget->updateDesignData(designLineBegin, designLineEnd, horizontal, westEast, southNorth, refit);
}

void ShowDataWidget::setMeasurePointRange(int first, int last)
{
    pShowDataManageWidget->setMeasurePointRange(first, last);
}

void ShowDataWidget::setShadowViewIndex(int index)
{
    pShowDataManageWidget->setShadowViewIndex(index);
}

// Seven separate lists go on to the table in this order, with no check here that their lengths
// agree. The three QVector<double> lists could be swapped without a compile error.
void ShowDataWidget::setFileList(const QStringList &holeNames, const QVector<double> &diameters,
                                 const QVector<double> &depths, const QStringList &filePaths,
                                 const QVector<double> &fileSizes, const QVector<int> &pixelDepths,
                                 const QVector<int> &dateTimes)
{
    pShowDataBaseWidget->setDrillHoleInfoList(holeNames, diameters, depths, filePaths, fileSizes, pixelDepths,
                                              dateTimes);
}

int ShowDataWidget::getCurrentRow() const
{
    return pShowDataBaseWidget->getCurrentRow();
}

void ShowDataWidget::setCurrentHoleName(const QString &name)
{
    pShowDataBaseWidget->setCurrentHoleName(name);
}

void ShowDataWidget::setCurrentHoleDepth(double depth)
{
    pShowDataBaseWidget->setCurrentHoleDepth(depth);
}

void ShowDataWidget::setCurrentHoleDiameter(int diameter)
{
    pShowDataBaseWidget->setCurrentHoleDiameter(diameter);
}

// Asks where to save the trajectory picture, writes it and reports the outcome in a message box.
// The path passed in is that of the data file and only serves to propose a folder and a name.
void ShowDataWidget::trackExportToImage(const QString &filePath)
{
    qDebug("trackExportToImage: filePath ... %s", filePath.toUtf8().constData());
    const QFileInfo dataFile(filePath);
    // baseName stops at the first dot, so a data file named hole.a.dat proposes hole.png in the
    // same folder.
    const QString proposed = dataFile.absolutePath() + QDir::separator() + dataFile.baseName() + ".png";
    QFileDialog dialog(this, tr("导出至图片"), proposed, tr("Png files (*.png);;Xpm files (*.xpm);;Jpg files (*.jpg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix is a PNG picture, asked about under the name it is written to.
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // Cancelling ends here without a message, before the report image is asked for.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();

    QString why;
    const QSharedPointer<QImage> image = pShowDataManageWidget->getTrackReportImage();
    const bool hasImage = image && !image->isNull();
    // The order of the test matters: the pointer is dereferenced only once it is known to hold a
    // non-null image. Without an image, saveImageWhole is not called and the reason is filled in
    // below.
    const bool saved = hasImage && saveImageWhole(*image, fileName, &why);
    if (!hasImage)
        why = tr("轨迹页面没有可保存的图像。");
    if (!saved)
        qWarning("trackExportToImage: 保存失败 ... %s: %s", qUtf8Printable(fileName), qUtf8Printable(why));
    // The message names the file in both cases; after a failure the reason follows on a line of
    // its own, if there is one.
    QString text = tr("生成文件 ") + fileName + (saved ? tr(" 成功！") : tr(" 失败！"));
    if (!saved && !why.isEmpty())
        text += QLatin1Char('\n') + why;
    QMessageBox::information(nullptr, tr("提示"), text, QMessageBox::Ok);
}

// Returns true once the file is committed. On false, the reason is in *why, which is written
// without a check and so must point to a string; on success it is left untouched.
bool ShowDataWidget::saveImageWhole(const QImage &image, const QString &fileName, QString *why)
{
    // Encoded first, then written whole: a full disk or a kill leaves an earlier picture of the name as it was.
    QByteArray bytes;
    // The buffer writes into bytes, which is declared first and therefore outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to tell the format from, so it is taken from the suffix in lower
    // case: Track.JPG is encoded as jpg.
    QImageWriter encoder(&buffer, QFileInfo(fileName).suffix().toLower().toLatin1());
    // A suffix that Qt has no encoder for fails here, before the target file has been opened.
    if (!encoder.write(image)) {
        *why = encoder.errorString();
        return false;
    }
    SafeFileWriter out(QFileInfo(fileName).absoluteFilePath());
    // The calls run left to right and stop at the first failure, so commit is reached only after
    // the complete picture has been written.
    if (out.open() && out.write(bytes) && out.commit())
        return true;
    *why = out.errorString();
    return false;
}

// The item is ignored; the table's current row is what the owner receives.
void ShowDataWidget::onSelected(QTableWidgetItem *)
{
    emit selectedFile(pShowDataBaseWidget->getCurrentRow());
}

void ShowDataWidget::onSelectedFile() {}

// Settles a finished pick in one of three ways. A null summary goes straight up; a summary the
// pane accepts goes up with its measurement; one it refuses has its trace cleared and goes up as a
// null summary with an empty record. The test is isNull, so an empty but non-null text is still
// offered to the pane.
void ShowDataWidget::onMapPolygonFinished(QString strInfo, RockDescInfo info)
{
    // The pane first: it may keep an earlier measurement that was never stored, and then the main window
    // gets no measurement to describe (its tools are still released). A null summary still reaches the main
    // window but leaves the pane's editor alone.
    if (!strInfo.isNull() && !pShowInfoManageWidget->setMapPolygonResult(strInfo, info)) {
        // The pick refused is not drawn: the image shows the kept measurement, which a store stores.
        pShowDataManageWidget->clearFinishedTrace();
        // The signal is sent even for a refused pick, because the owner waits for it to release
        // its tools; the null text tells it that there is nothing to describe.
        emit mapPolygonFinished(QString(), RockDescInfo());
        return;
    }
    emit mapPolygonFinished(strInfo, info);
}

// With pending false, the info argument is not read and the waiting mark is simply removed from
// the image.
void ShowDataWidget::onUnstoredMeasurementChanged(bool pending, RockDescInfo info)
{
    if (pending)
        pShowDataManageWidget->setUnstoredMark(info);
    else
        pShowDataManageWidget->clearUnstoredMark();
}

// The child that reported the selection gets its own index back as well. A setter that signalled
// an unchanged index would come round to this slot again without end.
void ShowDataWidget::onRockDescSelectedChanged(int index)
{
    // A pick on the image or in the record table selects the same mark in both.
    pShowDataManageWidget->setSelectedRockDesc(index);
    pShowInfoManageWidget->setSelectedRockDesc(index);
}

// First of the read-outs that go sideways from the stack to the pane; this one and the two below
// end there and are not passed up to the owner.
void ShowDataWidget::onSectionDepthRangeChanged(double start, double stop)
{
    pShowInfoManageWidget->setSectionDepthRange(start, stop);
}

void ShowDataWidget::onImageRealTimeInfoChanged(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel)
{
    pShowInfoManageWidget->setImageRealTimeInfo(scale, fDepth, angle, pixel_h, pixel);
}

void ShowDataWidget::onImageRealTimeInfoCleared()
{
    pShowInfoManageWidget->clearImageRealTimeInfo();
}

// Relays: each re-emits its child's signal unchanged.
void ShowDataWidget::onStartDepthDiffChanged(float diff)
{
    emit startDepthDiffChanged(diff);
}

// Nothing is stored here: the pane's request goes up, and the owner has to hand the changed list
// back through setRockDescInfoList or followRockDescInfoList for the children to show it.
void ShowDataWidget::onAddRockDescToDatabase(RockDescInfo info)
{
    emit addRockDescToDatabase(info);
}

// The index is a place in the list last handed down, not a record id, so it has to be read against
// that same list.
void ShowDataWidget::onDelRockDescToDatabase(int index)
{
    emit delRockDescToDatabase(index);
}

void ShowDataWidget::onExportRockDescToExcel()
{
    emit exportRockDescToExcel();
}

void ShowDataWidget::onRockDescEditTrigged(int index)
{
    emit rockDescEditTrigged(index);
}

// A deletion asked for on the stack has its own signal, apart from the pane's
// delRockDescToDatabase, so the owner can tell the two sources apart.
void ShowDataWidget::onDelRockDescFromIdx(int index)
{
    emit delRockDescFromIdx(index);
}

void ShowDataWidget::onMenuFileAddTriggered()
{
    emit menuFileAddTriggered();
}

void ShowDataWidget::onMenuFileDelTriggered()
{
    emit menuFileDelTriggered();
}

void ShowDataWidget::onMenuFileDirOpenTriggered()
{
    emit menuFileDirOpenTriggered();
}

void ShowDataWidget::onMenuInfoProjectTriggered()
{
    emit menuInfoProjectTriggered();
}

void ShowDataWidget::onMenuInfoRockDescTriggered()
{
    emit menuInfoRockDescTriggered();
}

void ShowDataWidget::onMenuInfoDiameterTriggered()
{
    emit menuInfoDiameterTriggered();
}

void ShowDataWidget::onMenuViewRockInfoTriggered()
{
    emit menuViewRockInfoTriggered();
}

void ShowDataWidget::onMenuViewVZoomAddTriggered()
{
    emit menuViewVZoomAddTriggered();
}

void ShowDataWidget::onMenuViewVZoomSubTriggered()
{
    emit menuViewVZoomSubTriggered();
}

void ShowDataWidget::onMenuViewToolGapTriggered()
{
    emit menuViewToolGapTriggered();
}

void ShowDataWidget::onMenuToolRockCZTriggered()
{
    emit menuToolRockCZTriggered();
}

void ShowDataWidget::onMenuToolRectTriggered()
{
    emit menuToolRectTriggered();
}

void ShowDataWidget::onMenuToolPolygonTriggered()
{
    emit menuToolPolygonTriggered();
}

void ShowDataWidget::onMenuViewSectionTriggered()
{
    emit menuViewSectionTriggered();
}

void ShowDataWidget::onMenuViewJumpTriggered()
{
    emit menuViewJumpTriggered();
}

// From here on the gamma page's signals are relayed. They go up only; the pane is not told about
// them.
void ShowDataWidget::onGrImgStartDepthChanged(float depth)
{
    emit grImgStartDepthChanged(depth);
}

void ShowDataWidget::onGrMapPolygonFinished(GrRockDescInfo info)
{
    emit grMapPolygonFinished(info);
}

void ShowDataWidget::onGrMapPolygonCancel()
{
    emit grMapPolygonCancel();
}

// Unlike onRockDescSelectedChanged, this sets nothing in the children; the choice is only reported
// to the owner.
void ShowDataWidget::onGrRockDescSelectedChanged(int index)
{
    emit grRockDescSelectedChanged(index);
}

void ShowDataWidget::onGrDelRockDescFromIdx(int index)
{
    emit grDelRockDescFromIdx(index);
}

void ShowDataWidget::onGrWaveScaleChanged()
{
    emit grWaveScaleChanged();
}

void ShowDataWidget::onGrWaveSmooth()
{
    emit grWaveSmooth();
}

void ShowDataWidget::onGrMenuViewSectionTriggered()
{
    emit grMenuViewSectionTriggered();
}

void ShowDataWidget::onGrExportToTxt()
{
    emit grExportToTxt();
}

// Kept apart from startDepthDiffChanged, so the owner knows whether the image or the gamma page
// asked for the move.
void ShowDataWidget::onGrStartDepthDiffChanged(float diff)
{
    emit grStartDepthDiffChanged(diff);
}

// Only the record's index goes up. Scrolling there needs the current start and a target depth,
// which the owner can pass back down through jumpToDepth.
void ShowDataWidget::onRockDescJump(int index)
{
    emit rockDescJump(index);
}

void ShowDataWidget::onExportPolarRoseImage()
{
    emit exportPolarRoseImage();
}

// The pane's colour setting is not applied to the stack here; the signal carries no value and only
// tells the owner that it changed.
void ShowDataWidget::onImageColorBoostChanged()
{
    emit imageColorBoostChanged();
}
