// Recalculation of the depths stored for the current data file after its pulse step or start depth
// was edited.
#include "database/databaseoperation.h"
#include "database/transactionscope.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

#include "app/systemconfig.h"
#include "numeric/miscutils_numeric.h"

namespace
{

// Two reals are equal when they differ by no more than 1e-12 of the smaller magnitude.
bool fuzzyEqual(double x, double y)
{
    return std::fabs(x - y) * 1e12 <= std::min(std::fabs(x), std::fabs(y));
}

} // namespace

// One pass over a table: read every (id, source) first, then update the depths in one transaction.
// A failed update rolls the whole pass back. selectOk tells whether the rows could be read.
bool DataBaseOperation::updateDepthPass(int type, const QString &sourceColumn,
                                        const std::function<double(const QVariant &)> &compute,
                                        const char *timingMessage, bool *selectOk)
{
    QElapsedTimer timer;
    timer.start();
    const QString table = quoteIdentifier(getTableName(type));
    if (selectOk)
        *selectOk = false;
    if (!pQuery)
        return false;
    // A survey without such a table has no depths there to move.
    if (!pDb->tables().contains(getTableName(type))) {
        if (selectOk)
            *selectOk = true;
        return true;
    }
    pQuery->setForwardOnly(true);
    if (!pQuery->exec(QStringLiteral("SELECT id, %1 FROM %2").arg(sourceColumn, table))) {
        logError(__LINE__, pQuery->lastError());
        noteError(pQuery->lastError());
        qWarning("读取数据库失败!\r\n");
        return false;
    }
    if (selectOk)
        *selectOk = true;
    QVector<qint64> ids;
    QVector<double> values;
    while (pQuery->next()) {
        ids.append(pQuery->value(0).toLongLong());
        values.append(round3(compute(pQuery->value(1))));
    }
    pQuery->finish();

    TransactionScope transaction(*this, timingMessage);
    bool ok = transaction.isBegun();
    if (ok) {
        ok = pQuery->prepare(QStringLiteral("UPDATE %1 SET depth = ? WHERE id = ?").arg(table));
        if (!ok)
            noteError(pQuery->lastError());
        for (int i = 0; ok && i < ids.size(); ++i) {
            pQuery->bindValue(0, values.at(i));
            pQuery->bindValue(1, ids.at(i));
            if (!pQuery->exec()) {
                qWarning("SQL 语句执行失败!");
                logError(__LINE__, pQuery->lastError());
                noteError(pQuery->lastError());
                ok = false;
            }
        }
        pQuery->finish();
    }
    ok = transaction.finish(ok);
    qDebug(timingMessage, int(timer.elapsed()));
    return ok;
}

bool DataBaseOperation::encoderPulseChanged(double startDepth, double oldPulse, double newPulse)
{
    Q_UNUSED(oldPulse);
    if (getTableName(TablePixel).isEmpty())
        return true;
    return updateDepthPass(
        TablePixel, QStringLiteral("encoder"),
        [=](const QVariant &encoder) { return encoder.toLongLong() * newPulse / 1000.0 + startDepth; },
        "encoderPulseChanged: step 1 耗时 ... %dms", nullptr);
}

bool DataBaseOperation::grDataEncoderPulseChanged(double startDepth, double oldPulse, double newPulse)
{
    const double a = 1.0 + oldPulse;
    const double b = 1.0 + newPulse;
    if (fuzzyEqual(a, b) || fuzzyEqual(a, 1.0) || fuzzyEqual(b, 1.0))
        return true;
    if (getTableName(TableVideoH).isEmpty())
        return true;
    // The video's depths and the gamma samples move together or not at all.
    TransactionScope transaction(*this, "grDataEncoderPulseChanged");
    if (!transaction.isBegun())
        return false;
    bool selectOk = false;
    const bool videoOk = updateDepthPass(
        TableVideoH, QStringLiteral("encoder"),
        [=](const QVariant &encoder) { return encoder.toLongLong() * newPulse / 1000.0 + startDepth; },
        "grDataEncoderPulseChanged: 视频深度表 耗时 ... %dms", &selectOk);
    if (!selectOk || !videoOk)
        return false;
    if (getTableName(TableGrData).isEmpty())
        return transaction.finish(true);
    const double scale = newPulse / oldPulse;
    const bool grOk = updateDepthPass(
        TableGrData, QStringLiteral("depth"),
        [=](const QVariant &depth) { return startDepth + (depth.toDouble() - startDepth) * scale; },
        "grDataEncoderPulseChanged: 伽马数据表 耗时 ... %dms", nullptr);
    return transaction.finish(grOk);
}

QString DataBaseOperation::replaceDepthTexts(const QString &text, const QString &oldStart, const QString &newStart,
                                             const QString &oldStop, const QString &newStop)
{
    if (text.isEmpty() || (oldStart.isEmpty() && oldStop.isEmpty()))
        return text;
    // A whole number only: no digit or decimal point just before it, no digit just after it.
    QStringList alternatives;
    if (!oldStart.isEmpty())
        alternatives << QRegularExpression::escape(oldStart);
    if (!oldStop.isEmpty() && oldStop != oldStart)
        alternatives << QRegularExpression::escape(oldStop);
    const QRegularExpression re(QStringLiteral("(?<![0-9.])(%1)(?![0-9])").arg(alternatives.join('|')));
    QString out;
    int last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(last, m.capturedStart() - last);
        out += m.captured(1) == oldStart ? newStart : newStop;
        last = m.capturedEnd();
    }
    out += text.midRef(last);
    return out;
}

bool DataBaseOperation::startDepthChanged(double oldDepth, double newDepth)
{
    qDebug("oldDepth, newDepth ... %f, %f", oldDepth, newDepth);
    if (getTableName(TablePixel).isEmpty())
        return true;
    const double diff = newDepth - oldDepth;
    QElapsedTimer timer;
    timer.start();
    // The images' depths and the marks move together: one transaction, so that a failure or a kill between them
    // leaves neither moved. The marks are read under the write lock, as the project holds them now: a mark another
    // program changed since this connection last read the table keeps that change.
    TransactionScope transaction(*this, "startDepthChanged");
    if (!transaction.isBegun()) {
        selectTable(TableRock);
        return false;
    }
    bool selectOk = false;
    const bool pixelsOk = updateDepthPass(
        TablePixel, QStringLiteral("depth"), [=](const QVariant &depth) { return depth.toDouble() + diff; },
        "startDepthChanged: step 1 耗时 ... %dms", &selectOk);
    if (!selectOk || !pixelsOk) {
        transaction.finish(false);
        selectTable(TableRock);
        return false;
    }
    selectTable(TableRock);
    QList<QSharedPointer<RockDescInfo>> list;
    getRockDescInfoList(list);
    const int decimals = SystemConfig::getRockDepthDecimalLen();
    for (const auto &info : list) {
        switch (info->desc_type) {
        case 1:
        case 3:
        case 4:
        case 5:
            info->start_depth += diff;
            info->stop_depth += diff;
            break;
        case 2: {
            const QString oldStart = MiscUtils::depthText(info->start_depth, decimals);
            const QString oldStop = MiscUtils::depthText(info->stop_depth, decimals);
            info->start_depth += diff;
            info->stop_depth += diff;
            const QString newStart = MiscUtils::depthText(info->start_depth, decimals);
            const QString newStop = MiscUtils::depthText(info->stop_depth, decimals);
            info->rock_desc = replaceDepthTexts(info->rock_desc, oldStart, newStart, oldStop, newStop);
            break;
        }
        default:
            break;
        }
    }
    bool ok = true;
    if (!list.isEmpty()) {
        // The stored depths keep full precision; the decimals setting only shapes the texts above.
        const QString sql = QStringLiteral("UPDATE %1 SET start_depth = ?, stop_depth = ?, rock_desc = ? WHERE id = ?")
                                .arg(quoteIdentifier(getTableName(TableRock)));
        ok = pQuery->prepare(sql);
        if (!ok) {
            logError(__LINE__, pQuery->lastError());
            noteError(pQuery->lastError());
        }
        for (int i = 0; ok && i < list.size(); ++i) {
            const auto &info = list.at(i);
            pQuery->bindValue(0, info->start_depth);
            pQuery->bindValue(1, info->stop_depth);
            pQuery->bindValue(2, textValue(info->rock_desc));
            pQuery->bindValue(3, info->id);
            if (!pQuery->exec()) {
                qWarning("SQL 语句执行失败 ... %s", qUtf8Printable(sql));
                logError(__LINE__, pQuery->lastError());
                noteError(pQuery->lastError());
                ok = false;
            }
        }
        pQuery->finish();
    }
    ok = transaction.finish(ok);
    selectTable(TableRock);
    qDebug("startDepthChanged: step 2 耗时 ... %dms", int(timer.elapsed()));
    return ok;
}
