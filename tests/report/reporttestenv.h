#pragma once

// Shared set-up of the report tests: settings in a temporary data root, the page-font substitutions and a
// shared file record with a given hole diameter.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSharedPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fontsubstitutions.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "support/datafilefixture.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"

#include <cmath>
#include <functional>

class ReportTestEnv
{
public:
    // Fresh default settings; call from init() so that every test starts from the defaults.
    bool reset()
    {
        if (!m_dir.isValid())
            return false;
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
        QFile::remove(m_dir.filePath("param_config.xml"));
        SystemConfig::init(m_dir.filePath("param_config.xml"));
        FontSubstitutions::install();
        return true;
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Default settings in a data root of the caller's (a child process of a test keeps its own).
    static void useDataRoot(const QString &dir)
    {
        QDir().mkpath(dir);
        qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(dir));
        SystemConfig::init(dir + QStringLiteral("/param_config.xml"));
        FontSubstitutions::install();
    }

    // Settings for image pages from start to stop (m) in sections of sectionLen (m), one cell a page, the
    // fracture-analysis page as asked and neither the cylinder nor the joint-density pages.
    static void usePages(double start, double stop, double sectionLen, bool rockGapPage)
    {
        SystemConfig::setRecStartDepth(start);
        SystemConfig::setRecStopDepth(stop);
        SystemConfig::setRecSectionLen(sectionLen);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecCylinder3D(false);
        SystemConfig::setBlRecRockGapInfo(rockGapPage);
        SystemConfig::setBlRecFisher(false);
    }

    // A gamma log from start (m) over metres, a sample every step metres: gamma in a slow wave between 30 and 90,
    // the temperature rising by 0.1 degree a metre from 20.
    static QList<QSharedPointer<GrDataInfo>> gammaLog(double start, double metres, double step)
    {
        QList<QSharedPointer<GrDataInfo>> list;
        const int samples = int(metres / step + 0.5);
        for (int k = 0; k <= samples; ++k) {
            auto s = QSharedPointer<GrDataInfo>::create();
            s->data_idx = k;
            s->depth = start + k * step;
            s->gr_data = 60 + 30 * std::sin(k * step * 1000 / 700.0);
            s->temp_data = 20 + k * step * 0.1;
            list << s;
        }
        return list;
    }

    // A zero-filled record with the hole diameter (mm), no aperture segments and no turn.
    static QSharedPointer<FileHeader> header(int diameterMm)
    {
        QSharedPointer<FileHeader> h(new FileHeader());
        *h = FileHeader{};
        h->headerExt.nHoleDiameter = diameterMm;
        for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i) {
            h->headerExt.fSegDepth[i] = -100.0f;
            h->headerExt.fSegDiameter[i] = -100.0f;
        }
        return h;
    }

    // Reads a .docx with python3-docx and prints its page set-up and body as JSON: paragraphs (text, page and
    // line breaks, picture sizes in mm, East Asian fonts) and tables (cell texts, raw vMerge, spans, pictures).
    static const char *docxReader()
    {
        return R"PY(
import sys, json, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
s = d.sections[0]
out = {"page": [s.page_width.mm, s.page_height.mm],
       "margins": [s.left_margin.mm, s.top_margin.mm, s.right_margin.mm, s.bottom_margin.mm], "blocks": []}
def pictures(el):
    return [[int(e.get("cx")) / 36000.0, int(e.get("cy")) / 36000.0] for e in el.iter(qn("wp:extent"))]
def fonts(el):
    return sorted({f.get(qn("w:eastAsia")) for f in el.iter(qn("w:rFonts"))})
for child in d.element.body.iterchildren():
    if child.tag == qn("w:p"):
        brs = [b.get(qn("w:type")) for b in child.iter(qn("w:br"))]
        text = "".join(t.text or "" for t in child.iter(qn("w:t")))
        out["blocks"].append({"type": "p", "text": text, "pageBreak": "page" in brs,
                              "lineBreaks": brs.count(None), "pictures": pictures(child), "fonts": fonts(child)})
    elif child.tag == qn("w:tbl"):
        rows = []
        for tr in child.findall(qn("w:tr")):
            cells = []
            for tc in tr.findall(qn("w:tc")):
                pr = tc.find(qn("w:tcPr"))
                vm = pr.find(qn("w:vMerge")) if pr is not None else None
                span = pr.find(qn("w:gridSpan")) if pr is not None else None
                cells.append({"text": "\n".join("".join(t.text or "" for t in p.iter(qn("w:t")))
                                                 for p in tc.findall(qn("w:p"))),
                              "vMerge": None if vm is None else (vm.get(qn("w:val")) or "continue"),
                              "span": 1 if span is None else int(span.get(qn("w:val"))),
                              "pictures": pictures(tc)})
            rows.append(cells)
        w = child.find(qn("w:tblPr")).find(qn("w:tblW"))
        out["blocks"].append({"type": "t", "rows": rows, "widthMm": int(w.get(qn("w:w"))) / 20 * 25.4 / 72})
print(json.dumps(out))
)PY";
    }

    // Debian's interpreter: another python3 earlier on PATH may lack Debian's python3-* packages.
    static QString python()
    {
        return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    }

    static bool hasPythonDocx()
    {
        QProcess p;
        p.start(python(), {"-c", "import docx"});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The rows of the first table after the paragraph holding title in a .docx (an empty title: its first table),
    // each as its cell texts; empty when the file cannot be read.
    static QList<QStringList> docxTable(const QString &docx, const QString &title = QString())
    {
        QProcess reader;
        reader.start(python(), {"-c", docxReader(), docx});
        if (!reader.waitForFinished(TestWait::kLimitMs) || reader.exitCode() != 0)
            return {};
        const QJsonArray blocks =
            QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value("blocks").toArray();
        bool titled = title.isEmpty();
        for (const QJsonValue &block : blocks) {
            const QJsonObject b = block.toObject();
            if (b.value("type").toString() == "p" && b.value("text").toString().contains(title))
                titled = true;
            if (!titled || b.value("type").toString() != "t")
                continue;
            QList<QStringList> rows;
            for (const QJsonValue &row : b.value("rows").toArray()) {
                QStringList cells;
                for (const QJsonValue &cell : row.toArray())
                    cells << cell.toObject().value("text").toString();
                rows << cells;
            }
            return rows;
        }
        return {};
    }

    // Why an output ("print", "word", …) cannot be read back on this machine, as its test is skipped: no pdftoppm
    // for the print, no python3-docx for the Word report. Empty when it can.
    static QString outputReaderMissing(const QString &output)
    {
        if (output == "print" && QStandardPaths::findExecutable("pdftoppm").isEmpty())
            return QStringLiteral("poppler-utils is not installed (scripts/install-deps.sh installs it)");
        if (output == "word" && !hasPythonDocx())
            return QStringLiteral("python3-docx is not installed (scripts/install-deps.sh installs it)");
        return QString();
    }

    // The pictures of a .docx in the order of their relationships (rIdImage1, 2, …), written into folder;
    // their paths.
    static QStringList extractMedia(const QString &docx, const QString &folder)
    {
        static const char *const script = R"PY(
import sys, zipfile, re, os
z = zipfile.ZipFile(sys.argv[1])
rels = z.read("word/_rels/document.xml.rels").decode()
items = sorted((int(m.group(1)), m.group(2)) for m in re.finditer(r'Id="rIdImage(\d+)"[^>]*Target="([^"]+)"', rels))
for n, t in items:
    p = os.path.join(sys.argv[2], "%03d_%s" % (n, os.path.basename(t)))
    open(p, "wb").write(z.read("word/" + t))
    print(p)
)PY";
        QDir().mkpath(folder);
        QProcess p;
        p.start(python(), {"-c", script, docx, folder});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        QStringList paths;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                paths << QString::fromUtf8(line.trimmed());
        return paths;
    }

    // Whether two pictures show the same thing at any size (a scaled or JPEG copy): their 48 × 48 thumbnails
    // differ by less than 10 per channel on average.
    static bool samePicture(const QImage &a, const QImage &b)
    {
        if (a.isNull() || b.isNull())
            return false;
        const QImage ta =
            a.convertToFormat(QImage::Format_RGB32).scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage tb =
            b.convertToFormat(QImage::Format_RGB32).scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        qint64 diff = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const QRgb p = ta.pixel(x, y), q = tb.pixel(x, y);
                diff += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
            }
        return diff < 10 * 3 * 48 * 48;
    }

    // Whether a pixel of a page is a plain mid grey, as a wall of plain grey rows is drawn (frames, rulers and texts
    // are darker or lighter).
    static bool isMidGrey(QRgb p)
    {
        const int hi = qMax(qRed(p), qMax(qGreen(p), qBlue(p)));
        const int lo = qMin(qRed(p), qMin(qGreen(p), qBlue(p)));
        return hi - lo < 40 && lo > 40 && hi < 230;
    }

    // The inner columns of the wall of a page (RGB32) of a survey of plain grey rows: the longest mid-grey run
    // across the page's middle row, less a tenth of it on each side. False when fewer than 10 columns are left.
    static bool wallColumns(const QImage &page, int *x0, int *x1)
    {
        int from = 0, to = 0;
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(page.height() / 2));
        for (int x = 0, start = 0; x <= page.width(); ++x) {
            if (x < page.width() && isMidGrey(line[x]))
                continue;
            if (x - start > to - from)
                from = start, to = x;
            start = x + 1;
        }
        const int margin = (to - from) / 10;
        *x0 = from + margin;
        *x1 = to - margin;
        return *x1 - *x0 >= 10;
    }

    // RGB565 of an 8-bit colour.
    static quint16 rgb565(int r, int g, int b) { return quint16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

    // A hole wall as a geologist sees it: grey-brown rock with grain, a darker band and two sinusoidal
    // fractures; pixel (column, row) of a file of the given width.
    static quint16 rockPixel(int column, int row, int pixels)
    {
        const double a = 2 * 3.14159265358979 * column / pixels;
        const unsigned hash = unsigned(column * 73856093u) ^ unsigned(row * 19349663u);
        const int grain = int(hash % 23) - 11;
        int r = 150 + grain, g = 128 + grain, b = 100 + grain;
        if ((row / 180) % 3 == 1) {
            r -= 35, g -= 30, b -= 25;
        }
        for (double centre : {260.0, 720.0}) {
            const double trace = centre + 60 * std::sin(a + centre / 100);
            if (std::abs(row - trace) < 4)
                r = 40, g = 32, b = 28;
        }
        return rgb565(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
    }

    // An image data file of rowCount rows (row n at encoder n * encoderStep; 0.5 mm pulses) and its pixel
    // table in the database at dbPath. pixel(column, row) gives each pixel; null: the test writer's pattern.
    static bool writeSurvey(const QString &qsiPath, DataBaseOperation &db, const QString &dbPath, int width,
                            int rowCount, int encoderStep, int startCm,
                            const std::function<quint16(int, int)> &pixel = nullptr, int tableRows = -1)
    {
        const LYNXheader header = DataFileFixture::header(width, startCm);
        if (!pixel) {
            if (!DataFileFixture::writeQsi(qsiPath, header, rowCount, encoderStep))
                return false;
        } else if (!writePixelSurvey(qsiPath, header, rowCount, encoderStep, pixel)) {
            return false;
        }
        if (!db.openDataBase(dbPath))
            return false;
        db.setCurrentHoleFile(qsiPath);
        return DataFileFixture::fillPixelTable(db, header, tableRows < 0 ? rowCount : tableRows, encoderStep);
    }

    // The marks in the rock table of the database's current file, as the window stores them: the outputs read a
    // hole's marks from the project.
    static bool storeMarks(DataBaseOperation &db, const QList<QSharedPointer<RockDescInfo>> &marks)
    {
        db.openDataTable(DataBaseOperation::TableRock, true);
        for (const QSharedPointer<RockDescInfo> &mark : marks)
            if (!db.insertRockDescInfoRow(*mark))
                return false;
        return true;
    }

private:
    // The rows written a few thousand at a time, so that a survey of hundreds of metres (a benchmark's) is never
    // held whole in memory.
    static bool writePixelSurvey(const QString &qsiPath, LYNXheader header, int rowCount, int encoderStep,
                                 const std::function<quint16(int, int)> &pixel)
    {
        const qint64 rowBytes = qint64(header.width) * 2;
        header.rows = rowCount;
        header.total_pulses = rowCount > 0 ? (rowCount - 1) * encoderStep : 0;
        header.data_size = qint32(qMin<qint64>(rowCount * rowBytes, 0x7FFFFFFF));
        header.file_length = qint32(qMin<qint64>(512 + rowCount * rowBytes, 0x7FFFFFFF));
        QFile file(qsiPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(ProbeFileWriter::headerBytes(header)) != 512)
            return false;
        const int pixels = header.width - 6;
        QsiRow row;
        row.pixels.resize(pixels);
        QByteArray chunk;
        for (int n = 0; n < rowCount; ++n) {
            for (int k = 0; k < pixels; ++k)
                row.pixels[k] = pixel(k, n);
            row.tail.encoder = n * encoderStep;
            chunk += ProbeFileWriter::rowBytes(header.width, row);
            if (chunk.size() >= (4 << 20) || n + 1 == rowCount) {
                if (file.write(chunk) != chunk.size())
                    return false;
                chunk.clear();
            }
        }
        return file.flush();
    }

    QTemporaryDir m_dir;
};
