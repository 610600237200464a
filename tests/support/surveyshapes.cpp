#include "support/surveyshapes.h"

#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

#include <QStringList>

#include <limits>

namespace
{

constexpr qint32 kMax = std::numeric_limits<qint32>::max();

QVector<qint32> ramp(int rows, qint32 first, qint32 step = 2)
{
    QVector<qint32> counts;
    counts.reserve(rows);
    for (int n = 0; n < rows; ++n)
        counts << first + step * n;
    return counts;
}

SurveyShape shape(const QString &kind, int startCm, const QVector<qint32> &counts, int direction = 1)
{
    SurveyShape s;
    s.kind = kind;
    s.startCm = startCm;
    s.direction = direction;
    s.counts = counts;
    s.total = counts.isEmpty() ? 0 : counts.last();
    return s;
}

// The damaged rows as the tools name them: "第 1 行（脉冲数 2147483647）", "第 2999 ~ 3001 行（脉冲数 a ~ b）".
QString rowsWord(const SurveyShape &s)
{
    QStringList places;
    for (int i = 0; i < s.damaged.size();) {
        int j = i;
        while (j + 1 < s.damaged.size() && s.damaged[j + 1] == s.damaged[j] + 1)
            ++j;
        const int a = s.damaged[i], b = s.damaged[j];
        places << (a == b ? QStringLiteral("第 %1 行（脉冲数 %2）").arg(a + 1).arg(s.counts[a])
                   : s.counts[a] == s.counts[b]
                       ? QStringLiteral("第 %1 ~ %2 行（脉冲数 %3）").arg(a + 1).arg(b + 1).arg(s.counts[a])
                       : QStringLiteral("第 %1 ~ %2 行（脉冲数 %3 ~ %4）")
                             .arg(a + 1)
                             .arg(b + 1)
                             .arg(s.counts[a])
                             .arg(s.counts[b]));
        i = j + 1;
    }
    return places.join(QStringLiteral("、"));
}

// Rows of s set to count, damaged: the check's code for the first of them (14 at the head, 15 inside, 12 at the
// tail); the split and the conversion refuse rows inside.
SurveyShape damaged(const QString &kind, SurveyShape s, const QVector<int> &rows, qint32 count, int code, bool inside,
                    bool total = false)
{
    s.kind = kind;
    for (int r : rows)
        s.counts[r] = count;
    if (total)
        s.total = count;
    s.damaged = rows;
    s.checkCode = code;
    s.refused = inside;
    s.word = rowsWord(s);
    return s;
}

// A second stretch from row on: the repair keeps the rows before it; the tools refuse it.
SurveyShape stopped(const QString &kind, SurveyShape s, int row, int code)
{
    s.kind = kind;
    s.stopRow = row;
    s.checkCode = code;
    s.refused = true;
    s.word = QStringLiteral("第 %1 行的脉冲数 %2，前一行 %3").arg(row + 1).arg(s.counts[row]).arg(s.counts[row - 1]);
    return s;
}

QVector<int> rowsFrom(int first, int n)
{
    QVector<int> rows;
    for (int r = first; r < first + n; ++r)
        rows << r;
    return rows;
}

} // namespace

LYNXheader SurveyShape::header() const
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setPulseStepUnits(h, kPulseUnits);
    MiscUtils::setHeaderBeginDepth(&h, startCm);
    h.bore_diameter = 96;
    h.move_dir = direction;
    return h;
}

bool SurveyShape::write(const QString &path) const
{
    LYNXheader h = header();
    h.rows = counts.size();
    h.total_pulses = total;
    h.data_size = counts.size() * kWidth * 2;
    h.file_length = 512 + h.data_size;
    return ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kWidth, counts), false);
}

double SurveyShape::rowDepthCm(int n) const
{
    return startCm + (direction == 2 ? -1.0 : 1.0) * counts.at(n) * (kPulseUnits / 100000.0) / 10.0;
}

QVector<int> SurveyShape::takenRows() const
{
    QVector<int> rows;
    for (int n = 0; n < counts.size(); ++n)
        if (!damaged.contains(n))
            rows << n;
    return rows;
}

QVector<int> SurveyShape::repairedRows() const
{
    QVector<int> rows;
    for (int n : takenRows())
        if (stopRow < 0 || n < stopRow)
            rows << n;
    return rows;
}

QVector<double> SurveyShape::depthsCm(const QVector<int> &rows) const
{
    QVector<double> depths;
    for (int n : rows)
        depths << rowDepthCm(n);
    return depths;
}

QVector<SurveyShape> SurveyShapes::all()
{
    QVector<SurveyShape> shapes;
    // 10.00 to 13.00 m, a row a millimetre.
    const SurveyShape sound = shape(QStringLiteral("sound"), 1000, ramp(3001, 0));
    // Kept at its true depth: the counts begin where the recording began, the rows at 25.00 to 28.00 m.
    const SurveyShape trueDepth = shape(QStringLiteral("true depth"), 1000, ramp(3001, 30000));
    shapes << sound << trueDepth;

    // Damaged at the head.
    shapes << damaged(QStringLiteral("row 1 2^31-1"), sound, {0}, kMax, 14, false);
    shapes << damaged(QStringLiteral("row 1 -100000"), sound, {0}, -100000, 14, false);
    shapes << damaged(QStringLiteral("rows 1 and 2 2^31-1"), sound, {0, 1}, kMax, 14, false);
    shapes << damaged(QStringLiteral("rows 1 and 2 -100000"), sound, {0, 1}, -100000, 14, false);
    shapes << damaged(QStringLiteral("true depth, row 1 0"), trueDepth, {0}, 0, 14, false);
    shapes << damaged(QStringLiteral("two rows, the first 2^31-1"), shape(QString(), 1000, {0, 2}), {0}, kMax, 14,
                      false);
    // Damaged inside: the rows around them agree with each other.
    shapes << damaged(QStringLiteral("row 2 2^31-1"), sound, {1}, kMax, 15, true);
    shapes << damaged(QStringLiteral("rows 1 and 3 2^31-1"), sound, {0, 2}, kMax, 14, true);
    shapes << damaged(QStringLiteral("row 1501 2^31-1"), sound, {1500}, kMax, 15, true);
    shapes << damaged(QStringLiteral("row 1501 30000 counts on"), sound, {1500}, 3000 + 30000, 15, true);
    shapes << damaged(QStringLiteral("true depth, row 1501 2^31-1"), trueDepth, {1500}, kMax, 15, true);
    // Damaged at the tail.
    shapes << damaged(QStringLiteral("last row 2^31-1"), sound, {3000}, kMax, 12, false);
    shapes << damaged(QStringLiteral("last row and total 2^31-1"), sound, {3000}, kMax, 12, false, true);
    shapes << damaged(QStringLiteral("last two rows 2^31-1"), sound, {2999, 3000}, kMax, 12, false);
    shapes << damaged(QStringLiteral("true depth, last row -100000"), trueDepth, {3000}, -100000, 12, false);
    // A card's damage: the last three rows and the header's total carry one broken count.
    shapes << damaged(QStringLiteral("last three rows and total 987654330"), shape(QString(), 1000, ramp(2001, 0)),
                      rowsFrom(1998, 3), 987654330, 12, false, true);

    // Gaps the check lets pass, wherever they lie: the survey is sound and whole.
    QVector<qint32> afterFirst{0};
    afterFirst += ramp(3000, 6000); // the recorder paused after row 1 at 10.00 m, on at 13.00 m
    shapes << shape(QStringLiteral("a gap after row 1"), 1000, afterFirst);
    QVector<qint32> afterSecond{0, 2};
    afterSecond += ramp(2999, 6002);
    shapes << shape(QStringLiteral("a gap after row 2"), 1000, afterSecond);
    // The rows 40.35 to 43.35 m under a start of 28.00 m, the first row at the start: 24,702 counts (12.35 m) from the
    // second row, within the bound a jump between two rows may reach.
    QVector<qint32> trueDepthGap{0};
    trueDepthGap += ramp(3000, 24702);
    shapes << shape(QStringLiteral("true depth, a gap of 24702 after row 1"), 2800, trueDepthGap);
    // Rows at 28.00 to 29.50 m and 39.50 to 41.00 m: 20,000 counts between them.
    QVector<qint32> gap = ramp(1501, 0);
    gap += ramp(1501, 23000);
    shapes << shape(QStringLiteral("a gap in the counts"), 2800, gap);
    // Counts from -6000 under a start of 3.00 m: a probe started at the collar, 3 m above where the header starts.
    shapes << shape(QStringLiteral("a probe started above its start"), 300, ramp(3001, -6000, 4));
    shapes << damaged(QStringLiteral("a damaged row beside a gap"), shape(QString(), 2800, gap), {1501}, -100000, 15,
                      true);

    // A second stitching run: after a pull-back (a drop of 3000) and from zero (a drop beyond any jump).
    QVector<qint32> pulledBack = ramp(2001, 0);
    pulledBack += ramp(1000, 1000);
    shapes << stopped(QStringLiteral("stitched again after a pull-back"), shape(QString(), 1000, pulledBack), 2001, 11);
    QVector<qint32> fromZero = ramp(1501, 0, 20);
    fromZero += ramp(1000, 0, 20);
    shapes << stopped(QStringLiteral("a second run from zero"), shape(QString(), 1000, fromZero), 1501, 12);
    // Two stretches a jump of 37,000 counts apart: neither is damage. The repair keeps the longer as the survey and
    // writes the other beside it; every tool and the add point to the repair.
    QVector<qint32> jumped = ramp(1501, 0);
    jumped += ramp(1500, 40000);
    SurveyShape apart = stopped(QStringLiteral("two stretches a jump apart"), shape(QString(), 1000, jumped), 1501, 17);
    apart.word = QStringLiteral("第 1502 ~ 3001 行（深度 30.00 ~ 31.50 米）");
    shapes << apart;

    shapes << shape(QStringLiteral("one row"), 2800, {0});
    shapes << shape(QStringLiteral("one row at true depth"), 1000, {30000});
    shapes << shape(QStringLiteral("two rows"), 2800, {0, 2});
    shapes << shape(QStringLiteral("three rows at true depth"), 1000, {30000, 30002, 30004});
    // A stuck encoder: 500 rows at 25.00 m.
    shapes << shape(QStringLiteral("rows sharing one count"), 1000, QVector<qint32>(500, 30000));

    // Recorded upward from 25.00 m to 23.50 m: the rule sorts its rows as it sorts a forward survey's.
    const SurveyShape upward = shape(QStringLiteral("upward"), 2500, ramp(3001, 0, 1), 2);
    shapes << upward;
    shapes << damaged(QStringLiteral("upward, row 1 2^31-1"), upward, {0}, kMax, 14, false);
    shapes << damaged(QStringLiteral("upward, row 1501 2^31-1"), upward, {1500}, kMax, 15, true);
    shapes << damaged(QStringLiteral("upward, last row 2^31-1"), upward, {3000}, kMax, 12, false);
    shapes << damaged(QStringLiteral("upward, last two rows -100000"), upward, {2999, 3000}, -100000, 12, false);
    return shapes;
}

SurveyShape SurveyShapes::named(const QString &kind)
{
    for (const SurveyShape &s : all())
        if (s.kind == kind)
            return s;
    return SurveyShape();
}
