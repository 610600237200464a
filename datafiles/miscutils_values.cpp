#include "datafiles/miscutils.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <cmath>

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
    return static_cast<int>(std::floor(v + 0.5));
}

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
        const double slope = double(encoders.at(b) - encoders.at(a)) / (b - a);
        for (int i = a + 1; i < b; ++i) {
            encoders[i] = roundHalfUp(encoders.at(a) + (i - a) * slope);
            depths[i] = sign * (sign * encoders.at(i) * pulseStep / 1000.0 + startDepth);
        }
    }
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
