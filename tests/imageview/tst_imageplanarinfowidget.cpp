/*
 * Drives ImagePlanarInfoWidget through its setters and its slider, then reads the results back
 * from the child widgets, found by object name, type or grid cell. The contrast value is held by
 * SystemConfig and not by the panel, so tests that depend on it store one before building a panel.
 * The rounding test also compares the panel with MiscUtils, DepthRuler and CylinderGeometry, so
 * that one depth reads the same wherever it is written.
 */
#include <QtTest>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "app/systemconfig.h"
#include "imageview/cylindergeometry.h"
#include "imageview/depthruler.h"
#include "imageview/imageplanarinfowidget.h"
#include "numeric/miscutils_numeric.h"

class TestImagePlanarInfoWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void children();
    void sectionRange_data();
    void sectionRange();
    void oneRoundingEverywhere_data();
    void oneRoundingEverywhere();
    void realTimeInfo();
    void clearAndPixelRange();
    void contrastSlider();
    void storedContrastOutsideTheRange();

private:
    // A member, so the directory outlives all the tests: contrastSlider() reads the settings file
    // back from it.
    QTemporaryDir m_dir;
};

void TestImagePlanarInfoWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
    SystemConfig::init(m_dir.filePath("param_config.xml"));
}

void TestImagePlanarInfoWidget::children()
{
    // Stored before the panel is built, because the constructor takes the slider position and the
    // number in the label from it.
    SystemConfig::setImageContrast(12);
    ImagePlanarInfoWidget panel;
    QCOMPARE(panel.objectName(), QString("ImagePlanarInfoWidget"));
    QCOMPARE(panel.size(), QSize(378, 181));
    auto *group = panel.findChild<QGroupBox *>("groupBoxImageInfo");
    QVERIFY(group);
    QCOMPARE(group->title(), QString("展开图信息"));
    QVERIFY(panel.findChild<QLayout *>("verticalLayout"));
    auto *grid = panel.findChild<QGridLayout *>("gridLayout");
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 4);
    struct Cell {
        const char *name;
        int row;
        int column;
        QString text;
    };
    const QList<Cell> cells{{"labelPageStart", 0, 0, "段信息(m)："},
                            {"lEditPageStart", 0, 1, ""},
                            {"labelHScale", 2, 0, "图像比例尺："},
                            {"lEditHScale", 2, 1, ""},
                            {"labelRealDepth", 3, 0, "深度/角度："},
                            {"lEditRealDepth", 3, 1, ""},
                            {"labelImageContrast", 4, 0, "对比度增强: \n(12)"}};
    for (const Cell &cell : cells) {
        QWidget *w = panel.findChild<QWidget *>(cell.name);
        QVERIFY2(w, cell.name);
        QCOMPARE(grid->itemAtPosition(cell.row, cell.column)->widget(), w);
        // Only labels have their text compared; for the line edits the table's text goes unused
        // and being read-only is what counts.
        if (auto *label = qobject_cast<QLabel *>(w))
            QCOMPARE(label->text(), cell.text);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            QVERIFY(edit->isReadOnly());
    }
    QVERIFY(!grid->itemAtPosition(1, 0));
    // Looked up by its cell, so this also proves that the slider sits beside the contrast label.
    auto *slider = qobject_cast<QSlider *>(grid->itemAtPosition(4, 1)->widget());
    QVERIFY(slider);
    QCOMPARE(slider->minimum(), -255);
    QCOMPARE(slider->maximum(), 255);
    QCOMPARE(slider->pageStep(), 1);
    QCOMPARE(slider->value(), 12);
}

void TestImagePlanarInfoWidget::sectionRange_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<QString>("text");
    QTest::newRow("down") << 10.0 << 16.0 << "10.00 ~ 16.00(6.00)";
    // The ends keep the order they were given in; only the length in brackets loses its sign.
    QTest::newRow("reversed") << 16.0 << 10.0 << "16.00 ~ 10.00(6.00)";
    // The length comes from the unrounded depths: 13.3449 - 12.345 = 0.9999 gives 1.00, while
    // subtracting the two printed ends would give 0.99.
    QTest::newRow("rounding") << 12.345 << 13.3449 << "12.35 ~ 13.34(1.00)";
}

void TestImagePlanarInfoWidget::sectionRange()
{
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(QString, text);
    ImagePlanarInfoWidget panel;
    panel.setSectionDepthRange(start, stop);
    QCOMPARE(panel.findChild<QLineEdit *>("lEditPageStart")->text(), text);
}

void TestImagePlanarInfoWidget::oneRoundingEverywhere_data()
{
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("text");
    // A section's top as the view holds it (a float) and as the ruler sums it (a double): one text.
    QTest::newRow("25.275 as a float") << double(25.275f) << "25.28";
    QTest::newRow("25.275 as a double") << 25.275 << "25.28";
    // Limits how far rounding may forgive float noise: 25.275f is really about 25.2749996 and must
    // still go up, but 25.2749 must go down.
    QTest::newRow("25.2749 stays below") << 25.2749 << "25.27";
    QTest::newRow("12.345 as a float") << double(12.345f) << "12.35";
    QTest::newRow("deep, 1234.265 as a float") << double(1234.265f) << "1234.27";
    QTest::newRow("negative half, away from zero") << double(-4.965f) << "-4.97";
    // Rounds to zero, and the minus sign must go with it: "-0.00" would fail.
    QTest::newRow("a hair below zero") << -0.001 << "0.00";
    QTest::newRow("five digits below zero") << -12345.98 << "-12345.98";
}

void TestImagePlanarInfoWidget::oneRoundingEverywhere()
{
    QFETCH(double, depth);
    QFETCH(QString, text);
    QCOMPARE(MiscUtils::depthText(depth), text);
    ImagePlanarInfoWidget panel;
    panel.setSectionDepthRange(depth, depth + 2.0);
    // The separator is part of the comparison, so a start depth with extra decimals cannot pass as
    // a match.
    QVERIFY2(panel.findChild<QLineEdit *>("lEditPageStart")->text().startsWith(text + QStringLiteral(" ~ ")),
             qPrintable(panel.findChild<QLineEdit *>("lEditPageStart")->text()));
    QCOMPARE(DepthRuler::labelText(depth, false, 0.0), text + QStringLiteral("m"));
    QCOMPARE(CylinderGeometry::rulerText(depth, false, 0.0), text + QStringLiteral("m"));
    // The elevation beside it takes the same rounding.
    QCOMPARE(DepthRuler::labelText(1.0, true, depth), QStringLiteral("%1m\n(1.00m)").arg(text));
    // The third argument is printed as it is, not reduced by the depth: 25.275 with depth 1.0
    // gives "25.28m(1.00m)".
    QCOMPARE(CylinderGeometry::rulerText(1.0, true, depth), QStringLiteral("%1m(1.00m)").arg(text));
}

void TestImagePlanarInfoWidget::realTimeInfo()
{
    ImagePlanarInfoWidget panel;
    // The vector's x becomes H and its y becomes V; the last argument appears in neither text.
    panel.setImageRealTimeInfo(QVector2D(1.5f, 0.25f), 12.34f, 90.3f, 4711, 0xF800);
    QCOMPARE(panel.findChild<QLineEdit *>("lEditRealDepth")->text(), QString("12.34m(4711) / 90.3°"));
    QCOMPARE(panel.findChild<QLineEdit *>("lEditHScale")->text(), QString("H: 1.50 / V: 0.25"));
}

void TestImagePlanarInfoWidget::clearAndPixelRange()
{
    ImagePlanarInfoWidget panel;
    panel.setSectionDepthRange(1, 2);
    panel.setImageRealTimeInfo(QVector2D(1, 1), 1, 1, 1, 1);
    panel.setPixelRange(10, 20);
    // The pixel range is read before clearInfo(), so nothing here fixes what clearing does to it.
    QCOMPARE(panel.getFirstPixel(), 10);
    QCOMPARE(panel.getLastPixel(), 20);
    panel.clearInfo();
    for (QLineEdit *edit : panel.findChildren<QLineEdit *>())
        QVERIFY(edit->text().isEmpty());
}

void TestImagePlanarInfoWidget::contrastSlider()
{
    SystemConfig::setImageContrast(0);
    ImagePlanarInfoWidget panel;
    // Attached after construction, so the count covers later slider changes only.
    QSignalSpy spy(&panel, &ImagePlanarInfoWidget::imageColorBoostChanged);
    auto *slider = panel.findChild<QSlider *>();
    slider->setValue(-30);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(panel.findChild<QLabel *>("labelImageContrast")->text(), QString("对比度增强: \n(-30)"));
    QCOMPARE(SystemConfig::getImageContrast(), -30);
    // Written to the settings file at once.
    QFile file(m_dir.filePath("param_config.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains("<nImageContrast>-30</nImageContrast>"));
    // One page step is 1, hence -30 to -29.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(slider->value(), -29);
    QCOMPARE(spy.count(), 2);
    // Setting the value it already has is no change, so no further signal may come.
    slider->setValue(-29);
    QCOMPARE(spy.count(), 2);
}

void TestImagePlanarInfoWidget::storedContrastOutsideTheRange()
{
    SystemConfig::setImageContrast(300);
    ImagePlanarInfoWidget panel;
    // The slider clamps 300 to its maximum, while the label keeps showing the stored number.
    QCOMPARE(panel.findChild<QSlider *>()->value(), 255);
    QCOMPARE(panel.findChild<QLabel *>("labelImageContrast")->text(), QString("对比度增强: \n(300)"));
    QCOMPARE(SystemConfig::getImageContrast(), 300); // building the panel stores nothing
    // Settings are shared by the whole process, so an in-range value is put back.
    SystemConfig::setImageContrast(0);
}

QTEST_MAIN(TestImagePlanarInfoWidget)
#include "tst_imageplanarinfowidget.moc"
