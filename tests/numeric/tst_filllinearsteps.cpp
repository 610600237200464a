/*
 * Checks the filling of gaps between integer points by straight lines, one point for each whole x,
 * with y rounded to an integer. Table rows fix the rounding of halves, the handling of x that does
 * not increase, and short inputs; further tests cover appending and a longer run checked against
 * the exact line.
 */
#include <QtTest>

#include "numeric/miscutils_numeric.h"

Q_DECLARE_METATYPE(QVector<QPoint>)

class TestFillLinearSteps : public QObject
{
    Q_OBJECT
private slots:
    void fill_data()
    {
        QTest::addColumn<QVector<QPoint>>("points");
        QTest::addColumn<QVector<QPoint>>("expected");
        using P = QVector<QPoint>;
        QTest::newRow("exact steps") << P{{0, 0}, {4, 8}} << P{{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}};
        // The exact heights are 1/3 and 2/3, which round to 0 and 1.
        QTest::newRow("thirds round to nearest") << P{{0, 0}, {3, 1}} << P{{0, 0}, {1, 0}, {2, 1}, {3, 1}};
        // qRound takes halves towards +infinity: -0.5 -> 0, 0.5 -> 1.
        QTest::newRow("minus half gives 0") << P{{0, 0}, {2, -1}} << P{{0, 0}, {1, 0}, {2, -1}};
        QTest::newRow("plus half gives 1") << P{{0, 0}, {2, 1}} << P{{0, 0}, {1, 1}, {2, 1}};
        QTest::newRow("minus one and a half gives -1") << P{{0, 0}, {2, -3}} << P{{0, 0}, {1, -1}, {2, -3}};
        // With no width between the first two points there is no slope to compute, so the second
        // point is taken over as it stands.
        QTest::newRow("repeated abscissa copies") << P{{5, 1}, {5, 3}, {6, 4}} << P{{5, 1}, {5, 3}, {6, 4}};
        QTest::newRow("falling abscissa copies") << P{{5, 1}, {2, 7}} << P{{5, 1}, {2, 7}};
        QTest::newRow("single point") << P{{7, -2}} << P{{7, -2}};
        QTest::newRow("empty") << P{} << P{};
        // A point shared by two segments appears once in the output.
        QTest::newRow("several segments")
            << P{{-2, 10}, {0, 0}, {1, 5}, {4, 5}} << P{{-2, 10}, {-1, 5}, {0, 0}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    }
    void fill()
    {
        QFETCH(QVector<QPoint>, points);
        QFETCH(QVector<QPoint>, expected);
        QVector<QPoint> out;
        MiscUtils::fillLinearSteps(points, out);
        QCOMPARE(out, expected);
    }

    // The output vector is added to and not cleared, and its last point is not joined to the first
    // new one.
    void appendsToExistingOutput()
    {
        QVector<QPoint> out{{100, 100}};
        MiscUtils::fillLinearSteps({{0, 0}, {2, 2}}, out);
        // The extra parentheses keep the commas inside the braces from being read as macro
        // arguments.
        QCOMPARE(out, (QVector<QPoint>{{100, 100}, {0, 0}, {1, 1}, {2, 2}}));
    }

    void onePointPerIntegerAbscissa()
    {
        // Long gamma-like run: check count and that every point lies within half a step of the line.
        const QVector<QPoint> points{{0, 3}, {37, -11}, {100, 250}};
        QVector<QPoint> out;
        MiscUtils::fillLinearSteps(points, out);
        // Both ends count, so x from 0 to 100 gives 101 points, and each index equals its x.
        QCOMPARE(out.size(), 101);
        for (int i = 0; i < out.size(); ++i) {
            QCOMPARE(out[i].x(), i);
            const QPoint a = i < 37 ? points[0] : points[1];
            const QPoint b = i < 37 ? points[1] : points[2];
            const double line = a.y() + double(i - a.x()) * (b.y() - a.y()) / (b.x() - a.x());
            // At x = 38 the line is at -11 + 261/63, about -6.86, so y must be -7.
            QVERIFY2(qAbs(out[i].y() - line) <= 0.5,
                     qPrintable(QString("x=%1 y=%2 line=%3").arg(i).arg(out[i].y()).arg(line)));
        }
    }
};

QTEST_GUILESS_MAIN(TestFillLinearSteps)
#include "tst_filllinearsteps.moc"
