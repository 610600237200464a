// The main window's data-file commands: adding, removing and selecting data files, and opening,
// saving and closing the open file.
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QtEndian>
#include <QUrl>

#include "app/dialogkeys.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "trajectory/companionfile.h"
#include "mainwindow/datafileloader.h"
#include "mainwindow/dbinfoeditdlg.h"
#include "mainwindow/filepathrepair.h"
#include "mainwindow/holefileadder.h"
#include "datafiles/holefilereader.h"
#include "datafiles/regularfile.h"
#include "mainwindow/projectfilecommands.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "rockdesc/rockczinfowidget.h"

// ---------------------------------------------------------------------------------------------------------------
// Data-file commands

void MainWindow::on_actionFileAdd_triggered()
{
    // An add holds the project's write lock for as long as it stores, longer than a running export's reads may
    // wait for it: the export would fail half-way.
    if (pPrinterOperation && pPrinterOperation->isTaskRunning()) {
        QMessageBox::information(this, tr("提示"), tr("正在导出，请在导出结束后再加入钻孔数据。"), QMessageBox::Ok);
        return;
    }
    // The add would make companions and rebased or mirrored copies beside the surveys before the project refused
    // the rows.
    if (refusedAsReadOnly(tr("加入钻孔数据")))
        return;
    const QStringList files = ProjectFileCommands::chooseDataFiles(this);
    if (files.isEmpty())
        return;
    addDataFiles(files);
}

void MainWindow::on_actionFileSub_triggered()
{
    if (!pShowDataWidget || !pDataBaseOperation)
        return;
    // Before any question, and before the open hole is closed for the removal.
    if (refusedAsReadOnly(tr("删除钻孔数据")))
        return;
    const int row = pShowDataWidget->getCurrentRow();
    if (row == -1) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请选择对应的数据文件序号!"),
                                 QMessageBox::Ok);
        return;
    }
    const QString path = pDataBaseOperation->getHoleFilePath(row);
    // A running export reads the hole's tables until it ends.
    if (pPrinterOperation && !path.isEmpty() && pPrinterOperation->runningTaskDataFile() == path) {
        QMessageBox::information(this, tr("提示"), tr("正在导出该钻孔的数据，请在导出结束后再移除：\n%1").arg(path),
                                 QMessageBox::Ok);
        return;
    }
    auto ask = [this](const QString &text) {
        QMessageBox box(QMessageBox::Warning, tr("提示"), text, QMessageBox::NoButton, this);
        QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        // Both remove something: a Return or an Esc too many keeps it.
        DialogKeys::setSafeAnswer(&box, box.addButton(tr("否"), QMessageBox::NoRole));
        box.exec();
        return box.clickedButton() == yes;
    };
    // The marks go with the hole: the question counts them as the project holds them now (another geologist's
    // among them), and the removal takes exactly those, or nothing (saying so) where another program changed them.
    int marks = 0, grMarks = 0;
    auto countsUnread = [this, &path]() {
        QMessageBox::warning(
            this, tr("提示"),
            tr("无法读取该文件的测量记录，未移除文件：\n%1\n%2").arg(path, pDataBaseOperation->lastErrorCause()),
            QMessageBox::Ok);
    };
    auto countsChangedSaid = [this, &path]() {
        QMessageBox::warning(this, tr("提示"),
                             tr("询问后其他程序修改了该文件的测量记录，文件未移除，数据库未作任何修改：\n%1\n"
                                "请重新执行删除钻孔数据。")
                                 .arg(path),
                             QMessageBox::Ok);
    };
    if (!pDataBaseOperation->holeMarkCounts(path, &marks, &grMarks)) {
        countsUnread();
        return;
    }
    if (!ask(tr("是否确定从数据库中移除文件：") + path + tr("？") + removedMarksText(marks, grMarks)))
        return;

    const QString qsxPath = CompanionFile::companionPath(path);
    bool deleteQsx = false;
    if (QFileInfo::exists(qsxPath)) {
        deleteQsx = ask(tr("是否需要删除工程信息存储文件：") + qsxPath + tr("？"));
        if (!deleteQsx)
            qDebug("保留同名qsx文件！");
    }
    // A mark stored or deleted by another program while the questions waited: refused before the open hole is
    // closed for nothing. The removal counts again under the project's write lock.
    int marksNow = 0, grMarksNow = 0;
    if (!pDataBaseOperation->holeMarkCounts(path, &marksNow, &grMarksNow)) {
        countsUnread();
        return;
    }
    if (marksNow != marks || grMarksNow != grMarks) {
        qWarning("删除钻孔数据: 询问后标记数已改变 ... %d, %d, %d, %d", marks, marksNow, grMarks, grMarksNow);
        updateFileTable();
        countsChangedSaid();
        return;
    }
    if (path == m_strDataFilePath) {
        // Asks to save only when the companion file is to stay and take the changes. A measurement the user keeps
        // keeps the hole, open and in the project.
        if (!closeFile(!deleteQsx, true))
            return;
        // The file's tables go next: nothing may be marked into them any more.
        enterClosedState();
    }
    // The companion file goes only once the project has let the file go: a failed removal keeps both.
    bool countsChanged = false;
    const bool removed = pDataBaseOperation->removeHoleFileData(path, marks, grMarks, &countsChanged);
    updateFileTable();
    if (!removed && countsChanged) {
        countsChangedSaid();
        return;
    }
    if (!removed) {
        QMessageBox::warning(
            this, tr("提示"),
            tr("从数据库中移除文件失败，数据库未作任何修改：\n%1\n%2").arg(path, pDataBaseOperation->lastErrorCause()),
            QMessageBox::Ok);
        return;
    }
    if (deleteQsx) {
        qDebug("删除同名qsx文件！");
        if (!QFile::remove(qsxPath))
            QMessageBox::warning(this, tr("提示"), tr("工程信息存储文件删除失败：\n%1").arg(qsxPath), QMessageBox::Ok);
    }
}

QString MainWindow::removedMarksText(int marks, int grMarks)
{
    if (marks == 0 && grMarks == 0)
        return QString();
    QStringList parts;
    if (marks > 0)
        parts << tr("%1 条岩性描述记录").arg(marks);
    if (grMarks > 0)
        parts << tr("%1 条伽马标记记录").arg(grMarks);
    return tr("\n该文件的 %1将一并删除。").arg(parts.join(tr("和 ")));
}

void MainWindow::on_actionFileSave_triggered()
{
    // A failed write keeps the change marked and Save enabled, so the settings can still be saved.
    if (m_pFileHeader->blChanged && !saveQsxFile())
        return;
    m_pFileHeader->blChanged = 0;
    actionFileSave->setEnabled(false);
}

void MainWindow::on_actionFileDirOpen_triggered()
{
    if (!pShowDataWidget || !pDataBaseOperation)
        return;
    const int row = pShowDataWidget->getCurrentRow();
    if (row == -1) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请选择对应的数据文件序号!"),
                                 QMessageBox::Ok);
        return;
    }
    const QFileInfo info(pDataBaseOperation->getHoleFilePath(row));
    if (info.exists() && info.isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

void MainWindow::onSelectedFile(int row)
{
    if (!pDataBaseOperation || !pShowDataWidget || !pPrinterOperation)
        return;
    // Checked before anything is written: a garbled index row or a file whose image table is gone would
    // otherwise get empty tables under a made-up name, and show a blank image without a word.
    const QString path = pDataBaseOperation->getHoleFilePath(row);
    QString refusal;
    bool removed = false;
    if (DataBaseOperation::tableBaseName(path).trimmed().isEmpty()) {
        refusal = tr("数据库中该文件的记录已损坏（没有有效的文件路径），未打开。");
    } else {
        const DataBaseOperation::HoleFilePresence presence = pDataBaseOperation->holeFilePresence(path);
        if (presence == DataBaseOperation::HoleFileRemoved) {
            // A row of a list read before another program removed the hole: nothing of it is made again.
            removed = true;
            refusal = tr("该钻孔已被其他程序从工程中移除，未打开：\n%1").arg(path);
        } else if (presence != DataBaseOperation::HoleFileInProject) {
            refusal = tr("数据库中没有该文件的图像深度表（数据表已丢失或记录已损坏），未打开：\n%1\n"
                         "请将其从数据库中移除后重新加入。")
                          .arg(path);
        }
    }
    if (!refusal.isEmpty()) {
        qWarning("onSelectedFile: 拒绝打开 ... %d, %s", row, qUtf8Printable(path));
        if (removed && m_blFileOpened && path == m_strDataFilePath) {
            // The open hole itself (opened again after an edit of its information).
            const QScopedValueRollback<bool> following(m_blFollowingProject, true);
            refreshHoleList();
            closeRemovedHole(true);
            return;
        }
        QMessageBox::warning(this, tr("警告"), refusal, QMessageBox::Ok);
        if (removed)
            refreshHoleList();
        return;
    }

    // The open file is closed (with its save question) before the next file's tables are prepared,
    // so that closing cannot clear the gamma marks read for the next file. A measurement the user keeps keeps it.
    if (m_blFileOpened && !closeFile(true, false))
        return;

    pDataBaseOperation->setCurrentHoleFile(path);
    // Taken before the marks are read: a store of another program coming between shows at the next look.
    m_marksDataVersion = pDataBaseOperation->dataVersion();
    pDataBaseOperation->openDataTable(DataBaseOperation::TablePixel, false);
    if (pDataBaseOperation->isDataTableExist(DataBaseOperation::TableVideoH))
        pDataBaseOperation->openDataTable(DataBaseOperation::TableVideoH, true);
    if (pDataBaseOperation->isDataTableExist(DataBaseOperation::TableGrData)) {
        pDataBaseOperation->openDataTable(DataBaseOperation::TableGrData, true);
        pDataBaseOperation->transferGrDataTableNew();
    }
    if (pDataBaseOperation->isDataTableExist(DataBaseOperation::TableGrRock)) {
        pDataBaseOperation->openDataTable(DataBaseOperation::TableGrRock, true);
        if (pDataBaseOperation->isTableEmpty(DataBaseOperation::TableGrRock)) {
            qDebug("onSelectedFile: 测井岩性描述表为空表!");
        } else {
            if (!m_grRockDescList.isEmpty())
                pShowDataWidget->clearGrRockDescList();
            m_grRockDescList.clear();
            pDataBaseOperation->getGrRockDescInfoList(m_grRockDescList);
            pShowDataWidget->setGrRockDescList(m_grRockDescList);
            pPrinterOperation->setGrRockDescList(m_grRockDescList);
            if (!m_grRockDescList.isEmpty())
                qDebug("onSelectedFile: 测井岩性描述个数为 ... %d", int(m_grRockDescList.size()));
        }
    }

    if (!openFile(row, path)) {
        qDebug("onSelectedFile: 打开文件失败!");
        QMessageBox::warning(this, tr("警告"), tr("qsi 数据文件打开失败！"));
        return;
    }
    qDebug("MainWindow::onSelectedFile: 打开文件成功");
    pDataBaseOperation->transferRockTableNew();
    pDataBaseOperation->openDataTable(DataBaseOperation::TableRock, true);
    if (pDataBaseOperation->isTableEmpty(DataBaseOperation::TableRock)) {
        qDebug("onSelectedFile: 岩性描述表为空表!");
    } else {
        pDataBaseOperation->getRockDescInfoList(m_rockDescList);
        pShowDataWidget->setRockDescInfoList(m_rockDescList);
        pPrinterOperation->setRockDescList(m_rockDescList);
        if (!m_rockDescList.isEmpty())
            qDebug("onSelectedFile: 岩性描述个数为 ... %d", int(m_rockDescList.size()));
    }
    updateDataFaceType(1);
    setCurrentPage(1);
}

// ---------------------------------------------------------------------------------------------------------------
// Opening, saving, closing and removing data files

bool MainWindow::openFile(int row, QString path)
{
    Q_UNUSED(row) // the index entry is found by its stored path, which is what a new place replaces
    if (!pDataBaseOperation || !pShowDataWidget || !pPrinterOperation || !pDbInfoEditDlg)
        return false;
    QElapsedTimer timer;
    timer.start();
    if (m_blFileOpened && !closeFile(true, false))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto fail = [this]() {
        QApplication::restoreOverrideCursor();
        enterClosedState();
        return false;
    };
    // A failure is said once the window shows no file: the previous hole's picture must not stand beside a word
    // about this one, as if it were this one's.
    auto warn = [this](const QString &title, const QString &text) {
        if (!m_strDataFilePath.isEmpty())
            enterClosedState();
        QMessageBox::warning(this, title, text);
    };
    auto notice = [this](const QString &text) {
        if (!m_strDataFilePath.isEmpty())
            enterClosedState();
        QMessageBox box(QMessageBox::Warning, tr("提示"), text, QMessageBox::NoButton, this);
        box.addButton(tr("确定"), QMessageBox::AcceptRole);
        box.exec();
    };

    // The file's new place stored in the project; when that fails the file still opens from there this time, and
    // the user learns that the project will ask again.
    auto storeNewPath = [this](const QString &stored, const QString &moved) {
        if (!pDataBaseOperation->setHoleFilePaths({stored}, {moved}))
            QMessageBox::warning(
                this, tr("警告"),
                tr("数据文件的新位置未能写入工程数据库：\n%1\n%2").arg(moved, pDataBaseOperation->lastErrorCause()),
                QMessageBox::Ok);
    };

    // The path as the project holds it now: another program may have repaired it since the list was read.
    if (!QFileInfo::exists(path)) {
        const QString stored = pDataBaseOperation->storedHoleFilePath(path);
        if (!stored.isEmpty() && stored != path) {
            qDebug("数据文件路径已被其他程序修改 ... %s -> %s", qUtf8Printable(path), qUtf8Printable(stored));
            path = stored;
            pDataBaseOperation->setCurrentHoleFile(path);
        }
    }
    // A project copied with its data files: the namesake beside the project database comes before any question.
    const QString beside =
        QFileInfo::exists(path) ? QString() : FilePathRepair::besideDatabase(m_strDataBasePath, path);
    if (!beside.isEmpty()) {
        qDebug("数据文件不在原位置，使用工程数据库旁的同名文件 ... %s", qUtf8Printable(beside));
        storeNewPath(path, beside);
        // Same base name, so the same tables: only the stored path changes.
        pDataBaseOperation->setCurrentHoleFile(beside);
        path = beside;
    } else if (!QFileInfo::exists(path)) {
        // Any survey, from the probe or stitched: a data file.
        QMessageBox box(QMessageBox::Question, tr("提示"), tr("数据文件不存在，您是否移动过文件") + path + tr("？"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setButtonText(QMessageBox::Ok, tr("是"));
        box.setButtonText(QMessageBox::Cancel, tr("否"));
        if (box.exec() != QMessageBox::Ok)
            return fail();
        pDbInfoEditDlg->setOriginalPath(path);
        if (pDbInfoEditDlg->exec() == QDialog::Accepted) {
            const QString typed = pDbInfoEditDlg->getModifiedPath();
            qDebug("提示修改文件路径 ... %s\r\n", qUtf8Printable(FilePathRepair::normalizedPath(typed)));
            const QString corrected = FilePathRepair::acceptedPath(path, typed);
            if (corrected.isEmpty()) {
                QMessageBox::information(this, tr("提示"), FilePathRepair::refusalText(path, typed), QMessageBox::Ok);
                return fail();
            }
            qDebug("将修改后的值写入数据库!");
            storeNewPath(path, corrected);
            // Same base name, so the same tables: only the stored path changes.
            pDataBaseOperation->setCurrentHoleFile(corrected);
            path = corrected;
        }
    }

    LYNXheader fileHeader;
    const int code = HoleFileReader::isFileCorrect(path, &fileHeader);
    if (code != 0) {
        if (code == 1)
            notice(tr("文件头大小不对！"));
        else if (code == 2)
            notice(tr("版本号不对！"));
        else {
            const QString cut = HoleFileAdder::cutShortText(path);
            notice(tr("文件数据格式不对！") + (cut.isEmpty() ? QString() : QLatin1Char('\n') + cut));
        }
        return fail();
    }
    // A header whose depths no hole has gives no row a depth: the survey cannot be shown, and the user learns why.
    if (!MiscUtils::hasUsableDepthScale(&fileHeader, "openFile")) {
        notice(damagedSurveyText(path, QString()));
        return fail();
    }
    // Rows of no depth length (stored by an earlier version): no view could draw them.
    const QString zeroLength = HoleFileAdder::zeroLengthText(path);
    if (!zeroLength.isEmpty()) {
        notice(tr("文件 ") + path + tr(" ") + zeroLength + tr("，无法打开。"));
        return fail();
    }

    qDebug("打开文件 ... %s", qUtf8Printable(path));
    m_strDataFilePath = path;
    resetDocument();

    if (!loadQsxFile(path))
        return fail();

    SystemConfig::setRecStartDepth(-100.0);
    SystemConfig::setRecStopDepth(-100.0);
    DataFileLoader::applyOpenSettings(m_pFileHeader.data());
    // The view opens on the survey's first rows, which a survey added with its recorded depths kept has well below
    // its header's start depth; the report states their start.
    m_surveyRange = DataFileLoader::surveyDepthRange(pDataBaseOperation, *m_pFileHeader);
    DataFileLoader::stateRowsStart(m_pFileHeader.data(), m_surveyRange);
    const float startDepth = float(m_surveyRange.start);
    m_fFileStartDepth = startDepth;
    m_fImageStartDepth = startDepth;
    m_fGrImageStartDepth = startDepth;
    m_fGrStartDepth = startDepth;
    m_nZoomLevel = 0;

    if (!QFileInfo::exists(m_strDataFilePath)) {
        notice(tr("未检测到文件 ") + m_strDataFilePath + tr(" ！"));
        return fail();
    }

    FileOperation file;
    DataFileLoader::ImageWindow window;
    const DataFileLoader::Status image =
        DataFileLoader::readImageWindow(pDataBaseOperation, file, path, *m_pFileHeader, m_fImageStartDepth, window);
    if (image == DataFileLoader::ImageReadFailed) {
        warn(tr("警告"), tr("图像数据读取出错！"));
        return fail();
    }
    if (image == DataFileLoader::ImageEmpty) {
        warn(tr("警告"), tr("读取到图像数据为空！"));
        return fail();
    }
    m_imageRowList = window.rows;
    qDebug("MainWindow::openFile: 耗时 1 ... %dms", int(timer.restart()));
    backupImageRows();
    MiscUtils::adjustContrast(m_imageRowList, SystemConfig::getImageContrast());
    qDebug("MainWindow::openFile: 耗时 2 ... %dms", int(timer.restart()));

    CompanionFile::initTrackFileHeader(m_pFileHeader.data());
    const bool keptTrackParams = CompanionFile::fillTrackFileInfo(m_pFileHeader.data());
    qint64 rowOutOfOrder = -1;
    const DataFileLoader::Status track = DataFileLoader::readTrackPoints(file, m_trackPoints, &rowOutOfOrder);
    if (track == DataFileLoader::TrackDamaged) {
        // No station of a damaged survey is shown: the user is sent to the repair tool.
        warn(tr("警告"), damagedSurveyText(path, tr("第 %1 行的脉冲数与前一行不连续").arg(rowOutOfOrder + 1)));
        return fail();
    }
    if (track == DataFileLoader::TrackReadFailed) {
        warn(tr("警告"), tr("轨迹数据读取出错！"));
        return fail();
    }
    qDebug("MainWindow::openFile: 耗时 3 ... %dms", int(timer.restart()));
    if (track == DataFileLoader::TrackEmpty) {
        warn(tr("警告"), tr("读取到轨迹数据为空！"));
        return fail();
    }
    if (keptTrackParams)
        applyKeptTrackAngles(file.getFileHeader().lynxHeader.declination);

    pShowDataWidget->setFileHeader(m_pFileHeader);

    m_grDataList.clear();
    pShowDataWidget->clearGrData();
    pPrinterOperation->clearGrData();
    // The gamma window opens at the top of the gamma log, which the gamma page's scroll bar stands for at 0.
    m_fGrImageStartDepth = m_fGrStartDepth = DataFileLoader::gammaWindowStart(pDataBaseOperation, startDepth);
    const DataFileLoader::GammaWindow gamma =
        DataFileLoader::readGammaWindow(pDataBaseOperation, *m_pFileHeader, m_fGrStartDepth);
    pShowDataWidget->setGrDepthRange(gamma.startMm, gamma.stopMm);
    pShowDataWidget->setGrValueRange(gamma.grMin, gamma.grMax);
    pPrinterOperation->setGrValueRange(gamma.grMin, gamma.grMax);
    pShowDataWidget->setTempValueRange(gamma.tempMin, gamma.tempMax);
    pPrinterOperation->setTempValueRange(gamma.tempMin, gamma.tempMax);
    m_blGrDataExist = gamma.exists;
    if (m_blGrDataExist) {
        m_grDataList = gamma.samples;
        pShowDataWidget->setGrData(m_grDataList);
        pPrinterOperation->setGrData(m_grDataList);
    }
    showGrActionsForData();

    qDebug("MainWindow::openFile: 耗时 4 ... %dms", int(timer.restart()));
    pShowDataWidget->setPixelRange(window.firstRow, window.lastRow);
    pShowDataWidget->setImageData(m_imageRowList);
    pShowDataWidget->setAbsElevation(m_pFileHeader->headerExt.blElevationAxis == 1);
    pShowDataWidget->setChanzhMode(char(SystemConfig::getCZDescFormat()));
    pShowDataWidget->setCZDisplayMode(char(SystemConfig::getCZAngleDescFormat()));
    pShowDataWidget->setShadowViewIndex(0);
    pShowDataWidget->loadVideoIndex(path);

    updateTrackData(true);
    qDebug("MainWindow::openFile: 耗时 5 ... %dms", int(timer.restart()));

    onShowStatusFileInfoMessage(openFileStatusText(path));
    setActionsEnabled(false);

    pPrinterOperation->setDataBaseOperation(pDataBaseOperation);
    pPrinterOperation->setDataFileName(path);
    // Before the record: the report set-up takes its default range from the rows' depths when it gets the record.
    pPrinterOperation->setDepthRange(m_surveyRange.start, m_surveyRange.stop);
    pPrinterOperation->setShareData(m_pFileHeader);
    pPrinterOperation->setTrackDataList(m_trackPoints);
    pShowDataWidget->setTrackDataList(m_trackPoints);
    pShowDataWidget->setFileDepthRange(m_surveyRange.start, m_surveyRange.stop);

    m_blFileOpened = true;
    // What the open made of the companion is no edit of this program's.
    CompanionFile::settleBaseline(*m_pFileHeader, m_companionBaseline);
    QApplication::restoreOverrideCursor();
    const int rows = m_imageRowList.size();
    const int points = m_trackPoints.size();
    qDebug("openFile: 读取文件成功，数据个数为 ... (%d, %fMB), (%d, %fMB)", rows,
           rows * (2.0 * m_pFileHeader->lynxHeader.width + 8) / 1048576.0, points, points * 40.0 / 1048576.0);
    return true;
}

bool MainWindow::closeFile(bool askSave, bool reset)
{
    // A measurement never stored belongs to its hole: it is stored or dropped on request before the hole is left,
    // or dropped when nothing is to be asked (the hole leaves the project with its companion file). Kept, it would
    // be stored into the next hole opened; so when the user keeps it, the hole stays open.
    if (auto *panel = findChild<RockCZInfoWidget *>()) {
        if (!askSave) {
            panel->dropMeasurement();
        } else if (!panel->settleUnstoredMeasurement()) {
            qDebug("closeFile: 测量尚未存储，文件保持打开");
            return false;
        }
    }
    if (askSave && m_pFileHeader->blChanged && isProjectReadOnly()) {
        QMessageBox::information(this, tr("提示"), readOnlyCompanionText() + tr("\n关闭文件后这些修改将丢失。"),
                                 QMessageBox::Ok);
    } else if (askSave && m_pFileHeader->blChanged) {
        QMessageBox box(this);
        box.setWindowFlags(box.windowFlags() & ~Qt::WindowContextHelpButtonHint);
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("文件保存"));
        box.setText(tr("保存更改到") + tr("\"") + qsxFilePath() + tr("\""));
        QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        box.addButton(tr("否"), QMessageBox::NoRole);
        // The file closes whatever the answer: Esc, which the user means as "not now", keeps the changes, as
        // Return does, rather than losing them.
        DialogKeys::setSafeAnswer(&box, yes);
        box.exec();
        if (box.clickedButton() == yes) {
            qDebug("保存并关闭文件!");
            saveQsxFile();
        } else {
            qDebug("不保存直接关闭文件!");
        }
    }
    if (pShowDataWidget) {
        pShowDataWidget->clearRockDescDisplays();
        if (m_blGrDataExist)
            pShowDataWidget->clearGrRockDescList();
    }
    if (reset) {
        resetDocument();
        updateDataFaceType(0);
    }
    onShowStatusFileInfoMessage(QStringLiteral(" "));
    // The final deviation is the closed file's: no other file or project has it.
    onShowStatusWaveInfoMessage(QStringLiteral(" "));
    m_blFileOpened = false;
    return true;
}

void MainWindow::resetDocument()
{
    // Zeroed in place: every view holds the same record.
    *m_pFileHeader = FileHeader{};
    m_companionBaseline.clear();
    m_imageRowList.clear();
    m_trackPoints.clear();
    m_rockDescList.clear();
    m_surveyRange = SurveyDepthRange();
    if (pShowDataWidget) {
        pShowDataWidget->clearImageData();
        pShowDataWidget->setTrackDataList({});
    }
    if (pPrinterOperation)
        pPrinterOperation->clearExportData();
    m_oldDeclination.clear();
    m_oldHeadingAmend.clear();
    m_oldPitchAmend.clear();
}

bool MainWindow::rowsBeginAtHeaderStart() const
{
    return !m_surveyRange.isValid() ||
           m_surveyRange.beginsAt(MiscUtils::getQsiFileBeginDepth(m_pFileHeader.data()) / 100.0);
}

void MainWindow::backupImageRows()
{
    // Without a contrast the rows shown are the rows as read: they are their own copy to start a contrast change
    // from (a change makes new rows from them and never touches these), and a long window is not held twice.
    if (SystemConfig::getImageContrast() == 0) {
        m_imageRowBackupList = m_imageRowList;
        return;
    }
    m_imageRowBackupList.clear();
    m_imageRowBackupList.reserve(m_imageRowList.size());
    for (const QSharedPointer<ImageRowInfo> &row : qAsConst(m_imageRowList))
        m_imageRowBackupList.append(QSharedPointer<ImageRowInfo>::create(*row));
}

void MainWindow::enterClosedState()
{
    resetDocument();
    m_strDataFilePath.clear();
    if (m_pWindowFile)
        m_pWindowFile->closeFile();
    m_blFileOpened = false;
    m_blGrDataExist = false;
    m_imageRowBackupList.clear();
    m_grDataList.clear();
    m_grRockDescList.clear();
    if (pShowDataWidget) {
        pShowDataWidget->clearRockDescDisplays();
        pShowDataWidget->clearGrData();
        pShowDataWidget->clearGrRockDescList();
        pShowDataWidget->clearTrackData();
        pShowDataWidget->closePlaybackWidget();
    }
    if (pPrinterOperation)
        pPrinterOperation->clearGrData();
    // No file is current: marks cannot reach the tables of a file that failed to open.
    if (pDataBaseOperation)
        pDataBaseOperation->setCurrentHoleFile(QString());
    updateDataFaceType(0);
    onShowStatusFileInfoMessage(QStringLiteral(" "));
    onShowStatusWaveInfoMessage(QStringLiteral(" "));
    setActionsEnabled(true);
    const bool project = !m_strDataBasePath.isEmpty();
    for (QAction *action : {actionFileAdd, actionFileSub, activeFileRockDescDn, activeFileRockDescUp})
        action->setEnabled(project);
}

bool MainWindow::closeFileForProjectChange()
{
    if (m_strDataFilePath.isEmpty())
        return true;
    if (!closeFile(true, true))
        return false;
    enterClosedState();
    return true;
}

bool MainWindow::getFileStartEncoderDepth(const QString &path, float pulseStep, float &depth)
{
    QFile file(path);
    FileHeader header = {};
    if (!RegularFile::openForReading(file, __func__) ||
        file.read(reinterpret_cast<char *>(&header.lynxHeader), sizeof(LYNXheader)) != qint64(sizeof(LYNXheader))) {
        qDebug("getFileStartEncoderDepth: 读取文件头失败!");
        return true;
    }
    const LYNXheader &lynx = header.lynxHeader;
    // A width without the row tail has no encoder to read.
    if (lynx.width < ImageRowTail::kWords) {
        qDebug("getFileStartEncoderDepth: 读取文件头失败!");
        return true;
    }
    const QByteArray row = file.read(lynx.rowBytes());
    if (row.size() != lynx.rowBytes()) {
        qDebug("getFileStartEncoderDepth: 读取文件头失败!");
        return true;
    }
    const qint32 encoder = qFromLittleEndian<qint32>(row.constData() + row.size() - ImageRowTail::kBytes);
    const int startCm = MiscUtils::getQsiFileBeginDepth(&header);
    float value = float(encoder) * pulseStep / 1000.0f;
    if (lynx.move_dir == 2)
        value = -value;
    depth = value + float(startCm) / 100.0f;
    qDebug("MiscUtils::getQsiFileBeginDepth(header) ... %d, %s", startCm, qUtf8Printable(path));
    qDebug("move_dir, deep, fPulse, fStartDepth ... %d, %d, %f, %f", lynx.move_dir, encoder, double(pulseStep),
           double(depth));
    return false;
}

QString MainWindow::damagedSurveyText(const QString &path, const QString &found)
{
    QString damage = HoleFileAdder::surveyDamage(path);
    if (damage.isEmpty())
        damage = found;
    return tr("文件 ") + path + tr(" 数据损坏，无法打开：") + QLatin1Char('\n') +
           HoleFileAdder::damageAdvice(path, damage);
}

// ---------------------------------------------------------------------------------------------------------------
// A survey moved under the open window

bool MainWindow::openSurveyGoneAfterFailure()
{
    if (!m_blFileOpened || m_strDataFilePath.isEmpty() || QFileInfo(m_strDataFilePath).isFile())
        return false;
    // An export still running reads on to its end; its end comes back here.
    if (pPrinterOperation && pPrinterOperation->isTaskRunning())
        return true;
    qWarning("数据文件已不在原位置 ... %s", qUtf8Printable(m_strDataFilePath));
    // The failure may have come deep inside a view's signal: the box waits until that has returned.
    if (!m_blSurveyRepairPending) {
        m_blSurveyRepairPending = true;
        const QString path = m_strDataFilePath;
        QMetaObject::invokeMethod(
            this,
            [this, path]() {
                m_blSurveyRepairPending = false;
                if (!m_blFileOpened || m_strDataFilePath != path || QFileInfo(path).isFile())
                    return;
                offerSurveyPathRepair(path);
            },
            Qt::QueuedConnection);
    }
    return true;
}

bool MainWindow::surveyGoneSaid()
{
    if (!m_blFileOpened || m_strDataFilePath.isEmpty() || QFileInfo(m_strDataFilePath).isFile())
        return false;
    // The view was emptied at the first failed read and moves no more: without this, a jump after a declined path
    // repair would leave it where it stands without a word.
    qWarning("数据文件已不在原位置，无法定位 ... %s", qUtf8Printable(m_strDataFilePath));
    offerSurveyPathRepair(m_strDataFilePath);
    return true;
}

void MainWindow::offerSurveyPathRepair(const QString &path)
{
    if (!pDataBaseOperation || !pDbInfoEditDlg || pDbInfoEditDlg->isVisible())
        return;
    // Another program may have repaired the path already: the survey then opens from the place the project names.
    const QString stored = pDataBaseOperation->storedHoleFilePath(path);
    const bool repaired = !stored.isEmpty() && stored != path && QFileInfo(stored).isFile();
    const QString gone = tr("数据文件已不在原位置（可能已被其他程序移动、改名或删除），无法读取：\n%1\n")
                             .arg(QDir::toNativeSeparators(path));
    // A new place could be typed but never stored: said before any question.
    if (!repaired && isProjectReadOnly()) {
        QMessageBox::information(this, tr("提示"), gone + tr("工程数据库为只读，不能修正文件路径。"), QMessageBox::Ok);
        return;
    }
    QMessageBox box(
        QMessageBox::Question, tr("提示"),
        repaired ? gone + tr("工程中已记录其新位置：\n%1\n是否从新位置重新打开？").arg(QDir::toNativeSeparators(stored))
                 : gone + tr("是否现在修正文件路径？"),
        QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setButtonText(QMessageBox::Ok, tr("是"));
    box.setButtonText(QMessageBox::Cancel, tr("否"));
    if (box.exec() != QMessageBox::Ok)
        return;
    QString corrected = stored;
    if (!repaired) {
        pDbInfoEditDlg->setOriginalPath(path);
        if (pDbInfoEditDlg->exec() != QDialog::Accepted)
            return;
        const QString typed = pDbInfoEditDlg->getModifiedPath();
        qDebug("提示修改文件路径 ... %s\r\n", qUtf8Printable(FilePathRepair::normalizedPath(typed)));
        corrected = FilePathRepair::acceptedPath(path, typed);
        if (corrected.isEmpty()) {
            QMessageBox::information(this, tr("提示"), FilePathRepair::refusalText(path, typed), QMessageBox::Ok);
            return;
        }
        const QString storedNow = stored.isEmpty() ? path : stored;
        if (storedNow != corrected && !pDataBaseOperation->setHoleFilePaths({storedNow}, {corrected})) {
            QMessageBox::warning(
                this, tr("警告"),
                tr("数据文件的新位置未能写入工程数据库：\n%1\n%2").arg(corrected, pDataBaseOperation->lastErrorCause()),
                QMessageBox::Ok);
            return;
        }
        qDebug("将修改后的值写入数据库!");
    }
    // The survey opens again from its new place, as a double-click on its row opens it.
    updateFileTable();
    for (int row = 0; !pDataBaseOperation->getHoleFilePath(row).isEmpty(); ++row) {
        if (pDataBaseOperation->getHoleFilePath(row) == corrected) {
            onSelectedFile(row);
            return;
        }
    }
}
