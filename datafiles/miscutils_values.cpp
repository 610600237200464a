#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <cmath>
#include <limits>

#include "datafiles/grdatafilerecord.h"

const QStringList MiscUtils::presetDescTexts{
    QStringLiteral("塑料套管"),
    QStringLiteral("钢套管"),
    QStringLiteral("水位"),
    QStringLiteral("微张裂隙"),
    QStringLiteral("近水平微张裂隙"),
    QStringLiteral("缓倾角微张裂隙"),
    QStringLiteral("陡倾角微张裂隙"),
    QStringLiteral("张开裂隙，缝宽cm"),
    QStringLiteral("近水平张开裂隙，缝宽cm"),
    QStringLiteral("缓倾角张开裂隙，缝宽cm"),
    QStringLiteral("陡倾角张开裂隙，缝宽cm"),
    QStringLiteral("掉块"),
    QStringLiteral("多条裂隙交错发育"),
    QStringLiteral("孔底"),
};
const QList<int> MiscUtils::presetDescTypes{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

namespace
{

int roundHalfUp(double v)
{
    // Values come from files: one that is not a number, or beyond int, must not reach the conversion.
    if (!std::isfinite(v))
        return 0;
    const double r = std::floor(v + 0.5);
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

// a - b, and a + b, kept within the range of their type instead of wrapping.
int clampedDifference(qint64 a, qint64 b)
{
    if ((b < 0 && a > std::numeric_limits<qint64>::max() + b) || (b > 0 && a < std::numeric_limits<qint64>::min() + b))
        return b < 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return int(qBound<qint64>(std::numeric_limits<int>::min(), a - b, std::numeric_limits<int>::max()));
}

qint64 clampedSum(qint64 a, int b)
{
    if (b > 0 && a > std::numeric_limits<qint64>::max() - b)
        return std::numeric_limits<qint64>::max();
    if (b < 0 && a < std::numeric_limits<qint64>::min() - b)
        return std::numeric_limits<qint64>::min();
    return a + b;
}

// Gamma samples deeper (or higher) than any hole would make the millimetre grid unbounded.
constexpr double kMaxGammaDepthMm = MiscUtils::kMaxHoleDepthM * 1000.0;

QString withoutBlanks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

const QRegularExpression &numberPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[-+]?\\d*\\.?\\d+"));
    return pattern;
}

} // namespace

void MiscUtils::getRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> &out)
{
    if (presetDescTexts.isEmpty() || presetDescTexts.size() != presetDescTypes.size())
        return;
    for (int i = 0; i < presetDescTexts.size(); ++i) {
        QSharedPointer<RockDescTempInfo> info(new RockDescTempInfo);
        info->id = 0;
        info->desc_type = presetDescTypes.at(i);
        info->desc_info = presetDescTexts.at(i);
        out.append(info);
    }
}

QVector<QPoint> MiscUtils::parseCoordPos(const QString &text)
{
    QVector<QPoint> points;
    if (text.isEmpty())
        return points;
    QString cleaned = withoutBlanks(text);
    cleaned.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    const QStringList items = cleaned.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QStringList pieces = item.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // An item needs two numbers; anything else (a lone number, stray characters, a value out of the
        // integer range) is not a point and is skipped rather than read as a made-up one.
        if (pieces.size() < 2)
            continue;
        bool okX = false;
        bool okY = false;
        const int x = pieces.at(0).toInt(&okX);
        const int y = pieces.at(1).toInt(&okY);
        if (!okX || !okY)
            continue;
        points.append(QPoint(x, y));
    }
    return points;
}

void MiscUtils::interpolateEncoderDepth(QVector<int> &encoders, QVector<double> &depths, double pulseStep, int sign,
                                        double startDepth)
{
    const int n = encoders.size();
    // A list of fewer than two rows has no run to spread; depths must pair with encoders row for row.
    if (n < 2)
        return;
    if (depths.size() != n) {
        qWarning("interpolateEncoderDepth: %d encoder counts but %d depths", n, int(depths.size()));
        return;
    }
    // Runs of equal counts, each ending where the count changes; the run that reaches the last row
    // has no end count to spread towards and is not recorded.
    QVector<QPair<int, int>> runs;
    int start = 0;
    for (int i = 1; i < n; ++i) {
        if (encoders.at(i) != encoders.at(i - 1)) {
            runs.append(qMakePair(start, i));
            start = i;
        }
    }
    for (const QPair<int, int> &run : qAsConst(runs)) {
        const int a = run.first;
        const int b = run.second;
        const double slope = (double(encoders.at(b)) - encoders.at(a)) / (b - a);
        for (int i = a + 1; i < b; ++i) {
            encoders[i] = roundHalfUp(encoders.at(a) + (i - a) * slope);
            depths[i] = sign * (sign * encoders.at(i) * pulseStep / 1000.0 + startDepth);
        }
    }
}

namespace
{

// The samples of a gamma list reduced to what the resampling needs, in list order.
struct GammaColumns {
    QVector<int> depthMm;
    QVector<double> gamma;
    QVector<double> gamma2;
    QVector<double> temperature;
    QVector<qint64> time;
};

// The four filled sequences (gamma, second gamma, temperature, time since the first sample), one
// point per millimetre from 0 (or the first depth, when that is below 0) to the last depth.
struct FilledColumns {
    QVector<QPoint> gamma;
    QVector<QPoint> gamma2;
    QVector<QPoint> temperature;
    QVector<QPoint> time;
    int count() const { return qMin(qMin(gamma.size(), gamma2.size()), qMin(temperature.size(), time.size())); }
};

QVector<QPoint> fillValues(const QVector<int> &depthMm, const QVector<double> &values)
{
    QVector<QPoint> points;
    points.reserve(depthMm.size() + 1);
    for (int i = 0; i < depthMm.size(); ++i)
        points.append(QPoint(depthMm.at(i), roundHalfUp(values.at(i) * 10.0)));
    if (points.first().x() > 0)
        points.prepend(QPoint(0, points.first().y()));
    QVector<QPoint> filled;
    MiscUtils::fillLinearSteps(points, filled);
    return filled;
}

// Points the millimetre grid of these depths would hold: one per millimetre of every step down, one per
// step up or in place, from 0 when the first depth is below the surface.
qint64 filledPointCount(const QVector<int> &depthMm)
{
    qint64 count = 1;
    qint64 previous = qMin(0, depthMm.first());
    for (int depth : depthMm) {
        count += qMax<qint64>(1, qint64(depth) - previous);
        previous = depth;
    }
    return count;
}

FilledColumns resampleColumns(const GammaColumns &in)
{
    FilledColumns out;
    if (in.depthMm.isEmpty())
        return out;
    // Each record is within the deepest hole, but records that run down and up again many times would make
    // the grid as many times longer (a few hundred bytes could ask for gigabytes and minutes). One pass down
    // the deepest hole is the most any survey needs.
    const qint64 points = filledPointCount(in.depthMm);
    if (points > qint64(kMaxGammaDepthMm) + 1) {
        qWarning("伽玛记录深度往复过多, 插值点数超出上限, 不做插值 ... %lld", points);
        return out;
    }
    out.gamma = fillValues(in.depthMm, in.gamma);
    out.gamma2 = fillValues(in.depthMm, in.gamma2);
    out.temperature = fillValues(in.depthMm, in.temperature);

    QVector<QPoint> times;
    times.reserve(in.depthMm.size() + 1);
    const qint64 first = in.time.first();
    for (int i = 0; i < in.depthMm.size(); ++i)
        times.append(QPoint(in.depthMm.at(i), clampedDifference(in.time.at(i), first)));
    if (times.first().x() > 0)
        times.prepend(QPoint(0, 0));
    MiscUtils::fillLinearSteps(times, out.time);
    return out;
}

// Samples of the filled grid that lie before the first record: they only start the grid at 0, so that sample
// index k stays k mm deep, and were never logged.
int notLoggedCount(const GammaColumns &in)
{
    return in.depthMm.isEmpty() ? 0 : qMax(0, in.depthMm.first());
}

// Time of filled sample k; a logged sample never takes the mark of the samples that were not logged.
qint64 sampleTime(int k, int notLogged, qint64 firstTime, int offset)
{
    if (k < notLogged)
        return GrDataInfo::kNotLoggedTime;
    const qint64 t = clampedSum(firstTime, offset);
    return t == GrDataInfo::kNotLoggedTime ? t + 1 : t;
}

void logNotNumbers(const char *caller, int count)
{
    if (count > 0)
        qWarning("%s: 伽玛采样的伽马、第二道伽马或温度值不是数值 (NaN 或无穷大), 视为损坏, 忽略 %d 条", caller, count);
}

void logResampleTime(const QElapsedTimer &timer)
{
    qDebug("插值算法消耗时间 msTestTime.elapsed() ... %d", int(timer.elapsed()));
}

} // namespace

void MiscUtils::interpolateGrDataList(QList<QSharedPointer<GrDataInfo>> &samples)
{
    QElapsedTimer timer;
    timer.start();
    const QList<QSharedPointer<GrDataInfo>> copy = samples;
    samples.clear();
    // A gamma table with no samples resamples to nothing.
    if (copy.isEmpty()) {
        logResampleTime(timer);
        return;
    }
    GammaColumns columns;
    int notNumbers = 0;
    for (const QSharedPointer<GrDataInfo> &s : copy) {
        // Samples above the first logged depth are no measurement to resample from.
        if (!s || !s->isLogged())
            continue;
        const double depthMm = s->depth * 1000.0;
        if (!std::isfinite(depthMm) || std::fabs(depthMm) > kMaxGammaDepthMm) {
            qWarning("interpolateGrDataList: 伽玛采样深度超出范围, 忽略 ... %f m", s->depth);
            continue;
        }
        if (!MiscUtils::grValuesAreNumbers(s->gr_data, s->gr_data_2, s->temp_data)) {
            ++notNumbers;
            continue;
        }
        columns.depthMm.append(roundHalfUp(depthMm));
        columns.gamma.append(s->gr_data);
        columns.gamma2.append(s->gr_data_2);
        columns.temperature.append(s->temp_data);
        columns.time.append(s->time);
    }
    logNotNumbers("interpolateGrDataList", notNumbers);
    if (columns.depthMm.isEmpty()) {
        logResampleTime(timer);
        return;
    }
    const FilledColumns filled = resampleColumns(columns);
    const qint64 firstTime = columns.time.first();
    const int notLogged = notLoggedCount(columns);
    const int count = filled.count();
    samples.reserve(count);
    for (int k = 0; k < count; ++k) {
        QSharedPointer<GrDataInfo> s(new GrDataInfo);
        s->id = k + 1;
        s->data_idx = k;
        s->time = sampleTime(k, notLogged, firstTime, filled.time.at(k).y());
        s->depth = filled.gamma.at(k).x() / 1000.0;
        s->gr_data = filled.gamma.at(k).y() / 10.0;
        s->gr_data_2 = filled.gamma2.at(k).y() / 10.0;
        s->temp_data = filled.temperature.at(k).y() / 10.0;
        samples.append(s);
    }
    logResampleTime(timer);
}

void MiscUtils::interpolateGrDataFileRecords(QList<QSharedPointer<GrDataFileRecord>> &records)
{
    QElapsedTimer timer;
    timer.start();
    const QList<QSharedPointer<GrDataFileRecord>> copy = records;
    records.clear();
    // A gamma file with a header and no records resamples to nothing.
    if (copy.isEmpty()) {
        logResampleTime(timer);
        return;
    }
    GammaColumns columns;
    int notNumbers = 0;
    for (const QSharedPointer<GrDataFileRecord> &r : copy) {
        // The record is packed: copy each field out rather than bind a reference to it.
        const qint32 depth = r->depth;
        const qint64 time = r->time;
        const double gamma = r->gr_data, gamma2 = r->gr_data_2, temperature = r->temp_data;
        if (std::fabs(double(depth)) > kMaxGammaDepthMm) {
            qWarning("interpolateGrDataFileRecords: 伽玛记录深度超出范围, 忽略 ... %d mm", depth);
            continue;
        }
        if (!MiscUtils::grValuesAreNumbers(gamma, gamma2, temperature)) {
            ++notNumbers;
            continue;
        }
        columns.depthMm.append(depth);
        columns.gamma.append(gamma);
        columns.gamma2.append(gamma2);
        columns.temperature.append(temperature);
        columns.time.append(time);
    }
    logNotNumbers("interpolateGrDataFileRecords", notNumbers);
    if (columns.depthMm.isEmpty()) {
        logResampleTime(timer);
        return;
    }
    const FilledColumns filled = resampleColumns(columns);
    const qint64 firstTime = columns.time.first();
    const int notLogged = notLoggedCount(columns);
    const int count = filled.count();
    records.reserve(count);
    for (int k = 0; k < count; ++k) {
        QSharedPointer<GrDataFileRecord> r(new GrDataFileRecord);
        r->depth = filled.gamma.at(k).x();
        r->time = sampleTime(k, notLogged, firstTime, filled.time.at(k).y());
        r->gr_data = filled.gamma.at(k).y() / 10.0;
        r->temp_data = filled.temperature.at(k).y() / 10.0;
        r->gr_data_2 = filled.gamma2.at(k).y() / 10.0;
        records.append(r);
    }
    logResampleTime(timer);
}

void MiscUtils::smoothGrData(QList<QSharedPointer<GrDataInfo>> &samples, int window)
{
    const int n = samples.size();
    if (n == 0)
        return;
    const int h = qMax(0, window / 2);
    QVector<double> smoothed(n);
    for (int i = 0; i < n; ++i) {
        const int first = qMax(0, i - h);
        const int last = qMin(n - 1, i + h);
        double sum = 0.0;
        for (int j = first; j <= last; ++j)
            sum += samples.at(j)->gr_data;
        smoothed[i] = sum / (last - first + 1);
    }
    for (int i = 0; i < n; ++i)
        samples[i]->gr_data = smoothed.at(i);
}

double MiscUtils::getPageLength(unsigned index)
{
    return index <= 19 ? 50.0 * (index + 1) : 0.0;
}

void MiscUtils::getRockDescAngleLengthList(QList<QSharedPointer<RockDescInfo>> &marks, QVector<QVector3D> &out)
{
    for (const QSharedPointer<RockDescInfo> &mark : qAsConst(marks)) {
        float length = -100.0f;
        const QString text = withoutBlanks(mark->rock_desc);
        const int at = text.indexOf(QStringLiteral("L="));
        if (at >= 0) {
            const QString rest = text.mid(at + 2);
            int run = 0;
            while (run < rest.size() &&
                   (rest.at(run).isDigit() || rest.at(run) == QLatin1Char('-') || rest.at(run) == QLatin1Char('.')))
                ++run;
            // A length given in centimetres is not a trace length in metres.
            if (run > 0 && !rest.midRef(run).startsWith(QLatin1String("cm"))) {
                bool ok = false;
                const double value = rest.leftRef(run).toDouble(&ok);
                length = ok ? float(value) : 0.0f;
            }
        }
        out.append(QVector3D(float(mark->h_angle), float(mark->p_angle), length));
    }
}

void MiscUtils::negateValue(double &value)
{
    value = -value;
}

void MiscUtils::negateValueAsFloat(double &value)
{
    value = -static_cast<float>(value);
}

float MiscUtils::addHalfTurn(float angle)
{
    angle += 180.0f;
    if (angle > 360.0f)
        angle -= 360.0f;
    return angle;
}

float MiscUtils::subtractHalfTurn(float angle)
{
    angle -= 180.0f;
    if (angle < 0.0f)
        angle += 360.0f;
    return angle;
}

QString MiscUtils::findFirstNumber(const QString &text)
{
    return numberPattern().match(text).captured(0);
}

QStringList MiscUtils::findAllNumbers(const QString &text)
{
    QStringList numbers;
    QRegularExpressionMatchIterator it = numberPattern().globalMatch(text);
    while (it.hasNext())
        numbers.append(it.next().captured(0));
    return numbers;
}

bool MiscUtils::isNumberValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A value that is no number (NaN, an infinity) was never measured: resampled, it would read as 0 and draw a trough
// to 0 that no sample holds. Such a sample is left out and its neighbours span the gap.
bool MiscUtils::grValuesAreNumbers(double gamma, double gamma2, double temperature)
{
    return std::isfinite(gamma) && std::isfinite(gamma2) && std::isfinite(temperature);
}
