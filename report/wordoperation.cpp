#include "report/wordoperation.h"

#include <QFontMetrics>
#include <QSaveFile>
#include <QTextCodec>
#include <QtDebug>

#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "database/databaseoperation.h"
#include "numeric/miscutils_numeric.h"

namespace
{

// A page font of family "宋体" at a point size turned into whole pixels of the current page.
QFont pageFont(int points, int weight, float pixelPerPoint)
{
    QFont font;
    font.setFamily(QStringLiteral("宋体"));
    font.setPixelSize(qMax(1, int(points * pixelPerPoint)));
    font.setWeight(weight);
    return font;
}

} // namespace

void WordOperation::requestCancel()
{
    {
        const std::lock_guard<std::mutex> lock(m_replaceMutex);
        m_cancelRequested.store(true);
    }
    m_replaceReleased.notify_all();
}

bool WordOperation::holdReplace()
{
    const std::lock_guard<std::mutex> lock(m_replaceMutex);
    if (m_replacing)
        return false;
    m_replaceHeld = true;
    return true;
}

void WordOperation::replaceDone()
{
    const std::lock_guard<std::mutex> lock(m_replaceMutex);
    m_replacing = false;
}

void WordOperation::releaseReplace()
{
    {
        const std::lock_guard<std::mutex> lock(m_replaceMutex);
        m_replaceHeld = false;
    }
    m_replaceReleased.notify_all();
}

bool WordOperation::isWaitingToReplace() const
{
    const std::lock_guard<std::mutex> lock(m_replaceMutex);
    return m_waitingToReplace;
}

void WordOperation::waitWhileReplaceHeld()
{
    std::unique_lock<std::mutex> lock(m_replaceMutex);
    m_waitingToReplace = true;
    m_replaceReleased.wait(lock, [this] { return !m_replaceHeld || m_cancelRequested.load(); });
    m_waitingToReplace = false;
    m_replacing = !m_cancelRequested.load();
}

WordOperation::WordOperation(QObject *parent) : WordEngineNew(parent)
{
    m_rectPageValid = QRect();
    initDefaults();
}

WordOperation::~WordOperation()
{
    closeOwnDataBase();
}

void WordOperation::initDefaults()
{
    m_imageHeaderH = 0;
    m_fileStartDepth = m_fileStopDepth = 0;
    m_fPieceStartDepth = m_fPieceStopDepth = 0;
    m_titleFont = QFont(QStringLiteral("宋体"), 15);
    m_textFont = QFont(QStringLiteral("宋体"), 10);
    m_resolutionH = 2480;
    m_resolutionV = 3508;
    m_fPixelPreMM = 11.809523582458496f;
    m_fPixelPrePound = 4.165756702423096f;
    m_blCellFrame = true;
    m_blCustomRock = false;
    m_grValueMin = m_grAxisMin = 0;
    m_grValueMax = m_grAxisMax = 100;
    m_tempValueMin = m_tempAxisMin = -20;
    m_tempValueMax = m_tempAxisMax = 80;
    for (int &margin : m_pageMargins)
        margin = 0;
    qDebug("m_resolutionH, m_resolutionV, m_fPixelPreMM, m_fPixelPrePound ... %d, %d, %f, %f", m_resolutionH,
           m_resolutionV, m_fPixelPreMM, m_fPixelPrePound);
}

// --- inputs ---

void WordOperation::setDataBaseOperation(DataBaseOperation *db)
{
    m_pDataBaseOperation = db;
}

DataBaseOperation *WordOperation::getDataBaseOperation() const
{
    return m_pDataBaseOperation;
}

void WordOperation::setShareData(QSharedPointer<FileHeader> header)
{
    m_pFileHeader = header;
    m_varApertureMap.clear();
    if (!m_pFileHeader)
        return;
    const FileHeaderExt &ext = m_pFileHeader->headerExt;
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i) {
        const float depth = ext.fSegDepth[i];
        const float diameter = ext.fSegDiameter[i];
        // NaN fails both tests, so a damaged companion file adds nothing.
        if (depth > -100.0f && diameter > 0.0f)
            m_varApertureMap[depth] = diameter;
    }
}

QSharedPointer<FileHeader> &WordOperation::getShareData()
{
    return m_pFileHeader;
}

void WordOperation::setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list)
{
    m_trackDataList = list;
}

double WordOperation::elevationAt(double depth) const
{
    return MiscUtils::getElevation(m_pFileHeader ? m_pFileHeader->headerExt.dMouthElevation : 0.0, m_trackDataList,
                                   depth);
}

QString WordOperation::markDescription(const RockDescInfo &mark) const
{
    return MiscUtils::markDescriptionWithElevations(
        mark, m_pFileHeader ? m_pFileHeader->headerExt.dMouthElevation : 0.0, m_trackDataList);
}

void WordOperation::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_rockDescInfoList = list;
    m_blCustomRock = false;
}

QList<QSharedPointer<RockDescInfo>> *WordOperation::getRockDescList()
{
    return &m_rockDescInfoList;
}

void WordOperation::setCustomRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_customRockDescInfoList = list;
    m_blCustomRock = true;
}

bool WordOperation::isCustomRockMode() const
{
    return m_blCustomRock;
}

void WordOperation::clearExportData()
{
    m_rockDescInfoList.clear();
    m_customRockDescInfoList.clear();
    m_trackDataList.clear();
}

void WordOperation::setGrData(QList<QSharedPointer<GrDataInfo>> list)
{
    m_grTempDataList = list;
}

QList<QSharedPointer<GrDataInfo>> *WordOperation::getGrData()
{
    return &m_grTempDataList;
}

void WordOperation::releaseInputs()
{
    clearExportData();
    clearGrData();
    clearGrRockDescList();
    setShareData(QSharedPointer<FileHeader>());
    closeOwnDataBase();
    releaseWorkData();
    releaseFreedMemory();
}

void WordOperation::releaseWorkData()
{
    m_imageLines.clear();
    m_pieceImages.clear();
    m_pieceRects.clear();
    m_pieceScales.clear();
    m_pieceDepthRanges.clear();
    vecIndex.clear();
    m_cellImage.reset();
    m_composedBuffer = QImage();
    m_canvasSpare.reset();
    m_pageSpares.reset();
}

void WordOperation::releaseFreedMemoryEvery(int page)
{
    // What a long export frees among the pages it still holds is seldom reused whole; given back now and then,
    // a long export holds no more than a short one. Seldom: every pass gives back the pictures the next pages
    // reuse, and faulting them in again costs the workers about as much as a page's drawing.
    if (page > 0 && page % 200 == 0)
        releaseFreedMemory();
}

void WordOperation::releaseFreedMemory()
{
    // The C library keeps freed blocks for reuse, most of them in the arena of the thread that freed them: page
    // images of tens of megabytes, once freed, are kept below the mapping threshold it raised for them. A long
    // job's worth would stay with the process until it ends.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void WordOperation::clearGrData()
{
    m_grTempDataList.clear();
}

void WordOperation::setGrValueRange(double min, double max)
{
    m_grValueMin = min;
    m_grValueMax = max;
}

void WordOperation::setTempValueRange(double min, double max)
{
    m_tempValueMin = min;
    m_tempValueMax = max;
}

void WordOperation::setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list)
{
    m_grRockDescList.clear();
    m_grRockDescList = list;
}

void WordOperation::clearGrRockDescList()
{
    m_grRockDescList.clear();
}

void WordOperation::setGrExportFileNames(const QString &first, const QString &second)
{
    m_strGrExportFile1 = first;
    m_strGrExportFile2 = second;
}

void WordOperation::setDepthRange(double start, double stop)
{
    m_fileStartDepth = start;
    m_fileStopDepth = stop;
}

void WordOperation::getDepthRange(double &start, double &stop) const
{
    start = m_fileStartDepth;
    stop = m_fileStopDepth;
}

void WordOperation::setExportFileName(const QString &dataFile, const QString &exportFile, bool forWord)
{
    m_strDataFileName = dataFile;
    m_strExportFileName = exportFile;
    if (forWord)
        setFileName(exportFile);
}

void WordOperation::setPageSize(int width, int height)
{
    m_resolutionH = width;
    m_resolutionV = height;
}

void WordOperation::emitProgressPrompt(int value)
{
    emit progressPrompt(value);
}

// --- page metrics ---

void WordOperation::initPageMetrics(int dpi)
{
    setPageMetrics(dpi);
    qDebug("dpi, m_resolutionH, m_resolutionV, m_fPixelPreMM, m_fPixelPrePound ... %d, %d, %d, %f, %f", m_dpi,
           m_resolutionH, m_resolutionV, m_fPixelPreMM, m_fPixelPrePound);
    qDebug("Margin ... %d, %d, %d, %d", m_pageMarginL, m_pageMarginT, m_pageMarginR, m_pageMarginB);
    qDebug("rockElevation, elevation, rockDescSpace, rockDescWidth, m_imageHeaderH ... %d, %d, %d, %d, %d",
           m_rockElevation, m_elevation, m_rockDescSpace, m_rockDescWidth, m_imageHeaderH);
    qDebug("m_depthCoorW, m_rockPositionH, m_colSpace, m_rowSpace ... %d, %d, %d, %d", m_depthCoorW, m_rockPositionH,
           m_colSpace, m_rowSpace);
}

void WordOperation::setPageMetrics(int dpi)
{
    m_dpi = dpi;
    m_resolutionH = int(dpi * 21 / 2.54 + 0.5);
    m_resolutionV = int(dpi * 29.7 / 2.54 + 0.5);
    m_fPixelPreMM = float(m_resolutionH / 210.0);
    m_fPixelPrePound = float(m_resolutionH / 595.33);

    m_titleFont = pageFont(SystemConfig::getFontPointSize(SystemConfig::getRecTitleFontSize()), 75, m_fPixelPrePound);
    // The title (the hole number, the survey's name) is drawn without shaping where the script needs none: shaped
    // Latin runs of the CJK fonts draw digits as glyphs a PDF's text layer cannot map back, so a search of a
    // printed PDF for "ZK01" would miss the "01".
    m_titleFont.setStyleStrategy(QFont::PreferNoShaping);
    m_textFont = pageFont(SystemConfig::getFontPointSize(SystemConfig::getRecTextFontSize()), 50, m_fPixelPrePound);
    m_smallFont = pageFont(10, 50, m_fPixelPrePound);
    m_scalerTextFont =
        pageFont(SystemConfig::getFontPointSize(SystemConfig::getRecHeaderFontSize()), 50, m_fPixelPrePound);

    m_pageMarginL = qRound(SystemConfig::getRecPageLeftMargin() * m_fPixelPreMM);
    m_pageMarginT = qRound(SystemConfig::getRecPageTopMargin() * m_fPixelPreMM);
    m_pageMarginR = qRound(SystemConfig::getRecPageRightMargin() * m_fPixelPreMM);
    m_pageMarginB = qRound(SystemConfig::getRecPageBottomMargin() * m_fPixelPreMM);

    m_nWordLeftMargin = m_nWordRightMargin = m_nWordTopMargin = m_nWordBottomMargin = 20;

    m_footerH = 2 * m_scalerTextFont.pixelSize();
    m_titleH = m_titleFont.pixelSize() + 10;
    m_imageHeaderH = m_textFont.pixelSize() + 20;
    m_rockPositionH = m_textFont.pixelSize() + 16;

    m_elevation = int(std::ceil(2 * m_fPixelPreMM));
    m_rockElevation = m_depthCoorW = QFontMetrics(m_textFont).horizontalAdvance(QStringLiteral("-1234.5")) + 8;
    // The depth labels are written in the header font, with a unit and two decimals at a section's edge: from 100 m
    // on, or off a tenth, they outgrow that width, and the column's left edge cut their first digit.
    m_depthCoorW =
        qMax(m_depthCoorW, depthLabelsWidth(SystemConfig::getRecStartDepth(), SystemConfig::getRecStopDepth()));

    m_rockDescSpace = int(std::ceil(4 * m_fPixelPreMM));
    m_rockDescWidth = int(std::ceil(15 * m_fPixelPreMM));
    m_colSpace = m_rowSpace = 0;
    m_grCurveW = int(std::ceil(75 * m_fPixelPreMM));
    m_grProfileW = int(std::ceil(48 * m_fPixelPreMM));
}

double WordOperation::rulerLetterRoom() const
{
    return QFontMetrics(m_scalerTextFont).horizontalAdvance(tr("N")) / 2.0 + 2;
}

QStringList WordOperation::azimuthRulerLetters() const
{
    // One character each, as on the cylinder's squares: a page's column is too narrow for "低边" and "高边".
    return HoleDirection::of(m_pFileHeader.data()).columnLabels(true);
}

int WordOperation::depthLabelsWidth(double from, double to) const
{
    // No range yet (start and stop not set): no label to make room for.
    if (!(to > from))
        return 0;
    const bool modeOne = SystemConfig::getRecImageOutputMode() == 1;
    const bool elevationVal = SystemConfig::getBlRecElevationVal();
    const double secLen = SystemConfig::getRecSectionLen();
    const QFontMetrics fm(m_scalerTextFont);
    // Each digit drawn as the widest one: a label is then never wider than its number of digits allows, whichever
    // depth between the two it states.
    QChar widestDigit = QLatin1Char('0');
    for (char c = '1'; c <= '9'; ++c)
        if (fm.horizontalAdvance(QLatin1Char(c)) > fm.horizontalAdvance(widestDigit))
            widestDigit = QLatin1Char(c);
    auto lineWidth = [&](double value, int decimals, bool unit, bool brackets) {
        QString text = QString::number(value, 'f', decimals);
        for (QChar &c : text)
            if (c.isDigit())
                c = widestDigit;
        if (unit)
            text += QLatin1Char('m');
        if (brackets)
            text = QLatin1Char('(') + text + QLatin1Char(')');
        return fm.horizontalAdvance(text);
    };
    auto offTenth = [](double d) { return std::llround(d * 100.0) % 10 != 0; };
    // A section's top: one decimal, two off a tenth, with the unit, left of the ruler's "N" but in the unrolled
    // image alone (drawn below the edge). Its end: two decimals at the range's end, the unit only in that mode.
    // The ticks' labels between have one decimal and are never wider.
    const struct {
        int decimals;
        bool unit;
        double room;
    } kinds[] = {{offTenth(from) || offTenth(secLen) ? 2 : 1, true, modeOne ? 0.0 : rulerLetterRoom()},
                 {2, modeOne, 0.0}};
    double widest = 0;
    for (double d : {from, to}) {
        // A range the settings could not hold is left to the layout's own checks.
        if (!std::isfinite(d) || std::fabs(d) > 1e6)
            continue;
        const double elevation = elevationAt(d);
        for (const auto &kind : kinds) {
            // With the elevation: its line over the depth's, bracketed.
            int w = lineWidth(d, kind.decimals, kind.unit, elevationVal);
            if (elevationVal && std::isfinite(elevation) && std::fabs(elevation) <= 1e6)
                w = qMax(w, lineWidth(elevation, kind.decimals, kind.unit, false));
            widest = qMax(widest, w + kind.room);
        }
    }
    // Beside the depth bar, whose outline (a point wide) runs along the column's left edge.
    return int(std::ceil(widest + m_fPixelPrePound)) + 8;
}

// --- gamma text export ---

void WordOperation::exportGrDataDoWorker()
{
    // A cancel meant for another task does not outlive this one.
    struct TaskEnd {
        WordOperation *op;
        ~TaskEnd() { op->endOfTask(); }
    } taskEnd{this};
    struct Sample {
        int index;
        double depth, gamma, temperature;
    };
    QVector<Sample> samples;
    samples.reserve(m_grTempDataList.size());
    for (const QSharedPointer<GrDataInfo> &s : qAsConst(m_grTempDataList)) {
        if (s)
            samples.append(Sample{s->data_idx, s->depth, s->gr_data, s->temp_data});
    }
    emit progressPrompt(90);
    // Written whole or not at all: an existing file stays as it was when the text cannot be written.
    QSaveFile file(m_strGrExportFile1);
    // Unbuffered: a buffered QSaveFile loses the tail of a short write (disk full) when it flushes and still
    // commits; written straight through, every short write is seen here.
    if (m_strGrExportFile1.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qWarning("exportGrDataDoWorker: 无法写入 %s", qUtf8Printable(m_strGrExportFile1));
        emit progressPrompt(0);
        return;
    }
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("%1      %2       %3").arg(tr("深度(m)"), tr("温度(℃)  "), tr("伽玛(CPS)")) + crlf;
    auto writeAll = [&file](const QByteArray &bytes) { return file.write(bytes) == bytes.size(); };
    bool written = writeAll(codec->fromUnicode(text));
    for (const Sample &s : qAsConst(samples)) {
        if (!written)
            break;
        text = QStringLiteral("%1%2%3")
                   .arg(MiscUtils::depthText(s.depth), 12)
                   .arg(s.temperature, 12, 'f', 2)
                   .arg(s.gamma, 12, 'f', 2) +
               crlf;
        written = writeAll(codec->fromUnicode(text));
    }
    if (!written || !file.commit()) {
        qWarning("exportGrDataDoWorker: 写入 %s 失败", qUtf8Printable(m_strGrExportFile1));
        emit progressPrompt(0);
        return;
    }
    emit progressPrompt(100);
    emit progressPrompt(1);
}
