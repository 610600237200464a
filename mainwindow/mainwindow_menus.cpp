// The main window's title and size, its menus and actions, the tool bar and the status bar, built once
// at construction.
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/statuswidget.h"
#include "datafiles/miscutils.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/rockczinfowidget.h"

namespace
{

// The trailing slash matters, because themedIcon appends the bare file name: "new_ali.png" becomes
// ":/images/Resources/png/new_ali.png". The leading ":" makes Qt look in the resources built into
// the program, not on disk.
const char *const kIconFolder = ":/images/Resources/png/";

// The theme icon when the desktop theme has one, else our own image.
QIcon themedIcon(const char *themeName, const char *fileName)
{
    // A wrong file name raises no error here: the action simply ends up without a picture, so
    // check new names against the resource file.
    return QIcon::fromTheme(QString::fromLatin1(themeName), QIcon(QString::fromLatin1(kIconFolder) + fileName));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Window title, menus, tool bar and status bar

void MainWindow::setupWindowTitle()
{
    setWindowTitle(tr("澜汐仪科孔壁影像仪软件分析系统"));
    // Only fills in a missing name, so one that was set earlier is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ImagerAnalysisMainDlg"));
    // Has to happen before createToolBar, which reads width() once to choose between buttons with
    // text and bare icons.
    setWindowGeometry();
}

// Fills the usable area of the primary screen. setGeometry places the client area without its
// frame, so the top is moved down by the title bar height and the height reduced by the same
// amount. With 1920 x 1040 available and a title bar of 30, the client area starts at (0, 30) and
// measures 1920 x 1010.
void MainWindow::setWindowGeometry()
{
    // primaryScreen() returns null when no screen is attached; 800 x 600 then stands in, so that
    // the sizes below stay usable.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    setGeometry(0, titleBar, available.width(), available.height() - titleBar);
}

// Creates the actions that the rest of the window relies on. The five menus may not be left out or
// moved after setActionsEnabled, which dereferences their action pointers without a null check;
// createToolBar likewise needs the actions to exist. The order of the calls is also the order of
// the menus in the menu bar.
void MainWindow::createMenus()
{
    createFileMenu();
    createInfoMenu();
    createViewMenu();
    createToolMenu();
    createHelpMenu();
    // The argument means "no document", so true turns the document actions off: the window starts
    // with no project open.
    setActionsEnabled(true);
}

namespace
{

// Where an action's tip goes.
enum TipMode { TipBoth, TipStatusOnly, TipNone };

// Creates an action owned by the given object, which deletes it. The object name is more than a
// label: createToolBar derives the button names from it, and slots such as
// on_activeFileRockDescDn_triggered follow Qt's on_name_signal pattern for connecting by name, so
// keep both in step when renaming. The tip mode decides whether the tip goes to the tool tip and
// the status bar, to the status bar only, or nowhere.
QAction *makeAction(QObject *owner, const char *objectName, const QString &text, const QString &tip,
                    TipMode tipMode = TipBoth)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(objectName));
    // Without a tool tip of its own, a QAction offers its text instead, so TipStatusOnly and
    // TipNone do not mean an empty tool tip.
    if (tipMode == TipBoth)
        action->setToolTip(tip);
    if (tipMode != TipNone)
        action->setStatusTip(tip);
    return action;
}

} // namespace

// The entries appear in the order of the add calls, with the separators between them. The actions
// are kept in members because setActionsEnabled and createToolBar use them again.
void MainWindow::createFileMenu()
{
    menuFile = new QMenu(tr("文件(&F)"), this);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuBar()->addMenu(menuFile);

    // Takes the image file before the theme name, while themedIcon wants them the other way round.
    // Both are plain strings, so the compiler would not notice a swap.
    auto add = [this](const char *name, const QString &text, const QString &tip, const char *file, const char *theme) {
        QAction *action = makeAction(this, name, text, tip);
        action->setIcon(themedIcon(theme, file));
        // The icon is meant for the tool bar button that shares this action; the menu shows text
        // only.
        action->setIconVisibleInMenu(false);
        menuFile->addAction(action);
        return action;
    };

    actionFileNew = add("actionFileNew", tr("新建数据库"), tr("新建数据库"), "new_ali.png", "file-new");
    // The standard keys (New, Open, Save) resolve to whatever the platform uses for them, unlike
    // the fixed combinations given to the exports below.
    actionFileNew->setShortcut(QKeySequence::New);
    actionFileOpen = add("actionFileOpen", tr("打开数据库"), tr("打开数据库"), "open_ali.png", "file-open");
    actionFileOpen->setShortcut(QKeySequence::Open);
    actionFileAdd = add("actionFileAdd", tr("添加钻孔数据"), tr("添加钻孔数据"), "add_ali.png", "file-add");
    actionFileSub = add("actionFileSub", tr("删除钻孔数据"), tr("删除钻孔数据"), "sub_ali.png", "file-sub");
    activeFileRockDescDn = add("activeFileRockDescDn", tr("模板导出"), tr("岩性描述模板导出"),
                               "rock_desc_temp_dn_ali.png", "file-rock-dn");
    activeFileRockDescUp = add("activeFileRockDescUp", tr("模板导入"), tr("岩性描述模板导入"),
                               "rock_desc_temp_up_ali.png", "file-rock-up");
    menuFile->addSeparator();
    actionFileSave = add("actionFileSave", tr("保存"), tr("保存文件"), "save_ali.png", "file-save");
    actionFileSave->setShortcut(QKeySequence::Save);
    menuFile->addSeparator();
    actionFilePrintSetup =
        add("actionFilePrintSetup", tr("打印设置"), tr("打印设置"), "print_setup_ali.png", "file-printsetup");
    actionFilePrintPreview =
        add("actionFilePrintPreview", tr("打印预览"), tr("打印预览"), "print_preview_ali.png", "file-printpreview");
    actionFilePrint = add("actionFilePrint", tr("打印"), tr("打印"), "print_ali.png", "file-print");
    menuFile->addSeparator();
    actionFileExportToImage =
        add("actionFileExportToImage", tr("导出图片"), tr("输出到图片"), "export_image_ali.png", "export-image");
    actionFileExportToImage->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_I));
    actionFileExportToWord =
        add("actionFileExportToWord", tr("导出Word"), tr("输出到Word"), "export_word_ali.png", "export-word");
    actionFileExportToWord->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_W));
    actionFileExportToExcel =
        add("actionFileExportToExcel", tr("导出Excel"), tr("输出到Excel"), "export_excel_ali.png", "export-excel");
    actionFileExportToExcel->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_E));
    menuFile->addSeparator();
    // Made without the helper above, so it carries no icon.
    actionFileExit = makeAction(this, "actionFileExit", tr("退出软件"), tr("退出软件"));
    // Esc both leaves the program and gives up a marking under way; eventFilter tells the two
    // apart.
    actionFileExit->setShortcut(QKeySequence(Qt::Key_Escape));
    // The filter sees the shortcut event before the action does. Without it, Esc during a pick
    // would trigger the exit action straight away.
    actionFileExit->installEventFilter(this);
    menuFile->addAction(actionFileExit);
}

// These entries have no icon and no tool bar button, so the menu is built without a helper.
// setActionsEnabled switches all four with the document.
void MainWindow::createInfoMenu()
{
    menuInfo = new QMenu(tr("信息(&I)"), this);
    menuInfo->setObjectName(QStringLiteral("menuInfo"));
    menuBar()->addMenu(menuInfo);

    actionInfoProject = makeAction(this, "actionInfoProject", tr("工程信息"), tr("工程信息设置"));
    actionInfoRockDesc = makeAction(this, "actionInfoRockDesc", tr("岩性描述设置"), tr("岩性描述设置"));
    actionInfoDiameter = makeAction(this, "actionInfoDiameter", tr("孔径设置"), tr("孔径设置"));
    actionTrackInfoSetup = makeAction(this, "actionTrackInfoSetup", tr("轨迹参数设置"), tr("轨迹参数设置"));
    menuInfo->addActions({actionInfoProject, actionInfoRockDesc, actionInfoDiameter, actionTrackInfoSetup});
}

// The helper takes a checkable flag because the menu mixes two kinds of entry: the views are
// switches that show a check mark, while zoom, section length and jump are commands that run once.
void MainWindow::createViewMenu()
{
    menuView = new QMenu(tr("视图(&V)"), this);
    menuView->setObjectName(QStringLiteral("menuView"));
    menuBar()->addMenu(menuView);

    auto add = [this](const char *name, const QString &text, const QString &tip, const char *file, const char *theme,
                      bool checkable) {
        QAction *action = makeAction(this, name, text, tip);
        action->setIcon(themedIcon(theme, file));
        action->setIconVisibleInMenu(false);
        action->setCheckable(checkable);
        menuView->addAction(action);
        return action;
    };

    activeViewImage =
        add("activeViewImage", tr("展开图"), tr("显示/隐藏平面展开图"), "view_image_ali.png", "view-image", true);
    activeViewCylinder =
        add("activeViewCylinder", tr("柱状图"), tr("显示/隐藏柱状图"), "view_cylinder_ali.png", "view-cylinder", true);
    activeViewRockInfo =
        add("activeViewRockInfo", tr("岩性描述"), tr("显示/隐藏岩性描述"), "rock_desc_ali.png", "view-rock", true);
    activeViewTrack =
        add("activeViewTrack", tr("轨迹"), tr("显示/隐藏轨迹视图"), "view_track_ali.png", "view-track", true);
    activeViewVideo = add("activeViewVideo", tr("录像"), tr("显示录像"), "view_video_ali.png", "view-video", true);
    activeViewGrCurve =
        add("activeViewGrCurve", tr("测井曲线"), tr("显示测井曲线"), "curve_ali.png", "view-gr-curve", true);
    activeViewDensity = add("activeViewDensity", tr("等值密度"), tr("显示等值密度分析"), "contour_density_ali.png",
                            "view-density", true);
    activeViewGap =
        add("activeViewGap", tr("裂隙分布"), tr("显示裂隙分布"), "polar_coord_gap_ali.png", "view-gap", true);
    activeViewGapAna =
        add("activeViewGapAna", tr("裂隙分析"), tr("显示裂隙分析"), "gap_analysis_ali.png", "view-gap-ana", true);
    menuView->addSeparator();
    actionViewVZoomAdd = add("actionViewVZoomAdd", tr("图像纵向拉伸"), tr("图像纵向拉伸"), "image_vstretch_add.png",
                             "view-vzoom_add", false);
    // A single letter without a modifier: a focused text field that accepts typing normally takes
    // the key first, so the shortcut works while the focus is elsewhere in the window.
    actionViewVZoomAdd->setShortcut(QKeySequence(QStringLiteral("S"), QKeySequence::NativeText));
    // A hidden action is also disabled, so the S key does nothing until the action is made visible
    // again. The same holds for D below.
    actionViewVZoomAdd->setVisible(false);
    actionViewVZoomSub = add("actionViewVZoomSub", tr("图像纵向压缩"), tr("图像纵向压缩"), "image_vstretch_sub.png",
                             "view-vzoom_sub", false);
    actionViewVZoomSub->setShortcut(QKeySequence(QStringLiteral("D"), QKeySequence::NativeText));
    actionViewVZoomSub->setVisible(false);
    // While both zoom entries are hidden, this separator directly follows the previous one; QMenu
    // collapses neighbouring separators by default, so only one line shows.
    menuView->addSeparator();
    actionViewSectionLen =
        add("actionViewSectionLen", tr("设置段长"), tr("设置段长"), "section_len_ali.png", "view-section", false);
    actionViewSectionLen->setShortcut(QKeySequence(QStringLiteral("F"), QKeySequence::NativeText));
    actionViewJump = add("actionViewJump", tr("定位"), tr("深度定位"), "Jump_ali.png", "view-jump", false);
    actionViewJump->setShortcut(QKeySequence(QStringLiteral("G"), QKeySequence::NativeText));
}

// Two helpers for two kinds of entry: addTool makes checkable marking tools with an icon,
// addCommand makes plain commands with text only. The hidden entries are still created, because
// setActionsEnabled goes through their pointers too.
void MainWindow::createToolMenu()
{
    menuTool = new QMenu(tr("工具(&T)"), this);
    menuTool->setObjectName(QStringLiteral("menuTool"));
    menuBar()->addMenu(menuTool);

    auto addTool = [this](const char *name, const QString &text, const QString &tip, const char *file,
                          const char *theme) {
        QAction *action = makeAction(this, name, text, tip);
        action->setIcon(themedIcon(theme, file));
        action->setIconVisibleInMenu(false);
        // The check mark shows which tool is in use. No action group joins the tools here, so
        // checking one does not by itself uncheck another; onMapPolygonFinished and eventFilter
        // clear the marks of the six drawing tools.
        action->setCheckable(true);
        menuTool->addAction(action);
        return action;
    };
    // The import commands carry their text as tip; the file tools have no tip at all.
    auto addCommand = [this](const char *name, const QString &text, TipMode tipMode) {
        QAction *action = makeAction(this, name, text, text, tipMode);
        menuTool->addAction(action);
        return action;
    };

    // The file name with its doubled suffix is the resource name the icon has always had.
    activeToolHLine = addTool("activeToolHLine", tr("横线"), tr("横线标记"), "measure_hline_ali.png.png", "tool-hline");
    // The fracture statistics and the report take a width only from "L = … mm" in an attitude's description.
    activeToolGap = addTool("activeToolGap", tr("缝宽"),
                            tr("测量缝宽（缝宽标记不计入裂隙统计和报告：统计与报告的裂隙宽度取自产状标记描述中的“L = "
                               "… mm”，可把测得的宽度写入产状的描述）"),
                            "measure_gap_ali.png", "tool-gap");
    activeToolRockCZ = addTool("activeToolRockCZ", tr("产状"), tr("测量产状"), "measure_cz_ali.png", "tool-cz");
    activeToolFittingCZ =
        addTool("activeToolFittingCZ", tr("产状自动拟合"), tr("产状拟合"), "fitting_cz_ali.png", "tool-fit-cz");
    activeToolRect = addTool("activeToolRect", tr("矩形"), tr("测量矩形面积"), "measure_rect_ali.png", "tool-rect");
    activeToolPolygon =
        addTool("activeToolPolygon", tr("多边形"), tr("测量多边形面积"), "measure_polygon_ali.png", "tool-polygon");
    activeToolGrMark =
        addTool("activeToolGrMark", tr("测井标识"), tr("测井曲线标识"), "select_ali.png", "tool-gr-mark");
    activeToolImageEdit =
        addTool("activeToolImageEdit", tr("图片编辑"), tr("图片编辑"), "image_edit_start_ali.png", "tool-image-edit");
    // Hidden here, and its tool bar button is hidden separately in createToolBar; bringing the
    // tool back means showing both.
    activeToolImageEdit->setVisible(false);
    menuTool->addSeparator();
    activeToolTrackData = addCommand("activeToolTrackData", tr("导出轨迹数据"), TipBoth);
    activeToolCustomRock = addCommand("activeToolCustomRock", tr("导入自定义裂隙数据"), TipBoth);
    activeToolOldRockExcel = addCommand("activeToolOldRockExcel", tr("导入旧版本岩性表"), TipBoth);
    activeToolOldRockExcel->setVisible(false);
    activeToolCurrRockExcel = addCommand("activeToolCurrRockExcel", tr("导入当前版本岩性表"), TipBoth);
    activeToolOldRockDb = addCommand("activeToolOldRockDb", tr("导入旧版本数据库"), TipBoth);
    activeToolNewRockDb = addCommand("activeToolNewRockDb", tr("从数据库导入岩性表"), TipBoth);
    activeToolNewRockDb->setVisible(false);
    activeToolAngleRepair = addCommand("activeToolAngleRepair", tr("岩性倾角检查"), TipBoth);
    menuTool->addSeparator();
    activeToolConvert = addCommand("activeToolConvert", tr("文件转换"), TipNone);
    // The four file tools are not in the list of setActionsEnabled, so they and their shortcuts
    // also work with no project open.
    activeToolConvert->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_C));
    activeToolMerge = addCommand("activeToolMerge", tr("文件合并"), TipNone);
    activeToolMerge->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_M));
    activeToolSplit = addCommand("activeToolSplit", tr("文件切割"), TipNone);
    activeToolSplit->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S));
    activeToolRepair = addCommand("activeToolRepair", tr("文件修复"), TipNone);
    activeToolRepair->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_R));
}

// Both entries stay available without a document, since setActionsEnabled does not touch them.
void MainWindow::createHelpMenu()
{
    menuHelp = new QMenu(tr("帮助(&H)"), this);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    menuBar()->addMenu(menuHelp);

    actionAbout = makeAction(this, "actionAbout", tr("关于"), tr("显示软件相关信息"), TipStatusOnly);
    // These icons stay visible in the menu, unlike those of the other menus: createToolBar makes
    // no button for either action, so the menu is the only place to show them.
    actionAbout->setIcon(themedIcon("info-actionAbout", "info_ali.png"));
    actionDocument = makeAction(this, "actionDocument", tr("帮助"), tr("帮助"), TipStatusOnly);
    actionDocument->setIcon(themedIcon("help-actionDocument", "help_ali.png"));
    menuHelp->addActions({actionAbout, actionDocument});
}

// The parameter is inverted against the method's name: true means no document is open and disables
// the listed actions, false enables them. Actions outside the list, such as New, Open, Exit and
// the file tools, keep their state. A new action that needs a project has to be added to the list,
// or it stays enabled without one.
void MainWindow::setActionsEnabled(bool noDocument)
{
    const bool enabled = !noDocument;
    QAction *const documentActions[] = {
        actionFileAdd,          actionFileSub,          activeFileRockDescDn,    activeFileRockDescUp,
        actionFilePrintSetup,   actionFilePrintPreview, actionFilePrint,         actionFileExportToImage,
        actionFileExportToWord, actionInfoProject,      actionInfoRockDesc,      actionInfoDiameter,
        actionTrackInfoSetup,   activeViewImage,        activeViewCylinder,      activeViewRockInfo,
        activeViewTrack,        activeViewVideo,        activeViewGrCurve,       activeViewDensity,
        activeViewGap,          activeViewGapAna,       actionViewVZoomAdd,      actionViewVZoomSub,
        actionViewSectionLen,   actionViewJump,         activeToolHLine,         activeToolGap,
        activeToolRockCZ,       activeToolFittingCZ,    activeToolRect,          activeToolPolygon,
        activeToolGrMark,       activeToolOldRockExcel, activeToolCurrRockExcel, activeToolOldRockDb,
        activeToolNewRockDb,    activeToolAngleRepair,
    };
    // The tool bar buttons need no loop of their own: each has its action as default action and
    // follows its enabled state.
    for (QAction *action : documentActions)
        action->setEnabled(enabled);

    // Save waits for a change; Excel and the custom fracture import wait for their view types.
    actionFileSave->setEnabled(false);
    // Works in one direction only: with a document open, the state of the Excel export is left as
    // it was. Save and the custom fracture import, by contrast, are disabled on every call,
    // whichever argument is given, so a caller that wants them enabled must do so after this call.
    if (noDocument)
        actionFileExportToExcel->setEnabled(false);
    activeToolCustomRock->setEnabled(false);
}

// Shows or hides the two logging curve functions according to m_blGrDataExist. Each function has
// two actions to switch: the menu's own, and the entry that createToolBar got back for the button,
// because hiding the menu action does not remove the button. The flag must be up to date before
// the call.
void MainWindow::showGrActionsForData()
{
    // A hidden action also counts as disabled (no menu, button or shortcut reaches it) and keeps the enabled
    // state it is given meanwhile for when it is shown again.
    for (QAction *action : {pGrCurveToolAction, pGrMarkToolAction, activeViewGrCurve, activeToolGrMark})
        if (action)
            action->setVisible(m_blGrDataExist);
}

// The limit is 1650 passed through the screen scaling, and it is inclusive. Where scaling leaves
// it at 1650, a window 1920 wide gets text under its icons, one of exactly 1650 does as well, and
// one of 1366 gets icons only.
Qt::ToolButtonStyle MainWindow::toolButtonStyleForWidth(int width)
{
    return width >= MiscUtils::getScaledSize(1650, false) ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
}

// Needs the actions from createMenus and the size from setWindowGeometry, so it comes after both.
// The buttons hold no state of their own; they mirror the menu actions.
void MainWindow::createToolBar()
{
    pToolBar = new QToolBar(this);
    pToolBar->setObjectName(QStringLiteral("pToolBar"));
    pToolBar->setWindowTitle(tr("工具栏"));
    const int iconSize = MiscUtils::getScaledSize(32, false);
    pToolBar->setIconSize(QSize(iconSize, iconSize));
    addToolBar(Qt::TopToolBarArea, pToolBar);

    // Decided once from the width the window was given; a later resize keeps it.
    const Qt::ToolButtonStyle buttonStyle = toolButtonStyleForWidth(width());

    // Returns the tool bar's entry for the button, which is a different action from the one passed
    // in. Callers that show or hide the button later must keep that entry.
    auto addButton = [this, buttonStyle](QAction *action, bool visible = true) {
        auto *button = new QToolButton(pToolBar);
        // Gives "toolButton_actionFileNew" for actionFileNew, so the names are as distinct as
        // those of the actions.
        button->setObjectName(QStringLiteral("toolButton_") + action->objectName());
        button->setToolButtonStyle(buttonStyle);
        // From here on the button takes text, icon, tool tip, checked and enabled state from the
        // action, and a click triggers it. Visibility is not among them.
        button->setDefaultAction(action);
        QAction *entry = pToolBar->addWidget(button);
        // QToolBar controls the visibility of the widgets added to it through their entries, so
        // setVisible on the button itself would not do.
        entry->setVisible(visible);
        return entry;
    };

    addButton(actionFileNew);
    addButton(actionFileOpen);
    addButton(actionFileAdd);
    addButton(actionFileSub);
    // Template export and import stay reachable through the file menu; only their buttons are
    // hidden.
    addButton(activeFileRockDescDn, false);
    addButton(activeFileRockDescUp, false);
    addButton(actionFileSave);
    addButton(actionFilePrintSetup);
    addButton(actionFilePrintPreview);
    addButton(actionFilePrint);
    addButton(actionFileExportToImage);
    addButton(actionFileExportToWord);
    addButton(actionFileExportToExcel, false);
    pToolBar->addSeparator();
    addButton(activeViewImage);
    addButton(activeViewCylinder);
    addButton(activeViewRockInfo);
    addButton(activeViewTrack);
    addButton(activeViewVideo);
    // Kept so that showGrActionsForData can hide the button together with the menu entry; the same
    // goes for pGrMarkToolAction below.
    pGrCurveToolAction = addButton(activeViewGrCurve);
    addButton(activeViewDensity);
    addButton(activeViewGap);
    addButton(activeViewGapAna);
    addButton(actionViewVZoomAdd, false);
    addButton(actionViewVZoomSub, false);
    addButton(actionViewSectionLen);
    addButton(actionViewJump);
    pToolBar->addSeparator();
    addButton(activeToolHLine);
    addButton(activeToolGap);
    addButton(activeToolRockCZ);
    addButton(activeToolFittingCZ);
    addButton(activeToolRect);
    addButton(activeToolPolygon);
    pGrMarkToolAction = addButton(activeToolGrMark);
    addButton(activeToolImageEdit, false);
}

// Builds the bar with three permanent fields for the database, the wave and the file widget.
// Permanent widgets sit at the right and are not covered by temporary messages, so the status tips
// of the menu actions can appear without hiding them.
void MainWindow::createStatusBar()
{
    pStatusBar = new QStatusBar(this);
    // The style sheet below selects the bar by this name; if one is changed without the other, the
    // border disappears without an error.
    pStatusBar->setObjectName(QStringLiteral("statusBar"));
    pStatusBar->setMaximumHeight(MiscUtils::getScaledSize(30, false));
    pStatusBar->setSizeGripEnabled(false);
    pStatusBar->setStyleSheet(QStringLiteral("QStatusBar#statusBar{border: 1px solid #CDCDCD;\n"
                                             "border-radius: 0px;\n"
                                             "margin-left:   0px;\n"
                                             "margin-top:    0px;\n"
                                             "margin-right:  0px;\n"
                                             "margin-bottom: 0px;};"));

    // The font size is written in pixels for the unscaled screen, so the text is passed with the
    // screen scale through scaleStyleSheet before use.
    const QString fieldStyle = MiscUtils::scaleStyleSheet(
        QStringLiteral("color: rgb(0, 0, 255);\nfont: 16px Microsoft YaHei;"), float(MiscUtils::getScreenScale()));

    pStatusDbWidget = new StatusWidget(this);
    pStatusDbWidget->setObjectName(QStringLiteral("pStatusDbWidget"));
    pStatusWaveWidget = new StatusWidget(this);
    pStatusWaveWidget->setObjectName(QStringLiteral("pStatusWaveWidget"));
    pStatusFileWidget = new StatusWidget(this);
    pStatusFileWidget->setObjectName(QStringLiteral("pStatusFileWidget"));
    for (StatusWidget *field : {pStatusDbWidget, pStatusWaveWidget, pStatusFileWidget}) {
        // This width is not scaled: the three fields together ask for at least 3 x 400 = 1200
        // pixels.
        field->setMinimumWidth(400);
        field->setStyleSheet(fieldStyle);
        pStatusBar->addPermanentWidget(field, 0);
    }
    // The main window takes ownership of the bar and deletes any status bar it had before.
    setStatusBar(pStatusBar);
}

// Decides what Esc means. If a marking is given up, the shortcut event is swallowed and the
// program stays open; otherwise the flag is set and the event goes on to trigger the exit action.
// Events of other objects, and other events of the exit action, pass through unchanged.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The shortcut reaches the action as a shortcut event; the menu entry triggers it directly.
    if (watched == actionFileExit && event->type() == QEvent::Shortcut) {
        // A pick under way is given up; else a finished measurement waiting to be stored is, when the user says so.
        // Either way the Esc was about the marking, not the exit.
        auto *panel = findChild<RockCZInfoWidget *>();
        // The order of the tests counts. cancelPick comes first, and the panel is asked only when
        // there was no pick to cancel, so one Esc never does both. With another data face type, or
        // without the data widget, Esc goes straight on to the exit.
        if (m_dataFaceType == 1 && pShowDataWidget &&
            (pShowDataWidget->cancelPick() || (panel && panel->offerToDropMeasurement()))) {
            // The same six tools that onMapPolygonFinished clears. setChecked emits toggled but
            // not triggered, so slots tied to triggered do not run.
            for (QAction *tool : {activeToolHLine, activeToolGap, activeToolRockCZ, activeToolFittingCZ, activeToolRect,
                                  activeToolPolygon})
                tool->setChecked(false);
            // Returning true stops the event here, so the exit action never emits triggered.
            return true;
        }
        // Set before the event is passed on, because the action's triggered handlers run during
        // that delivery and would otherwise find the old value. An exit chosen from the menu does
        // not come through here and leaves the flag alone.
        m_blExitByEscKey = true;
    }
    return QMainWindow::eventFilter(watched, event);
}
