#include "mainwindow/videoclipindex.h"

#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "datafiles/siblingfile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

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
    // Records past the recording's last picture have nothing to show; asked for, the player would seek
    // past its end. Record i belongs to place i of the recording, places a pause left empty counted.
    const int n = int(qMin<qint64>(m_depths.size(), m_timeline.placeCount()));
    const int first = m_depths.first();
    const int last = m_depths[n - 1];
    if (n < m_depths.size() && target > last) {
        return refuse(tr("视频只有 %1 帧（深度文件有 %2 条记录），只录到 %3 m，%4 m 处没有视频")
                          .arg(n)
                          .arg(m_depths.size())
                          .arg(last / 100.0, 0, 'f', 2)
                          .arg(target / 100.0, 0, 'f', 2));
    }
    const int lo = qMax(target - kHalfWindowCm, first);
    const int hi = qMin(target + kHalfWindowCm, last);
    auto metres = [](int cm) { return QString::number(cm / 100.0, 'f', 2); };
    // One depth gives no stretch to play: a depth file of a single record, or of records that never moved.
    if (last == first) {
        return refuse(n == 1 ? tr("深度文件 %1 只有一条深度记录（%2 m），无法按深度找到视频片段")
                                   .arg(QDir::toNativeSeparators(m_strDepthFilePath), metres(first))
                             : tr("深度文件 %1 的 %2 条深度记录都在 %3 m，无法按深度找到视频片段")
                                   .arg(QDir::toNativeSeparators(m_strDepthFilePath))
                                   .arg(n)
                                   .arg(metres(first)));
    }
    if (hi <= lo) {
        return refuse(tr("视频只录到 %1 m 至 %2 m，%3 m 处没有视频").arg(metres(first), metres(last), metres(target)));
    }

    // hi > lo implies last > first and lo < last, so the guess lies within 0 .. n - 1.
    const int k = int(double(lo - first) * n / double(last - first));
    int l = -1;
    if (m_depths[k] > lo) {
        qDebug("继续向上寻找 cur_deep, dst_start_depth ... %d, %d", m_depths[k], lo);
        for (int i = k; i >= 0; --i) {
            if (m_depths[i] <= lo) {
                l = i;
                break;
            }
        }
        if (l < 0)
            return result(kNoClip, kNoClip);
        qDebug("继续向上找到了 ... %d", l);
    } else if (m_depths[k] < lo) {
        qDebug("继续向下寻找 deep, depth ... %d, %d", m_depths[k], lo);
        for (int i = k; i < n; ++i) {
            if (m_depths[i] >= lo) {
                l = i;
                break;
            }
        }
        if (l < 0)
            return result(kNoClip, kNoClip);
        qDebug("继续向下找到了 ... %d", l);
    } else {
        qDebug("已经找到了 deep, depth ... %d, %d", m_depths[k], lo);
        l = k;
    }

    int h = -1;
    for (int i = l; i < n; ++i) {
        if (m_depths[i] >= hi) {
            h = i;
            break;
        }
    }
    if (h < 0)
        return result(kNoClip, kNoClip);
    qDebug("pixel_start, pixel_stop ... %d, %d, %d - %d", l, h, m_depths[l], m_depths[h]);
    // The recorder paused here: the clip would show nothing.
    if (!m_timeline.hasPictureIn(l, h)) {
        return refuse(tr("视频在 %1 m 至 %2 m 之间暂停录制，%3 m 处没有视频画面")
                          .arg(m_depths[l] / 100.0, 0, 'f', 2)
                          .arg(m_depths[h] / 100.0, 0, 'f', 2)
                          .arg(target / 100.0, 0, 'f', 2));
    }
    return result(m_timeline.secondsOf(l), m_timeline.secondsOf(h));
}
