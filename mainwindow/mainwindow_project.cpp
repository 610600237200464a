// The main window's project commands: opening and creating the project database, the companion file
// and data-file checks, the project, rock-description and hole-diameter information dialogs, and the hole
// list following the project as another program changes it.
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyleHints>
#include <QTimer>

#include <cstring>
#include <functional>
#include <tuple>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/transactionscope.h"
#include "datafiles/miscutils.h"
#include "trajectory/companionfile.h"
#include "datafiles/headerfieldaccess.h"
#include "mainwindow/filepathrepair.h"
#include "mainwindow/holediametersetupdlg.h"
#include "datafiles/holefilereader.h"
#include "mainwindow/imagefileinfowidget.h"
#include "mainwindow/projectfilecommands.h"
#include "stitching/projectinfoedit.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "rockdesc/rockczinfowidget.h"
#include "rockdesc/rockdescsetupdlg.h"

// ---------------------------------------------------------------------------------------------------------------
// Project database

bool MainWindow::openDatabase(const QString &path)
{
    if (!pDataBaseOperation)
        return false;
    // The open data file is closed (with its save question) before another project is even tried; a measurement
    // the user keeps keeps the project.
    if (!closeFileForProjectChange())
        return false;
    // Only a file this program can call its own is opened: anything else stays as it is, byte for byte, and the
    // project that was open stays open.
    const DataBaseOperation::ProjectFileKind kind = DataBaseOperation::inspectProjectFile(path);
    QString refusal;
    switch (kind) {
    case DataBaseOperation::NotADatabase:
        refusal = tr("该文件不是数据库文件，或已损坏。");
        break;
    case DataBaseOperation::ForeignDatabase:
        refusal = tr("该数据库中没有钻孔文件索引表，不是本软件的工程数据库。");
        break;
    case DataBaseOperation::WriteAheadLogBeside:
        refusal = tr("该数据库旁有日志文件（%1），打开会改写数据库，可能属于其他程序。")
                      .arg(QFileInfo(path + QStringLiteral("-wal")).fileName());
        break;
    case DataBaseOperation::ProjectBusy:
        refusal = tr("工程正被其他程序写入，请稍后再打开。");
        break;
    case DataBaseOperation::NewProjectFile:
    case DataBaseOperation::ExistingProject:
        break;
    }
    if (!refusal.isEmpty()) {
        qWarning("openDatabase: 拒绝打开 ... %s", qUtf8Printable(path));
        QMessageBox box(QMessageBox::Warning, tr("警告"), tr("打开数据库失败!"), QMessageBox::Ok, this);
        box.setInformativeText(refusal + QLatin1Char('\n') +
                               tr("文件未作任何修改：%1").arg(QDir::toNativeSeparators(path)));
        box.exec();
        return false;
    }
    if (!pDataBaseOperation->openDataBase(path)) {
        QMessageBox::warning(this, tr("警告"), tr("打开数据库失败!"), QMessageBox::Ok);
        return false;
    }
    m_strDataBasePath = path;
    const bool existed = kind == DataBaseOperation::ExistingProject;
    pDataBaseOperation->setCurrentHoleFile(path);
    pDataBaseOperation->openDataTable(0, true);
    pDataBaseOperation->openDataTable(1, true);
    if (existed)
        qDebug("开始提取并显示表内容!");
    updateFileTable();
    updateRockTemplateList();
    onShowStatusDBInfoMessage(tr("当前数据库: ") + path);
    if (pDataBaseOperation->isReadOnly()) {
        qWarning("openDatabase: 数据库只读 ... %s", qUtf8Printable(path));
        QMessageBox::warning(this, tr("提示"),
                             tr("工程数据库为只读（文件或所在文件夹不可写），只能查看，所作的任何修改都无法保存！\n%1")
                                 .arg(QDir::toNativeSeparators(path)),
                             QMessageBox::Ok);
    }
    if (existed)
        offerFilesBesideDatabase();
    if (!existed) {
        QMessageBox box(QMessageBox::Warning, tr("提示"), tr("数据库新建成功，\n是否现在开始添加钻孔数据？"),
                        QMessageBox::NoButton, this);
        QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        box.addButton(tr("否"), QMessageBox::NoRole);
        box.exec();
        if (box.clickedButton() == yes)
            on_actionFileAdd_triggered();
    }
    return true;
}

void MainWindow::offerFilesBesideDatabase()
{
    QStringList storedPaths;
    pDataBaseOperation->getHoleFilePathList(storedPaths);
    const QList<FilePathRepair::Relocation> found = FilePathRepair::relocations(m_strDataBasePath, storedPaths);
    if (found.isEmpty())
        return;
    // No new place could be stored: each survey opens as the project names it (or from beside the database, said
    // at its open).
    if (isProjectReadOnly()) {
        qWarning("工程只读，不修正数据文件路径 ... %d", int(found.size()));
        return;
    }
    QStringList presentOld, presentNew, goneOld, goneNew, otherFolders;
    for (const FilePathRepair::Relocation &r : found) {
        if (r.storedExists) {
            presentOld << r.storedPath;
            presentNew << r.besidePath;
            const QString folder = QDir::toNativeSeparators(QFileInfo(r.storedPath).absolutePath());
            if (!otherFolders.contains(folder))
                otherFolders << folder;
        } else {
            goneOld << r.storedPath;
            goneNew << r.besidePath;
        }
    }
    const QString besideFolder = QDir::toNativeSeparators(QFileInfo(m_strDataBasePath).absolutePath());
    qDebug("工程数据库旁有同名数据文件 ... %d, %d, %s", int(presentOld.size()), int(goneOld.size()),
           qUtf8Printable(besideFolder));

    // Both copies still there: only the user knows which one the work belongs to, so ask, once for all files.
    bool useBeside = false;
    if (!presentOld.isEmpty()) {
        constexpr int kFoldersShown = 3;
        QStringList folders = otherFolders.mid(0, kFoldersShown);
        if (otherFolders.size() > kFoldersShown)
            folders << QStringLiteral("…");
        QString detail = tr("工程记录的 %1 个数据文件在其他文件夹：\n%2\n工程数据库所在文件夹中有同名文件：\n%3\n\n")
                             .arg(presentOld.size())
                             .arg(folders.join(QLatin1Char('\n')), besideFolder);
        detail += tr("选“是”改用工程数据库所在文件夹中的文件；选“否”仍使用原文件夹中的文件，"
                     "对它们的修改（如报告参数）也写入原文件夹。");
        if (!goneOld.isEmpty())
            detail += tr("\n另有 %1 个数据文件在原位置已不存在，将使用工程数据库所在文件夹中的同名文件。")
                          .arg(goneOld.size());
        QMessageBox box(QMessageBox::Question, tr("提示"),
                        tr("工程可能是从别处复制或移动来的：是否使用工程数据库所在文件夹中的数据文件？"),
                        QMessageBox::NoButton, this);
        box.setInformativeText(detail);
        QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        box.addButton(tr("否"), QMessageBox::NoRole);
        box.exec();
        useBeside = box.clickedButton() == yes;
        qDebug(useBeside ? "使用工程数据库旁的数据文件" : "仍使用原文件夹中的数据文件");
    }
    QStringList oldPaths = goneOld, newPaths = goneNew;
    if (useBeside) {
        oldPaths += presentOld;
        newPaths += presentNew;
    }
    if (oldPaths.isEmpty())
        return;
    // Kept in the index, as a repaired path is: later opens, removals and every side file follow the new place.
    const bool stored = pDataBaseOperation->setHoleFilePaths(oldPaths, newPaths);
    updateFileTable();
    if (!stored) {
        QMessageBox::warning(this, tr("警告"),
                             tr("数据文件的新位置未能写入工程数据库，工程仍记录原来的路径：\n%1")
                                 .arg(pDataBaseOperation->lastErrorCause()),
                             QMessageBox::Ok);
        return;
    }
    if (presentOld.isEmpty())
        QMessageBox::information(
            this, tr("提示"),
            tr("工程记录的 %1 个数据文件在原位置已不存在，已改用工程数据库所在文件夹中的同名文件：\n%2")
                .arg(goneOld.size())
                .arg(besideFolder),
            QMessageBox::Ok);
}

QString MainWindow::openFileStatusText(const QString &path) const
{
    // Only where two copies stand does the status say which one is in use; first, so that a long path cut off at
    // the window's edge cannot hide it.
    if (QFileInfo::exists(path) && !FilePathRepair::besideDatabase(m_strDataBasePath, path).isEmpty())
        return tr("当前文件（原文件夹中的文件，工程数据库所在文件夹另有同名文件）: ") + path;
    return tr("当前文件: ") + path;
}

void MainWindow::updateFileTable()
{
    if (!pDataBaseOperation || !pShowDataWidget)
        return;
    // Taken before the list is read: a write of another program coming between shows at the next look.
    const qint64 version = pDataBaseOperation->dataVersion();
    pDataBaseOperation->selectTable(DataBaseOperation::TablePrimaryInfo);
    m_projectDataVersion = version;
    QStringList holeNames, filePaths;
    QVector<double> diameters, depths, fileSizes;
    QVector<int> pixelDepths, dateTimes;
    pDataBaseOperation->getDrillHoleInfoList(holeNames, diameters, depths, filePaths, fileSizes, pixelDepths,
                                             dateTimes);
    pShowDataWidget->setFileList(holeNames, diameters, depths, filePaths, fileSizes, pixelDepths, dateTimes);
}

void MainWindow::updateRockTemplateList()
{
    if (!pDataBaseOperation)
        return;
    m_rockDescTempList.clear();
    pDataBaseOperation->getRockDescTempList(m_rockDescTempList);
    if (m_rockDescTempList.isEmpty()) {
        // The views keep the templates they had.
        qDebug("岩性模板列表为空!");
        return;
    }
    qDebug("岩性模板列表个数为 ... %d", int(m_rockDescTempList.size()));
    if (pShowDataWidget)
        pShowDataWidget->setRockDescTempList(m_rockDescTempList);
    if (pPrinterOperation)
        pPrinterOperation->setRockDescTempList(m_rockDescTempList);
}

void MainWindow::on_actionFileNew_triggered()
{
    const QString path = ProjectFileCommands::chooseNewProject(this);
    // The file the user agreed to replace goes only once the open file has let go: a measurement kept there
    // calls the new project off, and the file stays.
    if (path.isEmpty() || !closeFileForProjectChange() || !ProjectFileCommands::clearNewProjectPath(this, path))
        return;
    m_strDataBasePath = path;
    if (openDatabase(path))
        enableProjectFileActions();
}

void MainWindow::on_actionFileOpen_triggered()
{
    const QString path = ProjectFileCommands::chooseExistingProject(this);
    // Nothing of the other project is shown while the open file, with a measurement the user keeps, stays.
    if (path.isEmpty() || !closeFileForProjectChange())
        return;
    if (openDatabase(path))
        enableProjectFileActions();
    onShowStatusDBInfoMessage(tr("当前数据库: ") + path);
    setCurrentPage(1);
}

// ---------------------------------------------------------------------------------------------------------------
// Project and file information dialogs

void MainWindow::on_actionInfoProject_triggered()
{
    if (!pImageFileInfoWidget || pImageFileInfoWidget->isVisible())
        return;
    // Every field of the dialog goes to the companion file and the project: refused before anything is typed.
    if (refusedAsReadOnly(tr("修改工程信息")))
        return;
    const int s0 = MiscUtils::getQsiFileBeginDepth(m_pFileHeader.data());
    pImageFileInfoWidget->showHoleAngleRows();
    pImageFileInfoWidget->setFileHeader(&m_pFileHeader);
    if (pImageFileInfoWidget->exec() != QDialog::Accepted)
        return;
    const double p0 = MiscUtils::getQsiFilePulseStep(m_pFileHeader.data());
    const FileHeader before = *m_pFileHeader;
    const int mask = pImageFileInfoWidget->updateDataFromWidget(&m_pFileHeader);
    if (mask == 0)
        return;
    applyProjectInfoChanges(mask, before, s0, p0);
}

void MainWindow::on_actionInfoRockDesc_triggered()
{
    if (!pRockDescSetupDlg || pRockDescSetupDlg->isVisible())
        return;
    // The mouth elevation and the axis shown as the companion holds them now, another program's included.
    followCompanionFile({QStringLiteral("dMouthElevation"), QStringLiteral("blElevationAxis")});
    pRockDescSetupDlg->setData(&m_pFileHeader);
    if (pRockDescSetupDlg->exec() != QDialog::Accepted) {
        qDebug("on_actionInfoRockDesc_triggered: 点击取消!");
        return;
    }
    const int depthDecimals = SystemConfig::getRockDepthDecimalLen();
    const int changes = pRockDescSetupDlg->getData(&m_pFileHeader);
    // The list shows depths with the decimals chosen, as the views that draw depths do.
    if (pShowDataWidget && SystemConfig::getRockDepthDecimalLen() != depthDecimals)
        pShowDataWidget->updateRockDescDepthTexts();
    if (pShowDataWidget) {
        if (changes & 1)
            pShowDataWidget->setAbsElevation(m_pFileHeader->headerExt.blElevationAxis != 0);
        if (changes & 2)
            pShowDataWidget->setChanzhMode(char(SystemConfig::getCZDescFormat()));
        if (changes & 4)
            pShowDataWidget->setCZDisplayMode(char(SystemConfig::getCZAngleDescFormat()));
        if (changes & 8)
            pShowDataWidget->updateElevationView(false);
    }
    // The axis and the mouth elevation live in the record; the other bits are settings, saved already.
    if (changes & (1 | 8)) {
        m_pFileHeader->blChanged = 1;
        actionFileSave->setEnabled(true);
    }
}

void MainWindow::on_actionInfoDiameter_triggered()
{
    if (!pHoleDiameterSetupDlg || pHoleDiameterSetupDlg->isVisible())
        return;
    pHoleDiameterSetupDlg->setFileHeader(m_pFileHeader);
    if (pHoleDiameterSetupDlg->exec() != QDialog::Accepted) {
        qDebug("on_actionInfoDiameter_triggered: 点击取消!");
        return; // nothing was edited: nothing to save
    }
    const FileHeader before = *m_pFileHeader;
    if (!pHoleDiameterSetupDlg->updateFileHeader(&m_pFileHeader))
        return; // accepted as it stood
    ProjectInfoEdit::refreshReportRows(*m_pFileHeader, before);
    if (pShowDataWidget)
        pShowDataWidget->updateHoleDiameter();
    m_pFileHeader->blChanged = 1;
    actionFileSave->setEnabled(true);
    if (isProjectReadOnly())
        QMessageBox::information(this, tr("提示"), readOnlyCompanionText(), QMessageBox::Ok);
}

// ---------------------------------------------------------------------------------------------------------------
// Project files: companion file, adding data files, project commands

int MainWindow::isFileCorrect(const QString &path)
{
    return HoleFileReader::isFileCorrect(path);
}

bool MainWindow::isGrDataFileExist(const QString &path)
{
    return HoleFileReader::isGrDataFileExist(path);
}

void MainWindow::initFileHeaderExt()
{
    CompanionFile::initFileHeaderExt(m_pFileHeader.data());
}

void MainWindow::initTrackFileHeader()
{
    CompanionFile::initTrackFileHeader(m_pFileHeader.data());
}

bool MainWindow::loadQsxFile(const QString &dataFilePath)
{
    const CompanionFile::Result result =
        CompanionFile::loadOrCreate(dataFilePath, m_pFileHeader.data(), &m_companionBaseline, !isProjectReadOnly());
    if (!result.message.isEmpty())
        QMessageBox::warning(this, tr("警告"), result.message, QMessageBox::Ok);
    return result.ok;
}

void MainWindow::addDataFiles(const QStringList &files)
{
    {
        // The add writes through a connection of its own: its rows are ours, read into the list right after.
        const QScopedValueRollback<bool> own(m_blOwnProjectWrite, true);
        ProjectFileCommands::addDataFiles(this, pDataBaseOperation, files);
    }
    updateFileTable();
}

void MainWindow::enableProjectFileActions()
{
    actionFileAdd->setEnabled(true);
    actionFileSub->setEnabled(true);
    activeFileRockDescDn->setEnabled(true);
    activeFileRockDescUp->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Project information: helpers of its command

int MainWindow::openFileHoleRow() const
{
    if (!pDataBaseOperation || m_strDataFilePath.isEmpty())
        return -1;
    QStringList paths;
    pDataBaseOperation->getHoleFilePathList(paths);
    int row = paths.indexOf(m_strDataFilePath);
    if (row >= 0)
        return row;
    const QString wanted = QDir::cleanPath(QFileInfo(m_strDataFilePath).absoluteFilePath());
    for (int i = 0; i < paths.size(); ++i)
        if (QDir::cleanPath(QFileInfo(paths.at(i)).absoluteFilePath()) == wanted)
            return i;
    return -1;
}

void MainWindow::applyProjectInfoChanges(int mask, const FileHeader &before, int s0, double p0)
{
    using E = ProjectInfoEdit;
    using F = HeaderFieldAccess;
    FileHeader &h = *m_pFileHeader;
    const int reopenBits = E::EndDepthChanged | E::StartAzimuthChanged | E::StartDepthChanged | E::DeclinationChanged;

    // Refused before the dialog opened; a project that turned read-only since is refused the same way.
    if (mask && refusedAsReadOnly(tr("修改工程信息"))) {
        h = before;
        return;
    }

    // The file is opened again at the end, which leaves a measurement not yet stored behind: it is settled first,
    // on the depths it was picked on. One the user keeps withdraws the edit, so that the views and the project
    // keep agreeing.
    if (mask & reopenBits) {
        auto *panel = findChild<RockCZInfoWidget *>();
        if (panel && !panel->settleUnstoredMeasurement()) {
            h = before;
            QMessageBox::information(
                this, tr("提示"), tr("工程信息的修改未生效：请先存储或放弃尚未更新至数据库的测量。"), QMessageBox::Ok);
            return;
        }
    }

    // What the record itself takes from the edit comes first, so the companion file is saved once with all of it.
    if (mask & E::DiameterChanged) {
        F::setExt<qint32>(h, F::HoleDiameterMm, h.lynxHeader.bore_diameter);
        F::setSegment(h, 0, float(F::ext<double>(h, F::StartDepthM)), float(h.lynxHeader.bore_diameter / 1000.0));
    }
    if (mask & E::StartDepthChanged)
        E::shiftSegments(h, s0, MiscUtils::getQsiFileBeginDepth(&h));
    if (mask & (E::DiameterChanged | E::StartDepthChanged | E::EndDepthChanged))
        E::refreshReportRows(h, before);
    if (mask & E::HoleNumberChanged) {
        char *param = reinterpret_cast<char *>(&h.headerExt) + F::CustomParamValue0;
        std::memset(param, 0, 128);
        std::memcpy(param, h.lynxHeader.bore_number,
                    qstrnlen(h.lynxHeader.bore_number, sizeof h.lynxHeader.bore_number));
    }

    const int savedBits = E::EndDepthChanged | E::DiameterChanged | E::HoleNumberChanged | E::StartAzimuthChanged |
                          E::StartDepthChanged | E::DeclinationChanged;
    // The database follows the companion file: when the file cannot be written the edit is withdrawn, so the
    // record, the file and the database keep agreeing.
    if ((mask & savedBits) && !saveQsxFile()) {
        h = before;
        qWarning("工程信息: 保存文件失败，数据库未修改");
        QMessageBox::warning(this, tr("提示"), tr("工程信息保存失败，本次修改未生效，数据库未作修改！"),
                             QMessageBox::Ok);
        return;
    }

    // Always the open file's own row, whatever row the file table has selected.
    const int row = openFileHoleRow();
    if (!storeProjectInfoChanges(mask, s0, p0, row)) {
        const QString cause = pDataBaseOperation->lastErrorCause();
        h = before;
        // The companion file takes back what it held, so that it and the project keep agreeing.
        const bool companionBack = saveQsxFile();
        qWarning("工程信息: 数据库写入失败，已回滚 ... %s", qUtf8Printable(cause));
        QString text = tr("工程信息未能存入工程数据库，本次修改未生效，工程未作修改：\n%1").arg(cause);
        if (!companionBack)
            text += tr("\n工程信息存储文件未能恢复原值：\n%1").arg(QDir::toNativeSeparators(qsxFilePath()));
        QMessageBox::warning(this, tr("警告"), text, QMessageBox::Ok);
        // The list shows the hole as the project holds it.
        updateFileTable();
        return;
    }
    const bool tableChanged =
        mask & (E::EndDepthChanged | E::DiameterChanged | E::HoleNumberChanged | E::StartDepthChanged);
    if ((mask & E::DiameterChanged) && pShowDataWidget)
        pShowDataWidget->updateHoleDiameter();
    if (mask & (E::HoleAzimuthChanged | E::HoleInclinationChanged)) {
        qDebug("钻孔方位角或者钻孔倾斜角改变");
        if (!(mask & reopenBits)) {
            h.blChanged = 1;
            actionFileSave->setEnabled(true);
        }
        // A hole whose rows record no pitch climbs or goes down by the typed sign: the rulers name the columns anew.
        if (pShowDataWidget)
            pShowDataWidget->updateElevationView(false);
    }
    if (mask & (E::StartAzimuthChanged | E::DeclinationChanged))
        qDebug("垂直模式下起始方位角改变改变");

    if (tableChanged)
        showOpenFileHoleInfo(row);
    if (mask & reopenBits) {
        h.blChanged = 0;
        actionFileSave->setEnabled(false);
        // Every view is rebuilt from the saved record.
        if (row >= 0)
            onSelectedFile(row);
    }
}

bool MainWindow::storeProjectInfoChanges(int mask, int s0, double p0, int row)
{
    using E = ProjectInfoEdit;
    if (!pDataBaseOperation ||
        !(mask & (E::EndDepthChanged | E::DiameterChanged | E::HoleNumberChanged | E::StartDepthChanged)))
        return true;
    const FileHeader &h = *m_pFileHeader;
    // One transaction for the whole acceptance: a failure or a kill anywhere leaves the project as it was.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    TransactionScope transaction(*pDataBaseOperation, "工程信息");
    bool ok = transaction.isBegun();
    if (ok && (mask & E::EndDepthChanged)) {
        qDebug("结束深度被改变\r\n");
        const double p1 = MiscUtils::getQsiFilePulseStep(&h);
        ok = pDataBaseOperation->encoderPulseChanged(s0 / 100.0, p0, p1);
        if (ok && m_blGrDataExist)
            ok = pDataBaseOperation->grDataEncoderPulseChanged(s0 / 100.0, p0, p1);
    }
    if (ok && (mask & E::StartDepthChanged)) {
        qDebug("起始深度被改变\r\n");
        ok = pDataBaseOperation->startDepthChanged(s0 / 100.0, MiscUtils::getQsiFileBeginDepth(&h) / 100.0);
    }
    if (row >= 0) {
        // The listed bottom follows the rows just moved.
        if (ok && (mask & (E::EndDepthChanged | E::StartDepthChanged)))
            ok = pDataBaseOperation->holeInfoDepthChanged(row, openHoleBottom());
        if (ok && (mask & E::DiameterChanged))
            ok = pDataBaseOperation->holeInfoDiameterChanged(row, h.lynxHeader.bore_diameter);
        if (ok && (mask & E::HoleNumberChanged))
            ok = pDataBaseOperation->holeInfoNameChanged(row, h.lynxHeader.boreNumberText());
    }
    ok = transaction.finish(ok);
    // The views read the project again below: its models are to hold what it holds, after a rollback too.
    pDataBaseOperation->selectTable(DataBaseOperation::TablePrimaryInfo);
    pDataBaseOperation->selectTable(DataBaseOperation::TableRock);
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

void MainWindow::showOpenFileHoleInfo(int row)
{
    if (!pShowDataWidget || row < 0)
        return;
    const FileHeader &h = *m_pFileHeader;
    if (pShowDataWidget->getCurrentRow() != row) {
        // The selected row belongs to another file: the table is read back from the database instead.
        updateFileTable();
        return;
    }
    pShowDataWidget->setCurrentHoleName(h.lynxHeader.boreNumberText());
    pShowDataWidget->setCurrentHoleDiameter(h.lynxHeader.bore_diameter);
    pShowDataWidget->setCurrentHoleDepth(openHoleBottom());
}

double MainWindow::openHoleBottom() const
{
    // The depth of the open survey's last row, as the hole list states it for every survey.
    double first = 0.0, last = 0.0;
    if (pDataBaseOperation && pDataBaseOperation->getPixelDepthSpan(first, last))
        return last;
    const FileHeader &h = *m_pFileHeader;
    return MiscUtils::getQsiFileBeginDepth(&h) / 100.0 +
           MiscUtils::getQsiFilePulseStep(&h) * h.lynxHeader.total_pulses / 1000.0;
}
