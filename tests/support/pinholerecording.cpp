/*
 * Makes up the pulse counters of a probe's descent along a drawn wall and measures how well a
 * survey stitched from that descent shows the wall. The constructor takes the engine's scale from
 * a file header, lower() fills the counters, and the pace methods work out from them which
 * pictures get stitched. PinholeSurvey::read() then loads the finished file, and the checks
 * compare it with the wall, whose depths are offsetMm() deeper than the survey's. Row and edge
 * checks rest on correlating a row's texture with the drawn one, and those results are kept in the
 * survey for one wall and offset.
 */
#include "support/pinholerecording.h"

#include "stitching/imagesplit.h"

#include <QFile>

#include <algorithm>
#include <cstring>

// The record is built from the wall's default radius, so a radius set on wall later does not reach
// it. If the engine refuses the record, H, rowsPerMm, pulsesPerRow and pace stay 0.
PinholeRecording::PinholeRecording(const RingGeometry &geometry, double focal) : ring(geometry), focalPx(focal)
{
    record = ring.fileHeader(pulseStepMm, int(std::lround(2 * wall.holeRadiusMm)));
    ImageSplit engine;
    if (engine.setFileHeaderInfo(record)) {
        H = engine.stripRows();
        rowsPerMm = engine.meanPixel();
        pulsesPerRow = engine.mean();
        pace = engine.stepPace();
    }
}

PinholeRecording PinholeRecording::narrow()
{
    RingGeometry g;
    g.width = 384, g.height = 288, g.centerX = 192, g.centerY = 144, g.outerR = 140, g.innerR = 100;
    g.stripColumns = 768;
    return PinholeRecording(g, 268);
}

PinholeRecording PinholeRecording::wide()
{
    RingGeometry g;
    g.width = 640, g.height = 480, g.centerX = 320, g.centerY = 240, g.outerR = 220, g.innerR = 60;
    g.stripColumns = 1280;
    return PinholeRecording(g, 420);
}

// Replaces the counters but leaves turns alone. The same seed gives the same walk, and travel
// stays forward only while jitter is below 1.
void PinholeRecording::lower(int places, double firstMm, double mmPerPlace, double jitter, int seed)
{
    counters.clear();
    quint32 state = 2463534242u + quint32(seed) * 747796405u;
    double mm = firstMm;
    for (int k = 0; k < places; ++k) {
        // Rounded from the running depth, so rounding errors do not add up: 100 mm at 0.434 mm a
        // pulse is 230.4, stored as 230, which lensMm() gives back as 99.82 mm.
        counters << int(std::lround(mm / pulseStepMm));
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const double u = (state % 20001) / 10000.0 - 1.0; // -1 .. 1
        mm += mmPerPlace * (1.0 + jitter * u);
    }
}

QVector<double> PinholeRecording::bandEdges(double fromMm, double toMm)
{
    static const double steps[] = {27, 31, 23, 29, 33, 25, 30, 24, 32, 26};
    QVector<double> edges;
    int k = 0;
    // The ten steps add up to 280 mm and then repeat. toMm itself is left out: 0 to 100 gives 0,
    // 27, 58 and 81.
    for (double e = fromMm; e < toMm; e += steps[k++ % 10])
        edges << e;
    return edges;
}

// places must not exceed the number of counters. The distance is taken from the picture stitched
// last, not from the place before, so short moves add up: with a pace of 10, counters 0, 6, 11,
// 19, 22 stitch the places at 0, 11 and 22.
QVector<bool> PinholeRecording::stitchedByPace(int places) const
{
    QVector<bool> stitched(places, false);
    if (places <= 0)
        return stitched;
    qint64 prev = counters[0];
    stitched[0] = true;
    for (int k = 1; k < places; ++k)
        if (counters[k] - prev >= pace)
            stitched[k] = true, prev = counters[k];
    return stitched;
}

int PinholeRecording::passedOverPlace(int from) const
{
    const QVector<bool> stitched = stitchedByPace(counters.size());
    int last = 0;
    // The walk starts at 1 even when from lies further on, since last must be the picture stitched
    // before it. With a pace of 10 and counters 0, 6, 11, 19, 22, from = 2 gives place 3: 19 is 8
    // past 11, at least half a pace but short of a whole one.
    for (int k = 1; k < counters.size(); ++k) {
        if (stitched[k]) {
            last = k;
            continue;
        }
        if (k >= from && counters[k] - counters[last] >= pace / 2)
            return k;
    }
    return -1;
}

// A positive result means the edge shows too deep. It is 0 as well when no edge could be measured,
// so found has to be looked at too.
double PinholeRecording::edgesOff(const PinholeSurvey &survey, double fromMm, double toMm, int &found,
                                  QString *where) const
{
    double worst = 0;
    found = 0;
    for (double e : wall.bandEdgesMm) {
        const double at = e - offsetMm();
        if (at < fromMm || at > toMm)
            continue;
        const double got = survey.edgeDepthMm(wall, offsetMm(), at);
        if (std::isnan(got))
            continue;
        ++found;
        if (std::fabs(got - at) > std::fabs(worst)) {
            worst = got - at;
            if (where)
                *where = QStringLiteral("edge drawn at %1 mm shows at %2 mm (%3 expected)").arg(e).arg(got).arg(at);
        }
    }
    return worst;
}

bool PinholeRecording::RowCheck::sound() const
{
    // Whole numbers keep the limits exact: of 40 rows 6 may be garbled, and of the other 34 at
    // least 31 must lie within 1 mm. A check of no rows passes, so a caller that needs evidence
    // must look at rows as well.
    const int judged = rows - garbled;
    return garbled * 100 <= rows * 15 && within1mm * 10 >= judged * 9 && std::fabs(worst) <= 2.0;
}

QString PinholeRecording::RowCheck::said() const
{
    return QStringLiteral("%1 rows, %2 garbled, %3 within 1 mm, worst %4")
        .arg(rows)
        .arg(garbled)
        .arg(within1mm)
        .arg(where.isEmpty() ? QStringLiteral("none") : where);
}

// The range is cut to the survey's rows, and black rows count for nothing.
PinholeRecording::RowCheck PinholeRecording::rowsAgainstWall(const PinholeSurvey &survey, int first, int last) const
{
    RowCheck check;
    for (int r = std::max(0, first); r <= std::min(survey.count() - 1, last); ++r) {
        if (survey.black(r))
            continue;
        ++check.rows;
        double ncc = 0;
        const double off = survey.shownOffsetMm(wall, offsetMm(), r, &ncc);
        // This test comes before off is used: a row with too few clear columns returns NaN with a
        // correlation of 0 and so counts as garbled.
        if (ncc < 0.8) {
            ++check.garbled;
            continue;
        }
        if (std::fabs(off) <= 1.0)
            ++check.within1mm;
        if (std::fabs(off) > std::fabs(check.worst)) {
            check.worst = off;
            check.where =
                QStringLiteral("row %1 at %2 mm shows the wall %3 mm deeper").arg(r).arg(survey.depthMm(r)).arg(off);
        }
    }
    return check;
}

// Row k of the strip is expected k / rowsPerMm below the lens depth of its place. The sign is
// kept, so a positive result means the rows lie too deep.
double PinholeRecording::stripOffItsPlaces(const PinholeSurvey &survey, int firstRow, int place) const
{
    double worst = 0;
    for (int k = 0; k < H; ++k) {
        const double off = survey.depthMm(firstRow + k) - (lensMm(place) + k / rowsPerMm);
        if (std::fabs(off) > std::fabs(worst))
            worst = off;
    }
    return worst;
}

// Any failure leaves ok false, possibly with some fields already filled, so ok must be checked
// before rows are read.
PinholeSurvey PinholeSurvey::read(const QString &path)
{
    PinholeSurvey s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    s.bytes = f.readAll();
    if (s.bytes.size() < 512)
        return s;
    std::memcpy(&s.h, s.bytes.constData(), 512);
    s.W = s.h.width;
    // The last six 16-bit words of a row are not pixels; counter() reads the first two of them.
    s.C = s.W - 6;
    s.ok = s.W > 6 && HoleFileReader::readPixelRows(path, s.rows) && s.rows.size() > 0;
    return s;
}

// Points into bytes, so it holds only while bytes is unchanged, and r is not checked. With W =
// 774, row 2 starts at byte 512 + 2 * 774 * 2 = 3608.
const quint16 *PinholeSurvey::row(int r) const
{
    return reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * W;
}

qint32 PinholeSurvey::counter(int r) const
{
    qint32 c;
    // Copied rather than read through a cast, since the counter need not lie on a four-byte
    // boundary.
    std::memcpy(&c, row(r) + C, 4);
    return c;
}

bool PinholeSurvey::black(int r) const
{
    const quint16 *p = row(r);
    return std::all_of(p, p + C, [](quint16 v) { return v == 0; });
}

// The stored depths are in metres. Rows outside the survey are extended along the nearest pair of
// rows, which blackBands() needs for the row after the last. With rows 0 and 1 at 1000 and 1002
// mm, row 0.25 lies at 1000.5 mm.
double PinholeSurvey::depthMm(double r) const
{
    const int n = count();
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    const int k = std::max(0, std::min(n - 2, int(std::floor(r))));
    if (n == 1)
        return rows.depths[0] * 1000.0;
    const double a = rows.depths[k] * 1000.0, b = rows.depths[k + 1] * 1000.0;
    return a + (r - k) * (b - a);
}

double PinholeSurvey::rowAt(double mm) const
{
    const int n = count();
    for (int k = 0; k + 1 < n; ++k) {
        const double a = rows.depths[k] * 1000.0, b = rows.depths[k + 1] * 1000.0;
        // Pairs of equal depth are skipped, which also avoids dividing by zero. Where depths turn
        // back, the first pair that holds mm wins.
        if (mm >= a && mm <= b && b > a)
            return k + (mm - a) / (b - a);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double PinholeSurvey::meanGray(int r) const
{
    const quint16 *p = row(r);
    double sum = 0;
    for (int c = 0; c < C; ++c)
        sum += ImageSplit::grayOf565(p[c]);
    return sum / C;
}

QVector<PinholeSurvey::BlackBand> PinholeSurvey::blackBands() const
{
    QVector<BlackBand> bands;
    for (int r = 0; r < count(); ++r) {
        if (!black(r))
            continue;
        if (!bands.isEmpty() && bands.last().first + bands.last().count == r) {
            ++bands.last().count;
        } else {
            BlackBand b;
            b.first = r;
            b.count = 1;
            bands << b;
        }
    }
    // Depths wait until the counts are final: black rows 5 to 7 make first 5 and count 3, and toMm
    // is the depth of row 8.
    for (BlackBand &b : bands) {
        b.fromMm = depthMm(b.first);
        b.toMm = depthMm(b.first + b.count);
    }
    return bands;
}

namespace
{

// The columns whose pixels show the wall's texture: those far from every plane's trace at that depth.
QVector<int> columnsClearOfTraces(const DrawnWall &wall, int C, double wallMm, double reachMm)
{
    QVector<int> columns;
    for (int c = 0; c < C; ++c) {
        bool clear = true;
        // The added 6 mm keep the traces away even at the largest shift: with a reach of 6 mm, a
        // column is dropped if a trace passes within 12 mm of the row's wall depth.
        for (const DrawnWall::Plane &p : wall.planes)
            clear = clear && std::fabs(wall.traceDepthMm(p, c * 360.0 / C) - wallMm) > reachMm + 6.0;
        if (clear)
            columns << c;
    }
    return columns;
}

} // namespace

// Slides the drawn texture up and down against the row's grays and takes the shift that correlates
// best.
double PinholeSurvey::shownOffsetMm(const DrawnWall &wall, double offsetMm, int r, double *ncc, double reachMm) const
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (ncc)
        *ncc = 0;
    if (r < 0 || r >= count() || black(r))
        return nan;
    // Results are stored by row alone, so wall, offsetMm and reachMm must stay the same for the
    // life of a survey. Calls write here although the method is const, so threads must not share a
    // survey without a lock.
    if (shownOffsets.size() != count()) {
        shownOffsets.fill(nan, count());
        shownNcc.fill(0, count());
    }
    if (!std::isnan(shownOffsets[r])) {
        if (ncc)
            *ncc = shownNcc[r];
        return shownOffsets[r];
    }
    const double wallMm = depthMm(r) + offsetMm;
    const QVector<int> columns = columnsClearOfTraces(wall, C, wallMm, reachMm);
    if (columns.size() < C / 8)
        return nan;
    QVector<double> g;
    double mean = 0;
    for (int c : columns) {
        g << ImageSplit::grayOf565(row(r)[c]);
        mean += g.last();
    }
    mean /= g.size();
    // The texture alone: the band's level is the same across the row, and the correlation takes out the mean.
    DrawnWall texture = wall;
    texture.bandEdgesMm.clear();
    texture.planes.clear();
    // Taking out both means and dividing by both spreads makes the result independent of a row's
    // gain and level. A row or texture without contrast gives 0.
    auto correlation = [&](double shift) {
        double sgw = 0, sgg = 0, sww = 0, sw = 0;
        QVector<double> w;
        for (int c : columns) {
            w << texture.gray(wallMm + shift, c * 360.0 / C);
            sw += w.last();
        }
        const double wm = sw / w.size();
        for (int i = 0; i < w.size(); ++i) {
            const double a = g[i] - mean, b = w[i] - wm;
            sgw += a * b, sgg += a * a, sww += b * b;
        }
        return sgg > 0 && sww > 0 ? sgw / std::sqrt(sgg * sww) : 0.0;
    };
    // Starts below the lowest possible correlation of -1. At a reach of 6 mm, 25 coarse shifts and
    // then 21 fine ones around the best replace 241 fine ones. The 1e-9 keeps rounding from
    // dropping the last shift, and the fine pass may end up to 0.5 mm beyond reachMm.
    double best = -2, bestShift = 0;
    for (double sft = -reachMm; sft <= reachMm + 1e-9; sft += 0.5) {
        const double v = correlation(sft);
        if (v > best)
            best = v, bestShift = sft;
    }
    const double coarse = bestShift;
    for (double sft = coarse - 0.5; sft <= coarse + 0.5 + 1e-9; sft += 0.05) {
        const double v = correlation(sft);
        if (v > best)
            best = v, bestShift = sft;
    }
    shownOffsets[r] = bestShift;
    shownNcc[r] = best;
    if (ncc)
        *ncc = best;
    return bestShift;
}

double PinholeSurvey::edgeDepthMm(const DrawnWall &wall, double offsetMm, double expectedMm, double searchMm) const
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double lo = rowAt(expectedMm - searchMm), hi = rowAt(expectedMm + searchMm);
    if (std::isnan(lo) || std::isnan(hi))
        return nan;
    // The rows searched, and the plateaus on either side.
    constexpr int kPlateau = 6;
    const int r0 = int(std::floor(lo)), r1 = int(std::ceil(hi)) + 1;
    // The margin keeps every later index inside level: best is at least 6 from either end, and the
    // plateaus reach 5 rows from it.
    const int first = r0 - kPlateau, last = r1 + kPlateau;
    if (first < 0 || last >= count())
        return nan;
    QVector<bool> clean;
    for (int r = first; r <= last; ++r) {
        if (black(r))
            return nan;
        double ncc = 0;
        shownOffsetMm(wall, offsetMm, r, &ncc);
        clean << (ncc >= 0.9);
    }
    // Columns whose trace of a plane passes near the edge are left out.
    const QVector<int> columns = columnsClearOfTraces(wall, C, expectedMm + offsetMm, searchMm + 6.0);
    if (columns.size() < C / 8)
        return nan;
    // The engine levels each row's brightness by a gain, which scales the texture's spread as much as its
    // mean: the band's level is the mean over the spread (the texture's spread is the same at every depth).
    QVector<double> level; // level[i] is row first + i
    for (int r = first; r <= last; ++r) {
        double sum = 0, sq = 0;
        for (int c : columns) {
            const double g = ImageSplit::grayOf565(row(r)[c]);
            sum += g, sq += g * g;
        }
        const double mean = sum / columns.size();
        const double spread = std::sqrt(std::max(1e-9, sq / columns.size() - mean * mean));
        // A gain cancels out: mean 100 with spread 10 and mean 120 with spread 12 both give log
        // 10. The logarithm turns a ratio between bands into a step of the same size whatever the
        // brightness.
        level << std::log(std::max(1e-3, mean / spread));
    }
    // The sharpest step over two rows within the search, then where the level crosses half way between the
    // plateaus either side of it. Rows whose texture the levelling or a seam garbled count for neither.
    int best = -1;
    double bestStep = 0;
    for (int i = r0 - first; i <= r1 - first; ++i) {
        const double d = std::fabs(level[i + 1] - level[i - 1]);
        if (d > bestStep)
            bestStep = d, best = i;
    }
    if (best < 0)
        return nan;
    auto plateau = [&](int from, int to, double &out) {
        double sum = 0;
        int n = 0;
        for (int i = from; i <= to; ++i)
            if (clean[i])
                sum += level[i], ++n;
        out = n > 0 ? sum / n : 0;
        return n > 0;
    };
    double above = 0, below = 0;
    // The two rows on either side of the step are left out, as they may belong to the transition
    // itself.
    if (!plateau(best - 5, best - 3, above) || !plateau(best + 3, best + 5, below))
        return nan;
    const double middle = (above + below) / 2;
    for (int i = best - 2; i <= best + 1; ++i) {
        const double a = level[i] - middle, b = level[i + 1] - middle;
        // One side is strictly off zero, so a - b is never 0. With a = -0.1 and b = 0.3 the
        // crossing lies 0.25 of a row after row i.
        if ((a <= 0 && b > 0) || (a >= 0 && b < 0))
            return clean[i] && clean[i + 1] ? depthMm(first + i + a / (a - b)) : nan;
    }
    return nan;
}

// A plane cuts a round hole in a curve with one sine wave around the azimuth, so three
// coefficients describe it. Every fourth column gives one point, if its trace can be measured.
PinholeSurvey::Fit PinholeSurvey::fitTrace(const DrawnWall &wall, const DrawnWall::Plane &plane, double offsetMm) const
{
    Fit fit;
    double n = 0, sc = 0, ss = 0, scc = 0, sss = 0, scs = 0, sd = 0, sdc = 0, sds = 0;
    QVector<double> az, dd;
    for (int c = 2; c + 2 < C; c += 4) {
        const double a = c * 360.0 / C;
        const double expected = wall.traceDepthMm(plane, a) - offsetMm;
        const double lo = rowAt(expected - 6), hi = rowAt(expected + 6);
        if (std::isnan(lo) || std::isnan(hi))
            continue;
        const int r0 = int(std::floor(lo)), r1 = int(std::ceil(hi));
        bool clear = true;
        for (int r = std::max(0, r0 - 4); r <= std::min(count() - 1, r1 + 4) && clear; ++r)
            clear = !black(r);
        // The weighting below reads two rows either side of the darkest one, which may be r0 or
        // r1.
        if (!clear || r0 < 2 || r1 + 2 >= count())
            continue;
        // The darkest row of three columns, then the middle of its darkness.
        auto grayAt = [&](int r) {
            return (ImageSplit::grayOf565(row(r)[c - 1]) + ImageSplit::grayOf565(row(r)[c]) +
                    ImageSplit::grayOf565(row(r)[c + 1])) /
                   3.0;
        };
        int dark = r0;
        for (int r = r0; r <= r1; ++r)
            if (grayAt(r) < grayAt(dark))
                dark = r;
        // Without a pixel row this dark there is no trace to measure. The limit also gives the
        // darkest row a weight of at least 20 below, so sw cannot be 0.
        if (grayAt(dark) > 40)
            continue;
        double sw = 0, sp = 0;
        for (int r = dark - 2; r <= dark + 2; ++r) {
            // Grays of 80, 50, 20, 40, 70 around row 100 weigh 0, 10, 40, 20, 0 and put the middle
            // at row 100.14.
            const double w = std::max(0.0, 60.0 - grayAt(r));
            sw += w;
            sp += w * r;
        }
        const double d = depthMm(sp / sw);
        const double rad = a * M_PI / 180.0, co = std::cos(rad), si = std::sin(rad);
        n += 1, sc += co, ss += si, scc += co * co, sss += si * si, scs += co * si;
        sd += d, sdc += d * co, sds += d * si;
        az << rad, dd << d;
    }
    fit.points = int(n);
    // With too few points the angles stay NaN and rmsMm stays 0, so points tells whether there is
    // a fit.
    if (n < 6)
        return fit;
    // Normal equations of d = p0 + p1 cos + p2 sin, by Cramer's rule.
    const double m[3][3] = {{n, sc, ss}, {sc, scc, scs}, {ss, scs, sss}};
    const double v[3] = {sd, sdc, sds};
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d0 = det(m);
    double p[3];
    for (int k = 0; k < 3; ++k) {
        double mk[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mk[i][j] = j == k ? v[i] : m[i][j];
        // mk is the matrix with column k replaced by the right-hand side. Different azimuths keep
        // d0 from being 0, though points bunched on one side make the result sensitive to small
        // errors.
        p[k] = det(mk) / d0;
    }
    double sq = 0;
    for (int i = 0; i < az.size(); ++i) {
        const double e = dd[i] - (p[0] + p[1] * std::cos(az[i]) + p[2] * std::sin(az[i]));
        sq += e * e;
    }
    fit.rmsMm = std::sqrt(sq / az.size());
    // The fitted curve is deepest at this azimuth, which is the dip direction. atan2 gives -180 to
    // 180, so -90 becomes 270.
    double dir = std::atan2(p[2], p[1]) * 180.0 / M_PI;
    if (dir < 0)
        dir += 360.0;
    fit.dipDirectionDeg = dir;
    // The wave's height over the hole's radius is the tangent of the dip: 50 mm in a hole of 50 mm
    // radius is 45 degrees.
    fit.dipDeg = std::atan(std::hypot(p[1], p[2]) / wall.holeRadiusMm) * 180.0 / M_PI;
    return fit;
}
