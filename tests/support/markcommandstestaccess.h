#pragma once

// Stands a main window in the state an open data file leaves it, without the file commands: a project
// database with the file's tables, 20 m of image rows and gamma samples, the shared record and the start
// depths. Shared by the tests that drive mark, gamma and description commands through the main window.

#include <QAction>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector2D>

#include <cmath>
#include <cstring>

#include "database/databaseoperation.h"
#include "datafiles/fileheader.h"
#include "datafiles/grdatafilerecord.h"
#include "datafiles/lynxheader.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatamanagewidget.h"
#include "support/datafilefixture.h"

class RockDescSetupDlg;
class ShowDataWidget;

class MarkCommandsTestAccess
{
public:
    static const int kWidth = 70;       // 64 pixels per row
    static const int kStartCm = 1000;   // the file starts at 10 m
    static const int kEncoderStep = 20; // 20 counts of 0.5 mm: one row per 10 mm
    static const int kRowCount = 2001;  // 10 m to 30 m
    static const int kGrCount = 2001;   // one gamma sample per 10 mm over the same range

    // rowCount and encoderStep describe a file written with the same values (the defaults: 20 m at 10 mm).
    static bool openFixture(MainWindow &w, const QString &databasePath, const QString &dataFilePath,
                            const LYNXheader &header, int rowCount = kRowCount, int encoderStep = kEncoderStep)
    {
        DataBaseOperation *db = w.pDataBaseOperation;
        if (!db || !db->openDataBase(databasePath))
            return false;
        w.m_strDataBasePath = databasePath;
        db->openDataTable(0, true);
        db->openDataTable(1, true);
        db->setCurrentHoleFile(dataFilePath);
        for (int type = 2; type <= 6; ++type)
            db->openDataTable(type, true);
        if (!DataFileFixture::fillPixelTable(*db, header, rowCount, encoderStep))
            return false;
        QList<QSharedPointer<GrDataFileRecord>> samples;
        for (int i = 0; i < kGrCount; ++i) {
            QSharedPointer<GrDataFileRecord> r(new GrDataFileRecord);
            r->depth = kStartCm * 10 + i * 10;
            r->gr_data = 100.0 + (i % 10) * 10.0;
            r->temp_data = 20.0;
            samples << r;
        }
        if (!db->insertGrDataList(samples))
            return false;
        db->openDataTable(5, true);

        std::memset(w.m_pFileHeader.data(), 0, sizeof(FileHeader));
        FileHeader &record = *w.m_pFileHeader;
        record.nFileType = 5;
        record.lynxHeader = header;
        record.lynxHeader.rows = rowCount;
        record.lynxHeader.total_pulses = (rowCount - 1) * encoderStep;
        record.lynxHeader.section_length = 1.0f;
        record.lynxHeader.section_step = 0.05f;
        record.headerExt.dStartDepth = kStartCm / 100.0;
        record.headerExt.nHoleDiameter = 96;
        record.headerExt.fGrWindowLen = 2.0f;
        record.headerExt.fGrDepthStep = 0.05f;
        w.m_strDataFilePath = dataFilePath;
        w.m_blFileOpened = true;
        w.m_blGrDataExist = true;
        w.m_fFileStartDepth = w.m_fImageStartDepth = w.m_fGrImageStartDepth = w.m_fGrStartDepth = kStartCm / 100.0f;
        w.m_nZoomLevel = 0;
        w.setActionsEnabled(false);
        w.updateDataFaceType(1);
        w.updateRockTemplateList();
        w.refreshRockDescList();
        w.refreshGrRockDescList();
        return true;
    }

    // A gap-width measurement over start..stop (m) of a file starting at kStartCm with a row per 10 mm, handed to
    // the window as the image page hands a finished pick.
    static void finishGap(MainWindow &w, double start, double stop)
    {
        RockDescInfo info;
        info.desc_type = 1;
        info.start_depth = start;
        info.stop_depth = stop;
        info.start_pixel = int(std::lround((start - kStartCm / 100.0) * 100.0));
        info.stop_pixel = int(std::lround((stop - kStartCm / 100.0) * 100.0));
        info.rock_len = stop - start;
        info.rock_desc = QStringLiteral("AL = 28.0mm");
        info.coord_pos = QStringLiteral("(5, %1); (5, %2); ").arg(info.start_pixel).arg(info.stop_pixel);
        if (auto *stack = w.findChild<ShowDataManageWidget *>())
            emit stack->mapPolygonFinished(QStringLiteral("(%1m, 10°); ").arg(start), info);
    }

    // A mark of the fixture's file as the measuring tools hand it over (type: tool number; attitudes at 135°/3°).
    static RockDescInfo makeMark(int type, const QString &text, double start, double stop)
    {
        RockDescInfo info;
        info.desc_type = type;
        info.rock_desc = text;
        info.start_depth = start;
        info.stop_depth = stop;
        info.start_pixel = int((start - kStartCm / 100.0) * 100);
        info.stop_pixel = int((stop - kStartCm / 100.0) * 100);
        info.p_angle = type == 2 ? 3.0 : -100.0;
        info.h_angle = type == 2 ? 135.0 : -100.0;
        info.coord_pos = QStringLiteral("(1, 2); (30, 40); ");
        return info;
    }
    // A gamma mark of legend number legend.
    static GrRockDescInfo makeGrMark(int legend, double start, double stop,
                                     const QString &text = QStringLiteral("砂岩"))
    {
        GrRockDescInfo info;
        info.desc_type = legend;
        info.start_depth = start;
        info.stop_depth = stop;
        info.rock_desc = text;
        return info;
    }

    static ShowDataWidget *container(MainWindow &w) { return w.pShowDataWidget; }
    static DataBaseOperation *database(MainWindow &w) { return w.pDataBaseOperation; }
    static FileHeader &record(MainWindow &w) { return *w.m_pFileHeader; }
    static QSharedPointer<FileHeader> sharedRecord(MainWindow &w) { return w.m_pFileHeader; }
    static QAction *action(MainWindow &w, const char *name) { return w.findChild<QAction *>(QLatin1String(name)); }
    static float imageStart(MainWindow &w) { return w.m_fImageStartDepth; }
    static void setImageStart(MainWindow &w, float depth) { w.m_fImageStartDepth = depth; }
    static float grImageStart(MainWindow &w) { return w.m_fGrImageStartDepth; }
    static float grStart(MainWindow &w) { return w.m_fGrStartDepth; }
    static void setGrStart(MainWindow &w, float depth) { w.m_fGrStartDepth = depth; }
    static int zoomLevel(MainWindow &w) { return w.m_nZoomLevel; }
    static const QList<QSharedPointer<ImageRowInfo>> &rows(MainWindow &w) { return w.m_imageRowList; }
    static const QList<QSharedPointer<ImageRowInfo>> &backupRows(MainWindow &w) { return w.m_imageRowBackupList; }
    static const QList<QSharedPointer<RockDescInfo>> &marks(MainWindow &w) { return w.m_rockDescList; }
    static const QList<QSharedPointer<TrackPointInfo>> &trackPoints(MainWindow &w) { return w.m_trackPoints; }
    static const QList<QSharedPointer<GrRockDescInfo>> &grMarks(MainWindow &w) { return w.m_grRockDescList; }
    static const QList<QSharedPointer<GrDataInfo>> &grData(MainWindow &w) { return w.m_grDataList; }
    static void setDataBasePath(MainWindow &w, const QString &path) { w.m_strDataBasePath = path; }
    static bool dipRepair(MainWindow &w, const QVector<int> &rows, int decimals, const QVector<QVector2D> &pairs)
    {
        QVector<int> positions;
        QList<QSharedPointer<RockDescInfo>> copies = w.copyRockDescList(&positions);
        const bool ok = w.applyDipRepair(w.m_rockDescList, copies, positions, rows, decimals, pairs);
        w.refreshRockDescList();
        return ok;
    }
    static RockDescSetupDlg *setupDialog(MainWindow &w) { return w.pRockDescSetupDlg; }
    static float diameterAt(MainWindow &w, const QMap<float, float> &map, float depth)
    {
        return w.getHoleDiameterAtDepth(map, depth);
    }
    static void gapData(MainWindow &w, QVector<QVector2D> &angles, QStringList &texts, QVector<QVector2D> &depths)
    {
        w.collectGapData(angles, texts, depths);
    }
    static void attitudeData(MainWindow &w, QVector<QVector2D> &dips, QStringList &texts, QVector<QVector2D> &depths)
    {
        w.collectAttitudeData(dips, texts, depths);
    }
};
