// Return, Esc and Tab in every dialog and question the program shows, pressed as a user presses them: typed and
// pressed through the window system into the dialog's window while it runs modally, as the program runs it.
// Return presses the dialog's 确定, or nothing where the dialog has no such button (the file tools, whose buttons
// start work, and the dialogs whose fields hold input for another button); a stepper, an add, a file picker, a
// delete or a start button never takes it; Esc rejects. A question that removes data or quits takes Return and
// Esc as 否.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "datafiles/headerfieldaccess.h"
#include "datafiles/holediametersegments.h"
#include "fracturestats/gapdatatablehelper.h"
#include "fracturestats/gapdensitytablehelper.h"
#include "mainwindow/holediametersetupdlg.h"
#include "imageview/imageplanarhelperwidget.h"
#include "mainwindow/mainwindow.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/rockczinfowidget.h"
#include "rockdesc/rockdatatablehelper.h"
#include "support/datafilefixture.h"
#include "support/dialogkeyrun.h"
#include "support/holefileadding.h"
#include "support/keyeddialogs.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"
#include "trajectory/trackdatainfohelpertable.h"

using MakePart = std::function<QWidget *()>;
Q_DECLARE_METATYPE(MakePart)

class TestDialogKeys : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase();

    void dialogKeys_data();
    void dialogKeys();

    void tabLeavesTables_data();
    void tabLeavesTables();
    void tabLeavesTheWindowsTables_data();
    void tabLeavesTheWindowsTables();

    void questionKeys_data();
    void questionKeys();

    void removalQuestionFromTheFileTable_data();
    void removalQuestionFromTheFileTable();
    void exitQuestion_data();
    void exitQuestion();
};

void TestDialogKeys::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qApp->setQuitOnLastWindowClosed(false);
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
    QVERIFY(QDir().mkpath(m_dir.filePath("root")));
    SystemConfig::init(m_dir.filePath("root/param_config.xml"));
}

void TestDialogKeys::dialogKeys_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("strokes");
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("state");      // what matters of the dialog afterwards
    QTest::addColumn<QStringList>("others"); // other modal windows that opened (none: no picker, no warning)

    const QString ring = QStringLiteral("centre 192,192 radii 150,100 hole %1");
    enum { Accepted = DialogKeyRun::Accepted, Rejected = DialogKeyRun::Rejected, StaysOpen = DialogKeyRun::StaysOpen };
    auto row = [](const char *name, const QString &dialog, const QStringList &strokes, int ending, const QString &state,
                  const QStringList &others = {}) {
        QTest::newRow(name) << dialog << strokes << ending << state << others;
    };

    // The stitching set-up: Return accepts with the typed values and leaves the ring where the depth file put it.
    row("拼接参数设置, hole number typed, Return", "拼接参数设置",
        {"focus:lEditHoleName", "clear:lEditHoleName", "type:ZK-9", "Return"}, Accepted, ring.arg("ZK-9"));
    row("拼接参数设置, Return as it opens", "拼接参数设置", {"Return"}, Accepted, ring.arg("ZK-1"));
    // A field typed as no number is named and the dialog stays (it was once stored as 0).
    row("拼接参数设置, start depth typed as no number, Return", "拼接参数设置",
        {"focus:lEditStartDeep", "clear:lEditStartDeep", "type:1O0", "Return"}, StaysOpen, ring.arg("ZK-1"),
        {QStringLiteral("QMessageBox: 初始深度(cm)“1O0”不是整数，请修改！")});
    row("拼接参数设置, angle offset typed with a unit, Return", "拼接参数设置",
        {"focus:lEditAngleOffset", "clear:lEditAngleOffset", "type:5°", "Return"}, StaysOpen, ring.arg("ZK-1"),
        {QStringLiteral("QMessageBox: 角度偏差“5°”不是 -32768 ～ 32767 之间的整数，请修改！")});
    row("拼接参数设置, keypad Enter in the diameter", "拼接参数设置", {"focus:lEditDiameter", "Enter"}, Accepted,
        ring.arg("ZK-1"));
    row("拼接参数设置, Tab on from the hole number, Return", "拼接参数设置",
        {"focus:lEditHoleName", "clear:lEditHoleName", "type:ZK-9", "Tab", "Return"}, Accepted, ring.arg("ZK-9"));
    row("拼接参数设置, Return on a stepper", "拼接参数设置", {"focus:btnCenterPointXAdd", "Return"}, StaysOpen,
        ring.arg("ZK-1"));
    row("拼接参数设置, Space on a stepper steps", "拼接参数设置", {"focus:btnCenterPointXAdd", "Space"}, StaysOpen,
        QStringLiteral("centre 193,192 radii 150,100 hole ZK-1"));
    row("拼接参数设置, Esc", "拼接参数设置", {"Esc"}, Rejected, ring.arg("ZK-1"));

    // The hole diameter: a segment typed is added by "添加" only; Return neither adds it nor loses it.
    row("孔径设置, segment typed, Return twice", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "Return", "Return"}, StaysOpen,
        "segments 0, typed 1.5|110");
    row("孔径设置, Return on 添加", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "focus:btnAddHoleDiameter", "Return"}, StaysOpen,
        "segments 0, typed 1.5|110");
    row("孔径设置, Space on 添加 adds once", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "focus:btnAddHoleDiameter", "Space"}, StaysOpen,
        "segments 1, typed 1.5|110");
    row("孔径设置, empty fields, Return in the table", "孔径设置", {"focus:tableWidgetDiameter", "Return"}, Accepted,
        "segments 0, typed |");
    // Tab from the diameter passes the table on to "添加", which Space presses.
    row("孔径设置, segment typed, Tab, Tab, Space", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "Tab", "Tab", "Space"}, StaysOpen,
        "segments 1, typed 1.5|110");
    // A segment typed and not added is asked about at "确定": Return adds it, Esc goes back to the dialog.
    const QString pending =
        QStringLiteral("QMessageBox: 输入框中的孔径段（起始深度 1.5 米，孔径 110 毫米）尚未添加到列表，是否添加？");
    row("孔径设置, segment typed, Return in the table, Return on the question", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "focus:tableWidgetDiameter", "then:Return", "Return"},
        Accepted, "segments 1, typed 1.5|110", {pending + " [Return]"});
    row("孔径设置, segment typed, Return in the table, Esc on the question", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "focus:tableWidgetDiameter", "then:Esc", "Return"},
        StaysOpen, "segments 0, typed 1.5|110", {pending + " [Esc]"});
    row("孔径设置, segment typed, 确定 clicked, Return on the question", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "then:Return", "click:确定"}, Accepted,
        "segments 1, typed 1.5|110", {pending + " [Return]"});
    row("孔径设置, segment added, Return in the table", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "focus:btnAddHoleDiameter", "Space",
         "focus:tableWidgetDiameter", "Return"},
        Accepted, "segments 1, typed 1.5|110");
    // One segment per start depth, one answer per press: a second press is refused with a word, a held key adds
    // once.
    row("孔径设置, Space twice on 添加", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "focus:btnAddHoleDiameter", "Space", "Space"},
        StaysOpen, "segments 1, typed 1.5|110",
        {QStringLiteral("QMessageBox: 起始深度 1.500 米已在列表中，请先删除该项再添加！")});
    row("孔径设置, Space held on 添加", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "focus:btnAddHoleDiameter", "hold:Space"}, StaysOpen,
        "segments 1, typed 1.5|110");
    row("孔径设置, the same depth with another diameter", "孔径设置",
        {"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "focus:btnAddHoleDiameter", "Space",
         "focus:lEditHoleDiameter", "type:5", "focus:btnAddHoleDiameter", "Space"},
        StaysOpen, "segments 1, typed 1.5|1105",
        {QStringLiteral("QMessageBox: 起始深度 1.500 米已在列表中，请先删除该项再添加！")});
    row("孔径设置, Esc", "孔径设置", {"focus:lEditStartDepth", "type:1.5", "Esc"}, Rejected, "segments 0, typed 1.5|");
    // A start depth that is no number is refused as an empty one is (it was once added at 0.000 m), at 添加 and at
    // the question of a pending segment alike.
    const QString badDepth = QStringLiteral(
        "QMessageBox: 检测到非法的初始深度输入值，请重新输入！\n起始深度须为 -99.999 ~ 15000 米之间的数值。");
    row("孔径设置, start depth 28.7m, Space on 添加", "孔径设置",
        {"focus:lEditStartDepth", "type:28.7m", "Tab", "type:110", "focus:btnAddHoleDiameter", "Space"}, StaysOpen,
        "segments 0, typed 28.7m|110", {badDepth});
    row("孔径设置, start depth 28,7, Return in the table, Return on the question", "孔径设置",
        {"focus:lEditStartDepth", "type:28,7", "Tab", "type:110", "focus:tableWidgetDiameter", "then:Return", "Return"},
        StaysOpen, "segments 0, typed 28,7|110",
        {QStringLiteral(
             "QMessageBox: 输入框中的孔径段（起始深度 28,7 米，孔径 110 毫米）尚未添加到列表，是否添加？ [Return]"),
         badDepth});

    // The file path repair: a path typed and confirmed with Return is taken; the picker stays shut.
    row("文件路径修正, path typed, Return", "文件路径修正", {"focus:lEditlCurrPath", "type:E:/new/ZK-9.qsi", "Return"},
        Accepted, "E:/new/ZK-9.qsi");
    row("文件路径修正, Esc", "文件路径修正", {"focus:lEditlCurrPath", "type:E:/x", "Esc"}, Rejected, "E:/x");

    row("设置显示段长, typed, Return", "设置显示段长",
        {"focus:lEditSectionLen", "clear:lEditSectionLen", "type:5", "Return"}, Accepted, "5");
    row("设置显示段长, Esc", "设置显示段长", {"Esc"}, Rejected, "2");
    row("深度定位, typed, Return", "深度定位", {"focus:lEditSeekDepth", "clear:lEditSeekDepth", "type:11.5", "Return"},
        Accepted, "11.5");
    row("深度定位, Esc", "深度定位", {"Esc"}, Rejected, "10");
    row("工程信息, hole number typed, Return", "工程信息",
        {"focus:lEditHoleName", "clear:lEditHoleName", "type:ZK-9", "Return"}, Accepted, "ZK-9");
    row("工程信息, Esc", "工程信息", {"Esc"}, Rejected, "ZK-1");
    row("工程信息, diameter typed as no number, Return", "工程信息",
        {"focus:lEditDiameter", "clear:lEditDiameter", "type:9O", "Return"}, StaysOpen, "ZK-1",
        {QStringLiteral("QMessageBox: 钻孔直径(mm)“9O”不是整数，请修改！")});
    row("工程信息, declination typed with a comma, Return", "工程信息",
        {"focus:lEditMagneticAngle", "clear:lEditMagneticAngle", "type:5,5", "Return"}, StaysOpen, "ZK-1",
        {QStringLiteral("QMessageBox: 磁偏角“5,5”不是数字，请修改！")});
    row("图片选择列表, Return", "图片选择列表", {"Return"}, Accepted, "2");
    row("图片选择列表, Esc", "图片选择列表", {"Esc"}, Rejected, "2");
    // The picture chosen with the arrows is taken as a clicked one, by Return or "确定"; Esc keeps the old one.
    row("图片选择列表, Left, Return", "图片选择列表", {"focus:listWidgetImage", "Left", "Return"}, Accepted, "1");
    row("图片选择列表, Left, 确定", "图片选择列表", {"focus:listWidgetImage", "Left", "click:确定"}, Accepted, "1");
    row("图片选择列表, Left, Right, Return", "图片选择列表", {"focus:listWidgetImage", "Left", "Right", "Return"},
        Accepted, "2");
    row("图片选择列表, Left, Esc", "图片选择列表", {"focus:listWidgetImage", "Left", "Esc"}, Rejected, "2");
    row("关于, Return", "关于", {"Return"}, StaysOpen, "");
    row("关于, Esc", "关于", {"Esc"}, Rejected, "");
    row("提醒, Return", "提醒", {"Return"}, StaysOpen, "");
    row("提醒, Esc", "提醒", {"Esc"}, Rejected, "");
    // A Return meant for something else must not stop the task under way.
    row("进度, Return with 取消 shown", "进度", {"Return"}, StaysOpen, "cancels 0");
    row("进度, Esc", "进度", {"Esc"}, Rejected, "cancels 0");
    row("轨迹参数设置, Return", "轨迹参数设置", {"focus:tableWidget", "Return"}, Accepted, "");
    row("轨迹参数设置, Esc", "轨迹参数设置", {"Esc"}, Rejected, "");

    // The file tools: their buttons start work; Return in a field keeps what was typed and opens no picker.
    row("导出轨迹数据, spacing typed, Return", "导出轨迹数据",
        {"focus:lEditMeasurePtGap", "clear:lEditMeasurePtGap", "type:20", "Return"}, StaysOpen, "20");
    row("导出轨迹数据, Esc", "导出轨迹数据", {"Esc"}, Rejected, "10");
    // A spacing that is no positive number is refused before anything is asked or written.
    row("导出轨迹数据, spacing y, 开始导出", "导出轨迹数据",
        {"focus:lEditMeasurePtGap", "clear:lEditMeasurePtGap", "type:y", "click:开始导出"}, StaysOpen, "y",
        {QStringLiteral("QMessageBox: 测点间距“y”不是大于 0 的数字，请重新输入！")});
    row("文件转换, Return", "文件转换", {"Return"}, StaysOpen, "");
    row("文件转换, Esc", "文件转换", {"Esc"}, Rejected, "");
    row("文件分割, depth typed, Return", "文件分割", {"focus:lEditFileStartDepth1", "type:30", "Return"}, StaysOpen,
        "30");
    row("文件分割, Esc", "文件分割", {"Esc"}, Rejected, "");
    row("文件合并, Return", "文件合并", {"Return"}, StaysOpen, "");
    row("文件合并, Esc", "文件合并", {"Esc"}, Rejected, "");
    row("文件修复, hole number typed, Return", "文件修复", {"focus:lEditHoleName", "type:ZK-9", "Return"}, StaysOpen,
        "ZK-9");
    row("文件修复, hole number typed, Return on the picker", "文件修复",
        {"focus:lEditHoleName", "type:ZK-9", "focus:btnSeekSrcFile", "Return"}, StaysOpen, "ZK-9");
    row("文件修复, Esc", "文件修复", {"Esc"}, Rejected, "");
    row("导出测井数据, spacing typed, Return", "导出测井数据",
        {"focus:lEditMeasurePtGap", "clear:lEditMeasurePtGap", "type:5", "Return"}, StaysOpen, "5");
    row("导出测井数据, Esc", "导出测井数据", {"Esc"}, Rejected, "10");

    row("打印设置, title typed, Return", "打印设置",
        {"focus:lEditTitleText", "clear:lEditTitleText", "type:ZK-9", "Return"}, StaysOpen, "ZK-9");
    row("打印设置, Esc", "打印设置", {"Esc"}, Rejected, "检测报告");
    row("打印预览, Return", "打印预览", {"Return"}, StaysOpen, "");
    row("打印预览, Esc", "打印预览", {"Esc"}, Rejected, "");
    // The decimals (depth, angle, area; 3 2 3 before) change only with "确定".
    row("岩性描述设置, Return", "岩性描述设置", {"Return"}, Accepted, "decimals 3 2 3");
    row("岩性描述设置, Esc", "岩性描述设置", {"Esc"}, Rejected, "decimals 3 2 3");
    row("岩性描述设置, Up on 角度小数位数, Esc", "岩性描述设置", {"focus:cBoxDecimalAngle", "Up", "Esc"}, Rejected,
        "decimals 3 2 3");
    row("岩性描述设置, Up on 角度小数位数, 取消", "岩性描述设置", {"focus:cBoxDecimalAngle", "Up", "click:取消"},
        Rejected, "decimals 3 2 3");
    row("岩性描述设置, Down on 深度小数位数, Up on 面积小数位数, Esc", "岩性描述设置",
        {"focus:cBoxDecimalDepth", "Down", "focus:cBoxDecimalArea", "Up", "Esc"}, Rejected, "decimals 3 2 3");
    row("岩性描述设置, Up on 角度小数位数, Return", "岩性描述设置", {"focus:cBoxDecimalAngle", "Up", "Return"},
        Accepted, "decimals 3 1 3");
    row("岩性描述设置, Up on 角度小数位数, 确定", "岩性描述设置", {"focus:cBoxDecimalAngle", "Up", "click:确定"},
        Accepted, "decimals 3 1 3");
    row("岩性描述预编辑, Return in the template list", "岩性描述预编辑", {"focus:tableWidgetRock", "Return"}, Accepted,
        "灰岩");
    row("岩性描述预编辑, Esc", "岩性描述预编辑", {"Esc"}, Rejected, "灰岩");
    row("伽马标记编辑, Return", "伽马标记编辑", {"Return"}, StaysOpen, "");
    row("伽马标记编辑, Esc", "伽马标记编辑", {"Esc"}, Rejected, "");
    row("岩性描述编辑, Return", "岩性描述编辑", {"Return"}, StaysOpen, "");
    row("岩性描述编辑, Esc", "岩性描述编辑", {"Esc"}, Rejected, "");
    row("产状校核, Return", "产状校核", {"Return"}, StaysOpen, "");
    row("产状校核, Esc", "产状校核", {"Esc"}, Rejected, "");
}

void TestDialogKeys::dialogKeys()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, strokes);
    QFETCH(int, ending);
    QFETCH(QString, state);
    QFETCH(QStringList, others);
    QVERIFY2(KeyedDialogs::kinds().contains(dialog), qPrintable(dialog));
    const KeyedDialogs::Kind &kind = KeyedDialogs::kinds()[dialog];
    std::unique_ptr<QDialog> d(kind.make());
    const DialogKeyRun run(d.get(), strokes, DialogKeyRun::Input::WindowSystemQueue, kind.whenShown);
    QVERIFY2(run.ending() != DialogKeyRun::NoEnd, "the dialog did not take its keys");
    QCOMPARE(run.others(), others);
    QCOMPARE(DialogKeyRun::endingName(run.ending()), DialogKeyRun::endingName(ending));
    QCOMPARE(kind.state(d.get()), state);
}

void TestDialogKeys::tabLeavesTables_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("from");      // the field the user clicks into first
    QTest::addColumn<QStringList>("chain"); // where the first Tabs put the focus
    QTest::addColumn<QString>("reached");   // a button the Tabs reach
    QTest::newRow("孔径设置") << "孔径设置"
                              << "lEditHoleDiameter" << QStringList{"tableWidgetDiameter", "btnAddHoleDiameter"}
                              << "确定";
    QTest::newRow("打印输出设置") << "打印设置"
                                  << "tableWidgetCustomParams" << QStringList{"lEditTitleText"} << "btnExit";
    QTest::newRow("岩性描述预编辑") << "岩性描述预编辑"
                                    << "tableWidgetRock"
                                    << QStringList{"plainTextEditDesc", "radioButtonHead", "btnConfirm"} << "btnCancel";
    QTest::newRow("岩性倾角检查") << "产状校核"
                                  << "tableWidget" << QStringList{"btnSelectAll"} << "btnConfirm";
    QTest::newRow("岩性编辑") << "伽马标记编辑"
                              << "tableWidget" << QStringList{"plainEditRockDesc", "btnConfirmCurr"} << "btnConfirm";
    QTest::newRow("岩性内容编辑") << "岩性描述编辑"
                                  << "tableWidget" << QStringList{"plainEditRockDesc", "btnConfirmCurr"}
                                  << "btnConfirm";
}

// Tab leaves a table for the next control instead of walking its cells round and round; 60 Tabs reach the
// dialog's buttons.
void TestDialogKeys::tabLeavesTables()
{
    QFETCH(QString, dialog);
    QFETCH(QString, from);
    QFETCH(QStringList, chain);
    QFETCH(QString, reached);
    const KeyedDialogs::Kind &kind = KeyedDialogs::kinds()[dialog];
    std::unique_ptr<QDialog> d(kind.make());
    QStringList strokes{QStringLiteral("focus:") + from};
    for (int i = 0; i < 60; ++i)
        strokes << QStringLiteral("Tab");
    const DialogKeyRun run(d.get(), strokes, DialogKeyRun::Input::WindowSystemQueue, kind.whenShown);
    QCOMPARE(DialogKeyRun::endingName(run.ending()), DialogKeyRun::endingName(DialogKeyRun::StaysOpen));
    QCOMPARE(run.others(), QStringList());
    const QStringList trail = run.focusTrail();
    QCOMPARE(trail.size(), strokes.size());
    const QByteArray seen = trail.join(QLatin1Char(' ')).toUtf8();
    QCOMPARE(trail.first(), from);
    QVERIFY2(trail.mid(1, chain.size()) == chain, seen.constData());
    QVERIFY2(trail.contains(reached), seen.constData());
}

void TestDialogKeys::tabLeavesTheWindowsTables_data()
{
    // Each makes the part of the window that holds the table; the table is the named child, or the part itself.
    QTest::addColumn<MakePart>("make");
    QTest::addColumn<QString>("table");
    QTest::newRow("钻孔列表") << MakePart([] { return new ShowDataBaseWidget; }) << QString();
    QTest::newRow("岩性描述面板") << MakePart([] { return new RockCZInfoWidget; })
                                  << QStringLiteral("tableWidgetRockCore");
    QTest::newRow("标记记录表") << MakePart([] { return new RockDataTableHelper; }) << QString();
    QTest::newRow("裂隙数据表") << MakePart([] { return new GapDataTableHelper; }) << QString();
    QTest::newRow("裂隙密度表") << MakePart([] { return new GapDensityTableHelper; }) << QString();
    QTest::newRow("轨迹测点表") << MakePart([] { return new TrackDataInfoHelperTable; }) << QString();
}

// The main window's tables (the hole list, the mark table, the statistics and station tables): a Tab typed in
// one goes on to the next control rather than walking the cells, so the keyboard alone reaches the rest.
void TestDialogKeys::tabLeavesTheWindowsTables()
{
    QFETCH(MakePart, make);
    QFETCH(QString, table);
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    QWidget *part = make();
    layout->addWidget(part);
    auto *after = new QLineEdit(&host);
    after->setObjectName(QStringLiteral("after"));
    layout->addWidget(after);
    auto *cells = table.isEmpty() ? qobject_cast<QTableWidget *>(part) : part->findChild<QTableWidget *>(table);
    QVERIFY(cells);
    // A few rows of read-only cells, the first current, as a filled list stands.
    cells->setColumnCount(qMax(2, cells->columnCount()));
    cells->setRowCount(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < cells->columnCount(); ++c)
            cells->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1.%2").arg(r).arg(c)));
    cells->setCurrentCell(0, 0);
    host.show();
    QApplication::setActiveWindow(&host);
    QVERIFY(QTest::qWaitForWindowActive(&host));
    cells->setFocus();
    WAIT_VERIFY(QApplication::focusWidget() == cells);
    queueKeyFromWindowSystem(&host, Qt::Key_Tab);
    WAIT_VERIFY2(QApplication::focusWidget() != cells,
                 qPrintable(QStringLiteral("still in the table at row %1, column %2")
                                .arg(cells->currentRow())
                                .arg(cells->currentColumn())));
    QVERIFY(QApplication::focusWidget() && host.isAncestorOf(QApplication::focusWidget()));
}

void TestDialogKeys::questionKeys_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("key");
    for (const char *question : {"孔径设置 删除所有", "影像 删除当前记录", "影像 删除所有记录", "伽马曲线 删除所有记录",
                                 "岩性描述表 删除所有记录", "从Excel导入岩性表"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, Return").arg(QString::fromUtf8(question))))
            << QString::fromUtf8(question) << int(Qt::Key_Return);
        QTest::newRow(qPrintable(QStringLiteral("%1, Esc").arg(QString::fromUtf8(question))))
            << QString::fromUtf8(question) << int(Qt::Key_Escape);
    }
}

// Every question that removes marks or segments answers 否 to Return and to Esc: nothing is removed.
void TestDialogKeys::questionKeys()
{
    QFETCH(QString, question);
    QFETCH(int, key);
    ModalHelper modal;
    bool removed = true;
    if (question == "孔径设置 删除所有") {
        QSharedPointer<FileHeader> record = KeyedDialogs::diameterRecord();
        HeaderFieldAccess::setSegment(*record, 0, 10.0f, 0.11f);
        HoleDiameterSetupDlg dialog;
        dialog.setFileHeader(record);
        modal.expectKey(QStringLiteral("您确定要删除所有的变换孔径设置内容"), Qt::Key(key));
        QVERIFY(QMetaObject::invokeMethod(&dialog, "on_btnClearHoleDiameter_clicked"));
        QSharedPointer<FileHeader> written(new FileHeader(*record));
        dialog.updateFileHeader(&written);
        removed = HoleDiameterSegments::validSegments(*written).isEmpty();
    } else if (question.startsWith("影像")) {
        ImagePlanarHelperWidget view;
        QSignalSpy deletions(&view, &ImagePlanarHelperWidget::delRockDescFromIdx);
        modal.expectKey(QStringLiteral("此操作不可恢复"), Qt::Key(key));
        QVERIFY(QMetaObject::invokeMethod(&view, question.contains("所有") ? "onMenuRockDelAllTriggered"
                                                                           : "onMenuRockDelCurTriggered"));
        removed = !deletions.isEmpty();
    } else if (question.startsWith("伽马曲线")) {
        GrCurveHelperWidget curve;
        QSignalSpy deletions(&curve, &GrCurveHelperWidget::grDelRockDescFromIdx);
        modal.expectKey(QStringLiteral("此操作不可恢复"), Qt::Key(key));
        QVERIFY(QMetaObject::invokeMethod(&curve, "onMenuRockDelAllTriggered"));
        removed = !deletions.isEmpty();
    } else if (question.startsWith("岩性描述表")) {
        RockCZInfoWidget panel;
        QSignalSpy deletions(&panel, &RockCZInfoWidget::delRockDescToDatabase);
        modal.expectKey(QStringLiteral("确定要删除所有的岩性描述记录"), Qt::Key(key));
        QVERIFY(QMetaObject::invokeMethod(&panel, "on_btnDelAllRecord_clicked"));
        removed = !deletions.isEmpty();
    } else {
        MainWindow window;
        modal.expectKey(QStringLiteral("本次操作将删除所有已有记录"), Qt::Key(key));
        removed = MainWindowTestAccess::confirmMarkReplacement(window);
    }
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(modal.seen().first().clicked, QStringLiteral("否"));
    QVERIFY(!removed);
}

void TestDialogKeys::removalQuestionFromTheFileTable_data()
{
    QTest::addColumn<QStringList>("answers"); // "text|key" or "text|button", in the order the questions come
    QTest::addColumn<bool>("surveyRemoved");
    QTest::addColumn<bool>("companionKept");
    QTest::newRow("Return") << QStringList{"是否确定从数据库中移除文件|Return"} << false << true;
    QTest::newRow("Esc") << QStringList{"是否确定从数据库中移除文件|Esc"} << false << true;
    QTest::newRow("是, then Return on the companion")
        << QStringList{"是否确定从数据库中移除文件|是", "是否需要删除工程信息存储文件|Return"} << true << true;
    QTest::newRow("是, then Esc on the companion")
        << QStringList{"是否确定从数据库中移除文件|是", "是否需要删除工程信息存储文件|Esc"} << true << true;
}

// Delete in the file table asks before the survey and its marks leave the project: a Return or an Esc too
// many keeps them, and keeps the companion file the survey's settings are in.
void TestDialogKeys::removalQuestionFromTheFileTable()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, surveyRemoved);
    QFETCH(bool, companionKept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString project = dir.filePath("project.db"), zk = dir.filePath("ZK1.qsi"), qsx = dir.filePath("ZK1.qsx");
    QVERIFY(DataFileFixture::writeQsi(zk, DataFileFixture::header(70, 1000), 201, 20));
    QCOMPARE(addHoleFilesToProject(project, {zk}), 1);
    {
        QFile companion(qsx);
        QVERIFY(companion.open(QIODevice::WriteOnly) && companion.write(QByteArray(10752, '\0')) == 10752);
    }
    MainWindow window;
    MainWindowTestAccess::setArguments(window, {QStringLiteral("OrbisViewer")});
    window.show();
    QVERIFY(window.openStartupFile(project));
    DataBaseOperation *db = MainWindowTestAccess::database(window);
    QCOMPARE(db->getHoleFilePath(0), zk);

    auto *table = window.findChild<ShowDataBaseWidget *>();
    QVERIFY(table);
    queueActivationFromWindowSystem(&window);
    WAIT_VERIFY(window.isActiveWindow());
    table->setCurrentCell(0, 0);
    table->setFocus();
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    for (const QString &answer : answers) {
        const QString text = answer.section('|', 0, 0), reply = answer.section('|', 1);
        if (reply == "Return" || reply == "Esc")
            modal.expectKey(text, reply == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        else
            modal.expect(text, reply);
    }
    queueKeyFromWindowSystem(table, Qt::Key_Delete);
    WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
    WAIT_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().last().clicked, QStringLiteral("否"));
    QCOMPARE(db->getHoleFilePath(0).isEmpty(), surveyRemoved);
    QCOMPARE(QFileInfo::exists(qsx), companionKept);
}

void TestDialogKeys::exitQuestion_data()
{
    QTest::addColumn<int>("key"); // the answer to the question that the Esc key asks
    QTest::newRow("Esc, Return") << int(Qt::Key_Return);
    QTest::newRow("Esc, Esc") << int(Qt::Key_Escape);
}

// Esc in the main window asks whether the program is to end; a second key, Return or Esc, keeps it running.
void TestDialogKeys::exitQuestion()
{
    QFETCH(int, key);
    MainWindow window;
    MainWindowTestAccess::setArguments(window, {QStringLiteral("OrbisViewer")});
    window.show();
    queueActivationFromWindowSystem(&window);
    WAIT_VERIFY(window.isActiveWindow());
    ModalHelper modal;
    modal.expectKey(QStringLiteral("您可能误碰到ESC按键，确认退出程序么？"), Qt::Key(key));
    queueKeyFromWindowSystem(&window, Qt::Key_Escape);
    WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
    WAIT_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(modal.seen().first().clicked, QStringLiteral("否"));
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestDialogKeys)
#include "tst_dialogkeys.moc"
