#include <QtTest>

#include "datafiles/displaysections.h"
#include "datafiles/fileheader.h"
#include "imageview/depthruler.h"
#include "imageview/imageplanarhelperwidget.h"
#include "support/planarviewfixture.h"

#include <cmath>

using F = PlanarViewFixture;

namespace
{

constexpr double kRowStep = 0.001; // one row a millimetre, as the probe writes them
constexpr int kPixels = 180;

// The screen colour of an RGB565 pixel value, as painting it gives.
QRgb screenColour(quint16 value)
{
    QImage one(1, 1, QImage::Format_RGB16);
    *reinterpret_cast<quint16 *>(one.scanLine(0)) = value;
    return one.convertToFormat(QImage::Format_RGB32).pixel(0, 0);
}

struct Window {
    float length = 1.0f; // display section length, m
    float step = 0.05f;  // section step, m
    double top = 10.0;   // depth of the first row, m
    bool columns = false;
    int height = 466;
};

// Rows one millimetre apart over one display section, with pixels from `pixel(k, c)`, cut into sections as the
// view hub cuts them and handed to a view of the given height.
template <typename PixelFn>
QList<QSharedPointer<ImageRowInfo>> loadWindow(ImagePlanarHelperWidget &view, const Window &w, PixelFn pixel)
{
    const int count = int(std::lround(double(w.length) / kRowStep)) + 1;
    QList<QSharedPointer<ImageRowInfo>> rows;
    QVector<float> depths;
    for (int k = 0; k < count; ++k) {
        auto row = QSharedPointer<ImageRowInfo>::create(quint16(kPixels));
        for (int c = 0; c < kPixels; ++c)
            row->pPixels[c] = pixel(k, c);
        row->fDepth = float(w.top + k * kRowStep);
        rows.append(row);
        depths.append(row->fDepth);
    }
    QVector<QVector2D> depthRanges;
    QVector<QPoint> rowRanges;
    DisplaySections::cut(depths, w.step, &depthRanges, &rowRanges);

    auto header = F::makeHeader(w.length);
    header->lynxHeader.section_step = w.step;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(551, w.height);
    view.show();
    view.setShareData(header);
    view.updateHoleDiameter();
    view.setRockInfoVisible(w.columns);
    view.setPixelRange(F::kStartPixel, F::kStartPixel + count - 1);
    view.setSectionData(rows, DisplaySections::makeImages(rows, rowRanges), depthRanges, rowRanges);
    return rows;
}

void addWindows()
{
    QTest::addColumn<float>("length");
    QTest::addColumn<float>("step");
    QTest::addColumn<double>("top");
    QTest::addColumn<bool>("columns");
    QTest::addColumn<int>("height");
    QTest::newRow("1 m at 85 m, columns shown") << 1.0f << 0.05f << 85.0 << true << 466;
    QTest::newRow("1 m, step of a changed length") << 1.0f << 0.075f << 85.0 << false << 520;
    QTest::newRow("2 m at 125.5 m") << 2.0f << 0.1f << 125.5 << false << 700;
    QTest::newRow("2 m, odd step, columns shown") << 2.0f << 0.0375f << 125.5 << true << 600;
    QTest::newRow("0.25 m at 12.345 m") << 0.25f << 0.0125f << 12.345 << false << 300;
    QTest::newRow("0.2 m, a row over several widget rows") << 0.2f << 0.01f << 30.0 << true << 700;
    QTest::newRow("4 m, short widget") << 4.0f << 0.15f << 40.0 << true << 380;
    QTest::newRow("10 m at 200 m") << 10.0f << 0.5f << 200.0 << false << 800;
}

Window fetchWindow()
{
    Window w;
    w.length = *static_cast<float *>(QTest::qData("length", qMetaTypeId<float>()));
    w.step = *static_cast<float *>(QTest::qData("step", qMetaTypeId<float>()));
    w.top = *static_cast<double *>(QTest::qData("top", qMetaTypeId<double>()));
    w.columns = *static_cast<bool *>(QTest::qData("columns", qMetaTypeId<bool>()));
    w.height = *static_cast<int *>(QTest::qData("height", qMetaTypeId<int>()));
    return w;
}

} // namespace

class TestImagePlanarDepthAxis : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<RockDescInfo>("RockDescInfo"); }
    void rulerTicksReadTheirDepth_data() { addWindows(); }
    void rulerTicksReadTheirDepth();
    void markOnATraceStoresItsDepths_data() { addWindows(); }
    void markOnATraceStoresItsDepths();
};

// Each labelled tick of the painted ruler: the read-out on its widget row gives the tick's depth within half a
// widget row and half an image row, and the image painted on that row is the row read out.
void TestImagePlanarDepthAxis::rulerTicksReadTheirDepth()
{
    const Window w = fetchWindow();
    ImagePlanarHelperWidget view;
    // Every row its own colour, the same across, so the painted row can be told from its neighbours.
    const auto rows = loadWindow(view, w, [](int k, int) { return quint16((k * 2654435761u) >> 16); });
    const QImage shot = view.grab().toImage();
    const QRect draw = view.getDrawRect();
    const double ppm = draw.height() / double(w.length);

    // The labelled ticks above the bottom tick, which closes the image (a label on the last row shares it).
    const int bottomRow =
        draw.top() + int(std::floor((double(view.getBottomDepth()) - double(view.getTopDepth())) * ppm));
    QVector<double> tickDepths;
    for (const DepthRuler::Tick &tick :
         DepthRuler::compute(view.getTopDepth(), view.getBottomDepth(), draw.top(), draw.height(), 16.0).ticks)
        if (draw.top() + std::floor((tick.centimetre * 0.01 - double(view.getTopDepth())) * ppm) < bottomRow)
            tickDepths.append(tick.centimetre * 0.01);
    QVector<int> tickRows;
    for (int y = draw.top() + 1; y < bottomRow; ++y)
        if (qGray(shot.pixel(draw.left() - 8, y)) < 100)
            tickRows.append(y);
    QCOMPARE(tickRows.size(), tickDepths.size());
    QVERIFY(tickRows.size() >= 2);

    for (int j = 0; j < tickRows.size(); ++j) {
        const double tickDepth = tickDepths.at(j);
        const int y = tickRows.at(j);
        QVector2D scale;
        float depth = 0.0f, azimuth = 0.0f;
        int column = 0, row = 0;
        ushort pixel = 0;
        QVERIFY(view.getPointInfo(draw.left() + 3, y, scale, depth, azimuth, column, row, pixel));
        const double tolerance = 0.5 / ppm + 0.5 * kRowStep + 1e-5;
        QVERIFY2(std::fabs(double(depth) - tickDepth) <= tolerance,
                 qPrintable(QString("tick %1 m on row %2 reads %3 m (tolerance %4 m)")
                                .arg(tickDepth, 0, 'f', 2)
                                .arg(y)
                                .arg(double(depth), 0, 'f', 4)
                                .arg(tolerance, 0, 'f', 4)));
        QCOMPARE(double(depth), double(rows.at(row - F::kStartPixel)->fDepth));
        // Where a widget row shows one image row, what is painted there is the row read out (where it stands for
        // several, it shows them together).
        if (ppm * kRowStep >= 1.0)
            QCOMPARE(shot.pixel(draw.left() + 3, y), screenColour(pixel));
        // The vertical scale shown is the widget rows one image row takes where it is painted.
        QVERIFY2(std::fabs(double(scale.y()) - ppm * kRowStep) <= 1e-3 * ppm * kRowStep,
                 qPrintable(QString("scale %1, painted %2").arg(double(scale.y())).arg(ppm * kRowStep)));
        // Back again: the tick's depth is placed on the tick's row.
        QCOMPARE(view.depthToScreen(tickDepth, 0.0).y(), y);
    }
}

// A plane's trace drawn into the rows: a pick on the topmost and the lowest painted pixels of the trace stores the
// trace's top and bottom depths, and the stored rows are the rows at those depths.
void TestImagePlanarDepthAxis::markOnATraceStoresItsDepths()
{
    const Window w = fetchWindow();
    const double amplitude = 0.3 * double(w.length);
    const double centre = w.top + 0.5 * double(w.length);
    const double half = 2.5 * kRowStep; // five rows thick
    const auto traceDepth = [&](int c) {
        return centre - amplitude * std::cos(2.0 * M_PI * (c - kPixels / 4) / kPixels);
    };
    ImagePlanarHelperWidget view;
    const auto rows = loadWindow(view, w, [&](int k, int c) {
        const double d = w.top + k * kRowStep;
        return quint16(std::fabs(d - traceDepth(c)) <= half ? 0x0000 : 0xC618);
    });
    const QImage shot = view.grab().toImage();
    if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES"))
        shot.save(QStringLiteral("%1/depthaxis_%2.png")
                      .arg(qEnvironmentVariable("ORBIS_SAVE_FRAMES"))
                      .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
    const QRect draw = view.getDrawRect();
    const double ppm = draw.height() / double(w.length);

    QPoint top(-1, -1), bottom(-1, -1);
    for (int y = draw.top(); y <= draw.bottom(); ++y)
        for (int x = draw.left(); x <= draw.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 60) {
                if (top.y() < 0)
                    top = QPoint(x, y);
                bottom = QPoint(x, y);
            }
    QVERIFY(top.y() >= 0);

    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(2);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, top);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, bottom);
    QCOMPARE(spy.count(), 1);
    const RockDescInfo info = spy.last().at(1).value<RockDescInfo>();
    const double tolerance = 1.0 / ppm + 3.0 * kRowStep + 1e-5;
    QVERIFY2(
        std::fabs(info.start_depth - (centre - amplitude)) <= tolerance,
        qPrintable(QString("top %1, drawn %2").arg(info.start_depth, 0, 'f', 4).arg(centre - amplitude, 0, 'f', 4)));
    QVERIFY2(
        std::fabs(info.stop_depth - (centre + amplitude)) <= tolerance,
        qPrintable(QString("bottom %1, drawn %2").arg(info.stop_depth, 0, 'f', 4).arg(centre + amplitude, 0, 'f', 4)));
    // Stored rows are rows of the file: their depths are the stored depths.
    QCOMPARE(info.start_depth, double(rows.at(info.start_pixel - F::kStartPixel)->fDepth));
    QCOMPARE(info.stop_depth, double(rows.at(info.stop_pixel - F::kStartPixel)->fDepth));
}

QTEST_MAIN(TestImagePlanarDepthAxis)
#include "tst_imageplanardepthaxis.moc"
