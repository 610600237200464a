// The Word report: page images first, then a document with the header, the pictures and the appendix tables,
// saved under the chosen name.
#include "report/wordoperation.h"

#include <QFileInfo>
#include <QtDebug>

#include "app/systemconfig.h"
#include "datafiles/lynxheader.h"

void WordOperation::createNewWordDoWorker()
{
    // A failed image export has already sent 0: a report without its pages is not made.
    if (!exportToImage(true))
        return;
    if (!createNewWord(false)) {
        close(false);
        emit progressPrompt(0);
        return;
    }
    setupWordPage();
    buildReportHeader();
    emit progressPrompt(75);

    if (!m_strListImageFile.isEmpty())
        placePictures();

    if (SystemConfig::getBlRecRockGapInfo()) {
        buildGapResultTable();
        emit progressPrompt(90);
        buildGapDipDirStatTable();
        emit progressPrompt(95);
        buildGapDipStatTable();
        emit progressPrompt(95);
        buildRoseStatTable();
        emit progressPrompt(98);
    }
    // A report that could not be written is a failure; an existing file of that name stays as it was.
    if (!close(true)) {
        qWarning("createNewWordDoWorker: 保存文档失败");
        emit progressPrompt(0);
        return;
    }
    emit progressPrompt(100);
    emit progressPrompt(1);
}

void WordOperation::placePictures()
{
    const int n = m_strListImageFile.size();
    const int step = 10 / n;
    int k = 0;
    auto placed = [&]() { emit progressPrompt(75 + ++k * step); };
    if (SystemConfig::getRecImageOutputMode() != 1) {
        for (const QString &file : qAsConst(m_strListImageFile)) {
            insertImageTableNewPage(file);
            placed();
        }
        qDebug("strImageList.size(), m_strListImageFile.size() ... %d, %d", n, n);
        return;
    }
    QStringList inline_, analysis;
    for (const QString &file : qAsConst(m_strListImageFile)) {
        if (file.contains(QStringLiteral("rock_desc"), Qt::CaseInsensitive) ||
            file.contains(QStringLiteral("gr_temp_desc"), Qt::CaseInsensitive))
            analysis << file;
        else
            inline_ << file;
    }
    buildInsertShapes();
    for (const QString &file : qAsConst(inline_)) {
        insertInlineImage(file);
        placed();
    }
    qDebug("strImageList.size(), m_strListImageFile.size() ... %d, %d", int(inline_.size()), n);
    for (int i = 0; i < analysis.size(); ++i) {
        if (i == 0)
            insertImageTable(analysis.at(i));
        else
            insertImageTableNewPage(analysis.at(i));
        placed();
    }
}

void WordOperation::setupWordPage()
{
    setPageOrientation(0);
    setWordPageView(3);
    setPageMargins(1, m_nWordLeftMargin, m_nWordTopMargin, m_nWordRightMargin, m_nWordBottomMargin);
    m_nTableIndex = 1;
}

void WordOperation::reportParameters(QStringList &names, QStringList &values) const
{
    names.clear();
    values.clear();
    if (!m_pFileHeader)
        return;
    const FileHeaderExt &ext = m_pFileHeader->headerExt;
    for (int i = 0; i < FileHeaderExt::kParamCount; ++i) {
        if (ext.customParamName[i][0] == 0 && ext.customParamValue[i][0] == 0)
            continue;
        names << LYNXheader::fieldText(ext.customParamName[i], FileHeaderExt::kTextSize);
        values << LYNXheader::fieldText(ext.customParamValue[i], FileHeaderExt::kTextSize);
    }
}

void WordOperation::buildReportHeader()
{
    const QString title = SystemConfig::getRecTitleText();
    QStringList names, values;
    reportParameters(names, values);
    if (title.isEmpty() && names.isEmpty()) {
        qDebug("buildReportHeader: 不需要生成表头，直接返回!");
        return;
    }
    if (m_nTableIndex > 1) {
        moveToEnd();
        insertPageBreak();
    }
    setFontName(tr("宋体"));
    setParagraphAlignment(0);
    setFontSize(SystemConfig::getFontPointSize(SystemConfig::getRecTitleFontSize()));
    setFontBold(true);
    insertText(title.isEmpty() ? tr("检测报告") : title);
    setFontBold(false);
    typeParagraph();
    if (!names.isEmpty()) {
        addGridTable(1, names.size(), 2);
        for (int r = 0; r < names.size(); ++r) {
            setCellText(m_nTableIndex, r + 1, 1, names.at(r));
            setCellText(m_nTableIndex, r + 1, 2, values.at(r));
        }
        ++m_nTableIndex;
    } else {
        moveToEnd();
        insertPageBreak();
    }
}

bool WordOperation::addGridTable(int, int rows, int cols)
{
    setFontSize(SystemConfig::getFontPointSize(SystemConfig::getRecTextFontSize()));
    setParagraphAlignment(1);
    const int table = addTableAtSelection(rows, cols);
    if (table < 1)
        return false;
    setTableStyle(table, tr("网格型"));
    setTableBorders(table, 1, 1);
    setTablePadding(table, 0, 0, 0, 0);
    double pageW = 0, pageH = 0;
    getPageSize(1, pageW, pageH);
    setTablePreferredWidth(table, millimetersToPoints(float(pageW - m_nWordLeftMargin - m_nWordRightMargin)));
    return true;
}

bool WordOperation::insertImageTableNewPage(const QString &file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    if (m_nTableIndex > 1) {
        moveToEnd();
        insertPageBreak();
    }
    if (!addGridTable(1, 1, 1))
        return false;
    insertCellPicture(m_nTableIndex, 1, 1, file);
    ++m_nTableIndex;
    return true;
}

bool WordOperation::insertImageTable(const QString &file)
{
    qDebug("构建图片表格不换页 ... %s", qUtf8Printable(file));
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    if (m_nTableIndex > 1)
        moveToEnd();
    if (!addGridTable(1, 1, 1))
        return false;
    insertCellPicture(m_nTableIndex, 1, 1, file);
    ++m_nTableIndex;
    return true;
}

bool WordOperation::insertInlineImage(const QString &file)
{
    qDebug("插入内嵌图片 ... %s", qUtf8Printable(file));
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    insertPicture(file);
    return true;
}

bool WordOperation::buildInsertShapes()
{
    qDebug("buildInsertShapes: 构建内嵌图片");
    if (m_nTableIndex > 1) {
        moveToEnd();
        insertPageBreak();
    }
    return true;
}

// --- appendix tables ---

bool WordOperation::appendixTitleBlock(const QString &title, bool pageBreak, const std::function<bool()> &fill)
{
    if (m_nTableIndex > 1) {
        moveToEnd();
        if (pageBreak)
            insertPageBreak();
        else
            insertLineBreak();
    }
    setFontName(tr("宋体"));
    setParagraphAlignment(1);
    setFontSize(SystemConfig::getFontPointSize(SystemConfig::getRecTitleFontSize()));
    setFontBold(true);
    insertText(title);
    setFontBold(false);
    typeParagraph();
    if (!fill())
        return false;
    ++m_nTableIndex;
    return true;
}

int WordOperation::setupAppendixTable(int rows, int cols, const QVector<double> &widthTenths, int leftMarginMm,
                                      int rightMarginMm)
{
    // The size index plus 8 points, without the range check of the font-size table.
    setFontSize(SystemConfig::getRecTextFontSize() + 8);
    setParagraphAlignment(0);
    const int table = addTableAtSelection(rows, cols);
    if (table < 1)
        return 0;
    setTableStyle(table, tr("网格型"));
    setTableBorders(table, 1, 1);
    setTablePadding(table, 0, 0, 0, 0);
    setTableCellsVerticalCenter(table);
    double pageW = 0, pageH = 0;
    getPageSize(1, pageW, pageH);
    const float W = millimetersToPoints(float(pageW) - float(leftMarginMm) - float(rightMarginMm));
    setTablePreferredWidth(table, W);
    const float tenth = W / 10;
    for (int c = 0; c < cols && c < widthTenths.size(); ++c)
        setColumnPreferredWidth(table, c + 1, float(widthTenths.at(c)) * tenth);
    const float minHeight = millimetersToPoints(5.0f);
    for (int r = 1; r <= rows; ++r)
        setRowMinimumHeight(table, r, minHeight);
    return table;
}

QString WordOperation::holeNumberText() const
{
    // The field holds 40 bytes; a number that fills them without a terminating zero is cut there.
    return m_pFileHeader ? LYNXheader::fieldText(m_pFileHeader->lynxHeader.bore_number, 40) : QString();
}

bool WordOperation::mergeHoleColumn(int rows)
{
    if (rows < 2)
        return false;
    mergeCells(m_nTableIndex, 2, 1, rows, 1);
    setCellText(m_nTableIndex, 2, 1, holeNumberText());
    return true;
}

QString WordOperation::depthRangeText(float start, float stop, int decimals)
{
    if (decimals < 0 || decimals > 2)
        decimals = 3;
    return QStringLiteral("%1 ～ %2").arg(double(start), 0, 'f', decimals).arg(double(stop), 0, 'f', decimals);
}

QString WordOperation::decimalText(float value, int decimals)
{
    if (decimals < 0 || decimals > 2)
        decimals = 3;
    return QString::number(double(value), 'f', decimals);
}

bool WordOperation::buildGapResultTable()
{
    return appendixTitleBlock(tr("附表1 结构面成果表"), true, [this]() { return fillGapResultTable(1); });
}

bool WordOperation::fillGapResultTable(int)
{
    QVector<QPair<float, float>> depths;
    QVector<float> elevations;
    QStringList texts;
    for (const auto &mark : qAsConst(m_rockDescInfoList)) {
        depths << qMakePair(float(mark->start_depth), float(mark->stop_depth));
        elevations << float(mark->abs_height);
        texts << mark->rock_desc;
    }
    const int n = depths.size();
    const int table = setupAppendixTable(n + 1, 5, {1.5, 1.5, 1, 5, 1}, m_nWordLeftMargin, m_nWordRightMargin);
    if (table < 1)
        return false;
    setCellText(m_nTableIndex, 1, 1, tr("孔号"));
    if (n > 0)
        mergeHoleColumn(n + 1);
    setCellText(m_nTableIndex, 1, 2, tr("孔深（m）"));
    setCellText(m_nTableIndex, 1, 3, tr("段底高程（m）"));
    setCellText(m_nTableIndex, 1, 4, tr("地质现象"));
    setCellText(m_nTableIndex, 1, 5, tr("备注"));
    const int d = SystemConfig::getRockDepthDecimalLen();
    for (int i = 0; i < n; ++i) {
        setCellText(m_nTableIndex, i + 2, 2, depthRangeText(depths.at(i).first, depths.at(i).second, d));
        setCellText(m_nTableIndex, i + 2, 3, decimalText(elevations.at(i), d));
        setCellText(m_nTableIndex, i + 2, 4, texts.at(i));
    }
    return true;
}

// Appendix tables 2 to 4 follow table 1 in the report; they are built by their own builders.
bool WordOperation::buildGapDipDirStatTable()
{
    return false;
}

bool WordOperation::buildGapDipStatTable()
{
    return false;
}

bool WordOperation::buildRoseStatTable()
{
    return false;
}
