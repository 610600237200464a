#pragma once

#include <QList>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>

#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "print/excelengine.h"

class DataBaseOperation;

// The Excel worker and workbook importer. For now every import reads nothing and reports that it
// has finished (progress 1), so a caller waiting on the progress never hangs.
class ExcelOperation : public ExcelEngine
{
    Q_OBJECT
public:
    explicit ExcelOperation(QObject *parent = nullptr);
    ~ExcelOperation() override;

    void importDataFromExcel(QList<QSharedPointer<RockDescTempInfo>> *out);
    void importCustomRockFromExcel(QVector<QVector2D> *out);
    void importOldRockDescFromExcel(QList<QSharedPointer<RockDescInfo>> *out);
    void importRockDescFromExcel(DataBaseOperation *dataBase, int rowWidthWords,
                                 QList<QSharedPointer<RockDescInfo>> *out);

signals:
    // 0 failure, 1 finished, any other value a percentage.
    void progressPrompt(int process);
};
