#include "video/cliptimeline.h"

#include "video/miscutils_video.h"
#include "video/playerhelpers.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace
{

struct InputCloser {
    AVFormatContext *ic = nullptr;
    ~InputCloser() { avformat_close_input(&ic); }
};

} // namespace

ClipTimeline ClipTimeline::read(const QString &mp4Path)
{
    ClipTimeline t;
    const QString shown = QDir::toNativeSeparators(mp4Path);
    InputCloser input;
    AVDictionary *options = nullptr;
    // Read on the window's thread: a named pipe or a device in the recording's place would block it.
    const int opened = QFileInfo(mp4Path).isFile()
                           ? PlayerHelpers::openInput(&input.ic, MiscUtils::toFfmpegPath(mp4Path), &options)
                           : -1;
    av_dict_free(&options);
    if (opened < 0 || avformat_find_stream_info(input.ic, nullptr) < 0) {
        qWarning("视频文件无法读取 ... %s", qPrintable(shown));
        t.m_problem = tr("无法读取视频文件 %1").arg(shown);
        return t;
    }
    // The clip player plays the first video stream.
    AVStream *st = nullptr;
    for (unsigned i = 0; i < input.ic->nb_streams && !st; ++i)
        if (input.ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            st = input.ic->streams[i];
    if (!st || st->time_base.num <= 0 || st->time_base.den <= 0) {
        qWarning("视频文件中没有视频流 ... %s", qPrintable(shown));
        t.m_problem = tr("视频文件 %1 中没有视频").arg(shown);
        return t;
    }
    const AVRational rate = av_guess_frame_rate(input.ic, st, nullptr);
    // Ticks of the track between two pictures; below one tick no two pictures could be told apart.
    const double period = rate.num > 0 && rate.den > 0 ? 1.0 / (av_q2d(rate) * av_q2d(st->time_base)) : 0.0;
    if (!(period >= 1.0) || !std::isfinite(period)) {
        qWarning("视频帧率未知 ... %s: %d/%d", qPrintable(shown), rate.num, rate.den);
        t.m_problem = tr("视频文件 %1 的帧率未知，无法按深度找到视频片段").arg(shown);
        return t;
    }

    // The sample table's decode stamps, in decode order; samples the track's edit list leaves out are
    // never shown. At a fixed rate picture k is decoded about k periods after the first, give or take
    // the rounding of the stamps to the track's ticks.
    const int entries = avformat_index_get_entries_count(st);
    qint64 first = 0;
    qint64 pictures = 0;
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        if (!e || (e->flags & AVINDEX_DISCARD_FRAME))
            continue;
        if (pictures == 0)
            first = e->timestamp;
        const double off = double(e->timestamp) - double(first) - double(pictures) * period;
        if (!(std::fabs(off) < 0.5 * period)) {
            qWarning("视频帧率不固定 ... %s: 第 %lld 帧偏离 %d/%d 帧率 %.1f 个时间单位", qPrintable(shown),
                     static_cast<long long>(pictures), rate.num, rate.den, off);
            t.m_problem = tr("视频文件 %1 的帧率不固定，无法按深度找到视频片段").arg(shown);
            return t;
        }
        ++pictures;
    }
    if (pictures == 0) {
        qWarning("视频文件中没有图像 ... %s", qPrintable(shown));
        t.m_problem = tr("视频文件 %1 中没有图像").arg(shown);
        return t;
    }
    qDebug("视频帧率 %d/%d, 共 %lld 帧 ... %s", rate.num, rate.den, static_cast<long long>(pictures),
           qPrintable(shown));
    t.m_pictures = pictures;
    t.m_rate = rate;
    t.m_problem.clear();
    return t;
}

double ClipTimeline::secondsOf(qint64 picture) const
{
    return m_rate.num > 0 ? double(picture) * m_rate.den / m_rate.num : 0.0;
}
