// Marks on the image (rock table), marks on the gamma log (grrock table) and templates.
#include "database/databaseoperation.h"

#include <QDebug>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

#include "database/dbtablemodel.h"
#include "database/transactionscope.h"

namespace
{

// Stores, changes, deletes and reads marks, with a check that keeps one program from overwriting
// another's edit. A mark travels as a struct, as a table record or as a value list in column
// order; the helpers here convert between them, and the lists are what gets compared and bound.
// Inserts of single marks go through the table model. Updates and deletes become RowWrite entries,
// which writeRowsAsRead compares with the stored rows inside a transaction before it writes. The
// models are selected again after a write, and the list readers take their marks from the models.
QVariantList rockValues(const RockDescInfo &info)
{
    // The order is that of the table's columns without id: entry i goes to model column i + 1 on
    // insert and to placeholder i in the UPDATE. A new field has to be added at the same place
    // here and in rockFromRecord, or values land in the wrong columns.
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

// Same contract as rockValues, for the eight gamma mark columns after id; grRockFromRecord must
// keep the matching order.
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

// A mark as the readers take it from a row of its table (the columns in the table's order, id first).
RockDescInfo rockFromRecord(const QSqlRecord &r)
{
    // Columns are taken by position, so the record must come from the full table in its own column
    // order. The typed conversions turn a NULL into 0 or an empty text.
    RockDescInfo info;
    info.id = r.value(0).toInt();
    info.start_depth = r.value(1).toDouble();
    info.stop_depth = r.value(2).toDouble();
    info.start_pixel = r.value(3).toInt();
    info.stop_pixel = r.value(4).toInt();
    info.rock_len = r.value(5).toDouble();
    info.abs_height = r.value(6).toDouble();
    info.rock_desc = r.value(7).toString();
    info.coord_pos = r.value(8).toString();
    info.desc_type = r.value(9).toInt();
    info.h_angle = r.value(10).toDouble();
    info.p_angle = r.value(11).toDouble();
    info.rock_width = r.value(12).toDouble();
    return info;
}

GrRockDescInfo grRockFromRecord(const QSqlRecord &r)
{
    GrRockDescInfo info;
    info.id = r.value(0).toInt();
    info.start_depth = r.value(1).toDouble();
    info.stop_depth = r.value(2).toDouble();
    info.start_idx = r.value(3).toInt();
    info.stop_idx = r.value(4).toInt();
    info.rock_desc = r.value(5).toString();
    info.coord_pos = r.value(6).toString();
    info.desc_type = r.value(7).toInt();
    info.mark_type = r.value(8).toInt();
    return info;
}

// The values a row of the mark table type holds, as its reader takes them.
QVariantList storedValues(int type, const QSqlRecord &r)
{
    // The detour through the struct gives stored values the same types as edited ones: an integer
    // 5 found in rock_len becomes the double 5.0 and can then match. A type other than TableRock
    // is read as a gamma mark.
    return type == DataBaseOperation::TableRock ? rockValues(rockFromRecord(r)) : grRockValues(grRockFromRecord(r));
}

// Two value lists of one mark are the same when every value is: reals exactly (as stored, not fuzzily), the
// others as they compare.
bool sameValues(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const QVariant &x = a.at(i);
        const QVariant &y = b.at(i);
        // Types are compared first because QVariant converts between numbers: an int 1 and a
        // double 1.0 would otherwise count as equal.
        if (x.userType() != y.userType())
            return false;
        if (x.userType() == QMetaType::Double ? x.toDouble() != y.toDouble() : x != y)
            return false;
    }
    return true;
}

template <typename Mark> using ValuesOf = QVariantList (*)(const Mark &);

// The marks of an edited list that differ from their version as read (matched by id), each with both versions.
// A mark without a version as read is kept with none, so that the write counts it as missing.
template <typename Mark>
QList<DataBaseOperation::RowWrite> changedRows(const QList<QSharedPointer<Mark>> &asRead,
                                               const QList<QSharedPointer<Mark>> &marks, ValuesOf<Mark> valuesOf)
{
    // If an id occurs twice in asRead, the later entry counts. A mark found in asRead but not in
    // marks produces no row, so leaving a mark out of the edited list does not delete it.
    QHash<int, QVariantList> read;
    for (const QSharedPointer<Mark> &mark : asRead) {
        if (mark)
            read.insert(mark->id, valuesOf(*mark));
    }
    QList<DataBaseOperation::RowWrite> rows;
    for (const QSharedPointer<Mark> &mark : marks) {
        if (!mark)
            continue;
        DataBaseOperation::RowWrite row;
        row.id = mark->id;
        row.values = valuesOf(*mark);
        row.asRead = read.value(mark->id);
        if (!row.asRead.isEmpty() && sameValues(row.asRead, row.values))
            continue; // not changed here: nothing to write
        rows.append(row);
    }
    return rows;
}

// The marks as read, each to be deleted.
template <typename Mark>
QList<DataBaseOperation::RowWrite> deletedRows(const QList<QSharedPointer<Mark>> &asRead, ValuesOf<Mark> valuesOf)
{
    QList<DataBaseOperation::RowWrite> rows;
    for (const QSharedPointer<Mark> &mark : asRead) {
        if (!mark)
            continue;
        // values stays empty on purpose: that is how writeRowsAsRead tells a delete from an
        // update.
        DataBaseOperation::RowWrite row;
        row.id = mark->id;
        row.asRead = valuesOf(*mark);
        rows.append(row);
    }
    return rows;
}

// Rows by id as records (an empty record: the row is gone) as marks (null for a gone one).
template <typename Mark>
QHash<int, QSharedPointer<Mark>> marksOf(const QHash<int, QSqlRecord> &records, Mark (*fromRecord)(const QSqlRecord &))
{
    QHash<int, QSharedPointer<Mark>> marks;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        marks.insert(it.key(), it.value().isEmpty() ? QSharedPointer<Mark>()
                                                    : QSharedPointer<Mark>::create(fromRecord(it.value())));
    return marks;
}

// Appends one row and submits it. Column 0, the id, is left unset, so values must start with the
// column after it. The cast below is unchecked, so the model has to be a DbTableModel.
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
    clearError();
    const bool ok = insertThroughModel(pModelRockProperty, rockValues(info));
    if (ok) {
        qDebug("insertRockDescInfoRow: 数据库修改成功!");
    } else {
        // The error is taken before the table is selected again, since a new select replaces the
        // model's last error.
        noteError(pModelRockProperty->lastError());
        qWarning("insertRockDescInfoRow: 数据库修改失败!");
        qWarning("insertRockDescInfoRow: error ...%s", qUtf8Printable(m_lastErrorText));
    }
    // Also done after a failure, so that the row added to the model but not written does not
    // linger there.
    selectTable(TableRock);
    return ok;
}

bool DataBaseOperation::insertGrRockDescInfoRow(const GrRockDescInfo &info)
{
    if (!pModelGrRockInfo)
        return false;
    clearError();
    const bool ok = insertThroughModel(pModelGrRockInfo, grRockValues(info));
    if (ok) {
        qDebug("insertGrRockDescInfoRow: 数据库修改成功!");
    } else {
        noteError(pModelGrRockInfo->lastError());
        qWarning("insertGrRockDescInfoRow: 数据库修改失败!");
        qWarning("insertGrRockDescInfoRow: error ...%s", qUtf8Printable(m_lastErrorText));
    }
    selectTable(TableGrRock);
    return ok;
}

// Writes a mark back to the row that holds its id: the model re-sorts itself after every submit, so
// a position taken from an earlier read may name another mark by now. A record without an id falls
// back to the given row. The model's row is this connection's reading of the mark: the write goes only onto
// a row that the project still holds so.
void DataBaseOperation::updateModelRecordById(int type, int row, int id, const QVariantList &values, const char *who,
                                              bool logSuccess)
{
    QSqlTableModel *model = modelOf(type);
    if (!model)
        return;
    // A positive id that the model does not hold leaves target at -1 and ends the call without a
    // write; the given row is not tried then, as it could belong to another mark.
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
    RowWrite write;
    // Taken from the model row rather than from the parameter, which may be 0 when the row was
    // used as the fallback.
    write.id = model->data(model->index(target, 0)).toInt();
    write.asRead = storedValues(type, model->record(target));
    write.values = values;
    if (sameValues(write.asRead, write.values))
        return;
    if (writeRowsInTransaction(type, {write}, true, nullptr, nullptr, who)) {
        if (logSuccess)
            qDebug("%s: 数据库修改成功!", who);
    } else {
        qWarning("%s: 数据库修改失败 ... %d", who, write.id);
    }
}

void DataBaseOperation::rockDescInfoChanged(int row, const RockDescInfo &info)
{
    updateModelRecordById(TableRock, row, info.id, rockValues(info), "rockDescInfoChanged", false);
}

// Checks and writes the rows one by one; the caller must hold a transaction and roll back on
// false, because rows ahead of the first conflict are written by then. With goneIsFailure a
// vanished row refuses the whole write; without it the row is skipped, as a delete has nothing
// left to do. standing receives the present record of a refused row, or an empty one if the row is
// gone.
bool DataBaseOperation::writeRowsAsRead(int type, const QList<RowWrite> &rows, bool goneIsFailure, int *missing,
                                        int *changed, const char *who, QHash<int, QSqlRecord> *standing)
{
    const QString table = quoteIdentifier(getTableName(type));
    // Every column, in the table's own order, as the model reads them.
    QSqlQuery select(*pDb);
    select.setForwardOnly(true);
    QStringList assignments;
    for (const QString &column : columnNames(type))
        assignments << column + QStringLiteral(" = ?");
    // For a rock mark the twelve values come first and the id last, thirteen placeholders in all;
    // the binding below follows that order.
    QSqlQuery update(*pDb);
    QSqlQuery remove(*pDb);
    const QList<QPair<QSqlQuery *, QString>> statements = {
        {&select, QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table)},
        {&update, QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, assignments.join(QStringLiteral(", ")))},
        {&remove, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table)}};
    // Prepared before the first row is handled, so a statement that SQLite rejects ends the call
    // with nothing written. The counts are not set on this path; the callers zero them beforehand.
    for (const auto &statement : statements) {
        if (!statement.first->prepare(statement.second)) {
            logError(__LINE__, statement.first->lastError());
            noteError(statement.first->lastError());
            return false;
        }
    }
    bool ok = true;
    int gone = 0;
    int otherwise = 0;
    for (int i = 0; ok && i < rows.size(); ++i) {
        const RowWrite &row = rows.at(i);
        select.addBindValue(row.id);
        if (!select.exec()) {
            logError(__LINE__, select.lastError());
            noteError(select.lastError());
            ok = false;
            break;
        }
        const bool found = select.next();
        // Copied out before finish(), which gives up the result row and closes the read ahead of
        // the write to the same table.
        const QSqlRecord record = found ? select.record() : QSqlRecord();
        const QVariantList stored = found ? storedValues(type, record) : QVariantList();
        select.finish();
        if (!found) {
            // Gone: writing the others would mix two versions of the list.
            if (goneIsFailure) {
                qWarning("%s: 记录已不存在 ... %d", who, row.id);
                ++gone;
                if (standing)
                    standing->insert(row.id, record);
            }
            continue;
        }
        // The row exists, but the caller has no earlier version to compare it with, so it is
        // refused and counted as missing.
        if (row.asRead.isEmpty()) {
            qWarning("%s: 记录不在读取的列表中 ... %d", who, row.id);
            ++gone;
            if (standing)
                standing->insert(row.id, record);
            continue;
        }
        if (!sameValues(stored, row.asRead)) {
            // Another program changed the mark since it was read: its change is not overwritten.
            qWarning("%s: 记录已被其他程序修改 ... %d", who, row.id);
            ++otherwise;
            if (standing)
                standing->insert(row.id, record);
            continue;
        }
        if (gone > 0 || otherwise > 0)
            continue; // the write is refused already: the rest is only counted
        QSqlQuery &write = row.values.isEmpty() ? remove : update;
        for (const QVariant &value : row.values)
            write.addBindValue(value);
        write.addBindValue(row.id);
        if (!write.exec()) {
            logError(__LINE__, write.lastError());
            noteError(write.lastError());
            ok = false;
        }
        write.finish();
    }
    if (missing)
        *missing = gone;
    if (changed)
        *changed = otherwise;
    // A refusal is not a database error, so the error text is cleared and the counts tell the
    // story. Take three rows of which the second was changed elsewhere: the first is written, the
    // second counted, the third merely compared, and the false returned here lets the caller undo
    // the first.
    if (gone > 0 || otherwise > 0) {
        clearError();
        return false;
    }
    return ok;
}

// Wraps writeRowsAsRead in a transaction of its own. The counts are zeroed first, so an early
// return does not leave the caller with old numbers. An empty list writes nothing and can still
// succeed.
bool DataBaseOperation::writeRowsInTransaction(int type, const QList<RowWrite> &rows, bool goneIsFailure, int *missing,
                                               int *changed, const char *who, QHash<int, QSqlRecord> *standing)
{
    if (missing)
        *missing = 0;
    if (changed)
        *changed = 0;
    const QString name = getTableName(type);
    if (name.isEmpty() || !pDb || !pQuery)
        return false;
    TransactionScope transaction(*this, who);
    if (!transaction.isBegun()) {
        selectTable(type);
        return false;
    }
    const bool ok = transaction.finish(writeRowsAsRead(type, rows, goneIsFailure, missing, changed, who, standing));
    // Comes after finish(), so that the model reads the outcome of the transaction and not a state
    // that may be rolled back.
    selectTable(type);
    return ok;
}

// Saves the edited marks all together or not at all; unchanged ones are filtered out first. After
// a refusal standing maps the ids in conflict to the marks as the project holds them now, with
// null for a deleted one. The records are gathered only if the caller asks for them.
bool DataBaseOperation::updateRockDescInfoRows(const QList<QSharedPointer<RockDescInfo>> &asRead,
                                               const QList<QSharedPointer<RockDescInfo>> &marks, int *missing,
                                               int *changed, QHash<int, QSharedPointer<RockDescInfo>> *standing)
{
    QHash<int, QSqlRecord> records;
    const bool ok = writeRowsInTransaction(TableRock, changedRows<RockDescInfo>(asRead, marks, rockValues), true,
                                           missing, changed, "updateRockDescInfoRows", standing ? &records : nullptr);
    if (standing)
        *standing = marksOf<RockDescInfo>(records, rockFromRecord);
    return ok;
}

bool DataBaseOperation::updateGrRockDescInfoRows(const QList<QSharedPointer<GrRockDescInfo>> &asRead,
                                                 const QList<QSharedPointer<GrRockDescInfo>> &marks, int *missing,
                                                 int *changed, QHash<int, QSharedPointer<GrRockDescInfo>> *standing)
{
    QHash<int, QSqlRecord> records;
    const bool ok = writeRowsInTransaction(TableGrRock, changedRows<GrRockDescInfo>(asRead, marks, grRockValues), true,
                                           missing, changed, "updateGrRockDescInfoRows", standing ? &records : nullptr);
    if (standing)
        *standing = marksOf<GrRockDescInfo>(records, grRockFromRecord);
    return ok;
}

void DataBaseOperation::grRockDescInfoChanged(int row, const GrRockDescInfo &info)
{
    updateModelRecordById(TableGrRock, row, info.id, grRockValues(info), "grRockDescInfoChanged", true);
}

// Marks that are already gone count as deleted, but one that was changed since it was read refuses
// the whole delete and shows up in changed.
bool DataBaseOperation::deleteRockDescInfoRows(const QList<QSharedPointer<RockDescInfo>> &asRead, int *changed)
{
    return writeRowsInTransaction(TableRock, deletedRows<RockDescInfo>(asRead, rockValues), false, nullptr, changed,
                                  "deleteRockDescInfoRows");
}

bool DataBaseOperation::deleteGrRockDescInfoRows(const QList<QSharedPointer<GrRockDescInfo>> &asRead, int *changed)
{
    return writeRowsInTransaction(TableGrRock, deletedRows<GrRockDescInfo>(asRead, grRockValues), false, nullptr,
                                  changed, "deleteGrRockDescInfoRows");
}

// Deletes the marks as read and inserts the new list in one transaction, so a failure in either
// half brings the old marks back. Rows in the table that asRead does not name, such as marks added
// by another program since, stay.
bool DataBaseOperation::replaceRockDescInfoRows(const QList<QSharedPointer<RockDescInfo>> &asRead,
                                                const QList<QSharedPointer<RockDescInfo>> &marks, int *changed)
{
    if (changed)
        *changed = 0;
    const QString name = getTableName(TableRock);
    if (name.isEmpty() || !pDb || !pQuery)
        return false;
    TransactionScope transaction(*this, "replaceRockDescInfoRows");
    if (!transaction.isBegun())
        return false;
    bool ok = writeRowsAsRead(TableRock, deletedRows<RockDescInfo>(asRead, rockValues), false, nullptr, changed,
                              "replaceRockDescInfoRows");
    if (ok) {
        // Null entries are dropped first, so that the row count given to insertRows matches the
        // marks the callback dereferences.
        QList<QSharedPointer<RockDescInfo>> added;
        for (const auto &m : marks) {
            if (m)
                added << m;
        }
        // The callback binds mark i from placeholder position at onwards, at to at + 11 for the
        // twelve values. The ids held in marks are not passed on.
        ok = insertRows(name, columnNames(TableRock), added.size(), [&added](int i, QSqlQuery &q, int at) {
            const QVariantList values = rockValues(*added.at(i));
            for (int k = 0; k < values.size(); ++k)
                q.bindValue(at + k, values.at(k));
        });
    }
    ok = transaction.finish(ok);
    selectTable(TableRock);
    return ok;
}

// Templates are deleted by id alone, without the comparison with an earlier reading that marks
// get.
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

// Appends to list without clearing it and takes the rows the model holds now, without a new query.
bool DataBaseOperation::getRockDescInfoList(QList<QSharedPointer<RockDescInfo>> &list)
{
    QSqlTableModel *model = pModelRockProperty;
    if (!model)
        return false;
    for (int row = 0; row < model->rowCount(); ++row) {
        list.append(QSharedPointer<RockDescInfo>::create(rockFromRecord(model->record(row))));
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
        list.append(QSharedPointer<GrRockDescInfo>::create(grRockFromRecord(model->record(row))));
    }
    return true;
}

// Separates three outcomes: false is a failed read, with the reason in m_lastErrorText; true with
// *exists false is a project without this table; true with *exists true means that the model was
// just loaded. exists must not be null.
bool DataBaseOperation::reselectTable(int type, bool *exists)
{
    *exists = false;
    clearError();
    const QString name = getTableName(type);
    if (name.isEmpty() || !pDb || !pQuery) {
        m_lastErrorText = tr("工程数据库未打开");
        return false;
    }
    bool failed = false;
    *exists = isTableExist(name, &failed);
    if (failed) {
        noteError(pQuery->lastError());
        return false;
    }
    if (!*exists)
        return true;
    selectTable(type);
    const QSqlTableModel *model = modelOf(type);
    // The outcome of the select is judged by the model's last error, so a failed read is not taken
    // for an empty table.
    if (!model || model->lastError().isValid()) {
        if (model)
            noteError(model->lastError());
        qWarning("reselectTable: 读取 %s 失败 ... %s", qUtf8Printable(name), qUtf8Printable(m_lastErrorText));
        return false;
    }
    return true;
}

// Unlike getRockDescInfoList it clears the list and reads the table afresh. A project without the
// table gives true and an empty list, so false stands for a real failure.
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

// Appends the templates from the model's present rows. Without a model the list stays as it was,
// and the caller is not told.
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
