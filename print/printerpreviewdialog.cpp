#include "print/printerpreviewdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <cmath>
#include <limits>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "datafiles/transientfile.h"
#include "print/exceloperation.h"
#include "print/printpreviewwindow.h"
#include "print/reportdepthrange.h"
#include "report/gridsettingskeeper.h"
#include "report/wordoperation.h"
#include "numeric/miscutils_numeric.h"

namespace
{

// Print and preview pages are drawn at this resolution.
constexpr int kPrintDpi = 150;

// Copies of a list of records: the main window keeps changing its own records while a task runs.
template <typename T> QList<QSharedPointer<T>> deepCopy(const QList<QSharedPointer<T>> &list)
{
    QList<QSharedPointer<T>> out;
    out.reserve(list.size());
    for (const QSharedPointer<T> &item : list)
        out << (item ? QSharedPointer<T>::create(*item) : QSharedPointer<T>());
    return out;
}

template <typename T> QSharedPointer<T> deepCopy(const QSharedPointer<T> &item)
{
    return item ? QSharedPointer<T>::create(*item) : QSharedPointer<T>();
}

// What a Word task reads of the renderer's inputs, copied on the GUI thread at the post. The hole's rows are read
// through a connection of the task's own, to the project and the tables of the hole open at the post: the window's
// database service follows the window to the next hole meanwhile and belongs to the GUI thread.
struct WordInputs {
    QString projectFile, holeFile;
    QSharedPointer<FileHeader> fileHeader;
    QList<QSharedPointer<RockDescInfo>> marks;
    QList<QSharedPointer<RockDescInfo>> customMarks;
    QList<QSharedPointer<TrackPointInfo>> stations;
    bool customMode = false;
    QList<QSharedPointer<GrDataInfo>> grData;
    QList<QSharedPointer<GrRockDescInfo>> grRockDesc;
    double grMin = 0, grMax = 100, tempMin = -20, tempMax = 80;
    QString grFile1, grFile2;
    double startDepth = 0, stopDepth = 0;
    QString dataFile, exportFile, wordFile;
    QVector<QVariant> settings;

    explicit WordInputs(const WordOperation &r)
        : fileHeader(deepCopy(r.m_pFileHeader)), marks(deepCopy(r.m_rockDescInfoList)),
          customMarks(deepCopy(r.m_customRockDescInfoList)), stations(deepCopy(r.trackDataList())),
          customMode(r.isCustomRockMode()), grData(deepCopy(r.m_grTempDataList)),
          grRockDesc(deepCopy(r.m_grRockDescList)), grMin(r.m_grValueMin), grMax(r.m_grValueMax),
          tempMin(r.m_tempValueMin), tempMax(r.m_tempValueMax), grFile1(r.m_strGrExportFile1),
          grFile2(r.m_strGrExportFile2), dataFile(r.m_strDataFileName), exportFile(r.m_strExportFileName),
          wordFile(r.getFileName()), settings(SystemConfig::snapshot())
    {
        r.getDepthRange(startDepth, stopDepth);
        if (const DataBaseOperation *db = r.getDataBaseOperation()) {
            projectFile = db->getDataBaseFilePath();
            holeFile = db->getCurrentHoleFile();
        }
    }

    // Runs on the word thread, in the event right before the task's.
    void applyTo(WordOperation *w) const
    {
        SystemConfig::useSnapshotOnThisThread(settings);
        // A cancel pressed just as the task before ended must not stop this one.
        w->clearCancelRequest();
        w->readHoleFrom(projectFile, holeFile);
        w->setShareData(fileHeader);
        w->setRockDescList(marks);
        w->setCustomRockDescList(customMarks);
        w->setTrackDataList(stations);
        w->m_blCustomRock = customMode;
        w->setGrData(grData);
        w->setGrRockDescList(grRockDesc);
        w->setGrValueRange(grMin, grMax);
        w->setTempValueRange(tempMin, tempMax);
        w->setGrExportFileNames(grFile1, grFile2);
        w->setDepthRange(startDepth, stopDepth);
        w->setExportFileName(dataFile, exportFile, false);
        w->setFileName(wordFile);
    }
};

// The PDF writer does not look at what its writes return: this file remembers any write that failed
// (a full disk), so that the print can say so instead of keeping a torn PDF.
class CheckedFile : public QFile
{
public:
    using QFile::QFile;
    bool hasFailed() const { return m_failed; }
    QString failure() const { return m_failure.isEmpty() ? errorString() : m_failure; }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 written = QFile::writeData(data, size);
        if (written != size && !m_failed) {
            m_failed = true;
            m_failure = errorString();
        }
        return written;
    }

private:
    bool m_failed = false;
    QString m_failure;
};

} // namespace

PrinterPreviewDialog::PrinterPreviewDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrinterPreviewDialog"));
    m_pPrintRenderer = new WordOperation(this);

    m_pWordOperation = new WordOperation(nullptr);
    m_pWordThread = new QThread(nullptr);
    m_pExcelOperation = new ExcelOperation(nullptr);
    m_pExcelThread = new QThread(nullptr);
    connect(m_pWordOperation, &QObject::destroyed, m_pWordThread, &QThread::quit);
    connect(m_pWordThread, &QThread::finished, m_pWordThread, &QObject::deleteLater);
    m_pWordOperation->moveToThread(m_pWordThread);
    m_pWordThread->start(QThread::InheritPriority);
    connect(m_pExcelOperation, &QObject::destroyed, m_pExcelThread, &QThread::quit);
    connect(m_pExcelThread, &QThread::finished, m_pExcelThread, &QObject::deleteLater);
    m_pExcelOperation->moveToThread(m_pExcelThread);
    m_pExcelThread->start(QThread::InheritPriority);
    qDebug("UI线程, word 操作类线程, Excel操作类线程 ... %p, %p, %p", static_cast<void *>(thread()),
           static_cast<void *>(m_pWordThread), static_cast<void *>(m_pExcelThread));

    connect(m_pWordOperation, &WordOperation::progressPrompt, this, &PrinterPreviewDialog::onProgressPrompt);
    connect(m_pExcelOperation, &ExcelOperation::progressPrompt, this, &PrinterPreviewDialog::onProgressPrompt);
}

PrinterPreviewDialog::~PrinterPreviewDialog()
{
    // The threads would outlive the program's objects: let each finish its current task, then stop it.
    for (QThread *thread : {m_pWordThread, m_pExcelThread}) {
        disconnect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->quit();
        thread->wait();
    }
    delete m_pWordOperation;
    delete m_pExcelOperation;
    delete m_pWordThread;
    delete m_pExcelThread;
}

// --- forwarders ---

void PrinterPreviewDialog::setDataBaseOperation(DataBaseOperation *dataBase)
{
    m_pPrintRenderer->setDataBaseOperation(dataBase);
}

DataBaseOperation *PrinterPreviewDialog::getDataBaseOperation() const
{
    return m_pPrintRenderer->getDataBaseOperation();
}

void PrinterPreviewDialog::setShareData(QSharedPointer<FileHeader> fileHeader)
{
    m_pPrintRenderer->setShareData(fileHeader);
    m_excelFileHeader = fileHeader;
}

QSharedPointer<FileHeader> &PrinterPreviewDialog::getShareData()
{
    return m_pPrintRenderer->getShareData();
}

void PrinterPreviewDialog::setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list)
{
    m_excelTrackDataList = list;
    m_pPrintRenderer->setTrackDataList(list);
}

void PrinterPreviewDialog::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_pPrintRenderer->setRockDescList(list);
    m_excelRockDescList = list;
}

QList<QSharedPointer<RockDescInfo>> *PrinterPreviewDialog::getRockDescList()
{
    return m_pPrintRenderer->getRockDescList();
}

void PrinterPreviewDialog::setCustomRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_pPrintRenderer->setCustomRockDescList(list);
}

bool PrinterPreviewDialog::isCustomRockMode() const
{
    return m_pPrintRenderer->isCustomRockMode();
}

void PrinterPreviewDialog::clearGrData()
{
    m_pPrintRenderer->clearGrData();
}

void PrinterPreviewDialog::setGrData(QList<QSharedPointer<GrDataInfo>> list)
{
    m_pPrintRenderer->setGrData(list);
}

void PrinterPreviewDialog::setGrValueRange(double min, double max)
{
    m_pPrintRenderer->setGrValueRange(min, max);
}

void PrinterPreviewDialog::setTempValueRange(double min, double max)
{
    m_pPrintRenderer->setTempValueRange(min, max);
}

void PrinterPreviewDialog::setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list)
{
    m_pPrintRenderer->setGrRockDescList(list);
}

void PrinterPreviewDialog::setGrExportFileNames(const QString &first, const QString &second)
{
    m_pPrintRenderer->setGrExportFileNames(first, second);
}

void PrinterPreviewDialog::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    m_excelRockDescTempList = list;
}

void PrinterPreviewDialog::clearExportData()
{
    m_pPrintRenderer->clearExportData();
    m_excelTrackDataList.clear();
    m_excelRockDescList.clear();
}

void PrinterPreviewDialog::setDepthRange(double start, double stop)
{
    m_pPrintRenderer->setDepthRange(start, stop);
}

void PrinterPreviewDialog::setExportFileName(const QString &dataFile, const QString &exportFile, bool forWord)
{
    m_pPrintRenderer->setExportFileName(dataFile, exportFile, forWord);
    m_blWordExport = forWord;
    m_excelFileName = exportFile;
}

// --- tasks ---

bool PrinterPreviewDialog::readMarksForOutput(QList<QSharedPointer<RockDescInfo>> &marks,
                                              QList<QSharedPointer<GrRockDescInfo>> &grMarks)
{
    m_strReadFailure.clear();
    m_strOutputNote.clear();
    marks = m_pPrintRenderer->m_rockDescInfoList;
    grMarks = m_pPrintRenderer->m_grRockDescList;
    DataBaseOperation *db = m_pPrintRenderer->getDataBaseOperation();
    if (!db)
        return true;
    const bool read = db->readRockDescInfoList(marks) && db->readGrRockDescInfoList(grMarks);
    // A hole another program removed reads as a hole without marks: its output would go out without them.
    const QString gone = m_pPrintRenderer->holeGoneText();
    if (!gone.isEmpty()) {
        m_strReadFailure = gone;
        return false;
    }
    if (!read) {
        qWarning("readMarksForOutput: %s", qUtf8Printable(db->lastErrorText()));
        m_strReadFailure = tr("无法从工程数据库读取该钻孔的标记（数据库正被占用或已损坏），请稍后再试");
        return false;
    }
    emit marksRead(marks, grMarks);
    return true;
}

bool PrinterPreviewDialog::takeMarksForOutput()
{
    QList<QSharedPointer<RockDescInfo>> marks;
    QList<QSharedPointer<GrRockDescInfo>> grMarks;
    if (!readMarksForOutput(marks, grMarks))
        return false;
    // Not setRockDescList: that would end custom-mark mode.
    m_pPrintRenderer->m_rockDescInfoList = marks;
    m_pPrintRenderer->m_grRockDescList = grMarks;
    m_excelRockDescList = marks;
    return true;
}

void PrinterPreviewDialog::postWordTask(const char *member, bool marksFromProject)
{
    m_strReadFailure.clear();
    WordInputs inputs(*m_pPrintRenderer);
    if (marksFromProject) {
        QList<QSharedPointer<RockDescInfo>> marks;
        QList<QSharedPointer<GrRockDescInfo>> grMarks;
        if (!readMarksForOutput(marks, grMarks)) {
            emit progressPrompt(0);
            return;
        }
        inputs.marks = deepCopy(marks);
        inputs.grRockDesc = deepCopy(grMarks);
    }
    WordOperation *worker = m_pWordOperation;
    // Both events go to the word thread's queue in this order: the inputs are in place when the task starts,
    // and a task still running keeps its own until it ends.
    QMetaObject::invokeMethod(
        worker, [worker, inputs]() { inputs.applyTo(worker); }, Qt::QueuedConnection);
    QTimer::singleShot(0, worker, member);
    // Right after the task: its copies (the whole gamma log among them) are not kept until the next one.
    QMetaObject::invokeMethod(
        worker, [worker]() { worker->releaseInputs(); }, Qt::QueuedConnection);
}

void PrinterPreviewDialog::postExcelTask(const QStringList &headers, const char *member)
{
    m_strReadFailure.clear();
    ExcelOperation *worker = m_pExcelOperation;
    const QSharedPointer<FileHeader> header = deepCopy(m_excelFileHeader);
    const auto stations = deepCopy(m_excelTrackDataList);
    const auto marks = deepCopy(m_excelRockDescList);
    const auto templates = deepCopy(m_excelRockDescTempList);
    const QString fileName = m_excelFileName;
    const QVector<QVariant> settings = SystemConfig::snapshot();
    QMetaObject::invokeMethod(
        worker,
        [=]() {
            SystemConfig::useSnapshotOnThisThread(settings);
            worker->setShareData(header);
            worker->setTrackDataList(stations);
            worker->setRockDescList(marks);
            worker->setRockDescTempList(templates);
            worker->setHeaderList(headers);
            worker->setFileName(fileName);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(0, worker, member);
}

void PrinterPreviewDialog::startCreateNewWord()
{
    postWordTask("1createNewWordDoWorker()", true);
}

void PrinterPreviewDialog::startCreateImage()
{
    postWordTask("1createImageDoWorker()", true);
}

void PrinterPreviewDialog::startCreateGapImage()
{
    // In custom-mark mode the page draws the custom marks alone.
    postWordTask("1createGapImageDoWorker()", !m_pPrintRenderer->isCustomRockMode());
}

void PrinterPreviewDialog::startExportGrData()
{
    postWordTask("1exportGrDataDoWorker()");
}

void PrinterPreviewDialog::startCreateRockDescExcel()
{
    if (!takeMarksForOutput()) {
        emit progressPrompt(0);
        return;
    }
    // The list is the hole's: a mark that reaches nowhere into the survey's rows (an import put it beyond them)
    // lies in no part of the hole the survey saw. It is left out, and the end says so.
    DataBaseOperation *db = m_pPrintRenderer->getDataBaseOperation();
    double first = 0.0, last = 0.0;
    if (db && db->getPixelDepthSpan(first, last)) {
        const QList<QSharedPointer<RockDescInfo>> inside =
            MiscUtils::marksReachingRange(m_excelRockDescList, first, last);
        const int leftOut = m_excelRockDescList.size() - inside.size();
        if (leftOut > 0) {
            qWarning("startCreateRockDescExcel: %d 条标记不在图像范围 %.3f ~ %.3f 内，未列入", leftOut, first, last);
            m_strOutputNote = tr("另有 %1 条标记不在本孔图像范围（%2 ～ %3 m）内，未列入表格。")
                                  .arg(leftOut)
                                  .arg(MiscUtils::depthText(first, 3), MiscUtils::depthText(last, 3));
            m_excelRockDescList = inside;
        }
    }
    // The list layout is a flag: 0 the geological list, anything else the segment list.
    const bool segmentList = SystemConfig::getRockDescListMode() != 0;
    postExcelTask(ExcelOperation::rockDescHeaderList(segmentList), "1createRockDescExcelDoWorker()");
}

void PrinterPreviewDialog::startCreateQsiNewExcel()
{
    m_strOutputNote.clear();
    postExcelTask(ExcelOperation::trackHeaderList(), "1createQsiNewExcelDoWorker()");
}

void PrinterPreviewDialog::startCreateRockDescTempExcel()
{
    m_strOutputNote.clear();
    postExcelTask(ExcelOperation::rockDescTempHeaderList(), "1createRockDescTempExcelDoWorker()");
}

void PrinterPreviewDialog::onProgressPrompt(int process)
{
    emit progressPrompt(process);
}

// --- print and preview ---

bool PrinterPreviewDialog::usePdfPrinter(QPrinter *printer, QWidget *parent, const QString &dataFile)
{
    // A PDF page has no hardware margins: with the full page the painter's window of A4 at 150 dpi is
    // 1240 x 1754, the page the report metrics are made for.
    printer->setFullPage(true);
    printer->setResolution(150);
    const bool preview = printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
    if (preview)
        return true;
    if (printer->outputFormat() != QPrinter::PdfFormat)
        printer->setOutputFormat(QPrinter::PdfFormat);
    if (printer->outputFileName().isEmpty()) {
        const QFileInfo info(dataFile);
        const QString proposed = dataFile.isEmpty() ? QString()
                                                    : info.absolutePath() + QLatin1Char('/') +
                                                          info.fileName().section('.', 0, 0) + QStringLiteral(".pdf");
        const QString file = QFileDialog::getSaveFileName(parent, tr("打印到PDF"), proposed, tr("PDF (*.pdf)"));
        if (file.isEmpty())
            return false;
        printer->setOutputFileName(file);
    }
    return true;
}

int PrinterPreviewDialog::imagePageCount(double startDepth, double stopDepth, double sectionLength, int rows, int cols,
                                         int *lastColumns, int *sections)
{
    if (lastColumns)
        *lastColumns = 0;
    if (sections)
        *sections = 0;
    // Settings the set-up dialog never keeps (a reversed range, a section under 1 mm, an empty grid) and
    // values too large to count give no page rather than a division by zero or an overflow.
    if (rows < 1 || cols < 1)
        return 0;
    const qint64 n = ReportDepthRange::sections(startDepth, stopDepth, sectionLength);
    if (n < 1)
        return 0;
    const qint64 c = qint64(rows) * cols;
    const qint64 full = n / c;
    const qint64 rest = n % c;
    // Every page of the range is drawn (no more sections than an int holds, so no more pages): a printed report
    // that ends part-way could go out as complete.
    const qint64 pages = full + (rest != 0 ? 1 : 0);
    if (sections)
        *sections = int(n);
    if (rest != 0 && lastColumns)
        *lastColumns = int(qMin<qint64>(rest, cols));
    return int(pages);
}

bool PrinterPreviewDialog::layOutPreviewPages(QSize *pageSize)
{
    // The preview's pages are those of the PDF printer: A4, full page, at 150 dpi.
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const QSize size = a4.fullRectPixels(kPrintDpi).size();
    QImage probe(size, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(kPrintDpi / 0.0254);
    probe.setDotsPerMeterX(dotsPerMeter);
    probe.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&probe);
    if (pageSize)
        *pageSize = size;
    return preparePages(&painter, kPrintDpi);
}

void PrinterPreviewDialog::showPrintPreview()
{
    if (!takeMarksForOutput()) {
        QMessageBox::warning(this, tr("警告"), tr("操作失败！") + QLatin1Char('\n') + m_strReadFailure,
                             QMessageBox::Ok);
        return;
    }
    QSize pageSize;
    {
        GridSettingsKeeper grid;
        if (!layOutPreviewPages(&pageSize)) {
            QMessageBox::warning(this, tr("警告"), tr("预览页数为零！"), QMessageBox::Ok);
            return;
        }
    }
    {
        // Each page is drawn when it comes into view, with the rows and columns of the layout in the settings
        // while it is drawn, as a print has them.
        PrintPreviewWindow preview(
            m_plan.pageCount(), pageSize, kPrintDpi,
            [this](QPainter *painter, int index) {
                GridSettingsKeeper grid;
                if (SystemConfig::getRecImageRows() != m_plan.rows)
                    SystemConfig::setRecImageRows(m_plan.rows);
                if (SystemConfig::getRecImageCols() != m_plan.cols)
                    SystemConfig::setRecImageCols(m_plan.cols);
                drawPage(painter, index);
            },
            this);
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        preview.setGeometry(0, titleBar, area.width(), area.height() - titleBar);
        connect(&preview, &PrintPreviewWindow::printRequested, this, [this, &preview]() {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            const QFileInfo info(m_pPrintRenderer->m_strDataFileName);
            if (!m_pPrintRenderer->m_strDataFileName.isEmpty())
                printer.setOutputFileName(info.absolutePath() + QLatin1Char('/') + info.fileName().section('.', 0, 0) +
                                          QStringLiteral(".pdf"));
            QPrintDialog dialog(&printer, &preview);
            if (dialog.exec() != QDialog::Accepted)
                return;
            drawPrintPreview(&printer);
            // The print laid the renderer out for its printer: the pages still to be shown need the preview's.
            GridSettingsKeeper grid;
            layOutPreviewPages(nullptr);
        });
        m_pPreviewWindow = &preview;
        preview.exec();
        m_pPreviewWindow = nullptr;
    }
    // The window and the pages it kept are gone; the last page's section and cell would stay with the renderer.
    m_pPrintRenderer->releaseWorkData();
    WordOperation::releaseFreedMemory();
}

bool PrinterPreviewDialog::preparePages(QPainter *painter, int resolution)
{
    WordOperation *r = m_pPrintRenderer;
    const QSharedPointer<FileHeader> header = r->getShareData();
    PrintPlan plan;
    const QRect window = painter->window();
    const int w = window.width();
    const int h = window.height();
    qDebug("开始绘制预览图形 w, h ... %d, %d", w, h);

    const int wantedRows = SystemConfig::getRecImageRows();
    const int wantedCols = SystemConfig::getRecImageCols();
    plan.rows = wantedRows;
    plan.cols = wantedCols;
    r->initPageMetrics(resolution);
    r->setPageSize(w, h);
    r->calcPrintLayout(painter, plan.rows, plan.cols);
    if (r->hasLayout() && plan.cols < wantedCols) {
        const int diameter = header ? header->headerExt.nHoleDiameter : 0;
        qWarning("%s", qUtf8Printable(WordOperation::columnsLoweredNotice(wantedCols, plan.cols, 0, diameter,
                                                                          SystemConfig::getRecSectionLen())));
    }
    SystemConfig::setRecImageRows(plan.rows);
    SystemConfig::setRecImageCols(plan.cols);

    plan.title = SystemConfig::getRecTitleText();
    r->reportParameters(plan.names, plan.values);
    plan.projectPage = !plan.title.isEmpty() || !plan.names.isEmpty();

    plan.start = SystemConfig::getRecStartDepth();
    plan.stop = SystemConfig::getRecStopDepth();
    qDebug("fStartDepth, fStopDepth ... %f, %f", plan.start, plan.stop);
    const double sectionLength = SystemConfig::getRecSectionLen();
    int sections = 0;
    // Without a layout (no usable hole diameter or section length) no cell can be drawn: no image page.
    plan.imagePages = r->hasLayout() ? imagePageCount(plan.start, plan.stop, sectionLength, plan.rows, plan.cols,
                                                      &plan.lastColumns, &sections)
                                     : 0;
    const double depthMm =
        std::isfinite(plan.stop - plan.start) ? qBound(-2e9, (plan.stop - plan.start) * 1000.0, 2e9) : 0.0;
    qDebug("depth, sectionSum, pageGraph ... %d, %d, %d", int(std::lround(depthMm)), sections, plan.imagePages);
    // In floating point: whole millimetres of an integer division would start the page too early and leave
    // the last section out.
    plan.lastStart = plan.start + double(plan.imagePages - 1) * plan.rows * plan.cols *
                                      double(qRound64(sectionLength * 1000)) / 1000.0;
    plan.rockPage = SystemConfig::getBlRecRockGapInfo();
    plan.grPage = !r->getGrData()->isEmpty();
    plan.fisherPage = SystemConfig::getBlRecFisher();
    m_plan = plan;
    return (plan.projectPage ? 1 : 0) + plan.imagePages >= 1;
}

int PrinterPreviewDialog::PrintPlan::pageCount() const
{
    return (projectPage ? 1 : 0) + imagePages + (rockPage ? 1 : 0) + (grPage ? 1 : 0) + (fisherPage ? 1 : 0);
}

void PrinterPreviewDialog::drawPage(QPainter *painter, int index)
{
    WordOperation *r = m_pPrintRenderer;
    const PrintPlan &plan = m_plan;
    if (plan.projectPage) {
        if (index == 0) {
            r->printProjectInfoPage(painter, plan.title, plan.names, plan.values);
            return;
        }
        --index;
    }
    if (index < plan.imagePages) {
        if (plan.lastColumns > 0 && index == plan.imagePages - 1)
            r->printImagePage(painter, plan.lastStart, plan.stop, 0, plan.rows, plan.lastColumns);
        else
            r->printImagePage(painter, plan.start, plan.stop, index, plan.rows, plan.cols);
        return;
    }
    index -= plan.imagePages;
    if (plan.rockPage && index-- == 0)
        r->printRockDescPage(painter);
    else if (plan.grPage && index-- == 0)
        r->printGrTempDescPage(painter);
    else if (plan.fisherPage && index == 0)
        r->printFisherPage(painter);
}

PrinterPreviewDialog::DrawResult PrinterPreviewDialog::drawAllPages(QPagedPaintDevice *device, int resolution,
                                                                    bool showProgress, QString *why)
{
    QPainter painter;
    if (!painter.begin(device))
        return DrawFailed;
    if (!preparePages(&painter, resolution)) {
        QMessageBox::warning(this, tr("警告"), tr("预览页数为零！"), QMessageBox::Ok);
        painter.end();
        return NothingToDraw;
    }
    const int count = m_plan.pageCount();
    // Printing a long hole takes a while: the window keeps painting, and a cancel leaves the earlier file.
    QScopedPointer<QProgressDialog> progress;
    if (showProgress) {
        progress.reset(new QProgressDialog(tr("正在打印到PDF ..."), tr("取消"), 0, count, this));
        progress->setWindowTitle(tr("打印"));
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->setAutoReset(false);
        progress->setAutoClose(false);
        progress->show();
        QCoreApplication::processEvents();
    }
    for (int k = 0; k < count; ++k) {
        if (progress) {
            progress->setLabelText(tr("正在打印到PDF：第 %1 / %2 页 ...").arg(k + 1).arg(count));
            progress->setValue(k);
            if (progress->wasCanceled()) {
                painter.end();
                return Cancelled;
            }
        }
        if (k > 0)
            device->newPage();
        // A page whose rows the project no longer gives (the hole removed by another program, the project locked
        // or damaged) would go out blank.
        m_pPrintRenderer->clearLastError();
        drawPage(&painter, k);
        if (!m_pPrintRenderer->lastError().isEmpty()) {
            if (why)
                *why = m_pPrintRenderer->lastError();
            painter.end();
            return DrawFailed;
        }
    }
    if (progress)
        progress->setValue(count);
    return painter.end() ? Drawn : DrawFailed;
}

void PrinterPreviewDialog::drawPrintPreview(QPrinter *printer)
{
    WordOperation *r = m_pPrintRenderer;
    // The record stays alive however long the drawing takes.
    const QSharedPointer<FileHeader> header = r->getShareData();
    GridSettingsKeeper grid;
    // Undoes the preview's wait cursor on every way out; nothing when none is set.
    struct CursorRestorer {
        ~CursorRestorer() { QGuiApplication::restoreOverrideCursor(); }
    } cursor;

    if (!usePdfPrinter(printer, this, r->m_strDataFileName))
        return;
    const bool preview = printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
    if (preview) {
        if (drawAllPages(printer, printer->resolution(), false) == DrawFailed)
            qWarning("drawPrintPreview: 无法绘制预览");
        return;
    }
    if (!takeMarksForOutput()) {
        QMessageBox::warning(this, tr("打印"), tr("操作失败！") + QLatin1Char('\n') + m_strReadFailure,
                             QMessageBox::Ok);
        return;
    }
    printToPdfFile(printer);
    // What the last page was drawn from is of no use once the file is written.
    r->releaseWorkData();
    WordOperation::releaseFreedMemory();
}

bool PrinterPreviewDialog::printToPdfFile(QPrinter *printer)
{
    const QString target = printer->outputFileName();
    QString why;
    // The pages go to a file that takes the chosen name only once it is whole: a kill, a full disk or a
    // cancel leaves the earlier PDF of that name as it was.
    TransientFile out(target);
    DrawResult result = DrawFailed;
    if (!out.open()) {
        why = out.errorString();
    } else {
        CheckedFile file(out.path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            why = file.errorString();
        } else {
            {
                QPdfWriter writer(&file);
                writer.setPdfVersion(printer->pdfVersion());
                writer.setTitle(printer->docName());
                writer.setCreator(printer->creator());
                writer.setResolution(printer->resolution());
                writer.setPageLayout(printer->pageLayout());
                result = drawAllPages(&writer, printer->resolution(), true, &why);
            }
            const bool written = file.flush() && !file.hasFailed();
            file.close();
            if (result == Drawn && (!written || file.error() != QFileDevice::NoError)) {
                result = DrawFailed;
                why = file.failure();
            }
        }
        if (result == Drawn && !out.commit()) {
            result = DrawFailed;
            why = out.errorString();
        }
        if (result != Drawn)
            out.cancel();
    }
    if (result == Drawn) {
        // As the Word report and the workbooks end: the user learns where the file went, over the preview when
        // the print came from it.
        qDebug("drawPrintPreview: PDF文件已保存 ... %s", qUtf8Printable(target));
        QMessageBox::information(m_pPreviewWindow ? static_cast<QWidget *>(m_pPreviewWindow) : this, tr("提示"),
                                 tr("PDF文件已保存到：\n%1").arg(QDir::toNativeSeparators(target)), QMessageBox::Ok);
        return true;
    }
    if (result == Cancelled) {
        qDebug("drawPrintPreview: 打印已取消 ... %s", qUtf8Printable(target));
        // As a cancelled report does: the user learns that the earlier PDF is the one that stays.
        QMessageBox::information(this, tr("提示"), tr("已取消，原有文件保持不变"), QMessageBox::Ok);
        return false;
    }
    if (result == DrawFailed) {
        if (why.isEmpty())
            why = tr("无法在打印机上绘制");
        qWarning("drawPrintPreview: PDF文件写入失败 ... %s, %s", qUtf8Printable(target), qUtf8Printable(why));
        QMessageBox::warning(
            this, tr("打印"),
            tr("PDF文件 %1 未能写入：%2\n原有的文件保持不变。").arg(QDir::toNativeSeparators(target), why),
            QMessageBox::Ok);
    }
    return false;
}
