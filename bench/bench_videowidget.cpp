// Playing a 10 s 1280 × 720, 25 fps recording to the end in a VideoWidget, measured as process CPU time,
// against a plain one-thread decode of the same file in the same run; prints the early and late drop
// counts. Needs an X display: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_videowidget
#include <benchmark/benchmark.h>

#include "datafiles/miscutils.h"
#include "video/miscutils_video.h"
#include "support/videofixture.h"
#include "video/playerstate.h"
#include "video/videoplayer.h"
#include "video/videowidget.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

namespace
{

// Encodes the clip on the first call and returns the same path afterwards. The file stays in the
// temp folder between runs, and only its existence is checked, so changed encoding arguments take
// effect only once the old file is deleted.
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

// std::clock() adds up the CPU time of every thread of the process, so the player's worker threads
// count too and the result can exceed the elapsed time.
double processCpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

void BM_WidgetPlaysToEnd(benchmark::State &state)
{
    // Fetched ahead of cpu0 so that a first-time encode stays out of the measured CPU time.
    const QString path = recording();
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        VideoWidget w;
        w.resize(1280, 720);
        w.show();
        // The spy is attached before play() so that it records the signal from the first picture
        // on.
        QSignalSpy yuv(&w, &VideoWidget::yuvInfoChanged);
        w.play(path);
        QElapsedTimer t;
        t.start();
        // Until the last picture (index 249) was shown, or 30 s.
        while (t.elapsed() < 30000) {
            QTest::qWait(10); // sleeps in the event loop, as the page does between ticks
            // 10 s at 25 fps make 250 pictures, indexes 0 to 249. Only the newest record is looked
            // at, so pictures dropped earlier do not hold up the end.
            if (!yuv.isEmpty() && yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->frameIndex >= 249)
                break;
        }
        PlayerState *st = w.player()->currentState();
        // -1 marks a run that had no player state, to tell it from a run with 0 drops.
        state.counters["early_drops"] = st ? st->earlyDrops.load() : -1;
        state.counters["late_drops"] = st ? st->lateDrops.load() : -1;
        state.counters["pictures"] = yuv.count();
        w.stop();
        // Taken after stop(), so stopping is part of the cost, while the widget's destructor runs
        // later and is not.
        state.counters["cpu_s"] = processCpuSeconds() - cpu0;
    }
}

void BM_PlainOneThreadDecode(benchmark::State &state)
{
    const QByteArray path = MiscUtils::toFfmpegPath(recording());
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        AVFormatContext *ic = nullptr;
        avformat_open_input(&ic, path.constData(), nullptr, nullptr);
        avformat_find_stream_info(ic, nullptr);
        const int vs = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVCodecContext *ctx = avcodec_alloc_context3(nullptr);
        avcodec_parameters_to_context(ctx, ic->streams[vs]->codecpar);
        // Has to be set before avcodec_open2(), which sets up the decoder's threading.
        ctx->thread_count = 1;
        avcodec_open2(ctx, avcodec_find_decoder(ctx->codec_id), nullptr);
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        int pictures = 0;
        while (av_read_frame(ic, pkt) >= 0) {
            // Packets of other streams are skipped. One packet may give no picture or several, so
            // the decoder is drained until it asks for more input.
            if (pkt->stream_index == vs && avcodec_send_packet(ctx, pkt) >= 0)
                while (avcodec_receive_frame(ctx, frame) == 0)
                    ++pictures;
            av_packet_unref(pkt);
        }
        // A null packet puts the decoder into draining mode, which hands out the pictures it still
        // holds back for reordering; without it the count would fall short.
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, frame) == 0)
            ++pictures;
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        avformat_close_input(&ic);
        state.counters["pictures"] = pictures;
        state.counters["cpu_s"] = processCpuSeconds() - cpu0;
    }
}

} // namespace

// One iteration plays the whole clip, and the counters are overwritten in each iteration. Real
// time is reported because the main thread mostly sleeps.
BENCHMARK(BM_WidgetPlaysToEnd)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainOneThreadDecode)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
