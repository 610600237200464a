// The gamma page under Xvfb (it holds the GL cylinder): the image strip and the curve panel show the same depth
// window at one scale, so a red band on the wall at a known depth and the gamma peak logged at that depth share a
// screen row; and the "℃" of the temperature title has ink.
#include <QApplication>
#include <QDir>
#include <QtTest>

#include <cmath>
#include <cstring>

#include "app/fontsubstitutions.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "datafiles/displaysections.h"
#include "imageview/cylinderassistantwidget.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/grimagehelperwidget.h"
#include "rockdesc/showgrcurvewidget.h"
#include "support/displayrows.h"
#include "support/inkcount.h"

namespace
{

constexpr quint16 kRed = 0xF800;
constexpr quint16 kGrey = 0x8410;

bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isBlue(QColor c)
{
    return c.blue() > 180 && c.red() < 90 && c.green() < 90;
}

// Mean row of the pixels in the column range that satisfy pred; -1 when there are none.
template <typename Pred> double meanRow(const QImage &image, int x0, int x1, Pred pred)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = qMax(0, x0); x <= qMin(image.width() - 1, x1); ++x)
            if (pred(image.pixelColor(x, y))) {
                sum += y;
                ++n;
            }
    return n ? sum / n : -1.0;
}

// The rows where the curve runs out across the columns (the dotted grid lines leave only a few pixels in a row):
// their mean, or -1 when no row holds a run.
double peakRow(const QImage &image, const QRect &area, int x0, int x1)
{
    QVector<int> counts(image.height(), 0);
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = x0; x <= x1; ++x)
            counts[y] += isBlue(image.pixelColor(x, y));
        most = qMax(most, counts[y]);
    }
    if (most < (x1 - x0) * 3 / 4)
        return -1.0;
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (counts[y] > most / 2) {
            sum += y;
            ++n;
        }
    return sum / n;
}

} // namespace

class TestGlGammaPageAlignment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FontSubstitutions::install();
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(13);
        QApplication::setFont(font);
    }

    // The cylinder beside the strip stands for the same gamma window: a wide red band anywhere in the window,
    // also past the display section's length, is on the cylinder too.
    void cylinderShowsTheWholeWindow_data()
    {
        QTest::addColumn<double>("windowLength");
        QTest::addColumn<double>("bandDepth");
        QTest::newRow("2 m window, band in the first metre") << 2.0 << 10.3;
        QTest::newRow("2 m window, band in the second metre") << 2.0 << 11.6;
        QTest::newRow("4 m window, band near its end") << 4.0 << 13.5;
    }

    void cylinderShowsTheWholeWindow()
    {
        QFETCH(double, windowLength);
        QFETCH(double, bandDepth);
        const double windowStart = 10.0;
        QSharedPointer<FileHeader> header(new FileHeader);
        std::memset(header.data(), 0, sizeof(FileHeader));
        header->lynxHeader.section_length = 1.0f;
        header->lynxHeader.section_step = 0.05f;
        header->headerExt.fGrWindowLen = float(windowLength);
        header->headerExt.fGrDepthStep = 0.05f;
        header->headerExt.nGrScaleStep = 1;
        header->headerExt.nTempScaleStep = 1;
        const int millimetres = int(std::lround(windowLength * 1000));
        const int bandMm = int(std::lround((bandDepth - windowStart) * 1000));
        QList<QSharedPointer<ImageRowInfo>> rows;
        for (int k = 0; k <= millimetres; ++k) {
            QSharedPointer<ImageRowInfo> row = DisplayRows::makeRow(float(windowStart + k / 1000.0), 64);
            const quint16 colour = std::abs(k - bandMm) <= 60 ? kRed : kGrey;
            std::fill(row->pPixels, row->pPixels + row->nPixelCount, colour);
            rows << row;
        }
        DisplaySections sections;
        sections.build(rows, header->lynxHeader.section_step);

        ShowGrCurveWidget page;
        page.resize(1200, 800);
        page.setShareData(header);
        page.setPixelRange(0, rows.size() - 1);
        page.setSectionData(sections.rows(), sections.images(), sections.depthRanges(), sections.rowRanges());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *cylinder = page.findChild<CylinderAssistantWidget *>();
        QVERIFY(cylinder);
        const QImage image = cylinder->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            image.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                           .filePath(QStringLiteral("gamma_cylinder_%1.png")
                                         .arg(QTest::currentDataTag())
                                         .replace(' ', '_')
                                         .replace(',', '_')));
        const double bandRow = meanRow(image, 0, image.width() - 1, isRed);
        QVERIFY2(bandRow > 0, "the band is not on the cylinder");
        // Top to bottom in depth order: the band's place down the cylinder follows its place in the window.
        const double fraction = (bandDepth - windowStart) / windowLength;
        QVERIFY2(std::fabs(bandRow / image.height() - fraction) < 0.25,
                 qPrintable(QStringLiteral("band at %1 of the height, %2 of the window")
                                .arg(bandRow / image.height())
                                .arg(fraction)));
    }

    void peakAndWallShareARow_data()
    {
        QTest::addColumn<double>("windowStart");
        QTest::addColumn<double>("windowLength");
        QTest::addColumn<double>("sectionLength");
        QTest::addColumn<double>("peakDepth");
        QTest::newRow("2 m window, 1 m display section") << 10.0 << 2.0 << 1.0 << 10.7;
        QTest::newRow("deep in the window") << 10.0 << 2.0 << 1.0 << 11.85;
        QTest::newRow("4 m window") << 14.0 << 4.0 << 1.0 << 16.5;
        // At the end of the log the window holds less than its length: both use the upper part alike.
        QTest::newRow("short last window") << 20.0 << 2.0 << 2.0 << 20.6;
    }

    void peakAndWallShareARow()
    {
        QFETCH(double, windowStart);
        QFETCH(double, windowLength);
        QFETCH(double, sectionLength);
        QFETCH(double, peakDepth);
        const bool shortWindow = QByteArray(QTest::currentDataTag()).startsWith("short");
        const int millimetres = shortWindow ? 1000 : int(std::lround(windowLength * 1000));

        QSharedPointer<FileHeader> header(new FileHeader);
        std::memset(header.data(), 0, sizeof(FileHeader));
        header->lynxHeader.section_length = float(sectionLength);
        header->lynxHeader.section_step = 0.05f;
        header->headerExt.fGrWindowLen = float(windowLength);
        header->headerExt.fGrDepthStep = 0.05f;
        header->headerExt.nGrScaleStep = 1;
        header->headerExt.nTempScaleStep = 1;

        // The rows of the gamma window, one a millimetre, grey with a red band 3 mm high at the peak's depth.
        QList<QSharedPointer<ImageRowInfo>> rows;
        const int peakMm = int(std::lround((peakDepth - windowStart) * 1000));
        for (int k = 0; k <= millimetres; ++k) {
            QSharedPointer<ImageRowInfo> row = DisplayRows::makeRow(float(windowStart + k / 1000.0), 64);
            const quint16 colour = std::abs(k - peakMm) <= 2 ? kRed : kGrey;
            std::fill(row->pPixels, row->pPixels + row->nPixelCount, colour);
            rows << row;
        }
        DisplaySections sections;
        sections.build(rows, header->lynxHeader.section_step);

        // The gamma samples of the same window: 20 CPS with a peak of 90, 21 mm wide, at the same depth.
        QList<QSharedPointer<GrDataInfo>> samples;
        for (int k = 0; k <= millimetres; ++k) {
            QSharedPointer<GrDataInfo> s(new GrDataInfo);
            s->data_idx = int(std::lround(windowStart * 1000)) + k;
            s->depth = windowStart + k / 1000.0;
            s->gr_data = std::abs(k - peakMm) <= 10 ? 90.0 : 20.0;
            s->temp_data = 18.0;
            samples << s;
        }

        ShowGrCurveWidget page;
        page.resize(1200, 800);
        page.setShareData(header);
        page.setPixelRange(0, rows.size() - 1);
        page.setSectionData(sections.rows(), sections.images(), sections.depthRanges(), sections.rowRanges());
        page.setGrValueRange(0, 100);
        page.setTempValueRange(10, 20);
        page.setGrData(samples);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *strip = page.findChild<GrImageHelperWidget *>();
        auto *panel = page.findChild<GrCurveHelperWidget *>();
        QVERIFY(strip && panel);
        // The strip's own rows and the curve panel's depths are the same window.
        QVERIFY(std::fabs(strip->getTopDepth() - windowStart) < 1e-4);

        const QImage image = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            image.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                           .filePath(QStringLiteral("gamma_page_%1.png")
                                         .arg(QTest::currentDataTag())
                                         .replace(' ', '_')
                                         .replace(',', '_')));

        const QRect stripBox(strip->mapTo(&page, QPoint(0, 0)), strip->size());
        const QRect panelBox(panel->mapTo(&page, QPoint(0, 0)), panel->size());
        const QRect area = panel->drawRect().translated(panelBox.topLeft());
        QVERIFY(area.height() > 100);
        // The red band on the strip.
        const double wallRow = meanRow(image, stripBox.center().x() - 5, stripBox.center().x() + 5, isRed);
        QVERIFY2(wallRow > 0, "no red band on the strip");
        // The peak on the curve: where the blue curve runs out from 20 to 90 CPS.
        const double curveRow =
            peakRow(image, area, area.left() + int(0.3 * area.width()), area.left() + int(0.8 * area.width()));
        QVERIFY2(curveRow > 0, "no gamma peak drawn");
        // The depth itself on both scales.
        const double expected = area.top() + (peakDepth - windowStart) * panel->drawRect().height() /
                                                 (samples.last()->depth - samples.first()->depth);
        QVERIFY2(std::fabs(wallRow - curveRow) <= 2.0,
                 qPrintable(QStringLiteral("wall at row %1, gamma peak at row %2").arg(wallRow).arg(curveRow)));
        // (The peak is found from the curve's two edges, each drawn across a row or two.)
        QVERIFY2(std::fabs(curveRow - expected) <= 3.0,
                 qPrintable(QStringLiteral("gamma peak at row %1, depth at row %2").arg(curveRow).arg(expected)));
        // Both areas begin and end on the same rows.
        const QRect draw = strip->getDrawRect().translated(stripBox.topLeft());
        QCOMPARE(draw.top(), area.top());
        if (!shortWindow)
            QVERIFY(std::abs(draw.bottom() - area.bottom()) <= 1);

        // The temperature title at the lower right of the curve area shows its "℃".
        const QString title = QStringLiteral("温度(℃)");
        QFont font = panel->font();
        font.setPixelSize(MiscUtils::getScaledSize(13, false));
        font.setWeight(50);
        const QFontMetrics fm(font);
        const QRect titleBox(area.right() + 1, area.bottom(), panelBox.right() - area.right(), 35);
        const int titleLeft = titleBox.left() + (titleBox.width() - fm.horizontalAdvance(title)) / 2;
        const QRect sign(titleLeft + fm.horizontalAdvance(title.left(3)), titleBox.top(),
                         fm.horizontalAdvance(title.mid(3, 1)), titleBox.height());
        QVERIFY2(TestInk::darkPixels(image, sign) >= 4,
                 qPrintable(QStringLiteral("no ink in the ℃ box (%1)").arg(QFontInfo(font).family())));
    }
};

QTEST_MAIN(TestGlGammaPageAlignment)
#include "tst_gl_gammapagealignment.moc"
