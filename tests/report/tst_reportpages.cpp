// Whole report pages on a synthetic survey with marks, gamma samples and lithology: each page is drawn as the
// export draws it and checked for the facts a reader relies on. With ORBIS_REPORT_PNG_DIR set, the pages are
// also saved there as PNG for looking at.
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QtTest>

#include <cmath>

#include "datafiles/miscutils.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"

namespace
{

// Words per row, of which 1280 are pixels: the pixel callback below works with 1280, and the mark
// columns run from 0 to 1279.
constexpr int kWidth = 1286;
constexpr int kEncoderStep = 4; // 2 mm a row
constexpr int kRows = 3000;     // 10 .. 16 m

// Rows and depths are passed separately and nothing here checks one against the other, so a caller
// has to keep depth = 10 + row × 0.002.
QSharedPointer<RockDescInfo> mark(int type, const QString &points, int startPixel, int stopPixel, double startDepth,
                                  double stopDepth, const QString &desc)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->desc_type = type;
    m->coord_pos = points;
    m->start_pixel = startPixel;
    m->stop_pixel = stopPixel;
    m->start_depth = startDepth;
    m->stop_depth = stopDepth;
    m->rock_desc = desc;
    return m;
}

// Does nothing when the variable is unset or empty. A failed write is not reported, so saving
// never decides a test.
void save(const QImage &image, const QString &name)
{
    const QByteArray dir = qgetenv("ORBIS_REPORT_PNG_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        image.save(QString::fromLocal8Bit(dir) + "/" + name);
    }
}

} // namespace

// One survey is written in initTestCase() and shared by the tests. Each test makes its own
// WordOperation, fills it through prepare(), sets the resolution and layout where it draws the
// page itself, and then draws into a QImage. The layout has to come before the drawing, because
// the cell rectangles are read from it.
class TestReportPages : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;
    // Owned here and lent to each WordOperation. Those are local to a test, so they are gone
    // before cleanupTestCase() deletes it.
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;

    // Gives the renderer the same header, survey, marks, samples and layers in each test. The
    // resolution is left to the caller.
    void prepare(WordOperation &op)
    {
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.05f;
        header->headerExt.dMouthElevation = 1250.0;
        header->headerExt.fSegDepth[0] = 11.2f;
        header->headerExt.fSegDiameter[0] = 0.091f;
        header->headerExt.nGrScaleStep = 1;
        header->headerExt.nTempScaleStep = 1;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, m_env.path("out/ZK1.docx"), false);
        // Marks as the measuring tools store them: (column, absolute row) per point.
        QList<QSharedPointer<RockDescInfo>> marks;
        // Start and stop rows are the smallest and largest row among the points, and the depths
        // follow at 2 mm a row: row 200 is 10 + 200 × 0.002 = 10.4 m, row 330 is 10.66 m.
        marks << mark(2, "(180, 200); (820, 330); ", 200, 330, 10.4, 10.66, "裂隙\nDR:135°∠42°\nL=3.5mm");
        marks << mark(3, "(300, 520); (700, 520); (700, 640); (300, 640); ", 520, 640, 11.04, 11.28,
                      "破碎带，岩芯呈碎块状，泥质充填，局部见铁锈色浸染");
        marks << mark(5, "(0, 800); (1279, 800); ", 800, 800, 11.6, 11.6, "岩性分界");
        marks << mark(2, "(400, 960); (1000, 1060); ", 960, 1060, 11.92, 12.12, "DR:210°∠30°");
        marks << mark(4, "(100, 1300); (260, 1250); (330, 1380); (150, 1420); ", 1250, 1420, 12.5, 12.84, "溶孔");
        op.setRockDescList(marks);
        QList<QSharedPointer<GrDataInfo>> samples;
        // One sample every 2 cm, from 10.00 to 15.98 m. The gamma value swings by 35 around 60,
        // and around 100 after sample 150, which lies at 13.0 m where the last layer begins.
        for (int k = 0; k < 300; ++k) {
            auto s = QSharedPointer<GrDataInfo>::create();
            s->depth = 10.0 + k * 0.02;
            s->gr_data = 60 + 35 * std::sin(k / 17.0) + (k > 150 ? 40 : 0);
            s->gr_data_2 = s->gr_data * 0.8;
            s->temp_data = 18 + k * 0.01;
            samples << s;
        }
        op.setGrData(samples);
        // These ranges fit the samples above: gamma runs from about 60 − 35 = 25 to 100 + 35 =
        // 135, temperature from 18 to 20.99. Change them together with the formulas.
        op.setGrValueRange(25, 135);
        op.setTempValueRange(18, 21);
        auto layer = [](int legend, int a, int b, double top, double bottom, const QString &desc) {
            auto m = QSharedPointer<GrRockDescInfo>::create();
            m->desc_type = legend, m->start_idx = a, m->stop_idx = b, m->start_depth = top, m->stop_depth = bottom;
            m->rock_desc = desc;
            return m;
        };
        // Layer bounds are given as sample index and as depth, and the two must agree: index 90 is
        // 10 + 90 × 0.02 = 11.8 m. Neighbouring layers share their boundary index, so the samples
        // are covered without a gap.
        op.setGrRockDescList({layer(2, 0, 90, 10.0, 11.8, "灰白色中粒砂岩\n钙质胶结"),
                              layer(0, 90, 150, 11.8, 13.0, "未解释"),
                              layer(7, 150, 299, 13.0, 15.98, "深灰色泥岩，含炭屑，水平层理发育")});
    }

private slots:
    void initTestCase()
    {
        MiscUtils::initRockTypeList();
        QVERIFY(m_env.reset());
        m_db = new DataBaseOperation;
        m_qsi = m_env.path("ZK1.qsi");
        QVERIFY(ReportTestEnv::writeSurvey(m_qsi, *m_db, m_env.path("p.db"), kWidth, kRows, kEncoderStep, 1000,
                                           [](int c, int r) { return ReportTestEnv::rockPixel(c, r, 1280); }));
    }
    void cleanupTestCase() { delete m_db; }

    void imagePage_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("mode");
        QTest::newRow("one cell") << 1 << 1 << 0;
        QTest::newRow("two columns") << 1 << 2 << 0;
        QTest::newRow("unrolled image only") << 1 << 1 << 1;
    }

    void imagePage()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, mode);
        QVERIFY(m_env.reset());
        SystemConfig::setRecImageRows(rows);
        SystemConfig::setRecImageCols(cols);
        SystemConfig::setRecImageOutputMode(mode);
        SystemConfig::setRecStopDepth(14.0);
        WordOperation op;
        prepare(op);
        op.initPageMetrics(300);
        // 2480 × 3508 pixels is A4 at 300 dpi. The image-only mode gets a page about 59 mm wide.
        QImage page(mode == 1 ? 700 : 2480, 3508, QImage::Format_RGB888);
        QPainter painter(&page);
        op.calcExportLayout(&painter);
        QVERIFY(op.hasLayout());
        // A new QImage has undefined pixels. The white fill also gives the rock check at the end
        // its meaning: a cell that was not drawn would leave white there.
        painter.fillRect(page.rect(), Qt::white);
        double d = 10.0;
        // Cells follow each other in depth along a row, 2 m each: with two columns they start at
        // 10 and 12 m and end at the stop depth of 14 m.
        for (int r = 0; r < op.layoutRows(); ++r)
            for (int c = 0; c < op.layoutCols(); ++c, d += 2.0) {
                QVERIFY(op.buildCellImage(r, c, float(d), 2.0f));
                // m_cellImage holds the cell just built, so it is drawn before the next one is
                // made.
                painter.drawImage(op.getCellRect(r, c), *op.m_cellImage);
            }
        painter.end();
        save(page, QStringLiteral("page_%1x%2_mode%3.png").arg(rows).arg(cols).arg(mode));
        // The image of the first cell shows the rock, not white.
        const QRect img = op.getImageRect(0, 0).translated(op.getCellRect(0, 0).topLeft());
        // The image rectangle is relative to its cell, hence the shift to page coordinates above.
        // The probe sits a little inside the corner, off the border.
        const QColor rock = page.pixelColor(img.left() + 5, img.top() + 30);
        QVERIFY(rock != QColor(Qt::white));
    }

    void printPreviewPage()
    {
        QVERIFY(m_env.reset());
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(2);
        WordOperation op;
        prepare(op);
        op.initPageMetrics(150);
        QImage page(1240, 1754, QImage::Format_RGB888);
        // The print path is told the page size in pixels before its layout is computed; 1240 ×
        // 1754 is A4 at 150 dpi.
        op.setPageSize(page.width(), page.height());
        QPainter painter(&page);
        int rows = 1, cols = 2;
        op.calcPrintLayout(&painter, rows, cols);
        op.printImagePage(&painter, 10.0, 15.0, 0, rows, cols);
        painter.end();
        save(page, QStringLiteral("print_150dpi.png"));
        // The two columns asked for must still be two after the layout and the page drawing, which
        // are both handed this variable.
        QCOMPARE(cols, 2);
    }

    // The export as a whole: page images with their title band and the cylinder view pages.
    void exportedPages()
    {
        QVERIFY(m_env.reset());
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(13.0);
        SystemConfig::setRecImageCols(2);
        WordOperation op;
        prepare(op);
        QVERIFY(op.exportToImage(false));
        QCOMPARE(op.m_strListImageFile.size(), 1 + 1 + 1 + 2 + 1); // page, fractures, gamma, cylinders, Fisher
        for (const QString &name : op.m_strListImageFile)
            save(QImage(name), QStringLiteral("export_") + QFileInfo(name).fileName());
    }

    void projectAndGammaPages()
    {
        QVERIFY(m_env.reset());
        WordOperation op;
        prepare(op);
        op.initPageMetrics(150);
        QImage page(1240, 1754, QImage::Format_RGB888);
        op.setPageSize(page.width(), page.height());
        QPainter painter(&page);
        int rows = 1, cols = 1;
        op.calcPrintLayout(&painter, rows, cols);
        op.printProjectInfoPage(&painter, QStringLiteral("钻孔电视检测报告"),
                                {"钻孔编号：", "孔径(mm)：", "初始深度(m)：", "结束深度(m)：", "检测日期："},
                                {"ZK1", "76", "10.00", "16.00", "2026-12-14"});
        painter.end();
        save(page, QStringLiteral("project_150dpi.png"));

        // The gamma page at 300 dpi with the analysis margins of the export.
        op.initPageMetrics(300);
        QImage gamma(2480, 3508, QImage::Format_RGB888);
        // At 300 dpi a millimetre is about 11.81 pixels, so 5 mm round to 59. QRect includes its
        // bottom right corner, so the extra −1 below leaves 59 pixels there too: 2480 − 59 − 1 =
        // 2420.
        const int m = qRound(op.m_fPixelPreMM * 5);
        op.m_rectPageValid = QRect(QPoint(m, m), QPoint(2480 - m - 1, 3508 - m - 1));
        // The painter is reused for a second image. This works only because end() released the
        // first one, and begin() puts pen, font and transform back to their defaults.
        painter.begin(&gamma);
        op.printGrTempDescPage(&painter);
        painter.end();
        save(gamma, QStringLiteral("gamma_300dpi.png"));
        // The axis ends above the top of the gamma range, 135, set in prepare().
        QCOMPARE(op.m_grAxisMax, 140.0);
    }
};

QTEST_MAIN(TestReportPages)
#include "tst_reportpages.moc"
