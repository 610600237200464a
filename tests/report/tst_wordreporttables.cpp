// Appendix tables 2 and 3 as plain functions over the fracture triples: quadrants with the acute conversion,
// dip classes at their boundaries, apertures that do not count, "无" for missing statistics, and the tables
// built in a document.
#include <QtTest>

#include <cmath>
#include <cstring>

#include "datafiles/miscutils.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"
#include "support/inclinedhole.h"
#include "support/millimetretext.h"

namespace
{

QSharedPointer<RockDescInfo> fracture(double dipDirection, double dip, const QString &desc, int type = 2)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->desc_type = type;
    m->h_angle = dipDirection;
    m->p_angle = dip;
    m->rock_desc = desc;
    return m;
}

} // namespace

class TestWordReportTables : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;

private slots:
    void init() { QVERIFY(m_env.reset()); }

    void quadrants_data()
    {
        QTest::addColumn<float>("dipDirection");
        QTest::addColumn<bool>("acute");
        QTest::addColumn<int>("quadrant");
        QTest::addColumn<float>("stored");
        QTest::newRow("0 NE") << 0.0f << false << 0 << 0.0f;
        QTest::newRow("90 SE") << 90.0f << false << 1 << 90.0f;
        QTest::newRow("180 SW") << 180.0f << false << 2 << 180.0f;
        QTest::newRow("270 NW") << 270.0f << false << 3 << 270.0f;
        QTest::newRow("360 NW") << 360.0f << false << 3 << 360.0f;
        QTest::newRow("acute 120 SE: 60") << 120.0f << true << 1 << 60.0f;
        QTest::newRow("acute 200 SW: 20") << 200.0f << true << 2 << 20.0f;
        QTest::newRow("acute 300 NW: 60") << 300.0f << true << 3 << 60.0f;
        QTest::newRow("acute 360 NW: 0") << 360.0f << true << 3 << 0.0f;
        QTest::newRow("acute 45 NE: 45") << 45.0f << true << 0 << 45.0f;
        QTest::newRow("negative NW") << -10.0f << false << 3 << -10.0f;
        QTest::newRow("acute negative NW: above 360") << -10.0f << true << 3 << 370.0f;
    }

    void quadrants()
    {
        QFETCH(float, dipDirection);
        QFETCH(bool, acute);
        QFETCH(int, quadrant);
        QFETCH(float, stored);
        const auto groups = WordOperation::groupByQuadrant({QVector3D(dipDirection, 33, 2)}, acute);
        QCOMPARE(groups.size(), 4);
        for (int q = 0; q < 4; ++q)
            QCOMPARE(groups[q].size(), q == quadrant ? 1 : 0);
        QCOMPARE(groups[quadrant].first(), QVector3D(stored, 33, 2));
    }

    void dipClasses_data()
    {
        QTest::addColumn<float>("dip");
        QTest::addColumn<int>("cls");
        QTest::newRow("0 gentle") << 0.0f << 0;
        QTest::newRow("29.99 gentle") << 29.99f << 0;
        QTest::newRow("30 moderate") << 30.0f << 1;
        QTest::newRow("59.99 moderate") << 59.99f << 1;
        QTest::newRow("60 steep") << 60.0f << 2;
        QTest::newRow("90 steep") << 90.0f << 2;
        QTest::newRow("negative steep") << -1.0f << 2;
        QTest::newRow("NaN steep") << std::nanf("") << 2;
    }

    void dipClasses()
    {
        QFETCH(float, dip);
        QFETCH(int, cls);
        const auto groups = WordOperation::groupByDipClass({QVector3D(100, dip, -100)});
        for (int c = 0; c < 3; ++c)
            QCOMPARE(groups[c].size(), c == cls ? 1 : 0);
    }

    // Statistics through the description's "L=" rule: apertures that are missing, not numbers or in
    // centimetres do not count, but the fracture's angles do.
    void statistics_data()
    {
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("empty group") << QStringList{} << QStringList{"无", "无", "无", "无", "无", "无"};
        QTest::newRow("one fracture") << QStringList{"L=2mm"}
                                      << QStringList{"45.00", "45.00", "30.00", "30.00", "2.0", "2.0"};
        QTest::newRow("no aperture") << QStringList{"裂隙", "L=abc", "L=3cm"}
                                     << QStringList{"45.00", "47.00", "30.00", "32.00", "无", "无"};
        QTest::newRow("0.35 held in single precision")
            << QStringList{"L=0.35mm"} << QStringList{"45.00", "45.00", "30.00", "30.00", "0.3", "0.3"};
        QTest::newRow("mixed") << QStringList{"L = 1.26 mm", "无缝宽", "L=4mm"}
                               << QStringList{"45.00", "47.00", "30.00", "32.00", "1.3", "4.0"};
    }

    void statistics()
    {
        QFETCH(QStringList, descriptions);
        QList<QSharedPointer<RockDescInfo>> marks;
        for (int i = 0; i < descriptions.size(); ++i)
            marks << fracture(45 + i, 30 + i, descriptions.at(i));
        QVector<QVector3D> triples;
        MiscUtils::getRockDescAngleLengthList(marks, triples);
        const auto stats = WordOperation::groupStats(triples);
        QCOMPARE(stats.count, descriptions.size());
        QTEST(WordOperation::groupStatTexts(stats), "texts");
    }

    // An attitude mark that lacks its angles (-100, as an import leaves a row without them) is in no
    // quadrant or class: the marker never shows among the smallest and largest angles (acute mode would
    // print it as 460.00 in the NW row).
    void marksWithoutAttitudeLeftOut()
    {
        SystemConfig::setCZAngleDescFormat(1);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        op.setExportFileName(QString(), m_env.path("n.docx"), true);
        op.setRockDescList({fracture(300, 75, "裂隙"), fracture(-100, -100, "L=9mm"), fracture(200, -100, "x")});
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        QVERIFY(op.buildGapDipDirStatTable());
        QVERIFY(op.buildGapDipStatTable());
        QCOMPARE(op.cellText(1, 5, 3), QStringLiteral("1")); // NW: the 300 alone
        QCOMPARE(op.cellText(1, 5, 4), QStringLiteral("60.00"));
        QCOMPARE(op.cellText(1, 5, 5), QStringLiteral("60.00"));
        QCOMPARE(op.cellText(1, 5, 8), QStringLiteral("无")); // the 9 mm belongs to the mark without attitude
        QCOMPARE(op.cellText(1, 4, 3), QStringLiteral("0"));  // SW: 200 has no dip
        QCOMPARE(op.cellText(2, 4, 3), QStringLiteral("1"));  // steep: the 75 alone
        QCOMPARE(op.cellText(2, 4, 6), QStringLiteral("75.00"));
        op.close(false);
    }

    // Marks stored while the mouth elevation was 0, reported after it was set to 1250: the result table's
    // "段底高程（m）" is the trajectory's elevation at each mark's bottom now, falling on a hole going down, rising on
    // one drilled upward, level on a horizontal one.
    void resultTableElevationsFollowTheHole_data()
    {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("inclination"); // below the horizontal; negative: drilled upward
        QTest::addColumn<QString>("at11_3");
        QTest::addColumn<QString>("at24_2");
        QTest::newRow("30° below the horizontal") << 0.0 << 30.0 << "1244.35"
                                                  << "1237.90";
        QTest::newRow("straight down") << 0.0 << 90.0 << "1238.70"
                                       << "1225.80";
        QTest::newRow("climbing, +90") << 0.0 << -90.0 << "1261.30"
                                       << "1274.20";
        QTest::newRow("climbing, +70 toward 120") << 120.0 << -70.0 << "1260.62"
                                                  << "1272.74";
        QTest::newRow("horizontal") << 90.0 << 0.0 << "1250.00"
                                    << "1250.00";
    }

    void resultTableElevationsFollowTheHole()
    {
        QFETCH(double, azimuth);
        QFETCH(double, inclination);
        QFETCH(QString, at11_3);
        QFETCH(QString, at24_2);
        SystemConfig::setRockDepthDecimalLen(2);
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        header->headerExt.dMouthElevation = 1250.0;
        op.setShareData(header);
        const InclinedHole hole(azimuth, inclination, 76.0);
        op.setTrackDataList(hole.stations(300));
        auto a = fracture(120, 42, "a");
        a->start_depth = 10.0;
        a->stop_depth = 11.3;
        a->abs_height = 0.0;
        auto b = fracture(300, 75, "b", 3);
        b->start_depth = 20.0;
        b->stop_depth = 24.2;
        b->abs_height = -24.2;
        op.setRockDescList({a, b});
        op.setExportFileName(QString(), m_env.path("e.docx"), true);
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        QVERIFY(op.buildGapResultTable());
        QCOMPARE(op.cellText(1, 1, 3), QStringLiteral("段底高程（m）"));
        QCOMPARE(op.cellText(1, 2, 3), at11_3);
        QCOMPARE(op.cellText(1, 3, 3), at24_2);
        // The geometry's own elevation, apart from the program's.
        QCOMPARE(op.cellText(1, 2, 3), QString::number(1250.0 - hole.verticalDepth(11.3), 'f', 2));
        op.close(false);
    }

    // Table 1 of a saved report, read back: a mark from 10.4 m to 10.6 m under a mouth that puts its bottom at the
    // value and, for a value at or below the mouth's side, a mark at the value's depth. Both columns read the value's
    // decimals (worked out in whole millimetres), halves away from zero, at two and at three decimals.
    void resultTableReadsTheDecimals_data()
    {
        QTest::addColumn<qint64>("mm");
        QTest::addColumn<int>("decimals");
        for (int decimals : {2, 3})
            for (qint64 v : {qint64(5), qint64(25275), qint64(80085), qint64(100005), qint64(5431234),
                             qint64(-12345678), qint64(-99999990)})
                QTest::addRow("%s, %d decimals", qPrintable(millimetreText(v, 3)), decimals) << v << decimals;
    }

    void resultTableReadsTheDecimals()
    {
        QFETCH(qint64, mm);
        QFETCH(int, decimals);
        const QString missing = ReportTestEnv::outputReaderMissing(QStringLiteral("word"));
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        SystemConfig::setRockDepthDecimalLen(decimals);
        ReportTestEnv::usePages(0.0, 10000.0, 1.0, false);
        const qint64 mouthMm = mm + 10600;
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        header->headerExt.dMouthElevation = mouthMm / 1000.0;
        op.setShareData(header);
        auto below = fracture(120, 40, QStringLiteral("裂隙"));
        below->start_depth = 10.4;
        below->stop_depth = 10.6;
        QList<QSharedPointer<RockDescInfo>> marks{below};
        const bool atDepth = mm >= 0;
        if (atDepth) {
            auto line = fracture(-100, -100, QStringLiteral("水位"), 5);
            line->start_depth = line->stop_depth = mm / 1000.0;
            marks << line;
        }
        op.setRockDescList(marks);
        const QString file = m_env.path(QStringLiteral("digits_%1_%2.docx").arg(mm).arg(decimals));
        op.setExportFileName(QString(), file, true);
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        QVERIFY(op.buildGapResultTable());
        QVERIFY(op.close(true));
        const QList<QStringList> table = ReportTestEnv::docxTable(file, QStringLiteral("附表1"));
        QCOMPARE(table.size(), atDepth ? 3 : 2);
        QCOMPARE(table.at(0).value(2), QStringLiteral("段底高程（m）"));
        QCOMPARE(table.at(1).value(1),
                 millimetreText(10400, decimals) + QStringLiteral(" ～ ") + millimetreText(10600, decimals));
        QCOMPARE(table.at(1).value(2), millimetreText(mm, decimals));
        if (atDepth) {
            QCOMPARE(table.at(2).value(1),
                     millimetreText(mm, decimals) + QStringLiteral(" ～ ") + millimetreText(mm, decimals));
            QCOMPARE(table.at(2).value(2), millimetreText(mouthMm - mm, decimals));
        }
    }

    // A pick taken with the elevation axis on at a mouth of 100 m, its text "DR: 98.82 -- 98.78m"; the surveyed
    // collar then sets the mouth to 102.35 m. Table 1 writes the text's elevations from the collar and the
    // trajectory, as its "段底高程（m）" column: one fracture, one elevation. The depths and the attitude stay; a text
    // that carries depths, or numbers that are not its pick's elevations, stays as it was stored.
    void resultTableTextsFollowTheCollar_data()
    {
        QTest::addColumn<bool>("climbing"); // a hole drilled straight upward, picked before its elevations rose
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("bottom");
        const QString tail = QStringLiteral(", H: 3.4cm, 倾向2°, 倾角20°;");
        QTest::newRow("elevations") << false << "微张裂隙, DR: 98.82 -- 98.78m" + tail
                                    << "微张裂隙, DR: 101.17 -- 101.13m" + tail << "101.13";
        QTest::newRow("elevations, three decimals")
            << false << "DR: 98.817 -- 98.783m" + tail << "DR: 101.167 -- 101.133m" + tail << "101.13";
        QTest::newRow("elevations, picked bottom first") << false << "DR: 98.78 -- 98.82m, H: -3.4cm, 倾向2°, 倾角20°;"
                                                         << "DR: 101.13 -- 101.17m, H: -3.4cm, 倾向2°, 倾角20°;"
                                                         << "101.13";
        QTest::newRow("elevations, climbing hole")
            << true << "微张裂隙, DR: 98.82 -- 98.78m" + tail << "微张裂隙, DR: 103.53 -- 103.57m" + tail << "103.57";
        QTest::newRow("depths") << false << "DR: 1.18 -- 1.22m" + tail << "DR: 1.18 -- 1.22m" + tail << "101.13";
        QTest::newRow("depths, climbing hole")
            << true << "DR: 1.183 -- 1.217m" + tail << "DR: 1.183 -- 1.217m" + tail << "103.57";
        QTest::newRow("other numbers") << false << "DR: 55.00 -- 56.00m" + tail << "DR: 55.00 -- 56.00m" + tail
                                       << "101.13";
        QTest::newRow("no summary") << false << "裂隙 98.82"
                                    << "裂隙 98.82"
                                    << "101.13";
    }

    void resultTableTextsFollowTheCollar()
    {
        QFETCH(bool, climbing);
        QFETCH(QString, stored);
        QFETCH(QString, written);
        QFETCH(QString, bottom);
        SystemConfig::setRockDepthDecimalLen(2);
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        header->headerExt.dMouthElevation = 102.35;
        op.setShareData(header);
        if (climbing)
            op.setTrackDataList(InclinedHole(0.0, -90.0, 76.0).stations(30));
        auto mark = fracture(2, 20, stored);
        mark->start_depth = 1.183;
        mark->stop_depth = 1.217;
        mark->rock_len = mark->stop_depth - mark->start_depth;
        mark->abs_height = 100.0 - 1.217; // as the pick stored it
        const RockDescInfo before = *mark;
        op.setRockDescList({mark});
        op.setExportFileName(QString(), m_env.path("collar.docx"), true);
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        QVERIFY(op.buildGapResultTable());
        QCOMPARE(op.cellText(1, 2, 3), bottom);
        QCOMPARE(op.cellText(1, 2, 4), written);
        // Nothing stored changes.
        QCOMPARE(mark->rock_desc, stored);
        QCOMPARE(mark->start_depth, before.start_depth);
        QCOMPARE(mark->stop_depth, before.stop_depth);
        QCOMPARE(mark->abs_height, before.abs_height);
        QCOMPARE(mark->h_angle, before.h_angle);
        QCOMPARE(mark->p_angle, before.p_angle);
        op.close(false);
    }

    // The angles in tables 2 and 3 follow the angle decimals and the angle display set when the report is made,
    // as the rock-description workbook's do.
    void tablesFollowTheAngleSettings_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("display");
        QTest::addColumn<QString>("dipDirection");
        QTest::addColumn<QString>("dip");
        QTest::newRow("0 decimals, full angle") << 0 << 0 << "179"
                                                << "45";
        QTest::newRow("0 decimals, acute angle") << 0 << 1 << "1"
                                                 << "45";
        QTest::newRow("1 decimal, acute angle") << 1 << 1 << "0.7"
                                                << "44.7";
        QTest::newRow("3 decimals, full angle") << 3 << 0 << "179.300"
                                                << "44.700";
        QTest::newRow("2 decimals, full angle") << 2 << 0 << "179.30"
                                                << "44.70";
    }

    void tablesFollowTheAngleSettings()
    {
        QFETCH(int, decimals);
        QFETCH(int, display);
        SystemConfig::setRockAngleDecimalLen(decimals);
        SystemConfig::setCZAngleDescFormat(display);
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        op.setExportFileName(QString(), m_env.path("s.docx"), true);
        op.setRockDescList({fracture(179.3, 44.7, "裂隙")});
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        QVERIFY(op.buildGapDipDirStatTable());
        QVERIFY(op.buildGapDipStatTable());
        QCOMPARE(op.cellText(1, 3, 3), QStringLiteral("1")); // SE
        QTEST(op.cellText(1, 3, 4), "dipDirection");
        QTEST(op.cellText(1, 3, 5), "dipDirection");
        QTEST(op.cellText(1, 3, 6), "dip");
        QTEST(op.cellText(2, 3, 7), "dip"); // moderate
        QCOMPARE(op.cellText(1, 2, 4), QStringLiteral("无"));
        op.close(false);
    }

    // Both tables in a document: only attitude marks count; table 3 is as wide as tables 1 and 2.
    void tablesInADocument()
    {
        SystemConfig::setCZAngleDescFormat(1);
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        std::memcpy(header->lynxHeader.bore_number, "ZK9", 4);
        op.setShareData(header);
        op.setExportFileName(QString(), m_env.path("t.docx"), true);
        op.setRockDescList({fracture(120, 42, "L=3.5mm"), fracture(300, 75, "裂隙"), fracture(10, 10, "x", 3)});
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        QVERIFY(op.buildGapDipDirStatTable());
        QVERIFY(op.buildGapDipStatTable());
        QCOMPARE(op.m_nTableIndex, 3);
        QCOMPARE(op.cellText(1, 1, 2), QStringLiteral("象限（锐角）"));
        QCOMPARE(op.cellText(1, 3, 2), QStringLiteral("SE"));
        QCOMPARE(op.cellText(1, 3, 3), QStringLiteral("1"));
        QCOMPARE(op.cellText(1, 3, 4), QStringLiteral("60.00")); // 180 − 120
        QCOMPARE(op.cellText(1, 3, 8), QStringLiteral("3.5"));
        QCOMPARE(op.cellText(1, 5, 4), QStringLiteral("60.00")); // 360 − 300
        QCOMPARE(op.cellText(1, 5, 8), QStringLiteral("无"));
        QCOMPARE(op.cellText(1, 2, 3), QStringLiteral("0")); // the rectangle is no fracture
        QCOMPARE(op.cellText(1, 2, 1), QStringLiteral("ZK9"));
        QCOMPARE(op.cellText(2, 1, 2), QStringLiteral("倾角类型"));
        QCOMPARE(op.cellText(2, 3, 2), QStringLiteral("中等倾角\n(30 ~ 60)"));
        QCOMPARE(op.cellText(2, 3, 3), QStringLiteral("1"));
        QCOMPARE(op.cellText(2, 4, 3), QStringLiteral("1"));
        QCOMPARE(op.cellText(2, 2, 4), QStringLiteral("无"));
        const DocxTable *t3 = nullptr;
        const DocxTable *t2 = nullptr;
        for (const DocxBlock &b : op.document().body)
            if (b.isTable)
                (t2 ? t3 : t2) = &b.table;
        QVERIFY(t2 && t3);
        QCOMPARE(t3->rows.size(), 4);
        QCOMPARE(t2->rows.size(), 5);
        QCOMPARE(t3->rows[1].cells[0].vMerge, DocxCell::Restart);
        QCOMPARE(t3->rows[3].cells[0].vMerge, DocxCell::Continue);
        // 170 mm: the Word margins, not the 2 mm page margins (which would run 16 mm beyond an A4 sheet).
        QVERIFY(qAbs(t3->preferredWidth - 170 * 72 / 25.4) < 0.01);
        QCOMPARE(t3->preferredWidth, t2->preferredWidth);
        op.close(false);
    }

    // A report of 1 to 2 m lists and counts the marks that reach into its range: one inside, one across its top.
    // Those beyond it (one at 2.5 m on a hole that ends at 2 m, one at 0 m as rows without a depth once became) are
    // on none of its pages and in none of its tables.
    void tablesCountOnlyMarksInTheReportRange()
    {
        ReportTestEnv::usePages(1.0, 2.0, 1.0, true);
        auto at = [](double dipDirection, double dip, const QString &text, double start, double stop) {
            auto m = fracture(dipDirection, dip, text);
            m->start_depth = start;
            m->stop_depth = stop;
            return m;
        };
        WordOperation op;
        op.setShareData(ReportTestEnv::header(76));
        op.setExportFileName(QString(), m_env.path("range.docx"), true);
        op.setRockDescList({at(200, 50, "零米", 0.0, 0.0), at(120, 42, "范围内", 1.5, 1.55),
                            at(10, 20, "孔底以下", 2.5, 2.5), at(300, 75, "跨上端", 0.95, 1.05)});
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        QVERIFY(op.buildGapResultTable());
        QVERIFY(op.buildGapDipDirStatTable());
        QVERIFY(op.buildGapDipStatTable());
        QVERIFY(op.buildRoseStatTable());
        // Table 1: the two marks in their list order, and no third row.
        QCOMPARE(op.cellText(1, 2, 4), QStringLiteral("范围内"));
        QCOMPARE(op.cellText(1, 3, 4), QStringLiteral("跨上端"));
        const DocxTable *tables[4] = {};
        int found = 0;
        for (const DocxBlock &b : op.document().body)
            if (b.isTable && found < 4)
                tables[found++] = &b.table;
        QCOMPARE(found, 4);
        QCOMPARE(tables[0]->rows.size(), 3);
        // Table 2 by quadrant: NE, SE, SW, NW.
        QStringList quadrants;
        for (int row = 2; row <= 5; ++row)
            quadrants << op.cellText(2, row, 3);
        QCOMPARE(quadrants, (QStringList{"0", "1", "0", "1"}));
        // Table 3 by dip class: gentle, moderate, steep.
        QStringList classes;
        for (int row = 2; row <= 4; ++row)
            classes << op.cellText(3, row, 3);
        QCOMPARE(classes, (QStringList{"0", "1", "1"}));
        // Table 4: the sectors of 120 and 300 alone.
        QCOMPARE(tables[3]->rows.size(), 3);
        QCOMPARE(op.cellText(4, 2, 2), QStringLiteral("120 ~ 130"));
        QCOMPARE(op.cellText(4, 3, 2), QStringLiteral("300 ~ 310"));
        op.close(false);
    }
};

QTEST_MAIN(TestWordReportTables)
#include "tst_wordreporttables.moc"
