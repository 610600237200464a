/*
 * Turns a dip direction and a dip in degrees into one of the numbered text forms, and sets that
 * text behind the depths and height of a mark. The public summaries settle the elevations and the
 * decimals and hand both to summaryText, which calls attitudeText for the angles. There
 * dipDirectionOf and strikeOf supply the quadrant letters and the number to print, and a switch
 * puts the pieces in order. Nothing is kept between calls, but the shorter overloads read the
 * decimals from SystemConfig, so a changed setting shows at the next call.
 */
#include "imageview/attitudenotation.h"

#include "app/systemconfig.h"
#include "numeric/miscutils_numeric.h"

#include <QCoreApplication>
#include <QDebug>

namespace
{

const QChar kDegree(0x00B0);

// The three words belong to the unrolled view's translation context: that is where the translators
// find them, whatever class builds the text.
QString word(const char *text)
{
    // The Chinese source words are the lookup keys and must match the translation entries exactly;
    // where no translation is found, Qt gives the key itself back.
    return QCoreApplication::translate("ImagePlanarHelperWidget", text);
}

// Rounding happens here, after the quadrant was chosen from the unrounded value: 89.996 with 2
// decimals prints as 90.00 but keeps the letters N and E.
QString angle(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Quadrant letters and the angle written for the dip direction.
struct DipDirection {
    QString ns;
    QString ew;
    double value = 0.0;
};

// Mode 1 measures from the nearer of north and south: 135 gives S, E and 45; 200 gives S, W and
// 20; 300 gives N, W and 60. Mode 0 keeps the number and adds letters only. The modes part at the
// limits: exactly 90 is S and E in mode 0, N and E in mode 1. Above 360, mode 1 leaves the letters
// empty and the number unchanged.
DipDirection dipDirectionOf(double a, int displayMode)
{
    DipDirection r;
    r.value = a;
    if (displayMode == 0) {
        r.ew = a > 180.0 ? QStringLiteral("W") : QStringLiteral("E");
        r.ns = (a < 90.0 || a >= 270.0) ? QStringLiteral("N") : QStringLiteral("S");
    } else if (displayMode == 1) {
        if (a <= 90.0) {
            r.ew = QStringLiteral("E");
            r.ns = QStringLiteral("N");
        } else if (a <= 180.0) {
            r.ew = QStringLiteral("E");
            r.ns = QStringLiteral("S");
            r.value = 180.0 - a;
        } else if (a <= 270.0) {
            r.ew = QStringLiteral("W");
            r.ns = QStringLiteral("S");
            r.value = a - 180.0;
        } else if (a <= 360.0) {
            r.ew = QStringLiteral("W");
            r.ns = QStringLiteral("N");
            r.value = 360.0 - a;
        }
    }
    return r;
}

// The strike as a bearing from north, whatever the display mode.
struct Strike {
    QString n;
    QString ew;
    double value = 0.0;
};

// The strike lies at right angles to the dip direction and is written from north towards east or
// west, so its number stays within 0 to 90 for inputs from 0 to 360. A dip direction of 30 gives N
// 60 W, 120 gives N 30 E, 200 gives N 70 W and 300 gives N 30 E.
Strike strikeOf(double a)
{
    Strike s;
    s.value = a;
    if (a <= 90.0) {
        s.ew = QStringLiteral("W");
        s.value = 90.0 - a;
    } else if (a <= 180.0) {
        s.ew = QStringLiteral("E");
        s.value = a - 90.0;
    } else if (a <= 270.0) {
        s.ew = QStringLiteral("W");
        s.value = 270.0 - a;
    } else if (a <= 360.0) {
        s.ew = QStringLiteral("E");
        s.value = a - 270.0;
    } else {
        // Above 360 there is no quadrant: both letters stay empty and the angle goes out as it
        // came.
        return s;
    }
    s.n = QStringLiteral("N");
    return s;
}

// The second range is the first moved up by 11, the blank-separated twins. A notation whose case
// below uses st must be listed here, or it prints a strike of 0 without letters.
bool hasStrike(int notation)
{
    return (notation >= 6 && notation <= 10) || (notation >= 17 && notation <= 21);
}

} // namespace

int AttitudeNotation::angleDecimals(int setting)
{
    // A setting outside the list, negative ones included, falls back to 2, so QString::number gets
    // a usable precision whatever the settings file holds.
    return (setting == 0 || setting == 1 || setting == 3) ? setting : 2;
}

int AttitudeNotation::depthDecimals(int setting)
{
    return (setting == 0 || setting == 1 || setting == 2) ? setting : 3;
}

QString AttitudeNotation::attitudeText(double dipDirection, double dip, int notation, int displayMode, int angleSetting)
{
    // Past this check the index folded below lies in 0..10, and the switch has a case for each of
    // those.
    if (notation < 0 || notation >= NotationCount)
        return QString();

    const int dec = angleDecimals(angleSetting);
    const DipDirection dd = dipDirectionOf(dipDirection, displayMode);
    const QString A = angle(dd.value, dec);
    const QString D = angle(dip, dec);
    const QString deg(kDegree);

    Strike st;
    if (hasStrike(notation)) {
        st = strikeOf(dipDirection);
        qDebug("走向 str_zx_e_w, str_zx_s_n ... %s, %s", qUtf8Printable(st.ew), qUtf8Printable(st.n));
    }
    // Cases 0 to 5 don't use T; for them it is just the formatted zero of an untouched Strike.
    const QString T = angle(st.value, dec);

    // Notations 11..21 are 0..10 with blanks in place of the comma separators.
    const bool blanks = notation >= 11;
    const QString sep = blanks ? QStringLiteral(" ") : QStringLiteral(", ");
    const QString dipDir = word("倾向");
    const QString dipWord = word("倾角");
    const QString strikeWord = word("走向");

    QString text;
    // Notation 17 folds to case 6, for instance. With dip direction 120, dip 45, display mode 0
    // and no decimals, case 6 gives 走向NE30°, SE45° and case 10 gives N30°E, 120°SE, ∠45°. Every
    // case ends with the dip and its degree sign, which reading the dip back as the last number
    // before the sign relies on; a new case must do the same.
    switch (blanks ? notation - 11 : notation) {
    case 0:
        text = A + deg + sep + QStringLiteral("∠") + D + deg;
        break;
    case 1:
        text = dd.ns + A + deg + dd.ew + sep + QStringLiteral("∠") + D + deg;
        break;
    case 2:
        text = dd.ns + dd.ew + A + deg + sep + QStringLiteral("∠") + D + deg;
        break;
    case 3:
        text = dipDir + A + deg + sep + dipWord + D + deg;
        break;
    case 4:
        text = dipDir + dd.ns + A + deg + dd.ew + sep + dipWord + D + deg;
        break;
    case 5:
        text = dipDir + dd.ns + dd.ew + A + deg + sep + dipWord + D + deg;
        break;
    case 6:
        text = strikeWord + st.n + st.ew + T + deg + sep + dd.ns + dd.ew + D + deg;
        break;
    case 7:
        text = dipDir + A + deg + sep + strikeWord + T + deg + sep + dipWord + D + deg;
        break;
    case 8:
        text = dipDir + dd.ns + A + deg + dd.ew + sep + strikeWord + st.n + T + deg + st.ew + sep + dipWord + D + deg;
        break;
    case 9:
        text = dipDir + dd.ns + dd.ew + A + deg + sep + strikeWord + st.n + st.ew + T + deg + sep + dipWord + D + deg;
        break;
    case 10:
        text = st.n + T + deg + st.ew + sep + A + deg + dd.ns + dd.ew + sep + QStringLiteral("∠") + D + deg;
        break;
    }

    if ((notation >= 6 && notation <= 10) || notation == 17 || notation == 18 || notation == 19 || notation == 21)
        qDebug("strCZResult ... %s", qUtf8Printable(text));
    return text;
}

QString AttitudeNotation::attitudeText(double dipDirection, double dip, int notation, int displayMode)
{
    return attitudeText(dipDirection, dip, notation, displayMode, SystemConfig::getRockAngleDecimalLen());
}

QString AttitudeNotation::summary(double topDepth, double bottomDepth, double dipDirection, double dip, int notation,
                                  int displayMode, bool asElevation, double mouthElevation, int depthSetting,
                                  int angleSetting)
{
    // Both elevations are worked out whether or not they are wanted: a mouth at 150 and a top
    // depth of 12.5 give 137.5.
    return summaryText(topDepth, bottomDepth, mouthElevation - topDepth, mouthElevation - bottomDepth, dipDirection,
                       dip, notation, displayMode, asElevation, depthSetting, angleSetting);
}

QString AttitudeNotation::summaryWithElevations(double topDepth, double bottomDepth, double topElevation,
                                                double bottomElevation, double dipDirection, double dip, int notation,
                                                int displayMode, bool asElevation)
{
    return summaryText(topDepth, bottomDepth, topElevation, bottomElevation, dipDirection, dip, notation, displayMode,
                       asElevation, SystemConfig::getRockDepthDecimalLen(), SystemConfig::getRockAngleDecimalLen());
}

QString AttitudeNotation::summaryText(double topDepth, double bottomDepth, double topElevation, double bottomElevation,
                                      double dipDirection, double dip, int notation, int displayMode, bool asElevation,
                                      int depthSetting, int angleSetting)
{
    const int dec = depthDecimals(depthSetting);
    const double top = asElevation ? topElevation : topDepth;
    const double bottom = asElevation ? bottomElevation : bottomDepth;
    // Taken from the depths even when elevations are printed, since elevations fall downwards and
    // would turn the sign: 12.50 to 12.75 gives 25.0.
    const double heightCm = (bottomDepth - topDepth) * 100.0;
    const QString format =
        notation <= 6 ? QStringLiteral("DR: %1 -- %2m, H: %3cm, %4; ") : QStringLiteral("DR: %1 -- %2m, H: %3cm, %4 ");
    // The four texts go in through one arg call, which replaces all places in a single pass;
    // chained calls would also replace a place marker occurring inside an inserted text.
    return format.arg(MiscUtils::depthText(top, dec), MiscUtils::depthText(bottom, dec),
                      QString::number(heightCm, 'f', 1),
                      attitudeText(dipDirection, dip, notation, displayMode, angleSetting));
}

QString AttitudeNotation::summary(double topDepth, double bottomDepth, double dipDirection, double dip, int notation,
                                  int displayMode, bool asElevation, double mouthElevation)
{
    return summary(topDepth, bottomDepth, dipDirection, dip, notation, displayMode, asElevation, mouthElevation,
                   SystemConfig::getRockDepthDecimalLen(), SystemConfig::getRockAngleDecimalLen());
}
