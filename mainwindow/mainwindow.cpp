// The main window's construction and destruction: its services, views and dialogs, the central page
// stack and the signal links, and the status-bar fields the commands write to.
#include "mainwindow/mainwindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <new>

#include "app/progressdialog.h"
#include "app/showaboutdialog.h"
#include "app/statuswidget.h"
#include "database/databaseoperation.h"
#include "filetools/fileprocess.h"
#include "imageview/imageplanarhelperwidget.h"
#include "mainwindow/dbinfoeditdlg.h"
#include "mainwindow/holediametersetupdlg.h"
#include "mainwindow/imagefileinfowidget.h"
#include "mainwindow/sectionsetupdlg.h"
#include "mainwindow/seekdepthsetupdlg.h"
#include "mainwindow/showdatanativewidget.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/grrockdescselectdlg.h"
#include "rockdesc/rockanglerepairdlg.h"
#include "rockdesc/rockczinfowidget.h"
#include "rockdesc/rockdesceditdlg.h"
#include "rockdesc/rockdescpreeditdlg.h"
#include "rockdesc/rockdescsetupdlg.h"
#include "stitching/showsplitwidget.h"
#include "trajectory/trackparamssetupdlg.h"

// ---------------------------------------------------------------------------------------------------------------
// Construction and destruction

namespace
{

// How often the project's change counter is read (a pragma, no table read).
constexpr int kProjectWatchMs = 1000;

} // namespace

// Everything is built here before the constructor returns. The zoom bounds come first, init()
// makes the objects, widgets and links, and the project watch is set up last, so a tick finds the
// window complete.
MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    // By the formula ImageWindowRules gives for zoomWindow, level 2 is a window of 1 / 4 = 0.25 m
    // in steps of 0.0125 m and level -2 one of 4 m in steps of 0.2 m: 20 steps either way.
    m_nZoomMax = 2;
    m_nZoomMin = -2;
    init();
    // Another program's stores and deletes reach every page and view shown, not only at an activation: the user's
    // own display may never leave the window.
    m_pProjectWatchTimer = new QTimer(this);
    m_pProjectWatchTimer->setInterval(kProjectWatchMs);
    connect(m_pProjectWatchTimer, &QTimer::timeout, this, &MainWindow::watchProjectChanges);
    // The timer fires from the event loop, so the first check comes about a second later at the
    // earliest and never inside this constructor.
    m_pProjectWatchTimer->start();
}

// Deletes what createObjects() made, in a chosen order instead of the order of Qt's child cleanup.
// A QObject deleted here leaves its parent's child list, so the base destructor does not delete it
// again. An object added to createObjects() without a parent needs its own drop() here.
MainWindow::~MainWindow()
{
    // The database service goes first so that the project is closed before any view that shows it.
    auto drop = [](auto *&p) {
        // Deleting null does nothing, so an object whose allocation failed needs no test. The full
        // class must be known at this point; mainwindow.h only declares these classes by name,
        // which is why their headers are included above.
        delete p;
        // p is a reference to the member itself, so code that runs during the later deletions and
        // checks the pointer finds null instead of a deleted object.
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

// The order is fixed: createCentralWidget() places the pages made by createObjects(), and
// connectSignals() looks up child objects that must already exist.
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
    // std::nothrow covers only the memory of the object itself. An exception thrown inside a
    // constructor, a failed allocation there included, still leaves this method.
    pShowDataWidget = new (std::nothrow) ShowDataWidget(this);
    pShowDataNativeWidget = new (std::nothrow) ShowDataNativeWidget(this);
    pShowSplitWidget = new (std::nothrow) ShowSplitWidget(this);
    pShowAboutDialog = new (std::nothrow) ShowAboutDialog(this);
    pProgressDialog = new (std::nothrow) ProgressDialog(this);
    pPrinterOperation = new (std::nothrow) PrinterOperation(this);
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

    // Plain new throws instead of giving null, so the record can be used below without a check.
    m_pFileHeader = QSharedPointer<FileHeader>(new FileHeader);
    m_nZoomLevel = 0;
    m_dataFaceType = 0;
    m_blFileOpened = false;
    m_blGrDataExist = false;
    // Element 0 is normally the program itself; what the user passed starts at element 1.
    m_strListArguments = QCoreApplication::arguments();
    // Gives the record its defined start values. This works only while FileHeader is plain data: a
    // member such as a QString would have its internals overwritten with zeros.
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
    // The stack shows page 0 once its first page is added, so this call is what brings up the view
    // container, still without a view type.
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
    // addWidget() numbers the pages in the order of the calls and makes the stack their parent, so
    // the array order is the page index. Without the filler, a missing trial cylinder would move
    // stitching from 3 to 2 and setCurrentPage(3) would find no page.
    for (QWidget *page : pages)
        pStackedWidget->addWidget(page ? page : new QWidget(pStackedWidget));

    pVBoxLayout->addWidget(pStackedWidget, 0);
    // The main window takes ownership here, so the destructor needs no delete for the central
    // widget, its layout or the stack.
    setCentralWidget(pCentralWidget);
}

// Needs the stack from createCentralWidget(), as the pointer is not checked. An index that has no
// page leaves the shown page as it is.
void MainWindow::setCurrentPage(int index)
{
    if (pStackedWidget->currentIndex() != index)
        pStackedWidget->setCurrentIndex(index);
}

void MainWindow::connectSignals()
{
    // Links slots named on_<object name>_<signal> to the children bearing that object name, so the
    // actions must exist by now. Renaming an action's object or its slot breaks the link without a
    // build error.
    QMetaObject::connectSlotsByName(this);

    // The strings must come from SIGNAL() and SLOT(), which add a marker that connect() needs.
    // They are compared at run time, so each signature must match its declaration letter for
    // letter, odd spellings included.
    struct Link {
        QObject *sender;
        const char *signal;
        const char *slot;
    };
    QObject *view = pShowDataWidget;
    QObject *print = pPrinterOperation;
    // The menu signals call the command slots directly, not through the QAction, so an action's
    // enabled state plays no part on this path. Two different deletion signals share
    // onDelRockDescToDatabase.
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

    // A view or print service that could not be created has a null sender, and its rows are passed
    // over. The result of connect() is not kept: a row that does not match shows only as a Qt
    // warning at run time.
    auto link = [this](const Link &l) {
        if (l.sender)
            connect(l.sender, l.signal, this, l.slot, Qt::AutoConnection);
    };
    for (const Link &l : first)
        link(l);
    // Registration matters when a signal with this type is delivered through the event queue, as
    // AutoConnection does if it is emitted on another thread; a direct call does without it.
    qRegisterMetaType<GrRockDescInfo>("GrRockDescInfo");
    for (const Link &l : second)
        link(l);
    // Giving this as context ends the link together with the window. The lambda drops the returned
    // bool, which tells whether a list changed.
    if (pShowDataWidget)
        connect(pShowDataWidget, &ShowDataWidget::deleteAllAsked, this, [this]() { followOpenHoleMarks(); });
    // The views' deletions ask their questions themselves: a read-only project refuses them before.
    const auto deletionCheck = [this]() { return !refusedAsReadOnly(tr("删除记录")); };
    // The check returns true to let a deletion go on; for a read-only project the user is told and
    // it returns false. findChildren() searches all levels but finds only panels that exist now,
    // so one created later must be given the check separately.
    for (auto *panel : findChildren<RockCZInfoWidget *>())
        panel->setDeletionCheck(deletionCheck);
    for (auto *panel : findChildren<GrCurveHelperWidget *>())
        panel->setDeletionCheck(deletionCheck);
    for (auto *view : findChildren<ImagePlanarHelperWidget *>())
        view->setDeletionCheck(deletionCheck);
    if (pPrinterOperation) {
        // Of the links below, the two on taskEnded are queued to the same window and are started
        // in the order they are made: the project is followed first, then the survey's file is
        // looked for.
        connect(pPrinterOperation, &PrinterOperation::marksRead, this, &MainWindow::onOutputMarksRead);
        // What another program changed while the export read the hole (the hole removed among it) shows once the
        // export has ended, after its own boxes.
        connect(pPrinterOperation, &PrinterOperation::taskEnded, this, &MainWindow::followProjectChanges,
                Qt::QueuedConnection);
        // An export that could not read the survey because its file is gone: the path repair is offered then.
        connect(pPrinterOperation, &PrinterOperation::taskEnded, this, &MainWindow::openSurveyGoneAfterFailure,
                Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Status-bar fields

void MainWindow::onShowStatusFileInfoMessage(QString strMsg)
{
    // The field is used without a null check, so no message may arrive before setupUi() has built
    // the status bar. The same holds for the other two fields.
    pStatusFileWidget->setText(strMsg);
}

void MainWindow::onShowStatusWaveInfoMessage(QString strMsg)
{
    pStatusWaveWidget->setText(strMsg);
}

// Each kind of message has its own field, so the project's text stays while file or wave messages
// change.
void MainWindow::onShowStatusDBInfoMessage(QString strMsg)
{
    pStatusDbWidget->setText(strMsg);
}

// ---------------------------------------------------------------------------------------------------------------
// Activation

void MainWindow::changeEvent(QEvent *event)
{
    // The base class handles every kind of change first. ActivationChange comes both when the
    // window gains and when it loses activation, and isActiveWindow() below keeps only the gain,
    // which includes the return from one of the program's own dialogs.
    QMainWindow::changeEvent(event);
    // The user coming back to the window: what another program changed in the project meanwhile shows now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        followProjectChangesAfterInput();
}
