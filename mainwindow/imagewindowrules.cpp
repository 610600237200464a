/*
 * Depth and length arithmetic for the image windows, worked out from the arguments and the class
 * constants with no state kept between calls. Window lengths and depths are in metres, while the
 * header gives its start in centimetres and its pulse step in millimetres.
 */
#include "mainwindow/imagewindowrules.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"

ImageWindowRules::Window ImageWindowRules::zoomWindow(int level)
{
    // Each level halves both length and step, so their ratio stays the same; a negative level
    // widens the window.
    const double factor = std::pow(2.0, level);
    return {float(kBaseWindowLength / factor), float(kBaseSectionStep / factor)};
}

bool ImageWindowRules::isUnchanged(double newValue, double oldValue)
{
    // Shifted by 1 so that the relative comparison also works at zero: 0 and 1e-13 count as
    // unchanged, 0 and 1e-11 do not.
    const double a = 1.0 + newValue;
    const double b = 1.0 + oldValue;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

float ImageWindowRules::stepForLength(float length, float baseLength, float baseStep)
{
    // Keeps the base ratio: with a base of 4 and 1, a length of 2 gives a step of 0.5. baseLength
    // must not be zero.
    return float(double(length) / double(baseLength) * double(baseStep));
}

bool ImageWindowRules::isAcceptableLength(double length, double rangeLength)
{
    if (!std::isfinite(length) || length <= 0.0)
        return false;
    if (!std::isfinite(rangeLength) || rangeLength <= 0.0)
        return false;
    // One hundredth for the two decimals of the range shown, a little more for float rounding.
    return length <= rangeLength + 0.01 + 1e-6;
}

QString ImageWindowRules::refusalText(double rangeLength, double oldLength)
{
    const double range = (std::isfinite(rangeLength) && rangeLength > 0.0) ? rangeLength : 0.0;
    return QCoreApplication::translate("ImageWindowRules",
                                       "显示段长必须是大于0且不超过数据长度(%1m)的数值，显示段长保持%2m不变！")
        .arg(range, 0, 'f', 2)
        .arg(oldLength, 0, 'f', 2);
}

double ImageWindowRules::headerStopDepth(const FileHeader &header)
{
    // A start of 250 cm and 4000 pulses of 0.5 mm give 2.5 + 2.0 = 4.5 m.
    return MiscUtils::getQsiFileBeginDepth(&header) / 100.0 + headerDepthLength(header);
}

double ImageWindowRules::headerDepthLength(const FileHeader &header)
{
    return header.lynxHeader.total_pulses * MiscUtils::getQsiFilePulseStep(&header) / 1000.0;
}

float ImageWindowRules::nearestRowDepth(const QVector<float> &rowDepths, float depth)
{
    float nearest = depth;
    double distance = std::numeric_limits<double>::infinity();
    for (const float row : rowDepths) {
        const double d = std::fabs(double(row) - double(depth));
        // Strictly less, so the first of two equally near rows wins; with no rows the depth asked
        // for is returned.
        if (d < distance) {
            distance = d;
            nearest = row;
        }
    }
    return nearest;
}

float ImageWindowRules::grStripStart(float depth, float fileStartDepth, float windowLength)
{
    float start = fileStartDepth;
    // Centres the window once the depth lies half a window past the file's start: from 10 with a
    // window of 4, depth 11 keeps 10 and depth 15 gives 13. The file's end is not considered.
    if (depth - start >= 0.5f * windowLength)
        start = depth - 0.5f * windowLength;
    return start;
}
