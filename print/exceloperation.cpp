#include "print/exceloperation.h"

#include <QMetaObject>
#include <QtDebug>

ExcelOperation::ExcelOperation(QObject *parent) : ExcelEngine(parent)
{
    setObjectName(QStringLiteral("ExcelOperation"));
    connectSlots();
}

ExcelOperation::~ExcelOperation() = default;

void ExcelOperation::setShareData(QSharedPointer<FileHeader> fileHeader)
{
    m_pFileHeader = fileHeader;
}

void ExcelOperation::setTrackDataList(QList<QSharedPointer<TrackPointInfo>> list)
{
    m_trackDataList = list;
}

void ExcelOperation::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_rockDescInfoList = list;
}

void ExcelOperation::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    m_rockDescTempList = list;
}

void ExcelOperation::clearExportData()
{
    m_trackDataList.clear();
    m_rockDescInfoList.clear();
}

void ExcelOperation::setHeaderList(QStringList list)
{
    m_headerList = list;
}

void ExcelOperation::clearHeaderList()
{
    m_headerList.clear();
}

void ExcelOperation::emitProgressPrompt(int process)
{
    emit progressPrompt(process);
}

void ExcelOperation::init()
{
    m_headerList.clear();
    connectSlots();
}

void ExcelOperation::connectSlots()
{
    QMetaObject::connectSlotsByName(this);
}

void ExcelOperation::noOp() {}

// The workbook tasks are not built yet: each reports failure, so a front end waiting on it ends.
void ExcelOperation::createRockDescTempExcelDoWorker()
{
    qWarning("createRockDescTempExcelDoWorker: 模板工作簿尚未提供");
    emit progressPrompt(0);
}

// The importers read nothing yet and report that they have finished (progress 1), so a caller waiting on
// the progress never hangs.
void ExcelOperation::importDataFromExcel(QList<QSharedPointer<RockDescTempInfo>> *)
{
    emit progressPrompt(1);
}

void ExcelOperation::importCustomRockFromExcel(QVector<QVector2D> *)
{
    emit progressPrompt(1);
}
