/*
 * Joins several recordings into one MP4 by copying coded packets, with no decoding or encoding on
 * that path. The first source is opened and serves as the template for the output streams. Each
 * further source is then opened in its place, compared with that template and appended. The video
 * frame count runs on across the sources and gives both the video time stamps and the point where
 * the other streams of a later source begin. The open functions may stop half way and leave what
 * they built in the members, so the two close functions have to run afterwards, whatever the
 * result. The target is replaced only by the commit after the trailer has been written.
 */
#include "filetools/fileprocessassistant.h"

#include "datafiles/miscutils.h"
#include "video/miscutils_video.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "filetools/safemediaoutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstring>
#include <vector>

// One line per packet: off unless asked for (QT_LOGGING_RULES="orbis.mp4merge.debug=true"), so a long
// recording neither slows the copy nor floods the log file.
Q_LOGGING_CATEGORY(lcMp4Merge, "orbis.mp4merge", QtInfoMsg)

namespace
{

// The merge tool copies MP4 recordings: a file of any other kind (a playlist or a script that opens
// further files, say) is refused however it is named, and nothing but local files is opened.
AVDictionary *inputOptions()
{
    // The caller owns the returned dictionary. avformat_open_input takes out the entries it uses
    // and leaves the rest in it, so it still has to be freed after the call.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

bool sameBytes(const uint8_t *a, int aSize, const uint8_t *b, int bSize)
{
    // Two empty blocks count as equal without calling memcmp, because their pointers may be null.
    return aSize == bSize && (aSize == 0 || std::memcmp(a, b, size_t(aSize)) == 0);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Fills ifmt_ctx and one stream_ctx entry per stream; returns 0 or a negative AVERROR. ifmt_ctx
// must be null on entry, since avformat_open_input would take any other value as a context to use,
// so a previous input has to be closed first. After a failure past the open, closeMediaInputFile
// releases what was built.
int FileProcessAssistant::openMediaInputFile(const char *filename)
{
    AVDictionary *options = inputOptions();
    int ret = avformat_open_input(&ifmt_ctx, filename, nullptr, &options);
    av_dict_free(&options);
    if (ret < 0) {
        qWarning("文件打开失败 ... %s", filename);
        ifmt_ctx = nullptr;
        return ret;
    }
    ret = avformat_find_stream_info(ifmt_ctx, nullptr);
    if (ret < 0)
        return ret;

    m_nStreamCtx = ifmt_ctx->nb_streams;
    // At least one element is asked for, so a null result means lack of memory and not a file
    // without streams. The zeroed entries let closeMediaInputFile run over a table that was only
    // partly filled.
    stream_ctx = static_cast<StreamContext *>(av_calloc(m_nStreamCtx ? m_nStreamCtx : 1, sizeof(StreamContext)));
    if (!stream_ctx) {
        m_nStreamCtx = 0;
        return AVERROR(ENOMEM);
    }
    for (unsigned int i = 0; i < ifmt_ctx->nb_streams; ++i) {
        AVStream *stream = ifmt_ctx->streams[i];
        // The decoder contexts are never opened here; they only carry the stream's parameters.
        // Even so, a stream whose codec has no decoder in the linked libavcodec makes the whole
        // open fail.
        const AVCodec *dec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!dec) {
            qWarning("Failed to find decoder for stream #%u", i);
            return AVERROR_DECODER_NOT_FOUND;
        }
        AVCodecContext *codec_ctx = avcodec_alloc_context3(dec);
        if (!codec_ctx) {
            qWarning("Failed to allocate the decoder context for stream #%u", i);
            return AVERROR(ENOMEM);
        }
        // Stored before the parameters are copied, so that a failure below leaves the context
        // where closeMediaInputFile finds and frees it.
        stream_ctx[i].dec_ctx = codec_ctx;
        ret = avcodec_parameters_to_context(codec_ctx, stream->codecpar);
        if (ret < 0) {
            qWarning("Failed to copy decoder parameters to input decoder context for stream #%u\n", i);
            return ret;
        }
        // The rate is a guess from the container and the codec, and is 0/1 when none can be found;
        // createOutputStreams refuses that value for the video it numbers.
        if (codec_ctx->codec_type == AVMEDIA_TYPE_VIDEO)
            codec_ctx->framerate = av_guess_frame_rate(ifmt_ctx, stream, nullptr);
    }
    return 0;
}

// Needs an open input, because the output streams are derived from ifmt_ctx and stream_ctx.
int FileProcessAssistant::openMediaOutputFile(const char *filename)
{
    // The container follows the target's name; the file itself is written by SafeMediaOutput.
    avformat_alloc_output_context2(&ofmt_ctx, nullptr, nullptr, filename);
    if (!ofmt_ctx) {
        qWarning("Could not create output context ... %s", filename);
        return AVERROR_UNKNOWN;
    }
    return createOutputStreams(filename);
}

// Makes one output stream per input stream in the same order, so a stream index means the same on
// both sides; mp4CopyPackets relies on this and passes pkt->stream_index through unchanged. The
// target is opened only after every stream has been accepted, so an unsuitable source fails before
// any output is begun.
int FileProcessAssistant::createOutputStreams(const char *filename)
{
    m_videoIdxOut = -1;
    for (unsigned int i = 0; i < ifmt_ctx->nb_streams; ++i) {
        AVStream *in_stream = ifmt_ctx->streams[i];
        AVStream *out_stream = avformat_new_stream(ofmt_ctx, nullptr);
        if (!out_stream) {
            qWarning("Failed allocating output stream");
            return AVERROR_UNKNOWN;
        }
        const AVCodecContext *dec_ctx = stream_ctx[i].dec_ctx;
        const AVMediaType type = dec_ctx->codec_type;
        if (type == AVMEDIA_TYPE_UNKNOWN) {
            qWarning("Elementary stream #%d is of unknown type, cannot proceed", int(i));
            return AVERROR_INVALIDDATA;
        }
        // The packets are copied as they are, so the output describes them with the input's own
        // parameters (an encoder's parameter sets would not match the coded pictures).
        const int ret = avcodec_parameters_copy(out_stream->codecpar, in_stream->codecpar);
        if (ret < 0) {
            qWarning("Copying parameters for stream #%u failed", i);
            return ret;
        }
        // The tag belongs to the source's container. Zero lets the muxer choose one that is valid
        // in its own, where a foreign tag could make it refuse the header.
        out_stream->codecpar->codec_tag = 0;
        // Only the first video stream is numbered by frames. A second one falls through to the
        // last branch and keeps its own time base and stamps.
        if (type == AVMEDIA_TYPE_VIDEO && m_videoIdxOut < 0) {
            // The video's time base is one frame period: packet n is stamped n.
            if (dec_ctx->framerate.num <= 0 || dec_ctx->framerate.den <= 0) {
                qWarning("createOutputStreams: 无法确定视频帧率 ... #%u", i);
                return AVERROR_INVALIDDATA;
            }
            m_videoIdxOut = int(i);
            m_nFrameRateNum = dec_ctx->framerate.num;
            m_nFrameRateDen = dec_ctx->framerate.den;
            // The inverse of the rate: 25/1 gives 1/25 s, and 30000/1001 gives 1001/30000 s.
            out_stream->time_base = av_inv_q(dec_ctx->framerate);
        } else if (type == AVMEDIA_TYPE_AUDIO && dec_ctx->sample_rate > 0) {
            // One tick per sample, so audio stamps can be expressed without rounding to a coarser
            // unit.
            out_stream->time_base = AVRational{1, dec_ctx->sample_rate};
        } else {
            out_stream->time_base = in_stream->time_base;
        }
        if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) {
            const AVCodecParameters *par = out_stream->codecpar;
            qDebug("编解码器 id ... %d", int(par->codec_id));
            qDebug("码率 ... %lld", static_cast<long long>(par->bit_rate));
            qDebug("视屏宽 x 高 ... %d x %d", par->width, par->height);
            qDebug("m_videoIdxOut ... %d", m_videoIdxOut);
            qDebug("视频的时间基 ... %f", av_q2d(out_stream->time_base));
        }
    }
    // The frame count is the clock of the whole merge, so a source without video cannot be used as
    // the first one.
    if (m_videoIdxOut < 0) {
        qWarning("createOutputStreams: 源文件中没有视频流");
        return AVERROR_INVALIDDATA;
    }

    if (!(ofmt_ctx->oformat->flags & AVFMT_NOFILE)) {
        m_mediaOutput = std::make_unique<SafeMediaOutput>(QFile::decodeName(filename));
        if (!m_mediaOutput->open()) {
            qWarning("Could not open output file '%s'", filename);
            return AVERROR(EIO);
        }
        ofmt_ctx->pb = m_mediaOutput->io();
        // This flag is also what closeMediaOutputFile tests to know that pb is borrowed and must
        // be detached.
        ofmt_ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    // The muxer may replace the time bases asked for above while it writes the header. From here
    // on, stamps must be converted to the stream's current time_base, not to the one set in the
    // loop.
    const int ret = avformat_write_header(ofmt_ctx, nullptr);
    if (ret < 0) {
        qWarning("Error occurred when opening output file");
        return ret;
    }
    qDebug("输出 time_base ... %d, %d", ofmt_ctx->streams[m_videoIdxOut]->time_base.num,
           ofmt_ctx->streams[m_videoIdxOut]->time_base.den);
    return 0;
}

// Called between sources and at the end of a run. It leaves the pointers null, so it can be
// repeated, or called after an open that failed part of the way.
int FileProcessAssistant::closeMediaInputFile()
{
    if (stream_ctx) {
        for (unsigned int i = 0; i < m_nStreamCtx; ++i) {
            if (stream_ctx[i].dec_ctx) {
                qDebug("closeMediaInputFile: 关闭解码器\r\n");
                avcodec_free_context(&stream_ctx[i].dec_ctx);
            }
            // avcodec_free_context accepts a null context, so no test is needed here; the one
            // above only guards the log line.
            avcodec_free_context(&stream_ctx[i].enc_ctx);
        }
        av_freep(&stream_ctx);
        m_nStreamCtx = 0;
    }
    if (ifmt_ctx)
        avformat_close_input(&ifmt_ctx);
    return 0;
}

// Frees the muxer first and its output object second, since the muxer's pb points into that
// object. After a successful commit this only cleans up.
int FileProcessAssistant::closeMediaOutputFile()
{
    if (ofmt_ctx) {
        // The I/O context belongs to m_mediaOutput, not to the muxer.
        if (ofmt_ctx->flags & AVFMT_FLAG_CUSTOM_IO)
            ofmt_ctx->pb = nullptr;
        avformat_free_context(ofmt_ctx);
        ofmt_ctx = nullptr;
    }
    m_mediaOutput.reset(); // an output not committed leaves the target as it was
    return 0;
}

// Returns 0 when the stream has no encoder or its encoder holds nothing back. Otherwise the loop
// ends only on a negative code, so a caller sees AVERROR_EOF once the encoder is drained, not 0.
int FileProcessAssistant::flushEncoder(unsigned int streamIndex)
{
    if (!stream_ctx || streamIndex >= m_nStreamCtx || !stream_ctx[streamIndex].enc_ctx)
        return 0;
    if (!(stream_ctx[streamIndex].enc_ctx->codec->capabilities & AV_CODEC_CAP_DELAY))
        return 0;
    int ret = 0;
    for (;;) {
        qDebug("Flushing stream #%u encoder", streamIndex);
        ret = encodeWriteFrame(streamIndex);
        if (ret < 0)
            break;
    }
    return ret;
}

// Moves at most one packet from the encoder to the muxer. A negative result covers both "no packet
// now" and a real error, and flushEncoder uses it as its end condition.
int FileProcessAssistant::encodeWriteFrame(unsigned int streamIndex)
{
    if (!stream_ctx || !ofmt_ctx || streamIndex >= m_nStreamCtx || streamIndex >= ofmt_ctx->nb_streams ||
        !stream_ctx[streamIndex].enc_ctx)
        return AVERROR_ENCODER_NOT_FOUND;
    AVCodecContext *enc_ctx = stream_ctx[streamIndex].enc_ctx;
    AVPacket *pkt = av_packet_alloc();
    if (!pkt)
        return AVERROR(ENOMEM);
    int ret = avcodec_receive_packet(enc_ctx, pkt);
    if (ret >= 0) {
        static qint64 s_encodedPackets = 0;
        const AVRational outTb = ofmt_ctx->streams[streamIndex]->time_base;
        pkt->pts = pkt->dts = av_rescale_q_rnd(s_encodedPackets++, enc_ctx->time_base, outTb,
                                               AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        pkt->stream_index = int(streamIndex);
        qDebug("解码完成 pts, dts, duration ... %lld, %lld, %lld", static_cast<long long>(pkt->pts),
               static_cast<long long>(pkt->dts), static_cast<long long>(pkt->duration));
        ret = av_interleaved_write_frame(ofmt_ctx, pkt);
    }
    // Reached on both paths. After a write the packet is already blank, because
    // av_interleaved_write_frame takes over its reference, so only the struct is left to free.
    av_packet_free(&pkt);
    return ret;
}

// Returns an empty string when the open source may be appended, otherwise the sentence for the
// user. It compares with the output streams, which hold the first source's parameters, so the
// first source need not stay open.
QString FileProcessAssistant::mp4AppendRefusal() const
{
    // A further source is appended only when its packets decode with the first source's parameters.
    const char *why = nullptr;
    if (ifmt_ctx->nb_streams != ofmt_ctx->nb_streams) {
        why = QT_TR_NOOP("流的个数不同");
    } else {
        for (unsigned int i = 0; i < ifmt_ctx->nb_streams && !why; ++i) {
            // a is the new source, b the first one. The extradata has to match byte for byte
            // because the output stores a single set per stream; for H.264 in MP4 that is the SPS
            // and PPS the pictures refer to.
            const AVCodecParameters *a = ifmt_ctx->streams[i]->codecpar;
            const AVCodecParameters *b = ofmt_ctx->streams[i]->codecpar;
            if (a->codec_type != b->codec_type || a->codec_id != b->codec_id)
                why = QT_TR_NOOP("编码格式不同");
            else if (a->codec_type == AVMEDIA_TYPE_VIDEO && (a->width != b->width || a->height != b->height))
                why = QT_TR_NOOP("视频尺寸不同");
            else if (a->codec_type == AVMEDIA_TYPE_AUDIO &&
                     (a->sample_rate != b->sample_rate || a->ch_layout.nb_channels != b->ch_layout.nb_channels))
                why = QT_TR_NOOP("音频参数不同");
            else if ((a->codec_type == AVMEDIA_TYPE_VIDEO || a->codec_type == AVMEDIA_TYPE_AUDIO) &&
                     !sameBytes(a->extradata, a->extradata_size, b->extradata, b->extradata_size))
                why = QT_TR_NOOP("编码参数集不同");
        }
    }
    if (!why)
        return QString();
    // The reason is only marked for translation where it is chosen: the log gets the source text,
    // the user the translated one.
    qWarning("mergeMp4FileDoWorker: 源文件与第一个文件不能拼接 ... %s, %s", ifmt_ctx->url, why);
    return tr("源文件 %1 与第一个文件的%2，不能合并！").arg(native(QFile::decodeName(ifmt_ctx->url)), tr(why));
}

// Copies every packet of the open source. *frameNumber goes in as the number of video frames
// written by earlier sources and comes out with this one's added. Each false return also sets
// *failure, which is what the caller tests.
bool FileProcessAssistant::mp4CopyPackets(int sourceIndex, qint64 bytesBefore, qint64 bytesTotal, qint64 *frameNumber,
                                          QString *failure)
{
    // Taken from the first source and kept for the whole merge, so the video of later sources is
    // laid out at that same rate.
    const AVRational frameTb{m_nFrameRateDen, m_nFrameRateNum};
    const QString sourceName = native(QFile::decodeName(ifmt_ctx->url));
    // Streams other than the numbered video keep their own time stamps; in a further source they are
    // moved to start where the video written so far ends.
    std::vector<int64_t> offsets(ifmt_ctx->nb_streams, 0);
    if (sourceIndex > 0) {
        for (unsigned int i = 0; i < ifmt_ctx->nb_streams; ++i) {
            const AVStream *st = ifmt_ctx->streams[i];
            const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
            // With 250 frames written at 25 fps, 10 s have passed. An audio stream in 1/48000
            // units that starts at 1024 gets 480000 - 1024 = 478976, so its first packet lands
            // exactly at 10 s.
            offsets[i] = av_rescale_q(*frameNumber, frameTb, st->time_base) - start;
        }
    }

    AVPacket *pkt = av_packet_alloc();
    if (!pkt) {
        *failure = tr("内存不足");
        return false;
    }
    qint64 videoPackets = 0;
    bool ok = true;
    for (;;) {
        // Tested before each packet, so a stop takes effect within one packet even in a long
        // recording.
        if (isStopRequested()) {
            *failure = tr("操作已停止");
            ok = false;
            break;
        }
        const int ret = av_read_frame(ifmt_ctx, pkt);
        if (ret == AVERROR_EOF)
            break;
        if (ret < 0) {
            qWarning("mergeMp4FileDoWorker: 读取源文件出错 ... %s, %d", ifmt_ctx->url, ret);
            *failure = tr("读取源文件 %1 出错").arg(sourceName);
            ok = false;
            break;
        }
        const int s = pkt->stream_index;
        // A demuxer can add streams while reading; those have no counterpart in the output. The
        // packet is released here because the next read reuses it.
        if (s < 0 || unsigned(s) >= ofmt_ctx->nb_streams) {
            av_packet_unref(pkt);
            continue;
        }
        qCDebug(lcMp4Merge, "pre 写入数据帧 ... %d", pkt->size);
        const AVStream *out_stream = ofmt_ctx->streams[s];
        if (s == m_videoIdxOut) {
            // Decode stamps run on evenly in frames. A picture decoded ahead of its turn (B-frames) keeps its
            // own distance from its decode stamp in whole frames, so pictures are presented in their order.
            int64_t offset = 0;
            // For a source in 1/12800 units at 25 fps, one frame is 512 ticks, so pts - dts = 1024
            // gives an offset of 2 frames. Missing stamps, or a pts not after the dts, give 0.
            if (pkt->pts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE && pkt->pts > pkt->dts)
                offset = av_rescale_q_rnd(pkt->pts - pkt->dts, ifmt_ctx->streams[s]->time_base, frameTb,
                                          AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
            if (videoPackets == 0) {
                // The first picture is presented first: the source's decode stamps start that many frames
                // before its pictures, which follow those written so far. A source whose pictures wait
                // longer than the previous one's would need decode stamps already used.
                if (sourceIndex > 0 && offset > m_nMp4Delay) {
                    qWarning("mergeMp4FileDoWorker: 源文件的帧排序与前一个文件不同 ... %s, %lld, %lld", ifmt_ctx->url,
                             static_cast<long long>(offset), static_cast<long long>(m_nMp4Delay));
                    *failure = tr("源文件 %1 的帧排序（B 帧）与前一个文件不同，不能合并！").arg(sourceName);
                    ok = false;
                    av_packet_unref(pkt);
                    break;
                }
                m_nMp4Delay = offset;
            }
            // With a delay of 2, the first source's decode stamps run -2, -1, 0 and its first
            // picture is shown at 0. After 100 frames the last one used is 97. A next source with
            // delay 1 starts at dts 99, pts 100; with delay 3 it would start at 97 again, which is
            // why a longer delay is refused above.
            const int64_t dts = *frameNumber - m_nMp4Delay;
            const AVRounding near = AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
            pkt->dts = av_rescale_q_rnd(dts, frameTb, out_stream->time_base, near);
            pkt->pts = av_rescale_q_rnd(dts + offset, frameTb, out_stream->time_base, near);
            // Every picture lasts one frame, the last one included.
            pkt->duration = av_rescale_q(1, frameTb, out_stream->time_base);
            ++*frameNumber;
            ++videoPackets;
        } else {
            // AV_NOPTS_VALUE is a marker and not a time, so adding an offset would turn it into a
            // bogus stamp. For the first source the offsets are all 0.
            if (pkt->pts != AV_NOPTS_VALUE)
                pkt->pts += offsets[size_t(s)];
            if (pkt->dts != AV_NOPTS_VALUE)
                pkt->dts += offsets[size_t(s)];
            av_packet_rescale_ts(pkt, ifmt_ctx->streams[s]->time_base, out_stream->time_base);
        }
        // The byte position refers to the source file; -1 marks it as unknown for the output.
        pkt->pos = -1;
        qCDebug(lcMp4Merge, "解码完成 pts, dts, duration ... %lld, %lld, %lld", static_cast<long long>(pkt->pts),
                static_cast<long long>(pkt->dts), static_cast<long long>(pkt->duration));
        // The muxer takes over the packet's data and leaves pkt blank, also on failure, so it can
        // go straight into the next read without being released here.
        if (av_interleaved_write_frame(ofmt_ctx, pkt) < 0) {
            qWarning("mergeMp4FileDoWorker: 写入数据帧失败");
            *failure = tr("写入目的文件失败");
            ok = false;
            break;
        }
        jobStep("packet");
        if (bytesTotal > 0 && ifmt_ctx->pb) {
            const qint64 done = bytesBefore + qMax<qint64>(0, avio_tell(ifmt_ctx->pb));
            // Reading maps onto 10 to 99; 100 is left for mergeMp4File to send after the commit.
            // With 100 MB already copied, 50 MB read and 300 MB in total, 150 * 89 / 300 is 44, so
            // 54 is shown.
            const int percent = int(qBound<qint64>(10, 10 + done * 89 / bytesTotal, 99));
            // Signals go out only when the whole percentage rises. This avoids one per packet and
            // keeps the bar from moving back when the demuxer seeks to an earlier place.
            if (percent > m_nLastProgress) {
                m_nLastProgress = percent;
                emit mergeProgressPrompt(percent);
            }
        }
    }
    av_packet_free(&pkt);
    // A source that adds no frames would not advance the frame count, so it fails the merge
    // instead of being skipped unnoticed.
    if (ok && videoPackets == 0) {
        qWarning("mergeMp4FileDoWorker: 源文件中没有视频帧 ... %s", ifmt_ctx->url);
        *failure = tr("源文件 %1 中没有视频帧").arg(sourceName);
        ok = false;
    }
    return ok;
}

// An empty failure string means that all has gone well so far, and each later stage runs only
// while it stays empty. From the first check on, every path reaches the two close calls, then ends
// in one of three ways: progress 100, progress -1 with the reason, or mergeStopped.
void FileProcessAssistant::mergeMp4File()
{
    qDebug("启动合并MP4线程!");
    const QStringList sources = m_srcFileList;
    const QString destination = m_dstFileList.value(0);
    // Both values carry over from source to source within a run, so they have to be reset for a
    // new one.
    m_nLastProgress = 0;
    m_nMp4Delay = 0;
    QString failure;

    if (sources.isEmpty() || destination.isEmpty()) {
        failure = tr("没有源文件或目的文件");
    } else if (SafeFileWriter::namesAnInput(destination, sources, "mergeMp4FileDoWorker")) {
        failure = tr("目的文件不能是源文件");
    }
    // The decoder's open waits on what is no file (a named pipe put in a recording's place after the dialog's
    // check): such a source is refused before anything is opened.
    for (const QString &source : sources) {
        // Once one source is refused the rest are no longer inspected, so the message names the
        // first bad one.
        const QString what = failure.isEmpty() ? RegularFile::notReadText(RegularFile::inspect(source)) : QString();
        if (!what.isEmpty()) {
            qWarning("mergeMp4FileDoWorker: 不是普通文件, 不读取 ... %s", qUtf8Printable(source));
            failure = tr("源文件 %1 %2").arg(native(source), what);
        }
    }
    if (failure.isEmpty()) {
        const QByteArray out_filename = MiscUtils::toFfmpegPath(destination);
        const QByteArray in_filename = MiscUtils::toFfmpegPath(sources.first());
        qDebug("out_file_name ... %s", out_filename.constData());
        qDebug("in_file_name ... %s", in_filename.constData());
        qint64 bytesTotal = 0;
        for (const QString &source : sources)
            bytesTotal += QFileInfo(source).size();

        if (openMediaInputFile(in_filename.constData()) < 0)
            failure = tr("无法读取源文件 %1").arg(native(sources.first()));
        else if (openMediaOutputFile(out_filename.constData()) < 0)
            failure = tr("无法写入目的文件 %1").arg(native(destination));

        if (failure.isEmpty()) {
            emit mergeProgressPrompt(10);
            m_nLastProgress = 10;
            qDebug("读取全部文件!");
            qint64 frameNumber = 0;
            qint64 bytesBefore = 0;
            // The first source is already open, since the output was modelled on it; reopening and
            // comparing start with the second.
            for (int k = 0; k < sources.size() && failure.isEmpty(); ++k) {
                if (k > 0) {
                    // Has to come before the next open, which needs ifmt_ctx to be null and would
                    // otherwise overwrite the stream_ctx table.
                    closeMediaInputFile();
                    const QByteArray name = MiscUtils::toFfmpegPath(sources[k]);
                    qDebug("in_file_name ... %s", name.constData());
                    if (openMediaInputFile(name.constData()) < 0) {
                        failure = tr("无法读取源文件 %1").arg(native(sources[k]));
                        break;
                    }
                    failure = mp4AppendRefusal();
                    if (!failure.isEmpty())
                        break;
                }
                // The result can be ignored because a false return always comes with a failure
                // text, which ends the loop.
                mp4CopyPackets(k, bytesBefore, bytesTotal, &frameNumber, &failure);
                bytesBefore += QFileInfo(sources[k]).size();
            }
            // A stop asked for after the last packet: the output is not put in place either.
            if (failure.isEmpty() && isStopRequested())
                failure = tr("操作已停止");
            if (failure.isEmpty()) {
                qDebug("读取全部文件成功!");
                // The trailer must be written while pb is still attached and before the commit:
                // for an ordinary MP4 it holds the index, without which the copied packets cannot
                // be played.
                const bool written = av_write_trailer(ofmt_ctx) >= 0;
                ofmt_ctx->pb = nullptr;
                // m_mediaOutput is null when the chosen format does its own file handling; with
                // nothing to commit, that counts as a failed write.
                if (!written || !m_mediaOutput || !m_mediaOutput->commit())
                    failure = tr("无法写入目的文件 %1").arg(native(destination));
                else
                    emit mergeInfoPrompt(
                        tr("MP4 文件合并完成，共 %1 帧：%2").arg(frameNumber).arg(native(destination)));
            }
            // The depth files are not merged, and the video page stitches a recording only with its own.
            if (failure.isEmpty())
                emit mergeInfoPrompt(tr("合并后的录像没有深度文件，不能拼接：各段录像可以分别拼接，"
                                        "再用合并工具合并拼接得到的图像文件"));
        }
    }

    closeMediaInputFile();
    closeMediaOutputFile();
    qDebug("退出合并MP4线程!");
    // A stop leaves a failure text like any error does, so a cancelled run is told apart here and
    // reported by mergeStopped instead of as a failed merge.
    if (!failure.isEmpty() && isCancelled())
        return mergeStopped(destination);
    if (!failure.isEmpty()) {
        qWarning("mergeMp4FileDoWorker: %s", qUtf8Printable(failure));
        emit mergeInfoPrompt(tr("MP4 文件合并失败：%1").arg(failure));
        emit mergeProgressPrompt(-1);
        return;
    }
    emit mergeProgressPrompt(100);
}
