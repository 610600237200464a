// A long display window comes as rows reduced from many file rows each. The unrolled view must still place every
// file row at its own depth (marks, the depth axis), read the right depth under the cursor, and show the reduced
// wall as the rows carry it: a dark band where it lies and a uniform wall without stripes.
#include <QtTest>

#include "datafiles/displaysections.h"
#include "datafiles/fileheader.h"
#include "imageview/imageplanarhelperwidget.h"
#include "support/planarviewfixture.h"

#include <cmath>

using F = PlanarViewFixture;

namespace
{

constexpr double kTop = 100.0;     // m
constexpr double kRowStep = 0.001; // a file row a millimetre
constexpr int kFileRows = 400001;  // 400 m
constexpr int kGroup = 98;         // file rows a reduced row stands for, as the loader groups this window
constexpr int kPixels = 120;
constexpr quint16 kWall = 0x8410;
constexpr quint16 kBandPixel = 0x4208; // the reduced row that holds a black fracture: halfway to black
constexpr int kBandFileRow = 250000;

double depthOf(qint64 fileRow)
{
    return kTop + double(fileRow) * kRowStep;
}

} // namespace

class TestReducedWindow : public QObject
{
    Q_OBJECT
private:
    ImagePlanarHelperWidget m_view;
    DisplaySections m_sections;
    int m_bandRow = -1;

private slots:
    void initTestCase()
    {
        // Rows 0 .. kFileRows - 2 in groups of kGroup, then the last file row alone, as the loader gives them.
        QList<QSharedPointer<ImageRowInfo>> rows;
        for (qint64 first = 0; first < kFileRows - 1; first += kGroup) {
            auto row = QSharedPointer<ImageRowInfo>::create(quint16(kPixels));
            row->nRowCount = quint32(qMin<qint64>(kGroup, kFileRows - 1 - first));
            row->fDepth = float(depthOf(first));
            const bool band = first <= kBandFileRow && kBandFileRow < first + row->nRowCount;
            if (band)
                m_bandRow = rows.size();
            std::fill(row->pPixels, row->pPixels + kPixels, band ? kBandPixel : kWall);
            rows.append(row);
        }
        auto last = QSharedPointer<ImageRowInfo>::create(quint16(kPixels));
        last->fDepth = float(depthOf(kFileRows - 1));
        std::fill(last->pPixels, last->pPixels + kPixels, kWall);
        rows.append(last);
        QVERIFY(rows.size() <= 4096);

        auto header = F::makeHeader(400.0f);
        header->lynxHeader.section_step = 20.0f;
        m_sections.build(rows, header->lynxHeader.section_step);
        QCOMPARE(m_sections.rowRanges().first().x(), 0);
        QCOMPARE(m_sections.rowRanges().last().y(), kFileRows - 1);
        m_view.setAttribute(Qt::WA_DontShowOnScreen);
        m_view.resize(F::kWidgetSize);
        m_view.show();
        m_view.setShareData(header);
        m_view.setPixelRange(F::kStartPixel, F::kStartPixel + kFileRows - 1);
        m_view.setSectionData(m_sections.rows(), m_sections.images(), m_sections.depthRanges(), m_sections.rowRanges());
        QVERIFY(m_view.getComposeImage());
    }

    // File rows keep their numbers: the window still spans all of them.
    void pixelRange()
    {
        QCOMPARE(m_view.getStartPixel(), F::kStartPixel);
        QCOMPARE(m_view.getStopPixel(), F::kStartPixel + kFileRows - 1);
    }

    // A mark's file row lands at the widget row of its own depth, inside a group as at its ends.
    void rowsLandAtTheirDepth_data()
    {
        QTest::addColumn<int>("fileRow");
        QTest::newRow("first") << 0;
        QTest::newRow("inside the first group") << 37;
        QTest::newRow("a group's start") << 98 * 1000;
        QTest::newRow("inside a group") << 123457;
        QTest::newRow("band") << kBandFileRow;
        QTest::newRow("last group") << kFileRows - 2;
        QTest::newRow("last") << kFileRows - 1;
    }
    void rowsLandAtTheirDepth()
    {
        QFETCH(int, fileRow);
        const QRect draw = m_view.getDrawRect();
        const double ppm = draw.height() / 400.0;
        const double y = (depthOf(fileRow) - kTop) * ppm;
        const int expected = draw.top() + int(std::floor(y));
        // Depths are held as floats: a depth on a line's very edge may fall to either side of it.
        const bool onEdge = std::fabs(y - std::round(y)) < 1e-3;
        const QPoint p = m_view.pixelToScreen(10, F::kStartPixel + fileRow);
        QVERIFY2(p.y() == expected || (onEdge && std::abs(p.y() - expected) <= 1),
                 qPrintable(QStringLiteral("%1, expected %2").arg(p.y()).arg(expected)));
        QVERIFY(std::abs(m_view.depthToScreen(depthOf(fileRow), 0.0).y() - p.y()) <= (onEdge ? 1 : 0));
    }

    // The read-out under the cursor: a depth inside the widget row's own depth span, and a file row there.
    void readOutDepth()
    {
        const QRect draw = m_view.getDrawRect();
        const double ppm = draw.height() / 400.0;
        for (int y = draw.top(); y < draw.top() + m_view.composedLineCount(); y += 37) {
            QVector2D scale;
            float depth = 0.0f, azimuth = 0.0f;
            int column = 0, row = 0;
            ushort pixel = 0;
            QVERIFY(m_view.getPointInfo(draw.left() + 5, y, scale, depth, azimuth, column, row, pixel));
            const double from = kTop + (y - draw.top()) / ppm;
            const double to = kTop + (y - draw.top() + 1) / ppm;
            QVERIFY2(depth >= from - 1e-3 && depth <= to + 1e-3,
                     qPrintable(QStringLiteral("y %1: %2 not in %3 .. %4").arg(y).arg(depth).arg(from).arg(to)));
            QVERIFY(row >= F::kStartPixel && row < F::kStartPixel + kFileRows);
            QVERIFY(std::fabs(depthOf(row - F::kStartPixel) - depth) < 1.0 / ppm + 1e-3);
        }
    }

    // The band is drawn where it lies and darker than the wall; the wall elsewhere is the wall, line for line.
    void bandAndUniformWall()
    {
        const QImage image = *m_view.getComposeImage();
        const QRect draw = m_view.getDrawRect();
        const double ppm = draw.height() / 400.0;
        const int bandLine = int(std::floor((depthOf(kBandFileRow) - kTop) * ppm));
        const auto pixelAt = [&image](int line, int column) {
            return reinterpret_cast<const quint16 *>(image.constScanLine(line))[column];
        };
        bool dark = false;
        for (int line = qMax(0, bandLine - 1); line <= qMin(image.height() - 1, bandLine + 1); ++line)
            dark = dark || (pixelAt(line, 5) >> 11) < (kWall >> 11) * 7 / 8;
        QVERIFY2(dark, "the band is not drawn");
        for (int line = 0; line < image.height(); ++line) {
            if (std::abs(line - bandLine) <= 1)
                continue;
            for (int c = 0; c < image.width(); c += 13)
                QCOMPARE(pixelAt(line, c), kWall);
        }
    }
};

QTEST_MAIN(TestReducedWindow)
#include "tst_reducedwindow.moc"
