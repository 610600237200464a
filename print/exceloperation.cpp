/*
 * Stores the inputs of the export and import tasks by plain assignment, without locking, so they
 * must be set before a task that reads them starts.
 */
#include "print/exceloperation.h"

#include <QMetaObject>
#include <QtDebug>

ExcelOperation::ExcelOperation(QObject *parent) : ExcelEngine(parent)
{
    // The name is set before connectSlots(), since Qt's by-name matching goes by object names.
    setObjectName(QStringLiteral("ExcelOperation"));
    connectSlots();
}

ExcelOperation::~ExcelOperation() = default;

void ExcelOperation::setShareData(QSharedPointer<FileHeader> fileHeader)
{
    // Null is accepted: the rock-description export then uses mouth elevation 0 and an empty hole
    // number.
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
    // The file record stays set too.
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
    // Titles set earlier are lost, so setHeaderList() belongs after init().
    m_headerList.clear();
    connectSlots();
}

void ExcelOperation::connectSlots()
{
    QMetaObject::connectSlotsByName(this);
}

void ExcelOperation::noOp() {}
