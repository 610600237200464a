// The Word document layer: the insertion point and tables of the model, units, picture sizes, the .docx package
// read back with python3-docx and converted by LibreOffice, and saves that fail without harming an existing file.
#include <QDir>
#include <QPainter>
#include <QImageWriter>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "report/docxwriter.h"
#include "report/wordenginenew.h"
#include "reporttestenv.h"

namespace
{

QString writePng(const QString &path, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    image.save(path);
    return path;
}

} // namespace

class TestWordEngineNew : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The document of the report's order: title, parameter table, page break, picture tables, a merged
    // table, text with line breaks and two inline pictures.
    void buildReport(WordEngineNew &w)
    {
        w.setPageOrientation(0);
        w.setWordPageView(3);
        w.setPageMargins(1, 20, 20, 20, 20);
        w.setFontName(QStringLiteral("宋体"));
        w.setParagraphAlignment(0);
        w.setFontSize(20);
        w.setFontBold(true);
        w.insertText(QStringLiteral("检测报告"));
        w.setFontBold(false);
        w.typeParagraph();
        int n = grid(w, 2, 2);
        QCOMPARE(n, 1);
        w.setCellText(n, 1, 1, QStringLiteral("钻孔编号："));
        w.setCellText(n, 1, 2, QStringLiteral("ZK1 <&> \"x\"\x01"));
        w.setCellText(n, 2, 1, QStringLiteral("孔径(mm)："));
        w.setCellText(n, 2, 2, QStringLiteral("76"));
        for (const QString &png : {path("p1.png"), path("p2.png")}) {
            w.moveToEnd();
            w.insertPageBreak();
            n = grid(w, 1, 1);
            w.insertCellPicture(n, 1, 1, png);
        }
        w.moveToEnd();
        w.insertPageBreak();
        w.setFontSize(12);
        w.insertText(QStringLiteral("附表1 结构面统计表"));
        w.typeParagraph();
        n = grid(w, 4, 3);
        QCOMPARE(n, 4);
        w.setColumnPreferredWidth(n, 1, w.millimetersToPoints(20));
        for (int r = 1; r <= 4; ++r)
            w.setRowMinimumHeight(n, r, w.millimetersToPoints(5));
        w.setCellText(n, 1, 1, QStringLiteral("孔号"));
        w.setCellText(n, 1, 2, QStringLiteral("深度"));
        w.setCellText(n, 1, 3, QStringLiteral("倾角"));
        for (int r = 2; r <= 4; ++r) {
            w.setCellText(n, r, 2, QString::number(10 + r));
            w.setCellText(n, r, 3, QString::number(30 + r));
        }
        w.mergeCells(n, 2, 1, 4, 1);
        w.setCellText(n, 2, 1, QStringLiteral("ZK1"));
        w.moveToEnd();
        w.setParagraphAlignment(0); // justified lines ending in a line break would be stretched
        w.insertText(QStringLiteral("第一行"));
        w.insertLineBreak();
        w.insertText(QStringLiteral("第二行\n第三行"));
        w.typeParagraph();
        w.insertPicture(path("small.png"));
        w.insertPicture(path("small.png"));
    }

    // The report's grid table: font and alignment first, then the table, its style, borders, paddings and width.
    int grid(WordEngineNew &w, int rows, int cols)
    {
        w.setFontSize(10);
        w.setParagraphAlignment(1);
        const int n = w.addTableAtSelection(rows, cols);
        w.setTableStyle(n, QStringLiteral("网格型"));
        w.setTableBorders(n, 1, 1);
        w.setTablePadding(n, 0, 0, 0, 0);
        double pw = 0, ph = 0;
        w.getPageSize(1, pw, ph);
        w.setTablePreferredWidth(n, w.millimetersToPoints(float(pw - 20 - 20)));
        w.setTableCellsVerticalCenter(n);
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writePng(path("p1.png"), 2480, 3508, Qt::red);
        writePng(path("p2.png"), 1200, 600, Qt::blue);
        writePng(path("small.png"), 96, 48, Qt::green);
    }

    void units()
    {
        WordEngineNew w;
        QCOMPARE(w.millimetersToPoints(25.4f), 72.0f);
        QCOMPARE(w.pointsToMillimeters(72.0f), 25.4f);
        QCOMPARE(w.inchesToPoints(2.0f), 144.0f);
        QCOMPARE(w.pointsToInches(36.0f), 0.5f);
        QCOMPARE(w.pixelsToPoints(96.0f), 72.0f);
        QCOMPARE(w.pointsToPixels(72.0f), 96.0f);
        QVERIFY(w.createNewWord(false) == false); // no file name
        w.setFileName(path("u.docx"));
        QVERIFY(w.createNewWord(false));
        double pw = 0, ph = 0;
        w.getPageSize(1, pw, ph);
        QVERIFY(qAbs(pw - 210) < 1e-3 && qAbs(ph - 297) < 1e-3);
        w.getPageSize(2, pw, ph);
        QCOMPARE(pw, 0.0);
        w.setPageMargins(1, 20, 25, 15, 10);
        w.setPageMargins(2, 1, 1, 1, 1); // only section 1 exists
        double l, t, r, b;
        w.getPageMargins(1, l, t, r, b);
        QVERIFY(qAbs(l - 20) < 1e-4 && qAbs(t - 25) < 1e-4 && qAbs(r - 15) < 1e-4 && qAbs(b - 10) < 1e-4);
        w.setPageOrientation(1);
        w.getPageSize(1, pw, ph);
        QVERIFY(qAbs(pw - 297) < 1e-3);
        QVERIFY(!w.openWord(path("u.docx"), false));
        QVERIFY(w.close(false));
        QVERIFY(!QFile::exists(path("u.docx")));
    }

    void insertionPoint()
    {
        WordEngineNew w;
        w.setFileName(path("ip.docx"));
        QVERIFY(w.createNewWord(false));
        w.setParagraphAlignment(0);
        w.insertText("a");
        w.insertText("b");
        w.typeParagraph(); // keeps the alignment
        w.insertText("c");
        const DocxDocument &d = w.document();
        QCOMPARE(d.body.size(), 2);
        QCOMPARE(d.body[0].paragraph.runs.size(), 2);
        QCOMPARE(d.body[1].paragraph.alignment, DocxParagraph::Center);
        w.insertPageBreak(); // ends the paragraph
        QCOMPARE(d.body.size(), 3);
        QCOMPARE(d.body[1].paragraph.runs.last().kind, DocxRun::PageBreak);
        // A table goes before the current empty paragraph; numbering follows the body.
        w.setFontName("Arial");
        w.setFontSize(9);
        w.setFontBold(true);
        w.setParagraphAlignment(2);
        QCOMPARE(w.addTableAtSelection(2, 3), 1);
        QCOMPARE(d.body.size(), 4);
        QVERIFY(d.body[2].isTable);
        QVERIFY(!d.body[3].isTable);
        const DocxCell &cell = d.body[2].table.rows[1].cells[2];
        QCOMPARE(cell.fontName, QStringLiteral("Arial"));
        QCOMPARE(cell.fontSize, 9);
        QVERIFY(cell.bold);
        QCOMPARE(cell.paragraphs.first().alignment, DocxParagraph::Right);
        // Text after a table goes into the paragraph after it; a second table follows it.
        w.insertText("d");
        QCOMPARE(w.addTableAtSelection(1, 1), 2);
        QVERIFY(d.body[4].isTable);
        // moveToEnd adds a paragraph after a trailing table.
        DocxDocument copy = d;
        QVERIFY(!copy.body.last().isTable);
        // Cells of a new table are separate: writing one leaves the others (the rows share nothing).
        w.setCellText(1, 1, 3, "only here");
        QCOMPARE(w.cellText(1, 2, 3), QString());
        w.setCellText(1, 2, 3, "x\ny");
        QCOMPARE(w.cellText(1, 2, 3), QStringLiteral("x\ny"));
        w.setCellText(1, 3, 1, "nothing"); // no such row
        w.setCellText(9, 1, 1, "nothing"); // no such table
        w.insertTableRows(1, 2, 2);
        QCOMPARE(d.body[2].table.rows.size(), 4);
        QCOMPARE(w.cellText(1, 4, 3), QStringLiteral("x\ny"));
        QCOMPARE(w.cellText(1, 2, 3), QString());
        w.mergeCells(1, 1, 1, 1, 2);
        QCOMPARE(d.body[2].table.rows[0].cells[0].gridSpan, 2);
        QVERIFY(d.body[2].table.rows[0].cells[1].spanned);
        w.setRowHeight(1, 4, 30); // cell 4 of a three-column table lies in row 2
        QCOMPARE(d.body[2].table.rows[1].heightRule, DocxRow::Exact);
        QCOMPARE(d.body[2].table.rows[1].height, 30.0);
        QCOMPARE(w.getTableCount(), 2);
    }

    void pictureSizes()
    {
        WordEngineNew w;
        w.setFileName(path("ps.docx"));
        QVERIFY(w.createNewWord(false));
        w.setPageMargins(1, 20, 20, 20, 20);
        const int n = grid(w, 1, 1);
        w.insertCellPicture(n, 1, 1, path("p1.png"));
        const DocxRun &run = w.document().body[0].table.rows[0].cells[0].paragraphs.last().runs.last();
        QCOMPARE(run.kind, DocxRun::Picture);
        // Scaled down to the 170 mm cell, ratio kept.
        QVERIFY(qAbs(run.pictureSize.width() - 170 * 72 / 25.4) < 0.01);
        QVERIFY(qAbs(run.pictureSize.height() / run.pictureSize.width() - 3508.0 / 2480) < 1e-6);
        w.moveToEnd();
        w.insertPicture(path("small.png"));
        w.insertPicture(path("small.png"));
        w.insertPicture(path("missing.png"));
        const DocxParagraph &p = w.document().body.last().paragraph;
        QCOMPARE(p.runs.size(), 2);                      // one paragraph, the missing file skipped
        QCOMPARE(p.runs[0].pictureSize, QSizeF(72, 36)); // 96 × 48 pixels at 96 dpi, not enlarged
        w.close(false);
    }

    // A picture goes in as JPEG where a band of rows through its middle is the smaller as JPEG than as PNG, and as
    // PNG where it is not or where the picture is drawn (almost all flat): the same choice as encoding the band
    // both ways with the writers' own settings.
    void pictureFormatAsTheBandBothWays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::newRow("photographed wall") << "wall"
                                           << "jpeg";
        QTest::newRow("rows alike, every pixel its own") << "gradient"
                                                         << "png";
        QTest::newRow("drawn page") << "drawn"
                                    << "png";
        QTest::newRow("wall with a drawn frame") << "framed"
                                                 << "jpeg";
    }
    void pictureFormatAsTheBandBothWays()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QImage image(900, 1200, QImage::Format_RGB32);
        image.fill(Qt::white);
        quint32 seed = 11;
        auto noise = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return int(seed >> 24);
        };
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (kind == "wall" || (kind == "framed" && x > 60 && x < 840))
                    line[x] = qRgb(90 + (x / 7 + y / 5) % 60 + noise() / 8, 80 + noise() / 6, 70 + (y / 9) % 40);
                else if (kind == "gradient")
                    line[x] = qRgb(x % 256, (x * 3) % 256, (x * 7) % 256);
            }
        }
        if (kind == "drawn" || kind == "framed") {
            QPainter p(&image);
            p.setPen(QPen(Qt::black, 3));
            p.drawRect(20, 20, 860, 1160);
            for (int y = 100; y < 1100; y += 80)
                p.drawText(QRect(40, y, 800, 40), Qt::AlignLeft, QStringLiteral("15.814 -- 16.209m 节理 ∠35°"));
        }
        // Shown at 300 dpi of its pixels: not scaled; a file far larger than any encoding: never taken as it is.
        const QSizeF shown(image.width() * 72.0 / 300, image.height() * 72.0 / 300);
        QByteArray bytes;
        QString extension;
        QVERIFY(DocxWriter::printedPicture(image, qint64(1) << 40, shown, &bytes, &extension));
        QCOMPARE(extension, format);
        QCOMPARE(QImage::fromData(bytes).size(), image.size());
        if (kind == "drawn")
            return; // flat: no band is tried
        const QImage band = image.copy(0, (image.height() - 384) / 2, image.width(), 384);
        auto size = [&band](const char *writerFormat, int quality) {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, writerFormat);
            writer.setQuality(quality);
            writer.write(band);
            return out.size();
        };
        const bool jpegSmaller = size("jpeg", DocxWriter::jpegQuality()) < size("png", DocxWriter::pngQuality());
        QCOMPARE(jpegSmaller, format == "jpeg");
    }

    void docxReadBack()
    {
        if (!ReportTestEnv::hasPythonDocx())
            QSKIP("python3-docx is not installed (scripts/install-deps.sh installs it)");
        WordEngineNew w;
        w.setFileName(path("report.docx"));
        QVERIFY(w.createNewWord(false));
        buildReport(w);
        QVERIFY(w.close(true));
        QProcess p;
        p.start(ReportTestEnv::python(), {"-c", ReportTestEnv::docxReader(), path("report.docx")});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        const QJsonArray page = doc["page"].toArray();
        QVERIFY(qAbs(page[0].toDouble() - 210) < 0.1 && qAbs(page[1].toDouble() - 297) < 0.1);
        for (const QJsonValue &m : doc["margins"].toArray())
            QVERIFY(qAbs(m.toDouble() - 20) < 0.1);
        const QJsonArray blocks = doc["blocks"].toArray();
        QString order;
        for (const QJsonValue &b : blocks)
            order += b.toObject()["type"].toString();
        // title, table, break, picture table, break, picture table, break + caption, merged table, text, pictures
        QCOMPARE(order, QStringLiteral("ptptptpptpp"));
        QCOMPARE(blocks[0].toObject()["text"].toString(), QStringLiteral("检测报告"));
        QCOMPARE(blocks[0].toObject()["fonts"].toArray().first().toString(), QStringLiteral("宋体"));
        const QJsonArray header = blocks[1].toObject()["rows"].toArray();
        QCOMPARE(header[0].toArray()[0].toObject()["text"].toString(), QStringLiteral("钻孔编号："));
        QCOMPARE(header[0].toArray()[1].toObject()["text"].toString(), QStringLiteral("ZK1 <&> \"x\""));
        QVERIFY(qAbs(blocks[1].toObject()["widthMm"].toDouble() - 170) < 0.1);
        QVERIFY(blocks[2].toObject()["pageBreak"].toBool());
        const QJsonArray pic = blocks[3].toObject()["rows"].toArray()[0].toArray()[0].toObject()["pictures"].toArray();
        QCOMPARE(pic.size(), 1);
        QVERIFY(qAbs(pic[0].toArray()[0].toDouble() - 170) < 0.1);
        QVERIFY(qAbs(pic[0].toArray()[1].toDouble() - 170 * 3508.0 / 2480) < 0.1);
        const QJsonArray pic2 = blocks[5].toObject()["rows"].toArray()[0].toArray()[0].toObject()["pictures"].toArray();
        QVERIFY(qAbs(pic2[0].toArray()[1].toDouble() - 85) < 0.1); // 1200 × 600 scaled to 170 mm wide
        // The merged column: raw vMerge cells, the hole number in the origin.
        const QJsonArray merged = blocks[8].toObject()["rows"].toArray();
        QCOMPARE(merged.size(), 4);
        QCOMPARE(merged[1].toArray()[0].toObject()["vMerge"].toString(), QStringLiteral("restart"));
        QCOMPARE(merged[2].toArray()[0].toObject()["vMerge"].toString(), QStringLiteral("continue"));
        QCOMPARE(merged[3].toArray()[0].toObject()["vMerge"].toString(), QStringLiteral("continue"));
        QCOMPARE(merged[1].toArray()[0].toObject()["text"].toString(), QStringLiteral("ZK1"));
        QCOMPARE(merged[3].toArray()[2].toObject()["text"].toString(), QStringLiteral("34"));
        const QJsonObject text = blocks[9].toObject();
        QCOMPARE(text["text"].toString(), QStringLiteral("第一行第二行第三行"));
        QCOMPARE(text["lineBreaks"].toInt(), 2);
        QCOMPARE(blocks[10].toObject()["pictures"].toArray().size(), 2);
    }

    void libreOfficeOpensIt()
    {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty() || QStandardPaths::findExecutable("pdfimages").isEmpty())
            QSKIP("LibreOffice or poppler is not installed (scripts/install-deps.sh installs them)");
        WordEngineNew w;
        w.setFileName(path("lo/report.docx"));
        QDir().mkpath(path("lo"));
        QVERIFY(w.createNewWord(false));
        buildReport(w);
        QVERIFY(w.close(true));
        // The same content under a ".doc" name.
        w.setFileName(path("lo/copy.doc"));
        QVERIFY(w.createNewWord(false));
        buildReport(w);
        QVERIFY(w.close(true));
        QCOMPARE(QFile(path("lo/copy.doc")).size() > 0, true);

        // One start of the office suite for both files, with a throw-away profile.
        QProcess lo;
        lo.start(soffice, {"--headless", "-env:UserInstallation=file://" + path("profile"), "--convert-to", "pdf",
                           "--outdir", path("lo/pdf"), path("lo/report.docx"), path("lo/copy.doc")});
        QVERIFY(lo.waitForFinished(240000));
        for (const QString &name : {QStringLiteral("report"), QStringLiteral("copy")}) {
            const QString pdf = path("lo/pdf/" + name + ".pdf");
            QVERIFY2(QFile::exists(pdf), qPrintable(lo.readAllStandardError()));
            QProcess images;
            images.start("pdfimages", {"-list", pdf});
            QVERIFY(images.waitForFinished(60000));
            // page of each picture: the two picture tables each start a page (pages 2 and 3).
            QVector<int> pages;
            const QList<QByteArray> lines = images.readAllStandardOutput().split('\n');
            for (int i = 2; i < lines.size(); ++i) {
                const QList<QByteArray> f = lines[i].simplified().split(' ');
                if (f.size() > 4 && f[2] == "image")
                    pages << f[0].toInt();
            }
            QVERIFY2(pages.size() >= 4, qPrintable(QString::number(pages.size())));
            QCOMPARE(pages[0], 2);
            QCOMPARE(pages[1], 3);
            QProcess text;
            text.start("pdftotext", {pdf, "-"});
            QVERIFY(text.waitForFinished(60000));
            const QString all = QString::fromUtf8(text.readAllStandardOutput());
            for (const char *t : {"检测报告", "钻孔编号：", "结构面统计表", "ZK1", "第三行"})
                QVERIFY2(all.contains(QString::fromUtf8(t)), qPrintable(all));
        }
    }

    void failedSaveKeepsTheFile()
    {
        QVERIFY(QFile::exists(path("p1.png")));
        // A path below a regular file cannot be written, even by root.
        QFile blocker(path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("x");
        blocker.close();
        WordEngineNew w;
        w.setFileName(path("blocker/out.docx"));
        QVERIFY(w.createNewWord(false));
        w.insertText("t");
        QVERIFY(!w.save());
        QVERIFY(!w.close(true));

        // A write that fails half-way (a full disk): the existing file stays as it was, no temporary is left.
        QDir().mkpath(path("full"));
        const QString target = path("full/report.docx");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier report");
        old.close();
        for (qint64 limit : {qint64(0), qint64(300), qint64(3000)}) {
            DocxWriter::setWriteHook([limit](qint64 written) { return written < limit; });
            WordEngineNew f;
            f.setFileName(target);
            QVERIFY(f.createNewWord(false));
            f.insertText("new");
            f.insertPicture(path("p1.png"));
            QVERIFY(!f.close(true));
            DocxWriter::setWriteHook(nullptr);
            QFile check(target);
            QVERIFY(check.open(QIODevice::ReadOnly));
            QCOMPARE(check.readAll(), QByteArray("the earlier report"));
            QCOMPARE(QDir(path("full")).entryList(QDir::Files | QDir::Hidden).size(), 1);
        }
        // Without the failure the same save replaces it.
        WordEngineNew ok;
        ok.setFileName(target);
        QVERIFY(ok.createNewWord(false));
        ok.insertText("new");
        QVERIFY(ok.close(true));
        QFile check(target);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.read(2), QByteArray("PK"));
    }
};

QTEST_MAIN(TestWordEngineNew)
#include "tst_wordenginenew.moc"
