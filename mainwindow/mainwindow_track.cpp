// The main window's trajectory operations: computing the measured and design trajectory of the open
// file, building the page's series, and the trajectory parameter command with its angle edits.
#include "mainwindow/mainwindow.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cstring>

#include "datafiles/miscutils.h"
#include "mainwindow/showdatawidget.h"
#include "trajectory/trackcalculator.h"
#include "trajectory/trackdesignstore.h"
#include "trajectory/trackfilewriter.h"
#include "trajectory/trackparamssetupdlg.h"

void MainWindow::calTrackMeasureData()
{
    double finalDeviation = 0.0;
    if (TrackCalculator::computeMeasured(m_trackPoints, TrackDesign::fromHeader(*m_pFileHeader), &finalDeviation))
        m_pFileHeader->dFinalDeviation = finalDeviation;
}

void MainWindow::calTrackDesignData(bool refit)
{
    const FileHeader &h = *m_pFileHeader;
    const double length = h.lynxHeader.total_pulses * MiscUtils::getQsiFilePulseStep(&h) / 1000.0;
    // The design runs to the survey's last row, which lies a logged length below the header's start: below the
    // first row only where the rows begin at that start.
    const bool headerRange = rowsBeginAtHeaderStart();
    const TrackCalculator::DesignData design = TrackCalculator::computeDesign(
        m_trackPoints, TrackDesign::fromHeader(h), headerRange ? double(m_fFileStartDepth) : m_surveyRange.stop,
        headerRange ? length : 0.0);
    m_designLineBegin = design.lineBegin;
    m_designLineEnd = design.lineEnd;
    QVector<QPointF> horizontal, westEast, southNorth;
    TrackCalculator::project(design.points, horizontal, westEast, southNorth);
    if (pShowDataWidget)
        pShowDataWidget->updateDesignData(m_designLineBegin, m_designLineEnd, horizontal, westEast, southNorth, refit);
}

void MainWindow::updateTrackData(bool recompute)
{
    m_measurePoints.clear();
    m_measureAngles.clear();
    m_measureDepths.clear();
    m_devLeftRight.clear();
    m_devUpDown.clear();
    m_segmentStarts.clear();
    m_geoTypes.clear();
    m_declinations.clear();
    // Whether the hole climbs is read from its stations here, once for every computation that asks it: the
    // attitudes, the rulers and the project information (an amendment of the pitch may have turned it).
    HoleDirection::record(*m_pFileHeader, m_trackPoints);
    if (pShowDataWidget)
        pShowDataWidget->clearTrackData();
    // Without stations (the parameter command can run with no file open) the page stays empty and the
    // status line keeps what it shows.
    if (m_trackPoints.isEmpty())
        return;
    // The hole's depth is where its last station lies (not the length logged from the start depth): the
    // parameter dialog, the workbook and the qsg file all give this one value.
    if (m_trackPoints.last())
        TrackFileWriter::setHoleDepth(m_pFileHeader->trackHeader, double(m_trackPoints.last()->fDepth));

    if (recompute)
        calTrackMeasureData();
    calTrackDesignData(false);

    m_segmentStarts.append(0);
    const TrackDesign design = TrackDesign::fromHeader(*m_pFileHeader);
    TrackCalculator::Series series =
        TrackCalculator::buildSeries(m_trackPoints, design, float(m_pFileHeader->lynxHeader.declination));
    m_measurePoints = series.points;
    m_measureAngles = series.angles;
    m_measureDepths = series.depths;
    m_devLeftRight = series.devLeftRight;
    m_devUpDown = series.devUpDown;
    m_geoTypes = series.geoTypes;
    m_declinations = series.declinations;

    QVector<QPointF> horizontal, westEast, southNorth;
    TrackCalculator::project(m_measurePoints, horizontal, westEast, southNorth);
    if (pShowDataWidget) {
        pShowDataWidget->setMeasurePointRange(0, m_trackPoints.size());
        pShowDataWidget->updateMeasureData(m_measurePoints, m_measureAngles, m_measureDepths, m_devLeftRight,
                                           m_devUpDown, m_segmentStarts, horizontal, westEast, southNorth, m_geoTypes,
                                           m_declinations);
    }
    onShowStatusWaveInfoMessage(TrackCalculator::finalDeviationText(*m_pFileHeader));
}

void MainWindow::on_actionTrackInfoSetup_triggered()
{
    if (!pTrackParamsSetupDlg || pTrackParamsSetupDlg->isVisible())
        return;
    // The dialog shows the parameters as the companion holds them now, another program's included.
    followCompanionFile(CompanionFile::fieldNames(CompanionFile::TrackFields));
    // The angles the stations are turned by now.
    const qint16 declination = m_pFileHeader->lynxHeader.declination;
    const double headingAmend = m_pFileHeader->trackHeader.dHeadingAmend;
    const double pitchAmend = m_pFileHeader->trackHeader.dPitchAmend;
    pTrackParamsSetupDlg->setDataFilePath(m_blFileOpened ? m_strDataFilePath : QString());
    pTrackParamsSetupDlg->updateWidgetFromData(&m_pFileHeader);
    if (pTrackParamsSetupDlg->exec() != QDialog::Accepted)
        return;
    if (pTrackParamsSetupDlg->updateDataFromWidget(&m_pFileHeader) == 0)
        return;
    // What was entered belongs to the file: it goes into its companion at once, so that the next open and
    // every export of the file find it. Only the trajectory part is written, onto the file as it is now: what
    // another program stored there meanwhile and was not edited here stays, and comes into the record.
    TrackFileHeader &track = m_pFileHeader->trackHeader;
    bool kept = true;
    const bool readOnly = m_blFileOpened && isProjectReadOnly();
    if (readOnly) {
        kept = false;
    } else if (m_blFileOpened) {
        TrackFileWriter::fillFileFields(track, m_pFileHeader->lynxHeader); // the declination may have changed
        CompanionFile::storeTrackInBlock(m_pFileHeader.data());
        const CompanionFile::Result saved =
            CompanionFile::save(m_strDataFilePath, *m_pFileHeader, m_companionBaseline, CompanionFile::TrackFields,
                                [this](const QVector<CompanionFile::Clash> &c) { return askCompanionClashes(c); });
        kept = saved.ok;
        sayCompanionCreated(saved);
    }
    applyKeptTrackAngles(declination, headingAmend, pitchAmend);
    updateTrackData(true);
    // An amendment turned the stations in place: the views draw their elevations afresh.
    if (m_blFileOpened && pShowDataWidget)
        pShowDataWidget->setTrackDataList(m_trackPoints);
    if (readOnly)
        QMessageBox::information(this, tr("提示"), readOnlyCompanionText(), QMessageBox::Ok);
    else if (!kept)
        QMessageBox::warning(this, tr("警告"),
                             tr("轨迹参数未能保存到伴随文件，本次修改只在文件关闭前有效：") +
                                 TrackDesignStore::companionPath(m_strDataFilePath));
}

void MainWindow::showTakenCompanionValues(const FileHeader &before)
{
    const FileHeader &h = *m_pFileHeader;
    const FileHeaderExt &was = before.headerExt;
    const FileHeaderExt &now = h.headerExt;
    if (std::memcmp(&before.trackHeader, &h.trackHeader, sizeof(TrackFileHeader)) != 0 ||
        before.lynxHeader.declination != h.lynxHeader.declination) {
        applyKeptTrackAngles(before.lynxHeader.declination, before.trackHeader.dHeadingAmend,
                             before.trackHeader.dPitchAmend);
        updateTrackData(true);
        if (pShowDataWidget)
            pShowDataWidget->setTrackDataList(m_trackPoints);
    }
    if (!pShowDataWidget)
        return;
    if (was.blElevationAxis != now.blElevationAxis)
        pShowDataWidget->setAbsElevation(now.blElevationAxis == 1);
    if (was.blElevationAxis != now.blElevationAxis || was.dMouthElevation != now.dMouthElevation)
        pShowDataWidget->updateElevationView(false);
    if (was.nHoleDiameter != now.nHoleDiameter || before.lynxHeader.bore_diameter != h.lynxHeader.bore_diameter ||
        std::memcmp(was.fSegDepth, now.fSegDepth, sizeof(was.fSegDepth)) != 0 ||
        std::memcmp(was.fSegDiameter, now.fSegDiameter, sizeof(was.fSegDiameter)) != 0)
        pShowDataWidget->updateHoleDiameter();
    if (m_blGrDataExist && (was.blGrSmooth != now.blGrSmooth || was.nGrScaleStep != now.nGrScaleStep ||
                            was.nTempScaleStep != now.nTempScaleStep))
        loadGrWindow(0.0f);
}

void MainWindow::followCompanionFile(const QStringList &names)
{
    if (!m_blFileOpened || m_strDataFilePath.isEmpty())
        return;
    const FileHeader before = *m_pFileHeader;
    if (!CompanionFile::follow(m_strDataFilePath, *m_pFileHeader, m_companionBaseline, names).isEmpty())
        showTakenCompanionValues(before);
}

bool MainWindow::askCompanionClashes(const QVector<CompanionFile::Clash> &clashes)
{
    QStringList lines;
    for (const CompanionFile::Clash &c : clashes)
        lines << tr("%1：对方的值 %2，您的值 %3").arg(c.label, c.theirs, c.ours);
    QMessageBox box(this);
    box.setWindowFlags(box.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("提示"));
    box.setText(tr("同时打开此钻孔的另一程序在您读取之后也修改了以下参数：\n") + lines.join(QLatin1Char('\n')) +
                tr("\n\n保存您的值，还是采用对方的值？"));
    QAbstractButton *ours = box.addButton(tr("保存我的值"), QMessageBox::YesRole);
    QAbstractButton *theirs = box.addButton(tr("采用对方的值"), QMessageBox::NoRole);
    box.setDefaultButton(qobject_cast<QPushButton *>(ours));
    box.setEscapeButton(ours);
    // A value line broken in two reads as two values: the box is made as wide as its longest line.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        int widest = 0;
        for (const QString &line : label->text().split(QLatin1Char('\n')))
            widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
        label->setMinimumWidth(qMin(widest + 8, 900));
    }
    box.exec();
    const bool take = box.clickedButton() == theirs;
    qDebug("qsx 保存: 参数冲突，%s ... %s", take ? "采用对方的值" : "保存本程序的值",
           qUtf8Printable(lines.join(QStringLiteral("; "))));
    return take;
}

void MainWindow::applyKeptTrackAngles(qint16 declination, double headingAmend, double pitchAmend)
{
    m_oldDeclination = {float(declination)};
    m_oldHeadingAmend = {headingAmend};
    m_oldPitchAmend = {pitchAmend};
    angleMagneticChanged();
    headingAmendChanged();
    pitchAmendChanged();
}

void MainWindow::angleMagneticChanged()
{
    const float oldValue = m_oldDeclination.value(0);
    const float newValue = float(m_pFileHeader->lynxHeader.declination);
    qDebug("angleMagneticChanged: oldMagnetic, newMagnetic ... %f, %f", double(oldValue), double(newValue));
    TrackCalculator::applyAngleChange(m_trackPoints, oldValue, newValue, TrackCalculator::Azimuth);
}

void MainWindow::headingAmendChanged()
{
    const float oldValue = float(m_oldHeadingAmend.value(0));
    const float newValue = float(m_pFileHeader->trackHeader.dHeadingAmend);
    qDebug("headingAmendChanged: oldAmend, newAmend ... %f, %f", double(oldValue), double(newValue));
    TrackCalculator::applyAngleChange(m_trackPoints, oldValue, newValue, TrackCalculator::Azimuth);
}

void MainWindow::pitchAmendChanged()
{
    const float oldValue = float(m_oldPitchAmend.value(0));
    const float newValue = float(m_pFileHeader->trackHeader.dPitchAmend);
    qDebug("pitchAmendChanged: oldAmend, newAmend ... %f, %f", double(oldValue), double(newValue));
    TrackCalculator::applyAngleChange(m_trackPoints, oldValue, newValue, TrackCalculator::Pitch);
}
