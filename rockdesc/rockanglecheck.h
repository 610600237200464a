#pragma once

#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QVector2D>
#include <QVector>

#include "datafiles/rockdescinfo.h"

// The dips of the dip check: for every attitude mark the dip written in its description and the dip that follows
// from its depth extent across the hole.
class RockAngleCheck
{
public:
    struct Result {
        QVector<QVector2D> depths; // start and stop depth per attitude mark
        QStringList descriptions;
        QVector<QVector2D> angles; // x the current dip, y the corrected dip, degrees
        int decimals = 0;          // decimals of the dip written in the last attitude mark
    };

    // Attitude marks (type 2) in list order; other marks are skipped. imageWidth and diameter (metres) go to the
    // corrected dip as the mark's trace would; a diameter that is not positive gives a corrected dip of 0.
    static Result compute(const QList<QSharedPointer<RockDescInfo>> &marks, int imageWidth, double diameter);

    // The dip a mark's description states and its decimals: the number before the last "°" when the text holds
    // at least two; else p_angle with 2 decimals.
    static void currentDip(const RockDescInfo &mark, double &dip, int &decimals);
    // Whether a pair (current, corrected) asks for correction: the corrected dip at least 1° above the current.
    static bool needsCorrection(const QVector2D &angles);
};
