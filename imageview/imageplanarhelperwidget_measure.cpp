// The measurement of a finished mark: depths, rows and azimuths of its points, and what its tool measures.
#include "imageview/imageplanarhelperwidget.h"

#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "imageview/attitudenotation.h"
#include "numeric/miscutils_numeric.h"

#include <QMessageBox>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace
{
const double kDegToRad = 0.017453292;

int areaDecimals(int setting)
{
    return setting == 0 || setting == 1 || setting == 2 ? setting : 3;
}
} // namespace

double ImagePlanarHelperWidget::azimuthSeparation(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    if (d > 180.0)
        d = 360.0 - d;
    return d;
}

bool ImagePlanarHelperWidget::isHalfTurnApart(double a, double b)
{
    return azimuthSeparation(a, b) >= 180.0 - kHalfTurnTolerance;
}

QString ImagePlanarHelperWidget::attitudeHint()
{
    return tr("产状：点击迹线的最高点和最低点（两点相隔半周），右键取消。");
}

// Said in a box that does not hold the mouse handling up: the mark is gone already, the box only says why.
void ImagePlanarHelperWidget::refuseMark(const QString &why)
{
    emit markRefused(why);
    auto *box = new QMessageBox(QMessageBox::Warning, tr("提示"), why, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("markRefusedBox"));
    box->button(QMessageBox::Ok)->setText(tr("确定"));
    box->open();
}

void ImagePlanarHelperWidget::calcMapResult()
{
    if (m_nToolType == 0 || m_blMarking || m_mapPolygon.isEmpty())
        return;
    const int count = m_mapPolygon.size();
    qDebug("计算测绘结果 m_mapPolygon.size() ... %d", count);

    switch (m_nToolType) {
    case 1:
    case 3:
        if (count != 2)
            return;
        break;
    case 2:
        if (count != 2)
            return;
        // The top point comes first from here on.
        if (m_mapPolygon.at(1).y() < m_mapPolygon.at(0).y())
            std::swap(m_mapPolygon[0], m_mapPolygon[1]);
        break;
    case 4:
        if (count < 2)
            return;
        break;
    case 5:
        if (count != 1)
            return;
        break;
    default:
        return; // tool 6 never arrives here (it is fitted first); other numbers measure nothing
    }

    QVector<float> depths;
    QVector<float> azimuths;
    QVector<int> rows;
    QString coordPos;
    QString pointText;
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    for (int i = 0; i < count; ++i) {
        const QPoint &p = m_mapPolygon.at(i);
        qDebug("i, x, y ... %d, %d, %d", i, p.x(), p.y());
        QVector2D scale;
        float depth = 0.0f;
        float azimuth = 0.0f;
        int column = 0;
        int row = 0;
        ushort pixel = 0;
        // A point on no section (below a file's end in natural mode, a fitted end outside the image) has
        // no depth: the whole mark is refused rather than measured from made-up values.
        if (!getPointInfo(p.x(), p.y(), scale, depth, azimuth, column, row, pixel) || !std::isfinite(depth)) {
            qDebug("测绘点不在图像上，取消标记 ... %d, %d, %d", i, p.x(), p.y());
            cancelMarking();
            return;
        }
        qDebug("i, pixel_h, fDepth ... %d, %d, %f", i, row, double(depth));
        depths.append(depth);
        azimuths.append(azimuth);
        rows.append(row);
        coordPos += QStringLiteral("(%1, %2); ").arg(column).arg(row);
        pointText +=
            QStringLiteral("(%1m, %2°); ").arg(MiscUtils::depthText(double(depth), 3)).arg(double(azimuth), 0, 'f', 1);
        if (i == 0) {
            c0 = column;
            r0 = row;
        } else if (i == 1) {
            c1 = column;
            r1 = row;
        }
    }
    // The attitude is read from the top and the bottom of the trace, half a turn apart. Two other points of
    // it (its east and its bottom, say) would give a dip from a fraction of the trace's height: refused.
    if (m_nToolType == 2 && !isHalfTurnApart(azimuths.at(0), azimuths.at(1))) {
        qDebug("产状两点不相隔半周，取消标记 ... %f, %f", double(azimuths.at(0)), double(azimuths.at(1)));
        cancelMarking();
        refuseMark(tr("产状测量需要点击迹线的最高点和最低点，两点在图像上相隔半周（方位相差约180°）。"
                      "所点两点方位为 %1° 和 %2°，相差 %3°，不是迹线的最高点和最低点，未计算产状，请重新测量。")
                       .arg(double(azimuths.at(0)), 0, 'f', 1)
                       .arg(double(azimuths.at(1)), 0, 'f', 1)
                       .arg(azimuthSeparation(azimuths.at(0), azimuths.at(1)), 0, 'f', 1));
        return;
    }
    // The extremes start from the first point: fixed starting values would hold for marks below them.
    float minDepth = depths.first();
    float maxDepth = depths.first();
    int minRow = rows.first();
    int maxRow = rows.first();
    for (int i = 1; i < count; ++i) {
        minDepth = qMin(minDepth, depths.at(i));
        maxDepth = qMax(maxDepth, depths.at(i));
        minRow = qMin(minRow, rows.at(i));
        maxRow = qMax(maxRow, rows.at(i));
    }
    if (m_nToolType == 3)
        coordPos = QStringLiteral("(%1, %2); (%3, %4); (%5, %6); (%7, %8)")
                       .arg(c0)
                       .arg(r0)
                       .arg(c0)
                       .arg(r1)
                       .arg(c1)
                       .arg(r1)
                       .arg(c1)
                       .arg(r0);

    const int nDiameter = getHoleDiameter(minDepth);
    qDebug("变径孔径 nDiameter ... %d", nDiameter);
    const double D = nDiameter / 1000.0;

    double dX = 0.0;
    double dY = 0.0;
    if (count >= 2 && m_nToolType != 4) {
        // The arc along the wall; the azimuth difference is not wrapped at 0/360, as drawn.
        dX = (double(azimuths.at(1)) - double(azimuths.at(0))) * kDegToRad * D * 0.5;
        dY = double(depths.at(1)) - double(depths.at(0));
    }
    qDebug("dDeltaY ... %f", dY);
    // Depth and angle decimals are read by the attitude summary itself.
    const int areaDec = areaDecimals(SystemConfig::getRockAreaDecimalLen());

    double hAngle = -100.0;
    double pAngle = -100.0;
    QString summary;
    switch (m_nToolType) {
    case 1: {
        const double L = std::sqrt(dY * dY + dX * dX) * 1000.0;
        // Two clicks on one spot of the wall measure nothing; stored, "L = 0.0mm" would read as a closed fracture.
        if (!(L >= 0.05)) {
            qDebug("缝宽两点重合，取消标记 ... %f", L);
            cancelMarking();
            refuseMark(tr("测得的缝宽为 0.0mm：两次点击落在孔壁上同一处，未记录。请在裂隙的两侧边缘各点击一次。"));
            return;
        }
        summary = QStringLiteral("L = %1mm; ").arg(L, 0, 'f', 1);
        break;
    }
    case 3: {
        const double S = std::fabs(dX * dY) * 10000.0;
        summary = QStringLiteral("S = %1cm^2; ").arg(S, 0, 'f', areaDec);
        break;
    }
    case 4: {
        // Shoelace over the vertices on the unrolled wall: right for every simple polygon, where a fan of
        // triangles from the first vertex over-counts any polygon that is not convex from it.
        double S = 0.0;
        if (count >= 3) {
            double sum = 0.0;
            for (int i = 0; i < count; ++i) {
                const int j = (i + 1) % count;
                const double xi = double(azimuths.at(i)) * kDegToRad * D * 0.5;
                const double xj = double(azimuths.at(j)) * kDegToRad * D * 0.5;
                sum += xi * double(depths.at(j)) - xj * double(depths.at(i));
            }
            S = std::fabs(sum) / 2.0 * 10000.0;
        }
        summary = QStringLiteral("S = %1cm^2; ").arg(S, 0, 'f', areaDec);
        break;
    }
    case 5:
        summary = QStringLiteral("H = %1m; ").arg(MiscUtils::depthText(double(depths.first())));
        break;
    case 2: {
        qDebug("m_cChanzhMode, cHoleType ... %d, %d", m_cChanzhMode, SystemConfig::getCZDescFormat());
        qDebug("m_cCZDisplayMode, cCZDisplayMode ... %d, %d", m_cCZDisplayMode, SystemConfig::getCZAngleDescFormat());
        const HoleDirection hole = HoleDirection::of(m_pShareData.data());
        const ImageRowInfo *row = nullptr;
        if (!m_rowList.isEmpty())
            row = m_rowList.at(qMax(0, qMin(lineOfRowOffset(rows.at(1) - m_nStartPixel), m_rowList.size() - 1))).data();
        double dip = 0.0;
        double direction = 0.0;
        MiscUtils::calTraceTrueAngle(hole, row, minDepth, maxDepth, azimuths.at(0), azimuths.at(1), D * 1000.0, dip,
                                     direction);
        hAngle = direction;
        pAngle = dip;
        summary = AttitudeNotation::summaryWithElevations(depths.at(0), depths.at(1), elevationAt(depths.at(0)),
                                                          elevationAt(depths.at(1)), direction, dip, m_cChanzhMode,
                                                          m_cCZDisplayMode, m_blAbsElevation);
        break;
    }
    default:
        return;
    }

    qDebug("开始上传测绘结果 ... %d, %d, %d, %f, %f", m_nToolType, minRow, maxRow, double(minDepth), double(maxDepth));
    RockDescInfo info;
    info.id = 0;
    info.desc_type = m_nToolType;
    info.start_depth = minDepth;
    info.stop_depth = maxDepth;
    info.start_pixel = minRow;
    info.stop_pixel = maxRow;
    info.rock_len = double(maxDepth) - double(minDepth);
    info.rock_width = 0.0;
    // Elevations are vertical: an inclined hole reaches maxDepth along its axis above that depth straight down.
    info.abs_height = elevationAt(double(maxDepth));
    info.h_angle = hAngle;
    info.p_angle = pAngle;
    info.rock_desc = summary;
    info.coord_pos = coordPos;
    m_strFinishedCoordPos = coordPos;
    emit mapPolygonFinished(pointText, info);
}
