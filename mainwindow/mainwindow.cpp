#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QFileDialog>
#include <QIcon>
#include <QKeySequence>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/progressdialog.h"
#include "app/showaboutdialog.h"
#include "app/statuswidget.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/processaccesssource.h"
#include "datafiles/miscutils.h"
#include "database/miscutils_database.h"
#include "filetools/fileprocess.h"
#include "datafiles/fileoperation.h"
#include "datafiles/imagerowtail.h"
#include "trajectory/companionfile.h"
#include "mainwindow/datafileloader.h"
#include "mainwindow/dbinfoeditdlg.h"
#include "mainwindow/excelimportrunner.h"
#include "datafiles/headerfieldaccess.h"
#include "mainwindow/markimportrules.h"
#include "stitching/projectinfoedit.h"
#include "rockdesc/diprepairrules.h"
#include "mainwindow/filepathrepair.h"
#include "datafiles/holefilereader.h"
#include "mainwindow/holediametersetupdlg.h"
#include "mainwindow/imagefileinfowidget.h"
#include "mainwindow/imagewindowrules.h"
#include "mainwindow/sectionsetupdlg.h"
#include "mainwindow/seekdepthsetupdlg.h"
#include "mainwindow/showdatanativewidget.h"
#include "mainwindow/showdatawidget.h"
#include "mainwindow/templateimportrules.h"
#include "print/exceloperation.h"
#include "print/printeroperation.h"
#include "rockdesc/grrockdescselectdlg.h"
#include "rockdesc/rockanglecheck.h"
#include "rockdesc/rockanglerepairdlg.h"
#include "rockdesc/rockdesceditdlg.h"
#include "rockdesc/rockdescpreeditdlg.h"
#include "rockdesc/rockdescsetupdlg.h"
#include "stitching/showsplitwidget.h"
#include "trajectory/trackparamssetupdlg.h"

#include "trajectory/companionfile.h"
#include "datafiles/holefilereader.h"
#include "mainwindow/projectfilecommands.h"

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
    closeFileForProjectChange();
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
    const QString path = ProjectFileCommands::chooseNewProject(this);
    if (path.isEmpty())
        return;
    m_strDataBasePath = path;
    if (openDatabase(path))
        enableProjectFileActions();
}

void MainWindow::on_actionFileOpen_triggered()
{
    const QString path = ProjectFileCommands::chooseExistingProject(this);
    if (path.isEmpty())
        return;
    if (openDatabase(path))
        enableProjectFileActions();
    onShowStatusDBInfoMessage(tr("当前数据库: ") + path);
    setCurrentPage(1);
}

// ---------------------------------------------------------------------------------------------------------------
// Exit and close

void MainWindow::on_actionFileExit_triggered()
{
    if (!systemShutdown())
        return;
    m_blCloseByExitCommand = true;
    m_blSaveQuestionAnswered = true;
    close();
    m_blCloseByExitCommand = false;
    m_blSaveQuestionAnswered = false;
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
    // A close the program issued itself through the exit command (Esc) may be a slip of the finger.
    // Closes from the window system, or from code that closes the window on purpose, ask nothing.
    const bool byExitCommand = m_blCloseByExitCommand && !event->spontaneous();
    m_blCloseByExitCommand = false;
    if (byExitCommand && !confirmProgramExit()) {
        event->ignore();
        return;
    }
    // The save question comes before anything is released, so that a cancel leaves the project and
    // the playback window as they were.
    // The exit command asked the save question already; asking again would make "否" ask twice.
    if (!m_blSaveQuestionAnswered && !systemShutdown()) {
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
    if (m_strDataFilePath.isEmpty()) {
        QMessageBox::information(this, tr("提示"), tr("保存文件失败，文件名不存在!"), QMessageBox::Ok);
        return false;
    }
    const CompanionFile::Result result = CompanionFile::save(m_strDataFilePath, *m_pFileHeader);
    if (!result.ok)
        QMessageBox::information(this, tr("提示"), result.message, QMessageBox::Ok);
    return result.ok;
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
    if (pShowDataWidget)
        pShowDataWidget->setFileHeader(m_pFileHeader);
    m_fImageStartDepth = m_fFileStartDepth;
    onStartDepthDiffChanged(0.0f);
    if (pShowDataWidget) {
        pShowDataWidget->cylinderFaceTriggered(true);
        pShowDataWidget->setRockInfoVisible(false);
    }
    updateDataFaceType(1);
    if (m_dataFaceType == 1)
        activeViewImage->setChecked(true);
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
    updateDataFaceType(7);
    if (m_dataFaceType != 7)
        return;
    activeViewGrCurve->setChecked(true);
    // The strip beside the curves shows the gamma window, which stays where it is.
    loadGrStrip();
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
    m_nZoomLevel = ImageWindowRules::zoomedIn(m_nZoomLevel, m_nZoomMax);
    applyZoomLevel();
    if (m_nZoomLevel >= m_nZoomMax)
        actionViewVZoomAdd->setEnabled(false);
    actionViewVZoomSub->setEnabled(true);
}

void MainWindow::on_actionViewVZoomSub_triggered()
{
    m_nZoomLevel = ImageWindowRules::zoomedOut(m_nZoomLevel, m_nZoomMin);
    applyZoomLevel();
    if (m_nZoomLevel <= m_nZoomMin)
        actionViewVZoomSub->setEnabled(false);
    actionViewVZoomAdd->setEnabled(true);
}

void MainWindow::on_actionViewSectionLen_triggered()
{
    if (!pSectionSetupDlg || pSectionSetupDlg->isVisible())
        return;
    FileHeader &header = *m_pFileHeader;
    const float oldLength = header.lynxHeader.section_length;
    pSectionSetupDlg->setParams(float(header.headerExt.dStartDepth), float(ImageWindowRules::headerStopDepth(header)),
                                oldLength);
    if (pSectionSetupDlg->exec() != QDialog::Accepted)
        return;
    const float newLength = pSectionSetupDlg->getSectionLen();
    if (ImageWindowRules::isUnchanged(newLength, oldLength))
        return;
    // A length of 0, below 0, not a number or beyond the file would break the next reload: refuse it.
    const double fileLength = ImageWindowRules::headerDepthLength(header);
    if (!ImageWindowRules::isAcceptableLength(newLength, fileLength)) {
        qWarning("显示段长无效，保持原值 ... %f, %f, %f", double(oldLength), double(newLength), fileLength);
        QMessageBox::warning(this, tr("提示"), ImageWindowRules::refusalText(fileLength, oldLength), QMessageBox::Ok);
        return;
    }
    qDebug("显示段长改变 ... %f, %f", double(oldLength), double(newLength));
    header.lynxHeader.section_length = newLength;
    header.lynxHeader.section_step = ImageWindowRules::scaledStep(newLength, oldLength);
    if (pShowDataWidget)
        pShowDataWidget->setFileHeader(m_pFileHeader);
    m_fImageStartDepth = m_fFileStartDepth;
    if (m_dataFaceType == 7)
        onGrImgStartDepthChanged(m_fGrImageStartDepth);
    else
        onStartDepthDiffChanged(0.0f);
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
    loadImageWindow(m_fImageStartDepth + diff, &m_fImageStartDepth, diff, "onStartDepthDiffChanged");
}

void MainWindow::onImageColorBoostChanged()
{
    if (m_imageRowBackupList.isEmpty())
        return;
    // Always from the rows as read, never on top of an earlier contrast.
    restoreImageRows();
    MiscUtils::adjustContrast(m_imageRowList, SystemConfig::getImageContrast());
    if (pShowDataWidget)
        pShowDataWidget->setImageData(m_imageRowList);
}

void MainWindow::onRockDescJump(int index)
{
    if (index < 0 || index >= m_rockDescList.size())
        return;
    const RockDescInfo &mark = *m_rockDescList.at(index);
    const float top = float(qMin(mark.start_depth, mark.stop_depth));
    const float bottom = float(qMax(mark.start_depth, mark.stop_depth));
    const float windowLength = m_pFileHeader->lynxHeader.section_length;
    // Centre the mark in the window so that all of it shows when it fits (the window starts on a whole step at
    // or above the requested depth); a mark longer than the window shows from its top. The page keeps the
    // window inside the file.
    float target = top;
    if (bottom - top < windowLength)
        target = 0.5f * (top + bottom) - 0.5f * windowLength;
    if (target < m_fFileStartDepth)
        target = m_fFileStartDepth;
    if (pShowDataWidget)
        pShowDataWidget->jumpToDepth(m_fImageStartDepth, target);
}

// ---------------------------------------------------------------------------------------------------------------
// Data-file commands

void MainWindow::on_actionFileAdd_triggered()
{
    const QStringList files = ProjectFileCommands::chooseDataFiles(this);
    if (files.isEmpty())
        return;
    addDataFiles(files);
}

void MainWindow::on_actionFileSub_triggered()
{
    if (!pShowDataWidget || !pDataBaseOperation)
        return;
    const int row = pShowDataWidget->getCurrentRow();
    if (row == -1) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请选择对应的数据文件序号!"),
                                 QMessageBox::Ok);
        return;
    }
    const QString path = pDataBaseOperation->getHoleFilePath(row);
    auto ask = [this](const QString &text) {
        QMessageBox box(QMessageBox::Warning, tr("提示"), text, QMessageBox::NoButton, this);
        QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        box.addButton(tr("否"), QMessageBox::NoRole);
        box.exec();
        return box.clickedButton() == yes;
    };
    if (!ask(tr("是否确定从数据库中移除文件：") + path + tr("？")))
        return;

    const QString qsxPath = CompanionFile::companionPath(path);
    bool deleted = false;
    if (QFileInfo::exists(qsxPath)) {
        if (ask(tr("是否需要删除工程信息存储文件：") + qsxPath + tr("？"))) {
            qDebug("删除同名qsx文件！");
            QFile::remove(qsxPath);
            deleted = true;
        } else {
            qDebug("保留同名qsx文件！");
        }
    }
    if (path == m_strDataFilePath) {
        // Asks to save only when the companion file is still there to take the changes.
        closeFile(!deleted, true);
        // The file's tables go next: nothing may be marked into them any more.
        enterClosedState();
    }
    pDataBaseOperation->removeHoleFileData(path);
    updateFileTable();
}

void MainWindow::on_actionFileSave_triggered()
{
    // A failed write keeps the change marked and Save enabled, so the settings can still be saved.
    if (m_pFileHeader->blChanged && !saveQsxFile())
        return;
    m_pFileHeader->blChanged = 0;
    actionFileSave->setEnabled(false);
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
    if (!pDataBaseOperation || !pShowDataWidget || !pPrinterOperation)
        return;
    // The open file is closed (with its save question) before the next file's tables are prepared,
    // so that closing cannot clear the gamma marks read for the next file.
    if (m_blFileOpened)
        closeFile(true, false);

    const QString path = pDataBaseOperation->getHoleFilePath(row);
    pDataBaseOperation->setCurrentHoleFile(path);
    pDataBaseOperation->openDataTable(DataBaseOperation::TablePixel, false);
    if (pDataBaseOperation->isDataTableExist(DataBaseOperation::TableVideoH))
        pDataBaseOperation->openDataTable(DataBaseOperation::TableVideoH, true);
    if (pDataBaseOperation->isDataTableExist(DataBaseOperation::TableGrData)) {
        pDataBaseOperation->openDataTable(DataBaseOperation::TableGrData, true);
        pDataBaseOperation->transferGrDataTableNew();
    }
    if (pDataBaseOperation->isDataTableExist(DataBaseOperation::TableGrRock)) {
        pDataBaseOperation->openDataTable(DataBaseOperation::TableGrRock, true);
        if (pDataBaseOperation->isTableEmpty(DataBaseOperation::TableGrRock)) {
            qDebug("onSelectedFile: 测井岩性描述表为空表!");
        } else {
            if (!m_grRockDescList.isEmpty())
                pShowDataWidget->clearGrRockDescList();
            m_grRockDescList.clear();
            pDataBaseOperation->getGrRockDescInfoList(m_grRockDescList);
            pShowDataWidget->setGrRockDescList(m_grRockDescList);
            pPrinterOperation->setGrRockDescList(m_grRockDescList);
            if (!m_grRockDescList.isEmpty())
                qDebug("onSelectedFile: 测井岩性描述个数为 ... %d", int(m_grRockDescList.size()));
        }
    }

    if (!openFile(row, path)) {
        qDebug("onSelectedFile: 打开文件失败!");
        QMessageBox::warning(this, tr("警告"), tr("qsi 数据文件打开失败！"));
        return;
    }
    qDebug("MainWindow::onSelectedFile: 打开文件成功");
    pDataBaseOperation->transferRockTableNew();
    pDataBaseOperation->openDataTable(DataBaseOperation::TableRock, true);
    if (pDataBaseOperation->isTableEmpty(DataBaseOperation::TableRock)) {
        qDebug("onSelectedFile: 岩性描述表为空表!");
    } else {
        pDataBaseOperation->getRockDescInfoList(m_rockDescList);
        pShowDataWidget->setRockDescInfoList(m_rockDescList);
        pPrinterOperation->setRockDescList(m_rockDescList);
        if (!m_rockDescList.isEmpty())
            qDebug("onSelectedFile: 岩性描述个数为 ... %d", int(m_rockDescList.size()));
    }
    updateDataFaceType(1);
    setCurrentPage(1);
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
    int skipped = 0;
    const bool read = ExcelImportRunner::run(path, pProgressDialog, [&templates, &skipped](ExcelOperation &excel) {
        excel.importDataFromExcel(&templates);
        skipped = excel.skippedRowCount();
    });
    // An unreadable or empty workbook must not leave the project with the default templates only.
    if (!read || templates.isEmpty()) {
        qDebug("模板导入: 未读取到模板，模板表保持不变");
        QMessageBox::information(this, tr("提示"),
                                 tr("未从文件中读取到任何模板，现有模板未作修改！") + skippedRowsText(skipped),
                                 QMessageBox::Ok);
        return;
    }
    // The import starts again from the default templates; a row equal to one of them, or to an earlier row,
    // would only double it, and a row of no known type or without text is no template.
    QList<QSharedPointer<RockDescTempInfo>> defaults;
    MiscUtils::getRockDescTempList(defaults);
    const TemplateImportRules::Result selected = TemplateImportRules::select(defaults, templates);
    QStringList refused;
    if (selected.duplicates > 0)
        refused << tr("与已有模板相同未导入 %1 个").arg(selected.duplicates);
    if (selected.unknownType > 0)
        refused << tr("岩性类型不明已拒绝 %1 个").arg(selected.unknownType);
    if (selected.emptyText > 0)
        refused << tr("描述内容为空已拒绝 %1 个").arg(selected.emptyText);
    qDebug("模板导入: 读取 %d 个, 导入 %d 个, 重复 %d 个, 类型不明 %d 个, 内容为空 %d 个", int(templates.size()),
           int(selected.accepted.size()), selected.duplicates, selected.unknownType, selected.emptyText);
    if (selected.accepted.isEmpty() && selected.duplicates == 0) {
        // Nothing usable: the templates of the project stay as they are.
        QMessageBox::information(this, tr("提示"),
                                 tr("文件中没有可用的模板，现有模板未作修改！") + QLatin1Char('\n') +
                                     refused.join(QLatin1Char('\n')),
                                 QMessageBox::Ok);
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QCoreApplication::processEvents();
    if (pDataBaseOperation) {
        pDataBaseOperation->resetRockDescTempTable();
        if (!selected.accepted.isEmpty())
            pDataBaseOperation->insertRockDescTempList(selected.accepted);
    }
    updateRockTemplateList();
    QGuiApplication::restoreOverrideCursor();
    QString message = QStringLiteral("导入excel操作完成: 更新岩性信息模板条数 %1 个").arg(selected.accepted.size());
    if (!refused.isEmpty())
        message += QLatin1Char('\n') + refused.join(QLatin1Char('\n'));
    message += skippedRowsText(skipped);
    QMessageBox::information(this, tr("提示"), message, QMessageBox::Ok);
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
    if (!pRockDescSetupDlg || pRockDescSetupDlg->isVisible())
        return;
    pRockDescSetupDlg->setData(&m_pFileHeader);
    if (pRockDescSetupDlg->exec() != QDialog::Accepted) {
        qDebug("on_actionInfoRockDesc_triggered: 点击取消!");
        return;
    }
    const int changes = pRockDescSetupDlg->getData(&m_pFileHeader);
    if (pShowDataWidget) {
        if (changes & 1)
            pShowDataWidget->setAbsElevation(m_pFileHeader->headerExt.blElevationAxis != 0);
        if (changes & 2)
            pShowDataWidget->setChanzhMode(char(SystemConfig::getCZDescFormat()));
        if (changes & 4)
            pShowDataWidget->setCZDisplayMode(char(SystemConfig::getCZAngleDescFormat()));
        if (changes & 8)
            pShowDataWidget->updateElevationView(false);
    }
    // The axis and the mouth elevation live in the record; the other bits are settings, saved already.
    if (changes & (1 | 8)) {
        m_pFileHeader->blChanged = 1;
        actionFileSave->setEnabled(true);
    }
}

void MainWindow::on_actionInfoDiameter_triggered()
{
    if (!pHoleDiameterSetupDlg || pHoleDiameterSetupDlg->isVisible())
        return;
    pHoleDiameterSetupDlg->setFileHeader(m_pFileHeader);
    if (pHoleDiameterSetupDlg->exec() != QDialog::Accepted) {
        qDebug("on_actionInfoDiameter_triggered: 点击取消!");
        return; // nothing was edited: nothing to save
    }
    const FileHeader before = *m_pFileHeader;
    if (!pHoleDiameterSetupDlg->updateFileHeader(&m_pFileHeader))
        return; // accepted as it stood
    ProjectInfoEdit::refreshReportRows(*m_pFileHeader, before);
    if (pShowDataWidget)
        pShowDataWidget->updateHoleDiameter();
    m_pFileHeader->blChanged = 1;
    actionFileSave->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Imports and the dip check

void MainWindow::on_activeToolCustomRock_triggered()
{
    const QString path = askImportFile(tr("从Excel导入自定义裂隙数据"), tr("EXCEL (*.xlsx);;EXCEL (*.xls)"));
    if (path.isEmpty())
        return;
    QVector<QVector2D> angles;
    int skipped = 0;
    const bool read = ExcelImportRunner::run(path, pProgressDialog, [&angles, &skipped](ExcelOperation &excel) {
        excel.importCustomRockFromExcel(&angles);
        skipped = excel.skippedRowCount();
    });
    qDebug("数据个数为 angleList.size() ... %d", int(angles.size()));
    if (read && skipped > 0)
        QMessageBox::information(this, tr("提示"),
                                 tr("已导入 %1 条裂隙数据。").arg(angles.size()) + skippedRowsText(skipped),
                                 QMessageBox::Ok);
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
    if (m_rockDescList.isEmpty()) {
        QMessageBox::information(nullptr, tr("提示"), tr("岩性数据为空！"), QMessageBox::Ok);
        return;
    }
    if (!pRockAngleRepairDlg)
        return;
    QVector<int> attitudePositions;
    QList<QSharedPointer<RockDescInfo>> copies = copyRockDescList(&attitudePositions);

    const LYNXheader &header = m_pFileHeader->lynxHeader;
    pRockAngleRepairDlg->setImageWidth(header.width - 6);
    pRockAngleRepairDlg->setHoleDiameter(float(header.bore_diameter / 1000.0));
    // The hole's attitude where each trace ends, as the image rows there carry it: the check corrects for an
    // inclined hole exactly as the attitude tool did when the mark was drawn.
    QHash<int, QVector2D> rowAttitudes;
    if (pDataBaseOperation) {
        for (int row : RockAngleCheck::attitudeRows(copies)) {
            QVector<float> depths;
            QVector<QVector3D> angles;
            pDataBaseOperation->getDepthAngleValue(row, row, depths, angles);
            if (angles.isEmpty())
                continue;
            ImageRowInfo info;
            FileOperation::setRowAngles(info, angles.first());
            rowAttitudes.insert(row, QVector2D(info.fAzimuth, info.fInclination));
        }
    }
    pRockAngleRepairDlg->setHoleAttitude(m_pFileHeader->headerExt, rowAttitudes);
    pRockAngleRepairDlg->setRockDescList(copies);
    pRockAngleRepairDlg->setCurrentIndex(0);
    if (pRockAngleRepairDlg->exec() == QDialog::Accepted) {
        const QVector<int> rows = pRockAngleRepairDlg->getCheckedRows();
        if (!rows.isEmpty())
            applyDipRepair(copies, attitudePositions, rows, pRockAngleRepairDlg->getAngleDecimal(),
                           pRockAngleRepairDlg->getAngleList());
    }
    pRockAngleRepairDlg->clearRockDescList();
    refreshRockDescList();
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
    clearRockDescDisplays();
    if (pDataBaseOperation)
        pDataBaseOperation->insertRockDescInfoRow(info);
    reloadRockDescList();
}

void MainWindow::onDelRockDescToDatabase(int index)
{
    qDebug("onDelRockDescToDatabase: 删除数据行 ... %d, %d", int(m_rockDescList.size()), index);
    if (pDataBaseOperation) {
        if (index >= 0 && index < m_rockDescList.size()) {
            pDataBaseOperation->deleteRockDescInfoRow(m_rockDescList.at(index)->id);
        } else if (index == -1) {
            for (const QSharedPointer<RockDescInfo> &mark : qAsConst(m_rockDescList))
                pDataBaseOperation->deleteRockDescInfoRow(mark->id);
        }
    }
    refreshRockDescList();
}

void MainWindow::onMapPolygonFinished(QString strInfo, RockDescInfo info)
{
    Q_UNUSED(strInfo) // the container has shown it in the pane already
    for (QAction *tool :
         {activeToolHLine, activeToolGap, activeToolRockCZ, activeToolFittingCZ, activeToolRect, activeToolPolygon})
        tool->setChecked(false);
    if (info.desc_type != 2 || !pRockDescPreEditDlg)
        return;
    QStringList templates;
    for (const QSharedPointer<RockDescTempInfo> &item : qAsConst(m_rockDescTempList)) {
        if (item->desc_type == 2)
            templates << item->desc_info;
    }
    pRockDescPreEditDlg->clearData();
    pRockDescPreEditDlg->setData(info.rock_desc, templates);
    if (pRockDescPreEditDlg->exec() == QDialog::Accepted && pShowDataWidget)
        pShowDataWidget->prependRockDescText(pRockDescPreEditDlg->getDescText());
}

void MainWindow::onRockDescEditTrigged(int index)
{
    if (m_rockDescList.isEmpty() || index >= m_rockDescList.size() || !pRockDescEditDlg)
        return;
    QList<QSharedPointer<RockDescInfo>> copies = copyRockDescList(nullptr);
    pRockDescEditDlg->setRockDescList(copies);
    pRockDescEditDlg->setCurrentIndex(index);
    if (pRockDescEditDlg->exec() == QDialog::Accepted) {
        QElapsedTimer timer;
        timer.start();
        writeRockDescCopies(copies);
        qDebug("岩性编辑更新数据库: 耗时 ... %dms", int(timer.elapsed()));
    }
    pRockDescEditDlg->clearRockDescList();
    refreshRockDescList();
}

// ---------------------------------------------------------------------------------------------------------------
// Gamma log

void MainWindow::onGrImgStartDepthChanged(float depth)
{
    // The strip already shows the clicked depth beside the curves: it stays with the gamma window.
    Q_UNUSED(depth)
    loadGrStrip();
}

void MainWindow::loadGrStrip()
{
    m_fGrImageStartDepth = m_fGrStartDepth;
    loadImageWindow(m_fGrStartDepth, nullptr, 0.0f, "loadGrStrip", m_pFileHeader->headerExt.fGrWindowLen);
}

void MainWindow::onGrMapPolygonFinished(GrRockDescInfo info)
{
    // A drawn gamma mark is stored at once.
    clearGrRockDescDisplays();
    if (pDataBaseOperation)
        pDataBaseOperation->insertGrRockDescInfoRow(info);
    reloadGrRockDescList();
    activeToolGrMark->setChecked(false);
}

void MainWindow::onGrMapPolygonCancel()
{
    activeToolGrMark->setChecked(false);
}

void MainWindow::onGrRockDescSelectedChanged(int index)
{
    if (m_grRockDescList.isEmpty() || index >= m_grRockDescList.size() || !pGrRockDescSelectDlg)
        return;
    QList<QSharedPointer<GrRockDescInfo>> copies;
    for (const QSharedPointer<GrRockDescInfo> &mark : qAsConst(m_grRockDescList))
        copies.append(QSharedPointer<GrRockDescInfo>(new GrRockDescInfo(*mark)));
    pGrRockDescSelectDlg->setRockDescList(copies);
    pGrRockDescSelectDlg->setCurrentIndex(index);
    if (pGrRockDescSelectDlg->exec() == QDialog::Accepted && pDataBaseOperation) {
        for (int i = 0; i < copies.size(); ++i)
            pDataBaseOperation->grRockDescInfoChanged(i, *copies.at(i));
    }
    pGrRockDescSelectDlg->clearRockDescList();
    refreshGrRockDescList();
}

void MainWindow::onGrDelRockDescFromIdx(int index)
{
    if (m_grRockDescList.isEmpty())
        return;
    if (pDataBaseOperation) {
        if (index >= 0 && index < m_grRockDescList.size()) {
            pDataBaseOperation->deleteGrRockDescInfoRow(m_grRockDescList.at(index)->id);
        } else if (index == -1) {
            for (const QSharedPointer<GrRockDescInfo> &mark : qAsConst(m_grRockDescList))
                pDataBaseOperation->deleteGrRockDescInfoRow(mark->id);
        }
    }
    refreshGrRockDescList();
}

void MainWindow::onGrWaveScaleChanged()
{
    m_pFileHeader->blChanged = 1;
    actionFileSave->setEnabled(true);
}

void MainWindow::onGrWaveSmooth()
{
    // The smoothing flag belongs to the companion file.
    if (loadGrWindow(0.0f)) {
        m_pFileHeader->blChanged = 1;
        actionFileSave->setEnabled(true);
    }
}

void MainWindow::onGrMenuViewSectionTriggered()
{
    if (!pSectionSetupDlg || pSectionSetupDlg->isVisible() || !pDataBaseOperation)
        return;
    FileHeaderExt &ext = m_pFileHeader->headerExt;
    const float oldLength = ext.fGrWindowLen;
    int startMm = 0;
    int stopMm = 0;
    pDataBaseOperation->getGrDataDepthRange(startMm, stopMm);
    pSectionSetupDlg->setParams(startMm / 1000.0f, stopMm / 1000.0f, oldLength);
    if (pSectionSetupDlg->exec() != QDialog::Accepted)
        return;
    const float newLength = pSectionSetupDlg->getSectionLen();
    if (ImageWindowRules::isUnchanged(newLength, oldLength))
        return;
    const double gammaLength = (stopMm - startMm) / 1000.0;
    if (!ImageWindowRules::isAcceptableLength(newLength, gammaLength)) {
        qWarning("GR曲线显示段长无效，保持原值 ... %f, %f, %f", double(oldLength), double(newLength), gammaLength);
        QMessageBox::warning(this, tr("提示"), ImageWindowRules::refusalText(gammaLength, oldLength), QMessageBox::Ok);
        return;
    }
    qDebug("GR曲线显示段长改变 ... %f, %f", double(oldLength), double(newLength));
    ext.fGrWindowLen = newLength;
    ext.fGrDepthStep = ImageWindowRules::scaledStep(newLength, oldLength, ImageWindowRules::kBaseGrDepthStep);
    if (pShowDataWidget)
        pShowDataWidget->setFileHeader(m_pFileHeader);
    // The curves and the strip start again at the top of the gamma log, which the scroll bar's top stands for.
    m_fGrImageStartDepth = m_fGrStartDepth = float(startMm / 1000.0);
    if (pShowDataWidget)
        pShowDataWidget->setGrDepthRange(startMm, stopMm);
    onGrStartDepthDiffChanged(0.0f);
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
    loadGrWindow(diff);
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
// Project files: companion file, adding data files, project commands

int MainWindow::isFileCorrect(const QString &path)
{
    return HoleFileReader::isFileCorrect(path);
}

bool MainWindow::isGrDataFileExist(const QString &path)
{
    return HoleFileReader::isGrDataFileExist(path);
}

void MainWindow::initFileHeaderExt()
{
    CompanionFile::initFileHeaderExt(m_pFileHeader.data());
}

void MainWindow::initTrackFileHeader()
{
    CompanionFile::initTrackFileHeader(m_pFileHeader.data());
}

bool MainWindow::loadQsxFile(const QString &dataFilePath)
{
    const CompanionFile::Result result = CompanionFile::loadOrCreate(dataFilePath, m_pFileHeader.data());
    if (!result.message.isEmpty())
        QMessageBox::warning(this, tr("警告"), result.message, QMessageBox::Ok);
    return result.ok;
}

void MainWindow::addDataFiles(const QStringList &files)
{
    ProjectFileCommands::addDataFiles(this, pDataBaseOperation, files);
    updateFileTable();
}

void MainWindow::enableProjectFileActions()
{
    actionFileAdd->setEnabled(true);
    actionFileSub->setEnabled(true);
    activeFileRockDescDn->setEnabled(true);
    activeFileRockDescUp->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Opening, saving, closing and removing data files

bool MainWindow::openFile(int row, QString path)
{
    if (!pDataBaseOperation || !pShowDataWidget || !pPrinterOperation || !pDbInfoEditDlg)
        return false;
    QElapsedTimer timer;
    timer.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_blFileOpened)
        closeFile(true, false);
    auto fail = [this]() {
        QApplication::restoreOverrideCursor();
        enterClosedState();
        return false;
    };
    auto warn = [this](const QString &title, const QString &text) { QMessageBox::warning(this, title, text); };
    auto notice = [this](const QString &text) {
        QMessageBox box(QMessageBox::Warning, tr("提示"), text, QMessageBox::NoButton, this);
        box.addButton(tr("确定"), QMessageBox::AcceptRole);
        box.exec();
    };

    if (!QFileInfo::exists(path)) {
        QMessageBox box(QMessageBox::Question, tr("提示"), tr("拼接文件不存在，您是否移动过文件") + path + tr("？"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setButtonText(QMessageBox::Ok, tr("是"));
        box.setButtonText(QMessageBox::Cancel, tr("否"));
        if (box.exec() != QMessageBox::Ok)
            return fail();
        pDbInfoEditDlg->setOriginalPath(path);
        if (pDbInfoEditDlg->exec() == QDialog::Accepted) {
            const QString corrected = FilePathRepair::normalizedPath(pDbInfoEditDlg->getModifiedPath());
            qDebug("提示修改文件路径 ... %s\r\n", qUtf8Printable(corrected));
            if (!FilePathRepair::isAcceptable(path, corrected)) {
                QMessageBox::information(this, tr("提示"), tr("输入的文件不存在或者文件名非法！"), QMessageBox::Ok);
                return fail();
            }
            qDebug("将修改后的值写入数据库!");
            pDataBaseOperation->setHoleFilePath(row, corrected);
            // Same base name, so the same tables: only the stored path changes.
            pDataBaseOperation->setCurrentHoleFile(corrected);
            path = corrected;
        }
    }

    const int code = HoleFileReader::isFileCorrect(path);
    if (code != 0) {
        if (code == 1)
            notice(tr("文件头大小不对！"));
        else if (code == 2)
            notice(tr("版本号不对！"));
        else
            notice(tr("文件数据格式不对！"));
        return fail();
    }

    qDebug("打开文件 ... %s", qUtf8Printable(path));
    m_strDataFilePath = path;
    resetDocument();

    const CompanionFile::Result companion = CompanionFile::loadOrCreate(path, m_pFileHeader.data());
    if (!companion.message.isEmpty())
        QMessageBox::warning(this, tr("警告"), companion.message);
    if (!companion.ok)
        return fail();

    SystemConfig::setRecStartDepth(-100.0);
    SystemConfig::setRecStopDepth(-100.0);
    const float startDepth = DataFileLoader::applyOpenSettings(m_pFileHeader.data());
    m_fFileStartDepth = startDepth;
    m_fImageStartDepth = startDepth;
    m_fGrImageStartDepth = startDepth;
    m_fGrStartDepth = startDepth;
    m_nZoomLevel = 0;

    if (!QFileInfo::exists(m_strDataFilePath)) {
        notice(tr("未检测到文件 ") + m_strDataFilePath + tr(" ！"));
        return fail();
    }

    FileOperation file;
    DataFileLoader::ImageWindow window;
    const DataFileLoader::Status image =
        DataFileLoader::readImageWindow(pDataBaseOperation, file, path, *m_pFileHeader, m_fImageStartDepth, window);
    if (image == DataFileLoader::ImageReadFailed) {
        warn(tr("警告"), tr("图像数据读取出错！"));
        return fail();
    }
    if (image == DataFileLoader::ImageEmpty) {
        warn(tr("警告"), tr("读取到图像数据为空！"));
        return fail();
    }
    m_imageRowList = window.rows;
    qDebug("MainWindow::openFile: 耗时 1 ... %dms", int(timer.restart()));
    backupImageRows();
    MiscUtils::adjustContrast(m_imageRowList, SystemConfig::getImageContrast());
    qDebug("MainWindow::openFile: 耗时 2 ... %dms", int(timer.restart()));

    CompanionFile::initTrackFileHeader(m_pFileHeader.data());
    CompanionFile::fillTrackFileInfo(m_pFileHeader.data());
    const DataFileLoader::Status track = DataFileLoader::readTrackPoints(file, m_trackPoints);
    if (track == DataFileLoader::TrackReadFailed) {
        warn(tr("警告"), tr("轨迹数据读取出错！"));
        return fail();
    }
    qDebug("MainWindow::openFile: 耗时 3 ... %dms", int(timer.restart()));
    if (track == DataFileLoader::TrackEmpty) {
        warn(tr("警告"), tr("读取到轨迹数据为空！"));
        return fail();
    }

    pShowDataWidget->setFileHeader(m_pFileHeader);

    m_grDataList.clear();
    pShowDataWidget->clearGrData();
    pPrinterOperation->clearGrData();
    // The gamma window opens at the top of the gamma log, which the gamma page's scroll bar stands for at 0.
    m_fGrImageStartDepth = m_fGrStartDepth = DataFileLoader::gammaWindowStart(pDataBaseOperation, startDepth);
    const DataFileLoader::GammaWindow gamma =
        DataFileLoader::readGammaWindow(pDataBaseOperation, *m_pFileHeader, m_fGrStartDepth);
    pShowDataWidget->setGrDepthRange(gamma.startMm, gamma.stopMm);
    pShowDataWidget->setGrValueRange(gamma.grMin, gamma.grMax);
    pPrinterOperation->setGrValueRange(gamma.grMin, gamma.grMax);
    pShowDataWidget->setTempValueRange(gamma.tempMin, gamma.tempMax);
    pPrinterOperation->setTempValueRange(gamma.tempMin, gamma.tempMax);
    m_blGrDataExist = gamma.exists;
    if (m_blGrDataExist) {
        m_grDataList = gamma.samples;
        pShowDataWidget->setGrData(m_grDataList);
        pPrinterOperation->setGrData(m_grDataList);
    }
    for (QAction *action : {pGrCurveToolAction, pGrMarkToolAction, activeViewGrCurve, activeToolGrMark})
        if (action)
            action->setVisible(m_blGrDataExist);

    qDebug("MainWindow::openFile: 耗时 4 ... %dms", int(timer.restart()));
    pShowDataWidget->setPixelRange(window.firstRow, window.lastRow);
    pShowDataWidget->setImageData(m_imageRowList);
    pShowDataWidget->setAbsElevation(m_pFileHeader->headerExt.blElevationAxis == 1);
    pShowDataWidget->setChanzhMode(char(SystemConfig::getCZDescFormat()));
    pShowDataWidget->setCZDisplayMode(char(SystemConfig::getCZAngleDescFormat()));
    pShowDataWidget->setShadowViewIndex(0);
    pShowDataWidget->loadVideoIndex(path);

    updateTrackData(true);
    qDebug("MainWindow::openFile: 耗时 5 ... %dms", int(timer.restart()));

    onShowStatusFileInfoMessage(tr("当前文件: ") + path);
    setActionsEnabled(false);

    const double length =
        m_pFileHeader->lynxHeader.total_pulses * MiscUtils::getQsiFilePulseStep(m_pFileHeader.data()) / 1000.0;
    const double fileStart = double(m_fFileStartDepth);
    pPrinterOperation->setDataBaseOperation(pDataBaseOperation);
    pPrinterOperation->setDataFileName(path);
    pPrinterOperation->setShareData(m_pFileHeader);
    pPrinterOperation->setDepthRange(fileStart, fileStart + length);
    pPrinterOperation->setTrackDataList(m_trackPoints);
    pShowDataWidget->setTrackDataList(m_trackPoints);
    pShowDataWidget->setFileDepthRange(fileStart, fileStart + length);

    m_blFileOpened = true;
    QApplication::restoreOverrideCursor();
    const int rows = m_imageRowList.size();
    const int points = m_trackPoints.size();
    qDebug("openFile: 读取文件成功，数据个数为 ... (%d, %fMB), (%d, %fMB)", rows,
           rows * (2.0 * m_pFileHeader->lynxHeader.width + 8) / 1048576.0, points, points * 40.0 / 1048576.0);
    return true;
}

bool MainWindow::closeFile(bool askSave, bool reset)
{
    if (askSave && m_pFileHeader->blChanged) {
        QMessageBox box(this);
        box.setWindowFlags(box.windowFlags() & ~Qt::WindowContextHelpButtonHint);
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("文件保存"));
        box.setText(tr("保存更改到") + tr("\"") + qsxFilePath() + tr("\""));
        QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
        box.addButton(tr("否"), QMessageBox::NoRole);
        box.exec();
        if (box.clickedButton() == yes) {
            qDebug("保存并关闭文件!");
            saveQsxFile();
        } else {
            qDebug("不保存直接关闭文件!");
        }
    }
    if (pShowDataWidget) {
        pShowDataWidget->clearRockDescDisplays();
        if (m_blGrDataExist)
            pShowDataWidget->clearGrRockDescList();
    }
    if (reset) {
        resetDocument();
        updateDataFaceType(0);
    }
    onShowStatusFileInfoMessage(QStringLiteral(" "));
    m_blFileOpened = false;
    return true;
}

void MainWindow::resetDocument()
{
    // Zeroed in place: every view holds the same record.
    *m_pFileHeader = FileHeader{};
    m_imageRowList.clear();
    m_trackPoints.clear();
    m_rockDescList.clear();
    if (pShowDataWidget) {
        pShowDataWidget->clearImageData();
        pShowDataWidget->setTrackDataList({});
    }
    if (pPrinterOperation)
        pPrinterOperation->clearExportData();
    m_oldDeclination.clear();
    m_oldHeadingAmend.clear();
    m_oldPitchAmend.clear();
}

void MainWindow::backupImageRows()
{
    m_imageRowBackupList.clear();
    m_imageRowBackupList.reserve(m_imageRowList.size());
    for (const QSharedPointer<ImageRowInfo> &row : qAsConst(m_imageRowList))
        m_imageRowBackupList.append(QSharedPointer<ImageRowInfo>::create(*row));
}

void MainWindow::enterClosedState()
{
    resetDocument();
    m_strDataFilePath.clear();
    m_blFileOpened = false;
    m_blGrDataExist = false;
    m_imageRowBackupList.clear();
    m_grDataList.clear();
    m_grRockDescList.clear();
    if (pShowDataWidget) {
        pShowDataWidget->clearRockDescDisplays();
        pShowDataWidget->clearGrData();
        pShowDataWidget->clearGrRockDescList();
        pShowDataWidget->clearTrackData();
        pShowDataWidget->closePlaybackWidget();
    }
    if (pPrinterOperation)
        pPrinterOperation->clearGrData();
    // No file is current: marks cannot reach the tables of a file that failed to open.
    if (pDataBaseOperation)
        pDataBaseOperation->setCurrentHoleFile(QString());
    updateDataFaceType(0);
    onShowStatusFileInfoMessage(QStringLiteral(" "));
    setActionsEnabled(true);
    const bool project = !m_strDataBasePath.isEmpty();
    for (QAction *action : {actionFileAdd, actionFileSub, activeFileRockDescDn, activeFileRockDescUp})
        action->setEnabled(project);
}

void MainWindow::closeFileForProjectChange()
{
    if (m_strDataFilePath.isEmpty())
        return;
    closeFile(true, true);
    enterClosedState();
}

bool MainWindow::getFileStartEncoderDepth(const QString &path, float pulseStep, float &depth)
{
    QFile file(path);
    FileHeader header = {};
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(reinterpret_cast<char *>(&header.lynxHeader), sizeof(LYNXheader)) != qint64(sizeof(LYNXheader))) {
        qDebug("getFileStartEncoderDepth: 读取文件头失败!");
        return true;
    }
    const LYNXheader &lynx = header.lynxHeader;
    // A width without the row tail has no encoder to read.
    if (lynx.width < ImageRowTail::kWords) {
        qDebug("getFileStartEncoderDepth: 读取文件头失败!");
        return true;
    }
    const QByteArray row = file.read(lynx.rowBytes());
    if (row.size() != lynx.rowBytes()) {
        qDebug("getFileStartEncoderDepth: 读取文件头失败!");
        return true;
    }
    const qint32 encoder = qFromLittleEndian<qint32>(row.constData() + row.size() - ImageRowTail::kBytes);
    const int startCm = MiscUtils::getQsiFileBeginDepth(&header);
    float value = float(encoder) * pulseStep / 1000.0f;
    if (lynx.move_dir == 2)
        value = -value;
    depth = value + float(startCm) / 100.0f;
    qDebug("MiscUtils::getQsiFileBeginDepth(header) ... %d, %s", startCm, qUtf8Printable(path));
    qDebug("move_dir, deep, fPulse, fStartDepth ... %d, %d, %f, %f", lynx.move_dir, encoder, double(pulseStep),
           double(depth));
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Mark, gamma and image-window commands: helpers

int MainWindow::loadImageWindow(float start, float *startToMove, float diff, const char *who, float length)
{
    m_imageRowList.clear();
    if (pShowDataWidget)
        pShowDataWidget->clearImageData();
    if (!pDataBaseOperation)
        return -1;

    FileOperation file;
    QScopedPointer<FileHeader> scratch(new FileHeader());
    file.openFile(m_strDataFilePath, 0, 0, scratch.data());

    const float stop = start + (length > 0.0f ? length : m_pFileHeader->lynxHeader.section_length);
    int firstRow = 0;
    int lastRow = 0;
    pDataBaseOperation->getpixelDepthRangeSql(start, stop, firstRow, lastRow);
    if (firstRow == 0 && lastRow == 0) {
        qDebug("没有图像数据!");
        // A scroll into a stretch without rows still moves the window.
        if (startToMove)
            *startToMove += diff;
        return 0;
    }

    QVector<float> depths;
    QVector<QVector3D> angles;
    pDataBaseOperation->getDepthAngleValue(firstRow, lastRow, depths, angles);
    const FileHeaderExt &ext = m_pFileHeader->headerExt;
    const bool read = file.readImageRows(m_imageRowList, firstRow, lastRow,
                                         ext.dStartAzimuth + ext.dMagneticDeclination, depths, angles);
    if (!read || m_imageRowList.isEmpty()) {
        qWarning("%s: 读取图像数据失败 ... %s, %d, %d, %d", who, qUtf8Printable(m_strDataFilePath), firstRow, lastRow,
                 int(m_imageRowList.size()));
        m_imageRowList.clear();
        return -1;
    }

    backupImageRows();
    MiscUtils::adjustContrast(m_imageRowList, SystemConfig::getImageContrast());
    if (startToMove)
        *startToMove += diff;
    if (pShowDataWidget) {
        pShowDataWidget->setPixelRange(firstRow, lastRow);
        pShowDataWidget->setImageData(m_imageRowList);
    }
    const int rowCount = m_imageRowList.size();
    const int pointCount = m_trackPoints.size();
    qDebug("%s: 读取文件成功，数据个数为 ... (%d, %fMB), (%d, %fMB)", who, rowCount,
           rowCount * (2.0 * m_pFileHeader->lynxHeader.width + 8) / 1048576.0, pointCount,
           pointCount * 40.0 / 1048576.0);
    return 1;
}

void MainWindow::restoreImageRows()
{
    m_imageRowList.clear();
    for (const QSharedPointer<ImageRowInfo> &row : qAsConst(m_imageRowBackupList))
        m_imageRowList.append(QSharedPointer<ImageRowInfo>(new ImageRowInfo(*row)));
}

void MainWindow::applyZoomLevel()
{
    const ImageWindowRules::Window window = ImageWindowRules::zoomWindow(m_nZoomLevel);
    m_pFileHeader->lynxHeader.section_length = window.length;
    m_pFileHeader->lynxHeader.section_step = window.step;
    if (pShowDataWidget)
        pShowDataWidget->setFileHeader(m_pFileHeader);
    m_fImageStartDepth = m_fFileStartDepth;
    onStartDepthDiffChanged(0.0f);
}

bool MainWindow::loadGrWindow(float diff)
{
    m_grDataList.clear();
    if (pShowDataWidget)
        pShowDataWidget->clearGrData();
    if (pPrinterOperation)
        pPrinterOperation->clearGrData();
    const FileHeaderExt &ext = m_pFileHeader->headerExt;
    const float start = m_fGrStartDepth + diff;
    if (!pDataBaseOperation || !pDataBaseOperation->getGrDataInfoList(m_grDataList, start, start + ext.fGrWindowLen)) {
        qDebug("读出数据失败，直接返回！");
        return false;
    }
    if (ext.blGrSmooth)
        MiscUtils::smoothGrData(m_grDataList, 5);
    m_fGrStartDepth += diff;
    if (pShowDataWidget)
        pShowDataWidget->setGrData(m_grDataList);
    if (pPrinterOperation)
        pPrinterOperation->setGrData(m_grDataList);
    if (m_dataFaceType == 7)
        loadGrStrip();
    return true;
}

void MainWindow::clearRockDescDisplays()
{
    if (m_rockDescList.isEmpty())
        return;
    if (pShowDataWidget)
        pShowDataWidget->clearRockDescDisplays();
    m_rockDescList.clear();
}

void MainWindow::reloadRockDescList()
{
    m_rockDescList.clear();
    if (pDataBaseOperation)
        pDataBaseOperation->getRockDescInfoList(m_rockDescList);
    if (pShowDataWidget)
        pShowDataWidget->setRockDescInfoList(m_rockDescList);
    if (pPrinterOperation)
        pPrinterOperation->setRockDescList(m_rockDescList);
}

void MainWindow::refreshRockDescList()
{
    clearRockDescDisplays();
    reloadRockDescList();
}

void MainWindow::clearGrRockDescDisplays()
{
    if (m_grRockDescList.isEmpty())
        return;
    if (pShowDataWidget)
        pShowDataWidget->clearGrRockDescList();
    m_grRockDescList.clear();
}

void MainWindow::reloadGrRockDescList()
{
    m_grRockDescList.clear();
    if (pDataBaseOperation)
        pDataBaseOperation->getGrRockDescInfoList(m_grRockDescList);
    if (pShowDataWidget)
        pShowDataWidget->setGrRockDescList(m_grRockDescList);
    if (pPrinterOperation)
        pPrinterOperation->setGrRockDescList(m_grRockDescList);
}

void MainWindow::refreshGrRockDescList()
{
    clearGrRockDescDisplays();
    reloadGrRockDescList();
}

QList<QSharedPointer<RockDescInfo>> MainWindow::copyRockDescList(QVector<int> *attitudePositions) const
{
    QList<QSharedPointer<RockDescInfo>> copies;
    for (int i = 0; i < m_rockDescList.size(); ++i) {
        const RockDescInfo &mark = *m_rockDescList.at(i);
        copies.append(QSharedPointer<RockDescInfo>(new RockDescInfo(mark)));
        if (attitudePositions && mark.desc_type == 2)
            attitudePositions->append(i);
    }
    return copies;
}

void MainWindow::writeRockDescCopies(const QList<QSharedPointer<RockDescInfo>> &copies)
{
    if (!pDataBaseOperation)
        return;
    for (int i = 0; i < copies.size(); ++i)
        pDataBaseOperation->rockDescInfoChanged(i, *copies.at(i));
}

bool MainWindow::applyDipRepair(QList<QSharedPointer<RockDescInfo>> &copies, const QVector<int> &attitudePositions,
                                const QVector<int> &checkedRows, int decimals, const QVector<QVector2D> &pairs)
{
    // No mark is rewritten without a backup to go back to; a backup of an earlier repair is kept.
    const QString backup = DipRepairRules::backupPath(m_strDataBasePath, m_strDataFilePath);
    if (DipRepairRules::backupDatabase(m_strDataBasePath, backup) == DipRepairRules::BackupFailed) {
        QMessageBox::warning(this, tr("提示"),
                             tr("数据库备份失败，岩性倾角未修改！\n%1").arg(QDir::toNativeSeparators(backup)),
                             QMessageBox::Ok);
        return false;
    }
    DipRepairRules::applyCorrections(copies, attitudePositions, checkedRows, decimals, pairs);
    QElapsedTimer timer;
    timer.start();
    writeRockDescCopies(copies);
    qDebug("岩性倾角更改更新数据库: 耗时 ... %dms", int(timer.elapsed()));
    return true;
}

float MainWindow::getHoleDiameterAtDepth(const QMap<float, float> &diameters, float depth) const
{
    for (auto it = diameters.constEnd(); it != diameters.constBegin();) {
        --it;
        if (it.key() <= depth)
            return it.value();
    }
    return m_pFileHeader->headerExt.nHoleDiameter / 1000.0f;
}

void MainWindow::collectAttitudeData(QVector<QVector2D> &dips, QStringList &descriptions,
                                     QVector<QVector2D> &depths) const
{
    dips.clear();
    descriptions.clear();
    depths.clear();
    for (const QSharedPointer<RockDescInfo> &mark : m_rockDescList) {
        if (mark->desc_type != 2)
            continue;
        descriptions.append(mark->rock_desc);
        depths.append(QVector2D(float(mark->start_depth), float(mark->stop_depth)));
        dips.append(MiscUtils::parseOccurrenceText(mark->rock_desc));
    }
}

void MainWindow::collectGapData(QVector<QVector2D> &angles, QStringList &descriptions, QVector<QVector2D> &depths)
{
    angles.clear();
    descriptions.clear();
    depths.clear();
    const FileHeaderExt &ext = m_pFileHeader->headerExt;
    QMap<float, float> diameters;
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i) {
        if (ext.fSegDepth[i] > -100.0f && ext.fSegDiameter[i] > 0.0f)
            diameters.insert(ext.fSegDepth[i], ext.fSegDiameter[i]);
    }
    const int imageWidth = m_pFileHeader->lynxHeader.width - 6;
    for (const QSharedPointer<RockDescInfo> &mark : qAsConst(m_rockDescList)) {
        if (mark->desc_type != 1)
            continue;
        // A gap width is measured between two points; a mark without them gives no angle and is left out,
        // so that the three containers stay parallel.
        const QVector<QPoint> points = MiscUtils::parseCoordPos(mark->coord_pos);
        if (points.size() < 2 || imageWidth <= 0)
            continue;
        descriptions.append(mark->rock_desc);
        depths.append(QVector2D(float(mark->start_depth), float(mark->stop_depth)));
        QVector<float> rowDepths;
        QVector<QVector3D> rowAngles;
        if (pDataBaseOperation)
            pDataBaseOperation->getDepthAngleValue(mark->start_pixel, mark->stop_pixel, rowDepths, rowAngles);
        const double diameter = getHoleDiameterAtDepth(diameters, float(mark->start_depth));
        const double dx = std::abs(points.at(0).x() - points.at(1).x());
        const double angle =
            std::atan((mark->stop_depth - mark->start_depth) / (dx * diameter * M_PI / imageWidth)) * 57.29577951308232;
        const float heading = rowAngles.isEmpty() ? -100.0f : rowAngles.first().z();
        angles.append(QVector2D(heading, float(angle)));
    }
}

void MainWindow::copyGrDataRange(QList<QSharedPointer<GrDataInfo>> &out, double start, double stop) const
{
    out.clear();
    if (m_grDataList.isEmpty())
        return;
    const int startMm = int(start * 1000.0);
    const int stopMm = int(stop * 1000.0);
    const int firstMm = int(m_grDataList.first()->depth * 1000.0);
    const int lastMm = int(m_grDataList.last()->depth * 1000.0);
    if (stopMm < firstMm || startMm > lastMm)
        return;
    const int from = std::max(startMm, firstMm);
    const int to = std::min(stopMm, lastMm);
    qDebug("start_pixel, stop_pixel ... %d, %d\r\n", from, to);
    for (int i = std::max(from, 0); i <= to && i < m_grDataList.size(); ++i)
        out.append(QSharedPointer<GrDataInfo>(new GrDataInfo(*m_grDataList.at(i))));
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
    // The open file's depths (centimetres) bound the depths a row may hold; an unreadable file leaves the
    // importer's own bounds.
    const QPair<int, int> depthsCm = MiscUtils::getQsiFileDepthRange(m_strDataFilePath);
    int skipped = 0;
    const bool read = ExcelImportRunner::run(
        path, pProgressDialog, [&marks, &skipped, db, rowWidth, currentLayout, depthsCm](ExcelOperation &excel) {
            if (depthsCm != qMakePair(-1, -1) && depthsCm.first != depthsCm.second)
                excel.setImportDepthRange(depthsCm.first / 100.0, depthsCm.second / 100.0);
            if (currentLayout)
                excel.importRockDescFromExcel(db, rowWidth, &marks);
            else
                excel.importOldRockDescFromExcel(&marks);
            skipped = excel.skippedRowCount();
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
    replaceImportedMarks(marks, read ? skipped : 0);
}

void MainWindow::importMarksFromDatabase(const QString &caption, const QString &filter)
{
    const QString path = askImportFile(caption, filter);
    if (path.isEmpty())
        return;
    QList<QSharedPointer<RockDescInfo>> marks;
    // The reader process runs under a time limit; until then the window stays alive behind a dialog
    // whose cancel ends the reader.
    QProgressDialog progress(tr("正在读取数据库..."), tr("取消"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    ProcessAccessSource reader;
    reader.setKeepGoing([&progress] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !progress.wasCanceled();
    });
    const int rc = MiscUtils::importRockDescFromMdb(reader, marks, m_pFileHeader->lynxHeader.width - 6,
                                                    m_strDataFilePath, path);
    progress.reset();
    if (rc == -1 || rc == -2 || rc == -3 || rc == -4) {
        const QString text = rc == -1   ? tr("数据库打开失败，请联系售后协助处理！")
                             : rc == -2 ? tr("在数据库中未找到此文件对应的表名，请确认文件名是否正确！")
                             : rc == -3 ? tr("数据库读取失败，请联系售后协助处理！")
                                        : tr("数据库中此文件对应的表不是岩性描述表，未导入任何记录，已有记录未作修改！");
        QMessageBox::information(this, tr("提示"), text, QMessageBox::Ok);
        return;
    }
    qDebug("数据个数为 angleList.size() ... %d", int(marks.size()));
    // Only marks that can stand on this hole are taken; the others are counted and logged.
    const double holeStart = MiscUtils::getQsiFileBeginDepth(m_pFileHeader.data()) / 100.0;
    const double holeStop = ImageWindowRules::headerStopDepth(*m_pFileHeader);
    QList<QSharedPointer<RockDescInfo>> usable;
    int skipped = 0;
    for (const auto &m : marks) {
        if (!m) {
            ++skipped;
            continue;
        }
        MarkImportRules::normalise(*m);
        QString why;
        if (MarkImportRules::isUsable(*m, holeStart, holeStop, &why)) {
            usable.append(m);
        } else {
            ++skipped;
            qWarning("导入岩性记录: 跳过 %.3f ~ %.3f ... %s", m->start_depth, m->stop_depth, qUtf8Printable(why));
        }
    }
    if (usable.isEmpty()) {
        QMessageBox::information(this, tr("提示"),
                                 tr("未导入任何记录（跳过 %1 条不可用的记录），已有记录未作修改！").arg(skipped),
                                 QMessageBox::Ok);
        return;
    }
    // The hole's own descriptions go only when the user says so.
    if (!m_rockDescList.isEmpty() &&
        QMessageBox::question(this, tr("提示"),
                              tr("导入将替换此文件已有的 %1 条岩性描述，是否继续？").arg(m_rockDescList.size()),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (replaceImportedMarks(usable))
        QMessageBox::information(this, tr("提示"),
                                 tr("导入 %1 条记录，跳过 %2 条不可用的记录。").arg(usable.size()).arg(skipped),
                                 QMessageBox::Ok);
}

QString MainWindow::skippedRowsText(int skippedRows)
{
    return skippedRows > 0 ? tr("\n另有 %1 行因数值无效或超出范围被跳过（详见日志）。").arg(skippedRows) : QString();
}

bool MainWindow::replaceImportedMarks(const QList<QSharedPointer<RockDescInfo>> &marks, int skippedRows)
{
    if (marks.isEmpty()) {
        qDebug("导入岩性记录: 未读取到任何记录，已有记录保持不变");
        QMessageBox::information(this, tr("提示"),
                                 tr("未从文件中读取到任何记录，已有记录未作修改！") + skippedRowsText(skippedRows),
                                 QMessageBox::Ok);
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
    else if (skippedRows > 0)
        QMessageBox::information(this, tr("提示"),
                                 tr("已导入 %1 条记录。").arg(marks.size()) + skippedRowsText(skippedRows),
                                 QMessageBox::Ok);
    reloadRockDescListAfterImport();
    return ok;
}

void MainWindow::reloadRockDescListAfterImport()
{
    refreshRockDescList();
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
    if (mask & E::StartDepthChanged)
        E::shiftSegments(h, s0, MiscUtils::getQsiFileBeginDepth(&h));
    if (mask & (E::DiameterChanged | E::StartDepthChanged | E::EndDepthChanged))
        E::refreshReportRows(h, before);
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
