// The table pattern shared by the record tables of the edit and dip check dialogs: set-up, the "序号" corner,
// rows labelled from 0, read-only centred cells, and the click signal that a selection from code or the keyboard
// does not give.
#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "rockdesc/grrockdatatablehelper.h"
#include "rockdesc/rockanglerepairtablehelper.h"
#include "rockdesc/rockdatatablehelper.h"

// Drives the record table widgets through their common base pointer, so that one set of checks
// covers the different kinds. QtTest runs the private slots as tests, and a slot ending in _data
// supplies the rows that the slot of the same name fetches. A row names a kind, which make turns
// into a fresh table and fill loads with generated records. Tests that click, type or grab pixels
// first show the table and wait until it is exposed, because cell geometry and painting depend on
// that.
class TestRecordTableHelper : public QObject
{
    Q_OBJECT

private slots:
    void setUpOfEachTable_data();
    void setUpOfEachTable();
    void fillLabelsRowsFromZeroWithReadOnlyCentredCells_data();
    void fillLabelsRowsFromZeroWithReadOnlyCentredCells();
    void cornerShowsItsText();
    void cellWidgetsPaintThemselves();
    void onlyAMouseClickEmits_data();
    void onlyAMouseClickEmits();
    void refillReplacesTheRows();
    void numberTexts_data();
    void numberTexts();

private:
    static std::unique_ptr<RecordTableHelper> make(const QString &kind);
    static void fill(RecordTableHelper *table, int rows);
};

// Any kind other than "gamma" or "marks" gives the dip check table, so a misspelt kind in a data
// row would test that table without an error. The caller owns the result and deletes it through
// the base pointer.
std::unique_ptr<RecordTableHelper> TestRecordTableHelper::make(const QString &kind)
{
    if (kind == QLatin1String("gamma"))
        return std::make_unique<GrRockDataTableHelper>();
    if (kind == QLatin1String("marks"))
        return std::make_unique<RockDataTableHelper>();
    return std::make_unique<RockAngleRepairTableHelper>();
}

// The concrete type is found again by qobject_cast because the fillRows calls take different
// arguments. A new kind in make needs its own branch here, since the last branch takes the table
// to be the dip check's. With rows at 0 the lists stay empty.
void TestRecordTableHelper::fill(RecordTableHelper *table, int rows)
{
    QVector<QVector2D> depths;
    QVector<QVector2D> angles;
    QStringList texts;
    for (int i = 0; i < rows; ++i) {
        // Steps of a half are exact in 32-bit floats: row 2 gets 12.0 to 12.5 without rounding.
        depths << QVector2D(10.0f + i, 10.5f + i);
        angles << QVector2D(30.0f, 31.0f);
        texts << QStringLiteral("text %1").arg(i);
    }
    if (auto *gamma = qobject_cast<GrRockDataTableHelper *>(table))
        gamma->fillRows(depths, texts, texts);
    else if (auto *marks = qobject_cast<RockDataTableHelper *>(table))
        marks->fillRows(depths, texts, texts);
    else
        qobject_cast<RockAngleRepairTableHelper *>(table)->fillRows(depths, angles, texts, 2);
}

void TestRecordTableHelper::setUpOfEachTable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("headers");
    // Indexes of the columns that size themselves to their contents; the others must stretch. For
    // the gamma marks that is column 2, so columns 0 and 1 share the remaining width.
    QTest::addColumn<QList<int>>("contentColumns");
    QTest::newRow("gamma marks") << QStringLiteral("gamma")
                                 << QStringList{QStringLiteral("深度(m)"), QStringLiteral("描述内容"),
                                                QStringLiteral("图例类型")}
                                 << QList<int>{2};
    QTest::newRow("marks") << QStringLiteral("marks")
                           << QStringList{QStringLiteral("地质现象"), QStringLiteral("深度(m)"), QStringLiteral("类型")}
                           << QList<int>{1, 2};
    QTest::newRow("dip check") << QStringLiteral("dips")
                               << QStringList{QStringLiteral("地质现象"), QStringLiteral("深度(m)"),
                                              QStringLiteral("当前倾角"), QStringLiteral("修正倾角"),
                                              QStringLiteral("是否修正"), QStringLiteral("说明")}
                               << QList<int>{1, 2, 3, 4};
}

void TestRecordTableHelper::setUpOfEachTable()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, headers);
    QFETCH(QList<int>, contentColumns);
    auto table = make(kind);
    // Checked before the loop: QCOMPARE leaves the test on failure, so the loop does not read a
    // header item that does not exist.
    QCOMPARE(table->columnCount(), headers.size());
    QCOMPARE(table->rowCount(), 0);
    for (int c = 0; c < headers.size(); ++c) {
        QCOMPARE(table->horizontalHeaderItem(c)->text(), headers.at(c));
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(c),
                 contentColumns.contains(c) ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
    }
    // Both sides of a QCOMPARE must have the same type, hence the flag wrapped in EditTriggers.
    // Double click stays an edit trigger here, so read-only cells have to come from the flags of
    // the items.
    QCOMPARE(table->editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked));
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
}

void TestRecordTableHelper::fillLabelsRowsFromZeroWithReadOnlyCentredCells_data()
{
    // The same rows serve both tests. This one fetches the kind and the headers, whose count gives
    // the columns to walk, and leaves contentColumns unread.
    setUpOfEachTable_data();
}

void TestRecordTableHelper::fillLabelsRowsFromZeroWithReadOnlyCentredCells()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, headers);
    auto table = make(kind);
    fill(table.get(), 3);
    QCOMPARE(table->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(table->verticalHeaderItem(r)->text(), QString::number(r));
        for (int c = 0; c < headers.size(); ++c) {
            QTableWidgetItem *cell = table->item(r, c);
            // A cell filled by a widget has no item. That is accepted just for column 4 of the dip
            // check, and the continue keeps the null pointer from being used below.
            if (!cell) {
                QVERIFY2(kind == QLatin1String("dips") && c == 4, "only the check box column has no cell");
                continue;
            }
            QVERIFY(!(cell->flags() & Qt::ItemIsEditable));
            QCOMPARE(cell->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
        }
    }
    // A double click (the edit trigger) opens no editor.
    table->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.get()));
    // Cell (1, 1) has an item in each of the three kinds, so this part needs no case for the check
    // box column.
    const QString before = table->item(1, 1)->text();
    const QRect rect = table->visualItemRect(table->item(1, 1));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    // The view's default text editor is a QLineEdit placed in the viewport, so none there means
    // that no editor was opened.
    QVERIFY(table->viewport()->findChildren<QLineEdit *>().isEmpty());
    QCOMPARE(table->item(1, 1)->text(), before);
}

void TestRecordTableHelper::cornerShowsItsText()
{
    GrRockDataTableHelper table;
    // Looked up before the table is filled, while there are no cell widgets that could be found in
    // place of the corner button.
    auto *corner = table.findChild<QAbstractButton *>();
    QVERIFY(corner);
    QCOMPARE(corner->text(), QStringLiteral("序号"));
    fill(&table, 2);
    table.resize(400, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // The vertical header is wide enough for the corner's text, and the corner shows it: dark text pixels.
    QVERIFY(table.verticalHeader()->width() >= table.fontMetrics().horizontalAdvance(QStringLiteral("序号")));
    const QImage shot = corner->grab().toImage();
    // Counts pixels with a grey value below 100 on the 0 to 255 scale. Asking for more than 10 of
    // them, not for a fixed image, keeps the test independent of the font's exact shapes.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    QVERIFY2(dark > 10, qPrintable(QStringLiteral("dark pixels in the corner: %1").arg(dark)));
}

void TestRecordTableHelper::cellWidgetsPaintThemselves()
{
    // The view filters the check boxes of the dip check too; only the corner may be painted as a header.
    RockAngleRepairTableHelper table;
    fill(&table, 1);
    table.resize(600, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // Column 4 holds its check box as a cell widget, so it is reached through cellWidget and not
    // through item.
    auto *box = qobject_cast<QAbstractButton *>(table.cellWidget(0, 4));
    QVERIFY(box);
    // Set explicitly, so that the two images differ by the tick whatever state the fill left. A
    // box painted over as a header would give the same image twice.
    box->setChecked(false);
    const QImage cleared = box->grab().toImage();
    box->setChecked(true);
    const QImage ticked = box->grab().toImage();
    QVERIFY(cleared != ticked);
}

void TestRecordTableHelper::onlyAMouseClickEmits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("gamma marks") << QStringLiteral("gamma");
    QTest::newRow("marks") << QStringLiteral("marks");
}

// The steps build on each other: code selects row 1, the Down key moves to row 2, and the click
// lands on row 3. The spy is never cleared, so its final count of 1 also covers the silent steps
// before.
void TestRecordTableHelper::onlyAMouseClickEmits()
{
    QFETCH(QString, kind);
    auto table = make(kind);
    fill(table.get(), 4);
    table->resize(500, 300);
    table->show();
    QVERIFY(QTest::qWaitForWindowExposed(table.get()));
    // The signal is looked up by name at run time. The click at the end shows that the spy really
    // listens, without which the zero counts would prove nothing.
    QSignalSpy spy(table.get(), SIGNAL(selectIndexChanged(int)));

    // From code: the row becomes current through its column 2, silently.
    table->setSelectedRow(1);
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->currentColumn(), 2);
    // A current cell alone does not show that its whole row is selected, so the selection model is
    // asked as well.
    QVERIFY(table->selectionModel()->isRowSelected(1, QModelIndex()));
    QCOMPARE(spy.count(), 0);

    // The keyboard moves the current row, silently.
    table->setFocus();
    QTest::keyClick(table.get(), Qt::Key_Down);
    QCOMPARE(table->currentRow(), 2);
    QCOMPARE(spy.count(), 0);

    // A click reports its row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(3, 0)).center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
}

void TestRecordTableHelper::refillReplacesTheRows()
{
    RockDataTableHelper table;
    fill(&table, 5);
    // A fill that appended would leave 7 rows here instead of 2.
    fill(&table, 2);
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.verticalHeaderItem(1)->text(), QStringLiteral("1"));
    QCOMPARE(table.item(1, 0)->text(), QStringLiteral("text 1"));
    // Empty lists must clear the table and not leave the two earlier rows standing.
    fill(&table, 0);
    QCOMPARE(table.rowCount(), 0);
}

void TestRecordTableHelper::numberTexts_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("dip");
    QTest::addColumn<QString>("range");
    // 12.345 and 12.6 as written by hand with the given number of decimals.
    QTest::newRow("0") << 0 << QStringLiteral("12") << QStringLiteral("12 ~ 13");
    QTest::newRow("1") << 1 << QStringLiteral("12.3") << QStringLiteral("12.3 ~ 12.6");
    QTest::newRow("2") << 2 << QStringLiteral("12.35") << QStringLiteral("12.35 ~ 12.60");
    QTest::newRow("3") << 3 << QStringLiteral("12.345") << QStringLiteral("12.345 ~ 12.600");
    // This row and the next expect a count of decimals outside 0 to 3 to be read as 3, not cut to
    // the nearer limit: -1 gives three decimals and not none.
    QTest::newRow("5 counts as 3") << 5 << QStringLiteral("12.345") << QStringLiteral("12.345 ~ 12.600");
    QTest::newRow("-1 counts as 3") << -1 << QStringLiteral("12.345") << QStringLiteral("12.345 ~ 12.600");
}

void TestRecordTableHelper::numberTexts()
{
    QFETCH(int, decimals);
    QFETCH(QString, dip);
    QFETCH(QString, range);
    // The depths travel as 32-bit floats: 12.345f lies just above 12.345.
    QCOMPARE(RecordTableHelper::numberText(double(12.345f), decimals), dip);
    // 12.6f is about 12.6000004, which still prints as 12.60 and 12.600, and rounds up to 13 with
    // no decimals.
    QCOMPARE(RecordTableHelper::depthRangeText(double(12.345f), double(12.6f), decimals), range);
}

// Supplies a main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestRecordTableHelper)
#include "tst_recordtablehelper.moc"
