// The depth labels of a depth-section cell read off the drawn cell: every label a cell writes (the top's, the ticks',
// the end's, with or without the elevation) lies whole inside the cell's depth column, clear of the depth bar and the
// cell's edge, at the page images' 300 dpi and the print's 150 dpi; and a page image of the unrolled image alone keeps
// its labels whole where it is cropped.
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

#include "report/wordoperation.h"
#include "reporttestenv.h"
#include "support/textrecorder.h"

namespace
{

constexpr int kWidth = 1286;    // words per row: 1280 pixels
constexpr int kEncoderStep = 4; // 0.5 mm pulses: 2 mm a row
constexpr int kRows = 1050;     // 2.1 m of rows: one section
const quint16 kGreen = 0x07E0;

bool isInk(QRgb p)
{
    return qGray(p) < 100;
}
bool isPaper(QRgb p)
{
    return qGray(p) >= 160;
}

// A label as it would stand with nothing around it and nothing cut: the text drawn alone, with the cell's font, at
// the place the cell drew it (its baseline's start), on paper around it that may reach beyond the cell.
struct AloneInk {
    QImage image;
    QPoint origin; // the cell point at the paper's top left corner
    QRect box;     // the ink's bounding box, in cell coordinates
    bool inkAt(int x, int y) const
    {
        const QPoint p = QPoint(x, y) - origin;
        return image.rect().contains(p) && isInk(image.pixel(p));
    }
};

AloneInk drawnAlone(const QFont &font, const TextRecorder::Text &text)
{
    AloneInk alone;
    const QRect paper =
        QFontMetrics(font).boundingRect(text.text).translated(text.at.toPoint()).adjusted(-20, -20, 20, 20);
    alone.origin = paper.topLeft();
    alone.image = QImage(paper.size(), QImage::Format_RGB32);
    alone.image.fill(Qt::white);
    QPainter painter(&alone.image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(text.at - QPointF(alone.origin), text.text);
    painter.end();
    for (int y = 0; y < alone.image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(alone.image.constScanLine(y));
        for (int x = 0; x < alone.image.width(); ++x)
            if (isInk(line[x]))
                alone.box |= QRect(alone.origin + QPoint(x, y), QSize(1, 1));
    }
    return alone;
}

} // namespace

class TestReportDepthLabels : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;

    // Pictures the test looked at are kept for a person to look at when ORBIS_RENDER_DIR names a folder.
    static void keep(const QImage &image, const QString &name)
    {
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            image.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath(name));
    }

    // A green survey whose rows begin at startCm, with its rows in the project database.
    void writeSurvey(int startCm)
    {
        delete m_db;
        m_db = new DataBaseOperation;
        m_qsi = m_env.path(QStringLiteral("ZK%1.qsi").arg(startCm));
        QVERIFY(ReportTestEnv::writeSurvey(m_qsi, *m_db, m_env.path(QStringLiteral("p%1.db").arg(startCm)), kWidth,
                                           kRows, kEncoderStep, startCm, [](int, int) { return kGreen; }));
    }

    // A renderer on the survey laid out as an output lays out its pages: the page images and the Word report at
    // 300 dpi (a page of one section in the unrolled-image mode), the print and its preview on an A4 page at 150 dpi.
    void prepare(WordOperation &op, int dpi, double mouthElevation)
    {
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.05f;
        header->headerExt.dMouthElevation = mouthElevation;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, m_env.path("out/report.docx"), false);
        op.initPageMetrics(dpi);
        if (dpi == 150) {
            QImage page(1240, 1754, QImage::Format_RGB888);
            QPainter painter(&page);
            op.setPageSize(page.width(), page.height());
            int rows = 1, cols = 1;
            op.calcPrintLayout(&painter, rows, cols);
            return;
        }
        QSize size(op.m_resolutionH, op.m_resolutionV);
        if (SystemConfig::getRecImageOutputMode() == 1)
            size = QSize(qRound(size.height() * float(76 * M_PI) / float(1000 * SystemConfig::getRecSectionLen())) +
                             op.m_depthCoorW,
                         size.height() + op.m_rockPositionH);
        QImage page(size, QImage::Format_RGB888);
        QPainter painter(&page);
        op.calcExportLayout(&painter);
    }

private slots:
    void init() { QVERIFY(m_env.reset()); }
    void cleanup()
    {
        delete m_db;
        m_db = nullptr;
    }

    // Sections whose top lies off a tenth (the first row of a survey kept at its recorded depth) or deeper than
    // 99.9 m, whose labels are the widest a page writes: "100.08m", "598.0m", with the elevation "(598.00m)".
    void labelsAreWhole_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("mode"); // 1: the unrolled image alone
        QTest::addColumn<bool>("elevation");
        QTest::addColumn<QString>("top"); // the label beside the top edge (its depth line)
        const struct {
            double start;
            const char *top;
        } starts[] = {{12.35, "12.35m"}, {80.08, "80.08m"}, {100.08, "100.08m"}, {100.0, "100.0m"}, {598.0, "598.0m"}};
        for (const auto &s : starts) {
            for (int dpi : {300, 150})
                QTest::addRow("from %s, %s", s.top, dpi == 300 ? "page image" : "print")
                    << s.start << dpi << 0 << false << QString::fromLatin1(s.top);
        }
        for (const auto &s : {starts[1], starts[2], starts[4]}) {
            const QString top = QStringLiteral("(%1)").arg(QString::fromLatin1(s.top));
            for (int dpi : {300, 150})
                QTest::addRow("from %s with the elevation, %s", s.top, dpi == 300 ? "page image" : "print")
                    << s.start << dpi << 0 << true << top;
            QTest::addRow("from %s, the unrolled image alone", s.top)
                << s.start << 300 << 1 << false << QString::fromLatin1(s.top);
            QTest::addRow("from %s with the elevation, the unrolled image alone", s.top)
                << s.start << 300 << 1 << true << top;
        }
    }

    void labelsAreWhole()
    {
        QFETCH(double, start);
        QFETCH(int, dpi);
        QFETCH(int, mode);
        QFETCH(bool, elevation);
        QFETCH(QString, top);
        const int startCm = int(std::lround(start * 100));
        writeSurvey(startCm);
        if (QTest::currentTestFailed())
            return;
        // A report range of two sections, whose widest labels may lie at its end; its first section drawn.
        SystemConfig::setRecImageOutputMode(mode);
        SystemConfig::setBlRecElevationVal(elevation);
        SystemConfig::setRecSectionLen(2.0);
        SystemConfig::setRecStartDepth(start);
        SystemConfig::setRecStopDepth(start + 4.0);
        WordOperation op;
        prepare(op, dpi, 500.0);
        QVERIFY(op.hasLayout());
        QVERIFY(op.buildCellImage(0, 0, float(start), 2.0f));
        const QImage cell = op.m_cellImage->convertToFormat(QImage::Format_RGB32);
        keep(cell,
             QStringLiteral("labels_%1_%2_%3%4.png").arg(startCm).arg(dpi).arg(mode).arg(elevation ? "_elev" : ""));
        // The texts the cell wrote and where, from the same drawing again.
        TextRecorder device(cell.size());
        {
            QPainter painter(&device);
            op.drawCellColumns(&painter, 0, 0);
        }
        const QRect image = op.getImageRect(0, 0);
        static const QRegularExpression depthLine(QStringLiteral("^\\(?-?\\d+\\.\\d+m?\\)?$"));
        QStringList labels;
        QVector<QRect> boxes;
        for (const TextRecorder::Text &t : device.texts()) {
            if (t.at.x() >= image.left() || !depthLine.match(t.text).hasMatch())
                continue;
            const AloneInk alone = drawnAlone(op.m_scalerTextFont, t);
            const QString where = QStringLiteral("\"%1\" at %2, %3: ink %4..%5 x %6..%7 in a cell of %8 x %9")
                                      .arg(t.text)
                                      .arg(t.at.x())
                                      .arg(t.at.y())
                                      .arg(alone.box.left())
                                      .arg(alone.box.right())
                                      .arg(alone.box.top())
                                      .arg(alone.box.bottom())
                                      .arg(cell.width())
                                      .arg(cell.height());
            QVERIFY2(!alone.box.isEmpty(), qPrintable(where));
            // Inside the cell, and left of the image.
            QVERIFY2(cell.rect().contains(alone.box) && alone.box.right() < image.left(), qPrintable(where));
            // Every pixel of its ink is ink in the cell: nothing of it cut off or painted over.
            int lost = 0;
            for (int y = alone.box.top(); y <= alone.box.bottom(); ++y)
                for (int x = alone.box.left(); x <= alone.box.right(); ++x)
                    if (alone.inkAt(x, y) && isPaper(cell.pixel(x, y)))
                        ++lost;
            QVERIFY2(lost == 0, qPrintable(QStringLiteral("%1: %2 pixels of its ink missing").arg(where).arg(lost)));
            // Paper left of its first glyph (past the glyph's soft edge), over the label's height: it stands clear
            // of the depth bar's outline and of the cell's edge, which would run into it.
            const int clear = dpi == 300 ? 3 : 2;
            for (int y = alone.box.top(); y <= alone.box.bottom(); ++y)
                for (int x = alone.box.left() - 1 - clear; x < alone.box.left() - 1; ++x)
                    QVERIFY2(x >= 0 && isPaper(cell.pixel(x, y)),
                             qPrintable(QStringLiteral("%1: no paper at %2, %3").arg(where).arg(x).arg(y)));
            // No two labels share a pixel.
            for (int k = 0; k < boxes.size(); ++k)
                QVERIFY2(!boxes.at(k).intersects(alone.box),
                         qPrintable(QStringLiteral("%1 runs into \"%2\"").arg(where, labels.at(k))));
            labels << t.text;
            boxes << alone.box;
        }
        QVERIFY2(labels.contains(top), qPrintable(labels.join(QStringLiteral(" | "))));
    }

    // Page images of the unrolled image alone are cropped to the depth column's labels: the crop takes off blank paper
    // only, every pixel of the labels' ink that the cell drew stays on the page.
    void unrolledImagePagesKeepTheirLabels_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("elevation");
        QTest::newRow("from 12.35 m") << 12.35 << false;
        QTest::newRow("from 100.08 m") << 100.08 << false;
        QTest::newRow("from 598.0 m") << 598.0 << false;
        QTest::newRow("from 100.08 m with the elevation") << 100.08 << true;
        QTest::newRow("from 598.0 m with the elevation") << 598.0 << true;
    }

    void unrolledImagePagesKeepTheirLabels()
    {
        QFETCH(double, start);
        QFETCH(bool, elevation);
        const int startCm = int(std::lround(start * 100));
        writeSurvey(startCm);
        if (QTest::currentTestFailed())
            return;
        // One section: one page, whose cell the renderer still holds afterwards.
        ReportTestEnv::usePages(start, start + 2.0, 2.0, false);
        SystemConfig::setRecImageOutputMode(1);
        SystemConfig::setBlRecElevationVal(elevation);
        WordOperation op;
        prepare(op, 300, 500.0);
        QVERIFY(op.exportToImage(false));
        QCOMPARE(op.m_strListImageFile.size(), 1);
        const QString file = op.m_strListImageFile.first();
        const QImage page = QImage(file).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!page.isNull(), qPrintable(file));
        keep(page, QStringLiteral("unrolled_%1_%2").arg(elevation ? "elev" : "depth", QFileInfo(file).fileName()));
        const QImage cell = op.m_cellImage->convertToFormat(QImage::Format_RGB32);
        // The crop takes columns off the left only.
        const int cropped = cell.width() - page.width();
        QVERIFY2(cropped >= 0 && page.height() == cell.height(), qPrintable(QStringLiteral("page %1 x %2, cell %3 x %4")
                                                                                .arg(page.width())
                                                                                .arg(page.height())
                                                                                .arg(cell.width())
                                                                                .arg(cell.height())));
        const int imageLeft = op.getImageRect(0, 0).left();
        auto inkLeftOf = [](const QImage &image, int from, int to) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = qMax(0, from); x < to; ++x)
                    n += isInk(image.pixel(x, y)) ? 1 : 0;
            return n;
        };
        const int drawn = inkLeftOf(cell, 0, imageLeft);
        QVERIFY(drawn > 0);
        QCOMPARE(inkLeftOf(cell, 0, cropped), 0);
        QCOMPARE(inkLeftOf(page, 0, imageLeft - cropped), drawn);
    }
};

QTEST_MAIN(TestReportDepthLabels)
#include "tst_reportdepthlabels.moc"
