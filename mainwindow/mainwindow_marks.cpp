// The main window's marks and rock description: the description templates, the marks drawn on the
// unrolled image and their edit dialog, and the reloading of the mark list.
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>

#include "app/replacequestion.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/excelimportrunner.h"
#include "mainwindow/markeditcopies.h"
#include "mainwindow/showdatawidget.h"
#include "mainwindow/templateimportrules.h"
#include "print/exceloperation.h"
#include "print/printeroperation.h"
#include "rockdesc/rockczinfowidget.h"
#include "rockdesc/rockdesceditdlg.h"
#include "rockdesc/rockdescpreeditdlg.h"

// ---------------------------------------------------------------------------------------------------------------
// Rock-description templates

void MainWindow::on_activeFileRockDescDn_triggered()
{
    if (pPrinterOperation)
        pPrinterOperation->exportRockDescTempToExcel();
}

void MainWindow::on_activeFileRockDescUp_triggered()
{
    if (refusedAsReadOnly(tr("导入模板")))
        return;
    const QString path = askImportFile(tr("从Excel导入"), tr("EXCEL (*.xlsx);;EXCEL (*.xls)"));
    if (path.isEmpty())
        return;
    QList<QSharedPointer<RockDescTempInfo>> templates;
    int skipped = 0;
    const bool read = ExcelImportRunner::run(path, pProgressDialog, [&templates, &skipped](ExcelOperation &excel) {
        excel.importDataFromExcel(&templates);
        skipped = excel.skippedRowCount();
    });
    // An unreadable or empty workbook must not leave the project with the default templates only.
    if (!read || templates.isEmpty()) {
        qDebug("模板导入: 未读取到模板，模板表保持不变");
        QMessageBox::information(this, tr("提示"),
                                 tr("未从文件中读取到任何模板，现有模板未作修改！") + skippedRowsText(skipped),
                                 QMessageBox::Ok);
        return;
    }
    // The import starts again from the default templates; a row equal to one of them, or to an earlier row,
    // would only double it, and a row of no known type or without text is no template.
    QList<QSharedPointer<RockDescTempInfo>> defaults;
    MiscUtils::getRockDescTempList(defaults);
    const TemplateImportRules::Result selected = TemplateImportRules::select(defaults, templates);
    QStringList refused;
    if (selected.duplicates > 0)
        refused << tr("与已有模板相同未导入 %1 个").arg(selected.duplicates);
    if (selected.unknownType > 0)
        refused << tr("岩性类型不明已拒绝 %1 个").arg(selected.unknownType);
    if (selected.emptyText > 0)
        refused << tr("描述内容为空已拒绝 %1 个").arg(selected.emptyText);
    qDebug("模板导入: 读取 %d 个, 导入 %d 个, 重复 %d 个, 类型不明 %d 个, 内容为空 %d 个", int(templates.size()),
           int(selected.accepted.size()), selected.duplicates, selected.unknownType, selected.emptyText);
    if (selected.accepted.isEmpty() && selected.duplicates == 0) {
        // Nothing usable: the templates of the project stay as they are.
        QMessageBox::information(this, tr("提示"),
                                 tr("文件中没有可用的模板，现有模板未作修改！") + QLatin1Char('\n') +
                                     refused.join(QLatin1Char('\n')),
                                 QMessageBox::Ok);
        return;
    }
    // The import replaces the project's templates: those it would remove (imported from another workbook, or
    // added by hand) are named first, and stay unless the user says so.
    QStringList removed;
    if (pDataBaseOperation) {
        pDataBaseOperation->selectTable(DataBaseOperation::TableRockDescTemp);
        QList<QSharedPointer<RockDescTempInfo>> present;
        pDataBaseOperation->getRockDescTempList(present);
        removed = TemplateImportRules::removedBy(present, defaults, selected.accepted);
    }
    if (!removed.isEmpty()) {
        const int shown = qMin(int(removed.size()), 10);
        QString text = tr("工程中现有的 %1 个模板不在文件 %2 中，导入将删除它们：\n%3")
                           .arg(removed.size())
                           .arg(QDir::toNativeSeparators(path), removed.mid(0, shown).join(QLatin1Char('\n')));
        if (removed.size() > shown)
            text += tr("\n……等 %1 个").arg(removed.size());
        if (!ReplaceQuestion::confirmText(this, tr("模板导入"), text + tr("\n您想要替换它们吗？")))
            return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QCoreApplication::processEvents();
    // The defaults and the rows read, in one write: a failure leaves the templates as they were.
    const bool stored = !pDataBaseOperation || pDataBaseOperation->replaceRockDescTempList(selected.accepted);
    updateRockTemplateList();
    QGuiApplication::restoreOverrideCursor();
    if (!stored) {
        QMessageBox::warning(this, tr("提示"),
                             tr("模板导入失败，现有模板未作修改：\n%1").arg(pDataBaseOperation->lastErrorCause()),
                             QMessageBox::Ok);
        return;
    }
    QString message = QStringLiteral("导入excel操作完成: 更新岩性信息模板条数 %1 个").arg(selected.accepted.size());
    if (!refused.isEmpty())
        message += QLatin1Char('\n') + refused.join(QLatin1Char('\n'));
    if (!removed.isEmpty())
        message += QLatin1Char('\n') + tr("已删除原有模板 %1 个：%2").arg(removed.size()).arg(removed.join(tr("；")));
    message += skippedRowsText(skipped);
    QMessageBox::information(this, tr("提示"), message, QMessageBox::Ok);
}

// ---------------------------------------------------------------------------------------------------------------
// Marks on the unrolled image

void MainWindow::onAddRockDescToDatabase(RockDescInfo info)
{
    clearRockDescDisplays();
    const bool stored = pDataBaseOperation && pDataBaseOperation->insertRockDescInfoRow(info);
    // Taken before the list is read again, which is a statement of its own.
    const QString cause = stored || !pDataBaseOperation ? QString() : pDataBaseOperation->lastErrorCause();
    reloadRockDescList();
    // The pick and its description stay in the panel for another try once there is room again.
    if (!stored) {
        if (auto *panel = findChild<RockCZInfoWidget *>())
            panel->refuseStore();
    }
    // A mark that was not stored must not vanish without a word. A hole gone from the project says so itself.
    if (pDataBaseOperation && !stored && !openHoleGoneAfterFailure())
        QMessageBox::warning(this, tr("提示"), tr("测量记录保存失败，数据库未作修改：\n%1").arg(cause),
                             QMessageBox::Ok);
}

void MainWindow::onDelRockDescToDatabase(int index)
{
    qDebug("onDelRockDescToDatabase: 删除数据行 ... %d, %d", int(m_rockDescList.size()), index);
    bool deleted = true;
    int changed = 0;
    if (pDataBaseOperation) {
        // A mark goes only as it was read: one that another program changed meanwhile stays, and so does the rest.
        if (index >= 0 && index < m_rockDescList.size()) {
            deleted = pDataBaseOperation->deleteRockDescInfoRows({m_rockDescList.at(index)}, &changed);
        } else if (index == -1) {
            // All of them or, when the project refuses a row part-way, none: no half-emptied list.
            deleted = pDataBaseOperation->deleteRockDescInfoRows(m_rockDescList, &changed);
        }
    }
    const QString cause = deleted || !pDataBaseOperation ? QString() : pDataBaseOperation->lastErrorCause();
    refreshRockDescList();
    // Marks another program stored while the question waited were not counted in it and stay: said, not hidden.
    if (deleted && index == -1 && !m_rockDescList.isEmpty())
        QMessageBox::information(
            this, tr("提示"),
            tr("已删除询问时列出的记录。其他程序在此期间存入的 %1 条记录未删除，已列出。").arg(m_rockDescList.size()),
            QMessageBox::Ok);
    // A hole another program removed is said and closed instead.
    if (deleted || openHoleGoneAfterFailure())
        return;
    if (changed > 0)
        QMessageBox::warning(this, tr("提示"),
                             tr("测量记录删除失败，数据库未作修改！\n") + markWriteFailureReason(0, changed) +
                                 tr("\n记录已重新读取，请在最新的记录上重新操作。"),
                             QMessageBox::Ok);
    else
        QMessageBox::warning(this, tr("提示"), tr("测量记录删除失败，数据库未作修改：\n%1").arg(cause),
                             QMessageBox::Ok);
}

void MainWindow::onMapPolygonFinished(QString strInfo, RockDescInfo info)
{
    Q_UNUSED(strInfo) // the container has shown it in the pane already
    for (QAction *tool :
         {activeToolHLine, activeToolGap, activeToolRockCZ, activeToolFittingCZ, activeToolRect, activeToolPolygon})
        tool->setChecked(false);
    if (info.desc_type != 2 || !pRockDescPreEditDlg)
        return;
    QStringList templates;
    for (const QSharedPointer<RockDescTempInfo> &item : qAsConst(m_rockDescTempList)) {
        if (item->desc_type == 2)
            templates << item->desc_info;
    }
    pRockDescPreEditDlg->clearData();
    pRockDescPreEditDlg->setData(info.rock_desc, templates);
    const bool accepted = pRockDescPreEditDlg->exec() == QDialog::Accepted;
    if (!pShowDataWidget)
        return;
    if (accepted)
        pShowDataWidget->prependRockDescText(pRockDescPreEditDlg->getDescText());
    else
        pShowDataWidget->clearFinishedTrace(); // a trace painted after the dialog would stay on the image
}

void MainWindow::onRockDescEditTrigged(int index)
{
    if (m_rockDescList.isEmpty() || index >= m_rockDescList.size() || !pRockDescEditDlg)
        return;
    // The edits could be typed but never stored.
    if (refusedAsReadOnly(tr("编辑岩性描述记录")))
        return;
    // The list as read now: only what the user changes against it is stored, whatever the list holds later.
    MarkEditCopies<RockDescInfo> marks(m_rockDescList);
    pRockDescEditDlg->setRockDescList(marks.copies());
    pRockDescEditDlg->setCurrentIndex(index);
    // A failed save shows the dialog again with the user's edits, so that nothing typed is lost; the rows another
    // program changed meanwhile are shown as they now stand, and the next save stores the user's text over them.
    while (pRockDescEditDlg->exec() == QDialog::Accepted) {
        QElapsedTimer timer;
        timer.start();
        QHash<int, QSharedPointer<RockDescInfo>> standing;
        const bool stored = writeRockDescCopies(marks.asRead(), marks.toStore(), &standing);
        qDebug("岩性编辑更新数据库: 耗时 ... %dms", int(timer.elapsed()));
        if (stored || m_blRemovedHoleClosePending)
            break;
        marks.takeStanding(standing);
        pRockDescEditDlg->setStandingRows(marks.standing());
    }
    pRockDescEditDlg->clearRockDescList();
    refreshRockDescList();
}

// ---------------------------------------------------------------------------------------------------------------
// Marks: helpers

void MainWindow::clearRockDescDisplays()
{
    if (m_rockDescList.isEmpty())
        return;
    if (pShowDataWidget)
        pShowDataWidget->clearRockDescDisplays();
    m_rockDescList.clear();
}

void MainWindow::reloadRockDescList()
{
    m_rockDescList.clear();
    // Read afresh: what another program stored meanwhile shows with this window's own change.
    if (pDataBaseOperation)
        pDataBaseOperation->readRockDescInfoList(m_rockDescList);
    if (pShowDataWidget)
        pShowDataWidget->setRockDescInfoList(m_rockDescList);
    if (pPrinterOperation)
        pPrinterOperation->setRockDescList(m_rockDescList);
}

void MainWindow::refreshRockDescList()
{
    clearRockDescDisplays();
    reloadRockDescList();
}

QList<QSharedPointer<RockDescInfo>> MainWindow::copyRockDescList(QVector<int> *attitudePositions) const
{
    QList<QSharedPointer<RockDescInfo>> copies;
    for (int i = 0; i < m_rockDescList.size(); ++i) {
        const RockDescInfo &mark = *m_rockDescList.at(i);
        copies.append(QSharedPointer<RockDescInfo>(new RockDescInfo(mark)));
        if (attitudePositions && mark.desc_type == 2)
            attitudePositions->append(i);
    }
    return copies;
}

bool MainWindow::writeRockDescCopies(const QList<QSharedPointer<RockDescInfo>> &asRead,
                                     const QList<QSharedPointer<RockDescInfo>> &copies,
                                     QHash<int, QSharedPointer<RockDescInfo>> *standing)
{
    if (!pDataBaseOperation)
        return false;
    int missing = 0;
    int changed = 0;
    if (pDataBaseOperation->updateRockDescInfoRows(asRead, copies, &missing, &changed, standing))
        return true;
    // A hole another program removed is said and closed instead.
    if (openHoleGoneAfterFailure())
        return false;
    QMessageBox::warning(this, tr("提示"),
                         tr("岩性信息保存失败，数据库未作任何修改！\n") + markWriteFailureReason(missing, changed) +
                             markConflictAdvice(missing, changed, standing != nullptr),
                         QMessageBox::Ok);
    return false;
}

QString MainWindow::markWriteFailureReason(int missing, int changed) const
{
    QStringList reasons;
    if (changed > 0)
        reasons << tr("有 %1 条记录已被其他程序修改，为免覆盖其修改，本次未保存。").arg(changed);
    if (missing > 0)
        reasons << tr("有 %1 条记录已不在数据库中（可能已被其他程序删除或替换）。").arg(missing);
    if (reasons.isEmpty())
        return tr("数据库写入失败：\n%1").arg(pDataBaseOperation->lastErrorCause());
    return reasons.join(QLatin1Char('\n'));
}

QString MainWindow::markConflictAdvice(int missing, int changed, bool shownInDialog) const
{
    if (missing == 0 && changed == 0)
        return QString();
    // The dialog comes back as the user left it, so that nothing typed is lost.
    if (!shownInDialog)
        return tr("\n取消对话框后记录将重新读取，请在最新的记录上重新修改。");
    QString advice;
    if (changed > 0)
        advice += tr("\n对话框中已标出这些记录，并列出其他程序的当前内容：再次提交将以您输入的内容覆盖，"
                     "取消则放弃您的修改。");
    if (missing > 0)
        advice += tr("\n已被删除的记录无法保存，再次提交只保存其余记录的修改。");
    return advice;
}
