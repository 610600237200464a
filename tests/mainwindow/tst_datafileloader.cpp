// What opening a data file reads: per-open settings, the first display window, the trajectory and
// the gamma window, from a synthetic file and its rows in a project database.
#include <QtTest>

#include <cmath>
#include <cstring>

#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "datafiles/holefilereader.h"
#include "datafiles/miscutils.h"
#include "mainwindow/datafileloader.h"
#include "support/datafilefixture.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"
#include "support/recordeddepthsurvey.h"
#include "trajectory/companionfile.h"

namespace
{

#define NEAR(actual, expected, tolerance)                                                                              \
    do {                                                                                                               \
        const double a_ = (actual), e_ = (expected);                                                                   \
        if (std::fabs(a_ - e_) > (tolerance))                                                                          \
            QFAIL(qPrintable(QStringLiteral("%1 = %2, expected %3, difference %4")                                     \
                                 .arg(#actual)                                                                         \
                                 .arg(a_, 0, 'g', 12)                                                                  \
                                 .arg(e_, 0, 'g', 12)                                                                  \
                                 .arg(a_ - e_, 0, 'g', 6)));                                                           \
    } while (0)

constexpr int kWidth = 70;       // 64 pixels
constexpr int kEncoderStep = 20; // 0.5 mm a count: 1 cm a row
constexpr int kStartCm = 1000;   // 10 m
constexpr int kRows = 300;       // 10.00 .. 12.99 m

QSharedPointer<GrDataFileRecord> grRecord(int depthMm, double gr, double gr2, double temp)
{
    auto r = QSharedPointer<GrDataFileRecord>::create();
    r->depth = depthMm;
    r->gr_data = gr;
    r->gr_data_2 = gr2;
    r->temp_data = temp;
    return r;
}

} // namespace

class TestDataFileLoader : public QObject
{
    Q_OBJECT
private:
    ProjectDbFixture m_fx;
    QString m_qsi;
    LYNXheader m_header = {};

    // The record an open works with: the data file's header (as the companion file holds it).
    FileHeader record(double azimuth = 0.0, double declination = 0.0)
    {
        FileHeader r = {};
        r.lynxHeader = m_header;
        r.headerExt.dStartAzimuth = azimuth;
        r.headerExt.dMagneticDeclination = declination;
        DataFileLoader::applyOpenSettings(&r);
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.isValid());
        m_header = DataFileFixture::header(kWidth, kStartCm);
        m_qsi = m_fx.path("ZK1.qsi");
        QVERIFY(DataFileFixture::writeQsi(m_qsi, m_header, kRows, kEncoderStep));
    }

    void openSettings_data()
    {
        QTest::addColumn<int>("startCm");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("changed");
        QTest::newRow("agrees") << 1050 << 10.5 << 10.5 << false;
        QTest::newRow("differs") << 1050 << 0.0 << 10.5 << false;
        // The start depth passes through a float: 10.03 m becomes 10.0299997...
        QTest::newRow("float start") << 1003 << 10.03 << double(float(10.03)) << true;
        QTest::newRow("deep start beyond 16 bits") << 40000 << 0.0 << 400.0 << true;
    }

    void openSettings()
    {
        QFETCH(int, startCm);
        QFETCH(double, stored);
        QFETCH(double, expected);
        QFETCH(bool, changed);
        FileHeader r = {};
        r.lynxHeader = DataFileFixture::header(kWidth, startCm);
        r.lynxHeader.section_length = 3.0f;
        r.lynxHeader.section_step = 0.2f;
        r.headerExt.fGrWindowLen = 7.0f;
        r.headerExt.fGrDepthStep = 0.5f;
        r.headerExt.dStartDepth = stored;
        r.blChanged = changed ? 1 : 0;
        const float start = DataFileLoader::applyOpenSettings(&r);
        QCOMPARE(start, float(startCm / 100.0));
        QCOMPARE(r.headerExt.dStartDepth, expected);
        QCOMPARE(r.lynxHeader.section_length, 1.0f);
        QCOMPARE(r.lynxHeader.section_step, 0.05f);
        QCOMPARE(r.headerExt.fGrWindowLen, 2.0f);
        QCOMPARE(r.headerExt.fGrDepthStep, 0.05f);
        QCOMPARE(r.nFileType, 5);
        // Correcting the start depth is not an edit of the user's.
        QCOMPARE(bool(r.blChanged), changed);
    }

    void imageWindow_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("first window") << 10.0f << 0 << 100;
        QTest::newRow("last window runs past the file") << 12.5f << 250 << 299;
        QTest::newRow("window beyond the file") << 20.0f << 0 << 0;
    }

    void imageWindow()
    {
        QFETCH(float, start);
        QFETCH(int, first);
        QFETCH(int, last);
        DataBaseOperation db;
        QVERIFY(db.openDataBase(m_fx.path("window.db")));
        db.setCurrentHoleFile(m_qsi);
        QVERIFY(DataFileFixture::fillPixelTable(db, m_header, kRows, kEncoderStep));
        // 60 + 30 degrees turn the 64 pixels by 16.
        const FileHeader r = record(60.0, 30.0);
        FileOperation file;
        DataFileLoader::ImageWindow window;
        QCOMPARE(DataFileLoader::readImageWindow(&db, file, m_qsi, r, start, window), DataFileLoader::Loaded);
        QCOMPARE(window.firstRow, first);
        QCOMPARE(window.lastRow, last);
        QCOMPARE(window.rows.size(), last - first + 1);
        for (int i = 0; i < window.rows.size(); ++i) {
            const ImageRowInfo &row = *window.rows.at(i);
            const int n = first + i;
            NEAR(row.fDepth, DataFileFixture::rowDepth(m_header, n, kEncoderStep), 1e-5);
            NEAR(row.fInclination, -(n % 7) / 10.0, 1e-5);
            NEAR(row.fRoll, (n % 11) / 10.0, 1e-5);
            QCOMPARE(row.nPixelCount, quint16(64));
            QCOMPARE(row.pPixels[16], quint16(1));
            QCOMPARE(row.pPixels[0], quint16(49));
        }
        // The record keeps the companion's header: the reader's own copy does not replace it.
        QCOMPARE(r.lynxHeader.section_length, 1.0f);
        db.releaseTableModels();
    }

    void imageWindowOfUnreadableFile()
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(m_fx.path("broken.db")));
        const QString broken = m_fx.path("broken.qsi");
        QVERIFY(ProbeFileWriter::writeBytes(broken, ProbeFileWriter::headerBytes(m_header)));
        db.setCurrentHoleFile(broken);
        db.openDataTable(DataBaseOperation::TablePixel, false);
        FileOperation file;
        DataFileLoader::ImageWindow window;
        QCOMPARE(DataFileLoader::readImageWindow(&db, file, broken, record(), 10.0f, window),
                 DataFileLoader::ImageReadFailed);
        QCOMPARE(DataFileLoader::readImageWindow(&db, file, m_fx.path("missing.qsi"), record(), 10.0f, window),
                 DataFileLoader::ImageReadFailed);
        db.releaseTableModels();
    }

    // A project that cannot say which rows a window holds (the file's pixel table is gone, or the project is
    // damaged) makes the read fail: never a window of rows with made-up depths.
    void imageWindowOfUnansweringProject()
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(m_fx.path("unanswering.db")));
        db.setCurrentHoleFile(m_qsi);
        QVERIFY(DataFileFixture::fillPixelTable(db, m_header, kRows, kEncoderStep));
        FileOperation file;
        DataFileLoader::ImageWindow window;
        QCOMPARE(DataFileLoader::readImageWindow(&db, file, m_qsi, record(), 10.0f, window), DataFileLoader::Loaded);
        QVERIFY(db.dropDataTable(DataBaseOperation::TablePixel));
        QCOMPARE(DataFileLoader::readImageWindow(&db, file, m_qsi, record(), 10.0f, window),
                 DataFileLoader::ImageReadFailed);
        QVERIFY(window.rows.isEmpty());
        db.releaseTableModels();
    }

    void trackPoints_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("stations");
        QTest::addColumn<double>("firstDepth");
        QTest::addColumn<double>("lastDepth");
        // One station per 10 cm of travel, rows at 10, 20, ... 290 cm, and the last row's at 299 cm: the trajectory
        // ends where the survey does.
        QTest::newRow("3 m") << kRows << int(DataFileLoader::Loaded) << 30 << 10.10 << 12.99;
        QTest::newRow("exactly 10 cm") << 11 << int(DataFileLoader::Loaded) << 1 << 10.10 << 10.10;
        // A shorter survey still has its place in the hole: one station, at its last row.
        QTest::newRow("less than 10 cm") << 10 << int(DataFileLoader::Loaded) << 1 << 10.09 << 10.09;
        QTest::newRow("two rows") << 2 << int(DataFileLoader::Loaded) << 1 << 10.01 << 10.01;
    }

    void trackPoints()
    {
        QFETCH(int, rows);
        QFETCH(int, status);
        QFETCH(int, stations);
        QFETCH(double, firstDepth);
        QFETCH(double, lastDepth);
        const QString path = m_fx.path(QStringLiteral("track%1.qsi").arg(rows));
        QVERIFY(DataFileFixture::writeQsi(path, m_header, rows, kEncoderStep));
        FileOperation file;
        QVERIFY(file.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, nullptr));
        QList<QSharedPointer<TrackPointInfo>> points;
        QCOMPARE(int(DataFileLoader::readTrackPoints(file, points)), status);
        QCOMPARE(points.size(), stations);
        if (stations > 0) {
            NEAR(points.first()->fDepth, firstDepth, 1e-5);
            NEAR(points.last()->fDepth, lastDepth, 1e-5);
        }
    }

    // A row whose count breaks from the row before it ends the trajectory: no station of a damaged survey is given.
    void trackPointsOfDamagedRows()
    {
        const QString path = m_fx.path(QStringLiteral("damaged.qsi"));
        QVERIFY(DataFileFixture::writeCardDamagedQsi(path, m_header, kRows, kEncoderStep, 3, false));
        FileOperation file;
        QVERIFY(file.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, nullptr));
        QList<QSharedPointer<TrackPointInfo>> points;
        qint64 rowOutOfOrder = -1;
        QCOMPARE(DataFileLoader::readTrackPoints(file, points, &rowOutOfOrder), DataFileLoader::TrackDamaged);
        QCOMPARE(rowOutOfOrder, qint64(kRows - 3));
        QVERIFY(points.isEmpty());
        // Asked without, the reader integrates every row as it always did.
        QCOMPARE(DataFileLoader::readTrackPoints(file, points), DataFileLoader::Loaded);
        QVERIFY(points.last()->fDepth > 1000.0f);
    }

    void trackPointsOfUnopenedFile()
    {
        FileOperation file;
        QList<QSharedPointer<TrackPointInfo>> points;
        QCOMPARE(DataFileLoader::readTrackPoints(file, points), DataFileLoader::TrackReadFailed);
    }

    void gammaWindow_data()
    {
        QTest::addColumn<double>("gr2");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<float>("start");
        QTest::addColumn<bool>("azimuthal");
        QTest::addColumn<double>("grMin");
        QTest::addColumn<double>("grMax");
        QTest::addColumn<int>("samples");
        // Samples every 10 cm from 10.0 to 12.0 m, gamma 10 with a spike of 60 at 11.0 m,
        // temperature 20 .. 40.
        QTest::newRow("plain gamma") << 0.0 << false << 10.0f << false << 10.0 << 60.0 << 21;
        QTest::newRow("constant second channel counts as azimuthal")
            << 7.0 << false << 10.0f << true << 7.0 << 60.0 << 21;
        QTest::newRow("second channel above the first") << 99.0 << false << 10.0f << true << 10.0 << 99.0 << 21;
        QTest::newRow("window from 11 m") << 0.0 << false << 11.0f << false << 10.0 << 60.0 << 11;
        QTest::newRow("smoothed") << 0.0 << true << 10.0f << false << 10.0 << 60.0 << 21;
    }

    void gammaWindow()
    {
        QFETCH(double, gr2);
        QFETCH(bool, smooth);
        QFETCH(float, start);
        QFETCH(bool, azimuthal);
        QFETCH(double, grMin);
        QFETCH(double, grMax);
        QFETCH(int, samples);
        DataBaseOperation db;
        QVERIFY(db.openDataBase(m_fx.path(QStringLiteral("gamma%1.db").arg(QTest::currentDataTag()))));
        db.setCurrentHoleFile(m_qsi);
        QVERIFY(db.createDataTable(DataBaseOperation::TableGrData));
        QList<QSharedPointer<GrDataFileRecord>> records;
        for (int i = 0; i <= 20; ++i)
            records << grRecord(10000 + 100 * i, i == 10 ? 60.0 : 10.0, gr2, 20.0 + i);
        QVERIFY(db.insertGrDataList(records));
        db.openDataTable(DataBaseOperation::TableGrData, true);

        FileHeader r = record();
        r.headerExt.blGrSmooth = smooth ? 1 : 0;
        MiscUtils::setAzimuthGrData(!azimuthal);
        const DataFileLoader::GammaWindow gamma = DataFileLoader::readGammaWindow(&db, r, start);
        QVERIFY(gamma.exists);
        QCOMPARE(gamma.azimuthal, azimuthal);
        QCOMPARE(MiscUtils::isAzimuthGrData(), azimuthal);
        QCOMPARE(gamma.startMm, 10000);
        QCOMPARE(gamma.stopMm, 12000);
        QCOMPARE(gamma.grMin, grMin);
        QCOMPARE(gamma.grMax, grMax);
        QCOMPARE(gamma.tempMin, 20.0);
        QCOMPARE(gamma.tempMax, 40.0);
        QCOMPARE(gamma.samples.size(), samples);
        NEAR(gamma.samples.first()->depth, double(start), 1e-9);
        const auto spike =
            std::find_if(gamma.samples.cbegin(), gamma.samples.cend(),
                         [](const QSharedPointer<GrDataInfo> &s) { return qAbs(s->depth - 11.0) < 1e-9; });
        QVERIFY(spike != gamma.samples.cend());
        if (smooth)
            QVERIFY2((*spike)->gr_data < 60.0, qPrintable(QString::number((*spike)->gr_data)));
        else
            QCOMPARE((*spike)->gr_data, 60.0);
        db.releaseTableModels();
    }

    // The gamma window opens at the first logged gamma depth: the top of the gamma page's scroll range.
    void gammaWindowStart_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("resampled");
        QTest::addColumn<float>("expected");
        QTest::newRow("log from 10 m, resampled from 0") << true << true << 10.0f;
        QTest::newRow("table without marked rows") << true << false << 0.0f;
        QTest::newRow("no gamma table: the file's start") << false << false << 3.5f;
    }
    void gammaWindowStart()
    {
        QFETCH(bool, table);
        QFETCH(bool, resampled);
        QFETCH(float, expected);
        DataBaseOperation db;
        QVERIFY(db.openDataBase(m_fx.path(QStringLiteral("start%1.db").arg(QTest::currentDataTag()))));
        db.setCurrentHoleFile(m_qsi);
        if (table) {
            QVERIFY(db.createDataTable(DataBaseOperation::TableGrData));
            QList<QSharedPointer<GrDataFileRecord>> records{grRecord(10000, 5.0, 0.0, 20.0),
                                                            grRecord(10500, 6.0, 0.0, 21.0)};
            MiscUtils::interpolateGrDataFileRecords(records);
            if (!resampled)
                for (const auto &r : qAsConst(records))
                    r->time = 0;
            QVERIFY(db.insertGrDataList(records));
            db.openDataTable(DataBaseOperation::TableGrData, true);
        }
        QCOMPARE(DataFileLoader::gammaWindowStart(&db, 3.5f), expected);
        db.releaseTableModels();
    }

    // A window of more rows than the view can ever show is reduced as it is read: groups of rows become one row
    // each with the reduction the unrolled view draws with, the rows carry the file rows they stand for and the
    // depth of the first, and the last row stays as it is, so the window still ends at its last depth.
    void longWindowIsReduced()
    {
        constexpr int kLongRows = 20001; // 20 m of a 1 mm survey
        constexpr int kLongStep = 2;     // 1 mm a row
        constexpr int kBand = 12345;     // one black row: a fracture thinner than a line
        constexpr quint16 kWall = 0x8410;
        const QString path = m_fx.path("long.qsi");
        const LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
        {
            QVector<QsiRow> rows;
            rows.reserve(kLongRows);
            for (int n = 0; n < kLongRows; ++n) {
                QsiRow row = ProbeFileWriter::row(kWidth, n * kLongStep);
                row.pixels.fill(n == kBand ? quint16(0) : kWall);
                rows.append(row);
            }
            QVERIFY(ProbeFileWriter::writeQsi(path, header, rows));
        }
        DataBaseOperation db;
        QVERIFY(db.openDataBase(m_fx.path("long.db")));
        db.setCurrentHoleFile(path);
        QVERIFY(DataFileFixture::fillPixelTable(db, header, kLongRows, kLongStep));
        FileHeader r = record();
        r.lynxHeader = header;
        r.lynxHeader.section_length = 20.0f;
        FileOperation file;
        DataFileLoader::ImageWindow window;
        QVector<qint64> told;
        const DataFileLoader::Progress progress = [&told](qint64 done, qint64 total) {
            told.append(done);
            return total == kLongRows;
        };
        QCOMPARE(DataFileLoader::readImageWindow(&db, file, path, r, 10.0f, window, progress), DataFileLoader::Loaded);
        QCOMPARE(window.firstRow, 0);
        QCOMPARE(window.lastRow, kLongRows - 1);
        QVERIFY2(window.rows.size() <= DataFileLoader::kMaxWindowRows, qPrintable(QString::number(window.rows.size())));
        QVERIFY(window.rows.size() > DataFileLoader::kMaxWindowRows / 2);
        QVERIFY(told.size() >= 2);
        QCOMPARE(told.last(), qint64(kLongRows));

        qint64 fileRow = 0;
        int bandRow = -1;
        for (int i = 0; i < window.rows.size(); ++i) {
            const ImageRowInfo &row = *window.rows.at(i);
            QVERIFY(row.nRowCount >= 1);
            // Each row lies at the depth of its first file row.
            NEAR(row.fDepth, DataFileFixture::rowDepth(header, fileRow, kLongStep), 1e-4);
            const bool band = fileRow <= kBand && kBand < fileRow + row.nRowCount;
            if (band)
                bandRow = i;
            // A uniform wall stays exactly as it is: no stripes at the group boundaries.
            for (int c = 0; c < row.nPixelCount && !band; ++c)
                QCOMPARE(row.pPixels[c], kWall);
            fileRow += row.nRowCount;
        }
        QCOMPARE(fileRow, qint64(kLongRows));
        QCOMPARE(window.rows.last()->nRowCount, 1u);
        NEAR(window.rows.last()->fDepth, DataFileFixture::rowDepth(header, kLongRows - 1, kLongStep), 1e-4);

        // The one black row is kept: its group is pulled halfway towards black, every column of it.
        QVERIFY(bandRow >= 0);
        const ImageRowInfo &band = *window.rows.at(bandRow);
        QVERIFY(band.nRowCount > 1);
        for (int c = 0; c < band.nPixelCount; ++c) {
            const int red = band.pPixels[c] >> 11;
            const int green = (band.pPixels[c] >> 5) & 0x3F;
            QVERIFY2(red <= (kWall >> 11) / 2 + 1 && green <= ((kWall >> 5) & 0x3F) / 2 + 1,
                     qPrintable(QString::number(band.pPixels[c], 16)));
        }

        // Cancelled at its first chunk: no rows, and the caller is told.
        DataFileLoader::ImageWindow cancelled;
        QCOMPARE(
            DataFileLoader::readImageWindow(&db, file, path, r, 10.0f, cancelled, [](qint64, qint64) { return false; }),
            DataFileLoader::Cancelled);
        QVERIFY(cancelled.rows.isEmpty());

        // Up to the bound the rows stay as read, one file row each.
        QList<QSharedPointer<ImageRowInfo>> exact;
        QCOMPARE(DataFileLoader::readImageRows(&db, file, r, 100, 100 + DataFileLoader::kMaxWindowRows - 1, exact),
                 DataFileLoader::Loaded);
        QCOMPARE(exact.size(), DataFileLoader::kMaxWindowRows);
        for (int i = 0; i < exact.size(); i += 97) {
            QCOMPARE(exact.at(i)->nRowCount, 1u);
            NEAR(exact.at(i)->fDepth, DataFileFixture::rowDepth(header, 100 + i, kLongStep), 1e-4);
        }
        db.releaseTableModels();
    }

    // A file without gamma must not show the gamma ranges of the file opened before it.
    void noGammaTable()
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(m_fx.path("nogamma.db")));
        db.setCurrentHoleFile(m_qsi);
        QVERIFY(db.createDataTable(DataBaseOperation::TableGrData));
        QVERIFY(db.insertGrDataList({grRecord(10000, 5.0, 3.0, 20.0), grRecord(11000, 6.0, 3.0, 21.0)}));
        db.openDataTable(DataBaseOperation::TableGrData, true);

        db.setCurrentHoleFile(m_fx.path("ZK2.qsi"));
        QVERIFY(!db.isDataTableExist(DataBaseOperation::TableGrData));
        MiscUtils::setAzimuthGrData(true);
        const DataFileLoader::GammaWindow gamma = DataFileLoader::readGammaWindow(&db, record(), 10.0f);
        QVERIFY(!gamma.exists);
        QVERIFY(!gamma.azimuthal);
        QVERIFY(!MiscUtils::isAzimuthGrData());
        QCOMPARE(gamma.startMm, 0);
        QCOMPARE(gamma.stopMm, 0);
        QCOMPARE(gamma.grMax, 0.0);
        QVERIFY(gamma.samples.isEmpty());
        db.releaseTableModels();
    }

    // Where a survey's rows lie: the header's range, to the bit, while they begin at its start; the first and last
    // row's depths as the add stored them where the counts begin far from 0; the header's without rows.
    void surveyDepthRange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stored");
        for (const RecordedDepthSurvey &s : RecordedDepthSurvey::kinds()) {
            QTest::newRow(qPrintable(s.kind)) << s.kind << true;
            QTest::newRow(qPrintable(s.kind + QLatin1String(", no rows stored"))) << s.kind << false;
        }
    }
    void surveyDepthRange()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stored);
        const RecordedDepthSurvey s = RecordedDepthSurvey::kindNamed(kind);
        const QString qsi = m_fx.path(s.baseName + QStringLiteral(".qsi"));
        QVERIFY(s.write(qsi));
        DataBaseOperation db;
        QVERIFY(db.openDataBase(m_fx.path(QStringLiteral("%1_%2.db").arg(s.baseName).arg(stored))));
        db.setCurrentHoleFile(qsi);
        QVERIFY(db.createDataTable(DataBaseOperation::TablePixel));
        if (stored) {
            HoleFileReader::PixelRows rows;
            QVERIFY(HoleFileReader::readPixelRows(qsi, rows));
            QVERIFY(db.insertPixelDataList(rows.pixels, rows.encoders, rows.depths, rows.anglesP, rows.anglesR,
                                           rows.anglesH, rows.offsets));
        }
        FileHeader r = {};
        r.lynxHeader = s.header();
        r.lynxHeader.total_pulses = s.firstCount + (s.rows - 1) * s.countStep;
        DataFileLoader::applyOpenSettings(&r);
        const SurveyDepthRange range = DataFileLoader::surveyDepthRange(&db, r);
        if (stored && s.keptAtRecordedDepth()) {
            NEAR(range.start, s.firstDepth(), 1e-9);
            NEAR(range.stop, s.lastDepth(), 1e-9);
        } else {
            // What opening always handed on: the start in single precision and that plus the logged length.
            const double start = double(float(s.headerStart()));
            QCOMPARE(range.start, start);
            QCOMPARE(range.stop, start + r.lynxHeader.total_pulses * s.pulseStepMm() / 1000.0);
        }
        db.releaseTableModels();
    }

    // The report's "初始深度(m)：" of a companion made from the header becomes the rows' start where they begin
    // elsewhere; a value the user typed, and a survey whose rows begin at the header's start, stay.
    void rowsStartStated_data()
    {
        QTest::addColumn<int>("headerCm");
        QTest::addColumn<double>("rowsStart");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stated");
        QTest::newRow("kept at 12.35, header at 0") << 0 << 12.35 << QString() << "12.35";
        QTest::newRow("kept at 20, header at 5") << 500 << 20.0 << QString() << "20.00";
        QTest::newRow("typed by the user") << 0 << 12.35 << "12.00"
                                           << "12.00";
        QTest::newRow("rows at the header's start") << 1000 << double(float(10.0)) << QString() << "10.00";
        QTest::newRow("a millimetre's rounding") << 1235 << double(float(12.35)) << QString() << "12.35";
    }
    void rowsStartStated()
    {
        QFETCH(int, headerCm);
        QFETCH(double, rowsStart);
        QFETCH(QString, typed);
        QFETCH(QString, stated);
        FileHeader r = {};
        r.lynxHeader = DataFileFixture::header(kWidth, headerCm);
        CompanionFile::initFileHeaderExt(&r);
        FileHeaderExt &ext = r.headerExt;
        QCOMPARE(LYNXheader::fieldText(ext.customParamName[2], FileHeaderExt::kTextSize),
                 QStringLiteral("初始深度(m)："));
        if (!typed.isEmpty())
            LYNXheader::setFieldText(ext.customParamValue[2], FileHeaderExt::kTextSize, typed);
        const FileHeaderExt before = ext;
        SurveyDepthRange rows;
        rows.start = rowsStart;
        rows.stop = rowsStart + 2.0;
        const bool replaced = DataFileLoader::stateRowsStart(&r, rows);
        QCOMPARE(LYNXheader::fieldText(ext.customParamValue[2], FileHeaderExt::kTextSize), stated);
        QCOMPARE(replaced, stated != LYNXheader::fieldText(before.customParamValue[2], FileHeaderExt::kTextSize));
        // Nothing else of the block changes.
        std::memcpy(ext.customParamValue[2], before.customParamValue[2], FileHeaderExt::kTextSize);
        QVERIFY(std::memcmp(&ext, &before, sizeof ext) == 0);
        QCOMPARE(int(r.blChanged), 0);
    }
};

QTEST_GUILESS_MAIN(TestDataFileLoader)
#include "tst_datafileloader.moc"
