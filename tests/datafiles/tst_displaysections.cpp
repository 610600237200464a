#include <QtTest>

#include <limits>

#include "datafiles/displaysections.h"
#include "support/displayrows.h"

using Ranges = QVector<QPoint>;
using Depths = QVector<float>;
using DepthPairs = QVector<QVector2D>;
Q_DECLARE_METATYPE(Ranges)
Q_DECLARE_METATYPE(DepthPairs)

namespace
{

QSharedPointer<ImageRowInfo> makeRow(float depth, int count, quint16 base)
{
    return DisplayRows::makeRow(depth, count, base);
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

class TestDisplaySections : public QObject
{
    Q_OBJECT
private slots:
    void cut_data()
    {
        QTest::addColumn<Depths>("depths");
        QTest::addColumn<float>("step");
        QTest::addColumn<Ranges>("rows");
        QTest::addColumn<DepthPairs>("depthRanges");

        // Boundary rows 2 and 4 belong to two sections each; the last section is shorter.
        QTest::newRow("uneven rows, 5 cm")
            << Depths{10.00f, 10.02f, 10.06f, 10.08f, 10.12f, 10.13f} << 0.05f << Ranges{{0, 2}, {2, 4}, {4, 5}}
            << DepthPairs{{10.00f, 10.06f}, {10.06f, 10.12f}, {10.12f, 10.13f}};
        QTest::newRow("last row closes exactly")
            << Depths{0.00f, 0.02f, 0.05f} << 0.05f << Ranges{{0, 2}} << DepthPairs{{0.00f, 0.05f}};
        QTest::newRow("even rows, two per section") << Depths{1.0f, 1.5f, 2.0f, 2.5f, 3.0f} << 1.0f
                                                    << Ranges{{0, 2}, {2, 4}} << DepthPairs{{1.0f, 2.0f}, {2.0f, 3.0f}};
        QTest::newRow("shorter than one step")
            << Depths{1.00f, 1.01f} << 0.05f << Ranges{{0, 1}} << DepthPairs{{1.00f, 1.01f}};
        QTest::newRow("all depths equal") << Depths{5.0f, 5.0f, 5.0f} << 0.05f << Ranges{} << DepthPairs{};
        QTest::newRow("depths falling") << Depths{5.0f, 4.9f, 4.8f} << 0.05f << Ranges{} << DepthPairs{};
        QTest::newRow("one row") << Depths{5.0f} << 0.05f << Ranges{} << DepthPairs{};
        QTest::newRow("no rows") << Depths{} << 0.05f << Ranges{} << DepthPairs{};
        // A step of 0 or less closes at every row: row 0 alone, then pairs. It must end, and it
        // must not divide by the step.
        QTest::newRow("step 0") << Depths{1.0f, 1.1f, 1.2f, 1.3f} << 0.0f << Ranges{{0, 0}, {0, 1}, {1, 2}, {2, 3}}
                                << DepthPairs{{1.0f, 1.0f}, {1.0f, 1.1f}, {1.1f, 1.2f}, {1.2f, 1.3f}};
        QTest::newRow("negative step") << Depths{1.0f, 1.1f, 1.2f} << -0.5f << Ranges{{0, 0}, {0, 1}, {1, 2}}
                                       << DepthPairs{{1.0f, 1.0f}, {1.0f, 1.1f}, {1.1f, 1.2f}};
        // A not-a-number depth never closes a section.
        QTest::newRow("NaN row in between")
            << Depths{1.00f, NaN, 1.06f} << 0.05f << Ranges{{0, 2}} << DepthPairs{{1.00f, 1.06f}};
        QTest::newRow("NaN first row") << Depths{NaN, 1.0f, 2.0f} << 0.05f << Ranges{} << DepthPairs{};
        QTest::newRow("NaN step") << Depths{1.0f, 2.0f, 3.0f} << NaN << Ranges{{0, 2}} << DepthPairs{{1.0f, 3.0f}};
    }

    void cut()
    {
        QFETCH(Depths, depths);
        QFETCH(float, step);
        QFETCH(Ranges, rows);
        QFETCH(DepthPairs, depthRanges);

        QVector<QVector2D> gotDepths{{99.0f, 99.0f}}; // stale content must go
        QVector<QPoint> gotRows{{99, 99}};
        DisplaySections::cut(depths, step, &gotDepths, &gotRows);
        QCOMPARE(gotRows, rows);
        QCOMPARE(gotDepths.size(), depthRanges.size());
        for (int k = 0; k < depthRanges.size(); ++k) {
            // The ranges hold the rows' own float depths, so they compare exactly.
            QVERIFY2(gotDepths[k] == depthRanges[k], qPrintable(QString("section %1: (%2, %3) expected (%4, %5)")
                                                                    .arg(k)
                                                                    .arg(double(gotDepths[k].x()), 0, 'g', 9)
                                                                    .arg(double(gotDepths[k].y()), 0, 'g', 9)
                                                                    .arg(double(depthRanges[k].x()), 0, 'g', 9)
                                                                    .arg(double(depthRanges[k].y()), 0, 'g', 9)));
        }
    }

    // Every row of a long, evenly spaced window lands in a section, and neighbours share their
    // boundary row. Depths 1/1024 m apart and a 1/16 m step are exact in float: a section closes
    // every 64 rows, so 1000 rows give 15 whole sections (to row 960) and a last one to row 999.
    void cutCoversEveryRow()
    {
        QVector<float> depths;
        for (int i = 0; i < 1000; ++i)
            depths.append(float(100.0 + i / 1024.0));
        QVector<QVector2D> ranges;
        QVector<QPoint> rows;
        DisplaySections::cut(depths, 0.0625f, &ranges, &rows);
        QCOMPARE(rows.size(), 16);
        for (int k = 0; k < 15; ++k)
            QCOMPARE(rows[k], QPoint(64 * k, 64 * (k + 1)));
        QCOMPARE(rows.last(), QPoint(960, 999));
        QCOMPARE(rows.first().x(), 0);
        QCOMPARE(rows.last().y(), 999);
        for (int k = 1; k < rows.size(); ++k)
            QCOMPARE(rows[k].x(), rows[k - 1].y());
        QCOMPARE(ranges.last(), QVector2D(float(100.0 + 960 / 1024.0), float(100.0 + 999 / 1024.0)));
    }

    void imagesHoldTheRows()
    {
        QList<QSharedPointer<ImageRowInfo>> rows;
        const Depths depths{10.00f, 10.02f, 10.06f, 10.08f, 10.12f, 10.13f};
        for (int i = 0; i < depths.size(); ++i)
            rows.append(makeRow(depths[i], 6, quint16(100 * i)));

        DisplaySections sections;
        sections.build(rows, 0.05f);
        QCOMPARE(sections.rowRanges(), (Ranges{{0, 2}, {2, 4}, {4, 5}}));
        QCOMPARE(sections.images().size(), 3);
        QCOMPARE(sections.depthRanges().size(), 3);
        QCOMPARE(sections.rows().size(), 6);

        for (int k = 0; k < 3; ++k) {
            const QImage &image = *sections.images()[k];
            const QPoint range = sections.rowRanges()[k];
            QCOMPARE(image.format(), QImage::Format_RGB16);
            QCOMPARE(image.width(), 6);
            QCOMPARE(image.height(), range.y() - range.x() + 1);
            for (int line = 0; line < image.height(); ++line) {
                const auto *pixels = reinterpret_cast<const quint16 *>(image.constScanLine(line));
                for (int j = 0; j < 6; ++j)
                    QCOMPARE(pixels[j], quint16(100 * (range.x() + line) + j));
            }
        }
    }

    // Rows of one file share one width; a wider or narrower row must still not write past its line.
    void rowsOfAnotherWidthStayInTheirLine()
    {
        QList<QSharedPointer<ImageRowInfo>> rows;
        rows.append(makeRow(1.0f, 4, 10));
        rows.append(makeRow(1.1f, 9, 20)); // wider: cut to 4 pixels
        rows.append(makeRow(1.2f, 2, 30)); // narrower: the rest of the line is black
        const auto images = DisplaySections::makeImages(rows, Ranges{{0, 2}});
        QCOMPARE(images.size(), 1);
        const QImage &image = *images.first();
        QCOMPARE(image.size(), QSize(4, 3));
        const auto *line1 = reinterpret_cast<const quint16 *>(image.constScanLine(1));
        const auto *line2 = reinterpret_cast<const quint16 *>(image.constScanLine(2));
        QCOMPARE(line1[3], quint16(23));
        QCOMPARE(line2[1], quint16(31));
        QCOMPARE(line2[2], quint16(0));
        QCOMPARE(line2[3], quint16(0));
    }

    void emptyRowsLeaveNoSections()
    {
        DisplaySections sections;
        sections.build({makeRow(1.0f, 4, 0), makeRow(2.0f, 4, 0)}, 0.5f);
        QCOMPARE(sections.images().size(), 1);
        sections.build({}, 0.5f);
        QVERIFY(sections.rows().isEmpty());
        QVERIFY(sections.images().isEmpty());
        QVERIFY(sections.depthRanges().isEmpty());
        QVERIFY(sections.rowRanges().isEmpty());
    }

    // Equal depths: the pages receive the rows with empty section tables.
    void noSectionStillKeepsTheRows()
    {
        DisplaySections sections;
        sections.build({makeRow(3.0f, 4, 0), makeRow(3.0f, 4, 0)}, 0.05f);
        QCOMPARE(sections.rows().size(), 2);
        QVERIFY(sections.images().isEmpty());
        QVERIFY(sections.rowRanges().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDisplaySections)
#include "tst_displaysections.moc"
