#include "print/printeroperation.h"

PrinterOperation::PrinterOperation(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PrinterOperation"));
}

PrinterOperation::~PrinterOperation() = default;

void PrinterOperation::setDataBaseOperation(DataBaseOperation *) {}
void PrinterOperation::setDataFileName(QString) {}
void PrinterOperation::setShareData(QSharedPointer<FileHeader>) {}
void PrinterOperation::setDepthRange(double, double) {}
void PrinterOperation::setTrackDataList(QList<QSharedPointer<TrackPointInfo>>) {}
void PrinterOperation::setGrValueRange(double, double) {}
void PrinterOperation::setTempValueRange(double, double) {}
void PrinterOperation::setGrData(QList<QSharedPointer<GrDataInfo>>) {}
void PrinterOperation::clearGrData() {}
void PrinterOperation::setRockDescList(QList<QSharedPointer<RockDescInfo>>) {}
void PrinterOperation::setCustomRockDescList(QList<QSharedPointer<RockDescInfo>>) {}
void PrinterOperation::setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>>) {}
void PrinterOperation::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>>) {}
void PrinterOperation::clearExportData() {}

bool PrinterOperation::isCustomRockMode() const
{
    return false;
}

void PrinterOperation::showPrinterSetupDialog() {}
void PrinterOperation::exportRockDescTempToExcel() {}
void PrinterOperation::exportTrackDataToExcel() {}
void PrinterOperation::exportRockDescToExcel() {}
void PrinterOperation::onOutputImageCilcked() {}
void PrinterOperation::exportGapImage() {}
void PrinterOperation::onOutputWordCilcked() {}
void PrinterOperation::onPrintPreviewCilcked() {}
void PrinterOperation::onPrintCilcked() {}
