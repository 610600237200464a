// Input side of the player: opening the file, choosing streams and keeping the packet queues filled.
#include "video/playerstate.h"

#include "video/playerhelpers.h"
#include "video/videoplayer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

#include <QDebug>
#include <SDL.h>

namespace
{

// FFmpeg polls this during blocking input; a nonzero answer makes the call give up, so
// abortRequest also ends an open or read that is stuck on the network.
int decodeInterruptCallback(void *ctx)
{
    return static_cast<PlayerState *>(ctx)->abortRequest.load();
}

// True when reading more for this stream can wait. The test for a missing stream comes first, as
// st is null then. Beyond the packet count, more than one second must be queued: 99000 ticks at
// 1/90000 are 1.1 s and suffice. If no durations are known, the count decides alone.
bool streamHasEnoughPackets(AVStream *st, int streamId, PacketFifo &queue)
{
    return streamId < 0 || queue.isAborted() || (st->disposition & AV_DISPOSITION_ATTACHED_PIC) ||
           (queue.nbPackets() > PlayerState::kMinFrames &&
            (!queue.totalDuration() || av_q2d(st->time_base) * queue.totalDuration() > 1.0));
}

bool isRealtime(AVFormatContext *s)
{
    if (!strcmp(s->iformat->name, "rtp") || !strcmp(s->iformat->name, "rtsp") || !strcmp(s->iformat->name, "sdp"))
        return true;
    return s->pb && s->url && (!strncmp(s->url, "rtp:", 4) || !strncmp(s->url, "udp:", 4));
}

} // namespace

// Opens the input, starts the decoders and then keeps the queues filled until abortRequest is set
// or input fails. The thread's return value is 0 in every case; a failed open is reported through
// openFailed.
int PlayerState::readThread(void *arg)
{
    PlayerState *is = static_cast<PlayerState *>(arg);
    AVFormatContext *fmt = nullptr;
    AVPacket *pkt = nullptr;
    AVDictionary *formatOpts = nullptr;
    bool scanAllPmtsSet = false;
    int ret = 0;
    int streamIndex[AVMEDIA_TYPE_NB];

    SDL_mutex *waitMutex = SDL_CreateMutex();
    if (!waitMutex) {
        qDebug("SDL_CreateMutex(): %s", SDL_GetError());
        is->openFailed = 1;
        return 0;
    }
    qDebug("进入读线程!");
    for (int &i : streamIndex)
        i = -1;
    is->lastVideoStream = is->videoStream = -1;
    is->lastSubtitleStream = is->subtitleStream = -1;
    is->eof = 0;

    pkt = av_packet_alloc();
    fmt = avformat_alloc_context();
    if (!pkt || !fmt) {
        is->openFailed = 1;
        goto fail;
    }
    // Set before the open, so that opening can be interrupted too.
    fmt->interrupt_callback.callback = decodeInterruptCallback;
    fmt->interrupt_callback.opaque = is;
    if (!av_dict_get(formatOpts, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE)) {
        av_dict_set(&formatOpts, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
        scanAllPmtsSet = true;
    }
    ret = PlayerHelpers::openInput(&fmt, is->filename, &formatOpts);
    if (ret < 0) {
        // The failed open freed the context.
        fmt = nullptr;
        is->openFailed = 1;
        goto fail;
    }
    // Demuxers that do not know this option leave it in the dictionary. It is taken out again
    // because the next check treats a leftover option as a failed open.
    if (scanAllPmtsSet)
        av_dict_set(&formatOpts, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE);
    if (av_dict_get(formatOpts, "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        is->openFailed = 1;
        goto fail;
    }
    // From here on the state holds the context, and the cleanup at the end no longer closes it.
    is->ic = fmt;
    av_format_inject_global_side_data(fmt);
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        // The context stays for close to release, but nothing counts as open.
        is->openFailed = 1;
        fmt = nullptr;
        goto fail;
    }
    // Probing may have run into the end of a short file; the mark is cleared so that reading does
    // not start out at the end.
    if (fmt->pb)
        fmt->pb->eof_reached = 0;
    // Formats whose timestamps may jump get a tighter limit: vpDuration distrusts a step above 10
    // s there, and above an hour elsewhere.
    is->maxFrameDuration = (fmt->iformat->flags & AVFMT_TS_DISCONT) ? 10.0 : 3600.0;
    is->realtime = isRealtime(fmt);

    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        fmt->streams[i]->discard = AVDISCARD_ALL;
    streamIndex[AVMEDIA_TYPE_VIDEO] = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex[AVMEDIA_TYPE_VIDEO] >= 0) {
        AVStream *st = fmt->streams[streamIndex[AVMEDIA_TYPE_VIDEO]];
        qDebug("视频编码器名称：%d", int(st->codecpar->codec_id));
        qDebug("视频宽：%d", st->codecpar->width);
        qDebug("视频高：%d", st->codecpar->height);
        qDebug("视频帧率：%f", av_q2d(st->avg_frame_rate));
    }
    streamIndex[AVMEDIA_TYPE_SUBTITLE] =
        av_find_best_stream(fmt, AVMEDIA_TYPE_SUBTITLE, -1, streamIndex[AVMEDIA_TYPE_VIDEO], nullptr, 0);

    // renderThread idles while this is -1. It becomes 0 when there is a picture to draw and 2 when
    // there is none.
    is->showMode = -1;
    if (streamIndex[AVMEDIA_TYPE_VIDEO] >= 0) {
        ret = is->streamComponentOpen(streamIndex[AVMEDIA_TYPE_VIDEO]);
        is->showMode = ret >= 0 && is->videoStream >= 0 ? 0 : 2;
    } else {
        is->showMode = 2;
    }
    if (streamIndex[AVMEDIA_TYPE_SUBTITLE] >= 0)
        is->streamComponentOpen(streamIndex[AVMEDIA_TYPE_SUBTITLE]);

    if (is->videoStream < 0) {
        qDebug("Failed to open file '%s' or configure filtergraph", is->filename.constData());
        is->openFailed = 1;
        fmt = nullptr;
        goto fail;
    }
    // A negative value means undecided. A live source is then read without a limit, since it does
    // not wait for a full queue.
    if (is->infiniteBuffer < 0 && is->realtime)
        is->infiniteBuffer = 1;
    if (is->emitter)
        is->emitter->updateVideoInfo(is);

    for (;;) {
        if (is->abortRequest.load())
            break;
        if (is->paused.load() != is->lastPaused) {
            is->lastPaused = is->paused.load();
            if (is->lastPaused)
                is->readPauseResult = av_read_pause(fmt);
            else
                av_read_play(fmt);
        }
        if (is->paused.load() &&
            (!strcmp(fmt->iformat->name, "rtsp") || (fmt->pb && !strncmp(is->filename.constData(), "mmsh:", 5)))) {
            SDL_Delay(10);
            continue;
        }
        if (is->seekRequest.load()) {
            const qint64 seekTarget = is->seekPosition;
            // Keeps a relative seek on the right side of its start. A target of 30000000 with a
            // step of 10000000 gives a minimum of 20000002, so a forward seek cannot land at or
            // before 20000000. Backward seeks get the mirrored maximum.
            const qint64 seekMin = is->seekRelative > 0 ? seekTarget - is->seekRelative + 2 : INT64_MIN;
            const qint64 seekMax = is->seekRelative < 0 ? seekTarget - is->seekRelative - 2 : INT64_MAX;
            ret = avformat_seek_file(fmt, -1, seekMin, seekTarget, seekMax, is->seekFlags);
            if (ret < 0) {
                qDebug("%s: error while seeking", fmt->url);
            } else {
                if (is->videoStream >= 0) {
                    // The old packets go first, then the flush packet, so that it stands ahead of
                    // everything read from the new position.
                    is->videoq.flush();
                    is->videoq.put(PacketFifo::flushPacket());
                }
                if (is->subtitleStream >= 0) {
                    is->subtitleq.flush();
                    is->subtitleq.put(PacketFifo::flushPacket());
                }
                // A byte position says nothing about time, so the clock becomes unknown instead of
                // taking a wrong value.
                if (is->seekFlags & AVSEEK_FLAG_BYTE)
                    is->externalClock.set(NAN, 0);
                else
                    is->externalClock.set(seekTarget / double(AV_TIME_BASE), 0);
            }
            // Cleared after a failed seek too, or the loop would retry it forever. The attached
            // picture is requested again because the flush removed it.
            is->seekRequest = 0;
            is->queueAttachmentsRequest = 1;
            is->eof = 0;
            is->playedToEnd = 0;
            // While paused, a single step brings the picture at the new position to the screen.
            if (is->paused.load())
                is->stepToNextFrame();
        }
        if (is->queueAttachmentsRequest.load()) {
            if (is->videoSt && (is->videoSt->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                if ((ret = av_packet_ref(pkt, &is->videoSt->attached_pic)) < 0)
                    goto fail;
                is->videoq.put(pkt);
                // No further packets follow a cover picture; the null packet drains the decoder so
                // that the one picture comes out.
                is->videoq.putNull(is->videoStream);
            }
            is->queueAttachmentsRequest = 0;
        }
        // Waits while the queues hold too many bytes or each open stream has enough. The 10 ms
        // limit on the wait lets an abort, seek or pause be noticed even without a signal.
        if (is->infiniteBuffer < 1 &&
            (is->videoq.size() + is->subtitleq.size() > kMaxQueueBytes ||
             (streamHasEnoughPackets(is->videoSt, is->videoStream, is->videoq) &&
              (is->subtitleStream < 0 || streamHasEnoughPackets(is->subtitleSt, is->subtitleStream, is->subtitleq))))) {
            SDL_LockMutex(waitMutex);
            SDL_CondWaitTimeout(is->continueReadThread, waitMutex, 10);
            SDL_UnlockMutex(waitMutex);
            continue;
        }
        if (!is->paused.load() && is->videoDecoder.finished == is->videoq.serial.load() && is->pictq.remaining() == 0) {
            // 0 repeats forever and 1 stops. Starting from 3, the first end leaves 2 and rewinds,
            // the second leaves 1 and rewinds, and the third stops, which makes three passes.
            if (is->loop != 1 && (!is->loop || --is->loop)) {
                is->seekPosition = 0;
                is->seekRelative = 0;
                is->seekFlags &= ~AVSEEK_FLAG_BYTE;
                is->seekRequest = 1;
            }
        }
        ret = av_read_frame(fmt, pkt);
        if (ret < 0) {
            // The null packets make the decoders give out the pictures they still hold. eof
            // ensures they are sent once, although the loop keeps running so that a later seek
            // still works.
            if ((ret == AVERROR_EOF || avio_feof(fmt->pb)) && !is->eof.load()) {
                if (is->videoStream >= 0)
                    is->videoq.putNull(is->videoStream);
                if (is->subtitleStream >= 0)
                    is->subtitleq.putNull(is->subtitleStream);
                is->eof = 1;
            }
            if (fmt->pb && fmt->pb->error)
                break;
            SDL_LockMutex(waitMutex);
            SDL_CondWaitTimeout(is->continueReadThread, waitMutex, 10);
            SDL_UnlockMutex(waitMutex);
            continue;
        }
        is->eof = 0;
        // The cover picture is queued on request further up; taking it here as well would show it
        // twice.
        if (pkt->stream_index == is->videoStream && !(is->videoSt->disposition & AV_DISPOSITION_ATTACHED_PIC))
            is->videoq.put(pkt);
        else if (pkt->stream_index == is->subtitleStream)
            is->subtitleq.put(pkt);
        else
            av_packet_unref(pkt);
    }
    fmt = nullptr;

fail:
    // A context that never reached the state is ours to close.
    if (fmt && !is->ic.load())
        avformat_close_input(&fmt);
    av_packet_free(&pkt);
    av_dict_free(&formatOpts);
    SDL_DestroyMutex(waitMutex);
    return 0;
}
