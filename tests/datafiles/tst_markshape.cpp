// Mark shapes cut to a band of image rows: polygon and polyline clips, the sine of an attitude, and the label
// pieces a line may break between.
#include <QtTest>

#include <cmath>

#include "datafiles/miscutils.h"

using Points = QVector<QPointF>;
using Runs = QVector<QVector<QPointF>>;

namespace
{

// The same closed outline, whichever corner it starts from.
bool sameOutline(const Points &actual, const Points &expected)
{
    if (actual.size() != expected.size())
        return false;
    if (actual.isEmpty())
        return true;
    for (int shift = 0; shift < actual.size(); ++shift) {
        bool same = true;
        for (int i = 0; i < actual.size() && same; ++i) {
            const QPointF d = actual.at((i + shift) % actual.size()) - expected.at(i);
            same = std::fabs(d.x()) < 1e-9 && std::fabs(d.y()) < 1e-9;
        }
        if (same)
            return true;
    }
    return false;
}

QString text(const Points &points)
{
    QStringList parts;
    for (const QPointF &p : points)
        parts << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestMarkShape : public QObject
{
    Q_OBJECT
private slots:
    void polygon_data()
    {
        QTest::addColumn<Points>("shape");
        QTest::addColumn<Points>("clipped");
        // The band is rows 5000 .. 6000.
        QTest::newRow("inside") << Points{{10, 5100}, {50, 5100}, {30, 5900}}
                                << Points{{10, 5100}, {50, 5100}, {30, 5900}};
        QTest::newRow("above") << Points{{10, 4000}, {50, 4000}, {30, 4999}} << Points{};
        QTest::newRow("below") << Points{{10, 6001}, {50, 6500}, {30, 7000}} << Points{};
        QTest::newRow("across the first row") << Points{{0, 4900}, {100, 4900}, {100, 5100}, {0, 5100}}
                                              << Points{{100, 5000}, {100, 5100}, {0, 5100}, {0, 5000}};
        QTest::newRow("across the last row") << Points{{0, 5900}, {100, 5900}, {100, 6100}, {0, 6100}}
                                             << Points{{0, 5900}, {100, 5900}, {100, 6000}, {0, 6000}};
        // Each cut point on its own row, the top part kept.
        QTest::newRow("triangle across both rows") << Points{{100, 4990}, {200, 5500}, {120, 6010}}
                                                   << Points{{120.0 - 20.0 * 1010 / 1020, 5000},
                                                             {100.0 + 100.0 * 10 / 510, 5000},
                                                             {200, 5500},
                                                             {200.0 - 80.0 * 500 / 510, 6000},
                                                             {120.0 - 20.0 * 10 / 1020, 6000}};
        // The reported rectangle over rows 4900 - 6100: the band's width of it, not nothing.
        QTest::newRow("rectangle across both rows") << Points{{0, 4900}, {100, 4900}, {100, 6100}, {0, 6100}}
                                                    << Points{{100, 5000}, {100, 6000}, {0, 6000}, {0, 5000}};
    }

    void polygon()
    {
        QFETCH(Points, shape);
        QFETCH(Points, clipped);
        const Points actual = MiscUtils::clipPolygonToRows(shape, 5000, 6000);
        // Corners that coincide (the triangle's two cuts per row lie 0.02 apart) are compared as they come.
        QVERIFY2(sameOutline(actual, clipped), qPrintable(text(actual) + QStringLiteral(" expected ") + text(clipped)));
    }

    void polyline_data()
    {
        QTest::addColumn<Points>("line");
        QTest::addColumn<Runs>("runs");
        QTest::newRow("inside") << Points{{0, 10}, {10, 20}} << Runs{{{0, 10}, {10, 20}}};
        QTest::newRow("above") << Points{{0, -10}, {10, -1}} << Runs{};
        QTest::newRow("across the first row") << Points{{0, -10}, {10, 10}} << Runs{{{5, 0}, {10, 10}}};
        QTest::newRow("across both rows") << Points{{0, -10}, {30, 110}} << Runs{{{2.5, 0}, {27.5, 100}}};
        // Out below and back in: two visible runs.
        QTest::newRow("leaves and comes back") << Points{{0, 90}, {10, 110}, {20, 90}, {30, 50}}
                                               << Runs{{{0, 90}, {5, 100}}, {{15, 100}, {20, 90}, {30, 50}}};
        QTest::newRow("along the last row") << Points{{0, 100}, {10, 100}} << Runs{{{0, 100}, {10, 100}}};
    }

    void polyline()
    {
        QFETCH(Points, line);
        QFETCH(Runs, runs);
        QCOMPARE(MiscUtils::clipPolylineToRows(line, 0, 100), runs);
    }

    // The trace through the top (60, 80) and the bottom (240, 120) at every column: a period of 360 columns.
    void sine()
    {
        const Points trace = MiscUtils::sineTracePoints(QPointF(240, 120), QPointF(60, 80), 0, 359);
        QCOMPARE(trace.size(), 360);
        for (const QPointF &p : trace)
            QVERIFY(std::fabs(p.y() - (100 - 20 * std::cos(M_PI * (p.x() - 60) / 180))) < 1e-9);
        QCOMPARE(trace.at(60).y(), 80.0);
        QCOMPARE(trace.at(240).y(), 120.0);
        // One column: the segment.
        QCOMPARE(MiscUtils::sineTracePoints(QPointF(5, 30), QPointF(5, 10), 0, 359), (Points{{5, 10}, {5, 30}}));
    }

    // Only a two-point mark that reaches past the band is cut; the runs are those of its whole trace.
    void cutSineTrace_data()
    {
        QTest::addColumn<QVector<QPoint>>("points");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("cut");
        QTest::newRow("across the band's bottom") << QVector<QPoint>{{60, 80}, {240, 120}} << 360 << true;
        QTest::newRow("inside the band") << QVector<QPoint>{{60, 20}, {240, 90}} << 360 << false;
        QTest::newRow("three points") << QVector<QPoint>{{60, 80}, {240, 120}, {300, 90}} << 360 << false;
        QTest::newRow("no columns") << QVector<QPoint>{{60, 80}, {240, 120}} << 0 << false;
    }

    void cutSineTrace()
    {
        QFETCH(QVector<QPoint>, points);
        QFETCH(int, columns);
        QFETCH(bool, cut);
        const QVector<Points> runs = MiscUtils::cutSineTraceRuns(points, columns, 0, 100);
        QCOMPARE(!runs.isEmpty(), cut);
        if (cut)
            QCOMPARE(runs, MiscUtils::clipPolylineToRows(
                               MiscUtils::sineTracePoints(QPointF(points.at(0)), QPointF(points.at(1)), 0, columns - 1),
                               0, 100));
    }

    void labelUnits_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("units");
        QTest::newRow("depth range") << "DR: 15.814 -- 16.209m" << QStringList{"DR: ", "15.814 -- 16.209m"};
        QTest::newRow("attitude") << "NE93.87°, ∠77.12°" << QStringList{"NE93.87°, ", "∠77.12°"};
        QTest::newRow("tilde range") << "H: 10.000m ~ 12.500m" << QStringList{"H: ", "10.000m ~ 12.500m"};
        QTest::newRow("Chinese") << "裂隙，宽28.0mm" << QStringList{"裂", "隙，", "宽", "28.0mm"};
    }

    void labelUnits()
    {
        QFETCH(QString, line);
        QTEST(MiscUtils::labelBreakUnits(line), "units");
    }
};

QTEST_MAIN(TestMarkShape)
#include "tst_markshape.moc"
