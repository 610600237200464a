#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>
#include <new>

#include "app/progressdialog.h"
#include "app/showaboutdialog.h"
#include "app/statuswidget.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "filetools/fileprocess.h"
#include "mainwindow/dbinfoeditdlg.h"
#include "mainwindow/excelimportrunner.h"
#include "mainwindow/headerfieldaccess.h"
#include "mainwindow/markimportrules.h"
#include "mainwindow/projectinfoedit.h"
#include "print/exceloperation.h"
#include "mainwindow/holediametersetupdlg.h"
#include "mainwindow/imagefileinfowidget.h"
#include "mainwindow/sectionsetupdlg.h"
#include "mainwindow/seekdepthsetupdlg.h"
#include "mainwindow/showdatanativewidget.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "rockdesc/grrockdescselectdlg.h"
#include "rockdesc/rockanglerepairdlg.h"
#include "rockdesc/rockdesceditdlg.h"
#include "rockdesc/rockdescpreeditdlg.h"
#include "rockdesc/rockdescsetupdlg.h"
#include "stitching/showsplitwidget.h"
#include "trajectory/trackparamssetupdlg.h"

namespace
{

const char *const kIconFolder = ":/images/Resources/png/";

// The theme icon when the desktop theme has one, else our own image.
QIcon themedIcon(const char *themeName, const char *fileName)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), QIcon(QString::fromLatin1(kIconFolder) + fileName));
}

// Start depth of the file in m, kept in the extension block at +2656 (a 64-bit real).
double extStartDepth(const FileHeader &header)
{
    double value = 0.0;
    std::memcpy(&value, reinterpret_cast<const char *>(&header.headerExt) + 2656, sizeof value);
    return value;
}

// Values typed into dialogs count as unchanged when 1 + new and 1 + old are equal in the fuzzy sense.
bool sameDepth(float a, float b)
{
    return qFuzzyCompare(1.0 + double(a), 1.0 + double(b));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction and destruction

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    m_nZoomMax = 2;
    m_nZoomMin = -2;
    init();
}

MainWindow::~MainWindow()
{
    // The database service goes first so that the project is closed before any view that shows it.
    auto drop = [](auto *&p) {
        delete p;
        p = nullptr;
    };
    drop(pDataBaseOperation);
    drop(pShowDataWidget);
    drop(pShowDataNativeWidget);
    drop(pShowSplitWidget);
    drop(pImageFileInfoWidget);
    drop(pRockDescSetupDlg);
    drop(pHoleDiameterSetupDlg);
    drop(pTrackParamsSetupDlg);
    drop(pShowAboutDialog);
    drop(pSectionSetupDlg);
    drop(pSeekDepthSetupDlg);
    drop(pDbInfoEditDlg);
    drop(pProgressDialog);
    drop(pPrinterOperation);
    drop(pFileProcess);
    drop(pGrRockDescSelectDlg);
    drop(pRockDescEditDlg);
    drop(pRockAngleRepairDlg);
    drop(pRockDescPreEditDlg);
}

void MainWindow::init()
{
    createObjects();
    setupUi();
    connectSignals();
}

void MainWindow::createObjects()
{
    // A failed allocation leaves its pointer null; every user of these pointers checks for it.
    pDataBaseOperation = new (std::nothrow) DataBaseOperation();
    pShowDataWidget = new (std::nothrow) ShowDataWidget(this);
    pShowDataNativeWidget = new (std::nothrow) ShowDataNativeWidget(this);
    pShowSplitWidget = new (std::nothrow) ShowSplitWidget(this);
    pShowAboutDialog = new (std::nothrow) ShowAboutDialog(this);
    pProgressDialog = new (std::nothrow) ProgressDialog(this);
    pPrinterOperation = new (std::nothrow) PrinterOperation();
    pImageFileInfoWidget = new (std::nothrow) ImageFileInfoWidget(this);
    pRockDescSetupDlg = new (std::nothrow) RockDescSetupDlg(this);
    pHoleDiameterSetupDlg = new (std::nothrow) HoleDiameterSetupDlg(this);
    pTrackParamsSetupDlg = new (std::nothrow) TrackParamsSetupDlg(this);
    pFileProcess = new (std::nothrow) FileProcess(this);
    pGrRockDescSelectDlg = new (std::nothrow) GrRockDescSelectDlg(this);
    pRockDescEditDlg = new (std::nothrow) RockDescEditDlg(this);
    pRockAngleRepairDlg = new (std::nothrow) RockAngleRepairDlg(this);
    pRockDescPreEditDlg = new (std::nothrow) RockDescPreEditDlg(this);
    pSectionSetupDlg = new (std::nothrow) SectionSetupDlg(this);
    pSeekDepthSetupDlg = new (std::nothrow) SeekDepthSetupDlg(this);
    pDbInfoEditDlg = new (std::nothrow) DbInfoEditDlg(this);

    m_pFileHeader = QSharedPointer<FileHeader>(new FileHeader);
    m_nZoomLevel = 0;
    m_dataFaceType = 0;
    m_blFileOpened = false;
    m_blGrDataExist = false;
    m_strListArguments = QCoreApplication::arguments();
    std::memset(m_pFileHeader.data(), 0, sizeof(FileHeader));
}

void MainWindow::setupUi()
{
    setupWindowTitle();
    createMenus();
    createToolBar();
    createStatusBar();
    createCentralWidget();
    updateDataFaceType(0);
    setCurrentPage(1);
}

void MainWindow::createCentralWidget()
{
    pCentralWidget = new QWidget(this);
    pVBoxLayout = new QVBoxLayout(pCentralWidget);
    pStackedWidget = new QStackedWidget(pCentralWidget);
    pEmptyWidget = new QWidget(this);
    pCentralWidget->setObjectName(QStringLiteral("pCentralWidget"));
    pStackedWidget->setObjectName(QStringLiteral("pStackedWidget"));
    pEmptyWidget->setObjectName(QStringLiteral("pEmptyWidget"));

    pVBoxLayout->setSpacing(2);
    pVBoxLayout->setContentsMargins(0, 0, 0, 0);

    // Page indexes are fixed (0 empty, 1 view container, 2 trial cylinder, 3 stitching), so a page whose
    // object could not be created keeps its place with an empty widget.
    QWidget *pages[] = {pEmptyWidget, pShowDataWidget, pShowDataNativeWidget, pShowSplitWidget};
    for (QWidget *page : pages)
        pStackedWidget->addWidget(page ? page : new QWidget(pStackedWidget));

    pVBoxLayout->addWidget(pStackedWidget, 0);
    setCentralWidget(pCentralWidget);
}

void MainWindow::setCurrentPage(int index)
{
    if (pStackedWidget->currentIndex() != index)
        pStackedWidget->setCurrentIndex(index);
}

void MainWindow::connectSignals()
{
    QMetaObject::connectSlotsByName(this);

    struct Link {
        QObject *sender;
        const char *signal;
        const char *slot;
    };
    QObject *view = pShowDataWidget;
    QObject *print = pPrinterOperation;
    const Link first[] = {
        {view, SIGNAL(selectedFile(int)), SLOT(onSelectedFile(int))},
        {view, SIGNAL(startDepthDiffChanged(float)), SLOT(onStartDepthDiffChanged(float))},
        {view, SIGNAL(addRockDescToDatabase(RockDescInfo)), SLOT(onAddRockDescToDatabase(RockDescInfo))},
        {view, SIGNAL(delRockDescToDatabase(int)), SLOT(onDelRockDescToDatabase(int))},
        {view, SIGNAL(rockDescJump(int)), SLOT(onRockDescJump(int))},
        {view, SIGNAL(exportRockDescToExcel()), SLOT(onExportRockDescToExcel())},
        {view, SIGNAL(mapPolygonFinished(QString, RockDescInfo)), SLOT(onMapPolygonFinished(QString, RockDescInfo))},
        {view, SIGNAL(rockDescEditTrigged(int)), SLOT(onRockDescEditTrigged(int))},
        {view, SIGNAL(delRockDescFromIdx(int)), SLOT(onDelRockDescToDatabase(int))},
        {print, SIGNAL(projectInfoCilcked()), SLOT(on_actionInfoProject_triggered())},
        {print, SIGNAL(printCtrlParamsChanged()), SLOT(onFileHeaderParamsChanged())},
        {view, SIGNAL(menuFileAddTriggered()), SLOT(on_actionFileAdd_triggered())},
        {view, SIGNAL(menuFileDelTriggered()), SLOT(on_actionFileSub_triggered())},
        {view, SIGNAL(menuFileDirOpenTriggered()), SLOT(on_actionFileDirOpen_triggered())},
        {view, SIGNAL(menuInfoProjectTriggered()), SLOT(on_actionInfoProject_triggered())},
        {view, SIGNAL(menuInfoRockDescTriggered()), SLOT(on_actionInfoRockDesc_triggered())},
        {view, SIGNAL(menuInfoDiameterTriggered()), SLOT(on_actionInfoDiameter_triggered())},
        {view, SIGNAL(menuViewRockInfoTriggered()), SLOT(on_activeViewRockInfo_triggered())},
        {view, SIGNAL(menuViewVZoomAddTriggered()), SLOT(on_actionViewVZoomAdd_triggered())},
        {view, SIGNAL(menuViewVZoomSubTriggered()), SLOT(on_actionViewVZoomSub_triggered())},
        {view, SIGNAL(menuViewSectionTriggered()), SLOT(on_actionViewSectionLen_triggered())},
        {view, SIGNAL(menuViewJumpTriggered()), SLOT(on_actionViewJump_triggered())},
    };
    const Link second[] = {
        {view, SIGNAL(grImgStartDepthChanged(float)), SLOT(onGrImgStartDepthChanged(float))},
        {view, SIGNAL(grMapPolygonFinished(GrRockDescInfo)), SLOT(onGrMapPolygonFinished(GrRockDescInfo))},
        {view, SIGNAL(grMapPolygonCancel()), SLOT(onGrMapPolygonCancel())},
        {view, SIGNAL(grRockDescSelectedChanged(int)), SLOT(onGrRockDescSelectedChanged(int))},
        {view, SIGNAL(grDelRockDescFromIdx(int)), SLOT(onGrDelRockDescFromIdx(int))},
        {view, SIGNAL(grWaveScaleChanged()), SLOT(onGrWaveScaleChanged())},
        {view, SIGNAL(grWaveSmooth()), SLOT(onGrWaveSmooth())},
        {view, SIGNAL(grMenuViewSectionTriggered()), SLOT(onGrMenuViewSectionTriggered())},
        {view, SIGNAL(grExportToTxt()), SLOT(onGrExportToTxt())},
        {view, SIGNAL(grStartDepthDiffChanged(float)), SLOT(onGrStartDepthDiffChanged(float))},
        {view, SIGNAL(exportPolarRoseImage()), SLOT(onExportPolarRoseImage())},
        {print, SIGNAL(customRockExportOk()), SLOT(onCustomRockExportOk())},
        {view, SIGNAL(imageColorBoostChanged()), SLOT(onImageColorBoostChanged())},
        {print, SIGNAL(imageExport3DCylinder()), SLOT(onImageExport3DCylinder())},
    };

    auto link = [this](const Link &l) {
        if (l.sender)
            connect(l.sender, l.signal, this, l.slot, Qt::AutoConnection);
    };
    for (const Link &l : first)
        link(l);
    qRegisterMetaType<GrRockDescInfo>("GrRockDescInfo");
    for (const Link &l : second)
        link(l);
}

// ---------------------------------------------------------------------------------------------------------------
// Window title, menus, tool bar and status bar

void MainWindow::setupWindowTitle()
{
    setWindowTitle(tr("澜汐仪科孔壁影像仪软件分析系统"));
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ImagerAnalysisMainDlg"));
    setWindowGeometry();
}

void MainWindow::setWindowGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    setGeometry(0, titleBar, available.width(), available.height() - titleBar);
}

void MainWindow::createMenus()
{
    createFileMenu();
    createInfoMenu();
    createViewMenu();
    createToolMenu();
    createHelpMenu();
    setActionsEnabled(true);
}

namespace
{

// Where an action's tip goes.
enum TipMode { TipBoth, TipStatusOnly, TipNone };

QAction *makeAction(QObject *owner, const char *objectName, const QString &text, const QString &tip,
                    TipMode tipMode = TipBoth)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(objectName));
    if (tipMode == TipBoth)
        action->setToolTip(tip);
    if (tipMode != TipNone)
        action->setStatusTip(tip);
    return action;
}

} // namespace

void MainWindow::createFileMenu()
{
    menuFile = new QMenu(tr("文件(&F)"), this);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuBar()->addMenu(menuFile);

    auto add = [this](const char *name, const QString &text, const QString &tip, const char *file, const char *theme) {
        QAction *action = makeAction(this, name, text, tip);
        action->setIcon(themedIcon(theme, file));
        action->setIconVisibleInMenu(false);
        menuFile->addAction(action);
        return action;
    };

    actionFileNew = add("actionFileNew", tr("新建数据库"), tr("新建数据库"), "new_ali.png", "file-new");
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
    actionFileExit = makeAction(this, "actionFileExit", tr("退出软件"), tr("退出软件"));
    actionFileExit->setShortcut(QKeySequence(Qt::Key_Escape));
    menuFile->addAction(actionFileExit);
}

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
    actionViewVZoomAdd->setShortcut(QKeySequence(QStringLiteral("S"), QKeySequence::NativeText));
    actionViewVZoomAdd->setVisible(false);
    actionViewVZoomSub = add("actionViewVZoomSub", tr("图像纵向压缩"), tr("图像纵向压缩"), "image_vstretch_sub.png",
                             "view-vzoom_sub", false);
    actionViewVZoomSub->setShortcut(QKeySequence(QStringLiteral("D"), QKeySequence::NativeText));
    actionViewVZoomSub->setVisible(false);
    menuView->addSeparator();
    actionViewSectionLen =
        add("actionViewSectionLen", tr("设置段长"), tr("设置段长"), "section_len_ali.png", "view-section", false);
    actionViewSectionLen->setShortcut(QKeySequence(QStringLiteral("F"), QKeySequence::NativeText));
    actionViewJump = add("actionViewJump", tr("定位"), tr("深度定位"), "Jump_ali.png", "view-jump", false);
    actionViewJump->setShortcut(QKeySequence(QStringLiteral("G"), QKeySequence::NativeText));
}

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
    activeToolGap = addTool("activeToolGap", tr("缝宽"), tr("测量缝宽"), "measure_gap_ali.png", "tool-gap");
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
    activeToolConvert->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_C));
    activeToolMerge = addCommand("activeToolMerge", tr("文件合并"), TipNone);
    activeToolMerge->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_M));
    activeToolSplit = addCommand("activeToolSplit", tr("文件切割"), TipNone);
    activeToolSplit->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S));
    activeToolRepair = addCommand("activeToolRepair", tr("文件修复"), TipNone);
    activeToolRepair->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_R));
}

void MainWindow::createHelpMenu()
{
    menuHelp = new QMenu(tr("帮助(&H)"), this);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    menuBar()->addMenu(menuHelp);

    actionAbout = makeAction(this, "actionAbout", tr("关于"), tr("显示软件相关信息"), TipStatusOnly);
    actionAbout->setIcon(themedIcon("info-actionAbout", "info_ali.png"));
    actionDocument = makeAction(this, "actionDocument", tr("帮助"), tr("帮助"), TipStatusOnly);
    actionDocument->setIcon(themedIcon("help-actionDocument", "help_ali.png"));
    menuHelp->addActions({actionAbout, actionDocument});
}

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
    for (QAction *action : documentActions)
        action->setEnabled(enabled);

    // Save waits for a change; Excel and the custom fracture import wait for their view types.
    actionFileSave->setEnabled(false);
    if (noDocument)
        actionFileExportToExcel->setEnabled(false);
    activeToolCustomRock->setEnabled(false);
}

Qt::ToolButtonStyle MainWindow::toolButtonStyleForWidth(int width)
{
    return width >= MiscUtils::getScaledSize(1650, false) ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
}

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

    auto addButton = [this, buttonStyle](QAction *action, bool visible = true) {
        auto *button = new QToolButton(pToolBar);
        button->setObjectName(QStringLiteral("toolButton_") + action->objectName());
        button->setToolButtonStyle(buttonStyle);
        button->setDefaultAction(action);
        QAction *entry = pToolBar->addWidget(button);
        entry->setVisible(visible);
        return entry;
    };

    addButton(actionFileNew);
    addButton(actionFileOpen);
    addButton(actionFileAdd);
    addButton(actionFileSub);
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

void MainWindow::createStatusBar()
{
    pStatusBar = new QStatusBar(this);
    pStatusBar->setObjectName(QStringLiteral("statusBar"));
    pStatusBar->setMaximumHeight(MiscUtils::getScaledSize(30, false));
    pStatusBar->setSizeGripEnabled(false);
    pStatusBar->setStyleSheet(QStringLiteral("QStatusBar#statusBar{border: 1px solid #CDCDCD;\n"
                                             "border-radius: 0px;\n"
                                             "margin-left:   0px;\n"
                                             "margin-top:    0px;\n"
                                             "margin-right:  0px;\n"
                                             "margin-bottom: 0px;};"));

    const QString fieldStyle = MiscUtils::scaleStyleSheet(
        QStringLiteral("color: rgb(0, 0, 255);\nfont: 16px Microsoft YaHei;"), float(MiscUtils::getScreenScale()));

    pStatusDbWidget = new StatusWidget(this);
    pStatusDbWidget->setObjectName(QStringLiteral("pStatusDbWidget"));
    pStatusWaveWidget = new StatusWidget(this);
    pStatusWaveWidget->setObjectName(QStringLiteral("pStatusWaveWidget"));
    pStatusFileWidget = new StatusWidget(this);
    pStatusFileWidget->setObjectName(QStringLiteral("pStatusFileWidget"));
    for (StatusWidget *field : {pStatusDbWidget, pStatusWaveWidget, pStatusFileWidget}) {
        field->setMinimumWidth(400);
        field->setStyleSheet(fieldStyle);
        pStatusBar->addPermanentWidget(field, 0);
    }
    setStatusBar(pStatusBar);
}

// ---------------------------------------------------------------------------------------------------------------
// Start-up with a project on the command line

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show: restoring a minimized window must not open the project again.
    if (!m_blFirstShow)
        return;
    m_blFirstShow = false;
    if (m_strListArguments.size() == 2)
        openStartupFile(m_strListArguments.at(1));
}

QString MainWindow::startupDatabaseFor(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    const QString suffix = info.suffix();
    if (suffix == QLatin1String("db"))
        return path;
    if (suffix != QLatin1String("qsi"))
        return QString();
    // Name order: what the file system lists first on the system the projects come from, and the
    // same on every run here.
    const QDir folder = info.absoluteDir();
    const QStringList projects =
        folder.entryList(QStringList{QStringLiteral("*.db")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    if (projects.isEmpty())
        return QString();
    return folder.absolutePath() + QLatin1Char('/') + projects.first();
}

bool MainWindow::openStartupFile(const QString &path)
{
    const QString project = startupDatabaseFor(path);
    if (project.isEmpty())
        return false;
    SystemConfig::setLastDbOpenFilePath(QFileInfo(project).absolutePath());
    const bool opened = openDatabase(project);
    if (opened) {
        actionFileAdd->setEnabled(true);
        actionFileSub->setEnabled(true);
        activeFileRockDescDn->setEnabled(true);
        activeFileRockDescUp->setEnabled(true);
    }
    onShowStatusDBInfoMessage(tr("当前数据库: ") + project);
    setCurrentPage(1);
    return opened;
}

// ---------------------------------------------------------------------------------------------------------------
// Project database

bool MainWindow::openDatabase(const QString &path)
{
    if (!pDataBaseOperation || !pDataBaseOperation->openDataBase(path)) {
        QMessageBox::warning(this, tr("警告"), tr("打开数据库失败!"), QMessageBox::Ok);
        return false;
    }
    m_strDataBasePath = path;
    const bool existed = pDataBaseOperation->isDataTableExist(0);
    pDataBaseOperation->setCurrentHoleFile(path);
    pDataBaseOperation->openDataTable(0, true);
    pDataBaseOperation->openDataTable(1, true);
    if (existed)
        qDebug("开始提取并显示表内容!");
    updateFileTable();
    updateRockTemplateList();
    if (!existed) {
        QMessageBox box(QMessageBox::Warning, tr("提示"), tr("数据库新建成功，\n是否现在开始添加钻孔数据？"),
                        QMessageBox::NoButton, this);
        QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        box.addButton(tr("否"), QMessageBox::NoRole);
        box.exec();
        if (box.clickedButton() == yes)
            on_actionFileAdd_triggered();
    }
    return true;
}

void MainWindow::updateFileTable()
{
    if (!pDataBaseOperation || !pShowDataWidget)
        return;
    QStringList holeNames, filePaths;
    QVector<double> diameters, depths, fileSizes;
    QVector<int> pixelDepths, dateTimes;
    pDataBaseOperation->getDrillHoleInfoList(holeNames, diameters, depths, filePaths, fileSizes, pixelDepths,
                                             dateTimes);
    pShowDataWidget->setFileList(holeNames, diameters, depths, filePaths, fileSizes, pixelDepths, dateTimes);
}

void MainWindow::updateRockTemplateList()
{
    if (!pDataBaseOperation)
        return;
    m_rockDescTempList.clear();
    pDataBaseOperation->getRockDescTempList(m_rockDescTempList);
    if (m_rockDescTempList.isEmpty()) {
        // The views keep the templates they had.
        qDebug("岩性模板列表为空!");
        return;
    }
    qDebug("岩性模板列表个数为 ... %d", int(m_rockDescTempList.size()));
    if (pShowDataWidget)
        pShowDataWidget->setRockDescTempList(m_rockDescTempList);
    if (pPrinterOperation)
        pPrinterOperation->setRockDescTempList(m_rockDescTempList);
}

void MainWindow::on_actionFileNew_triggered()
{
    // Not available yet: creating a project database.
}

void MainWindow::on_actionFileOpen_triggered()
{
    // Not available yet: opening a project database.
}

// ---------------------------------------------------------------------------------------------------------------
// Exit and close

void MainWindow::on_actionFileExit_triggered()
{
    if (systemShutdown())
        close();
}

bool MainWindow::confirmProgramExit()
{
    QMessageBox box(QMessageBox::Warning, tr("提示"), tr("您可能误碰到ESC按键，确认退出程序么？"),
                    QMessageBox::NoButton, this);
    QAbstractButton *no = box.addButton(tr("否"), QMessageBox::NoRole);
    QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A close the program issued itself (the exit command, Esc) may be a slip of the finger.
    if (!event->spontaneous() && !confirmProgramExit()) {
        event->ignore();
        return;
    }
    // The save question comes before anything is released, so that a cancel leaves the project and
    // the playback window as they were.
    if (!systemShutdown()) {
        event->ignore();
        return;
    }
    releaseForClose();
    event->accept();
}

void MainWindow::releaseForClose()
{
    if (pDataBaseOperation)
        pDataBaseOperation->releaseTableModels();
    if (pShowDataWidget)
        pShowDataWidget->closePlaybackWidget();
}

bool MainWindow::systemShutdown()
{
    if (m_strDataFilePath.isEmpty())
        return true;
    const QString qsxPath = qsxFilePath();
    qDebug("systemShutdown: m_pFileHeader->blChanged ... %d", int(m_pFileHeader->blChanged));
    if (!m_pFileHeader->blChanged)
        return true;

    QMessageBox box(this);
    box.setWindowFlags((box.windowFlags() | Qt::Dialog) & ~Qt::WindowContextHelpButtonHint);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("提示"));
    box.setText(tr("保存更改到") + tr("\"") + qsxPath + tr("\""));
    QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    box.addButton(tr("否"), QMessageBox::NoRole);
    QAbstractButton *cancel = box.addButton(tr("取消"), QMessageBox::RejectRole);
    box.exec();

    if (box.clickedButton() == yes) {
        qDebug("systemShutdown: 保存文件并关闭系统!");
        // A failed write keeps the window open with the change still marked, so the user can retry
        // or discard instead of losing the settings.
        if (!saveQsxFile()) {
            qDebug("systemShutdown: 保存文件失败，取消关闭系统");
            return false;
        }
        m_pFileHeader->blChanged = 0;
        actionFileSave->setEnabled(false);
        return true;
    }
    if (box.clickedButton() == cancel) {
        qDebug("取消关闭系统");
        return false;
    }
    qDebug("不保存文件直接关闭系统!");
    return true;
}

QString MainWindow::qsxFilePath() const
{
    if (m_strDataFilePath.isEmpty())
        return QString();
    const QFileInfo info(m_strDataFilePath);
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + QStringLiteral(".qsx");
}

bool MainWindow::saveQsxFile()
{
    const QString path = qsxFilePath();
    // The writer never creates the companion file: it is made when its data file is first opened.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        QMessageBox::information(this, tr("提示"), tr("保存文件失败，文件名不存在!"), QMessageBox::Ok);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        QMessageBox::information(this, tr("提示"), tr("保存文件失败，打开文件失败!"), QMessageBox::Ok);
        qDebug("保存文件失败，打开文件失败 ... %s\r\n", qUtf8Printable(path));
        return false;
    }
    const FileHeader &header = *m_pFileHeader;
    if (file.write(reinterpret_cast<const char *>(&header.lynxHeader), sizeof header.lynxHeader) !=
        qint64(sizeof header.lynxHeader)) {
        QMessageBox::information(this, tr("提示"), tr("保存文件失败，写入文件头 1 失败!"), QMessageBox::Ok);
        return false;
    }
    if (file.write(reinterpret_cast<const char *>(&header.headerExt), sizeof header.headerExt) !=
        qint64(sizeof header.headerExt)) {
        QMessageBox::information(this, tr("提示"), tr("保存文件失败，写入文件头 2 失败!"), QMessageBox::Ok);
        return false;
    }
    if (!file.flush()) {
        QMessageBox::information(this, tr("提示"), tr("保存文件失败，写入文件头 2 失败!"), QMessageBox::Ok);
        return false;
    }
    file.close();
    return true;
}

void MainWindow::setSaveEnabled(bool enabled)
{
    actionFileSave->setEnabled(enabled);
}

bool MainWindow::isFileHeaderChanged() const
{
    return m_pFileHeader->blChanged != 0;
}

// ---------------------------------------------------------------------------------------------------------------
// View types and measuring tools

void MainWindow::updateDataFaceType(short type)
{
    qDebug("updateDataFaceType: dataFaceType, faceIndex ... %d, %d", int(m_dataFaceType), int(type));
    if (type == m_dataFaceType)
        return;
    if ((m_dataFaceType == 1 || m_dataFaceType == 7) && pShowDataWidget)
        pShowDataWidget->closePlaybackWidget();
    if (pShowDataWidget)
        pShowDataWidget->setDataFaceType(type);
    m_dataFaceType = type;

    for (QAction *action : {actionFileExportToExcel, actionFileExportToWord, actionFilePrintSetup,
                            actionFilePrintPreview, actionFilePrint})
        action->setEnabled(false);
    QAction *const views[] = {activeViewImage, activeViewCylinder, activeViewRockInfo,
                              activeViewTrack, activeViewVideo,    activeViewDensity,
                              activeViewGap,   activeViewGapAna,   activeViewGrCurve};
    QAction *const marking[] = {activeToolHLine, activeToolGap,     activeToolRockCZ, activeToolFittingCZ,
                                activeToolRect,  activeToolPolygon, activeToolGrMark};
    for (QAction *action : views)
        action->setChecked(false);
    for (QAction *action : marking)
        action->setChecked(false);
    if (type < 0 || type > 7)
        return;

    auto enable = [](std::initializer_list<QAction *> actions, bool on) {
        for (QAction *action : actions)
            action->setEnabled(on);
    };
    const bool image = type == 1;
    const bool gamma = type == 7;
    const bool fractures = type == 5 || type == 6;

    enable({actionFilePrintSetup, actionFilePrintPreview, actionFilePrint, actionFileExportToWord}, image || gamma);
    actionFileExportToExcel->setEnabled(type == 2);
    if (type == 0) {
        enable({actionFileExportToImage, actionFileSave, actionInfoProject, actionInfoRockDesc, actionInfoDiameter,
                actionTrackInfoSetup, activeViewImage, activeViewTrack, activeViewVideo, activeViewDensity,
                activeViewGap, activeViewGapAna, activeViewGrCurve},
               false);
    }
    activeViewCylinder->setEnabled(image || gamma);
    activeViewRockInfo->setEnabled(image);
    enable({actionViewVZoomAdd, actionViewVZoomSub}, image);
    actionViewSectionLen->setEnabled(image || gamma);
    actionViewJump->setEnabled(image);
    enable({activeToolHLine, activeToolGap, activeToolRockCZ, activeToolFittingCZ, activeToolRect, activeToolPolygon},
           image);
    activeToolCustomRock->setEnabled(fractures);
    enable({activeToolOldRockExcel, activeToolCurrRockExcel, activeToolOldRockDb, activeToolNewRockDb,
            activeToolAngleRepair},
           image || fractures);
    activeToolGrMark->setEnabled(gamma);

    switch (type) {
    case 1:
        activeViewImage->setChecked(true);
        activeViewCylinder->setChecked(true);
        break;
    case 2:
        activeViewTrack->setChecked(true);
        break;
    case 3:
        activeViewVideo->setChecked(true);
        break;
    case 4:
        activeViewDensity->setChecked(true);
        break;
    case 5:
        activeViewGap->setChecked(true);
        break;
    case 6:
        activeViewGapAna->setChecked(true);
        break;
    case 7:
        activeViewGrCurve->setChecked(true);
        activeViewCylinder->setChecked(true);
        break;
    default:
        break;
    }
}

void MainWindow::setMeasureTool(int tool)
{
    QAction *const tools[] = {activeToolGap,     activeToolRockCZ, activeToolRect,
                              activeToolPolygon, activeToolHLine,  activeToolFittingCZ};
    if (tool >= 1 && tool <= 6) {
        for (int i = 0; i < 6; ++i) {
            if (i != tool - 1)
                tools[i]->setChecked(false);
        }
    }
    if (pShowDataWidget)
        pShowDataWidget->setToolType(tool);
}

void MainWindow::showViewType(short type, QAction *action)
{
    // A click on the current view's action unticks it and changes nothing else; tick it again.
    updateDataFaceType(type);
    if (m_dataFaceType == type)
        action->setChecked(true);
}

void MainWindow::on_activeViewImage_triggered()
{
    // Not available yet: showing the unrolled image page.
}

void MainWindow::on_activeViewCylinder_triggered()
{
    if (m_dataFaceType != 1)
        return;
    if (pShowDataWidget)
        pShowDataWidget->cylinderFaceTriggered(activeViewCylinder->isChecked());
}

void MainWindow::on_activeViewRockInfo_triggered()
{
    if (m_dataFaceType != 1)
        return;
    if (pShowDataWidget)
        pShowDataWidget->setRockInfoVisible(activeViewRockInfo->isChecked());
}

void MainWindow::on_activeViewTrack_triggered()
{
    showViewType(2, activeViewTrack);
}

void MainWindow::on_activeViewVideo_triggered()
{
    showViewType(3, activeViewVideo);
}

void MainWindow::on_activeViewGrCurve_triggered()
{
    // Not available yet: showing the gamma curve page.
}

void MainWindow::on_activeViewDensity_triggered()
{
    showViewType(4, activeViewDensity);
}

void MainWindow::on_activeViewGap_triggered()
{
    qDebug("pPrinterOperation->isCustomRockMode() ... %d",
           int(pPrinterOperation && pPrinterOperation->isCustomRockMode()));
    if (pShowDataWidget && pShowDataWidget->isCustomRockMode()) {
        qDebug("如果之前是自定义数据模式，则在切换界面之前，恢复到正常模式。");
        onCustomRockExportOk();
    }
    showViewType(5, activeViewGap);
}

void MainWindow::on_activeViewGapAna_triggered()
{
    showViewType(6, activeViewGapAna);
}

void MainWindow::on_actionViewVZoomAdd_triggered()
{
    // Not available yet: vertical stretch of the image.
}

void MainWindow::on_actionViewVZoomSub_triggered()
{
    // Not available yet: vertical compression of the image.
}

void MainWindow::on_actionViewSectionLen_triggered()
{
    // Not available yet: the section-length command.
}

void MainWindow::on_actionViewJump_triggered()
{
    if (!pSeekDepthSetupDlg || pSeekDepthSetupDlg->isVisible())
        return;
    const FileHeader *header = m_pFileHeader.data();
    const double pulseStep = MiscUtils::getQsiFilePulseStep(header);
    const int lastCount = header->lynxHeader.total_pulses;
    const int beginCm = MiscUtils::getQsiFileBeginDepth(header);
    const float startDepth = float(extStartDepth(*header));
    const float endDepth = float(beginCm / 100.0 + lastCount * pulseStep / 1000.0);

    pSeekDepthSetupDlg->setParams(startDepth, endDepth, m_fImageStartDepth);
    if (pSeekDepthSetupDlg->exec() != QDialog::Accepted)
        return;
    const float target = pSeekDepthSetupDlg->getSeekDepth();
    if (sameDepth(target, m_fImageStartDepth))
        return;
    qDebug("定位深度改变 ... %f, %f", double(m_fImageStartDepth), double(target));
    if (pShowDataWidget)
        pShowDataWidget->jumpToDepth(m_fImageStartDepth, target);
}

void MainWindow::on_activeToolHLine_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolHLine->isChecked() ? 5 : 0);
}

void MainWindow::on_activeToolGap_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolGap->isChecked() ? 1 : 0);
}

void MainWindow::on_activeToolRockCZ_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolRockCZ->isChecked() ? 2 : 0);
}

void MainWindow::on_activeToolFittingCZ_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolFittingCZ->isChecked() ? 6 : 0);
}

void MainWindow::on_activeToolRect_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolRect->isChecked() ? 3 : 0);
}

void MainWindow::on_activeToolPolygon_triggered()
{
    if (m_dataFaceType == 1)
        setMeasureTool(activeToolPolygon->isChecked() ? 4 : 0);
}

void MainWindow::on_activeToolGrMark_triggered()
{
    if (m_dataFaceType == 7 && pShowDataWidget)
        pShowDataWidget->setGrMarkEnabled(activeToolGrMark->isChecked());
}

// ---------------------------------------------------------------------------------------------------------------
// Image window

void MainWindow::onStartDepthDiffChanged(float diff)
{
    Q_UNUSED(diff)
    // Not available yet: moving the loaded image window.
}

void MainWindow::onImageColorBoostChanged()
{
    // Not available yet: re-applying the contrast setting to the loaded rows.
}

void MainWindow::onRockDescJump(int index)
{
    if (index < 0 || index >= m_rockDescList.size())
        return;
    const float depth = float(m_rockDescList.at(index)->start_depth);
    const float windowLength = m_pFileHeader->lynxHeader.section_length;
    // Put the mark in the middle of the loaded window unless that would start above the file.
    float target = depth - 0.5f * windowLength;
    if (target < m_fFileStartDepth)
        target = depth;
    if (pShowDataWidget)
        pShowDataWidget->jumpToDepth(m_fImageStartDepth, target);
}

// ---------------------------------------------------------------------------------------------------------------
// Data-file commands

void MainWindow::on_actionFileAdd_triggered()
{
    // Not available yet: adding data files to the project.
}

void MainWindow::on_actionFileSub_triggered()
{
    // Not available yet: removing a data file from the project.
}

void MainWindow::on_actionFileSave_triggered()
{
    // Not available yet: the save command.
}

void MainWindow::on_actionFileDirOpen_triggered()
{
    if (!pShowDataWidget || !pDataBaseOperation)
        return;
    const int row = pShowDataWidget->getCurrentRow();
    if (row == -1) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请选择对应的数据文件序号!"),
                                 QMessageBox::Ok);
        return;
    }
    const QFileInfo info(pDataBaseOperation->getHoleFilePath(row));
    if (info.exists() && info.isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

void MainWindow::onSelectedFile(int row)
{
    Q_UNUSED(row)
    // Not available yet: opening a data file from the file table.
}

// ---------------------------------------------------------------------------------------------------------------
// Rock-description templates

void MainWindow::on_activeFileRockDescDn_triggered()
{
    if (pPrinterOperation)
        pPrinterOperation->exportRockDescTempToExcel();
}

void MainWindow::on_activeFileRockDescUp_triggered()
{
    const QString path = askImportFile(tr("从Excel导入"), tr("EXCEL (*.xlsx);;EXCEL (*.xls)"));
    if (path.isEmpty())
        return;
    QList<QSharedPointer<RockDescTempInfo>> templates;
    const bool read = ExcelImportRunner::run(
        path, pProgressDialog, [&templates](ExcelOperation &excel) { excel.importDataFromExcel(&templates); });
    // An unreadable or empty workbook must not leave the project with the default templates only.
    if (!read || templates.isEmpty()) {
        qDebug("模板导入: 未读取到模板，模板表保持不变");
        QMessageBox::information(this, tr("提示"), tr("未从文件中读取到任何模板，现有模板未作修改！"), QMessageBox::Ok);
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QCoreApplication::processEvents();
    if (pDataBaseOperation) {
        pDataBaseOperation->resetRockDescTempTable();
        pDataBaseOperation->insertRockDescTempList(templates);
    }
    updateRockTemplateList();
    QGuiApplication::restoreOverrideCursor();
    QMessageBox::information(this, tr("提示"),
                             QStringLiteral("导入excel操作完成: 更新岩性信息模板条数 %1 个").arg(templates.size()),
                             QMessageBox::Ok);
}

// ---------------------------------------------------------------------------------------------------------------
// Printing, reports and exports

void MainWindow::on_actionFilePrintSetup_triggered()
{
    prepareReportGrData();
    if (pPrinterOperation)
        pPrinterOperation->showPrinterSetupDialog();
}

void MainWindow::on_actionFilePrintPreview_triggered()
{
    prepareReportGrData();
    if (pPrinterOperation)
        pPrinterOperation->onPrintPreviewCilcked();
}

void MainWindow::on_actionFilePrint_triggered()
{
    if (pPrinterOperation)
        pPrinterOperation->onPrintCilcked();
}

void MainWindow::on_actionFileExportToImage_triggered()
{
    prepareReportGrData();
    switch (m_dataFaceType) {
    case 1:
    case 4:
    case 5:
    case 7:
        if (pPrinterOperation)
            pPrinterOperation->onOutputImageCilcked();
        break;
    case 2:
        if (pShowDataWidget)
            pShowDataWidget->trackExportToImage(m_strDataFilePath);
        break;
    default:
        break;
    }
}

void MainWindow::on_actionFileExportToWord_triggered()
{
    prepareReportGrData();
    if (pPrinterOperation)
        pPrinterOperation->onOutputWordCilcked();
}

void MainWindow::on_actionFileExportToExcel_triggered()
{
    if (pPrinterOperation)
        pPrinterOperation->exportTrackDataToExcel();
}

void MainWindow::onExportRockDescToExcel()
{
    if (pPrinterOperation)
        pPrinterOperation->exportRockDescToExcel();
}

void MainWindow::onExportPolarRoseImage()
{
    if (!pPrinterOperation)
        return;
    pPrinterOperation->setCustomRockDescList(m_customRockDescList);
    pPrinterOperation->exportGapImage();
}

void MainWindow::onCustomRockExportOk()
{
    // The views and the report service get the open file's own marks back.
    if (pShowDataWidget)
        pShowDataWidget->setRockDescInfoList(m_rockDescList);
    if (pPrinterOperation)
        pPrinterOperation->setRockDescList(m_rockDescList);
}

void MainWindow::onImageExport3DCylinder()
{
    // The cylinder image export needs nothing from the window.
}

void MainWindow::onFileHeaderParamsChanged()
{
    m_pFileHeader->blChanged = 1;
    actionFileSave->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Project and file information dialogs

void MainWindow::on_actionInfoProject_triggered()
{
    if (!pImageFileInfoWidget || pImageFileInfoWidget->isVisible())
        return;
    const int s0 = MiscUtils::getQsiFileBeginDepth(m_pFileHeader.data());
    pImageFileInfoWidget->showHoleAngleRows();
    pImageFileInfoWidget->setFileHeader(&m_pFileHeader);
    if (pImageFileInfoWidget->exec() != QDialog::Accepted)
        return;
    const double p0 = MiscUtils::getQsiFilePulseStep(m_pFileHeader.data());
    const FileHeader before = *m_pFileHeader;
    const int mask = pImageFileInfoWidget->updateDataFromWidget(&m_pFileHeader);
    if (mask == 0)
        return;
    applyProjectInfoChanges(mask, before, s0, p0);
}

void MainWindow::on_actionInfoRockDesc_triggered()
{
    // Not available yet: the rock-description settings dialog.
}

void MainWindow::on_actionInfoDiameter_triggered()
{
    if (!pHoleDiameterSetupDlg || pHoleDiameterSetupDlg->isVisible())
        return;
    pHoleDiameterSetupDlg->setFileHeader(m_pFileHeader);
    if (pHoleDiameterSetupDlg->exec() != QDialog::Accepted) {
        qDebug("on_actionInfoDiameter_triggered: 点击取消!");
    } else if (pHoleDiameterSetupDlg->updateFileHeader(&m_pFileHeader)) {
        if (pShowDataWidget)
            pShowDataWidget->updateHoleDiameter();
    }
    m_pFileHeader->blChanged = 1;
    actionFileSave->setEnabled(true);
}

void MainWindow::on_actionTrackInfoSetup_triggered()
{
    const FileHeader &h = *m_pFileHeader;
    m_oldMagneticList.clear();
    m_oldMagneticList.append(float(h.lynxHeader.declination));
    m_oldHeadingAmendList.clear();
    m_oldHeadingAmendList.append(HeaderFieldAccess::track<double>(h, HeaderFieldAccess::HeadingAmend));
    m_oldPitchAmendList.clear();
    m_oldPitchAmendList.append(HeaderFieldAccess::track<double>(h, HeaderFieldAccess::PitchAmend));
    if (!pTrackParamsSetupDlg || pTrackParamsSetupDlg->isVisible())
        return;
    pTrackParamsSetupDlg->updateWidgetFromData(&m_pFileHeader);
    if (pTrackParamsSetupDlg->exec() != QDialog::Accepted)
        return;
    if (!pTrackParamsSetupDlg->updateDataFromWidget(&m_pFileHeader))
        return;
    angleMagneticChanged();
    headingAmendChanged();
    pitchAmendChanged();
    recomputeTrackAfterParams();
}

// ---------------------------------------------------------------------------------------------------------------
// Imports and the dip check

void MainWindow::on_activeToolCustomRock_triggered()
{
    const QString path = askImportFile(tr("从Excel导入自定义裂隙数据"), tr("EXCEL (*.xlsx);;EXCEL (*.xls)"));
    if (path.isEmpty())
        return;
    QVector<QVector2D> angles;
    const bool read = ExcelImportRunner::run(
        path, pProgressDialog, [&angles](ExcelOperation &excel) { excel.importCustomRockFromExcel(&angles); });
    qDebug("数据个数为 angleList.size() ... %d", int(angles.size()));
    if (!read || angles.isEmpty())
        return;
    m_customRockDescList.clear();
    for (const QVector2D &a : angles) {
        QSharedPointer<RockDescInfo> info(new RockDescInfo);
        info->desc_type = 2;
        info->h_angle = a.x();
        info->p_angle = a.y();
        m_customRockDescList.append(info);
    }
    if (pShowDataWidget)
        pShowDataWidget->setCustomRockDescInfoList(m_customRockDescList);
}

void MainWindow::on_activeToolOldRockExcel_triggered()
{
    importMarksFromWorkbook(false);
}

void MainWindow::on_activeToolCurrRockExcel_triggered()
{
    importMarksFromWorkbook(true);
}

void MainWindow::on_activeToolOldRockDb_triggered()
{
    importMarksFromDatabase(tr("从旧版本数据库导入岩性信息"), tr("数据库 (*.cdb);;数据库 (*.mdb)"));
}

void MainWindow::on_activeToolNewRockDb_triggered()
{
    importMarksFromDatabase(tr("从数据库导入岩性信息"), tr("数据库 (*.db)"));
}

void MainWindow::on_activeToolAngleRepair_triggered()
{
    // Not available yet: the dip check.
}

// ---------------------------------------------------------------------------------------------------------------
// Data-file tools

void MainWindow::on_activeToolTrackData_triggered()
{
    // Also without an open file: the dialog then starts with an empty path.
    if (pFileProcess)
        pFileProcess->showTrackExportDialog(m_strDataFilePath);
}

void MainWindow::on_activeToolConvert_triggered()
{
    if (pFileProcess)
        pFileProcess->showConvertDialog();
}

void MainWindow::on_activeToolMerge_triggered()
{
    if (pFileProcess)
        pFileProcess->showMergeDialog();
}

void MainWindow::on_activeToolSplit_triggered()
{
    if (pFileProcess)
        pFileProcess->showSplitDialog();
}

void MainWindow::on_activeToolRepair_triggered()
{
    if (pFileProcess)
        pFileProcess->showRepairDialog();
}

// ---------------------------------------------------------------------------------------------------------------
// Help

void MainWindow::on_actionAbout_triggered()
{
    if (pShowAboutDialog)
        pShowAboutDialog->exec();
}

QString MainWindow::userManualPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/孔壁影像仪分析软件使用手册.pdf");
}

void MainWindow::on_actionDocument_triggered()
{
    const QString path = userManualPath();
    if (!QFileInfo(path).isFile()) {
        QMessageBox::information(this, tr("提示"), tr("未找到使用手册：\n%1").arg(QDir::toNativeSeparators(path)),
                                 QMessageBox::Ok);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        QMessageBox::information(
            this, tr("提示"),
            tr("无法打开使用手册，请检查是否安装了PDF阅读程序：\n%1").arg(QDir::toNativeSeparators(path)),
            QMessageBox::Ok);
}

// ---------------------------------------------------------------------------------------------------------------
// Marks on the unrolled image

void MainWindow::onAddRockDescToDatabase(RockDescInfo info)
{
    Q_UNUSED(info)
    // Not available yet: storing a mark.
}

void MainWindow::onDelRockDescToDatabase(int index)
{
    Q_UNUSED(index)
    // Not available yet: deleting a mark.
}

void MainWindow::onMapPolygonFinished(QString strInfo, RockDescInfo info)
{
    Q_UNUSED(strInfo)
    Q_UNUSED(info)
    // Not available yet: taking a finished measurement.
}

void MainWindow::onRockDescEditTrigged(int index)
{
    Q_UNUSED(index)
    // Not available yet: editing a stored mark.
}

// ---------------------------------------------------------------------------------------------------------------
// Gamma log

void MainWindow::onGrImgStartDepthChanged(float depth)
{
    Q_UNUSED(depth)
    // Not available yet: moving the gamma page's image strip.
}

void MainWindow::onGrMapPolygonFinished(GrRockDescInfo info)
{
    Q_UNUSED(info)
    // Not available yet: storing a gamma mark.
}

void MainWindow::onGrMapPolygonCancel()
{
    activeToolGrMark->setChecked(false);
}

void MainWindow::onGrRockDescSelectedChanged(int index)
{
    Q_UNUSED(index)
    // Not available yet: editing the selected gamma mark.
}

void MainWindow::onGrDelRockDescFromIdx(int index)
{
    Q_UNUSED(index)
    // Not available yet: deleting a gamma mark.
}

void MainWindow::onGrWaveScaleChanged()
{
    m_pFileHeader->blChanged = 1;
    actionFileSave->setEnabled(true);
}

void MainWindow::onGrWaveSmooth()
{
    // Not available yet: smoothing the gamma curve.
}

void MainWindow::onGrMenuViewSectionTriggered()
{
    // Not available yet: the gamma page's section length.
}

void MainWindow::onGrExportToTxt()
{
    qDebug("导出gr数据至txt");
    if (m_grDataList.isEmpty()) {
        QMessageBox::warning(nullptr, tr("警告"), tr("检测到伽玛数据为空，导出数据失败！"), QMessageBox::Ok);
        return;
    }
    if (pFileProcess)
        pFileProcess->showGrExportDialog(m_strDataFilePath, m_grDataList);
}

void MainWindow::onGrStartDepthDiffChanged(float diff)
{
    Q_UNUSED(diff)
    // Not available yet: moving the gamma curve window.
}

// ---------------------------------------------------------------------------------------------------------------
// Status-bar fields

void MainWindow::onShowStatusFileInfoMessage(QString strMsg)
{
    pStatusFileWidget->setText(strMsg);
}

void MainWindow::onShowStatusWaveInfoMessage(QString strMsg)
{
    pStatusWaveWidget->setText(strMsg);
}

void MainWindow::onShowStatusDBInfoMessage(QString strMsg)
{
    pStatusDbWidget->setText(strMsg);
}

// ---------------------------------------------------------------------------------------------------------------
// Imports, report data, project information and trajectory parameters: helpers of their commands

QString MainWindow::askImportFile(const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(this, caption,
                                        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), filter);
}

bool MainWindow::confirmMarkReplacement()
{
    QMessageBox box(QMessageBox::Warning, tr("提示"),
                    tr("本次操作将删除所有已有记录，全部从Excel中导入后更新，确定要这么做么？"), QMessageBox::NoButton,
                    this);
    QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    QAbstractButton *no = box.addButton(tr("否"), QMessageBox::NoRole);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void MainWindow::importMarksFromWorkbook(bool currentLayout)
{
    const QString path = currentLayout
                             ? askImportFile(tr("从Excel导入当前版本岩性表"), tr("EXCEL (*.xlsx);;EXCEL (*.xls)"))
                             : askImportFile(tr("从Excel导入旧版本岩性表"), tr("EXCEL (*.xlsx);;EXCEL (*.xls)"));
    if (path.isEmpty() || !confirmMarkReplacement())
        return;
    QList<QSharedPointer<RockDescInfo>> marks;
    DataBaseOperation *db = pDataBaseOperation;
    const int rowWidth = m_pFileHeader->lynxHeader.width;
    const bool read =
        ExcelImportRunner::run(path, pProgressDialog, [&marks, db, rowWidth, currentLayout](ExcelOperation &excel) {
            if (currentLayout)
                excel.importRockDescFromExcel(db, rowWidth, &marks);
            else
                excel.importOldRockDescFromExcel(&marks);
        });
    if (!currentLayout) {
        qDebug("数据个数为 angleList.size() ... %d", int(marks.size()));
        for (const auto &m : marks)
            if (m)
                MarkImportRules::normalise(*m);
    }
    // A worker that failed may have left part of a reading behind; it replaces nothing.
    if (!read)
        marks.clear();
    replaceImportedMarks(marks);
}

void MainWindow::importMarksFromDatabase(const QString &caption, const QString &filter)
{
    const QString path = askImportFile(caption, filter);
    if (path.isEmpty())
        return;
    QList<QSharedPointer<RockDescInfo>> marks;
    const int rc =
        MiscUtils::importRockDescFromMdb(marks, m_pFileHeader->lynxHeader.width - 6, m_strDataFilePath, path);
    if (rc == -1 || rc == -2 || rc == -3) {
        const QString text = rc == -1 ? tr("数据库打开失败，请联系售后协助处理！")
                             : rc == -2 ? tr("在数据库中未找到此文件对应的表名，请确认文件名是否正确！")
                                        : tr("数据库读取失败，请联系售后协助处理！");
        QMessageBox::information(this, tr("提示"), text, QMessageBox::Ok);
        return;
    }
    qDebug("数据个数为 angleList.size() ... %d", int(marks.size()));
    for (const auto &m : marks)
        if (m)
            MarkImportRules::normalise(*m);
    replaceImportedMarks(marks);
}

bool MainWindow::replaceImportedMarks(const QList<QSharedPointer<RockDescInfo>> &marks)
{
    if (marks.isEmpty()) {
        qDebug("导入岩性记录: 未读取到任何记录，已有记录保持不变");
        QMessageBox::information(this, tr("提示"), tr("未从文件中读取到任何记录，已有记录未作修改！"), QMessageBox::Ok);
        return false;
    }
    QList<int> ids;
    for (const auto &m : m_rockDescList)
        if (m)
            ids.append(m->id);
    // The old marks go and the new ones come in one transaction, so a failure keeps the old marks.
    const bool ok = pDataBaseOperation && pDataBaseOperation->replaceRockDescInfoRows(ids, marks);
    if (!ok)
        QMessageBox::warning(this, tr("提示"), tr("导入记录写入数据库失败，已有记录未作修改！"), QMessageBox::Ok);
    reloadRockDescListAfterImport();
    return ok;
}

void MainWindow::reloadRockDescListAfterImport()
{
    if (!m_rockDescList.isEmpty()) {
        if (pShowDataWidget)
            pShowDataWidget->clearRockDescDisplays();
        m_rockDescList.clear();
    }
    if (pDataBaseOperation)
        pDataBaseOperation->getRockDescInfoList(m_rockDescList);
    if (pShowDataWidget)
        pShowDataWidget->setRockDescInfoList(m_rockDescList);
    if (pPrinterOperation)
        pPrinterOperation->setRockDescList(m_rockDescList);
}

void MainWindow::prepareReportGrData()
{
    if (!m_blGrDataExist || !pPrinterOperation || !pDataBaseOperation)
        return;
    pPrinterOperation->clearGrData();
    int startMm = 0, stopMm = 0;
    pDataBaseOperation->getGrDataDepthRange(startMm, stopMm);
    // Every sample of the file, not only the gamma page's window; a failed read hands over an empty list.
    QList<QSharedPointer<GrDataInfo>> samples;
    pDataBaseOperation->getGrDataInfoList(samples, startMm / 1000.0, stopMm / 1000.0);
    if (HeaderFieldAccess::ext<quint8>(*m_pFileHeader, HeaderFieldAccess::GrSmooth))
        MiscUtils::smoothGrData(samples, 5);
    pPrinterOperation->setGrData(samples);
}

int MainWindow::openFileHoleRow() const
{
    if (!pDataBaseOperation || m_strDataFilePath.isEmpty())
        return -1;
    QStringList paths;
    pDataBaseOperation->getHoleFilePathList(paths);
    int row = paths.indexOf(m_strDataFilePath);
    if (row >= 0)
        return row;
    const QString wanted = QDir::cleanPath(QFileInfo(m_strDataFilePath).absoluteFilePath());
    for (int i = 0; i < paths.size(); ++i)
        if (QDir::cleanPath(QFileInfo(paths.at(i)).absoluteFilePath()) == wanted)
            return i;
    return -1;
}

void MainWindow::applyProjectInfoChanges(int mask, const FileHeader &before, int s0, double p0)
{
    using E = ProjectInfoEdit;
    using F = HeaderFieldAccess;
    FileHeader &h = *m_pFileHeader;

    // What the record itself takes from the edit comes first, so the companion file is saved once with all of it.
    if (mask & E::DiameterChanged) {
        F::setExt<qint32>(h, F::HoleDiameterMm, h.lynxHeader.bore_diameter);
        F::setSegment(h, 0, float(F::ext<double>(h, F::StartDepthM)), float(h.lynxHeader.bore_diameter / 1000.0));
    }
    if (mask & E::HoleNumberChanged) {
        char *param = reinterpret_cast<char *>(&h.headerExt) + F::CustomParamValue0;
        std::memset(param, 0, 128);
        std::memcpy(param, h.lynxHeader.bore_number,
                    qstrnlen(h.lynxHeader.bore_number, sizeof h.lynxHeader.bore_number));
    }

    const int savedBits = E::EndDepthChanged | E::DiameterChanged | E::HoleNumberChanged | E::StartAzimuthChanged |
                          E::StartDepthChanged | E::DeclinationChanged;
    const int reopenBits = E::EndDepthChanged | E::StartAzimuthChanged | E::StartDepthChanged | E::DeclinationChanged;
    // The database follows the companion file: when the file cannot be written the edit is withdrawn, so the
    // record, the file and the database keep agreeing.
    if ((mask & savedBits) && !saveQsxFile()) {
        h = before;
        qWarning("工程信息: 保存文件失败，数据库未修改");
        QMessageBox::warning(this, tr("提示"), tr("工程信息保存失败，本次修改未生效，数据库未作修改！"),
                             QMessageBox::Ok);
        return;
    }

    // Always the open file's own row, whatever row the file table has selected.
    const int row = openFileHoleRow();
    bool tableChanged = false;
    if (mask & E::EndDepthChanged) {
        qDebug("结束深度被改变\r\n");
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        const double p1 = MiscUtils::getQsiFilePulseStep(&h);
        if (pDataBaseOperation) {
            pDataBaseOperation->encoderPulseChanged(s0 / 100.0, p0, p1);
            if (m_blGrDataExist)
                pDataBaseOperation->grDataEncoderPulseChanged(s0 / 100.0, p0, p1);
            if (row >= 0)
                pDataBaseOperation->holeInfoDepthChanged(row, p1 * h.lynxHeader.total_pulses / 1000.0);
        }
        tableChanged = true;
        QGuiApplication::restoreOverrideCursor();
    }
    if (mask & E::DiameterChanged) {
        if (pShowDataWidget)
            pShowDataWidget->updateHoleDiameter();
        if (pDataBaseOperation && row >= 0)
            pDataBaseOperation->holeInfoDiameterChanged(row, h.lynxHeader.bore_diameter);
        tableChanged = true;
    }
    if (mask & E::HoleNumberChanged) {
        if (pDataBaseOperation && row >= 0)
            pDataBaseOperation->holeInfoNameChanged(row, h.lynxHeader.boreNumberText());
        tableChanged = true;
    }
    if (mask & (E::HoleAzimuthChanged | E::HoleInclinationChanged)) {
        qDebug("钻孔方位角或者钻孔倾斜角改变");
        if (!(mask & reopenBits)) {
            h.blChanged = 1;
            actionFileSave->setEnabled(true);
        }
    }
    if (mask & E::StartDepthChanged) {
        qDebug("起始深度被改变\r\n");
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        const int s1 = MiscUtils::getQsiFileBeginDepth(&h);
        if (pDataBaseOperation)
            pDataBaseOperation->startDepthChanged(s0 / 100.0, s1 / 100.0);
        QGuiApplication::restoreOverrideCursor();
    }
    if (mask & (E::StartAzimuthChanged | E::DeclinationChanged))
        qDebug("垂直模式下起始方位角改变改变");

    if (tableChanged)
        showOpenFileHoleInfo(row);
    if (mask & reopenBits) {
        h.blChanged = 0;
        actionFileSave->setEnabled(false);
        // Every view is rebuilt from the saved record.
        if (row >= 0)
            onSelectedFile(row);
    }
}

void MainWindow::showOpenFileHoleInfo(int row)
{
    if (!pShowDataWidget || row < 0)
        return;
    const FileHeader &h = *m_pFileHeader;
    if (pShowDataWidget->getCurrentRow() != row) {
        // The selected row belongs to another file: the table is read back from the database instead.
        updateFileTable();
        return;
    }
    pShowDataWidget->setCurrentHoleName(h.lynxHeader.boreNumberText());
    pShowDataWidget->setCurrentHoleDiameter(h.lynxHeader.bore_diameter);
    pShowDataWidget->setCurrentHoleDepth(MiscUtils::getQsiFilePulseStep(&h) * h.lynxHeader.total_pulses / 1000.0);
}

// Adds delta to every station's angle, keeping it within 0..360.
static void shiftTrackAngles(QList<QSharedPointer<TrackPointInfo>> &points, double delta, bool azimuth)
{
    for (auto &p : points) {
        if (!p)
            continue;
        float &angle = azimuth ? p->fAzimuth : p->fPitch;
        double v = double(angle) + delta;
        if (v < 0.0)
            v += 360.0;
        else if (v > 360.0)
            v -= 360.0;
        angle = float(v);
    }
}

void MainWindow::angleMagneticChanged()
{
    const double oldValue = m_oldMagneticList.value(0);
    const double newValue = m_pFileHeader->lynxHeader.declination;
    qDebug("angleMagneticChanged: oldMagnetic, newMagnetic ... %f, %f", oldValue, newValue);
    if (!qFuzzyCompare(oldValue, newValue))
        shiftTrackAngles(m_trackPointList, newValue - oldValue, true);
}

void MainWindow::headingAmendChanged()
{
    const double oldValue = m_oldHeadingAmendList.value(0);
    const double newValue = HeaderFieldAccess::track<double>(*m_pFileHeader, HeaderFieldAccess::HeadingAmend);
    qDebug("headingAmendChanged: oldAmend, newAmend ... %f, %f", oldValue, newValue);
    if (!qFuzzyCompare(oldValue, newValue))
        shiftTrackAngles(m_trackPointList, newValue - oldValue, true);
}

void MainWindow::pitchAmendChanged()
{
    const double oldValue = m_oldPitchAmendList.value(0);
    const double newValue = HeaderFieldAccess::track<double>(*m_pFileHeader, HeaderFieldAccess::PitchAmend);
    qDebug("pitchAmendChanged: oldAmend, newAmend ... %f, %f", oldValue, newValue);
    if (!qFuzzyCompare(oldValue, newValue))
        shiftTrackAngles(m_trackPointList, newValue - oldValue, false);
}

void MainWindow::recomputeTrackAfterParams()
{
    // The corrected stations reach the report service; the recomputation of the measured and design
    // trajectory belongs to the opening of a file and is called from here once it exists.
    if (pPrinterOperation)
        pPrinterOperation->setTrackDataList(m_trackPointList);
}
