// Marks against a depth range: inside, reaching beyond an end, or outside, just within and just beyond the half
// millimetre at each end, with the mark's depths and the range's ends in either order.
#include <QtTest>

#include <cmath>
#include <limits>

#include "datafiles/miscutils.h"

Q_DECLARE_METATYPE(MiscUtils::MarkDepthFit)

namespace
{

QSharedPointer<RockDescInfo> mark(double start, double stop, const QString &text = QString())
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->start_depth = start;
    m->stop_depth = stop;
    m->rock_desc = text;
    return m;
}

} // namespace

class TestMarkRange : public QObject
{
    Q_OBJECT

private slots:
    void fit_data()
    {
        using Fit = MiscUtils::MarkDepthFit;
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<MiscUtils::MarkDepthFit>("fit"); // against 1 .. 2 m
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("inside") << 1.2 << 1.4 << Fit::Inside;
        QTest::newRow("inside, deeper end first") << 1.4 << 1.2 << Fit::Inside;
        QTest::newRow("the whole range") << 1.0 << 2.0 << Fit::Inside;
        QTest::newRow("at the top") << 1.0 << 1.0 << Fit::Inside;
        QTest::newRow("at the bottom") << 2.0 << 2.0 << Fit::Inside;
        // Depths are kept to the millimetre: half of one either side is the same depth.
        QTest::newRow("0.4 mm above the top") << 0.9996 << 1.1 << Fit::Inside;
        QTest::newRow("0.6 mm above the top") << 0.9994 << 1.1 << Fit::Across;
        QTest::newRow("0.4 mm below the bottom") << 1.9 << 2.0004 << Fit::Inside;
        QTest::newRow("0.6 mm below the bottom") << 1.9 << 2.0006 << Fit::Across;
        QTest::newRow("across the top") << 0.95 << 1.05 << Fit::Across;
        QTest::newRow("across the bottom, deeper end first") << 2.03 << 1.97 << Fit::Across;
        QTest::newRow("over the whole range") << 0.5 << 2.5 << Fit::Across;
        QTest::newRow("ends 0.4 mm above the top") << 0.9 << 0.9996 << Fit::Across;
        QTest::newRow("ends 0.6 mm above the top") << 0.9 << 0.9994 << Fit::Outside;
        QTest::newRow("starts 0.4 mm below the bottom") << 2.0004 << 2.1 << Fit::Across;
        QTest::newRow("starts 0.6 mm below the bottom") << 2.0006 << 2.1 << Fit::Outside;
        QTest::newRow("2.5 m on a hole to 2 m") << 2.5 << 2.5 << Fit::Outside;
        QTest::newRow("at 0 m on a hole from 1 m") << 0.0 << 0.0 << Fit::Outside;
        QTest::newRow("no number") << nan << 1.5 << Fit::Outside;
        QTest::newRow("infinite") << 1.5 << std::numeric_limits<double>::infinity() << Fit::Outside;
    }

    void fit()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(MiscUtils::MarkDepthFit, fit);
        QCOMPARE(MiscUtils::markDepthFit(*mark(start, stop), 1.0, 2.0), fit);
        QCOMPARE(MiscUtils::markDepthFit(*mark(start, stop), 2.0, 1.0), fit); // the range's ends in either order
        const bool kept = fit != MiscUtils::MarkDepthFit::Outside;
        QCOMPARE(MiscUtils::marksReachingRange({mark(start, stop)}, 1.0, 2.0).size(), kept ? 1 : 0);
    }

    // A range that is no range (an unset one) holds every mark of finite depths.
    void noRange()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(MiscUtils::markDepthFit(*mark(5, 6), nan, 2.0), MiscUtils::MarkDepthFit::Inside);
        QCOMPARE(MiscUtils::markDepthFit(*mark(nan, 6), nan, nan), MiscUtils::MarkDepthFit::Outside);
    }

    // The marks that reach into the range keep their order; empty entries go.
    void keepsOrder()
    {
        const QList<QSharedPointer<RockDescInfo>> marks{
            mark(1.5, 1.6, "a"), mark(2.5, 2.6, "off"), {}, mark(0.9, 1.1, "b"), mark(1.2, 1.2, "c")};
        QStringList kept;
        for (const auto &m : MiscUtils::marksReachingRange(marks, 1.0, 2.0))
            kept << m->rock_desc;
        QCOMPARE(kept, (QStringList{"a", "b", "c"}));
    }
};

QTEST_MAIN(TestMarkRange)
#include "tst_markrange.moc"
