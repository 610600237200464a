#pragma once

#include <QTimer>

#include "database/databaseoperation.h"
#include "mainwindow/mainwindow.h"

class DataBaseOperation;
class FileProcess;
class PrinterOperation;
class ShowDataWidget;

// Reaches the main window's document state, so that a test can stand the window in a situation
// (a data file open, a setting changed, a list loaded) without going through the file commands.
class MainWindowTestAccess
{
public:
    static void setDataFilePath(MainWindow &w, const QString &path)
    {
        w.m_strDataFilePath = path;
        w.m_blFileOpened = !path.isEmpty();
    }
    static FileHeader *fileHeader(MainWindow &w) { return w.m_pFileHeader.data(); }
    static DataBaseOperation *database(MainWindow &w) { return w.pDataBaseOperation; }
    static ShowDataWidget *viewContainer(MainWindow &w) { return w.pShowDataWidget; }
    static PrinterOperation *printer(MainWindow &w) { return w.pPrinterOperation; }
    static FileProcess *fileProcess(MainWindow &w) { return w.pFileProcess; }
    static QStackedWidget *stack(MainWindow &w) { return w.pStackedWidget; }
    static void setArguments(MainWindow &w, const QStringList &arguments) { w.m_strListArguments = arguments; }
    // The question before a workbook import replaces the file's marks; whether it was answered 是.
    static bool confirmMarkReplacement(MainWindow &w) { return w.confirmMarkReplacement(); }
    // Why the open refuses a damaged survey (found: what the open's own read found).
    static QString damagedSurveyText(const QString &path, const QString &found)
    {
        return MainWindow::damagedSurveyText(path, found);
    }
    static void setRockDescList(MainWindow &w, const QList<QSharedPointer<RockDescInfo>> &list)
    {
        w.m_rockDescList = list;
    }
    static void setGrDataList(MainWindow &w, const QList<QSharedPointer<GrDataInfo>> &list) { w.m_grDataList = list; }
    // The marks and gamma marks the window's views show.
    static QList<QSharedPointer<RockDescInfo>> rockDescList(MainWindow &w) { return w.m_rockDescList; }
    static QList<QSharedPointer<GrRockDescInfo>> grRockDescList(MainWindow &w) { return w.m_grRockDescList; }
    // The fractures 导入自定义裂隙数据 read, which the analysis views show instead of the file's marks.
    static QList<QSharedPointer<RockDescInfo>> customRockDescList(MainWindow &w) { return w.m_customRockDescList; }
    static void setDepths(MainWindow &w, float fileStart, float imageStart)
    {
        w.m_fFileStartDepth = fileStart;
        w.m_fImageStartDepth = imageStart;
    }
    static QObject *object(MainWindow &w, const char *name) { return w.findChild<QObject *>(QLatin1String(name)); }

    // The open document.
    static QString dataFilePath(MainWindow &w) { return w.m_strDataFilePath; }
    static int imageRowCount(MainWindow &w) { return w.m_imageRowList.size(); }
    static int backupRowCount(MainWindow &w) { return w.m_imageRowBackupList.size(); }
    static int trackPointCount(MainWindow &w) { return w.m_trackPoints.size(); }
    static QList<QSharedPointer<TrackPointInfo>> trackPoints(MainWindow &w) { return w.m_trackPoints; }
    static void setTrackPoints(MainWindow &w, const QList<QSharedPointer<TrackPointInfo>> &stations)
    {
        w.m_trackPoints = stations;
    }
    static int grDataCount(MainWindow &w) { return w.m_grDataList.size(); }
    static QList<QSharedPointer<GrDataInfo>> grDataList(MainWindow &w) { return w.m_grDataList; }
    // What printing, the page images and the Word report are handed of the gamma log.
    static void prepareReportGrData(MainWindow &w) { w.prepareReportGrData(); }
    static bool grDataExist(MainWindow &w) { return w.m_blGrDataExist; }
    static void setGrDataExist(MainWindow &w, bool exists) { w.m_blGrDataExist = exists; }
    static float fileStartDepth(MainWindow &w) { return w.m_fFileStartDepth; }
    // The display window: its rows, where it starts, and a new length read as the section-length command does.
    static QList<QSharedPointer<ImageRowInfo>> imageRows(MainWindow &w) { return w.m_imageRowList; }
    static float imageStartDepth(MainWindow &w) { return w.m_fImageStartDepth; }
    static bool showWindowOfLength(MainWindow &w, float length, float step)
    {
        return w.showWindowOfLength(length, step);
    }
    static void setLongReadDialogDelay(MainWindow &w, int ms) { w.m_nLongReadDialogDelayMs = ms; }
    static void updateFileTable(MainWindow &w) { w.updateFileTable(); }
    // The row of the hole list that holds the survey at path, as the project's index model orders it; -1 for none.
    static int holeRow(MainWindow &w, const QString &path)
    {
        for (int row = 0; !w.pDataBaseOperation->getHoleFilePath(row).isEmpty(); ++row)
            if (w.pDataBaseOperation->getHoleFilePath(row) == path)
                return row;
        return -1;
    }
    // Whether an activation found the project changed and the window waits for the input that came with it before
    // it follows.
    static bool followWaitsForInput(MainWindow &w)
    {
        return w.m_pFollowAfterInputTimer && w.m_pFollowAfterInputTimer->isActive();
    }
    // The old-project import after its reader: the marks it read.
    static void importOldProjectMarks(MainWindow &w, const QList<QSharedPointer<RockDescInfo>> &marks)
    {
        w.importOldProjectMarks(marks);
    }

    // --- the design line of the trajectory ---
    static QVector<TrackPoint3D> designLineBegin(MainWindow &w) { return w.m_designLineBegin; }
    static QVector<TrackPoint3D> designLineEnd(MainWindow &w) { return w.m_designLineEnd; }
};
