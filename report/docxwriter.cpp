/*
 * Turns a DocxDocument into a .docx package: a zip holding the content types, the relationships,
 * the document XML and the picture files. write() first has bodyXml() produce the whole document
 * XML, where BodyWriter gives each picture a number and appends it to a shared list; that list
 * then drives which media parts are stored and which relationship each number points to. Workers
 * make pictures ready ahead of time while the calling thread alone writes the zip, strictly in
 * body order. Package wraps minizip over the stdio callbacks here, and it has to be closed before
 * the transient file is committed over the target.
 */
#include "report/docxwriter.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QSizeF>
#include <QStringList>
#include <QVector>
#include <QXmlStreamWriter>
#include <QtDebug>

#include <cstdio>
#include <ctime>
#include <memory>

#include <ioapi.h>
#include <zip.h>

#include "datafiles/transientfile.h"
#include "report/docxdocument.h"
#include "report/picturejobs.h"

namespace
{

// The prefixes w, r, wp, a and pic are spelled out in the element names below. bodyXml() binds
// them to these URIs once on the root element, so a new prefix has to be declared there too.
const char *const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char *const kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const kWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char *const kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char *const kPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// Drawing sizes are in EMU, 914400 to the inch, and an inch has 72 points: 914400 / 72 = 12700.
constexpr double kEmuPerPoint = 12700;

// Asked by writeFile() before each block, with the bytes written so far; returning false makes
// that write fail. It is one global without a lock, so it applies to all packages being written.
std::function<bool(qint64)> g_writeHook;

// Word measures lengths in twentieths of a point. The default side padding of 5.4 points becomes
// 108, and the A4 width of 595.28 points becomes 11906.
int twips(double points)
{
    return qRound(points * 20);
}

// XML 1.0 allows tab, line feed, carriage return and the characters from U+0020 on, except the surrogate
// halves (unless paired) and U+FFFE/U+FFFF.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        // A valid pair is copied whole, and ++i steps over its low half so that the next round
        // does not see it as a lone surrogate and drop it.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        // Left here are halves without a partner. Unallowed characters are dropped, not replaced,
        // so "A", U+0001, "B" comes out as "AB"; a single one left in would make the whole
        // document part malformed XML.
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        out += c;
    }
    return out;
}

// Gives the w:jc value. Justified text is called "both" in this format, and Left shares the
// default branch.
QString alignmentValue(DocxParagraph::Alignment a)
{
    switch (a) {
    case DocxParagraph::Center:
        return QStringLiteral("center");
    case DocxParagraph::Justify:
        return QStringLiteral("both");
    case DocxParagraph::Right:
        return QStringLiteral("right");
    default:
        return QStringLiteral("left");
    }
}

// A picture as the body shows it: its file and its shown size in points.
using PictureUse = QPair<QString, QSizeF>;

// Writes body blocks to the XML stream and records each picture it meets. It holds references to
// both the stream and the list, so they must outlive it. Child elements follow the order the
// schema prescribes; keep that order when adding properties, since word processors may reject a
// part that breaks it.
class BodyWriter
{
public:
    BodyWriter(QXmlStreamWriter &xml, QVector<PictureUse> &pictures) : m_xml(xml), m_pictures(pictures) {}

    // Writes one w:p with its properties first and then its runs. A paragraph without runs still
    // produces an element, so it shows as an empty line with its alignment. table() uses this for
    // cell contents as well.
    void paragraph(const DocxParagraph &p)
    {
        m_xml.writeStartElement("w:p");
        m_xml.writeStartElement("w:pPr");
        m_xml.writeEmptyElement("w:jc");
        m_xml.writeAttribute("w:val", alignmentValue(p.alignment));
        m_xml.writeEndElement();
        // The loop variable hides the method of the same name, hence the this-> in the call.
        for (const DocxRun &run : p.runs)
            this->run(run);
        m_xml.writeEndElement();
    }

    // Works out a width in points for each grid column, then writes table properties, grid and
    // rows. The column count comes from the first row, and a table without rows or cells writes
    // nothing. textWidth is used just when the table has no preferred width of its own.
    void table(const DocxTable &t, double textWidth)
    {
        const int cols = t.columnCount();
        if (cols == 0)
            return;
        const double width = t.preferredWidth > 0 ? t.preferredWidth : textWidth;
        QVector<double> grid(cols, 0);
        double fixed = 0;
        int open = 0;
        for (int c = 0; c < cols; ++c) {
            // columnWidths may be shorter than the row; the columns it does not reach count as 0,
            // that is, open.
            grid[c] = c < t.columnWidths.size() ? t.columnWidths.at(c) : 0;
            if (grid[c] > 0)
                fixed += grid[c];
            else
                ++open;
        }
        // Open columns share what the fixed ones leave. With a width of 400 and columns 100, 0, 0,
        // fixed is 100 and open is 2, so each open one gets 150. If the fixed columns already use
        // up the width, the open ones get 1 point instead of zero or a negative width.
        for (int c = 0; c < cols; ++c)
            if (grid[c] <= 0)
                grid[c] = open > 0 ? qMax(1.0, (width - fixed) / open) : 1.0;

        m_xml.writeStartElement("w:tbl");
        m_xml.writeStartElement("w:tblPr");
        m_xml.writeEmptyElement("w:tblW");
        m_xml.writeAttribute("w:w", QString::number(twips(width)));
        m_xml.writeAttribute("w:type", "dxa");
        m_xml.writeStartElement("w:tblBorders");
        // Any nonzero line style gives the same single line; w:sz counts eighths of a point, so 4
        // is half a point. "nil" switches the border off.
        for (const char *side : {"w:top", "w:left", "w:bottom", "w:right"}) {
            m_xml.writeEmptyElement(side);
            m_xml.writeAttribute("w:val", t.outsideLineStyle ? "single" : "nil");
            m_xml.writeAttribute("w:sz", "4");
            m_xml.writeAttribute("w:space", "0");
            m_xml.writeAttribute("w:color", "000000");
        }
        for (const char *side : {"w:insideH", "w:insideV"}) {
            m_xml.writeEmptyElement(side);
            m_xml.writeAttribute("w:val", t.insideLineStyle ? "single" : "nil");
            m_xml.writeAttribute("w:sz", "4");
            m_xml.writeAttribute("w:space", "0");
            m_xml.writeAttribute("w:color", "000000");
        }
        m_xml.writeEndElement();
        // With fixed layout the widths written here hold; otherwise the word processor could
        // resize columns to fit their content.
        m_xml.writeEmptyElement("w:tblLayout");
        m_xml.writeAttribute("w:type", "fixed");
        m_xml.writeStartElement("w:tblCellMar");
        const QPair<const char *, double> pads[] = {{"w:top", t.paddingTop},
                                                    {"w:left", t.paddingLeft},
                                                    {"w:bottom", t.paddingBottom},
                                                    {"w:right", t.paddingRight}};
        for (const auto &pad : pads) {
            m_xml.writeEmptyElement(pad.first);
            m_xml.writeAttribute("w:w", QString::number(twips(pad.second)));
            m_xml.writeAttribute("w:type", "dxa");
        }
        m_xml.writeEndElement(); // tblCellMar
        m_xml.writeEndElement(); // tblPr
        m_xml.writeStartElement("w:tblGrid");
        for (double w : grid) {
            m_xml.writeEmptyElement("w:gridCol");
            m_xml.writeAttribute("w:w", QString::number(twips(w)));
        }
        m_xml.writeEndElement();

        for (const DocxRow &row : t.rows) {
            m_xml.writeStartElement("w:tr");
            // An Auto row writes no w:trPr at all, and its height field is ignored.
            if (row.heightRule != DocxRow::Auto) {
                m_xml.writeStartElement("w:trPr");
                m_xml.writeEmptyElement("w:trHeight");
                m_xml.writeAttribute("w:val", QString::number(twips(row.height)));
                m_xml.writeAttribute("w:hRule", row.heightRule == DocxRow::Exact ? "exact" : "atLeast");
                m_xml.writeEndElement();
            }
            // The index c is also the grid column: cells covered by a horizontal merge stay in the
            // row's vector, so positions line up with grid.
            for (int c = 0; c < row.cells.size(); ++c) {
                const DocxCell &cell = row.cells.at(c);
                // A covered cell gets no w:tc, because the w:gridSpan of the cell to its left
                // already takes up its column. Writing both would give the row too many columns.
                if (cell.spanned)
                    continue;
                double cellWidth = cell.width;
                // A cell without its own width takes the sum of the columns it spans. In a grid of
                // 100, 150, 150 a cell at column 1 with gridSpan 2 gets 300 points, written as
                // 6000. The qMin stops a span that runs past the last column from reading outside
                // grid.
                if (cellWidth <= 0) {
                    cellWidth = 0;
                    for (int k = c; k < qMin(cols, c + cell.gridSpan); ++k)
                        cellWidth += grid.at(k);
                }
                m_xml.writeStartElement("w:tc");
                m_xml.writeStartElement("w:tcPr");
                m_xml.writeEmptyElement("w:tcW");
                m_xml.writeAttribute("w:w", QString::number(twips(cellWidth)));
                m_xml.writeAttribute("w:type", "dxa");
                if (cell.gridSpan > 1) {
                    m_xml.writeEmptyElement("w:gridSpan");
                    m_xml.writeAttribute("w:val", QString::number(cell.gridSpan));
                }
                // Unlike horizontal merges, vertical ones keep a w:tc in each row: the top cell
                // says "restart", and the ones below carry an empty w:vMerge, which means
                // continue.
                if (cell.vMerge == DocxCell::Restart) {
                    m_xml.writeEmptyElement("w:vMerge");
                    m_xml.writeAttribute("w:val", "restart");
                } else if (cell.vMerge == DocxCell::Continue) {
                    m_xml.writeEmptyElement("w:vMerge");
                }
                if (cell.verticalCenter) {
                    m_xml.writeEmptyElement("w:vAlign");
                    m_xml.writeAttribute("w:val", "center");
                }
                m_xml.writeEndElement(); // tcPr
                // The format requires a paragraph in each cell, so a cell without any gets an
                // empty one.
                if (cell.paragraphs.isEmpty())
                    m_xml.writeEmptyElement("w:p");
                for (const DocxParagraph &p : cell.paragraphs)
                    paragraph(p);
                m_xml.writeEndElement(); // tc
            }
            m_xml.writeEndElement(); // tr
        }
        m_xml.writeEndElement(); // tbl
    }

private:
    // Writes one w:r. Text and line breaks carry font properties; page breaks and pictures have
    // none. An empty font name or a size of 0 leaves the element out, so the document default
    // applies.
    void run(const DocxRun &r)
    {
        m_xml.writeStartElement("w:r");
        if (r.kind == DocxRun::Text || r.kind == DocxRun::LineBreak) {
            m_xml.writeStartElement("w:rPr");
            if (!r.fontName.isEmpty()) {
                m_xml.writeEmptyElement("w:rFonts");
                const QString name = xmlSafe(r.fontName);
                m_xml.writeAttribute("w:ascii", name);
                m_xml.writeAttribute("w:hAnsi", name);
                m_xml.writeAttribute("w:eastAsia", name);
            }
            if (r.bold)
                m_xml.writeEmptyElement("w:b");
            // Font sizes are in half points, so 12 points is written as 24; w:szCs is the same
            // size for complex scripts such as Arabic.
            if (r.fontSize > 0) {
                m_xml.writeEmptyElement("w:sz");
                m_xml.writeAttribute("w:val", QString::number(r.fontSize * 2));
                m_xml.writeEmptyElement("w:szCs");
                m_xml.writeAttribute("w:val", QString::number(r.fontSize * 2));
            }
            m_xml.writeEndElement();
        }
        switch (r.kind) {
        case DocxRun::Text:
            m_xml.writeStartElement("w:t");
            // Without this, blanks at the start and end of the text would be stripped on reading.
            m_xml.writeAttribute("xml:space", "preserve");
            m_xml.writeCharacters(xmlSafe(r.text));
            m_xml.writeEndElement();
            break;
        case DocxRun::LineBreak:
            m_xml.writeEmptyElement("w:br");
            break;
        case DocxRun::PageBreak:
            m_xml.writeEmptyElement("w:br");
            m_xml.writeAttribute("w:type", "page");
            break;
        case DocxRun::Picture:
            picture(r);
            break;
        }
        m_xml.writeEndElement();
    }

    // Adds the picture to the shared list and writes an inline drawing that refers to it as
    // rIdImageN, N being its position counted from 1. write() creates the relationships with the
    // same numbering, so the two must change together. Each occurrence gets a number of its own,
    // even when a picture repeats.
    void picture(const DocxRun &r)
    {
        m_pictures.append(qMakePair(r.text, r.pictureSize));
        const int n = m_pictures.size();
        // The size appears twice, in wp:extent for the room taken in the text and in a:ext for the
        // shape itself, and both use these values. A width of 72 points gives 914400.
        const QString cx = QString::number(qRound64(r.pictureSize.width() * kEmuPerPoint));
        const QString cy = QString::number(qRound64(r.pictureSize.height() * kEmuPerPoint));
        const QString name = QStringLiteral("image%1").arg(n);
        m_xml.writeStartElement("w:drawing");
        m_xml.writeStartElement("wp:inline");
        for (const char *d : {"distT", "distB", "distL", "distR"})
            m_xml.writeAttribute(d, "0");
        m_xml.writeEmptyElement("wp:extent");
        m_xml.writeAttribute("cx", cx);
        m_xml.writeAttribute("cy", cy);
        // Drawing ids should be unique within a document, which n provides because it grows with
        // each picture.
        m_xml.writeEmptyElement("wp:docPr");
        m_xml.writeAttribute("id", QString::number(n));
        m_xml.writeAttribute("name", name);
        m_xml.writeStartElement("a:graphic");
        m_xml.writeStartElement("a:graphicData");
        m_xml.writeAttribute("uri", kPic);
        m_xml.writeStartElement("pic:pic");
        m_xml.writeStartElement("pic:nvPicPr");
        m_xml.writeEmptyElement("pic:cNvPr");
        m_xml.writeAttribute("id", QString::number(n));
        m_xml.writeAttribute("name", name);
        m_xml.writeEmptyElement("pic:cNvPicPr");
        m_xml.writeEndElement();
        m_xml.writeStartElement("pic:blipFill");
        m_xml.writeEmptyElement("a:blip");
        m_xml.writeAttribute("r:embed", QStringLiteral("rIdImage%1").arg(n));
        m_xml.writeStartElement("a:stretch");
        m_xml.writeEmptyElement("a:fillRect");
        m_xml.writeEndElement();
        m_xml.writeEndElement(); // blipFill
        m_xml.writeStartElement("pic:spPr");
        m_xml.writeStartElement("a:xfrm");
        m_xml.writeEmptyElement("a:off");
        m_xml.writeAttribute("x", "0");
        m_xml.writeAttribute("y", "0");
        m_xml.writeEmptyElement("a:ext");
        m_xml.writeAttribute("cx", cx);
        m_xml.writeAttribute("cy", cy);
        m_xml.writeEndElement();
        m_xml.writeStartElement("a:prstGeom");
        m_xml.writeAttribute("prst", "rect");
        m_xml.writeEmptyElement("a:avLst");
        m_xml.writeEndElement();
        m_xml.writeEndElement(); // spPr
        m_xml.writeEndElement(); // pic
        m_xml.writeEndElement(); // graphicData
        m_xml.writeEndElement(); // graphic
        m_xml.writeEndElement(); // inline
        m_xml.writeEndElement(); // drawing
    }

    QXmlStreamWriter &m_xml;
    QVector<PictureUse> &m_pictures;
};

// Names the media part of a picture stored as it is. "jpg" and "jpeg" both become "jpeg", and any
// suffix other than these and "bmp" becomes "png", so the result is one of the three image
// extensions declared in the content types.
QString pictureExtension(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QStringLiteral("jpeg");
    if (suffix == QLatin1String("bmp"))
        return QStringLiteral("bmp");
    return QStringLiteral("png");
}

// --- file access for minizip, counting the bytes so that tests can make a write fail ---

struct CountingFile {
    FILE *file = nullptr;
    // Running total of bytes handed to fwrite, not the file size: minizip seeks back to fill in
    // entry headers, and those bytes count again.
    qint64 written = 0;
};

// A null result tells minizip that the open failed, and Package::isOpen() then reports false.
voidpf ZCALLBACK openFile(voidpf, const void *name, int mode)
{
    const char *how = (mode & ZLIB_FILEFUNC_MODE_CREATE) ? "wb" : "rb";
    FILE *f = std::fopen(static_cast<const char *>(name), how);
    if (!f)
        return nullptr;
    auto *cf = new CountingFile;
    cf->file = f;
    return cf;
}

uLong ZCALLBACK readFile(voidpf, voidpf stream, void *buf, uLong size)
{
    return uLong(std::fread(buf, 1, size, static_cast<CountingFile *>(stream)->file));
}

// Returning fewer bytes than asked is how minizip learns of a failed write, so a refusal by the
// hook looks the same as a full disk. The hook sees the total before this block.
uLong ZCALLBACK writeFile(voidpf, voidpf stream, const void *buf, uLong size)
{
    auto *cf = static_cast<CountingFile *>(stream);
    if (g_writeHook && !g_writeHook(cf->written))
        return 0;
    const size_t n = std::fwrite(buf, 1, size, cf->file);
    cf->written += qint64(n);
    return uLong(n);
}

// Telling and seeking go through the off_t calls, since long is too narrow for large offsets on
// some platforms.
ZPOS64_T ZCALLBACK tellFile(voidpf, voidpf stream)
{
    return ZPOS64_T(ftello(static_cast<CountingFile *>(stream)->file));
}

long ZCALLBACK seekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    int whence = SEEK_SET;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        whence = SEEK_CUR;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        whence = SEEK_END;
    return fseeko(static_cast<CountingFile *>(stream)->file, off_t(offset), whence) == 0 ? 0 : -1;
}

// Buffered bytes may reach the disk only now, so a full disk can first show up here. Both results
// count, and the handle is freed either way. The -1 travels through zipClose() to
// Package::close().
int ZCALLBACK closeFile(voidpf, voidpf stream)
{
    auto *cf = static_cast<CountingFile *>(stream);
    const int flushed = std::fflush(cf->file);
    const int closed = std::fclose(cf->file);
    delete cf;
    return (flushed == 0 && closed == 0) ? 0 : -1;
}

int ZCALLBACK errorFile(voidpf, voidpf stream)
{
    return std::ferror(static_cast<CountingFile *>(stream)->file);
}

// One zip archive being created. Entries are written one at a time: begin(), data() as often as
// needed, then end(). close() finishes the archive and must succeed for the file to be valid;
// after isOpen() returns false no other method may be used.
class Package
{
public:
    explicit Package(const QString &path)
    {
        // minizip copies this table when it opens the archive, so a local is enough.
        zlib_filefunc64_def functions = {};
        functions.zopen64_file = openFile;
        functions.zread_file = readFile;
        functions.zwrite_file = writeFile;
        functions.ztell64_file = tellFile;
        functions.zseek64_file = seekFile;
        functions.zclose_file = closeFile;
        functions.zerror_file = errorFile;
        m_zip = zipOpen2_64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE, nullptr, &functions);
    }
    // Reached with an open archive when write() gave up early. It releases the handle and the
    // stream; the result does not matter because the file is discarded.
    ~Package()
    {
        if (m_zip)
            zipClose(m_zip, nullptr);
    }
    bool isOpen() const { return m_zip != nullptr; }

    // Starts an entry stamped with the current local time. With deflate false the method is 0, so
    // the bytes are stored uncompressed. The final 1 requests zip64, which lets an entry exceed 4
    // GiB.
    bool begin(const QString &name, bool deflate)
    {
        zip_fileinfo info = {};
        const std::time_t now = std::time(nullptr);
        std::tm local = {};
        localtime_r(&now, &local);
        info.tmz_date.tm_sec = uInt(local.tm_sec);
        info.tmz_date.tm_min = uInt(local.tm_min);
        info.tmz_date.tm_hour = uInt(local.tm_hour);
        info.tmz_date.tm_mday = uInt(local.tm_mday);
        // minizip counts months from 0 as std::tm does, but expects the full year, so a tm_year of
        // 125 is passed as 2025.
        info.tmz_date.tm_mon = uInt(local.tm_mon);
        info.tmz_date.tm_year = uInt(local.tm_year + 1900);
        return zipOpenNewFileInZip64(m_zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0, 1) == ZIP_OK;
    }
    bool data(const char *bytes, qint64 size)
    {
        // minizip takes an unsigned length, while size is 64 bits wide, so the data goes in pieces
        // of at most 1 MiB: 2.5 MiB becomes 1, 1 and 0.5. A size of 0 writes nothing and succeeds.
        while (size > 0) {
            const unsigned chunk = unsigned(qMin<qint64>(size, 1 << 20));
            if (zipWriteInFileInZip(m_zip, bytes, chunk) != ZIP_OK)
                return false;
            bytes += chunk;
            size -= chunk;
        }
        return true;
    }
    bool end() { return zipCloseFileInZip(m_zip) == ZIP_OK; }
    // Writes a complete entry from memory. The chain stops at the first failure; an entry left
    // open that way is closed when the archive is.
    bool entry(const QString &name, const QByteArray &bytes, bool deflate)
    {
        return begin(name, deflate) && data(bytes.constData(), bytes.size()) && end();
    }
    // Streams a file into a stored entry without holding it in memory.
    bool fileEntry(const QString &name, const QString &path, QString *error)
    {
        // The picture is opened before begin(), so an unreadable one does not start an entry.
        // error is set for read failures only; when the zip itself fails it keeps the caller's
        // text, which in write() is "write failed".
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read picture %1").arg(path);
            return false;
        }
        if (!begin(name, false))
            return false;
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = file.read(buffer.data(), buffer.size());
            if (n < 0) {
                if (error)
                    *error = QStringLiteral("cannot read picture %1").arg(path);
                return false;
            }
            if (n == 0)
                break;
            if (!data(buffer.constData(), n))
                return false;
        }
        return end();
    }
    // Writes the central directory and closes the stream. zipClose() frees the handle even when it
    // fails, so m_zip is cleared either way to keep the destructor from closing it twice.
    bool close()
    {
        const bool ok = zipClose(m_zip, nullptr) == ZIP_OK;
        m_zip = nullptr;
        return ok;
    }

private:
    zipFile m_zip = nullptr;
};

} // namespace

// The hook stays in force for later writes until it is replaced; an empty function removes it.
void DocxWriter::setWriteHook(std::function<bool(qint64)> hook)
{
    g_writeHook = std::move(hook);
}

// Gives the document XML without writing a file. pictures may be null; otherwise it receives the
// path of each picture in body order, repeats included, so entry 0 belongs to rIdImage1.
QByteArray DocxWriter::documentXml(const DocxDocument &document, QStringList *pictures)
{
    QVector<PictureUse> uses;
    const QByteArray bytes = bodyXml(document, &uses);
    if (pictures) {
        pictures->clear();
        for (const PictureUse &use : qAsConst(uses))
            *pictures << use.first;
    }
    return bytes;
}

// pictures must not be null and should be empty on entry: entries are appended and the numbers in
// the XML come from the list's length.
QByteArray DocxWriter::bodyXml(const DocxDocument &document, QVector<QPair<QString, QSizeF>> *pictures)
{
    QVector<PictureUse> &names = *pictures;
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement("w:document");
    xml.writeNamespace(kW, "w");
    xml.writeNamespace(kR, "r");
    xml.writeNamespace(kWp, "wp");
    xml.writeNamespace(kA, "a");
    xml.writeNamespace(kPic, "pic");
    xml.writeStartElement("w:body");
    BodyWriter body(xml, names);
    const double textWidth = document.pageWidth - document.marginLeft - document.marginRight;
    for (const DocxBlock &block : document.body) {
        if (block.isTable)
            body.table(block.table, textWidth);
        else
            body.paragraph(block.paragraph);
    }
    // A body ends with a paragraph.
    if (document.body.isEmpty() || document.body.last().isTable)
        xml.writeEmptyElement("w:p");
    xml.writeStartElement("w:sectPr");
    xml.writeEmptyElement("w:pgSz");
    // pageWidth and pageHeight describe the upright page. Landscape needs the two swapped as well
    // as the orient attribute: A4 is then written as 16838 by 11906.
    const double w = document.landscape ? document.pageHeight : document.pageWidth;
    const double h = document.landscape ? document.pageWidth : document.pageHeight;
    xml.writeAttribute("w:w", QString::number(twips(w)));
    xml.writeAttribute("w:h", QString::number(twips(h)));
    if (document.landscape)
        xml.writeAttribute("w:orient", "landscape");
    xml.writeEmptyElement("w:pgMar");
    xml.writeAttribute("w:top", QString::number(twips(document.marginTop)));
    xml.writeAttribute("w:right", QString::number(twips(document.marginRight)));
    xml.writeAttribute("w:bottom", QString::number(twips(document.marginBottom)));
    xml.writeAttribute("w:left", QString::number(twips(document.marginLeft)));
    xml.writeAttribute("w:header", "851");
    xml.writeAttribute("w:footer", "992");
    xml.writeAttribute("w:gutter", "0");
    xml.writeEndElement(); // sectPr
    xml.writeEndElement(); // body
    xml.writeEndElement(); // document
    xml.writeEndDocument();
    return bytes;
}

// Builds the XML, fills the package in a transient file and commits it over the target as the last
// act. On failure or cancellation the transient file is dropped and the target stays untouched.
// Being cancelled also returns false, with "cancelled" as the error.
bool DocxWriter::write(const DocxDocument &document, const QString &fileName, QString *error,
                       const std::function<bool()> &cancelled, const Progress &progress,
                       const PreparedPictures &prepared, const std::function<bool()> &mayReplace)
{
    // Common exit for failures: passes the reason on if the caller wants it, logs it, and returns
    // false so that callers can return its result directly.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        qWarning("DocxWriter: 保存失败 ... %s: %s", qUtf8Printable(fileName), qUtf8Printable(why));
        return false;
    };
    const QFileInfo target(fileName);
    if (fileName.isEmpty())
        return fail(QStringLiteral("no file name"));
    // Folders are not created here, and the transient file needs this one to exist.
    if (!target.absoluteDir().exists())
        return fail(QStringLiteral("the folder does not exist"));

    // From here on the picture numbers in the XML are fixed. The list must keep its order, and
    // targets below must end up with exactly one name per entry.
    QVector<PictureUse> pictures;
    const QByteArray documentPart = bodyXml(document, &pictures);
    // The pictures take the time: one step each, and one for the rest of the package.
    const int steps = pictures.size() + 1;
    // With three pictures there are four steps: 1 to 3 follow the pictures, and 4 is reported
    // after the commit.
    auto advance = [&progress, steps](int done) {
        if (progress)
            progress(done, steps);
    };

    // A part's type is looked up by its extension, so each extension used for a media part has to
    // be listed here, including those that come with printed or prepared pictures.
    const QByteArray contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
        "<Default Extension=\"bmp\" ContentType=\"image/bmp\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    // A reader starts from this part: it leads to word/document.xml as the main document.
    const QByteArray packageRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";

    // Written to a file that has no name until it is complete, so a process killed mid-write leaves
    // neither a half report nor a hidden copy beside it.
    TransientFile out(target.absoluteFilePath());
    if (!out.open())
        return fail(QStringLiteral("cannot create a file in the folder: %1").arg(out.errorString()));
    bool ok = false;
    // Stays as the reason unless a cancellation or an unreadable picture puts in a more precise
    // one.
    QString why = QStringLiteral("write failed");
    {
        // The archive has its own stream on out's path. This inner block ends that stream, by
        // close() or by the destructor, before out is committed or cancelled.
        Package package(out.path());
        ok = package.isOpen() && package.entry(QStringLiteral("[Content_Types].xml"), contentTypes, true) &&
             package.entry(QStringLiteral("_rels/.rels"), packageRels, true) &&
             package.entry(QStringLiteral("word/document.xml"), documentPart, true);
        // Each picture once at the size it is shown; the same file at the same size is one part.
        QStringList targets;
        // Maps a picture's key to its media name relative to word/. For pictures A, B, A the
        // targets become image1, image2, image1, while the body still refers to rIdImage1 to
        // rIdImage3.
        QHash<QString, QString> written;
        // The distinct pictures in body order, each made ready on a worker a few ahead of the one written.
        struct Ready {
            QString path;
            QSizeF shown;
            bool printed = false;
            QByteArray bytes;
            QString extension;
            QString preparedFile; // the bytes made while the page was drawn
        };
        // Two uses share a part when the path text matches and the sizes agree to a hundredth of a
        // point: widths of 100.001 and 100.004 both give 10000, while 100.01 gives 10001.
        auto keyOf = [](const PictureUse &use) {
            return QStringLiteral("%1|%2|%3")
                .arg(use.first)
                .arg(qRound(use.second.width() * 100))
                .arg(qRound(use.second.height() * 100));
        };
        QVector<int> distinct(pictures.size(), -1); // body picture → its distinct picture, -1 for a repeat
        QVector<std::shared_ptr<Ready>> ready;
        {
            QHash<QString, int> seen;
            for (int i = 0; i < pictures.size(); ++i) {
                const PictureUse &use = pictures.at(i);
                const QString key = keyOf(use);
                if (seen.contains(key))
                    continue;
                seen.insert(key, ready.size());
                // For pictures A, B, A this leaves distinct as 0, 1, -1 and ready with two
                // entries.
                distinct[i] = ready.size();
                auto r = std::make_shared<Ready>();
                r->path = use.first;
                r->shown = use.second;
                // Prepared pictures are looked up by path alone, so the shown size still has to be
                // compared. The file length must also match the recorded one; a missing file has
                // length 0, and on a mismatch the picture is made here instead.
                const auto p = prepared.constFind(use.first);
                // Made for a size that prints to the same pixels: the same bytes as made here.
                if (p != prepared.constEnd() &&
                    printedPixels(p->pixels, p->shown) == printedPixels(p->pixels, use.second) &&
                    (p->asIs || QFileInfo(p->file).size() == p->size)) {
                    // For an as-is picture a nonempty preparedFile just keeps a job from being
                    // started. As printed stays false, the last branch below stores the original
                    // file under the extension taken from its path.
                    r->preparedFile = p->asIs ? use.first : p->file;
                    r->printed = !p->asIs;
                    r->extension = p->extension;
                }
                ready << r;
            }
        }
        PictureJobs jobs;
        int started = 0;
        // Stays -1 for pictures that need no job. If the first of three is prepared and the others
        // are not, it ends as -1, 0, 1.
        QVector<int> jobOf(ready.size(), -1); // the job that makes a distinct picture ready, in start order
        int jobCount = 0;
        for (int i = 0; ok && i < pictures.size(); ++i) {
            // Checked before each picture, so a cancellation takes effect once the current one is
            // written.
            if (cancelled && cancelled()) {
                why = QStringLiteral("cancelled");
                ok = false;
                break;
            }
            const PictureUse &use = pictures.at(i);
            const QString key = keyOf(use);
            const auto found = written.constFind(key);
            if (found != written.constEnd()) {
                targets << found.value();
                advance(i + 1);
                continue;
            }
            // Not -1 here: a repeat has found its key in written above and skipped the rest of the
            // round.
            const int k = distinct.at(i);
            // Tops up the queue in body order. Jobs for earlier pictures have all been taken by
            // now, so if the queue is full its oldest job is the one for k or a later picture;
            // picture k is thus never left waiting unstarted behind others.
            while (started < ready.size() && !jobs.isFull()) {
                const std::shared_ptr<Ready> r = ready.at(started++);
                if (!r->preparedFile.isEmpty())
                    continue;
                // started has already moved on, hence the - 1.
                jobOf[started - 1] = jobCount++;
                // The job holds its own shared_ptr, so its Ready stays alive even if this loop
                // ends early. A false result means there is no printed version, and the original
                // file is stored.
                jobs.start([r]() { r->printed = printedPictureOfFile(r->path, r->shown, &r->bytes, &r->extension); });
            }
            // Jobs are taken in start order, so job j is done with once taken() exceeds j: for job
            // 1, two must have been taken. The fields of r are read below without a lock, which
            // relies on the job having finished by then.
            while (jobOf.at(k) >= 0 && jobs.taken() <= jobOf.at(k))
                jobs.takeOldest();
            const std::shared_ptr<Ready> r = ready.at(k);
            // Numbers the media parts by distinct pictures, so it can lag behind the rIdImage
            // number once a picture repeats.
            const int n = written.size() + 1;
            QString name;
            // Three sources: a printed file made earlier, bytes printed by a worker, or the
            // original file. All are stored without compression, and the two read from disk
            // replace why if they cannot be read.
            if (!r->preparedFile.isEmpty() && r->printed) {
                name = QStringLiteral("media/image%1.%2").arg(n).arg(r->extension);
                ok = package.fileEntry(QStringLiteral("word/") + name, r->preparedFile, &why);
            } else if (r->printed) {
                name = QStringLiteral("media/image%1.%2").arg(n).arg(r->extension);
                ok = package.entry(QStringLiteral("word/") + name, r->bytes, false);
            } else {
                name = QStringLiteral("media/image%1.%2").arg(n).arg(pictureExtension(use.first));
                ok = package.fileEntry(QStringLiteral("word/") + name, use.first, &why);
            }
            r->bytes.clear(); // written: the memory goes back before the next picture
            written.insert(key, name);
            targets << name;
            if (ok)
                advance(i + 1);
        }
        // After success each job has been taken and nothing is waiting. After a failure or a
        // cancellation, jobs may remain whose results are no longer needed.
        jobs.skipWaiting();
        if (ok) {
            // Comes after the pictures because the names are known only then. Entry i becomes
            // rIdImage(i + 1), matching BodyWriter::picture(), and its target is relative to
            // word/. Without pictures the part is written with no entries.
            QByteArray rels;
            QXmlStreamWriter xml(&rels);
            xml.writeStartDocument(QStringLiteral("1.0"), true);
            xml.writeStartElement("Relationships");
            xml.writeDefaultNamespace("http://schemas.openxmlformats.org/package/2006/relationships");
            for (int i = 0; i < targets.size(); ++i) {
                xml.writeEmptyElement("Relationship");
                xml.writeAttribute("Id", QStringLiteral("rIdImage%1").arg(i + 1));
                xml.writeAttribute("Type", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
                xml.writeAttribute("Target", targets.at(i));
            }
            xml.writeEndElement();
            xml.writeEndDocument();
            ok = package.entry(QStringLiteral("word/_rels/document.xml.rels"), rels, true);
        }
        // The result counts: the central directory and the last buffered bytes go out here, so a
        // failure at this point still prevents the commit.
        if (ok)
            ok = package.close();
    }
    // Asked once the package is complete, directly before the target would be replaced, and not at
    // all after a failure. A refusal is reported as a cancellation.
    if (ok && mayReplace && !mayReplace()) {
        ok = false;
        why = QStringLiteral("cancelled");
    }
    if (!ok) {
        out.cancel();
        return fail(why);
    }
    // Replaces the target in one step.
    if (!out.commit())
        return fail(QStringLiteral("cannot replace the file: %1").arg(out.errorString()));
    // The last step is reported after the commit, so a full count means that the target has been
    // replaced.
    advance(steps);
    return true;
}
