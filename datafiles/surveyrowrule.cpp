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

// The most damaged places a text names before it counts the rest.
constexpr int kNamedPlaces = 5;

} // namespace

bool SurveyRowRule::Result::hasDamage(Place place) const
{
    return std::any_of(damaged.cbegin(), damaged.cend(), [place](const Span &s) { return s.place == place; });
}

bool SurveyRowRule::Result::isDamaged(qint64 row) const
{
    // The spans are in row order: the first that ends at or after row is the only one that may hold it.
    const auto it =
        std::lower_bound(damaged.cbegin(), damaged.cend(), row, [](const Span &s, qint64 r) { return s.last < r; });
    return it != damaged.cend() && it->first <= row;
}

bool SurveyRowRule::Result::isTaken(qint64 row) const
{
    return row >= 0 && row < rows && !undecided && (stopRow < 0 || row < stopRow) && !isDamaged(row);
}

QString SurveyRowRule::Result::damagedRowsText(const char *context) const
{
    QStringList places;
    for (int i = 0; i < damaged.size() && i < kNamedPlaces; ++i) {
        const Span &s = damaged.at(i);
        if (s.rows() == 1)
            places << QCoreApplication::translate(context, "第 %1 行（脉冲数 %2）").arg(s.first + 1).arg(s.firstCount);
        else if (s.firstCount == s.lastCount)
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

bool SurveyRowRule::atHoleDepth(qint32 count) const
{
    if (!m_depthTest)
        return true;
    const double cm = m_startCm + count * m_cmPerCount;
    return std::isfinite(cm) && std::fabs(cm) <= MiscUtils::kMaxHoleDepthM * 100.0;
}

void SurveyRowRule::add(qint32 fileCount)
{
    const qint64 row = m_row++;
    if (m_overflow)
        return;
    const qint32 count =
        m_upward && fileCount < 0 && fileCount != std::numeric_limits<qint32>::min() ? -fileCount : fileCount;
    if (!atHoleDepth(count)) {
        if (!m_noDepth.isEmpty() && m_noDepth.last().last == row - 1) {
            m_noDepth.last().last = row;
            m_noDepth.last().lastCount = fileCount;
            return;
        }
        if (m_noDepth.size() >= kMaxRuns) {
            m_overflow = true;
            m_overflowRow = row;
            m_overflowCount = fileCount;
            m_overflowBefore = m_runs.isEmpty() ? fileCount : m_runs.last().fileLastCount;
            return;
        }
        Span s;
        s.first = s.last = row;
        s.firstCount = s.lastCount = fileCount;
        m_noDepth.append(s);
        return;
    }
    // A few rows after a break, followed by a row that goes on from the rows before the break as well: those few rows
    // are a place of their own (the rule takes them as damaged where nothing else tells otherwise), and this row
    // begins a run that agrees with the rows before them.
    const int n = m_runs.size();
    const bool returns =
        n >= 2 && m_runs[n - 1].broke && m_runs[n - 1].rows <= kMaxDamagedRows && agree(m_runs[n - 2].lastCount, count);
    if (n > 0 && !returns && agree(m_runs.last().lastCount, count)) {
        Run &r = m_runs.last();
        r.last = row;
        r.lastCount = count;
        r.fileLastCount = fileCount;
        ++r.rows;
        return;
    }
    if (m_runs.size() >= kMaxRuns) {
        m_overflow = true;
        m_overflowRow = row;
        m_overflowCount = fileCount;
        m_overflowBefore = m_runs.last().fileLastCount;
        return;
    }
    Run r;
    r.first = r.last = row;
    r.firstCount = r.lastCount = count;
    r.fileFirstCount = r.fileLastCount = fileCount;
    r.rows = 1;
    r.broke = n > 0 && !agree(m_runs.last().lastCount, count);
    m_runs.append(r);
}

namespace
{

struct RunView {
    qint64 rows;
    qint32 firstCount;
    qint32 lastCount;
};

// What the rule makes of the runs: the runs judged damaged, and the first run of a second stretch the survey stops
// at (-1: none).
struct Outcome {
    QVector<int> damaged;
    int stopRun = -1;
};

// The survey is the chain of runs that keeps the most rows, each run in it agreeing with the one before it in the
// chain (the last count of one and the first of the next within the bounds), where what the chain leaves out are
// damaged places: at most kMaxDamagedRows rows between two of its runs, before its first and after its last, and
// fewer rows before or after it than it keeps. Where no chain leaves only such places, the survey is the best chain
// from its head, and stops at the rows after it.
Outcome classify(const QVector<RunView> &runs)
{
    const qint64 kMax = SurveyRowRule::kMaxDamagedRows;
    const int n = runs.size();
    QVector<qint64> before(n + 1, 0); // rows in runs 0 .. i-1
    for (int i = 0; i < n; ++i)
        before[i + 1] = before[i] + runs[i].rows;
    auto rowsBetween = [&before](int from, int to) { return before[to] - before[from]; }; // runs from .. to-1

    QVector<qint64> best(n, -1); // the most rows a chain ending at run i keeps; -1: no chain ends there
    QVector<int> previous(n, -1);
    QVector<int> start(n, -1);
    for (int i = 0; i < n; ++i) {
        if (rowsBetween(0, i) <= kMax) {
            best[i] = runs[i].rows;
            start[i] = i;
        }
        for (int j = i - 1; j >= 0 && rowsBetween(j + 1, i) <= kMax; --j) {
            if (best[j] < 0 || !agree(runs[j].lastCount, runs[i].firstCount))
                continue;
            // The more rows kept; of two alike, the nearer (j counts down), which leaves out fewer rows.
            const qint64 kept = best[j] + runs[i].rows;
            if (kept > best[i]) {
                best[i] = kept;
                previous[i] = j;
                start[i] = start[j];
            }
        }
    }
    int end = -1;
    for (int i = 0; i < n; ++i) {
        if (best[i] < 0)
            continue;
        const qint64 head = rowsBetween(0, start[i]);
        const qint64 tail = rowsBetween(i + 1, n);
        if (tail <= kMax && tail < best[i] && head < best[i] && (end < 0 || best[i] >= best[end]))
            end = i;
    }
    Outcome o;
    const bool whole = end >= 0;
    if (!whole) {
        // A second stretch: the survey is the chain that keeps the most rows (every chain starts within a damaged
        // place's rows of the head; of two alike, the first), and stops after it.
        for (int i = 0; i < n; ++i)
            if (best[i] >= 0 && (end < 0 || best[i] > best[end]))
                end = i;
        // A chain to the last run leaves nothing after it to stop at: its own start is where the rule gives up.
        o.stopRun = end + 1 < n ? end + 1 : start[end];
    }
    QVector<bool> kept(n, false);
    for (int i = end; i >= 0; i = previous[i])
        kept[i] = true;
    for (int i = 0; i < n && (whole || i <= end); ++i)
        if (!kept[i])
            o.damaged << i;
    return o;
}

} // namespace

SurveyRowRule::Result SurveyRowRule::finish() const
{
    Result r;
    r.rows = m_row;
    if (m_row == 0)
        return r;
    if (m_overflow) {
        qWarning("SurveyRowRule: 图像行的脉冲数不连续之处过多, 无法判断 ... 第 %lld 行", m_overflowRow + 1);
        r.undecided = true;
        r.stopRow = m_overflowRow;
        r.stopCount = m_overflowCount;
        r.countBefore = m_overflowBefore;
        r.stopRows = m_row - m_overflowRow;
        return r;
    }
    if (m_runs.isEmpty()) {
        // No row lies at a depth a hole has.
        r.undecided = true;
        r.damaged = m_noDepth;
        for (Span &s : r.damaged)
            s.place = Head;
        r.damagedRows = m_row;
        return r;
    }

    QVector<RunView> view;
    view.reserve(m_runs.size());
    for (const Run &run : m_runs)
        view.append({run.rows, run.firstCount, run.lastCount});
    const Outcome o = classify(view);
    QVector<bool> runDamaged(m_runs.size(), false);
    for (int j : o.damaged)
        runDamaged[j] = true;

    const int stopRun = o.stopRun;
    if (stopRun >= 0)
        r.stopRow = m_runs[stopRun].first;
    const qint64 end = r.stopRow >= 0 ? r.stopRow : m_row;
    QVector<Span> spans;
    qint32 lastTakenJudged = 0;
    for (int j = 0; j < m_runs.size() && m_runs[j].first < end; ++j) {
        const Run &run = m_runs[j];
        if (runDamaged[j]) {
            Span s;
            s.first = run.first;
            s.last = run.last;
            s.firstCount = run.fileFirstCount;
            s.lastCount = run.fileLastCount;
            spans << s;
            continue;
        }
        if (r.firstTakenRow < 0) {
            r.firstTakenRow = run.first;
            r.firstTakenCount = run.fileFirstCount;
        }
        r.lastTakenRow = run.last;
        r.lastTakenCount = run.fileLastCount;
        lastTakenJudged = run.lastCount;
        r.takenRows += run.rows;
    }
    for (const Span &s : m_noDepth)
        if (s.first < end)
            spans << s;
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.first < b.first; });
    for (const Span &s : spans) {
        if (!r.damaged.isEmpty() && r.damaged.last().last + 1 >= s.first) {
            r.damaged.last().last = s.last;
            r.damaged.last().lastCount = s.lastCount;
        } else {
            r.damaged << s;
        }
    }
    for (Span &s : r.damaged) {
        r.damagedRows += s.rows();
        s.place = s.last < r.firstTakenRow ? Head : s.first > r.lastTakenRow ? Tail : Inside;
    }
    if (stopRun >= 0) {
        // The second stretch is told by its first run of more rows than a damaged place holds (a few damaged rows
        // may stand between the two stretches).
        int second = stopRun;
        for (int j = stopRun; j < m_runs.size(); ++j) {
            if (m_runs[j].rows > kMaxDamagedRows) {
                second = j;
                break;
            }
        }
        r.stopCount = m_runs[stopRun].fileFirstCount;
        r.countBefore = r.lastTakenCount;
        r.stopRows = m_row - r.stopRow;
        r.stopIsDrop = m_runs[second].firstCount < lastTakenJudged;
        // Two stretches with a jump forward between them: either may be the wrong one.
        r.undecided = !r.stopIsDrop;
    }
    return r;
}
