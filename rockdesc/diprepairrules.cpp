/*
 * Backs up a project database and writes corrected dips into rock descriptions, keeping no state
 * of its own. applyCorrections() drives the rewriting: it picks the mark and values of a ticked
 * ordinal and hands the text to replaceDipText() or replaceAttitudeText(), which report whether
 * they replaced something. The backup is a separate step that no method here starts, so the caller
 * runs backupDatabase() before rewritten marks are saved.
 */
#include "rockdesc/diprepairrules.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

#include "datafiles/miscutils.h"
#include "imageview/attitudenotation.h"

namespace
{

const QChar kDegree(0x00B0);

} // namespace

// baseName() stops at the first point of a name, so "a.v2.db" with data file "K7.x.qsi" gives
// "a-K7.v2.db". The folder is cut off by length, which keeps its separators as given.
QString DipRepairRules::backupPath(const QString &databasePath, const QString &dataFilePath)
{
    const QFileInfo database(databasePath);
    const QString fileName = database.fileName();
    const QString baseName = database.baseName();
    const QString folderPart = databasePath.left(databasePath.size() - fileName.size());
    const QString newName =
        baseName + QLatin1Char('-') + QFileInfo(dataFilePath).baseName() + fileName.mid(baseName.size());
    return folderPart + newName;
}

DipRepairRules::BackupResult DipRepairRules::backupDatabase(const QString &databasePath, const QString &target)
{
    const QFileInfo existing(target);
    // exists() is also true for a folder, which cannot serve as a backup. An existing file is
    // accepted without comparing its content.
    if (existing.exists())
        return existing.isFile() ? BackupKept : BackupFailed;
    if (!QFile::copy(databasePath, target)) {
        qWarning("备份数据库失败 ... %s -> %s", qUtf8Printable(databasePath), qUtf8Printable(target));
        return BackupFailed;
    }
    return BackupCopied;
}

QString DipRepairRules::formatDip(double dip, int decimals)
{
    switch (decimals) {
    case 0:
        return QString::asprintf("%.0f", dip);
    case 1:
        return QString::asprintf("%.1f", dip);
    case 2:
        return QString::asprintf("%.2f", dip);
    default:
        return QString::asprintf("%.3f", dip);
    }
}

bool DipRepairRules::replaceDipText(QString &text, const QString &oldDip, const QString &newDip)
{
    // In "120°∠23.0°" the last "°" follows the dip, so the direction stays untouched. Position 0
    // leaves no room for a number and is refused like a missing sign (-1).
    const int degree = text.lastIndexOf(kDegree);
    if (degree <= 0)
        return false;
    // The number ends at the "°", perhaps with blanks between; it is the digits and the point before.
    int end = degree;
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    int begin = end;
    while (begin > 0 && (text.at(begin - 1).isDigit() || text.at(begin - 1) == QLatin1Char('.')))
        --begin;
    if (begin == end)
        return false;
    const QString number = text.mid(begin, end - begin);
    bool matches = number == oldDip;
    if (!matches) {
        // The same dip written with another number of decimals ("23.00" for "23.0").
        bool okNumber = false;
        bool okOld = false;
        const double value = QLocale::c().toDouble(number, &okNumber);
        const double old = QLocale::c().toDouble(oldDip, &okOld);
        const int decimals =
            oldDip.contains(QLatin1Char('.')) ? oldDip.size() - oldDip.indexOf(QLatin1Char('.')) - 1 : 0;
        matches = okNumber && okOld && QString::number(value, 'f', decimals) == QString::number(old, 'f', decimals);
    }
    if (!matches)
        return false;
    text.replace(begin, end - begin, newDip);
    return true;
}

bool DipRepairRules::replaceAttitudeText(QString &text, double oldDirection, double oldDip, double newDirection,
                                         double newDip, int decimals)
{
    if (!std::isfinite(oldDirection) || !std::isfinite(oldDip) || !std::isfinite(newDirection) ||
        !std::isfinite(newDip))
        return false;
    // The notation the mark was written in is not stored: it is the one whose text of the old attitude the
    // description holds, the longest where one notation's text lies within another's. The display modes are
    // the full angle (0), the acute angle with quadrant letters (1) and the angle without letters (2).
    QString found;
    int foundAt = -1;
    int notation = -1;
    int displayMode = 0;
    for (int n = 0; n < AttitudeNotation::NotationCount; ++n) {
        for (int mode = 0; mode <= 2; ++mode) {
            const QString candidate = AttitudeNotation::attitudeText(oldDirection, oldDip, n, mode, decimals);
            const int at = candidate.isEmpty() ? -1 : text.lastIndexOf(candidate);
            if (at < 0)
                continue;
            // The match that ends furthest right wins, then the longer one: 6 characters at 4 end
            // at 10 and beat 4 characters at 2, but 8 characters at 2 also end at 10 and replace
            // them.
            if (at + candidate.size() > foundAt + found.size() ||
                (at + candidate.size() == foundAt + found.size() && candidate.size() > found.size())) {
                found = candidate;
                foundAt = at;
                notation = n;
                displayMode = mode;
            }
        }
    }
    if (foundAt < 0)
        return false;
    text.replace(foundAt, found.size(),
                 AttitudeNotation::attitudeText(newDirection, newDip, notation, displayMode, decimals));
    return true;
}

// Marks are edited through their shared pointers, so the caller must pass separate objects if the
// originals are to stay unchanged. A picked entry must not be null.
int DipRepairRules::applyCorrections(QList<QSharedPointer<RockDescInfo>> &copies, const QVector<int> &attitudePositions,
                                     const QVector<int> &checkedRows, int decimals, const QVector<QVector2D> &pairs,
                                     const QVector<Rewrite> &rewrites, const QVector<QVector2D> &directions)
{
    int changed = 0;
    for (int k : checkedRows) {
        if (k < 0 || k >= attitudePositions.size() || k >= pairs.size())
            continue;
        const int position = attitudePositions.at(k);
        if (position < 0 || position >= copies.size())
            continue;
        RockDescInfo &mark = *copies[position];
        const Rewrite rewrite = rewrites.value(k, RewriteDip);
        if (rewrite == RewriteNothing)
            continue;
        if (rewrite == RewriteAttitude) {
            // Both or neither: a new dip beside the old dip direction would be no plane's attitude.
            if (k >= directions.size())
                continue;
            const double newDirection = directions.at(k).y();
            const double newDip = pairs.at(k).y();
            // The mark's own decimals and written dip, as its text was made.
            double writtenDip = -100.0;
            int writtenDecimals = 0;
            MiscUtils::extractDipAngle(mark.rock_desc, writtenDip, writtenDecimals);
            if (writtenDip == -100.0) {
                writtenDip = pairs.at(k).x();
                writtenDecimals = decimals;
            }
            // The search needs the old direction from mark.h_angle, so both angles are set only
            // after it succeeds.
            if (!replaceAttitudeText(mark.rock_desc, mark.h_angle, writtenDip, newDirection, newDip, writtenDecimals)) {
                qDebug("岩性产状修正: 描述中未找到产状, 未修改 ... %s", qUtf8Printable(mark.rock_desc));
                continue;
            }
            mark.h_angle = newDirection;
            mark.p_angle = newDip;
            ++changed;
            continue;
        }
        // QVector2D holds floats, so 23.1 is slightly off; formatting with one decimal gives
        // "23.1" again.
        const QString oldText = formatDip(pairs.at(k).x(), decimals);
        const QString newText = formatDip(pairs.at(k).y(), decimals);
        // Unlike the attitude case, a dip not found is only logged: p_angle is still set and the
        // mark counted.
        if (!replaceDipText(mark.rock_desc, oldText, newText))
            qDebug("岩性倾角修正: 描述中未找到倾角 ... %s, %s", qUtf8Printable(mark.rock_desc),
                   qUtf8Printable(oldText));
        mark.p_angle = pairs.at(k).y();
        ++changed;
    }
    return changed;
}
