#pragma once

#include <QList>
#include <QMap>
#include <QMainWindow>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/surveydepthrange.h"
#include "datafiles/trackpointinfo.h"
#include "rockdesc/diprepairrules.h"
#include "trajectory/companionfile.h"

class QAction;
class QCloseEvent;
class QEvent;
class QMenu;
class QShowEvent;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QVBoxLayout;

class DataBaseOperation;
class DbInfoEditDlg;
class FileOperation;
class FileProcess;
class GrRockDescSelectDlg;
class HoleDiameterSetupDlg;
class ImageFileInfoWidget;
class PrinterOperation;
class ProgressDialog;
class RockAngleRepairDlg;
class RockDescEditDlg;
class RockDescPreEditDlg;
class RockDescSetupDlg;
class SectionSetupDlg;
class SeekDepthSetupDlg;
class ShowAboutDialog;
class ShowDataNativeWidget;
class ShowDataWidget;
class ShowSplitWidget;
class StatusWidget;
class TrackParamsSetupDlg;

// The program's only top-level window. It owns every long-lived service, view and dialog and the
// shared file-information record of the open data file, and turns menu and tool-bar commands into
// calls on them. Commands are grouped below by family; each family lives in its own source file,
// mainwindow_<family>.cpp, with construction in mainwindow.cpp.
class MainWindow : public QMainWindow
{
    Q_OBJECT
    friend class MainWindowTestAccess; // tests set up document state without opening real files

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the project named on the command line: a "db" file itself, or the first "*.db" beside a
    // "qsi" file. Anything else opens nothing. Returns whether a project was opened.
    bool openStartupFile(const QString &path);
    // The project database that openStartupFile would open for path; empty when there is none.
    static QString startupDatabaseFor(const QString &path);

    // The user manual beside the executable.
    static QString userManualPath();

    // View types: 0 none, 1 unrolled image, 2 trajectory, 3 video, 4 fracture density,
    // 5 fracture distribution, 6 fracture analysis, 7 gamma curve.
    void updateDataFaceType(short type);
    short getDataFaceType() const { return m_dataFaceType; }
    // Measuring tools: 0 none, 1 gap width, 2 attitude, 3 rectangle, 4 polygon, 5 horizontal line,
    // 6 fitted attitude.
    void setMeasureTool(int tool);
    // Switches the document-dependent actions together (true: no data file is open).
    void setActionsEnabled(bool noDocument);
    // The gamma curve and gamma mark actions, in the menus and on the tool bar, are there only while the file
    // opened last has gamma data; set when a file opens, their place stays as it was when it closes.
    void showGrActionsForData();
    void setCurrentPage(int index);
    // Tool buttons show their text under the icon on wide screens only.
    static Qt::ToolButtonStyle toolButtonStyleForWidth(int width);

    void setSaveEnabled(bool enabled);
    bool isFileHeaderChanged() const;
    bool isFileOpened() const { return m_blFileOpened; }

    // The save question for unsaved per-file settings; true lets the window close.
    bool systemShutdown();
    // Writes the record's image header and extension block onto the companion file, keeping what another program
    // stored there since this one read it (the record then holds that too).
    bool saveQsxFile();
    // The companion file of the open data file; empty when none is open.
    QString qsxFilePath() const;
    // A project opened read-only writes nothing, its surveys' companion files included: their edits stay in the
    // window.
    bool isProjectReadOnly() const;
    QString readOnlyCompanionText() const;
    // A command that would write a read-only project is refused before it asks or closes anything: said, naming
    // the command (what), and true. False when the project takes writes.
    bool refusedAsReadOnly(const QString &what);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Esc on the exit action: cancels a pick under way instead of exiting, and marks the exit as keyed.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // Project database commands.
    void on_actionFileNew_triggered();
    void on_actionFileOpen_triggered();

    // Data-file commands.
    void on_actionFileAdd_triggered();
    void on_actionFileSub_triggered();
    void on_actionFileSave_triggered();
    void on_actionFileDirOpen_triggered();
    void onSelectedFile(int row);

    // Rock-description templates.
    void on_activeFileRockDescDn_triggered();
    void on_activeFileRockDescUp_triggered();

    // Printing, reports and exports.
    void on_actionFilePrintSetup_triggered();
    void on_actionFilePrintPreview_triggered();
    void on_actionFilePrint_triggered();
    void on_actionFileExportToImage_triggered();
    void on_actionFileExportToWord_triggered();
    void on_actionFileExportToExcel_triggered();
    void onExportRockDescToExcel();
    void onExportPolarRoseImage();
    void onCustomRockExportOk();
    void onImageExport3DCylinder();
    void onFileHeaderParamsChanged();

    // Exit.
    void on_actionFileExit_triggered();

    // Project and file information dialogs.
    void on_actionInfoProject_triggered();
    void on_actionInfoRockDesc_triggered();
    void on_actionInfoDiameter_triggered();
    void on_actionTrackInfoSetup_triggered();

    // View commands.
    void on_activeViewImage_triggered();
    void on_activeViewCylinder_triggered();
    void on_activeViewRockInfo_triggered();
    void on_activeViewTrack_triggered();
    void on_activeViewVideo_triggered();
    void on_activeViewGrCurve_triggered();
    void on_activeViewDensity_triggered();
    void on_activeViewGap_triggered();
    void on_activeViewGapAna_triggered();
    void on_actionViewVZoomAdd_triggered();
    void on_actionViewVZoomSub_triggered();
    void on_actionViewSectionLen_triggered();
    void on_actionViewJump_triggered();

    // Image window.
    void onStartDepthDiffChanged(float diff);
    void onImageColorBoostChanged();
    void onRockDescJump(int index);

    // Measuring tools.
    void on_activeToolHLine_triggered();
    void on_activeToolGap_triggered();
    void on_activeToolRockCZ_triggered();
    void on_activeToolFittingCZ_triggered();
    void on_activeToolRect_triggered();
    void on_activeToolPolygon_triggered();
    void on_activeToolGrMark_triggered();

    // Imports and the dip check.
    void on_activeToolCustomRock_triggered();
    void on_activeToolOldRockExcel_triggered();
    void on_activeToolCurrRockExcel_triggered();
    void on_activeToolOldRockDb_triggered();
    void on_activeToolNewRockDb_triggered();
    void on_activeToolAngleRepair_triggered();

    // Data-file tools.
    void on_activeToolTrackData_triggered();
    void on_activeToolConvert_triggered();
    void on_activeToolMerge_triggered();
    void on_activeToolSplit_triggered();
    void on_activeToolRepair_triggered();

    // Help.
    void on_actionAbout_triggered();
    void on_actionDocument_triggered();

    // Marks on the unrolled image.
    void onAddRockDescToDatabase(RockDescInfo info);
    void onDelRockDescToDatabase(int index);
    void onMapPolygonFinished(QString strInfo, RockDescInfo info);
    void onRockDescEditTrigged(int index);

    // Gamma log.
    void onGrImgStartDepthChanged(float depth);
    void onGrMapPolygonFinished(GrRockDescInfo info);
    void onGrMapPolygonCancel();
    void onGrRockDescSelectedChanged(int index);
    void onGrDelRockDescFromIdx(int index);
    void onGrWaveScaleChanged();
    void onGrWaveSmooth();
    void onGrMenuViewSectionTriggered();
    void onGrExportToTxt();
    void onGrStartDepthDiffChanged(float diff);

    // Status-bar fields.
    void onShowStatusFileInfoMessage(QString strMsg);
    void onShowStatusWaveInfoMessage(QString strMsg);
    void onShowStatusDBInfoMessage(QString strMsg);

private:
    // Construction.
    void init();
    void createObjects();
    void setupUi();
    void setupWindowTitle();
    void setWindowGeometry();
    void createMenus();
    void createFileMenu();
    void createInfoMenu();
    void createViewMenu();
    void createToolMenu();
    void createHelpMenu();
    void createToolBar();
    void createStatusBar();
    void createCentralWidget();
    void connectSignals();

    // Shutdown.
    bool confirmProgramExit();
    void releaseForClose();

    // Project database.
    bool openDatabase(const QString &path);
    // A project copied or moved with its data files: says so once and offers the files beside the database for
    // every such file at once; stored files that are gone are replaced by their namesakes beside the database.
    void offerFilesBesideDatabase();
    // The status-bar text of the open file: its path, and a note when a namesake lies beside the project database
    // while the file in use lies in another folder.
    QString openFileStatusText(const QString &path) const;
    void updateFileTable();
    void updateRockTemplateList();

    // View switching.
    void showViewType(short type, QAction *action);

    // Menus and actions.
    QMenu *menuFile = nullptr;
    QMenu *menuInfo = nullptr;
    QMenu *menuView = nullptr;
    QMenu *menuTool = nullptr;
    QMenu *menuHelp = nullptr;

    QAction *actionFileNew = nullptr;
    QAction *actionFileOpen = nullptr;
    QAction *actionFileAdd = nullptr;
    QAction *actionFileSub = nullptr;
    QAction *activeFileRockDescDn = nullptr;
    QAction *activeFileRockDescUp = nullptr;
    QAction *actionFileSave = nullptr;
    QAction *actionFilePrintSetup = nullptr;
    QAction *actionFilePrintPreview = nullptr;
    QAction *actionFilePrint = nullptr;
    QAction *actionFileExportToImage = nullptr;
    QAction *actionFileExportToWord = nullptr;
    QAction *actionFileExportToExcel = nullptr;
    QAction *actionFileExit = nullptr;

    QAction *actionInfoProject = nullptr;
    QAction *actionInfoRockDesc = nullptr;
    QAction *actionInfoDiameter = nullptr;
    QAction *actionTrackInfoSetup = nullptr;

    QAction *activeViewImage = nullptr;
    QAction *activeViewCylinder = nullptr;
    QAction *activeViewRockInfo = nullptr;
    QAction *activeViewTrack = nullptr;
    QAction *activeViewVideo = nullptr;
    QAction *activeViewGrCurve = nullptr;
    QAction *activeViewDensity = nullptr;
    QAction *activeViewGap = nullptr;
    QAction *activeViewGapAna = nullptr;
    QAction *actionViewVZoomAdd = nullptr;
    QAction *actionViewVZoomSub = nullptr;
    QAction *actionViewSectionLen = nullptr;
    QAction *actionViewJump = nullptr;

    QAction *activeToolHLine = nullptr;
    QAction *activeToolGap = nullptr;
    QAction *activeToolRockCZ = nullptr;
    QAction *activeToolFittingCZ = nullptr;
    QAction *activeToolRect = nullptr;
    QAction *activeToolPolygon = nullptr;
    QAction *activeToolGrMark = nullptr;
    QAction *activeToolImageEdit = nullptr;
    QAction *activeToolTrackData = nullptr;
    QAction *activeToolCustomRock = nullptr;
    QAction *activeToolOldRockExcel = nullptr;
    QAction *activeToolCurrRockExcel = nullptr;
    QAction *activeToolOldRockDb = nullptr;
    QAction *activeToolNewRockDb = nullptr;
    QAction *activeToolAngleRepair = nullptr;
    QAction *activeToolConvert = nullptr;
    QAction *activeToolMerge = nullptr;
    QAction *activeToolSplit = nullptr;
    QAction *activeToolRepair = nullptr;

    QAction *actionAbout = nullptr;
    QAction *actionDocument = nullptr;

    // Bars.
    QToolBar *pToolBar = nullptr;
    QStatusBar *pStatusBar = nullptr;

    // Central area: a stack of four pages (0 empty, 1 view container, 2 trial cylinder, 3 stitching).
    QWidget *pCentralWidget = nullptr;
    QWidget *pEmptyWidget = nullptr;
    QVBoxLayout *pVBoxLayout = nullptr;
    QStackedWidget *pStackedWidget = nullptr;

    // Tool-bar entries shown or hidden with the open file's gamma data.
    QAction *pGrCurveToolAction = nullptr;
    QAction *pGrMarkToolAction = nullptr;

    // Pages.
    ShowDataWidget *pShowDataWidget = nullptr;
    ShowDataNativeWidget *pShowDataNativeWidget = nullptr;
    ShowSplitWidget *pShowSplitWidget = nullptr;

    // Status fields.
    StatusWidget *pStatusFileWidget = nullptr;
    StatusWidget *pStatusWaveWidget = nullptr;
    StatusWidget *pStatusDbWidget = nullptr;

    // Services and dialogs, created once and reused.
    DataBaseOperation *pDataBaseOperation = nullptr;
    ImageFileInfoWidget *pImageFileInfoWidget = nullptr;
    RockDescSetupDlg *pRockDescSetupDlg = nullptr;
    HoleDiameterSetupDlg *pHoleDiameterSetupDlg = nullptr;
    TrackParamsSetupDlg *pTrackParamsSetupDlg = nullptr;
    ShowAboutDialog *pShowAboutDialog = nullptr;
    SectionSetupDlg *pSectionSetupDlg = nullptr;
    SeekDepthSetupDlg *pSeekDepthSetupDlg = nullptr;
    DbInfoEditDlg *pDbInfoEditDlg = nullptr;
    ProgressDialog *pProgressDialog = nullptr;
    PrinterOperation *pPrinterOperation = nullptr;
    FileProcess *pFileProcess = nullptr;
    GrRockDescSelectDlg *pGrRockDescSelectDlg = nullptr;
    RockDescEditDlg *pRockDescEditDlg = nullptr;
    RockAngleRepairDlg *pRockAngleRepairDlg = nullptr;
    RockDescPreEditDlg *pRockDescPreEditDlg = nullptr;

    // Project.
    QString m_strDataBasePath;

    // Document.
    QString m_strDataFilePath;
    // The open data file, kept open from one display window to the next (opened again when it was replaced).
    FileOperation *m_pWindowFile = nullptr;
    // A window read that is still going after this long shows its progress and a cancel button.
    int m_nLongReadDialogDelayMs = 400;
    bool m_blFileOpened = false;

    // Rows of the displayed window (with an untouched copy) and the trajectory stations.
    QList<QSharedPointer<ImageRowInfo>> m_imageRowList;
    QList<QSharedPointer<ImageRowInfo>> m_imageRowBackupList;
    QList<QSharedPointer<TrackPointInfo>> m_trackPoints;

    // The open file's settings record, shared with every view and the print service.
    QSharedPointer<FileHeader> m_pFileHeader;
    // The companion file as this program last read or wrote it, so that a save keeps another program's values.
    CompanionFile::Baseline m_companionBaseline;

    // Marks and gamma data.
    QList<QSharedPointer<RockDescInfo>> m_rockDescList;
    QList<QSharedPointer<RockDescInfo>> m_customRockDescList;
    QList<QSharedPointer<RockDescTempInfo>> m_rockDescTempList;
    QList<QSharedPointer<GrDataInfo>> m_grDataList;
    QList<QSharedPointer<GrRockDescInfo>> m_grRockDescList;

    // Depths (m).
    bool m_blGrDataExist = false;
    float m_fFileStartDepth = 0.0f;
    // Where the open file's rows lie (its header's range while they begin at its start depth): every range the
    // window states or offers, and the report's, is this one.
    SurveyDepthRange m_surveyRange;
    float m_fImageStartDepth = 0.0f;
    float m_fGrImageStartDepth = 0.0f;
    float m_fGrStartDepth = 0.0f;

    // Vertical zoom.
    int m_nZoomLevel = 0;
    int m_nZoomMax = 2;
    int m_nZoomMin = -2;

    // Current view type.
    short m_dataFaceType = 0;

    // Trajectory corrections: values before the parameter dialog ran (one element each).
    QVector<float> m_oldDeclination;
    QVector<double> m_oldHeadingAmend;
    QVector<double> m_oldPitchAmend;

    // The trajectory series sent to the page, collar entry first; rebuilt by every updateTrackData.
    QVector<TrackPoint3D> m_measurePoints;
    QVector<QVector3D> m_measureAngles;
    QVector<double> m_measureDepths;
    QVector<double> m_devLeftRight;
    QVector<double> m_devUpDown;
    QVector<int> m_segmentStarts;
    QVector<char> m_geoTypes;
    QVector<float> m_declinations;
    QVector<TrackPoint3D> m_designLineBegin;
    QVector<TrackPoint3D> m_designLineEnd;

    // Command line.
    QStringList m_strListArguments;
    bool m_blFirstShow = true;

    // --- Project files: companion file, adding data files, project commands ---
public:
    // Header check of an image data file: 0 usable, 1 header unreadable, 2 not an image data file,
    // 3 malformed rows (a row width without pixels, or data that is not a whole number of rows).
    static int isFileCorrect(const QString &path);
    // The gamma file and the first depth file of the recording exist and agree in start depth and
    // hole diameter.
    static bool isGrDataFileExist(const QString &path);
    // A fresh extension block of the shared record, from its image header.
    void initFileHeaderExt();
    // The trajectory-header defaults of the shared record (every open).
    void initTrackFileHeader();
    // The companion load-or-create step of the open sequence, with the warning box it calls for.
    bool loadQsxFile(const QString &dataFilePath);
    // The add command after its file dialog: questions, checks, storage, then the file table.
    void addDataFiles(const QStringList &files);

private:
    void enableProjectFileActions();
    friend class ProjectFilesTestAccess;

    // Set when the exit action fired from its Esc key rather than from the menu: only then may the close
    // have been a slip of the finger worth the Esc question.
    bool m_blExitByEscKey = false;
    // Set while the exit command closes the window after its own save question was answered.
    bool m_blSaveQuestionAnswered = false;

    // -----------------------------------------------------------------------------------------------------------
    // Opening, saving, closing and removing data files
public:
    // Makes the data file at path (row of the file table) the open document; true when it is open.
    // Every failure ends in the closed state.
    bool openFile(int row, QString path);
    // Closes the open document, first asking whether to save its changed settings when askSave;
    // with reset the document is emptied too and no view is shown. False, with nothing closed, when the user
    // keeps a measurement not yet stored (asked only when askSave).
    bool closeFile(bool askSave, bool reset);
    // Empties the document: zeroed record, no rows, stations or marks, empty views.
    void resetDocument();
    // Whether the open file's rows begin at its header's start depth, so that a dialog offers the header's range as
    // it always did; else it offers the rows'.
    bool rowsBeginAtHeaderStart() const;
    // Depth (m) of the first row of a data file from its encoder count; true on failure.
    static bool getFileStartEncoderDepth(const QString &path, float pulseStep, float &depth);
    // The word after a save made the companion file created (the open made none): where it is, and, where
    // companions differing from it only by letter case lie beside it, that those were neither read nor changed.
    static QString companionCreatedText(const QString &created);

private:
    // Why a damaged survey does not open, naming the damage (found, when the check names none) and the repair tool.
    static QString damagedSurveyText(const QString &path, const QString &found);
    // The untouched copy of the displayed rows.
    void backupImageRows();
    // Rebuilds the trajectory page, recomputing the stations first when recompute.
    void updateTrackData(bool recompute);
    // Coordinates and deviations of every station, and the final deviation of the record.
    void calTrackMeasureData();
    // The design line and design points, handed to the page.
    void calTrackDesignData(bool refit);
    // The state after a failed open: no document, no current file in the database, empty views and
    // the actions of a project without an open file.
    void enterClosedState();
    // Closes the open data file, with the save question, before another project is opened or created.
    // False when the user kept a measurement not yet stored: the file, and the project, stay open.
    bool closeFileForProjectChange();

private:
    // --- Mark, gamma and image-window commands: helpers ---
    friend class MarkCommandsTestAccess; // tests run the dip repair with chosen corrections
    // Reads the rows from start to start + window length (the display section length unless a length is
    // given) into the views. Returns 1 when rows were shown, 0 when the range holds no rows, -1 when the read
    // failed, -2 when the user cancelled a long read (the earlier window stays shown, rows and all).
    // *startToMove (when given) moves by diff on 1 and 0, not on -1 or -2.
    int loadImageWindow(float start, float *startToMove, float diff, const char *who, float length = -1.0f);
    // The gamma page's strip shows the rows of the gamma window, so a feature on the wall and its gamma peak
    // share a screen row.
    void loadGrStrip();
    void restoreImageRows();
    // False when the user cancelled the read: the earlier length and window stay.
    bool applyZoomLevel();
    // Shows the window of a new length (and step) from the file's start; false when the user cancelled the read,
    // which leaves the earlier length and window.
    bool showWindowOfLength(float length, float step);
    // Reads the gamma window moved by diff; false (window unmoved, curves empty) when the read failed.
    bool loadGrWindow(float diff);
    // The mark list refresh: clearing the displays, then reading the list back and handing it down.
    void clearRockDescDisplays();
    void reloadRockDescList();
    void refreshRockDescList();
    void clearGrRockDescDisplays();
    void reloadGrRockDescList();
    void refreshGrRockDescList();
    // Deep copies of the marks for the edit dialogs; the attitude marks' positions when asked for.
    QList<QSharedPointer<RockDescInfo>> copyRockDescList(QVector<int> *attitudePositions) const;
    // Writes the marks the user changed (the copies that differ from asRead, the list as read when the copies
    // were made) back in one transaction, each only while the project holds it as it was read. False, after
    // telling the user why, when nothing could be stored (the project is as it was). standing, when given, gets
    // the marks another program changed or removed (null) as the project now holds them, for the dialog to show;
    // the user is then told that it shows them.
    bool writeRockDescCopies(const QList<QSharedPointer<RockDescInfo>> &asRead,
                             const QList<QSharedPointer<RockDescInfo>> &copies,
                             QHash<int, QSharedPointer<RockDescInfo>> *standing = nullptr);
    // The same for the gamma marks of the gamma mark edit dialog.
    bool writeGrRockDescCopies(const QList<QSharedPointer<GrRockDescInfo>> &asRead,
                               const QList<QSharedPointer<GrRockDescInfo>> &copies,
                               QHash<int, QSharedPointer<GrRockDescInfo>> *standing);
    // Why a write of marks stored nothing: marks gone meanwhile (missing), marks another program changed since
    // they were read (changed), or else the database's error.
    QString markWriteFailureReason(int missing, int changed) const;
    // What to do after a save of a dialog met such marks; empty after any other failure. shownInDialog: the
    // dialog comes back showing them as they now stand, else as the user left it.
    QString markConflictAdvice(int missing, int changed, bool shownInDialog) const;
    // Backs the project up, then writes the corrected dips of the copies of asRead (whole attitudes where rewrites
    // say so, DipRepairRules::applyCorrections). False, with nothing written and the user told, when no backup
    // could be made or the marks could not be stored.
    bool applyDipRepair(const QList<QSharedPointer<RockDescInfo>> &asRead, QList<QSharedPointer<RockDescInfo>> &copies,
                        const QVector<int> &attitudePositions, const QVector<int> &checkedRows, int decimals,
                        const QVector<QVector2D> &pairs, const QVector<DipRepairRules::Rewrite> &rewrites = {},
                        const QVector<QVector2D> &directions = {});
    float getHoleDiameterAtDepth(const QMap<float, float> &diameters, float depth) const;
    void collectAttitudeData(QVector<QVector2D> &dips, QStringList &descriptions, QVector<QVector2D> &depths) const;
    void collectGapData(QVector<QVector2D> &angles, QStringList &descriptions, QVector<QVector2D> &depths);
    void copyGrDataRange(QList<QSharedPointer<GrDataInfo>> &out, double start, double stop) const;

private:
    // --- imports, report data, project information and trajectory parameters ---
    QString askImportFile(const QString &caption, const QString &filter);
    // The marks read from an old project: the usable ones replace the hole's marks once the user agrees.
    void importOldProjectMarks(const QList<QSharedPointer<RockDescInfo>> &marks);
    bool confirmMarkReplacement();
    void importMarksFromWorkbook(bool currentLayout);
    void importMarksFromDatabase(const QString &caption, const QString &filter);
    // Replaces the open file's marks by the imported ones; with none read, nothing changes and the user is told.
    // rowsText: what the workbook's rows left out or taken otherwise than typed, told to the user with the result.
    bool replaceImportedMarks(const QList<QSharedPointer<RockDescInfo>> &marks, const QString &rowsText = QString());
    // The sentence that tells how many rows an import skipped; empty when none.
    static QString skippedRowsText(int skippedRows);
    void reloadRockDescListAfterImport();
    // Hands the report service every gamma sample of the file.
    void prepareReportGrData();
    // An output read the hole's marks from the project: the views get them as the output took them.
    void onOutputMarksRead(const QList<QSharedPointer<RockDescInfo>> &marks,
                           const QList<QSharedPointer<GrRockDescInfo>> &grMarks);
    // The row of the project's file list whose path is the open file's; -1 when there is none.
    int openFileHoleRow() const;
    void applyProjectInfoChanges(int mask, const FileHeader &before, int startDepthCm, double pulseStepMm);
    // Every project write of one 工程信息 acceptance (the record already edited) in one transaction: all of them,
    // or (false, lastErrorCause saying why) none.
    bool storeProjectInfoChanges(int mask, int startDepthCm, double pulseStepMm, int row);
    void showOpenFileHoleInfo(int row);
    double openHoleBottom() const;
    // Apply an edit of the declination or an amendment to the stations' angles.
    void angleMagneticChanged();
    void headingAmendChanged();
    void pitchAmendChanged();
    // Turns the stations, turned so far by declination and the two amendments (just read: the data file's
    // declination, no amendment), by the declination and the amendments the record holds.
    void applyKeptTrackAngles(qint16 declination, double headingAmend = 0.0, double pitchAmend = 0.0);
    // After a save took values another program stored in the companion file: the views and the trajectory
    // follow what changed from before.
    void showTakenCompanionValues(const FileHeader &before);
    // After a save made the companion file the open did not make: says so, and where.
    void sayCompanionCreated(const CompanionFile::Result &saved);
    // Before a dialog shows values of the companion file: the record takes the named values another program
    // stored there meanwhile, and the views follow, so that the dialog shows the file as it stands.
    void followCompanionFile(const QStringList &names);
    // Asked before a save writes over values another program changed too: true takes theirs, false keeps ours.
    bool askCompanionClashes(const QVector<CompanionFile::Clash> &clashes);
    friend class TrackCommandsTestAccess;

    // -----------------------------------------------------------------------------------------------------------
    // The project as another program changes it (another geologist on the same project)
protected:
    // Activation of the window: the hole list follows the project.
    void changeEvent(QEvent *event) override;

private:
    // When another connection wrote the project since the window last read its hole list: the list read again (a
    // line in the status bar when it changed), and the open hole closed, with a box naming it, when it is gone.
    // Left alone while an export runs; done when it has ended.
    void followProjectChanges();
    // The same at an activation, once the clicks that came with it have been handled: the click that brings the
    // window back, or its double-click, acts on the hole list the user saw, and the list follows after it.
    void followProjectChangesAfterInput();
    // Runs the follow once no mouse button has been pressed or released for a double-click's time (started again
    // by each); null until the first activation that found the project changed.
    QTimer *m_pFollowAfterInputTimer = nullptr;
    QObject *m_pFollowInputWatch = nullptr;
    // The same while the window is in use or just shown: a window that is never left (the user's own display) and a
    // page left open follow too. The project's change counter is read once a second; only a change starts a follow.
    void watchProjectChanges();
    QTimer *m_pProjectWatchTimer = nullptr;
    // The hole list read again from the project; true, with a line in the status bar, when it changed.
    bool refreshHoleList();
    // Whether the pointer stands on the hole list's rows: a follow then leaves the list as it is (said once in the
    // status bar, m_blHoleListFollowWaits set) until the pointer has left.
    bool holeListUnderPointer() const;
    bool m_blHoleListFollowWaits = false;
    // After a read or store of the open hole failed: whether the hole is gone from the project. When it is, a box
    // says so and the hole is closed as soon as the command under way has returned.
    bool openHoleGoneAfterFailure();
    // Says that the open hole is gone (its index row removed, or only its tables), naming it, and closes it: the
    // pick not stored is dropped, the changed settings are offered for saving as on any close.
    void closeRemovedHole(bool indexRowRemoved);
    // After a read of the open survey failed (a jump, an export): whether its file is gone from the place the
    // project names (moved, renamed or removed by another program). When it is, a box says so, naming it, and offers
    // the path repair as soon as the command under way has returned; a survey repaired opens again from its place.
    bool openSurveyGoneAfterFailure();
    void offerSurveyPathRepair(const QString &path);
    // Before a jump: whether the open survey's file is gone; when it is, the box of openSurveyGoneAfterFailure says
    // so at once, every time.
    bool surveyGoneSaid();
    // The line of the removal question that counts the marks and gamma marks removed with the file.
    static QString removedMarksText(int marks, int grMarks);
    bool m_blSurveyRepairPending = false;
    // SQLite's data_version of the window's connection when the hole list was last read.
    qint64 m_projectDataVersion = -1;
    // The open hole's marks and gamma marks read again where another connection wrote the project since they were
    // read (at an activation, a page shown, a store): the views, the statistics pages and the report service follow.
    // What this window has not stored (a pick waiting, the text typed for it) stays; the selected mark stays
    // selected, none where it is gone. True when a list changed. Left alone while an export runs.
    bool followOpenHoleMarks();
    // data_version when the open hole's marks were last read.
    qint64 m_marksDataVersion = -1;
    // Set while an add of ours writes the project through a connection of its own: no activation meanwhile takes
    // that for another program's change.
    bool m_blOwnProjectWrite = false;
    // Set while the window follows the project or closes a hole that is gone: activations then change nothing.
    bool m_blFollowingProject = false;
    bool m_blRemovedHoleClosePending = false;
};
