// Which way a hole runs, asked in one sense by every computation: what its stations record (read once), else the
// typed inclination's sign; the probe's pitch turned into the inclination below the horizontal; the pitch of a row
// read as the trajectory reads its rows; the names of the image's columns.
#include <QtTest>

#include <cmath>
#include <cstring>

#include "datafiles/fileheader.h"
#include "datafiles/holedirection.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/trackpointinfo.h"

// Feeds tables of pitches, typed inclinations and header bytes to HoleDirection and compares what
// it answers. The cases follow the data's own path: stations give a recorded direction, that
// direction is stored in a FileHeader, and a HoleDirection made from the header answers for climb,
// inclination and column names. Test functions share no state, since each builds its own zeroed
// header and sets just the fields its case needs. The declaration below lets a list of pitches
// travel as a test column.
Q_DECLARE_METATYPE(QList<float>)

namespace
{

// Makes one station per pitch, in the same order, so an empty list gives no stations. Only depth
// and pitch are set.
QList<QSharedPointer<TrackPointInfo>> stationsOf(const QList<float> &pitches)
{
    QList<QSharedPointer<TrackPointInfo>> stations;
    for (int k = 0; k < pitches.size(); ++k) {
        auto s = QSharedPointer<TrackPointInfo>::create();
        // Counting from k + 1 puts the first station at 0.1 rather than 0: three pitches give 0.1,
        // 0.2 and 0.3.
        s->fDepth = float(0.1 * (k + 1));
        s->fPitch = pitches.at(k);
        stations << s;
    }
    return stations;
}

} // namespace

// Qt Test pairs each slot with the one named after it plus _data and runs it once per row, so the
// two names must change together.
class TestHoleDirection : public QObject
{
    Q_OBJECT
private slots:
    void recordedByTheStations_data()
    {
        QTest::addColumn<QList<float>>("pitches");
        // The enum values are cast to int in the rows because QTest requires a value's type to
        // match its column's.
        QTest::addColumn<int>("recorded");
        QTest::newRow("no station") << QList<float>{} << int(HoleDirection::NotRecorded);
        QTest::newRow("every pitch 0: no inclinometer") << QList<float>{0, 0, 0} << int(HoleDirection::NotRecorded);
        QTest::newRow("going down") << QList<float>{-60, -60.5f, -59} << int(HoleDirection::RecordedDown);
        QTest::newRow("climbing") << QList<float>{45, 44.5f, 45} << int(HoleDirection::RecordedUp);
        QTest::newRow("straight up") << QList<float>{90, 90} << int(HoleDirection::RecordedUp);
        QTest::newRow("5 up, one row level") << QList<float>{5, 0, 5.2f} << int(HoleDirection::RecordedUp);
        // Two of the three pitches point up, yet the sum is 0.2 - 0.3 + 0.05 = -0.05, so the
        // expected answer is down: neither the first station nor a majority decides.
        QTest::newRow("level but for noise, down on the whole")
            << QList<float>{0.2f, -0.3f, 0.05f} << int(HoleDirection::RecordedDown);
        // An amendment wraps a pitch into 0..360 once: 355 is 5 below the horizontal.
        QTest::newRow("amended into 355") << QList<float>{355, 356} << int(HoleDirection::RecordedDown);
        QTest::newRow("amended, climbing") << QList<float>{3, 4} << int(HoleDirection::RecordedUp);
        // The station without a number must not spoil the result; the remaining pitch of 30
        // decides.
        QTest::newRow("a station not a number") << QList<float>{qQNaN(), 30} << int(HoleDirection::RecordedUp);
    }
    void recordedByTheStations()
    {
        QFETCH(QList<float>, pitches);
        QFETCH(int, recorded);
        QCOMPARE(int(HoleDirection::recordedBy(stationsOf(pitches))), recorded);
        FileHeader record = {};
        record.nRowsDirection = 77; // whatever was there before
        // The stale 77 must be replaced even when the stations record nothing, or the header would
        // keep a direction that its rows do not support.
        HoleDirection::record(record, stationsOf(pitches));
        QCOMPARE(int(record.nRowsDirection), recorded);
        QCOMPARE(int(HoleDirection::of(&record).recordedByRows()), recorded);
    }

    // Up or down: the rows where they record it, whatever is typed; the typed sign where they record nothing.
    void climbs_data()
    {
        QTest::addColumn<int>("recorded");
        QTest::addColumn<double>("typed");
        QTest::addColumn<bool>("climbs");
        QTest::addColumn<double>("inclination");
        QTest::newRow("nothing recorded, 60 typed") << int(HoleDirection::NotRecorded) << 60.0 << false << 60.0;
        QTest::newRow("nothing recorded, -60 typed") << int(HoleDirection::NotRecorded) << -60.0 << true << -60.0;
        QTest::newRow("nothing recorded, 0 typed") << int(HoleDirection::NotRecorded) << 0.0 << false << 0.0;
        // The rows overrule the sign but keep the typed size, so 60 comes back as -60.
        QTest::newRow("rows climbing, 60 typed") << int(HoleDirection::RecordedUp) << 60.0 << true << -60.0;
        // Zero cannot carry the direction, so a climbing hole can have inclination 0; ask climbs()
        // rather than testing the inclination's sign.
        QTest::newRow("rows climbing, 0 typed") << int(HoleDirection::RecordedUp) << 0.0 << true << 0.0;
        QTest::newRow("rows going down, -45 typed") << int(HoleDirection::RecordedDown) << -45.0 << false << 45.0;
        // A byte of 9 is expected to count as nothing recorded, which leaves the typed -45 to
        // decide.
        QTest::newRow("a record's stray byte") << 9 << -45.0 << true << -45.0;
    }
    void climbs()
    {
        QFETCH(int, recorded);
        QFETCH(double, typed);
        QFETCH(bool, climbs);
        QFETCH(double, inclination);
        FileHeader record = {};
        // With 0 here the columns would be named by the sides of the hole, as the label cases
        // below show, and not by azimuths.
        record.headerExt.blFixedHole = 1;
        record.headerExt.dHoleInclination = typed;
        record.nRowsDirection = quint8(recorded);
        const HoleDirection hole = HoleDirection::of(&record);
        QCOMPARE(hole.climbs(), climbs);
        QCOMPARE(hole.inclination(), inclination);
        QCOMPARE(hole.columnReference(),
                 climbs ? HoleDirection::AzimuthsLookingUp : HoleDirection::AzimuthsLookingDown);
    }

    void inclinationOfPitch_data()
    {
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("inclination");
        QTest::newRow("straight down") << -90.0 << 90.0;
        QTest::newRow("straight up") << 90.0 << -90.0;
        QTest::newRow("level") << 0.0 << 0.0;
        QTest::newRow("5 up") << 5.0 << -5.0;
        QTest::newRow("5 down") << -5.0 << 5.0;
        // 355 is first brought to -5 and then negated, giving 5.
        QTest::newRow("wrapped 355") << 355.0 << 5.0;
        QTest::newRow("wrapped -355") << -355.0 << -5.0;
        // Half a turn stays at the edge of the range: it is negated, not folded to 0.
        QTest::newRow("half a turn") << 180.0 << -180.0;
    }
    void inclinationOfPitch()
    {
        QFETCH(double, pitch);
        QFETCH(double, inclination);
        QCOMPARE(HoleDirection::inclinationOfPitch(pitch), inclination);
        // Plain negation would turn 0.0 into -0.0, which QCOMPARE accepts as equal, so the sign
        // bit is checked separately.
        QVERIFY(!std::signbit(HoleDirection::inclinationOfPitch(0.0)));
        const double back = HoleDirection::pitchOfInclination(HoleDirection::inclinationOfPitch(pitch));
        // A wrapped pitch returns as its equivalent, 355 as -5, so sines are compared instead of
        // angles. Adding 2 keeps both sides between 1 and 3, because QCOMPARE's relative tolerance
        // is useless near zero, as at 180.
        QCOMPARE(std::sin(back * M_PI / 180.0) + 2.0, std::sin(pitch * M_PI / 180.0) + 2.0);
    }

    // A row's pitch as the trajectory reads the rows: the probe's stored mode on 1286-word rows keeps the tail's
    // inclination unnegated, so the row (read as every other) carries the pitch with the other sign there.
    void rowInclination_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("width");
        QTest::addColumn<float>("rowPitch");
        QTest::addColumn<double>("inclination");
        QTest::newRow("stitched, going down") << "qsi Ver20.06" << 1286 << -60.0f << 60.0;
        QTest::newRow("stitched, climbing") << "qsi Ver20.06" << 1286 << 45.0f << -45.0;
        QTest::newRow("stored mode, 1286 words") << "qsi Save" << 1286 << 60.0f << 60.0;
        // Same version as the row above, but at this width the pitch is negated as usual: the
        // exception needs both the version and 1286 words.
        QTest::newRow("stored mode, 774 words") << "qsi Save" << 774 << -60.0f << 60.0;
        QTest::newRow("narrow rows") << "qsi Ver20.06" << 774 << 30.0f << -30.0;
    }
    void rowInclination()
    {
        QFETCH(QString, version);
        QFETCH(int, width);
        QFETCH(float, rowPitch);
        QFETCH(double, inclination);
        FileHeader record = {};
        const QByteArray text = version.toLatin1();
        // No terminator is copied; the zeroed header supplies it, so a version in the table must
        // be shorter than the field.
        std::memcpy(record.lynxHeader.version, text.constData(), size_t(text.size()));
        record.lynxHeader.width = width;
        ImageRowInfo row;
        // Despite its name the field takes a pitch here, positive upwards except in the
        // stored-mode case.
        row.fInclination = rowPitch;
        QCOMPARE(HoleDirection::of(&record).rowInclination(row), inclination);
    }

    void columnLabels_data()
    {
        QTest::addColumn<int>("fixedHole");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<bool>("oneCharacter");
        QTest::addColumn<QStringList>("labels");
        const int down = HoleDirection::RecordedDown, up = HoleDirection::RecordedUp;
        QTest::newRow("rows, down") << 0 << down << false << QStringList{"低边", "左", "高边", "右", "低边"};
        // Climbing changes nothing when columns are named by the hole's sides, whereas the typed
        // cases below swap E and W. The first label returns at the end because the columns go full
        // circle.
        QTest::newRow("rows, up") << 0 << up << false << QStringList{"低边", "左", "高边", "右", "低边"};
        QTest::newRow("rows, up, narrow") << 0 << up << true << QStringList{"低", "左", "高", "右", "低"};
        QTest::newRow("typed, down") << 1 << down << false << QStringList{"N", "E", "S", "W", "N"};
        QTest::newRow("typed, up") << 1 << up << false << QStringList{"N", "W", "S", "E", "N"};
        QTest::newRow("typed, up, narrow") << 1 << up << true << QStringList{"N", "W", "S", "E", "N"};
    }
    void columnLabels()
    {
        QFETCH(int, fixedHole);
        QFETCH(int, recorded);
        QFETCH(bool, oneCharacter);
        QFETCH(QStringList, labels);
        FileHeader record = {};
        record.headerExt.blFixedHole = quint8(fixedHole);
        record.nRowsDirection = quint8(recorded);
        QCOMPARE(HoleDirection::of(&record).columnLabels(oneCharacter), labels);
        // Without a record the columns are read as azimuths of a hole going down.
        QCOMPARE(HoleDirection::of(nullptr).columnLabels(oneCharacter), (QStringList{"N", "E", "S", "W", "N"}));
    }
};

// Runs on a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestHoleDirection)
#include "tst_holedirection.moc"
