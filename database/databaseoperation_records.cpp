// Marks on the image (rock table), marks on the gamma log (grrock table) and templates.
#include "database/databaseoperation.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

#include "database/dbtablemodel.h"

namespace
{

QVariantList rockValues(const RockDescInfo &info)
{
    return {info.start_depth,
            info.stop_depth,
            info.start_pixel,
            info.stop_pixel,
            info.rock_len,
            info.abs_height,
            DataBaseOperation::textValue(info.rock_desc),
            DataBaseOperation::textValue(info.coord_pos),
            info.desc_type,
            info.h_angle,
            info.p_angle,
            info.rock_width};
}

QVariantList grRockValues(const GrRockDescInfo &info)
{
    return {info.start_depth,
            info.stop_depth,
            info.start_idx,
            info.stop_idx,
            DataBaseOperation::textValue(info.rock_desc),
            DataBaseOperation::textValue(info.coord_pos),
            info.desc_type,
            info.mark_type};
}

bool insertThroughModel(QSqlTableModel *model, const QVariantList &values)
{
    const int row = model->rowCount();
    model->insertRow(row);
    for (int i = 0; i < values.size(); ++i)
        model->setData(model->index(row, i + 1), values.at(i));
    return static_cast<DbTableModel *>(model)->submitAllRows();
}

} // namespace

bool DataBaseOperation::insertRockDescInfoRow(const RockDescInfo &info)
{
    if (!pModelRockProperty)
        return false;
    const bool ok = insertThroughModel(pModelRockProperty, rockValues(info));
    if (ok) {
        qDebug("insertRockDescInfoRow: 数据库修改成功!");
    } else {
        qWarning("insertRockDescInfoRow: 数据库修改失败!");
        qWarning("insertRockDescInfoRow: error ...%s", qUtf8Printable(pModelRockProperty->lastError().text()));
    }
    selectTable(TableRock);
    return ok;
}

bool DataBaseOperation::insertGrRockDescInfoRow(const GrRockDescInfo &info)
{
    if (!pModelGrRockInfo)
        return false;
    const bool ok = insertThroughModel(pModelGrRockInfo, grRockValues(info));
    if (ok) {
        qDebug("insertGrRockDescInfoRow: 数据库修改成功!");
    } else {
        qWarning("insertGrRockDescInfoRow: 数据库修改失败!");
        qWarning("insertGrRockDescInfoRow: error ...%s", qUtf8Printable(pModelGrRockInfo->lastError().text()));
    }
    selectTable(TableGrRock);
    return ok;
}

// Writes a mark back to the row that holds its id: the model re-sorts itself after every submit, so
// a position taken from an earlier read may name another mark by now. A record without an id falls
// back to the given row.
void DataBaseOperation::updateModelRecordById(int type, int row, int id, const QVariantList &values, const char *who,
                                              bool logSuccess)
{
    QSqlTableModel *model = modelOf(type);
    if (!model)
        return;
    int target = -1;
    if (id > 0) {
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->data(model->index(r, 0)).toInt() == id) {
                target = r;
                break;
            }
        }
    } else if (row >= 0 && row < model->rowCount()) {
        target = row;
    }
    if (target < 0)
        return;
    const int rowId = model->data(model->index(target, 0)).toInt();
    for (int i = 0; i < values.size(); ++i)
        model->setData(model->index(target, i + 1), values.at(i));
    if (static_cast<DbTableModel *>(model)->submitAllRows()) {
        if (logSuccess)
            qDebug("%s: 数据库修改成功!", who);
    } else {
        qWarning("%s: 数据库修改失败 ... %d", who, rowId);
    }
}

void DataBaseOperation::rockDescInfoChanged(int row, const RockDescInfo &info)
{
    updateModelRecordById(TableRock, row, info.id, rockValues(info), "rockDescInfoChanged", false);
}

bool DataBaseOperation::updateRowsById(int type, const QList<QPair<int, QVariantList>> &rows, int *missing,
                                       const char *who)
{
    if (missing)
        *missing = 0;
    const QString name = getTableName(type);
    if (name.isEmpty() || !pDb || !pQuery)
        return false;
    if (!beginTransaction()) {
        selectTable(type);
        return false;
    }
    QStringList assignments;
    for (const QString &column : columnNames(type))
        assignments << column + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                            .arg(quoteIdentifier(name), assignments.join(QStringLiteral(", ")));
    bool ok = pQuery->prepare(sql);
    if (!ok) {
        logError(__LINE__, pQuery->lastError());
        m_lastErrorText = pQuery->lastError().text();
    }
    int gone = 0;
    for (int i = 0; ok && i < rows.size(); ++i) {
        for (const QVariant &value : rows.at(i).second)
            pQuery->addBindValue(value);
        pQuery->addBindValue(rows.at(i).first);
        if (!pQuery->exec()) {
            logError(__LINE__, pQuery->lastError());
            m_lastErrorText = pQuery->lastError().text();
            ok = false;
        } else if (pQuery->numRowsAffected() != 1) {
            // The mark is no longer there: storing the others would mix two versions of the list.
            qWarning("%s: 记录已不存在 ... %d", who, rows.at(i).first);
            ++gone;
        }
    }
    pQuery->finish();
    if (gone > 0) {
        ok = false;
        m_lastErrorText.clear();
    }
    ok = finishTransaction(ok, who);
    if (missing)
        *missing = gone;
    selectTable(type);
    return ok;
}

bool DataBaseOperation::updateRockDescInfoRows(const QList<QSharedPointer<RockDescInfo>> &marks, int *missing)
{
    QList<QPair<int, QVariantList>> rows;
    for (const QSharedPointer<RockDescInfo> &mark : marks) {
        if (mark)
            rows.append({mark->id, rockValues(*mark)});
    }
    return updateRowsById(TableRock, rows, missing, "updateRockDescInfoRows");
}

bool DataBaseOperation::updateGrRockDescInfoRows(const QList<QSharedPointer<GrRockDescInfo>> &marks, int *missing)
{
    QList<QPair<int, QVariantList>> rows;
    for (const QSharedPointer<GrRockDescInfo> &mark : marks) {
        if (mark)
            rows.append({mark->id, grRockValues(*mark)});
    }
    return updateRowsById(TableGrRock, rows, missing, "updateGrRockDescInfoRows");
}

void DataBaseOperation::grRockDescInfoChanged(int row, const GrRockDescInfo &info)
{
    updateModelRecordById(TableGrRock, row, info.id, grRockValues(info), "grRockDescInfoChanged", true);
}

bool DataBaseOperation::deleteRockDescInfoRow(int id)
{
    const QString name = getTableName(TableRock);
    if (name.isEmpty())
        return false;
    // A failed statement is a failure; an id that names no row is not.
    const bool ok =
        execStatement(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoteIdentifier(name)), {id}, __LINE__);
    selectTable(TableRock);
    return ok;
}

bool DataBaseOperation::deleteGrRockDescInfoRow(int id)
{
    const QString name = getTableName(TableGrRock);
    if (name.isEmpty())
        return false;
    // A failed statement is a failure; an id that names no row is not.
    const bool ok =
        execStatement(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoteIdentifier(name)), {id}, __LINE__);
    selectTable(TableGrRock);
    return ok;
}

bool DataBaseOperation::deleteRockDescInfoRows(const QList<int> &ids)
{
    return deleteRowsById(TableRock, ids, "deleteRockDescInfoRows");
}

bool DataBaseOperation::deleteGrRockDescInfoRows(const QList<int> &ids)
{
    return deleteRowsById(TableGrRock, ids, "deleteGrRockDescInfoRows");
}

bool DataBaseOperation::deleteRowsById(int type, const QList<int> &ids, const char *who)
{
    const QString name = getTableName(type);
    if (name.isEmpty())
        return false;
    bool ok = beginTransaction();
    if (ok) {
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoteIdentifier(name));
        for (int i = 0; ok && i < ids.size(); ++i)
            ok = execStatement(sql, {ids.at(i)}, __LINE__);
        ok = finishTransaction(ok, who);
    }
    selectTable(type);
    return ok;
}

bool DataBaseOperation::deleteRockDescTempRow(int id)
{
    const QString name = getTableName(TableRockDescTemp);
    if (name.isEmpty())
        return false;
    // A failed statement is a failure; an id that names no row is not.
    const bool ok =
        execStatement(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoteIdentifier(name)), {id}, __LINE__);
    selectTable(TableRockDescTemp);
    return ok;
}

bool DataBaseOperation::getRockDescInfoList(QList<QSharedPointer<RockDescInfo>> &list)
{
    QSqlTableModel *model = pModelRockProperty;
    if (!model)
        return false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QSqlRecord r = model->record(row);
        auto info = QSharedPointer<RockDescInfo>::create();
        info->id = r.value(0).toInt();
        info->start_depth = r.value(1).toDouble();
        info->stop_depth = r.value(2).toDouble();
        info->start_pixel = r.value(3).toInt();
        info->stop_pixel = r.value(4).toInt();
        info->rock_len = r.value(5).toDouble();
        info->abs_height = r.value(6).toDouble();
        info->rock_desc = r.value(7).toString();
        info->coord_pos = r.value(8).toString();
        info->desc_type = r.value(9).toInt();
        info->h_angle = r.value(10).toDouble();
        info->p_angle = r.value(11).toDouble();
        info->rock_width = r.value(12).toDouble();
        list.append(info);
    }
    qDebug("getRockDescInfoList: 岩性描述个数 ... %d", int(list.size()));
    return true;
}

bool DataBaseOperation::getGrRockDescInfoList(QList<QSharedPointer<GrRockDescInfo>> &list)
{
    QSqlTableModel *model = pModelGrRockInfo;
    if (!model)
        return false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QSqlRecord r = model->record(row);
        auto info = QSharedPointer<GrRockDescInfo>::create();
        info->id = r.value(0).toInt();
        info->start_depth = r.value(1).toDouble();
        info->stop_depth = r.value(2).toDouble();
        info->start_idx = r.value(3).toInt();
        info->stop_idx = r.value(4).toInt();
        info->rock_desc = r.value(5).toString();
        info->coord_pos = r.value(6).toString();
        info->desc_type = r.value(7).toInt();
        info->mark_type = r.value(8).toInt();
        list.append(info);
    }
    return true;
}

bool DataBaseOperation::reselectTable(int type, bool *exists)
{
    *exists = false;
    m_lastErrorText.clear();
    const QString name = getTableName(type);
    if (name.isEmpty() || !pDb || !pQuery) {
        m_lastErrorText = tr("工程数据库未打开");
        return false;
    }
    bool failed = false;
    *exists = isTableExist(name, &failed);
    if (failed) {
        m_lastErrorText = pQuery->lastError().text();
        return false;
    }
    if (!*exists)
        return true;
    selectTable(type);
    const QSqlTableModel *model = modelOf(type);
    if (!model || model->lastError().isValid()) {
        m_lastErrorText = model ? model->lastError().text() : QString();
        qWarning("reselectTable: 读取 %s 失败 ... %s", qUtf8Printable(name), qUtf8Printable(m_lastErrorText));
        return false;
    }
    return true;
}

bool DataBaseOperation::readRockDescInfoList(QList<QSharedPointer<RockDescInfo>> &list)
{
    list.clear();
    bool exists = false;
    if (!reselectTable(TableRock, &exists))
        return false;
    return !exists || getRockDescInfoList(list);
}

bool DataBaseOperation::readGrRockDescInfoList(QList<QSharedPointer<GrRockDescInfo>> &list)
{
    list.clear();
    bool exists = false;
    if (!reselectTable(TableGrRock, &exists))
        return false;
    return !exists || getGrRockDescInfoList(list);
}

void DataBaseOperation::getRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> &list)
{
    QSqlTableModel *model = pModelRockDescTemp;
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QSqlRecord r = model->record(row);
        auto info = QSharedPointer<RockDescTempInfo>::create();
        info->id = r.value(0).toInt();
        info->desc_type = r.value(1).toInt();
        info->desc_info = r.value(2).toString();
        list.append(info);
    }
}
