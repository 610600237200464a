// The main window's pages and view switching: the view types, the measuring tools, the section
// length, depth jumps and zoom, and the image window that the unrolled-image page shows.
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScopedPointer>

#include <algorithm>
#include <cmath>
#include <memory>

#include <cstring>

#include "app/progressdialog.h"
#include "app/systemconfig.h"
#include "app/tracemessage.h"
#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/datafileloader.h"
#include "mainwindow/imagewindowrules.h"
#include "mainwindow/sectionsetupdlg.h"
#include "mainwindow/seekdepthsetupdlg.h"
#include "mainwindow/showdatawidget.h"
#include "numeric/miscutils_numeric.h"
#include "print/printeroperation.h"

namespace
{

// Start depth of the file in m, kept in the extension block at +2656 (a 64-bit real).
double extStartDepth(const FileHeader &header)
{
    double value = 0.0;
    std::memcpy(&value, reinterpret_cast<const char *>(&header.headerExt) + 2656, sizeof value);
    return value;
}

// Values typed into dialogs count as unchanged when 1 + new and 1 + old are equal in the fuzzy sense.
bool sameDepth(float a, float b)
{
    return qFuzzyCompare(1.0 + double(a), 1.0 + double(b));
}

// The depth of the survey's row nearest a typed depth, from the rows within a step of it; the depth itself when
// none lies there or the project cannot be read.
float nearestRowDepth(DataBaseOperation *db, float step, float depth)
{
    if (!db)
        return depth;
    const double reach = std::max(0.01, std::isfinite(step) ? double(step) : 0.0);
    int first = 0, last = 0;
    QVector<float> depths;
    QVector<QVector3D> angles;
    if (!db->getPixelWindow(double(depth) - reach, double(depth) + reach, first, last, depths, angles))
        return depth;
    return ImageWindowRules::nearestRowDepth(depths, depth);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// View types and measuring tools

void MainWindow::updateDataFaceType(short type)
{
    qDebug("updateDataFaceType: dataFaceType, faceIndex ... %d, %d", int(m_dataFaceType), int(type));
    if (type == m_dataFaceType)
        return;
    // A page shown shows the marks as the project holds them now.
    if (type > 0)
        followOpenHoleMarks();
    if ((m_dataFaceType == 1 || m_dataFaceType == 7) && pShowDataWidget)
        pShowDataWidget->closePlaybackWidget();
    if (pShowDataWidget)
        pShowDataWidget->setDataFaceType(type);
    m_dataFaceType = type;

    for (QAction *action : {actionFileExportToExcel, actionFileExportToWord, actionFilePrintSetup,
                            actionFilePrintPreview, actionFilePrint})
        action->setEnabled(false);
    QAction *const views[] = {activeViewImage, activeViewCylinder, activeViewRockInfo,
                              activeViewTrack, activeViewVideo,    activeViewDensity,
                              activeViewGap,   activeViewGapAna,   activeViewGrCurve};
    QAction *const marking[] = {activeToolHLine, activeToolGap,     activeToolRockCZ, activeToolFittingCZ,
                                activeToolRect,  activeToolPolygon, activeToolGrMark};
    for (QAction *action : views)
        action->setChecked(false);
    for (QAction *action : marking)
        action->setChecked(false);
    if (type < 0 || type > 7)
        return;

    auto enable = [](std::initializer_list<QAction *> actions, bool on) {
        for (QAction *action : actions)
            action->setEnabled(on);
    };
    const bool image = type == 1;
    const bool gamma = type == 7;
    const bool fractures = type == 5 || type == 6;

    enable({actionFilePrintSetup, actionFilePrintPreview, actionFilePrint, actionFileExportToWord}, image || gamma);
    actionFileExportToExcel->setEnabled(type == 2);
    if (type == 0) {
        enable({actionFileExportToImage, actionFileSave, actionInfoProject, actionInfoRockDesc, actionInfoDiameter,
                actionTrackInfoSetup, activeViewImage, activeViewTrack, activeViewVideo, activeViewDensity,
                activeViewGap, activeViewGapAna, activeViewGrCurve},
               false);
    }
    activeViewCylinder->setEnabled(image || gamma);
    activeViewRockInfo->setEnabled(image);
    enable({actionViewVZoomAdd, actionViewVZoomSub}, image);
    actionViewSectionLen->setEnabled(image || gamma);
    actionViewJump->setEnabled(image);
    enable({activeToolHLine, activeToolGap, activeToolRockCZ, activeToolFittingCZ, activeToolRect, activeToolPolygon},
           image);
    activeToolCustomRock->setEnabled(fractures);
    enable({activeToolOldRockExcel, activeToolCurrRockExcel, activeToolOldRockDb, activeToolNewRockDb,
            activeToolAngleRepair},
           image || fractures);
    activeToolGrMark->setEnabled(gamma);

    switch (type) {
    case 1:
        activeViewImage->setChecked(true);
        activeViewCylinder->setChecked(true);
        break;
    case 2:
        activeViewTrack->setChecked(true);
        break;
    case 3:
        activeViewVideo->setChecked(true);
        break;
    case 4:
        activeViewDensity->setChecked(true);
        break;
    case 5:
        activeViewGap->setChecked(true);
        break;
    case 6:
        activeViewGapAna->setChecked(true);
        break;
    case 7:
        activeViewGrCurve->setChecked(true);
        activeViewCylinder->setChecked(true);
        break;
    default:
        break;
    }
}

void MainWindow::setMeasureTool(int tool)
{
    QAction *const tools[] = {activeToolGap,     activeToolRockCZ, activeToolRect,
                              activeToolPolygon, activeToolHLine,  activeToolFittingCZ};
    if (tool >= 1 && tool <= 6) {
        for (int i = 0; i < 6; ++i) {
            if (i != tool - 1)
                tools[i]->setChecked(false);
        }
    }
    if (pShowDataWidget)
        pShowDataWidget->setToolType(tool);
}

void MainWindow::showViewType(short type, QAction *action)
{
    // A click on the current view's action unticks it and changes nothing else; tick it again.
    updateDataFaceType(type);
    if (m_dataFaceType == type)
        action->setChecked(true);
}

void MainWindow::on_activeViewImage_triggered()
{
    showWindowOfLength(m_pFileHeader->lynxHeader.section_length, m_pFileHeader->lynxHeader.section_step);
    if (pShowDataWidget) {
        pShowDataWidget->cylinderFaceTriggered(true);
        pShowDataWidget->setRockInfoVisible(false);
    }
    updateDataFaceType(1);
    if (m_dataFaceType == 1)
        activeViewImage->setChecked(true);
}

void MainWindow::on_activeViewCylinder_triggered()
{
    if (m_dataFaceType != 1)
        return;
    if (pShowDataWidget)
        pShowDataWidget->cylinderFaceTriggered(activeViewCylinder->isChecked());
}

void MainWindow::on_activeViewRockInfo_triggered()
{
    if (m_dataFaceType != 1)
        return;
    if (pShowDataWidget)
        pShowDataWidget->setRockInfoVisible(activeViewRockInfo->isChecked());
}

void MainWindow::on_activeViewTrack_triggered()
{
    showViewType(2, activeViewTrack);
}

void MainWindow::on_activeViewVideo_triggered()
{
    showViewType(3, activeViewVideo);
}

void MainWindow::on_activeViewGrCurve_triggered()
{
    updateDataFaceType(7);
    if (m_dataFaceType != 7)
        return;
    activeViewGrCurve->setChecked(true);
    // The strip beside the curves shows the gamma window, which stays where it is.
    loadGrStrip();
}

void MainWindow::on_activeViewDensity_triggered()
{
    showViewType(4, activeViewDensity);
}

void MainWindow::on_activeViewGap_triggered()
{
    qDebug("pPrinterOperation->isCustomRockMode() ... %d",
           int(pPrinterOperation && pPrinterOperation->isCustomRockMode()));
    if (pShowDataWidget && pShowDataWidget->isCustomRockMode()) {
        qDebug("如果之前是自定义数据模式，则在切换界面之前，恢复到正常模式。");
        onCustomRockExportOk();
    }
    showViewType(5, activeViewGap);
}

void MainWindow::on_activeViewGapAna_triggered()
{
    showViewType(6, activeViewGapAna);
}

void MainWindow::on_actionViewVZoomAdd_triggered()
{
    const int level = m_nZoomLevel;
    m_nZoomLevel = ImageWindowRules::zoomedIn(m_nZoomLevel, m_nZoomMax);
    if (!applyZoomLevel()) {
        m_nZoomLevel = level;
        return;
    }
    if (m_nZoomLevel >= m_nZoomMax)
        actionViewVZoomAdd->setEnabled(false);
    actionViewVZoomSub->setEnabled(true);
}

void MainWindow::on_actionViewVZoomSub_triggered()
{
    const int level = m_nZoomLevel;
    m_nZoomLevel = ImageWindowRules::zoomedOut(m_nZoomLevel, m_nZoomMin);
    if (!applyZoomLevel()) {
        m_nZoomLevel = level;
        return;
    }
    if (m_nZoomLevel <= m_nZoomMin)
        actionViewVZoomSub->setEnabled(false);
    actionViewVZoomAdd->setEnabled(true);
}

void MainWindow::on_actionViewSectionLen_triggered()
{
    if (!pSectionSetupDlg || pSectionSetupDlg->isVisible())
        return;
    FileHeader &header = *m_pFileHeader;
    const float oldLength = header.lynxHeader.section_length;
    // The rows' depths where they begin elsewhere than the header's start.
    const bool headerRange = rowsBeginAtHeaderStart();
    const float shownStart = headerRange ? float(header.headerExt.dStartDepth) : float(m_surveyRange.start);
    const float shownStop = headerRange ? float(ImageWindowRules::headerStopDepth(header)) : float(m_surveyRange.stop);
    pSectionSetupDlg->setParams(shownStart, shownStop, oldLength);
    if (pSectionSetupDlg->exec() != QDialog::Accepted)
        return;
    const float newLength = pSectionSetupDlg->getSectionLen();
    if (ImageWindowRules::isUnchanged(newLength, oldLength))
        return;
    // A length of 0, below 0, not a number or beyond the file would break the next reload: refuse it.
    const double fileLength =
        headerRange ? ImageWindowRules::headerDepthLength(header) : m_surveyRange.stop - m_surveyRange.start;
    if (!ImageWindowRules::isAcceptableLength(newLength, fileLength)) {
        qWarning("显示段长无效，保持原值 ... %f, %f, %f", double(oldLength), double(newLength), fileLength);
        QMessageBox::warning(this, tr("提示"), ImageWindowRules::refusalText(fileLength, oldLength), QMessageBox::Ok);
        return;
    }
    qDebug("显示段长改变 ... %f, %f", double(oldLength), double(newLength));
    if (m_dataFaceType != 7) {
        showWindowOfLength(newLength, ImageWindowRules::stepForLength(newLength));
        return;
    }
    header.lynxHeader.section_length = newLength;
    header.lynxHeader.section_step = ImageWindowRules::stepForLength(newLength);
    if (pShowDataWidget)
        pShowDataWidget->setFileHeader(m_pFileHeader);
    m_fImageStartDepth = m_fFileStartDepth;
    if (m_dataFaceType == 7)
        onGrImgStartDepthChanged(m_fGrImageStartDepth);
    else
        onStartDepthDiffChanged(0.0f);
}

void MainWindow::on_actionViewJump_triggered()
{
    if (!pSeekDepthSetupDlg || pSeekDepthSetupDlg->isVisible())
        return;
    if (surveyGoneSaid())
        return;
    const FileHeader *header = m_pFileHeader.data();
    const double pulseStep = MiscUtils::getQsiFilePulseStep(header);
    const int lastCount = header->lynxHeader.total_pulses;
    const int beginCm = MiscUtils::getQsiFileBeginDepth(header);
    float startDepth = float(extStartDepth(*header));
    float endDepth = float(beginCm / 100.0 + lastCount * pulseStep / 1000.0);
    // A survey whose rows begin below its header's start offers the depths its rows hold.
    if (!rowsBeginAtHeaderStart()) {
        startDepth = float(m_surveyRange.start);
        endDepth = float(m_surveyRange.stop);
    }

    pSeekDepthSetupDlg->setParams(startDepth, endDepth, m_fImageStartDepth);
    // Against the range as the dialog shows it, to the centimetre: a depth beyond it has no place to go to, and the
    // view would stay without a word. It is said, and the dialog comes back with the depth typed.
    const QString shownStart = MiscUtils::depthText(double(startDepth)),
                  shownEnd = MiscUtils::depthText(double(endDepth));
    float target = 0.0f;
    for (;;) {
        if (pSeekDepthSetupDlg->exec() != QDialog::Accepted)
            return;
        target = pSeekDepthSetupDlg->getSeekDepth();
        if (target >= shownStart.toFloat() - 0.005f && target <= shownEnd.toFloat() + 0.005f)
            break;
        qWarning("定位深度超出文件深度范围 ... %f, %s, %s", double(target), qPrintable(shownStart),
                 qPrintable(shownEnd));
        QMessageBox::warning(this, tr("提示"),
                             tr("定位深度 %1 m 超出本文件的深度范围 %2 ~ %3 m，请输入此范围内的深度。")
                                 .arg(MiscUtils::depthText(double(target)), shownStart, shownEnd),
                             QMessageBox::Ok);
    }
    // The window starts on the row nearest the depth typed.
    target = nearestRowDepth(pDataBaseOperation, m_pFileHeader->lynxHeader.section_step, target);
    if (sameDepth(target, m_fImageStartDepth))
        return;
    qDebug("定位深度改变 ... %f, %f", double(m_fImageStartDepth), double(target));
    if (pShowDataWidget)
        pShowDataWidget->jumpToDepth(m_fImageStartDepth, target);
}

void MainWindow::on_activeToolHLine_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolHLine->isChecked() ? 5 : 0);
}

void MainWindow::on_activeToolGap_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolGap->isChecked() ? 1 : 0);
}

void MainWindow::on_activeToolRockCZ_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolRockCZ->isChecked() ? 2 : 0);
}

void MainWindow::on_activeToolFittingCZ_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolFittingCZ->isChecked() ? 6 : 0);
}

void MainWindow::on_activeToolRect_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolRect->isChecked() ? 3 : 0);
}

void MainWindow::on_activeToolPolygon_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolPolygon->isChecked() ? 4 : 0);
}

void MainWindow::on_activeToolGrMark_triggered()
{
    if (m_dataFaceType == 7 && pShowDataWidget)
        pShowDataWidget->setGrMarkEnabled(activeToolGrMark->isChecked());
}

// ---------------------------------------------------------------------------------------------------------------
// Image window

void MainWindow::onStartDepthDiffChanged(float diff)
{
    if (loadImageWindow(m_fImageStartDepth + diff, &m_fImageStartDepth, diff, "onStartDepthDiffChanged") == -2 &&
        diff != 0.0f && pShowDataWidget)
        pShowDataWidget->takeBackScroll();
}

bool MainWindow::showWindowOfLength(float length, float step)
{
    // The views share the record, so the sections are cut with the new step; the scroll bar takes the new length
    // (and goes to the top) only once the window is read, so that a cancelled read leaves bar, start and rows.
    FileHeader &header = *m_pFileHeader;
    const float oldLength = header.lynxHeader.section_length;
    const float oldStep = header.lynxHeader.section_step;
    header.lynxHeader.section_length = length;
    header.lynxHeader.section_step = step;
    if (loadImageWindow(m_fFileStartDepth, nullptr, 0.0f, "showWindowOfLength") == -2) {
        header.lynxHeader.section_length = oldLength;
        header.lynxHeader.section_step = oldStep;
        return false;
    }
    m_fImageStartDepth = m_fFileStartDepth;
    if (pShowDataWidget)
        pShowDataWidget->setFileHeader(m_pFileHeader);
    return true;
}

void MainWindow::onImageColorBoostChanged()
{
    if (m_imageRowBackupList.isEmpty())
        return;
    // Always from the rows as read, never on top of an earlier contrast; without a contrast the rows as read are
    // shown themselves rather than copied once more.
    const int contrast = SystemConfig::getImageContrast();
    if (contrast == 0) {
        m_imageRowList = m_imageRowBackupList;
    } else {
        restoreImageRows();
        MiscUtils::adjustContrast(m_imageRowList, contrast);
    }
    if (pShowDataWidget)
        pShowDataWidget->setImageData(m_imageRowList);
}

void MainWindow::onRockDescJump(int index)
{
    if (index < 0 || index >= m_rockDescList.size() || surveyGoneSaid())
        return;
    const RockDescInfo &mark = *m_rockDescList.at(index);
    const float top = float(qMin(mark.start_depth, mark.stop_depth));
    const float bottom = float(qMax(mark.start_depth, mark.stop_depth));
    const float windowLength = m_pFileHeader->lynxHeader.section_length;
    // Centre the mark in the window so that all of it shows when it fits (the window starts on a whole step at
    // or above the requested depth); a mark longer than the window shows from its top. The page keeps the
    // window inside the file.
    float target = top;
    if (bottom - top < windowLength)
        target = 0.5f * (top + bottom) - 0.5f * windowLength;
    if (target < m_fFileStartDepth)
        target = m_fFileStartDepth;
    if (pShowDataWidget)
        pShowDataWidget->jumpToDepth(m_fImageStartDepth, target);
}

// ---------------------------------------------------------------------------------------------------------------
// Image window: helpers

int MainWindow::loadImageWindow(float start, float *startToMove, float diff, const char *who, float length)
{
    // The window shown stays until the next one is read: a cancelled read leaves it as it was. The rows as read
    // stay with the window last read whatever follows.
    const auto clearWindow = [this]() {
        m_imageRowList.clear();
        if (pShowDataWidget)
            pShowDataWidget->clearImageData();
    };
    if (!pDataBaseOperation) {
        clearWindow();
        return -1;
    }

    if (!m_pWindowFile)
        m_pWindowFile = new FileOperation(this);
    FileOperation &file = *m_pWindowFile;
    if (!file.isOpenForReading(m_strDataFilePath, FileOperation::KindImage)) {
        QScopedPointer<FileHeader> scratch(new FileHeader());
        file.openFile(m_strDataFilePath, FileOperation::ModeRead, FileOperation::KindImage, scratch.data());
    }

    const float stop = start + (length > 0.0f ? length : m_pFileHeader->lynxHeader.section_length);
    int firstRow = 0;
    int lastRow = 0;
    QVector<float> depths;
    QVector<QVector3D> angles;
    if (!pDataBaseOperation->getPixelWindow(start, stop, firstRow, lastRow, depths, angles)) {
        qWarning("%s: 读取深度窗口失败 ... %s, %f", who, qUtf8Printable(m_strDataFilePath), double(start));
        clearWindow();
        // A hole that another program removed from the project is said and closed, not shown blank.
        openHoleGoneAfterFailure();
        return -1;
    }
    if (firstRow == 0 && lastRow == 0) {
        qCDebug(lcWindow, "没有图像数据!");
        clearWindow();
        // A scroll into a stretch without rows still moves the window.
        if (startToMove)
            *startToMove += diff;
        return 0;
    }

    // A long window (reduced as it is read) can take seconds on a slow disk: once it has taken a moment, a box
    // shows how far it has come and lets the user stop it. The box is modal, so nothing else starts meanwhile.
    std::unique_ptr<ProgressDialog> box;
    bool cancelled = false;
    QElapsedTimer clock;
    clock.start();
    DataFileLoader::Progress progress;
    if (qint64(lastRow) - firstRow + 1 > DataFileLoader::kMaxWindowRows) {
        progress = [&](qint64 done, qint64 total) {
            if (!box && clock.elapsed() >= m_nLongReadDialogDelayMs) {
                box.reset(new ProgressDialog(this));
                box->setObjectName(QStringLiteral("windowReadProgress"));
                box->setTitle(tr("读取图像"));
                box->setPromptText(tr("正在读取显示段的图像数据 ... "));
                box->setCancelVisible(true);
                box->setWindowModality(Qt::ApplicationModal);
                connect(box.get(), &ProgressDialog::cancelClicked, box.get(), [&cancelled]() { cancelled = true; });
                box->show();
            }
            if (box) {
                box->setProgress(total > 0 ? int(done * 100 / total) : 0);
                QCoreApplication::processEvents();
            }
            return !cancelled;
        };
    }
    QList<QSharedPointer<ImageRowInfo>> rows;
    const DataFileLoader::Status status =
        DataFileLoader::readImageRows(file, *m_pFileHeader, firstRow, lastRow, depths, angles, rows, progress);
    box.reset();
    if (status == DataFileLoader::Cancelled) {
        qDebug("%s: 读取图像数据已取消 ... %d, %d", who, firstRow, lastRow);
        return -2;
    }
    if (status != DataFileLoader::Loaded || rows.isEmpty()) {
        qWarning("%s: 读取图像数据失败 ... %s, %d, %d, %d", who, qUtf8Printable(m_strDataFilePath), firstRow, lastRow,
                 int(rows.size()));
        clearWindow();
        // A survey moved or renamed under the open window is said, with the path repair offered, not shown blank.
        openSurveyGoneAfterFailure();
        return -1;
    }

    m_imageRowList = rows;
    rows.clear();
    backupImageRows();
    MiscUtils::adjustContrast(m_imageRowList, SystemConfig::getImageContrast());
    if (startToMove)
        *startToMove += diff;
    if (pShowDataWidget) {
        pShowDataWidget->setPixelRange(firstRow, lastRow);
        pShowDataWidget->setImageData(m_imageRowList);
    }
    const int rowCount = m_imageRowList.size();
    const int pointCount = m_trackPoints.size();
    qCDebug(lcWindow, "%s: 读取文件成功，数据个数为 ... (%d, %fMB), (%d, %fMB)", who, rowCount,
            rowCount * (2.0 * m_pFileHeader->lynxHeader.width + 8) / 1048576.0, pointCount,
            pointCount * 40.0 / 1048576.0);
    return 1;
}

void MainWindow::restoreImageRows()
{
    m_imageRowList.clear();
    for (const QSharedPointer<ImageRowInfo> &row : qAsConst(m_imageRowBackupList))
        m_imageRowList.append(QSharedPointer<ImageRowInfo>(new ImageRowInfo(*row)));
}

bool MainWindow::applyZoomLevel()
{
    const ImageWindowRules::Window window = ImageWindowRules::zoomWindow(m_nZoomLevel);
    return showWindowOfLength(window.length, window.step);
}
