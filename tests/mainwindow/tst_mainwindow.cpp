// The main window as built: owned objects and their order, the page stack, menus and actions, the
// tool bar, the status bar and the title; the signal wiring; the project named on the command line.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "app/systemconfig.h"
#include "mainwindow/mainwindow.h"
#include "support/connectwarningguard.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"

namespace
{

// Takes either a label itself or a container, where the first QLabel among its descendants
// supplies the text. A field with no label at all gives an empty string, just like an empty label,
// so only a comparison with non-empty text proves that a label is there.
QString labelText(QWidget *field)
{
    if (auto *label = qobject_cast<QLabel *>(field))
        return label->text();
    auto *label = field->findChild<QLabel *>();
    return label ? label->text() : QString();
}

} // namespace

// Tests that need a window build their own, so no window state carries over from one to the next.
// The configuration does: it is initialised once for the whole run. A function with a _data
// partner runs once per table row, and the name of that row is its data tag.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void constructionMakesNoConnectWarning();
    void everyActionSlotHasItsAction();
    void ownedObjectsAndTheirParents();
    void deletionOrder();
    void pageStack();
    void titleAndGeometry();
    void menus();
    void actions_data();
    void actions();
    void toolBar();
    void toolButtonStyle_data();
    void toolButtonStyle();
    void statusBar();
    void startupArgument_data();
    void startupArgument();
    void laterShowOpensNothing();
    void startupDatabaseChoice();
    void hiddenActionsIgnoreTheirKeys();

private:
    // Holds the configuration file and serves as the data root. As a member it outlives the
    // windows of all the tests, and its folder is removed with the test object.
    QTemporaryDir m_dir;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before SystemConfig::init and before the first window is built, so that whatever reads
    // it from then on is pointed at the temporary folder.
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
    SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
    // Windows come and go in these tests. With Qt's default, closing the last visible one would
    // ask the application to quit and so disturb the event loops that later tests run.
    qApp->setQuitOnLastWindowClosed(false);
}

void TestMainWindow::cleanupTestCase()
{
    qunsetenv("ORBIS_VIEWER_DATA_ROOT");
}

void TestMainWindow::constructionMakesNoConnectWarning()
{
    QStringList warnings;
    {
        // The guard has to exist before the window, because by-name connection reports its misses
        // during construction. The inner block destroys the window before the warnings are read,
        // so a complaint from showing or tearing down the window counts too.
        ConnectWarningGuard guard;
        {
            MainWindow w;
            w.show();
            // Lets work that the constructor or show() has queued run while the guard is still in
            // place.
            QCoreApplication::processEvents();
        }
        warnings = guard.warnings();
    }
    // The file table's "open containing folder" command has an action-style slot name but no action
    // (it is reached through the view container's signal), so the by-name pass reports it; that
    // one is expected.
    warnings.removeAll(
        QStringLiteral("QMetaObject::connectSlotsByName: No matching signal for on_actionFileDirOpen_triggered()"));
    // Whatever is left after the one expected line is removed fails the test, and the full list is
    // printed.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestMainWindow::everyActionSlotHasItsAction()
{
    // Action slots are connected by object name: a renamed action would silently lose its command.
    MainWindow w;
    // Slots are read from the class's meta-object, so a newly declared one is covered without
    // being listed here.
    const QMetaObject *meta = &MainWindow::staticMetaObject;
    int slotCount = 0;
    // Starting at methodOffset() leaves out the methods inherited from the Qt base classes; only
    // those that MainWindow itself declares are visited.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot)
            continue;
        ++slotCount;
        // Private access does not hinder by-name connection, which calls slots through the
        // meta-object. A slot made public or protected fails here, whatever its name.
        QCOMPARE(method.access(), QMetaMethod::Private);
        const QString name = QString::fromLatin1(method.name());
        if (!name.startsWith(QLatin1String("on_")) || name == QLatin1String("on_actionFileDirOpen_triggered"))
            continue;
        // Cuts the object name out of the slot name: on_actionFileNew_triggered loses "on_" and
        // then everything from the next underscore, leaving actionFileNew. An action whose own
        // name contains an underscore would therefore be looked up under a shortened name.
        const QString objectName = name.mid(3).section(QLatin1Char('_'), 0, 0);
        QVERIFY2(w.findChild<QAction *>(objectName), qPrintable(name));
    }
    // The counter is raised before the name filter, so this number takes in slots without the
    // "on_" prefix and the excepted one as well. Adding or removing a slot means changing it. A
    // slot with default arguments counts more than once, since moc lists each shorter signature as
    // a method of its own.
    QCOMPARE(slotCount, 78);
}

void TestMainWindow::ownedObjectsAndTheirParents()
{
    MainWindow w;
    // Created in this order with the window as parent (the pages move into the stack).
    const QStringList dialogs = {
        "ShowAboutDialog",     "ProgressDialog",  "ImageFileInfoWidget", "RockDescSetupDlg", "HoleDiameterSetupDlg",
        "TrackParamsSetupDlg", "FileProcess",     "GrRockDescSelectDlg", "RockDescEditDlg",  "RockAngleRepairDlg",
        "RockDescPreEditDlg",  "SectionSetupDlg", "SeekDepthSetupDlg",   "DbInfoEditDlg"};
    QStringList children;
    // children() gives direct children only, in the order in which they were added, so dialogs
    // nested deeper do not appear and the resulting list records the order of creation.
    for (QObject *child : w.children()) {
        const QString name = QString::fromLatin1(child->metaObject()->className());
        if (dialogs.contains(name))
            children << name;
    }
    // Comparing whole lists catches a missing dialog, a second instance and a changed order alike.
    QCOMPARE(children, dialogs);

    DataBaseOperation *db = MainWindowTestAccess::database(w);
    QVERIFY(db);
    // Without a parent the database object is not deleted by Qt's child clean-up, so the window
    // has to delete it itself; deletionOrder() expects it to go first.
    QVERIFY(!db->parent());
    // The cast does not adjust the pointer, so it holds only while the QObject part lies at the
    // very start of the print service object.
    QObject *printer = reinterpret_cast<QObject *>(MainWindowTestAccess::printer(w));
    QVERIFY(printer);
    // The print service belongs to the window, so that its progress box does too.
    QCOMPARE(printer->parent(), &w);

    // A zero-filled record, no view, no open file.
    const FileHeader *header = MainWindowTestAccess::fileHeader(w);
    QVERIFY(header);
    // Copies the raw bytes of the whole record, padding included. The count of zero bytes equals
    // the size only if every single byte is zero, so one preset field is enough to fail.
    const QByteArray bytes(reinterpret_cast<const char *>(header), sizeof(FileHeader));
    QCOMPARE(bytes.count('\0'), int(sizeof(FileHeader)));
    QCOMPARE(w.getDataFaceType(), short(0));
    QVERIFY(!w.isFileOpened());
    QVERIFY(!w.isFileHeaderChanged());
}

void TestMainWindow::deletionOrder()
{
    // Allocated on the heap so that the test chooses the moment of destruction and can still
    // examine the recorded names afterwards.
    auto *w = new MainWindow;
    QStringList destroyed;
    // This is not the order of creation: ShowAboutDialog is created first among the dialogs but
    // goes ninth here. Qt deletes remaining children in the order of the child list, so leaving
    // the work to the parent alone would not give this sequence.
    const QStringList order = {
        "DataBaseOperation",   "ShowDataWidget",     "ShowDataNativeWidget", "ShowSplitWidget",
        "ImageFileInfoWidget", "RockDescSetupDlg",   "HoleDiameterSetupDlg", "TrackParamsSetupDlg",
        "ShowAboutDialog",     "SectionSetupDlg",    "SeekDepthSetupDlg",    "DbInfoEditDlg",
        "ProgressDialog",      "PrinterOperation",   "FileProcess",          "GrRockDescSelectDlg",
        "RockDescEditDlg",     "RockAngleRepairDlg", "RockDescPreEditDlg"};
    // The database is entered by hand because it has no parent, and findChildren() would not reach
    // it.
    QList<QObject *> owned = {MainWindowTestAccess::database(*w)};
    // The video page hosts a stitching page of its own; only the main window's own objects count here.
    // Nor the print service's own dialogs.
    auto insideVideoPage = [](QObject *o) {
        // The walk starts at the parent, not at the object itself. The print service is therefore
        // still counted, while everything below it or below the video page is left out.
        for (QObject *p = o->parent(); p; p = p->parent())
            if (p->inherits("ShowVideoWidget") || p->inherits("PrinterOperation"))
                return true;
        return false;
    };
    for (QObject *o : w->findChildren<QObject *>())
        if (order.contains(QString::fromLatin1(o->metaObject()->className())) && !insideVideoPage(o))
            owned << o;
    // Checked before anything is deleted, so that a missing or doubled object shows up here and
    // not as a puzzling difference in order.
    QCOMPARE(owned.size(), order.size());
    for (QObject *o : owned) {
        // The class name is taken now and copied into the lambda. When destroyed is emitted the
        // derived part of the object is already gone, and className() would no longer give it.
        const QString name = QString::fromLatin1(o->metaObject()->className());
        connect(o, &QObject::destroyed, this, [&destroyed, name]() { destroyed << name; });
    }
    delete w;
    QCOMPARE(destroyed, order);
}

void TestMainWindow::pageStack()
{
    MainWindow w;
    QStackedWidget *stack = MainWindowTestAccess::stack(w);
    QVERIFY(stack);
    QCOMPARE(stack->count(), 4);
    // Page 1 is current straight after construction, without a call to setCurrentPage().
    QCOMPARE(stack->currentIndex(), 1);
    // className() gives the exact class, so page 0 has to be a plain QWidget and not something
    // derived from it. QCOMPARE compares such C strings by content, not by address.
    QCOMPARE(stack->widget(0)->metaObject()->className(), "QWidget");
    QCOMPARE(stack->widget(1)->metaObject()->className(), "ShowDataWidget");
    QCOMPARE(stack->widget(2)->metaObject()->className(), "ShowDataNativeWidget");
    QCOMPARE(stack->widget(3)->metaObject()->className(), "ShowSplitWidget");
    QCOMPARE(w.centralWidget()->layout()->spacing(), 2);
    QCOMPARE(w.centralWidget()->layout()->contentsMargins(), QMargins(0, 0, 0, 0));

    // Asks for the page that is already current; the request has to leave it in place.
    w.setCurrentPage(1);
    QCOMPARE(stack->currentIndex(), 1);
}

void TestMainWindow::titleAndGeometry()
{
    MainWindow w;
    QCOMPARE(w.windowTitle(), QString::fromUtf8("澜汐仪科孔壁影像仪软件分析系统"));
    QCOMPARE(w.objectName(), QStringLiteral("ImagerAnalysisMainDlg"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int titleBar = w.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The window fills the available area less one title bar at the top. With 1920 x 1040
    // available and a title bar of 30, this is position (0, 30) and size 1920 x 1010. The window
    // has not been shown, so the window system has had no chance to move it.
    QCOMPARE(w.geometry(), QRect(0, titleBar, available.width(), available.height() - titleBar));
    // The size is set explicitly; the maximised state is not used for it.
    QVERIFY(!w.isMaximized());
}

void TestMainWindow::menus()
{
    MainWindow w;
    const QList<QAction *> entries = w.menuBar()->actions();
    // Names and titles are matched to the menu bar by position, so moving a menu means moving it
    // in both lists. The letter after each ampersand is the menu's Alt key.
    const QStringList names = {"menuFile", "menuInfo", "menuView", "menuTool", "menuHelp"};
    const QStringList titles = {"文件(&F)", "信息(&I)", "视图(&V)", "工具(&T)", "帮助(&H)"};
    QCOMPARE(entries.size(), names.size());
    for (int i = 0; i < entries.size(); ++i) {
        // Makes sure the entry really opens a menu before the next two lines use the pointer.
        QVERIFY(entries[i]->menu());
        QCOMPARE(entries[i]->menu()->objectName(), names[i]);
        QCOMPARE(entries[i]->menu()->title(), titles[i]);
    }
    // Separators of the File menu stand after the template, save, print and export groups.
    QMenu *file = entries[0]->menu();
    // The menu is flattened into one string with "|" for a separator, so names, order and grouping
    // are checked together and a mismatch prints both layouts.
    QStringList layout;
    for (QAction *a : file->actions())
        layout << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    QCOMPARE(layout.join(QLatin1Char(' ')),
             QStringLiteral("actionFileNew actionFileOpen actionFileAdd actionFileSub activeFileRockDescDn "
                            "activeFileRockDescUp | actionFileSave | actionFilePrintSetup actionFilePrintPreview "
                            "actionFilePrint | actionFileExportToImage actionFileExportToWord actionFileExportToExcel "
                            "| actionFileExit"));
}

// The row name is the action's object name, which actions() reads back from the data tag to find
// the action. A new action needs a row here; one left out is not checked by actions().
void TestMainWindow::actions_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");      // tool tip and status tip; "-" none
    QTest::addColumn<QString>("icon");     // resource file name; "" none
    QTest::addColumn<QString>("shortcut"); // portable text; "" none
    QTest::addColumn<QString>("flags");    // c checkable, h hidden, m icon shown in the menu, s status tip only
    QTest::addColumn<bool>("enabled");     // right after start-up

    // Menu and icon names are plain ASCII, while texts and tips are UTF-8, hence the two
    // conversions.
    auto row = [](const char *name, const char *menu, const char *text, const char *tip, const char *icon,
                  const QString &shortcut, const char *flags, bool enabled) {
        QTest::newRow(name) << QString::fromLatin1(menu) << QString::fromUtf8(text) << QString::fromUtf8(tip)
                            << QString::fromLatin1(icon) << shortcut << QString::fromLatin1(flags) << enabled;
    };
    const QString none;
    // Standard shortcuts are asked from Qt instead of being spelled out, since their key depends
    // on the platform. toString() gives the portable form that actions() compares with.
    const auto key = [](QKeySequence::StandardKey k) { return QKeySequence(k).toString(); };

    row("actionFileNew", "menuFile", "新建数据库", "新建数据库", "new_ali.png", key(QKeySequence::New), "", true);
    row("actionFileOpen", "menuFile", "打开数据库", "打开数据库", "open_ali.png", key(QKeySequence::Open), "", true);
    row("actionFileAdd", "menuFile", "添加钻孔数据", "添加钻孔数据", "add_ali.png", none, "", false);
    row("actionFileSub", "menuFile", "删除钻孔数据", "删除钻孔数据", "sub_ali.png", none, "", false);
    row("activeFileRockDescDn", "menuFile", "模板导出", "岩性描述模板导出", "rock_desc_temp_dn_ali.png", none, "",
        false);
    row("activeFileRockDescUp", "menuFile", "模板导入", "岩性描述模板导入", "rock_desc_temp_up_ali.png", none, "",
        false);
    row("actionFileSave", "menuFile", "保存", "保存文件", "save_ali.png", key(QKeySequence::Save), "", false);
    row("actionFilePrintSetup", "menuFile", "打印设置", "打印设置", "print_setup_ali.png", none, "", false);
    row("actionFilePrintPreview", "menuFile", "打印预览", "打印预览", "print_preview_ali.png", none, "", false);
    row("actionFilePrint", "menuFile", "打印", "打印", "print_ali.png", none, "", false);
    row("actionFileExportToImage", "menuFile", "导出图片", "输出到图片", "export_image_ali.png", "Ctrl+I", "", false);
    row("actionFileExportToWord", "menuFile", "导出Word", "输出到Word", "export_word_ali.png", "Ctrl+W", "", false);
    row("actionFileExportToExcel", "menuFile", "导出Excel", "输出到Excel", "export_excel_ali.png", "Ctrl+E", "", false);
    row("actionFileExit", "menuFile", "退出软件", "退出软件", "", "Esc", "", true);

    row("actionInfoProject", "menuInfo", "工程信息", "工程信息设置", "", none, "", false);
    row("actionInfoRockDesc", "menuInfo", "岩性描述设置", "岩性描述设置", "", none, "", false);
    row("actionInfoDiameter", "menuInfo", "孔径设置", "孔径设置", "", none, "", false);
    row("actionTrackInfoSetup", "menuInfo", "轨迹参数设置", "轨迹参数设置", "", none, "", false);

    row("activeViewImage", "menuView", "展开图", "显示/隐藏平面展开图", "view_image_ali.png", none, "c", false);
    row("activeViewCylinder", "menuView", "柱状图", "显示/隐藏柱状图", "view_cylinder_ali.png", none, "c", false);
    row("activeViewRockInfo", "menuView", "岩性描述", "显示/隐藏岩性描述", "rock_desc_ali.png", none, "c", false);
    row("activeViewTrack", "menuView", "轨迹", "显示/隐藏轨迹视图", "view_track_ali.png", none, "c", false);
    row("activeViewVideo", "menuView", "录像", "显示录像", "view_video_ali.png", none, "c", false);
    row("activeViewGrCurve", "menuView", "测井曲线", "显示测井曲线", "curve_ali.png", none, "c", false);
    row("activeViewDensity", "menuView", "等值密度", "显示等值密度分析", "contour_density_ali.png", none, "c", false);
    row("activeViewGap", "menuView", "裂隙分布", "显示裂隙分布", "polar_coord_gap_ali.png", none, "c", false);
    row("activeViewGapAna", "menuView", "裂隙分析", "显示裂隙分析", "gap_analysis_ali.png", none, "c", false);
    // In a row with flag "h" the value false for enabled is no extra check: actions() expects a
    // hidden action to be disabled whatever this column says.
    row("actionViewVZoomAdd", "menuView", "图像纵向拉伸", "图像纵向拉伸", "image_vstretch_add.png", "S", "h", false);
    row("actionViewVZoomSub", "menuView", "图像纵向压缩", "图像纵向压缩", "image_vstretch_sub.png", "D", "h", false);
    row("actionViewSectionLen", "menuView", "设置段长", "设置段长", "section_len_ali.png", "F", "", false);
    row("actionViewJump", "menuView", "定位", "深度定位", "Jump_ali.png", "G", "", false);

    // The icon is looked up by exactly this string, doubled suffix included, so the table and the
    // resource name have to change together.
    row("activeToolHLine", "menuTool", "横线", "横线标记", "measure_hline_ali.png.png", none, "c", false);
    // The width tool's hint says where the statistics take a width from.
    row("activeToolGap", "menuTool", "缝宽",
        "测量缝宽（缝宽标记不计入裂隙统计和报告：统计与报告的裂隙宽度取自产状标记描述中的“L = … mm”，可把测得的宽度"
        "写入产状的描述）",
        "measure_gap_ali.png", none, "c", false);
    row("activeToolRockCZ", "menuTool", "产状", "测量产状", "measure_cz_ali.png", none, "c", false);
    row("activeToolFittingCZ", "menuTool", "产状自动拟合", "产状拟合", "fitting_cz_ali.png", none, "c", false);
    row("activeToolRect", "menuTool", "矩形", "测量矩形面积", "measure_rect_ali.png", none, "c", false);
    row("activeToolPolygon", "menuTool", "多边形", "测量多边形面积", "measure_polygon_ali.png", none, "c", false);
    row("activeToolGrMark", "menuTool", "测井标识", "测井曲线标识", "select_ali.png", none, "c", false);
    // Hidden, yet marked enabled. The check combines true with the visibility false and so expects
    // a disabled action at start-up. The true describes what happens once the action is shown,
    // which hiddenActionsIgnoreTheirKeys() goes through.
    row("activeToolImageEdit", "menuTool", "图片编辑", "图片编辑", "image_edit_start_ali.png", none, "ch", true);
    row("activeToolTrackData", "menuTool", "导出轨迹数据", "导出轨迹数据", "", none, "", true);
    row("activeToolCustomRock", "menuTool", "导入自定义裂隙数据", "导入自定义裂隙数据", "", none, "", false);
    row("activeToolOldRockExcel", "menuTool", "导入旧版本岩性表", "导入旧版本岩性表", "", none, "h", false);
    row("activeToolCurrRockExcel", "menuTool", "导入当前版本岩性表", "导入当前版本岩性表", "", none, "", false);
    row("activeToolOldRockDb", "menuTool", "导入旧版本数据库", "导入旧版本数据库", "", none, "", false);
    row("activeToolNewRockDb", "menuTool", "从数据库导入岩性表", "从数据库导入岩性表", "", none, "h", false);
    row("activeToolAngleRepair", "menuTool", "岩性倾角检查", "岩性倾角检查", "", none, "", false);
    // With "-" the status tip has to be empty. The tool tip is not compared, because
    // QAction::toolTip() falls back to the action's text when none is set.
    row("activeToolConvert", "menuTool", "文件转换", "-", "", "Ctrl+Shift+C", "", true);
    row("activeToolMerge", "menuTool", "文件合并", "-", "", "Ctrl+Shift+M", "", true);
    row("activeToolSplit", "menuTool", "文件切割", "-", "", "Ctrl+Shift+S", "", true);
    row("activeToolRepair", "menuTool", "文件修复", "-", "", "Ctrl+Shift+R", "", true);

    row("actionAbout", "menuHelp", "关于", "显示软件相关信息", "info_ali.png", none, "ms", true);
    row("actionDocument", "menuHelp", "帮助", "帮助", "help_ali.png", none, "ms", true);
}

void TestMainWindow::actions()
{
    QFETCH(QString, menu);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(QString, icon);
    QFETCH(QString, shortcut);
    QFETCH(QString, flags);
    QFETCH(bool, enabled);

    MainWindow w;
    // The tag of the current row is the object name to look for.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto *action = w.findChild<QAction *>(name);
    QVERIFY(action);
    // The window owns the action and the menu merely lists it, so both relations are checked
    // separately.
    QCOMPARE(action->parent(), &w);
    auto *owner = w.findChild<QMenu *>(menu);
    QVERIFY(owner);
    QVERIFY(owner->actions().contains(action));

    QCOMPARE(action->text(), text);
    if (tip == QLatin1String("-")) {
        QVERIFY(action->statusTip().isEmpty());
    } else {
        QCOMPARE(action->statusTip(), tip);
        if (!flags.contains(QLatin1Char('s')))
            QCOMPARE(action->toolTip(), tip);
    }
    // toString() uses the portable form by default, so "Ctrl+I" matches in any display language,
    // and an action without a shortcut gives the empty string of the table.
    QCOMPARE(action->shortcut().toString(), shortcut);
    QCOMPARE(action->isCheckable(), flags.contains(QLatin1Char('c')));
    QCOMPARE(action->isVisible(), !flags.contains(QLatin1Char('h')));
    // A hidden action is also disabled, so its shortcut does not fire.
    QCOMPARE(action->isEnabled(), enabled && action->isVisible());
    if (icon.isEmpty()) {
        QVERIFY(action->icon().isNull());
    } else {
        // Our own image is in the resources under the name the tool bar asks for.
        QVERIFY2(QFile::exists(QStringLiteral(":/images/Resources/png/") + icon), qPrintable(icon));
        // This alone would prove little: Qt may count an icon that has only a file name as
        // non-null even if no picture can be loaded. The resource check above is what finds a
        // missing image.
        QVERIFY(!action->icon().isNull());
        QCOMPARE(action->isIconVisibleInMenu(), flags.contains(QLatin1Char('m')));
    }
}

void TestMainWindow::toolBar()
{
    MainWindow w;
    auto *bar = w.findChild<QToolBar *>();
    QVERIFY(bar);
    QCOMPARE(w.toolBarArea(bar), Qt::TopToolBarArea);
    QCOMPARE(bar->windowTitle(), QString::fromUtf8("工具栏"));
    const int size = MiscUtils::getScaledSize(32, false);
    QCOMPARE(bar->iconSize(), QSize(size, size));

    QStringList entries;
    for (QAction *entry : bar->actions()) {
        if (entry->isSeparator()) {
            entries << QStringLiteral("|");
            continue;
        }
        // An entry of the bar is a separate action that carries a button, and the button's default
        // action is the command from the menu. The two have their own visibility:
        // activeFileRockDescDn is visible in its menu while its entry in the bar is hidden.
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(entry));
        QVERIFY(button);
        QVERIFY(button->defaultAction());
        // Each button has to carry the style that the static rule gives for the window's present
        // width.
        QCOMPARE(button->toolButtonStyle(), MainWindow::toolButtonStyleForWidth(w.width()));
        // A leading minus marks an entry hidden in the bar, so hidden buttons are still checked
        // for their place in the order.
        entries << (entry->isVisible() ? QString() : QStringLiteral("-")) + button->defaultAction()->objectName();
    }
    QCOMPARE(entries.join(QLatin1Char(' ')),
             QStringLiteral("actionFileNew actionFileOpen actionFileAdd actionFileSub -activeFileRockDescDn "
                            "-activeFileRockDescUp actionFileSave actionFilePrintSetup actionFilePrintPreview "
                            "actionFilePrint actionFileExportToImage actionFileExportToWord -actionFileExportToExcel | "
                            "activeViewImage activeViewCylinder activeViewRockInfo activeViewTrack activeViewVideo "
                            "activeViewGrCurve activeViewDensity activeViewGap activeViewGapAna -actionViewVZoomAdd "
                            "-actionViewVZoomSub actionViewSectionLen actionViewJump | activeToolHLine activeToolGap "
                            "activeToolRockCZ activeToolFittingCZ activeToolRect activeToolPolygon activeToolGrMark "
                            "-activeToolImageEdit"));

    // A button follows its action: enabled state and check mark.
    auto *track = w.findChild<QAction *>(QStringLiteral("activeViewTrack"));
    // The buttons have no name to search by here, so the right one is found through its default
    // action.
    QToolButton *trackButton = nullptr;
    for (QToolButton *b : bar->findChildren<QToolButton *>())
        if (b->defaultAction() == track)
            trackButton = b;
    QVERIFY(trackButton);
    QVERIFY(!trackButton->isEnabled());
    // Only the action is touched. The button has to follow because the action is its default
    // action.
    track->setEnabled(true);
    QVERIFY(trackButton->isEnabled());

    // The style is chosen once; resizing the window later keeps it.
    const Qt::ToolButtonStyle before = trackButton->toolButtonStyle();
    // If the window started below the threshold, a style worked out again on resizing could show
    // up here as a change. If it started above, both widths give the same style.
    w.resize(4000, 600);
    QCOMPARE(trackButton->toolButtonStyle(), before);
}

void TestMainWindow::toolButtonStyle_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("style");
    // The threshold is scaled in the same way as other sizes, so the two rows beside it stay on
    // the boundary. If the scaled value is 1650, a width of 1649 gives icons only and 1650 already
    // gives text under the icon.
    const int threshold = MiscUtils::getScaledSize(1650, false);
    QTest::newRow("narrow") << 800 << int(Qt::ToolButtonIconOnly);
    QTest::newRow("just below") << threshold - 1 << int(Qt::ToolButtonIconOnly);
    QTest::newRow("at threshold") << threshold << int(Qt::ToolButtonTextUnderIcon);
    // The widths 800 and 2560 are not scaled. These rows hold only while the scaled threshold is
    // above 800 and no higher than 2560.
    QTest::newRow("wide") << 2560 << int(Qt::ToolButtonTextUnderIcon);
}

void TestMainWindow::toolButtonStyle()
{
    QFETCH(int, width);
    QFETCH(int, style);
    QCOMPARE(int(MainWindow::toolButtonStyleForWidth(width)), style);
}

void TestMainWindow::statusBar()
{
    MainWindow w;
    QStatusBar *bar = w.statusBar();
    QCOMPARE(bar->objectName(), QStringLiteral("statusBar"));
    QVERIFY(!bar->isSizeGripEnabled());
    QCOMPARE(bar->maximumHeight(), MiscUtils::getScaledSize(30, false));

    // Left to right: project database, trajectory message, current data file.
    const QStringList names = {"pStatusDbWidget", "pStatusWaveWidget", "pStatusFileWidget"};
    // Parallel to the names above: entry i is the slot that has to write into field i.
    const char *slotNames[] = {"onShowStatusDBInfoMessage", "onShowStatusWaveInfoMessage",
                               "onShowStatusFileInfoMessage"};
    // The window is shown first because the layout gives the fields their final positions only
    // then, and x() is read below.
    w.show();
    // Starts at -1 so that a first field at x = 0 passes; after that each field has to begin
    // strictly further right than the one before.
    int lastX = -1;
    for (int i = 0; i < names.size(); ++i) {
        auto *field = w.findChild<QWidget *>(names[i]);
        QVERIFY2(field, qPrintable(names[i]));
        QCOMPARE(field->metaObject()->className(), "StatusWidget");
        QCOMPARE(field->minimumWidth(), 400);
        QVERIFY(field->styleSheet().contains(QLatin1String("color: rgb(0, 0, 255);")));
        QVERIFY(field->x() > lastX);
        lastX = field->x();
        // The text differs from field to field, so one left over from another round cannot pass
        // for the right one.
        const QString text = QStringLiteral("message %1").arg(i);
        // Called by name because the slots are private. invokeMethod() returns false if no slot of
        // that name takes a QString. The window lives in this thread, so the call is direct and
        // the text can be read at once.
        QVERIFY(QMetaObject::invokeMethod(&w, slotNames[i], Q_ARG(QString, text)));
        QCOMPARE(labelText(field), text);
    }
}

void TestMainWindow::startupArgument_data()
{
    QTest::addColumn<QStringList>("files"); // created in a fresh folder
    QTest::addColumn<QString>("argument");  // relative to that folder
    QTest::addColumn<int>("argumentCount"); // after the program path
    QTest::addColumn<QString>("opened");    // project expected open; empty: none
    QTest::addColumn<bool>("missing");      // a box names the path that is not there

    QTest::newRow("project") << QStringList{"a.db"} << "a.db" << 1 << "a.db" << false;
    // Given a data file, the window opens the project lying beside it.
    QTest::newRow("data file beside a project") << QStringList{"p.db", "h.qsi"} << "h.qsi" << 1 << "p.db" << false;
    // With no project beside it, a data file that exists opens nothing and raises no box.
    QTest::newRow("data file alone") << QStringList{"h.qsi"} << "h.qsi" << 1 << "" << false;
    // Suffixes are matched by case: "a.DB" exists but is passed over without a message, and so is
    // "h.QSI" in the next row, even with p.db beside it.
    QTest::newRow("capital suffix DB") << QStringList{"a.DB"} << "a.DB" << 1 << "" << false;
    QTest::newRow("capital suffix QSI") << QStringList{"p.db", "h.QSI"} << "h.QSI" << 1 << "" << false;
    QTest::newRow("other suffix") << QStringList{"a.txt"} << "a.txt" << 1 << "" << false;
    QTest::newRow("missing project") << QStringList{} << "gone.db" << 1 << "" << true;
    // The missing data file is reported and p.db stays closed, although it lies in the same folder
    // and would be the choice for a data file that exists.
    QTest::newRow("missing data file") << QStringList{"p.db"} << "gone.qsi" << 1 << "" << true;
    QTest::newRow("missing folder") << QStringList{} << "gone/a.db" << 1 << "" << true;
    // Exactly one argument is acted on. Here the same valid path is given twice and nothing opens.
    QTest::newRow("two arguments") << QStringList{"a.db"} << "a.db" << 2 << "" << false;
    QTest::newRow("no argument") << QStringList{"a.db"} << "a.db" << 0 << "" << false;
}

void TestMainWindow::startupArgument()
{
    QFETCH(QStringList, files);
    QFETCH(QString, argument);
    QFETCH(int, argumentCount);
    QFETCH(QString, opened);
    QFETCH(bool, missing);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &name : files) {
        QFile f(folder.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly)); // an empty file: SQLite makes a new project of it
    }
    // The first element stands in the place of the program path, as in
    // QCoreApplication::arguments(), so the real arguments begin at index 1.
    QStringList arguments = {QStringLiteral("OrbisViewer")};
    for (int i = 0; i < argumentCount; ++i)
        arguments << folder.filePath(argument);

    MainWindow w;
    // Set between construction and show(). That this works shows that the window acts on the
    // command line when it is shown, not in its constructor.
    MainWindowTestAccess::setArguments(w, arguments);
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    // An empty database file is set up as a new project, which brings up a box that is answered
    // with "No" here. The expectation has to be in place before show(), because the box appears
    // during that call.
    if (!opened.isEmpty())
        modal.expect(QString::fromUtf8("数据库新建成功"), QString::fromUtf8("否"));
    const QString said = QString::fromUtf8("命令行指定的文件不存在：\n") + folder.filePath(argument);
    if (missing)
        modal.expect(said, QStringLiteral("OK"));
    w.show();
    // Checked with no event processing in between: the boxes have to have come and gone by the
    // time show() returns.
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    // Reads as (missing or opened) ? 1 : 0. The rows that neither open nor miss a file therefore
    // also prove that no box appeared.
    QCOMPARE(modal.seen().size(), missing || !opened.isEmpty() ? 1 : 0);
    if (missing) {
        QCOMPARE(modal.seen().first().title, QString::fromUtf8("提示"));
        QCOMPARE(modal.seen().first().text, said);
    }

    auto *add = w.findChild<QAction *>(QStringLiteral("actionFileAdd"));
    auto *status = w.findChild<QWidget *>(QStringLiteral("pStatusDbWidget"));
    DataBaseOperation *db = MainWindowTestAccess::database(w);
    QCOMPARE(db->isDataBaseOpen(), !opened.isEmpty());
    QCOMPARE(add->isEnabled(), !opened.isEmpty());
    QCOMPARE(MainWindowTestAccess::stack(w)->currentIndex(), 1);
    if (opened.isEmpty()) {
        QVERIFY(labelText(status).isEmpty());
    } else {
        QCOMPARE(labelText(status), QString::fromUtf8("当前数据库: ") + folder.filePath(opened));
        // Compared as QDir and not as text, so that a trailing slash or another spelling of the
        // same folder makes no difference.
        QCOMPARE(QDir(SystemConfig::getLastDbOpenFilePath()), QDir(folder.path()));
    }
}

void TestMainWindow::laterShowOpensNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString project = folder.filePath(QStringLiteral("a.db"));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QVERIFY(QFile(project).open(QIODevice::WriteOnly));
    MainWindow w;
    MainWindowTestAccess::setArguments(w, {QStringLiteral("OrbisViewer"), project});
    ModalHelper modal;
    modal.expect(QString::fromUtf8("数据库新建成功"), QString::fromUtf8("否"));
    w.show();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    DataBaseOperation *db = MainWindowTestAccess::database(w);
    QVERIFY(db->isDataBaseOpen());

    // Restoring the window (a new show) must not open the project again.
    db->releaseTableModels();
    // Two ways of being shown again are tried, restoring from minimised and showing after hiding.
    // The project was closed just before, so a second opening would be visible as an open
    // database.
    w.showMinimized();
    w.showNormal();
    w.hide();
    w.show();
    // Gives an opening that was merely queued by show() the chance to happen before the check.
    QCoreApplication::processEvents();
    QVERIFY(!db->isDataBaseOpen());
    QVERIFY(modal.seen().size() == 1);
}

void TestMainWindow::startupDatabaseChoice()
{
    QTemporaryDir dir;
    // b.db is created before a.db, so picking a.db below cannot come from the order of creation.
    for (const char *name : {"hole.qsi", "b.db", "a.db", "notes.txt"}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A project named directly is returned as it is, even though a.db comes earlier by name.
    QCOMPARE(MainWindow::startupDatabaseFor(dir.filePath("b.db")), dir.filePath("b.db"));
    // Of two projects beside a data file, the first by name.
    QCOMPARE(MainWindow::startupDatabaseFor(dir.filePath("hole.qsi")), dir.filePath("a.db"));
    // The file exists and has projects beside it, but its suffix is neither of the two that count,
    // so the result is empty.
    QVERIFY(MainWindow::startupDatabaseFor(dir.filePath("notes.txt")).isEmpty());
    QVERIFY(MainWindow::startupDatabaseFor(dir.filePath("missing.db")).isEmpty());
}

// S and D stretch and compress only through their actions: while the actions are hidden the keys do
// nothing, even when the actions are enabled. The hidden image-editing action only ticks itself.
void TestMainWindow::hiddenActionsIgnoreTheirKeys()
{
    MainWindow w;
    w.show();
    // Shortcuts fire only in the active window. Without waiting for activation, the expected
    // silence of the keys would prove nothing.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));

    const QPair<const char *, Qt::Key> keyed[] = {{"actionViewVZoomAdd", Qt::Key_S}, {"actionViewVZoomSub", Qt::Key_D}};
    for (const auto &entry : keyed) {
        const char *name = entry.first;
        const Qt::Key key = entry.second;
        auto *action = w.findChild<QAction *>(QLatin1String(name));
        QVERIFY2(action, name);
        QVERIFY(!action->isVisible());
        // Enabled on purpose while still hidden, so that being hidden is the one thing left to
        // hold the key back.
        action->setEnabled(true);
        QSignalSpy spy(action, &QAction::triggered);
        QTest::keyClick(&w, key);
        QCOMPARE(spy.count(), 0);
        // The same key reaches a visible action, so the silence above is the hiding's doing.
        action->setVisible(true);
        QTest::keyClick(&w, key);
        QCOMPARE(spy.count(), 1);
        // Hidden again, so that this action is back in its starting state when the next key is
        // tried.
        action->setVisible(false);
    }

    auto *edit = w.findChild<QAction *>(QStringLiteral("activeToolImageEdit"));
    QVERIFY(edit);
    QVERIFY(!edit->isVisible());
    // Shown, it is usable without a document and changes nothing but its own check mark.
    edit->setVisible(true);
    QVERIFY(edit->isEnabled());
    const int face = int(w.getDataFaceType());
    // trigger() on a checkable action flips its check mark, so this call sets it and the second
    // one below clears it. A disabled action would ignore the call.
    edit->trigger();
    QVERIFY(edit->isChecked());
    QCOMPARE(int(w.getDataFaceType()), face);
    edit->trigger();
    QVERIFY(!edit->isChecked());
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
