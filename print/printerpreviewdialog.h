#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"

class DataBaseOperation;
class ExcelOperation;
class PrintPreviewWindow;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QThread;
class WordOperation;

// Owns the two report workers and their threads (the Word worker and the Excel worker), forwards the data
// the front end hands over, posts the workers' tasks, relays their progress and draws print and preview pages.
// A dialog that is never shown.
//
// A task works on its inputs as they stood when it was posted: the forwarders store the inputs on the GUI
// thread (the Word inputs in a renderer of the GUI thread's own, which also draws print and preview), and
// each post hands the worker copies of them, the marks' records and the file record included, together with
// a copy of the settings and the names of the project and the hole (the worker reads the hole's rows through a
// connection of its own), in an event that its thread runs right before the task. Nothing of a worker is
// touched from the GUI thread while it runs a task, and the worker touches nothing of the window's.
class PrinterPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrinterPreviewDialog(QWidget *parent = nullptr);
    // Stops both threads once their current task is done and deletes the workers.
    ~PrinterPreviewDialog() override;

    // Forwarders.
    void setDataBaseOperation(DataBaseOperation *dataBase);
    DataBaseOperation *getDataBaseOperation() const;
    void setShareData(QSharedPointer<FileHeader> fileHeader);
    QSharedPointer<FileHeader> &getShareData();
    void setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list);
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    QList<QSharedPointer<RockDescInfo>> *getRockDescList();
    void setCustomRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    bool isCustomRockMode() const;
    void clearGrData();
    void setGrData(QList<QSharedPointer<GrDataInfo>> list);
    void setGrValueRange(double min, double max);
    void setTempValueRange(double min, double max);
    void setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list);
    void setGrExportFileNames(const QString &first, const QString &second);
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void clearExportData();
    void setDepthRange(double start, double stop);
    // The data file the pages are read from and the output; with forWord also the Word document's name.
    void setExportFileName(const QString &dataFile, const QString &exportFile, bool forWord);

    // Word worker tasks.
    void startCreateNewWord();
    void startCreateImage();
    void startCreateGapImage();
    void startExportGrData();

    // Excel worker tasks: each sets the worker's column titles, then posts the task.
    void startCreateRockDescExcel();
    void startCreateQsiNewExcel();
    void startCreateRockDescTempExcel();

    // Opens the print preview and returns when the user closes it. The pages are drawn as they come into view.
    void showPrintPreview();
    // The open preview, while showPrintPreview runs.
    PrintPreviewWindow *previewWindow() const { return m_pPreviewWindow; }

    // The page count of the image pages for a depth range (m), a section length (m) and a grid; lastColumns
    // gets the columns of a last, partial page (0 when every page is full). Every page of the range
    // counts; 0 for a range, section or grid that gives no page.
    static int imagePageCount(double startDepth, double stopDepth, double sectionLength, int rows, int cols,
                              int *lastColumns = nullptr, int *sections = nullptr);

    // Makes the printer the program's PDF printer: full page at 150 dpi; a real (not preview) printer that is
    // not a PDF printer becomes one, and without an output file the user is asked for one (proposed beside
    // the data file, with its base name and ".pdf"). False when the user cancels.
    static bool usePdfPrinter(QPrinter *printer, QWidget *parent, const QString &dataFile);

    // Why the marks of the last output that takes them could not be read; empty when they were.
    QString readFailure() const { return m_strReadFailure; }
    // What the last output that took the marks left out of them, for its end to say; empty when nothing.
    QString outputNote() const { return m_strOutputNote; }

    // For the front end and for checking.
    WordOperation *wordOperation() const { return m_pWordOperation; }
    ExcelOperation *excelOperation() const { return m_pExcelOperation; }
    WordOperation *printRenderer() const { return m_pPrintRenderer; }
    QThread *wordThread() const { return m_pWordThread; }
    QThread *excelThread() const { return m_pExcelThread; }

signals:
    void progressPrompt(int process);
    // An output that draws or lists the hole's marks read them, and the gamma marks, from the project as it
    // started (another program may have stored some since the window handed its lists over).
    void marksRead(const QList<QSharedPointer<RockDescInfo>> &marks,
                   const QList<QSharedPointer<GrRockDescInfo>> &grMarks);

public slots:
    void onProgressPrompt(int process);
    void drawPrintPreview(QPrinter *printer);

protected:
    // Hands the Word worker copies of every input and posts the slot named by member ("1…DoWorker()"); with
    // marksFromProject the task takes the marks and gamma marks as the project holds them at the post, and fails
    // (progress 0) when they cannot be read.
    void postWordTask(const char *member, bool marksFromProject = false);
    // The same for the Excel worker, with the column titles of the sheet the task writes.
    void postExcelTask(const QStringList &headers, const char *member);

private:
    // What one drawing prints, worked out on the painter it draws with.
    struct PrintPlan {
        int rows = 1;
        int cols = 1;
        QString title;
        QStringList names;
        QStringList values;
        bool projectPage = false;
        double start = 0;
        double stop = 0;
        int imagePages = 0;
        int lastColumns = 0;   // columns of a last, partial image page; 0 when every page is full
        double lastStart = 0;  // start depth of that page
        bool rockPage = false; // the fracture-analysis page
        bool grPage = false;
        bool fisherPage = false;
        int pageCount() const;
    };
    enum DrawResult { Drawn, NothingToDraw, Cancelled, DrawFailed };

    // Lays the pages out for the painter's device and writes the lowered rows and columns into the settings;
    // false when there is no page to draw.
    bool preparePages(QPainter *painter, int resolution);
    // Lays the pages out on an A4 page at the print resolution, as the preview shows them.
    bool layOutPreviewPages(QSize *pageSize);
    // Draws page index (0-based, in print order) of the plan preparePages made.
    void drawPage(QPainter *painter, int index);
    // Every page on the device, with a progress dialog that can cancel when showProgress is set. A page whose rows
    // could not be read from the project fails the drawing, the reason in why.
    DrawResult drawAllPages(QPagedPaintDevice *device, int resolution, bool showProgress, QString *why = nullptr);
    // Prints to the printer's PDF file: the file is replaced only by a whole PDF; its end is told the user: where the
    // file went, or why it failed.
    bool printToPdfFile(QPrinter *printer);
    // The hole's marks and gamma marks as the project holds them now, through the window's database service (the
    // lists handed over, without one), told through marksRead. False, the reason in readFailure(), when they
    // cannot be read.
    bool readMarksForOutput(QList<QSharedPointer<RockDescInfo>> &marks, QList<QSharedPointer<GrRockDescInfo>> &grMarks);
    // The same for the print, the preview and the rock-description workbook, into the renderer (its custom-mark
    // mode kept) and the workbook's inputs.
    bool takeMarksForOutput();
    QString m_strReadFailure;
    QString m_strOutputNote;

    PrintPlan m_plan;
    PrintPreviewWindow *m_pPreviewWindow = nullptr;

    WordOperation *m_pWordOperation = nullptr;
    QThread *m_pWordThread = nullptr;
    ExcelOperation *m_pExcelOperation = nullptr;
    QThread *m_pExcelThread = nullptr;

    // GUI thread: the Word inputs as forwarded, and the renderer of print and preview.
    WordOperation *m_pPrintRenderer = nullptr;
    bool m_blWordExport = false; // the last export name was also the Word document's
    // GUI thread: the Excel inputs as forwarded.
    QSharedPointer<FileHeader> m_excelFileHeader;
    QList<QSharedPointer<TrackPointInfo>> m_excelTrackDataList;
    QList<QSharedPointer<RockDescInfo>> m_excelRockDescList;
    QList<QSharedPointer<RockDescTempInfo>> m_excelRockDescTempList;
    QString m_excelFileName;
};
