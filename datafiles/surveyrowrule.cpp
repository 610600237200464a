#include "datafiles/surveyrowrule.h"

#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

bool agree(qint32 before, qint32 after)
{
    return !ToolFileCheck::countsBreak(qint64(after) - before);
}

// Forward from before, within the jump bound: how the rows on both sides of a damaged place go on.
bool goesOn(qint32 before, qint32 after)
{
    const qint64 step = qint64(after) - before;
    return step >= 0 && step <= ToolFileCheck::kMaxCountJump;
}

// The most damaged places a text names before it counts the rest.
constexpr int kNamedPlaces = 5;
// The stretches a row is tried against besides the one of the row before it: the longest and the latest.
constexpr size_t kActiveStretches = 64;
// The stretches the survey's chain is sought among (sound ones: more than a few rows each).
constexpr size_t kChainStretches = 512;

struct Stretch {
    qint64 first = 0;
    qint64 last = 0;
    qint32 firstCount = 0; // judged
    qint32 lastCount = 0;
    qint64 rows = 0;
    qint64 rises = 0; // rows whose count lies above the one before them in the stretch
    bool deep = true; // its rows lie at depths a hole has
    qint64 touched = 0;
};

} // namespace

const SurveyRowRule::Segment *SurveyRowRule::Result::segmentOf(qint64 row) const
{
    const auto it = std::lower_bound(segments.cbegin(), segments.cend(), row,
                                     [](const Segment &s, qint64 r) { return s.last < r; });
    return it != segments.cend() && it->first <= row ? &*it : nullptr;
}

bool SurveyRowRule::Result::hasDamage(Place place) const
{
    return std::any_of(damaged.cbegin(), damaged.cend(), [place](const Span &s) { return s.place == place; });
}

bool SurveyRowRule::Result::isDamaged(qint64 row) const
{
    const Segment *s = segmentOf(row);
    return s && s->role == Damaged;
}

bool SurveyRowRule::Result::isTaken(qint64 row) const
{
    const Segment *s = segmentOf(row);
    return !undecided && s && s->role == Taken;
}

SurveyRowRule::Role SurveyRowRule::Result::segmentRole(qint64 row) const
{
    const Segment *s = segmentOf(row);
    return s ? s->role : Damaged;
}

int SurveyRowRule::Result::besideOf(qint64 row) const
{
    const Segment *s = segmentOf(row);
    return !undecided && s && s->role == Aside ? s->beside : -1;
}

QString SurveyRowRule::Result::damagedRowsText(const char *context) const
{
    QStringList places;
    for (int i = 0; i < damaged.size() && i < kNamedPlaces; ++i) {
        const Span &s = damaged.at(i);
        if (s.rows() == 1)
            places << QCoreApplication::translate(context, "第 %1 行（脉冲数 %2）").arg(s.first + 1).arg(s.firstCount);
        else if (s.oneCount)
            places << QCoreApplication::translate(context, "第 %1 ~ %2 行（脉冲数 %3）")
                          .arg(s.first + 1)
                          .arg(s.last + 1)
                          .arg(s.firstCount);
        else
            places << QCoreApplication::translate(context, "第 %1 ~ %2 行（脉冲数 %3 ~ %4）")
                          .arg(s.first + 1)
                          .arg(s.last + 1)
                          .arg(s.firstCount)
                          .arg(s.lastCount);
    }
    QString text = places.join(QCoreApplication::translate(context, "、"));
    if (damaged.size() > kNamedPlaces)
        text += QCoreApplication::translate(context, "等 %1 处").arg(damaged.size());
    return text;
}

QString SurveyRowRule::Result::placeText(const char *context, const Span &s) const
{
    const QString rowsText =
        s.rows() == 1 ? QCoreApplication::translate(context, "第 %1 行").arg(s.first + 1)
                      : QCoreApplication::translate(context, "第 %1 ~ %2 行").arg(s.first + 1).arg(s.last + 1);
    const QString counts =
        s.oneCount ? QString::number(s.firstCount) : QStringLiteral("%1 ~ %2").arg(s.firstCount).arg(s.lastCount);
    if (s.noDepth)
        return QCoreApplication::translate(context, "%1的脉冲数为 %2，不在钻孔可能的深度").arg(rowsText, counts);
    const char *relation = s.place == Head   ? "%1的脉冲数为 %2，与其后各行不连续"
                           : s.place == Tail ? "%1的脉冲数为 %2，与其前各行不连续"
                                             : "%1的脉冲数为 %2，与前后各行不连续";
    return QCoreApplication::translate(context, relation).arg(rowsText, counts);
}

QString SurveyRowRule::Result::leftOverText(const char *context, const Span &s) const
{
    return QCoreApplication::translate(context, "第 %1 ~ %2 行（脉冲数 %3 ~ %4）")
        .arg(s.first + 1)
        .arg(s.last + 1)
        .arg(s.firstCount)
        .arg(s.lastCount);
}

QString SurveyRowRule::Result::besideText(const char *context, const Beside &b) const
{
    if (!depths)
        return QCoreApplication::translate(context, "第 %1 ~ %2 行（脉冲数 %3 ~ %4）")
            .arg(b.first + 1)
            .arg(b.last + 1)
            .arg(b.firstCount)
            .arg(b.lastCount);
    return QCoreApplication::translate(context, "第 %1 ~ %2 行（深度 %3 ~ %4 米）")
        .arg(b.first + 1)
        .arg(b.last + 1)
        .arg(QString::number(b.firstDepthCm / 100.0, 'f', 2), QString::number(b.lastDepthCm / 100.0, 'f', 2));
}

QString SurveyRowRule::Result::stopText(const char *context) const
{
    return QCoreApplication::translate(context, "第 %1 行的脉冲数 %2，前一行 %3")
        .arg(stopRow + 1)
        .arg(stopCount)
        .arg(countBefore);
}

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

bool SurveyRowRule::atHoleDepth(qint32 count) const
{
    if (!m_depthTest)
        return true;
    const double cm = m_startCm + count * m_cmPerCount;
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
    auto count = [this](qint64 i) { return judged(m_counts[size_t(i)]); };
    auto deep = [this, &count](qint64 i) { return atHoleDepth(count(i)); };

    // The survey's pace: the middle step between rows that agree and do not fall (a probe's pulse step may be longer
    // than a row, so that rows share counts).
    double pace = 0.0;
    {
        std::vector<qint32> steps;
        const qint64 stride = qMax<qint64>(1, n / 100000);
        for (qint64 i = 1; i < n; i += stride) {
            const qint64 step = qint64(count(i)) - count(i - 1);
            if (step >= 0 && step <= ToolFileCheck::kMaxCountJump && deep(i) && deep(i - 1))
                steps.push_back(qint32(step));
        }
        if (!steps.empty()) {
            std::nth_element(steps.begin(), steps.begin() + long(steps.size() / 2), steps.end());
            pace = steps[steps.size() / 2];
        }
    }
    // Rows that advance at the survey's pace: most of their counts rise and they rise as far as the survey's rows do,
    // give or take; a cluster of one count, or of two, does not.
    auto advancing = [pace](const Stretch &s) {
        return s.rows <= 1 || (double(qint64(s.lastCount) - s.firstCount) * 4.0 >= double(s.rows - 1) * pace &&
                               s.rises * 8 >= s.rows - 1);
    };

    // The stretches, row by row.
    std::vector<Stretch> st;
    std::vector<int> owner(size_t(n), -1);
    std::vector<int> active;
    int previous = -1;
    for (qint64 i = 0; i < n; ++i) {
        const qint32 c = count(i);
        const bool d = deep(i);
        const bool agreesPrevious = previous >= 0 && st[previous].deep == d && agree(st[previous].lastCount, c);
        // The usual row: one more of a stretch that advances.
        const bool plain = agreesPrevious && st[previous].rows > SurveyRowRule::kFewRows &&
                           c >= st[previous].lastCount && advancing(st[previous]);
        int other = -1;
        if (!plain) {
            for (int a : active) {
                const Stretch &s = st[a];
                // Only rows that advance are gone on from: a cluster of one count is no survey to return to.
                if (a == previous || s.deep != d || !goesOn(s.lastCount, c) || !advancing(s))
                    continue;
                // The stretch the rows before the place belonged to: of the sound ones the latest, else the longest.
                if (other < 0) {
                    other = a;
                    continue;
                }
                const bool soundA = s.rows > SurveyRowRule::kFewRows, soundO = st[other].rows > SurveyRowRule::kFewRows;
                if ((soundA && !soundO) || (soundA && soundO && s.last > st[other].last) ||
                    (!soundA && !soundO &&
                     (s.rows > st[other].rows || (s.rows == st[other].rows && s.last > st[other].last))))
                    other = a;
            }
        }
        int to = -1;
        if (other >= 0 && (!agreesPrevious || !advancing(st[previous]) || st[other].rows > st[previous].rows))
            to = other;
        else if (agreesPrevious)
            to = previous;
        else {
            Stretch s;
            s.first = i;
            s.firstCount = c;
            s.deep = d;
            st.push_back(s);
            to = int(st.size()) - 1;
            active.push_back(to);
        }
        Stretch &s = st[size_t(to)];
        if (s.rows > 0 && c > s.lastCount)
            ++s.rises;
        s.last = i;
        s.lastCount = c;
        ++s.rows;
        s.touched = i;
        owner[size_t(i)] = to;
        previous = to;
        if (active.size() > kActiveStretches) {
            // A few rows no row went on from for a while are a damaged place; of the rest the longest stay.
            active.erase(std::remove_if(active.begin(), active.end(),
                                        [&](int a) {
                                            return a != previous && st[a].rows <= SurveyRowRule::kFewRows &&
                                                   st[a].touched < i - 64;
                                        }),
                         active.end());
            if (active.size() > kActiveStretches) {
                std::sort(active.begin(), active.end(), [&](int a, int b) {
                    if (a == b || b == previous)
                        return false;
                    return a == previous || st[a].rows > st[b].rows;
                });
                active.resize(kActiveStretches / 2);
            }
        }
    }
    auto sound = [&](int k) { return st[k].rows > SurveyRowRule::kFewRows && advancing(st[k]); };
    // A stretch that lies between rows of a sound stretch going on across it is a damaged place of that stretch,
    // however long. The stretches are in the order of their first rows.
    std::vector<char> enclosed(st.size(), 0);
    {
        qint64 reach = -1;
        for (size_t k = 0; k < st.size(); ++k) {
            enclosed[k] = st[k].last < reach;
            if (sound(int(k)))
                reach = qMax(reach, st[k].last);
        }
    }

    // The survey's stretch: the sound one with the most rows at depths a hole has (of two alike, the first).
    int best = -1;
    for (int k = 0; k < int(st.size()); ++k) {
        if (!st[k].deep || enclosed[size_t(k)])
            continue;
        if (best < 0 || (sound(k) && !sound(best)) || (sound(k) == sound(best) && st[k].rows > st[best].rows))
            best = k;
    }

    std::vector<char> role(size_t(n), Damaged);
    std::vector<int> besideIndex;
    if (best < 0) {
        // No row lies at a depth a hole has.
        r.undecided = true;
    } else {
        // The chain of stretches, each going on from the one before past its end, that keeps the most rows.
        std::vector<int> cand;
        for (int k = 0; k < int(st.size()); ++k)
            if (st[k].deep && !enclosed[size_t(k)] && (k == best || sound(k)))
                cand.push_back(k);
        if (cand.size() > kChainStretches)
            cand = {best};
        const size_t m = cand.size();
        std::vector<qint64> value(m), splice(m);
        std::vector<int> from(m, -1);
        for (size_t j = 0; j < m; ++j) {
            const Stretch &sj = st[cand[j]];
            value[j] = sj.rows;
            splice[j] = sj.first;
            for (size_t i = 0; i < j; ++i) {
                const Stretch &si = st[cand[i]];
                if (si.last >= sj.first || sj.lastCount <= si.lastCount ||
                    qint64(sj.firstCount) - si.lastCount > ToolFileCheck::kMaxCountJump)
                    continue;
                // Its rows from the first past the chain's end on.
                qint64 at = -1, past = 0;
                for (qint64 row = sj.first; row <= sj.last; ++row) {
                    if (owner[size_t(row)] != cand[j])
                        continue;
                    if (at < 0 && count(row) > si.lastCount)
                        at = row;
                    if (at >= 0)
                        ++past;
                }
                if (at >= 0 && value[i] + past >= value[j]) {
                    value[j] = value[i] + past;
                    from[j] = int(i);
                    splice[j] = at;
                }
            }
        }
        size_t end = 0;
        for (size_t j = 1; j < m; ++j)
            if (value[j] > value[end])
                end = j;
        std::vector<char> inChain(st.size(), 0);
        std::vector<char> inPiece(size_t(n), 0);
        qint32 low = std::numeric_limits<qint32>::max(), high = std::numeric_limits<qint32>::min();
        for (int j = int(end); j >= 0; j = from[size_t(j)]) {
            const int k = cand[size_t(j)];
            inChain[size_t(k)] = 1;
            for (qint64 row = st[k].first; row <= st[k].last; ++row) {
                if (row >= splice[size_t(j)])
                    inPiece[size_t(row)] = 1;
                if (owner[size_t(row)] != k)
                    continue;
                if (row < splice[size_t(j)]) {
                    role[size_t(row)] = LeftOver;
                } else {
                    role[size_t(row)] = Taken;
                    low = qMin(low, count(row));
                    high = qMax(high, count(row));
                    if (r.firstTakenRow < 0 || row < r.firstTakenRow)
                        r.firstTakenRow = row;
                    r.lastTakenRow = qMax(r.lastTakenRow, row);
                }
            }
        }
        // Every other stretch, by its rows outside the survey's pieces.
        std::vector<qint64> outside(st.size(), 0);
        for (qint64 row = 0; row < n; ++row)
            if (!inPiece[size_t(row)] && role[size_t(row)] == Damaged)
                ++outside[size_t(owner[size_t(row)])];
        std::vector<char> stretchRole(st.size(), Damaged);
        besideIndex.assign(st.size(), -1);
        qint64 taken = 0;
        for (char x : role)
            taken += x == Taken;
        int besides = 0;
        const qint32 endCount = count(r.lastTakenRow);
        for (int k = 0; k < int(st.size()); ++k) {
            const Stretch &s = st[k];
            // A few rows after a drop back over depths the survey has, that are no cluster of one count: the probe
            // pulled back and stitched again (the check's code 11), however few.
            if (!inChain[size_t(k)] && !enclosed[size_t(k)] && s.deep && s.first > r.lastTakenRow &&
                s.firstCount < endCount - ToolFileCheck::kMaxCountDrop &&
                (s.rises > 0 || s.lastCount != s.firstCount) && s.firstCount >= low && s.lastCount >= low &&
                s.lastCount <= high) {
                stretchRole[size_t(k)] = LeftOver;
                continue;
            }
            if (inChain[size_t(k)] || enclosed[size_t(k)] || outside[size_t(k)] <= SurveyRowRule::kFewRows || !sound(k))
                continue;
            if (!s.deep) {
                // Rows at no depth a hole has: damaged, unless they outnumber the survey.
                if (outside[size_t(k)] > taken)
                    stretchRole[size_t(k)] = Aside;
            } else if (s.first > r.lastTakenRow && s.firstCount < endCount) {
                // After a drop: the probe pulled back, or a second run from zero, over depths the survey has.
                stretchRole[size_t(k)] = LeftOver;
            } else if (s.firstCount < low || s.lastCount > high) {
                stretchRole[size_t(k)] = Aside;
            } else {
                stretchRole[size_t(k)] = LeftOver;
            }
            if (stretchRole[size_t(k)] == Aside)
                besideIndex[size_t(k)] = besides++;
        }
        for (qint64 row = 0; row < n; ++row)
            if (!inPiece[size_t(row)] && role[size_t(row)] == Damaged)
                role[size_t(row)] = stretchRole[size_t(owner[size_t(row)])];
        r.beside.resize(besides);
    }

    // The segments and the places, in row order.
    for (qint64 row = 0; row < n; ++row) {
        const Role x = Role(role[size_t(row)]);
        const int b = x == Aside ? besideIndex[size_t(owner[size_t(row)])] : -1;
        const qint32 fileCount = m_counts[size_t(row)];
        if (!r.segments.isEmpty() && r.segments.last().role == x && r.segments.last().beside == b &&
            r.segments.last().last == row - 1)
            r.segments.last().last = row;
        else
            r.segments.append(Segment{row, row, x, b});
        if (x == Taken) {
            ++r.takenRows;
            if (m_upward && fileCount < 0) {
                if (r.signRow < 0) {
                    r.signRow = row;
                    r.signCount = fileCount;
                }
                ++r.signRows;
            }
            continue;
        }
        if (x == Aside) {
            Beside &side = r.beside[b];
            const double cm = m_startCm + count(row) * m_cmPerCount;
            if (side.rows == 0) {
                side.first = row;
                side.firstCount = fileCount;
                side.firstDepthCm = m_depthTest ? cm : 0.0;
            }
            side.last = row;
            side.lastCount = fileCount;
            side.lastDepthCm = m_depthTest ? cm : 0.0;
            ++side.rows;
            continue;
        }
        QVector<Span> &spans = x == Damaged ? r.damaged : r.leftOver;
        const bool noDepth = !deep(row);
        if (!spans.isEmpty() && spans.last().last == row - 1) {
            Span &s = spans.last();
            s.last = row;
            s.oneCount = s.oneCount && fileCount == s.firstCount;
            s.lastCount = fileCount;
            s.noDepth = s.noDepth && noDepth;
        } else {
            Span s;
            s.first = s.last = row;
            s.firstCount = s.lastCount = fileCount;
            s.noDepth = noDepth;
            spans.append(s);
        }
    }
    for (Span &s : r.damaged) {
        r.damagedRows += s.rows();
        s.place = r.firstTakenRow < 0 || s.last < r.firstTakenRow ? Head : s.first > r.lastTakenRow ? Tail : Inside;
    }
    for (Span &s : r.leftOver) {
        s.place = s.last < r.firstTakenRow ? Head : s.first > r.lastTakenRow ? Tail : Inside;
        r.stopRows += s.rows();
    }
    if (r.firstTakenRow >= 0) {
        r.firstTakenCount = m_counts[size_t(r.firstTakenRow)];
        r.lastTakenCount = m_counts[size_t(r.lastTakenRow)];
    }
    if (!r.leftOver.isEmpty()) {
        const Span &s = r.leftOver.first();
        r.stopRow = s.first;
        r.stopCount = s.firstCount;
        r.stopIsDrop = true;
        r.countBefore = r.firstTakenCount;
        for (qint64 row = s.first - 1; row >= 0; --row) {
            if (role[size_t(row)] == Taken) {
                r.countBefore = m_counts[size_t(row)];
                break;
            }
        }
    }
    return r;
}
