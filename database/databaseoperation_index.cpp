// The hole-file index (table type 0): one row per image data file of the project.
#include "database/databaseoperation.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

#include "database/dbtablemodel.h"
#include "datafiles/miscutils.h"

namespace
{

bool submitModel(QSqlTableModel *model)
{
    auto *m = static_cast<DbTableModel *>(model);
    return m->submitAllRows();
}

} // namespace

void DataBaseOperation::insertDrillHoleInfoRow(const FileHeader &header, const QString &filePath)
{
    QSqlTableModel *model = pModelDrillHole;
    if (!model)
        return;
    const LYNXheader &lynx = header.lynxHeader;
    const QString holeNum = LYNXheader::fieldText(lynx.bore_number, int(sizeof(lynx.bore_number)));
    const int diameter = lynx.bore_diameter;
    const int rows = lynx.rows;
    const double detectDepth = lynx.total_pulses * MiscUtils::getQsiFilePulseStep(&header) / 1000.0;
    const QFileInfo info(filePath);
    const double sizeMiB = info.exists() ? info.size() / 1048576.0 : 0.0;

    const int row = model->rowCount();
    model->insertRow(row);
    model->setData(model->index(row, 1), textValue(holeNum));
    model->setData(model->index(row, 2), diameter);
    model->setData(model->index(row, 3), detectDepth);
    model->setData(model->index(row, 4), textValue(filePath));
    model->setData(model->index(row, 5), sizeMiB);
    model->setData(model->index(row, 6), rows);
    model->setData(model->index(row, 7), QDateTime::currentSecsSinceEpoch());
    if (submitModel(model)) {
        qDebug("insertDrillHoleInfoRow: 数据库修改成功!");
    } else {
        qWarning("insertDrillHoleInfoRow: 数据库修改失败!");
        qWarning("insertDrillHoleInfoRow: error ...%s", qUtf8Printable(model->lastError().text()));
    }
}

QString DataBaseOperation::getHoleFilePath(int row) const
{
    const QSqlTableModel *model = pModelDrillHole;
    if (!model || row < 0 || row >= model->rowCount())
        return QString();
    return model->data(model->index(row, 4)).toString();
}

namespace
{

void setIndexColumn(QSqlTableModel *model, int row, int column, const QVariant &value, const char *who)
{
    if (!model || row < 0 || row >= model->rowCount())
        return;
    QSqlRecord record = model->record(row);
    record.setValue(column, value);
    model->setRecord(row, record);
    if (submitModel(model))
        qDebug("%s: 数据库修改成功!", who);
    else
        qWarning("%s: 数据库修改失败!", who);
}

} // namespace

void DataBaseOperation::setHoleFilePath(int row, const QString &path)
{
    setIndexColumn(pModelDrillHole, row, 4, DataBaseOperation::textValue(path), "setHoleFilePath");
}

void DataBaseOperation::holeInfoNameChanged(int row, const QString &holeNum)
{
    setIndexColumn(pModelDrillHole, row, 1, DataBaseOperation::textValue(holeNum), "holeInfoNameChanged");
}

void DataBaseOperation::holeInfoDepthChanged(int row, double depth)
{
    setIndexColumn(pModelDrillHole, row, 3, depth, "holeInfoDepthChanged");
}

void DataBaseOperation::holeInfoDiameterChanged(int row, int diameter)
{
    setIndexColumn(pModelDrillHole, row, 2, diameter, "holeInfoDiameterChanged");
}

void DataBaseOperation::getDrillHoleInfoList(QStringList &holeNums, QVector<double> &diameters, QVector<double> &depths,
                                             QStringList &filePaths, QVector<double> &fileSizes,
                                             QVector<int> &pixelDepths, QVector<int> &dateTimes) const
{
    const QSqlTableModel *model = pModelDrillHole;
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QSqlRecord r = model->record(row);
        holeNums << r.value(1).toString();
        diameters << r.value(2).toDouble();
        depths << r.value(3).toDouble();
        filePaths << r.value(4).toString();
        fileSizes << r.value(5).toDouble();
        pixelDepths << r.value(6).toInt();
        dateTimes << r.value(7).toInt();
    }
}

void DataBaseOperation::getHoleFilePathList(QStringList &filePaths) const
{
    const QSqlTableModel *model = pModelDrillHole;
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row)
        filePaths << model->data(model->index(row, 4)).toString();
}

void DataBaseOperation::removeHoleFileData(const QString &filePath)
{
    const QString previous = m_strCurrentFilePath;
    setCurrentHoleFile(filePath);

    if (dropTable(getTableName(TableRock)))
        qDebug("removeHoleFileData: 删除岩性描述表成功!");
    else
        qWarning("removeHoleFileData: 删除岩性描述表失败!");
    if (dropTable(getTableName(TablePixel)))
        qDebug("removeHoleFileData: 删除像素深度表成功!");
    else
        qWarning("removeHoleFileData: 删除像素深度表失败!");

    execStatement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                      .arg(quoteIdentifier(getTableName(TablePrimaryInfo)), columnNames(0).at(3)),
                  {filePath}, __LINE__);

    if (isDataTableExist(TableVideoH)) {
        if (dropTable(getTableName(TableVideoH)))
            qDebug("removeHoleFileData: 删除视频深度表成功!");
        else
            qWarning("removeHoleFileData: 删除视频深度表失败!");
    }
    if (isDataTableExist(TableGrData)) {
        if (dropTable(getTableName(TableGrData)))
            qDebug("removeHoleFileData: 删除测井数据表成功!");
        else
            qWarning("removeHoleFileData: 删除测井数据表失败!");
    }
    if (isDataTableExist(TableGrRock)) {
        if (dropTable(getTableName(TableGrRock)))
            qDebug("removeHoleFileData: 删除测井岩性数据表成功!");
        else
            qWarning("removeHoleFileData: 删除测井岩性数据表失败!");
    }

    setCurrentHoleFile(previous);
    selectTable(TablePrimaryInfo);
}
