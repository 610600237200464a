/*
 * Stacks an image information panel above a panel of rock description records and presents the two
 * as one widget. Calls from the owner go down to the panel concerned, or to both where they need
 * the same data, and the panels' signals are emitted again from here, so outside code need not
 * know either panel. The widget keeps no record, range or selection of its own; that state is left
 * to the panels. The panels are created in the constructor, so the forwarding methods can use
 * their pointers without a null check.
 */
#include "mainwindow/showinfomanagewidget.h"

#include <QVBoxLayout>

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "imageview/imageplanarinfowidget.h"
#include "rockdesc/rockczinfowidget.h"

ShowInfoManageWidget::ShowInfoManageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowInfoManageWidget"));
    // The order matters: connectSignals() uses the panel pointers that setupUi() fills in.
    setupUi();
    connectSignals();
}

// Nothing to delete by hand: the layout and both panels have this widget as parent, so Qt destroys
// them with it.
ShowInfoManageWidget::~ShowInfoManageWidget() = default;

void ShowInfoManageWidget::setupUi()
{
    pVBoxLayout = new QVBoxLayout(this);
    pVBoxLayout->setObjectName(QStringLiteral("pVBoxLayout"));
    pVBoxLayout->setSpacing(6);
    pVBoxLayout->setContentsMargins(0, 0, 0, 0);

    pImagePlanarInfoWidget = new ImagePlanarInfoWidget(this);
    pImagePlanarInfoWidget->setObjectName(QStringLiteral("pImagePlanarInfoWidget"));
    pImagePlanarInfoWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    pRockCZInfoWidget = new RockCZInfoWidget(this);
    pRockCZInfoWidget->setObjectName(QStringLiteral("pRockCZInfoWidget"));
    pRockCZInfoWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // The information panel keeps its preferred height; the record panel takes the rest.
    pVBoxLayout->addWidget(pImagePlanarInfoWidget, 0);
    pVBoxLayout->addWidget(pRockCZInfoWidget, 1);
}

// Runs once, from the constructor; a second run would double each connection and deliver each
// signal twice. The SIGNAL and SLOT texts are matched at run time, so a renamed signal or changed
// parameter type still compiles and shows up only as a failed connection with a warning.
void ShowInfoManageWidget::connectSignals()
{
    connect(pImagePlanarInfoWidget, SIGNAL(imageColorBoostChanged()), this, SLOT(onImageColorBoostChanged()));
    connect(pRockCZInfoWidget, SIGNAL(addRockDescToDatabase(RockDescInfo)), this,
            SLOT(onAddRockDescToDatabase(RockDescInfo)));
    connect(pRockCZInfoWidget, SIGNAL(delRockDescToDatabase(int)), this, SLOT(onDelRockDescToDatabase(int)));
    // Connected signal to signal, with no slot between; the unstored measurement signal below is
    // passed on the same way.
    connect(pRockCZInfoWidget, SIGNAL(deleteAllAsked()), this, SIGNAL(deleteAllAsked()));
    connect(pRockCZInfoWidget, SIGNAL(exportRockDescToExcel()), this, SLOT(onExportRockDescToExcel()));
    connect(pRockCZInfoWidget, SIGNAL(rockDescSelectedChanged(int)), this, SLOT(onRockDescSelectedChanged(int)));
    connect(pRockCZInfoWidget, SIGNAL(rockDescJump(int)), this, SLOT(onRockDescJump(int)));
    connect(pRockCZInfoWidget, SIGNAL(unstoredMeasurementChanged(bool, RockDescInfo)), this,
            SIGNAL(unstoredMeasurementChanged(bool, RockDescInfo)));
}

void ShowInfoManageWidget::setSectionDepthRange(double start, double stop)
{
    pImagePlanarInfoWidget->setSectionDepthRange(start, stop);
}

void ShowInfoManageWidget::setImageRealTimeInfo(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel)
{
    pImagePlanarInfoWidget->setImageRealTimeInfo(scale, fDepth, angle, pixel_h, pixel);
}

void ShowInfoManageWidget::clearImageRealTimeInfo()
{
    pImagePlanarInfoWidget->clearRealTimeInfo();
}

void ShowInfoManageWidget::setFileDepthRange(double begin, double end)
{
    pRockCZInfoWidget->setFileDepthRange(begin, end);
}

// Both panels get the same range, so a change here must keep the two calls together.
void ShowInfoManageWidget::setPixelRange(int first, int last)
{
    pImagePlanarInfoWidget->setPixelRange(first, last);
    pRockCZInfoWidget->setPixelRange(first, last);
}

// Empties both panels; clearRockData() and clearImageInfo() each do one half of this.
void ShowInfoManageWidget::clearData()
{
    pRockCZInfoWidget->clearData();
    pImagePlanarInfoWidget->clearInfo();
}

void ShowInfoManageWidget::clearRockData()
{
    pRockCZInfoWidget->clearData();
}

void ShowInfoManageWidget::clearImageInfo()
{
    pImagePlanarInfoWidget->clearInfo();
}

// The result is the record panel's own answer, handed back unchanged for the caller to act on.
bool ShowInfoManageWidget::setMapPolygonResult(const QString &text, const RockDescInfo &info)
{
    return pRockCZInfoWidget->setMapPolygonInfo(text, info);
}

void ShowInfoManageWidget::dropMeasurement()
{
    pRockCZInfoWidget->dropMeasurement();
}

void ShowInfoManageWidget::setRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list)
{
    // A list of its own, holding the same records: removing entries from the caller's list later
    // does not change the panel's rows, while an edit of a record is seen by both.
    QList<QSharedPointer<RockDescInfo>> own;
    own.reserve(list.size());
    // Copying a shared pointer shares the record: with three records, removing one from the
    // caller's list leaves three here, and the removed one stays alive. An empty list goes through
    // as an empty list.
    for (const auto &info : list)
        own.append(info);
    pRockCZInfoWidget->setRockDescList(own);
}

void ShowInfoManageWidget::updateRockDescDepthTexts()
{
    pRockCZInfoWidget->updateDepthTexts();
}

void ShowInfoManageWidget::setFileHeader(QSharedPointer<FileHeader> header)
{
    pRockCZInfoWidget->setFileHeader(header);
    // A null header is accepted: the address of headerExt is taken only when there is a header,
    // and nullptr is passed otherwise. The address points into the header, which the shared
    // pointer keeps alive during the call.
    pImagePlanarInfoWidget->setAngleFromLowSide(
        MiscUtils::traceAnglesFromLowSide(header ? &header->headerExt : nullptr));
}

void ShowInfoManageWidget::setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    pRockCZInfoWidget->setTrackDataList(stations);
}

// Elevations are refreshed by having the record panel update its description texts; no new data is
// passed.
void ShowInfoManageWidget::updateElevationView()
{
    pRockCZInfoWidget->updateDescriptionTexts();
}

void ShowInfoManageWidget::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    pRockCZInfoWidget->setRockDescTempList(list);
}

void ShowInfoManageWidget::setToolType(int tool)
{
    pRockCZInfoWidget->setToolType(tool);
}

void ShowInfoManageWidget::setSelectedRockDesc(int index)
{
    pRockCZInfoWidget->setSelectedRockDesc(index);
}

int ShowInfoManageWidget::selectedRockDescId() const
{
    return pRockCZInfoWidget->selectedRockDescId();
}

void ShowInfoManageWidget::clearRockDescText()
{
    pRockCZInfoWidget->clearRockDescText();
}

void ShowInfoManageWidget::appendRockDescText(const QString &text)
{
    pRockCZInfoWidget->appendRockDescText(text);
}

void ShowInfoManageWidget::prependRockDescText(const QString &text)
{
    pRockCZInfoWidget->prependRockDescText(text);
}

void ShowInfoManageWidget::onImageColorBoostChanged()
{
    emit imageColorBoostChanged();
}

// The record travels by value, so receivers get a copy and not the shared pointer held in the
// list.
void ShowInfoManageWidget::onAddRockDescToDatabase(RockDescInfo info)
{
    emit addRockDescToDatabase(info);
}

void ShowInfoManageWidget::onDelRockDescToDatabase(int index)
{
    emit delRockDescToDatabase(index);
}

void ShowInfoManageWidget::onExportRockDescToExcel()
{
    emit exportRockDescToExcel();
}

void ShowInfoManageWidget::onRockDescSelectedChanged(int index)
{
    emit rockDescSelectedChanged(index);
}

void ShowInfoManageWidget::onRockDescJump(int index)
{
    emit rockDescJump(index);
}
