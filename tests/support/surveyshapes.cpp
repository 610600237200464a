#include "support/surveyshapes.h"

#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

#include <limits>

namespace
{

constexpr qint32 kMax = std::numeric_limits<qint32>::max();

QVector<qint32> ramp(int rows, qint32 first, qint32 step)
{
    QVector<qint32> counts;
    counts.reserve(rows);
    for (int n = 0; n < rows; ++n)
        counts << first + step * n;
    return counts;
}

SurveyShape shape(const QString &kind, int startCm, const QVector<qint32> &counts)
{
    SurveyShape s;
    s.kind = kind;
    s.startCm = startCm;
    s.counts = counts;
    s.total = counts.isEmpty() ? 0 : counts.last();
    s.firstTaken = 0;
    s.lastTaken = counts.size() - 1;
    s.repairedFirst = 0;
    s.repairedLast = counts.size() - 1;
    return s;
}

// The first row's count broken: the rows after it are taken, and kept by the repair.
SurveyShape firstBroken(const QString &kind, SurveyShape s, qint32 count)
{
    s.kind = kind;
    s.counts[0] = count;
    s.firstTaken = 1;
    s.repairedFirst = 1;
    s.checkCode = 14;
    s.word = QStringLiteral("第一行数据损坏（第 1 行的脉冲数 %1，第 2 行的脉冲数 %2）").arg(count).arg(s.counts[1]);
    return s;
}

// The last row's count broken (and the header's total with it when total): the rows before it are taken.
SurveyShape lastBroken(const QString &kind, SurveyShape s, qint32 count, bool total)
{
    s.kind = kind;
    const int last = s.counts.size() - 1;
    s.word = QStringLiteral("最后一行数据损坏（第 %1 行的脉冲数 %2，前一行 %3）")
                 .arg(last + 1)
                 .arg(count)
                 .arg(s.counts[last - 1]);
    s.counts[last] = count;
    if (total)
        s.total = count;
    s.lastTaken = last - 1;
    s.repairedLast = last - 1;
    s.checkCode = 12;
    return s;
}

// Rows from row on broken: the tools refuse the survey, the repair keeps the rows before.
SurveyShape brokenFrom(const QString &kind, SurveyShape s, int row, int rows, qint32 count, bool total)
{
    s.kind = kind;
    s.word = QStringLiteral("文件尾出现错误数据（第 %1 行的脉冲数 %2，前一行 %3）")
                 .arg(row + 1)
                 .arg(count)
                 .arg(s.counts[row - 1]);
    for (int r = row; r < row + rows; ++r)
        s.counts[r] = count;
    if (total)
        s.total = count;
    s.refused = true;
    s.repairedLast = row - 1;
    s.checkCode = 12;
    return s;
}

} // namespace

LYNXheader SurveyShape::header() const
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setPulseStepUnits(h, kPulseUnits);
    MiscUtils::setHeaderBeginDepth(&h, startCm);
    h.bore_diameter = 96;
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
    return startCm + counts.at(n) * (kPulseUnits / 100000.0) / 10.0;
}

QVector<double> SurveyShape::depthsCm(int first, int last) const
{
    QVector<double> depths;
    for (int n = first; n <= last; ++n)
        depths << rowDepthCm(n);
    return depths;
}

QVector<SurveyShape> SurveyShapes::all()
{
    QVector<SurveyShape> shapes;
    // 10.00 to 13.00 m, a row a millimetre.
    const SurveyShape sound = shape(QStringLiteral("sound"), 1000, ramp(3001, 0, 2));
    // Kept at its true depth: the counts begin where the recording began, the rows at 25.00 to 28.00 m.
    const SurveyShape trueDepth = shape(QStringLiteral("true depth"), 1000, ramp(3001, 30000, 2));
    shapes << sound << trueDepth;

    shapes << firstBroken(QStringLiteral("first row 2^31-1"), sound, kMax);
    shapes << firstBroken(QStringLiteral("first row -100000"), sound, -100000);
    shapes << firstBroken(QStringLiteral("true depth, first row 0"), trueDepth, 0);
    // The rows 40.35 to 43.35 m under a start of 28.00 m, the first row at the start: 24,700 counts (12.35 m) from
    // the second row, within the bound a jump between two rows may reach.
    SurveyShape above = shape(QString(), 2800, ramp(3001, 24700, 2));
    shapes << firstBroken(QStringLiteral("first row 24700 counts above the rest"), above, 0);
    shapes << firstBroken(QStringLiteral("two rows, first 2^31-1"), shape(QString(), 1000, {0, 2}), kMax);

    shapes << lastBroken(QStringLiteral("last row 2^31-1"), sound, kMax, false);
    shapes << lastBroken(QStringLiteral("last row and total 2^31-1"), sound, kMax, true);
    shapes << lastBroken(QStringLiteral("true depth, last row -100000"), trueDepth, -100000, false);
    shapes << brokenFrom(QStringLiteral("true depth, one bad count further on"), trueDepth, 1500, 1, kMax, false);
    // A card's damage: the last three rows and the header's total carry one broken count.
    shapes << brokenFrom(QStringLiteral("last three rows and total 987654330"),
                         shape(QString(), 1000, ramp(2001, 0, 2)), 1998, 3, 987654330, true);

    shapes << shape(QStringLiteral("one row"), 2800, {0});
    shapes << shape(QStringLiteral("one row at true depth"), 1000, {30000});
    shapes << shape(QStringLiteral("two rows"), 2800, {0, 2});
    shapes << shape(QStringLiteral("three rows at true depth"), 1000, {30000, 30002, 30004});
    // A stuck encoder: 500 rows at 25.00 m.
    shapes << shape(QStringLiteral("rows sharing one count"), 1000, QVector<qint32>(500, 30000));
    // Rows at 28.00 to 29.50 m and 39.50 to 41.00 m: 20,000 counts between them, a gap the check lets pass.
    QVector<qint32> gap = ramp(1501, 0, 2);
    gap += ramp(1501, 23000, 2);
    shapes << shape(QStringLiteral("a gap in the counts"), 2800, gap);
    return shapes;
}

SurveyShape SurveyShapes::named(const QString &kind)
{
    for (const SurveyShape &s : all())
        if (s.kind == kind)
            return s;
    return SurveyShape();
}
