// The report renderer's state, page metrics and both page layouts, on QImage painters of given sizes.
#include <QFontInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

#include "report/wordoperation.h"
#include "reporttestenv.h"

namespace
{

// Spelled out because standard C++ does not promise M_PI. It turns a borehole diameter into the
// width of its unrolled wall, D·π.
const double kPi = 3.14159265358979323846;

// Page width in pixels for a resolution, from the A4 width of 210 mm.
int a4Width(int dpi)
{
    // For 300 dpi, 300 · 210 / 25.4 + 0.5 is 2480.8 and floor gives 2480; 150 dpi gives 1240 and
    // 72 dpi gives 595. The value is already whole when lround sees it, so that call changes only
    // the type.
    return int(std::lround(std::floor(dpi * 210.0 / 25.4 + 0.5)));
}

} // namespace

// The layout tests share one path: settings go in through SystemConfig, a WordOperation receives a
// header with the borehole diameter, layout() runs, and the resulting rectangles are compared. The
// settings are static and outlive a single test, and the export layout writes to them, so the
// tests rely on init() for a known start.
class TestWordOperationLayout : public QObject
{
    Q_OBJECT
private:
    // Shared by all test functions and put back to its starting state by init(); a test must not
    // count on settings left by an earlier one.
    ReportTestEnv m_env;

    // Lays out a page of the given size; returns the renderer for inspection.
    void layout(WordOperation &op, int dpi, QSize size, bool print, int *rows = nullptr, int *cols = nullptr)
    {
        // Metrics come before either layout call, because the margins, font heights and column
        // widths in the page geometry follow from the resolution.
        op.initPageMetrics(dpi);
        if (print)
            op.setPageSize(size.width(), size.height());
        // Declared before the painter, so it is destroyed after it; a QPainter must not outlive
        // its device. The pixels stay uninitialised, which does no harm here because callers read
        // only the geometry kept in op.
        QImage page(size, QImage::Format_RGB888);
        QPainter painter(&page);
        if (print) {
            // Local copies, since calcPrintLayout changes its row and column arguments when fewer
            // columns fit. The print path reports the final grid this way and not through the
            // settings.
            int r = SystemConfig::getRecImageRows();
            int c = SystemConfig::getRecImageCols();
            op.calcPrintLayout(&painter, r, c);
            if (rows)
                *rows = r;
            if (cols)
                *cols = c;
        } else {
            // There are no output arguments here: the export layout writes the final grid to
            // SystemConfig, so rows and cols stay untouched and export tests read the settings
            // instead.
            op.calcExportLayout(&painter);
        }
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. If the check
    // fails, the test it precedes is not run.
    void init() { QVERIFY(m_env.reset()); }

    // State straight after construction, before initPageMetrics. The numbers are those of an A4
    // page at 300 dpi: 2480 / 210 gives 11.8095 pixels per millimetre and 2480 / 595.33 gives
    // 4.1658 per point. Fonts are still sized in points at this stage, whereas the metrics tests
    // read pixel sizes.
    void defaults()
    {
        WordOperation op;
        QCOMPARE(op.m_resolutionH, 2480);
        QCOMPARE(op.m_resolutionV, 3508);
        QCOMPARE(op.m_fPixelPreMM, 11.809523582458496f);
        QCOMPARE(op.m_fPixelPrePound, 4.165756702423096f);
        QCOMPARE(op.m_titleFont.family(), QStringLiteral("宋体"));
        QCOMPARE(op.m_titleFont.pointSize(), 15);
        QCOMPARE(op.m_textFont.pointSize(), 10);
        QCOMPARE(op.m_grValueMin, 0.0);
        QCOMPARE(op.m_grValueMax, 100.0);
        QCOMPARE(op.m_tempAxisMin, -20.0);
        QCOMPARE(op.m_tempAxisMax, 80.0);
        QVERIFY(op.m_rectPageValid.isNull());
        QVERIFY(op.m_blCellFrame);
        QVERIFY(!op.isCustomRockMode());
        QVERIFY(!op.hasLayout());
        // Without a layout there are no cells, so the lookup has to answer with an empty rectangle
        // and not index into the empty vector.
        QCOMPARE(op.getCellRect(0, 0), QRect());
    }

    void pageMetrics_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("titleIndex");
        QTest::addColumn<int>("textIndex");
        QTest::addColumn<int>("headerIndex");
        QTest::addColumn<int>("marginMm");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<float>("perMm");
        QTest::addColumn<float>("perPoint");
        QTest::addColumn<int>("titlePx");
        QTest::addColumn<int>("textPx");
        QTest::addColumn<int>("smallPx");
        QTest::addColumn<int>("headerPx");
        QTest::addColumn<int>("marginPx");
        QTest::addColumn<int>("elevation");
        QTest::addColumn<int>("descSpace");
        QTest::addColumn<int>("descWidth");
        QTest::addColumn<int>("grCurveW");
        QTest::addColumn<int>("grProfileW");
        // Pixel sizes: points × (width / 595.33), truncated. Index 12 is 20 points, 4 is 12, 0 is 8, 18 is 26;
        // an index outside 0..18 is 12 points.
        QTest::newRow("300 dpi defaults")
            << 300 << 12 << 4 << 4 << 2 << 2480 << 3508 << 11.809523582458496f << 4.165756702423096f << 83 << 49 << 41
            << 49 << 24 << 24 << 48 << 178 << 886 << 567;
        // Both ends of the index range plus one beyond it. Index 18 gives 26 · 4.1658 = 108.3, so
        // 108; index 0 gives 8 points and 33 pixels; header index 99 falls back to 12 points, so
        // 49.
        QTest::newRow("300 dpi extremes")
            << 300 << 18 << 0 << 99 << 5 << 2480 << 3508 << 11.809523582458496f << 4.165756702423096f << 108 << 33 << 41
            << 49 << 59 << 24 << 48 << 178 << 886 << 567;
        // Header index -1 checks the fallback from below: 12 · 2.0829 = 24.99, cut to 24.
        QTest::newRow("150 dpi") << 150 << 12 << 4 << -1 << 2 << 1240 << 1754 << 5.904761791229248f
                                 << 2.082878351211548f << 41 << 24 << 20 << 24 << 12 << 12 << 24 << 89 << 443 << 284;
        // One point is slightly less than a pixel here (0.99944), so cutting costs a whole pixel:
        // 20 points become 19 and 8 points become 7.
        QTest::newRow("72 dpi") << 72 << 12 << 2 << 0 << 5 << 595 << 842 << 2.8333332538604736f << 0.9994456768035889f
                                << 19 << 9 << 9 << 7 << 14 << 6 << 12 << 43 << 213 << 136;
    }

    void pageMetrics()
    {
        QFETCH(int, dpi);
        QFETCH(int, titleIndex);
        QFETCH(int, textIndex);
        QFETCH(int, headerIndex);
        QFETCH(int, marginMm);
        // The settings are stored before the renderer is built and measured, so the sizes below
        // come from this row's values.
        SystemConfig::setRecTitleFontSize(titleIndex);
        SystemConfig::setRecTextFontSize(textIndex);
        SystemConfig::setRecHeaderFontSize(headerIndex);
        SystemConfig::setRecPageLeftMargin(marginMm);
        SystemConfig::setRecPageTopMargin(marginMm);
        SystemConfig::setRecPageRightMargin(marginMm);
        SystemConfig::setRecPageBottomMargin(marginMm);

        WordOperation op;
        op.initPageMetrics(dpi);
        QTEST(op.m_resolutionH, "width");
        // A second check that does not rest on the table: the same width worked out from the paper
        // size.
        QCOMPARE(op.m_resolutionH, a4Width(dpi));
        QTEST(op.m_resolutionV, "height");
        QTEST(op.m_fPixelPreMM, "perMm");
        QTEST(op.m_fPixelPrePound, "perPoint");
        QTEST(op.m_titleFont.pixelSize(), "titlePx");
        QTEST(op.m_textFont.pixelSize(), "textPx");
        QTEST(op.m_smallFont.pixelSize(), "smallPx");
        QTEST(op.m_scalerTextFont.pixelSize(), "headerPx");
        // These are weights on the Qt 5 scale, where 75 is bold and 50 is normal. Qt 6 uses 700
        // and 400 for the same two.
        QCOMPARE(op.m_titleFont.weight(), 75);
        QCOMPARE(op.m_textFont.weight(), 50);
        for (const QFont &f : {op.m_titleFont, op.m_textFont, op.m_smallFont, op.m_scalerTextFont})
            QCOMPARE(f.family(), QStringLiteral("宋体"));
        QTEST(op.m_pageMarginL, "marginPx");
        QTEST(op.m_pageMarginT, "marginPx");
        QTEST(op.m_pageMarginR, "marginPx");
        QTEST(op.m_pageMarginB, "marginPx");
        // Unlike the page margins, these two stay at 20 for every resolution in the table.
        QCOMPARE(op.m_nWordLeftMargin, 20);
        QCOMPARE(op.m_nWordBottomMargin, 20);
        QFETCH(int, titlePx);
        QFETCH(int, textPx);
        QFETCH(int, headerPx);
        // Band heights are built from the font's pixel size plus a fixed padding, not from
        // measured glyphs, so they do not vary with the installed font. The first row gives 83 +
        // 10 = 93, 49 + 20 = 69, 49 + 16 = 65 and 2 · 49 = 98.
        QCOMPARE(op.m_titleH, titlePx + 10);
        QCOMPARE(op.m_imageHeaderH, textPx + 20);
        QCOMPARE(op.m_rockPositionH, textPx + 16);
        QCOMPARE(op.m_footerH, 2 * headerPx);
        QTEST(op.m_elevation, "elevation");
        QTEST(op.m_rockDescSpace, "descSpace");
        QTEST(op.m_rockDescWidth, "descWidth");
        QTEST(op.m_grCurveW, "grCurveW");
        QTEST(op.m_grProfileW, "grProfileW");
        QCOMPARE(op.m_colSpace, 0);
        QCOMPARE(op.m_rowSpace, 0);
        // Only these two depend on glyph shapes.
        QVERIFY(op.m_depthCoorW > 8);
        QCOMPARE(op.m_rockElevation, op.m_depthCoorW);
    }

    void pageFontsRender()
    {
        // With the substitutions installed, "宋体" resolves to a font that holds Chinese glyphs.
        WordOperation op;
        op.initPageMetrics(300);
        QFontMetrics fm(op.m_textFont);
        QVERIFY(fm.inFont(QChar(0x6DF1))); // 深
    }

    // Expected keys are in ascending depth order, with each diameter following its depth. In the
    // second row 12.5 is entered before 3.0, so both lists come out reversed.
    void shareData_data()
    {
        QTest::addColumn<QVector<float>>("depths");
        QTest::addColumn<QVector<float>>("diameters");
        QTest::addColumn<QList<float>>("keys");
        QTest::addColumn<QList<float>>("values");
        QTest::newRow("all empty") << QVector<float>{} << QVector<float>{} << QList<float>{} << QList<float>{};
        QTest::newRow("two segments") << QVector<float>{12.5f, 3.0f} << QVector<float>{0.076f, 0.096f}
                                      << QList<float>{3.0f, 12.5f} << QList<float>{0.096f, 0.076f};
        QTest::newRow("zero diameter skipped")
            << QVector<float>{5.0f, 6.0f} << QVector<float>{0.0f, 0.11f} << QList<float>{6.0f} << QList<float>{0.11f};
        QTest::newRow("equal depths keep the later")
            << QVector<float>{4.0f, 4.0f} << QVector<float>{0.09f, 0.13f} << QList<float>{4.0f} << QList<float>{0.13f};
        // A depth of -100 marks an unused slot, while a depth of 0 is a real one and must be kept.
        QTest::newRow("depth -100 unused")
            << QVector<float>{-100.0f, 0.0f} << QVector<float>{0.2f, 0.1f} << QList<float>{0.0f} << QList<float>{0.1f};
        // One NaN drops the pair, whether it stands in the depth or in the diameter. A NaN depth
        // could not serve as a map key either, because its comparisons are all false.
        QTest::newRow("NaN ignored") << QVector<float>{std::nanf(""), 2.0f} << QVector<float>{0.1f, std::nanf("")}
                                     << QList<float>{} << QList<float>{};
    }

    void shareData()
    {
        QFETCH(QVector<float>, depths);
        QFETCH(QVector<float>, diameters);
        auto header = ReportTestEnv::header(76);
        // Both vectors are read with the length of the first, so a data row must give as many
        // diameters as depths. Slots beyond them keep what the header helper put there; the first
        // row shows that these add nothing to the map.
        for (int i = 0; i < depths.size(); ++i) {
            header->headerExt.fSegDepth[i] = depths[i];
            header->headerExt.fSegDiameter[i] = diameters[i];
        }
        WordOperation op;
        op.setShareData(header);
        // Compares addresses: the renderer holds the same shared header, not a copy.
        QCOMPARE(op.getShareData().data(), header.data());
        QTEST(op.m_varApertureMap.keys(), "keys");
        QTEST(op.m_varApertureMap.values(), "values");
    }

    // The mode follows whichever list setter was called last, not whether a list has entries. That
    // is why clearExportData can empty both lists and still leave custom mode on.
    void markListsAndMode()
    {
        WordOperation op;
        QList<QSharedPointer<RockDescInfo>> marks{QSharedPointer<RockDescInfo>::create()};
        op.setCustomRockDescList(marks);
        QVERIFY(op.isCustomRockMode());
        op.setRockDescList(marks);
        QVERIFY(!op.isCustomRockMode());
        op.setCustomRockDescList(marks);
        op.clearExportData();
        QVERIFY(op.getRockDescList()->isEmpty());
        QVERIFY(op.m_customRockDescInfoList.isEmpty());
        QVERIFY(op.isCustomRockMode());

        QList<QSharedPointer<GrRockDescInfo>> gr{QSharedPointer<GrRockDescInfo>::create()};
        op.setGrRockDescList(gr);
        // Setting the same list twice must leave one entry: the setter replaces the list and does
        // not append to it.
        op.setGrRockDescList(gr);
        QCOMPARE(op.m_grRockDescList.size(), 1);

        // The last argument decides whether the output path is taken over. With false, getFileName
        // stays empty although a path was passed.
        op.setExportFileName("/d/a.qsi", "/d/out.docx", false);
        QVERIFY(op.getFileName().isEmpty());
        op.setExportFileName("/d/a.qsi", "/d/out.docx", true);
        QCOMPARE(op.getFileName(), QStringLiteral("/d/out.docx"));
        QCOMPARE(op.m_strDataFileName, QStringLiteral("/d/a.qsi"));
        double a = 0, b = 0;
        op.setDepthRange(1.5, 7.25);
        op.getDepthRange(a, b);
        QCOMPARE(a, 1.5);
        QCOMPARE(b, 7.25);
    }

    // With nothing to work on (no file record), the page, Word and gamma slots end at once with 0, so no caller
    // waits. The fracture-analysis page needs no record: it is drawn from the (empty) mark list and succeeds.
    void workerSlotsAnswerAtOnce()
    {
        WordOperation op;
        op.setExportFileName(QString(), m_env.path("out/x.docx"), true);
        QSignalSpy spy(&op, &WordOperation::progressPrompt);
        // The object lives in the calling thread, so invokeMethod runs the slot directly and its
        // signals are in the spy on return. The call returns false for a slot name it cannot find,
        // hence the check around it.
        for (const char *slot : {"createImageDoWorker", "createNewWordDoWorker", "exportGrDataDoWorker"}) {
            spy.clear();
            QVERIFY(QMetaObject::invokeMethod(&op, slot));
            QVERIFY2(!spy.isEmpty(), slot);
            QCOMPARE(spy.last().first().toInt(), 0);
        }
        // Drops the signals of the three slots above, so that the whole sequence can be compared
        // and not just its last value.
        spy.clear();
        QVERIFY(QMetaObject::invokeMethod(&op, "createGapImageDoWorker"));
        QList<int> values;
        for (const QList<QVariant> &args : qAsConst(spy))
            values << args.first().toInt();
        // Progress goes 20, then 100, and the closing 1 reports success, where the slots above
        // close with 0.
        QCOMPARE(values, (QList<int>{20, 100, 1}));
    }

    // Print keeps the title band free even when the title is off, whereas export gives that height
    // to the page content.
    void titleBand_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("print, title on") << true << true << true;
        QTest::newRow("print, title off") << true << false << true;
        QTest::newRow("export, title on") << false << true << true;
        QTest::newRow("export, title off") << false << false << false;
    }

    void titleBand()
    {
        QFETCH(bool, print);
        QFETCH(bool, title);
        QFETCH(bool, reserved);
        SystemConfig::setBlRecTitle(title);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        layout(op, 300, QSize(2480, 3508), print);
        QVERIFY(op.hasLayout());
        const QRect v = op.m_rectPageValid;
        QCOMPARE(v.left(), 24);
        QCOMPARE(v.top(), reserved ? 24 + op.m_titleH : 24);
        QCOMPARE(op.m_pageMargins[1], v.top());
        // QRect::right() is the last pixel inside the rectangle, one less than left + width, which
        // explains the extra 1: 2480 - 24 - 1 = 2455.
        QCOMPARE(v.right(), 2480 - 24 - 1);
        // The lower edge depends on the title setting in both modes. With the title on, the footer
        // height is taken off; with it off, 10 pixel rows are left above the margin, so the last
        // row is 3508 - 24 - 11 = 3473.
        QCOMPARE(v.bottom(), title ? 3508 - 24 - op.m_footerH - 1 : 3508 - 24 - 11);
        QCOMPARE(op.getCellRect(0, 0).topLeft(), v.topLeft());
    }

    // True scale: with one fitting column the image is D·π·imgH / section length wide.
    void trueScale_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("diameter");
        QTest::addColumn<double>("section");
        QTest::newRow("300 dpi, 76 mm, 2 m") << 300 << 76 << 2.0;
        QTest::newRow("300 dpi, 96 mm, 1 m") << 300 << 96 << 1.0;
        QTest::newRow("300 dpi, 150 mm, 3.5 m") << 300 << 150 << 3.5;
        QTest::newRow("150 dpi, 76 mm, 2 m") << 150 << 76 << 2.0;
        QTest::newRow("150 dpi, 110 mm, 1.25 m") << 150 << 110 << 1.25;
    }

    void trueScale()
    {
        QFETCH(int, dpi);
        QFETCH(int, diameter);
        QFETCH(double, section);
        SystemConfig::setRecSectionLen(section);
        // Whole millimetres, so that diameter and section length share a unit. For 76 mm and 2 m
        // the width is 76 · π / 2000 ≈ 0.119 of the height: an image 3000 pixels high would be 358
        // wide.
        const int secLenMm = int(section * 1000);
        for (bool print : {false, true}) {
            WordOperation op;
            op.setShareData(ReportTestEnv::header(diameter));
            const int w = a4Width(dpi);
            const int h = int(dpi * 297 / 25.4 + 0.5);
            layout(op, dpi, QSize(w, h), print);
            const QRect v = op.m_rectPageValid;
            int cellH = v.height();
            // A print cell includes a top and a bottom margin within its height, so they come off
            // before the scale is worked out. An export cell has none.
            if (print)
                cellH -= op.m_pageMarginT + op.m_pageMarginB;
            const int imgH = cellH - op.m_rockPositionH - op.m_imageHeaderH;
            const int expectedW = int(std::lround(diameter * kPi * imgH / secLenMm));
            const QRect img = op.getImageRect(0, 0);
            QCOMPARE(img.height(), imgH);
            // The print image rectangle also takes in a left and a right margin, so it is wider
            // than the true-scale width by both. Comparing it with expectedW alone would fail.
            QCOMPARE(img.width(), print ? expectedW + op.m_pageMarginL + op.m_pageMarginR : expectedW);
            QCOMPARE(img.left(), op.m_rockElevation + op.m_elevation + op.m_depthCoorW);
            QCOMPARE(img.top(), op.m_rockPositionH + op.m_imageHeaderH);
            // The spare width went to the lithology column, which ends at the cell's right edge.
            QCOMPARE(img.right() + 1 + op.m_rockDescWidth, op.getCellRect(0, 0).width());
        }
    }

    void spareWidthWithoutLithology()
    {
        // With these three off, the image has only the depth column to its left, and nothing on
        // the right can absorb the spare width.
        SystemConfig::setBlRecRockInfo(false);
        SystemConfig::setBlRecElevation(false);
        SystemConfig::setBlRecScaler(false);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        layout(op, 300, QSize(2480, 3508), false);
        const QRect cell = op.getCellRect(0, 0);
        const QRect img = op.getImageRect(0, 0);
        // No header height is subtracted here, unlike in trueScale: with the scaler off the image
        // begins right below the rock position band.
        const int imgH = cell.height() - op.m_rockPositionH;
        // The test sets no section length; 2000 is the reset settings' 2 m in millimetres.
        QCOMPARE(img.width(), int(std::lround(76 * kPi * imgH / 2000)));
        QCOMPARE(img.left(), op.m_depthCoorW);
        QCOMPARE(op.m_rockDescWidth, 0);
        QVERIFY(img.right() < cell.width() - 100); // the spare stays empty at the right
        QVERIFY(!op.m_blCellFrame);
    }

    // Two columns that do not fit but one does (D = 200 mm, 2 m sections): "列数优先" decides.
    void columnsFirst_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("autoMargin");
        QTest::addColumn<int>("cols");
        QTest::newRow("export, off") << false << false << 1;
        QTest::newRow("export, on") << false << true << 2;
        QTest::newRow("print, off") << true << false << 1;
        QTest::newRow("print, on") << true << true << 2;
    }

    void columnsFirst()
    {
        QFETCH(bool, print);
        QFETCH(bool, autoMargin);
        QFETCH(int, cols);
        SystemConfig::setRecImageCols(2);
        SystemConfig::setBlRecAutoMargin(autoMargin);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(200));
        int rows = 0, outCols = 0;
        layout(op, 300, QSize(2480, 3508), print, &rows, &outCols);
        QCOMPARE(op.layoutCols(), cols);
        QCOMPARE(op.vecCellRect.size(), cols);
        // The two modes report the lowered count in different places: print through its reference
        // argument, export through the stored setting.
        if (print)
            QCOMPARE(outCols, cols);
        else
            QCOMPARE(SystemConfig::getRecImageCols(), cols);
        const QRect img = op.getImageRect(0, 0);
        const int cellH = op.getCellRect(0, 0).height() - (print ? op.m_pageMarginT + op.m_pageMarginB : 0);
        const int trueW = int(std::lround(200 * kPi * (cellH - op.m_rockPositionH - op.m_imageHeaderH) / 2000));
        if (autoMargin) {
            QVERIFY2(img.width() < trueW, "the image is narrowed");
            // Neighbouring cells touch without a gap. The 1 is needed because right() still
            // belongs to the first cell.
            QCOMPARE(op.getCellRect(0, 1).left(), op.getCellRect(0, 0).right() + 1);
        } else {
            QCOMPARE(img.width() - (print ? op.m_pageMarginL + op.m_pageMarginR : 0), trueW);
        }
    }

    // What the set-up dialog is told agrees with what the pages get: the print layout on the preview's
    // 150 dpi page, the export layout on the 300 dpi page images.
    void fittedColumnsAgreeWithTheLayouts_data()
    {
        QTest::addColumn<int>("diameter");
        QTest::addColumn<double>("sectionLen");
        QTest::addColumn<int>("cols");
        QTest::addColumn<bool>("autoMargin");
        QTest::addColumn<bool>("title");
        QTest::addColumn<int>("lowered"); // what both layouts give
        // A value above 0 fixes the count for both layouts. The rows with -1 leave it open and
        // check only that the question and the layout agree.
        QTest::newRow("2 of D200 at 2 m: 1") << 200 << 2.0 << 2 << false << true << 1;
        QTest::newRow("2 of D200, columns first") << 200 << 2.0 << 2 << true << true << 2;
        QTest::newRow("5 of D110 at 2 m") << 110 << 2.0 << 5 << false << true << -1;
        QTest::newRow("10 of D50 at 1 m, no title") << 50 << 1.0 << 10 << false << false << -1;
        QTest::newRow("3 of D75 at 5 m") << 75 << 5.0 << 3 << false << true << 3;
        // When not even one column fits at true scale, fewer columns would not help, so the
        // requested 2 are kept even with the setting off.
        QTest::newRow("nothing fits: 2 stay") << 500 << 1.0 << 2 << false << true << 2;
    }

    void fittedColumnsAgreeWithTheLayouts()
    {
        QFETCH(int, diameter);
        QFETCH(double, sectionLen);
        QFETCH(int, cols);
        QFETCH(bool, autoMargin);
        QFETCH(bool, title);
        QFETCH(int, lowered);
        SystemConfig::setRecSectionLen(sectionLen);
        SystemConfig::setBlRecAutoMargin(autoMargin);
        SystemConfig::setBlRecTitle(title);
        for (const bool print : {true, false}) {
            // Set anew in each pass, because the export layout overwrites the stored count with
            // the one it settles on.
            SystemConfig::setRecImageCols(cols);
            WordOperation check;
            check.setShareData(ReportTestEnv::header(diameter));
            // Asked on a renderer of its own that has had neither metrics nor a painter: the
            // header and the settings are enough, and no layout state can colour the answer.
            const int fitted = check.fittedColumns(print);
            QCOMPARE(SystemConfig::getRecImageCols(), cols); // asking writes nothing

            WordOperation op;
            op.setShareData(ReportTestEnv::header(diameter));
            // Matches the two real uses: print is compared on a 150 dpi page of 1240 × 1754
            // pixels, export on a 300 dpi page of 2480 × 3508.
            const int dpi = print ? 150 : 300;
            int outCols = 0;
            layout(op, dpi, QSize(a4Width(dpi), print ? 1754 : 3508), print, nullptr, &outCols);
            QCOMPARE(fitted, op.layoutCols());
            if (lowered > 0)
                QCOMPARE(fitted, lowered);
        }
    }

    void columnsLoweredNotice_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("printCols");
        QTest::addColumn<int>("exportCols");
        QTest::addColumn<QString>("notice");
        // The shared ending holds the arguments used by the test below: 110 mm, 2.0 m with one
        // decimal, and the requested 3 columns, named twice. A row with another request would need
        // an ending of its own.
        const QString why = QStringLiteral("：孔径110mm、每段长度2.0m时，3列放不下按真实比例展开的孔壁图像。"
                                           "勾选“列数优先”可保留3列，图像将被压窄。");
        QTest::newRow("kept") << 3 << 3 << 3 << QString();
        // A count of 0 is below 3 but means that there is no layout, so it must not be announced
        // as a reduction.
        QTest::newRow("no layout") << 3 << 0 << 0 << QString();
        QTest::newRow("both alike") << 3 << 1 << 1 << QStringLiteral("每页列数将由3列减为1列") + why;
        // When both modes are lowered to different counts the text names each one; equal counts
        // share one short sentence, and a single lowered mode is named alone.
        QTest::newRow("both, unlike")
            << 3 << 1 << 2 << QStringLiteral("打印和预览的每页列数将由3列减为1列，打印到word和图片的减为2列") + why;
        QTest::newRow("print only") << 3 << 2 << 3 << QStringLiteral("打印和预览的每页列数将由3列减为2列") + why;
        QTest::newRow("export only") << 3 << 3 << 2 << QStringLiteral("打印到word和图片的每页列数将由3列减为2列") + why;
    }

    void columnsLoweredNotice()
    {
        QFETCH(int, requested);
        QFETCH(int, printCols);
        QFETCH(int, exportCols);
        QTEST(WordOperation::columnsLoweredNotice(requested, printCols, exportCols, 110, 2.0), "notice");
    }

    // Nothing fits at one column (D = 500 mm, 1 m sections): narrowed, or shortened to keep the scale.
    void nothingFits_data()
    {
        QTest::addColumn<bool>("autoMargin");
        QTest::newRow("auto margin off: shorter") << false;
        QTest::newRow("auto margin on: narrower") << true;
    }

    void nothingFits()
    {
        QFETCH(bool, autoMargin);
        SystemConfig::setRecSectionLen(1.0);
        SystemConfig::setBlRecAutoMargin(autoMargin);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(500));
        layout(op, 300, QSize(2480, 3508), false);
        const QRect cell = op.getCellRect(0, 0);
        const QRect img = op.getImageRect(0, 0);
        const int contentW = cell.width() - op.m_depthCoorW - op.m_rockElevation - op.m_elevation - op.m_rockDescWidth;
        // Either way the image fills the width left between the side columns; the setting affects
        // only its height.
        QCOMPARE(img.width(), contentW);
        const int imgH = cell.height() - op.m_rockPositionH - op.m_imageHeaderH;
        // With the setting off, the height follows from the width to keep the scale: a content
        // width of 2000 would give 2000 · 1000 / (500 · π), about 1273. With it on, the full
        // height stays and the wall is squeezed sideways.
        QCOMPARE(img.height(), autoMargin ? imgH : int(std::lround(contentW * 1000 / (500 * kPi))));
        QCOMPARE(op.layoutCols(), 1);
    }

    // In this mode the whole image is one cell, without margins, frame or grid, and the requested
    // 3 columns are ignored.
    void exportModeOne()
    {
        SystemConfig::setRecImageOutputMode(1);
        SystemConfig::setRecImageCols(3);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        layout(op, 300, QSize(900, 2000), false);
        QCOMPARE(op.vecCellRect, QVector<QRect>{QRect(0, 0, 900, 2000)});
        // The two-point constructor takes the last pixel inside, so a 900 × 2000 image ends at
        // (899, 1999). Only the depth column and the rock position band are cut off.
        QCOMPARE(op.getImageRect(0, 0), QRect(QPoint(op.m_depthCoorW, op.m_rockPositionH), QPoint(899, 1999)));
        QCOMPARE(op.m_rectPageValid, QRect(0, 0, 900, 2000));
        QVERIFY(!op.m_blCellFrame);
        QCOMPARE(SystemConfig::getRecImageCols(), 3); // not written in this mode
        for (int m : op.m_pageMargins)
            QCOMPARE(m, 0);
    }

    void exportWritesGrid()
    {
        SystemConfig::setRecImageRows(2);
        SystemConfig::setRecImageCols(3);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        layout(op, 300, QSize(2480, 3508), false);
        QCOMPARE(SystemConfig::getRecImageRows(), 2);
        QCOMPARE(SystemConfig::getRecImageCols(), 3);
        QCOMPARE(op.vecCellRect.size(), 6);
        const QRect c = op.getCellRect(1, 2);
        // Cells are stored row by row: row 1, column 2 of a grid 3 wide is index 1 · 3 + 2 = 5.
        QCOMPARE(c, op.vecCellRect.at(5));
        // The second row starts straight below the first, with no space between them.
        QCOMPARE(c.top(), op.m_rectPageValid.top() + c.height());
        QVERIFY(op.isLastCell(1, 2));
        QVERIFY(!op.isLastCell(1, 1));
        // A settings change while a page is drawn cannot move the cells.
        SystemConfig::setRecImageCols(1);
        QCOMPARE(op.getCellRect(1, 2), c);
        // Row 2 and, below, column 3 lie just outside the 2 × 3 grid. Both lookups give an empty
        // rectangle and do not run into another cell.
        QCOMPARE(op.getCellRect(2, 0), QRect());
        QCOMPARE(op.getImageRect(0, 3), QRect());
    }

    // Counts of 0 and below are raised to 1, and the raised values are written back to the
    // settings.
    void gridBelowOne()
    {
        SystemConfig::setRecImageRows(0);
        SystemConfig::setRecImageCols(-4);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        layout(op, 300, QSize(2480, 3508), false);
        QVERIFY(op.hasLayout());
        QCOMPARE(op.vecCellRect.size(), 1);
        QCOMPARE(SystemConfig::getRecImageRows(), 1);
        QCOMPARE(SystemConfig::getRecImageCols(), 1);
    }

    void noLayout_data()
    {
        QTest::addColumn<int>("diameter");
        QTest::addColumn<double>("section");
        QTest::addColumn<int>("mode");
        QTest::newRow("diameter 0") << 0 << 2.0 << 0;
        QTest::newRow("diameter negative") << -76 << 2.0 << 0;
        // 0.0009 m is 0.9 mm and becomes 0 when cut to whole millimetres, which would leave the
        // scale formula dividing by zero.
        QTest::newRow("section under 1 mm") << 76 << 0.0009 << 0;
        QTest::newRow("mode 1, diameter 0") << 0 << 2.0 << 1;
    }

    void noLayout()
    {
        QFETCH(int, diameter);
        QFETCH(double, section);
        QFETCH(int, mode);
        SystemConfig::setRecSectionLen(section);
        SystemConfig::setRecImageOutputMode(mode);
        SystemConfig::setRecImageCols(2);
        for (bool print : {false, true}) {
            WordOperation op;
            op.setShareData(ReportTestEnv::header(diameter));
            layout(op, 300, QSize(2480, 3508), print);
            QVERIFY(!op.hasLayout());
            QVERIFY(op.vecCellRect.isEmpty());
            QCOMPARE(op.getCellRect(0, 0), QRect());
            // A refused layout must leave the stored column count alone; otherwise one bad record
            // would change the settings for the next one.
            QCOMPARE(SystemConfig::getRecImageCols(), 2);
        }
    }

    void pageFrame()
    {
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        QImage page(2480, 3508, QImage::Format_RGB888);
        // Red is a colour the frame never uses, so a pixel that was not painted over would stand
        // out in the checks below.
        page.fill(Qt::red);
        op.initPageMetrics(300);
        QPainter painter(&page);
        // Called directly and not through layout(), whose page is gone when it returns; the frame
        // has to be drawn on an image that can still be read.
        op.calcExportLayout(&painter);
        QVERIFY(op.drawPageFrame(&painter));
        // Ends the painting before the pixels are read, so that everything drawn has reached the
        // image.
        painter.end();
        const QRect v = op.m_rectPageValid;
        // (5, 5) lies in the margin, outside the frame. White there shows that the whole page is
        // cleared, not just the area inside.
        QCOMPARE(page.pixelColor(5, 5), QColor(Qt::white));
        // 300 pixels away from the corner, so this hits the top line itself; the next check does
        // the same for the left line. The white centre shows that the frame is an outline and not
        // filled.
        QCOMPARE(page.pixelColor(v.left() + 300, v.top()), QColor(Qt::black));
        QCOMPARE(page.pixelColor(v.left(), v.top() + 300), QColor(Qt::black));
        QCOMPARE(page.pixelColor(v.center()), QColor(Qt::white));
    }

    void parsePointList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<QPoint>>("points");
        QTest::newRow("measuring tool form") << "(10, 200); (30, 250); " << QVector<QPoint>{{10, 200}, {30, 250}};
        QTest::newRow("empty") << "" << QVector<QPoint>{};
        QTest::newRow("part with one number skipped") << "(5);(1,2);" << QVector<QPoint>{{1, 2}};
        // A part that is not a number still counts and gives 0, but an empty part between two
        // commas is skipped, so (3,,9) reads as 3 and 9.
        QTest::newRow("bad number is 0") << "(x, 4);(3,,9)" << QVector<QPoint>{{0, 4}, {3, 9}};
        QTest::newRow("extra numbers ignored") << "(1,2,3)" << QVector<QPoint>{{1, 2}};
    }

    void parsePointList()
    {
        QFETCH(QString, text);
        QTEST(WordOperation::parsePointList(text), "points");
        // Only y decides the order: (9, 1) comes before (0, 2) despite its larger x.
        QVERIFY(WordOperation::comparePointY(QPoint(9, 1), QPoint(0, 2)));
        // Equal y must give false in either order, as std::sort requires of a comparison.
        QVERIFY(!WordOperation::comparePointY(QPoint(0, 2), QPoint(9, 2)));
    }
};

QTEST_MAIN(TestWordOperationLayout)
#include "tst_wordoperationlayout.moc"
