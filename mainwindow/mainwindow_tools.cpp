// The main window's tools: the mark imports and the dip check, the data-file tools, and help.
#include "mainwindow/mainwindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "app/dialogkeys.h"
#include "app/showaboutdialog.h"
#include "app/startfolder.h"
#include "database/databaseoperation.h"
#include "database/processaccesssource.h"
#include "database/miscutils_database.h"
#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "filetools/fileprocess.h"
#include "rockdesc/diprepairrules.h"
#include "mainwindow/excelimportrunner.h"
#include "mainwindow/imagewindowrules.h"
#include "mainwindow/markimportrules.h"
#include "mainwindow/showdatawidget.h"
#include "print/exceloperation.h"
#include "rockdesc/rockanglecheck.h"
#include "rockdesc/rockanglerepairdlg.h"

// ---------------------------------------------------------------------------------------------------------------
// Imports and the dip check

void MainWindow::on_activeToolCustomRock_triggered()
{
    const QString path = askImportFile(tr("从Excel导入自定义裂隙数据"), tr("EXCEL (*.xlsx);;EXCEL (*.xls)"));
    if (path.isEmpty())
        return;
    QVector<QVector2D> angles;
    QVector<ExcelOperation::NotedRow> notes;
    ExcelOperation::FractureColumns columns;
    QString sheet, refusal;
    const bool read = ExcelImportRunner::run(path, pProgressDialog, [&](ExcelOperation &excel) {
        excel.importCustomRockFromExcel(&angles);
        notes = excel.rowNotes();
        columns = excel.fractureColumns();
        sheet = excel.importSheetName();
        refusal = excel.importRefusal();
    });
    qDebug("数据个数为 angleList.size() ... %d", int(angles.size()));
    // A workbook that could not be read says why; one that gave no fracture, or left rows out, names the columns it
    // reads and the rows it left out, so that the sheet can be mended (it once said only "已导入 0 条…详见日志").
    if (!read && !refusal.isEmpty())
        QMessageBox::warning(this, tr("警告"), refusal, QMessageBox::Ok);
    else if (read && (angles.isEmpty() || !notes.isEmpty()))
        QMessageBox::information(this, tr("提示"),
                                 MarkImportRules::fractureImportText(angles.size(), sheet, notes, columns),
                                 QMessageBox::Ok);
    if (!read || angles.isEmpty())
        return;
    m_customRockDescList.clear();
    for (const QVector2D &a : angles) {
        QSharedPointer<RockDescInfo> info(new RockDescInfo);
        info->desc_type = 2;
        info->h_angle = a.x();
        info->p_angle = a.y();
        m_customRockDescList.append(info);
    }
    if (pShowDataWidget)
        pShowDataWidget->setCustomRockDescInfoList(m_customRockDescList);
}

void MainWindow::on_activeToolOldRockExcel_triggered()
{
    importMarksFromWorkbook(false);
}

void MainWindow::on_activeToolCurrRockExcel_triggered()
{
    importMarksFromWorkbook(true);
}

void MainWindow::on_activeToolOldRockDb_triggered()
{
    importMarksFromDatabase(tr("从旧版本数据库导入岩性信息"), tr("数据库 (*.cdb);;数据库 (*.mdb)"));
}

void MainWindow::on_activeToolNewRockDb_triggered()
{
    importMarksFromDatabase(tr("从数据库导入岩性信息"), tr("数据库 (*.db)"));
}

void MainWindow::on_activeToolAngleRepair_triggered()
{
    if (m_rockDescList.isEmpty()) {
        QMessageBox::information(nullptr, tr("提示"), tr("岩性数据为空！"), QMessageBox::Ok);
        return;
    }
    if (!pRockAngleRepairDlg)
        return;
    QVector<int> attitudePositions;
    // The list as read now: only what the user changes against it is stored, whatever the list holds later.
    const QList<QSharedPointer<RockDescInfo>> asRead = m_rockDescList;
    QList<QSharedPointer<RockDescInfo>> copies = copyRockDescList(&attitudePositions);

    const LYNXheader &header = m_pFileHeader->lynxHeader;
    pRockAngleRepairDlg->setImageWidth(header.width - 6);
    pRockAngleRepairDlg->setHoleDiameter(float(header.bore_diameter / 1000.0));
    // The hole's attitude where each trace ends, as the image rows there carry it: the check corrects for an
    // inclined hole exactly as the attitude tool did when the mark was drawn.
    const QHash<int, QVector2D> rowAttitudes =
        pDataBaseOperation ? pDataBaseOperation->getRowAttitudes(RockAngleCheck::attitudeRows(copies))
                           : QHash<int, QVector2D>();
    pRockAngleRepairDlg->setHoleAttitude(HoleDirection::of(m_pFileHeader.data()), rowAttitudes);
    pRockAngleRepairDlg->setRockDescList(copies);
    pRockAngleRepairDlg->setCurrentIndex(0);
    // A failed save shows the dialog again as the user left it (ticks and all), so that it can be tried again.
    while (pRockAngleRepairDlg->exec() == QDialog::Accepted) {
        const QVector<int> rows = pRockAngleRepairDlg->getCheckedRows();
        if (rows.isEmpty())
            break;
        // The corrections go to copies of their own: the dialog's marks stay as shown for another try.
        QList<QSharedPointer<RockDescInfo>> corrected;
        for (const QSharedPointer<RockDescInfo> &mark : qAsConst(copies))
            corrected.append(QSharedPointer<RockDescInfo>(new RockDescInfo(*mark)));
        if (applyDipRepair(asRead, corrected, attitudePositions, rows, pRockAngleRepairDlg->getAngleDecimal(),
                           pRockAngleRepairDlg->getAngleList(), pRockAngleRepairDlg->getRewriteList(),
                           pRockAngleRepairDlg->getDirectionList()) ||
            m_blRemovedHoleClosePending)
            break;
    }
    pRockAngleRepairDlg->clearRockDescList();
    refreshRockDescList();
}

// ---------------------------------------------------------------------------------------------------------------
// Data-file tools

void MainWindow::on_activeToolTrackData_triggered()
{
    // Also without an open file: the dialog then starts with an empty path.
    if (pFileProcess)
        pFileProcess->showTrackExportDialog(m_strDataFilePath);
}

void MainWindow::on_activeToolConvert_triggered()
{
    if (pFileProcess)
        pFileProcess->showConvertDialog();
}

void MainWindow::on_activeToolMerge_triggered()
{
    if (pFileProcess)
        pFileProcess->showMergeDialog();
}

void MainWindow::on_activeToolSplit_triggered()
{
    if (pFileProcess)
        pFileProcess->showSplitDialog();
}

void MainWindow::on_activeToolRepair_triggered()
{
    if (pFileProcess)
        pFileProcess->showRepairDialog();
}

// ---------------------------------------------------------------------------------------------------------------
// Help

void MainWindow::on_actionAbout_triggered()
{
    if (pShowAboutDialog)
        pShowAboutDialog->exec();
}

QString MainWindow::userManualPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/孔壁影像仪分析软件使用手册.pdf");
}

void MainWindow::on_actionDocument_triggered()
{
    const QString path = userManualPath();
    if (!QFileInfo(path).isFile()) {
        QMessageBox::information(this, tr("提示"), tr("未找到使用手册：\n%1").arg(QDir::toNativeSeparators(path)),
                                 QMessageBox::Ok);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        QMessageBox::information(
            this, tr("提示"),
            tr("无法打开使用手册，请检查是否安装了PDF阅读程序：\n%1").arg(QDir::toNativeSeparators(path)),
            QMessageBox::Ok);
}

// ---------------------------------------------------------------------------------------------------------------
// Imports and the dip check: helpers

bool MainWindow::applyDipRepair(const QList<QSharedPointer<RockDescInfo>> &asRead,
                                QList<QSharedPointer<RockDescInfo>> &copies, const QVector<int> &attitudePositions,
                                const QVector<int> &checkedRows, int decimals, const QVector<QVector2D> &pairs,
                                const QVector<DipRepairRules::Rewrite> &rewrites, const QVector<QVector2D> &directions)
{
    // A read-only project takes no mark, and gets no backup beside it either.
    if (isProjectReadOnly()) {
        QMessageBox::information(this, tr("提示"), tr("工程数据库为只读，岩性倾角未修改，也未备份数据库。"),
                                 QMessageBox::Ok);
        return false;
    }
    // No mark is rewritten without a backup to go back to; a backup of an earlier repair is kept.
    const QString backup = DipRepairRules::backupPath(m_strDataBasePath, m_strDataFilePath);
    if (DipRepairRules::backupDatabase(m_strDataBasePath, backup) == DipRepairRules::BackupFailed) {
        QMessageBox::warning(this, tr("提示"),
                             tr("数据库备份失败，岩性倾角未修改！\n%1").arg(QDir::toNativeSeparators(backup)),
                             QMessageBox::Ok);
        return false;
    }
    DipRepairRules::applyCorrections(copies, attitudePositions, checkedRows, decimals, pairs, rewrites, directions);
    QElapsedTimer timer;
    timer.start();
    const bool stored = writeRockDescCopies(asRead, copies);
    qDebug("岩性倾角更改更新数据库: 耗时 ... %dms", int(timer.elapsed()));
    return stored;
}

QString MainWindow::askImportFile(const QString &caption, const QString &filter)
{
    // The folder of the open data file (where the workbook exports go), else the pickers' usual fallback.
    const QString folder = StartFolder::resolve(
        m_strDataFilePath.isEmpty() ? QString() : QFileInfo(m_strDataFilePath).absolutePath(), nullptr);
    return QFileDialog::getOpenFileName(this, caption, folder, filter);
}

bool MainWindow::confirmMarkReplacement()
{
    // The marks the replacement deletes are the hole's as the list holds them (a mark another program changed
    // meanwhile stops the replacement): counted, as colleagues' marks go with them.
    const QString text = m_rockDescList.isEmpty()
                             ? tr("本次操作将删除所有已有记录，全部从Excel中导入后更新，确定要这么做么？")
                             : tr("本次操作将删除本孔已有的 %1 条记录，全部从Excel中导入后更新，确定要这么做么？")
                                   .arg(m_rockDescList.size());
    QMessageBox box(QMessageBox::Warning, tr("提示"), text, QMessageBox::NoButton, this);
    QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    QAbstractButton *no = box.addButton(tr("否"), QMessageBox::NoRole);
    DialogKeys::setSafeAnswer(&box, no);
    box.exec();
    return box.clickedButton() == yes;
}

void MainWindow::importMarksFromWorkbook(bool currentLayout)
{
    // Before the file is asked for: the marks read could not replace the hole's.
    if (refusedAsReadOnly(tr("导入岩性表")))
        return;
    const QString path = currentLayout
                             ? askImportFile(tr("从Excel导入当前版本岩性表"), tr("EXCEL (*.xlsx);;EXCEL (*.xls)"))
                             : askImportFile(tr("从Excel导入旧版本岩性表"), tr("EXCEL (*.xlsx);;EXCEL (*.xls)"));
    if (path.isEmpty() || !confirmMarkReplacement())
        return;
    QList<QSharedPointer<RockDescInfo>> marks;
    DataBaseOperation *db = pDataBaseOperation;
    const int rowWidth = m_pFileHeader->lynxHeader.width;
    // The survey's rows bound the depths a row may hold, and a mark reaching beyond them is said: no mark goes
    // where no row is. Before they are known, the open file's header (centimetres); an unreadable file leaves the
    // importer's own bounds.
    const SurveyDepthRange rows = m_surveyRange;
    const QPair<int, int> depthsCm =
        rows.isValid() ? qMakePair(-1, -1) : MiscUtils::getQsiFileDepthRange(m_strDataFilePath);
    int skipped = 0, restored = 0, rebuilt = 0, extentRebuilt = 0;
    QVector<ExcelOperation::NotedRow> notes;
    QString sheet, refusal;
    bool rowsKnown = false;
    double rowsFirst = 0.0, rowsLast = 0.0;
    // Copies: the worker reads them on its own thread.
    QList<RockDescInfo> stored;
    for (const auto &m : qAsConst(m_rockDescList))
        if (m)
            stored.append(*m);
    // Rows that match no stored mark are measured on this hole: its record and trajectory, copied as well.
    const QSharedPointer<FileHeader> hole = QSharedPointer<FileHeader>::create(*m_pFileHeader);
    QList<QSharedPointer<TrackPointInfo>> stations;
    for (const auto &s : qAsConst(m_trackPoints))
        if (s)
            stations.append(QSharedPointer<TrackPointInfo>::create(*s));
    const bool read = ExcelImportRunner::run(path, pProgressDialog, [&](ExcelOperation &excel) {
        if (rows.isValid())
            excel.setImportDepthRange(rows.start, rows.stop);
        else if (depthsCm != qMakePair(-1, -1) && depthsCm.first != depthsCm.second)
            excel.setImportDepthRange(depthsCm.first / 100.0, depthsCm.second / 100.0);
        if (currentLayout) {
            excel.setImportStoredMarks(stored);
            excel.setShareData(hole);
            excel.setTrackDataList(stations);
            excel.importRockDescFromExcel(db, rowWidth, &marks);
        } else {
            excel.importOldRockDescFromExcel(&marks);
        }
        skipped = excel.skippedRowCount();
        restored = excel.restoredMarkCount();
        rebuilt = excel.rebuiltMarkCount();
        extentRebuilt = excel.extentRebuiltMarkCount();
        refusal = excel.importRefusal();
        if (currentLayout) {
            notes = excel.rowNotes();
            sheet = excel.importSheetName();
            rowsKnown = excel.importDepthRange(&rowsFirst, &rowsLast);
        }
    });
    if (!currentLayout) {
        qDebug("数据个数为 angleList.size() ... %d", int(marks.size()));
        for (const auto &m : marks)
            if (m)
                MarkImportRules::normalise(*m);
    }
    // A worker that failed may have left part of a reading behind; it replaces nothing.
    if (!read) {
        marks.clear();
        skipped = 0;
        notes.clear();
    }
    // The rows left out or taken otherwise than typed, named so that the user can find them in the sheet (the old
    // layout only counts the rows it left out).
    const QString notesText = MarkImportRules::workbookRowNotesText(sheet, notes, rowsKnown, rowsFirst, rowsLast);
    // A sheet refused as a whole says why, rather than that it held nothing.
    const QString rowsText = !refusal.isEmpty() ? QStringLiteral("\n") + refusal
                             : notesText.isEmpty()
                                 ? skippedRowsText(skipped)
                                 : (skipped > 0 ? tr("\n另有 %1 行未导入。").arg(skipped) : QString()) + notesText;
    // A replacement that took place is reported here, with every count, skipped rows or not, and what it deleted.
    const QList<QSharedPointer<RockDescInfo>> replaced = m_rockDescList;
    if (!replaceImportedMarks(marks, marks.isEmpty() ? rowsText : QString()))
        return;
    const QString text = MarkImportRules::workbookImportText(marks.size(), restored, rebuilt, extentRebuilt);
    QMessageBox::information(this, tr("提示"), text + MarkImportRules::deletedMarksText(replaced) + rowsText,
                             QMessageBox::Ok);
}

void MainWindow::importMarksFromDatabase(const QString &caption, const QString &filter)
{
    if (refusedAsReadOnly(tr("导入岩性记录")))
        return;
    const QString path = askImportFile(caption, filter);
    if (path.isEmpty())
        return;
    // An SQLite file is no old project: the Access reader would fail on it and blame the file.
    const DataBaseOperation::ProjectFileKind kind = DataBaseOperation::inspectProjectFile(path);
    if (kind == DataBaseOperation::ExistingProject || kind == DataBaseOperation::ProjectBusy ||
        kind == DataBaseOperation::ForeignDatabase) {
        qWarning("导入旧版本数据库: 所选文件不是旧版本数据库 ... %s, %d", qUtf8Printable(path), int(kind));
        const QString text =
            kind == DataBaseOperation::ForeignDatabase
                ? tr("所选文件不是旧版本数据库，也不是本软件的工程数据库，未导入任何记录：\n%1")
                : tr("所选文件是本版本的工程数据库，不是旧版本数据库，未导入任何记录：\n%1\n请用“打开数据库”打开它。");
        QMessageBox::information(this, tr("提示"), text.arg(QDir::toNativeSeparators(path)), QMessageBox::Ok);
        return;
    }
    QList<QSharedPointer<RockDescInfo>> marks;
    // The reader process runs under a time limit; until then the window stays alive behind a dialog
    // whose cancel ends the reader.
    QProgressDialog progress(tr("正在读取数据库..."), tr("取消"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    ProcessAccessSource reader;
    reader.setKeepGoing([&progress] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !progress.wasCanceled();
    });
    const int rc =
        MiscUtils::importRockDescFromMdb(reader, marks, m_pFileHeader->lynxHeader.width - 6, m_strDataFilePath, path);
    progress.reset();
    if (rc == -1 || rc == -2 || rc == -3 || rc == -4) {
        const QString text = rc == -1 ? tr("数据库打开失败，请联系售后协助处理！")
                             : rc == -2 ? tr("在数据库中未找到此文件对应的表名，请确认文件名是否正确！")
                             : rc == -3
                                 ? tr("数据库读取失败，请联系售后协助处理！")
                                 : tr("数据库中此文件对应的表不是岩性描述表，未导入任何记录，已有记录未作修改！");
        QMessageBox::information(this, tr("提示"), text, QMessageBox::Ok);
        return;
    }
    qDebug("数据个数为 angleList.size() ... %d", int(marks.size()));
    importOldProjectMarks(marks);
}

void MainWindow::importOldProjectMarks(const QList<QSharedPointer<RockDescInfo>> &marks)
{
    // Only marks that can stand on this hole are taken; the others are counted and logged.
    const bool headerRange = rowsBeginAtHeaderStart();
    const double holeStart =
        headerRange ? MiscUtils::getQsiFileBeginDepth(m_pFileHeader.data()) / 100.0 : m_surveyRange.start;
    const double holeStop = headerRange ? ImageWindowRules::headerStopDepth(*m_pFileHeader) : m_surveyRange.stop;
    const MarkImportRules::Selection selection = MarkImportRules::selectUsable(marks, holeStart, holeStop);
    const QList<QSharedPointer<RockDescInfo>> &usable = selection.usable;
    const int skipped = selection.skipped;
    if (usable.isEmpty()) {
        QMessageBox::information(this, tr("提示"),
                                 tr("未导入任何记录（跳过 %1 条不可用的记录），已有记录未作修改！").arg(skipped),
                                 QMessageBox::Ok);
        return;
    }
    // The hole's own descriptions go only when the user says so.
    if (!m_rockDescList.isEmpty()) {
        QMessageBox box(QMessageBox::Question, tr("提示"),
                        tr("导入将替换此文件已有的 %1 条岩性描述，是否继续？").arg(m_rockDescList.size()),
                        QMessageBox::NoButton, this);
        QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        QAbstractButton *no = box.addButton(tr("否"), QMessageBox::NoRole);
        box.setDefaultButton(qobject_cast<QPushButton *>(no));
        box.setEscapeButton(no);
        box.exec();
        if (box.clickedButton() != yes)
            return;
    }
    const QList<QSharedPointer<RockDescInfo>> replaced = m_rockDescList;
    if (replaceImportedMarks(usable))
        QMessageBox::information(this, tr("提示"),
                                 tr("导入 %1 条记录，跳过 %2 条不可用的记录。").arg(usable.size()).arg(skipped) +
                                     MarkImportRules::deletedMarksText(replaced),
                                 QMessageBox::Ok);
}

QString MainWindow::skippedRowsText(int skippedRows)
{
    return skippedRows > 0 ? tr("\n另有 %1 行因数值无效或超出范围被跳过（详见日志）。").arg(skippedRows) : QString();
}

bool MainWindow::replaceImportedMarks(const QList<QSharedPointer<RockDescInfo>> &marks, const QString &rowsText)
{
    if (marks.isEmpty()) {
        qDebug("导入岩性记录: 未读取到任何记录，已有记录保持不变");
        QMessageBox::information(this, tr("提示"), tr("未从文件中读取到任何记录，已有记录未作修改！") + rowsText,
                                 QMessageBox::Ok);
        return false;
    }
    // The old marks go and the new ones come in one transaction, so a failure keeps the old marks; an old mark
    // goes only as it was read, so that one another program changed meanwhile is not lost without a word.
    int changed = 0;
    const bool ok = pDataBaseOperation && pDataBaseOperation->replaceRockDescInfoRows(m_rockDescList, marks, &changed);
    if (!ok && changed > 0)
        QMessageBox::warning(this, tr("提示"),
                             tr("导入记录写入数据库失败，已有记录未作修改！\n") + markWriteFailureReason(0, changed) +
                                 tr("\n记录已重新读取，如仍需替换请重新导入。"),
                             QMessageBox::Ok);
    else if (!ok)
        QMessageBox::warning(this, tr("提示"),
                             tr("导入记录写入数据库失败，已有记录未作修改：\n%1")
                                 .arg(pDataBaseOperation ? pDataBaseOperation->lastErrorCause() : QString()),
                             QMessageBox::Ok);
    else if (!rowsText.isEmpty())
        QMessageBox::information(this, tr("提示"), tr("已导入 %1 条记录。").arg(marks.size()) + rowsText,
                                 QMessageBox::Ok);
    reloadRockDescListAfterImport();
    return ok;
}

void MainWindow::reloadRockDescListAfterImport()
{
    refreshRockDescList();
}
