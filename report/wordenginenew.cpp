/*
 * Builds a word-processing document in memory and hands it to DocxWriter on save. The document is
 * a list of blocks, each a paragraph or a table, and m_current is the index of the paragraph that
 * typed text, breaks and pictures go into. The work starts with setFileName() and createNewWord(),
 * and close() ends it. Tables, rows and columns are addressed by numbers from 1, and calls naming
 * one that does not exist change nothing. Lengths are kept in points, while page margins and page
 * size are passed in millimetres.
 */
#include "report/wordenginenew.h"

#include <QFileInfo>
#include <QImageReader>
#include <QtDebug>

#include "report/docxwriter.h"

WordEngineNew::WordEngineNew(QObject *parent) : QObject(parent) {}

WordEngineNew::~WordEngineNew()
{
    // Content not saved by now is dropped; nothing is written from here.
    close(false);
}

void WordEngineNew::setFileName(const QString &fileName)
{
    m_strFileName = fileName;
}

bool WordEngineNew::createNewWord(bool)
{
    // The file name must be set first, and again after each close(), which clears it. Font and
    // alignment go back to their defaults here, so they have to be set after this call.
    if (m_strFileName.isEmpty())
        return false;
    m_document = DocxDocument();
    m_current = 0;
    m_fontName.clear();
    m_fontSize = 0;
    m_fontBold = false;
    m_alignment = DocxParagraph::Left;
    m_bNewFile = true;
    m_bOpened = false;
    qDebug("createNewWord: 创建word文档成功!");
    return true;
}

bool WordEngineNew::openWord(const QString &path, bool)
{
    qWarning("createNewWord: 不支持打开已有文档 ... %s", qUtf8Printable(path));
    m_bOpened = false;
    return false;
}

bool WordEngineNew::save()
{
    // The document stays open afterwards and can be extended and saved again. The reason for a
    // failure is not fetched, so callers learn only true or false.
    if (!m_bNewFile || m_strFileName.isEmpty())
        return false;
    qDebug("保存新文件!");
    return DocxWriter::write(m_document, m_strFileName, nullptr, m_cancelCheck, m_saveProgress, m_prepared,
                             m_replaceCheck);
}

bool WordEngineNew::close(bool saveFirst)
{
    bool written = true;
    // Saving comes before the clearing, because save() needs the file name, the checks and the
    // prepared pictures. The document is dropped even when writing fails; the result is then
    // false. Without saveFirst the result is true.
    if (saveFirst)
        written = save();
    m_document = DocxDocument();
    m_current = 0;
    m_bNewFile = m_bOpened = false;
    m_strFileName.clear();
    m_cancelCheck = nullptr;
    m_replaceCheck = nullptr;
    m_saveProgress = nullptr;
    m_prepared.clear();
    return written;
}

// --- insertion point ---

DocxParagraph &WordEngineNew::currentParagraph()
{
    // An index outside the body, as in a new document without blocks, or one that points at a
    // table falls back to the last paragraph, which moveToEnd() creates if needed. The reference
    // returned holds only until a block is inserted into the body.
    if (m_current < 0 || m_current >= m_document.body.size() || m_document.body.at(m_current).isTable) {
        moveToEnd();
    }
    return m_document.body[m_current].paragraph;
}

// Stamps the font settings of this moment on the run, so a later setFontSize() or setFontBold()
// affects only what is typed after it.
DocxRun WordEngineNew::textRun(const QString &text) const
{
    DocxRun run;
    run.kind = DocxRun::Text;
    run.text = text;
    run.fontName = m_fontName;
    run.fontSize = m_fontSize;
    run.bold = m_fontBold;
    return run;
}

void WordEngineNew::typeParagraph()
{
    if (!m_bNewFile)
        return;
    DocxBlock block;
    // currentParagraph() may move m_current, so it has to be called before the index is used for
    // the insertion below.
    block.paragraph.alignment = currentParagraph().alignment;
    m_document.body.insert(m_current + 1, block);
    ++m_current;
}

void WordEngineNew::insertLineBreak()
{
    if (!m_bNewFile)
        return;
    DocxRun run = textRun(QString());
    run.kind = DocxRun::LineBreak;
    currentParagraph().runs.append(run);
}

// The break ends the current paragraph, and a new one with the same alignment takes what follows.
void WordEngineNew::insertPageBreak()
{
    if (!m_bNewFile)
        return;
    DocxRun run;
    run.kind = DocxRun::PageBreak;
    currentParagraph().runs.append(run);
    typeParagraph();
}

void WordEngineNew::insertText(const QString &text)
{
    if (!m_bNewFile || text.isEmpty())
        return;
    // Line feeds typed into the word processor start new lines of the paragraph.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Only runs are appended in the loop, never blocks, so this reference stays valid. "a\n\nb"
    // becomes the text a, two line breaks and the text b: an empty line adds its break but no text
    // run.
    DocxParagraph &p = currentParagraph();
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            DocxRun br = textRun(QString());
            br.kind = DocxRun::LineBreak;
            p.runs.append(br);
        }
        if (!lines.at(i).isEmpty())
            p.runs.append(textRun(lines.at(i)));
    }
}

void WordEngineNew::setFontSize(int points)
{
    m_fontSize = points;
}

void WordEngineNew::setFontBold(bool bold)
{
    m_fontBold = bold;
}

void WordEngineNew::setFontName(const QString &family)
{
    m_fontName = family;
}

// Takes 0 for centred, 1 for justified and 2 for right; other codes are ignored, 3 included, which
// setRowAlignment() reads as left. The choice is also remembered for the cells of later tables and
// for a paragraph that moveToEnd() adds.
void WordEngineNew::setParagraphAlignment(int code)
{
    DocxParagraph::Alignment a;
    switch (code) {
    case 0:
        a = DocxParagraph::Center;
        break;
    case 1:
        a = DocxParagraph::Justify;
        break;
    case 2:
        a = DocxParagraph::Right;
        break;
    default:
        return;
    }
    m_alignment = a;
    if (m_bNewFile)
        currentParagraph().alignment = a;
}

void WordEngineNew::moveToEnd()
{
    // The insertion point must be a paragraph, so one is added when the body is empty or ends with
    // a table.
    if (m_document.body.isEmpty() || m_document.body.last().isTable) {
        DocxBlock block;
        block.paragraph.alignment = m_alignment;
        m_document.body.append(block);
    }
    m_current = m_document.body.size() - 1;
}

void WordEngineNew::setPageOrientation(int code)
{
    // 1 is landscape, 0 portrait; other codes leave the orientation as it is.
    if (code == 0 || code == 1)
        m_document.landscape = code == 1;
}

void WordEngineNew::setWordPageView(int) {}

// --- tables ---

int WordEngineNew::addTableAtSelection(int rows, int cols)
{
    // Returns the number by which the other table methods find the new table, or 0 when none was
    // made.
    if (!m_bNewFile || rows < 1 || cols < 1)
        return 0;
    // A table stands before the current paragraph, which must be empty; a paragraph with text is ended first.
    if (!currentParagraph().isEmpty())
        typeParagraph();
    // One cell is set up with the current font and alignment and copied into every place of the
    // table. Later font changes do not reach it; setCellFontSize() and setCellFontBold() do.
    DocxCell cell;
    cell.paragraphs.first().alignment = m_alignment;
    cell.fontName = m_fontName;
    cell.fontSize = m_fontSize;
    cell.bold = m_fontBold;
    DocxRow row;
    row.cells = QVector<DocxCell>(cols, cell);
    DocxBlock block;
    block.isTable = true;
    block.table.rows = QVector<DocxRow>(rows, row);
    // A width of 0 means not set; cellWidth() gives such columns equal parts of what the others
    // leave.
    block.table.columnWidths = QVector<double>(cols, 0);
    // The table takes the place of the empty paragraph, which moves down by one, and m_current
    // follows it. With a body of one text paragraph, typeParagraph() has made index 1 current: the
    // table goes in at 1, m_current becomes 2 and the count below gives table number 1.
    m_document.body.insert(m_current, block);
    ++m_current;
    int number = 0;
    for (int i = 0; i < m_current; ++i)
        if (m_document.body.at(i).isTable)
            ++number;
    return number;
}

void WordEngineNew::addTable(int, int rows, int cols)
{
    addTableAtSelection(rows, cols);
}

int WordEngineNew::getTableCount() const
{
    int n = 0;
    for (const DocxBlock &b : m_document.body)
        if (b.isTable)
            ++n;
    return n;
}

// Tables are numbered from 1 in the order of the body, paragraphs not counted. A number below 1 or
// above getTableCount() gives nullptr.
const DocxTable *WordEngineNew::table(int number) const
{
    if (number < 1)
        return nullptr;
    int n = 0;
    for (const DocxBlock &b : m_document.body)
        if (b.isTable && ++n == number)
            return &b.table;
    return nullptr;
}

// The pointer is for immediate use: inserting a block into the body or replacing the document
// makes it invalid.
DocxTable *WordEngineNew::table(int number)
{
    // Non-const access detaches the implicitly shared vectors before anything is written through it.
    if (number < 1)
        return nullptr;
    int n = 0;
    for (DocxBlock &b : m_document.body)
        if (b.isTable && ++n == number)
            return &b.table;
    return nullptr;
}

// Cells covered by a merge keep their places in the row, so column numbers stay the same after
// mergeCells().
const DocxCell *WordEngineNew::cell(int tableNo, int row, int column) const
{
    const DocxTable *t = table(tableNo);
    if (!t || row < 1 || row > t->rows.size() || column < 1 || column > t->rows.at(row - 1).cells.size())
        return nullptr;
    return &t->rows.at(row - 1).cells.at(column - 1);
}

DocxCell *WordEngineNew::cell(int tableNo, int row, int column)
{
    DocxTable *t = table(tableNo);
    if (!t || row < 1 || row > t->rows.size() || column < 1 || column > t->rows.at(row - 1).cells.size())
        return nullptr;
    return &t->rows[row - 1].cells[column - 1];
}

void WordEngineNew::setTableStyle(int tableNo, const QString &style)
{
    if (DocxTable *t = table(tableNo)) {
        // This overwrites the line styles, so setTableBorders() has to come after it to have an
        // effect.
        t->style = style;
        // The grid style draws every cell border.
        t->insideLineStyle = t->outsideLineStyle = 1;
    }
}

void WordEngineNew::setTableBorders(int tableNo, int insideLineStyle, int outsideLineStyle)
{
    if (DocxTable *t = table(tableNo)) {
        t->insideLineStyle = insideLineStyle;
        t->outsideLineStyle = outsideLineStyle;
    }
}

void WordEngineNew::setTablePadding(int tableNo, double left, double right, double top, double bottom)
{
    if (DocxTable *t = table(tableNo)) {
        t->paddingLeft = left;
        t->paddingRight = right;
        t->paddingTop = top;
        t->paddingBottom = bottom;
    }
}

void WordEngineNew::setTableCellsVerticalCenter(int tableNo)
{
    if (DocxTable *t = table(tableNo))
        for (DocxRow &r : t->rows)
            for (DocxCell &c : r.cells)
                c.verticalCenter = true;
}

void WordEngineNew::setTablePreferredWidth(int tableNo, double points)
{
    if (DocxTable *t = table(tableNo))
        t->preferredWidth = points;
}

void WordEngineNew::setColumnPreferredWidth(int tableNo, int column, double points)
{
    DocxTable *t = table(tableNo);
    if (!t || column < 1 || column > t->columnWidths.size())
        return;
    // The width is kept for the column and also in each of its cells, where cellWidth() looks
    // first. A later setCellWidth() therefore changes a single cell without touching the column.
    t->columnWidths[column - 1] = points;
    for (DocxRow &r : t->rows)
        if (column <= r.cells.size())
            r.cells[column - 1].width = points;
}

void WordEngineNew::setColumnWidth(int tableNo, int column, int points)
{
    setColumnPreferredWidth(tableNo, column, points);
}

void WordEngineNew::setRowMinimumHeight(int tableNo, int row, float points)
{
    DocxTable *t = table(tableNo);
    if (!t || row < 1 || row > t->rows.size())
        return;
    // At least this height: the row still grows with its content, unlike the exact height set by
    // setRowHeight().
    t->rows[row - 1].heightRule = DocxRow::AtLeast;
    t->rows[row - 1].height = points;
}

// The row is found from a cell number that counts from 1 along the rows: in a table of 3 columns,
// cell 7 gives (7 - 1) / 3 = 2, the third row. The height is exact, so the row does not grow with
// its content.
void WordEngineNew::setRowHeight(int tableNo, int cellNumber, float points)
{
    DocxTable *t = table(tableNo);
    if (!t) {
        qDebug("setRowHeight: 获取表格失败!");
        return;
    }
    const int cols = t->columnCount();
    if (cols < 1 || cellNumber < 1 || (cellNumber - 1) / cols >= t->rows.size()) {
        qDebug("获取单元格失败!");
        return;
    }
    DocxRow &r = t->rows[(cellNumber - 1) / cols];
    r.heightRule = DocxRow::Exact;
    r.height = points;
}

void WordEngineNew::setCellText(int tableNo, int row, int column, const QString &text)
{
    DocxCell *c = cell(tableNo, row, column);
    // A cell covered by a merge takes no text; the text belongs in the top left cell of the merged
    // area.
    if (!c || c->spanned || c->vMerge == DocxCell::Continue)
        return;
    // The alignment of the first paragraph outlives the replacement, so setRowAlignment() may come
    // before or after the text.
    const DocxParagraph::Alignment a = c->paragraphs.isEmpty() ? m_alignment : c->paragraphs.first().alignment;
    DocxParagraph p;
    p.alignment = a;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        DocxRun run;
        run.fontName = c->fontName;
        run.fontSize = c->fontSize;
        run.bold = c->bold;
        // A line after the first puts in its break, and the same run is then turned into the text
        // run; append() has stored a copy by then.
        if (i > 0) {
            run.kind = DocxRun::LineBreak;
            p.runs.append(run);
        }
        if (!lines.at(i).isEmpty()) {
            run.kind = DocxRun::Text;
            run.text = lines.at(i);
            p.runs.append(run);
        }
    }
    // Everything the cell held goes, pictures included, so a picture meant to stand with the text
    // has to be inserted afterwards. An empty text leaves one paragraph without runs.
    c->paragraphs = {p};
}

// Line breaks and paragraph ends both come back as line feeds, and pictures add nothing. A cell
// with the paragraphs "A" and "B" gives "A\nB", just as one paragraph with a break between them
// does.
QString WordEngineNew::cellText(int tableNo, int row, int column) const
{
    const DocxCell *c = cell(tableNo, row, column);
    if (!c)
        return QString();
    QStringList paragraphs;
    for (const DocxParagraph &p : c->paragraphs) {
        QString text;
        for (const DocxRun &r : p.runs) {
            if (r.kind == DocxRun::Text)
                text += r.text;
            else if (r.kind == DocxRun::LineBreak)
                text += QLatin1Char('\n');
        }
        paragraphs << text;
    }
    return paragraphs.join(QLatin1Char('\n'));
}

void WordEngineNew::setCellWidth(int tableNo, int row, int column, int points)
{
    if (DocxCell *c = cell(tableNo, row, column))
        c->width = points;
}

void WordEngineNew::setCellFontSize(int tableNo, int row, int column, int points)
{
    DocxCell *c = cell(tableNo, row, column);
    if (!c)
        return;
    // Set on the cell for texts that setCellText() writes later, and on the runs already there for
    // the present text.
    c->fontSize = points;
    for (DocxParagraph &p : c->paragraphs)
        for (DocxRun &r : p.runs)
            r.fontSize = points;
}

void WordEngineNew::setCellFontBold(int tableNo, int row, int column, bool bold)
{
    DocxCell *c = cell(tableNo, row, column);
    if (!c)
        return;
    c->bold = bold;
    for (DocxParagraph &p : c->paragraphs)
        for (DocxRun &r : p.runs)
            r.bold = bold;
}

// The corners may be given in any order. Only these two are checked, so every row between them
// must have cells up to the right-hand column, as the rows made by addTableAtSelection() do.
void WordEngineNew::mergeCells(int tableNo, int row1, int column1, int row2, int column2)
{
    DocxTable *t = table(tableNo);
    if (!t || !cell(tableNo, row1, column1) || !cell(tableNo, row2, column2))
        return;
    const int r0 = qMin(row1, row2) - 1, r1 = qMax(row1, row2) - 1;
    const int c0 = qMin(column1, column2) - 1, c1 = qMax(column1, column2) - 1;
    DocxCell &origin = t->rows[r0].cells[c0];
    // As the word processor does, the texts of the merged cells end up in the origin, one paragraph each.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            // The origin keeps its own paragraphs; without this it would be appended to itself and
            // then emptied.
            if (r == r0 && c == c0)
                continue;
            DocxCell &other = t->rows[r].cells[c];
            for (const DocxParagraph &p : qAsConst(other.paragraphs))
                if (!p.isEmpty())
                    origin.paragraphs.append(p);
            // A covered cell keeps one empty paragraph, since a table cell in the file format must
            // contain one.
            other.paragraphs = {DocxParagraph()};
        }
    // Merging row 1, column 1 with row 2, column 3 gives the first cell of both rows a span of 3,
    // marks the upper one Restart and the lower one Continue, and flags columns 2 and 3 of both
    // rows as spanned. A merge within one row leaves vMerge alone.
    for (int r = r0; r <= r1; ++r) {
        DocxCell &first = t->rows[r].cells[c0];
        first.gridSpan = c1 - c0 + 1;
        if (r1 > r0)
            first.vMerge = r == r0 ? DocxCell::Restart : DocxCell::Continue;
        for (int c = c0 + 1; c <= c1; ++c)
            t->rows[r].cells[c].spanned = true;
    }
}

void WordEngineNew::setRowAlignment(int tableNo, int row, int code)
{
    DocxTable *t = table(tableNo);
    if (!t || row < 1 || row > t->rows.size())
        return;
    DocxParagraph::Alignment a;
    switch (code) {
    case 0:
        a = DocxParagraph::Center;
        break;
    case 1:
        a = DocxParagraph::Justify;
        break;
    case 2:
        a = DocxParagraph::Right;
        break;
    case 3:
        a = DocxParagraph::Left;
        break;
    default:
        return;
    }
    // Reaches the paragraphs present now; a paragraph appended to a cell later brings its own
    // alignment.
    for (DocxCell &c : t->rows[row - 1].cells)
        for (DocxParagraph &p : c.paragraphs)
            p.alignment = a;
}

// The new rows go in above the given row and take over its height, cell widths and fonts, but not
// its content. With row 2 and count 3, the former row 2 becomes row 5.
void WordEngineNew::insertTableRows(int tableNo, int row, int count)
{
    DocxTable *t = table(tableNo);
    if (!t || row < 1 || row > t->rows.size() || count < 1)
        return;
    // A copy rather than a reference, because the insertions below may move the rows in memory.
    DocxRow blank = t->rows.at(row - 1);
    for (DocxCell &c : blank.cells) {
        const DocxParagraph::Alignment a = c.paragraphs.isEmpty() ? m_alignment : c.paragraphs.first().alignment;
        c.paragraphs = {DocxParagraph()};
        c.paragraphs.first().alignment = a;
        if (c.vMerge == DocxCell::Restart)
            c.vMerge = DocxCell::Continue;
    }
    for (int i = 0; i < count; ++i)
        t->rows.insert(row - 1, blank);
}

// --- pictures ---

double WordEngineNew::textWidth() const
{
    return m_document.pageWidth - m_document.marginLeft - m_document.marginRight;
}

// The room a picture has in the cell, its left and right padding taken off. The cell's own width
// comes first, then the widths of the columns it spans. A cell that does not exist gives the text
// width of the page.
double WordEngineNew::cellWidth(int tableNo, int row, int column) const
{
    const DocxTable *t = table(tableNo);
    const DocxCell *c = cell(tableNo, row, column);
    if (!t || !c)
        return textWidth();
    double width = c->width;
    if (width <= 0) {
        const double tableWidth = t->preferredWidth > 0 ? t->preferredWidth : textWidth();
        double fixed = 0;
        int open = 0;
        for (double w : t->columnWidths) {
            if (w > 0)
                fixed += w;
            else
                ++open;
        }
        // With a table of 400 points and column widths 100, 0 and 0, each open column gets (400 -
        // 100) / 2 = 150. A cell without a width of its own that spans columns 2 and 3 is then 300
        // wide before padding.
        const double share = open > 0 ? (tableWidth - fixed) / open : tableWidth;
        width = 0;
        for (int k = column - 1; k < qMin(t->columnCount(), column - 1 + c->gridSpan); ++k) {
            const double w = k < t->columnWidths.size() ? t->columnWidths.at(k) : 0;
            width += w > 0 ? w : share;
        }
    }
    return width - t->paddingLeft - t->paddingRight;
}

QSizeF WordEngineNew::pictureSize(const QString &file, double width) const
{
    // A file whose size cannot be read gives an empty size, which makes the insert methods leave
    // the picture out.
    return shownSize(QImageReader(file).size(), width);
}

// Counts 96 pixels to the inch and shrinks to the width in proportion, but never enlarges. 1920 x
// 1080 pixels are 1440 x 810 points, and a width of 450 makes that 450 x 253.125. A width of 0 or
// less sets no limit.
QSizeF WordEngineNew::shownSize(const QSize &pixels, double width)
{
    if (!pixels.isValid())
        return QSizeF();
    // As pixelsToPoints: float arithmetic, so that a size computed ahead of the document is the same.
    QSizeF size(float(pixels.width()) * 72 / 96, float(pixels.height()) * 72 / 96);
    if (width > 0 && size.width() > width)
        size = QSizeF(width, size.height() * width / size.width());
    return size;
}

// Uses the margins passed in, not those of the document, and the page width as turned by the
// orientation. On a page 210 mm wide, margins of 20 and 10 mm leave 180 mm, about 510.2 points.
double WordEngineNew::pictureTableWidth(double leftMarginMm, double rightMarginMm) const
{
    double pageW = 0, pageH = 0;
    getPageSize(1, pageW, pageH);
    return millimetersToPoints(float(pageW - leftMarginMm - rightMarginMm));
}

void WordEngineNew::insertPicture(const QString &file)
{
    if (!m_bNewFile || !QFileInfo(file).isFile())
        return;
    const QSizeF size = pictureSize(file, textWidth());
    if (size.isEmpty())
        return;
    DocxRun run;
    run.kind = DocxRun::Picture;
    // The document holds the path, not the pixels. It has to be absolute, because the prepared
    // pictures given to DocxWriter are keyed by the absolute path.
    run.text = QFileInfo(file).absoluteFilePath();
    run.pictureSize = size;
    // Consecutive inline pictures share the paragraph, as typed one after another.
    currentParagraph().runs.append(run);
}

void WordEngineNew::insertCellPicture(int tableNo, int row, int column, const QString &file)
{
    DocxCell *c = cell(tableNo, row, column);
    if (!c || !QFileInfo(file).isFile())
        return;
    const QSizeF size = pictureSize(file, cellWidth(tableNo, row, column));
    if (size.isEmpty())
        return;
    DocxRun run;
    run.kind = DocxRun::Picture;
    run.text = QFileInfo(file).absoluteFilePath();
    run.pictureSize = size;
    if (c->paragraphs.isEmpty())
        c->paragraphs.append(DocxParagraph());
    // The picture goes behind whatever the last paragraph already holds, so several pictures
    // inserted in turn stand in that order.
    c->paragraphs.last().runs.append(run);
}

void WordEngineNew::addCellPicture(int tableNo, int row, int column, const QString &file)
{
    insertCellPicture(tableNo, row, column, file);
}

// --- page and units ---

float WordEngineNew::millimetersToPoints(float value) const
{
    // An inch is 25.4 mm or 72 points, so 25.4 mm give 72 points.
    return float(value * 72 / 25.4);
}

float WordEngineNew::pointsToMillimeters(float value) const
{
    return float(value * 25.4 / 72);
}

float WordEngineNew::inchesToPoints(float value) const
{
    return value * 72;
}

float WordEngineNew::pointsToInches(float value) const
{
    return value / 72;
}

float WordEngineNew::pixelsToPoints(float value) const
{
    return value * 72 / 96;
}

float WordEngineNew::pointsToPixels(float value) const
{
    return value * 96 / 72;
}

void WordEngineNew::setPageMargins(int section, double left, double top, double right, double bottom)
{
    // The document has a single section, number 1; for another number nothing is set, and the
    // getters below return zeros. Note the order of the arguments: left, top, right, bottom.
    if (section != 1)
        return;
    m_document.marginLeft = millimetersToPoints(float(left));
    m_document.marginTop = millimetersToPoints(float(top));
    m_document.marginRight = millimetersToPoints(float(right));
    m_document.marginBottom = millimetersToPoints(float(bottom));
}

void WordEngineNew::getPageMargins(int section, double &left, double &top, double &right, double &bottom) const
{
    left = top = right = bottom = 0;
    if (section != 1)
        return;
    // Converted back from points in float arithmetic, so a margin may differ from the one set in
    // its last digits; compare with a tolerance.
    left = pointsToMillimeters(float(m_document.marginLeft));
    top = pointsToMillimeters(float(m_document.marginTop));
    right = pointsToMillimeters(float(m_document.marginRight));
    bottom = pointsToMillimeters(float(m_document.marginBottom));
}

void WordEngineNew::getPageSize(int section, double &width, double &height) const
{
    width = height = 0;
    if (section != 1)
        return;
    // Orientation does not alter the stored page measures; width and height are exchanged here for
    // landscape.
    const double w = m_document.landscape ? m_document.pageHeight : m_document.pageWidth;
    const double h = m_document.landscape ? m_document.pageWidth : m_document.pageHeight;
    width = pointsToMillimeters(float(w));
    height = pointsToMillimeters(float(h));
}
