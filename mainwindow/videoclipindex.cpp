#include "mainwindow/videoclipindex.h"

#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "datafiles/siblingfile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

VideoClipIndex::VideoClipIndex() : m_record(QSharedPointer<FileHeader>::create()) {}

QString VideoClipIndex::recordingPath(const QString &dataFilePath, const char *suffix)
{
    // In any letter case of its name: the field software writes "-1.MP4" and "-1.QSV".
    return SiblingFile::beside(dataFilePath, QLatin1String("-1") + QLatin1String(suffix));
}

QString VideoClipIndex::videoPathFor(const QString &dataFilePath)
{
    return recordingPath(dataFilePath, ".mp4");
}

QString VideoClipIndex::depthPathFor(const QString &dataFilePath)
{
    return recordingPath(dataFilePath, ".qsv");
}

bool VideoClipIndex::load(const QString &dataFilePath)
{
    m_strDataFilePath = dataFilePath;
    m_blAvailable = false;
    m_strVideoFilePath = videoPathFor(dataFilePath);
    if (!QFileInfo::exists(m_strVideoFilePath)) {
        qDebug("mp4文件不存在!");
        return false;
    }
    m_strDepthFilePath = depthPathFor(dataFilePath);
    if (!QFileInfo::exists(m_strDepthFilePath)) {
        qDebug("qsv文件不存在!");
        return false;
    }

    m_records.clear();
    m_depths.clear();
    m_placeDepths.clear();
    m_timeline = ClipTimeline::read(m_strVideoFilePath);
    {
        // An unreadable depth file leaves the index empty; the lookup then finds nothing.
        FileOperation file;
        file.openFile(m_strDepthFilePath, FileOperation::ModeRead, FileOperation::KindDepth, m_record.data());
        file.readDepthRecords(m_records);
        file.closeFile();
    }
    const int start = MiscUtils::getQsiFileBeginDepth(m_record.data());
    const double pulseStep = MiscUtils::getQsiFilePulseStep(m_record.data());
    m_depths.reserve(m_records.size());
    for (const QSharedPointer<DepthFrameInfo> &r : qAsConst(m_records))
        m_depths.append(start + qRound(r->nEncoder * pulseStep / 10.0));
    // Each place of the recording takes the record of its own frame index, as the stitching pairs them; records of
    // places the recording has not (before its first picture, past its last) have no picture to show.
    m_index = DepthRecordIndex(m_records);
    m_index.settleNumbering(m_timeline.pictureRuns(), m_timeline.firstPictureAt());
    const qint64 places = m_timeline.placeCount();
    for (int k = 0; k < m_records.size(); ++k) {
        const qint64 index = m_records.at(k)->nIndex;
        const qint64 place = m_index.placeOfIndex(index);
        if (place >= 0 && place < places && m_index.recordOfIndex(index) == k)
            m_placeDepths.append(PlaceDepth{place, m_depths.at(k)});
    }
    if (!m_index.indicesArePositions())
        std::sort(m_placeDepths.begin(), m_placeDepths.end(),
                  [](const PlaceDepth &a, const PlaceDepth &b) { return a.place < b.place; });
    qDebug("qsv文件和MP4文件都存在!");
    m_blAvailable = true;
    return true;
}

bool VideoClipIndex::findVideoTimeByDepth(double depthMetres, double *startTime, double *stopTime,
                                          QString *refusal) const
{
    auto result = [&](double start, double stop) {
        if (startTime)
            *startTime = start;
        if (stopTime)
            *stopTime = stop;
        return start != kNoClip;
    };
    auto refuse = [&](const QString &text) {
        qWarning("%s", qPrintable(text));
        if (refusal)
            *refusal = text;
        return result(kNoClip, kNoClip);
    };
    if (refusal)
        refusal->clear();
    if (m_depths.isEmpty()) {
        qDebug("qsv 数据为空，时间区间无效!");
        // The menu is offered whenever both files lie there: a depth file the reader refused (cut inside a
        // record, an unknown layout) is said, or the user's pick would meet nothing at all.
        // A named pipe or a folder in the depth file's place (never opened: a pipe would wait for a writer) is said
        // as what it is.
        const RegularFile::Entry entry = RegularFile::inspect(m_strDepthFilePath);
        const QString what = entry.kind == RegularFile::Regular || entry.kind == RegularFile::Missing
                                 ? tr("中没有可读的深度记录")
                                 : RegularFile::notReadText(entry);
        if (refusal)
            *refusal =
                tr("深度文件 %1 %2，无法按深度找到视频片段").arg(QDir::toNativeSeparators(m_strDepthFilePath), what);
        return result(kNoClip, kNoClip);
    }
    // A record's time is its picture's: without a fixed frame rate there is none.
    if (!m_timeline.isKnown())
        return refuse(m_timeline.problem());
    const int target = qRound(depthMetres * 100.0);
    auto metres = [](int cm) { return QString::number(cm / 100.0, 'f', 2); };
    const QString depthFile = QDir::toNativeSeparators(m_strDepthFilePath);
    const qint64 firstPictureIndex = m_index.firstPictureIndex();
    const qint64 lastPictureIndex = m_index.indexOfPlace(m_timeline.placeCount() - 1);
    if (m_placeDepths.isEmpty()) {
        return refuse(tr("深度文件 %1 的 %2 条深度记录（帧序号 %3 ~ %4）没有一条属于视频的画面（帧序号 %5 ~ "
                         "%6），无法按深度找到视频片段")
                          .arg(depthFile)
                          .arg(m_records.size())
                          .arg(m_index.firstIndex())
                          .arg(m_index.lastIndex())
                          .arg(firstPictureIndex)
                          .arg(lastPictureIndex));
    }
    const int n = m_placeDepths.size();
    auto depth = [this](int i) { return m_placeDepths[i].depth; };
    const int first = depth(0);
    const int last = depth(n - 1);
    // Records past the recording's last picture have nothing to show; asked for, the player would seek past its
    // end (a repaired recording may keep fewer pictures than its depth file has records).
    if (m_index.lastIndex() > lastPictureIndex && target > last) {
        return refuse(tr("视频只有 %1 帧（最后一帧的帧序号为 %2），只录到 %3 m；深度文件的记录到帧序号 %4，%5 m "
                         "处没有视频")
                          .arg(m_timeline.pictureCount())
                          .arg(lastPictureIndex)
                          .arg(metres(last))
                          .arg(m_index.lastIndex())
                          .arg(metres(target)));
    }
    const int lo = qMax(target - kHalfWindowCm, first);
    const int hi = qMin(target + kHalfWindowCm, last);
    // One depth gives no stretch to play: a depth file of a single record, or of records that never moved.
    if (last == first) {
        if (m_records.size() == 1)
            return refuse(
                tr("深度文件 %1 只有一条深度记录（%2 m），无法按深度找到视频片段").arg(depthFile, metres(first)));
        return refuse(n == 1 ? tr("深度文件 %1 只有一条记录属于视频的画面（%2 m），无法按深度找到视频片段")
                                   .arg(depthFile, metres(first))
                             : tr("深度文件 %1 的 %2 条深度记录都在 %3 m，无法按深度找到视频片段")
                                   .arg(depthFile)
                                   .arg(n)
                                   .arg(metres(first)));
    }
    if (hi <= lo) {
        QString said = tr("视频只录到 %1 m 至 %2 m，%3 m 处没有视频").arg(metres(first), metres(last), metres(target));
        // Pictures above or below the records' depths that no record holds: their depth is unknown.
        const QVector<PlaceRun> &runs = m_timeline.pictureRuns();
        const qint64 firstPicture = runs.isEmpty() ? 0 : runs.first().first;
        const qint64 lastPicture = runs.isEmpty() ? 0 : runs.last().last;
        const qint64 firstWith = m_placeDepths.first().place, lastWith = m_placeDepths.last().place;
        if (target < first && firstPicture < firstWith)
            said += tr("（视频第 %1 ~ %2 帧在深度文件中没有帧序号相同的记录，深度未知）")
                        .arg(m_index.indexOfPlace(firstPicture))
                        .arg(m_index.indexOfPlace(firstWith - 1));
        else if (target > last && lastWith < lastPicture)
            said += tr("（视频第 %1 ~ %2 帧在深度文件中没有帧序号相同的记录，深度未知）")
                        .arg(m_index.indexOfPlace(lastWith + 1))
                        .arg(m_index.indexOfPlace(lastPicture));
        return refuse(said);
    }

    // hi > lo implies last > first and lo < last, so the guess lies within 0 .. n - 1.
    const int k = int(double(lo - first) * n / double(last - first));
    int l = -1;
    if (depth(k) > lo) {
        qDebug("继续向上寻找 cur_deep, dst_start_depth ... %d, %d", depth(k), lo);
        for (int i = k; i >= 0; --i) {
            if (depth(i) <= lo) {
                l = i;
                break;
            }
        }
        if (l < 0)
            return result(kNoClip, kNoClip);
        qDebug("继续向上找到了 ... %d", l);
    } else if (depth(k) < lo) {
        qDebug("继续向下寻找 deep, depth ... %d, %d", depth(k), lo);
        for (int i = k; i < n; ++i) {
            if (depth(i) >= lo) {
                l = i;
                break;
            }
        }
        if (l < 0)
            return result(kNoClip, kNoClip);
        qDebug("继续向下找到了 ... %d", l);
    } else {
        qDebug("已经找到了 deep, depth ... %d, %d", depth(k), lo);
        l = k;
    }

    int h = -1;
    for (int i = l; i < n; ++i) {
        if (depth(i) >= hi) {
            h = i;
            break;
        }
    }
    if (h < 0)
        return result(kNoClip, kNoClip);
    const qint64 from = m_placeDepths[l].place, to = m_placeDepths[h].place;
    qDebug("pixel_start, pixel_stop ... %lld, %lld, %d - %d", from, to, depth(l), depth(h));
    // The recorder paused here: the clip would show nothing.
    if (!m_timeline.hasPictureIn(from, to)) {
        return refuse(tr("视频在 %1 m 至 %2 m 之间暂停录制，%3 m 处没有视频画面")
                          .arg(depth(l) / 100.0, 0, 'f', 2)
                          .arg(depth(h) / 100.0, 0, 'f', 2)
                          .arg(target / 100.0, 0, 'f', 2));
    }
    return result(m_timeline.secondsOf(from), m_timeline.secondsOf(to));
}
