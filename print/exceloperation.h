#pragma once

#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QVector2D>

#include "datafiles/fileheader.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"
#include "print/excelengine.h"

class DataBaseOperation;

// The Excel worker. One instance lives on the excel thread and writes the workbooks the front end offers
// from the inputs set before a task is posted; further instances, one per import and without a parent,
// read workbooks back on the import's own thread and share nothing with it. The setters copy the lists
// (the records themselves are shared with the main window). Progress: 0 failure, 1 finished, any other
// value a percentage.
class ExcelOperation : public ExcelEngine
{
    Q_OBJECT
public:
    explicit ExcelOperation(QObject *parent = nullptr);
    ~ExcelOperation() override;

    void setShareData(QSharedPointer<FileHeader> fileHeader);
    void setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list);
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    // Empties the stations and marks; the templates and the titles stay.
    void clearExportData();
    void setHeaderList(QStringList list);
    void clearHeaderList();

    QSharedPointer<FileHeader> shareData() const { return m_pFileHeader; }
    QList<QSharedPointer<TrackPointInfo>> trackDataList() const { return m_trackDataList; }
    QList<QSharedPointer<RockDescInfo>> rockDescList() const { return m_rockDescInfoList; }
    QList<QSharedPointer<RockDescTempInfo>> rockDescTempList() const { return m_rockDescTempList; }
    QStringList headerList() const { return m_headerList; }
    QList<QList<QVariant>> *rowList() { return &m_rowList; }

    void emitProgressPrompt(int process);
    void init();
    void connectSlots();
    void noOp();

    // Importers, each run by a fresh instance on its own thread; the caller reads the list afterwards.
    void importDataFromExcel(QList<QSharedPointer<RockDescTempInfo>> *out);
    void importCustomRockFromExcel(QVector<QVector2D> *out);
    void importOldRockDescFromExcel(QList<QSharedPointer<RockDescInfo>> *out);
    void importRockDescFromExcel(DataBaseOperation *dataBase, int rowWidthWords,
                                 QList<QSharedPointer<RockDescInfo>> *out);

signals:
    // 0 failure, 1 finished, any other value a percentage.
    void progressPrompt(int process);

private slots:
    // Workbook tasks, posted to the excel thread.
    void createQsiNewExcelDoWorker();
    void createRockDescExcelDoWorker();
    void createRockDescTempExcelDoWorker();

protected:
    QStringList m_headerList;
    QSharedPointer<FileHeader> m_pFileHeader;
    QList<QSharedPointer<TrackPointInfo>> m_trackDataList;
    QList<QSharedPointer<RockDescInfo>> m_rockDescInfoList;
    QList<QSharedPointer<RockDescTempInfo>> m_rockDescTempList;
    QList<QList<QVariant>> m_rowList;
};
