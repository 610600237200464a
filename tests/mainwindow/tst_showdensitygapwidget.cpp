/*
 * Feeds fracture records to the view hub and checks what arrives on the density and gap page:
 * table rows, chart points and Fisher poles, in order of start depth. The shared path runs from
 * the hub's record list through the page to three child widgets, and a table click goes back out
 * to the chart as a selected index. The remaining tests call the table helper and the depth sort
 * directly, without a hub. Decimal counts live in the global SystemConfig, so they are set again
 * before each test.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "app/systemconfig.h"
#include "datafiles/rockdescinfo.h"
#include "fracturestats/fisherdensitywidget.h"
#include "fracturestats/gapdensitygraphwidget.h"
#include "fracturestats/gapdensitytablehelper.h"
#include "fracturestats/showdensitygapwidget.h"
#include "mainwindow/showdatamanagewidget.h"
#include "support/connectwarningguard.h"

namespace
{

// Depths and width are in metres. The width comes out in millimetres on the page, so 0.0042 here
// is 4.2 there.
QSharedPointer<RockDescInfo> mark(int type, double dipDirection, double dip, double start, double width)
{
    auto info = QSharedPointer<RockDescInfo>::create();
    info->desc_type = type;
    info->h_angle = dipDirection;
    info->p_angle = dip;
    info->start_depth = start;
    info->stop_depth = start + 0.2;
    info->rock_width = width;
    return info;
}

QStringList rowTexts(QTableWidget *table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QStringLiteral("<none>"));
    return texts;
}

} // namespace

class TestShowDensityGapWidget : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object and removes its directory when destroyed, so the settings
    // path stays valid through every test.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
        SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
    }
    // Qt Test runs this before every test function and every data row, so the decimal counts that
    // decimals() leaves behind do not reach the next test.
    void init()
    {
        SystemConfig::setRockAngleDecimalLen(2);
        SystemConfig::setRockDepthDecimalLen(3);
    }

    void filledThroughTheViewHubInDepthOrder()
    {
        // The guard has to exist before the hub, because the connections of interest are made
        // while the hub is constructed.
        ConnectWarningGuard guard;
        ShowDataManageWidget hub;
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join('\n')));
        auto *page = hub.findChild<ShowDensityGapWidget *>();
        QVERIFY(page);
        // The page must be the current one in a window that is really shown: the click and the
        // grabbed image further down depend on a laid-out, visible table and chart.
        hub.findChild<QStackedWidget *>()->setCurrentWidget(page);
        hub.resize(1100, 800);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));

        // Start depths arrive as 30.5, 12.0, 15.0 and 20.25. The type 1 record at 15.0 is left
        // out, and the others come back as 12.0, 20.25 and 30.5.
        hub.setRockDescInfoList({mark(2, 10.0, 29.99, 30.5, 0.0042), mark(2, 123.4567, 30.0, 12.0, 0.0),
                                 mark(1, -100, -100, 15.0, 0.01), mark(2, 300.0, 60.0, 20.25, 0.0024)});
        auto *table = page->findChild<GapDensityTableHelper *>();
        QCOMPARE(table->rowCount(), 3);
        // The class limits belong to the steeper class: 30.0 is already in the middle class and
        // 60.0 in the steep one, while 29.99 stays in the lowest. Widths are shown as whole
        // millimetres, so 0.0024 m gives 2.4 and then "2".
        QCOMPARE(rowTexts(table, 0), (QStringList{"123.46", "30.00", "12.000", "0", "中倾角(30 ~ 60)"}));
        QCOMPARE(rowTexts(table, 1), (QStringList{"300.00", "60.00", "20.250", "2", "陡倾角(60 ~ 90)"}));
        QCOMPARE(rowTexts(table, 2), (QStringList{"10.00", "29.99", "30.500", "4", "缓倾角(0 ~ 30)"}));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(table->verticalHeaderItem(r)->text(), QString::number(r));

        auto *graph = page->findChild<GapDensityGraphWidget *>();
        // Points carry the width in millimetres as x and the start depth as y. The fuzzy
        // comparison scales its tolerance with the values, so the zero width has to match exactly.
        const QVector<QVector2D> points{QVector2D(0.f, 12.f), QVector2D(2.4f, 20.25f), QVector2D(4.2f, 30.5f)};
        QCOMPARE(graph->drawing().points().size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(qFuzzyCompare(graph->drawing().points()[i], points[i]));
        auto *fisher = page->findChild<FisherDensityWidget *>();
        QCOMPARE(fisher->drawing().poles().size(), 3);
        // The pole lies opposite the dip direction, 123.4567 + 180 = 303.4567, with 90 - 30 = 60
        // as its second coordinate. The cast to float matters: the rounding to single precision is
        // far larger than the difference QPointF equality accepts.
        QCOMPARE(fisher->drawing().poles()[0], QPointF(std::fmod(float(123.4567) + 180.0, 360.0), 90.0 - 30.0));

        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the table itself. Table and chart share the depth order, which is why row 1 selects
        // point 1.
        const QRect rect = table->visualItemRect(table->item(1, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QCOMPARE(graph->drawing().selectedIndex(), 1);
        // The red marker is the second point's, in the chart as shown.
        const QImage image = graph->grab().toImage();
        const QPointF p = graph->drawing().position(graph->size(), points[1]);
        // Samples three pixels right of and below the point's centre. Image pixels and widget
        // coordinates agree at a device pixel ratio of 1.
        const QRgb c = image.pixel(int(p.x()) + 3, int(p.y()) + 3);
        QVERIFY2(qRed(c) > 200 && qGreen(c) < 60, qPrintable(QString::number(c, 16)));

        // A new list must drop the old selection, since index 1 would lie outside a list of one
        // fracture.
        hub.setRockDescInfoList({mark(2, 50.0, 50.0, 1.0, 0.0)});
        QCOMPARE(graph->drawing().selectedIndex(), -1);
        QCOMPARE(table->rowCount(), 1);

        hub.clearRockDescDisplays();
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(graph->drawing().points().isEmpty());
        QVERIFY(fisher->drawing().grid().isEmpty());
    }

    // Samples both sides of each class limit, so that a swap of < and <= at 30 or 60 fails a row.
    void dipClasses_data()
    {
        QTest::addColumn<float>("dip");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.f << "缓倾角(0 ~ 30)";
        QTest::newRow("29.99") << 29.99f << "缓倾角(0 ~ 30)";
        QTest::newRow("30") << 30.f << "中倾角(30 ~ 60)";
        QTest::newRow("59.99") << 59.99f << "中倾角(30 ~ 60)";
        QTest::newRow("60") << 60.f << "陡倾角(60 ~ 90)";
        QTest::newRow("90") << 90.f << "陡倾角(60 ~ 90)";
        // A bare "below 30" check would put -1 into the lowest class; the expected text requires a
        // lower bound at 0 as well.
        QTest::newRow("negative is steep") << -1.f << "陡倾角(60 ~ 90)";
    }
    void dipClasses()
    {
        QFETCH(float, dip);
        QFETCH(QString, text);
        QCOMPARE(GapDensityTableHelper::dipClass(dip), text);
    }

    // Covers counts that are used as given and counts that are replaced: four angle decimals
    // become two, and four depth decimals become three. With none, 45.5 rounds up to 46.
    void decimals_data()
    {
        QTest::addColumn<int>("angleDecimals");
        QTest::addColumn<int>("depthDecimals");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("3 and 4") << 3 << 4 << QStringList{"123.457", "45.500", "12.346", "2", "中倾角(30 ~ 60)"};
        QTest::newRow("4 and 0") << 4 << 0 << QStringList{"123.46", "45.50", "12", "2", "中倾角(30 ~ 60)"};
        QTest::newRow("0 and 1") << 0 << 1 << QStringList{"123", "46", "12.3", "2", "中倾角(30 ~ 60)"};
        QTest::newRow("1 and 2") << 1 << 2 << QStringList{"123.5", "45.5", "12.35", "2", "中倾角(30 ~ 60)"};
    }
    void decimals()
    {
        QFETCH(int, angleDecimals);
        QFETCH(int, depthDecimals);
        QFETCH(QStringList, texts);
        SystemConfig::setRockAngleDecimalLen(angleDecimals);
        SystemConfig::setRockDepthDecimalLen(depthDecimals);
        GapDensityTableHelper table;
        // The second pair is width before depth, the reverse of the column order: 12.3456 lands in
        // the third column and 2.4 in the fourth.
        table.fillRows({QVector2D(123.4567f, 45.5f)}, {QVector2D(2.4f, 12.3456f)});
        QCOMPARE(rowTexts(&table, 0), texts);
        QVERIFY(!(table.item(0, 0)->flags() & Qt::ItemIsEditable));
    }

    // A fracture without its angles (-100): empty angle and class cells, the depth and width still shown.
    void anglesNeverMeasuredStayEmpty()
    {
        SystemConfig::setRockAngleDecimalLen(2);
        SystemConfig::setRockDepthDecimalLen(2);
        GapDensityTableHelper table;
        table.fillRows({QVector2D(-100.f, -100.f)}, {QVector2D(2.4f, 12.3456f)});
        // The class cell must be blank too, although dipClass() counts a negative dip such as -1
        // as steep.
        QCOMPARE(rowTexts(&table, 0), (QStringList{"", "", "12.35", "2", ""}));
    }

    void tableSetUp()
    {
        GapDensityTableHelper table;
        QCOMPARE(table.columnCount(), 5);
        QStringList headers;
        for (int c = 0; c < 5; ++c)
            headers << table.horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"倾向(°)", "倾角(°)", "裂隙深度(米)", "裂隙宽度(毫米)", "裂隙类型"}));
        // The label list starts with the corner's text, so it runs one ahead of the column
        // numbers.
        QCOMPARE(table.headerLabels().first(), QStringLiteral("数据序号"));
        QCOMPARE(table.findChild<QAbstractButton *>()->text(), QStringLiteral("数据序号"));
        QCOMPARE(table.horizontalHeader()->sectionResizeMode(2), QHeaderView::ResizeToContents);
    }

    void orderByDepthKeepsListsTogether()
    {
        QVector<QVector2D> dips, points;
        // Two widths for three fractures; the storage past the second still holds a width, so reading past
        // the end of the list would show here.
        QVector<double> widths{0.001, 0.002, 0.009};
        widths.removeLast();
        // Start depths 5, 1, 5 give the order second, first, third. The widths follow along and
        // are multiplied by 1000: 0.002 becomes 2, 0.001 becomes 1.
        ShowDensityGapWidget::orderByDepth({QVector2D(1.f, 10.f), QVector2D(2.f, 20.f), QVector2D(3.f, 30.f)},
                                           {QVector2D(5.f, 6.f), QVector2D(1.f, 2.f), QVector2D(5.f, 5.5f)}, widths,
                                           &dips, &points);
        QCOMPARE(dips, (QVector<QVector2D>{QVector2D(2.f, 20.f), QVector2D(1.f, 10.f), QVector2D(3.f, 30.f)}));
        // The missing third width reads as 0; equal start depths keep their order.
        QCOMPARE(points.size(), 3);
        QVERIFY(qFuzzyCompare(points[0], QVector2D(2.f, 1.f)));
        QVERIFY(qFuzzyCompare(points[1], QVector2D(1.f, 5.f)));
        QCOMPARE(points[2], QVector2D(0.f, 5.f));

        // Fewer dip pairs than depth pairs: only the fractures with both count.
        ShowDensityGapWidget::orderByDepth({QVector2D(1.f, 10.f), QVector2D(2.f, 20.f)},
                                           {QVector2D(5.f, 6.f), QVector2D(1.f, 2.f), QVector2D(0.5f, 0.7f)},
                                           {0.001, 0.002, 0.003}, &dips, &points);
        // The unpaired third depth, 0.5, would sort first, so it has to be dropped before sorting.
        // The output lists still held three entries from the call above and must be replaced, not
        // appended to.
        QCOMPARE(dips, (QVector<QVector2D>{QVector2D(2.f, 20.f), QVector2D(1.f, 10.f)}));
        QCOMPARE(points.size(), 2);
    }
};

QTEST_MAIN(TestShowDensityGapWidget)
#include "tst_showdensitygapwidget.moc"
