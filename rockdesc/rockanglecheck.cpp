/*
 * Compares the dip written in each attitude mark with the dip its trace gives, and decides what a
 * correction may rewrite. compute walks the marks once and appends one entry per attitude mark to
 * each list of the result, so equal indices mean the same mark. A caller first gets the pixel rows
 * from attitudeRows and supplies their attitudes to compute. The needsCorrection overloads then
 * judge the finished pairs. No state is kept between calls, and the marks are not changed.
 */
#include "rockdesc/rockanglecheck.h"

#include <QCoreApplication>
#include <QPoint>

#include <cmath>

#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"

namespace
{
QString tr(const char *text)
{
    return QCoreApplication::translate("RockAngleCheck", text);
}
} // namespace

void RockAngleCheck::currentDip(const RockDescInfo &mark, double &dip, int &decimals)
{
    // -100 marks "no dip found": if it is still there after the parse, the stored p_angle is used.
    // The exact comparison works because an untouched value stays bit for bit the same.
    dip = -100.0;
    decimals = 0;
    MiscUtils::extractDipAngle(mark.rock_desc, dip, decimals);
    if (dip == -100.0) {
        dip = mark.p_angle;
        decimals = 2;
    }
}

bool RockAngleCheck::needsCorrection(const QVector2D &angles)
{
    // A NaN or infinite angle fails isfinite and so asks for no correction. Written 40 against 41
    // gives 1.0 and counts; 40 against 40.5 does not.
    const float difference = std::fabs(angles.y() - angles.x());
    return std::isfinite(difference) && difference >= kTolerance;
}

bool RockAngleCheck::needsCorrection(const QVector2D &angles, const QVector2D &directions)
{
    if (needsCorrection(angles))
        return true;
    // Folds the difference to the shorter way around: 359 and 2 differ by 357, which becomes 3 and
    // is flagged, while 359.5 and 0.25 give 0.75 and are not.
    float turn = std::fmod(std::fabs(directions.y() - directions.x()), 360.0f);
    if (turn > 180.0f)
        turn = 360.0f - turn;
    return std::isfinite(turn) && turn >= kTolerance;
}

QVector<int> RockAngleCheck::attitudeRows(const QList<QSharedPointer<RockDescInfo>> &marks)
{
    QVector<int> rows;
    for (const QSharedPointer<RockDescInfo> &mark : marks) {
        if (!mark || mark->desc_type != 2)
            continue;
        const QVector<QPoint> points = MiscUtils::parseCoordPos(mark->coord_pos);
        // A mark with fewer than two points has no bottom point, and a row shared by several marks
        // is listed once.
        if (points.size() >= 2 && !rows.contains(points.at(1).y()))
            rows.append(points.at(1).y());
    }
    return rows;
}

RockAngleCheck::Result RockAngleCheck::compute(const QList<QSharedPointer<RockDescInfo>> &marks, int imageWidth,
                                               double diameter, const HoleDirection &hole,
                                               const QHash<int, QVector2D> &rowAttitudes)
{
    Result result;
    result.proposed = diameter > 0.0;
    for (const QSharedPointer<RockDescInfo> &mark : marks) {
        if (!mark || mark->desc_type != 2)
            continue;
        result.depths.append(QVector2D(float(mark->start_depth), float(mark->stop_depth)));
        result.descriptions.append(mark->rock_desc);

        double dip = 0.0;
        int decimals = 0;
        currentDip(*mark, dip, decimals);
        result.decimals = decimals;

        double corrected = 0.0;
        double correctedDirection = 0.0;
        DipRepairRules::Rewrite rewrite = DipRepairRules::RewriteDip;
        QString note;
        const QVector<QPoint> points = MiscUtils::parseCoordPos(mark->coord_pos);
        // Written as a negation so that a NaN diameter takes this branch too.
        if (!(diameter > 0.0) || points.size() < 2) {
            // No hole or no trace to correct: the dip that the depth extent gives across the hole.
            corrected =
                MiscUtils::calDipAngleFromTrace(imageWidth, 0, 0, mark->start_depth, mark->stop_depth, diameter);
            if (hole.climbs()) {
                rewrite = DipRepairRules::RewriteNothing;
                note = !(diameter > 0.0) ? tr("向上钻进的孔，未设置孔径，无法重算产状，不提供修正")
                                         : tr("向上钻进的孔，标记缺少产状迹线的两个点，无法重算产状，不提供修正");
            }
        } else {
            // The wall angle of a column as the image view reads it.
            auto angleOf = [imageWidth](int column) {
                if (imageWidth <= 1)
                    return 0.0;
                // The last column closes the circle: in an image 721 pixels wide, column 180 gives
                // 180 * 360 / 720 = 90 degrees and column 720 gives 360. Columns outside the image
                // are pulled to its edge; the width test above keeps the divisor from being zero.
                return double(qBound(0, column, imageWidth - 1)) * 360.0 / double(imageWidth - 1);
            };
            ImageRowInfo row;
            const ImageRowInfo *rowAt = nullptr;
            const auto found = rowAttitudes.constFind(points.at(1).y());
            if (found != rowAttitudes.constEnd()) {
                row.fAzimuth = found->x();
                row.fInclination = found->y();
                rowAt = &row;
            }
            // The diameter is handed over in millimetres, so 0.11 m goes in as 110.
            MiscUtils::calTraceTrueAngle(hole, rowAt, mark->start_depth, mark->stop_depth, angleOf(points.at(0).x()),
                                         angleOf(points.at(1).x()), diameter * 1000.0, corrected, correctedDirection);
            // Whether the hole climbs where the mark lies: the typed attitude where the file fixes one, else the
            // row's own pitch; a climbing hole without the row there has nothing to correct the trace by.
            const bool climbs = hole.fixedAttitude() ? hole.climbs()
                                : rowAt              ? hole.rowInclination(*rowAt) < 0.0
                                                     : hole.climbs();
            if (climbs && !hole.fixedAttitude() && !rowAt) {
                rewrite = DipRepairRules::RewriteNothing;
                note = tr("向上钻进的孔，该深度无孔斜数据，无法重算产状，不提供修正");
            } else if (climbs) {
                // The rewrite is tried on a copy of the text. The whole attitude is offered only
                // if the text states a dip and replaceAttitudeText succeeds; the altered copy is
                // then thrown away.
                QString probe = mark->rock_desc;
                double writtenDip = -100.0;
                int writtenDecimals = 0;
                MiscUtils::extractDipAngle(probe, writtenDip, writtenDecimals);
                if (writtenDip == -100.0 ||
                    !DipRepairRules::replaceAttitudeText(probe, mark->h_angle, writtenDip, correctedDirection,
                                                         corrected, writtenDecimals)) {
                    rewrite = DipRepairRules::RewriteNothing;
                    note = tr("向上钻进的孔，描述中找不到原产状，不提供修正，可重新测量产状");
                } else {
                    rewrite = DipRepairRules::RewriteAttitude;
                    note = tr("向上钻进的孔，倾向与倾角一并修正");
                }
            }
        }
        // Each path reaches these appends, a mark that is not offered included, or the indices of
        // the lists would drift apart.
        result.angles.append(QVector2D(float(dip), float(corrected)));
        result.rewrites.append(rewrite);
        result.directions.append(QVector2D(float(mark->h_angle), float(correctedDirection)));
        result.notes.append(note);
    }
    return result;
}
