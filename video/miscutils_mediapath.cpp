#include "datafiles/miscutils.h"
#include "video/miscutils_video.h"

#include "datafiles/regularfile.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFile>

QByteArray MiscUtils::toFfmpegPath(const QString &path)
{
    // File names on disk are in the local 8-bit encoding (UTF-8 here); FFmpeg takes them as they are.
    return QFile::encodeName(path);
}

bool MiscUtils::isRecordingWithoutPicture(const QString &path)
{
    // Opening a named pipe would wait for a writer: only a regular file is looked into.
    if (!RegularFile::isRegular(path))
        return false;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, toFfmpegPath(path).constData(), nullptr, nullptr) < 0)
        return false;
    // An MP4 names its tracks in its index: no stream needs decoding to tell them.
    bool picture = false;
    for (unsigned i = 0; i < ic->nb_streams && !picture; ++i) {
        const AVStream *st = ic->streams[i];
        picture = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
    }
    avformat_close_input(&ic);
    return !picture;
}

QString MiscUtils::recordingWithoutPictureText(const QString &path)
{
    return QCoreApplication::translate("MiscUtils", "视频文件 %1 中没有图像（没有视频流），无法播放！")
        .arg(QDir::toNativeSeparators(path));
}
