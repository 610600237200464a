#include "print/exceloperation.h"

ExcelOperation::ExcelOperation(QObject *parent) : ExcelEngine(parent)
{
    setObjectName(QStringLiteral("ExcelOperation"));
}

ExcelOperation::~ExcelOperation() = default;

void ExcelOperation::importDataFromExcel(QList<QSharedPointer<RockDescTempInfo>> *)
{
    emit progressPrompt(1);
}

void ExcelOperation::importCustomRockFromExcel(QVector<QVector2D> *)
{
    emit progressPrompt(1);
}

void ExcelOperation::importOldRockDescFromExcel(QList<QSharedPointer<RockDescInfo>> *)
{
    emit progressPrompt(1);
}

void ExcelOperation::importRockDescFromExcel(DataBaseOperation *, int, QList<QSharedPointer<RockDescInfo>> *)
{
    emit progressPrompt(1);
}
