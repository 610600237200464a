/*
 * Unpacks a spreadsheet's zip package and turns its XML parts into sheets of cells, formats,
 * merges and sizes. read() and readFirstSheet() both go through readWorkbook(), which follows the
 * package's relationships to the parts. It loads the shared strings and the formats before any
 * sheet, because cells refer to both by index. One Package object counts the unpacked bytes and
 * one cell budget runs through the sheets, so the limits hold for the whole read. The first
 * failure ends the read with a reason, and the caller's object is assigned only after success.
 */
#include "print/workbookreader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <QtDebug>

#include <cmath>

#include <unzip.h>

#include "print/workbookmodel.h"
#include "print/workbooksheet.h"
#include "print/workbookstyles.h"

namespace
{

// Relationship types are compared by their ending, because the transitional and the strict form of
// the format use different addresses in front of the same last word.
const QLatin1String kOfficeDocumentType("/officeDocument");
const QLatin1String kWorksheetType("/worksheet");
const QLatin1String kSharedStringsType("/sharedStrings");
const QLatin1String kStylesType("/styles");
const QLatin1String kThemeType("/theme");

// Gives back false so that a caller can report and leave in one statement; error may be null.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// The package: parts unpacked by name, each only up to the caps.
class Package
{
public:
    // A file that cannot be opened as a zip leaves m_zip null. isOpen() has to be asked before
    // has() or part(), which use the handle without a check.
    Package(const QString &path, const WorkbookReader::Limits &limits) : m_limits(limits)
    {
        m_zip = unzOpen64(QFile::encodeName(path).constData());
    }
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // The object owns the zip handle; a copy would close it a second time.
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    bool has(const QString &name) const
    {
        // The search also moves the zip's current entry, which is why part() locates its own entry
        // again instead of relying on an earlier has().
        return unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK; // part names ignore case
    }

    // Unpacks one whole part into out. On failure out is empty, so no caller sees half a part, and
    // the part's bytes are not added to the running total.
    bool part(const QString &name, QByteArray *out, QString *error)
    {
        out->clear();
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return fail(error, QStringLiteral("the package has no part %1").arg(name));
        unz_file_info64 info = {};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, QStringLiteral("cannot read the entry of part %1").arg(name));
        // The smaller of the limit for one part and what is left for the package: with limits of
        // 100 and 150 bytes and 80 already unpacked, 70 remain. The comparison below raises a
        // negative cap to 0 first, since converted to the unsigned type it would become a huge
        // allowance.
        const qint64 cap = qMin(m_limits.maxPartBytes, m_limits.maxTotalBytes - m_total);
        // The declared size is only a hint (it can lie); the reading below counts what really comes.
        if (info.uncompressed_size > ZPOS64_T(qMax<qint64>(cap, 0)))
            return fail(error, QStringLiteral("part %1 is larger than the reader accepts").arg(name));
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return fail(error, QStringLiteral("cannot unpack part %1").arg(name));
        // The declared size has passed the cap by now, so a false one cannot ask for more memory
        // than the cap permits.
        out->reserve(int(info.uncompressed_size));
        char buffer[65536];
        bool ok = true;
        for (;;) {
            // A positive result is a number of bytes, 0 the end of the entry and a negative one an
            // error.
            const int n = unzReadCurrentFile(m_zip, buffer, sizeof buffer);
            if (n < 0) {
                ok = fail(error, QStringLiteral("part %1 is damaged").arg(name));
                break;
            }
            if (n == 0)
                break;
            // Tested before the append, so out does not grow past the cap even by one buffer. The
            // sum is formed in 64 bits.
            if (out->size() + qint64(n) > cap) {
                ok = fail(error, QStringLiteral("part %1 is larger than the reader accepts").arg(name));
                break;
            }
            out->append(buffer, n);
        }
        // Closed after a failed read as well, so that the entry does not stay open. Its result
        // counts only when the reading went through; otherwise the earlier and more exact reason
        // stands.
        const int closed = unzCloseCurrentFile(m_zip); // reports a wrong checksum
        if (ok && closed != UNZ_OK)
            ok = fail(error, QStringLiteral("part %1 is damaged (checksum)").arg(name));
        if (!ok) {
            out->clear();
            return false;
        }
        m_total += out->size();
        return true;
    }

private:
    unzFile m_zip = nullptr;
    WorkbookReader::Limits m_limits;
    qint64 m_total = 0;
};

// Keeps the trailing slash, so a file name can be appended directly: "xl/workbook.xml" gives
// "xl/", and a part at the root gives an empty text.
QString folderOf(const QString &partName)
{
    const int slash = partName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : partName.left(slash + 1);
}

// A relationship target relative to its source part's folder (or absolute from the package root), as a
// part name without a leading slash; empty when it leaves the package.
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    // From "xl/workbook.xml" the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // while "/xl/styles.xml" is taken from the root and only loses its slash.
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folderOf(sourcePart) + target;
    QStringList parts;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // A step up with no folder left would leave the package. From "xl/workbook.xml",
            // "../a.xml" gives "a.xml", but "../../a.xml" arrives here at its second step and
            // gives an empty name.
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
            continue;
        }
        parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

// The relationships of a part lie beside it in a folder "_rels": those of "xl/workbook.xml" are in
// "xl/_rels/workbook.xml.rels".
QString relationshipsPartOf(const QString &partName)
{
    const int slash = partName.lastIndexOf(QLatin1Char('/'));
    return folderOf(partName) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

// One entry of a relationships part. The target is kept as written and has to go through
// resolveTarget(); an external one names something outside the package and is not looked up as a
// part.
struct Relationship {
    QString type;
    QString target;
    bool external = false;
};

bool xmlFailed(const QXmlStreamReader &xml, const QString &part, QString *error)
{
    return fail(error, QStringLiteral("%1 is not well-formed XML (line %2: %3)")
                           .arg(part)
                           .arg(xml.lineNumber())
                           .arg(xml.errorString()));
}

// Collects the relationships by their Id; a repeated Id replaces the earlier entry. A missing
// TargetMode counts as internal.
bool parseRelationships(const QByteArray &bytes, const QString &part, QHash<QString, Relationship> *out, QString *error)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = xml.attributes();
            Relationship r;
            r.type = a.value(QLatin1String("Type")).toString();
            r.target = a.value(QLatin1String("Target")).toString();
            r.external = a.value(QLatin1String("TargetMode")) == QLatin1String("External");
            out->insert(a.value(QLatin1String("Id")).toString(), r);
        }
    }
    // atEnd() is also true after an error, so leaving the loop does not yet mean that the XML was
    // read to its end.
    if (xml.hasError())
        return xmlFailed(xml, part, error);
    return true;
}

// The relationship id of a <sheet>: the attribute "id" in the relationships namespace, whichever prefix
// and namespace (transitional or strict) the file uses.
QString sheetRelationshipId(const QXmlStreamAttributes &attributes)
{
    // The namespace is required because the relationship id is a prefixed attribute; the sheet's
    // own number, sheetId, has another name and is not mistaken for it.
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    // Falls back on the prefix as written when no namespace was reported. An empty result makes
    // readWorkbookStructure() refuse the sheet.
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.qualifiedName().endsWith(QLatin1String(":id")))
            return a.value().toString();
    }
    return QString();
}

// The text of an <si> or <is> item: every <t> of the item, runs included, phonetic runs (<rPh>) left
// out. The reader stands on the item's start element and ends on its end element.
QString readItemText(QXmlStreamReader &xml)
{
    QString text;
    // Counts the open elements, beginning with the item itself, so the loop stops on the item's
    // own end and not on that of a run inside it. An item with the runs "A" and "B" gives "AB".
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText() has already consumed the end of the t element, so the
                // increment above is taken back here. Without this the depth would not return to 0
                // at the item's end and the loop would swallow the items after it.
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == QLatin1String("rPh") && phonetic > 0)
                --phonetic;
            break;
        default:
            break;
        }
    }
    return text;
}

// A file stores a column's width with the cell padding included (in widths of the digit "0" of the default
// font, 7 pixels plus 5 of padding); the model, like the spreadsheet's own dialog and the writer library,
// counts characters without it.
double characterWidth(double fileWidth)
{
    // A file width of 9.140625 is 64 pixels, and (64 - 5) / 7 gives 8.43 characters. One character
    // with its padding takes 12 pixels; below that the width shrinks in proportion, so 1.0 in the
    // file is 7 pixels and 7 / 12 gives 0.58. Both formulas give 1 at 12 pixels.
    const double pixels = std::floor(fileWidth * 7.0 + 0.5);
    const double characters = pixels >= 12.0 ? (pixels - 5.0) / 7.0 : pixels / 12.0;
    return std::floor(characters * 100.0 + 0.5) / 100.0;
}

// Every piece of text inside the current element into buffer, which keeps its allocation from one call to
// the next. The reader stands on the element's start and ends on its end.
void readElementText(QXmlStreamReader &xml, QString &buffer)
{
    // resize(0) keeps the memory, which clear() would give up; parseSheet() comes here for the
    // value of nearly any filled cell.
    buffer.resize(0);
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            buffer.append(xml.text());
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

// Reads "A1:C5" or a single cell, which becomes a range of one. out is written only when the whole
// text is valid.
bool parseRange(const QStringRef &ref, WorkbookSheet::Range *out)
{
    const int colon = ref.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        int row = 0, column = 0;
        if (!WorkbookReader::parseCellReference(ref, &row, &column))
            return false;
        *out = WorkbookSheet::Range{row, column, row, column};
        return true;
    }
    // The corners may come in any order: "C5:A1" gives rows 1 to 5 and columns 1 to 3.
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!WorkbookReader::parseCellReference(ref.left(colon), &r1, &c1) ||
        !WorkbookReader::parseCellReference(ref.mid(colon + 1), &r2, &c2))
        return false;
    *out = WorkbookSheet::Range{qMin(r1, r2), qMin(c1, c2), qMax(r1, r2), qMax(c1, c2)};
    return true;
}

// Finds the workbook part and its sheets (name and part name, in the workbook's order).
struct SheetEntry {
    QString name;
    QString part;
};

struct PartNames {
    QString sharedStrings;
    QString styles;
    QString theme;
};

// Goes from the package's root relationships to the workbook part, then through that part's own
// relationships to the strings, styles, theme and sheets. The names of the first three stay empty
// when the workbook has no such relationship; a sheet without a part is an error.
bool readWorkbookStructure(Package &package, QVector<SheetEntry> *sheets, PartNames *parts, QString *error,
                           int maxSheets)
{
    QString workbookPart;
    QByteArray bytes;
    // A package without root relationships is still accepted, but one whose root relationships are
    // present and unreadable is refused.
    if (package.has(QStringLiteral("_rels/.rels"))) {
        if (!package.part(QStringLiteral("_rels/.rels"), &bytes, error))
            return false;
        QHash<QString, Relationship> rels;
        if (!parseRelationships(bytes, QStringLiteral("_rels/.rels"), &rels, error))
            return false;
        for (const Relationship &r : rels) {
            if (!r.external && r.type.endsWith(kOfficeDocumentType))
                workbookPart = resolveTarget(QString(), r.target);
        }
    }
    // The customary place, tried when the root relationships are absent, name no workbook or point
    // outside the package.
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    if (!package.part(workbookPart, &bytes, error))
        return false;

    QHash<QString, Relationship> rels;
    const QString relsPart = relationshipsPartOf(workbookPart);
    QByteArray relBytes;
    // These relationships are required: without them no sheet's id could be turned into a part
    // name.
    if (!package.part(relsPart, &relBytes, error) || !parseRelationships(relBytes, relsPart, &rels, error))
        return false;
    for (const Relationship &r : rels) {
        if (r.external)
            continue;
        if (r.type.endsWith(kSharedStringsType))
            parts->sharedStrings = resolveTarget(workbookPart, r.target);
        else if (r.type.endsWith(kStylesType))
            parts->styles = resolveTarget(workbookPart, r.target);
        else if (r.type.endsWith(kThemeType))
            parts->theme = resolveTarget(workbookPart, r.target);
    }

    // bytes still holds the workbook part, since its relationships were unpacked into a buffer of
    // their own. The sheets are taken in the order they stand here; the hash of relationships has
    // no order to rely on.
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("sheet"))
            continue;
        // Tested before the append, so a workbook with exactly maxSheets sheets is accepted.
        if (sheets->size() >= maxSheets)
            return fail(error, QStringLiteral("the workbook has more sheets than the reader accepts"));
        const QXmlStreamAttributes a = xml.attributes();
        const QString id = sheetRelationshipId(a);
        const auto it = rels.constFind(id);
        if (id.isEmpty() || it == rels.constEnd() || it->external)
            return fail(error, QStringLiteral("sheet \"%1\" has no part").arg(a.value(QLatin1String("name"))));
        SheetEntry entry;
        entry.name = a.value(QLatin1String("name")).toString();
        entry.part = resolveTarget(workbookPart, it->target);
        if (entry.part.isEmpty())
            return fail(error, QStringLiteral("sheet \"%1\" points outside the package").arg(entry.name));
        sheets->append(entry);
    }
    if (xml.hasError())
        return xmlFailed(xml, workbookPart, error);
    if (sheets->isEmpty())
        return fail(error, QStringLiteral("the workbook has no sheet"));
    return true;
}

// Does the work for both public readers. One of model and firstSheet has to be given: without
// firstSheet the model is used unchecked. On failure the target may be partly filled, which is why
// both callers pass a local object.
bool readWorkbook(const QString &path, WorkbookModel *model, WorkbookSheet *firstSheet, QString *error,
                  const WorkbookReader::Limits &limits)
{
    // Gives a missing file or a folder a reason of its own, before the zip library would fail on
    // it.
    if (!QFileInfo(path).isFile())
        return fail(error, QStringLiteral("no file %1").arg(path));
    Package package(path, limits);
    if (!package.isOpen())
        return fail(error, QStringLiteral("%1 is not a zip package").arg(path));
    QVector<SheetEntry> entries;
    PartNames parts;
    if (!readWorkbookStructure(package, &entries, &parts, error, limits.maxSheets))
        return false;
    QVector<QString> strings;
    // A workbook without shared strings is valid. The list then stays empty, and a cell that names
    // a shared string is refused in parseSheet().
    if (!parts.sharedStrings.isEmpty() && package.has(parts.sharedStrings)) {
        QByteArray bytes;
        if (!package.part(parts.sharedStrings, &bytes, error) ||
            !WorkbookReader::parseSharedStrings(bytes, &strings, error))
            return false;
    }
    // The cell formats, with the theme's colours where the styles name them; a workbook without a style
    // part has default formats only.
    QVector<WorkbookFormat> formats;
    if (!parts.styles.isEmpty() && package.has(parts.styles)) {
        // Stays empty when the workbook has no theme; the styles are then parsed with whatever
        // colours themeColors() gives for empty input.
        QByteArray theme;
        if (!parts.theme.isEmpty() && package.has(parts.theme) && !package.part(parts.theme, &theme, error))
            return false;
        QByteArray bytes;
        if (!package.part(parts.styles, &bytes, error) ||
            !WorkbookStyles::parse(bytes, WorkbookStyles::themeColors(theme), &formats, error, limits.maxFormats))
            return false;
    }
    // readWorkbookStructure() has made sure of at least one entry, so this only drops the others;
    // on an empty list it would add a nameless sheet.
    if (firstSheet)
        entries.resize(1);
    // Handed on by pointer, so the sheets draw on one common allowance and not on one each.
    qint64 budget = limits.maxCells;
    // A new model already holds "Sheet1"; left in place, it would come before the read sheets and
    // make a read sheet of that name be refused as a duplicate.
    if (model)
        model->clear();
    // Only one sheet's XML is held at a time, since bytes belongs to a single pass of the loop.
    for (const SheetEntry &entry : entries) {
        QByteArray bytes;
        if (!package.part(entry.part, &bytes, error))
            return false;
        WorkbookSheet sheet(entry.name);
        QString why;
        if (!WorkbookReader::parseSheet(bytes, strings, &sheet, &why, &budget, &formats))
            return fail(error, QStringLiteral("%1: %2").arg(entry.part, why));
        if (firstSheet) {
            *firstSheet = sheet;
        } else if (!model->appendSheet(sheet, &why)) {
            return fail(error, QStringLiteral("sheet \"%1\": %2").arg(entry.name, why));
        }
    }
    return true;
}

} // namespace

// Reads into a model of its own and assigns it at the end, so a failure leaves out as it was.
bool WorkbookReader::read(const QString &path, WorkbookModel *out, QString *error, const Limits &limits)
{
    WorkbookModel model;
    if (!readWorkbook(path, &model, nullptr, error, limits))
        return false;
    *out = model;
    return true;
}

// Unpacks and parses the first sheet only, though the limit on the number of sheets still applies
// to the whole workbook. As in read(), out changes only on success.
bool WorkbookReader::readFirstSheet(const QString &path, WorkbookSheet *out, QString *error, const Limits &limits)
{
    WorkbookSheet sheet;
    if (!readWorkbook(path, nullptr, &sheet, error, limits))
        return false;
    *out = sheet;
    return true;
}

// Reads a reference such as "B12" or "$B$12" into row 12 and column 2, both counted from 1. row
// and column are written only when the whole text is valid.
bool WorkbookReader::parseCellReference(const QStringRef &text, int *row, int *column)
{
    int i = 0;
    const int n = text.size();
    if (i < n && text.at(i) == QLatin1Char('$'))
        ++i;
    qint64 c = 0;
    int letters = 0;
    for (; i < n; ++i) {
        const ushort u = text.at(i).unicode();
        int v = 0;
        if (u >= 'A' && u <= 'Z')
            v = u - 'A' + 1;
        else if (u >= 'a' && u <= 'z')
            v = u - 'a' + 1;
        else
            break;
        if (++letters > 3)
            return false;
        // Letters are digits of base 26 without a zero: "Z" is 26, "AA" is 1 * 26 + 1 = 27 and
        // "XFD" is 24 * 676 + 6 * 26 + 4 = 16384.
        c = c * 26 + v;
    }
    if (i < n && text.at(i) == QLatin1Char('$'))
        ++i;
    qint64 r = 0;
    int digits = 0;
    for (; i < n; ++i) {
        const ushort u = text.at(i).unicode();
        // Anything but a digit after the letters refuses the text, so "A1:B2" or "A1 " is no cell
        // reference; ranges are split by parseRange() beforehand.
        if (u < '0' || u > '9' || ++digits > 7)
            return false;
        r = r * 10 + (u - '0');
    }
    if (letters == 0 || digits == 0 || c > WorkbookSheet::MaxColumns || r < 1 || r > WorkbookSheet::MaxRows)
        return false;
    *row = int(r);
    *column = int(c);
    return true;
}

// Appends the strings in file order, because a cell names its string by position. An empty item
// takes a place too; skipping it would shift every string after it.
bool WorkbookReader::parseSharedStrings(const QByteArray &bytes, QVector<QString> *out, QString *error)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            out->append(readItemText(xml));
    }
    if (xml.hasError())
        return xmlFailed(xml, QStringLiteral("the shared strings"), error);
    return true;
}

// Reads one sheet in a single pass. Cells and column widths are gathered aside and stored at the
// end, but formats, merges and row heights go into out at once, so after a failure out is partly
// filled and has to be discarded. A null cellBudget means no limit, and a null cellFormats gives
// each cell format 0.
bool WorkbookReader::parseSheet(const QByteArray &bytes, const QVector<QString> &strings, WorkbookSheet *out,
                                QString *error, qint64 *cellBudget, const QVector<WorkbookFormat> *cellFormats)
{
    // The style part's format numbers as indexes of the sheet's own table, each added when first used.
    QVector<int> sheetFormat(cellFormats ? cellFormats->size() : 0, -1);
    auto formatOf = [&](const QStringRef &s) {
        // A cell without a style index has the style part's first format.
        bool ok = s.isEmpty();
        const int xf = ok ? 0 : s.toInt(&ok);
        // A style index that is no number or lies beyond the table gives format 0 and does not
        // fail the sheet.
        if (!ok || xf < 0 || xf >= sheetFormat.size())
            return 0;
        // A reference into the table, so the index from addFormat() is remembered: the first cell
        // with style 5 adds the format, and later ones only look it up.
        int &index = sheetFormat[xf];
        if (index < 0)
            index = out->addFormat(cellFormats->at(xf));
        return index;
    };
    QXmlStreamReader xml(bytes);
    // The position reached so far, counted from 1, with 0 for before the first. Both outlive the
    // single cell because the file may leave out row numbers and references and imply them by
    // order.
    int row = 0;
    int column = 0;
    // Cells and rows are taken only inside sheetData; elements of the same name elsewhere in the
    // sheet are passed over.
    bool inSheetData = false;
    struct ColumnWidths {
        int first;
        int last;
        double width;
    };
    QVector<ColumnWidths> widths;
    std::vector<WorkbookSheet::Cell> cells;
    QString buffer; // reused: a number's text needs no allocation of its own
    const QLatin1String cTag("c"), rowTag("row"), vTag("v"), isTag("is"), rAttr("r"), tAttr("t"), sAttr("s");
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("sheetData"))
                inSheetData = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (inSheetData && name == cTag) {
            // A copy that has to stay alive through the whole cell: ref and type are views into
            // its text, and type is still compared after the reader has moved on to the cell's
            // children.
            const QXmlStreamAttributes a = xml.attributes();
            const QStringRef ref = a.value(rAttr);
            if (ref.isEmpty()) {
                // After B3 such a cell is C3. A written reference sets row and column both, so it
                // overrides the number of its row element and becomes the point from which the
                // next implied cell counts.
                ++column; // a cell without a reference follows the one before it
                if (row < 1)
                    row = 1;
            } else if (!parseCellReference(ref, &row, &column)) {
                return fail(error, QStringLiteral("cell reference \"%1\" is outside the sheet").arg(ref));
            }
            // Needed for implied positions, which can count past the last column; a written
            // reference has been checked already.
            if (!WorkbookSheet::isValidPosition(row, column))
                return fail(error, QStringLiteral("a cell lies outside the sheet"));
            // Decremented first, so a budget of 1 admits one cell and the second brings it to -1.
            if (cellBudget && --*cellBudget < 0)
                return fail(error, QStringLiteral("the workbook has more cells than the reader accepts"));
            const QStringRef type = a.value(tAttr);
            const int format = formatOf(a.value(sAttr));
            // A cell with a style but no content keeps this empty text and is stored all the same,
            // so its format is not lost.
            QVariant value = QString();
            bool haveValue = false;
            bool haveFormula = false;
            QString formula;
            // The cell's children: its value, an inline string or a formula (the formula is kept only where no value
            // was saved with it: the cell then shows its formula's text, never a blank a reader could take as
            // nothing).
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType t = xml.readNext();
                if (t == QXmlStreamReader::EndElement && xml.name() == cTag)
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == vTag) {
                    readElementText(xml, buffer);
                    const QString &text = buffer;
                    haveValue = true;
                    if (type == QLatin1String("s")) {
                        bool ok = false;
                        const int index = text.trimmed().toInt(&ok);
                        // Refuses the whole sheet, because an empty cell in place of an unknown
                        // string would look like a value.
                        if (!ok || index < 0 || index >= strings.size())
                            return fail(error, QStringLiteral("cell %1:%2 names shared string \"%3\", which does "
                                                              "not exist")
                                                   .arg(row)
                                                   .arg(column)
                                                   .arg(text.left(20)));
                        value = strings.at(index);
                    } else if (type == QLatin1String("b")) {
                        // "1" gives true; "0" and an empty text give false.
                        value = text.trimmed() != QLatin1String("0") && !text.trimmed().isEmpty();
                    } else if (type.isEmpty() || type == QLatin1String("n")) {
                        bool ok = false;
                        const double number = text.toDouble(&ok);
                        // A number the file cannot hold (nan, inf) or no number at all stays the text it is.
                        if (ok && std::isfinite(number))
                            value = number;
                        else
                            value = text;
                    } else {
                        value = text; // "str", "e" (an error such as #N/A), "d" (an ISO date)
                    }
                } else if (xml.name() == isTag) {
                    // A v element wins over an inline string in either order: a later one
                    // overwrites value, and an earlier one keeps the item from being read, so that
                    // its children are skipped by the last branch.
                    if (!haveValue)
                        value = readItemText(xml);
                    haveValue = true;
                } else if (xml.name() == QLatin1String("f")) {
                    // Only noted here, since the value may still follow. After the loop a formula
                    // A1+B1 with no value or an empty one becomes the text "=A1+B1".
                    readElementText(xml, formula);
                    haveFormula = true;
                } else {
                    // Passed over as a whole, so that nothing nested in an unknown child is taken
                    // for the cell's own value.
                    xml.skipCurrentElement();
                }
            }
            // openpyxl and others save an empty value with a formula they never calculated.
            if (haveFormula && (!haveValue || (value.type() == QVariant::String && value.toString().isEmpty())))
                value = QString(QLatin1Char('=') + formula);
            // Leaves the outer loop without storing the unfinished cell; the error itself is
            // reported after the loop.
            if (xml.hasError())
                break;
            cells.push_back(WorkbookSheet::Cell{WorkbookSheet::key(row, column), value, format});
        } else if (inSheetData && name == rowTag) {
            const QXmlStreamAttributes ra = xml.attributes();
            const QStringRef r = ra.value(rAttr);
            if (r.isEmpty()) {
                // A row without a number follows the one before it, so after row 4 it is row 5.
                ++row;
            } else {
                bool ok = false;
                row = r.toInt(&ok);
                if (!ok || row < 1 || row > WorkbookSheet::MaxRows)
                    return fail(error, QStringLiteral("row number \"%1\" is outside the sheet").arg(r.left(20)));
            }
            // Back to before column A, so that the first cell without a reference lands in column
            // 1 of the new row.
            column = 0;
            // A height the file sets on purpose; each one counts like a cell against the budget.
            const QStringRef custom = ra.value(QLatin1String("customHeight"));
            if (custom == QLatin1String("1") || custom == QLatin1String("true")) {
                bool okHeight = false;
                const double height = ra.value(QLatin1String("ht")).toDouble(&okHeight);
                if (okHeight && row >= 1) {
                    if (cellBudget && --*cellBudget < 0)
                        return fail(error, QStringLiteral("the workbook has more cells than the reader accepts"));
                    out->setRowHeight(row, height);
                }
            }
        } else if (name == QLatin1String("sheetData")) {
            inSheetData = true;
        } else if (name == QLatin1String("mergeCell")) {
            // An unreadable merge fails the sheet, whereas an unusable column setting further down
            // is merely ignored.
            WorkbookSheet::Range range;
            const QStringRef ref = xml.attributes().value(QLatin1String("ref"));
            if (!parseRange(ref, &range))
                return fail(error, QStringLiteral("merged range \"%1\" is outside the sheet").arg(ref.left(40)));
            out->addMerge(range); // a one-cell "merge" is nothing
        } else if (name == QLatin1String("col")) {
            const QXmlStreamAttributes a = xml.attributes();
            bool okMin = false, okMax = false, okWidth = false;
            const int first = a.value(QLatin1String("min")).toInt(&okMin);
            const int last = a.value(QLatin1String("max")).toInt(&okMax);
            const double width = a.value(QLatin1String("width")).toDouble(&okWidth);
            // A setting with a missing number, reversed columns or a width outside 0 to 1000 is
            // dropped, and its columns keep the width they have.
            if (okMin && okMax && okWidth && first >= 1 && first <= last && std::isfinite(width) && width >= 0 &&
                width <= 1000)
                widths.append(ColumnWidths{first, last, characterWidth(width)});
        }
    }
    // Checked before the cells are stored, as the loop ends in the same way for a complete sheet
    // and for broken XML.
    if (xml.hasError())
        return xmlFailed(xml, QStringLiteral("the sheet"), error);
    // Has to come before lastColumn() below, which would otherwise not know the cells just read.
    out->setCells(std::move(cells));
    // Widths come before the cells in the file. A setting that runs to the sheet's end (LibreOffice writes
    // one up to column 1025) is kept only over the columns in use, and the settings together fill a bounded
    // number of entries.
    int budget = 4 * WorkbookSheet::MaxColumns;
    const int used = out->lastColumn();
    for (const ColumnWidths &w : widths) {
        // A setting for columns 3 to 1025 on a sheet used up to column 5 ends at max(3, 5) = 5.
        // One that starts at column 8 of the same sheet ends at max(8, 5) = 8, so its first column
        // still gets the width.
        const int end = qMin(qMin(w.last, qMax(w.first, used)), WorkbookSheet::MaxColumns);
        for (int c = w.first; c <= end && budget > 0; ++c, --budget)
            out->setColumnWidth(c, w.width);
    }
    return true;
}
