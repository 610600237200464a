/*
 * Turns dip pairs into a density picture in steps that hand plain values on. The pairs become pole
 * unit vectors, computeGrid sums a kernel over them at each node of buildGrid, and the largest
 * density it returns sizes the bands that colorForDensity shades by. The functions share no state,
 * so a caller keeps the grid, poles and bands between steps.
 */
#include "fracturestats/fisherdensity.h"

#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <limits>

void FisherDensity::unitVector(double trend, double plunge, float out[3])
{
    const double t = trend * kDegree;
    const double p = plunge * kDegree;
    out[0] = float(std::sin(t) * std::cos(p));
    out[1] = float(std::cos(t) * std::cos(p));
    out[2] = float(std::sin(p));
}

// A plane dipping 30 towards 270 has its pole at trend 90, plunge 60.
QPointF FisherDensity::poleOf(const QVector2D &dipPair)
{
    return QPointF(std::fmod(double(dipPair.x()) + 180.0, 360.0), 90.0 - double(dipPair.y()));
}

FisherDensity::PoleVectors FisherDensity::poleVectors(const QVector<QVector2D> &dipPairs)
{
    PoleVectors poles;
    poles.x.reserve(dipPairs.size());
    poles.y.reserve(dipPairs.size());
    poles.z.reserve(dipPairs.size());
    for (const QVector2D &pair : dipPairs) {
        const QPointF pole = poleOf(pair);
        float v[3];
        unitVector(pole.x(), pole.y(), v);
        poles.x.append(v[0]);
        poles.y.append(v[1]);
        poles.z.append(v[2]);
    }
    return poles;
}

QVector<FisherDensity::GridNode> FisherDensity::buildGrid(int azimuthStep, int plungeStep)
{
    QVector<GridNode> grid;
    // A step of 0 would divide by zero in the counts below and never end the loops.
    if (azimuthStep <= 0 || plungeStep <= 0)
        return grid;
    grid.reserve(plungeCount(plungeStep) * azimuthCount(azimuthStep));
    // Plunge 90 is repeated for every azimuth although it is one direction: all rings then have
    // the same length, which lets computeGrid cut the grid by a fixed ring size.
    for (int plunge = 0; plunge <= 900; plunge += plungeStep) {
        for (int azimuth = 0; azimuth < 3600; azimuth += azimuthStep) {
            GridNode node;
            unitVector(azimuth / 10.0, plunge / 10.0, node.direction);
            grid.append(node);
        }
    }
    return grid;
}

double FisherDensity::densityAt(const float direction[3], const PoleVectors &poles, double kappa)
{
    const int n = poles.size();
    if (n == 0)
        return 0.0;
    // Normalises the kernel over the whole sphere. Kappa must be above 0, as 0 would give 0 / 0.
    const double c0 = kappa / (4.0 * M_PI * std::sinh(kappa));
    const float dx = direction[0], dy = direction[1], dz = direction[2];
    const float *px = poles.x.constData();
    const float *py = poles.y.constData();
    const float *pz = poles.z.constData();
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
        float c = dx * px[j] + dy * py[j] + dz * pz[j];
        // Rounding can push the product of two float unit vectors just past 1, and the exponential
        // would magnify that.
        c = std::min(1.0f, std::max(-1.0f, c));
        sum += c0 * std::exp(kappa * c);
    }
    // One percent of the hemisphere is 0.02 pi steradians; times 100 percent that makes the factor
    // 2 pi. A single pole lying exactly at the direction gives about kappa, so close to 50 for a
    // kappa of 50.
    return 2.0 * M_PI * sum / n;
}

double FisherDensity::computeGrid(QVector<GridNode> &grid, const PoleVectors &poles, double kappa, int ringSize,
                                  bool parallel)
{
    GridNode *nodes = grid.data();
    const int count = grid.size();
    auto ring = [&](int first) {
        const int last = std::min(count, first + ringSize);
        for (int i = first; i < last; ++i)
            nodes[i].density = densityAt(nodes[i].direction, poles, kappa);
    };
    // Without a ring size the whole grid is one ring. The lambda above holds ringSize by
    // reference, so it sees this value too.
    if (ringSize <= 0)
        ringSize = std::max(1, count);
    QVector<int> starts;
    for (int first = 0; first < count; first += ringSize)
        starts.append(first);
    // Each start covers its own nodes, so the threads write without a lock. The call blocks until
    // all rings are done, which the search for the largest value below relies on.
    if (parallel && starts.size() > 1 && poles.size() > 0)
        QtConcurrent::blockingMap(starts, [&](int first) { ring(first); });
    else
        for (int first : starts)
            ring(first);
    double largest = 0.0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, nodes[i].density);
    return largest;
}

QVector<FisherDensity::Band> FisherDensity::bands(double maxConcentration, int colourCount)
{
    QVector<Band> out;
    if (colourCount <= 0)
        return out;
    // For a maximum of 7.3 and 10 colours: 14.6 / 10 = 1.46, rounded up to 2, halved to 1, so the
    // bands run from 0 to 10. A maximum of 0 gives bands of no width.
    const double s = std::ceil(2.0 * maxConcentration / colourCount) / 2.0;
    for (int i = 0; i < colourCount; ++i)
        out.append({float(i * s), float((i + 1) * s)});
    return out;
}

QVector<QColor> FisherDensity::defaultRamp()
{
    return {QColor(0, 0, 255),   QColor(0, 130, 254), QColor(0, 224, 252), QColor(0, 255, 192), QColor(30, 230, 107),
            QColor(44, 208, 26), QColor(116, 248, 5), QColor(212, 255, 0), QColor(255, 192, 0), QColor(255, 0, 0)};
}

QColor FisherDensity::colorForDensity(double v, const QVector<Band> &bands, const QVector<QColor> &ramp)
{
    if (bands.isEmpty() || ramp.isEmpty())
        return QColor(Qt::blue);
    // The two flat ends are settled first, which also keeps bands of no width away from the
    // division below.
    if (v <= bands.first().from)
        return ramp.first();
    if (v >= bands.last().to)
        return ramp.last();
    const int last = ramp.size() - 1;
    for (int i = 0; i < bands.size(); ++i) {
        const double from = bands[i].from;
        const double to = bands[i].to;
        if (!(from <= v && v <= to))
            continue;
        if (i >= last)
            return ramp.last();
        // With bands 1 wide, 2.5 falls in band 2 at t = 0.5 and gets the mean of colours 2 and 3.
        // A value on a shared edge matches the lower band at t = 1, the same colour the upper one
        // starts with.
        const double t = (v - from) / (to - from);
        const QColor a = ramp[i];
        const QColor b = ramp[i + 1];
        return QColor(int(a.red() + t * (b.red() - a.red())), int(a.green() + t * (b.green() - a.green())),
                      int(a.blue() + t * (b.blue() - a.blue())), 255);
    }
    return ramp.last();
}

QPointF FisherDensity::projectEqualAngle(const float direction[3], const QPointF &centre, double radius)
{
    double x = direction[0], y = direction[1], z = direction[2];
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len > 0.0) {
        x /= len;
        y /= len;
        z /= len;
    }
    // Written as a negation so that a NaN is turned away as well.
    if (!(z >= 0.0))
        return QPointF(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    const double theta = std::acos(std::min(1.0, z));
    double phi = std::atan2(x, y);
    if (phi < 0.0)
        phi += 2.0 * M_PI;
    // Straight down lands on the centre, a horizontal direction on the rim (tan 45 = 1), and a
    // plunge of 45 at about 0.414 of the radius.
    const double r = radius * std::tan(theta / 2.0);
    return QPointF(centre.x() + r * std::sin(phi), centre.y() - r * std::cos(phi));
}
