// Sample tables: bulk inserts (with rollback on a failed row), depth-window queries and readers.
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QThread>
#include <QtTest>

#include <functional>

#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "support/logcapture.h"
#include "support/projectdbfixture.h"

namespace
{

// Holds one vector per column, and the values at index i of all seven vectors make up row i, so
// they must stay equally long. add() keeps them so; missingTableAndMismatchedLengths() breaks the
// rule on purpose.
struct PixelRows {
    QVector<int> pixels, encoders, anglesP, anglesR, anglesH, offsets;
    QVector<double> depths;
    // Derives the other columns from three arguments so that swapped columns show in a comparison:
    // add(4, 5.04, 1238) gives encoder 16, angles 1238, 1239 and 1240, and offset 0.
    void add(int pixel, double depth, int angle = 0)
    {
        pixels << pixel;
        encoders << pixel * 4;
        depths << depth;
        anglesP << angle;
        anglesR << angle + 1;
        anglesH << angle + 2;
        offsets << 0;
    }
    bool insertInto(DataBaseOperation &db) const
    {
        return db.insertPixelDataList(pixels, encoders, depths, anglesP, anglesR, anglesH, offsets);
    }
};

// Takes the depth in whole millimetres, while the table stores metres: 1234 here is read back as
// 1.234 in gammaSamples().
QSharedPointer<GrDataFileRecord> grRecord(qint32 depthMm, qint64 time, double gr, double temp, double gr2)
{
    auto r = QSharedPointer<GrDataFileRecord>::create();
    r->depth = depthMm;
    r->time = time;
    r->gr_data = gr;
    r->temp_data = temp;
    r->gr_data_2 = gr2;
    return r;
}

// Whether this process still holds the file open.
bool heldOpen(const QString &path)
{
    // The links under /proc name the resolved path, so symbolic links in the given path have to be
    // resolved before comparing. The file must exist, as canonicalFilePath() is empty otherwise.
    const QString target = QFileInfo(path).canonicalFilePath();
    // Each entry here is a link named after a descriptor number. This needs a system with /proc:
    // elsewhere the list is empty and the answer is false whatever is open.
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System);
    for (const QFileInfo &fd : fds)
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

} // namespace

// Qt Test runs each private slot between init() and cleanup(), so a test starts with new, empty
// tables and may drop or damage them. A slot ending in _data fills the rows for the test of the
// same name, which then runs once per row, again with init() and cleanup() around it.
class TestSampleTables : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pixelInsertStoresRowsRounded();
    void round3MatchesThreeDecimalText();
    void depthWindow_data();
    void depthWindow();
    void depthAngleValues();
    void storedValuesReadAsQtReadsThem();
    void statementsLeaveWithTheProject();
    void statementsFollowTheFileAndItsTable();
    void failedRowRollsBack_data();
    void failedRowRollsBack();
    void missingTableAndMismatchedLengths();
    void workerThreadReadsThroughItsOwnConnection();
    void pixelWindowAsSeparateReads_data();
    void pixelWindowAsSeparateReads();
    void pixelWindowLeavesNoTransaction();
    void pixelWindowFollowsFileAndProject();
    void pixelWindowFailureIsReported_data();
    void pixelWindowFailureIsReported();
    void gammaSamples();
    void gammaWindow_data();
    void gammaWindow();
    void gammaEmptyAndNegative();
    void gammaAboveTheFirstLoggedDepth_data();
    void gammaAboveTheFirstLoggedDepth();
    void depthFileRecords();

private:
    // Declared before m_db so that, if cleanup() has not run, the database object is still
    // destroyed first and the fixture with the project path last.
    QScopedPointer<ProjectDbFixture> m_fx;
    QScopedPointer<DataBaseOperation> m_db;

    // Kept out of the slots so that Qt Test does not run it as a test. The reader is passed in,
    // which lets the two-step read and getPixelWindow() go through the same checks.
    void checkWindowFollowsTheFile(const std::function<QVector<float>(double, double)> &window);
};

// Files S1 and S2 of the project, read back and forth through `window` (the depths of a depth range): each
// answers from its own table, and S2 written again answers with its new rows.
void TestSampleTables::checkWindowFollowsTheFile(const std::function<QVector<float>(double, double)> &window)
{
    // The two files differ in their depth step so that an answer from the wrong table shows: 5.0
    // to 5.02 holds three rows in S1 (step 0.01) but two in S2 (step 0.02).
    PixelRows a;
    for (int i = 0; i < 10; ++i)
        a.add(i, 5.0 + i * 0.01);
    QVERIFY(a.insertInto(*m_db));
    // Table calls work on the current file, so this line decides where the following create and
    // insert go. init() made tables for S1 alone, hence the createDataTable() call for S2.
    m_db->setCurrentHoleFile(m_fx->path("S2.qsi"));
    QVERIFY(m_db->createDataTable(DataBaseOperation::TablePixel));
    PixelRows b;
    for (int i = 0; i < 10; ++i)
        b.add(i, 5.0 + i * 0.02);
    QVERIFY(b.insertInto(*m_db));
    // The second pass returns to S1 after S2 has been read, which would expose a statement still
    // bound to the file read before.
    for (int pass = 0; pass < 2; ++pass) {
        m_db->setCurrentHoleFile(m_fx->path("S1.qsi"));
        QCOMPARE(window(5.0, 5.02), QVector<float>({5.0f, 5.01f, 5.02f}));
        m_db->setCurrentHoleFile(m_fx->path("S2.qsi"));
        QCOMPARE(window(5.0, 5.04), QVector<float>({5.0f, 5.02f, 5.04f}));
    }
    // S2 written again: its table is dropped and made anew.
    QVERIFY(m_db->dropDataTable(DataBaseOperation::TablePixel));
    QVERIFY(m_db->createDataTable(DataBaseOperation::TablePixel));
    // A third step, 0.005, tells the new table from the dropped one: 5.0 to 5.01 now holds pixels
    // 0, 1 and 2, where the old rows would give 5.0 alone.
    PixelRows again;
    for (int i = 0; i < 10; ++i)
        again.add(i, 5.0 + i * 0.005);
    QVERIFY(again.insertInto(*m_db));
    QCOMPARE(window(5.0, 5.01), QVector<float>({5.0f, 5.005f, 5.01f}));
}

void TestSampleTables::init()
{
    // The fixture comes first because it supplies the project path and the file names used below.
    m_fx.reset(new ProjectDbFixture);
    m_db.reset(new DataBaseOperation);
    QVERIFY(m_db->openDataBase(m_fx->projectPath()));
    m_db->setCurrentHoleFile(m_fx->path("S1.qsi"));
    // The numbers are the table types, named in failedRowRollsBack_data(): 3 is pixel, 4 is videoh
    // and 5 is grdata. The tables belong to the current file, so it has to be set before this
    // loop.
    for (int t : {3, 4, 5})
        QVERIFY(m_db->createDataTable(t));
    // Leaves the gamma table selected. A test that reads through the selection of another table
    // has to select that one itself, as depthFileRecords() does.
    m_db->selectTable(5);
}

void TestSampleTables::cleanup()
{
    // Teardown runs from user to owner: the table models let go of the database, then the
    // operation object goes, and last the fixture that the project path came from.
    m_db->releaseTableModels();
    m_db.reset();
    m_fx.reset();
}

void TestSampleTables::pixelInsertStoresRowsRounded()
{
    PixelRows rows;
    rows.add(0, 1.23456, 1234);
    // Just below the half millimetre. Rounding in two steps would go through 1.2345 to 1.235; the
    // stored value must be 1.234.
    rows.add(1, 1.2344999);
    rows.add(2, -0.0005);
    QVERIFY(rows.insertInto(*m_db));
    // Reads the project by plain SQL rather than through DataBaseOperation, so a mistake shared by
    // its writer and reader cannot hide.
    PlainSql sql(m_fx->projectPath());
    const QList<QVariantList> r =
        sql.rows("SELECT id, pixel_depth, encoder, depth, angle_p, angle_r, angle_h, pixel_offset FROM table_S1_pixel "
                 "ORDER BY id");
    QCOMPARE(r.size(), 3);
    // Row ids start at 1 while pixel numbers start at 0 here, so the first row has id 1 and pixel
    // 0. Its depth 1.23456 is stored as 1.235.
    QCOMPARE(r.at(0), QVariantList({1, 0, 0, 1.235, 1234, 1235, 1236, 0}));
    QCOMPARE(r.at(1).at(3).toDouble(), 1.234);
    // The double nearest to -0.0005 is not exactly a half millimetre, so the expected value is
    // taken from Qt's three-decimal text instead of being written out by hand.
    QCOMPARE(r.at(2).at(3).toDouble(), QString::number(-0.0005, 'f', 3).toDouble());
}

void TestSampleTables::round3MatchesThreeDecimalText()
{
    // Steps that land on half millimetres, exact binary ties, negative values and a random sweep.
    QVector<double> values{0.0625, -0.0625, 0.0005, -0.0005, 1.0005, 2.5e-4, 1234.5675, 1e14 + 0.0005, -0.0};
    for (int i = 0; i < 200000; ++i) {
        // The first sweep hits a half millimetre at odd i (10.0015, then 10.003), the second does
        // so from below zero upwards (-2.9995), and the third moves in steps of 0.0000625,
        // reaching 0.0005 at i = 8.
        values << 10.0 + i * 0.0015 << -3.0 + i * 0.0005 << i * 0.0625 / 1000.0;
    }
    // A fixed seed gives the same values on each run, so a mismatch can be reproduced. The
    // multiplication is meant to overflow, which is well defined for unsigned integers.
    quint64 seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 53 bits, as many as a double holds exactly. Dividing by 2^53
        // gives 0 up to but not including 1, so the values run from -2000 to just below 2000.
        values << (double(seed >> 11) / double(1ULL << 53) - 0.5) * 4000.0;
    }
    int mismatches = 0;
    for (double v : values) {
        const double expected = QString::number(v, 'f', 3).toDouble();
        // The counter sits behind && and so moves on a mismatch alone. All mismatches are counted,
        // but just the first five are printed, which keeps a broken rounding from flooding the
        // log.
        if (DataBaseOperation::round3(v) != expected && mismatches++ < 5)
            qWarning("round3(%.17g) = %.17g, text gives %.17g", v, DataBaseOperation::round3(v), expected);
    }
    QCOMPARE(mismatches, 0);
}

void TestSampleTables::depthWindow_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Rows 0..99 at 12.000 + 0.005 * row.
    QTest::newRow("inside") << 12.1 << 12.2 << 20 << 40;
    // Row 1 lies at 12.005 and row 99 at 12.495, exactly on the two bounds, and both belong to the
    // window.
    QTest::newRow("bounds inclusive") << 12.005 << 12.495 << 1 << 99;
    // 12.3452 becomes 12.345, the depth of row 69 (12 + 69 * 0.005). With the start left
    // unrounded, that row would lie just above the window and be missed.
    QTest::newRow("start rounded to mm") << 12.3452 << 12.3452 << 69 << 69;
    // A window without rows answers 0 and 0, the same as a window holding pixel 0 alone. The range
    // by itself therefore cannot tell a caller that nothing was found.
    QTest::newRow("above every row") << 20.0 << 21.0 << 0 << 0;
    // Rows 0 and 1 lie at 12.000 and 12.005, and these bounds fall between them even after
    // rounding to 12.001 and 12.004.
    QTest::newRow("between rows") << 12.0011 << 12.0039 << 0 << 0;
}

void TestSampleTables::depthWindow()
{
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(int, first);
    QFETCH(int, last);
    PixelRows rows;
    for (int i = 0; i < 100; ++i)
        rows.add(i, 12.0 + 0.005 * i);
    QVERIFY(rows.insertInto(*m_db));
    // -7 is never a valid answer, so the 0, 0 cases also prove that the outputs were written.
    int a = -7, b = -7;
    m_db->getpixelDepthRangeSql(start, stop, a, b);
    QCOMPARE(a, first);
    QCOMPARE(b, last);
}

void TestSampleTables::depthAngleValues()
{
    PixelRows rows;
    for (int i = 0; i < 10; ++i)
        rows.add(i, 5.0 + i * 0.01, 1234 + i);
    QVERIFY(rows.insertInto(*m_db));
    QVector<float> depths;
    QVector<QVector3D> angles;
    // The range is in pixel numbers with both ends included, so 3 to 5 gives three rows. The first
    // has angles from 1234 + 3, which is 1237.
    m_db->getDepthAngleValue(3, 5, depths, angles);
    QCOMPARE(depths, QVector<float>({5.03f, 5.04f, 5.05f}));
    QCOMPARE(angles.first(), QVector3D(1237.0f, 1238.0f, 1239.0f));
    QCOMPARE(angles.size(), 3);
    // No pixel lies in 50 to 60, and the vectors keep the three entries of the call before. A
    // caller that reuses its vectors has to clear them first, as the later tests do.
    m_db->getDepthAngleValue(50, 60, depths, angles);
    QCOMPARE(depths.size(), 3);
    int pixel = 0, encoder = 0, p = 0, r = 0, h = 0, offset = -1;
    double depth = 0;
    // The 4 is the pixel number and not the row id: the ten rows start at pixel 0, so pixel 4 is
    // the fifth row. Its encoder is 4 * 4 = 16 and its third angle 1234 + 4 + 2 = 1240.
    m_db->getPixelDataRow(4, &pixel, &encoder, &depth, &p, &r, &h, &offset);
    QCOMPARE(pixel, 4);
    QCOMPARE(encoder, 16);
    QCOMPARE(depth, 5.04);
    QCOMPARE(h, 1240);
    QCOMPARE(offset, 0);
    QVERIFY(m_db->updatePixelDataRow(4, 4, 17, 6.0, 1, 2, 3, 9));
    // Null may be passed for columns the caller does not want; here the first two angles are left
    // out.
    m_db->getPixelDataRow(4, &pixel, &encoder, &depth, nullptr, nullptr, &h, &offset);
    QCOMPARE(encoder, 17);
    QCOMPARE(h, 3);
    QCOMPARE(offset, 9);
}

// Rows written by other programs may hold reals, text or nothing where numbers belong: the window reader
// gives what a QSqlQuery read of the same rows gives.
void TestSampleTables::storedValuesReadAsQtReadsThem()
{
    PixelRows rows;
    for (int i = 0; i < 3; ++i)
        rows.add(i, 5.0 + i * 0.01, 100 + i);
    QVERIFY(rows.insertInto(*m_db));
    const QString table = sqlQuoted(m_db->getTableName(DataBaseOperation::TablePixel));
    {
        PlainSql sql(m_fx->projectPath());
        // SQLite lets a column hold a value of another type, so these rows can be stored. They
        // cover a fraction, plain text, empty text, text that starts with a number, a value beyond
        // 32 bits and a blob.
        QVERIFY2(sql.exec(QStringLiteral("INSERT INTO %1 (pixel_depth, encoder, depth, angle_p, angle_r, angle_h, "
                                         "pixel_offset) VALUES (3, 0, 5.03, 12.6, 'abc', '', 0), "
                                         "(4, 0, '5.04x', -12.5, '77', 2.4999, 0), "
                                         "(5, 0, 'deep', 3000000000, x'3132', '1e3', 0)")
                              .arg(table)),
                 qPrintable(sql.lastError()));
    }
    QVector<float> depths;
    QVector<QVector3D> angles;
    m_db->getDepthAngleValue(0, 5, depths, angles);
    // All six rows come back, even the one whose depth is a word: an odd value changes what is
    // read, not whether its row is returned.
    QCOMPARE(depths.size(), 6);
    QCOMPARE(angles.size(), 6);
    QSqlQuery q(QSqlDatabase::database(SqliteDataBaseHelper::connectionName()));
    QVERIFY(q.exec(QStringLiteral("SELECT depth, angle_p, angle_r, angle_h FROM %1 WHERE pixel_depth >= 0 AND "
                                  "pixel_depth <= 5 ORDER BY id")
                       .arg(table)));
    // Both reads are in id order, so index i means the same row in each. Rows 0 to 2 are the
    // normal ones and 3 to 5 the odd ones.
    for (int i = 0; q.next(); ++i) {
        QCOMPARE(depths.at(i), float(q.value(0).toDouble()));
        QCOMPARE(angles.at(i),
                 QVector3D(float(q.value(1).toInt()), float(q.value(2).toInt()), float(q.value(3).toInt())));
    }
    // Pins one row to literal values, so the test does not rest on the comparison alone: 12.6 is
    // rounded to 13 rather than cut to 12, and 'abc' and '' read as 0.
    QCOMPARE(angles.at(3), QVector3D(13.0f, 0.0f, 0.0f));
}

// The window statements are kept prepared while a project is open; opening another project or closing
// this one lets the old connection go (no file is left open) and answers from the new project.
void TestSampleTables::statementsLeaveWithTheProject()
{
    PixelRows rows;
    for (int i = 0; i < 10; ++i)
        rows.add(i, 5.0 + i * 0.01, 100 + i);
    QVERIFY(rows.insertInto(*m_db));
    int first = 0, last = 0;
    QVector<float> depths;
    QVector<QVector3D> angles;
    m_db->getpixelDepthRangeSql(5.0, 5.05, first, last);
    m_db->getDepthAngleValue(first, last, depths, angles);
    QCOMPARE(depths.size(), 6);
    // Checked while the project is open, to show that heldOpen() can see the file. Without this,
    // the negative checks below could pass for the wrong reason.
    QVERIFY(heldOpen(m_fx->projectPath()));

    // Another project with the same file name and other depths.
    const QString other = m_fx->path("other.db");
    // The models are released before the project is changed, since anything still using the old
    // connection could keep its file open.
    m_db->releaseTableModels();
    QVERIFY(m_db->openDataBase(other));
    QVERIFY(!heldOpen(m_fx->projectPath()));
    // The same file name gives the same table name in both projects, so a statement left over from
    // the first would still look valid. The depths, from 7.0 instead of 5.0, give it away.
    m_db->setCurrentHoleFile(m_fx->path("S1.qsi"));
    for (int t : {3, 4, 5})
        QVERIFY(m_db->createDataTable(t));
    PixelRows otherRows;
    for (int i = 0; i < 10; ++i)
        otherRows.add(i, 7.0 + i * 0.01, 200 + i);
    QVERIFY(otherRows.insertInto(*m_db));
    // This window held pixels 0 to 5 in the first project and holds nothing in this one, hence 0
    // and 0.
    m_db->getpixelDepthRangeSql(5.0, 5.05, first, last);
    QCOMPARE(first, 0);
    QCOMPARE(last, 0);
    m_db->getpixelDepthRangeSql(7.02, 7.04, first, last);
    QCOMPARE(first, 2);
    QCOMPARE(last, 4);
    depths.clear();
    angles.clear();
    m_db->getDepthAngleValue(first, last, depths, angles);
    QCOMPARE(depths, QVector<float>({7.02f, 7.03f, 7.04f}));
    QCOMPARE(angles.first(), QVector3D(202.0f, 203.0f, 204.0f));

    m_db->releaseTableModels();
    QVERIFY(m_db->closeDataBase());
    QVERIFY(!heldOpen(other));
    depths.clear();
    m_db->getDepthAngleValue(0, 9, depths, angles); // no project: nothing, and no crash
    QVERIFY(depths.isEmpty());
}

// Each file of a project answers from its own table while the statements stay prepared, and a file whose
// table was dropped and written again answers with the new rows.
void TestSampleTables::statementsFollowTheFileAndItsTable()
{
    // Reads in two steps, first the pixel range for the depths, then the rows of that range. A
    // depth window without rows yields 0 and 0, so the second step would then return the row at
    // pixel 0.
    const auto window = [this](double start, double stop) {
        int first = 0, last = 0;
        m_db->getpixelDepthRangeSql(start, stop, first, last);
        QVector<float> depths;
        QVector<QVector3D> angles;
        m_db->getDepthAngleValue(first, last, depths, angles);
        return depths;
    };
    checkWindowFollowsTheFile(window);
}

void TestSampleTables::failedRowRollsBack_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("pixel") << 3;
    QTest::newRow("videoh") << 4;
    QTest::newRow("grdata") << 5;
}

void TestSampleTables::failedRowRollsBack()
{
    QFETCH(int, type);
    const QString table = m_db->getTableName(type);
    const QString key = type == 3 ? "pixel_depth" : "data_idx";
    const int n = 600;
    // Ten rows stored before; the failing call must leave exactly them.
    auto insert = [&](int first, int count) {
        if (type == 3) {
            PixelRows rows;
            for (int i = first; i < first + count; ++i)
                rows.add(i, i * 0.01);
            return rows.insertInto(*m_db);
        }
        if (type == 4) {
            QVector<int> idx, enc, file;
            QVector<double> depth, p, r, h;
            for (int i = first; i < first + count; ++i) {
                idx << i;
                enc << i;
                file << 1;
                depth << i * 0.01;
                p << 1.0;
                r << 2.0;
                h << 3.0;
            }
            return m_db->insertVideoHDataList(idx, enc, depth, p, r, h, file);
        }
        QList<QSharedPointer<GrDataFileRecord>> recs;
        for (int i = 0; i < count; ++i)
            recs << grRecord((first + i) * 10, i, 1, 2, 3);
        return m_db->insertGrDataList(recs);
    };
    QVERIFY(insert(0, 10));
    {
        PlainSql sql(m_fx->projectPath());
        // RAISE(ABORT) undoes the failing statement alone and leaves earlier rows of the
        // transaction in place, so the rollback has to come from the insert call itself. The
        // condition is first met at index 300, where the depth is 3.0.
        QVERIFY(sql.exec(QString("CREATE TRIGGER fail_row BEFORE INSERT ON %1 WHEN NEW.depth >= 3.0 BEGIN "
                                 "SELECT RAISE(ABORT, 'injected'); END")
                             .arg(sqlQuoted(table))));
    }
    // Covers indexes 10 to 609. The 290 rows up to index 299 go in before the failure, so a
    // missing rollback would leave 300 rows instead of 10.
    QVERIFY(!insert(10, n));
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(sql.scalar(QString("SELECT count(*) FROM %1").arg(sqlQuoted(table))).toInt(), 10);
    QCOMPARE(sql.scalar(QString("SELECT max(%2) FROM %1").arg(sqlQuoted(table), key)).toInt(), type == 5 ? 9 : 9);
}

void TestSampleTables::missingTableAndMismatchedLengths()
{
    PixelRows rows;
    rows.add(0, 1.0);
    rows.add(1, 2.0);
    // One vector is now an entry short. The call must refuse the whole batch rather than store the
    // rows that are still complete.
    PixelRows shortRows = rows;
    shortRows.depths.removeLast();
    QVERIFY(!shortRows.insertInto(*m_db));
    QVERIFY(m_db->dropDataTable(3));
    QVERIFY(!rows.insertInto(*m_db));
    int a = -1, b = -1;
    // This call has no return value, so a missing table looks the same to its caller as a window
    // without rows: 0 and 0. getPixelWindow() is the one that reports the difference.
    m_db->getpixelDepthRangeSql(0, 10, a, b);
    QCOMPARE(a, 0);
    QCOMPARE(b, 0);
    QVERIFY(m_db->dropDataTable(5));
    QVERIFY(!m_db->insertGrDataList({grRecord(1, 1, 1, 1, 1)}));
    QList<QSharedPointer<GrDataInfo>> list;
    QVERIFY(!m_db->getGrDataInfoList(list, 0, 10));
    double lo = 7, hi = 8;
    QVERIFY(!m_db->getGrDataValueRange(lo, hi)); // missing table: a failure, outputs keep their values
    QCOMPARE(lo, 7.0);
    QCOMPARE(hi, 8.0);
    // An operation object that was never given a file has no table to write to, so the insert
    // fails although the lengths match and the project is open.
    DataBaseOperation noFile;
    QVERIFY(!noFile.insertPixelDataList({1}, {1}, {1}, {1}, {1}, {1}, {1}));
}

void TestSampleTables::workerThreadReadsThroughItsOwnConnection()
{
    PixelRows rows;
    for (int i = 0; i < 300; ++i)
        rows.add(i, 100.0 + i * 0.01, i);
    QVERIFY(rows.insertInto(*m_db));
    int first = -1, last = -1;
    QVector<float> depths;
    QVector<QVector3D> angles;
    QStringList namesInWorker;
    // The lambda writes to locals of this function by reference. That works because the results
    // are read after wait() has returned, when the worker is done with them.
    QThread *worker = QThread::create([&] {
        m_db->getpixelDepthRangeSql(101.0, 102.0, first, last);
        m_db->getDepthAngleValue(first, last, depths, angles);
        // Taken after the two reads, when the worker's connection exists. The list then holds two
        // names, the main thread's and the worker's.
        namesInWorker = QSqlDatabase::connectionNames();
    });
    worker->start();
    QVERIFY(worker->wait(30000));
    delete worker;
    // With 0.01 m per row from 100.0, depth 101.0 is pixel 100 and 102.0 is pixel 200. Both ends
    // count, which makes 101 rows.
    QCOMPARE(first, 100);
    QCOMPARE(last, 200);
    QCOMPARE(depths.size(), 101);
    QCOMPARE(angles.last(), QVector3D(200, 201, 202));
    // The worker had a connection of its own, and it is gone with the thread.
    QCOMPARE(namesInWorker.size(), 2);
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList{SqliteDataBaseHelper::connectionName()});
}

// The window of a scroll step in one call: the same rows, depths and attitudes as the two reads it stands for,
// including a window without rows (0, 0 and the rows stored at pixel 0).
void TestSampleTables::pixelWindowAsSeparateReads_data()
{
    // Borrows the columns and rows of depthWindow(), so a case added there is tested here as well.
    // It has to run first, because it declares the columns that the extra row fills.
    depthWindow_data();
    QTest::newRow("whole table") << 0.0 << 100.0 << 0 << 99;
}

void TestSampleTables::pixelWindowAsSeparateReads()
{
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(int, first);
    QFETCH(int, last);
    PixelRows rows;
    for (int i = 0; i < 100; ++i)
        rows.add(i, 12.0 + 0.005 * i, 10 * i - 300);
    QVERIFY(rows.insertInto(*m_db));
    int a = -7, b = -7;
    QVector<float> depths;
    QVector<QVector3D> angles;
    // The vectors must be empty on entry for the size check below to hold; the -7 values show that
    // the range is written even when no row matches.
    QVERIFY(m_db->getPixelWindow(start, stop, a, b, depths, angles));
    QCOMPARE(a, first);
    QCOMPARE(b, last);
    int a2 = 0, b2 = 0;
    QVector<float> depths2;
    QVector<QVector3D> angles2;
    m_db->getpixelDepthRangeSql(start, stop, a2, b2);
    m_db->getDepthAngleValue(a2, b2, depths2, angles2);
    QCOMPARE(depths, depths2);
    QCOMPARE(angles, angles2);
    // This also holds for windows without rows: 0 and 0 give one entry, the row at pixel 0, whose
    // depth of 12.0 is checked next.
    QCOMPARE(depths.size(), last - first + 1);
    QCOMPARE(depths.last(), float(12.0 + 0.005 * last));
    QCOMPARE(angles.last(), QVector3D(10 * last - 300, 10 * last - 299, 10 * last - 298));
}

namespace
{

// Whether the connection can begin a transaction of its own: it is not left inside one.
bool outsideTransaction()
{
    QSqlQuery q(QSqlDatabase::database(SqliteDataBaseHelper::connectionName()));
    // SQLite refuses BEGIN inside an open transaction, so the failure is the answer. When it
    // succeeds, the probe has opened a transaction itself and must end it again, or later checks
    // would see that one.
    if (!q.exec(QStringLiteral("BEGIN")))
        return false;
    return q.exec(QStringLiteral("ROLLBACK"));
}

} // namespace

// The window's two statements share one read of the project; the read ends with the call, and a transaction the
// caller holds stays the caller's.
void TestSampleTables::pixelWindowLeavesNoTransaction()
{
    PixelRows rows;
    for (int i = 0; i < 10; ++i)
        rows.add(i, 5.0 + i * 0.01, 100 + i);
    QVERIFY(rows.insertInto(*m_db));
    int first = 0, last = 0;
    QVector<float> depths;
    QVector<QVector3D> angles;
    QVERIFY(m_db->getPixelWindow(5.02, 5.04, first, last, depths, angles));
    QCOMPARE(depths, QVector<float>({5.02f, 5.03f, 5.04f}));
    QVERIFY(outsideTransaction());
    // Another connection may write at once: no lock is left behind.
    const QString table = sqlQuoted(m_db->getTableName(DataBaseOperation::TablePixel));
    {
        PlainSql other(m_fx->projectPath());
        QVERIFY2(other.exec(QStringLiteral("INSERT INTO %1 (pixel_depth, encoder, depth, angle_p, angle_r, angle_h, "
                                           "pixel_offset) VALUES (10, 0, 5.1, 1, 2, 3, 0)")
                                .arg(table)),
                 qPrintable(other.lastError()));
    }
    depths.clear();
    angles.clear();
    // The row at 5.1 was just written through the other connection. Finding it shows that the
    // reader is not held to the state of its earlier read.
    QVERIFY(m_db->getPixelWindow(5.09, 5.1, first, last, depths, angles));
    QCOMPARE(last, 10);
    QCOMPARE(depths, QVector<float>({5.09f, 5.1f}));

    // Inside the caller's own transaction: its uncommitted row is seen, and the transaction is still open after.
    QSqlQuery q(QSqlDatabase::database(SqliteDataBaseHelper::connectionName()));
    // Opened on the connection that getPixelWindow() uses in this thread, so the call meets a
    // transaction it did not start and must neither commit nor roll back.
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO %1 (pixel_depth, encoder, depth, angle_p, angle_r, angle_h, "
                                  "pixel_offset) VALUES (11, 0, 5.11, 1, 2, 3, 0)")
                       .arg(table)));
    depths.clear();
    angles.clear();
    QVERIFY(m_db->getPixelWindow(5.1, 5.11, first, last, depths, angles));
    QCOMPARE(last, 11);
    // ROLLBACK succeeds only while a transaction is open, so this line also proves that the call
    // left the caller's open. Afterwards pixel 11 is gone and the same window ends at 10 again.
    QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    depths.clear();
    angles.clear();
    QVERIFY(m_db->getPixelWindow(5.1, 5.11, first, last, depths, angles));
    QCOMPARE(last, 10);
    QVERIFY(outsideTransaction());

    // A read of the connection still in progress (a model fetching lazily) goes on undisturbed.
    QSqlQuery pending(QSqlDatabase::database(SqliteDataBaseHelper::connectionName()));
    // Forward-only keeps Qt from caching the rows, and the statement stays active between the
    // calls to next().
    pending.setForwardOnly(true);
    QVERIFY(pending.exec(QStringLiteral("SELECT pixel_depth FROM %1 ORDER BY id").arg(table)));
    QVERIFY(pending.next());
    QCOMPARE(pending.value(0).toInt(), 0);
    LogCapture log;
    for (int step = 0; step < 3; ++step) {
        depths.clear();
        angles.clear();
        // The window moves down one row per step (pixels 0 to 2, 1 to 3, 2 to 4) while the pending
        // query advances by one row, so each read has to leave the other's position alone.
        QVERIFY(m_db->getPixelWindow(5.0 + step * 0.01, 5.02 + step * 0.01, first, last, depths, angles));
        QCOMPARE(first, step);
        QVERIFY(pending.next());
        QCOMPARE(pending.value(0).toInt(), step + 1);
    }
    // The row values could be right while a statement still failed behind them, so the log must be
    // empty too.
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
    // Ends the pending read before the probe, so that the probe tells about the window calls
    // alone.
    pending.finish();
    QVERIFY(outsideTransaction());
}

// The kept statements follow the current file (back and forth), a table written anew and the project.
void TestSampleTables::pixelWindowFollowsFileAndProject()
{
    const auto window = [this](double start, double stop) {
        int first = 0, last = 0;
        QVector<float> depths;
        QVector<QVector3D> angles;
        // A depth of -1 occurs in none of the rows, so a failed call cannot be mistaken for a
        // window with data.
        if (!m_db->getPixelWindow(start, stop, first, last, depths, angles))
            depths << -1.0f;
        return depths;
    };
    checkWindowFollowsTheFile(window);
    // A failed check in the helper returns from the helper alone. Without this test the function
    // would go on with a project in an unknown state.
    if (QTest::currentTestFailed())
        return;

    // Another project holding a file of the same name: its rows, not the kept ones.
    m_db->releaseTableModels();
    QVERIFY(m_db->openDataBase(m_fx->path("other.db")));
    QVERIFY(!heldOpen(m_fx->projectPath()));
    // The current file was last set to S2.qsi by the helper and is not set again here, so it has
    // to carry over into the new project.
    QVERIFY(m_db->createDataTable(DataBaseOperation::TablePixel));
    PixelRows other;
    for (int i = 0; i < 10; ++i)
        other.add(i, 7.0 + i * 0.01);
    QVERIFY(other.insertInto(*m_db));
    QCOMPARE(window(7.0, 7.01), QVector<float>({7.0f, 7.01f}));
    m_db->releaseTableModels();
    QVERIFY(m_db->closeDataBase());
    // With the project closed the call itself must fail, which the lambda turns into the single
    // -1.
    QCOMPARE(window(7.0, 7.01), QVector<float>({-1.0f}));
}

void TestSampleTables::pixelWindowFailureIsReported_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("table dropped") << 0;
    QTest::newRow("table without the attitude columns") << 1;
    QTest::newRow("no current file") << 2;
    QTest::newRow("project closed") << 3;
}

// A project that cannot answer gives a failure and a log line, never an empty or made-up window, and leaves the
// connection usable.
void TestSampleTables::pixelWindowFailureIsReported()
{
    QFETCH(int, damage);
    PixelRows rows;
    for (int i = 0; i < 10; ++i)
        rows.add(i, 5.0 + i * 0.01);
    QVERIFY(rows.insertInto(*m_db));
    int first = -1, last = -1;
    QVector<float> depths;
    QVector<QVector3D> angles;
    QVERIFY(m_db->getPixelWindow(5.0, 5.05, first, last, depths, angles)); // statements prepared and kept
    const QString table = m_db->getTableName(DataBaseOperation::TablePixel);
    DataBaseOperation noFile;
    DataBaseOperation *db = m_db.data();
    switch (damage) {
    case 0:
        QVERIFY(m_db->dropDataTable(DataBaseOperation::TablePixel));
        break;
    // The replacement table can still answer the depth range (pixels 0 and 1) but not the angles.
    // The call must drop that half result and report 0 and 0. The swap is made by plain SQL, so
    // the operation object is not told that its kept statements are out of date.
    case 1: {
        PlainSql sql(m_fx->projectPath());
        QVERIFY(sql.exec(QStringLiteral("DROP TABLE %1").arg(sqlQuoted(table))));
        QVERIFY(sql.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, pixel_depth INTEGER, depth REAL)")
                             .arg(sqlQuoted(table))));
        QVERIFY(sql.exec(
            QStringLiteral("INSERT INTO %1 (pixel_depth, depth) VALUES (0, 5.0), (1, 5.01)").arg(sqlQuoted(table))));
        break;
    }
    case 2:
        // The project stays open, but this second object has no current file, which tests that
        // condition apart from a closed project.
        db = &noFile;
        break;
    default:
        m_db->releaseTableModels();
        QVERIFY(m_db->closeDataBase());
        break;
    }
    // Starts after the damage is done, so the lines it holds come from the failing call and not
    // from the set-up.
    LogCapture log;
    depths.clear();
    angles.clear();
    QVERIFY(!db->getPixelWindow(5.0, 5.05, first, last, depths, angles));
    QCOMPARE(first, 0);
    // The good call above left 5 here, so 0 proves that a failure resets the range instead of
    // leaving the old one.
    QCOMPARE(last, 0);
    QVERIFY(depths.isEmpty());
    QVERIFY(angles.isEmpty());
    bool logged = false;
    for (const QString &line : log.messages())
        logged = logged || line.startsWith(QStringLiteral("getPixelWindow: "));
    QVERIFY2(logged, qPrintable(log.messages().join('\n')));
    // A closed project has no open connection for the probe to run on, so the check is kept to the
    // cases where a statement failed on an open one.
    if (damage < 2)
        QVERIFY(outsideTransaction());
}

void TestSampleTables::gammaSamples()
{
    // 2^40 + 7 does not fit in 32 bits, so a time narrowed to int anywhere on the way in or out
    // would show.
    const qint64 bigTime = (qint64(1) << 40) + 7;
    QList<QSharedPointer<GrDataFileRecord>> recs{grRecord(1234, bigTime, 10.12345, 25.5, 0.0004),
                                                 grRecord(1239, 2, 30.0, 24.0, 2.5),
                                                 grRecord(1244, 3, 20.0, 26.0, 1.0)};
    QVERIFY(m_db->insertGrDataList(recs));
    QCOMPARE(m_db->getTableModel(5)->rowCount(), 3);
    PlainSql sql(m_fx->projectPath());
    const QList<QVariantList> r =
        sql.rows("SELECT data_idx, time, depth, gr_data, temp_data, gr_data_2 FROM table_S1_grdata ORDER BY id");
    // data_idx is the position in the inserted list, from 0. Values are rounded to three decimals
    // when stored, so 10.12345 becomes 10.123 and 0.0004 becomes 0.
    QCOMPARE(r.at(0), QVariantList({0, bigTime, 1.234, 10.123, 25.5, 0.0}));
    QCOMPARE(r.at(2).at(0).toInt(), 2);
    int start = -1, stop = -1;
    // This range comes back in whole millimetres, although the column holds metres: 1.234 is
    // reported as 1234.
    QVERIFY(m_db->getGrDataDepthRange(start, stop));
    QCOMPARE(start, 1234);
    QCOMPARE(stop, 1244);
    double lo = 0, hi = 0;
    m_db->getGrDataValueRange(lo, hi);
    QCOMPARE(lo, 10.123);
    QCOMPARE(hi, 30.0);
    m_db->getGrData2ValueRange(lo, hi);
    QCOMPARE(lo, 0.0);
    QCOMPARE(hi, 2.5);
    m_db->getTempDataValueRange(lo, hi);
    QCOMPARE(lo, 24.0);
    QCOMPARE(hi, 26.0);
    QList<QSharedPointer<GrDataInfo>> all;
    QVERIFY(m_db->getAllGrDataInfoList(all));
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.first()->time, bigTime);
    QCOMPARE(all.first()->temp_data, 25.5);
    QCOMPARE(all.at(1)->gr_data_2, 2.5);
}

void TestSampleTables::gammaWindow_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<QVector<int>>("indexes");
    // The samples lie 5 mm apart from 1.000 m, so 1.010 is index 2 and 1.020 is index 4, with both
    // bounds included.
    QTest::newRow("middle") << 1.010 << 1.020 << QVector<int>{2, 3, 4};
    QTest::newRow("before every sample") << 0.5 << 0.9 << QVector<int>{};
    QTest::newRow("after every sample") << 5.0 << 6.0 << QVector<int>{};
}

void TestSampleTables::gammaWindow()
{
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(QVector<int>, indexes);
    QList<QSharedPointer<GrDataFileRecord>> recs;
    for (int i = 0; i < 10; ++i)
        recs << grRecord(1000 + 5 * i, i, i, 0, 0);
    QVERIFY(m_db->insertGrDataList(recs));
    QList<QSharedPointer<GrDataInfo>> list;
    // The call must succeed for the two windows without samples as well: finding nothing is an
    // empty list, not a failure.
    QVERIFY(m_db->getGrDataInfoList(list, start, stop));
    QVector<int> got;
    for (const auto &g : list)
        got << g->data_idx;
    QCOMPARE(got, indexes);
}

void TestSampleTables::gammaEmptyAndNegative()
{
    // An empty list counts as success and stores nothing, so the following calls work on an
    // existing table without rows.
    QVERIFY(m_db->insertGrDataList({}));
    int start = -1, stop = -1;
    QVERIFY(m_db->getGrDataDepthRange(start, stop));
    QCOMPARE(start, 0);
    QCOMPARE(stop, 0);
    double lo = 5, hi = 5;
    // An empty table sets both limits to 0. This differs from a missing table, where
    // missingTableAndMismatchedLengths() expects the old values to stay.
    m_db->getGrDataValueRange(lo, hi);
    QCOMPARE(lo, 0.0);
    QCOMPARE(hi, 0.0);
    QList<QSharedPointer<GrDataInfo>> list;
    QVERIFY(m_db->getGrDataInfoList(list, 0, 100));
    QVERIFY(list.isEmpty());
    QVERIFY(m_db->insertGrDataList({grRecord(-250, 0, 0, 0, 0), grRecord(4750, 1, 0, 0, 0)}));
    QVERIFY(m_db->getGrDataDepthRange(start, stop));
    // The first sample lies at -250 mm, but the reported start does not go below 0; the stop is
    // passed on as stored.
    QCOMPARE(start, 0);
    QCOMPARE(stop, 4750);
}

// A gamma log from 10 m, resampled as a file add does: sample k stays k mm deep in the table, but nothing above
// 10 m is read back. A table written before the samples above the log were marked shows what it holds.
void TestSampleTables::gammaAboveTheFirstLoggedDepth_data()
{
    QTest::addColumn<bool>("marked");
    QTest::newRow("resampled now") << true;
    QTest::newRow("written before the marking") << false;
}

void TestSampleTables::gammaAboveTheFirstLoggedDepth()
{
    QFETCH(bool, marked);
    QList<QSharedPointer<GrDataFileRecord>> recs;
    for (int i = 0; i < 5; ++i)
        recs << grRecord(10000 + 500 * i, 7000 + i, 140.0 + i, 18.0, 0.0);
    // Replaces the five records, 500 mm apart, with one per millimetre from 0 to 12000, both ends
    // included, which makes 12001. List position and depth in millimetres are then the same
    // number.
    MiscUtils::interpolateGrDataFileRecords(recs);
    QCOMPARE(recs.size(), 12001);
    if (!marked) {
        // Imitates the older table by giving the marked samples an ordinary time, that of the
        // first logged record. The list is const here, but the records behind its pointers can
        // still be changed.
        for (const auto &r : qAsConst(recs))
            if (r->time == GrDataInfo::kNotLoggedTime)
                r->time = 7000;
    }
    QVERIFY(m_db->insertGrDataList(recs));
    PlainSql sql(m_fx->projectPath());
    // The marked samples are stored as well: they are left out on reading, not on writing, so
    // data_idx keeps matching the depth.
    QCOMPARE(sql.scalar("SELECT count(*) FROM table_S1_grdata").toInt(), 12001);
    QCOMPARE(sql.scalar("SELECT depth FROM table_S1_grdata WHERE data_idx = 5000").toDouble(), 5.0);
    QCOMPARE(sql.scalar("SELECT depth FROM table_S1_grdata WHERE data_idx = 10000").toDouble(), 10.0);

    const int first = marked ? 10000 : 0;
    int start = -1, stop = -1;
    QVERIFY(m_db->getGrDataDepthRange(start, stop));
    QCOMPARE(start, first);
    QCOMPARE(stop, 12000);
    QList<QSharedPointer<GrDataInfo>> all;
    QVERIFY(m_db->getAllGrDataInfoList(all));
    // With the marking, the 10000 samples from 0 to 9999 mm are left out and 2001 remain; without
    // it all 12001 are returned.
    QCOMPARE(all.size(), 12001 - first);
    QCOMPARE(all.first()->data_idx, first);
    QCOMPARE(all.first()->depth, first / 1000.0);
    QList<QSharedPointer<GrDataInfo>> window;
    QVERIFY(m_db->getGrDataInfoList(window, 9.0, 11.0));
    // From 9.0 to 11.0 m there are 2001 samples. With the marking the window starts at 10.0 m and
    // has 1001.
    QCOMPARE(window.size(), marked ? 1001 : 2001);
    QCOMPARE(window.first()->depth, marked ? 10.0 : 9.0);
    QCOMPARE(window.first()->data_idx, marked ? 10000 : 9000);
    // Holds in both cases: without the marking the first row is the one at 9.0 m, and samples
    // above the log carry the first logged value, 140.
    QCOMPARE(window.first()->gr_data, 140.0);
    window.clear();
    QVERIFY(m_db->getGrDataInfoList(window, 0.0, 2.0));
    QCOMPARE(window.size(), marked ? 0 : 2001);
}

void TestSampleTables::depthFileRecords()
{
    // The arguments are index, encoder, depth, three angles and file number, one vector each. The
    // first row carries the angles that need rounding.
    QVERIFY(m_db->insertVideoHDataList({0, 1, 2, 3}, {10, 20, 30, 40}, {1.0, 1.1, 1.2, 1.3}, {1.23456, 0, 0, 0},
                                       {0, 0, 0, 0}, {359.9996, 0, 0, 0}, {1, 1, 2, 2}));
    PlainSql sql(m_fx->projectPath());
    const QVariantList r = sql.rows("SELECT angle_p, angle_h FROM table_S1_videoh WHERE data_idx = 0").value(0);
    QCOMPARE(r.at(0).toDouble(), 1.235);
    // 359.9996 is rounded to 360.0 and stays there; it is not wrapped to 0.
    QCOMPARE(r.at(1).toDouble(), 360.0);
    int a = -1, b = -1;
    // The depths 1.1 and 1.2 lie in this window, which are indexes 1 and 2.
    m_db->getVideoIndexRangeSql(1.05, 1.25, a, b);
    QCOMPARE(a, 1);
    QCOMPARE(b, 2);
    // The 99 is there to be removed: this call replaces what the vectors hold.
    QVector<int> idx{99};
    QVector<double> depths{99};
    m_db->getVideoFileIdxRange(idx, depths, 2);
    QCOMPARE(idx, QVector<int>({2, 3}));
    QCOMPARE(depths, QVector<double>({1.2, 1.3}));
    // getVideoFileIdxList() takes no table argument and works on the selected table, and init()
    // left the gamma table selected.
    m_db->selectTable(4);
    QVector<quint8> files;
    QVERIFY(m_db->getVideoFileIdxList(files));
    // One entry per row in table order, so file numbers repeat; this is not a list of distinct
    // files.
    QCOMPARE(files, QVector<quint8>({1, 1, 2, 2}));
}

// The guiless main starts a core application, so the tests run without a display. The include
// after it is needed because the class with Q_OBJECT is defined in a source file rather than a
// header.
QTEST_GUILESS_MAIN(TestSampleTables)
#include "tst_sampletables.moc"
