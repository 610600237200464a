#include "datafiles/miscutils.h"
#include "video/miscutils_video.h"

#include <QFile>

QByteArray MiscUtils::toFfmpegPath(const QString &path)
{
    // File names on disk are in the local 8-bit encoding (UTF-8 here); FFmpeg takes them as they are.
    return QFile::encodeName(path);
}
