// The hole-file index (table type 0): one row per image data file of the project.
#include "database/databaseoperation.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

#include <cmath>

#include "database/dbtablemodel.h"
#include "database/transactionscope.h"
#include "datafiles/miscutils.h"

namespace
{

bool submitModel(QSqlTableModel *model)
{
    auto *m = static_cast<DbTableModel *>(model);
    return m->submitAllRows();
}

} // namespace

bool DataBaseOperation::insertDrillHoleInfoRow(const FileHeader &header, const QString &filePath)
{
    QSqlTableModel *model = pModelDrillHole;
    if (!model)
        return false;
    clearError();
    const LYNXheader &lynx = header.lynxHeader;
    const QString holeNum = LYNXheader::fieldText(lynx.bore_number, int(sizeof(lynx.bore_number)));
    const int diameter = lynx.bore_diameter;
    const int rows = lynx.rows;
    // The hole list's 检测深度 is the survey's bottom, the depth of its last row: of the rows just stored, else as the
    // header gives it (its start and the last row's count). The count alone is a length for a survey that starts at
    // its header's start, and a depth for one kept at its recorded depths.
    double first = 0.0, detectDepth = 0.0;
    if (!imageDepthRange(first, detectDepth))
        detectDepth = MiscUtils::getQsiFileBeginDepth(&header) / 100.0 +
                      lynx.total_pulses * MiscUtils::getQsiFilePulseStep(&header) / 1000.0;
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
        return true;
    }
    noteError(model->lastError());
    qWarning("insertDrillHoleInfoRow: 数据库修改失败!");
    qWarning("insertDrillHoleInfoRow: error ...%s", qUtf8Printable(m_lastErrorText));
    // The refused row must not linger in the model as if it were listed.
    selectTable(TablePrimaryInfo);
    return false;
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

bool DataBaseOperation::setHoleFilePaths(const QStringList &oldPaths, const QStringList &newPaths)
{
    if (oldPaths.size() != newPaths.size())
        return false;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                            .arg(quoteIdentifier(getTableName(TablePrimaryInfo)), columnNames(0).at(3));
    TransactionScope transaction(*this, "setHoleFilePaths");
    bool ok = transaction.isBegun();
    for (int i = 0; ok && i < oldPaths.size(); ++i)
        ok = execStatement(sql, {textValue(newPaths.at(i)), oldPaths.at(i)}, __LINE__);
    ok = transaction.finish(ok);
    if (ok)
        qDebug("setHoleFilePaths: 数据库修改成功 ... %d", int(oldPaths.size()));
    else
        qWarning("setHoleFilePaths: 数据库修改失败，路径未改 ... %s", qUtf8Printable(m_lastErrorText));
    selectTable(TablePrimaryInfo);
    return ok;
}

bool DataBaseOperation::holeInfoNameChanged(int row, const QString &holeNum)
{
    return setHoleInfoColumn(row, 1, textValue(holeNum), "holeInfoNameChanged");
}

bool DataBaseOperation::holeInfoDepthChanged(int row, double depth)
{
    return setHoleInfoColumn(row, 3, depth, "holeInfoDepthChanged");
}

bool DataBaseOperation::holeInfoDiameterChanged(int row, int diameter)
{
    return setHoleInfoColumn(row, 2, diameter, "holeInfoDiameterChanged");
}

bool DataBaseOperation::setHoleInfoColumn(int row, int column, const QVariant &value, const char *who)
{
    QSqlTableModel *model = pModelDrillHole;
    if (!model || row < 0 || row >= model->rowCount())
        return false;
    // By the file's path, in a transaction of its own (a savepoint in the caller's): the model is only read again,
    // so that a refused write leaves nothing of it shown.
    const QSqlRecord record = model->record(row);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                            .arg(quoteIdentifier(getTableName(TablePrimaryInfo)),
                                 quoteIdentifier(record.fieldName(column)), quoteIdentifier(record.fieldName(4)));
    TransactionScope transaction(*this, who);
    bool ok = transaction.isBegun() && execStatement(sql, {value, record.value(4)}, __LINE__);
    ok = transaction.finish(ok);
    if (ok)
        qDebug("%s: 数据库修改成功!", who);
    else
        qWarning("%s: 数据库修改失败 ... %s", who, qUtf8Printable(m_lastErrorText));
    selectTable(TablePrimaryInfo);
    return ok;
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
        // The bottom as the hole's rows stand now, for rows stored by earlier versions too, which stored the count's
        // length there for surveys starting at their header's start.
        depths << lastRowDepth(r.value(4).toString(), r.value(3).toDouble());
        filePaths << r.value(4).toString();
        fileSizes << r.value(5).toDouble();
        pixelDepths << r.value(6).toInt();
        dateTimes << r.value(7).toInt();
    }
}

double DataBaseOperation::lastRowDepth(const QString &filePath, double stored) const
{
    QSqlQuery *query = getSqlQuery();
    if (!query || filePath.isEmpty())
        return stored;
    // A hole whose pixel table is missing or empty keeps what the index holds.
    double depth = stored;
    if (query->exec(QStringLiteral("SELECT max(depth) FROM %1")
                        .arg(quoteIdentifier(tablePrefix(filePath) + QStringLiteral("_pixel")))) &&
        query->next() && !query->value(0).isNull()) {
        const double last = query->value(0).toDouble();
        if (std::isfinite(last) && std::fabs(last) <= MiscUtils::kMaxHoleDepthM)
            depth = last;
    }
    query->finish();
    return depth;
}

void DataBaseOperation::getHoleFilePathList(QStringList &filePaths) const
{
    const QSqlTableModel *model = pModelDrillHole;
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row)
        filePaths << model->data(model->index(row, 4)).toString();
}

int DataBaseOperation::tableRowCount(const QString &table, bool *failed)
{
    const bool exists = isTableExist(table, failed);
    if (*failed)
        noteError(pQuery ? pQuery->lastError() : QSqlError());
    if (!exists || *failed)
        return 0;
    QSqlQuery query(*pDb);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table)) || !query.next()) {
        logError(__LINE__, query.lastError());
        noteError(query.lastError());
        *failed = true;
        return 0;
    }
    // A count the driver does not give as a whole number is no count to tell the user.
    bool read = false;
    const int count = query.value(0).toInt(&read);
    if (!read) {
        qWarning("tableRowCount: 行数无法读取 ... %s", qUtf8Printable(table));
        clearError();
        m_lastErrorText = tr("数据表 %1 的行数无法读取").arg(table);
        *failed = true;
        return 0;
    }
    return count;
}

bool DataBaseOperation::holeMarkCounts(const QString &filePath, int *marks, int *grMarks)
{
    *marks = 0;
    *grMarks = 0;
    if (!pDb || !pQuery || tableBaseName(filePath).trimmed().isEmpty())
        return false;
    clearError();
    const QString prefix = tablePrefix(filePath);
    // Both counts as one state of the project.
    const bool begun = beginReadTransaction();
    bool failed = false;
    *marks = tableRowCount(prefix + QStringLiteral("_rock"), &failed);
    if (!failed)
        *grMarks = tableRowCount(prefix + QStringLiteral("_grrock"), &failed);
    endReadTransaction(begun);
    return !failed;
}

bool DataBaseOperation::removeHoleFileData(const QString &filePath, int expectedMarks, int expectedGrMarks,
                                           bool *countsChanged)
{
    if (countsChanged)
        *countsChanged = false;
    const QString previous = m_strCurrentFilePath;
    setCurrentHoleFile(filePath);

    // The index row and every table of the file go in one transaction: a kill or a failed statement leaves
    // the file listed with all its tables, never listed without its marks or unlisted with tables behind. A
    // refusal under the lock ends it too: the project is let go before the refusal is said.
    TransactionScope transaction(*this, "removeHoleFileData");
    bool ok = transaction.isBegun();
    if (ok && (expectedMarks >= 0 || expectedGrMarks >= 0)) {
        // Under the write lock: what the user was told is what goes, or nothing does.
        bool failed = false;
        const int marks = tableRowCount(getTableName(TableRock), &failed);
        const int grMarks = failed ? 0 : tableRowCount(getTableName(TableGrRock), &failed);
        const bool changed = !failed && ((expectedMarks >= 0 && marks != expectedMarks) ||
                                         (expectedGrMarks >= 0 && grMarks != expectedGrMarks));
        if (changed) {
            qWarning("removeHoleFileData: 标记数已被其他程序改变 ... %d, %d, %d, %d", expectedMarks, marks,
                     expectedGrMarks, grMarks);
            if (countsChanged)
                *countsChanged = true;
        }
        ok = !failed && !changed;
    }
    if (ok) {
        ok = execStatement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                               .arg(quoteIdentifier(getTableName(TablePrimaryInfo)), columnNames(0).at(3)),
                           {filePath}, __LINE__);
        for (int type : {TableRock, TablePixel, TableVideoH, TableGrData, TableGrRock}) {
            if (!ok)
                break;
            if (isDataTableExist(type))
                ok = execStatement(QStringLiteral("DROP TABLE ") + quoteIdentifier(getTableName(type)), {}, __LINE__);
        }
    }
    ok = transaction.finish(ok);
    if (ok)
        qDebug("removeHoleFileData: 删除文件数据成功 ... %s", qUtf8Printable(filePath));
    else
        qWarning("removeHoleFileData: 删除文件数据失败，数据库未修改 ... %s", qUtf8Printable(filePath));

    setCurrentHoleFile(previous);
    selectTable(TablePrimaryInfo);
    return ok;
}

DataBaseOperation::HoleFilePresence DataBaseOperation::holeFilePresence(const QString &path)
{
    if (!pDb || !pQuery || tableBaseName(path).trimmed().isEmpty())
        return HoleFileUnknown;
    // The index and the catalogue as one state of the file: a removal is one transaction, seen whole or not at all.
    const bool begun = beginReadTransaction();
    bool failed = false;
    bool listed = false;
    bool hasRows = false;
    {
        QSqlQuery query(*pDb);
        query.setForwardOnly(true);
        if (!query.exec(
                QStringLiteral("SELECT %1 FROM %2")
                    .arg(columnNames(TablePrimaryInfo).at(3), quoteIdentifier(m_strTableNames[TablePrimaryInfo])))) {
            failed = true;
        } else {
            // Found by its tables' name, as the file's tables are: a path stored in another spelling is the same file.
            while (!listed && query.next())
                listed = isSameTableBase(query.value(0).toString(), path);
            failed = query.lastError().isValid();
        }
        if (failed)
            logError(__LINE__, query.lastError());
    }
    if (!failed)
        hasRows = isTableExist(tablePrefix(path) + QStringLiteral("_pixel"), &failed);
    endReadTransaction(begun);
    if (failed)
        return HoleFileUnknown;
    if (hasRows)
        return HoleFileInProject;
    return listed ? HoleFileTablesMissing : HoleFileRemoved;
}

QString DataBaseOperation::storedHoleFilePath(const QString &path)
{
    if (!pDb || !pQuery || tableBaseName(path).trimmed().isEmpty())
        return QString();
    QSqlQuery query(*pDb);
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT %1 FROM %2")
                .arg(columnNames(TablePrimaryInfo).at(3), quoteIdentifier(m_strTableNames[TablePrimaryInfo])))) {
        logError(__LINE__, query.lastError());
        return QString();
    }
    // The exact path first: a path stored in another spelling of the same tables is the next best.
    QString found;
    while (query.next()) {
        const QString stored = query.value(0).toString();
        if (stored == path)
            return stored;
        if (found.isEmpty() && isSameTableBase(stored, path))
            found = stored;
    }
    if (query.lastError().isValid())
        logError(__LINE__, query.lastError());
    return found;
}
