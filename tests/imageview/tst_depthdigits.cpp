// The digits of depths and elevations as the image page shows them: the rulers as drawn, the cursor read-out, the
// text of a horizontal line and of a pick's points, and the marks' depths beside the image. One value gives one text
// everywhere, halves away from zero, and a value is a half only where its own decimals make it one, at every
// magnitude. The expected texts come from whole millimetres in integers, apart from the program's arithmetic.
#include <QtTest>

#include <cstdlib>

#include <QLineEdit>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "imageview/imageplanarhelperwidget.h"
#include "imageview/imageplanarinfowidget.h"
#include "support/planarviewfixture.h"
#include "support/millimetretext.h"

using F = PlanarViewFixture;

namespace
{

// Pixels that differ between two pictures of one size.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

// The standard view with the elevation shown under a mouth of mouthMm millimetres.
void setUpWithMouth(ImagePlanarHelperWidget &view, qint64 mouthMm)
{
    auto header = F::makeHeader();
    header->headerExt.dMouthElevation = mouthMm / 1000.0;
    F::setUp(view, header);
    view.setAbsElevation(true);
}

// The same, as painted on the screen.
QImage viewWithMouth(qint64 mouthMm)
{
    ImagePlanarHelperWidget view;
    setUpWithMouth(view, mouthMm);
    return view.grab().toImage();
}

// Values in millimetres whose last digit decides: below 1 m, near 100 m, at 5 km, below zero at 12 km and at
// 100 km.
void valueRows(bool negativeToo)
{
    QTest::addColumn<qint64>("mm");
    const qint64 values[] = {5, 25275, 80085, 100005, 5431234, -12345678, -99999990};
    for (qint64 v : values)
        if (negativeToo || v >= 0)
            QTest::addRow("%s", qPrintable(millimetreText(v, 3))) << v;
}

} // namespace

class TestDepthDigits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
        SystemConfig::init(m_dir.filePath("param_config.xml"));
        qRegisterMetaType<RockDescInfo>("RockDescInfo");
    }

    // The ruler as painted, its elevation labels from 10.00 m to 11.00 m on the value's side of zero with the value
    // at one end: pixel for pixel the ruler of a mouth on whole centimetres (whose labels need no rounding) that
    // reads what the labels should, each the mouth less its depth to the centimetre, halves away from zero.
    void rulerElevationsAsDrawn_data() { valueRows(true); }
    void rulerElevationsAsDrawn()
    {
        QFETCH(qint64, mm);
        const qint64 mouthMm = mm >= 0 ? mm + 11000 : mm + 10000;
        const qint64 wholeCm = (std::llabs(mouthMm) + 5) / 10 * 10;
        const qint64 readMm = mouthMm < 0 ? -wholeCm : wholeCm;
        ImagePlanarHelperWidget reference;
        setUpWithMouth(reference, readMm);
        for (int cm = 1000; cm <= 1100; cm += 10)
            QCOMPARE(
                reference.rulerLabelText(cm / 100.0),
                QStringLiteral("%1m\n(%2m)").arg(millimetreText(mouthMm - cm * 10, 2), millimetreText(cm * 10, 2)));
        const QImage expected = reference.grab().toImage();
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            expected.save(
                QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath(QStringLiteral("ruler_%1.png").arg(mm)));
        QCOMPARE(differingPixels(viewWithMouth(mouthMm), expected), 0);
        // A label a centimetre off shows: the comparison sees the digits.
        QVERIFY(differingPixels(viewWithMouth(readMm + 10), expected) > 0);
    }

    // Every label of the ruler stands whole in its column, the widest (below zero at 100 km) included: nothing is
    // drawn on the widget's first columns, where a label too wide for the column was cut.
    void rulerLabelsStandWhole_data() { valueRows(true); }
    void rulerLabelsStandWhole()
    {
        QFETCH(qint64, mm);
        const QImage view = viewWithMouth(mm >= 0 ? mm + 11000 : mm + 10000);
        int inked = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < 2; ++x)
                inked += qGray(view.pixel(x, y)) < 200;
        QCOMPARE(inked, 0);
    }

    // A survey whose rows begin at the value: the ruler's top label as drawn, the cursor read-out, a horizontal line
    // and a pick's point text on the first row, and a mark there in the column beside the image read one value.
    void horizontalLineReadsAsTheRuler_data() { valueRows(false); }
    void horizontalLineReadsAsTheRuler()
    {
        QFETCH(qint64, mm);
        const QString two = millimetreText(mm, 2), three = millimetreText(mm, 3);
        ImagePlanarHelperWidget view;
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(F::kWidgetSize);
        view.show();
        view.setShareData(F::makeHeader());
        view.updateHoleDiameter();
        F::load(view, F::makeRows(F::kRows, F::kPixels, mm / 1000.0));

        // The ruler's top label, of the top depth as the view holds it.
        QCOMPARE(view.rulerLabelText(double(100.0f * view.getRowList().first()->fDepth) * 0.01),
                 two + QLatin1Char('m'));

        // The read-out of the first row's depth, as the view hands it on.
        ImagePlanarInfoWidget panel;
        panel.setImageRealTimeInfo(QVector2D(1, 1), view.getRowList().first()->fDepth, 0.0f, F::kStartPixel, 0);
        const QString readOut = panel.findChild<QLineEdit *>(QStringLiteral("lEditRealDepth"))->text();
        QVERIFY2(readOut.startsWith(two + QStringLiteral("m(")), qPrintable(readOut));

        QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
        view.setToolType(5);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, view.pixelToScreen(100, F::kStartPixel));
        QCOMPARE(spy.count(), 1);
        const RockDescInfo line = spy.last().at(1).value<RockDescInfo>();
        QCOMPARE(line.rock_desc, QStringLiteral("H = %1m; ").arg(two));
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("(%1m, 100.0°); ").arg(three));

        // The line stored (its depth to the millimetre, as the project keeps it) and drawn with the marks.
        auto stored = QSharedPointer<RockDescInfo>::create(line);
        stored->start_depth = stored->stop_depth = mm / 1000.0;
        view.setRockDescList({stored});
        view.setRockInfoVisible(true);
        view.grab();
        QVERIFY2(view.getDepthTexts().contains(QStringLiteral("(%1m)").arg(two)),
                 qPrintable(view.getDepthTexts().join(QStringLiteral(" | "))));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDepthDigits)
#include "tst_depthdigits.moc"
