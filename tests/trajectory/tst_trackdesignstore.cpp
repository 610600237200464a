// The design and parameters kept in a file's companion: what today's blocks and the blocks of earlier versions mean,
// and how they are written into a companion.
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include "trajectory/companionfile.h"
#include "trajectory/trackdesignstore.h"
#include "support/pipeinplace.h"

// Most tests zero a header block, fill it directly or through the store's write functions, and
// read it back into a value preset with recognisable numbers, so a refused read can be told from
// one that changed something. The last two work on real files, each in a temporary folder of its
// own. The tag in the block decides whether a design is present and which sign its inclination
// has.
class TestTrackDesignStore : public QObject
{
    Q_OBJECT
private slots:
    void read_data()
    {
        // The stored columns go into the block as they are; the later inclination and azimuth are
        // what the reader must hand out.
        QTest::addColumn<quint32>("tag");
        QTest::addColumn<double>("storedInclination");
        QTest::addColumn<double>("storedAzimuth");
        QTest::addColumn<bool>("held");
        QTest::addColumn<double>("inclination"); // below the horizontal
        QTest::addColumn<double>("azimuth");

        const quint32 today = FileHeaderExt::kTrackDesignTag;
        const quint32 earlier = FileHeaderExt::kTrackDesignTagAbove;
        // Under today's tag the inclination is already below the horizontal and passes through
        // unchanged.
        QTest::newRow("today 70 down") << today << 70.0 << 120.0 << true << 70.0 << 120.0;
        QTest::newRow("today straight down") << today << 90.0 << 0.0 << true << 90.0 << 0.0;
        QTest::newRow("today drilled upward") << today << -30.0 << 15.0 << true << -30.0 << 15.0;
        // Earlier versions took the inclination above the horizontal: -70 was a hole 70 degrees down.
        QTest::newRow("earlier -70") << earlier << -70.0 << 120.0 << true << 70.0 << 120.0;
        // The sign flips between the two conventions: 30 above the horizontal becomes -30 below
        // it.
        QTest::newRow("earlier 30 upward") << earlier << 30.0 << 45.0 << true << -30.0 << 45.0;
        // Their untouched default is today's default: straight down.
        QTest::newRow("earlier default") << earlier << 90.0 << 0.0 << true << 90.0 << 0.0;
        // Only the pair 90 and 0 counts as the untouched default. With azimuth 10 the same 90 is a
        // real entry and is negated like the others.
        QTest::newRow("earlier 90 at another azimuth") << earlier << 90.0 << 10.0 << true << -90.0 << 10.0;
        QTest::newRow("no design") << quint32(0) << 0.0 << 0.0 << false << 55.0 << 66.0;
        // A valid tag is not enough: NaN is refused and the caller's 55 and 66 stay.
        QTest::newRow("unusable") << today << qQNaN() << 0.0 << false << 55.0 << 66.0;
    }

    void read()
    {
        QFETCH(quint32, tag);
        QFETCH(double, storedInclination);
        QFETCH(double, storedAzimuth);
        QFETCH(bool, held);
        QFETCH(double, inclination);
        QFETCH(double, azimuth);

        FileHeaderExt ext;
        // A zeroed block has tag 0, which the reader takes as no design, so whatever a test does
        // not set counts as absent.
        std::memset(&ext, 0, sizeof(ext));
        ext.nTrackDesignTag = tag;
        ext.dTrackDesignInclination = storedInclination;
        ext.dTrackDesignAzimuth = storedAzimuth;
        TrackDesignStore::Design design;
        // No row stores 55 or 66, so finding them afterwards proves that a refused read left the
        // design alone.
        design.inclination = 55.0;
        design.azimuth = 66.0;
        QCOMPARE(TrackDesignStore::read(ext, design), held);
        QCOMPARE(design.inclination, inclination);
        QCOMPARE(design.azimuth, azimuth);
    }

    // What is written is read back as it was entered, under today's tag.
    void writtenReadsBack()
    {
        FileHeaderExt ext;
        std::memset(&ext, 0, sizeof(ext));
        TrackDesignStore::Design entered;
        // A negative inclination is a hole drilled upward; it must come back without the sign flip
        // that the earlier tag brings.
        entered.inclination = -12.5;
        entered.azimuth = 271.25;
        TrackDesignStore::write(ext, entered);
        // The block was zeroed, so the tag can only have come from write itself.
        QCOMPARE(ext.nTrackDesignTag, FileHeaderExt::kTrackDesignTag);
        TrackDesignStore::Design read;
        QVERIFY(TrackDesignStore::read(ext, read));
        QCOMPARE(read.inclination, -12.5);
        QCOMPARE(read.azimuth, 271.25);
    }

    // The parameters come back as they were entered; a block without them (every companion written before them)
    // holds none, and one with values no hole has is refused whole.
    void parametersReadBack_data()
    {
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<double>("collarEast");
        QTest::addColumn<double>("pitchAmend");
        QTest::addColumn<double>("declination");
        QTest::addColumn<bool>("held");
        QTest::newRow("entered") << true << 38512345.67 << -3.0 << -7.0 << true;
        QTest::newRow("earlier companion") << false << 0.0 << 0.0 << 0.0 << false;
        QTest::newRow("collar not a number") << true << qQNaN() << 0.0 << 0.0 << false;
        QTest::newRow("collar off the earth") << true << 1e12 << 0.0 << 0.0 << false;
        // The limit applies to the amendment's size: 400 degrees is more than a full turn.
        QTest::newRow("amendment past a turn") << true << 0.0 << 400.0 << 0.0 << false;
        // The declination ends up in a 16-bit integer, which holds at most 32767, so 1e6 must be
        // refused instead of being cut down.
        QTest::newRow("declination past its field") << true << 0.0 << 0.0 << 1e6 << false;
    }

    void parametersReadBack()
    {
        QFETCH(bool, tagged);
        QFETCH(double, collarEast);
        QFETCH(double, pitchAmend);
        QFETCH(double, declination);
        QFETCH(bool, held);
        FileHeaderExt ext;
        std::memset(&ext, 0, sizeof(ext));
        TrackDesignStore::Parameters entered;
        entered.collarEast = collarEast;
        entered.collarNorth = 4312345.89;
        entered.collarElevation = 1250.0;
        entered.allowedUpDown = 0.5;
        entered.allowedLeftRight = 0.75;
        entered.allowedFinal = 2.5;
        entered.pitchAmend = pitchAmend;
        entered.headingAmend = 2.5;
        TrackDesignStore::writeParameters(ext, entered);
        // Set in the block after writeParameters, so that this is the value the reader meets. A
        // number such as 1e6 has to be placed here directly, because it would not survive a 16-bit
        // field on the way.
        ext.dTrackDeclination = declination;
        // Wiping the whole block takes the tag away together with the values, as in a companion
        // that never had parameters.
        if (!tagged)
            std::memset(&ext, 0, sizeof(ext));
        TrackDesignStore::Parameters read;
        // A marker that differs from each stored collar, to show whether a refused read touched
        // the result.
        read.collarEast = 11.0;
        QCOMPARE(TrackDesignStore::readParameters(ext, read), held);
        if (!held) {
            QCOMPARE(read.collarEast, 11.0);
            // The default of 1.0 is still there although a tagged block holds 2.5, so a single bad
            // value keeps the good ones from being taken over too.
            QCOMPARE(read.allowedFinal, 1.0);
            return;
        }
        QCOMPARE(read.collarEast, collarEast);
        QCOMPARE(read.collarNorth, 4312345.89);
        QCOMPARE(read.collarElevation, 1250.0);
        QCOMPARE(read.allowedUpDown, 0.5);
        QCOMPARE(read.allowedLeftRight, 0.75);
        QCOMPARE(read.allowedFinal, 2.5);
        QCOMPARE(read.pitchAmend, pitchAmend);
        QCOMPARE(read.headingAmend, 2.5);
        QCOMPARE(read.declination, qint16(declination));
    }

    // Written into a companion by a trajectory save: the trajectory part changes, every other byte stays, and the
    // file is replaced whole (a companion of another size, or none, is left as it is).
    void writtenIntoTheCompanion()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString image = dir.filePath("ZK1.qsi");
        const QString companion = TrackDesignStore::companionPath(image);
        QCOMPARE(companion, dir.filePath("ZK1.qsx"));
        // The exact size of a companion: the LYNX header followed directly by the extension block.
        QByteArray before(int(sizeof(LYNXheader) + sizeof(FileHeaderExt)), '\0');
        // Neighbouring bytes differ by 7 and the pattern repeats only after 256 bytes (byte 37 is
        // 259, stored as 3), so an overwritten or shifted stretch shows up in the comparison.
        for (int i = 0; i < before.size(); ++i)
            before[i] = char(i * 7);
        QFile file(companion);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), qint64(before.size()));
        // Closed before the save, so that the bytes have left QFile's buffer and are in the file.
        file.close();

        FileHeaderExt ext;
        std::memset(&ext, 0, sizeof(ext));
        TrackDesignStore::Design design;
        design.inclination = 0.0;
        design.azimuth = 60.0;
        TrackDesignStore::write(ext, design);
        TrackDesignStore::Parameters params;
        params.collarElevation = 1250.0;
        TrackDesignStore::writeParameters(ext, params);
        FileHeader record = {};
        record.headerExt = ext;
        // Each call starts with a fresh baseline and asks for the track fields only, so the zeros
        // in the rest of the record must not reach the file.
        const auto writeTrack = [&image, &record] {
            CompanionFile::Baseline unknown;
            return CompanionFile::save(image, record, unknown, CompanionFile::TrackFields).ok;
        };
        QVERIFY(writeTrack());

        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        QCOMPARE(after.size(), before.size());
        // The part that may change runs from the design tag up to, but not including,
        // reserved_2864. Both offsets count from the block's start, hence the added header size.
        const int begin = int(sizeof(LYNXheader) + offsetof(FileHeaderExt, nTrackDesignTag));
        const int end = int(sizeof(LYNXheader) + offsetof(FileHeaderExt, reserved_2864));
        // Only the bytes outside that range are compared; those inside are checked by reading the
        // design and parameters back below.
        QCOMPARE(after.left(begin), before.left(begin));
        QCOMPARE(after.mid(end), before.mid(end));
        FileHeaderExt read;
        std::memset(&read, 0, sizeof(read));
        QVERIFY(TrackDesignStore::readFromCompanion(image, read));
        TrackDesignStore::Design readDesign;
        QVERIFY(TrackDesignStore::read(read, readDesign));
        QCOMPARE(readDesign.azimuth, 60.0);
        TrackDesignStore::Parameters readParams;
        QVERIFY(TrackDesignStore::readParameters(read, readParams));
        QCOMPARE(readParams.collarElevation, 1250.0);
        // Hidden files are listed too, so a temporary file left over from the replacement would be
        // noticed. The image itself was never created; only its path is used.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ZK1.qsx"});

        // Another size: not ours to write.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Opening for writing truncated the full companion, so these five bytes are now all it
        // holds.
        QCOMPARE(file.write("short"), qint64(5));
        file.close();
        QVERIFY(!writeTrack());
        QCOMPARE(QFileInfo(companion).size(), qint64(5));
        QVERIFY(QFile::remove(companion));
        // With no companion present the save must fail and must not create one.
        QVERIFY(!writeTrack());
        QVERIFY(!QFile::exists(companion));
    }

    // A named pipe in the companion's place (an odd copy, a hostile folder) is no companion: the export's read of it
    // refuses at once, never waiting for a writer.
    void pipeInTheCompanionsPlace()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString image = dir.filePath(QStringLiteral("ZK1.qsi"));
        PipeInPlace pipe(dir.filePath(QStringLiteral("ZK1.qsx")));
        QVERIFY(pipe.isMade());
        // Watching starts before the read and stops after it, so the answer asked for below covers
        // the whole read.
        pipe.watch();
        FileHeaderExt read;
        std::memset(&read, 0, sizeof(read));
        QVERIFY(!TrackDesignStore::readFromCompanion(image, read));
        pipe.stop();
        // A false result from the read is not enough, because it could also come after a wait;
        // this check tells the two apart.
        QVERIFY2(!pipe.letAReaderGo(), "the read waited at the named pipe");
    }
};

// The store needs no window system, so a core application is enough to run these tests.
QTEST_GUILESS_MAIN(TestTrackDesignStore)
#include "tst_trackdesignstore.moc"
