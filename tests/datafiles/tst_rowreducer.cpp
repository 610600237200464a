// Many RGB565 rows made into one: the mean pulled halfway towards the darkest, and the darkest alone.
#include <QtTest>

#include <vector>

#include "datafiles/rowreducer.h"

namespace
{

quint16 rgb(int r, int g, int b)
{
    return quint16((r << 11) | (g << 5) | b);
}

} // namespace

class TestRowReducer : public QObject
{
    Q_OBJECT
private slots:
    void reduce_data()
    {
        QTest::addColumn<QVector<quint16>>("column"); // one pixel of each row
        QTest::addColumn<quint16>("halfway");
        QTest::addColumn<quint16>("darkest");
        const quint16 wall = rgb(16, 32, 16);
        QTest::newRow("one row stays") << QVector<quint16>{wall} << wall << wall;
        QTest::newRow("an even wall stays") << QVector<quint16>(98, wall) << wall << wall;
        // Mean 12/24/12 of four rows, darkest black: halfway is 6/12/6.
        QTest::newRow("one black row in four") << QVector<quint16>{wall, wall, wall, 0} << rgb(6, 12, 6) << quint16(0);
        // Mean 15/30/15, darkest 10/20/10: halfway 12.5/25/12.5, whose halves go down.
        QTest::newRow("two tones") << QVector<quint16>{rgb(10, 20, 10), rgb(20, 40, 20)} << rgb(12, 25, 12)
                                   << rgb(10, 20, 10);
        // The darkest by brightness, not by red alone: bright green outweighs dark red.
        QTest::newRow("darkest by brightness")
            << QVector<quint16>{rgb(0, 63, 0), rgb(31, 0, 0)} << rgb(23, 16, 0) << rgb(31, 0, 0);
    }
    void reduce()
    {
        QFETCH(QVector<quint16>, column);
        QFETCH(quint16, halfway);
        QFETCH(quint16, darkest);
        RowReducer reducer;
        reducer.reset(3);
        for (quint16 value : column) {
            const quint16 row[3] = {value, value, value};
            reducer.add(row, 3);
        }
        QCOMPARE(reducer.rowCount(), column.size());
        std::vector<quint16> out(3, 0xFFFF);
        reducer.write(out.data());
        QCOMPARE(out[0], halfway);
        QCOMPARE(out[2], halfway);
        reducer.writeDarkest(out.data());
        QCOMPARE(out[1], darkest);
    }

    // A shorter row adds to its own columns; nothing added gives black; reset starts afresh.
    void shortRowsAndReset()
    {
        RowReducer reducer;
        reducer.reset(4);
        std::vector<quint16> out(4, 0xFFFF);
        reducer.write(out.data());
        QCOMPARE(out, std::vector<quint16>(4, 0));
        const quint16 full[4] = {rgb(8, 8, 8), rgb(8, 8, 8), rgb(8, 8, 8), rgb(8, 8, 8)};
        const quint16 part[2] = {rgb(8, 8, 8), rgb(8, 8, 8)};
        reducer.add(full, 4);
        reducer.add(part, 2);
        reducer.add(nullptr, 4);
        QCOMPARE(reducer.rowCount(), 2);
        reducer.write(out.data());
        QCOMPARE(out[0], rgb(8, 8, 8));
        // Column 3 saw one row of 8 in two: mean 4, darkest (none darker than the first) 8 -> 6.
        QCOMPARE(out[3], rgb(6, 6, 6));
        reducer.reset(4);
        reducer.add(part, 2);
        reducer.write(out.data());
        QCOMPARE(out[0], rgb(8, 8, 8));
        QCOMPARE(out[3], quint16(0));
    }
};

QTEST_GUILESS_MAIN(TestRowReducer)
#include "tst_rowreducer.moc"
