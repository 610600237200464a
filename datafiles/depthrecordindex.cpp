/*
 * Pairs pictures with depth records by frame index. The constructor either finds that each index
 * equals its list position, and then needs no tables, or builds a hash for lookup and a sorted
 * index list for counting. settleNumbering then weighs two offsets with coverageFrom and keeps
 * one; coverage and the conversions between place and index apply it, so it has to run before them
 * where the first picture is stamped after 0.
 */
#include "datafiles/depthrecordindex.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>

DepthRecordIndex::DepthRecordIndex(const QList<QSharedPointer<DepthFrameInfo>> &records) : m_records(records)
{
    // One null record or differing index ends the check and sends the list to the tables; an empty
    // list passes and leaves m_lastIndex at -1.
    for (int k = 0; k < records.size() && m_byPosition; ++k)
        m_byPosition = records.at(k) && records.at(k)->nIndex == k;
    if (m_byPosition) {
        m_lastIndex = records.size() - 1;
        m_widestStep = records.size() > 1 ? 1 : 0;
        return;
    }
    m_indices.reserve(records.size());
    for (int k = 0; k < records.size(); ++k) {
        if (!records.at(k))
            continue;
        const qint64 index = records.at(k)->nIndex;
        // Of records of one index the first written stands.
        if (m_byIndex.contains(index)) {
            if (m_repeated++ == 0)
                m_firstRepeated = index;
            continue;
        }
        m_byIndex.insert(index, k);
        m_indices.append(index);
    }
    std::sort(m_indices.begin(), m_indices.end());
    if (!m_indices.isEmpty()) {
        m_firstIndex = m_indices.first();
        m_lastIndex = m_indices.last();
    }
    for (int k = 1; k < m_indices.size(); ++k)
        m_widestStep = std::max(m_widestStep, m_indices[k] - m_indices[k - 1]);
    qDebug("深度文件的记录帧序号与其位置不一致, 按帧序号配对画面 ... 帧序号 %lld - %lld, 记录 %d 条", m_firstIndex,
           m_lastIndex, int(records.size()));
    if (m_repeated > 0)
        qWarning("深度文件中有 %d 条记录的帧序号与前面的记录重复 (第一个为 %lld), 取前面的记录", m_repeated,
                 m_firstRepeated);
}

int DepthRecordIndex::recordOfIndex(qint64 index) const
{
    if (m_byPosition)
        return index >= 0 && index < m_records.size() ? int(index) : -1;
    return m_byIndex.value(index, -1);
}

void DepthRecordIndex::settleNumbering(const QVector<PlaceRun> &pictures, qint64 firstPictureAt)
{
    // Set before the early return, so a repeated call starts from the default and not from an
    // earlier result.
    m_numbering = FromFirstPicture;
    m_firstPictureAt = std::max<qint64>(0, firstPictureAt);
    if (m_firstPictureAt == 0 || isEmpty() || pictures.isEmpty())
        return;
    const qint64 max = std::numeric_limits<qint64>::max();
    const Coverage fromFirst = coverageFrom(pictures, 0, max);
    const Coverage fromZero = coverageFrom(pictures, m_firstPictureAt, max);
    bool stampZero = fromZero.withRecord > fromFirst.withRecord;
    // On a tie the nearer end wins: with records 0 to 1009, pictures 0 to 999 and m_firstPictureAt
    // 10, the distances are 0 from stamp 0 and 10 from the first picture, so stamp 0 is taken.
    // Equal distances keep the first picture's count. The last run has to be the recording's end.
    if (fromZero.withRecord == fromFirst.withRecord) {
        const qint64 lastPicture = pictures.last().last;
        stampZero = std::llabs(m_lastIndex - (lastPicture + m_firstPictureAt)) < std::llabs(m_lastIndex - lastPicture);
    }
    m_numbering = stampZero ? FromStampZero : FromFirstPicture;
    qDebug("录像第一帧在时间戳 0 之后 %lld 帧: 深度记录的帧序号%s ... 有记录的画面 %lld / %lld 帧", m_firstPictureAt,
           stampZero ? "按时间戳从 0 起算" : "从第一帧起算", stampZero ? fromZero.withRecord : fromFirst.withRecord,
           fromFirst.pictures);
}

DepthRecordIndex::Coverage DepthRecordIndex::coverage(const QVector<PlaceRun> &pictures, qint64 upTo) const
{
    return coverageFrom(pictures, firstPictureIndex(), upTo);
}

DepthRecordIndex::Coverage DepthRecordIndex::coverageFrom(const QVector<PlaceRun> &pictures, qint64 firstPictureIndex,
                                                          qint64 upTo) const
{
    Coverage c;
    // The indices present, rising: those of a depth file read by position are 0 .. count - 1.
    const bool dense = m_byPosition;
    auto below = [&](qint64 index) -> qint64 { // how many indices lie below index
        if (dense)
            return std::clamp<qint64>(index, 0, m_records.size());
        return std::lower_bound(m_indices.cbegin(), m_indices.cend(), index) - m_indices.cbegin();
    };
    for (const PlaceRun &run : pictures) {
        const qint64 lastPlace = std::min(run.last, upTo);
        // Skips a run that starts beyond upTo, and an empty default run (0 to -1).
        if (run.first > lastPlace)
            continue;
        const qint64 from = run.first + firstPictureIndex, to = lastPlace + firstPictureIndex;
        c.pictures += to - from + 1;
        // Past the last record.
        const qint64 pastFrom = std::max(from, m_lastIndex + 1);
        // With records 0 to 99 and indices 90 to 109 asked for, 100 to 109 are past the last
        // record and inTo becomes 99. Without records m_lastIndex is -1, so indices from 0 up
        // count as past.
        if (pastFrom <= to) {
            c.pastLast += to - pastFrom + 1;
            if (c.firstPast < 0)
                c.firstPast = pastFrom;
        }
        const qint64 inTo = std::min(to, m_lastIndex);
        if (from > inTo)
            continue;
        // below excludes its argument, hence inTo + 1: in the same example below(100) - below(90)
        // gives 10.
        const qint64 with = below(inTo + 1) - below(from);
        c.withRecord += with;
        const qint64 without = inTo - from + 1 - with;
        if (without == 0)
            continue;
        c.withoutRecord += without;
        // The first and last index of the stretch that no record has, walked along the indices present.
        qint64 first = from, last = inTo;
        if (dense) {
            // Indices 0 .. count - 1: only a stretch reaching below 0 lacks any.
            last = std::min<qint64>(inTo, -1);
        } else {
            auto up = std::lower_bound(m_indices.cbegin(), m_indices.cend(), from);
            // With indices 0, 1, 4, 5 and a stretch of 0 to 5, first climbs to 2 and last falls to
            // 3. m_indices holds no duplicates, so iterator and index move in step, and as without
            // is not 0 both stop at a gap.
            while (up != m_indices.cend() && *up == first && first <= inTo)
                ++up, ++first;
            auto down = std::upper_bound(m_indices.cbegin(), m_indices.cend(), inTo);
            while (down != m_indices.cbegin() && *(down - 1) == last && last >= first)
                --down, --last;
        }
        if (c.firstWithout < 0 || first < c.firstWithout)
            c.firstWithout = first;
        c.lastWithout = std::max(c.lastWithout, last);
    }
    return c;
}
