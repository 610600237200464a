// Attitudes picked on surveys the engine stitches from a physical ring camera, against the planes drawn: holes going
// down (vertical, 60 and 75 degrees) and holes that climb (5, 45, 75 degrees and straight up), the probe turning
// about its axis as it travels along the hole from the collar (down it, or pushed up it) and recording its turn as a
// probe of each compass mounting does, the picked trace's attitude worked out as the attitude tool works it out (the
// rows' recorded attitude as the reader gives it, or the hole attitude typed for the survey, in a hole running the
// way its stations say).
//
// The camera looks ahead along the hole, up it in a hole that climbs: the wall's angles run the same way round the
// picture either way, clockwise looking along the hole from the collar (the wall's angle counts from the hole's low
// side toward its left side, InclinedHole). What the probes record:
// - the inclination below the horizontal (negative where the hole climbs) and the hole's azimuth less 180, as the
//   reader takes them (it negates the one into the pitch and turns the other back);
// - in horizontal mode (1) its roll as the frame azimuth at which the hole's low side shows: the engine turns the
//   columns so that they count from the low side, going down or up alike;
// - in vertical mode (2) as azimuth the azimuth its frame's x axis looks at as seen with the hole turned about the
//   level line across its azimuth to the vertical it runs nearest, with a roll of 0 looking down and of 180 looking
//   up (upside down): the engine turns the columns into azimuths looking down, and subtracts the azimuth looking
//   up, where the picture shows the compass the other way round (N, W, S, E).
#include <QtTest>

#include "datafiles/fileheaderext.h"
#include "datafiles/fileoperation.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"
#include "support/inclinedhole.h"
#include "support/livestitchrun.h"
#include "support/pinholerecording.h"
#include "support/testwait.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace
{

double wrap(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

struct WorldPlane {
    double dipDirection, dip;
};

// A stitched survey picked at one plane's trace: the attitude the tool gives, and what the pick saw.
struct Pick {
    double dip = qQNaN(), direction = qQNaN();
    double lowAngle = qQNaN(), apparentDip = qQNaN();
    int points = 0;
};

} // namespace

class TestStitchedAttitude : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void pickedAgainstThePlane_data();
    void pickedAgainstThePlane();

private:
    QTemporaryDir m_dir;
};

void TestStitchedAttitude::pickedAgainstThePlane_data()
{
    QTest::addColumn<int>("compassMode");
    QTest::addColumn<double>("holeAzimuth");
    QTest::addColumn<double>("holeInclination");  // below the horizontal, 90 straight down, -90 straight up
    QTest::addColumn<double>("typedInclination"); // the 钻孔倾斜角 typed for the survey (vertical mode)
    QTest::newRow("vertical hole, vertical mode") << 2 << 0.0 << 90.0 << 90.0;
    QTest::newRow("75/120 hole, horizontal mode") << 1 << 120.0 << 75.0 << 0.0;
    QTest::newRow("75/300 hole, horizontal mode") << 1 << 300.0 << 75.0 << 0.0;
    QTest::newRow("60/120 hole, horizontal mode") << 1 << 120.0 << 60.0 << 0.0;
    QTest::newRow("60/300 hole, horizontal mode") << 1 << 300.0 << 60.0 << 0.0;
    QTest::newRow("75/120 hole, vertical mode") << 2 << 120.0 << 75.0 << 75.0;
    QTest::newRow("75/300 hole, vertical mode") << 2 << 300.0 << 75.0 << 75.0;
    QTest::newRow("60/120 hole, vertical mode") << 2 << 120.0 << 60.0 << 60.0;
    QTest::newRow("60/300 hole, vertical mode") << 2 << 300.0 << 60.0 << 60.0;
    // Holes that climb, the probe pushed up them.
    QTest::newRow("5 up toward 060, horizontal mode") << 1 << 60.0 << -5.0 << 0.0;
    QTest::newRow("45 up toward 200, horizontal mode") << 1 << 200.0 << -45.0 << 0.0;
    QTest::newRow("45 up toward 200, vertical mode") << 2 << 200.0 << -45.0 << -45.0;
    // The rows record the climb: the hole climbs whatever sign is typed.
    QTest::newRow("45 up toward 200, vertical mode, typed 45") << 2 << 200.0 << -45.0 << 45.0;
    QTest::newRow("75 up toward 330, horizontal mode") << 1 << 330.0 << -75.0 << 0.0;
    QTest::newRow("75 up toward 330, vertical mode") << 2 << 330.0 << -75.0 << -75.0;
    QTest::newRow("straight up, vertical mode") << 2 << 0.0 << -90.0 << -90.0;
    // Nothing typed: read as a hole straight up, which it is.
    QTest::newRow("straight up, vertical mode, typed 0") << 2 << 0.0 << -90.0 << 0.0;
    // Not here: a vertical hole (down or up) in horizontal mode. It has no low side for a roll to count from; the
    // attitudes take the side a hole of the rows' azimuth would have low for it (facing away from that azimuth
    // going down, toward it going up), which a probe's roll does not follow. Nor a hole within 20 degrees of the
    // level in vertical mode: its attitudes are kept apparent.
}

void TestStitchedAttitude::pickedAgainstThePlane()
{
    QFETCH(int, compassMode);
    QFETCH(double, holeAzimuth);
    QFETCH(double, holeInclination);
    QFETCH(double, typedInclination);
    const bool climbs = holeInclination < 0.0;
    PinholeRecording rec = PinholeRecording::narrow();
    rec.record->lynxHeader.compass_mode = compassMode;
    const double diameterMm = 2.0 * rec.wall.holeRadiusMm;
    const InclinedHole hole(holeAzimuth, holeInclination, diameterMm);
    // The wall's azimuth is the one the columns should come out in: from the low side in horizontal mode, as
    // azimuths in vertical mode: turned down, the low side faces the hole's azimuth plus 180 and the columns run
    // clockwise from above; turned up, it faces the hole's azimuth and they run the other way (a column is 360 less
    // the azimuth it faces).
    const double wallTurn = compassMode == 1 ? 0.0 : hole.compassColumn(0.0);

    // The probe travels along the hole from the collar, its depth growing: down it, or up it where it climbs.
    const double firstMm = 11000.0;
    const int places = 330;
    rec.lower(places, firstMm, 2.0);
    // The probe turns by some 300 degrees on the way, unevenly.
    rec.turns.clear();
    for (int k = 0; k < places; ++k)
        rec.turns << wrap(40.0 + 0.9 * k + 12.0 * std::sin(k / 9.0));

    // The planes, at their middles along the hole: only those whose traces are no taller than the recording
    // can show.
    // Planes of four attitudes, then three joint sets and a fault where those leave traces taller than the pictures
    // show.
    const WorldPlane world[] = {{100.0, 30.0}, {250.0, 55.0}, {20.0, 15.0},  {160.0, 45.0},
                                {30.0, 80.0},  {120.0, 65.0}, {250.0, 20.0}, {300.0, 55.0}};
    QVector<WorldPlane> drawn;
    double middle = firstMm + rec.offsetMm() + 120.0;
    for (const WorldPlane &p : world) {
        const InclinedHole::Trace t = hole.traceOf(p.dipDirection, p.dip, middle / 1000.0);
        const double heightMm = (t.bottomDepth - t.topDepth) * 1000.0;
        // Three at most, 150 mm apart: a fourth would lie where the last pictures show it only from their edge.
        if (!(heightMm <= 110.0) || drawn.size() == 3)
            continue;
        rec.wall.planes << DrawnWall::Plane{middle, wrap(t.bottomAngle + wallTurn),
                                            std::atan(heightMm / diameterMm) * 180.0 / M_PI};
        drawn << p;
        middle += 150.0;
    }
    QVERIFY2(drawn.size() >= 2, qPrintable(QString::number(drawn.size())));
    // Every trace lies whole within the wall the pictures show.
    QVERIFY(rec.wall.planes.last().depthMm + 70.0 < rec.lensMm(places - 1) + rec.offsetMm() + rec.pictureSpanMm());

    const QString path = m_dir.filePath(QStringLiteral("attitude.qsi"));
    {
        LiveStitchRun run(path, rec.ring, rec.record);
        auto attitudeAt = [&](int place, double &inclination, double &roll, double &azimuth) {
            const double turn = rec.turns.at(place);
            inclination = holeInclination;
            if (compassMode == 1) {
                roll = wrap(-turn);
                azimuth = wrap(holeAzimuth + 180.0);
            } else if (climbs) {
                roll = 180.0;
                azimuth = wrap(-turn);
            } else {
                roll = 0.0;
                azimuth = turn;
            }
        };
        auto take = [&](int place) {
            double inclination = 0, roll = 0, azimuth = 0;
            attitudeAt(place, inclination, roll, azimuth);
            return run.picture(rec.counters.at(place), rec.pictureAt(place), inclination, roll, azimuth);
        };
        QVERIFY(run.start());
        const int before = run.spy->count();
        run.engine->clearFrameRing();
        QVERIFY(take(0));
        QVERIFY(TestWait::forSignals(*run.spy, before + 1));
        run.engine->setSplitEnabled(true);
        for (int k = 1; k < places; ++k)
            QVERIFY2(take(k), qPrintable(QString::number(k)));
        QVERIFY(run.finish());
    }
    const PinholeSurvey s = PinholeSurvey::read(path);
    QVERIFY(s.ok);
    QVERIFY(s.blackBands().isEmpty());

    // The survey's own attitude source, as a new companion sets it up, with the hole attitude a user types into
    // the project information for a fixed hole; which way the hole runs, as its stations record it when the file
    // is opened.
    FileHeader record;
    std::memset(&record, 0, sizeof record);
    QList<QSharedPointer<TrackPointInfo>> stations;
    {
        FileOperation file;
        QVERIFY(file.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, &record));
        QVERIFY(file.readTrackPoints(stations));
        file.closeFile();
    }
    FileHeaderExt &ext = record.headerExt;
    std::memset(&ext, 0, sizeof ext);
    ext.blFixedHole = compassMode != 1 ? 1 : 0;
    ext.dHoleAzimuth = holeAzimuth;
    ext.dHoleInclination = typedInclination;
    HoleDirection::record(record, stations);
    const HoleDirection holeDirection = HoleDirection::of(&record);
    QCOMPARE(holeDirection.climbs(), climbs);
    QCOMPARE(holeDirection.columnReference(), compassMode == 1 ? HoleDirection::FromLowSide
                                              : climbs         ? HoleDirection::AzimuthsLookingUp
                                                               : HoleDirection::AzimuthsLookingDown);

    QStringList said;
    double worst = 0;
    for (int i = 0; i < drawn.size(); ++i) {
        const DrawnWall::Plane &plane = rec.wall.planes.at(i);
        const PinholeSurvey::Fit fit = s.fitTrace(rec.wall, plane, rec.offsetMm());
        // The pick: the trace's low point and high point, half a turn apart, at the depths the fit gives.
        Pick pick;
        pick.points = fit.points;
        pick.lowAngle = fit.dipDirectionDeg;
        pick.apparentDip = fit.dipDeg;
        const double halfMm = rec.wall.holeRadiusMm * std::tan(fit.dipDeg * M_PI / 180.0);
        const double middleMm = plane.depthMm - rec.offsetMm();
        const double topM = (middleMm - halfMm) / 1000.0, bottomM = (middleMm + halfMm) / 1000.0;
        // The row at the low point with the attitude its trailer carries, as the reader gives it.
        const int r = qBound(0, int(std::lround(s.rowAt(middleMm + halfMm))), s.count() - 1);
        const quint16 *tail = s.row(r) + s.C;
        ImageRowInfo row;
        FileOperation::setRowAngles(row,
                                    QVector3D(float(qint16(tail[2])), float(qint16(tail[3])), float(qint16(tail[4]))));
        MiscUtils::calTraceTrueAngle(holeDirection, &row, topM, bottomM, wrap(fit.dipDirectionDeg + 180.0),
                                     fit.dipDirectionDeg, diameterMm, pick.dip, pick.direction);
        const double offDirection = std::fabs(azimuthDifference(pick.direction, drawn.at(i).dipDirection));
        const double offDip = std::fabs(pick.dip - drawn.at(i).dip);
        worst = std::max(worst, std::max(offDirection, offDip));
        said << QStringLiteral("%1/%2 picked %3/%4 (low point at column angle %5 for %6 drawn, apparent dip %7 for "
                               "%8, %9 points)")
                    .arg(drawn.at(i).dipDirection)
                    .arg(drawn.at(i).dip)
                    .arg(pick.direction, 0, 'f', 1)
                    .arg(pick.dip, 0, 'f', 1)
                    .arg(pick.lowAngle, 0, 'f', 1)
                    .arg(plane.dipDirectionDeg, 0, 'f', 1)
                    .arg(pick.apparentDip, 0, 'f', 1)
                    .arg(plane.dipDeg, 0, 'f', 1)
                    .arg(pick.points);
        QVERIFY2(pick.points >= 60, qPrintable(said.join(QStringLiteral("; "))));
    }
    qInfo("%s", qPrintable(said.join(QStringLiteral("; "))));
    QVERIFY2(worst <= 2.0, qPrintable(said.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestStitchedAttitude)
#include "tst_stitchedattitude.moc"
