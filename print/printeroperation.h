#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"

class DataBaseOperation;
class PrinterPreviewDialog;
class PrinterSetupDialog;
class ProgressDialog;
class QPrinter;

// The print and export service: the main window's one entry point for printing, preview, page images, the
// fracture-analysis image, the Word report, the workbooks, the gamma text and the report set-up dialog. An
// invisible widget (given the main window as its parent, it is never shown with it) that parents its own dialogs. It
// hands every datum down to the workers, asks for the output file, shows the progress and opens the finished document.
// One output runs at a time: while an export task runs, another export, a print or a preview does not start and the
// running task's progress is shown again.
class PrinterOperation : public QWidget
{
    Q_OBJECT
public:
    explicit PrinterOperation(QWidget *parent = nullptr);
    ~PrinterOperation() override;

    // Data handed down.
    void setDataBaseOperation(DataBaseOperation *dataBase);
    DataBaseOperation *getDataBaseOperation() const;
    void setDataFileName(QString path);
    void setShareData(QSharedPointer<FileHeader> fileHeader);
    QSharedPointer<FileHeader> &getShareData();
    void setDepthRange(double start, double stop);
    void setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list);
    void setGrValueRange(double min, double max);
    void setTempValueRange(double min, double max);
    void setGrData(QList<QSharedPointer<GrDataInfo>> list);
    void clearGrData();
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    QList<QSharedPointer<RockDescInfo>> *getRockDescList();
    void setCustomRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list);
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void clearExportData();
    bool isCustomRockMode() const;

    // Entry points.
    void showPrinterSetupDialog();
    void exportRockDescTempToExcel();
    void exportTrackDataToExcel();
    void exportRockDescToExcel();
    // Gamma and temperature by depth as GB18030 text; secondPath is kept with the worker and read by nothing.
    void exportGrDataToTxt(const QString &dataFile, const QString &secondPath);

    // For the main window's tests and for checking.
    int exportType() const { return m_exportType; }
    QString exportFileName() const { return strExportFileName; }
    bool isTaskRunning() const { return m_bTaskRunning; }
    // The data file the running export reads; empty when none runs.
    QString runningTaskDataFile() const;
    // Before the program ends: while an export runs, asks whether to end with it (a report or page images are
    // cancelled, the earlier files staying; another export is waited for). False when the user keeps the program.
    // While the question is open the progress box is put away (it stays above other windows and would cover the
    // question), a report or page images do not replace the earlier files, and the task's end is told only once
    // the question is answered "否"; after "是" the program ends without it.
    bool endForClose(QWidget *parent);
    ProgressDialog *progressDialog() const { return m_pProgressDialog; }
    PrinterSetupDialog *printerSetupDialog() const { return m_pPrinterSetupDialog; }
    PrinterPreviewDialog *printerPreviewDialog() const { return m_pPrinterPreviewDialog; }
    // The name a save dialog proposes: the data file's folder, the separator, its name up to the first dot and
    // the suffix.
    QString defaultFileName(const QString &suffix) const;
    // The name a workbook is saved under: the program writes xlsx packages only, and an office program
    // refuses or warns about such a package named ".xls", so ".xls" becomes ".xlsx" and a name without either
    // gets ".xlsx".
    static QString xlsxFileName(const QString &chosen);

signals:
    void projectInfoCilcked();
    void outputWordCilcked();
    void printPreviewCilcked();
    void printCilcked();
    void printCtrlParamsChanged();
    void paintRequested(QPrinter *printer);
    void customRockExportOk();
    void imageExport3DCylinder();
    // An output that takes the hole's marks (the Word report, page images, the fracture-analysis image, the
    // rock-description workbook, print and preview) read them, and the gamma marks, from the project as it started:
    // the window shows what the output takes.
    void marksRead(const QList<QSharedPointer<RockDescInfo>> &marks,
                   const QList<QSharedPointer<GrRockDescInfo>> &grMarks);
    // A task ended and what it said of its end was put away (its failure box closed, its last box answered): what
    // the window left alone while the task read the hole (another program's changes to the project) may show now.
    // Not sent when the program ends with the task.
    void taskEnded();

public slots:
    void onOutputImageCilcked();
    void exportGapImage();
    void onProgressPrompt(int process);
    void onProjectInfoCilcked();
    void onOutputWordCilcked();
    void onPrintPreviewCilcked();
    void onPrintCilcked();
    void onPrintCtrlParamsChanged();

private slots:
    // The progress dialog's cancel: the running Word report or page image export stops, the earlier files stay.
    void onCancelClicked();

private:
    // False, with the running task's progress shown again, while an export task runs.
    bool readyForOutput();
    // The report range against the depths the open hole's rows span, before an output that prints it (Word report,
    // page images, print, preview): a range of no length or that holds no row is refused, one that reaches beyond the
    // rows is cut to them (the settings keep the cut range), each said naming both. False when refused.
    bool acceptReportRange();
    // The sections of the accepted range: a last one that holds too few rows for a picture is left out, said, and the
    // range ends above it (the settings keep it; each later output of that range says it again); a range of one such
    // section, or with such a section before its last (a survey whose depths jump), is refused naming them. False
    // when refused.
    bool acceptSections(DataBaseOperation *db);
    // Tells the user where a finished page image export put its images: the folder and the names' pattern.
    void showImageExportPlace();
    void showGapImagePlace();
    // Asks before an image export replaces the images of its name in PNG/; false: keep them, export nothing.
    bool confirmEarlierImages(const QString &file);
    // The images of an earlier export to exportFile's name in its "PNG" folder, which an export of it replaces.
    static QStringList imageSetFiles(const QString &exportFile);
    // Shows the progress dialog for a new task and marks the task as running; a cancellable task (one of the
    // Word worker that stops half-way) gets the dialog's cancel button.
    void beginTask(const QString &prompt, bool cancellable = false);
    // replaced: the files the workbook takes the place of that its save dialog did not ask about, named at its end.
    void startExcelTask(const QString &file, void (PrinterPreviewDialog::*start)(), const QStringList &replaced = {});

    QString m_strDataFileName;
    QString strExportFileName;
    ProgressDialog *m_pProgressDialog = nullptr;
    PrinterSetupDialog *m_pPrinterSetupDialog = nullptr;
    PrinterPreviewDialog *m_pPrinterPreviewDialog = nullptr;
    int m_exportType = 0; // 0 none, 1 Excel workbook, 2 Word report, 3 page images
    bool m_bTaskRunning = false;
    bool m_bTextExport = false;     // the running or last task is the gamma text export
    bool m_bCancellable = false;    // the running task stops when asked to
    bool m_bCancelling = false;     // a cancel was asked for and the task has not ended yet
    bool m_bAskingClose = false;    // the question before the program ends is open
    bool m_bClosing = false;        // the user chose to end the program: the task's end shows nothing
    int m_deferredEnd = -1;         // the end (0 or 1) the task reported while the question was open
    bool m_bFailureShown = false;   // the progress box shows the last task's failure until the user closes it
    QString m_strImageExportFile;   // the name typed for the last page image export
    bool m_bGapImageExport = false; // the running image task is the fracture-analysis picture
    int m_nReplacedImages = 0;      // how many earlier images of that name it replaces
    QStringList m_excelReplaced;    // the file a workbook replaces that its save dialog did not ask about
    QString m_strTaskDataFile;      // the data file of the running or last task
    // The last section an output left out (the settings' stop was moved up to its start): every later output of the
    // same range leaves it out too, and says so as the first did.
    struct LeftOutSection {
        QString dataFile;
        double start = 0.0;
        double stop = 0.0;      // the stop the range had before
        double lastStart = 0.0; // where the range has ended since
        double sectionLength = 0.0;
        int rows = 0;
    };
    LeftOutSection m_leftOutSection;
};
