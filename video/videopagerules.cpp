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
    return lastIndex - firstIndex < recordCount;
}

int VideoPageRules::sliderSeconds(int x, int minimum, int maximum, int width)
{
    if (width <= 0)
        return minimum;
    return int(qint64(x) * (maximum - minimum) / width);
}
