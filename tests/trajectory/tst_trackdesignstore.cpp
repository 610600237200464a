// The design kept in a file's companion: what today's blocks and the blocks of earlier versions mean.
#include <QtTest>

#include <cstring>

#include "trajectory/trackdesignstore.h"

class TestTrackDesignStore : public QObject
{
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<quint32>("tag");
        QTest::addColumn<double>("storedInclination");
        QTest::addColumn<double>("storedAzimuth");
        QTest::addColumn<bool>("held");
        QTest::addColumn<double>("inclination"); // below the horizontal
        QTest::addColumn<double>("azimuth");

        const quint32 today = FileHeaderExt::kTrackDesignTag;
        const quint32 earlier = FileHeaderExt::kTrackDesignTagAbove;
        QTest::newRow("today 70 down") << today << 70.0 << 120.0 << true << 70.0 << 120.0;
        QTest::newRow("today straight down") << today << 90.0 << 0.0 << true << 90.0 << 0.0;
        QTest::newRow("today drilled upward") << today << -30.0 << 15.0 << true << -30.0 << 15.0;
        // Earlier versions took the inclination above the horizontal: -70 was a hole 70 degrees down.
        QTest::newRow("earlier -70") << earlier << -70.0 << 120.0 << true << 70.0 << 120.0;
        QTest::newRow("earlier 30 upward") << earlier << 30.0 << 45.0 << true << -30.0 << 45.0;
        // Their untouched default is today's default: straight down.
        QTest::newRow("earlier default") << earlier << 90.0 << 0.0 << true << 90.0 << 0.0;
        QTest::newRow("earlier 90 at another azimuth") << earlier << 90.0 << 10.0 << true << -90.0 << 10.0;
        QTest::newRow("no design") << quint32(0) << 0.0 << 0.0 << false << 55.0 << 66.0;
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
        std::memset(&ext, 0, sizeof(ext));
        ext.nTrackDesignTag = tag;
        ext.dTrackDesignInclination = storedInclination;
        ext.dTrackDesignAzimuth = storedAzimuth;
        TrackDesignStore::Design design;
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
        entered.inclination = -12.5;
        entered.azimuth = 271.25;
        TrackDesignStore::write(ext, entered);
        QCOMPARE(ext.nTrackDesignTag, FileHeaderExt::kTrackDesignTag);
        TrackDesignStore::Design read;
        QVERIFY(TrackDesignStore::read(ext, read));
        QCOMPARE(read.inclination, -12.5);
        QCOMPARE(read.azimuth, 271.25);
    }
};

QTEST_GUILESS_MAIN(TestTrackDesignStore)
#include "tst_trackdesignstore.moc"
