/*
 * Tests the packing of picture planes into VideoYuvInfo records and the signals by which
 * VideoPlayer hands out yuv, frame and stream records. PaddedPicture fills planes from a formula,
 * pack sends them to VideoYuvInfo::fromPlanes, and the packed bytes are compared with the same
 * formula. The producer tests put a QSignalSpy on a VideoPlayer, call its update methods directly
 * and read the record back from the spy's stored arguments. A format context lent to a PlayerState
 * is freed by the test itself, after state.ic is cleared.
 */
#include "video/playerstate.h"
#include "video/videoplayer.h"
#include "datafiles/videoyuvinfo.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QSignalSpy>
#include <QtTest>

#include <vector>

namespace
{

// A picture's three planes with padded rows; visible samples follow a pattern, padding is 0xEE.
struct PaddedPicture {
    int width, height, strides[3];
    std::vector<uint8_t> planes[3];

    // Chroma is half size rounded up, so a 7x5 picture has 4x3 chroma samples; with padC 5 a
    // chroma row takes 9 bytes and the plane 27.
    PaddedPicture(int w, int h, int padY, int padC) : width(w), height(h)
    {
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        strides[0] = w + padY;
        strides[1] = strides[2] = cw + padC;
        // The filler 0xEE is 238, above every value sample can return, so a padding byte copied by
        // mistake never matches an expected sample.
        planes[0].assign(size_t(strides[0]) * h, 0xEE);
        planes[1].assign(size_t(strides[1]) * ch, 0xEE);
        planes[2].assign(size_t(strides[2]) * ch, 0xEE);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                planes[0][size_t(y) * strides[0] + x] = sample(0, x, y);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    planes[p][size_t(y) * strides[p] + x] = sample(p, x, y);
    }
    // Results stay within 0 to 199 for the non-negative coordinates used here. Plane and position
    // both count, so swapped planes show up: sample(1, 2, 1) is 14 + 13 + 50 = 77, sample(2, 2, 1)
    // is 127.
    static uint8_t sample(int plane, int x, int y) { return uint8_t((x * 7 + y * 13 + plane * 50) % 200); }
    const uint8_t *ptr(int p) const { return planes[p].data(); }
};

QSharedPointer<VideoYuvInfo> pack(const PaddedPicture &pic, qint64 dts = 0)
{
    const uint8_t *planes[3] = {pic.ptr(0), pic.ptr(1), pic.ptr(2)};
    return VideoYuvInfo::fromPlanes(planes, pic.strides, pic.width, pic.height, dts);
}

} // namespace

class TestVideoYuvInfo : public QObject
{
    Q_OBJECT
private slots:
    void packsVisiblePicture_data();
    void packsVisiblePicture();
    void recordsShareNoBuffer();
    void refusesUnusablePictures_data();
    void refusesUnusablePictures();
    void metaTypeNames();
    void yuvProducerEmitsOwnRecord();
    void frameProducer_data();
    void frameProducer();
    void videoInfoProducerReadsFormatContext();
    void videoInfoProducerNamesMemoryInput();
};

// uSize is width × height / 4 in whole numbers, and chromaRowsCopied is how many rows of width / 2
// bytes fit into it; the rest of the buffer is expected to be zero.
void TestVideoYuvInfo::packsVisiblePicture_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("padY");
    QTest::addColumn<int>("padC");
    QTest::addColumn<int>("uSize");
    QTest::addColumn<int>("chromaRowsCopied");
    QTest::newRow("8x4 padded") << 8 << 4 << 24 << 12 << 8 << 2;
    QTest::newRow("1280x720 stride 1344") << 1280 << 720 << 64 << 32 << 230400 << 360;
    // (7 × 5) / 4 = 8 bytes: two rows of 3 fit, the third would overrun.
    QTest::newRow("7x5 odd") << 7 << 5 << 9 << 5 << 8 << 2;
    // (5 × 5) / 4 = 6 bytes: three rows of 2 fit exactly.
    QTest::newRow("5x5 odd") << 5 << 5 << 3 << 1 << 6 << 3;
    QTest::newRow("1x1") << 1 << 1 << 31 << 16 << 0 << 0;
}

void TestVideoYuvInfo::packsVisiblePicture()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, padY);
    QFETCH(int, padC);
    QFETCH(int, uSize);
    QFETCH(int, chromaRowsCopied);
    const PaddedPicture pic(width, height, padY, padC);
    const auto info = pack(pic, 4096);
    QVERIFY(info);
    QCOMPARE(info->width, width);
    QCOMPARE(info->height, height);
    QCOMPARE(info->dts, qint64(4096));
    QCOMPARE(info->ySize, width * height);
    QCOMPARE(info->uSize, uSize);
    QCOMPARE(info->vSize, uSize);
    // The index uses width, not the stride, so the luma has to be packed without its padding.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QCOMPARE(int(info->yData[y * width + x]), int(PaddedPicture::sample(0, x, y)));
    // Packed chroma rows hold width / 2 samples rounded down, while PaddedPicture rounds up: at
    // width 7 the source row has 4 samples and the packed row 3.
    const int cw = width / 2;
    uint8_t *chroma[3] = {nullptr, info->uData, info->vData};
    for (int p = 1; p < 3; ++p) {
        for (int i = 0; i < uSize; ++i) {
            // The test of cw avoids a division by zero at width 1; the 1x1 row has uSize 0, so
            // this body does not run for it.
            const int row = cw ? i / cw : 0;
            // For 7x5, bytes 0 to 5 are rows 0 and 1, three samples each; bytes 6 and 7 would
            // belong to row 2, which is not copied, so they must be 0.
            const int expected = row < chromaRowsCopied ? PaddedPicture::sample(p, i % cw, row) : 0;
            QCOMPARE(int(chroma[p][i]), expected);
        }
    }
}

void TestVideoYuvInfo::recordsShareNoBuffer()
{
    PaddedPicture pic(16, 8, 16, 8);
    const auto first = pack(pic, 0);
    const QByteArray firstY(reinterpret_cast<const char *>(first->yData), first->ySize);
    const QByteArray firstU(reinterpret_cast<const char *>(first->uData), first->uSize);
    // Overwriting the source, padding included, would show through in first if its pointers still
    // led into pic.
    for (auto &p : pic.planes)
        std::fill(p.begin(), p.end(), uint8_t(0x42));
    const auto second = pack(pic, 512);
    // Both records are alive here, so equal addresses could only mean a shared buffer.
    QVERIFY(first->yData != second->yData && first->uData != second->uData && first->vData != second->vData);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(first->yData), first->ySize), firstY);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(first->uData), first->uSize), firstU);
    QCOMPARE(int(second->yData[0]), 0x42);
}

void TestVideoYuvInfo::refusesUnusablePictures_data()
{
    // The number selects the one argument that the switch in refusesUnusablePictures spoils; a new
    // row needs a case there, or it would pass a usable picture.
    QTest::addColumn<int>("case_");
    QTest::newRow("negative luma stride") << 0;
    QTest::newRow("negative chroma stride") << 1;
    QTest::newRow("missing plane") << 2;
    QTest::newRow("zero width") << 3;
    QTest::newRow("zero height") << 4;
}

void TestVideoYuvInfo::refusesUnusablePictures()
{
    QFETCH(int, case_);
    const PaddedPicture pic(8, 8, 0, 0);
    const uint8_t *planes[3] = {pic.ptr(0), pic.ptr(1), pic.ptr(2)};
    int strides[3] = {pic.strides[0], pic.strides[1], pic.strides[2]};
    int w = 8, h = 8;
    switch (case_) {
    case 0:
        strides[0] = -8;
        break;
    case 1:
        // Only the last stride is spoiled, so a check of the first chroma stride alone would not
        // catch it.
        strides[2] = -4;
        break;
    case 2:
        planes[1] = nullptr;
        break;
    case 3:
        w = 0;
        break;
    case 4:
        h = 0;
        break;
    }
    QVERIFY(!VideoYuvInfo::fromPlanes(planes, strides, w, h, 0));
}

void TestVideoYuvInfo::metaTypeNames()
{
    // A lookup by name gives UnknownType for a type that is not registered, so this call has to
    // come first.
    VideoPlayer::registerMetaTypes();
    for (const char *name :
         {"QSharedPointer<VideoBaseInfo>", "QSharedPointer<VideoFrameInfo>", "QSharedPointer<VideoYuvInfo>"}) {
        const int id = QMetaType::type(name);
        QVERIFY2(id != QMetaType::UnknownType, name);
        QCOMPARE(QByteArray(QMetaType::typeName(id)), QByteArray(name));
    }
    QCOMPARE(QMetaType::type("QSharedPointer<VideoYuvInfo>"), qMetaTypeId<QSharedPointer<VideoYuvInfo>>());
}

void TestVideoYuvInfo::yuvProducerEmitsOwnRecord()
{
    VideoPlayer player;
    QSignalSpy spy(&player, &VideoPlayer::yuvInfoChanged);
    const PaddedPicture pic(32, 16, 32, 16);
    const uint8_t *planes[3] = {pic.ptr(0), pic.ptr(1), pic.ptr(2)};
    player.updateYuvInfo(planes, pic.strides, 32, 16, 1536, 3);
    player.updateYuvInfo(planes, pic.strides, 32, 16, 2048); // a picture of unknown place
    // The strides of pic negated: 32 + 32 for luma, 16 + 16 for chroma. The call with them must
    // emit nothing, hence two signals for three calls.
    const int negative[3] = {-64, -32, -32};
    player.updateYuvInfo(planes, negative, 32, 16, 2560);
    QCOMPARE(spy.count(), 2);
    // The spy keeps its arguments as QVariant copies, so both records stay alive and their buffer
    // addresses can be compared.
    const auto a = spy.at(0).at(0).value<QSharedPointer<VideoYuvInfo>>();
    const auto b = spy.at(1).at(0).value<QSharedPointer<VideoYuvInfo>>();
    QCOMPARE(a->dts, qint64(1536));
    QCOMPARE(b->dts, qint64(2048));
    QCOMPARE(a->frameIndex, qint64(3));
    QCOMPARE(b->frameIndex, qint64(-1));
    QVERIFY(a->yData != b->yData);
}

void TestVideoYuvInfo::frameProducer_data()
{
    QTest::addColumn<int>("pictType");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("typeText");
    QTest::newRow("I") << int(AV_PICTURE_TYPE_I) << true << QStringLiteral("I帧");
    QTest::newRow("P") << int(AV_PICTURE_TYPE_P) << false << QStringLiteral("P帧");
    QTest::newRow("B") << int(AV_PICTURE_TYPE_B) << false << QStringLiteral("B帧");
    QTest::newRow("S") << int(AV_PICTURE_TYPE_S) << false << QStringLiteral("S帧");
    QTest::newRow("SI") << int(AV_PICTURE_TYPE_SI) << false << QStringLiteral("SI帧");
    QTest::newRow("SP") << int(AV_PICTURE_TYPE_SP) << false << QStringLiteral("SP帧");
    QTest::newRow("BI") << int(AV_PICTURE_TYPE_BI) << false << QStringLiteral("BI帧");
    QTest::newRow("none") << int(AV_PICTURE_TYPE_NONE) << false << QStringLiteral("未知帧");
}

void TestVideoYuvInfo::frameProducer()
{
    QFETCH(int, pictType);
    QFETCH(bool, key);
    QFETCH(QString, typeText);
    VideoPlayer player;
    QSignalSpy spy(&player, &VideoPlayer::frameInfoChanged);
    PlayerState state;
    QCOMPARE(state.initQueues(), 0);
    AVFormatContext *ic = avformat_alloc_context();
    AVStream *st = avformat_new_stream(ic, nullptr);
    // With 12800 ticks a second, 512 ticks are one frame at 25 frames a second, so the pts of 3 *
    // 512 below lies 0.12 s in.
    st->time_base = AVRational{1, 12800};
    state.ic = ic;
    state.videoSt = st;
    state.videoq.start(); // one flush node: 80 bytes
    AVPacket *pkt = av_packet_alloc();
    QCOMPARE(av_new_packet(pkt, 100), 0);
    QCOMPARE(state.videoq.put(pkt), 0);
    av_packet_free(&pkt);

    AVFrame *frame = av_frame_alloc();
    frame->pts = 3 * 512;
    frame->pict_type = AVPictureType(pictType);
    frame->key_frame = key ? 1 : 0;
    frame->coded_picture_number = 3;
    QVERIFY(!player.frameInfoOf(&state, nullptr)); // nothing without a picture
    // A null record must emit nothing; the count of 1 below covers this call and the next.
    player.updateFrameInfo(nullptr);
    player.updateFrameInfo(player.frameInfoOf(&state, frame));
    QCOMPARE(spy.count(), 1);
    const auto info = spy.at(0).at(0).value<QSharedPointer<VideoFrameInfo>>();
    QCOMPARE(info->frameType, typeText);
    QCOMPARE(info->keyFrame, key);
    QCOMPARE(info->pts, 1536.0f);
    QCOMPARE(info->displayTime, 0.12f); // 1536 / 12800
    QCOMPARE(info->frameIndex, 3);
    QCOMPARE(info->streamOrder, 3);
    QCOMPARE(info->refFrames, 0);
    // The flush node counts 80, the packet its 100 bytes of payload plus 80 for its own node: 260
    // in all.
    QCOMPARE(info->queueSize, 80 + 100 + 80);
    av_frame_free(&frame);
    // state is destroyed after ic is freed, so it must not keep this pointer.
    state.ic = nullptr;
    avformat_free_context(ic);
}

void TestVideoYuvInfo::videoInfoProducerReadsFormatContext()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    QProcess ff;
    // Needs an ffmpeg program on the search path with the libx264 encoder. The clip has a single
    // stream, the video, which is why index 0 is used below.
    ff.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1",
                                        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "0", path});
    QVERIFY(ff.waitForFinished(60000));
    QCOMPARE(ff.exitCode(), 0);

    VideoPlayer player;
    QSignalSpy spy(&player, &VideoPlayer::videoInfoChanged);
    PlayerState state;
    player.updateVideoInfo(&state); // no input: nothing
    QCOMPARE(spy.count(), 0);
    AVFormatContext *ic = nullptr;
    QCOMPARE(avformat_open_input(&ic, QFile::encodeName(path).constData(), nullptr, nullptr), 0);
    QVERIFY(avformat_find_stream_info(ic, nullptr) >= 0);
    state.ic = ic;
    state.videoSt = ic->streams[0];
    AVCodecContext *avctx = avcodec_alloc_context3(nullptr);
    avcodec_parameters_to_context(avctx, ic->streams[0]->codecpar);
    const AVCodec *codec = avcodec_find_decoder(avctx->codec_id);
    QCOMPARE(avcodec_open2(avctx, codec, nullptr), 0);
    state.videoDecoder.avctx = avctx;
    player.updateVideoInfo(&state);
    QCOMPARE(spy.count(), 1);
    const auto info = spy.at(0).at(0).value<QSharedPointer<VideoBaseInfo>>();
    QCOMPARE(info->inputType, QStringLiteral("file"));
    QCOMPARE(info->width, 64);
    QCOMPARE(info->height, 48);
    QCOMPARE(info->pixelFormat, QStringLiteral("YUV420P"));
    QCOMPARE(info->frameRate, 25.0f);
    // The expected texts and figures come from the libraries' own structures, so the checks do not
    // depend on the wording of one FFmpeg release.
    QCOMPARE(info->codecName, QString::fromUtf8(codec->long_name));
    QCOMPARE(info->formatName, QString::fromUtf8(ic->iformat->long_name));
    QVERIFY(info->extensions.contains(QStringLiteral("mp4")));
    QCOMPARE(info->duration, ic->duration);
    QCOMPARE(info->bitRate, ic->bit_rate);
    state.ic = nullptr;
    avformat_close_input(&ic);
}

void TestVideoYuvInfo::videoInfoProducerNamesMemoryInput()
{
    VideoPlayer player;
    QSignalSpy spy(&player, &VideoPlayer::videoInfoChanged);
    PlayerState state;
    AVFormatContext *ic = avformat_alloc_context();
    unsigned char *buffer = static_cast<unsigned char *>(av_malloc(4096));
    ic->pb = avio_alloc_context(buffer, 4096, 0, nullptr, nullptr, nullptr, nullptr);
    // avformat_free_context frees url, so it must be an allocated copy and not the literal.
    ic->url = av_strdup("read_memory");
    ic->iformat = av_find_input_format("mov");
    state.ic = ic;
    player.updateVideoInfo(&state);
    QCOMPARE(spy.count(), 1);
    const auto info = spy.at(0).at(0).value<QSharedPointer<VideoBaseInfo>>();
    QCOMPARE(info->inputType, QStringLiteral("内存读入"));
    QCOMPARE(info->width, -1);
    QCOMPARE(info->height, -1);
    state.ic = nullptr;
    // avio_context_free leaves the buffer alone and avformat_free_context leaves pb alone, so the
    // three are released from the inside out. The buffer is reached through pb because avio may
    // have replaced the one allocated above.
    av_freep(&ic->pb->buffer);
    avio_context_free(&ic->pb);
    avformat_free_context(ic);
}

QTEST_MAIN(TestVideoYuvInfo)
#include "tst_videoyuvinfo.moc"
