// The Word report: page images first, then a document with the header, the pictures and the appendix tables,
// saved under the chosen name.
#include "report/wordoperation.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include "app/systemconfig.h"
#include "datafiles/lynxheader.h"
#include "datafiles/miscutils.h"
#include "fracturestats/rosebinning.h"
#include "imageview/attitudenotation.h"
#include "numeric/miscutils_numeric.h"

// Runs the whole report on the worker: page images, document, header, pictures, tables, then the
// save. Progress 0 reports a failure, and 100 followed by 1 a finished report. Each exit after the
// document has been begun goes through close, with false to drop it.
void WordOperation::createNewWordDoWorker()
{
    // Calls endOfTask from its destructor, so the task is ended on each return path below. It is
    // declared first so that it runs after the later locals are gone.
    struct TaskEnd {
        WordOperation *op;
        ~TaskEnd() { op->endOfTask(); }
    } taskEnd{this};
    // A failed image export has already sent 0: a report without its pages is not made.
    if (!exportToImage(true) || stopWhenCancelled())
        return;
    if (!createNewWord(false)) {
        close(false);
        emit progressPrompt(0);
        return;
    }
    setPreparedPictures(std::move(m_preparedPictures));
    // A moved-from container has unspecified content, so it is cleared to start the next report
    // empty.
    m_preparedPictures.clear();
    // A cancel while the package is written drops it; the earlier document stays.
    setCancelCheck([this]() { return isCancelRequested(); });
    // The complete document replaces the earlier one only once no question about stopping is open.
    setReplaceCheck([this]() {
        // Waits first and asks afterwards, because the answer to an open question may itself be
        // the cancel.
        waitWhileReplaceHeld();
        return !isCancelRequested();
    });
    // Must run before anything is inserted: it resets m_nTableIndex, from which the later steps
    // decide on page breaks and address their cells.
    setupWordPage();
    buildReportHeader();
    emit progressPrompt(75);

    int sent = 75; // the last progress value sent
    // placePictures divides by the number of files, so an empty list must not reach it. It returns
    // false only after a cancel, hence no error text here.
    if (!m_strListImageFile.isEmpty() && !placePictures(sent)) {
        close(false);
        return;
    }

    // The document is built at once; writing it, with its pictures, takes the time. The appendix tables take
    // the steps after the pictures, and the writing of the file the range from there to 99.
    if (SystemConfig::getBlRecRockGapInfo()) {
        buildGapResultTable();
        emit progressPrompt(86);
        buildGapDipDirStatTable();
        emit progressPrompt(87);
        buildGapDipStatTable();
        emit progressPrompt(87);
        buildRoseStatTable();
        emit progressPrompt(88);
        sent = 88;
    }
    // Last look at a cancel before the slow writing; it also covers the tables and the analysis
    // pictures, which are placed without asking.
    if (stopWhenCancelled()) {
        close(false);
        return;
    }
    // The writing is spread over the range from the last value sent up to 99; 100 waits until
    // close has succeeded.
    const int from = sent;
    // Example: from 88, with 100 of 200 done, the value is 88 + 11 * 100 / 200 = 93. The product
    // is formed in 64 bits so that large counts do not overflow, and qMax avoids a division by
    // zero. The callback holds sent by reference, so it must not be called once this method has
    // returned.
    setSaveProgress([this, from, &sent](int done, int total) {
        const int value = from + int(qint64(99 - from) * done / qMax(1, total));
        // Many calls give the same whole number; only a rise is sent, so the display neither
        // repeats nor steps back.
        if (value > sent) {
            sent = value;
            emit progressPrompt(value);
        }
    });
    // A report that could not be written is a failure; an existing file of that name stays as it was.
    if (!close(true)) {
        // close also fails when the cancel check stopped it. That case ends here, without the
        // error text that belongs to a real write failure.
        if (stopWhenCancelled())
            return;
        setLastError(tr("无法保存报告 %1").arg(QDir::toNativeSeparators(m_strExportFileName)));
        emit progressPrompt(0);
        return;
    }
    emit progressPrompt(100);
    emit progressPrompt(1);
}

// Puts the page images into the document and returns false as soon as a cancel is seen; the caller
// then drops the document. The list must not be empty. In output mode 1 the pictures stand in the
// text and the analysis pages in tables; in the other modes each picture gets a table on a page of
// its own.
bool WordOperation::placePictures(int &sent)
{
    const int n = m_strListImageFile.size();
    // The pictures share the ten steps from 75 to 85 in whole numbers: 3 files give 78, 81 and 84.
    // With more than 10 files the step is 0 and the value stays at 75.
    const int step = 10 / n;
    int k = 0;
    auto placed = [&]() {
        sent = 75 + ++k * step;
        emit progressPrompt(sent);
    };
    if (SystemConfig::getRecImageOutputMode() != 1) {
        for (const QString &file : qAsConst(m_strListImageFile)) {
            if (stopWhenCancelled())
                return false;
            // The result is not used: a file that is missing is left out of the document but still
            // counts as a step.
            insertImageTableNewPage(file);
            placed();
        }
        qDebug("strImageList.size(), m_strListImageFile.size() ... %d, %d", n, n);
        return true;
    }
    // The file names decide which pages are analysis pages. Both lists keep the order of the
    // export, but the analysis pages move behind all the others.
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
        if (stopWhenCancelled())
            return false;
        insertInlineImage(file);
        placed();
    }
    qDebug("strImageList.size(), m_strListImageFile.size() ... %d, %d", int(inline_.size()), n);
    for (int i = 0; i < analysis.size(); ++i) {
        // The first analysis page follows the inline pictures without a page break of its own;
        // each later one starts a new page.
        if (i == 0)
            insertImageTable(analysis.at(i));
        else
            insertImageTableNewPage(analysis.at(i));
        placed();
    }
    return true;
}

void WordOperation::setupWordPage()
{
    setPageOrientation(0);
    setWordPageView(3);
    setPageMargins(1, m_nWordLeftMargin, m_nWordTopMargin, m_nWordRightMargin, m_nWordBottomMargin);
    // m_nTableIndex is the number of the next table, counted from 1. A value above 1 therefore
    // tells that a table is already there. Whoever adds a table must raise it by one after filling
    // it, or later cell texts go to the wrong table.
    m_nTableIndex = 1;
}

// Fills two lists of equal length, one entry for each row of the header table; both are empty
// without a file header.
void WordOperation::reportParameters(QStringList &names, QStringList &values) const
{
    names.clear();
    values.clear();
    if (!m_pFileHeader)
        return;
    const FileHeaderExt &ext = m_pFileHeader->headerExt;
    for (int i = 0; i < FileHeaderExt::kParamCount; ++i) {
        // A row is dropped only when both its name and its value are empty; with one of them set
        // it stays, with the other cell blank.
        if (ext.customParamName[i][0] == 0 && ext.customParamValue[i][0] == 0)
            continue;
        names << LYNXheader::fieldText(ext.customParamName[i], FileHeaderExt::kTextSize);
        values << LYNXheader::fieldText(ext.customParamValue[i], FileHeaderExt::kTextSize);
    }
}

// Writes the title and the table of parameters. Parameters without a title get a standard heading,
// and with neither of them nothing is written.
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
    // Bold is switched off before the paragraph ends so that the text typed next does not take it
    // over.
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
        // Without a table m_nTableIndex stays at 1, so the next insertion would add no page break;
        // it is made here instead.
        moveToEnd();
        insertPageBreak();
    }
}

// Adds a framed table as wide as the space between the Word margins. It does not raise
// m_nTableIndex: the caller still needs that number to fill the cells. The first argument is not
// used.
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
    setTablePreferredWidth(table, pictureTableWidth(m_nWordLeftMargin, m_nWordRightMargin));
    return true;
}

bool WordOperation::insertImageTableNewPage(const QString &file)
{
    // Checked before the page break, so that a missing file does not leave an empty page behind.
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

// The same as insertImageTableNewPage but without the page break.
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

// Adds no table, so m_nTableIndex stays unchanged.
bool WordOperation::insertInlineImage(const QString &file)
{
    qDebug("插入内嵌图片 ... %s", qUtf8Printable(file));
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    insertPicture(file);
    return true;
}

// Inserts no picture itself: it only starts a new page when a table comes before. The pictures
// follow through insertInlineImage.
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
    // The frame shared by the appendix tables: a break, the bold title, then fill, which builds
    // the table under the current m_nTableIndex. Only the first appendix table asks for a new
    // page; the others follow after a line break.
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
    // The fill functions fail only when no table could be added, so leaving the index alone keeps
    // it in step with the document.
    if (!fill())
        return false;
    ++m_nTableIndex;
    return true;
}

// Adds an empty table with its style, widths and row heights set, and returns its number, or 0 on
// failure. The widths are tenths of the usable width and should add up to 10.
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
    // The page size is in millimetres. On a page 210 mm wide with margins of 25 mm, 160 mm remain,
    // and a column of 1.5 tenths is 24 mm wide.
    const float W = millimetersToPoints(float(pageW) - float(leftMarginMm) - float(rightMarginMm));
    setTablePreferredWidth(table, W);
    const float tenth = W / 10;
    // Stops at the shorter of the two counts; a column without a given width keeps the one it has.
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

// Joins the first column below the heading into one cell and writes the hole number there once.
// The count includes the heading row: 5 marks give 6 rows, and rows 2 to 6 are merged. Without a
// data row nothing is merged.
bool WordOperation::mergeHoleColumn(int rows)
{
    if (rows < 2)
        return false;
    mergeCells(m_nTableIndex, 2, 1, rows, 1);
    setCellText(m_nTableIndex, 2, 1, holeNumberText());
    return true;
}

QString WordOperation::depthRangeText(double start, double stop, int decimals)
{
    // Anything outside 0 to 2 is written with three decimals, so -1 and 5 both give 3. decimalText
    // keeps the same rule, so depths and elevations in a row match.
    if (decimals < 0 || decimals > 2)
        decimals = 3;
    return QStringLiteral("%1 ～ %2").arg(MiscUtils::depthText(start, decimals), MiscUtils::depthText(stop, decimals));
}

QString WordOperation::decimalText(double value, int decimals)
{
    if (decimals < 0 || decimals > 2)
        decimals = 3;
    return MiscUtils::depthText(value, decimals);
}

bool WordOperation::buildGapResultTable()
{
    return appendixTitleBlock(tr("附表1 结构面成果表"), true, [this]() { return fillGapResultTable(1); });
}

bool WordOperation::fillGapResultTable(int)
{
    // The values as the marks and the pages hold them: the table reads the digits the page labels read.
    QVector<QPair<double, double>> depths;
    QVector<double> elevations;
    QStringList texts;
    // Takes marks of every type, unlike the fracture tables. The three lists grow together, so one
    // index reads a whole row; the elevation belongs to the lower end of the mark.
    for (const auto &mark : reportRockDescList()) {
        depths << qMakePair(mark->start_depth, mark->stop_depth);
        elevations << elevationAt(mark->stop_depth);
        texts << markDescription(*mark);
    }
    const int n = depths.size();
    const int table = setupAppendixTable(n + 1, 5, {1.5, 1.5, 1, 5, 1}, m_nWordLeftMargin, m_nWordRightMargin);
    if (table < 1)
        return false;
    setCellText(m_nTableIndex, 1, 1, tr("孔号"));
    // With no marks the table is just its heading row, and there is nothing to merge.
    if (n > 0)
        mergeHoleColumn(n + 1);
    setCellText(m_nTableIndex, 1, 2, tr("孔深（m）"));
    setCellText(m_nTableIndex, 1, 3, tr("段底高程（m）"));
    setCellText(m_nTableIndex, 1, 4, tr("地质现象"));
    setCellText(m_nTableIndex, 1, 5, tr("备注"));
    const int d = SystemConfig::getRockDepthDecimalLen();
    for (int i = 0; i < n; ++i) {
        // Rows count from 1 and the first is the heading, so mark i goes to row i + 2. The remarks
        // column gets no text.
        setCellText(m_nTableIndex, i + 2, 2, depthRangeText(depths.at(i).first, depths.at(i).second, d));
        setCellText(m_nTableIndex, i + 2, 3, decimalText(elevations.at(i), d));
        setCellText(m_nTableIndex, i + 2, 4, texts.at(i));
    }
    return true;
}

// --- appendix tables 2 and 3: the fractures by dip-direction quadrant and by dip class ---

QVector<QVector3D> WordOperation::fractureTriples() const
{
    // An attitude mark without its angles (-100, as an import leaves a row without them) has no quadrant or
    // dip class: counted, it would print the marker among the smallest and largest angles.
    QList<QSharedPointer<RockDescInfo>> fractures;
    for (const auto &mark : reportRockDescList())
        if (mark->desc_type == 2 && MiscUtils::isDipDirection(mark->h_angle) && MiscUtils::isDip(mark->p_angle))
            fractures << mark;
    QVector<QVector3D> triples;
    MiscUtils::getRockDescAngleLengthList(fractures, triples);
    return triples;
}

// Sorts the triples by dip direction into NE, SE, SW and NW, the order in which
// fillGapDipDirStatTable names its rows.
QVector<QVector<QVector3D>> WordOperation::groupByQuadrant(const QVector<QVector3D> &triples, bool acute)
{
    QVector<QVector<QVector3D>> groups(4);
    // Taken by value because the acute form overwrites x in the copy; the caller's list keeps the
    // full angles.
    for (QVector3D t : triples) {
        const float x = t.x();
        int q = 3; // NW: 270 and above, negative values and NaN
        if (x >= 0 && x < 90)
            q = 0;
        else if (x >= 90 && x < 180)
            q = 1;
        else if (x >= 180 && x < 270)
            q = 2;
        if (acute) {
            // The angle inside the quadrant, from the north-south line.
            static const float sign[] = {1, -1, 1, -1};
            static const float offset[] = {0, 180, -180, 360};
            // The quadrant is chosen from the full angle first. Then 100 becomes 180 - 100 = 80,
            // 200 becomes 20, and 300 becomes 360 - 300 = 60.
            t.setX(offset[q] + sign[q] * x);
        }
        groups[q].append(t);
    }
    return groups;
}

QVector<QVector<QVector3D>> WordOperation::groupByDipClass(const QVector<QVector3D> &triples)
{
    QVector<QVector<QVector3D>> groups(3);
    for (const QVector3D &t : triples) {
        const float y = t.y();
        // Each limit belongs to the class above it: a dip of 30 is medium and one of 60 is steep.
        int c = 2; // steep: 60 and above, negative values and NaN
        if (y >= 0 && y < 30)
            c = 0;
        else if (y >= 30 && y < 60)
            c = 1;
        groups[c].append(t);
    }
    return groups;
}

// Finds the count and the smallest and largest direction, dip and width of a group. The width
// limits must start at 10000 and -10000, since groupStatTexts reads exactly these values as no
// width found.
WordOperation::GroupStats WordOperation::groupStats(const QVector<QVector3D> &group)
{
    GroupStats s;
    s.count = group.size();
    for (const QVector3D &t : group) {
        const double x = t.x(), y = t.y(), z = t.z();
        if (s.minX > x)
            s.minX = x;
        if (x > s.maxX)
            s.maxX = x;
        if (s.minY > y)
            s.minY = y;
        if (y > s.maxY)
            s.maxY = y;
        // -100 stands for a missing width. Such a fracture still counts and its angles are used,
        // but it must not become the smallest width.
        if (z != -100) {
            if (s.minZ > z)
                s.minZ = z;
            if (z > s.maxZ)
                s.maxZ = z;
        }
    }
    // An empty group has no angles; -100 makes groupStatTexts print the word for none instead of
    // the starting limits.
    if (group.isEmpty())
        s.minX = s.maxX = s.minY = s.maxY = -100;
    return s;
}

// The six texts come in the order of the last six headings of fillGroupStatTable; the two must be
// changed together. Comparing with == is sound here because the markers are assigned directly and
// never calculated.
QStringList WordOperation::groupStatTexts(const GroupStats &s, int angleDecimals)
{
    auto angle = [angleDecimals](double v) { return v == -100 ? tr("无") : QString::number(v, 'f', angleDecimals); };
    return {angle(s.minX),
            angle(s.maxX),
            angle(s.minY),
            angle(s.maxY),
            s.minZ == 10000 ? tr("无") : QString::number(s.minZ, 'f', 1),
            s.maxZ == -10000 ? tr("无") : QString::number(s.maxZ, 'f', 1)};
}

// Shared by appendix tables 2 and 3. The rows are made from the names and filled from the groups,
// so both lists need the same length and order.
bool WordOperation::fillGroupStatTable(const QString &secondHeader, const QStringList &groupNames,
                                       const QVector<QVector<QVector3D>> &groups)
{
    const int rows = groupNames.size() + 1;
    // Nine equal columns, which together make the ten tenths that setupAppendixTable divides.
    QVector<double> ninths(9, 10.0 / 9);
    if (setupAppendixTable(rows, 9, ninths, m_nWordLeftMargin, m_nWordRightMargin) < 1)
        return false;
    setCellText(m_nTableIndex, 1, 1, tr("孔号"));
    mergeHoleColumn(rows);
    setCellText(m_nTableIndex, 1, 2, secondHeader);
    for (int g = 0; g < groupNames.size(); ++g)
        setCellText(m_nTableIndex, g + 2, 2, groupNames.at(g));
    setCellText(m_nTableIndex, 1, 3, tr("裂隙条数"));
    for (int g = 0; g < groups.size(); ++g)
        setCellText(m_nTableIndex, g + 2, 3, QString::number(groups.at(g).size()));
    const QStringList headers{tr("倾向最小(°)"), tr("倾向最大(°)"),  tr("倾角最小(°)"),
                              tr("倾角最大(°)"), tr("缝宽最小(mm)"), tr("缝宽最大(mm)")};
    for (int c = 0; c < headers.size(); ++c)
        setCellText(m_nTableIndex, 1, c + 4, headers.at(c));
    // Angles as every other output writes them when it is made: with the angle decimals set now.
    const int angleDecimals = AttitudeNotation::angleDecimals(SystemConfig::getRockAngleDecimalLen());
    for (int g = 0; g < groups.size(); ++g) {
        const QStringList texts = groupStatTexts(groupStats(groups.at(g)), angleDecimals);
        for (int c = 0; c < texts.size(); ++c)
            setCellText(m_nTableIndex, g + 2, c + 4, texts.at(c));
    }
    return true;
}

bool WordOperation::buildGapDipDirStatTable()
{
    return appendixTitleBlock(tr("附表2 裂隙优势倾向统计表"), false, [this]() { return fillGapDipDirStatTable(1); });
}

bool WordOperation::fillGapDipDirStatTable(int)
{
    const bool acute = SystemConfig::getCZAngleDescFormat() == 1;
    const auto groups = groupByQuadrant(fractureTriples(), acute);
    const QString header = SystemConfig::getCZAngleDescFormat() == 1 ? tr("象限（锐角）") : tr("象限（全角）");
    return fillGroupStatTable(
        header, {QStringLiteral("NE"), QStringLiteral("SE"), QStringLiteral("SW"), QStringLiteral("NW")}, groups);
}

bool WordOperation::buildGapDipStatTable()
{
    return appendixTitleBlock(tr("附表3 裂隙优势倾角统计表"), false, [this]() { return fillGapDipStatTable(1); });
}

bool WordOperation::fillGapDipStatTable(int)
{
    // The width comes from the Word margins as in tables 1 and 2: the report page margins would make the table
    // 206 mm wide on A4 and cut its last column off beyond the sheet.
    return fillGroupStatTable(tr("倾角类型"),
                              {tr("缓倾角\n(0 ~ 30)"), tr("中等倾角\n(30 ~ 60)"), tr("陡倾角\n(60 ~ 90)")},
                              groupByDipClass(fractureTriples()));
}

// --- appendix table 4: the numbers behind the dip-direction rose ---

QVector<WordOperation::RoseRow> WordOperation::roseRows(const QList<QSharedPointer<RockDescInfo>> &marks)
{
    QVector<double> dipDirections;
    for (const auto &m : marks)
        if (m->desc_type == 2)
            dipDirections << m->h_angle;
    // The rose's own binning, so that the table always lists what the rose shows.
    const RoseBinning::Result bins = RoseBinning::binDipDirections(dipDirections);
    QVector<RoseRow> rows;
    // Sectors without a fracture are left out, so a row keeps its sector number: its place in the
    // list no longer tells the angle. means.value gives 0 where the list of means is shorter.
    for (int s = 0; s < bins.counts.size(); ++s)
        if (bins.counts.at(s) > 0)
            rows.append({s, bins.counts.at(s), bins.means.value(s)});
    return rows;
}

bool WordOperation::buildRoseStatTable()
{
    return appendixTitleBlock(tr("附表4 玫瑰图数据统计表"), false, [this]() { return fillRoseStatTable(1); });
}

bool WordOperation::fillRoseStatTable(int)
{
    const QVector<RoseRow> rows = roseRows(reportRockDescList());
    const int n = rows.size();
    if (setupAppendixTable(n + 1, 4, {2.5, 2.5, 2.5, 2.5}, m_nWordLeftMargin, m_nWordRightMargin) < 1)
        return false;
    setCellText(m_nTableIndex, 1, 1, tr("孔号"));
    // As table 1: the hole number only over data rows; the headers are written either way.
    if (n > 0)
        mergeHoleColumn(n + 1);
    setCellText(m_nTableIndex, 1, 2, tr("角度区间"));
    setCellText(m_nTableIndex, 1, 3, tr("个数"));
    setCellText(m_nTableIndex, 1, 4, tr("平均值"));
    for (int i = 0; i < n; ++i) {
        const RoseRow &r = rows.at(i);
        // A sector covers ten degrees, so sector 4 is printed as 40 ~ 50.
        setCellText(m_nTableIndex, i + 2, 2, QStringLiteral("%1 ~ %2").arg(10 * r.sector).arg(10 * (r.sector + 1)));
        setCellText(m_nTableIndex, i + 2, 3, QString::number(r.count));
        setCellText(m_nTableIndex, i + 2, 4, QString::number(r.mean, 'f', 2));
    }
    return true;
}
