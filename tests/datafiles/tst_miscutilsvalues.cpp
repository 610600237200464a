/*
 * Checks the MiscUtils functions that derive values from other values: parsing of text, spreading
 * of repeated encoder counts, resampling of gamma samples to a 1 mm grid, smoothing and small
 * lookups. In the table-driven tests a _data slot lists input and expected rows, and the slot of
 * the same name builds the records, calls the function and compares. The list functions change
 * their argument in place, so expected values come from a copy or a formula. Depths are metres in
 * GrDataInfo and whole millimetres in GrDataFileRecord, and both forms must give the same grid.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "datafiles/grdatafilerecord.h"
#include "datafiles/miscutils.h"

using Points = QVector<QPoint>;
using Ints = QVector<int>;
using Doubles = QVector<double>;

class TestMiscUtilsValues : public QObject
{
    Q_OBJECT
private slots:
    // The list starts with one entry of its own, so the 14 presets land at indexes 1 to 14. The
    // loop begins at 1 to leave out that first entry.
    void templatePresets()
    {
        QList<QSharedPointer<RockDescTempInfo>> out;
        QSharedPointer<RockDescTempInfo> existing(new RockDescTempInfo);
        out.append(existing);
        MiscUtils::getRockDescTempList(out);
        QCOMPARE(out.size(), 15); // appended, not cleared
        QCOMPARE(out.at(1)->desc_info, QStringLiteral("塑料套管"));
        QCOMPARE(out.at(8)->desc_info, QStringLiteral("张开裂隙，缝宽cm"));
        QCOMPARE(out.at(14)->desc_info, QStringLiteral("孔底"));
        for (int i = 1; i < out.size(); ++i) {
            QCOMPARE(out.at(i)->id, 0);
            QCOMPARE(out.at(i)->desc_type, 2);
        }
    }

    // A number type counts; a text of a number, a flag, a date and nothing do not.
    void numberValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("number");
        QTest::newRow("int") << QVariant(3) << true;
        QTest::newRow("double") << QVariant(2.5) << true;
        QTest::newRow("float") << QVariant(2.5f) << true;
        QTest::newRow("unsigned long long") << QVariant(Q_UINT64_C(7)) << true;
        // fromValue() keeps the type short; the QVariant constructor would take it as an int and
        // repeat the first row.
        QTest::newRow("short") << QVariant::fromValue(short(-2)) << true;
        QTest::newRow("text of a number") << QVariant(QStringLiteral("12.5")) << false;
        QTest::newRow("flag") << QVariant(true) << false;
        QTest::newRow("date") << QVariant(QDate(2020, 1, 2)) << false;
        QTest::newRow("nothing") << QVariant() << false;
    }

    void numberValue()
    {
        QFETCH(QVariant, value);
        QTEST(MiscUtils::isNumberValue(value), "number");
    }

    // Items are separated by semicolons, and an item counts when its first two pieces are whole
    // numbers in the int range. Otherwise the whole item is dropped and parsing goes on with the
    // next one. So the 7 of (7) does not pair up with the 8 behind it, (, 5) does not turn 5 into
    // x, and 99999999999 is dropped rather than cut to 32 bits.
    void coordPos_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Points>("expected");
        QTest::newRow("two items") << "(10, 20); (30, 40); " << Points{{10, 20}, {30, 40}};
        QTest::newRow("rectangle corners")
            << "(1, 2); (1, 9); (5, 9); (5, 2)" << Points{{1, 2}, {1, 9}, {5, 9}, {5, 2}};
        QTest::newRow("empty item skipped") << "(1, 2);; (3, 4); " << Points{{1, 2}, {3, 4}};
        QTest::newRow("empty text") << "" << Points{};
        QTest::newRow("only separators") << " ; ;( ) " << Points{};
        QTest::newRow("negative values") << "(-5, -6); " << Points{{-5, -6}};
        QTest::newRow("third number ignored") << "(1, 2, 3); " << Points{{1, 2}};
        QTest::newRow("single number skipped") << "(7); (8, 9); " << Points{{8, 9}};
        QTest::newRow("trailing single number") << "(8, 9); (7" << Points{{8, 9}};
        QTest::newRow("empty x piece") << "(, 5); (1, 1)" << Points{{1, 1}};
        QTest::newRow("stray characters") << "(1a, 2); (x, y); (3, 4)" << Points{{3, 4}};
        QTest::newRow("huge number") << "(99999999999, 1); (2, 2)" << Points{{2, 2}};
        QTest::newRow("int limits") << "(2147483647, -2147483648)" << Points{{2147483647, -2147483647 - 1}};
        QTest::newRow("tabs and newlines") << "(1,\t2);\n(3 ,4)" << Points{{1, 2}, {3, 4}};
    }
    void coordPos()
    {
        QFETCH(QString, text);
        QFETCH(Points, expected);
        QCOMPARE(MiscUtils::parseCoordPos(text), expected);
    }

    // A run of equal counts is spread evenly towards the next different count. Three rows of 100
    // before 130 rise by (130 - 100) / 3 = 10 to 100, 110, 120, and two rows of 130 before 160
    // give 130 and 145. The last run has no count to move towards and stays as it is, so a list of
    // equal counts is unchanged. Halves go upward for falling counts too: 8.5 gives 9.
    void encoderSpread_data()
    {
        QTest::addColumn<Ints>("encoders");
        QTest::addColumn<Ints>("expected");
        QTest::newRow("two runs") << Ints{100, 100, 100, 130, 130, 160} << Ints{100, 110, 120, 130, 145, 160};
        QTest::newRow("last run untouched") << Ints{0, 10, 10, 10} << Ints{0, 10, 10, 10};
        QTest::newRow("no repeats") << Ints{1, 2, 3} << Ints{1, 2, 3};
        QTest::newRow("halves upward") << Ints{0, 0, 0, 0, 2} << Ints{0, 1, 1, 2, 2};       // 0.5 -> 1, 1.5 -> 2
        QTest::newRow("falling counts") << Ints{10, 10, 10, 10, 7} << Ints{10, 9, 9, 8, 7}; // 9.25, 8.5, 7.75
        QTest::newRow("empty") << Ints{} << Ints{};
        QTest::newRow("one row") << Ints{42} << Ints{42};
        QTest::newRow("all equal") << Ints{5, 5, 5} << Ints{5, 5, 5};
    }
    void encoderSpread()
    {
        QFETCH(Ints, encoders);
        QFETCH(Ints, expected);
        const double step = 0.434; // mm per count
        const double start = 12.5; // m
        // For e = 100 the depth is 12.5434 with sign 1 and -12.4566 with sign -1, so a sign
        // applied in one place but not in the other would show. Both lists are built anew for each
        // pass because the function changes them in place.
        for (int sign : {1, -1}) {
            Ints enc = encoders;
            Doubles depths;
            for (int e : enc)
                depths.append(sign * (sign * e * step / 1000 + start));
            Doubles original = depths;
            MiscUtils::interpolateEncoderDepth(enc, depths, step, sign, start);
            QCOMPARE(enc, expected);
            for (int i = 0; i < enc.size(); ++i) {
                // A row whose count moved needs a depth computed from the new count: 110 with sign
                // 1 gives 110 * 0.434 / 1000 + 12.5 = 12.54774. A row whose count stayed keeps its
                // depth.
                const double want =
                    enc.at(i) == encoders.at(i) ? original.at(i) : sign * (sign * enc.at(i) * step / 1000 + start);
                QVERIFY2(qAbs(depths.at(i) - want) < 1e-12,
                         qPrintable(QStringLiteral("row %1: %2 vs %3").arg(i).arg(depths.at(i)).arg(want)));
            }
        }
    }
    // Three counts and one depth cannot be paired by row, so the call must leave both lists
    // unchanged.
    void encoderSpreadNeedsMatchingDepths()
    {
        Ints enc{100, 100, 130};
        Doubles depths{1.0};
        MiscUtils::interpolateEncoderDepth(enc, depths, 1.0, 1, 0.0);
        QCOMPARE(enc, (Ints{100, 100, 130}));
        QCOMPARE(depths, Doubles{1.0});
    }

    // The grid runs from 0 to 1004 mm, which makes 1005 entries with the index equal to the depth
    // in mm. Below the first sample each millimetre adds 1 to both gammas, 0.1 to the temperature
    // and 10 to the time: index 1002 holds 12, 3, 20.2 and t0 + 20. The id 77 must vanish, as the
    // result is numbered afresh from 1.
    void resampleGamma()
    {
        // Two samples 4 mm apart: the gap is filled in 1 mm steps and the stretch above the first sample
        // (from depth 0) repeats the first sample's values.
        const qint64 t0 = 1765000000000;
        QList<QSharedPointer<GrDataInfo>> samples;
        for (const auto &v :
             {std::make_tuple(1.000, 10.0, 1.0, 20.0, t0), std::make_tuple(1.004, 14.0, 5.0, 20.4, t0 + 40)}) {
            QSharedPointer<GrDataInfo> s(new GrDataInfo);
            std::tie(s->depth, s->gr_data, s->gr_data_2, s->temp_data, s->time) = v;
            s->id = 77;
            samples << s;
        }
        MiscUtils::interpolateGrDataList(samples);
        QCOMPARE(samples.size(), 1005);
        for (int k = 0; k < samples.size(); ++k) {
            const GrDataInfo &s = *samples.at(k);
            const int past = qMax(0, k - 1000); // millimetres below the first sample
            QCOMPARE(s.id, k + 1);
            QCOMPARE(s.data_idx, k);
            QCOMPARE(s.depth, k / 1000.0);
            QCOMPARE(s.gr_data, 10.0 + past);
            QCOMPARE(s.gr_data_2, 1.0 + past);
            QCOMPARE(s.temp_data, (200 + past) / 10.0);
            // The samples before the first one only start the grid at 0: never logged.
            QCOMPARE(s.time, k < 1000 ? GrDataInfo::kNotLoggedTime : t0 + 10 * past);
            QCOMPARE(s.isLogged(), k >= 1000);
        }
        // Resampling the resampled list again takes only the logged samples and gives the same list.
        QList<QSharedPointer<GrDataInfo>> again;
        // The samples are copied, not shared, so resampling the second list cannot change the
        // objects it is then compared with.
        for (const auto &s : qAsConst(samples))
            again << QSharedPointer<GrDataInfo>::create(*s);
        MiscUtils::interpolateGrDataList(again);
        QCOMPARE(again.size(), samples.size());
        for (int k = 0; k < again.size(); ++k) {
            QCOMPARE(again.at(k)->time, samples.at(k)->time);
            QCOMPARE(again.at(k)->gr_data, samples.at(k)->gr_data);
        }
    }
    // The grid starts at 0 or, if the first sample lies above that, at the sample: -0.002 gives
    // -2, -1, 0 and 1 mm. Gammas come out in tenths with halves upward, so 7.25 is 72.5 tenths,
    // becomes 73 and reads 7.3. A single sample at 3 mm fills all four places from 0 with its own
    // value.
    void resampleGammaEdges_data()
    {
        QTest::addColumn<Doubles>("depths");
        QTest::addColumn<Doubles>("gammas");
        QTest::addColumn<Doubles>("expectedDepths");
        QTest::addColumn<Doubles>("expectedGammas");
        QTest::newRow("empty") << Doubles{} << Doubles{} << Doubles{} << Doubles{};
        QTest::newRow("one sample at 0") << Doubles{0.0} << Doubles{7.25} << Doubles{0.0} << Doubles{7.3};
        QTest::newRow("one sample at 3 mm")
            << Doubles{0.003} << Doubles{2.0} << Doubles{0, 0.001, 0.002, 0.003} << Doubles{2, 2, 2, 2};
        QTest::newRow("starts above 0") << Doubles{-0.002, 0.001} << Doubles{1.0, 4.0}
                                        << Doubles{-0.002, -0.001, 0.0, 0.001} << Doubles{1, 2, 3, 4};
        QTest::newRow("one decimal place") << Doubles{0.0, 0.002} << Doubles{12.34, 12.0} << Doubles{0, 0.001, 0.002}
                                           << Doubles{12.3, 12.2, 12.0}; // 123, 121.5 -> 122, 120
    }
    void resampleGammaEdges()
    {
        QFETCH(Doubles, depths);
        QFETCH(Doubles, gammas);
        QFETCH(Doubles, expectedDepths);
        QFETCH(Doubles, expectedGammas);
        QList<QSharedPointer<GrDataInfo>> samples;
        for (int i = 0; i < depths.size(); ++i) {
            QSharedPointer<GrDataInfo> s(new GrDataInfo);
            s->depth = depths.at(i);
            s->gr_data = gammas.at(i);
            samples << s;
        }
        MiscUtils::interpolateGrDataList(samples);
        QCOMPARE(samples.size(), expectedDepths.size());
        for (int k = 0; k < samples.size(); ++k) {
            // The tolerance is absolute because QCOMPARE on doubles is relative to the values,
            // which leaves no room for a tiny error where 0 is expected.
            QVERIFY2(qAbs(samples.at(k)->depth - expectedDepths.at(k)) < 1e-12, qPrintable(QString::number(k)));
            QVERIFY2(qAbs(samples.at(k)->gr_data - expectedGammas.at(k)) < 1e-12,
                     qPrintable(
                         QStringLiteral("%1: %2 vs %3").arg(k).arg(samples.at(k)->gr_data).arg(expectedGammas.at(k))));
        }
    }
    void resampleGammaFileRecords()
    {
        QList<QSharedPointer<GrDataFileRecord>> records;
        MiscUtils::interpolateGrDataFileRecords(records); // a gamma file with a header and no records
        QVERIFY(records.isEmpty());

        const qint64 t0 = 500;
        for (const auto &v :
             {std::make_tuple(1000, 10.0, 1.0, 20.0, t0), std::make_tuple(1004, 14.0, 5.0, 20.4, t0 + 40)}) {
            QSharedPointer<GrDataFileRecord> r(new GrDataFileRecord);
            std::tie(r->depth, r->gr_data, r->gr_data_2, r->temp_data, r->time) = v;
            // The input's reserved bytes are set to something other than 0, so the check below
            // shows that no output record carries them over from a sample.
            std::fill(std::begin(r->reserved), std::end(r->reserved), char(0x7F));
            records << r;
        }
        MiscUtils::interpolateGrDataFileRecords(records);
        QCOMPARE(records.size(), 1005);
        for (int k = 0; k < records.size(); ++k) {
            const GrDataFileRecord &r = *records.at(k);
            const int past = qMax(0, k - 1000);
            QCOMPARE(r.depth, k);
            QCOMPARE(r.gr_data, 10.0 + past);
            QCOMPARE(r.gr_data_2, 1.0 + past);
            QCOMPARE(r.temp_data, (200 + past) / 10.0);
            QCOMPARE(r.time, k < 1000 ? GrDataInfo::kNotLoggedTime : t0 + 10 * past);
            QVERIFY(std::all_of(std::begin(r.reserved), std::end(r.reserved), [](char c) { return c == 0; }));
        }
    }

    // A sample with a value that is no number was never measured: it is left out, and its neighbours span it in every
    // channel, where it would otherwise read as 0 (a trough to 0 CPS that no sample holds). Four samples at 0, 0.1,
    // 0.2 and 0.3 m: gamma 100 .. 130, second gamma 1 .. 4, temperature 20 .. 23, each rising evenly.
    void resampleLeavesOutValuesThatAreNoNumbers_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("count"); // samples of the 1 mm grid
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("gamma NaN inside") << 1 << "gamma" << nan << 301;
        QTest::newRow("gamma +inf inside") << 2 << "gamma" << inf << 301;
        QTest::newRow("second gamma -inf inside") << 1 << "gamma2" << -inf << 301;
        QTest::newRow("temperature NaN inside") << 2 << "temperature" << nan << 301;
        // Without the sample at 300 mm the last usable one lies at 200 mm and the grid ends there:
        // 0 to 200 mm make 201 entries.
        QTest::newRow("gamma NaN, the last") << 3 << "gamma" << nan << 201;
        // 110 is what sample 1 holds anyway, so nothing is left out in this row and no warning is
        // expected.
        QTest::newRow("a sound value") << 1 << "gamma" << 110.0 << 301;
    }
    // Every channel rises on a straight line, so leaving out a sample between two others changes
    // no expected value: without the one at 100 mm, its neighbours 100 and 120 still give a gamma
    // of 110 there. One set of formulas therefore serves every row.
    void resampleLeavesOutValuesThatAreNoNumbers()
    {
        QFETCH(int, place);
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(int, count);
        QList<QSharedPointer<GrDataFileRecord>> records;
        QList<QSharedPointer<GrDataInfo>> samples;
        for (int i = 0; i < 4; ++i) {
            auto r = QSharedPointer<GrDataFileRecord>::create();
            r->depth = 100 * i;
            r->time = 1000 + i;
            r->gr_data = 100.0 + 10 * i;
            r->gr_data_2 = 1.0 + i;
            r->temp_data = 20.0 + i;
            if (i == place && field == QLatin1String("gamma"))
                r->gr_data = value;
            else if (i == place && field == QLatin1String("gamma2"))
                r->gr_data_2 = value;
            else if (i == place)
                r->temp_data = value;
            auto s = QSharedPointer<GrDataInfo>::create();
            s->depth = r->depth / 1000.0;
            s->time = r->time;
            s->gr_data = r->gr_data;
            s->gr_data_2 = r->gr_data_2;
            s->temp_data = r->temp_data;
            records << r;
            samples << s;
        }
        const bool refused = !std::isfinite(value);
        if (refused) {
            // ignoreMessage() also fails the test if the warning does not come, so each function
            // has to report its one dropped sample. It must be set up before the calls.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^interpolateGrDataFileRecords: .*忽略 1 条"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^interpolateGrDataList: .*忽略 1 条"));
        }
        MiscUtils::interpolateGrDataFileRecords(records);
        MiscUtils::interpolateGrDataList(samples);
        QCOMPARE(records.size(), count);
        QCOMPARE(samples.size(), count);
        for (int k = 0; k < count; ++k) {
            // In tenths, as the grid keeps them (halves upward): every channel on its even rise, between the samples
            // around it.
            const double gamma = (1000 + k) / 10.0;
            // The second gamma rises by one tenth in 10 mm, and the + 5 before the integer
            // division rounds halves upward: k = 4 gives 1.0, k = 5 gives 1.1. The temperature
            // takes the same steps from 20.0.
            const double gamma2 = (10 + (k + 5) / 10) / 10.0;
            const double temperature = (200 + (k + 5) / 10) / 10.0;
            const QString at = QStringLiteral("%1 mm: %2, %3, %4");
            QVERIFY2(
                records.at(k)->gr_data == gamma && records.at(k)->gr_data_2 == gamma2 &&
                    records.at(k)->temp_data == temperature,
                qPrintable(
                    at.arg(k).arg(records.at(k)->gr_data).arg(records.at(k)->gr_data_2).arg(records.at(k)->temp_data)));
            QVERIFY2(
                samples.at(k)->gr_data == gamma && samples.at(k)->gr_data_2 == gamma2 &&
                    samples.at(k)->temp_data == temperature,
                qPrintable(
                    at.arg(k).arg(samples.at(k)->gr_data).arg(samples.at(k)->gr_data_2).arg(samples.at(k)->temp_data)));
        }
    }

    // Which samples of the 1 mm grid were logged: all from the first record on, whatever its time stamp.
    void notLoggedSamples_data()
    {
        QTest::addColumn<int>("firstMm");
        QTest::addColumn<qint64>("firstTime");
        QTest::addColumn<int>("notLogged");
        QTest::newRow("log from 10 m") << 10000 << qint64(0) << 10000;
        QTest::newRow("log from 0") << 0 << qint64(123) << 0;
        QTest::newRow("log from above the surface") << -5 << qint64(123) << 0;
        // The first record carries the very time that means not logged. It must still count as
        // logged, so its time has to be moved off the mark, and just the entries at 0, 1 and 2 mm
        // remain as not logged.
        QTest::newRow("first time stamp is the mark itself") << 3 << GrDataInfo::kNotLoggedTime << 3;
    }
    void notLoggedSamples()
    {
        QFETCH(int, firstMm);
        QFETCH(qint64, firstTime);
        QFETCH(int, notLogged);
        QList<QSharedPointer<GrDataFileRecord>> records;
        for (int i = 0; i < 3; ++i) {
            QSharedPointer<GrDataFileRecord> r(new GrDataFileRecord);
            r->depth = firstMm + 10 * i;
            r->time = firstTime + (i > 0 ? 100 * i : 0);
            r->gr_data = 140.0;
            r->temp_data = 18.0;
            records << r;
        }
        MiscUtils::interpolateGrDataFileRecords(records);
        // The three records span 20 mm, which makes 21 entries, plus one for each millimetre from
        // 0 down to the first record: a start at 3 mm gives 24. A start at -5 mm adds none, as -5
        // to 15 mm is again 21.
        QCOMPARE(records.size(), 21 + qMax(0, firstMm));
        for (int k = 0; k < records.size(); ++k) {
            // Sample k is still k mm from the top of the grid.
            QCOMPARE(records.at(k)->depth, qMin(0, firstMm) + k);
            QVERIFY2((records.at(k)->time == GrDataInfo::kNotLoggedTime) == (k < notLogged),
                     qPrintable(QString::number(k)));
        }
    }

    // The window is centred and cut off at the ends, and the sum is divided by the number of
    // samples really in it. With window 5 the first value is 10 / 3, the second 10 / 4 and the
    // middle one 10 / 5. The averages use the values from before the smoothing: in the window 3
    // row, a smoothed 4.5 fed back would make the middle (4.5 + 6 + 9) / 3 = 6.5 instead of 6.
    void smoothing_data()
    {
        QTest::addColumn<Doubles>("values");
        QTest::addColumn<int>("window");
        QTest::addColumn<Doubles>("expected");
        QTest::newRow("window 5") << Doubles{0, 0, 10, 0, 0} << 5 << Doubles{10.0 / 3, 2.5, 2, 2.5, 10.0 / 3};
        QTest::newRow("window 3") << Doubles{3, 6, 9} << 3 << Doubles{4.5, 6, 7.5};
        QTest::newRow("window 1 keeps") << Doubles{1, 5, 2} << 1 << Doubles{1, 5, 2};
        QTest::newRow("one sample") << Doubles{7} << 5 << Doubles{7};
        QTest::newRow("window wider than list") << Doubles{1, 2} << 9 << Doubles{1.5, 1.5};
        QTest::newRow("empty") << Doubles{} << 5 << Doubles{};
    }
    void smoothing()
    {
        QFETCH(Doubles, values);
        QFETCH(int, window);
        QFETCH(Doubles, expected);
        QList<QSharedPointer<GrDataInfo>> samples;
        for (int i = 0; i < values.size(); ++i) {
            QSharedPointer<GrDataInfo> s(new GrDataInfo);
            s->id = i + 1;
            s->depth = i * 0.001;
            s->gr_data = values.at(i);
            s->temp_data = 20 + i;
            samples.append(s);
        }
        MiscUtils::smoothGrData(samples, window);
        QCOMPARE(samples.size(), expected.size());
        for (int i = 0; i < samples.size(); ++i) {
            QVERIFY2(qAbs(samples.at(i)->gr_data - expected.at(i)) < 1e-12,
                     qPrintable(
                         QStringLiteral("sample %1: %2 vs %3").arg(i).arg(samples.at(i)->gr_data).arg(expected.at(i))));
            // Smoothing must change the gamma value alone, so temperature and id are compared with
            // what was set up.
            QCOMPARE(samples.at(i)->temp_data, 20.0 + i);
            QCOMPARE(samples.at(i)->id, i + 1);
        }
    }

    // The rows follow 50 * (index + 1) up to index 19, which gives 1000. Index 20 is the first one
    // outside the range and gives 0.0, as does the largest 32-bit value.
    void pageLength_data()
    {
        QTest::addColumn<uint>("index");
        QTest::addColumn<double>("expected");
        QTest::newRow("0") << 0u << 50.0;
        QTest::newRow("1") << 1u << 100.0;
        QTest::newRow("19") << 19u << 1000.0;
        QTest::newRow("20") << 20u << 0.0;
        QTest::newRow("huge") << 4294967295u << 0.0;
    }
    void pageLength()
    {
        QFETCH(uint, index);
        QFETCH(double, expected);
        QCOMPARE(MiscUtils::getPageLength(index), expected);
    }

    // The length is the number after the first L=, with blanks allowed around the equals sign;
    // -100 marks a text without a usable one. A number in cm is refused rather than read as
    // metres. Digits and points are taken as one run, so 1.2.3 counts as found, fails to convert
    // and gives 0, not -100. A minus sign belongs to the number.
    void traceLength_data()
    {
        QTest::addColumn<QString>("desc");
        QTest::addColumn<float>("expected");
        QTest::newRow("metres") << "张开裂隙 L=2.5m" << 2.5f;
        QTest::newRow("blanks around") << "裂隙 L = 1.2" << 1.2f;
        QTest::newRow("centimetres") << "裂隙 L=12cm" << -100.0f;
        QTest::newRow("missing") << "裂隙" << -100.0f;
        QTest::newRow("nothing after") << "裂隙L=" << -100.0f;
        QTest::newRow("letter after") << "L=m3" << -100.0f;
        QTest::newRow("leading point") << "L=.5m" << 0.5f;
        QTest::newRow("malformed run") << "L=1.2.3m" << 0.0f;
        QTest::newRow("negative") << "L=-3,其它" << -3.0f;
        QTest::newRow("first L= counts") << "L=4m; L=5m" << 4.0f;
    }
    void traceLength()
    {
        QFETCH(QString, desc);
        QFETCH(float, expected);
        QList<QSharedPointer<RockDescInfo>> marks;
        QSharedPointer<RockDescInfo> mark(new RockDescInfo);
        mark->h_angle = 123.25;
        mark->p_angle = 45.5;
        mark->rock_desc = desc;
        marks << mark;
        // One vector is already in the list, so the result has to be appended behind it.
        QVector<QVector3D> out{QVector3D(1, 2, 3)};
        MiscUtils::getRockDescAngleLengthList(marks, out);
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(1).x(), 123.25f);
        QCOMPARE(out.at(1).y(), 45.5f);
        QCOMPARE(out.at(1).z(), expected);
    }

    // The half turns wrap only when the result leaves the range 0 to 360: 270 + 180 = 450 becomes
    // 90 and 90 - 180 = -90 becomes 270. From 180 the results are 360 and 0, so both spellings of
    // the same direction can occur.
    void smallHelpers()
    {
        double v = 2.5;
        MiscUtils::negateValue(v);
        QCOMPARE(v, -2.5);
        v = 0.1;
        MiscUtils::negateValueAsFloat(v);
        // The value passes through float on the way, which gives about -0.1000000015, far enough
        // from -0.1 for QCOMPARE to tell them apart.
        QCOMPARE(v, double(-0.1f));
        QCOMPARE(MiscUtils::addHalfTurn(90.0f), 270.0f);
        QCOMPARE(MiscUtils::addHalfTurn(270.0f), 90.0f);
        QCOMPARE(MiscUtils::addHalfTurn(180.0f), 360.0f);
        QCOMPARE(MiscUtils::subtractHalfTurn(90.0f), 270.0f);
        QCOMPARE(MiscUtils::subtractHalfTurn(180.0f), 0.0f);
        QCOMPARE(MiscUtils::findFirstNumber(QStringLiteral("倾向 235.5° 倾角 -12")), QStringLiteral("235.5"));
        QCOMPARE(MiscUtils::findFirstNumber(QStringLiteral("无")), QString());
        // The numbers are returned as text just as written: signs are kept and .75 gets no leading
        // 0.
        QCOMPARE(MiscUtils::findAllNumbers(QStringLiteral("a1 b-2.5 c.75 +4")),
                 (QStringList{"1", "-2.5", ".75", "+4"}));
    }
};

// These tests use no fonts or screen, so a QCoreApplication is enough and they run without a
// display. A test that needs QFontMetrics has to go under QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestMiscUtilsValues)
#include "tst_miscutilsvalues.moc"
