#include "print/printeroperation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QtDebug>

#include "app/dialogkeys.h"
#include "app/progressdialog.h"
#include "app/outputfilename.h"
#include "app/replacequestion.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/surveydepthrange.h"
#include "print/printerpreviewdialog.h"
#include "print/printersetupdialog.h"
#include "print/reportdepthrange.h"
#include "report/wordoperation.h"

PrinterOperation::PrinterOperation(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrinterOperation"));
    // Never shown, also not with the window it belongs to.
    hide();
    m_pPrinterSetupDialog = new PrinterSetupDialog(nullptr);
    m_pPrinterPreviewDialog = new PrinterPreviewDialog(nullptr);
    // The progress and its result belong to the window: a box of its own would keep the program running, unseen,
    // once the window is closed.
    m_pProgressDialog = new ProgressDialog(this);
    m_exportType = 0;

    connect(m_pPrinterPreviewDialog, &PrinterPreviewDialog::progressPrompt, this, &PrinterOperation::onProgressPrompt);
    connect(m_pProgressDialog, &ProgressDialog::cancelClicked, this, &PrinterOperation::onCancelClicked);
    connect(m_pProgressDialog, &QDialog::finished, this, [this]() {
        if (!m_bFailureShown || m_bTaskRunning)
            return;
        m_bFailureShown = false;
        emit taskEnded();
    });
    connect(m_pPrinterSetupDialog, &PrinterSetupDialog::projectInfoCilcked, this,
            &PrinterOperation::onProjectInfoCilcked);
    connect(m_pPrinterSetupDialog, &PrinterSetupDialog::outputWordCilcked, this,
            &PrinterOperation::onOutputWordCilcked);
    connect(m_pPrinterSetupDialog, &PrinterSetupDialog::outputImageCilcked, this,
            &PrinterOperation::onOutputImageCilcked);
    connect(m_pPrinterSetupDialog, &PrinterSetupDialog::printPreviewCilcked, this,
            &PrinterOperation::onPrintPreviewCilcked);
    connect(m_pPrinterSetupDialog, &PrinterSetupDialog::printCilcked, this, &PrinterOperation::onPrintCilcked);
    connect(m_pPrinterSetupDialog, &PrinterSetupDialog::printCustomTextChanged, this,
            &PrinterOperation::onPrintCtrlParamsChanged);
    connect(m_pPrinterSetupDialog, &PrinterSetupDialog::printImageSetupChanged, this,
            &PrinterOperation::onPrintCtrlParamsChanged);
    connect(m_pPrinterSetupDialog, &PrinterSetupDialog::pageMarginChanged, this,
            &PrinterOperation::onPrintCtrlParamsChanged);
    connect(this, &PrinterOperation::paintRequested, m_pPrinterPreviewDialog, &PrinterPreviewDialog::drawPrintPreview);
    connect(m_pPrinterPreviewDialog, &PrinterPreviewDialog::marksRead, this, &PrinterOperation::marksRead);
}

PrinterOperation::~PrinterOperation()
{
    delete m_pPrinterSetupDialog;
    delete m_pPrinterPreviewDialog;
    delete m_pProgressDialog;
}

// --- data handed down ---

void PrinterOperation::setDataBaseOperation(DataBaseOperation *dataBase)
{
    m_pPrinterPreviewDialog->setDataBaseOperation(dataBase);
}

DataBaseOperation *PrinterOperation::getDataBaseOperation() const
{
    return m_pPrinterPreviewDialog->getDataBaseOperation();
}

void PrinterOperation::setDataFileName(QString path)
{
    m_strDataFileName = path;
}

void PrinterOperation::setShareData(QSharedPointer<FileHeader> fileHeader)
{
    m_pPrinterSetupDialog->setShareData(fileHeader);
    m_pPrinterPreviewDialog->setShareData(fileHeader);
}

QSharedPointer<FileHeader> &PrinterOperation::getShareData()
{
    return m_pPrinterPreviewDialog->getShareData();
}

void PrinterOperation::setDepthRange(double start, double stop)
{
    m_pPrinterSetupDialog->setFileDepthRange(start, stop);
    m_pPrinterPreviewDialog->setDepthRange(start, stop);
}

void PrinterOperation::setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list)
{
    m_pPrinterPreviewDialog->setTrackDataList(list);
}

void PrinterOperation::setGrValueRange(double min, double max)
{
    m_pPrinterPreviewDialog->setGrValueRange(min, max);
}

void PrinterOperation::setTempValueRange(double min, double max)
{
    m_pPrinterPreviewDialog->setTempValueRange(min, max);
}

void PrinterOperation::setGrData(QList<QSharedPointer<GrDataInfo>> list)
{
    m_pPrinterPreviewDialog->setGrData(list);
}

void PrinterOperation::clearGrData()
{
    m_pPrinterPreviewDialog->clearGrData();
}

void PrinterOperation::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_pPrinterPreviewDialog->setRockDescList(list);
}

QList<QSharedPointer<RockDescInfo>> *PrinterOperation::getRockDescList()
{
    return m_pPrinterPreviewDialog->getRockDescList();
}

void PrinterOperation::setCustomRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_pPrinterPreviewDialog->setCustomRockDescList(list);
}

void PrinterOperation::setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list)
{
    m_pPrinterPreviewDialog->setGrRockDescList(list);
}

void PrinterOperation::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    m_pPrinterPreviewDialog->setRockDescTempList(list);
}

void PrinterOperation::clearExportData()
{
    m_pPrinterPreviewDialog->clearExportData();
}

bool PrinterOperation::isCustomRockMode() const
{
    return m_pPrinterPreviewDialog->isCustomRockMode();
}

// --- entry points ---

QString PrinterOperation::defaultFileName(const QString &suffix) const
{
    const QFileInfo info(m_strDataFileName);
    return info.absolutePath() + QDir::separator() + info.baseName() + suffix;
}

bool PrinterOperation::readyForOutput()
{
    if (!m_bTaskRunning)
        return true;
    // The inputs of the running task stay as they are: show its progress instead of starting another.
    qDebug("PrinterOperation: 正在导出，稍后再试");
    m_pProgressDialog->show();
    m_pProgressDialog->raise();
    return false;
}

bool PrinterOperation::acceptReportRange()
{
    const double start = SystemConfig::getRecStartDepth();
    const double stop = SystemConfig::getRecStopDepth();
    // A range of no length gives no page: a report of no picture is not saved as if it held one.
    if (ReportDepthRange::length(start, stop) == ReportDepthRange::NoLength) {
        qWarning("PrinterOperation: 打印深度范围长度为零 ... %f, %f", start, stop);
        QMessageBox::warning(this, tr("提示"), ReportDepthRange::noLengthText(start, stop), QMessageBox::Ok);
        return false;
    }
    DataBaseOperation *db = getDataBaseOperation();
    double first = 0.0, last = 0.0;
    // Without rows to weigh it against, the output says itself what it finds.
    if (!db || !db->getPixelDepthSpan(first, last))
        return true;
    double cutStart = start, cutStop = stop;
    switch (ReportDepthRange::fit(start, stop, first, last, &cutStart, &cutStop)) {
    case ReportDepthRange::Inside:
        break;
    case ReportDepthRange::NoLength:
    case ReportDepthRange::Empty:
        qWarning("PrinterOperation: 打印深度范围内没有图像数据 ... %f, %f, %f, %f", start, stop, first, last);
        QMessageBox::warning(this, tr("提示"), ReportDepthRange::emptyText(start, stop, first, last), QMessageBox::Ok);
        return false;
    case ReportDepthRange::Cut:
        qDebug("PrinterOperation: 打印深度范围超出图像深度，只输出 ... %f, %f", cutStart, cutStop);
        QMessageBox::information(
            this, tr("提示"), ReportDepthRange::cutText(start, stop, first, last, cutStart, cutStop), QMessageBox::Ok);
        SystemConfig::setRecStartDepth(cutStart);
        SystemConfig::setRecStopDepth(cutStop);
        break;
    }
    return acceptSections(db);
}

bool PrinterOperation::acceptSections(DataBaseOperation *db)
{
    const double start = SystemConfig::getRecStartDepth();
    const double stop = SystemConfig::getRecStopDepth();
    const double sectionLength = SystemConfig::getRecSectionLen();
    double lastStart = start;
    const int sections = ReportDepthRange::sections(start, stop, sectionLength, &lastStart);
    if (sections < 1)
        return true;
    // The rows a section's picture is drawn from, as the page draws them.
    auto rowsIn = [db](double from, double to) {
        int firstRow = 0, lastRow = 0;
        return db->getpixelDepthRangeSql(from, to, firstRow, lastRow) ? lastRow - firstRow + 1 : 0;
    };
    const int lastRows = rowsIn(lastStart, stop);
    if (sections == 1 && lastRows < ReportDepthRange::kRowsForPicture) {
        qWarning("PrinterOperation: 打印深度范围内图像行数不足 ... %f, %f, %d", start, stop, lastRows);
        QMessageBox::warning(this, tr("提示"), ReportDepthRange::tooFewRowsText(start, stop, lastRows),
                             QMessageBox::Ok);
        return false;
    }
    // A section inside the range without a picture's rows (the survey's depths jump over it): no output could
    // draw it, and the page images and the Word report would stop there.
    const double step = double(qRound64(sectionLength * 1000.0)) / 1000.0;
    int without = 0;
    double withoutFrom = 0.0, withoutTo = 0.0;
    for (int k = 0; k + 1 < sections; ++k) {
        const double from = start + k * step;
        if (rowsIn(from, from + step) >= ReportDepthRange::kRowsForPicture)
            continue;
        if (without++ == 0)
            withoutFrom = from;
        withoutTo = from + step;
    }
    if (without > 0) {
        qWarning("PrinterOperation: 打印深度范围内有图像数据不足的段 ... %f, %f, %d", withoutFrom, withoutTo, without);
        QMessageBox::warning(this, tr("提示"),
                             ReportDepthRange::sectionsWithoutRowsText(start, stop, withoutFrom, withoutTo, without),
                             QMessageBox::Ok);
        return false;
    }
    if (lastRows >= ReportDepthRange::kRowsForPicture) {
        // The range an earlier output ended above its short last section: that section stays out of this output too.
        const LeftOutSection &left = m_leftOutSection;
        const auto same = &SurveyDepthRange::sameDepth;
        if (left.rows > 0 && left.dataFile == m_strDataFileName && same(left.start, start) &&
            same(left.lastStart, stop) && same(left.sectionLength, sectionLength)) {
            qDebug("PrinterOperation: 最后一段图像行数不足，仍不输出 ... %f, %f, %d", left.lastStart, left.stop,
                   left.rows);
            QMessageBox::information(
                this, tr("提示"),
                ReportDepthRange::shortLastSectionText(left.start, left.stop, left.lastStart, left.rows),
                QMessageBox::Ok);
        } else {
            m_leftOutSection = LeftOutSection();
        }
        return true;
    }
    // A survey that ends a row or two into its last section: the rest is written, and the words say where it ends.
    qDebug("PrinterOperation: 最后一段图像行数不足，不输出 ... %f, %f, %d", lastStart, stop, lastRows);
    QMessageBox::information(this, tr("提示"), ReportDepthRange::shortLastSectionText(start, stop, lastStart, lastRows),
                             QMessageBox::Ok);
    SystemConfig::setRecStopDepth(lastStart);
    m_leftOutSection = {m_strDataFileName, start, stop, lastStart, sectionLength, lastRows};
    return true;
}

void PrinterOperation::beginTask(const QString &prompt, bool cancellable)
{
    m_bTextExport = false;
    m_bGapImageExport = false;
    m_bCancellable = cancellable;
    m_bCancelling = false;
    m_bClosing = false;
    m_bFailureShown = false;
    m_strTaskDataFile = m_strDataFileName;
    m_pProgressDialog->setPromptText(prompt);
    m_pProgressDialog->resetProgress();
    m_pProgressDialog->setCancelVisible(cancellable);
    m_pProgressDialog->setExitVisible(false);
    // Started from a modal dialog (打印输出设置), the box must take the user's input above it: else that dialog
    // blocks its 取消, and an Esc meant for the box closes the dialog behind it.
    QWidget *modal = QApplication::activeModalWidget();
    const Qt::WindowModality modality = modal && modal != m_pProgressDialog ? Qt::ApplicationModal : Qt::NonModal;
    if (m_pProgressDialog->windowModality() != modality) {
        m_pProgressDialog->hide();
        m_pProgressDialog->setWindowModality(modality);
    }
    m_pProgressDialog->setKeptWhileRunning(true);
    m_pProgressDialog->show();
    m_bTaskRunning = true;
}

void PrinterOperation::onCancelClicked()
{
    if (!m_bTaskRunning || !m_bCancellable || m_bCancelling)
        return;
    // The worker stops at its next cell, page or picture and reports 0; until then no other output starts.
    m_bCancelling = true;
    m_pPrinterPreviewDialog->wordOperation()->requestCancel();
    m_pProgressDialog->setCancelVisible(false);
    m_pProgressDialog->setResultText(tr("正在取消 ... "));
    m_pProgressDialog->hide();
}

QString PrinterOperation::runningTaskDataFile() const
{
    return m_bTaskRunning ? m_strTaskDataFile : QString();
}

bool PrinterOperation::endForClose(QWidget *parent)
{
    if (!m_bTaskRunning || m_bCancelling)
        return true;
    // The promise that the earlier files stay holds while the user decides: the task goes on, but does not put
    // its files in their place. A task already putting them there can no longer keep the earlier ones; it is
    // waited for, as a task that cannot stop half-way is, while the program ends.
    WordOperation *worker = m_bCancellable ? m_pPrinterPreviewDialog->wordOperation() : nullptr;
    if (worker && !worker->holdReplace())
        worker = nullptr;
    const bool cancellable = worker != nullptr;
    const QString question = cancellable ? tr("正在导出，是否取消导出并退出程序？\n取消后原有的文件保持不变。")
                                         : tr("正在导出，退出程序前将等待导出完成，是否退出？");
    QMessageBox box(QMessageBox::Question, tr("提示"), question, QMessageBox::NoButton, parent);
    QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    // It ends the program: Return and Esc answer 否.
    DialogKeys::setSafeAnswer(&box, box.addButton(tr("否"), QMessageBox::NoRole));
    // The progress box stays above every other window: left shown, it would cover the question, which then can
    // be neither seen nor answered.
    const bool progressShown = m_pProgressDialog->isVisible();
    m_pProgressDialog->hide();
    m_bAskingClose = true;
    m_deferredEnd = -1;
    box.exec();
    m_bAskingClose = false;
    const int deferredEnd = m_deferredEnd;
    m_deferredEnd = -1;
    if (box.clickedButton() == yes) {
        m_bClosing = true;
        if (m_bTaskRunning && cancellable)
            onCancelClicked();
        if (worker)
            worker->releaseReplace();
        m_pProgressDialog->hide();
        return true;
    }
    if (worker)
        worker->releaseReplace();
    if (m_bTaskRunning && progressShown)
        m_pProgressDialog->show();
    // An end reported meanwhile is told now, after the question.
    if (deferredEnd >= 0)
        onProgressPrompt(deferredEnd);
    return false;
}

void PrinterOperation::showPrinterSetupDialog()
{
    m_pPrinterSetupDialog->exec();
}

void PrinterOperation::onOutputWordCilcked()
{
    if (!readyForOutput() || !acceptReportRange())
        return;
    const QString file = QFileDialog::getSaveFileName(this, tr("另存为"), defaultFileName(QStringLiteral(".docx")),
                                                      tr("Word文件(*.docx);;Word文件(*.doc)"));
    if (file.isEmpty())
        return;
    beginTask(tr("正在生成WORD ... "), true);
    m_pPrinterPreviewDialog->setExportFileName(m_strDataFileName, file, true);
    m_exportType = 2;
    strExportFileName = file;
    m_pPrinterPreviewDialog->startCreateNewWord();
}

void PrinterOperation::onOutputImageCilcked()
{
    if (!readyForOutput() || !acceptReportRange())
        return;
    // The images go to "PNG/<name>_<number>_….png" beside the name typed, never to that name: the dialog does not
    // ask about a file of the name, and the images an export of it would replace are asked about instead.
    const QString file =
        QFileDialog::getSaveFileName(this, tr("另存为"), defaultFileName(QStringLiteral(".png")),
                                     tr("保存png图片文件(*.png)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    if (!confirmEarlierImages(file))
        return;
    beginTask(tr("正在生成图片 ... "), true);
    m_pPrinterPreviewDialog->setExportFileName(m_strDataFileName, file, false);
    m_exportType = 3;
    m_strImageExportFile = file;
    m_pPrinterPreviewDialog->startCreateImage();
}

bool PrinterOperation::confirmEarlierImages(const QString &file)
{
    const QStringList earlier = imageSetFiles(file);
    if (!earlier.isEmpty() &&
        !ReplaceQuestion::confirmText(this, tr("另存为"),
                                      tr("文件夹 %1 中已有 %2 张图片（%3_*.png）。\n您想要替换它们吗？")
                                          .arg(QDir::toNativeSeparators(WordOperation::imageFolder(file)),
                                               QString::number(earlier.size()), QFileInfo(file).baseName())))
        return false;
    m_nReplacedImages = earlier.size();
    return true;
}

void PrinterOperation::exportGapImage()
{
    if (!readyForOutput())
        return;
    // As the page images: the picture goes to "PNG/<name>_0_rock_desc.png" and takes the place of every image of
    // that name there (page images of an earlier export among them), so those are asked about, not the name typed.
    const QString file =
        QFileDialog::getSaveFileName(this, tr("另存为"), defaultFileName(QStringLiteral(".png")),
                                     tr("保存裂隙分析图片(*.png)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    if (!confirmEarlierImages(file))
        return;
    beginTask(tr("正在生成图片 ... "));
    m_pPrinterPreviewDialog->setExportFileName(m_strDataFileName, file, false);
    m_exportType = 0;
    m_strImageExportFile = file;
    m_bGapImageExport = true;
    m_pPrinterPreviewDialog->startCreateGapImage();
}

void PrinterOperation::exportGrDataToTxt(const QString &dataFile, const QString &secondPath)
{
    if (!readyForOutput())
        return;
    const QFileInfo info(dataFile);
    const QString proposed = info.absolutePath() + QDir::separator() + info.baseName() + QStringLiteral(".txt");
    const QString file = QFileDialog::getSaveFileName(this, tr("导出测井数据至txt"), proposed, tr("文本文件 (*.txt)"));
    if (file.isEmpty())
        return;
    beginTask(tr("正在导出txt文件 ... "));
    m_bTextExport = true;
    m_pPrinterPreviewDialog->setExportFileName(dataFile, file, false);
    m_pPrinterPreviewDialog->setGrExportFileNames(file, secondPath);
    m_pPrinterPreviewDialog->startExportGrData();
}

// The three workbooks: ask for the file, show the progress, post the task; the success report opens the
// workbook (export type 1).
void PrinterOperation::startExcelTask(const QString &file, void (PrinterPreviewDialog::*start)(),
                                      const QStringList &replaced)
{
    m_excelReplaced = replaced;
    beginTask(tr("正在生成Excel ... "));
    m_pPrinterPreviewDialog->setExportFileName(m_strDataFileName, file, false);
    m_exportType = 1;
    strExportFileName = file;
    (m_pPrinterPreviewDialog->*start)();
}

void PrinterOperation::exportRockDescTempToExcel()
{
    if (!readyForOutput())
        return;
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QDir::separator() +
                             tr("岩性描述模板表") + QStringLiteral(".xlsx");
    const QString file =
        QFileDialog::getSaveFileName(this, tr("导出至Excel"), proposed, tr("EXCEL (*.xlsx);;EXCEL (*.xls)"));
    if (file.isEmpty())
        return;
    startExcelTask(file, &PrinterPreviewDialog::startCreateRockDescTempExcel);
}

QString PrinterOperation::xlsxFileName(const QString &chosen)
{
    return OutputFileName::withSuffix(chosen, QStringLiteral(".xlsx"), {QStringLiteral(".xls")});
}

void PrinterOperation::exportTrackDataToExcel()
{
    if (!readyForOutput())
        return;
    const QString chosen = QFileDialog::getSaveFileName(this, tr("导出至Excel"),
                                                        defaultFileName(QStringLiteral(".xlsx")), tr("EXCEL (*.xlsx)"));
    if (chosen.isEmpty())
        return;
    // The dialog asked about the name typed; the workbook goes to the name with ".xlsx", which may be another file.
    const QString file = xlsxFileName(chosen);
    const QStringList replaced = file == chosen ? QStringList() : ReplaceQuestion::existing({file});
    if (!ReplaceQuestion::confirm(this, tr("导出至Excel"), replaced))
        return;
    startExcelTask(file, &PrinterPreviewDialog::startCreateQsiNewExcel, replaced);
}

void PrinterOperation::exportRockDescToExcel()
{
    if (!readyForOutput())
        return;
    const QString chosen = QFileDialog::getSaveFileName(this, tr("导出至Excel"),
                                                        defaultFileName(tr("_岩性描述表") + QStringLiteral(".xlsx")),
                                                        tr("EXCEL (*.xlsx);;EXCEL (*.xls)"));
    if (chosen.isEmpty())
        return;
    // Written as a workbook the import lists: with ".xlsx", asked again where that names another file.
    const QString file = xlsxFileName(chosen);
    const QStringList replaced = file == chosen ? QStringList() : ReplaceQuestion::existing({file});
    if (!ReplaceQuestion::confirm(this, tr("导出至Excel"), replaced))
        return;
    startExcelTask(file, &PrinterPreviewDialog::startCreateRockDescExcel, replaced);
}

void PrinterOperation::onPrintPreviewCilcked()
{
    if (!readyForOutput() || !acceptReportRange())
        return;
    qDebug("onOutputWordCilcked: 打印预览");
    m_pPrinterPreviewDialog->setExportFileName(m_strDataFileName, QString(), true);
    m_pPrinterPreviewDialog->showPrintPreview();
}

void PrinterOperation::onPrintCilcked()
{
    if (!readyForOutput() || !acceptReportRange())
        return;
    qDebug("onOutputWordCilcked: 启动打印");
    QPrinter printer(QPrinter::HighResolution);
    // The program prints to PDF: the dialog starts on a PDF file beside the data file.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(defaultFileName(QStringLiteral(".pdf")));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_pPrinterPreviewDialog->setExportFileName(m_strDataFileName, QString(), true);
    emit paintRequested(&printer);
}

void PrinterOperation::onProjectInfoCilcked()
{
    emit projectInfoCilcked();
}

void PrinterOperation::onPrintCtrlParamsChanged()
{
    emit printCtrlParamsChanged();
}

void PrinterOperation::onProgressPrompt(int process)
{
    if (process != 0 && process != 1) {
        m_pProgressDialog->setProgress(process);
        return;
    }
    // No box over the question before the program ends: the end waits for its answer.
    if (m_bAskingClose) {
        m_deferredEnd = process;
        return;
    }
    const bool cancelled = m_bCancelling;
    m_bTaskRunning = false;
    m_bCancelling = false;
    m_pProgressDialog->setKeptWhileRunning(false);
    m_pProgressDialog->setCancelVisible(false);
    // The program ends: its window is gone, and nothing more is shown or opened.
    if (m_bClosing) {
        m_pProgressDialog->hide();
        return;
    }
    if (process == 0) {
        // An output whose marks could not be read says so; else the Word worker's page and report tasks say why
        // they ended (the Excel tasks keep no reason), and the text task keeps none.
        QString why;
        if (!m_bTextExport)
            why = m_pPrinterPreviewDialog->readFailure();
        if (why.isEmpty() && !m_bTextExport && m_exportType != 1)
            why = m_pPrinterPreviewDialog->wordOperation()->lastError();
        if (cancelled) {
            m_pProgressDialog->hide();
            QMessageBox::information(this, tr("提示"), why.isEmpty() ? tr("已取消，原有文件保持不变") : why,
                                     QMessageBox::Ok);
            emit taskEnded();
            return;
        }
        m_pProgressDialog->setResultText(why.isEmpty() ? tr("操作失败！") : tr("操作失败！") + QLatin1Char('\n') + why);
        // The failure stays on screen until the user puts it away; the task's end is told then.
        m_pProgressDialog->setExitVisible(true);
        if (m_pProgressDialog->isVisible())
            m_bFailureShown = true;
        else
            emit taskEnded();
        return;
    }
    m_pProgressDialog->setResultText(tr("操作成功！"));
    m_pProgressDialog->hide();
    qDebug("m_exportType, strExportFileName ... %d, %s", m_exportType, qUtf8Printable(strExportFileName));
    // The text export keeps the export type of the export before it, whose document it must not open again.
    if (m_bTextExport) {
        emit taskEnded();
        return;
    }
    // Said before the document is opened: where no program opens it, the user still learns where it went.
    if (m_exportType == 2)
        QMessageBox::information(this, tr("提示"),
                                 tr("Word报告已保存到：\n%1").arg(QDir::toNativeSeparators(strExportFileName)),
                                 QMessageBox::Ok);
    else if (m_exportType == 1) {
        // What the workbook left out of the hole's marks is said with where it went.
        const QString note = m_pPrinterPreviewDialog->outputNote();
        QMessageBox::information(this, tr("提示"),
                                 tr("Excel表格已保存到：\n%1").arg(QDir::toNativeSeparators(strExportFileName)) +
                                     (note.isEmpty() ? QString() : QLatin1Char('\n') + note) +
                                     (m_excelReplaced.isEmpty()
                                          ? QString()
                                          : QLatin1Char('\n') + ReplaceQuestion::replacedText(m_excelReplaced)),
                                 QMessageBox::Ok);
    }
    if (m_exportType == 1 || m_exportType == 2) {
        // From the local path, so that "#", "?" or "%" in a file name stay part of the name.
        QDesktopServices::openUrl(QUrl::fromLocalFile(strExportFileName));
    } else if (m_exportType == 3) {
        // The page images are not opened; the name typed is only the start of theirs, so say where they are.
        showImageExportPlace();
    } else {
        if (m_bGapImageExport)
            showGapImagePlace();
        if (isCustomRockMode())
            emit customRockExportOk();
    }
    emit taskEnded();
}

QStringList PrinterOperation::imageSetFiles(const QString &exportFile)
{
    const QString base = QFileInfo(exportFile).baseName();
    return QDir(WordOperation::imageFolder(exportFile))
        .entryList({base + QStringLiteral("_*.png")}, QDir::Files)
        .filter(WordOperation::imageSetPattern(exportFile));
}

void PrinterOperation::showGapImagePlace()
{
    const QString base = QFileInfo(m_strImageExportFile).baseName();
    const QString picture =
        WordOperation::rockDescImageFileName(WordOperation::imageFolder(m_strImageExportFile), base, 0);
    QString text = tr("裂隙分析图片已保存到：\n%1").arg(QDir::toNativeSeparators(picture));
    if (m_nReplacedImages > 0)
        text += tr("\n已替换原有的 %1 张图片（%2_*.png）。").arg(m_nReplacedImages).arg(base);
    QMessageBox::information(this, tr("提示"), text, QMessageBox::Ok);
}

void PrinterOperation::showImageExportPlace()
{
    const QString folder = WordOperation::imageFolder(m_strImageExportFile);
    const QString base = QFileInfo(m_strImageExportFile).baseName();
    const int count = imageSetFiles(m_strImageExportFile).size();
    qDebug("PrinterOperation: 图片已保存 ... %s, %d", qUtf8Printable(folder), count);
    QString text = tr("图片已保存到文件夹：\n%1\n共 %2 张，文件名为“%3_序号_起始深度.png”等（均以“%3_”开头）。")
                       .arg(QDir::toNativeSeparators(folder), QString::number(count), base);
    // The earlier images of the name, which the user agreed to replace, are gone: say how many.
    if (m_nReplacedImages > 0)
        text += tr("\n已替换原有的 %1 张图片（%2_*.png）。").arg(m_nReplacedImages).arg(base);
    QMessageBox::information(this, tr("提示"), text, QMessageBox::Ok);
}
