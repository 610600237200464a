// The hole-file table view: fill, current-row edits, context menu and keys.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "database/showdatabasewidget.h"

namespace
{

// Fills a ShowDataBaseWidget from seven parallel lists, sends it simulated clicks and keys, and
// checks cell texts, the current row and the emitted signals. Row i is named ZKi and its path ends
// in holei.qsi, so expected texts follow from the row number. For menu tests chooseFromMenu is
// called before the right click: its timer fires inside the menu's event loop, while the simulated
// press has not yet returned. Each test builds its own widget, so none depends on another's rows
// or current cell.
void fill(ShowDataBaseWidget &w, int rows)
{
    QStringList holes, paths;
    QVector<double> diameters, depths, sizes;
    QVector<int> pixels, times;
    for (int i = 0; i < rows; ++i) {
        holes << QString("ZK%1").arg(i);
        diameters << 91;
        depths << 50;
        paths << QString("/data/p%1/hole%1.qsi").arg(i);
        sizes << 12.5;
        pixels << 20480;
        // Local noon is twelve hours away from either change of date, which keeps the expected day
        // clear of midnight.
        times << int(QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toSecsSinceEpoch());
    }
    w.setDrillHoleInfoList(holes, diameters, depths, paths, sizes, pixels, times);
}

// Chooses the menu action with the given text as soon as the context menu is up.
void chooseFromMenu(const QString &text)
{
    // The text is captured by value because this function returns before the timer fires.
    QTimer::singleShot(0, [text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *a : menu->actions()) {
            if (a->text() == text) {
                menu->setActiveAction(a);
                a->trigger();
            }
        }
        // Also ends the menu when no action matched; the press then returns and the caller's
        // signal count fails.
        menu->close();
    });
}

// visualItemRect is in viewport coordinates, so clicks at this point go to w.viewport(), not to
// the widget itself.
QPoint cellCentre(ShowDataBaseWidget &w, int row)
{
    return w.visualItemRect(w.item(row, 0)).center();
}

} // namespace

class TestShowDataBaseWidget : public QObject
{
    Q_OBJECT
private slots:
    void fillFormatsColumns();
    void differingLengthsNeverReadPastAnEnd();
    void currentRowEdits();
    void cellsAreNotEditable();
    void emptyTableIgnoresMenuAndKeys();
    void menuConcernsRowCurrentBeforeClick();
    void keys_data();
    void keys();
};

void TestShowDataBaseWidget::fillFormatsColumns()
{
    ShowDataBaseWidget w;
    QCOMPARE(w.columnCount(), 7);
    QCOMPARE(w.horizontalHeaderItem(2)->text(), QString("检测深度(m)"));
    fill(w, 3);
    QCOMPARE(w.rowCount(), 3);
    QCOMPARE(w.item(1, 0)->text(), QString("ZK1"));
    QCOMPARE(w.item(1, 1)->text(), QString("91.00"));
    QCOMPARE(w.item(1, 2)->text(), QString("50.00"));
    QCOMPARE(w.item(1, 3)->text(), QString("hole1.qsi"));
    QCOMPARE(w.item(1, 4)->text(), QString("12.50MB"));
    QCOMPARE(w.item(1, 5)->text(), QString("20480"));
    QCOMPARE(w.item(1, 6)->text(), QString("2024年03月05日"));
    QCOMPARE(w.getFileName(2), QString("hole2.qsi"));
    // Rows 0 to 2 exist; 3 and -1 are the nearest values outside on either side and give an empty
    // name.
    QVERIFY(w.getFileName(3).isEmpty());
    QVERIFY(w.getFileName(-1).isEmpty());
    // A new list replaces the old rows, so an empty one clears the table.
    fill(w, 0);
    QCOMPARE(w.rowCount(), 0);
}

void TestShowDataBaseWidget::differingLengthsNeverReadPastAnEnd()
{
    ShowDataBaseWidget w;
    // Only the depths have two entries, and the shortest list sets the number of rows.
    w.setDrillHoleInfoList({"a", "b", "c"}, {1, 2, 3}, {1, 2}, {"x", "y", "z"}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3});
    QCOMPARE(w.rowCount(), 2);
}

void TestShowDataBaseWidget::currentRowEdits()
{
    ShowDataBaseWidget w;
    // Without a current row an edit has no target and must do nothing, both on this empty table
    // and after filling, which leaves the current row at -1.
    w.setCurrentHoleName("nothing current");
    fill(w, 3);
    QCOMPARE(w.getCurrentRow(), -1);
    w.setCurrentHoleName("ignored");
    QCOMPARE(w.item(0, 0)->text(), QString("ZK0"));
    w.setCurrentCell(1, 0);
    w.setCurrentHoleName("新孔");
    w.setCurrentHoleDiameter(91);
    w.setCurrentHoleDepth(12.345);
    QCOMPARE(w.item(1, 0)->text(), QString("新孔"));
    QCOMPARE(w.item(1, 1)->text(), QString("91.00")); // as the list reads from the project
    QCOMPARE(w.item(1, 2)->text(), QString("12.35"));
    w.clearTable();
    QCOMPARE(w.rowCount(), 0);
}

void TestShowDataBaseWidget::cellsAreNotEditable()
{
    ShowDataBaseWidget w;
    fill(w, 2);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int c = 0; c < 7; ++c)
        QVERIFY(!(w.item(0, c)->flags() & Qt::ItemIsEditable));
    QSignalSpy spy(&w, &QTableWidget::itemDoubleClicked);
    const QPoint p = cellCentre(w, 1);
    QTest::mousePress(w.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QCOMPARE(spy.count(), 1);
    // The double click must be signalled once but open no editor, which would show up as an index
    // widget or as a QLineEdit child.
    QVERIFY(!w.indexWidget(w.model()->index(1, 0)));
    QVERIFY(!w.findChild<QLineEdit *>());
}

void TestShowDataBaseWidget::emptyTableIgnoresMenuAndKeys()
{
    ShowDataBaseWidget w;
    fill(w, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy add(&w, &ShowDataBaseWidget::menuFileAddTriggered);
    QSignalSpy del(&w, &ShowDataBaseWidget::menuFileDelTriggered);
    QTest::mousePress(w.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!QApplication::activePopupWidget());
    QTest::keyClick(&w, Qt::Key_Delete);
    QTest::keyClick(&w, Qt::Key_A);
    // Counts cannot be negative, so a sum of 0 means that neither signal was sent.
    QCOMPARE(add.count() + del.count(), 0);
}

// While the menu's action is handled the current row is still 2, although the click was on row 5;
// row 5 becomes current only afterwards. A handler that asks for getCurrentRow thus gets the row
// selected before the click.
void TestShowDataBaseWidget::menuConcernsRowCurrentBeforeClick()
{
    ShowDataBaseWidget w;
    fill(w, 6);
    w.resize(800, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setCurrentCell(2, 0);
    QSignalSpy del(&w, &ShowDataBaseWidget::menuFileDelTriggered);
    int rowWhenEmitted = -1;
    // Records the row during emission, since it has already changed to 5 by the time the press
    // returns.
    connect(&w, &ShowDataBaseWidget::menuFileDelTriggered, this, [&] { rowWhenEmitted = w.getCurrentRow(); });
    chooseFromMenu("删除钻孔数据");
    QTest::mousePress(w.viewport(), Qt::RightButton, Qt::NoModifier, cellCentre(w, 5));
    QCOMPARE(del.count(), 1);
    QCOMPARE(rowWhenEmitted, 2);
    QCOMPARE(w.getCurrentRow(), 5);

    QSignalSpy dir(&w, &ShowDataBaseWidget::menuFileDirOpenTriggered);
    chooseFromMenu("打开文件位置");
    QTest::mousePress(w.viewport(), Qt::RightButton, Qt::NoModifier, cellCentre(w, 1));
    QCOMPARE(dir.count(), 1);
}

// Delete and A act only without modifiers; Shift+A and Ctrl+Delete must send nothing. Keys and
// modifiers travel as int and are cast back in keys().
void TestShowDataBaseWidget::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("adds");
    QTest::addColumn<int>("dels");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << 0 << 1;
    QTest::newRow("A") << int(Qt::Key_A) << int(Qt::NoModifier) << 1 << 0;
    QTest::newRow("Shift+A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << 0 << 0;
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 0 << 0;
    QTest::newRow("B") << int(Qt::Key_B) << int(Qt::NoModifier) << 0 << 0;
}

void TestShowDataBaseWidget::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, adds);
    QFETCH(int, dels);
    ShowDataBaseWidget w;
    fill(w, 2);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy add(&w, &ShowDataBaseWidget::menuFileAddTriggered);
    QSignalSpy del(&w, &ShowDataBaseWidget::menuFileDelTriggered);
    QTest::keyClick(&w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(add.count(), adds);
    QCOMPARE(del.count(), dels);
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestShowDataBaseWidget)
#include "tst_showdatabasewidget.moc"
