// The project information page and the gamma, temperature and lithology page: geometry as tables, drawing
// checked by colour probes.
#include <QPaintEngine>
#include <QPainter>
#include <QtTest>

#include <cmath>

#include "datafiles/miscutils.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"
#include "support/fixedpaintdevice.h"

namespace
{

// All three channels must be low, so black text and ruling count as ink while a saturated curve
// colour such as pure blue (0, 0, 255) does not.
bool isDark(QColor c)
{
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}
// The margin of 15 below full white lets faintly tinted, antialiased pixels still pass as
// background.
bool isWhite(QColor c)
{
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}
// Low red keeps magenta out, so the first and second gamma channels can be told apart where their
// curves cross.
bool isBlue(QColor c)
{
    return c.blue() > 180 && c.red() < 90 && c.green() < 90;
}
bool isMagenta(QColor c)
{
    return c.red() > 180 && c.blue() > 180 && c.green() < 90;
}

// Counts the pixels of rect that satisfy pred. The rect is clipped to the image first, so a probe
// that sticks out counts only real pixels, and one wholly outside counts 0. An expected count of 0
// therefore says something only if the rect lies on the page.
template <typename Pred> int countIn(const QImage &image, const QRect &rect, Pred pred)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    // QRect's bottom() and right() are the last row and column inside the rect, hence <= in both
    // loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pred(image.pixelColor(x, y)))
                ++n;
    return n;
}

// Leaves data_idx alone. A test that places layers by sample index has to set it itself, as
// gammaPage() does.
QSharedPointer<GrDataInfo> sample(double depth, double gr, double gr2, double temp)
{
    auto s = QSharedPointer<GrDataInfo>::create();
    s->depth = depth;
    s->gr_data = gr;
    s->gr_data_2 = gr2;
    s->temp_data = temp;
    return s;
}

// startIdx and stopIdx are in the numbering of the samples' data_idx, not positions in the list.
// Legend 0 stands for a layer without a rock type, which gets no tiles.
QSharedPointer<GrRockDescInfo> layer(int legend, int startIdx, int stopIdx, double top, double bottom,
                                     const QString &desc)
{
    auto m = QSharedPointer<GrRockDescInfo>::create();
    m->desc_type = legend;
    m->start_idx = startIdx;
    m->stop_idx = stopIdx;
    m->start_depth = top;
    m->stop_depth = bottom;
    m->rock_desc = desc;
    return m;
}

// The polylines a drawing strokes: the points of each, in the order drawn.
class PolylineRecorder : public FixedPaintDevice
{
public:
    // The strokes pile up over the life of the device and are never cleared, so a test that
    // compares two drawings needs a recorder for each.
    explicit PolylineRecorder(const QSize &size) : FixedPaintDevice(size) {}
    // QPainter asks for the engine through a const method but needs a pointer it can modify, which
    // is why m_engine is mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QVector<QPolygonF> &polylines() const { return m_engine.polylines; }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Claiming all features stops QPainter from emulating the ones an engine lacks. An
        // emulated stroke could reach the engine as something other than a polyline and would go
        // unrecorded.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        // Returning false here would leave the painter inactive, and nothing would be recorded.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        // Dropped on purpose: the base class would turn the glyphs into paths and paint those.
        void drawTextItem(const QPointF &, const QTextItem &) override {}
        // Filled and closed shapes come with another mode and are left out. Single straight lines
        // may also arrive here as polylines of two points, so the list can hold more than the
        // curves and a reader has to pick those out by length. The points are copied because the
        // array belongs to the caller and is valid only during the call.
        void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
        {
            if (mode == PolylineMode)
                polylines.append(QPolygonF(QVector<QPointF>(points, points + count)));
        }
        QVector<QPolygonF> polylines;
    };
    mutable Engine m_engine;
};

} // namespace

// Axis ranges, ticks, depth marks and tile rows are checked as plain tables through static
// functions. The page tests paint into an image, work out from the operation's own metrics where
// something must stand, and count pixels of the expected colour there.
class TestWordOperationGammaPage : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;

    // A 150 dpi print page with the print layout's margins.
    void printPage(WordOperation &op, QImage &page)
    {
        // The resolution and the header go in before calcPrintLayout(), which lays the page out.
        // 1240 x 1754 is A4 at 150 dpi: 210 / 25.4 * 150 = 1240 and 297 / 25.4 * 150 = 1754.
        op.initPageMetrics(150);
        op.setShareData(ReportTestEnv::header(76));
        page = QImage(1240, 1754, QImage::Format_RGB888);
        // This painter ends with the method. An image takes one painter at a time, so the caller
        // can open its own only after that.
        QPainter painter(&page);
        int rows = 1, cols = 1;
        op.calcPrintLayout(&painter, rows, cols);
    }

private slots:
    void initTestCase() { MiscUtils::initRockTypeList(); }
    void init() { QVERIFY(m_env.reset()); }

    // Each row needs at least as many values as names, since the test reads both lists with the
    // same index.
    void projectInfoPage_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("four slots") << "检测报告"
                                    << QStringList{"钻孔编号：", "孔径(mm)：", "初始深度(m)：", "结束深度(m)："}
                                    << QStringList{"ZK1", "76", "10.00", "50.00"};
        // The height of the title row comes from the font and not from the text, so the table
        // starts at the same place without a title.
        QTest::newRow("empty title keeps its row") << "" << QStringList{"钻孔编号："} << QStringList{"ZK1"};
        QTest::newRow("name without value") << "报告" << QStringList{"钻孔编号：", "备注："} << QStringList{"ZK1", ""};
        QTest::newRow("value without name") << "报告" << QStringList{""} << QStringList{"ZK1"};
        QStringList ten, tenValues;
        for (int i = 1; i <= 10; ++i)
            ten << QStringLiteral("参数%1：").arg(i), tenValues << QString::number(i);
        QTest::newRow("ten slots") << "报告" << ten << tenValues;
        QTest::newRow("no parameters") << "报告" << QStringList{} << QStringList{};
    }

    void projectInfoPage()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        WordOperation op;
        QImage page;
        printPage(op, page);
        // Red is a colour the page does not use. Any pixel still pure red after printing is one
        // the page left unpainted.
        page.fill(Qt::red);
        QPainter painter(&page);
        op.printProjectInfoPage(&painter, title, names, values);
        painter.end();

        const int L = op.m_pageMargins[0], T = op.m_pageMargins[1], R = op.m_pageMargins[2];
        const double W = 1240 - L - R;
        // The title row: the title font's line height plus 5 mm, kept fractional.
        const double h = QFontMetricsF(op.m_titleFont).height() + 5 * 1240.0 / 210;
        QCOMPARE(countIn(page, page.rect(), [](QColor c) { return c == QColor(Qt::red); }), 0);
        // The probe stops 3 px short of the row's end. The table's top line would otherwise count
        // as title ink and fail the row with the empty title.
        const int titleInk = countIn(page, QRect(L, T, int(W), int(h) - 3), isDark);
        QCOMPARE(titleInk > 0, !title.isEmpty());
        const int n = names.size();
        // Stays fractional, with int() applied only at each probe. Cutting h itself to whole
        // pixels would lose up to a pixel a row, and by the tenth row the probe would miss its
        // line.
        const double y0 = T + h;
        // Without parameters there must be no table at all, not even its top line, so everything
        // below the title row has to be free of ink.
        if (n == 0) {
            QCOMPARE(countIn(page, QRect(0, int(y0) + 2, 1240, 1754 - int(y0) - 2), isDark), 0);
            return;
        }
        // Row lines every h from y0, the last one at the table's bottom; the divider at the middle.
        for (int i = 0; i <= n; ++i) {
            // A line at a fractional height can land on the pixel row above or below it, so either
            // one will do.
            const int y = int(y0 + i * h);
            QVERIFY2(isDark(page.pixelColor(L + 30, y)) || isDark(page.pixelColor(L + 30, y + 1)),
                     qPrintable(QString::number(i)));
        }
        // Six pixels under the last line the page is white again: neither another row nor the
        // divider runs on past the table.
        QVERIFY(isWhite(page.pixelColor(L + 30, int(y0 + n * h) + 6)));
        const int divider = int(L + W / 2);
        QVERIFY(isDark(page.pixelColor(divider, int(y0 + h / 2))));
        QVERIFY(isWhite(page.pixelColor(divider, int(y0 + n * h) + 6)));
        for (int i = 0; i < n; ++i) {
            // The cells are inset by 6 px at the sides and 4 px above and below, which keeps the
            // ruling out of the ink count.
            const QRect nameCell(L + 6, int(y0 + i * h) + 4, int(W / 2) - 12, int(h) - 8);
            const QRect valueCell(divider + 6, int(y0 + i * h) + 4, int(W / 2) - 12, int(h) - 8);
            // Checked both ways: text must leave ink, and an empty name or value must leave its
            // cell blank while the other half of the row is still printed.
            QCOMPARE(countIn(page, nameCell, isDark) > 0, !names.at(i).isEmpty());
            QCOMPARE(countIn(page, valueCell, isDark) > 0, !values.at(i).isEmpty());
        }
    }

    // The ends lie on whole tens. In these cases 0 stays on the axis and the upper end does not
    // fall below 100, so 20..80 gives 0..100.
    void axisRanges_data()
    {
        QTest::addColumn<double>("grMin");
        QTest::addColumn<double>("grMax");
        QTest::addColumn<int>("grZoom");
        QTest::addColumn<double>("axisMin");
        QTest::addColumn<double>("axisMax");
        QTest::newRow("20..80: 0..100") << 20.0 << 80.0 << 1 << 0.0 << 100.0;
        QTest::newRow("-3..450: -10..450") << -3.0 << 450.0 << 1 << -10.0 << 450.0;
        // The zoom stretches the span upwards from the minimum: 0 + 2 * 300 = 600.
        QTest::newRow("zoom 2 doubles the span") << 0.0 << 300.0 << 2 << 0.0 << 600.0;
        QTest::newRow("zoom 0 counts as 1") << 0.0 << 300.0 << 0 << 0.0 << 300.0;
        // Values just past a whole ten go to the next ten: the curve stays inside the box.
        QTest::newRow("max 120.4: 130") << 0.0 << 120.4 << 1 << 0.0 << 130.0;
        QTest::newRow("min -30.5: -40") << -30.5 << 80.0 << 1 << -40.0 << 100.0;
        // The boundary case: a maximum already on a whole ten stays there and is not pushed on to
        // 120.
        QTest::newRow("max 110: 110") << 0.0 << 110.0 << 1 << 0.0 << 110.0;
    }

    void axisRanges()
    {
        QFETCH(double, grMin);
        QFETCH(double, grMax);
        QFETCH(int, grZoom);
        double a = 0, b = 0;
        WordOperation::gammaAxisRange(grMin, grMax, grZoom, a, b);
        QTEST(a, "axisMin");
        QTEST(b, "axisMax");
        // The rule behind the table, whatever the rounding: the axis covers 0, the minimum and the
        // zoomed span. qMax(1, grZoom) repeats the reading of zoom 0 as 1.
        QVERIFY(a <= qMin(grMin, 0.0) && b >= grMin + qMax(1, grZoom) * (grMax - grMin));
    }

    // Unlike the gamma axis, this one need not contain 0. A minimum on a whole ten moves one ten
    // down, and a negative one goes a further ten below its own: -5.5 gives -20, not -10.
    void tempRanges_data()
    {
        QTest::addColumn<double>("tMin");
        QTest::addColumn<double>("tMax");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("axisMin");
        QTest::addColumn<double>("axisMax");
        QTest::newRow("12.3..35.5: 10..40") << 12.3 << 35.5 << 1 << 10.0 << 40.0;
        // A log of constant temperature has no span, yet the axis keeps a width of ten.
        QTest::newRow("0..0: -10..0") << 0.0 << 0.0 << 1 << -10.0 << 0.0;
        QTest::newRow("max 40.3: 50") << 12.3 << 40.3 << 1 << 10.0 << 50.0;
        QTest::newRow("negative") << -5.5 << 8.0 << 1 << -20.0 << 10.0;
        // The span of 10 becomes 30, so the top is 10 + 30 = 40, while the minimum of 10 moves
        // down to 0.
        QTest::newRow("zoom 3") << 10.0 << 20.0 << 3 << 0.0 << 40.0;
    }

    void tempRanges()
    {
        QFETCH(double, tMin);
        QFETCH(double, tMax);
        QFETCH(int, zoom);
        double a = 0, b = 0;
        WordOperation::tempAxisRange(tMin, tMax, zoom, a, b);
        QTEST(a, "axisMin");
        QTEST(b, "axisMax");
    }

    void scaleTicks()
    {
        // 0..100: step 2, a labelled tick every 20; the ends are labelled separately.
        auto gamma = WordOperation::gammaScaleTicks(0, 100);
        // 2, 4 .. 98 makes 49 ticks; 0 and 100 are not among them.
        QCOMPARE(gamma.size(), 49);
        QCOMPARE(gamma.first().value, 2);
        QCOMPARE(gamma.last().value, 98);
        QVector<int> majors;
        for (const auto &t : gamma)
            if (t.major)
                majors << t.value;
        QCOMPARE(majors, (QVector<int>{20, 40, 60, 80}));
        // -10..450: step 9, major 90.
        gamma = WordOperation::gammaScaleTicks(-10, 450);
        majors.clear();
        for (const auto &t : gamma)
            if (t.major)
                majors << t.value;
        // Major ticks are multiples of 90 strictly inside the axis. 450 is one too, but it is the
        // axis end and so is missing.
        QCOMPARE(majors, (QVector<int>{0, 90, 180, 270, 360}));
        // Ticks sit on multiples of the step and are not counted from the axis minimum, so the
        // first after -10 is -9 and not -1.
        QCOMPARE(gamma.first().value, -9);
        QCOMPARE(gamma.size(), 51); // -9 .. 441 in nines
        // Temperature 10..40: minor every 2, major every 10.
        const auto temp = WordOperation::tempScaleTicks(10, 40);
        // Every 2 from 12 to 38: (38 - 12) / 2 + 1 = 14.
        QCOMPARE(temp.size(), 14); // 12 .. 38
        majors.clear();
        for (const auto &t : temp)
            if (t.major)
                majors << t.value;
        QCOMPARE(majors, (QVector<int>{20, 30}));
        // -100..100: step 4, minor ticks every 8.
        QCOMPARE(WordOperation::tempScaleTicks(-100, 100).size(), 25); // multiples of 8
    }

    void depthMarks()
    {
        // Exact binary depths: 9.75, 10.125, 10.1875, 10.25, 10.375, 10.5, 11.0, 11.25.
        const QVector<double> depths{9.75, 10.125, 10.1875, 10.25, 10.375, 10.5, 11.0, 11.25};
        const auto marks = WordOperation::gammaDepthMarks(depths);
        QVector<QPair<int, int>> got;
        for (const auto &m : marks)
            got << qMakePair(m.index, int(m.kind));
        using M = WordOperation::DepthMark;
        // A mark goes to the first sample at or past a new metre or fifth of a metre. 10.125 is
        // the first past 10, and 10.1875 is still below 10.2, so index 2 has none. 10.25 passes
        // 10.2, 10.375 has not reached 10.4, and 10.5 has. The first and last samples get labels
        // wherever they fall, so 11.25 is a label and not a tick.
        const QVector<QPair<int, int>> expected{{0, M::FirstLabel}, {1, M::MetreLabel}, {3, M::FifthTick},
                                                {5, M::FifthTick},  {6, M::MetreLabel}, {7, M::LastLabel}};
        QCOMPARE(got, expected);
        // A single sample is both first and last, and must not be labelled twice.
        QCOMPARE(WordOperation::gammaDepthMarks({12.0}).size(), 1);
        QVERIFY(WordOperation::gammaDepthMarks({}).isEmpty());
    }

    void legendTiles_data()
    {
        QTest::addColumn<int>("y1");
        QTest::addColumn<int>("y2");
        QTest::addColumn<QVector<QPair<int, int>>>("tiles");
        using T = QVector<QPair<int, int>>;
        // Each pair is a top row and a height. Tiles start every 20 rows but are 21 high, so
        // neighbours share a row and no gap shows. The last is cut at y2 inclusive: 150 - 140 + 1
        // = 11.
        QTest::newRow("2.5 tiles") << 100 << 150 << T{{100, 21}, {120, 21}, {140, 11}};
        QTest::newRow("3 tiles") << 100 << 160 << T{{100, 21}, {120, 21}, {140, 21}};
        QTest::newRow("less than one") << 100 << 105 << T{{100, 6}};
        QTest::newRow("one row") << 100 << 101 << T{{100, 2}};
        // The inclusive count would give a height of 1 here; a layer without height must get no
        // tile instead.
        QTest::newRow("no height: no tile") << 100 << 100 << T{};
    }

    void legendTiles()
    {
        QFETCH(int, y1);
        QFETCH(int, y2);
        QTEST(WordOperation::legendTileRows(y1, y2, 20), "tiles");
    }

    void gammaPage_data()
    {
        QTest::addColumn<bool>("azimuthal");
        QTest::addColumn<int>("firstIndex"); // sample index of the first sample handed over
        QTest::newRow("two curves") << false << 0;
        QTest::newRow("three curves") << true << 0;
        // A log from 10 m hands over samples from index 10000 on: the marks are placed against those.
        QTest::newRow("log from sample 10000") << false << 10000;
    }

    void gammaPage()
    {
        QFETCH(bool, azimuthal);
        QFETCH(int, firstIndex);
        // This setting is static and outlives the operation, so each row sets it and the end of
        // the test puts it back to false for those that follow.
        MiscUtils::setAzimuthGrData(azimuthal);
        WordOperation op;
        QImage page;
        printPage(op, page);
        op.getShareData()->headerExt.nGrScaleStep = 1;
        op.getShareData()->headerExt.nTempScaleStep = 1;
        QList<QSharedPointer<GrDataInfo>> samples;
        for (int k = 0; k < 200; ++k) {
            samples << sample(10.0 + k * 0.05, 50 + 30 * std::sin(k / 10.0), 40, 25);
            // The layers below use the same numbering. Starting at 10000 shows that they are
            // placed by their distance from the first sample and not by the raw index.
            samples.last()->data_idx = firstIndex + k;
        }
        op.setGrData(samples);
        op.setGrValueRange(20, 80);
        op.setTempValueRange(20, 30);
        const int f = firstIndex;
        // The layers meet at sample f + 100. The first has a legend and a description of two
        // lines, the second neither.
        op.setGrRockDescList(
            {layer(3, f, f + 100, 10.0, 15.0, "灰色砂岩\n中粒"), layer(0, f + 100, f + 199, 15.0, 19.95, "")});
        QPainter painter(&page);
        op.printGrTempDescPage(&painter);
        painter.end();
        QCOMPARE(op.m_grAxisMin, 0.0);
        QCOMPARE(op.m_grAxisMax, 100.0);
        QCOMPARE(op.m_tempAxisMin, 10.0);
        QCOMPARE(op.m_tempAxisMax, 30.0);

        // The expected geometry: a header band of 50 mm, then one row of height dy for each of the
        // 200 samples. C is the box the curves are drawn in.
        const QRect R = op.m_rectPageValid;
        const int hdr = int(50 * op.m_fPixelPreMM);
        const int P0 = R.top() + hdr;
        const double dy = double(R.height() - hdr) / 200;
        const QRect C(QPoint(R.left() + op.m_grCurveW - 2, R.top()),
                      QPoint(R.right() - op.m_grProfileW - 2, R.bottom()));
        // The gamma curve in blue at sample 50's row and value.
        const int k = 50;
        // The value scaled onto the axis of 0..100. Sample 50 has 50 + 30 * sin(5), about 21.2, so
        // the curve crosses its row about a fifth of the way into the box.
        const double x = (samples[k]->gr_data - 0) * C.width() / 100.0 + C.left();
        const int y = P0 + int(k * dy);
        // A window of 7 x 3 px allows for rounding and the width of the pen.
        QVERIFY(countIn(page, QRect(int(x) - 3, y - 1, 7, 3), isBlue) > 0);
        // The second channel, magenta at 40 CPS, only for azimuthal data.
        const double x2 = 40 * C.width() / 100.0 + C.left();
        // The second channel is constant at 40, so its curve is a vertical line and a narrow strip
        // down the whole box finds it.
        QCOMPARE(countIn(page, QRect(int(x2) - 3, P0 + 5, 7, R.bottom() - P0 - 10), isMagenta) > 0, azimuthal);
        // Legend tiles in column 0 of the first layer; none for the layer without a rock type.
        const int cw = op.m_grCurveW / 5;
        // The offsets 0, 100 and 199 hold for every data row, since firstIndex drops out of the
        // position.
        const int ly1 = qRound(0 * dy + P0), ly2 = qRound(100 * dy + P0), ly3 = qRound(199 * dy + P0);
        const QRect tiles1(R.left() + 4, ly1 + 4, cw - 8, ly2 - ly1 - 8);
        const QRect tiles2(R.left() + 4, ly2 + 4, cw - 8, ly3 - ly2 - 8);
        // The tiles are a pattern and not a solid fill, so a tenth of the area being coloured is
        // enough. The inset of 4 px keeps the borders out, which lets the empty layer below be
        // held to exactly 0.
        QVERIFY(countIn(page, tiles1, [](QColor c) { return !isWhite(c); }) > tiles1.width() * tiles1.height() / 10);
        QCOMPARE(countIn(page, tiles2, [](QColor c) { return !isWhite(c); }), 0);

        // The "℃" of the temperature title leaves ink inside its own box.
        const QString title = QStringLiteral("温度(℃)");
        const QFontMetrics tfm(op.m_textFont);
        // The title is centred in the box. Its first three characters come before the sign, so
        // their advance gives the sign's left edge.
        const int titleLeft = C.left() + (C.width() - tfm.horizontalAdvance(title)) / 2;
        const QRect sign(titleLeft + tfm.horizontalAdvance(title.left(3)), R.top(),
                         tfm.horizontalAdvance(title.mid(3, 1)), hdr / 4);
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            page.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                          .filePath(QStringLiteral("report_gamma_page_%1.png").arg(QTest::currentDataTag())));
        // A glyph the font cannot supply might leave the box blank, so on failure the message
        // names the font family actually used.
        QVERIFY2(countIn(page, sign, [](QColor c) { return c.lightness() < 160; }) > 10,
                 qPrintable(QFontInfo(op.m_textFont).family()));
        MiscUtils::setAzimuthGrData(false);
    }

    // The last depth ("137.00m") stands inside the frame, no two depth labels overlap, and every label lies inside
    // the depth column (no digit under its border line, none over the metre ticks), at print and at page image
    // resolution: samples every 0.1 m, so that whole metres fall close to both ends.
    void depthLabelsInsideAndApart_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::newRow("150 dpi, 100 to 137 m") << 150 << 100.0 << 137.0;
        QTest::newRow("300 dpi, 100 to 137 m") << 300 << 100.0 << 137.0;
        QTest::newRow("150 dpi, 100 to 136.9 m") << 150 << 100.0 << 136.9;
        QTest::newRow("150 dpi, 83 to 137 m") << 150 << 83.0 << 137.0;
        QTest::newRow("300 dpi, 83 to 137 m") << 300 << 83.0 << 137.0;
        // Four digits before the point make the widest labels, the hardest case for the column's
        // width.
        QTest::newRow("150 dpi, 1083 to 1137 m") << 150 << 1083.0 << 1137.0;
    }

    void depthLabelsInsideAndApart()
    {
        QFETCH(int, dpi);
        QFETCH(double, first);
        QFETCH(double, last);
        WordOperation op;
        op.initPageMetrics(dpi);
        op.setShareData(ReportTestEnv::header(76));
        op.getShareData()->headerExt.nGrScaleStep = 1;
        op.getShareData()->headerExt.nTempScaleStep = 1;
        QImage page(op.pageWidth(), op.pageHeight(), QImage::Format_RGB888);
        page.fill(Qt::white);
        QPainter painter(&page);
        int rows = 1, cols = 1;
        op.calcPrintLayout(&painter, rows, cols);
        QList<QSharedPointer<GrDataInfo>> samples;
        // Rounded, not cut: a difference such as 36.9 is not exact in binary, and truncating could
        // lose the last sample. 100 to 137 m gives 371 samples.
        const int n = int(std::lround((last - first) * 10)) + 1;
        // The added 1e-9 keeps a sum such as 100 + k * 0.1 from ending just below a whole metre,
        // which would move that metre's label to the next sample. It disappears in the two printed
        // decimals.
        for (int k = 0; k < n; ++k)
            samples << sample(first + k * 0.1 + 1e-9, 50, 40, 25);
        op.setGrData(samples);
        op.setGrValueRange(20, 80);
        op.setTempValueRange(20, 30);
        op.printGrTempDescPage(&painter);
        painter.end();
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            page.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                          .filePath(QStringLiteral("report_gamma_labels_%1.png").arg(QTest::currentDataTag())));

        const QRect R = op.m_rectPageValid;
        const int hdr = int(50 * op.m_fPixelPreMM);
        const int P0 = R.top() + hdr;
        const QRect column = op.gammaDepthLabelColumn();
        QVector<double> depths;
        for (const auto &s : samples)
            depths << s->depth;
        const QFontMetrics fm(op.m_smallFont);
        // Given the same frame, row height and font as the page, this returns the label boxes,
        // which the ink on the page is then checked against.
        const auto labels = WordOperation::gammaDepthLabels(depths, P0, double(R.height() - hdr) / n,
                                                            R.top() + R.height(), fm.height(), column.width());
        // At least the first, the last and one metre between them; with fewer, the overlap check
        // would prove little.
        QVERIFY(labels.size() >= 3);
        QCOMPARE(labels.first().text, QString::asprintf("%.2fm", first));
        QCOMPARE(labels.last().text, QString::asprintf("%.2fm", last));
        for (int i = 0; i < labels.size(); ++i) {
            QVERIFY2(labels.at(i).rect.top() >= P0 && labels.at(i).rect.bottom() < R.bottom(),
                     qPrintable(labels.at(i).text));
            // Every pair is compared, not just neighbours, so the check does not depend on the
            // order of the labels.
            for (int j = i + 1; j < labels.size(); ++j)
                QVERIFY2(!labels.at(i).rect.intersects(labels.at(j).rect),
                         qPrintable(labels.at(i).text + " / " + labels.at(j).text));
        }
        auto dark = [](QColor c) { return c.lightness() < 128; };
        // The depth column's border line and the curve box's left edge, found on the page: the lithology
        // block's fourth line is four fifths of the curve width from the frame, the box starts at that width.
        const int border = R.left() + 4 * (op.m_grCurveW / 5);
        const int boxLeft = R.left() + op.m_grCurveW - 2;
        const int lineRow = (P0 + R.bottom()) / 2;
        QVERIFY(dark(page.pixelColor(border, lineRow)));
        // The line's width in pixels is measured on the page, because it may differ between 150
        // and 300 dpi.
        int lineRight = border; // the last dark column of the line
        while (dark(page.pixelColor(lineRight + 1, lineRow)))
            ++lineRight;
        int lineLeft = border;
        while (dark(page.pixelColor(lineLeft - 1, lineRow)))
            --lineLeft;
        for (const auto &label : labels) {
            // The label boxes are relative to the column, so they are shifted to its left edge and
            // then widened to whole pixels to take in all of the ink.
            const QRect rows = label.rect.translated(column.left(), 0).toAlignedRect();
            // The label's ink: between the line and the metre ticks, and nothing on either side of the line.
            QVERIFY2(
                countIn(page, QRect(lineRight + 1, rows.top(), boxLeft - 20 - lineRight - 1, rows.height()), dark) > 20,
                qPrintable(label.text));
            QVERIFY2(countIn(page, QRect(lineRight + 1, rows.top(), 2, rows.height()), dark) == 0,
                     qPrintable(label.text + " touches the column's border line"));
            QVERIFY2(countIn(page, QRect(lineLeft - 3, rows.top(), 3, rows.height()), dark) == 0,
                     qPrintable(label.text + " reaches left of the column's border line"));
            // Clear of the long metre tick in its row: a white column parts them.
            bool parted = false;
            for (int x = boxLeft - 21; x > boxLeft - 30 && !parted; --x)
                parted = countIn(page, QRect(x, rows.top(), 1, rows.height()), dark) == 0;
            // One column without ink in the 9 px left of the ticks is enough to show that the
            // label ends before them.
            QVERIFY2(parted, qPrintable(label.text + " runs into the ticks"));
        }
        // Nothing of the last label below the frame.
        const QRect below(lineRight + 1, R.bottom() + 4, boxLeft - lineRight - 1, page.height() - R.bottom() - 4);
        QCOMPARE(countIn(page, below, dark), 0);
    }

    // The curves of a long log (a sample a millimetre over 100 m) are stroked a few thousand samples at a time, so
    // that the page's memory does not follow the hole's length: every curve passes through every sample, in
    // pieces that join end to start.
    void longLogInPieces()
    {
        for (bool azimuthal : {false, true}) {
            MiscUtils::setAzimuthGrData(azimuthal);
            WordOperation op;
            QImage page;
            printPage(op, page);
            constexpr int kSamples = 100000;
            QList<QSharedPointer<GrDataInfo>> samples;
            for (int k = 0; k < kSamples; ++k)
                samples << sample(10.0 + k * 0.001, 50 + 30 * std::sin(k / 700.0), 40, 20 + k * 1e-4);
            op.setGrData(samples);
            op.setGrValueRange(20, 80);
            op.setTempValueRange(20, 30);
            if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR")) {
                QPainter pagePainter(&page);
                op.printGrTempDescPage(&pagePainter);
                pagePainter.end();
                page.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                              .filePath(QStringLiteral("report_gamma_long_log_%1.png").arg(azimuthal)));
            }
            // A recorder of the page's size takes the image's place, so the layout made by
            // printPage() still fits and the strokes can be read as points.
            PolylineRecorder device(page.size());
            QPainter painter(&device);
            op.printGrTempDescPage(&painter);
            painter.end();
            int longest = 0;
            QVector<QPolygonF> curves; // the pieces of each curve joined again
            // Joins a piece to the curve before it when it starts at that curve's last point, and
            // drops the shared point so that it counts once: two pieces of 8192 make 16383. A
            // curve that already has all its samples takes no more, which keeps the next curve
            // separate.
            for (const QPolygonF &piece : device.polylines()) {
                longest = qMax(longest, int(piece.size()));
                if (!curves.isEmpty() && curves.last().size() < kSamples && curves.last().last() == piece.first())
                    curves.last() << piece.mid(1);
                else
                    curves << piece;
            }
            // At 8192 points a piece and one shared point at each join, 100000 samples need at
            // least 13 pieces.
            QVERIFY2(longest <= 8192, qPrintable(QStringLiteral("a polyline of %1 points").arg(longest)));
            int whole = 0;
            // Only curves with exactly one point per sample count, so grid lines and ticks that
            // were recorded as short polylines do not matter.
            for (const QPolygonF &curve : qAsConst(curves))
                whole += curve.size() == kSamples ? 1 : 0;
            // Gamma and temperature, and the second gamma channel for azimuthal data.
            QCOMPARE(whole, azimuthal ? 3 : 2);
        }
        MiscUtils::setAzimuthGrData(false);
    }

    void nothingWithoutSamples()
    {
        WordOperation op;
        QImage page;
        printPage(op, page);
        // Filled after printPage(), so that any drawing by printGrTempDescPage(), even a plain
        // white background, would show at the centre or the corner.
        page.fill(Qt::red);
        QPainter painter(&page);
        op.printGrTempDescPage(&painter);
        painter.end();
        QCOMPARE(page.pixelColor(600, 900), QColor(Qt::red));
        QCOMPARE(page.pixelColor(0, 0), QColor(Qt::red));
    }
};

QTEST_MAIN(TestWordOperationGammaPage)
#include "tst_wordoperationgammapage.moc"
