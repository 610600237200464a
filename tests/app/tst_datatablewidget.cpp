/*
 * Exercises the table widget from outside: its labels and corner button, filling and clearing,
 * selection by call, mouse and keyboard, and the report of an edited cell. Each test builds its
 * own table, and those that need rows fill it from the shared sample. Signal spies are attached
 * after the filling, so they count only what the steps under test emit. Tests that paint or click
 * first wait until the window is exposed.
 */
#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

#include "app/datatablewidget.h"
#include "app/tablewidgetitem.h"

class TestDataTableWidget : public QObject
{
    Q_OBJECT
private:
    static QList<QStringList> sample()
    {
        return {{"1.0", "2.0", "3.0", "4.0"}, {"5", "6", "7", "8"}, {"9", "10", "11", "12"}};
    }

private slots:
    void builtWithLabels()
    {
        // The first label belongs to the corner, so four columns take five labels and column c
        // shows label c + 1.
        DataTableWidget table(3, 4, {"corner", "A", "B", "C", "D"});
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.columnCount(), 4);
        QCOMPARE(table.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table.selectionMode(), QAbstractItemView::ExtendedSelection);
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(table.horizontalHeaderItem(c)->text(), QString(QChar('A' + c)));
            QCOMPARE(table.horizontalHeader()->sectionResizeMode(c), QHeaderView::Stretch);
        }
        // An empty name matches any child, so the button is found by its type among the table's
        // direct children.
        auto *corner = table.findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(corner);
        QCOMPARE(corner->text(), QStringLiteral("corner"));
        QVERIFY(table.verticalHeader()->minimumWidth() > 0);

        // Indices here count the corner as 0: index 1 is column 0. Index 0 and index 5, one past
        // the last label, change nothing.
        table.setHeaderText(1, "X");
        QCOMPARE(table.horizontalHeaderItem(0)->text(), QStringLiteral("X"));
        table.setHeaderText(0, "ignored");
        table.setHeaderText(5, "ignored");
        QCOMPARE(table.getHeaderLabels(), QStringList({"corner", "X", "B", "C", "D"}));
        table.setCornerText("深度");
        QCOMPARE(corner->text(), QStringLiteral("深度"));
        QCOMPARE(table.getHeaderLabels().first(), QStringLiteral("深度"));

        // The corner is painted by the table as a header section.
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QVERIFY(!corner->grab().isNull());
    }

    void tableData()
    {
        // Starts with one row, so the three rows found below must come from setTableData.
        DataTableWidget table(1, 4, {"", "A", "B", "C", "D"});
        table.setTableData(sample());
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.columnCount(), 4);
        QCOMPARE(table.item(2, 3)->text(), QStringLiteral("12"));
        QVERIFY(dynamic_cast<TableWidgetItem *>(table.item(1, 1)));
        QCOMPARE(table.item(1, 1)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table.horizontalHeaderItem(0)->text(), QStringLiteral("A")); // headers survive

        // Rows shorter than the first fill only what they have; an empty list leaves no rows.
        table.setTableData({{"1", "2", "3"}, {"4"}});
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.item(1, 0)->text(), QStringLiteral("4"));
        // A cell without data has no item at all, so code that reads such a table must expect a
        // null pointer.
        QVERIFY(!table.item(1, 1));
        table.setTableData({});
        QCOMPARE(table.rowCount(), 0);

        // Filled again first, since the table is already empty here and clearing it would prove
        // nothing. The columns must outlive the rows.
        table.setTableData(sample());
        table.clearTable();
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.columnCount(), 4);
    }

    void selectionSignals()
    {
        DataTableWidget table(0, 4, {"", "A", "B", "C", "D"});
        table.setTableData(sample());
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QSignalSpy selected(&table, &DataTableWidget::selectedChanged);

        table.setSelectedRow(1);
        QCOMPARE(table.currentRow(), 1);
        QCOMPARE(table.currentColumn(), 2);

        // The cell's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the table.
        const QRect cell = table.visualItemRect(table.item(2, 0));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(table.currentRow(), 2);
        // One signal in total: the click on row 2 was reported, the earlier setSelectedRow was
        // not.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.last().at(0).toInt(), 2);

        // A right-click leaves the selection alone.
        const QRect other = table.visualItemRect(table.item(0, 0));
        QTest::mouseClick(table.viewport(), Qt::RightButton, Qt::NoModifier, other.center());
        QCOMPARE(table.currentRow(), 2);

        QTest::keyClick(&table, Qt::Key_Up);
        QCOMPARE(selected.last().at(0).toInt(), 1);

        table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 3), true);
        // Starts at -2, a value not expected from the call, so that the -1 checked further down
        // cannot be a leftover.
        int top = -2, bottom = -2;
        // Rows 0 and 1 are selected, and both ends come back inclusive.
        table.takeSelectedRange(top, bottom);
        QCOMPARE(top, 0);
        QCOMPARE(bottom, 1);
        QCOMPARE(table.currentRow(), 1);
        QCOMPARE(selected.last().at(0).toInt(), 1);

        // Without a selection both ends are -1, which callers must test before using them as rows.
        table.clearSelection();
        table.takeSelectedRange(top, bottom);
        QCOMPARE(top, -1);
        QCOMPARE(bottom, -1);
    }

    void cellChangeReportsValue()
    {
        DataTableWidget table(0, 4, {"", "A", "B", "C", "D"});
        table.setTableData(sample());
        QSignalSpy changed(&table, &DataTableWidget::measurePointDataChanged);
        table.item(0, 1)->setText("2.5"); // no current item yet: nothing reported
        QCOMPARE(changed.count(), 0);
        // The current cell is column 0 while column 1 is changed, so the report must carry the
        // changed cell's position, not the current one's.
        table.setCurrentCell(0, 0);
        table.item(0, 1)->setText("7.25");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toInt(), 0);
        QCOMPARE(changed.last().at(1).toInt(), 1);
        QCOMPARE(changed.last().at(2).toFloat(), 7.25f);
    }
};

QTEST_MAIN(TestDataTableWidget)
#include "tst_datatablewidget.moc"
