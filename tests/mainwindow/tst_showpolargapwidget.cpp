/*
 * Drives the polar gap page through the view hub and directly, checking that one set of fractures
 * fills the table and the four diagrams alike. Records enter through the hub, the page hands out
 * dip pairs, descriptions and depth ranges, and a table click returns as the pole diagram's
 * highlight. A custom-record mode travels the same way and decides whether a right press on a
 * diagram opens its export menu. Number formats come from the global SystemConfig, which is reset
 * before each test.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QHeaderView>
#include <QMouseEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "app/systemconfig.h"
#include "datafiles/rockdescinfo.h"
#include "fracturestats/gapdatatablehelper.h"
#include "fracturestats/gapdatatablewidget.h"
#include "fracturestats/polarcoordgapwidget.h"
#include "fracturestats/polarhistogramwidget.h"
#include "fracturestats/polarrosegapwidget.h"
#include "fracturestats/polarrosetrendwidget.h"
#include "fracturestats/showpolargapwidget.h"
#include "mainwindow/showdatamanagewidget.h"
#include "support/connectwarningguard.h"
#include "support/modalhelper.h"

namespace
{

using Pairs = QVector<QVector2D>;

// The stop depth is passed separately here because the table prints the whole range, not just its
// start.
QSharedPointer<RockDescInfo> mark(int type, double dipDirection, double dip, double start, double stop,
                                  const QString &text)
{
    auto info = QSharedPointer<RockDescInfo>::create();
    info->desc_type = type;
    info->h_angle = dipDirection;
    info->p_angle = dip;
    info->start_depth = start;
    info->stop_depth = stop;
    info->rock_desc = text;
    return info;
}

QStringList rowTexts(QTableWidget *table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QStringLiteral("<none>"));
    return texts;
}

// The rectangle is relative to the viewport, which therefore receives the click. The table must be
// shown and the row in view, or there is nothing to hit.
void clickRow(QTableWidget *table, int row)
{
    const QRect rect = table->visualItemRect(table->item(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// sendEvent() delivers at once and does not take ownership, so the event can live on the stack and
// the widget's handler has finished when this returns. No release follows; the press alone has to
// open the menu.
void rightPress(QWidget *w)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 30), w->mapToGlobal(QPoint(30, 30)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

class TestShowPolarGapWidget : public QObject
{
    Q_OBJECT
private:
    // Holds the settings file for the whole run and deletes it with the test object.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
        SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
    }

    // Repeated before every test and data row, because decimalsFollowSettings() changes these
    // global counts.
    void init()
    {
        SystemConfig::setRockAngleDecimalLen(2);
        SystemConfig::setRockDepthDecimalLen(3);
    }

    void filledThroughTheViewHub()
    {
        ConnectWarningGuard guard;
        ShowDataManageWidget hub;
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join('\n')));
        auto *page = hub.findChild<ShowPolarGapWidget *>();
        QVERIFY(page);
        // Mouse clicks and keyboard focus need the page to be the visible one of the stack.
        hub.findChild<QStackedWidget *>()->setCurrentWidget(page);
        hub.resize(1000, 700);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));

        // The type 1 record gets no row, so row 1 of the table is the third record given here. The
        // last record has a null description, which must appear as an empty cell.
        hub.setRockDescInfoList({mark(2, 123.456, 45.5, 12.3456, 12.4, QStringLiteral("张开裂隙")),
                                 mark(1, -100, -100, 13.0, 13.1, QStringLiteral("宽度")),
                                 mark(2, 10.0, 80.0, 20.0, 20.25, QStringLiteral("闭合")),
                                 mark(2, 300.0, 5.0, 30.5, 31.0, QString())});
        auto *table = page->findChild<GapDataTableHelper *>();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 3);
        // Angles are rounded to two decimals and both ends of the range to three, so 12.3456 reads
        // 12.346 and 12.4 is padded to 12.400.
        QCOMPARE(rowTexts(table, 0), (QStringList{"123.46", "45.50", "张开裂隙", "12.346 ~ 12.400"}));
        QCOMPARE(rowTexts(table, 1), (QStringList{"10.00", "80.00", "闭合", "20.000 ~ 20.250"}));
        QCOMPARE(rowTexts(table, 2), (QStringList{"300.00", "5.00", "", "30.500 ~ 31.000"}));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(table->verticalHeaderItem(r)->text(), QString::number(r));

        // Dip direction is x and dip is y, in single precision, in the same order as the table
        // rows.
        const Pairs expected{QVector2D(123.456f, 45.5f), QVector2D(10.f, 80.f), QVector2D(300.f, 5.f)};
        auto *pole = page->findChild<PolarCoordGapWidget *>();
        auto *rose = page->findChild<PolarRoseGapWidget *>();
        auto *trend = page->findChild<PolarRoseTrendWidget *>();
        auto *histogram = page->findChild<PolarHistogramWidget *>();
        QCOMPARE(pole->drawing().data(), expected);
        QCOMPARE(histogram->drawing().data(), expected);
        // Expected counts come from a second drawing given the same pairs, which tests that the
        // page passed the data on. The fixed bin below also pins the counting: 123.456 falls into
        // bin 12, as ten-degree bins require.
        PolarRoseGapWidget::Drawing roseExpected;
        roseExpected.setData(expected);
        QCOMPARE(rose->drawing().counts(), roseExpected.counts());
        QCOMPARE(rose->drawing().counts()[12], 1);
        PolarRoseTrendWidget::Drawing trendExpected;
        trendExpected.setData(expected);
        QCOMPARE(trend->drawing().counts(), trendExpected.counts());
        // A strike is the dip direction less 90, folded into half a circle: 300 - 90 = 210, less
        // 180 is 30, and 123.456 - 90 = 33.456. Both fall into bin 3.
        QCOMPARE(trend->drawing().counts()[3], 2); // dip directions 300 and 123.456: strikes 30 and 33.456

        // Filling the page selects nothing; the highlight waits for a click.
        QCOMPARE(pole->drawing().selectedIndex(), -1);
        clickRow(table, 1);
        QCOMPARE(pole->drawing().selectedIndex(), 1);

        // The keyboard moves the current row but not the highlight.
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentRow(), 2);
        QCOMPARE(pole->drawing().selectedIndex(), 1);

        // New data must clear the highlight and the table's current item together, or one of them
        // would still refer to a fracture of the old list.
        hub.setRockDescInfoList({mark(2, 50.0, 50.0, 1.0, 1.5, QStringLiteral("a"))});
        QCOMPARE(pole->drawing().selectedIndex(), -1);
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(!table->currentItem());
    }

    // Angle and depth counts vary separately, and both ends of a range are rounded on their own,
    // so 12.3456 and 12.4 can both read 12.
    void decimalsFollowSettings_data()
    {
        QTest::addColumn<int>("angleDecimals");
        QTest::addColumn<int>("depthDecimals");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("0 and 0") << 0 << 0 << QStringList{"123", "46", "d", "12 ~ 12"};
        QTest::newRow("1 and 1") << 1 << 1 << QStringList{"123.5", "45.5", "d", "12.3 ~ 12.4"};
        QTest::newRow("3 and 2") << 3 << 2 << QStringList{"123.456", "45.500", "d", "12.35 ~ 12.40"};
        // A count out of range is replaced by the default, not clamped: four angle decimals give
        // two, although three are accepted.
        QTest::newRow("4 falls back to 2, 5 to 3") << 4 << 5 << QStringList{"123.46", "45.50", "d", "12.346 ~ 12.400"};
        QTest::newRow("negative falls back") << -1 << -1 << QStringList{"123.46", "45.50", "d", "12.346 ~ 12.400"};
    }
    void decimalsFollowSettings()
    {
        QFETCH(int, angleDecimals);
        QFETCH(int, depthDecimals);
        QFETCH(QStringList, texts);
        SystemConfig::setRockAngleDecimalLen(angleDecimals);
        SystemConfig::setRockDepthDecimalLen(depthDecimals);
        GapDataTableHelper table;
        // The three lists are dip pairs, descriptions and depth pairs, the last with start as x
        // and stop as y.
        table.fillRows({QVector2D(123.456f, 45.5f)}, {QStringLiteral("d")}, {QVector2D(12.3456f, 12.4f)});
        QCOMPARE(rowTexts(&table, 0), texts);
    }

    void tableSetUp()
    {
        GapDataTableHelper table;
        QCOMPARE(table.columnCount(), 4);
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << table.horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"倾向(°)", "倾角(°)", "描述内容", "测深(米)"}));
        // The first label belongs to the corner above the row numbers and is not one of the four
        // columns.
        QCOMPARE(table.headerLabels().first(), QStringLiteral("数据序号"));
        auto *corner = table.findChild<QAbstractButton *>();
        QVERIFY(corner);
        QCOMPARE(corner->text(), QStringLiteral("数据序号"));
        // The corner is as wide as the vertical header, which row numbers alone would leave too
        // narrow for its label. Two of the label's four characters are measured as a lower limit.
        QVERIFY(table.verticalHeader()->minimumWidth() > table.fontMetrics().horizontalAdvance("数据"));
        // Single selection of whole rows suits a diagram that highlights one index at a time.
        QCOMPARE(table.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table.horizontalHeader()->sectionResizeMode(2), QHeaderView::ResizeToContents);
        QCOMPARE(table.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    }

    // The corner button can hold a text without drawing it, so this looks at the pixels.
    void cornerShowsItsText()
    {
        GapDataTableHelper table;
        table.resize(400, 200);
        table.fillRows({QVector2D(1.f, 2.f)}, {QStringLiteral("x")}, {QVector2D(1.f, 2.f)});
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        auto *corner = table.findChild<QAbstractButton *>();
        const QImage image = corner->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        // The limit is low so that the result does not hang on one font's glyph shapes.
        QVERIFY2(dark > 10, "the corner text is painted");
    }

    // Dip pairs set the row count. Row 1 lacks a description and row 2 lacks a depth range as
    // well, yet these cells still need items, since text() is called on them without a null check.
    void unequalListsLeaveEmptyCells()
    {
        GapDataTableHelper table;
        table.fillRows({QVector2D(1.f, 2.f), QVector2D(3.f, 4.f), QVector2D(5.f, 6.f)}, {QStringLiteral("only one")},
                       {QVector2D(1.f, 2.f), QVector2D(3.f, 4.f)});
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.item(1, 2)->text(), QString());
        QCOMPARE(table.item(1, 3)->text(), QStringLiteral("3.000 ~ 4.000"));
        QCOMPARE(table.item(2, 2)->text(), QString());
        QCOMPARE(table.item(2, 3)->text(), QString());
        QCOMPARE(table.item(2, 0)->text(), QStringLiteral("5.00"));
        // More descriptions than dip pairs: the rows follow the dip pairs.
        table.fillRows({QVector2D(1.f, 2.f)}, {"a", "b"}, {QVector2D(1.f, 2.f), QVector2D(3.f, 4.f)});
        // Filling again must also shrink the table, here from three rows to one.
        QCOMPARE(table.rowCount(), 1);
    }

    // A fracture without its angles (-100) shows empty angle cells, never the marker as a number.
    void anglesNeverMeasuredStayEmpty()
    {
        GapDataTableHelper table;
        // Direction and dip are judged separately: 120 stays beside a missing dip, and 30 stays
        // beside a direction of 400, which is blanked as it exceeds a full circle.
        table.fillRows({QVector2D(-100.f, -100.f), QVector2D(120.f, -100.f), QVector2D(400.f, 30.f)}, {"a", "b", "c"},
                       {QVector2D(1.f, 2.f), QVector2D(3.f, 4.f), QVector2D(5.f, 6.f)});
        QCOMPARE(table.item(0, 0)->text(), QString());
        QCOMPARE(table.item(0, 1)->text(), QString());
        QCOMPARE(table.item(0, 2)->text(), QStringLiteral("a"));
        QCOMPARE(table.item(1, 0)->text(), QStringLiteral("120.00"));
        QCOMPARE(table.item(1, 1)->text(), QString());
        QCOMPARE(table.item(2, 0)->text(), QString());
        QCOMPARE(table.item(2, 1)->text(), QStringLiteral("30.00"));
    }

    void nothingIsEditable()
    {
        GapDataTableHelper table;
        table.resize(500, 300);
        table.fillRows({QVector2D(1.f, 2.f)}, {QStringLiteral("x")}, {QVector2D(1.f, 2.f)});
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        for (int c = 0; c < 4; ++c)
            QVERIFY(!(table.item(0, c)->flags() & Qt::ItemIsEditable));
        // The flags alone do not show what a user gets, so a double click, a usual edit trigger,
        // is tried too. An open text editor would be a QLineEdit under the table.
        const QRect rect = table.visualItemRect(table.item(0, 2));
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QVERIFY(!table.findChild<QLineEdit *>());
    }

    void emptyListsAndClear()
    {
        ShowPolarGapWidget page;
        page.setData({}, {}, {}, false);
        auto *table = page.findChild<GapDataTableHelper *>();
        QCOMPARE(table->rowCount(), 0);
        // Puts data and custom mode in place first, so that clearData() has something to remove
        // and a mode to keep.
        page.setData({QVector2D(1.f, 2.f)}, {"x"}, {QVector2D(1.f, 2.f)}, true);
        page.clearData();
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(page.findChild<PolarCoordGapWidget *>()->drawing().data().isEmpty());
        QVERIFY(page.findChild<PolarHistogramWidget *>()->drawing().data().isEmpty());
        // A cleared rose has no bins, as opposed to bins that hold zero.
        QVERIFY(page.findChild<PolarRoseGapWidget *>()->drawing().counts().isEmpty());
        QVERIFY(page.isCustomRockMode()); // clearing keeps the mode
    }

    void customModeSwitchesEveryExportMenu()
    {
        ShowDataManageWidget hub;
        auto *page = hub.findChild<ShowPolarGapWidget *>();
        hub.findChild<QStackedWidget *>()->setCurrentWidget(page);
        hub.resize(1000, 700);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        // The spy sits on the hub, so a count needs the export request to travel from the diagram
        // through the page and out of the hub.
        QSignalSpy hubSpy(&hub, SIGNAL(exportPolarRoseImage()));
        const QList<FractureDiagramWidget *> diagrams = page->findChildren<FractureDiagramWidget *>();
        QCOMPARE(diagrams.size(), 4);

        // The same list goes through both setters below, so a difference in the menus can come
        // only from the mode.
        auto custom = QList<QSharedPointer<RockDescInfo>>{mark(2, 40.0, 30.0, 1.0, 1.2, "c")};
        hub.setCustomRockDescInfoList(custom);
        QVERIFY(page->isCustomRockMode());
        QVERIFY(hub.isCustomRockMode());
        for (FractureDiagramWidget *d : diagrams) {
            QVERIFY(d->isExportMenuEnabled());
            ModalHelper modal;
            // The helper must be ready before the press, because the menu opens while the press is
            // still being handled.
            modal.expectMenu(QStringLiteral("导出裂隙分析图"));
            // Counting afresh for each diagram shows that every one of them sends exactly one
            // request, which a total at the end could hide.
            const int before = hubSpy.count();
            rightPress(d);
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QCOMPARE(hubSpy.count(), before + 1);
        }

        // The ordinary setter has to switch custom mode off again, even with unchanged records.
        hub.setRockDescInfoList(custom);
        QVERIFY(!page->isCustomRockMode());
        for (FractureDiagramWidget *d : diagrams) {
            QVERIFY(!d->isExportMenuEnabled());
            ModalHelper modal;
            modal.watchMenus();
            rightPress(d);
            // Gives a menu that was queued instead of opened directly the chance to appear before
            // the check.
            QCoreApplication::processEvents();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        // Four requests from the first loop, one per diagram, and none added by the second.
        QCOMPARE(hubSpy.count(), 4);
    }
};

QTEST_MAIN(TestShowPolarGapWidget)
#include "tst_showpolargapwidget.moc"
