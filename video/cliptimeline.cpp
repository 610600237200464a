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

// How far from its place on the grid a picture's stamp may lie, in periods: stamps are rounded to the
// track's ticks (a 30 fps picture in a 1 ms track lies up to half a tick off), nothing more.
constexpr double kGridSlack = 0.25;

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
    // never shown. At a fixed rate every picture lies on the grid of places one period apart from the first,
    // give or take the rounding of its stamp to the track's ticks; a pause leaves places out. A picture off
    // the grid, or two in one place, is not a fixed rate: no time of a place is known then, but each picture
    // still has the place nearest its stamp, as the player counts it.
    const int entries = avformat_index_get_entries_count(st);
    qint64 first = 0;
    qint64 pictures = 0;
    qint64 lastPlace = -1;
    qint64 adjacent = 0; // pictures one place after the one before
    qint64 placed = 0;   // pictures on a place of their own
    QString offGrid;
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        if (!e || (e->flags & AVINDEX_DISCARD_FRAME))
            continue;
        if (pictures == 0)
            first = e->timestamp;
        const double since = double(e->timestamp) - double(first);
        const double nearest = std::floor(since / period + 0.5);
        const double off = since - nearest * period;
        if (!(nearest >= 0.0) || nearest > 1e15) {
            qWarning("视频帧时间戳无效 ... %s: 第 %lld 帧", qPrintable(shown), static_cast<long long>(pictures));
            t.m_problem = tr("视频文件 %1 的帧率不固定，无法按深度找到视频片段").arg(shown);
            t.m_runs.clear();
            t.m_gaps.clear();
            return t;
        }
        if (offGrid.isEmpty() && (!(std::fabs(off) <= kGridSlack * period) || !(nearest > double(lastPlace)))) {
            qWarning("视频帧率不固定 ... %s: 第 %lld 帧偏离 %d/%d 帧率 %.1f 个时间单位", qPrintable(shown),
                     static_cast<long long>(pictures), rate.num, rate.den, off);
            offGrid = tr("视频文件 %1 的帧率不固定，无法按深度找到视频片段").arg(shown);
        }
        const qint64 place = qint64(nearest);
        ++pictures;
        // Two pictures on one place: the later one has no place of its own.
        if (place <= lastPlace)
            continue;
        ++placed;
        if (place > lastPlace + 1 && lastPlace >= 0)
            t.m_gaps.append(Gap{lastPlace + 1, place - 1});
        else if (lastPlace >= 0)
            ++adjacent;
        if (!t.m_runs.isEmpty() && t.m_runs.last().last == place - 1)
            t.m_runs.last().last = place;
        else
            t.m_runs.append(PlaceRun{place, place});
        lastPlace = place;
    }
    if (pictures == 0) {
        qWarning("视频文件中没有图像 ... %s", qPrintable(shown));
        t.m_problem = tr("视频文件 %1 中没有图像").arg(shown);
        t.m_gaps.clear();
        return t;
    }
    // With B-frames the first decode stamp lies the decoder's reorder depth before the first picture shown:
    // counted from it, a pause lies that many places later than among the pictures shown, whose places count
    // from the first picture.
    const qint64 shift =
        st->start_time != AV_NOPTS_VALUE
            ? qBound<qint64>(0, qint64(std::floor((double(st->start_time) - double(first)) / period + 0.5)), 16)
            : 0;
    for (Gap &gap : t.m_gaps) {
        gap.first -= shift;
        gap.last -= shift;
    }
    // The first decode stamps lie before the first picture shown, and the last pictures shown have none of
    // their own: the runs keep as many places as there are pictures.
    qint64 kept = 0;
    for (PlaceRun &run : t.m_runs) {
        run.first = qMax<qint64>(0, run.first - shift);
        run.last -= shift;
        kept += qMax<qint64>(0, run.last - run.first + 1);
    }
    while (!t.m_runs.isEmpty() && t.m_runs.first().last < t.m_runs.first().first)
        t.m_runs.removeFirst();
    if (!t.m_runs.isEmpty())
        t.m_runs.last().last += placed - kept;
    // The first picture's place counted from stamp 0: a recorder may stamp its first picture seconds in.
    const double startSeconds = st->start_time != AV_NOPTS_VALUE ? double(st->start_time) * av_q2d(st->time_base) : 0.0;
    const double startPlaces = std::floor(startSeconds * av_q2d(rate) + 0.5);
    t.m_firstPictureAt = startPlaces > 0.0 && startPlaces < 1e15 ? qint64(startPlaces) : 0;
    t.m_pictures = pictures;
    t.m_rate = rate;
    // The rate guessed from the stamps is the finest grid they all lie on; when no two pictures are one
    // place apart, the pictures came at no rate of that grid (one every 1.5 periods lies on a grid twice as
    // fine, every place of it left out in turn).
    if (offGrid.isEmpty() && pictures > 1 && adjacent == 0) {
        qWarning("视频帧率不固定 ... %s: 没有相邻的两帧在 %d/%d 帧率上", qPrintable(shown), rate.num, rate.den);
        offGrid = tr("视频文件 %1 的帧率不固定，无法按深度找到视频片段").arg(shown);
    }
    if (!offGrid.isEmpty()) {
        // Picture times are not known; the places of the pictures are.
        t.m_problem = offGrid;
        t.m_gaps.clear();
        return t;
    }
    qint64 missing = 0;
    for (const Gap &gap : qAsConst(t.m_gaps))
        missing += gap.last - gap.first + 1;
    lastPlace = pictures + missing - 1;
    qDebug("视频帧率 %d/%d, 共 %lld 帧, %lld 个位置, %d 处暂停 ... %s", rate.num, rate.den,
           static_cast<long long>(pictures), static_cast<long long>(lastPlace + 1), int(t.m_gaps.size()),
           qPrintable(shown));
    t.m_places = lastPlace + 1;
    t.m_problem.clear();
    return t;
}

bool ClipTimeline::hasPictureIn(qint64 first, qint64 last) const
{
    first = qMax<qint64>(first, 0);
    last = qMin(last, m_places - 1);
    if (first > last)
        return false;
    // The gaps are apart, each between pictures: a stretch without a picture lies in one of them.
    for (const Gap &gap : m_gaps)
        if (gap.first <= first && last <= gap.last)
            return false;
    return true;
}

double ClipTimeline::secondsOf(qint64 place) const
{
    return m_rate.num > 0 ? double(place) * m_rate.den / m_rate.num : 0.0;
}
