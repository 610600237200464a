// Statistics diagram pages and appendix table 4: counters and rose rows as tables, the pages drawn on a worker
// thread without any widget, the 2 × 2 grid, custom-mark mode and the gap of the joint-density page.
#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QThread>
#include <QtTest>

#include "datafiles/lynxheader.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"

namespace
{

// Type 2 is what the counters and the rose count; tests pass 3, 4 or 5 for marks that must be left
// out. Only start_depth is set, so a test that depends on where a mark ends sets stop_depth
// itself.
QSharedPointer<RockDescInfo> fracture(double dipDirection, double dip, int type = 2, double width = 0.002,
                                      double depth = 10)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->desc_type = type;
    m->h_angle = dipDirection;
    m->p_angle = dip;
    m->rock_width = width;
    m->start_depth = depth;
    return m;
}

bool isWhite(QColor c)
{
    return c.red() > 250 && c.green() > 250 && c.blue() > 250;
}

// Looks at every second pixel in both directions, about a quarter of the area, so a count of 500
// stands for roughly 2000 pixels. Anything that is not near white counts, a coloured background
// included. The rectangle is clipped first because pixelColor() is only valid inside the image.
int inkIn(const QImage &image, const QRect &rect)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            if (!isWhite(image.pixelColor(x, y)))
                ++n;
    return n;
}

// A page device that keeps every text drawn on it with the point it was drawn at, and nothing else.
class TextCapture : public QPaintDevice
{
public:
    // The point is in device pixels, after the painter's transform, so it can be compared with a
    // cell rectangle of the page.
    struct Text {
        QPointF at;
        QString text;
    };

    explicit TextCapture(QSize size) : m_size(size), m_engine(this) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QVector<Text> texts;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        // The logical dpi scales point-sized fonts, and 150 is the value the tests also hand to
        // page() when they draw here. 1240 × 1754 pixels at 150 dpi is an A4 page.
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 150;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this value by the same scale to get the fractional pixel ratio, so
            // returning the scale itself means a ratio of 1.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // With all features claimed the painter passes transforms on as state and does not emulate
        // them, which is why the engine has to keep the transform itself.
        explicit Engine(TextCapture *owner) : QPaintEngine(QPaintEngine::AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        // The painter reports only what changed since the last call, so the transform is copied
        // when its flag is set and otherwise kept for the texts that follow.
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        // QPaintEngine declares drawPixmap() pure virtual, so it must exist; pictures are dropped
        // because the tests read nothing but texts here.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            // p is the left end of the text's baseline in the painter's own coordinates. It is
            // mapped now, while the transform in force for this text is still known. One drawn
            // string can arrive as several items.
            m_owner->texts.append({m_transform.map(p), item.text()});
        }
        Type type() const override { return User; }

    private:
        TextCapture *m_owner;
        QTransform m_transform;
    };

    QSize m_size;
    // Mutable because paintEngine() is const but has to return a pointer the painter can change.
    // The engine holds a pointer back to this device, and its constructor only stores it.
    mutable Engine m_engine;
};

} // namespace

// Drives the counters, the table and the two page functions directly, without an export run. Marks
// go in through setRockDescList(), the drawing area through page(), and results are read from
// return values, image pixels or captured texts. Qt Test runs each private slot, and a slot ending
// in _data supplies the rows of the slot it is named after.
class TestWordOperationStatistics : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;

    // The rectangle is written after initPageMetrics(), so the one given here is in force when a
    // page is drawn, whatever the metrics set up.
    void page(WordOperation &op, int dpi, QRect valid)
    {
        op.initPageMetrics(dpi);
        op.m_rectPageValid = valid;
    }

private slots:
    // Runs before each test and each data row, so settings changed by one, such as the report
    // range, are reset for the next.
    void init() { QVERIFY(m_env.reset()); }

    // The rows sit on the class and quadrant limits. A limit belongs to the upper class: 30.0 is
    // medium and 60.0 steep. Direction 90 is already SE, 180 SW and 270 NW. Values outside the
    // normal range still count: a dip of -3 is steep, a direction of -1 or 360 is NW. So -1 with
    // dip 40 is medium (1 × 4) plus NW (1), index 5.
    void counters_data()
    {
        QTest::addColumn<double>("dipDirection");
        QTest::addColumn<double>("dip");
        QTest::addColumn<int>("index"); // class × 4 + quadrant (NE, NW, SW, SE)
        QTest::newRow("29.9 low, 45 NE") << 45.0 << 29.9 << 0;
        QTest::newRow("30 medium") << 45.0 << 30.0 << 4;
        QTest::newRow("60 steep, not medium") << 45.0 << 60.0 << 8;
        QTest::newRow("90 steep") << 45.0 << 90.0 << 8;
        QTest::newRow("negative dip steep") << 45.0 << -3.0 << 8;
        QTest::newRow("90 SE") << 90.0 << 10.0 << 3;
        QTest::newRow("180 SW") << 180.0 << 10.0 << 2;
        QTest::newRow("270 NW") << 270.0 << 10.0 << 1;
        QTest::newRow("360 NW") << 360.0 << 10.0 << 1;
        QTest::newRow("negative direction NW") << -1.0 << 40.0 << 5;
    }

    void counters()
    {
        QFETCH(double, dipDirection);
        QFETCH(double, dip);
        QFETCH(int, index);
        // The marks of type 3 and 5 both lie at 10/10, which would be low NE, index 0. If they
        // were counted, the first row would give 3 there instead of 1 and the other rows a stray
        // 2.
        const QVector<int> c =
            WordOperation::dipClassCounters({fracture(dipDirection, dip), fracture(10, 10, 3), fracture(10, 10, 5)});
        QCOMPARE(c.size(), 12);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(c[i], i == index ? 1 : 0);
    }

    // Sectors are 10 degrees wide and numbered from 0, so 355 falls in sector 35. 9.999 stays in
    // sector 0 although its mean prints as 10.00 with two decimals. 360 is folded to 0 before the
    // mean is taken, while -5 keeps its sign in the mean.
    void roseRows_data()
    {
        QTest::addColumn<QVector<double>>("directions");
        QTest::addColumn<QString>("rows"); // "sector:count:mean" joined by spaces
        QTest::newRow("2 and 5") << QVector<double>{2, 5} << "0:2:3.50";
        QTest::newRow("10 in sector 1, 9.999 in 0") << QVector<double>{10, 9.999} << "0:1:10.00 1:1:10.00";
        QTest::newRow("ascending, only non-empty") << QVector<double>{355, 15, 17} << "1:2:16.00 35:1:355.00";
        QTest::newRow("360 with the rose in sector 0") << QVector<double>{360} << "0:1:0.00";
        QTest::newRow("370 and -15 left out, -5 in sector 0") << QVector<double>{370, -15, -5} << "0:1:-5.00";
        QTest::newRow("none") << QVector<double>{} << "";
    }

    void roseRows()
    {
        QFETCH(QVector<double>, directions);
        QList<QSharedPointer<RockDescInfo>> marks;
        for (double d : directions)
            marks << fracture(d, 40);
        // Counted by mistake, it would add the row "10:1:100.00" to each case, the empty one
        // included.
        marks << fracture(100, 40, 4); // not a fracture
        QStringList got;
        for (const auto &r : WordOperation::roseRows(marks))
            got << QStringLiteral("%1:%2:%3").arg(r.sector).arg(r.count).arg(r.mean, 0, 'f', 2);
        QTEST(got.join(' '), "rows");
    }

    // Without fractures table 4 still has its four headers and counts as built.
    void roseTableWithoutFractures()
    {
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        op.setExportFileName(QString(), m_env.path("r.docx"), true);
        // The document and its page setup have to exist before a table can be built into it.
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        // The only mark has type 3, so the list is not empty but holds nothing for the rose.
        op.setRockDescList({fracture(10, 10, 3)});
        QVERIFY(op.buildRoseStatTable());
        // The index moves on even though the table has no data rows. cellText() below counts
        // tables, rows and columns from 1.
        QCOMPARE(op.m_nTableIndex, 2);
        QStringList headers;
        for (int c = 1; c <= 4; ++c)
            headers << op.cellText(1, 1, c);
        QCOMPARE(headers, (QStringList{"孔号", "角度区间", "个数", "平均值"}));
        op.close(false);
    }

    // Both pages on a worker thread: no widget is created there.
    void pagesOnAWorkerThread()
    {
        // Counted before the thread starts and compared after it has ended, so a widget made and
        // kept by the drawing code shows up as a difference.
        const int widgetsBefore = QApplication::allWidgets().size();
        WordOperation op;
        QList<QSharedPointer<RockDescInfo>> marks;
        // Directions run from 0 to 351 and dips from 10 to 88, which spreads the marks over all
        // quadrants and classes. Widths run from 0 to 6 mm, so zero apertures are drawn too.
        for (int i = 0; i < 40; ++i)
            marks << fracture(i * 9, 10 + i * 2, 2, 0.001 * (i % 7), 10 + i * 0.5);
        op.setRockDescList(marks);
        QImage analysis(2480, 3508, QImage::Format_RGB888), fisher(2480, 3508, QImage::Format_RGB888);
        QThread *thread = QThread::create([&]() {
            page(op, 300, QRect(QPoint(59, 59), QPoint(2480 - 60, 3508 - 60)));
            QPainter a(&analysis);
            op.drawRockDescPage(&a);
            a.end();
            QPainter f(&fisher);
            op.drawFisherPage(&f);
        });
        thread->start();
        QVERIFY(thread->wait(240000));
        delete thread;
        QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
        // A QRect made from two corner points includes both: 59 to 2420 is 2362 pixels wide and 59
        // to 3448 is 3390 high, so a quadrant is 1181 × 1695.
        const QRect v(QPoint(59, 59), QPoint(2480 - 60, 3508 - 60));
        const int w = v.width() / 2, h = v.height() / 2;
        // Four diagrams, one in each quadrant.
        for (const QRect &q : {QRect(v.left(), v.top(), w, h), QRect(v.left() + w, v.top(), w, h),
                               QRect(v.left(), v.top() + h, w, h), QRect(v.left() + w, v.top() + h, w, h)})
            QVERIFY(inkIn(analysis, q) > 500);
        // The joint-density page: the table in yellow and green, the chart, a 100-pixel gap, the stereonet.
        QCOMPARE(fisher.pixelColor(v.left() + 10, v.top() + 10), QColor(Qt::yellow));
        QCOMPARE(fisher.pixelColor(v.left() + v.width() / 2, v.top() + 10), QColor(Qt::green));
        // The table takes five rows of R = 3390 / 20 = 169, so the chart starts at Y = 59 + 845 =
        // 904. Each band is (3390 - 904 - 100) / 2 = 1193 high, the gap covers 2097 to 2196 and
        // the stereonet starts at 2197.
        const int R = v.height() / 20;
        const int Y = v.top() + 5 * R;
        const int band = (v.height() - Y - 100) / 2;
        QVERIFY(inkIn(fisher, QRect(v.left(), Y, v.width(), band)) > 500);
        // Five pixels are left out at each end of the gap, so a line on the edge of a band does
        // not count. The image was never filled, so a clean gap also shows that the page paints
        // its own background.
        QCOMPARE(inkIn(fisher, QRect(v.left(), Y + band + 5, v.width(), 90)), 0);
        QVERIFY(inkIn(fisher, QRect(v.left(), Y + band + 100, v.width(), band)) > 500);
    }

    // The green cell of the statistics table's first row ("统计孔号") holds the hole's number, as the other
    // report pages print it, not the word "孔号".
    void jointDensityPageNamesTheHole()
    {
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        // Written into the header before setShareData(), so the operation gets a header that
        // already carries the number.
        LYNXheader::setFieldText(header->lynxHeader.bore_number, 40, QStringLiteral("ZK-02"));
        op.setShareData(header);
        op.setRockDescList({fracture(45, 30), fracture(200, 70)});
        const QRect v(QPoint(20, 20), QPoint(20 + 1199, 20 + 1699));
        page(op, 150, v);
        TextCapture capture(QSize(1240, 1754));
        QPainter p(&capture);
        op.drawFisherPage(&p);
        p.end();
        // With a valid area of 1200 × 1700 both C and R are 85. The first two columns hold the
        // yellow label, so the green cell starts at 190 and is 1020 wide, from y 20 to 104.
        const int C = v.width() / 14, R = v.height() / 20;
        const QRect green(v.left() + 2 * C, v.top(), 12 * C, R);
        QStringList inGreen;
        for (const TextCapture::Text &t : capture.texts)
            if (green.contains(t.at.toPoint()))
                inGreen << t.text;
        // The pieces are joined because the painter may split one string. An extra word in the
        // cell would appear here as well.
        QCOMPARE(inGreen.join(QString()), QStringLiteral("ZK-02"));

        // The page as a picture, for a look: the hole number centred in the green cell.
        QImage image(1240, 1754, QImage::Format_RGB888);
        QPainter ip(&image);
        op.drawFisherPage(&ip);
        ip.end();
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES"))
            image.save(qEnvironmentVariable("ORBIS_SAVE_FRAMES") + QStringLiteral("/joint-density.png"));
        QCOMPARE(image.pixelColor(green.left() + 5, green.top() + 5), QColor(Qt::green));
        int ink = 0;
        // value() is the largest of the three colour channels. Pure green has 255, so only dark
        // text falls below 80. The inset keeps the cell's border lines out of the count.
        for (int y = green.top() + 2; y < green.bottom() - 1; ++y)
            for (int x = green.left() + 2; x < green.right() - 1; ++x)
                if (image.pixelColor(x, y).value() < 80)
                    ++ink;
        QVERIFY(ink > 20);
    }

    // A report of 1 to 2 m draws its analysis pages from the marks that reach into its range: a fracture at 2.5 m on
    // a hole that ends at 2 m is in none of its diagrams, nor in the joint-density page's counters.
    void analysisPagesCountOnlyMarksInTheReportRange()
    {
        ReportTestEnv::usePages(1.0, 2.0, 1.0, true);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        const QRect v(QPoint(20, 20), QPoint(20 + 1199, 20 + 1699));
        page(op, 150, v);
        // Filled before drawing because a new QImage has undefined pixels and whole images are
        // compared below. The range is not passed in: each call uses the one last set by
        // usePages().
        auto draw = [&](const QList<QSharedPointer<RockDescInfo>> &marks) {
            op.setRockDescList(marks);
            QImage image(1240, 1754, QImage::Format_RGB888);
            image.fill(Qt::white);
            QPainter p(&image);
            op.drawRockDescPage(&p);
            return image;
        };
        const auto inside = fracture(300, 45, 2, 0.002, 1.5);
        const auto beyond = fracture(120, 45, 2, 0.002, 2.5);
        // The helper leaves the end depth alone, and the range test needs both ends: 1.50 to 1.55
        // lies inside 1 to 2 m, 2.50 to 2.55 beyond it.
        inside->stop_depth = 1.55;
        beyond->stop_depth = 2.55;
        const QImage both = draw({inside, beyond});
        const QImage alone = draw({inside});
        // Only the range changes; the operation and both marks stay the same. This shows that the
        // second fracture was missing because of its depth.
        ReportTestEnv::usePages(1.0, 3.0, 1.0, true);
        const QImage reaching = draw({inside, beyond});
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES")) {
            both.save(qEnvironmentVariable("ORBIS_SAVE_FRAMES") + QStringLiteral("/analysis-1-2m.png"));
            reaching.save(qEnvironmentVariable("ORBIS_SAVE_FRAMES") + QStringLiteral("/analysis-1-3m.png"));
        }
        // The pole plot (the upper-left diagram) has the 120/45 pole in its south-east quarter only when the report
        // reaches 2.5 m; otherwise the page is the page of the fracture inside alone.
        const int w = v.width() / 2, h = v.height() / 2;
        // Each diagram is 600 × 850, so this is x 320 to 619 and y 445 to 869. Direction 120 lies
        // between east and south and falls here, while 300 lies in the opposite quarter.
        const QRect southEast(v.left() + w / 2, v.top() + h / 2, w / 2, h / 2);
        auto bluePixels = [&southEast](const QImage &image) {
            int n = 0;
            for (int y = southEast.top(); y <= southEast.bottom(); ++y)
                for (int x = southEast.left(); x <= southEast.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += c.blue() > 150 && c.red() < 100 && c.green() < 100 ? 1 : 0;
                }
            return n;
        };
        QCOMPARE(bluePixels(both), 0);
        QVERIFY(bluePixels(reaching) > 20);
        QCOMPARE(both, alone);

        // The joint-density page's twelve counters: the 300/45 alone (medium, NW).
        ReportTestEnv::usePages(1.0, 2.0, 1.0, true);
        op.setRockDescList({inside, beyond});
        TextCapture capture(QSize(1240, 1754));
        QPainter p(&capture);
        op.drawFisherPage(&p);
        p.end();
        const int C = v.width() / 14, R = v.height() / 20;
        QStringList counters;
        // Cells are visited from left to right, so the list follows the columns and not the
        // drawing order. The counters are in the fourth table row, y 275 to 359, from x 190 on. A
        // cell without text would shorten the list and fail the comparison. Medium NW is 1 × 4 +
        // 1, the sixth entry.
        for (int i = 0; i < 12; ++i) {
            const QRect cell(v.left() + 2 * C + i * C, v.top() + 3 * R, C, R);
            for (const TextCapture::Text &t : capture.texts)
                if (cell.contains(t.at.toPoint()))
                    counters << t.text;
        }
        QCOMPARE(counters, (QStringList{"0", "0", "0", "0", "0", "1", "0", "0", "0", "0", "0", "0"}));
    }

    // An odd valid width leaves the last pixel column blank; custom-mark mode shows the custom list.
    void gridAndCustomMarks()
    {
        WordOperation op;
        op.setRockDescList({});
        QList<QSharedPointer<RockDescInfo>> custom;
        for (int i = 0; i < 30; ++i)
            custom << fracture(i * 12, 20 + i);
        op.setCustomRockDescList(custom);
        // Halving gives 500 and 700, so the diagrams cover x 20 to 1019 and y 20 to 1419. Column
        // 1020 and row 1420 are left over.
        page(op, 150, QRect(QPoint(20, 20), QPoint(20 + 1000, 20 + 1400))); // 1001 × 1401
        QImage image(1240, 1754, QImage::Format_RGB888);
        // Red, so that white in the leftover column and row can only come from the page's own
        // background.
        image.fill(Qt::red);
        QPainter p(&image);
        op.drawRockDescPage(&p);
        p.end();
        for (int y = 20; y <= 1420; y += 50)
            QVERIFY(isWhite(image.pixelColor(1020, y)));
        QVERIFY(isWhite(image.pixelColor(600, 1420)));
        // The rose of the custom list has petals: compare with the empty file list.
        const QRect rose(20 + 500, 20, 500, 700);
        // Compared with a second drawing and not with 0, since axes and captions are ink in both.
        const int withCustom = inkIn(image, rose);
        op.setRockDescList({});
        QImage empty(1240, 1754, QImage::Format_RGB888);
        QPainter e(&empty);
        // With the flag off the page goes back to the file list, which is empty.
        op.m_blCustomRock = false;
        op.drawRockDescPage(&e);
        e.end();
        QVERIFY(withCustom > inkIn(empty, rose));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestWordOperationStatistics)
#include "tst_wordoperationstatistics.moc"
