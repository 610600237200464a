#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "video/miscutils_video.h"

#include "datafiles/depthfilelayout.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "filetools/safemediaoutput.h"
#include "video/videopagerules.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace
{

// Reads and writes go in blocks of this size: a unit of any length is copied without holding it whole.
constexpr qint64 kBlockBytes = 1 << 20;

QString trText(const char *text)
{
    return QCoreApplication::translate("MiscUtils", text);
}

bool readBigEndian32(QFile &file, quint32 *value, char type[5] = nullptr)
{
    uchar bytes[8];
    const qint64 want = type ? 8 : 4;
    if (file.read(reinterpret_cast<char *>(bytes), want) != want)
        return false;
    *value = qFromBigEndian<quint32>(bytes);
    if (type) {
        std::memcpy(type, bytes + 4, 4);
        type[4] = '\0';
    }
    return true;
}

// Whether the bytes [from, to) of the file hold "ftyp", read a block at a time.
bool containsFtyp(QFile &file, qint64 from, qint64 to)
{
    if (!file.seek(from))
        return false;
    QByteArray carry;
    for (qint64 pos = from; pos < to;) {
        const QByteArray block = file.read(qMin(kBlockBytes, to - pos));
        if (block.isEmpty())
            return false;
        pos += block.size();
        if ((carry + block).contains("ftyp"))
            return true;
        carry = block.right(3);
    }
    return false;
}

// The path with the suffix of its file name (after the last dot) replaced; the folder is not looked at.
QString withSuffix(const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? name.left(dot) : name;
    const QString folder = path.left(path.size() - name.size());
    return folder + stem + QLatin1Char('.') + suffix;
}

// Picture frameIndex of a stream without time stamps lies frameIndex frame periods in; counted in whole
// frames and rescaled once, so no rounding of a per-frame step adds up over a long recording.
int64_t framePts(int64_t frameIndex, AVRational rate, AVRational timeBase)
{
    return av_rescale_q(frameIndex, av_inv_q(rate), timeBase);
}

// The type of the first slice unit of an access unit (units behind start codes): 1 to 5, 5 being an IDR
// picture, where the pictures' order count starts again; 0 when the unit holds no picture.
int firstSliceType(const uint8_t *data, int size)
{
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            const int type = data[i + 3] & 0x1F;
            if (type >= 1 && type <= 5)
                return type;
            i += 2;
        }
    }
    return 0;
}

// Parameter sets never come near this size; units without a picture beyond it are not kept for the next.
constexpr int kMaxHeldBytes = 1 << 20;

// The next packet of the raw stream, one picture each: units of the video that belong to no picture (the
// parameter sets a cut left after the last whole picture) go in front of the next picture, and are left
// out when none follows. held keeps them meanwhile. 0, or the demuxer's end or error.
int readPicture(AVFormatContext *ctx, int videoIndex, AVPacket *pkt, AVPacket *held)
{
    for (;;) {
        const int ret = av_read_frame(ctx, pkt);
        if (ret < 0 || pkt->stream_index != videoIndex)
            return ret;
        if (firstSliceType(pkt->data, pkt->size) == 0) {
            const int before = held->size;
            if (before + pkt->size > kMaxHeldBytes || av_grow_packet(held, pkt->size) < 0) {
                qDebug("convertH264ToMp4: 没有图像的数据已舍去 ... %d bytes", before + pkt->size);
                av_packet_unref(held);
            } else {
                std::memcpy(held->data + before, pkt->data, size_t(pkt->size));
            }
            av_packet_unref(pkt);
            continue;
        }
        if (held->size > 0) {
            AVPacket *joined = av_packet_alloc();
            if (!joined || av_new_packet(joined, held->size + pkt->size) < 0) {
                av_packet_free(&joined);
                av_packet_unref(held);
                return 0; // the picture goes without them, as it would have in a stream cut there
            }
            std::memcpy(joined->data, held->data, size_t(held->size));
            std::memcpy(joined->data + held->size, pkt->data, size_t(pkt->size));
            av_packet_copy_props(joined, pkt);
            av_packet_unref(pkt);
            av_packet_move_ref(pkt, joined);
            av_packet_free(&joined);
            av_packet_unref(held);
        }
        return 0;
    }
}

// The order in which a player shows the pictures of a raw H.264 stream, which carries no time stamps: a
// stream with B-frames decodes a picture before those it is shown after. Each picture's order count (POC,
// read by FFmpeg's parser from its slice header) gives its place among the pictures since the last IDR
// picture. Pictures are fed in decode order and placed once no later one can come before them: H.264
// reorders at most 16 pictures, so none waits longer than that, whatever a damaged stream claims.
// A picture keeps the place its count gives also where pictures before it were lost (a cut inside a group
// of B-frames leaves a later picture without the ones shown before it): the depth file holds a record for
// every place the camera filmed, so a lost picture leaves a gap rather than moving the later ones onto its
// place. The count's step between two pictures (2 with most encoders) is the smallest seen in the stream.
class PresentationOrder
{
public:
    // (decode index, presentation index) of a placed picture.
    using Placed = std::vector<std::pair<int64_t, int64_t>>;

    // pocStep: the step of the order count between two pictures shown one after the other, 0 when unknown
    // (every picture then takes the next place).
    explicit PresentationOrder(const AVCodecParameters *par, int pocStep = 0) : m_pocStep(pocStep)
    {
        m_parser = av_parser_init(AV_CODEC_ID_H264);
        m_ctx = avcodec_alloc_context3(nullptr);
        if (m_parser)
            m_parser->flags |= PARSER_FLAG_COMPLETE_FRAMES; // the demuxer hands over whole pictures
        if (!m_ctx || avcodec_parameters_to_context(m_ctx, par) < 0) {
            av_parser_close(m_parser);
            m_parser = nullptr;
        }
    }
    ~PresentationOrder()
    {
        av_parser_close(m_parser);
        avcodec_free_context(&m_ctx);
    }
    PresentationOrder(const PresentationOrder &) = delete;
    PresentationOrder &operator=(const PresentationOrder &) = delete;

    void push(const AVPacket *pkt, Placed *placed)
    {
        const int64_t k = m_decoded++;
        int poc = kNoPoc;
        if (m_parser && pkt->size > 0) {
            uint8_t *out = nullptr;
            int outSize = 0;
            m_parser->output_picture_number = kNoPoc;
            av_parser_parse2(m_parser, m_ctx, &out, &outSize, pkt->data, pkt->size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, -1);
            poc = m_parser->output_picture_number;
        }
        // A new count (IDR), or a picture to be shown before one already placed: everything waiting goes first.
        // A picture whose count cannot be read is shown where it is decoded.
        if (poc == kNoPoc || firstSliceType(pkt->data, pkt->size) == 5 || (m_placedPoc && poc <= m_lastPoc)) {
            while (!m_waiting.empty())
                placeLowest(placed);
            m_placedPoc = false;
        }
        if (poc == kNoPoc) {
            placed->emplace_back(k, m_presented++);
            return;
        }
        m_waiting.push_back({poc, k});
        while (!m_waiting.empty() && (m_waiting.size() > size_t(kMaxReorder) || k - oldest() >= kMaxReorder))
            placeLowest(placed);
    }

    void finish(Placed *placed)
    {
        while (!m_waiting.empty())
            placeLowest(placed);
    }

    // The smallest step of the order count seen between two pictures shown one after the other (0: none).
    int smallestStep() const { return int(m_smallestStep); }

private:
    static constexpr int kNoPoc = std::numeric_limits<int>::min();
    static constexpr int kMaxReorder = 16;

    struct Waiting {
        int poc;
        int64_t decodeIndex;
    };

    int64_t oldest() const
    {
        int64_t k = m_waiting.front().decodeIndex;
        for (const Waiting &w : m_waiting)
            k = std::min(k, w.decodeIndex);
        return k;
    }

    void placeLowest(Placed *placed)
    {
        auto lowest = std::min_element(m_waiting.begin(), m_waiting.end(), [](const Waiting &a, const Waiting &b) {
            return a.poc < b.poc || (a.poc == b.poc && a.decodeIndex < b.decodeIndex);
        });
        int64_t place = m_presented;
        if (m_placedPoc) {
            const int64_t step = int64_t(lowest->poc) - m_lastPoc;
            if (step > 0 && (m_smallestStep == 0 || step < m_smallestStep))
                m_smallestStep = step;
            // Places lost between the last picture shown and this one.
            if (m_pocStep > 0 && step > m_pocStep) {
                const int64_t lost = step / m_pocStep - 1;
                qDebug("convertH264ToMp4: 第 %lld 帧之前缺少 %lld 帧，时间上留出空位", static_cast<long long>(place),
                       static_cast<long long>(lost));
                place += lost;
            }
        }
        placed->emplace_back(lowest->decodeIndex, place);
        m_presented = place + 1;
        m_lastPoc = lowest->poc;
        m_placedPoc = true;
        m_waiting.erase(lowest);
    }

    AVCodecParserContext *m_parser = nullptr;
    AVCodecContext *m_ctx = nullptr;
    std::vector<Waiting> m_waiting;
    int64_t m_decoded = 0;
    int64_t m_presented = 0;
    int64_t m_smallestStep = 0;
    int m_pocStep = 0;
    int m_lastPoc = 0;
    bool m_placedPoc = false; // m_lastPoc holds a picture placed since the last new count
};

int openRawH264(AVFormatContext **ctx, const QByteArray &name)
{
    // The input is the raw stream the repair wrote: read it as H.264 whatever its bytes look like, so
    // content from a damaged recording cannot pick another demuxer, and open nothing but local files.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int ret = avformat_open_input(ctx, name.constData(), av_find_input_format("h264"), &options);
    av_dict_free(&options);
    if (ret < 0)
        *ctx = nullptr;
    return ret;
}

// Frames the decode stamps of a raw stream must start before its first picture is shown, so that no picture
// is shown before it is decoded: the most any picture is placed before its decode index (0 without
// B-frames). A first reading of the whole stream, opened exactly as the remux opens it: the stream
// information looked up first changes how a damaged stream is split into pictures. False when it cannot be
// read. pocStep is the step of the pictures' order count (0 when no two pictures showed it); the delay
// is counted without the gaps of lost pictures, which only move a picture later.
bool presentationDelay(const QByteArray &name, int videoIndex, int64_t *delay, int *pocStep)
{
    AVFormatContext *ctx = nullptr;
    if (openRawH264(&ctx, name) >= 0 && avformat_find_stream_info(ctx, nullptr) < 0)
        avformat_close_input(&ctx);
    AVPacket *pkt = av_packet_alloc();
    AVPacket *held = av_packet_alloc();
    const bool ok = ctx && pkt && held && videoIndex < int(ctx->nb_streams);
    *delay = 0;
    *pocStep = 0;
    if (ok) {
        PresentationOrder order(ctx->streams[videoIndex]->codecpar);
        PresentationOrder::Placed placed;
        while (readPicture(ctx, videoIndex, pkt, held) >= 0) {
            if (pkt->stream_index == videoIndex)
                order.push(pkt, &placed);
            av_packet_unref(pkt);
            for (const auto &p : placed)
                *delay = std::max(*delay, p.first - p.second);
            placed.clear();
        }
        order.finish(&placed);
        for (const auto &p : placed)
            *delay = std::max(*delay, p.first - p.second);
        *pocStep = order.smallestStep();
    }
    av_packet_free(&pkt);
    av_packet_free(&held);
    avformat_close_input(&ctx);
    return ok;
}

} // namespace

int MiscUtils::exportMp4FileMdat(const QString &source, const QString &raw)
{
    QFile in(source);
    if (!RegularFile::openForReading(in, __func__)) {
        qDebug("exportMp4FileMdat: 打开文件 %s 失败！", qUtf8Printable(source));
        return kMdatNoSource;
    }
    const qint64 fileSize = in.size();

    quint32 s1 = 0;
    if (!readBigEndian32(in, &s1) || s1 < 4 || qint64(s1) > fileSize) {
        qDebug("提取 box header size 失败!");
        return kMdatNotCutMp4;
    }
    if (!containsFtyp(in, 4, s1)) {
        qDebug("检查到非法的 ftyp box，直接退出!");
        return kMdatNotCutMp4;
    }
    quint32 mdatSize = 0;
    char type[5] = {};
    qint64 payload = qint64(s1) + 8;
    if (!in.seek(s1) || !readBigEndian32(in, &mdatSize, type)) {
        qDebug("读取mdata box失败，直接退出!");
        return kMdatNotCutMp4;
    }
    if (mdatSize == 8) {
        // A header-only filler box before the mdat.
        if (!readBigEndian32(in, &mdatSize, type) || std::strcmp(type, "mdat") != 0) {
            qDebug("读取mdata box失败，直接退出!");
            return kMdatNotCutMp4;
        }
        payload += 8;
    } else if (std::strcmp(type, "mdat") != 0) {
        qDebug("检查到非法的 free box，直接退出!");
        return kMdatNotCutMp4;
    }
    if (mdatSize == 0)
        qDebug("视频文件被截断，视频字节错 ... %d", 0);
    qDebug("视频数据字节数为 ... %d, %s", int(mdatSize), type);

    // A file of the raw name is someone's: it is never written over (and never deleted below).
    QFile out(raw);
    const bool opened = out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    qDebug("ret, dstFileName ... %d, %s, %s", int(opened), qUtf8Printable(out.errorString()), qUtf8Printable(raw));
    if (!opened)
        return kMdatNoRaw;

    // The raw stream is the payload with every length field overwritten by a start code, so whole
    // blocks are read, patched in place and written; nothing is copied twice. A length field that
    // straddles two blocks is carried to the front of the next one.
    std::unique_ptr<char[]> block(new char[size_t(kBlockBytes)]);
    bool written = in.seek(payload);
    qint64 blockStart = payload; // file offset of block[0]
    qint64 nextLength = payload; // file offset of the next unit's length field
    qint64 carry = 0;
    bool cut = false;
    while (written && !cut) {
        const qint64 n = in.read(block.get() + carry, kBlockBytes - carry);
        if (n <= 0)
            break; // a length field cut short at the end is left out with the unit it would start
        const qint64 blockEnd = blockStart + carry + n;
        while (nextLength + 4 <= blockEnd) {
            char *field = block.get() + (nextLength - blockStart);
            const qint64 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(field));
            // The unit the cut left incomplete, and everything after it.
            if (nextLength + 4 + length > fileSize) {
                cut = true;
                break;
            }
            std::memcpy(field, "\0\0\0\1", 4);
            nextLength += 4 + length;
        }
        const qint64 writeEnd = qMin(blockEnd, nextLength);
        written = out.write(block.get(), writeEnd - blockStart) == writeEnd - blockStart;
        carry = blockEnd - writeEnd;
        if (carry > 0 && !cut)
            std::memmove(block.get(), block.get() + (writeEnd - blockStart), size_t(carry));
        blockStart = writeEnd;
    }
    written = written && out.flush();
    out.close();
    in.close();
    if (!written) {
        qWarning("exportMp4FileMdat: 写文件失败 ... %s", qUtf8Printable(raw));
        QFile::remove(raw);
        return kMdatNoRaw;
    }
    qDebug("对视频 mp4 文件意外断电修复完成!\r\n");
    return 0;
}

bool MiscUtils::hasIntactMp4Index(const QString &path)
{
    QFile file(path);
    if (!RegularFile::openForReading(file, __func__))
        return false;
    const qint64 size = file.size();
    bool index = false;
    qint64 pos = 0;
    // A recording has a handful of top-level boxes; far more means a file that is no MP4.
    for (int boxes = 0; pos < size && boxes < 4096; ++boxes) {
        uchar head[16];
        if (!file.seek(pos) || file.read(reinterpret_cast<char *>(head), 8) != 8)
            return false;
        qint64 length = qFromBigEndian<quint32>(head);
        if (length == 1) {
            if (file.read(reinterpret_cast<char *>(head + 8), 8) != 8)
                return false;
            const quint64 large = qFromBigEndian<quint64>(head + 8);
            if (large > quint64(size))
                return false;
            length = qint64(large);
        }
        // 0 is "to the end of the file": what a recording cut before its index leaves on the mdat.
        if (length < 8 || length > size - pos)
            return false;
        if (std::memcmp(head + 4, "moov", 4) == 0)
            index = true;
        pos += length;
    }
    return index && pos == size;
}

namespace
{

// The NAL unit types (a bit each) of a raw H.264 stream's units that keep the header's forbidden bit clear,
// read a block at a time; the reading stops once the types seen are enough.
quint32 h264UnitTypes(const QString &rawPath, bool (*enough)(quint32 seen))
{
    QFile file(rawPath);
    if (!RegularFile::openForReading(file, __func__))
        return 0;
    quint32 seen = 0;
    QByteArray carry;
    while (!enough(seen)) {
        const QByteArray block = file.read(kBlockBytes);
        if (block.isEmpty())
            break;
        // Three bytes of the previous block, so a start code split between two blocks is still seen.
        const QByteArray bytes = carry + block;
        for (int i = bytes.indexOf(QByteArray("\0\0\1", 3)); i >= 0 && i + 3 < bytes.size();
             i = bytes.indexOf(QByteArray("\0\0\1", 3), i + 3)) {
            const uchar header = uchar(bytes[i + 3]);
            if (!(header & 0x80))
                seen |= 1u << (header & 0x1F);
        }
        carry = bytes.right(3);
    }
    return seen;
}

constexpr quint32 kParameterSetTypes = (1u << 7) | (1u << 8);
constexpr quint32 kPictureTypes = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5); // slices

bool bothParameterSets(quint32 seen)
{
    return (seen & kParameterSetTypes) == kParameterSetTypes;
}

bool aPicture(quint32 seen)
{
    return (seen & kPictureTypes) != 0;
}

} // namespace

bool MiscUtils::h264HasParameterSets(const QString &rawPath)
{
    return bothParameterSets(h264UnitTypes(rawPath, bothParameterSets));
}

bool MiscUtils::h264HasPictures(const QString &rawPath)
{
    return aPicture(h264UnitTypes(rawPath, aPicture));
}

int MiscUtils::convertH264ToMp4(const QString &rawPath, QString *failure, qint64 *pictures)
{
    if (pictures)
        *pictures = 0;
    const QString outPath = withSuffix(rawPath, QStringLiteral("mp4"));
    const QByteArray in_filename = MiscUtils::toFfmpegPath(rawPath);
    const QByteArray out_filename = MiscUtils::toFfmpegPath(outPath);
    qDebug("启动视频转换 ... %s, %s\r\n", in_filename.constData(), out_filename.constData());

    AVFormatContext *ifmt_ctx = nullptr;
    AVFormatContext *ofmt_ctx = nullptr;
    SafeMediaOutput output(outPath);
    AVPacket *pkt = av_packet_alloc();
    QString why;
    int ret = 0;
    int videoIndex = -1;
    qint64 frame_index = 0;
    bool muxError = false;

    auto fail = [&](const char *log, const char *reason) {
        qDebug("%s", log);
        if (why.isEmpty())
            why = trText(reason);
    };

    ret = pkt ? openRawH264(&ifmt_ctx, in_filename) : AVERROR(ENOMEM);
    if (ret < 0) {
        fail("Could not open input file.", QT_TRANSLATE_NOOP("MiscUtils", "没有找到视频数据"));
    } else if ((ret = avformat_find_stream_info(ifmt_ctx, nullptr)) < 0) {
        fail("Failed to retrieve input stream information", QT_TRANSLATE_NOOP("MiscUtils", "没有找到视频数据"));
    }

    AVStream *videoStream = nullptr;
    if (why.isEmpty()) {
        for (unsigned int i = 0; i < ifmt_ctx->nb_streams; ++i) {
            if (ifmt_ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                videoIndex = int(i);
                videoStream = ifmt_ctx->streams[i];
                break;
            }
        }
        if (!videoStream || videoStream->codecpar->width <= 0) {
            fail("convertH264ToMp4: 没有找到视频流", QT_TRANSLATE_NOOP("MiscUtils", "没有找到视频数据"));
        } else {
            const AVCodecParameters *par = videoStream->codecpar;
            qDebug("输入编码器信息：");
            qDebug("编码器ID, AV_CODEC_ID_H264 ... %d, %d", int(par->codec_id), int(AV_CODEC_ID_H264));
            qDebug("码率 ... %lld", static_cast<long long>(par->bit_rate));
            qDebug("视频宽 x 高 ... %d x %d", par->width, par->height);
            qDebug("帧率 ... %f", av_q2d(videoStream->r_frame_rate));
            qDebug("码率 ... %5.2fkbps", double(ifmt_ctx->bit_rate) / 1000.0);
        }
    }

    if (why.isEmpty()) {
        avformat_alloc_output_context2(&ofmt_ctx, nullptr, nullptr, out_filename.constData());
        if (!ofmt_ctx)
            fail("Could not create output context", QT_TRANSLATE_NOOP("MiscUtils", "无法创建 MP4 文件"));
        else
            qDebug("ifmt_ctx->nb_streams ... %d", int(ifmt_ctx->nb_streams));
    }
    for (unsigned int i = 0; why.isEmpty() && i < ifmt_ctx->nb_streams; ++i) {
        AVStream *in_stream = ifmt_ctx->streams[i];
        AVStream *out_stream = avformat_new_stream(ofmt_ctx, nullptr);
        if (!out_stream) {
            fail("Failed allocating output stream", QT_TRANSLATE_NOOP("MiscUtils", "无法创建 MP4 文件"));
            break;
        }
        if (avcodec_parameters_copy(out_stream->codecpar, in_stream->codecpar) < 0) {
            fail("Failed to copy codec parameters", QT_TRANSLATE_NOOP("MiscUtils", "无法创建 MP4 文件"));
            break;
        }
        // The probe's full-HD camera records at 20 pictures per second whatever the stream suggests.
        if (in_stream->codecpar->width == 1920)
            in_stream->r_frame_rate = AVRational{20, 1};
        if (in_stream->r_frame_rate.num <= 0 || in_stream->r_frame_rate.den <= 0) {
            fail("convertH264ToMp4: 无法确定视频帧率", QT_TRANSLATE_NOOP("MiscUtils", "没有找到视频数据"));
            break;
        }
        out_stream->time_base = av_inv_q(in_stream->r_frame_rate);
        out_stream->codecpar->codec_tag = 0;
        qDebug("输出编码器信息：");
        qDebug("视频编码信息 codec_id, AV_CODEC_ID_H264 ... %d, %d", int(out_stream->codecpar->codec_id),
               int(AV_CODEC_ID_H264));
        qDebug("视频帧率 num, den ... %d, %d", out_stream->time_base.num, out_stream->time_base.den);
        qDebug("视频码率 bit_rate ... %lld", static_cast<long long>(out_stream->codecpar->bit_rate));
        qDebug("视频尺寸 W x H ... %d x %d", out_stream->codecpar->width, out_stream->codecpar->height);
        qDebug("视频输出时间基 num, den ... %d, %d", out_stream->time_base.num, out_stream->time_base.den);
    }

    bool headerWritten = false;
    if (why.isEmpty() && !(ofmt_ctx->oformat->flags & AVFMT_NOFILE)) {
        if (!output.open()) {
            qDebug("Could not open output file '%s'", out_filename.constData());
            why = trText(QT_TRANSLATE_NOOP("MiscUtils", "无法写入 MP4 文件"));
        } else {
            ofmt_ctx->pb = output.io();
            ofmt_ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        }
    }
    if (why.isEmpty()) {
        if (avformat_write_header(ofmt_ctx, nullptr) < 0)
            fail("Error occurred when opening output file", QT_TRANSLATE_NOOP("MiscUtils", "无法写入 MP4 文件"));
        else
            headerWritten = true;
    }

    int readResult = 0;
    // The raw stream has no time stamps: the pictures get them from their places. Decode stamps run on evenly
    // from as many frames before 0 as a picture is at most shown ahead of its decode index, presentation
    // stamps count the pictures in the order a player shows them.
    int64_t delay = 0;
    int pocStep = 0;
    if (headerWritten && !presentationDelay(in_filename, videoIndex, &delay, &pocStep))
        qDebug("convertH264ToMp4: 无法预读视频数据");
    if (headerWritten) {
        const AVRational rate = videoStream->r_frame_rate;
        const AVRational tb = ofmt_ctx->streams[videoIndex]->time_base;
        PresentationOrder order(videoStream->codecpar, pocStep);
        PresentationOrder::Placed placed;
        // Pictures in decode order from frame_index on, each with its place once known (-1 until then).
        std::deque<std::pair<AVPacket *, int64_t>> waiting;
        auto writeKnown = [&]() {
            for (const auto &p : placed)
                waiting[size_t(p.first - frame_index)].second = p.second;
            placed.clear();
            while (!muxError && !waiting.empty() && waiting.front().second >= 0) {
                AVPacket *picture = waiting.front().first;
                const int64_t shown = waiting.front().second;
                waiting.pop_front();
                // One frame long, stamped in whole frames and rescaled once, straight in the output's time base.
                picture->dts = framePts(frame_index - delay, rate, tb);
                picture->pts = framePts(shown, rate, tb);
                picture->duration = framePts(shown + 1, rate, tb) - picture->pts;
                picture->pos = -1;
                if (av_interleaved_write_frame(ofmt_ctx, picture) < 0) {
                    qDebug("Error muxing packet");
                    muxError = true;
                } else {
                    ++frame_index;
                }
                av_packet_free(&picture);
            }
        };
        AVPacket *held = av_packet_alloc();
        while (!muxError) {
            readResult = held ? readPicture(ifmt_ctx, videoIndex, pkt, held) : AVERROR(ENOMEM);
            if (readResult < 0)
                break;
            const int s = pkt->stream_index;
            if (s == videoIndex) {
                order.push(pkt, &placed);
                AVPacket *picture = av_packet_alloc();
                if (!picture) {
                    readResult = AVERROR(ENOMEM);
                    av_packet_unref(pkt);
                    break;
                }
                av_packet_move_ref(picture, pkt);
                waiting.emplace_back(picture, -1);
                writeKnown();
                continue;
            }
            if (s < 0 || unsigned(s) >= ofmt_ctx->nb_streams) {
                av_packet_unref(pkt);
                continue;
            }
            AVStream *in_stream = ifmt_ctx->streams[s];
            AVStream *out_stream = ofmt_ctx->streams[s];
            av_packet_rescale_ts(pkt, in_stream->time_base, out_stream->time_base);
            pkt->pos = -1;
            if (av_interleaved_write_frame(ofmt_ctx, pkt) < 0) {
                qDebug("Error muxing packet");
                muxError = true;
            }
            av_packet_unref(pkt);
        }
        if (!muxError) {
            order.finish(&placed);
            writeKnown();
        }
        for (auto &w : waiting)
            av_packet_free(&w.first);
        av_packet_free(&held);
        // The trailer also after a muxing error: what was written before it stays playable.
        const bool trailer = av_write_trailer(ofmt_ctx) >= 0;
        ofmt_ctx->pb = nullptr;
        // A write that failed (a full disk) is told as such, also when it failed on the first picture.
        if ((muxError && frame_index == 0) || !trailer) {
            why = trText(QT_TRANSLATE_NOOP("MiscUtils", "无法写入 MP4 文件"));
            output.cancel();
        } else if (frame_index == 0) {
            why = trText(QT_TRANSLATE_NOOP("MiscUtils", "没有找到视频数据"));
            output.cancel();
        } else if (!output.commit()) {
            why = trText(QT_TRANSLATE_NOOP("MiscUtils", "无法写入 MP4 文件"));
        } else {
            if (pictures)
                *pictures = frame_index;
            if (muxError)
                why = trText(QT_TRANSLATE_NOOP("MiscUtils", "写入 MP4 文件时出错，文件只包含出错前的 %1 帧"))
                          .arg(frame_index);
            else if (readResult != AVERROR_EOF)
                why = trText(QT_TRANSLATE_NOOP("MiscUtils", "读取视频数据出错，文件只包含出错前的 %1 帧"))
                          .arg(frame_index);
        }
    }

    if (ifmt_ctx)
        avformat_close_input(&ifmt_ctx);
    if (ofmt_ctx) {
        ofmt_ctx->pb = nullptr; // owned by output
        avformat_free_context(ofmt_ctx);
    }
    av_packet_free(&pkt);
    if (!why.isEmpty()) {
        qDebug("Error occurred.");
        if (failure)
            *failure = why;
        return -1;
    }
    qDebug("H264 转码 MP4文件完成!\r\n");
    return 0;
}

int MiscUtils::copyRecordingDepthFile(const QString &recording, const QString &repaired, QString *target,
                                      qint64 *records)
{
    if (records)
        *records = 0;
    // The names the video page looks for beside each recording.
    const QString source = VideoPageRules::depthFilePath(recording);
    const QString destination = VideoPageRules::depthFilePath(repaired);
    if (target)
        *target = destination;
    if (!QFileInfo(source).isFile())
        return kDepthMissing;
    if (SafeFileWriter::namesAnInput(destination, {source}, "copyRecordingDepthFile"))
        return kDepthNotCopied;
    QFile in(source);
    if (!RegularFile::openForReading(in, __func__)) {
        qWarning("copyRecordingDepthFile: 打开文件失败 ... %s", qUtf8Printable(source));
        return kDepthNotCopied;
    }
    // The stitching set-up takes only whole records of the current layout: an old depth file is brought to
    // it as it is copied, and a record the power loss cut short is left out, as the video's last unit is.
    DepthFileLayout layout;
    if (!layout.inspect(in, in.size()))
        return kDepthNotCopied;
    if (records)
        *records = layout.wholeRecords();
    SafeFileWriter out(destination);
    if (!out.open())
        return kDepthNotCopied;
    if (!MiscUtils::writeCurrentDepthRecords(in, layout, out, "copyRecordingDepthFile")) {
        out.cancel();
        return kDepthNotCopied;
    }
    if (!out.commit())
        return kDepthNotCopied;
    if (layout.spareBytes() != 0)
        qWarning("copyRecordingDepthFile: 末尾不完整的记录已舍去 ... %lld bytes", layout.spareBytes());
    qDebug("深度文件已复制 ... %s, %s%s", qUtf8Printable(source), qUtf8Printable(destination),
           layout.isOld() ? " (旧版本 40 字节记录已转换为 36 字节记录)" : "");
    return layout.isOld() ? kDepthUpgraded : kDepthCopied;
}
