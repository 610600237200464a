#include "datafiles/surveyrowrule.h"

#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>

namespace
{

bool agree(qint32 before, qint32 after)
{
    return !ToolFileCheck::countsBreak(qint64(after) - before);
}

// A few rows (no sound stretch) that no row went on from for this many rows are not tried again: a card's burst is
// over by then, and a flood of damaged rows would otherwise be tried against every row.
constexpr qint64 kFewRowsReach = 4096;
// A gap between two rows the survey keeps of up to this many of its steps is imaged: the depths between are held.
constexpr double kHeldSteps = 4.0;
constexpr qint64 kMinHeldGap = 8;

constexpr qint32 kNone = -1;
// The fewest steps between rows that agree which tell the survey's pace (of a quarter of those tried, where fewer).
constexpr size_t kPaceSteps = 16;

struct Stretch {
    qint32 first = 0; // rows
    qint32 last = 0;
    qint32 rows = 0;
    qint32 rises = 0;      // steps that rise
    qint64 riseSum = 0;    // the counts they rise by
    qint32 firstCount = 0; // judged
    qint32 lastCount = 0;
    qint32 minCount = 0;
    qint32 maxCount = 0;
    bool deep = true; // its rows lie at depths a hole has
};

// What becomes of a stretch's rows that are not taken.
enum Kind : char { KindDamaged, KindChain, KindSound, KindNoDepth, KindFewAfterDrop };

qint32 clampCount(qint64 c)
{
    return qint32(qBound<qint64>(std::numeric_limits<qint32>::min(), c, std::numeric_limits<qint32>::max()));
}

} // namespace

SurveyRowRule::SurveyRowRule(const LYNXheader &header)
{
    // The header's total is judged against the rows, not used here.
    LYNXheader scale = header;
    scale.total_pulses = 0;
    m_upward = header.move_dir == 2;
    if (MiscUtils::hasUsableDepthScale(&scale, "SurveyRowRule")) {
        m_depthTest = true;
        m_startCm = MiscUtils::getHeaderBeginDepth(&header);
        m_cmPerCount = (header.move_dir == 2 ? -1.0 : 1.0) * MiscUtils::getHeaderPulseStep(&header) / 10.0;
    }
}

qint32 SurveyRowRule::judged(qint32 fileCount) const
{
    return m_upward && fileCount < 0 && fileCount != std::numeric_limits<qint32>::min() ? -fileCount : fileCount;
}

bool SurveyRowRule::atHoleDepth(qint64 count) const
{
    if (!m_depthTest)
        return true;
    const double cm = m_startCm + double(count) * m_cmPerCount;
    return std::isfinite(cm) && std::fabs(cm) <= MiscUtils::kMaxHoleDepthM * 100.0;
}

void SurveyRowRule::add(qint32 fileCount)
{
    if (m_row++ < kMaxRows)
        m_counts.push_back(fileCount);
}

SurveyRowRule::Result SurveyRowRule::finish() const
{
    Result r;
    r.rows = m_row;
    r.depths = m_depthTest;
    r.startCm = m_startCm;
    r.cmPerCount = m_cmPerCount;
    if (m_row == 0)
        return r;
    if (m_row > kMaxRows) {
        qWarning("SurveyRowRule: 图像行过多, 无法判断 ... %lld 行", m_row);
        r.undecided = true;
        r.tooManyRows = true;
        return r;
    }
    const qint64 n = m_row;
    const qint64 jump = ToolFileCheck::kMaxCountJump;
    auto count = [this](qint64 i) { return judged(m_counts[size_t(i)]); };
    auto deep = [this](qint32 c) { return atHoleDepth(c); };

    // The survey's pace: the middle step between rows that agree and do not fall (a probe's pulse step may be longer
    // than a row, so that rows share counts).
    double pace = 0.0;
    {
        std::vector<qint32> steps;
        const qint64 stride = qMax<qint64>(1, n / 100000);
        size_t tried = 0;
        for (qint64 i = 1; i < n; i += stride, ++tried) {
            const qint64 step = qint64(count(i)) - count(i - 1);
            if (step >= 0 && step <= jump && deep(count(i)) && deep(count(i - 1)))
                steps.push_back(qint32(step));
        }
        // A few steps of many tried say nothing (damaged counts that happen to agree with the row before, where every
        // other row is damaged): the pace is then unknown, and rows advance by their rises alone.
        if (!steps.empty() && steps.size() >= qMin(kPaceSteps, tried / 4)) {
            std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
            pace = steps[steps.size() / 2];
        }
    }
    // Rows that advance at the survey's pace: most of their steps rise, by as much as the survey's rows do, give or
    // take; a cluster of one count, or of two, does not. A fall within the drop bound is one step among the rest.
    auto advancing = [pace](const Stretch &s) {
        return s.rows <= 1 ||
               (qint64(s.rises) * 8 >= s.rows - 1 && double(s.riseSum) * 4.0 >= double(s.rows - 1) * pace);
    };
    auto sound = [&advancing](const Stretch &s) { return s.rows > SurveyRowRule::kFewRows && advancing(s); };
    // The most a count may advance a row across a damaged place from a few rows.
    const qint64 fewRowsStep = qMax<qint64>(kMinHeldGap, qint64(std::ceil(kHeldSteps * pace)));

    // The stretches, row by row. A row alone (owner kNone) gets a record only once another row joins it.
    std::vector<Stretch> st;
    std::vector<qint32> owner(size_t(n), kNone);
    // Where a row may go on from (every stretch but the one of the row before): sound stretches, stretches of a few
    // rows, and rows alone (the latest of each count), by their last count.
    std::multimap<qint32, int> soundIndex, fewIndex;
    std::map<qint32, qint32> aloneIndex;
    std::deque<std::pair<qint32, int>> fewAge;      // (its last row, stretch) as parked
    std::deque<std::pair<qint32, qint32>> aloneAge; // (row, count)
    auto extend = [&](int id, qint64 i, qint32 c) {
        Stretch &s = st[size_t(id)];
        if (c > s.lastCount) {
            ++s.rises;
            s.riseSum += qint64(c) - s.lastCount;
        }
        s.last = qint32(i);
        s.lastCount = c;
        s.minCount = qMin(s.minCount, c);
        s.maxCount = qMax(s.maxCount, c);
        ++s.rows;
        owner[size_t(i)] = id;
    };
    auto fromAlone = [&](qint64 row) {
        Stretch s;
        s.first = s.last = qint32(row);
        s.rows = 1;
        s.firstCount = s.lastCount = s.minCount = s.maxCount = count(row);
        s.deep = deep(s.firstCount);
        st.push_back(s);
        const int id = int(st.size()) - 1;
        owner[size_t(row)] = id;
        return id;
    };
    // The unit of the row before is left: it may be gone on from later.
    auto park = [&](int id, qint64 row) {
        if (id >= 0) {
            const Stretch &s = st[size_t(id)];
            if (!advancing(s))
                return;
            if (s.rows > SurveyRowRule::kFewRows) {
                soundIndex.emplace(s.lastCount, id);
            } else {
                fewIndex.emplace(s.lastCount, id);
                fewAge.emplace_back(s.last, id);
            }
        } else {
            const qint32 c = count(row);
            aloneIndex[c] = qint32(row);
            aloneAge.emplace_back(qint32(row), c);
        }
    };
    auto unpark = [&](int id) {
        const Stretch &s = st[size_t(id)];
        auto &index = s.rows > SurveyRowRule::kFewRows ? soundIndex : fewIndex;
        const auto range = index.equal_range(s.lastCount);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == id) {
                index.erase(it);
                return;
            }
    };
    int previous = kNone; // the stretch of the row before, or kNone: it is alone
    for (qint64 i = 0; i < n; ++i) {
        const qint32 c = count(i);
        const bool d = deep(c);
        while (!fewAge.empty() && fewAge.front().first < i - kFewRowsReach) {
            const int id = fewAge.front().second;
            const Stretch &s = st[size_t(id)];
            if (s.last == fewAge.front().first && s.rows <= SurveyRowRule::kFewRows && id != previous)
                unpark(id);
            fewAge.pop_front();
        }
        while (!aloneAge.empty() && aloneAge.front().first < i - kFewRowsReach) {
            const auto it = aloneIndex.find(aloneAge.front().second);
            if (it != aloneIndex.end() && it->second == aloneAge.front().first)
                aloneIndex.erase(it);
            aloneAge.pop_front();
        }
        if (i == 0)
            continue;
        const qint32 before = previous >= 0 ? st[size_t(previous)].lastCount : count(i - 1);
        const bool beforeDeep = previous >= 0 ? st[size_t(previous)].deep : deep(before);
        const bool agreesPrevious = beforeDeep == d && agree(before, c);
        const bool previousAdvances = previous < 0 || advancing(st[size_t(previous)]);
        const qint32 previousRows = previous >= 0 ? st[size_t(previous)].rows : 1;
        if (agreesPrevious && previous >= 0 && previousRows > SurveyRowRule::kFewRows && previousAdvances) {
            // A row of a sound stretch that steps far or back, after which the stretch goes on as if it were not
            // there: one damaged count that happens to lie within the bounds, no new course of the stretch.
            const qint64 step = qint64(c) - before;
            if ((step > fewRowsStep || step < 0) && i + 1 < n) {
                const qint32 next = count(i + 1);
                const qint64 fromBefore = qint64(next) - before, fromThis = qint64(next) - c;
                if (deep(next) == d && fromBefore >= 0 && fromBefore <= 2 * fewRowsStep &&
                    !(fromThis >= 0 && fromThis <= fewRowsStep))
                    continue;
            }
            // The usual row: one more of a sound stretch.
            if (c >= before) {
                extend(previous, i, c);
                continue;
            }
        }
        // The stretch the rows before a place belonged to: of the sound ones the latest, else the longest; a row alone
        // is gone on from only by a rise (rows of one count a card repeats are no stretch). A few rows, or one, are
        // gone on from only as far as the rows between could have advanced: a damaged row is no start to follow.
        const qint32 low = clampCount(qint64(c) - jump);
        auto reachable = [&](qint32 from, qint64 fromRow) { return qint64(c) - from <= (i - fromRow) * fewRowsStep; };
        int other = kNone;
        qint64 otherAlone = -1;
        for (auto it = soundIndex.lower_bound(low); it != soundIndex.end() && it->first <= c; ++it) {
            const Stretch &s = st[size_t(it->second)];
            if (s.deep == d && (other < 0 || s.last > st[size_t(other)].last))
                other = it->second;
        }
        if (other < 0)
            for (auto it = fewIndex.lower_bound(low); it != fewIndex.end() && it->first <= c; ++it) {
                const Stretch &s = st[size_t(it->second)];
                if (s.deep == d && reachable(s.lastCount, s.last) &&
                    (other < 0 || s.rows > st[size_t(other)].rows ||
                     (s.rows == st[size_t(other)].rows && s.last > st[size_t(other)].last)))
                    other = it->second;
            }
        if (other < 0 && c > std::numeric_limits<qint32>::min())
            for (auto it = aloneIndex.lower_bound(low); it != aloneIndex.end() && it->first < c; ++it)
                if (deep(it->first) == d && it->second > otherAlone && reachable(it->first, it->second))
                    otherAlone = it->second;
        // The row before wins where it agrees and advances: a few rows of a new run (a pull-back) going on past the
        // end of an earlier stretch are one stretch, which the survey's chain splices. Over a row alone, or where
        // the row falls back from it, the longer stretch the row goes on from wins: a damaged row that happens to
        // agree is no stretch to follow.
        const qint32 otherRows = other >= 0 ? st[size_t(other)].rows : otherAlone >= 0 ? 1 : 0;
        const bool otherWins = otherRows > previousRows && (previousRows <= 1 || c < before);
        if (otherRows > 0 && (!agreesPrevious || !previousAdvances || otherWins)) {
            park(previous, i - 1);
            if (other >= 0) {
                unpark(other);
            } else {
                aloneIndex.erase(count(otherAlone));
                other = fromAlone(otherAlone);
            }
            extend(other, i, c);
            previous = other;
        } else if (agreesPrevious) {
            if (previous < 0)
                previous = fromAlone(i - 1);
            extend(previous, i, c);
        } else {
            park(previous, i - 1);
            previous = kNone;
        }
    }
    soundIndex.clear();
    fewIndex.clear();
    aloneIndex.clear();
    fewAge.clear();
    aloneAge.clear();

    const qint32 stretches = qint32(st.size());
    std::vector<char> kind(size_t(stretches), KindDamaged);
    r.roles = QByteArray(int(n), char(Damaged));
    char *role = r.roles.data();

    // The candidates for the survey, in the order of their first rows: the sound stretches at depths a hole has.
    std::vector<int> cand;
    for (int k = 0; k < stretches; ++k)
        if (st[size_t(k)].deep && sound(st[size_t(k)]))
            cand.push_back(k);
    std::sort(cand.begin(), cand.end(), [&st](int a, int b) { return st[size_t(a)].first < st[size_t(b)].first; });
    // Rows of a chain piece from splice on are taken; its rows before (after a drop) are judged with the rest.
    std::vector<std::pair<int, qint64>> chain; // (stretch, splice row)
    if (!cand.empty()) {
        // The chain of stretches, each going on from the one before past its end, that keeps the most rows. A stretch
        // j follows i when i ended before j began and j has rows past i's highest count, the first within the jump
        // bound of it: from that row on its rows count.
        const size_t m = cand.size();
        std::vector<qint64> value(m), splice(m);
        std::vector<int> from(m, -1);
        std::vector<size_t> byLast(m);
        for (size_t j = 0; j < m; ++j)
            byLast[j] = j;
        std::sort(byLast.begin(), byLast.end(),
                  [&](size_t a, size_t b) { return st[size_t(cand[a])].last < st[size_t(cand[b])].last; });
        std::multimap<qint32, size_t> ended; // the candidates ended before the current one began, by highest count
        size_t q = 0;
        std::vector<qint32> ownRows, ownHigh;
        for (size_t j = 0; j < m; ++j) {
            const Stretch &sj = st[size_t(cand[j])];
            while (q < m && st[size_t(cand[byLast[q]])].last < sj.first) {
                ended.emplace(st[size_t(cand[byLast[q]])].maxCount, byLast[q]);
                ++q;
            }
            value[j] = sj.rows;
            splice[j] = sj.first;
            auto it = ended.lower_bound(clampCount(qint64(sj.minCount) - jump));
            if (it == ended.end() || it->first >= sj.maxCount)
                continue;
            ownRows.clear();
            ownHigh.clear();
            for (qint64 row = sj.first; row <= sj.last; ++row)
                if (owner[size_t(row)] == cand[j]) {
                    ownRows.push_back(qint32(row));
                    ownHigh.push_back(ownHigh.empty() ? count(row) : qMax(ownHigh.back(), count(row)));
                }
            for (; it != ended.end() && it->first < sj.maxCount; ++it) {
                const qint32 end = it->first;
                const size_t at = size_t(std::upper_bound(ownHigh.begin(), ownHigh.end(), end) - ownHigh.begin());
                if (at >= ownRows.size() || qint64(count(ownRows[at])) - end > jump)
                    continue;
                const qint64 past = qint64(ownRows.size() - at);
                if (value[it->second] + past >= value[j]) {
                    value[j] = value[it->second] + past;
                    from[j] = int(it->second);
                    splice[j] = ownRows[at];
                }
            }
        }
        size_t last = 0;
        for (size_t j = 1; j < m; ++j)
            if (value[j] > value[last])
                last = j;
        for (int j = int(last); j >= 0; j = from[size_t(j)])
            chain.emplace_back(cand[size_t(j)], splice[size_t(j)]);
    } else {
        // No sound stretch at a depth a hole has: the most rows of one stretch (or one row) that no sound stretch
        // goes on across, of two alike the first.
        qint64 reach = -1;
        int best = kNone;
        qint64 bestAlone = -1;
        qint32 bestRows = 0;
        for (qint64 row = 0; row < n; ++row) {
            const int k = owner[size_t(row)];
            const bool first = k < 0 || st[size_t(k)].first == row;
            if (!first)
                continue;
            const bool enclosed = (k < 0 ? row : st[size_t(k)].last) < reach;
            const qint32 rows = k < 0 ? 1 : st[size_t(k)].rows;
            const bool isDeep = k < 0 ? deep(count(row)) : st[size_t(k)].deep;
            if (k >= 0 && sound(st[size_t(k)]))
                reach = qMax(reach, qint64(st[size_t(k)].last));
            if (!isDeep || enclosed || rows <= bestRows)
                continue;
            bestRows = rows;
            best = k;
            bestAlone = k < 0 ? row : -1;
        }
        if (bestRows == 0) {
            r.undecided = true;
        } else if (best >= 0) {
            chain.emplace_back(best, st[size_t(best)].first);
        } else {
            role[bestAlone] = Taken;
        }
    }
    for (const auto &piece : chain) {
        kind[size_t(piece.first)] = KindChain;
        const Stretch &s = st[size_t(piece.first)];
        for (qint64 row = piece.second; row <= s.last; ++row)
            if (owner[size_t(row)] == piece.first)
                role[row] = Taken;
    }

    // The rows taken.
    qint64 taken = 0;
    for (qint64 row = 0; row < n; ++row) {
        if (role[row] != Taken)
            continue;
        ++taken;
        if (r.firstTakenRow < 0)
            r.firstTakenRow = row;
        r.lastTakenRow = row;
    }
    r.takenRows = taken;

    if (!r.undecided) {
        const qint32 endCount = count(r.lastTakenRow);
        for (int k = 0; k < stretches; ++k) {
            const Stretch &s = st[size_t(k)];
            if (kind[size_t(k)] == KindChain)
                continue;
            if (sound(s))
                kind[size_t(k)] = s.deep ? KindSound : s.rows > taken ? KindNoDepth : KindDamaged;
            else if (s.deep && s.first > r.lastTakenRow &&
                     qint64(s.firstCount) < qint64(endCount) - ToolFileCheck::kMaxCountDrop &&
                     (s.rises > 0 || s.lastCount != s.firstCount))
                // A few rows after a drop back, that are no cluster of one count: the probe pulled back and stitched
                // again (the check's code 11), however few, where the survey holds their depths.
                kind[size_t(k)] = KindFewAfterDrop;
        }
        // The depths the survey holds: between two rows taken one after the other with no damaged row between them
        // and a gap of no more than a few of its steps; elsewhere only the rows' own counts.
        std::vector<std::pair<qint32, qint32>> held;
        bool heldBuilt = false;
        auto buildHeld = [&] {
            heldBuilt = true;
            const qint64 gap = qMax<qint64>(kMinHeldGap, qint64(std::ceil(kHeldSteps * pace)));
            qint64 before = -1;
            bool broken = false;
            for (qint64 row = 0; row < n; ++row) {
                if (role[row] == Taken) {
                    const qint32 c = count(row);
                    const qint32 b = before >= 0 ? count(before) : c;
                    if (before >= 0 && !broken && std::llabs(qint64(c) - b) <= gap)
                        held.emplace_back(qMin(b, c), qMax(b, c));
                    else
                        held.emplace_back(c, c);
                    before = row;
                    broken = false;
                    continue;
                }
                const int k = owner[size_t(row)];
                if (k < 0 || (kind[size_t(k)] != KindSound && kind[size_t(k)] != KindChain))
                    broken = true;
            }
            std::sort(held.begin(), held.end());
            size_t out = 0;
            for (size_t i = 0; i < held.size(); ++i) {
                if (out > 0 && qint64(held[i].first) <= qint64(held[out - 1].second) + 1)
                    held[out - 1].second = qMax(held[out - 1].second, held[i].second);
                else
                    held[out++] = held[i];
            }
            held.resize(out);
        };
        auto isHeld = [&](qint32 c) {
            if (!heldBuilt)
                buildHeld();
            const auto it =
                std::upper_bound(held.begin(), held.end(), std::make_pair(c, std::numeric_limits<qint32>::max()));
            return it != held.begin() && std::prev(it)->second >= c;
        };
        // A few rows after a drop are left out only where every one of them lies at depths the survey holds.
        std::vector<char> allHeld;
        for (qint64 row = 0; row < n; ++row) {
            const int k = owner[size_t(row)];
            if (k < 0 || kind[size_t(k)] != KindFewAfterDrop)
                continue;
            if (allHeld.empty())
                allHeld.assign(size_t(stretches), 1);
            allHeld[size_t(k)] = allHeld[size_t(k)] && isHeld(count(row));
        }
        for (qint64 row = 0; row < n; ++row) {
            if (role[row] == Taken)
                continue;
            const int k = owner[size_t(row)];
            switch (k < 0 ? KindDamaged : kind[size_t(k)]) {
            case KindChain:
            case KindSound:
                role[row] = isHeld(count(row)) ? LeftOver : Aside;
                break;
            case KindNoDepth:
                role[row] = Aside;
                break;
            case KindFewAfterDrop:
                role[row] = allHeld[size_t(k)] ? LeftOver : Damaged;
                break;
            default:
                break;
            }
        }

        // The surveys kept beside, one per run of a stretch's rows kept beside that goes on without a break (nor a
        // fall between rows that are not neighbours), each in the order of its first row.
        struct Piece {
            int stretch;
            qint64 first, last, rows;
            qint32 firstJudged, lastJudged;
            qint64 lastRow;
        };
        std::vector<Piece> pieces;
        std::vector<int> openPiece;
        std::vector<qint32> pieceOf; // per row kept beside: its piece (only where there are any)
        for (qint64 row = 0; row < n; ++row) {
            if (role[row] != Aside)
                continue;
            if (openPiece.empty()) {
                openPiece.assign(size_t(stretches), -1);
                pieceOf.assign(size_t(n), -1);
            }
            const int k = owner[size_t(row)];
            const qint32 c = count(row);
            int p = openPiece[size_t(k)];
            if (p >= 0) {
                const Piece &open = pieces[size_t(p)];
                const qint64 step = qint64(c) - open.lastJudged;
                if (ToolFileCheck::countsBreak(step) || (step < 0 && open.lastRow != row - 1))
                    p = -1;
            }
            if (p < 0) {
                pieces.push_back(Piece{k, row, row, 0, c, c, row});
                p = int(pieces.size()) - 1;
                openPiece[size_t(k)] = p;
            }
            Piece &piece = pieces[size_t(p)];
            piece.last = piece.lastRow = row;
            piece.lastJudged = c;
            ++piece.rows;
            pieceOf[size_t(row)] = p;
        }
        // A piece of one count (one row) has no length a view could show: its neighbours of the same stretch (held by
        // the survey too) come with it.
        for (size_t p = 0; p < pieces.size(); ++p) {
            Piece &piece = pieces[p];
            if (piece.firstJudged != piece.lastJudged || kind[size_t(piece.stretch)] == KindNoDepth)
                continue;
            bool oneCount = true;
            for (qint64 row = piece.first; row <= piece.last && oneCount; ++row)
                oneCount = pieceOf[size_t(row)] != qint32(p) || count(row) == piece.firstJudged;
            if (!oneCount)
                continue;
            const Stretch &s = st[size_t(piece.stretch)];
            for (qint64 row = piece.first - 1; row >= s.first; --row) {
                if (owner[size_t(row)] != piece.stretch || role[row] == Taken)
                    continue;
                if (role[row] == LeftOver && !ToolFileCheck::countsBreak(qint64(piece.firstJudged) - count(row)) &&
                    count(row) <= piece.firstJudged) {
                    role[row] = Aside;
                    pieceOf[size_t(row)] = qint32(p);
                    piece.first = row;
                    piece.firstJudged = count(row);
                    ++piece.rows;
                }
                break;
            }
            for (qint64 row = piece.last + 1; row <= s.last; ++row) {
                if (owner[size_t(row)] != piece.stretch || role[row] == Taken)
                    continue;
                if (role[row] == LeftOver && !ToolFileCheck::countsBreak(qint64(count(row)) - piece.lastJudged) &&
                    count(row) >= piece.lastJudged) {
                    role[row] = Aside;
                    pieceOf[size_t(row)] = qint32(p);
                    piece.last = row;
                    piece.lastJudged = count(row);
                    ++piece.rows;
                }
                break;
            }
        }
        std::vector<size_t> order(pieces.size());
        for (size_t p = 0; p < order.size(); ++p)
            order[p] = p;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pieces[a].first < pieces[b].first; });
        std::vector<int> indexOf(pieces.size());
        const qint64 paceStep = qMax<qint64>(1, qint64(std::llround(pace)));
        for (size_t i = 0; i < order.size(); ++i) {
            const Piece &piece = pieces[order[i]];
            indexOf[order[i]] = int(i);
            Beside b;
            b.first = piece.first;
            b.last = piece.last;
            b.rows = piece.rows;
            b.firstCount = m_counts[size_t(piece.first)];
            b.lastCount = m_counts[size_t(piece.last)];
            if (kind[size_t(piece.stretch)] == KindNoDepth) {
                // Rows beyond any hole (a counter that flipped and went on): re-based to go on from the row kept
                // before them, or to end just above the survey where they lie ahead of it.
                b.rebased = true;
                qint64 base = -1;
                for (qint64 row = piece.first - 1; row >= 0 && base < 0; --row)
                    if (role[row] == Taken)
                        base = row;
                if (base >= 0) {
                    b.baseRow = base;
                    b.shift = qint64(count(base)) + paceStep - piece.firstJudged;
                } else {
                    b.baseRow = r.firstTakenRow;
                    b.shift = qint64(count(r.firstTakenRow)) - paceStep - piece.lastJudged;
                }
            }
            if (m_depthTest) {
                b.firstDepthCm = m_startCm + double(piece.firstJudged + b.shift) * m_cmPerCount;
                b.lastDepthCm = m_startCm + double(piece.lastJudged + b.shift) * m_cmPerCount;
            }
            r.beside.append(b);
        }
        for (qint64 row = 0; row < n; ++row) {
            if (role[row] != Aside)
                continue;
            const int index = indexOf[size_t(pieceOf[size_t(row)])];
            if (!r.asideRuns.isEmpty() && r.asideRuns.last().index == index && r.asideRuns.last().last == row - 1)
                r.asideRuns.last().last = row;
            else
                r.asideRuns.append(Result::AsideRun{row, row, index});
        }
    }

    // The places, in row order.
    auto addTo = [&](QVector<Span> &spans, qint64 &places, qint64 row, bool startsPlace) {
        const qint32 fileCount = m_counts[size_t(row)];
        const bool noDepth = !deep(count(row));
        if (startsPlace) {
            ++places;
            if (spans.size() >= kNamedPlaces)
                return;
            Span s;
            s.first = s.last = row;
            s.firstCount = s.lastCount = fileCount;
            s.noDepth = noDepth;
            spans.append(s);
            return;
        }
        if (places > spans.size())
            return;
        Span &s = spans.last();
        s.last = row;
        s.oneCount = s.oneCount && fileCount == s.firstCount;
        s.lastCount = fileCount;
        s.noDepth = s.noDepth && noDepth;
    };
    qint64 lastTakenBefore = -1;
    for (qint64 row = 0; row < n; ++row) {
        const Role x = Role(role[row]);
        const bool continues = row > 0 && role[row - 1] == x;
        if (x == Taken) {
            lastTakenBefore = row;
            const qint32 fileCount = m_counts[size_t(row)];
            if (m_upward && fileCount < 0) {
                if (r.signRow < 0) {
                    r.signRow = row;
                    r.signCount = fileCount;
                }
                ++r.signRows;
            }
        } else if (x == Damaged) {
            ++r.damagedRows;
            const Place place = r.firstTakenRow < 0 || row < r.firstTakenRow ? Head
                                : row > r.lastTakenRow                       ? Tail
                                                                             : Inside;
            r.damagedAt[place] = true;
            addTo(r.damaged, r.damagedPlaces, row, !continues);
        } else if (x == LeftOver) {
            ++r.stopRows;
            if (r.stopRow < 0) {
                r.stopRow = row;
                r.stopCount = m_counts[size_t(row)];
                r.stopIsDrop = true;
                r.countBeforeRow = lastTakenBefore;
                r.countBefore = lastTakenBefore >= 0 ? m_counts[size_t(lastTakenBefore)] : 0;
            }
            addTo(r.leftOver, r.leftOverPlaces, row, !continues);
        }
    }
    for (Span &s : r.damaged)
        s.place = r.firstTakenRow < 0 || s.last < r.firstTakenRow ? Head : s.first > r.lastTakenRow ? Tail : Inside;
    for (Span &s : r.leftOver)
        s.place = s.last < r.firstTakenRow ? Head : s.first > r.lastTakenRow ? Tail : Inside;
    if (r.firstTakenRow >= 0) {
        r.firstTakenCount = m_counts[size_t(r.firstTakenRow)];
        r.lastTakenCount = m_counts[size_t(r.lastTakenRow)];
    }
    if (r.stopRow >= 0) {
        // The fall from the survey to the rows left out: from the row kept before them, or, ahead of every row kept,
        // from their last row to the first row kept after them.
        const Span &s = r.leftOver.first();
        r.stopDrop = r.countBeforeRow >= 0 ? qint64(count(r.countBeforeRow)) - count(r.stopRow)
                                           : qint64(count(s.last)) - count(r.firstTakenRow);
    }
    return r;
}
