// The clip player playing a 10 s 1280 × 720 window (decode, BGRA conversion, QImage copy) measured as
// process CPU time per picture, against a plain decode of the same packets in the same run.
// Run: build/bench/bench_videoplayback
#include <benchmark/benchmark.h>

#include "datafiles/miscutils.h"
#include "video/miscutils_video.h"
#include "support/videofixture.h"
#include "video/clipplayerstate.h"
#include "video/videoplayback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <ctime>

namespace
{

// The clip is encoded once and kept in the temp folder, so later runs reuse it. After a change to
// its size, length or encoder options, the old file must be deleted or the name changed, since
// only its existence is checked.
QString recording()
{
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("orbis_bench_720p_10s.mp4"));
        if (!QFile::exists(p))
            VideoFixture::h264(p, 1280, 720, 10.0, 25, {"-preset", "veryfast"});
        return p;
    }();
    return path;
}

// Processor time of the whole process, so work on decoder threads counts too and the wait for
// pictures costs little.
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

void BM_ClipPlayerPerPicture(benchmark::State &state)
{
    for (auto _ : state) {
        VideoPlayback p;
        int pictures = 0;
        QObject context;
        // Being declared after the player, context is destroyed first, which cuts the connection
        // before the player goes away.
        QObject::connect(&p, &VideoPlayback::recvVideoOneFrame, &context, [&] { ++pictures; });
        const double cpu0 = cpuSeconds();
        p.start(recording(), 0.0, 9.96);
        QElapsedTimer t;
        t.start();
        // At 25 pictures a second, 10 s hold 250 pictures, the last at 9.96 s. The loop ends at
        // 249, or after 30 s if fewer arrive. qWait runs the event loop, so queued signals are
        // delivered meanwhile.
        while (pictures < 249 && t.elapsed() < 30000)
            QTest::qWait(20);
        p.stop();
        const double cpu = cpuSeconds() - cpu0;
        state.counters["pictures"] = pictures;
        state.counters["cpu_ms_per_picture"] = pictures ? 1000.0 * cpu / pictures : 0;
    }
}

void BM_PlainDecodePerPicture(benchmark::State &state)
{
    const QByteArray path = MiscUtils::toFfmpegPath(recording());
    for (auto _ : state) {
        const double cpu0 = cpuSeconds();
        AVFormatContext *ic = nullptr;
        avformat_open_input(&ic, path.constData(), nullptr, nullptr);
        avformat_find_stream_info(ic, nullptr);
        const int vs = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVCodecContext *ctx = avcodec_alloc_context3(nullptr);
        avcodec_parameters_to_context(ctx, ic->streams[vs]->codecpar);
        avcodec_open2(ctx, avcodec_find_decoder(ctx->codec_id), nullptr); // default threads, as the clip player
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        int pictures = 0;
        while (av_read_frame(ic, pkt) >= 0) {
            // One packet can release no picture or several, so the decoder is emptied after each
            // packet it accepts.
            if (pkt->stream_index == vs && avcodec_send_packet(ctx, pkt) >= 0)
                while (avcodec_receive_frame(ctx, frame) == 0)
                    ++pictures;
            // Needed for packets of other streams as well, since each read hands over a new
            // reference.
            av_packet_unref(pkt);
        }
        // A null packet starts draining. Without it, the pictures the decoder still holds back for
        // reordering or threading would be missing from the count.
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, frame) == 0)
            ++pictures;
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        avformat_close_input(&ic);
        state.counters["pictures"] = pictures;
        state.counters["cpu_ms_per_picture"] = pictures ? 1000.0 * (cpuSeconds() - cpu0) / pictures : 0;
    }
}

} // namespace

// One iteration plays the whole window. The per-picture figures are in the counters, while the
// reported time is wall time.
BENCHMARK(BM_ClipPlayerPerPicture)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainDecodePerPicture)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
