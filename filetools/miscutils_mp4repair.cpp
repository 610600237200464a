#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "video/miscutils_video.h"

#include "datafiles/depthfilelayout.h"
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

#include <cstring>
#include <memory>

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

} // namespace

int MiscUtils::exportMp4FileMdat(const QString &source, const QString &raw)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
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
    if (!file.open(QIODevice::ReadOnly))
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

bool MiscUtils::h264HasParameterSets(const QString &rawPath)
{
    QFile file(rawPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool sps = false, pps = false;
    QByteArray carry;
    while (!(sps && pps)) {
        const QByteArray block = file.read(kBlockBytes);
        if (block.isEmpty())
            break;
        // Three bytes of the previous block, so a start code split between two blocks is still seen.
        const QByteArray bytes = carry + block;
        for (int i = bytes.indexOf(QByteArray("\0\0\1", 3)); i >= 0 && i + 3 < bytes.size();
             i = bytes.indexOf(QByteArray("\0\0\1", 3), i + 3)) {
            const int type = uchar(bytes[i + 3]) & 0x1F;
            sps = sps || type == 7;
            pps = pps || type == 8;
        }
        carry = bytes.right(3);
    }
    return sps && pps;
}

int MiscUtils::convertH264ToMp4(const QString &rawPath, QString *failure)
{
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

    // The input is the raw stream the repair wrote: read it as H.264 whatever its bytes look like, so
    // content from a damaged recording cannot pick another demuxer, and open nothing but local files.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    ret = pkt ? avformat_open_input(&ifmt_ctx, in_filename.constData(), av_find_input_format("h264"), &options)
              : AVERROR(ENOMEM);
    av_dict_free(&options);
    if (ret < 0) {
        ifmt_ctx = nullptr;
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
    if (headerWritten) {
        const AVRational rate = videoStream->r_frame_rate;
        for (;;) {
            readResult = av_read_frame(ifmt_ctx, pkt);
            if (readResult < 0)
                break;
            const int s = pkt->stream_index;
            if (s < 0 || unsigned(s) >= ofmt_ctx->nb_streams) {
                av_packet_unref(pkt);
                continue;
            }
            AVStream *in_stream = ifmt_ctx->streams[s];
            AVStream *out_stream = ofmt_ctx->streams[s];
            if (pkt->pts == AV_NOPTS_VALUE) {
                // Picture n at n frame periods, one frame long, straight in the output's time base.
                const AVRational tb = out_stream->time_base;
                pkt->pts = pkt->dts = framePts(frame_index, rate, tb);
                pkt->duration = framePts(frame_index + 1, rate, tb) - pkt->pts;
            } else {
                pkt->pts = av_rescale_q_rnd(pkt->pts, in_stream->time_base, out_stream->time_base,
                                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
                pkt->dts = av_rescale_q_rnd(pkt->dts, in_stream->time_base, out_stream->time_base,
                                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
                pkt->duration = av_rescale_q(pkt->duration, in_stream->time_base, out_stream->time_base);
            }
            pkt->pos = -1;
            if (av_interleaved_write_frame(ofmt_ctx, pkt) < 0) {
                qDebug("Error muxing packet");
                muxError = true;
                av_packet_unref(pkt);
                break;
            }
            if (s == videoIndex)
                ++frame_index;
            av_packet_unref(pkt);
        }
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
        } else if (muxError) {
            why = trText(QT_TRANSLATE_NOOP("MiscUtils", "写入 MP4 文件时出错，文件只包含出错前的 %1 帧"))
                      .arg(frame_index);
        } else if (readResult != AVERROR_EOF) {
            why = trText(QT_TRANSLATE_NOOP("MiscUtils", "读取视频数据出错，文件只包含出错前的 %1 帧")).arg(frame_index);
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

int MiscUtils::copyRecordingDepthFile(const QString &recording, const QString &repaired, QString *target)
{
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
    if (!in.open(QIODevice::ReadOnly)) {
        qWarning("copyRecordingDepthFile: 打开文件失败 ... %s", qUtf8Printable(source));
        return kDepthNotCopied;
    }
    // The stitching set-up takes only whole records of the current layout: an old depth file is brought to
    // it as it is copied, and a record the power loss cut short is left out, as the video's last unit is.
    DepthFileLayout layout;
    if (!layout.inspect(in, in.size()))
        return kDepthNotCopied;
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
