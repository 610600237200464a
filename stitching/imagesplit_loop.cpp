// The worker loop and the images it emits.
#include "stitching/imagesplit.h"

#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include <cstring>

void ImageSplit::emitSplitImage(const quint16 *rows, int startRow, int count, bool back, bool fusion)
{
    if (count < 1) {
        qDebug("拼接高度小于0，直接返回!");
        return;
    }
    if (count > m_nDisplayHeight)
        count = m_nDisplayHeight;
    // Checked again after the cut: a page without a view height must never get an empty image.
    if (count < 1)
        return;
    const int columns = m_nWidth - 6;
    QSharedPointer<QImage> image(new QImage(columns, count, QImage::Format_RGB16));
    if (!rows) {
        image->fill(Qt::white);
    } else {
        for (int r = 0; r < count; ++r)
            std::memcpy(image->scanLine(r), rows + size_t(r) * m_nWidth, size_t(columns) * 2);
    }
    emit produceSplitImage(image, QVector3D(float(m_dInclination), float(m_dRoll), float(m_dAzimuth)), m_dDepth,
                           startRow, back, fusion);
}

void ImageSplit::postSplitTask()
{
    // Counted as running from the post on, so that parameters cannot change under a loop that is about
    // to start.
    m_bRunning.store(true);
    QTimer::singleShot(0, this, &ImageSplit::cameraImageSplitTask);
}

QThread *ImageSplit::moveToOwnThread(ImageSplit *engine)
{
    QThread *thread = new QThread;
    QObject::connect(engine, &QObject::destroyed, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    engine->moveToThread(thread);
    thread->start(QThread::InheritPriority);
    return thread;
}

bool ImageSplit::shutdown(ImageSplit *engine, QThread *thread, int timeoutMs)
{
    if (!engine)
        return true;
    // Stop the loop and let it write header A and close the file, then end the thread and free the
    // engine. A loop that does not end in time is left alone rather than freed under it.
    if (!engine->finishRun(timeoutMs))
        return false;
    if (thread) {
        thread->quit();
        if (!thread->wait(timeoutMs)) {
            qWarning("ImageSplit: 拼接线程未能按时结束");
            return false;
        }
    }
    delete engine;
    return true;
}

bool ImageSplit::finishRun(int timeoutMs)
{
    stopSplit();
    if (waitForLoopEnd(timeoutMs))
        return true;
    const int left = m_nFramesAtStop.exchange(0);
    qWarning("ImageSplit: 停止时排队的帧未能按时拼接完，放弃其中 %d 帧", left);
    if (waitForLoopEnd(timeoutMs))
        return true;
    qWarning("ImageSplit: 拼接线程未能按时退出");
    return false;
}

void ImageSplit::emitFileRows(qint64 firstRow, int count, int startRow, bool back)
{
    // Only the rows the page can show are read: the image is cut to the view's height anyway.
    const int shown = std::min(count, m_nDisplayHeight);
    if (shown < 1) {
        emitSplitImage(nullptr, startRow, count, back, false);
        return;
    }
    std::vector<quint16> rows;
    try {
        rows.assign(size_t(shown) * m_nWidth, 0);
    } catch (const std::bad_alloc &) {
        qWarning("内存分配失败\r\n\r\n");
        emitSplitImage(nullptr, startRow, count, back, false);
        return;
    }
    readRows(firstRow, shown, rows.data());
    emitSplitImage(rows.data(), startRow, shown, back, false);
}

void ImageSplit::cameraImageSplitTask()
{
    m_bRunning.store(true);
    m_bFrameSizeLogged.store(false);
    m_nLostFrames.store(0);
    m_nRingDrops.store(0);
    m_bMatchSurveyEnd = false;
    m_nGapCount.store(0);
    m_nGapRows.store(0);
    m_nPausedStretches.store(0);
    m_nPausedRows.store(0);
    m_dPausedMm = 0.0;
    m_bResumingAhead = false;
    m_bWriteFailed.store(false);
    m_recentDiffs.clear();
    m_dGapMm = 0.0;
    m_nUnmatchedStrips.store(0);
    m_nUnmatchedStretches.store(0);
    m_dUnmatchedMm = 0.0;
    m_bLastUnmatched = false;
    m_nTailRow = -1;
    m_nSkippedJumps.store(0);
    m_dLargestJumpMm = 0.0;
    {
        QMutexLocker lock(&m_ringMutex);
        m_nRingDropsSinceAdvance = 0;
    }
    {
        QMutexLocker lock(&m_summaryMutex);
        m_runSummary.clear();
        m_writtenFilePath.clear();
    }
    // 0 nothing stitched yet (previewing), 2 header A and the first strip written.
    int fileState = 0;
    struct EndGuard {
        ImageSplit *e;
        const int &fileState;
        ~EndGuard()
        {
            const QString summary = e->buildRunSummary();
            if (!summary.isEmpty())
                qWarning("%s", qUtf8Printable(summary));
            const QString written = fileState == 2 ? e->m_qsiFilePath : QString();
            {
                QMutexLocker lock(&e->m_summaryMutex);
                e->m_runSummary = summary;
                e->m_writtenFilePath = written;
            }
            e->m_bPolling.store(false);
            e->m_bRunning.store(false);
            emit e->splitLoopEnded(written, e->m_bWriteFailed.load(), summary);
        }
    } guard{this, fileState};

    if (!m_bParamsValid) {
        qWarning("拼接参数无效，拼接线程直接退出");
        return;
    }
    const int wf = m_nImageWidth, hf = m_nImageHeight;
    std::vector<quint16> frame;
    // The last frame passed over under the step pace since the frame stitched last (its pixels, counter and
    // angles): where the next frame's strip would not reach the last one, it showed wall that no strip would.
    std::vector<quint16> passed;
    try {
        frame.assign(size_t(frameBufferWords(wf, hf)), 0);
        passed.assign(frame.size(), 0);
    } catch (const std::bad_alloc &) {
        return;
    }
    bool havePassed = false;
    qint32 passedCounter = 0;
    double passedAngles[3] = {0, 0, 0};
    if (!initMap())
        return;
    const int H = m_nStripRows;
    setLogicalRows(H);
    m_bOnlyFirstStrip = false;
    m_nFirstRowCounter.store(kNoFirstRow);

    auto planes = [&](const uchar *&y, const uchar *&u, const uchar *&v) {
        y = m_workSlot.data() + kSlotHeadBytes;
        u = y + size_t(wf) * hf;
        v = u + size_t(wf / 2) * (hf / 2);
    };
    if (popFrame()) {
        const uchar *y, *u, *v;
        planes(y, u, v);
        convertYuvToRgb565(y, u, v, frame.data(), wf, hf);
    }
    spreadImage0(0, 0, 0, 0, frame.data());
    qDebug("线程启动成功 bIsStop ... %d", int(bIsStop.load()));
    m_bPolling.store(true);

    int prevCounter = 0;
    // Whether this run has unwrapped a frame of its own yet (a preview): prevCounter and the strip are that
    // frame's only from then on.
    bool previewed = false;
    int rewriteCount = 0;
    bool pullBack = false;
    int savedRows = 0;
    // A stop while stitching first takes the frames already queued: the last pictures of a recording
    // reach the survey.
    while (!bIsStop.load() || (m_bSplitEnabled.load() && m_nFramesAtStop.load() > 0 && queuedFrames() > 0)) {
        const bool stopping = bIsStop.load();
        if (popFrame()) {
            if (stopping)
                m_nFramesAtStop.fetch_sub(1);
            qint32 counter;
            double inclination, roll, azimuth;
            std::memcpy(&counter, m_workSlot.data(), 4);
            std::memcpy(&inclination, m_workSlot.data() + 8, 8);
            std::memcpy(&roll, m_workSlot.data() + 16, 8);
            std::memcpy(&azimuth, m_workSlot.data() + 24, 8);
            m_dDepth = counter * m_fPulseStep / 1000.0;
            const uchar *y, *u, *v;
            planes(y, u, v);
            convertNeededPixels(y, u, v, frame.data());

            if (!m_bSplitEnabled.load()) {
                if (havePassed && fileState == 2 && !pullBack && passedCounter > prevCounter) {
                    // Stitching paused: the last frame handed over while it was on is stitched first, unwrapped
                    // as the frame after the one stitched last (its brightness levelled against that one's).
                    advance(passedCounter, passedCounter - prevCounter, passedAngles[0], passedAngles[1],
                            passedAngles[2], passed.data(), false, savedRows);
                    prevCounter = passedCounter;
                }
                havePassed = false;
                m_dInclination = inclination, m_dRoll = roll, m_dAzimuth = azimuth;
                spreadImage1(counter, inclination, roll, azimuth, frame.data());
                emitSplitImage(m_pStrip.data(), m_fileHeader.rows - H, H, false, false);
                // A preview writes nothing: a file made here would take the name the real run is meant to
                // get, and would stay behind as a survey of one strip when no run follows.
                if (fileState == 0) {
                    prevCounter = counter;
                    previewed = true;
                } else {
                    // Stitching paused: the survey ends at its last stitched row whatever is previewed now
                    // (a click back, say). Switched on again, the next frame is measured from that row, so
                    // that a frame behind it is a pull-back, never rows appended with falling depths.
                    m_bMatchSurveyEnd = true;
                    m_nPausedCounter = counter;
                }
            } else {
                if (fileState == 0) {
                    if (!previewed) {
                        // Stitching switched on before any picture was previewed: this frame is the survey's
                        // first strip, at its own depth. Measured from a counter of 0 it would be a jump from
                        // the header's start, filled with black rows.
                        m_dInclination = inclination, m_dRoll = roll, m_dAzimuth = azimuth;
                        spreadImage1(counter, inclination, roll, azimuth, frame.data());
                        emitSplitImage(m_pStrip.data(), m_fileHeader.rows - H, H, false, false);
                        prevCounter = counter;
                        previewed = true;
                    }
                    openQsiFile(m_splitHeader, m_pStrip.data());
                    setLogicalRows(H);
                    writeFirstStrip();
                    fileState = 2;
                }
                const qint64 diff = qint64(counter) - prevCounter;
                const double travelMm = double(diff) * m_fPulseStep;
                // Switched on again behind the survey's end (a click back while paused), the fall is the
                // crew's own, however far: a pull-back, never a damaged record.
                const bool backAfterPause = m_bMatchSurveyEnd && diff < 0;
                // Switched on again ahead of it (the recording played on without stitching), the frame came
                // after the ones previewed: measured from the last of them, the rise is the crew's too.
                const bool aheadAfterPause =
                    m_bMatchSurveyEnd && diff > 0 &&
                    std::fabs((double(counter) - m_nPausedCounter) * m_fPulseStep) <= kMaxFrameTravelMm;
                if (std::fabs(travelMm) > kMaxFrameTravelMm && !backAfterPause && !aheadAfterPause) {
                    // The next frame is measured from the last one stitched, as if this one never came.
                    noteImpossibleJump(travelMm);
                } else if (diff >= m_stepPace) {
                    // A strip that would not reach the last one stitched leaves wall between them; the last frame
                    // passed over before it (before a recorder's pause, say) showed some of that wall, and is
                    // stitched first: only wall no picture showed is left black.
                    const int ye = int(diff * m_fPulseStep * m_meanpixel);
                    if (havePassed && !pullBack && ye > H && passedCounter > prevCounter) {
                        advance(passedCounter, passedCounter - prevCounter, passedAngles[0], passedAngles[1],
                                passedAngles[2], passed.data(), false, savedRows);
                        prevCounter = passedCounter;
                    }
                    havePassed = false;
                    m_bResumingAhead = aheadAfterPause;
                    advance(counter, int(qint64(counter) - prevCounter), inclination, roll, azimuth, frame.data(),
                            pullBack, savedRows);
                    m_bResumingAhead = false;
                    pullBack = false;
                    prevCounter = counter;
                } else if (diff <= 1 - m_stepPace) {
                    havePassed = false;
                    pullBackTo(counter, int(diff), inclination, roll, azimuth, frame.data(), pullBack, savedRows);
                    pullBack = true;
                    prevCounter = counter;
                    // The way back reloads the rows it returns to.
                    m_bMatchSurveyEnd = false;
                } else if (!pullBack) {
                    // Passed over: kept (its pixels by exchanging buffers) until a frame is stitched.
                    frame.swap(passed);
                    havePassed = true;
                    passedCounter = counter;
                    passedAngles[0] = inclination, passedAngles[1] = roll, passedAngles[2] = azimuth;
                }
            }
            const int slow = m_nExtraFrameDelayMs.load();
            if (slow > 0)
                QThread::msleep(ulong(slow));
            // Header rewrite on whole 100 mm units of travel, at most one per frame taken.
            const int units = int(counter * m_fPulseStep / 100.0);
            if (rewriteCount < units) {
                if (m_qsiFile.isOpen())
                    writeFileHeader();
                ++rewriteCount;
                qDebug("重写文件头 ... %d", rewriteCount);
            }
        }
        QThread::msleep(5);
    }
    if (m_qsiFile.isOpen()) {
        // A survey left at the end of a pull-back ends on rows of one count: they get their own places too.
        spreadSurveyEnd();
        writeFileHeader();
    }
    closeQsiFile();
    qDebug("拼接线程退出成功!");
}

void ImageSplit::advance(int counter, int diff, double inclination, double roll, double azimuth, const quint16 *frame,
                         bool pullBack, int savedRows)
{
    m_dInclination = inclination, m_dRoll = roll, m_dAzimuth = azimuth;
    const int ye = int(diff * m_fPulseStep * m_meanpixel);
    spreadImage1(counter, inclination, roll, azimuth, frame);
    if (!pullBack) {
        if (m_bMatchSurveyEnd)
            reloadPrevFromSurveyEnd();
        const int t = matchSplitImage(ye);
        noteMatch(lastMatchFailed(), diff * m_fPulseStep);
        noteAdvance(diff, t);
        writeSplitRows(t);
        return;
    }
    // Return path: find where the probe is again, then match against the rows found there.
    const int H = m_nStripRows;
    int flag = 0;
    const int u = findRowByDepth(counter, flag, savedRows);
    qDebug("error_flag ... %d", flag);
    int t;
    if (flag == 0) {
        t = matchSplitImage(H / 2);
        if (t < 0)
            qDebug("count = %d, ye = %d", counter, t);
    } else if (flag == 2 || flag == 4) {
        t = matchSplitImage(u);
        if (t < 0)
            qDebug("count = %d, ypos = %d, ye = %d", counter, u, t);
    } else {
        t = matchSplitImage(ye);
        if (t < 0 && ye > 0)
            qDebug("count = %d, ye_backup = %d, ye = %d", counter, ye, t);
    }
    const qint64 rows = m_fileHeader.rows;
    if (u > 0) {
        emitFileRows(rows - u, u, int(rows - u), false);
    } else if (u < 0) {
        const qint64 v = rows - m_nDisplayHeight;
        const qint64 s = rows - u - m_nDisplayHeight;
        if (v >= 0)
            emitFileRows(v, -u, int(v), false);
        else if (s >= 0)
            emitFileRows(0, int(s), 0, false);
        else
            emitSplitImage(nullptr, 0, int((-u - s) / 2), false, false);
    }
    // The matcher may give 0 or less here; the writer refuses such a count.
    noteMatch(lastMatchFailed(), diff * m_fPulseStep);
    noteAdvance(diff, t);
    writeSplitRows(t);
}

void ImageSplit::pullBackTo(int counter, int diff, double inclination, double roll, double azimuth,
                            const quint16 *frame, bool pullBack, int &savedRows)
{
    const int H = m_nStripRows;
    qDebug("进入回拉模式");
    // The rows the end moves back over, and those it keeps, carry the counts strips wrote: the way back reads
    // them so, and the survey's end is spread again once the run ends.
    settleLastStrip(std::numeric_limits<qint64>::max());
    if (!pullBack)
        savedRows = m_fileHeader.rows;
    m_dInclination = inclination, m_dRoll = roll, m_dAzimuth = azimuth;
    int w = int(-diff * m_fPulseStep * m_meanpixel);
    if (w % 2 != 0)
        w += 1;
    const qint64 rows = m_fileHeader.rows;
    if (rows - w < H) {
        // Back inside the first strip: the file starts over from this frame's strip.
        setLogicalRows(H);
        spreadImage1(counter, inclination, roll, azimuth, frame);
        emitSplitImage(m_pStrip.data(), 0, H, true, false);
        m_bOnlyFirstStrip = true;
        m_nFirstStripCounter = stripRowCounter(counter, H - 1);
        m_fileHeader.total_pulses = m_nFirstStripCounter;
        writeOwnCountedStrip(0, m_pStrip.data());
        return;
    }
    const qint64 pos = rows - w - m_nDisplayHeight;
    if (pos >= 0) {
        qDebug("回拉高于一屏 pixel_height, pos, wid, ye ... %d, %d, %d, %d", int(rows), int(pos), m_nWidth, w);
        emitFileRows(pos, w, int(pos), true);
    } else if (rows - m_nDisplayHeight >= 0) {
        const int k = int(rows - m_nDisplayHeight);
        qDebug("存在需要两次处理的情况 pixel_height, pos, wid, ye ... %d, %d, %d, %d", int(rows), k, m_nWidth, w);
        emitFileRows(0, k, 0, true);
        qDebug("第二次的高度 ye - pos ... %d", w - k);
        emitSplitImage(nullptr, int(rows - w), w - k, true, false);
    } else {
        qDebug("回拉小于一屏 pixel_height, ye ... %d, %d", int(rows), w);
        emitSplitImage(nullptr, int(rows - w), w, true, false);
    }
    setLogicalRows(rows - w);
}

void ImageSplit::reloadPrevFromSurveyEnd()
{
    m_bMatchSurveyEnd = false;
    const int H = m_nStripRows;
    if (m_fileHeader.rows < H || m_pRowBuffer.size() < size_t(H) * m_nWidth)
        return;
    readRows(m_fileHeader.rows - H, H, m_pRowBuffer.data());
    grayFromRows(m_pRowBuffer.data(), H, m_prevGray.data());
    buildIntegralImage(m_prevGray, m_prevIntegral);
}

void ImageSplit::noteAdvance(int diff, int t)
{
    int drops;
    {
        QMutexLocker lock(&m_ringMutex);
        drops = m_nRingDropsSinceAdvance;
        m_nRingDropsSinceAdvance = 0;
    }
    if (m_bResumingAhead) {
        // The frames between were played while stitching was paused: none was lost, and their pace is not
        // the run's. The writer counts the wall not stitched.
        return;
    }
    if (t <= m_nStripRows) {
        // A frame that overlaps the rows before it: its advance is the pace of the run.
        m_recentDiffs.push_back(diff);
        if (m_recentDiffs.size() > 9)
            m_recentDiffs.erase(m_recentDiffs.begin());
        return;
    }
    // The wall jumped past the strip: the frames between were not seen. Their number is told by the
    // counter's advance against the pace of the frames before; those the ring dropped are counted already.
    int lost = 1;
    if (!m_recentDiffs.empty()) {
        // The mean, not the median: counters are whole pulses, and a pace of 8.4 pulses a frame read as 8
        // would count a frame too many in every 20.
        double sum = 0;
        for (int d : m_recentDiffs)
            sum += d;
        const double pace = sum / double(m_recentDiffs.size());
        if (pace > 0)
            lost = std::max(1, int(std::lround(double(diff) / pace)) - 1);
    }
    m_nLostFrames += std::max(0, lost - drops);
    // The wall not seen is counted by the writer, from the counts its black rows carry.
    qWarning("拼接跳跃 ... 计数差 %d, 约丢失 %d 帧", diff, lost);
}

void ImageSplit::noteMatch(bool failed, double mm)
{
    if (!failed) {
        m_bLastUnmatched = false;
        return;
    }
    // Strips placed one after another by the depth file alone are one stretch: where the wall they show
    // was never checked against its neighbour's.
    ++m_nUnmatchedStrips;
    if (!m_bLastUnmatched)
        ++m_nUnmatchedStretches;
    m_bLastUnmatched = true;
    m_dUnmatchedMm += std::max(0.0, mm);
}

void ImageSplit::noteImpossibleJump(double mm)
{
    ++m_nSkippedJumps;
    m_dLargestJumpMm = std::max(m_dLargestJumpMm, std::fabs(mm));
    qWarning("拼接跳变 ... %.0f 毫米, 超过探头两帧之间能走的 %.0f 毫米, 跳过该帧", mm, kMaxFrameTravelMm);
}

QString ImageSplit::buildRunSummary() const
{
    const int lost = m_nLostFrames.load();
    const int gaps = m_nGapCount.load();
    const int jumps = m_nSkippedJumps.load();
    QStringList said;
    if (m_bFeederCountsFrames.load()) {
        // The feeder says which pictures its recording lacks; a jump's frames are not guessed here.
        const int drops = m_nRingDrops.load();
        if (drops > 0 && gaps <= 0)
            said << tr("本次拼接丢失 %1 帧，其井壁已由相邻帧补全。").arg(drops);
        else if (drops > 0)
            said << tr("拼接时丢弃了 %1 帧。").arg(drops);
        if (gaps > 0)
            said << tr("%1 处共约 %2 毫米井壁未拍到，图像中以黑色行填充。").arg(gaps).arg(m_dGapMm, 0, 'f', 0);
    } else if (lost > 0 && gaps <= 0)
        said << tr("本次拼接丢失 %1 帧，其井壁已由相邻帧补全。").arg(lost);
    else if (gaps > 0)
        said << tr("本次拼接丢失 %1 帧：%2 处共约 %3 毫米井壁未拍到，图像中以黑色行填充。")
                    .arg(lost)
                    .arg(gaps)
                    .arg(m_dGapMm, 0, 'f', 0);
    const int paused = m_nPausedStretches.load();
    if (paused > 0)
        said << tr("拼接暂停期间录像继续播放：%1 段共约 %2 毫米井壁未拼接，图像中以黑色行填充。")
                    .arg(paused)
                    .arg(m_dPausedMm, 0, 'f', 0);
    const int unmatched = m_nUnmatchedStrips.load();
    if (unmatched > 0)
        said << tr("有 %1 条图像带未找到与前一条的重叠，仅按深度文件放置：%2 段共约 %3 毫米井壁未经图像核对，"
                   "其间可能有缺漏或重复，请检查拼接设置中的圆环中心和半径。")
                    .arg(unmatched)
                    .arg(m_nUnmatchedStretches.load())
                    .arg(m_dUnmatchedMm, 0, 'f', 0);
    if (jumps > 0)
        said << tr("有 %1 帧的深度比前一帧跳变超过 %2 米（最大约 %3 米），探头在两帧之间走不了这么远，深度记录有误："
                   "这些帧已跳过，未填充。")
                    .arg(jumps)
                    .arg(kMaxFrameTravelMm / 1000.0, 0, 'f', 0)
                    .arg(m_dLargestJumpMm / 1000.0, 0, 'f', 0);
    return said.join(QLatin1Char('\n'));
}

QString ImageSplit::runSummary() const
{
    QMutexLocker lock(&m_summaryMutex);
    return m_runSummary;
}

QString ImageSplit::writtenFilePath() const
{
    QMutexLocker lock(&m_summaryMutex);
    return m_writtenFilePath;
}
