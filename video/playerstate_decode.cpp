// Decoding side of the player: stream open and close, the decoder threads and the filter graph.
#include "video/playerstate.h"

#include "video/playerhelpers.h"
#include "video/videoplayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <QDebug>
#include <SDL.h>

#include <cmath>

namespace
{

// Passes on the library's three-way answer: positive for a match, 0 for no match, negative for a
// specifier that cannot be parsed. Only the last is logged; filterCodecOpts skips the option on 0
// and stops collecting on a negative value.
int checkStreamSpecifier(AVFormatContext *s, AVStream *st, const char *spec)
{
    const int ret = avformat_match_stream_specifier(s, st, spec);
    if (ret < 0)
        av_log(s, AV_LOG_ERROR, "Invalid stream specifier: %s.\n", spec);
    return ret;
}

// The options of a dictionary that apply to one stream and its codec.
AVDictionary *filterCodecOpts(AVDictionary *opts, AVCodecID codecId, AVFormatContext *s, AVStream *st,
                              const AVCodec *codec)
{
    AVDictionary *ret = nullptr;
    const AVDictionaryEntry *t = nullptr;
    // Only a muxing context has oformat set, so a context opened for reading searches decoding
    // options. The media type flag added below narrows the search further, and av_opt_find wants
    // all the flags to match.
    int flags = s->oformat ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
    char prefix = 0;
    const AVClass *cc = avcodec_get_class();
    if (!codec)
        codec = s->oformat ? avcodec_find_encoder(codecId) : avcodec_find_decoder(codecId);
    switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        prefix = 'v';
        flags |= AV_OPT_FLAG_VIDEO_PARAM;
        break;
    case AVMEDIA_TYPE_AUDIO:
        prefix = 'a';
        flags |= AV_OPT_FLAG_AUDIO_PARAM;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        prefix = 's';
        flags |= AV_OPT_FLAG_SUBTITLE_PARAM;
        break;
    default:
        break;
    }
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // back steps to the next. A null dictionary gives no entry at all, so the result is then null
    // too.
    while ((t = av_dict_get(opts, "", t, AV_DICT_IGNORE_SUFFIX))) {
        const AVClass *priv = codec ? codec->priv_class : nullptr;
        char *p = strchr(t->key, ':');
        // A key may end in a stream specifier, as in "threads:v". The colon is put back before the
        // answer is looked at, so the dictionary's own key is unchanged on both the break and the
        // continue path.
        if (p) {
            *p = 0;
            const int m = checkStreamSpecifier(s, st, p + 1);
            *p = ':';
            if (m < 0)
                break;
            if (m == 0)
                continue;
        }
        char name[256];
        av_strlcpy(name, t->key, sizeof(name));
        if (char *colon = strchr(name, ':'))
            *colon = 0;
        // A name is taken if it is a generic codec option, if there is no codec to check it
        // against, or if it is a private option of the codec. Failing that, a leading media letter
        // is tried: on a video stream "vthreads" is unknown, 'v' equals the prefix, "threads" is
        // found, and the value is stored under "threads".
        if (av_opt_find(&cc, name, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ) || !codec ||
            (priv && av_opt_find(&priv, name, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ)))
            av_dict_set(&ret, name, t->value, 0);
        else if (t->key[0] == prefix && av_opt_find(&cc, name + 1, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ))
            av_dict_set(&ret, name + 1, t->value, 0);
    }
    // The caller owns the dictionary and has to free it; it is null when no option applied.
    return ret;
}

} // namespace

// Opens a decoder for one stream and starts the thread that feeds pictq or subpq. readThread calls
// it after storing the context in ic, which is read here. A negative result means failure; a
// stream type the player does not decode gives 0 without starting anything.
int PlayerState::streamComponentOpen(int streamIndex)
{
    AVFormatContext *fmt = ic.load();
    if (!fmt || streamIndex < 0 || streamIndex >= int(fmt->nb_streams))
        return -1;
    AVCodecContext *avctx = avcodec_alloc_context3(nullptr);
    if (!avctx)
        return AVERROR(ENOMEM);
    int ret = avcodec_parameters_to_context(avctx, fmt->streams[streamIndex]->codecpar);
    if (ret < 0) {
        avcodec_free_context(&avctx);
        return ret;
    }
    // The codec parameters carry no time base, so the decoder has to be told separately which unit
    // the packet timestamps are in.
    avctx->pkt_timebase = fmt->streams[streamIndex]->time_base;
    const AVCodec *codec = avcodec_find_decoder(avctx->codec_id);
    if (!codec) {
        qDebug("No decoder could be found for codec %s", avcodec_get_name(avctx->codec_id));
        avcodec_free_context(&avctx);
        return AVERROR(EINVAL);
    }
    avctx->codec_id = codec->id;

    // Frames are always reference-counted in this FFmpeg; the old "refcounted_frames" option is gone
    // and would be left unconsumed, failing every open.
    AVDictionary *opts = filterCodecOpts(nullptr, avctx->codec_id, fmt, fmt->streams[streamIndex], codec);
    // The decoder picks its own thread count unless the options already name one.
    if (!av_dict_get(opts, "threads", nullptr, 0))
        av_dict_set(&opts, "threads", "auto", 0);
    ret = avcodec_open2(avctx, codec, &opts);
    if (ret < 0) {
        av_dict_free(&opts);
        avcodec_free_context(&avctx);
        return ret;
    }
    // avcodec_open2 removes the options it used, so an entry still in the dictionary was not
    // recognised by the codec. That counts as a failed open, and both the dictionary and the
    // context are released.
    if (const AVDictionaryEntry *t = av_dict_get(opts, "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        qDebug("Option %s not found.", t->key);
        av_dict_free(&opts);
        avcodec_free_context(&avctx);
        return AVERROR_OPTION_NOT_FOUND;
    }
    av_dict_free(&opts);

    eof = 0;
    // readThread sets every stream to AVDISCARD_ALL before choosing; without this reset the
    // demuxer would go on throwing this stream's packets away.
    fmt->streams[streamIndex]->discard = AVDISCARD_DEFAULT;
    switch (avctx->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        // The index and the stream pointer are set before the thread starts, because videoThread
        // reads videoSt in its first lines.
        videoStream = streamIndex;
        videoSt = fmt->streams[streamIndex];
        // If init fails the context is still freed here. Once init has succeeded this method no
        // longer frees it, not even when the start fails. continueReadThread is the condition
        // readThread waits on while the queues are full.
        if ((ret = videoDecoder.init(avctx, &videoq, continueReadThread)) < 0) {
            avcodec_free_context(&avctx);
            return ret;
        }
        if ((ret = videoDecoder.start(&PlayerState::videoThread, "decoder", this)) < 0)
            return ret;
        // Makes readThread queue the cover picture if this stream is an attached picture, as such
        // packets are not taken from the normal read.
        queueAttachmentsRequest = 1;
        return 0;
    case AVMEDIA_TYPE_SUBTITLE:
        subtitleStream = streamIndex;
        subtitleSt = fmt->streams[streamIndex];
        if ((ret = subtitleDecoder.init(avctx, &subtitleq, continueReadThread)) < 0) {
            avcodec_free_context(&avctx);
            return ret;
        }
        return subtitleDecoder.start(&PlayerState::subtitleThread, "decoder", this);
    default:
        avcodec_free_context(&avctx);
        return 0;
    }
}

// Stops the decoder of whichever open stream has this index; another index does nothing. The test
// for >= 0 matters because -1 means no stream on both sides and would otherwise compare equal.
// videoSt is cleared only after abort and destroy, since videoThread dereferences it while it
// runs.
void PlayerState::streamComponentClose(int streamIndex)
{
    AVFormatContext *fmt = ic.load();
    if (streamIndex == videoStream && videoStream >= 0) {
        videoDecoder.abort(&pictq);
        videoDecoder.destroy();
        if (fmt && streamIndex < int(fmt->nb_streams))
            fmt->streams[streamIndex]->discard = AVDISCARD_ALL;
        videoSt = nullptr;
        videoStream = -1;
    } else if (streamIndex == subtitleStream && subtitleStream >= 0) {
        subtitleDecoder.abort(&subpq);
        subtitleDecoder.destroy();
        if (fmt && streamIndex < int(fmt->nb_streams))
            fmt->streams[streamIndex]->discard = AVDISCARD_ALL;
        subtitleSt = nullptr;
        subtitleStream = -1;
    }
}

// Fills the next free slot of pictq and moves the frame into it. A null slot gives -1, which makes
// videoThread end; the frame then still belongs to the caller.
int PlayerState::queuePicture(AVFrame *srcFrame, double pts, double duration, qint64 pos, int serial,
                              QSharedPointer<VideoFrameInfo> info)
{
    QueuedPicture *vp = pictq.peekWritable();
    if (!vp)
        return -1;
    vp->sar = srcFrame->sample_aspect_ratio;
    // Slots are reused, so the marks left by the previous picture are reset; otherwise drawPicture
    // would take the old texture for this one.
    vp->uploaded = false;
    vp->yuvSent = false;
    vp->width = srcFrame->width;
    vp->height = srcFrame->height;
    vp->format = srcFrame->format;
    vp->pts = pts;
    vp->duration = duration;
    vp->pos = pos;
    vp->serial = serial;
    vp->info = info;
    // The move hands over the buffers without copying pixels and resets srcFrame, so its size,
    // format and aspect ratio have to be read before this. The push comes last, once the slot is
    // complete.
    av_frame_move_ref(vp->frame, srcFrame);
    pictq.push();
    return 0;
}

// Tells whether a decoded picture is already too late to be worth filtering. With dpts 10.00, a
// master clock of 10.05 and a filter delay of 0.01, diff is -0.05 and the sum -0.06, so it is
// late. It is still kept if the clock belongs to another serial, if the difference is too large to
// compare, or if no packet is waiting to replace it.
bool PlayerState::earlyDropDue(const AVFrame *frame, double dpts) const
{
    if (frame->pts == AV_NOPTS_VALUE || !mayDropPictures())
        return false;
    const double diff = dpts - masterClock();
    return !std::isnan(diff) && std::fabs(diff) < kNoSyncThreshold && diff - lastFilterDelay < 0 &&
           videoDecoder.pktSerial == videoClock.serial && videoq.nbPackets() > 0;
}

// Builds the chain buffer source, optional vfilters text, rotation filters, buffer sink, working
// from the sink backwards. The graph belongs to the caller, who also frees it when a negative code
// comes back from a half-built chain. inVideoFilter and outVideoFilter point into the graph and
// are valid only as long as it lives.
int PlayerState::configureVideoFilters(AVFilterGraph *graph, const char *vfilters, AVFrame *frame)
{
    QVector<AVPixelFormat> formats = sinkPixelFormats;
    if (formats.isEmpty())
        formats.append(AV_PIX_FMT_YUV420P);

    // Lets the library insert conversions where two neighbours disagree, for example when the
    // decoder's pixel format is not in the sink's list.
    avfilter_graph_set_auto_convert(graph, AVFILTER_AUTO_CONVERT_ALL);
    AVStream *st = videoSt;
    AVCodecParameters *codecpar = st->codecpar;
    const AVRational fr = av_guess_frame_rate(ic.load(), st, nullptr);
    const AVRational tb = st->time_base;
    AVRational sar = codecpar->sample_aspect_ratio;
    // Avoids a zero denominator in the argument text: 0/0 becomes 0/1, which stands for an unknown
    // aspect ratio.
    if (sar.den < 1)
        sar.den = 1;
    // Size and format come from the decoded frame, as the source must describe what it is fed. A
    // 1920x1080 frame of format 0 with time base 1/90000 and square pixels gives
    // "video_size=1920x1080:pix_fmt=0:time_base=1/90000:pixel_aspect=1/1".
    QByteArray args = QString::asprintf("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", frame->width,
                                        frame->height, frame->format, tb.num, tb.den, sar.num, sar.den)
                          .toLatin1();
    if (fr.num && fr.den)
        args += QString::asprintf(":frame_rate=%d/%d", fr.num, fr.den).toLatin1();

    AVFilterContext *filtSrc = nullptr;
    AVFilterContext *filtOut = nullptr;
    int ret = avfilter_graph_create_filter(&filtSrc, avfilter_get_by_name("buffer"), "ffplay_buffer", args.constData(),
                                           nullptr, graph);
    if (ret < 0)
        return ret;
    ret = avfilter_graph_create_filter(&filtOut, avfilter_get_by_name("buffersink"), "ffplay_buffersink", nullptr,
                                       nullptr, graph);
    if (ret < 0)
        return ret;
    QVector<int> fmtList;
    for (AVPixelFormat f : formats)
        fmtList.append(int(f));
    // av_opt_set_int_list finds the length of the list by looking for this terminator.
    fmtList.append(int(AV_PIX_FMT_NONE));
    ret = av_opt_set_int_list(filtOut, "pix_fmts", fmtList.constData(), AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (ret < 0)
        return ret;

    AVFilterContext *lastFilter = filtOut;
    const double theta = PlayerHelpers::displayRotation(st);
    const auto rotation = PlayerHelpers::rotationFilters(theta);
    // Each rotation filter goes directly before the current head of the chain to the sink.
    for (int i = rotation.size() - 1; i >= 0; --i) {
        AVFilterContext *filt = nullptr;
        const QByteArray name = rotation[i].first.toLatin1();
        const QByteArray fargs = rotation[i].second.toLatin1();
        const QByteArray instance = "ffplay_" + name;
        ret = avfilter_graph_create_filter(&filt, avfilter_get_by_name(name.constData()), instance.constData(),
                                           fargs.isEmpty() ? nullptr : fargs.constData(), nullptr, graph);
        if (ret < 0)
            return ret;
        // Walking the list backwards keeps its order for the picture: with filters A and B, B is
        // linked to the sink first and A to B after that, so a frame passes A, then B.
        ret = avfilter_link(filt, 0, lastFilter, 0);
        if (ret < 0)
            return ret;
        lastFilter = filt;
    }

    const unsigned nbFiltersBefore = graph->nb_filters;
    if (vfilters && *vfilters) {
        AVFilterInOut *outputs = avfilter_inout_alloc();
        AVFilterInOut *inputs = avfilter_inout_alloc();
        if (!outputs || !inputs) {
            avfilter_inout_free(&outputs);
            avfilter_inout_free(&inputs);
            return AVERROR(ENOMEM);
        }
        // The names look crossed because they are seen from the text: its "in" label is fed by the
        // source's open output, and its "out" label leads to the open input of lastFilter.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = filtSrc;
        outputs->pad_idx = 0;
        outputs->next = nullptr;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = lastFilter;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        // The parser updates both lists to whatever stays unconnected, so they are freed
        // afterwards on success and failure alike.
        ret = avfilter_graph_parse_ptr(graph, vfilters, &inputs, &outputs, nullptr);
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        if (ret < 0)
            return ret;
    } else {
        ret = avfilter_link(filtSrc, 0, lastFilter, 0);
        if (ret < 0)
            return ret;
    }
    // Filters made by the parse go behind the ones made before, so the graph configures in order.
    const unsigned nbAdded = graph->nb_filters - nbFiltersBefore;
    // With source and sink at 0 and 1 and one parsed filter at 2, indices 0 and 2 are exchanged:
    // the parsed filter comes first and the source last. Without filter text nbAdded is 0 and
    // nothing moves.
    for (unsigned i = 0; i < nbAdded; ++i)
        std::swap(graph->filters[i], graph->filters[i + nbFiltersBefore]);

    ret = avfilter_graph_config(graph, nullptr);
    if (ret < 0)
        return ret;
    inVideoFilter = filtSrc;
    outVideoFilter = filtOut;
    return 0;
}

// Decodes pictures, runs them through the filter graph and queues the results until the decoder,
// the graph or the ring reports an error. The thread owns both the graph and its single working
// frame, which serves as decoder output, filter input and filter output in turn.
int PlayerState::videoThread(void *arg)
{
    PlayerState *is = static_cast<PlayerState *>(arg);
    AVFrame *frame = av_frame_alloc();
    AVFilterGraph *graph = avfilter_graph_alloc();
    if (!frame || !graph) {
        av_frame_free(&frame);
        avfilter_graph_free(&graph);
        return AVERROR(ENOMEM);
    }
    AVRational frameRate = av_guess_frame_rate(is->ic.load(), is->videoSt, nullptr);
    // These start values match no real frame, so the first picture always builds a graph.
    int lastW = 0, lastH = 0, lastFormat = -2, lastSerial = -1, lastVfilterIdx = 0;
    AVRational tb = is->videoSt->time_base;
    int ret = 0;
    bool firstAfterReconfig = false;

    for (;;) {
        ret = is->videoDecoder.decodeFrame(frame, nullptr);
        if (ret < 0)
            break;
        if (!ret)
            continue;
        // Said when the picture is shown: the ring holds pictures decoded ahead of the one on screen.
        const QSharedPointer<VideoFrameInfo> info = is->emitter ? is->emitter->frameInfoOf(is, frame) : nullptr;
        double dpts = (frame->pts == AV_NOPTS_VALUE) ? NAN : av_q2d(tb) * frame->pts;
        frame->sample_aspect_ratio = av_guess_sample_aspect_ratio(is->ic.load(), is->videoSt, frame);

        // Checked before filtering so that no filter time is spent on a picture that will not be
        // shown. The frame is reused, so its reference is released before the next decode.
        if (is->earlyDropDue(frame, dpts)) {
            ++is->earlyDrops;
            av_frame_unref(frame);
            continue;
        }

        QByteArray filterText;
        bool changed = false;
        {
            // Only the copy is made under the lock; building the graph takes longer and runs
            // without it.
            QMutexLocker locker(&is->filterLock);
            changed = is->filterChanged;
            if (is->hasSpeedFilter)
                filterText = is->speedFilter;
        }
        // A configured graph is fixed to its input size and format, so a change of either needs a
        // new one. A new serial also rebuilds it, which keeps frames buffered before a seek from
        // coming out after it.
        if (lastW != frame->width || lastH != frame->height || lastFormat != frame->format ||
            lastSerial != is->videoDecoder.pktSerial || lastVfilterIdx != is->vfilterIdx || changed) {
            const char *lastName = av_get_pix_fmt_name(AVPixelFormat(lastFormat));
            const char *newName = av_get_pix_fmt_name(AVPixelFormat(frame->format));
            qDebug("Video frame changed from size:%dx%d format:%s serial:%d to size:%dx%d format:%s serial:%d", lastW,
                   lastH, lastName ? lastName : "none", lastSerial, frame->width, frame->height,
                   newName ? newName : "none", is->videoDecoder.pktSerial);
            avfilter_graph_free(&graph);
            graph = avfilter_graph_alloc();
            if (!graph) {
                ret = AVERROR(ENOMEM);
                break;
            }
            ret = is->configureVideoFilters(graph, filterText.isEmpty() ? nullptr : filterText.constData(), frame);
            if (ret < 0) {
                qDebug("SDL发送退出事件");
                break;
            }
            lastW = frame->width;
            lastH = frame->height;
            lastFormat = frame->format;
            lastSerial = is->videoDecoder.pktSerial;
            lastVfilterIdx = is->vfilterIdx;
            // Filters can change the frame rate, so the value guessed from the stream is replaced
            // by what the sink reports once the graph is configured.
            frameRate = av_buffersink_get_frame_rate(is->outVideoFilter);
            {
                QMutexLocker locker(&is->filterLock);
                is->filterChanged = false;
            }
            // renderThread skips its refresh while paused unless this is set, so a filter change
            // becomes visible in pause as well.
            is->forceRefresh = 1;
            firstAfterReconfig = true;
        }

        // The source takes over the frame's reference and leaves the frame empty, which is why the
        // same frame can receive the output below.
        ret = av_buffersrc_add_frame(is->inVideoFilter, frame);
        if (ret < 0)
            break;

        bool stop = false;
        // One input picture can give none, one or several outputs. Running out of output is the
        // normal end of this loop, so ret goes back to 0 for the outer one.
        while (ret >= 0) {
            is->lastFilterReturnTime = PlaybackClock::now();
            ret = av_buffersink_get_frame_flags(is->outVideoFilter, frame, 0);
            if (ret < 0) {
                // Records which serial has been fully decoded; readThread and videoRefresh compare
                // it with the queue's serial to recognise the end of playback.
                if (ret == AVERROR_EOF)
                    is->videoDecoder.finished = is->videoDecoder.pktSerial;
                ret = 0;
                break;
            }
            is->lastFilterDelay = PlaybackClock::now() - is->lastFilterReturnTime;
            // earlyDropDue subtracts this delay, so one very large value, or the first one from a
            // new graph, would make it drop pictures needlessly.
            if (std::fabs(is->lastFilterDelay) > 1.0 || firstAfterReconfig)
                is->lastFilterDelay = 0.0;
            firstAfterReconfig = false;
            tb = av_buffersink_get_time_base(is->outVideoFilter);
            // The duration is the inverse of the rate: 25/1 gives 1/25, or 0.04 s. An unknown rate
            // gives 0.
            const double duration =
                (frameRate.num && frameRate.den) ? av_q2d(AVRational{frameRate.den, frameRate.num}) : 0;
            const double pts = (frame->pts == AV_NOPTS_VALUE) ? NAN : frame->pts * av_q2d(tb);
            ret = is->queuePicture(frame, pts, duration, frame->pkt_pos, is->videoDecoder.pktSerial, info);
            // Does nothing after a successful move; when no slot was available it releases the
            // picture.
            av_frame_unref(frame);
            if (ret < 0) {
                stop = true;
                break;
            }
            // A seek has changed the queue's serial, so further output of this graph is outdated
            // and the thread goes back to decoding.
            if (is->videoq.serial.load() != is->videoDecoder.pktSerial)
                break;
        }
        if (stop)
            break;
        // The next decoded picture is measured against the stream's own time base again.
        tb = is->videoSt->time_base;
    }
    avfilter_graph_free(&graph);
    av_frame_free(&frame);
    return 0;
}

// Decodes straight into the next free slot of subpq. The slot is only pushed for a bitmap
// subtitle; otherwise the next round gets the same one again.
int PlayerState::subtitleThread(void *arg)
{
    PlayerState *is = static_cast<PlayerState *>(arg);
    for (;;) {
        QueuedPicture *sp = is->subpq.peekWritable();
        if (!sp)
            return 0;
        const int got = is->subtitleDecoder.decodeFrame(nullptr, &sp->sub);
        if (got < 0)
            break;
        // Format 0 is a bitmap subtitle, the only kind drawPicture can convert. The timestamp is
        // in microseconds, so 2500000 becomes 2.5 s, and a missing one becomes 0.
        if (got && sp->sub.format == 0) {
            sp->pts = (sp->sub.pts != AV_NOPTS_VALUE) ? sp->sub.pts / double(AV_TIME_BASE) : 0.0;
            sp->serial = is->subtitleDecoder.pktSerial;
            sp->width = is->subtitleDecoder.avctx->width;
            sp->height = is->subtitleDecoder.avctx->height;
            sp->uploaded = false;
            is->subpq.push();
        } else if (got) {
            // A text subtitle never enters the ring, so its memory is released here before the
            // slot is decoded into again.
            avsubtitle_free(&sp->sub);
        }
    }
    return 0;
}
