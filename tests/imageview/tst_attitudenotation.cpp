/*
 * Checks the text forms of a fracture's attitude: dip direction, strike and dip in 22 numbered
 * notations, and the one-line summary that puts depths and height in front. The table tests hand
 * decimals and display mode over as arguments, so their results do not depend on saved settings.
 * One test loads a settings file for the shorter overloads, which take the decimals from
 * SystemConfig. Another installs a translator to show under which context the words are looked up.
 */
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "app/systemconfig.h"
#include "imageview/attitudenotation.h"

namespace
{

// Answers only for the unrolled view's context, so a text built under any other context stays as stored.
class ViewContextTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null string tells Qt that this translator has no answer, and the source text is then
        // used.
        if (QByteArray(context) != "ImagePlanarHelperWidget")
            return QString();
        const QString s = QString::fromUtf8(sourceText);
        if (s == QStringLiteral("倾向"))
            return QStringLiteral("DipDir ");
        if (s == QStringLiteral("倾角"))
            return QStringLiteral("Dip ");
        if (s == QStringLiteral("走向"))
            return QStringLiteral("Strike ");
        return QString();
    }
    // No translation file is loaded, so the base class would report itself as empty, and
    // installTranslator() returns false for an empty translator.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestAttitudeNotation : public QObject
{
    Q_OBJECT

private slots:
    void decimals_data();
    void decimals();
    void attitudeText_data();
    void attitudeText();
    void summary_data();
    void summary();
    void wordsUseTheViewContext();
    void settingsFormsReadTheSettingsFile();
};

void TestAttitudeNotation::decimals_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("depth");
    QTest::newRow("0") << 0 << 0 << 0;
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("2") << 2 << 2 << 2;
    QTest::newRow("3") << 3 << 3 << 3;
    // Settings 0 to 3 are the number of decimals themselves; anything else falls back to 2 for
    // angles and 3 for depths.
    QTest::newRow("4") << 4 << 2 << 3;
    QTest::newRow("5") << 5 << 2 << 3;
    QTest::newRow("-1") << -1 << 2 << 3;
}

void TestAttitudeNotation::decimals()
{
    QFETCH(int, setting);
    QFETCH(int, angle);
    QFETCH(int, depth);
    QCOMPARE(AttitudeNotation::angleDecimals(setting), angle);
    QCOMPARE(AttitudeNotation::depthDecimals(setting), depth);
}

void TestAttitudeNotation::attitudeText_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("d");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("angleSetting");
    QTest::addColumn<int>("notation");
    QTest::addColumn<QString>("expected");

    // Dip direction 56, dip 23, whole degrees, full angle: every notation.
    const QStringList examples = {
        "56°, ∠23°",
        "N56°E, ∠23°",
        "NE56°, ∠23°",
        "倾向56°, 倾角23°",
        "倾向N56°E, 倾角23°",
        "倾向NE56°, 倾角23°",
        "走向NW34°, NE23°",
        "倾向56°, 走向34°, 倾角23°",
        "倾向N56°E, 走向N34°W, 倾角23°",
        "倾向NE56°, 走向NW34°, 倾角23°",
        "N34°W, 56°NE, ∠23°",
        "56° ∠23°",
        "N56°E ∠23°",
        "NE56° ∠23°",
        "倾向56° 倾角23°",
        "倾向N56°E 倾角23°",
        "倾向NE56° 倾角23°",
        "走向NW34° NE23°",
        "倾向56° 走向34° 倾角23°",
        "倾向N56°E 走向N34°W 倾角23°",
        "倾向NE56° 走向NW34° 倾角23°",
        "N34°W 56°NE ∠23°",
    };
    // The position in the list is the notation number. 0 to 10 separate the parts with commas, and
    // 11 to 21 repeat the same eleven forms with blanks, so form i has its twin at i + 11. The
    // strike comes from 56 - 90 = -34, written as N34°W or NW34°.
    for (int i = 0; i < examples.size(); ++i) {
        QTest::addRow("example full %d", i) << 56.0 << 23.0 << 0 << 0 << i << examples.at(i);
        // Below 90 the acute display writes the same letters and angle.
        QTest::addRow("example acute %d", i) << 56.0 << 23.0 << 1 << 0 << i << examples.at(i);
    }

    // Mode 0 writes the full angle next to the letters, mode 1 the acute angle from north or
    // south: 200 - 180 = 20. The strike is acute in both modes: 200 - 90 = 110 is the same line as
    // N70°W.
    QTest::newRow("200 full") << 200.0 << 45.0 << 0 << 0 << 1 << "S200°W, ∠45°";
    QTest::newRow("200 acute") << 200.0 << 45.0 << 1 << 0 << 1 << "S20°W, ∠45°";
    QTest::newRow("200 strike full") << 200.0 << 45.0 << 0 << 0 << 10 << "N70°W, 200°SW, ∠45°";
    QTest::newRow("200 strike acute") << 200.0 << 45.0 << 1 << 0 << 10 << "N70°W, 20°SW, ∠45°";

    // At exactly 90 and 270 the letters depend on the mode: the full display already takes the
    // next quadrant, SE or NW, while the acute one stays in the quadrant just ending, NE or SW. At
    // 180 both write SE.
    QTest::newRow("90 full") << 90.0 << 23.0 << 0 << 0 << 2 << "SE90°, ∠23°";
    QTest::newRow("90 acute") << 90.0 << 23.0 << 1 << 0 << 2 << "NE90°, ∠23°";
    QTest::newRow("90 strike") << 90.0 << 23.0 << 0 << 0 << 6 << "走向NW0°, SE23°";
    QTest::newRow("just above 90 acute") << 90.5 << 23.0 << 1 << 1 << 2 << "SE89.5°, ∠23.0°";
    // Strike letters change just past 90: at 90 the strike is NW0°, and 90.5 turns it into NE0.5°.
    QTest::newRow("just above 90 strike") << 90.5 << 23.0 << 1 << 1 << 6 << "走向NE0.5°, SE23.0°";

    QTest::newRow("180 full") << 180.0 << 23.0 << 0 << 0 << 1 << "S180°E, ∠23°";
    QTest::newRow("180 acute") << 180.0 << 23.0 << 1 << 0 << 1 << "S0°E, ∠23°";
    QTest::newRow("180 strike") << 180.0 << 23.0 << 0 << 0 << 10 << "N90°E, 180°SE, ∠23°";
    QTest::newRow("just above 180 full") << 180.5 << 23.0 << 0 << 1 << 2 << "SW180.5°, ∠23.0°";

    QTest::newRow("270 full") << 270.0 << 23.0 << 0 << 0 << 2 << "NW270°, ∠23°";
    QTest::newRow("270 acute") << 270.0 << 23.0 << 1 << 0 << 2 << "SW90°, ∠23°";
    QTest::newRow("270 strike") << 270.0 << 23.0 << 1 << 0 << 17 << "走向NW0° SW23°";
    QTest::newRow("just above 270 acute") << 270.5 << 23.0 << 1 << 1 << 13 << "NW89.5° ∠23.0°";

    QTest::newRow("0 full") << 0.0 << 23.0 << 0 << 0 << 1 << "N0°E, ∠23°";
    QTest::newRow("0 acute") << 0.0 << 23.0 << 1 << 0 << 1 << "N0°E, ∠23°";
    QTest::newRow("0 strike") << 0.0 << 23.0 << 0 << 0 << 6 << "走向NW90°, NE23°";
    // 360 is not reduced to 0: it stays in the NW quadrant, and its strike reads NE90° where 0
    // gives NW90°.
    QTest::newRow("360 full") << 360.0 << 23.0 << 0 << 0 << 2 << "NW360°, ∠23°";
    QTest::newRow("360 acute") << 360.0 << 23.0 << 1 << 0 << 2 << "NW0°, ∠23°";
    QTest::newRow("360 strike") << 360.0 << 23.0 << 1 << 0 << 6 << "走向NE90°, NW23°";

    // Past 360 the number is written as it is. The acute display and the strike lose their
    // letters, while the full display keeps NW.
    QTest::newRow("beyond 360 acute") << 400.0 << 23.0 << 1 << 0 << 10 << "400°, 400°, ∠23°";
    QTest::newRow("beyond 360 full") << 400.0 << 23.0 << 0 << 0 << 10 << "400°, 400°NW, ∠23°";
    QTest::newRow("other mode") << 200.0 << 45.0 << 2 << 0 << 1 << "200°, ∠45°";
    // With a mode other than 0 or 1 the dip direction has no letters, but the strike keeps its
    // own.
    QTest::newRow("other mode strike") << 200.0 << 45.0 << 7 << 0 << 19 << "倾向200° 走向N70°W 倾角45°";

    QTest::newRow("decimals default") << 56.0 << 23.0 << 0 << 2 << 0 << "56.00°, ∠23.00°";
    QTest::newRow("decimals 1") << 56.24 << 23.0 << 0 << 1 << 0 << "56.2°, ∠23.0°";
    QTest::newRow("decimals 3") << 56.0 << 23.125 << 0 << 3 << 0 << "56.000°, ∠23.125°";
    QTest::newRow("decimals 5 gives 2") << 56.0 << 23.0 << 0 << 5 << 0 << "56.00°, ∠23.00°";
    QTest::newRow("decimals strike") << 56.5 << 23.0 << 0 << 3 << 9 << "倾向NE56.500°, 走向NW33.500°, 倾角23.000°";

    // A notation outside 0 to 21 gives an empty text, which also skips the closing check in
    // attitudeText().
    QTest::newRow("index 22") << 56.0 << 23.0 << 0 << 0 << 22 << "";
    QTest::newRow("index -1") << 56.0 << 23.0 << 0 << 0 << -1 << "";
}

void TestAttitudeNotation::attitudeText()
{
    QFETCH(double, a);
    QFETCH(double, d);
    QFETCH(int, mode);
    QFETCH(int, angleSetting);
    QFETCH(int, notation);
    QFETCH(QString, expected);
    // Mind the order: the call takes the notation before the mode, while the table lists mode and
    // angle setting first.
    const QString text = AttitudeNotation::attitudeText(a, d, notation, mode, angleSetting);
    QCOMPARE(text, expected);
    // Every attitude ends in the dip followed by "°": the dip check reads it back from there.
    if (!text.isEmpty())
        QVERIFY(text.endsWith(QString::number(d, 'f', AttitudeNotation::angleDecimals(angleSetting)) + "°"));
}

void TestAttitudeNotation::summary_data()
{
    QTest::addColumn<int>("notation");
    QTest::addColumn<bool>("elevation");
    QTest::addColumn<int>("depthSetting");
    QTest::addColumn<QString>("expected");

    QTest::newRow("notation 0") << 0 << false << 3 << "DR: 12.345 -- 12.567m, H: 22.2cm, 56°, ∠23°; ";
    // The attitude is followed by a semicolon and a blank up to notation 6, and by a blank alone
    // from 7 on.
    QTest::newRow("notation 6 keeps the semicolon")
        << 6 << false << 3 << "DR: 12.345 -- 12.567m, H: 22.2cm, 走向NW34°, NE23°; ";
    QTest::newRow("notation 7 ends in a blank")
        << 7 << false << 3 << "DR: 12.345 -- 12.567m, H: 22.2cm, 倾向56°, 走向34°, 倾角23° ";
    QTest::newRow("notation 21") << 21 << false << 3 << "DR: 12.345 -- 12.567m, H: 22.2cm, N34°W 56°NE ∠23° ";
    // An unknown notation leaves the attitude empty but keeps the ending of its side: "; " for -1,
    // a lone blank for 22.
    QTest::newRow("negative notation") << -1 << false << 3 << "DR: 12.345 -- 12.567m, H: 22.2cm, ; ";
    QTest::newRow("notation 22") << 22 << false << 3 << "DR: 12.345 -- 12.567m, H: 22.2cm,  ";
    // As elevations the depths are subtracted from the reference 100: 100 - 12.345 = 87.655. The
    // height is a difference and stays 22.2 cm.
    QTest::newRow("elevation") << 0 << true << 3 << "DR: 87.655 -- 87.433m, H: 22.2cm, 56°, ∠23°; ";
    QTest::newRow("depth decimals 1") << 0 << false << 1 << "DR: 12.3 -- 12.6m, H: 22.2cm, 56°, ∠23°; ";
    // The depth setting rounds the two depths only; the height keeps its one decimal.
    QTest::newRow("depth decimals 0") << 0 << false << 0 << "DR: 12 -- 13m, H: 22.2cm, 56°, ∠23°; ";
    QTest::newRow("depth decimals 5 gives 3") << 0 << false << 5 << "DR: 12.345 -- 12.567m, H: 22.2cm, 56°, ∠23°; ";
}

void TestAttitudeNotation::summary()
{
    QFETCH(int, notation);
    QFETCH(bool, elevation);
    QFETCH(int, depthSetting);
    QFETCH(QString, expected);
    QCOMPARE(AttitudeNotation::summary(12.345, 12.567, 56.0, 23.0, notation, 0, elevation, 100.0, depthSetting, 0),
             expected);
}

void TestAttitudeNotation::wordsUseTheViewContext()
{
    ViewContextTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const QString text = AttitudeNotation::attitudeText(56.0, 23.0, 9, 0, 0);
    // Removed before the comparison, because a failing QCOMPARE leaves the function at once.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(text, QStringLiteral("DipDir NE56°, Strike NW34°, Dip 23°"));
}

void TestAttitudeNotation::settingsFormsReadTheSettingsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SystemConfig::init(dir.filePath("param_config.xml"));
    SystemConfig::setRockAngleDecimalLen(1);
    SystemConfig::setRockDepthDecimalLen(2);
    // Without a setting argument the decimals come from SystemConfig, so it has to be initialised
    // and set before these calls.
    QCOMPARE(AttitudeNotation::attitudeText(56.0, 23.0, 0, 0), QStringLiteral("56.0°, ∠23.0°"));
    QCOMPARE(AttitudeNotation::summary(10.5, 10.75, 56.0, 23.0, 0, 0, false, 0.0),
             QStringLiteral("DR: 10.50 -- 10.75m, H: 25.0cm, 56.0°, ∠23.0°; "));
}

// Only text is produced, so a core application is enough; installing the translator does need one.
QTEST_GUILESS_MAIN(TestAttitudeNotation)
#include "tst_attitudenotation.moc"
