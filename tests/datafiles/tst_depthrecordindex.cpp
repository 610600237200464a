// Depth records looked up by the frame index each carries, as the stitching and the clip by depth both pair
// pictures with them: the shapes of depth files a recorder leaves, which numbering a recording stamped after 0
// takes, and the pictures no record holds, counted against a brute-force count over thousands of generated shapes.
#include <QLoggingCategory>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <random>

#include "datafiles/depthrecordindex.h"

namespace
{

using Records = QList<QSharedPointer<DepthFrameInfo>>;

Records recordsOf(const QVector<qint64> &indices)
{
    Records records;
    for (int k = 0; k < indices.size(); ++k) {
        auto r = QSharedPointer<DepthFrameInfo>::create();
        r->nIndex = qint32(indices[k]);
        r->nEncoder = qint32(1000 + 10 * k); // the record's own place in the file, to tell records apart
        records << r;
    }
    return records;
}

QVector<qint64> range(qint64 first, qint64 last)
{
    QVector<qint64> v;
    for (qint64 i = first; i <= last; ++i)
        v << i;
    return v;
}

// Every picture at places 0 .. count - 1 but the places left out.
QVector<PlaceRun> runsOf(qint64 count, const QSet<qint64> &leftOut = {})
{
    QVector<PlaceRun> runs;
    for (qint64 p = 0; p < count; ++p) {
        if (leftOut.contains(p))
            continue;
        if (!runs.isEmpty() && runs.last().last == p - 1)
            runs.last().last = p;
        else
            runs << PlaceRun{p, p};
    }
    return runs;
}

} // namespace

class TestDepthRecordIndex : public QObject
{
    Q_OBJECT
private slots:
    void shapesOfDepthFiles_data();
    void shapesOfDepthFiles();
    void numberingOfALateFirstStamp_data();
    void numberingOfALateFirstStamp();
    void coverageAgainstACount();
};

void TestDepthRecordIndex::shapesOfDepthFiles_data()
{
    QTest::addColumn<QVector<qint64>>("indices"); // the records' frame indices in file order
    QTest::addColumn<bool>("byPosition");
    QTest::addColumn<int>("repeated");
    QTest::addColumn<qint64>("widest");
    QTest::addColumn<QVector<qint64>>("places"); // places of the recording (from its first picture) asked about
    QTest::addColumn<QVector<int>>("positions"); // the record each takes; -1: none

    QTest::newRow("a record a picture") << range(0, 149) << true << 0 << qint64(1)
                                        << QVector<qint64>{-1, 0, 77, 149, 150} << QVector<int>{-1, 0, 77, 149, -1};
    // Begun 2 s after the recording: its first record is picture 50's, and it runs past the recording's end.
    QTest::newRow("begun 2 s late") << range(50, 199) << false << 0 << qint64(1)
                                    << QVector<qint64>{0, 49, 50, 149, 199, 200}
                                    << QVector<int>{-1, -1, 0, 99, 149, -1};
    // Begun 2 s before it: records of places before the first picture, numbered below 0.
    QTest::newRow("begun 2 s early, negative numbers")
        << range(-50, 149) << false << 0 << qint64(1) << QVector<qint64>{-51, -50, 0, 149}
        << QVector<int>{-1, 0, 50, 199};
    // A record written twice every 50: the first written stands, and every later one keeps its own picture.
    QVector<qint64> twice;
    for (qint64 i = 0; i < 150; ++i) {
        twice << i;
        if (i % 50 == 49)
            twice << i;
    }
    QTest::newRow("a record written twice every 50")
        << twice << false << 3 << qint64(1) << QVector<qint64>{48, 49, 50, 99, 100, 149}
        << QVector<int>{48, 49, 51, 100, 102, 151};
    // A picture and its record dropped every 50: the places the recording lacks have no record either.
    QVector<qint64> dropped;
    for (qint64 i = 0; i < 153; ++i)
        if (i % 50 != 49)
            dropped << i;
    QTest::newRow("a picture and its record dropped every 50")
        << dropped << false << 0 << qint64(2) << QVector<qint64>{48, 49, 50, 98, 99, 100}
        << QVector<int>{48, -1, 49, 97, -1, 98};
    // 25 records a second of a 30-picture recording, each numbered by the picture shown when it was taken.
    QVector<qint64> quarter;
    for (int k = 0; k < 125; ++k)
        quarter << qRound(k * 1.2);
    QTest::newRow("25 records a second for 30 pictures")
        << quarter << false << 0 << qint64(2) << QVector<qint64>{0, 1, 2, 3, 4, 149}
        << QVector<int>{0, 1, 2, -1, 3, 124};
    QTest::newRow("no records") << QVector<qint64>{} << true << 0 << qint64(0) << QVector<qint64>{0, -1}
                                << QVector<int>{-1, -1};
}

void TestDepthRecordIndex::shapesOfDepthFiles()
{
    QFETCH(QVector<qint64>, indices);
    QFETCH(bool, byPosition);
    QFETCH(int, repeated);
    QFETCH(qint64, widest);
    QFETCH(QVector<qint64>, places);
    QFETCH(QVector<int>, positions);
    const DepthRecordIndex index(recordsOf(indices));
    QCOMPARE(index.count(), indices.size());
    QCOMPARE(index.indicesArePositions(), byPosition);
    QCOMPARE(index.repeatedCount(), repeated);
    QCOMPARE(index.widestStep(), widest);
    if (!indices.isEmpty()) {
        QCOMPARE(index.firstIndex(), *std::min_element(indices.cbegin(), indices.cend()));
        QCOMPARE(index.lastIndex(), *std::max_element(indices.cbegin(), indices.cend()));
    }
    for (int i = 0; i < places.size(); ++i)
        QVERIFY2(index.recordOfPlace(places[i]) == positions[i],
                 qPrintable(QStringLiteral("place %1 took record %2, expected %3")
                                .arg(places[i])
                                .arg(index.recordOfPlace(places[i]))
                                .arg(positions[i])));
}

void TestDepthRecordIndex::numberingOfALateFirstStamp_data()
{
    QTest::addColumn<qint64>("firstPictureAt"); // the first picture's place from stamp 0
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QVector<qint64>>("indices");
    QTest::addColumn<bool>("fromStampZero");

    // The first picture stamped 2 s in (25600 at 1/12800): a depth file numbered by the recorder's clock from 0
    // holds the 50 places before the first picture and ends with the recording.
    QTest::newRow("2 s in, numbered from stamp 0") << qint64(50) << 150 << range(0, 199) << true;
    // The same recording, its records numbered from its first picture: they end with the recording there.
    QTest::newRow("2 s in, numbered from the first picture") << qint64(50) << 150 << range(0, 149) << false;
    // B-frames without an edit list stamp the first picture two places in: a record a picture from the first.
    QTest::newRow("two places in, a record a picture") << qint64(2) << 150 << range(0, 149) << false;
    // Numbered from stamp 0 and begun with the recording's first picture: only that numbering gives every picture
    // a record.
    QTest::newRow("2 s in, numbered from stamp 0, begun at the first picture")
        << qint64(50) << 150 << range(50, 199) << true;
    QTest::newRow("stamped from 0") << qint64(0) << 150 << range(0, 199) << false;
}

void TestDepthRecordIndex::numberingOfALateFirstStamp()
{
    QFETCH(qint64, firstPictureAt);
    QFETCH(int, pictures);
    QFETCH(QVector<qint64>, indices);
    QFETCH(bool, fromStampZero);
    DepthRecordIndex index(recordsOf(indices));
    index.settleNumbering(runsOf(pictures), firstPictureAt);
    QCOMPARE(index.numbering() == DepthRecordIndex::FromStampZero, fromStampZero);
    QCOMPARE(index.firstPictureAt(), firstPictureAt);
    QCOMPARE(index.firstPictureIndex(), fromStampZero ? firstPictureAt : qint64(0));
    // The first picture takes the record of its index under the numbering taken.
    QCOMPARE(index.recordOfPlace(0), index.recordOfIndex(fromStampZero ? firstPictureAt : 0));
}

void TestDepthRecordIndex::coverageAgainstACount()
{
    // Generated depth files (records begun early or late, left out, written twice, out of order, at every step
    // width) against generated recordings (pictures left out, first stamp late), each stretch counted picture by
    // picture: the pictures with a record, without one (and the first and last of them), and past the last record.
    // The index's log lines for thousands of shapes would bury the result.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    std::mt19937_64 random(20240151);
    auto uniform = [&](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(random); };
    int shapes = 0, withoutSeen = 0, pastSeen = 0, stampZeroSeen = 0;
    for (int round = 0; round < 4000; ++round) {
        const qint64 pictures = uniform(0, 120);
        QSet<qint64> leftOut;
        const int gaps = int(uniform(0, 4));
        for (int g = 0; g < gaps; ++g) {
            const qint64 at = uniform(0, qMax<qint64>(0, pictures - 1));
            for (qint64 p = at; p < at + uniform(1, 6); ++p)
                leftOut << p;
        }
        const QVector<PlaceRun> runs = runsOf(pictures, leftOut);
        // Records from somewhere before to somewhere after, every step'th, some left out, some written twice.
        const qint64 firstIndex = uniform(-60, 60), step = uniform(1, 3);
        const qint64 records = uniform(0, 200);
        QVector<qint64> indices;
        for (qint64 k = 0; k < records; ++k) {
            const qint64 i = firstIndex + k * step;
            if (uniform(0, 9) == 0)
                continue;
            indices << i;
            if (uniform(0, 19) == 0)
                indices << i;
        }
        if (uniform(0, 3) == 0)
            std::shuffle(indices.begin(), indices.end(), random);
        if (uniform(0, 5) == 0) // a record a picture, read by position
            indices = range(0, records - 1);
        DepthRecordIndex index(recordsOf(indices));
        const qint64 firstPictureAt = uniform(0, 2) == 0 ? uniform(1, 60) : 0;
        index.settleNumbering(runs, firstPictureAt);
        stampZeroSeen += index.numbering() == DepthRecordIndex::FromStampZero;
        const qint64 upTo = uniform(0, 3) == 0 ? uniform(-1, pictures) : std::numeric_limits<qint64>::max();

        // The count, picture by picture.
        const QSet<qint64> present(indices.cbegin(), indices.cend());
        const qint64 last = indices.isEmpty() ? -1 : *std::max_element(indices.cbegin(), indices.cend());
        DepthRecordIndex::Coverage want;
        for (const PlaceRun &run : runs) {
            for (qint64 p = run.first; p <= run.last && p <= upTo; ++p) {
                const qint64 i = p + index.firstPictureIndex();
                ++want.pictures;
                QCOMPARE(index.recordOfPlace(p) >= 0, present.contains(i));
                if (index.recordOfPlace(p) >= 0)
                    QCOMPARE(qint64(index.records().at(index.recordOfPlace(p))->nIndex), i);
                if (i > last) {
                    if (want.pastLast++ == 0)
                        want.firstPast = i;
                } else if (present.contains(i)) {
                    ++want.withRecord;
                } else {
                    if (want.withoutRecord++ == 0)
                        want.firstWithout = i;
                    want.lastWithout = i;
                }
            }
        }
        const DepthRecordIndex::Coverage got = index.coverage(runs, upTo);
        const QString shape = QStringLiteral("round %1: %2 pictures, records %3 .. every %4, first at %5, up to %6")
                                  .arg(round)
                                  .arg(pictures)
                                  .arg(firstIndex)
                                  .arg(step)
                                  .arg(firstPictureAt)
                                  .arg(upTo);
        QVERIFY2(got.pictures == want.pictures && got.withRecord == want.withRecord &&
                     got.withoutRecord == want.withoutRecord && got.firstWithout == want.firstWithout &&
                     got.lastWithout == want.lastWithout && got.pastLast == want.pastLast &&
                     got.firstPast == want.firstPast,
                 qPrintable(shape + QStringLiteral(": got %1/%2/%3 (%4 .. %5) past %6 from %7, counted "
                                                   "%8/%9/%10 (%11 .. %12) past %13 from %14")
                                        .arg(got.pictures)
                                        .arg(got.withRecord)
                                        .arg(got.withoutRecord)
                                        .arg(got.firstWithout)
                                        .arg(got.lastWithout)
                                        .arg(got.pastLast)
                                        .arg(got.firstPast)
                                        .arg(want.pictures)
                                        .arg(want.withRecord)
                                        .arg(want.withoutRecord)
                                        .arg(want.firstWithout)
                                        .arg(want.lastWithout)
                                        .arg(want.pastLast)
                                        .arg(want.firstPast)));
        ++shapes;
        withoutSeen += want.withoutRecord > 0;
        pastSeen += want.pastLast > 0;
    }
    QLoggingCategory::setFilterRules(QString());
    // The generator reached every kind.
    QVERIFY(withoutSeen > 500 && pastSeen > 500 && stampZeroSeen > 100);
    qInfo("%d shapes: %d with pictures no record holds, %d with pictures past the last record, %d numbered from "
          "stamp 0",
          shapes, withoutSeen, pastSeen, stampZeroSeen);
}

QTEST_GUILESS_MAIN(TestDepthRecordIndex)
#include "tst_depthrecordindex.moc"
