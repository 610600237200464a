// The main window's gamma log: the gamma window and its strip, gamma marks, smoothing, the gamma
// section length and the text export.
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QMessageBox>

#include <algorithm>

#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "filetools/fileprocess.h"
#include "mainwindow/datafileloader.h"
#include "mainwindow/imagewindowrules.h"
#include "mainwindow/markeditcopies.h"
#include "mainwindow/sectionsetupdlg.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "rockdesc/grrockdescselectdlg.h"

// ---------------------------------------------------------------------------------------------------------------
// Gamma log

void MainWindow::onGrImgStartDepthChanged(float depth)
{
    // The strip already shows the clicked depth beside the curves: it stays with the gamma window.
    Q_UNUSED(depth)
    loadGrStrip();
}

void MainWindow::loadGrStrip()
{
    m_fGrImageStartDepth = m_fGrStartDepth;
    loadImageWindow(m_fGrStartDepth, nullptr, 0.0f, "loadGrStrip", m_pFileHeader->headerExt.fGrWindowLen);
}

void MainWindow::onGrMapPolygonFinished(GrRockDescInfo info)
{
    // A drawn gamma mark is stored at once.
    clearGrRockDescDisplays();
    const bool stored = pDataBaseOperation && pDataBaseOperation->insertGrRockDescInfoRow(info);
    // Taken before the list is read again, which is a statement of its own.
    const QString cause = stored || !pDataBaseOperation ? QString() : pDataBaseOperation->lastErrorCause();
    reloadGrRockDescList();
    activeToolGrMark->setChecked(false);
    // A mark that was not stored must not vanish without a word; a hole gone from the project says so itself.
    if (pDataBaseOperation && !stored && !openHoleGoneAfterFailure())
        QMessageBox::warning(this, tr("提示"), tr("伽玛标记保存失败，数据库未作修改：\n%1").arg(cause),
                             QMessageBox::Ok);
}

void MainWindow::onGrMapPolygonCancel()
{
    activeToolGrMark->setChecked(false);
}

void MainWindow::onGrRockDescSelectedChanged(int index)
{
    if (m_grRockDescList.isEmpty() || index >= m_grRockDescList.size() || !pGrRockDescSelectDlg)
        return;
    if (refusedAsReadOnly(tr("编辑伽玛标记")))
        return;
    // The list as read now: only what the user changes against it is stored, whatever the list holds later.
    MarkEditCopies<GrRockDescInfo> marks(m_grRockDescList);
    pGrRockDescSelectDlg->setRockDescList(marks.copies());
    pGrRockDescSelectDlg->setCurrentIndex(index);
    // Every mark is written back in one transaction; a failed save shows the dialog again as the user left it,
    // so that nothing chosen is lost, with the rows another program changed meanwhile as they now stand: the next
    // save stores the user's choice over them.
    while (pGrRockDescSelectDlg->exec() == QDialog::Accepted && pDataBaseOperation) {
        QHash<int, QSharedPointer<GrRockDescInfo>> standing;
        if (writeGrRockDescCopies(marks.asRead(), marks.toStore(), &standing) || m_blRemovedHoleClosePending)
            break;
        marks.takeStanding(standing);
        pGrRockDescSelectDlg->setStandingRows(marks.standing());
    }
    pGrRockDescSelectDlg->clearRockDescList();
    refreshGrRockDescList();
}

void MainWindow::onGrDelRockDescFromIdx(int index)
{
    if (m_grRockDescList.isEmpty())
        return;
    bool deleted = true;
    int changed = 0;
    if (pDataBaseOperation) {
        // A mark goes only as it was read: one that another program changed meanwhile stays, and so does the rest.
        if (index >= 0 && index < m_grRockDescList.size()) {
            deleted = pDataBaseOperation->deleteGrRockDescInfoRows({m_grRockDescList.at(index)}, &changed);
        } else if (index == -1) {
            // All of them or, when one cannot go, none.
            deleted = pDataBaseOperation->deleteGrRockDescInfoRows(m_grRockDescList, &changed);
        }
    }
    const QString cause = deleted || !pDataBaseOperation ? QString() : pDataBaseOperation->lastErrorCause();
    refreshGrRockDescList();
    // A hole another program removed is said and closed instead.
    if (deleted || openHoleGoneAfterFailure())
        return;
    if (changed > 0)
        QMessageBox::warning(this, tr("提示"),
                             tr("伽玛标记删除失败，数据库未作修改！\n") + markWriteFailureReason(0, changed) +
                                 tr("\n记录已重新读取，请在最新的记录上重新操作。"),
                             QMessageBox::Ok);
    else
        QMessageBox::warning(this, tr("提示"), tr("伽玛标记删除失败，数据库未作修改：\n%1").arg(cause),
                             QMessageBox::Ok);
}

void MainWindow::onGrWaveScaleChanged()
{
    m_pFileHeader->blChanged = 1;
    actionFileSave->setEnabled(true);
}

void MainWindow::onGrWaveSmooth()
{
    // The smoothing flag belongs to the companion file.
    if (loadGrWindow(0.0f)) {
        m_pFileHeader->blChanged = 1;
        actionFileSave->setEnabled(true);
    }
}

void MainWindow::onGrMenuViewSectionTriggered()
{
    if (!pSectionSetupDlg || pSectionSetupDlg->isVisible() || !pDataBaseOperation)
        return;
    FileHeaderExt &ext = m_pFileHeader->headerExt;
    const float oldLength = ext.fGrWindowLen;
    int startMm = 0;
    int stopMm = 0;
    pDataBaseOperation->getGrDataDepthRange(startMm, stopMm);
    pSectionSetupDlg->setParams(startMm / 1000.0f, stopMm / 1000.0f, oldLength);
    if (pSectionSetupDlg->exec() != QDialog::Accepted)
        return;
    const float newLength = pSectionSetupDlg->getSectionLen();
    if (ImageWindowRules::isUnchanged(newLength, oldLength))
        return;
    const double gammaLength = (stopMm - startMm) / 1000.0;
    if (!ImageWindowRules::isAcceptableLength(newLength, gammaLength)) {
        qWarning("GR曲线显示段长无效，保持原值 ... %f, %f, %f", double(oldLength), double(newLength), gammaLength);
        QMessageBox::warning(this, tr("提示"), ImageWindowRules::refusalText(gammaLength, oldLength), QMessageBox::Ok);
        return;
    }
    qDebug("GR曲线显示段长改变 ... %f, %f", double(oldLength), double(newLength));
    ext.fGrWindowLen = newLength;
    ext.fGrDepthStep = ImageWindowRules::stepForLength(newLength, ImageWindowRules::kBaseGrWindowLength,
                                                       ImageWindowRules::kBaseGrDepthStep);
    if (pShowDataWidget)
        pShowDataWidget->setFileHeader(m_pFileHeader);
    // The curves and the strip start again at the top of the gamma log, which the scroll bar's top stands for.
    m_fGrImageStartDepth = m_fGrStartDepth = float(startMm / 1000.0);
    if (pShowDataWidget)
        pShowDataWidget->setGrDepthRange(startMm, stopMm);
    onGrStartDepthDiffChanged(0.0f);
}

void MainWindow::onGrExportToTxt()
{
    qDebug("导出gr数据至txt");
    // The open file's whole log, as the report's gamma page takes it: the window on screen is only a part of it.
    QList<QSharedPointer<GrDataInfo>> log;
    if (m_blGrDataExist)
        DataFileLoader::readGammaLog(pDataBaseOperation, *m_pFileHeader, log);
    if (log.isEmpty()) {
        QMessageBox::warning(nullptr, tr("警告"), tr("检测到伽玛数据为空，导出数据失败！"), QMessageBox::Ok);
        return;
    }
    if (pFileProcess)
        pFileProcess->showGrExportDialog(m_strDataFilePath, log);
}

void MainWindow::onGrStartDepthDiffChanged(float diff)
{
    loadGrWindow(diff);
}

// ---------------------------------------------------------------------------------------------------------------
// Gamma log: helpers

bool MainWindow::loadGrWindow(float diff)
{
    m_grDataList.clear();
    if (pShowDataWidget)
        pShowDataWidget->clearGrData();
    if (pPrinterOperation)
        pPrinterOperation->clearGrData();
    const FileHeaderExt &ext = m_pFileHeader->headerExt;
    const float start = m_fGrStartDepth + diff;
    if (!pDataBaseOperation || !pDataBaseOperation->getGrDataInfoList(m_grDataList, start, start + ext.fGrWindowLen)) {
        qDebug("读出数据失败，直接返回！");
        openHoleGoneAfterFailure();
        return false;
    }
    if (ext.blGrSmooth)
        MiscUtils::smoothGrData(m_grDataList, 5);
    m_fGrStartDepth += diff;
    if (pShowDataWidget)
        pShowDataWidget->setGrData(m_grDataList);
    if (pPrinterOperation)
        pPrinterOperation->setGrData(m_grDataList);
    if (m_dataFaceType == 7)
        loadGrStrip();
    return true;
}

void MainWindow::clearGrRockDescDisplays()
{
    if (m_grRockDescList.isEmpty())
        return;
    if (pShowDataWidget)
        pShowDataWidget->clearGrRockDescList();
    m_grRockDescList.clear();
}

void MainWindow::reloadGrRockDescList()
{
    m_grRockDescList.clear();
    if (pDataBaseOperation)
        pDataBaseOperation->getGrRockDescInfoList(m_grRockDescList);
    if (pShowDataWidget)
        pShowDataWidget->setGrRockDescList(m_grRockDescList);
    if (pPrinterOperation)
        pPrinterOperation->setGrRockDescList(m_grRockDescList);
}

void MainWindow::refreshGrRockDescList()
{
    clearGrRockDescDisplays();
    reloadGrRockDescList();
}

bool MainWindow::writeGrRockDescCopies(const QList<QSharedPointer<GrRockDescInfo>> &asRead,
                                       const QList<QSharedPointer<GrRockDescInfo>> &copies,
                                       QHash<int, QSharedPointer<GrRockDescInfo>> *standing)
{
    int missing = 0;
    int changed = 0;
    if (pDataBaseOperation->updateGrRockDescInfoRows(asRead, copies, &missing, &changed, standing))
        return true;
    // A hole another program removed is said and closed instead.
    if (openHoleGoneAfterFailure())
        return false;
    QMessageBox::warning(this, tr("提示"),
                         tr("伽玛标记保存失败，数据库未作任何修改！\n") + markWriteFailureReason(missing, changed) +
                             markConflictAdvice(missing, changed, standing != nullptr),
                         QMessageBox::Ok);
    return false;
}

void MainWindow::copyGrDataRange(QList<QSharedPointer<GrDataInfo>> &out, double start, double stop) const
{
    out.clear();
    if (m_grDataList.isEmpty())
        return;
    const int startMm = int(start * 1000.0);
    const int stopMm = int(stop * 1000.0);
    const int firstMm = int(m_grDataList.first()->depth * 1000.0);
    const int lastMm = int(m_grDataList.last()->depth * 1000.0);
    if (stopMm < firstMm || startMm > lastMm)
        return;
    const int from = std::max(startMm, firstMm);
    const int to = std::min(stopMm, lastMm);
    qDebug("start_pixel, stop_pixel ... %d, %d\r\n", from, to);
    for (int i = std::max(from, 0); i <= to && i < m_grDataList.size(); ++i)
        out.append(QSharedPointer<GrDataInfo>(new GrDataInfo(*m_grDataList.at(i))));
}
