#pragma once

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QVector2D>
#include <QVector>

#include "datafiles/holedirection.h"
#include "datafiles/rockdescinfo.h"
#include "rockdesc/diprepairrules.h"

// The dips of the dip check: for every attitude mark the dip written in its description and the true dip that
// its trace gives, computed as the attitude tool computes it.
class RockAngleCheck
{
public:
    struct Result {
        QVector<QVector2D> depths; // start and stop depth per attitude mark
        QStringList descriptions;
        QVector<QVector2D> angles; // x the current dip, y the corrected dip, degrees
        int decimals = 0;          // decimals of the dip written in the last attitude mark
        // False without a hole diameter: no dip follows from a trace then, and the corrected dips are 0.
        bool proposed = false;
        // Per attitude mark what a correction writes: the dip in a hole going down or level; in a hole that climbs
        // there, dip direction and dip together, or nothing where the whole attitude cannot be recomputed with the
        // hole's real direction or written back into the text.
        QVector<DipRepairRules::Rewrite> rewrites;
        // x the dip direction as stored (h_angle), y the recomputed one, degrees; where a mark's rewrite is
        // RewriteAttitude.
        QVector<QVector2D> directions;
        // Per attitude mark what the user is told beside it: why the whole attitude is rewritten, or why the
        // mark is not offered; empty for a dip-only row.
        QStringList notes;
    };

    // Degrees a written dip may differ from the trace's dip before the check proposes to rewrite it.
    static constexpr float kTolerance = 1.0f;

    // Attitude marks (type 2) in list order; other marks are skipped. The corrected dip is the true dip the
    // attitude tool gives for the mark's own trace (its first two points, top first, columns of an image
    // imageWidth pixels wide) in a hole of diameter metres: corrected by the hole's typed attitude where it fixes
    // one, or else by the attitude of the image row at the trace's bottom point, looked up in rowAttitudes (pixel
    // row -> (azimuth, inclination) in degrees as the image rows carry them), the hole running as hole says. A mark
    // without two points, or whose row is not there, is read as in a vertical hole; a diameter that is not positive
    // gives 0.
    // Where the hole climbs at the mark (its row, or the typed attitude the file fixes, say so) the dip direction
    // the mark stores may be one of a computation that took the hole as going down: the proposal is the whole
    // attitude then, offered only when it follows from the mark's trace, and the row is flagged when either
    // angle differs by kTolerance or more.
    static Result compute(const QList<QSharedPointer<RockDescInfo>> &marks, int imageWidth, double diameter,
                          const HoleDirection &hole = HoleDirection(), const QHash<int, QVector2D> &rowAttitudes = {});
    // The pixel rows whose attitude compute looks up: the bottom point's row of every attitude mark.
    static QVector<int> attitudeRows(const QList<QSharedPointer<RockDescInfo>> &marks);

    // The dip a mark's description states and its decimals: the number before the last "°" when the text holds
    // at least two; else p_angle with 2 decimals.
    static void currentDip(const RockDescInfo &mark, double &dip, int &decimals);
    // Whether a pair (current, corrected) asks for correction: the two differ by kTolerance or more, the written
    // dip too low or too high alike.
    static bool needsCorrection(const QVector2D &angles);
    // The same for a whole attitude: the dips as above, or the dip directions (written, corrected) around the
    // circle.
    static bool needsCorrection(const QVector2D &angles, const QVector2D &directions);
};
