// The players' opening of a recording: FFmpeg's demuxer with the program's options (local files, MP4
// only), the stream search, the seek to a window, a bounded read of packets, and the frame number each
// picture's time stamp gives; and the clip lookup's reading of the pictures' count and rate.

#include "fuzz/fuzzffmpeg.h"

#include "datafiles/miscutils.h"
#include "video/cliptimeline.h"
#include "video/miscutils_video.h"
#include "video/playerhelpers.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>

namespace
{

// Enough packets to cross a few key frames of a small recording; a hostile index cannot make it more.
constexpr int kMaxPackets = 200;

void readSome(AVFormatContext *ic)
{
    const int videoIndex = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0)
        return;
    AVStream *st = ic->streams[videoIndex];
    const AVRational rate = av_guess_frame_rate(ic, st, nullptr);
    // The clip player's seek to the start of its window, on the video stream from its first stamp.
    qint64 target = av_rescale_q(1000000, AV_TIME_BASE_Q, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE && st->start_time > INT64_MIN / 2 && st->start_time < INT64_MAX / 2 &&
        target < INT64_MAX / 2)
        target += st->start_time;
    avformat_seek_file(ic, videoIndex, INT64_MIN, target, INT64_MAX, 0);
    AVPacket *pkt = av_packet_alloc();
    for (int n = 0; pkt && n < kMaxPackets && av_read_frame(ic, pkt) >= 0; ++n) {
        if (pkt->stream_index == videoIndex) {
            const qint64 index = PlayerHelpers::frameIndexOf(pkt->pts, st, rate);
            FuzzSupport::require(index >= -1);
            FuzzSupport::require(st->nb_frames <= 0 || index < st->nb_frames);
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::startRecording(data, size);

    AVFormatContext *ic = avformat_alloc_context();
    AVDictionary *options = nullptr;
    av_dict_set(&options, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
    const int ret = PlayerHelpers::openInput(&ic, MiscUtils::toFfmpegPath(path), &options);
    av_dict_free(&options);
    if (ret < 0) {
        FuzzSupport::require(!ic);
    } else {
        // Whatever the bytes say, nothing but the MP4 demuxer reads them.
        FuzzSupport::require(std::strcmp(ic->iformat->name, PlayerHelpers::playableFormats()) == 0);
        if (avformat_find_stream_info(ic, nullptr) >= 0)
            readSome(ic);
        avformat_close_input(&ic);
    }
    const ClipTimeline timeline = ClipTimeline::read(path);
    FuzzSupport::require(timeline.isKnown() == timeline.problem().isEmpty());
    // The places of the pictures rise, each run after the one before, and hold no more places than pictures.
    qint64 inRuns = 0, after = -1;
    for (const PlaceRun &run : timeline.pictureRuns()) {
        FuzzSupport::require(run.first > after && run.last >= run.first);
        inRuns += run.last - run.first + 1;
        after = run.last;
    }
    FuzzSupport::require(inRuns <= timeline.pictureCount() && timeline.firstPictureAt() >= 0);
    if (timeline.isKnown()) {
        FuzzSupport::require(timeline.pictureCount() >= 1);
        FuzzSupport::require(timeline.frameRate().num > 0 && timeline.frameRate().den > 0);
        FuzzSupport::require(timeline.secondsOf(timeline.pictureCount() - 1) >= 0.0);
    }
    FuzzSupport::clearWorkDir();
    return 0;
}
