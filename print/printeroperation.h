#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"

class DataBaseOperation;
class QPrinter;
struct FileHeader;
struct TrackPointInfo;

// The print and export service: printing, preview, page images, the Word report and the Excel
// workbooks of the open data file. An invisible widget that parents its own dialogs. For now it
// keeps nothing and starts no export.
class PrinterOperation : public QWidget
{
    Q_OBJECT
public:
    explicit PrinterOperation(QWidget *parent = nullptr);
    ~PrinterOperation() override;

    void setDataBaseOperation(DataBaseOperation *dataBase);
    void setDataFileName(QString path);
    void setShareData(QSharedPointer<FileHeader> fileHeader);
    void setDepthRange(double start, double stop);
    void setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list);
    void setGrValueRange(double min, double max);
    void setTempValueRange(double min, double max);
    void setGrData(QList<QSharedPointer<GrDataInfo>> list);
    void clearGrData();
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void setCustomRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list);
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void clearExportData();
    bool isCustomRockMode() const;

    void showPrinterSetupDialog();
    void exportRockDescTempToExcel();
    void exportTrackDataToExcel();
    void exportRockDescToExcel();

signals:
    void projectInfoCilcked();
    void outputWordCilcked();
    void printPreviewCilcked();
    void printCilcked();
    void printCtrlParamsChanged();
    void paintRequested(QPrinter *printer);
    void customRockExportOk();
    void imageExport3DCylinder();

public slots:
    void onOutputImageCilcked();
    void exportGapImage();
    void onOutputWordCilcked();
    void onPrintPreviewCilcked();
    void onPrintCilcked();
};
