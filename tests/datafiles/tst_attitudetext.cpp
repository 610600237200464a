/*
 * Checks how MiscUtils turns free text about a rock plane into a dip direction and a dip in
 * degrees, and what it logs while doing so. Some slots start from whole texts, others hand the
 * quadrant conversion its number and letters directly. Each slot ending in _data fills a table,
 * and Qt Test runs the slot of the same name once per row, fetching columns by name. Tests that
 * check logging create a LogCapture just before the call and compare the lines afterwards.
 * Captures share one static list, so only one may be alive at a time.
 */
#include <QRegularExpression>
#include <QVector2D>
#include <QtTest>

#include "datafiles/miscutils.h"

namespace
{

// Collects what the code under test logs.
class LogCapture
{
public:
    LogCapture()
    {
        // The list outlives each capture, and the rows of a table run in one process, so without
        // this a row would also see the lines of the row before it.
        captured().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handler);
    }
    // QCOMPARE leaves the slot at once on a failure. Restoring the handler in the destructor
    // covers that exit too, so later tests log normally again.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    QStringList lines() const { return captured(); }

private:
    // Qt takes a plain function pointer as message handler and passes it no user data, so the
    // handler can reach the list only through something static.
    static QStringList &captured()
    {
        static QStringList lines;
        return lines;
    }
    // Keeps the bare text and drops severity and context, so the tests can't tell a warning from a
    // debug line. Nothing is passed on to the previous handler.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { captured().append(message); }
    QtMessageHandler previous_ = nullptr;
};

const char *const kFormatError = "产状描述格式错误，直接退出！";
const char *const kNoAngle = "产状描述中没有角度信息，直接退出！";
// The line break at the end is part of the logged message. Lines are compared whole, so it has to
// stay.
const char *const kNoCase = "occurrenceAngle2NewFormat: 不属于任何可能性的情况!\r\n";

} // namespace

class TestAttitudeText : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("direction");
        QTest::addColumn<double>("dip");

        // Quadrant bearing of the dip direction, plain angles, Chinese keywords.
        QTest::newRow("quadrant before number") << "NE56° ∠23°" << 56.0 << 23.0;
        QTest::newRow("quadrant around number") << "N56°E ∠23°" << 56.0 << 23.0;
        QTest::newRow("keywords") << "倾向56° 倾角23°" << 56.0 << 23.0;
        QTest::newRow("keyword and bearing") << "倾向N56°E, 倾角23°" << 56.0 << 23.0;
        QTest::newRow("plain with a word before") << "裂隙 56° ∠23°" << 56.0 << 23.0;
        // The letters pick the conversion to a full-circle direction: SW adds 180, so 56 gives
        // 236. In the next rows NW gives 360 - 56 = 304 and SE gives 180 - 56 = 124.
        QTest::newRow("SW bearing, decimal dip") << "裂隙 SW56° ∠23.5°" << 236.0 << 23.5;
        QTest::newRow("NW bearing") << "裂隙 NW56° ∠23°" << 304.0 << 23.0;
        QTest::newRow("SE bearing") << "裂隙 SE56° ∠23°" << 124.0 << 23.0;
        QTest::newRow("S..W bearing") << "裂隙 S56°W ∠23°" << 236.0 << 23.0;
        // A number beyond 90 is no NW bearing, so it stays 120 instead of becoming 360 - 120 =
        // 240.
        QTest::newRow("NW bearing beyond a quadrant kept") << "裂隙 NW120° ∠23°" << 120.0 << 23.0;
        // 180 + 200 = 380 passes a full turn, and 360 comes off.
        QTest::newRow("SW bearing past a full turn") << "裂隙 SW200° ∠23°" << 20.0 << 23.0;
        // Only the last two angles count.
        QTest::newRow("strike, dip direction, dip") << "N34°E 56°NE ∠23°(走向 + 倾向 + 倾角)" << 56.0 << 23.0;
        // An angle counts by its degree sign. The closing 23 has none, so the last two angles are
        // 56 and 34, and 34 lands in the dip whatever the keywords say.
        QTest::newRow("three angles, plain") << "倾向56° 走向34° 倾角23" << 56.0 << 34.0;

        // Strike in quadrant notation followed by a dip with its own quadrant: the dip direction is the
        // normal to the strike on the dip's side.
        QTest::newRow("strike NW, dip NE") << "走向N34°W NE23°" << 56.0 << 23.0;
        QTest::newRow("strike NW, dip NE, full-width comma") << "走向N34°W，NE23°" << 56.0 << 23.0;
        QTest::newRow("strike NE, dip SE") << "走向N34°E SE23°" << 124.0 << 23.0;
        QTest::newRow("strike SE, dip SW") << "走向S34°E SW23°" << 236.0 << 23.0;
        QTest::newRow("strike NE, dip NW") << "走向N34°E NW23°" << 304.0 << 23.0;
        QTest::newRow("strike NW, dip SW") << "走向N34°W SW23°" << 236.0 << 23.0;
        QTest::newRow("strike SW, dip NW") << "走向S34°W NW23°" << 304.0 << 23.0;
        QTest::newRow("strike SW, dip SE") << "走向S34°W SE23°" << 124.0 << 23.0;
        QTest::newRow("strike SE, dip NE") << "走向S34°E NE23°" << 56.0 << 23.0;
        // The normals of a strike at 0 are 90 and 270, both on the edge of a quadrant. The edges
        // count as inside: SE takes 90 and NW takes 270.
        QTest::newRow("strike due north, dip SE") << "走向N0°E SE23°" << 90.0 << 23.0;
        QTest::newRow("strike due north, dip NW") << "走向N0°E NW23°" << 270.0 << 23.0;
        // Letters and positions decide, not keywords. NE56 is taken as a strike with normals 146
        // and 326, the NW before the second angle picks 326, and 34 becomes the dip.
        QTest::newRow("mislabelled: dip direction NE then strike NW") << "倾向NE56° 走向NW34° 倾角23" << 326.0 << 34.0;

        // Numbers that cannot be read.
        QTest::newRow("first number at the start") << "56° ∠23°" << -100.0 << 23.0;
        QTest::newRow("first number at the start, comma") << "56°, ∠23°" << -100.0 << 23.0;
        // A dip that can't be converted comes back as 0 and leaves the direction intact, unlike an
        // impossible dip, which turns both values into -100.
        QTest::newRow("dip without digits") << "倾向56° 倾角°" << 56.0 << 0.0;
        QTest::newRow("dip with two points") << "倾向56° 倾角2.3.5°" << 56.0 << 0.0;
        QTest::newRow("dip with a space inside") << "倾向56° 倾角2 3°" << 56.0 << 0.0;
        QTest::newRow("spaces around the dip") << "倾向56° 倾角 23.5 °" << 56.0 << 23.5;
        QTest::newRow("lower-case quadrant is no quadrant") << "裂隙 sw56° ∠23°" << 56.0 << 23.0;

        // Values no plane can have are no attitude at all.
        QTest::newRow("dip above 90") << "倾向56° 倾角123°" << -100.0 << -100.0;
        QTest::newRow("direction above a full turn") << "倾向400° 倾角23°" << -100.0 << -100.0;
        QTest::newRow("bearing above a full turn") << "裂隙 SW999° ∠23°" << -100.0 << -100.0;
        // Sixty-one nines come to about 1e61. A double can hold that, but a float, which is what
        // QVector2D stores, ends near 3.4e38.
        QTest::newRow("dip too long to be finite")
            << QString("倾向56° 倾角" + QString(61, QLatin1Char('9')) + "°") << -100.0 << -100.0;
        QTest::newRow("direction too long to be finite")
            << QString("倾向" + QString(61, QLatin1Char('9')) + "° 倾角23°") << -100.0 << -100.0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(double, direction);
        QFETCH(double, dip);
        const QVector2D pair = MiscUtils::parseOccurrenceText(text);
        // The pair holds floats, while QCOMPARE on doubles allows only about one part in 10^12.
        // Expected values must therefore be exact in a float, as 23.5 is; 23.3 would be off by
        // about 8e-7 and fail.
        QCOMPARE(double(pair.x()), direction);
        QCOMPARE(double(pair.y()), dip);
    }

    void parseLogsTooFewDegrees_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one angle") << "∠23°";
        QTest::newRow("none") << "裂隙";
        QTest::newRow("empty") << "";
    }
    // With fewer than two degree signs there is no pair to read. Both values come back as -100,
    // and exactly one line is logged.
    void parseLogsTooFewDegrees()
    {
        QFETCH(QString, text);
        LogCapture capture;
        const QVector2D pair = MiscUtils::parseOccurrenceText(text);
        QCOMPARE(pair, QVector2D(-100.0f, -100.0f));
        QCOMPARE(capture.lines(), QStringList{QString::fromUtf8(kFormatError)});
    }

    void newFormat_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("logs");

        // The column first holds the letters of the first number and second those of the dip. With
        // both empty the number passes through in silence.
        QTest::newRow("no quadrants") << 56.0 << ""
                                      << "" << 56.0 << false;
        // Dip without a quadrant: the first number is a bearing of the dip direction.
        QTest::newRow("bearing NE") << 56.0 << "NE"
                                    << "" << 56.0 << false;
        QTest::newRow("bearing NW") << 34.0 << "NW"
                                    << "" << 326.0 << false;
        // The turn to 360 - x stops short of 90: 34 becomes 326, yet 90 stays 90.
        QTest::newRow("bearing NW, 90 kept") << 90.0 << "NW"
                                             << "" << 90.0 << false;
        QTest::newRow("bearing SE") << 34.0 << "SE"
                                    << "" << 146.0 << false;
        QTest::newRow("bearing SW") << 34.0 << "SW"
                                    << "" << 214.0 << false;
        // Only a sum above 360 is reduced. 180 + 180 = 360 stays, while 190.5 + 180 = 370.5
        // becomes 10.5 in the next row.
        QTest::newRow("bearing SW, exactly 360 kept") << 180.0 << "SW"
                                                      << "" << 360.0 << false;
        QTest::newRow("bearing SW, past 360") << 190.5 << "SW"
                                              << "" << 10.5 << false;
        // Letters that name no quadrant count as none for the dip, so the number is still
        // converted as a bearing: 34 + 180 = 214.
        QTest::newRow("second not a quadrant") << 34.0 << "SW"
                                               << "XY" << 214.0 << false;
        QTest::newRow("unknown first logs") << 34.0 << "NN"
                                            << "" << 34.0 << true;
        // An empty first is silent only when second is empty as well. Unknown letters in second
        // are enough to log, and the number is kept.
        QTest::newRow("empty first, odd second logs") << 34.0 << ""
                                                      << "ne" << 34.0 << true;
        QTest::newRow("lower case is unknown") << 34.0 << "nw"
                                               << "" << 34.0 << true;
        // Dip with a quadrant: the first number is a strike.
        QTest::newRow("strike NE, dip SE") << 34.0 << "NE"
                                           << "SE" << 124.0 << false;
        QTest::newRow("strike NE, dip NW") << 34.0 << "NE"
                                           << "NW" << 304.0 << false;
        QTest::newRow("strike NW, dip NE") << 34.0 << "NW"
                                           << "NE" << 56.0 << false;
        QTest::newRow("strike NW, dip SW") << 34.0 << "NW"
                                           << "SW" << 236.0 << false;
        QTest::newRow("strike SE, dip SW") << 34.0 << "SE"
                                           << "SW" << 236.0 << false;
        QTest::newRow("strike SE, dip NE") << 34.0 << "SE"
                                           << "NE" << 56.0 << false;
        QTest::newRow("strike SW, dip NW") << 34.0 << "SW"
                                           << "NW" << 304.0 << false;
        QTest::newRow("strike SW, dip SE") << 34.0 << "SW"
                                           << "SE" << 124.0 << false;
        QTest::newRow("strike NE 90, dip SE") << 90.0 << "NE"
                                              << "SE" << 180.0 << false;
        // The normals of a strike at 90 are 180 and 0. NE takes the lower one, and it is expected
        // as 0, not as 360.
        QTest::newRow("strike NE 90, dip NE") << 90.0 << "NE"
                                              << "NE" << 0.0 << false;
        // A dip quadrant along the strike itself fits neither side: the nearer normal, the right-hand one on a tie.
        QTest::newRow("strike NE 30, dip NE") << 30.0 << "NE"
                                              << "NE" << 120.0 << false;
        QTest::newRow("strike NE 60, dip NE") << 60.0 << "NE"
                                              << "NE" << 330.0 << false;
        QTest::newRow("strike NE 45, dip NE tie") << 45.0 << "NE"
                                                  << "NE" << 135.0 << false;
        // A strike without usable letters can't be turned into a normal, so the number is kept.
        // Unlike the unknown letters without a dip quadrant above, this case logs nothing.
        QTest::newRow("strike, empty first") << 34.0 << ""
                                             << "SE" << 34.0 << false;
        QTest::newRow("strike, odd first") << 34.0 << "XX"
                                           << "SE" << 34.0 << false;
        // The full turn comes off even when no quadrant applies: 400 - 360 = 40.
        QTest::newRow("strike, odd first past 360") << 400.0 << "XX"
                                                    << "SE" << 40.0 << false;
    }
    void newFormat()
    {
        QFETCH(double, x);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, expected);
        QFETCH(bool, logs);
        QVector2D pair(float(x), 23.5f);
        LogCapture capture;
        MiscUtils::occurrenceAngle2NewFormat(pair, first, second);
        // Expected goes through float first, so both sides carry the same rounding. The dip in y
        // must come out untouched.
        QCOMPARE(double(pair.x()), double(float(expected)));
        QCOMPARE(pair.y(), 23.5f);
        QCOMPARE(capture.lines(), logs ? QStringList{QString::fromUtf8(kNoCase)} : QStringList());
    }

    void newFormatStoresSinglePrecision()
    {
        // Worked in double, stored back as float: 180 - 33.3 is 146.7 rounded to float.
        QVector2D pair(33.3f, 10.0f);
        MiscUtils::occurrenceAngle2NewFormat(pair, QStringLiteral("SE"), QString());
        QCOMPARE(pair.x(), float(180.0 - double(33.3f)));
    }

    void hasOccurrenceInfo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("degree and angle sign") << "56°∠23°" << true;
        QTest::newRow("DR:") << "DR:120" << true;
        QTest::newRow("quadrant") << "NW" << true;
        // The quadrant letters are searched anywhere in the text, so the SE in an ordinary
        // upper-case word is enough.
        QTest::newRow("quadrant inside a word") << "SEAM" << true;
        QTest::newRow("dip word") << "倾角" << true;
        QTest::newRow("strike word") << "沿走向延伸" << true;
        QTest::newRow("two degrees") << "56° 23°" << true;
        QTest::newRow("plain word") << "裂隙" << false;
        QTest::newRow("one degree") << "56°" << false;
        QTest::newRow("no quadrant pair") << "N56" << false;
        // Without a keyword or quadrant, exactly two degree signs are needed; three fail just as
        // one does.
        QTest::newRow("three degrees") << "56° 23° 11°" << false;
        QTest::newRow("lower-case quadrant") << "ne" << false;
        QTest::newRow("lower-case dr") << "dr:120" << false;
        QTest::newRow("angle sign alone") << "∠23" << false;
        QTest::newRow("empty") << "" << false;
    }
    void hasOccurrenceInfo()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(MiscUtils::hasOccurrenceInfo(text), expected);
    }

    void extractDip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("dip");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("logLine");
        // Decimals are the characters between the first point and the degree sign, not the digits
        // that matter: "50" counts 2 though the value is 23.5. A space counts as well, and "2.3.5"
        // gives 3 for "3.5".
        QTest::newRow("two decimals") << "裂隙 S56°W ∠23.50°" << 23.5 << 2
                                      << "提取倾角 ... 裂隙 S56°W ∠23.50°, 23.500000, 2";
        QTest::newRow("no point keeps preset") << "NE56° ∠23°" << 23.0 << 0 << "提取倾角 ... NE56° ∠23°, 23.000000, 0";
        QTest::newRow("space before degree counts")
            << "56° ∠23.5 °" << 23.5 << 2 << "提取倾角 ... 56° ∠23.5 °, 23.500000, 2";
        QTest::newRow("one decimal") << "倾向56° 倾角7.5°" << 7.5 << 1 << "提取倾角 ... 倾向56° 倾角7.5°, 7.500000, 1";
        QTest::newRow("unconvertible gives 0")
            << "倾向56° 倾角2.3.5°" << 0.0 << 3 << "提取倾角 ... 倾向56° 倾角2.3.5°, 0.000000, 3";
        QTest::newRow("nothing before degree")
            << "倾向56° 倾角°" << 0.0 << 0 << "提取倾角 ... 倾向56° 倾角°, 0.000000, 0";
        QTest::newRow("one degree only") << "∠23.5 °" << -100.0 << 0 << kNoAngle;
        QTest::newRow("no degree") << "裂隙" << -100.0 << 0 << kNoAngle;
        QTest::newRow("dip above 90") << "倾向56° 倾角123.5°" << -100.0 << 0 << kNoAngle;
        QTest::newRow("dip too long to be finite")
            << QString("倾向56° 倾角" + QString(61, QLatin1Char('9')) + "°") << -100.0 << 0 << kNoAngle;
    }
    void extractDip()
    {
        QFETCH(QString, text);
        QFETCH(double, dip);
        QFETCH(int, decimals);
        QFETCH(QString, logLine);
        // Rows without a usable dip expect exactly these starting values afterwards, so a refused
        // text must not leave a half-read number or count behind.
        double dipOut = -100.0;
        int decimalsOut = 0;
        LogCapture capture;
        MiscUtils::extractDipAngle(text, dipOut, decimalsOut);
        QCOMPARE(dipOut, dip);
        QCOMPARE(decimalsOut, decimals);
        QCOMPARE(capture.lines(), QStringList{logLine});
    }

    void extractDipLeavesPresetDecimalsWithoutPoint()
    {
        double dip = -100.0;
        // Starting from 4 shows that the count is left alone when there is no point. From 0, as in
        // the table, a written 0 would look the same.
        int decimals = 4;
        MiscUtils::extractDipAngle(QStringLiteral("倾向56° 倾角23°"), dip, decimals);
        QCOMPARE(dip, 23.0);
        QCOMPARE(decimals, 4);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below it supplies the
// meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAttitudeText)
#include "tst_attitudetext.moc"
