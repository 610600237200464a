#include "print/printerpreviewdialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <cmath>
#include <limits>

#include "app/systemconfig.h"
#include "print/exceloperation.h"
#include "report/wordoperation.h"

namespace
{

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

// What a Word task reads of the renderer's inputs, copied on the GUI thread at the post.
struct WordInputs {
    DataBaseOperation *dataBase = nullptr;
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
        : dataBase(r.getDataBaseOperation()), fileHeader(deepCopy(r.m_pFileHeader)),
          marks(deepCopy(r.m_rockDescInfoList)), customMarks(deepCopy(r.m_customRockDescInfoList)),
          stations(deepCopy(r.trackDataList())), customMode(r.isCustomRockMode()), grData(deepCopy(r.m_grTempDataList)),
          grRockDesc(deepCopy(r.m_grRockDescList)), grMin(r.m_grValueMin), grMax(r.m_grValueMax),
          tempMin(r.m_tempValueMin), tempMax(r.m_tempValueMax), grFile1(r.m_strGrExportFile1),
          grFile2(r.m_strGrExportFile2), dataFile(r.m_strDataFileName), exportFile(r.m_strExportFileName),
          wordFile(r.getFileName()), settings(SystemConfig::snapshot())
    {
        r.getDepthRange(startDepth, stopDepth);
    }

    // Runs on the word thread, in the event right before the task's.
    void applyTo(WordOperation *w) const
    {
        SystemConfig::useSnapshotOnThisThread(settings);
        w->setDataBaseOperation(dataBase);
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

// The row and column settings as they were, written back however the drawing ends.
class GridSettingsRestorer
{
public:
    GridSettingsRestorer() : m_rows(SystemConfig::getRecImageRows()), m_cols(SystemConfig::getRecImageCols()) {}
    ~GridSettingsRestorer()
    {
        SystemConfig::setRecImageRows(m_rows);
        SystemConfig::setRecImageCols(m_cols);
    }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }

private:
    int m_rows;
    int m_cols;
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

void PrinterPreviewDialog::postWordTask(const char *member)
{
    const WordInputs inputs(*m_pPrintRenderer);
    WordOperation *worker = m_pWordOperation;
    // Both events go to the word thread's queue in this order: the inputs are in place when the task starts,
    // and a task still running keeps its own until it ends.
    QMetaObject::invokeMethod(
        worker, [worker, inputs]() { inputs.applyTo(worker); }, Qt::QueuedConnection);
    QTimer::singleShot(0, worker, member);
}

void PrinterPreviewDialog::postExcelTask(const QStringList &headers, const char *member)
{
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
    postWordTask("1createNewWordDoWorker()");
}

void PrinterPreviewDialog::startCreateImage()
{
    postWordTask("1createImageDoWorker()");
}

void PrinterPreviewDialog::startCreateGapImage()
{
    postWordTask("1createGapImageDoWorker()");
}

void PrinterPreviewDialog::startExportGrData()
{
    postWordTask("1exportGrDataDoWorker()");
}

void PrinterPreviewDialog::startCreateRockDescExcel()
{
    // The list layout is a flag: 0 the geological list, anything else the segment list.
    const bool segmentList = SystemConfig::getRockDescListMode() != 0;
    postExcelTask(ExcelOperation::rockDescHeaderList(segmentList), "1createRockDescExcelDoWorker()");
}

void PrinterPreviewDialog::startCreateQsiNewExcel()
{
    postExcelTask(ExcelOperation::trackHeaderList(), "1createQsiNewExcelDoWorker()");
}

void PrinterPreviewDialog::startCreateRockDescTempExcel()
{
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
    const double depthMm = (stopDepth - startDepth) * 1000.0;
    const double sectionMm = sectionLength * 1000.0;
    // Settings the set-up dialog never keeps (a reversed range, a section under 1 mm, an empty grid) and
    // values too large to count give no page rather than a division by zero or an overflow.
    if (!std::isfinite(depthMm) || !std::isfinite(sectionMm) || depthMm > 1e12 || sectionMm > 1e12 || rows < 1 ||
        cols < 1)
        return 0;
    const qint64 d = qRound64(depthMm);
    const qint64 s = qRound64(sectionMm);
    if (d <= 0 || s < 1)
        return 0;
    const qint64 n = (d + s - 1) / s;
    const qint64 c = qint64(rows) * cols;
    const qint64 full = n / c;
    const qint64 rest = n % c;
    qint64 pages = full + (rest != 0 ? 1 : 0);
    if (sections)
        *sections = int(qMin<qint64>(n, std::numeric_limits<int>::max()));
    // Every page of the range is drawn: a printed report that ends part-way could go out as complete.
    if (pages > std::numeric_limits<int>::max())
        return 0;
    if (rest != 0 && lastColumns)
        *lastColumns = int(qMin<qint64>(rest, cols));
    return int(pages);
}

void PrinterPreviewDialog::showPrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    // The output format never changes while the preview paints: the printer is a PDF printer from the start.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setFullPage(true);
    printer.setResolution(150);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowFlags(preview.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    preview.setGeometry(0, titleBar, area.width(), area.height() - titleBar);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &PrinterPreviewDialog::drawPrintPreview);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    preview.exec();
}

void PrinterPreviewDialog::drawPrintPreview(QPrinter *printer)
{
    WordOperation *r = m_pPrintRenderer;
    const QSharedPointer<FileHeader> header = r->getShareData();
    GridSettingsRestorer grid;
    // Undoes the preview's wait cursor on every way out; nothing when none is set.
    struct CursorRestorer {
        ~CursorRestorer() { QGuiApplication::restoreOverrideCursor(); }
    } cursor;

    if (!usePdfPrinter(printer, this, r->m_strDataFileName))
        return;
    QPainter painter;
    if (!painter.begin(printer)) {
        qWarning("drawPrintPreview: 无法在打印机上绘制 ... %s", qUtf8Printable(printer->outputFileName()));
        return;
    }
    const QRect window = painter.window();
    const int w = window.width();
    const int h = window.height();
    qDebug("开始绘制预览图形 w, h ... %d, %d", w, h);

    int rows = grid.rows();
    int cols = grid.cols();
    r->initPageMetrics(printer->resolution());
    r->setPageSize(w, h);
    r->calcPrintLayout(&painter, rows, cols);
    if (r->hasLayout() && cols < grid.cols()) {
        const int diameter = header ? header->headerExt.nHoleDiameter : 0;
        qWarning("%s", qUtf8Printable(WordOperation::columnsLoweredNotice(grid.cols(), cols, 0, diameter,
                                                                          SystemConfig::getRecSectionLen())));
    }
    SystemConfig::setRecImageRows(rows);
    SystemConfig::setRecImageCols(cols);

    const QString title = SystemConfig::getRecTitleText();
    QStringList names, values;
    r->reportParameters(names, values);
    const bool projectPage = !title.isEmpty() || !names.isEmpty();

    const double start = SystemConfig::getRecStartDepth();
    const double stop = SystemConfig::getRecStopDepth();
    qDebug("fStartDepth, fStopDepth ... %f, %f", start, stop);
    const double sectionLength = SystemConfig::getRecSectionLen();
    int lastColumns = 0;
    int sections = 0;
    // Without a layout (no usable hole diameter or section length) no cell can be drawn: no image page.
    const int pages =
        r->hasLayout() ? imagePageCount(start, stop, sectionLength, rows, cols, &lastColumns, &sections) : 0;
    const double depthMm = std::isfinite(stop - start) ? qBound(-2e9, (stop - start) * 1000.0, 2e9) : 0.0;
    qDebug("depth, sectionSum, pageGraph ... %d, %d, %d", int(std::lround(depthMm)), sections, pages);

    if ((projectPage ? 1 : 0) + pages < 1) {
        QMessageBox::warning(this, tr("警告"), tr("预览页数为零！"), QMessageBox::Ok);
        return;
    }

    bool first = true;
    auto nextPage = [&]() {
        if (!first)
            printer->newPage();
        first = false;
    };
    if (projectPage) {
        nextPage();
        r->printProjectInfoPage(&painter, title, names, values);
    }
    const int fullPages = lastColumns > 0 ? pages - 1 : pages;
    for (int k = 0; k < fullPages; ++k) {
        nextPage();
        r->printImagePage(&painter, start, stop, k, rows, cols);
    }
    if (lastColumns > 0) {
        // In floating point: whole millimetres of an integer division would start the page too early and
        // leave the last section out.
        const double lastStart =
            start + double(pages - 1) * rows * cols * double(qRound64(sectionLength * 1000)) / 1000.0;
        nextPage();
        r->printImagePage(&painter, lastStart, stop, 0, rows, lastColumns);
    }
    if (SystemConfig::getBlRecRockGapInfo()) {
        nextPage();
        r->printRockDescPage(&painter);
    }
    if (!r->getGrData()->isEmpty()) {
        nextPage();
        r->printGrTempDescPage(&painter);
    }
    if (SystemConfig::getBlRecFisher()) {
        nextPage();
        r->printFisherPage(&painter);
    }
    painter.end();
}
