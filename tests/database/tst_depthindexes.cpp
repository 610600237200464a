// Depth indexes of the pixel and gamma tables: made when a file's tables are opened or filled, harmless to
// the stored rows, and created only when missing.
#include <QtTest>

#include "database/databaseoperation.h"
#include "support/projectdbfixture.h"

namespace
{

// The table name is bound as a value and compared with tbl_name, so callers pass it raw, not
// through sqlQuoted. Sorting by name makes the list comparable with a literal one, whatever order
// the indexes were created in.
QStringList indexNames(PlainSql &sql, const QString &table)
{
    QStringList names;
    for (const QVariant &v : sql.column(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? ORDER BY name"),
             {table}))
        names << v.toString();
    return names;
}

} // namespace

// Each slot builds its own ProjectDbFixture, so the slots share no project and can run in any
// order.
class TestDepthIndexes : public QObject
{
    Q_OBJECT
private slots:
    void openingAddsIndexesToAnOldProject();
    void otherTablesNeedNone();
    void fillingIndexesAfterTheRows();
};

void TestDepthIndexes::openingAddsIndexesToAnOldProject()
{
    ProjectDbFixture fx;
    QString pixelTable;
    QString gammaTable;
    {
        // A project as an earlier version left it: the tables with rows and no depth indexes.
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path("Hole 1.qsi"));
        QVERIFY(db.createDataTable(DataBaseOperation::TablePixel));
        QVERIFY(db.createDataTable(DataBaseOperation::TableGrData));
        // The names are kept beyond this block because the later PlainSql checks need them after
        // the object is gone.
        pixelTable = db.getTableName(DataBaseOperation::TablePixel);
        gammaTable = db.getTableName(DataBaseOperation::TableGrData);
        db.closeDataBase();
    }
    QList<QVariantList> before;
    {
        PlainSql sql(fx.projectPath());
        // Row i gets pixel_depth i and depth 10.0 + i * 0.001, so the 200 rows run from 10.000 to
        // 10.199 and a depth can be turned back into its pixel by hand.
        for (int i = 0; i < 200; ++i)
            QVERIFY(sql.exec(QStringLiteral("INSERT INTO %1 (pixel_depth, encoder, depth, angle_p, angle_r, angle_h, "
                                            "pixel_offset) VALUES (?, ?, ?, 0, 0, 0, 0)")
                                 .arg(sqlQuoted(pixelTable)),
                             {i, i * 4, 10.0 + i * 0.001}));
        // Creating the tables must leave them without indexes. Otherwise the check after reopening
        // could pass on indexes that opening never made.
        QVERIFY(indexNames(sql, pixelTable).isEmpty());
        // Ordering by id keeps this snapshot comparable later, when a new index could change the
        // natural scan order.
        before = sql.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(sqlQuoted(pixelTable)));
    }
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path("Hole 1.qsi"));
        // Opening the existing tables is the step that has to add the indexes; ensureDepthIndexes
        // is not called directly in this test.
        db.openDataTable(DataBaseOperation::TablePixel, false);
        db.openDataTable(DataBaseOperation::TableGrData, true);
        // The window queries still answer through the indexes.
        int first = -1, last = -1;
        db.getpixelDepthRangeSql(10.05, 10.1, first, last);
        // Both ends of the window count: 10.05 is row 50 and 10.1 is row 100. The starting value
        // -1 matches neither, so the call must have written both.
        QCOMPARE(first, 50);
        QCOMPARE(last, 100);
        db.openDataTable(DataBaseOperation::TablePixel, false); // a second open changes nothing
        db.closeDataBase();
    }
    PlainSql sql(fx.projectPath());
    // "_depth" sorts before "_pixel_depth", which fixes the order of the expected list.
    QCOMPARE(indexNames(sql, pixelTable),
             (QStringList{"index_" + pixelTable + "_depth", "index_" + pixelTable + "_pixel_depth"}));
    // The gamma table gets a single index, on depth.
    QCOMPARE(indexNames(sql, gammaTable), QStringList{"index_" + gammaTable + "_depth"});
    QCOMPARE(sql.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(sqlQuoted(pixelTable))), before);
    // The query plan of the window search uses the depth index.
    const QList<QVariantList> plan =
        sql.rows(QStringLiteral("EXPLAIN QUERY PLAN SELECT depth FROM %1 WHERE pixel_depth >= 3 AND pixel_depth <= 9")
                     .arg(sqlQuoted(pixelTable)));
    QString detail;
    // SQLite puts the readable plan text in the last column of each plan row.
    for (const QVariantList &row : plan)
        detail += row.last().toString();
    // The query filters on pixel_depth. A plain table scan would name just the table, so the
    // column name shows up only when an index on it is searched.
    QVERIFY2(detail.contains("pixel_depth"), qPrintable(detail));
}

void TestDepthIndexes::otherTablesNeedNone()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.setCurrentHoleFile(fx.path("S2.qsi"));
    db.openDataTable(DataBaseOperation::TableRock, true);
    // True here means that nothing is left to do, not that an index was made: the rock table still
    // has none below.
    QVERIFY(db.ensureDepthIndexes(DataBaseOperation::TableRock));
    // A missing table is not indexed (and not created by asking).
    QVERIFY(!db.ensureDepthIndexes(DataBaseOperation::TableGrData));
    const QString rock = db.getTableName(DataBaseOperation::TableRock);
    db.closeDataBase();
    PlainSql sql(fx.projectPath());
    QVERIFY(indexNames(sql, rock).isEmpty());
    QVERIFY(!sql.tableNames().contains("table_S2_grdata"));
}

void TestDepthIndexes::fillingIndexesAfterTheRows()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.setCurrentHoleFile(fx.path("S3.qsi"));
    QVERIFY(db.createDataTable(DataBaseOperation::TablePixel));
    const QString table = db.getTableName(DataBaseOperation::TablePixel);
    {
        PlainSql sql(fx.projectPath());
        QVERIFY(indexNames(sql, table).isEmpty()); // a new table is filled before it is indexed
    }
    QVector<int> pixels, encoders, anglesP, anglesR, anglesH, offsets;
    QVector<double> depths;
    for (int i = 0; i < 100; ++i) {
        pixels << i;
        encoders << i;
        depths << 1.0 + i * 0.01;
        anglesP << 0;
        anglesR << 0;
        anglesH << 0;
        offsets << 0;
    }
    QVERIFY(db.insertPixelDataList(pixels, encoders, depths, anglesP, anglesR, anglesH, offsets));
    // Called twice in a row: indexes that already exist count as success, and the count below
    // stays at two.
    QVERIFY(db.ensureDepthIndexes(DataBaseOperation::TablePixel));
    QVERIFY(db.ensureDepthIndexes(DataBaseOperation::TablePixel));
    db.closeDataBase();
    PlainSql sql(fx.projectPath());
    QCOMPARE(indexNames(sql, table).size(), 2);
    QCOMPARE(sql.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(sqlQuoted(table))).toInt(), 100);
}

QTEST_GUILESS_MAIN(TestDepthIndexes)
#include "tst_depthindexes.moc"
