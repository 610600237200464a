/*
 * Works out clock text, the names of files beside a recording, whether its pictures have depth
 * records, and the second under a slider position. No state is kept, so the functions may be
 * called in any order. Both file name functions cut the path in the same way, so names made for
 * one recording share folder and base.
 */
#include "video/videopagerules.h"

#include "datafiles/siblingfile.h"

#include <QFileInfo>

QString VideoPageRules::timeText(qint64 s)
{
    return QString::asprintf("%02d:%02d:%02d", int(s / 3600), int(s % 3600 / 60), int(s % 60));
}

static void folderAndBase(const QString &videoPath, QString &folder, QString &base)
{
    const QFileInfo info(videoPath);
    folder = info.absolutePath();
    // The cut is at the first dot: "run.2.mp4" gives "run", and a name that begins with a dot
    // gives an empty base.
    base = info.fileName().section(QLatin1Char('.'), 0, 0);
}

QString VideoPageRules::depthFilePath(const QString &videoPath)
{
    QString folder, base;
    folderAndBase(videoPath, folder, base);
    return SiblingFile::resolve(folder + QLatin1Char('/') + base + QStringLiteral(".qsv"));
}

QString VideoPageRules::freeImageFilePath(const QString &videoPath)
{
    QString folder, base;
    folderAndBase(videoPath, folder, base);
    QString path = folder + QLatin1Char('/') + base + QStringLiteral(".qsi");
    for (int i = 1; QFileInfo::exists(path); ++i)
        path =
            folder + QLatin1Char('/') + base + QLatin1Char('-') + QString::asprintf("%03d", i) + QStringLiteral(".qsi");
    return path;
}

bool VideoPageRules::framesMatch(qint64 recordCount, qint64 firstIndex, qint64 lastIndex)
{
    // Indexes 10 to 19 differ by 9, so ten records match and nine do not.
    return lastIndex - firstIndex < recordCount;
}

QString VideoPageRules::depthRecordsRefusal(const DepthRecordIndex &index, const QVector<PlaceRun> &pictures)
{
    if (index.isEmpty())
        return tr("深度文件中没有深度记录。");
    if (pictures.isEmpty())
        return tr("视频中没有画面。");
    const DepthRecordIndex::Coverage c = index.coverage(pictures);
    const qint64 firstPicture = index.indexOfPlace(pictures.first().first);
    const qint64 lastPicture = index.indexOfPlace(pictures.last().last);
    if (c.withRecord == 0)
        return tr("视频有 %1 帧画面（帧序号 %2 ~ %3），深度文件的 %4 条记录（帧序号 %5 ~ %6）中没有一条属于这些画面。")
            .arg(c.pictures)
            .arg(firstPicture)
            .arg(lastPicture)
            .arg(index.count())
            .arg(index.firstIndex())
            .arg(index.lastIndex());
    // With records 5 frames apart ending at 100, a last picture at 104 passes and one at 105 is
    // refused. The lower bound of 1 keeps a recording that ends exactly on the last record from
    // being refused here.
    if (c.pastLast > 0 && lastPicture - index.lastIndex() >= qMax<qint64>(1, index.widestStep()))
        return tr("视频有 %1 帧画面（帧序号 %2 ~ %3），深度文件的记录只到帧序号 %4：其后的 %5 帧画面没有深度记录。")
            .arg(c.pictures)
            .arg(firstPicture)
            .arg(lastPicture)
            .arg(index.lastIndex())
            .arg(c.pastLast);
    return QString();
}

int VideoPageRules::sliderSeconds(int x, int minimum, int maximum, int width)
{
    if (width <= 0)
        return minimum;
    // The product is formed in 64 bits, so a wide slider over a long recording cannot overflow
    // int.
    return int(qint64(x) * (maximum - minimum) / width);
}
