// The station table: columns and formats, the corner button, which cells can be edited, the red
// deviations, and the signals of a click, a programmatic selection and a user's edit.
#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPointer>
#include <QtTest>

#include <cmath>
#include <limits>

#include "trajectory/trackdatainfohelpertable.h"
#include "trajectory/trackdatatablewidget.h"
#include "support/testwait.h"

namespace
{

// Parallel columns: index i in each vector belongs to the same station, so the vectors must stay
// equal in length when they are handed to the table together.
struct Rows {
    QVector<TrackPoint3D> points;
    QVector<QVector3D> angles;
    QVector<double> depths, lr, ud;
    QVector<char> geo;
    QVector<float> decl;
};

// Entries with the given deviations; entry i at (1000 + i, 2000.126 + i, -i), depth i.
Rows rows(const QVector<double> &lr, const QVector<double> &ud)
{
    Rows r;
    // The length comes from lr alone, so a caller has to pass ud with as many values.
    for (int i = 0; i < lr.size(); ++i) {
        // The third decimal makes rounding visible: entry 2 has 2002.126, which the table must
        // show as 2002.13.
        r.points << TrackPoint3D(1000 + i, 2000.126 + i, -i);
        // Pitch, roll and heading in that order. At one decimal 80.24 reads 80.2, and 359.96
        // rounds up to 360.0 rather than wrapping to 0.0.
        r.angles << QVector3D(80.24f, 1.5f, 359.96f);
        r.depths << i;
        // Entry 2 alone gets the other geology code, so a table of three rows shows both names.
        r.geo << (i == 2 ? 1 : 0);
        r.decl << -4.0f;
    }
    r.lr = lr;
    r.ud = ud;
    return r;
}

// Left/right goes before up/down. Both are vectors of double, so swapping them would still compile
// and only exchange columns 3 and 4.
void fill(TrackDataTableWidget &w, const Rows &r)
{
    w.setMeasurePointData(r.points, r.angles, r.depths, r.lr, r.ud, r.geo, r.decl);
}

// Checks the brush style as well as the colour, because a red brush without a solid pattern would
// not fill the cell. The item must exist, as it is dereferenced unchecked.
bool isRed(QTableWidget *t, int row, int column)
{
    return t->item(row, column)->background().color() == QColor(Qt::red) &&
           t->item(row, column)->background().style() == Qt::SolidPattern;
}

} // namespace

// Each test builds its own widget, so no selection or edit carries over to the next. Data goes in
// through the widget, while the results are read from the inner table's items and from signal
// spies on the widget. A function ending in _data supplies the rows that its namesake fetches and
// runs through one by one.
class TestTrackDataTable : public QObject
{
    Q_OBJECT
private slots:
    void columnsAndFormats()
    {
        TrackDataTableWidget w;
        TrackDataInfoHelperTable *t = w.table();
        QCOMPARE(t->columnCount(), 11);
        QCOMPARE(t->rowCount(), 0);
        const QStringList headers = {"西东坐标(米)", "南北坐标(米)", "高程(米)",   "左右偏差(米)",
                                     "上下偏差(米)", "俯仰角(度)",   "横滚角(度)", "方位角(度)",
                                     "磁偏角(度)",   "测深(米)",     "地质类型"};
        for (int c = 0; c < 11; ++c)
            QCOMPARE(t->horizontalHeaderItem(c)->text(), headers[c]);
        // QTableWidget has no accessor for its corner button, so it is found as a child by type.
        auto *corner = t->findChild<QAbstractButton *>();
        QVERIFY(corner);
        QCOMPARE(corner->text(), QStringLiteral("测点序号"));
        QCOMPARE(t->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);

        // The last left/right deviation is NaN and must read 0.00 in row 2; the last up/down one,
        // 0.126, reads 0.13.
        fill(w, rows({0, 0.5, std::numeric_limits<double>::quiet_NaN()}, {0, 0.25, 0.126}));
        QCOMPARE(t->rowCount(), 3);
        const QStringList row2 = {"1002.00", "2002.13", "-2.00", "0.00", "0.13", "80.2",
                                  "1.5",     "360.0",   "-4.0",  "2.00", "煤"};
        for (int c = 0; c < 11; ++c)
            QCOMPARE(t->item(2, c)->text(), row2[c]);
        QCOMPARE(t->item(0, 10)->text(), QStringLiteral("岩"));
        QCOMPARE(t->verticalHeaderItem(0)->text(), QStringLiteral("0"));
        QCOMPARE(t->verticalHeaderItem(2)->text(), QStringLiteral("2"));
        for (int c = 0; c < 11; ++c) {
            // Pitch, roll, azimuth and depth can be typed over; coordinates, deviations,
            // declination and geology cannot.
            const bool editable = c == 5 || c == 6 || c == 7 || c == 9;
            QCOMPARE(bool(t->item(1, c)->flags() & Qt::ItemIsEditable), editable);
        }
        w.resize(1100, 200);
        // Grabbing renders the widget without showing it. No check here depends on the picture.
        w.grab().save(QDir::temp().filePath("track_table.png"));
        // A refill replaces the rows.
        fill(w, rows({0, 1}, {0, 1}));
        QCOMPARE(t->rowCount(), 2);
    }

    // Values that round to zero read "0.00" (or "0.0"), never "-0.00"; other negatives keep their sign.
    void noNegativeZero()
    {
        TrackDataTableWidget w;
        TrackDataInfoHelperTable *t = w.table();
        // At two decimals -0.004 rounds to zero and must lose its sign, while -0.006 rounds to
        // -0.01 and keeps it. The literal -0.0 covers a zero that carries a sign before any
        // rounding.
        QVector<TrackPoint3D> points{TrackPoint3D(-0.004, -0.0, -0.001), TrackPoint3D(-0.006, 0.004, -12.5)};
        QVector<QVector3D> angles{QVector3D(-0.04f, -0.0f, 0.0f), QVector3D(-0.06f, 0.0f, 0.0f)};
        w.setMeasurePointData(points, angles, {-0.001, 1.0}, {-0.002, 0.0}, {-0.0049, 0.0}, {0, 0}, {-0.02f, 0.0f});
        QCOMPARE(t->rowCount(), 2);
        // Ten texts for eleven columns: the geology column holds a name, not a number, and is left
        // out.
        const QStringList row0 = {"0.00", "0.00", "0.00", "0.00", "0.00", "0.0", "0.0", "0.0", "0.0", "0.00"};
        for (int c = 0; c < row0.size(); ++c)
            QCOMPARE(t->item(0, c)->text(), row0[c]);
        QCOMPARE(t->item(1, 0)->text(), QStringLiteral("-0.01"));
        QCOMPARE(t->item(1, 2)->text(), QStringLiteral("-12.50"));
        QCOMPARE(t->item(1, 5)->text(), QStringLiteral("-0.1"));
    }

    void redCells_data()
    {
        QTest::addColumn<QVector<double>>("deviations");
        QTest::addColumn<QVector<int>>("red");
        // The last value, 0.9, is the limit: 1.2 exceeds it, while 0.5 and 0.8 do not.
        QTest::newRow("only the one above the last") << QVector<double>{0, 0.5, 1.2, 0.8, 0.9} << QVector<int>{2};
        QTest::newRow("equal to the last is not red") << QVector<double>{0, 0.9, 0.9} << QVector<int>{};
        QTest::newRow("a NaN is never red")
            << QVector<double>{0, std::numeric_limits<double>::quiet_NaN(), 2, 1} << QVector<int>{2};
        QTest::newRow("all above a zero final") << QVector<double>{0, 0.1, 0.2, 0} << QVector<int>{1, 2};
    }

    void redCells()
    {
        QFETCH(QVector<double>, deviations);
        QFETCH(QVector<int>, red);
        TrackDataTableWidget w;
        // The same values for both deviation columns, each against its own last value.
        fill(w, rows(deviations, deviations));
        for (int row = 0; row < deviations.size(); ++row) {
            // The expected rows never include the last one, so this also checks that the limit's
            // own cell stays plain.
            QCOMPARE(isRed(w.table(), row, 3), red.contains(row));
            QCOMPARE(isRed(w.table(), row, 4), red.contains(row));
            QVERIFY(!isRed(w.table(), row, 0));
        }
    }

    void selection()
    {
        TrackDataTableWidget w;
        fill(w, rows({0, 1, 2, 3}, {0, 1, 2, 3}));
        // The spies are attached after the first fill, so they count only what follows it.
        QSignalSpy spy(&w, &TrackDataTableWidget::selectedChanged);
        QSignalSpy edits(&w, &TrackDataTableWidget::measurePointDataChanged);
        w.setSelectedIndex(2);
        QCOMPARE(w.table()->currentRow(), 2);
        QCOMPARE(w.table()->currentColumn(), 2);
        // Setting the selection from code moves the current cell silently, so a caller that reacts
        // to the signal does not hear its own change.
        QCOMPARE(spy.count(), 0);
        // A click does emit.
        w.resize(800, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The rectangle is in viewport coordinates, so the click must be sent to the viewport and
        // not to the table.
        const QRect cell = w.table()->visualItemRect(w.table()->item(3, 0));
        QTest::mouseClick(w.table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), 3);
        // Refilling with a current item reports no edit.
        fill(w, rows({0, 1, 2, 3}, {0, 1, 2, 3}));
        QCOMPARE(edits.count(), 0);
    }

    void userEdit_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pitch 12.5") << 5 << "12.5" << true << "12.5";
        QTest::newRow("depth") << 9 << "7.25" << true << "7.25";
        // A refused entry must bring back 80.2, the formatted form of the stored 80.24.
        QTest::newRow("not a number keeps the old text") << 5 << "abc" << false << "80.2";
        QTest::newRow("east opens no editor") << 0 << "5" << false << "1001.00";
    }

    void userEdit()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, reported);
        QFETCH(QString, shown);
        TrackDataTableWidget w;
        w.resize(900, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        fill(w, rows({0, 1, 2}, {0, 1, 2}));
        QSignalSpy edits(&w, &TrackDataTableWidget::measurePointDataChanged);
        TrackDataInfoHelperTable *t = w.table();
        const QRect cell = t->visualItemRect(t->item(1, column));
        // The first click makes the cell current; the double click then asks for the editor.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // An item view parents its editors to the viewport. The result may be null, which is a
        // valid outcome for column 0.
        auto *editor = t->viewport()->findChild<QLineEdit *>();
        if (column == 0) {
            QVERIFY(!editor || !editor->isVisible());
        } else {
            QVERIFY(editor);
            // Without selecting first, the typed characters could join the old text instead of
            // replacing it.
            editor->selectAll();
            QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // The editor's value is committed from the event loop: wait until the edit has ended, then a refused
        // value must have changed nothing.
        const QPointer<QLineEdit> open = editor;
        WAIT_VERIFY(!open || !open->isVisible());
        // Only an accepted value is waited for here, since a refused one sends no signal and the
        // wait would run out.
        if (reported)
            WAIT_COMPARE(edits.count(), 1);
        WAIT_COMPARE(t->item(1, column)->text(), shown);
        // The exact count also catches an edit that is reported twice.
        QCOMPARE(edits.count(), reported ? 1 : 0);
        if (reported) {
            const QList<QVariant> args = edits.first();
            // The signal carries row, column and new value, here row 1 and the number as typed.
            QCOMPARE(args.at(0).toInt(), 1);
            QCOMPARE(args.at(1).toInt(), column);
            QCOMPARE(args.at(2).toFloat(), typed.toFloat());
        }
        QCOMPARE(t->item(1, column)->text(), shown);
    }
};

QTEST_MAIN(TestTrackDataTable)
#include "tst_trackdatatable.moc"
