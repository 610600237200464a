// Decoding a 10 s 1280 × 720, 25 fps H.264 recording (made with the ffmpeg command on first run)
// through the player's read thread, decoder thread and filter graph into the picture ring, emptied at
// once, against a plain av_read_frame / avcodec_send_packet / avcodec_receive_frame loop with the same
// thread count. Run: build/bench/bench_playerdecode
#include <benchmark/benchmark.h>

#include "datafiles/miscutils.h"
#include "video/miscutils_video.h"
#include "support/videofixture.h"
#include "video/playerstate.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <SDL.h>

namespace
{

// Measures how long a recording takes to decode through PlayerState's threads, and how long
// through a plain FFmpeg loop on the same file. Both benchmarks fetch the path ahead of their
// timed loop, so making the recording is never timed. Each iteration then opens the file, decodes
// it to the end and closes it again, and the number of pictures is reported so that the two can be
// checked against each other.
QString recording()
{
    // Runs once per process. Only the file's existence is checked, so after a change to the size,
    // length or rate below, the old file has to be deleted or the name changed.
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("orbis_bench_720p_10s.mp4"));
        if (!QFile::exists(p))
            VideoFixture::h264(p, 1280, 720, 10.0, 25, {"-preset", "veryfast"});
        return p;
    }();
    return path;
}

void BM_PlayerDecodeIntoRing(benchmark::State &state)
{
    const QByteArray path = MiscUtils::toFfmpegPath(recording());
    int pictures = 0;
    for (auto _ : state) {
        PlayerState st;
        st.filename = path;
        st.sinkPixelFormats = {AV_PIX_FMT_YUV420P};
        st.initQueues();
        st.startReadThread();
        // Starts again each time, so the counter shows one pass (10 s * 25 fps is about 250), not
        // the sum.
        pictures = 0;
        for (;;) {
            while (st.pictq.remaining() > 0) {
                st.pictq.next();
                ++pictures;
            }
            // A finished value of 0 means still decoding; otherwise it has to match the queue's
            // current serial. The ring is checked again because pictures may have arrived since
            // the loop above emptied it. A failed open also ends the wait, which would otherwise
            // go on forever.
            if ((st.videoDecoder.finished && st.videoDecoder.finished == st.videoq.serial.load() &&
                 st.pictq.remaining() == 0) ||
                st.openFailed.load())
                break;
            // Sleeps instead of spinning, which would take processor time from the decoding
            // threads.
            SDL_Delay(1);
        }
        st.close();
    }
    state.counters["pictures"] = pictures;
}

void BM_PlainDecodeLoop(benchmark::State &state)
{
    const QByteArray path = MiscUtils::toFfmpegPath(recording());
    int pictures = 0;
    for (auto _ : state) {
        AVFormatContext *ic = nullptr;
        avformat_open_input(&ic, path.constData(), nullptr, nullptr);
        avformat_find_stream_info(ic, nullptr);
        const int vs = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVCodecContext *ctx = avcodec_alloc_context3(nullptr);
        avcodec_parameters_to_context(ctx, ic->streams[vs]->codecpar);
        AVDictionary *opts = nullptr;
        av_dict_set(&opts, "threads", "auto", 0); // as the player opens its decoder
        avcodec_open2(ctx, avcodec_find_decoder(ctx->codec_id), &opts);
        av_dict_free(&opts);
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        pictures = 0;
        // One packet can yield no picture or several, so this receives until the decoder wants
        // more input or is at its end.
        auto drain = [&] {
            while (avcodec_receive_frame(ctx, frame) == 0) {
                ++pictures;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(ic, pkt) >= 0) {
            if (pkt->stream_index == vs) {
                avcodec_send_packet(ctx, pkt);
                drain();
            }
            av_packet_unref(pkt);
        }
        // A null packet makes the decoder give out the pictures it still holds back; without it
        // the last ones would be missing from the count.
        avcodec_send_packet(ctx, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        avformat_close_input(&ic);
    }
    state.counters["pictures"] = pictures;
}

} // namespace

// Wall-clock time, because the decoding runs on other threads and the calling thread mostly
// sleeps.
BENCHMARK(BM_PlayerDecodeIntoRing)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainDecodeLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
