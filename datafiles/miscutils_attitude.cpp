// Attitudes written into description texts ("NE56° ∠23°", "倾向56° 倾角23°", "走向N34°W NE23°") and read
// back as numbers.

#include "datafiles/miscutils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocale>

#include <cmath>

namespace
{

const QChar kDegree(0x00B0);
const QChar kAngle(0x2220);

void logLine(const QString &line)
{
    qDebug().noquote() << line;
}

bool isNumberChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(' ');
}

// Converts the text of a number the way the attitude texts need: C locale, surrounding spaces ignored,
// anything that does not convert is 0.
double numberValue(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

// The number written just before the "°" at degreeIndex, with the index of the character that ends it
// on the left and its quadrant ("NE", "NW", "SE", "SW" or empty). False when the number runs into the start
// of the text.
bool numberBeforeDegree(const QString &text, int degreeIndex, double &value, int &stopIndex, QString &quadrant)
{
    int i = degreeIndex - 1;
    while (i >= 0 && isNumberChar(text.at(i)))
        --i;
    if (i < 0)
        return false;
    stopIndex = i;
    value = numberValue(text.mid(i + 1, degreeIndex - i - 1));

    const QChar stop = text.at(i);
    const QChar after = degreeIndex + 1 < text.size() ? text.at(degreeIndex + 1) : QChar();
    QChar eastWest;
    QChar northSouth;
    auto isEastWest = [](QChar c) { return c == QLatin1Char('E') || c == QLatin1Char('W'); };
    if (isEastWest(after)) {
        eastWest = after;
        northSouth = stop;
    } else if (isEastWest(stop)) {
        eastWest = stop;
        if (i > 0)
            northSouth = text.at(i - 1);
    }
    quadrant.clear();
    if (!eastWest.isNull() && (northSouth == QLatin1Char('N') || northSouth == QLatin1Char('S')))
        quadrant = QString(northSouth) + eastWest;
    return true;
}

bool isQuadrant(const QString &text)
{
    return text == QLatin1String("NE") || text == QLatin1String("NW") || text == QLatin1String("SE") ||
           text == QLatin1String("SW");
}

double intoFullTurn(double azimuth)
{
    azimuth = std::fmod(azimuth, 360.0);
    if (azimuth < 0.0)
        azimuth += 360.0;
    return azimuth;
}

// Distance from an azimuth to the middle of a quadrant, in degrees (0 to 180).
double distanceToQuadrant(double azimuth, const QString &quadrant)
{
    double middle = 45.0;
    if (quadrant == QLatin1String("SE"))
        middle = 135.0;
    else if (quadrant == QLatin1String("SW"))
        middle = 225.0;
    else if (quadrant == QLatin1String("NW"))
        middle = 315.0;
    const double difference = std::fabs(intoFullTurn(azimuth) - middle);
    return difference > 180.0 ? 360.0 - difference : difference;
}

bool isDirection(double value)
{
    return std::isfinite(value) && value >= 0.0 && value <= 360.0;
}

} // namespace

bool MiscUtils::hasOccurrenceInfo(const QString &text)
{
    if (text.contains(QLatin1String("DR:")))
        return true;
    if (text.contains(kDegree) && text.contains(kAngle))
        return true;
    // Looked up translated, like the interface's own words.
    const char *quadrants[] = {QT_TRANSLATE_NOOP("MiscUtils", "NE"), QT_TRANSLATE_NOOP("MiscUtils", "NW"),
                               QT_TRANSLATE_NOOP("MiscUtils", "SE"), QT_TRANSLATE_NOOP("MiscUtils", "SW")};
    for (const char *quadrant : quadrants) {
        if (text.contains(QCoreApplication::translate("MiscUtils", quadrant)))
            return true;
    }
    const char *words[] = {QT_TRANSLATE_NOOP("MiscUtils", "倾向"), QT_TRANSLATE_NOOP("MiscUtils", "倾角"),
                           QT_TRANSLATE_NOOP("MiscUtils", "走向")};
    for (const char *word : words) {
        if (text.contains(QCoreApplication::translate("MiscUtils", word)))
            return true;
    }
    return text.count(kDegree) == 2;
}

QVector2D MiscUtils::parseOccurrenceText(QString text)
{
    QVector2D result(-100.0f, -100.0f);
    if (text.count(kDegree) < 2) {
        logLine(QStringLiteral("产状描述格式错误，直接退出！"));
        return result;
    }

    // The dip: the number before the last "°".
    double dip = 0.0;
    int stopIndex = -1;
    QString secondQuadrant;
    if (!numberBeforeDegree(text, text.lastIndexOf(kDegree), dip, stopIndex, secondQuadrant))
        return result;
    // A dip beyond 0..90, or a number too long to be finite, is no attitude.
    if (!isDip(dip)) {
        logLine(QStringLiteral("产状描述格式错误，直接退出！"));
        return result;
    }
    result.setY(float(dip));
    text.truncate(stopIndex + 1);

    // The dip direction or strike: the number before the last "°" of what is left.
    const int degreeIndex = text.lastIndexOf(kDegree);
    if (degreeIndex < 0)
        return result;
    double direction = 0.0;
    QString firstQuadrant;
    if (!numberBeforeDegree(text, degreeIndex, direction, stopIndex, firstQuadrant))
        return result;
    // Neither a bearing beyond a full turn ("SW999°") nor what the quadrant rules make of one is a
    // direction.
    if (!isDirection(direction)) {
        logLine(QStringLiteral("产状描述格式错误，直接退出！"));
        return QVector2D(-100.0f, -100.0f);
    }
    result.setX(float(direction));
    occurrenceAngle2NewFormat(result, firstQuadrant, secondQuadrant);
    if (!isDirection(result.x())) {
        logLine(QStringLiteral("产状描述格式错误，直接退出！"));
        return QVector2D(-100.0f, -100.0f);
    }
    return result;
}

void MiscUtils::occurrenceAngle2NewFormat(QVector2D &angle, const QString &firstQuadrant, const QString &secondQuadrant)
{
    double x = angle.x();
    if (secondQuadrant.isEmpty() && firstQuadrant.isEmpty())
        return;

    if (!isQuadrant(secondQuadrant)) {
        // The first number is a quadrant bearing of the dip direction (N34°W is 326).
        if (firstQuadrant == QLatin1String("NE")) {
            return;
        } else if (firstQuadrant == QLatin1String("NW")) {
            if (x < 90.0)
                x = 360.0 - x;
        } else if (firstQuadrant == QLatin1String("SE")) {
            x = 180.0 - x;
        } else if (firstQuadrant == QLatin1String("SW")) {
            x = x + 180.0;
            if (x > 360.0)
                x -= 360.0;
        } else {
            logLine(QStringLiteral("occurrenceAngle2NewFormat: 不属于任何可能性的情况!\r\n"));
            return;
        }
        angle.setX(float(x));
        return;
    }

    if (firstQuadrant.isEmpty())
        return;
    if (!isQuadrant(firstQuadrant)) {
        if (x > 360.0)
            angle.setX(float(x - 360.0));
        return;
    }

    // The first number is a strike in quadrant notation and the dip carries its own quadrant: the dip
    // direction is the normal to the strike that falls on the dip's side.
    double strike = x;
    if (firstQuadrant == QLatin1String("SE"))
        strike = 180.0 - x;
    else if (firstQuadrant == QLatin1String("SW"))
        strike = 180.0 + x;
    else if (firstQuadrant == QLatin1String("NW"))
        strike = 360.0 - x;
    const double right = intoFullTurn(strike + 90.0);
    const double left = intoFullTurn(strike - 90.0);
    // Nearer the middle of the quadrant is the one inside it; for a dip quadrant along the strike itself
    // (neither inside) the nearer still wins, the right-hand normal on a tie.
    x = distanceToQuadrant(left, secondQuadrant) < distanceToQuadrant(right, secondQuadrant) ? left : right;
    angle.setX(float(x));
}

void MiscUtils::extractDipAngle(const QString &text, double &dip, int &decimals)
{
    if (text.count(kDegree) < 2) {
        logLine(QStringLiteral("产状描述中没有角度信息，直接退出！"));
        return;
    }
    const int degreeIndex = text.lastIndexOf(kDegree);
    int foundDecimals = -1;
    int count = 0;
    for (int i = degreeIndex - 1; i >= 0; --i, ++count) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') || c.isDigit())
            continue;
        if (c == QLatin1Char('.')) {
            foundDecimals = count;
            continue;
        }
        const double value = numberValue(text.mid(i + 1, degreeIndex - i - 1));
        if (!isDip(value)) {
            logLine(QStringLiteral("产状描述中没有角度信息，直接退出！"));
            return;
        }
        dip = value;
        if (foundDecimals >= 0)
            decimals = foundDecimals;
        logLine(QString::asprintf("提取倾角 ... %s, %f, %d", text.toUtf8().constData(), dip, decimals));
        return;
    }
}

bool MiscUtils::isDipDirection(double value)
{
    return std::isfinite(value) && value >= 0.0 && value <= 360.0;
}

bool MiscUtils::isDip(double value)
{
    return std::isfinite(value) && value >= 0.0 && value <= 90.0;
}
