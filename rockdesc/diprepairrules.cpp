#include "rockdesc/diprepairrules.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace
{

const QChar kDegree(0x00B0);

} // namespace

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

int DipRepairRules::applyCorrections(QList<QSharedPointer<RockDescInfo>> &copies, const QVector<int> &attitudePositions,
                                     const QVector<int> &checkedRows, int decimals, const QVector<QVector2D> &pairs)
{
    int changed = 0;
    for (int k : checkedRows) {
        if (k < 0 || k >= attitudePositions.size() || k >= pairs.size())
            continue;
        const int position = attitudePositions.at(k);
        if (position < 0 || position >= copies.size())
            continue;
        RockDescInfo &mark = *copies[position];
        const QString oldText = formatDip(pairs.at(k).x(), decimals);
        const QString newText = formatDip(pairs.at(k).y(), decimals);
        if (!replaceDipText(mark.rock_desc, oldText, newText))
            qDebug("岩性倾角修正: 描述中未找到倾角 ... %s, %s", qUtf8Printable(mark.rock_desc),
                   qUtf8Printable(oldText));
        mark.p_angle = pairs.at(k).y();
        ++changed;
    }
    return changed;
}
