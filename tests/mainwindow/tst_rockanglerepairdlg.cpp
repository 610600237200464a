// The dip check and correction dialog: the table with its red, ticked rows, the decimals used for depths and dips,
// the two select buttons, what an empty list or a list without attitude marks leaves, a hole diameter of 0, and
// the correction through the main window on an open file, accepted and cancelled.
#include <QCheckBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "app/systemconfig.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/rockanglerepairdlg.h"
#include "rockdesc/rockanglerepairtablehelper.h"
#include "datafiles/miscutils.h"
#include "imageview/attitudenotation.h"
#include "support/dialogkeyrun.h"
#include "support/inclinedhole.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"

namespace
{

QSharedPointer<RockDescInfo> mark(int type, const QString &text, double start, double stop, double pAngle = 30.0)
{
    QSharedPointer<RockDescInfo> info(new RockDescInfo);
    info->desc_type = type;
    info->rock_desc = text;
    info->start_depth = start;
    info->stop_depth = stop;
    info->start_pixel = int((start - 10.0) * 100);
    info->stop_pixel = int((stop - 10.0) * 100);
    info->p_angle = pAngle;
    info->h_angle = type == 2 ? 135.0 : -100.0;
    info->coord_pos = QStringLiteral("(1, 2); (30, 40); (60, 2)");
    return info;
}

// The two points of a trace on the fixture survey's image (imageWidth columns, one row per 10 mm from its start).
QString fixturePoints(const InclinedHole::Trace &trace, int imageWidth)
{
    auto column = [imageWidth](double angle) { return qRound(angle / 360.0 * (imageWidth - 1)); };
    auto row = [](double depth) { return qRound((depth - MarkCommandsTestAccess::kStartCm / 100.0) * 100.0); };
    return QStringLiteral("(%1, %2); (%3, %4); ")
        .arg(column(trace.topAngle))
        .arg(row(trace.topDepth))
        .arg(column(trace.bottomAngle))
        .arg(row(trace.bottomDepth));
}

double dipAcross(double h, double d)
{
    return std::asin(h / std::sqrt(h * h + d * d)) * 180.0 / M_PI;
}

} // namespace

class TestRockAngleRepairDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void rowsRedAndTickedByTheRise_data();
    void rowsRedAndTickedByTheRise();
    void decimalsOfTheLastAttitudeMarkForDepthsAndDips();
    void selectAllAndNone();
    void listWithoutAttitudeMarks();
    void emptyListKeepsTheTable();
    void diameterZeroTicksNothing();
    void buttonsCloseTheDialog();
    void inclinedHoleTicksOnlyWrongDips_data();
    void inclinedHoleTicksOnlyWrongDips();
    void throughTheMainWindow();
    void holeAttitudeFromItsRowsThroughTheMainWindow();
    void climbingHoleByKeys();
    void climbingHoleThroughTheMainWindow();

private:
    // Opens the fixture survey in w with a project named databaseName, the file fixing no hole attitude and every
    // image row at azimuth 45° and inclinationTenths (tenths of a degree below the horizontal, as the probe writes
    // them; negative up).
    void openWithRowAttitude(MainWindow &w, const LYNXheader &header, const QString &databaseName,
                             int inclinationTenths);
    template <typename T> T *child(const char *name) { return m_dlg->findChild<T *>(QLatin1String(name)); }
    RockAngleRepairTableHelper *table() { return child<RockAngleRepairTableHelper>("tableWidget"); }
    QCheckBox *box(int row) { return qobject_cast<QCheckBox *>(table()->cellWidget(row, 4)); }

    QTemporaryDir m_dir;
    RockAngleRepairDlg *m_dlg = nullptr;
};

void TestRockAngleRepairDlg::openWithRowAttitude(MainWindow &w, const LYNXheader &header, const QString &databaseName,
                                                 int inclinationTenths)
{
    const QString dataFile = m_dir.filePath(QStringLiteral("K12.qsi"));
    QVERIFY(DataFileFixture::writeQsi(dataFile, header, MarkCommandsTestAccess::kRowCount,
                                      MarkCommandsTestAccess::kEncoderStep));
    QVERIFY(MarkCommandsTestAccess::openFixture(w, m_dir.filePath(databaseName), dataFile, header));
    MarkCommandsTestAccess::record(w).headerExt.blFixedHole = 0;
    QSqlQuery update(*MarkCommandsTestAccess::database(w)->getSqlDataBase());
    QVERIFY(
        update.exec(QStringLiteral("UPDATE table_K12_pixel SET angle_p = %1, angle_h = -1350").arg(inclinationTenths)));
}

void TestRockAngleRepairDlg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
    SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
}

void TestRockAngleRepairDlg::init()
{
    m_dlg = new RockAngleRepairDlg;
    m_dlg->setImageWidth(64);
    m_dlg->setHoleDiameter(0.110);
}

void TestRockAngleRepairDlg::cleanup()
{
    delete m_dlg;
    m_dlg = nullptr;
}

void TestRockAngleRepairDlg::layout()
{
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("岩性倾角检查"));
    QCOMPARE(m_dlg->objectName(), QStringLiteral("RockAngleRepairDlg"));
    QCOMPARE(m_dlg->size(), QSize(900, 600));
    QVERIFY(!(m_dlg->windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(m_dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    const char *names[] = {"btnSelectAll", "btnCancelAll", "btnCancel", "btnConfirm"};
    const QStringList texts{QStringLiteral("全选"), QStringLiteral("取消全部选择"), QStringLiteral("取消所有修改"),
                            QStringLiteral("提交所有修改")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(child<QPushButton>(names[i])->text(), texts.at(i));
        QCOMPARE(child<QPushButton>(names[i])->minimumWidth(), 120);
    }
    QCOMPARE(m_dlg->getAngleDecimal(), 2);
    QVERIFY(m_dlg->getAngleList().isEmpty());
    QVERIFY(m_dlg->getCheckedRows().isEmpty());
}

void TestRockAngleRepairDlg::rowsRedAndTickedByTheRise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ticked");
    // 10.000 m to 10.110 m across a 0.110 m hole: the corrected dip is 45°.
    QTest::newRow("30 written") << QStringLiteral("NE135° ∠30°") << true;
    QTest::newRow("44.5 written") << QStringLiteral("NE135° ∠44.5°") << false;
    QTest::newRow("44 written: exactly one degree") << QStringLiteral("NE135° ∠44°") << true;
    QTest::newRow("60 written: above is picked too") << QStringLiteral("NE135° ∠60°") << true;
    QTest::newRow("45.5 written") << QStringLiteral("NE135° ∠45.5°") << false;
    QTest::newRow("45 written: equal") << QStringLiteral("NE135° ∠45°") << false;
}

void TestRockAngleRepairDlg::rowsRedAndTickedByTheRise()
{
    QFETCH(QString, text);
    QFETCH(bool, ticked);
    m_dlg->setRockDescList({mark(2, text, 10.0, 10.110)});
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(table()->verticalHeaderItem(0)->text(), QStringLiteral("0"));
    QCOMPARE(table()->item(0, 0)->text(), text);
    QVERIFY(std::fabs(m_dlg->getAngleList().at(0).y() - 45.0f) < 1e-4f);
    QVERIFY(box(0));
    QVERIFY(box(0)->text().isEmpty());
    QCOMPARE(box(0)->isChecked(), ticked);
    const QBrush background = table()->item(0, 3)->background();
    if (ticked) {
        QCOMPARE(background.color(), QColor(Qt::red));
        QCOMPARE(background.style(), Qt::SolidPattern);
        QCOMPARE(m_dlg->getCheckedRows(), QVector<int>{0});
    } else {
        QCOMPARE(background.style(), Qt::NoBrush);
        QVERIFY(m_dlg->getCheckedRows().isEmpty());
    }
    // Only the corrected dip's cell is red.
    QCOMPARE(table()->item(0, 2)->background().style(), Qt::NoBrush);
}

void TestRockAngleRepairDlg::decimalsOfTheLastAttitudeMarkForDepthsAndDips()
{
    m_dlg->setRockDescList({mark(2, QStringLiteral("NE135.5° ∠30.25°"), 10.0, 10.110),
                            mark(1, QStringLiteral("缝宽 3mm"), 11.0, 11.1),
                            mark(2, QStringLiteral("∠ no dip"), 12.5, 12.75, 50.0)});
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(m_dlg->getAngleDecimal(), 2); // the last attitude mark has none written: p_angle with 2
    QCOMPARE(table()->item(0, 1)->text(), QStringLiteral("10.00 ~ 10.11"));
    QCOMPARE(table()->item(0, 2)->text(), QStringLiteral("30.25"));
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("45.00"));
    QCOMPARE(table()->item(1, 2)->text(), QStringLiteral("50.00"));
    QCOMPARE(table()->item(1, 3)->text(), QString::asprintf("%.2f", dipAcross(0.25, 0.110)));
    QCOMPARE(m_dlg->getAngleList().at(0).x(), 30.25f);
    QCOMPARE(m_dlg->getAngleList().at(1).x(), 50.0f);
    // The depth column takes the dips' decimals, not the depth setting.
    SystemConfig::setRockDepthDecimalLen(3);
    m_dlg->setRockDescList({mark(2, QStringLiteral("NE135.5° ∠30.5°"), 10.0, 10.110)});
    QCOMPARE(m_dlg->getAngleDecimal(), 1);
    QCOMPARE(table()->item(0, 1)->text(), QStringLiteral("10.0 ~ 10.1"));
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("45.0"));
    m_dlg->setRockDescList({mark(2, QStringLiteral("NE135° ∠30°"), 10.0, 10.110)});
    QCOMPARE(m_dlg->getAngleDecimal(), 0);
    QCOMPARE(table()->item(0, 1)->text(), QStringLiteral("10 ~ 10"));
    QCOMPARE(table()->item(0, 2)->text(), QStringLiteral("30"));
}

void TestRockAngleRepairDlg::selectAllAndNone()
{
    m_dlg->setRockDescList({mark(2, QStringLiteral("A° ∠30°"), 10.0, 10.110),
                            mark(2, QStringLiteral("B° ∠45.5°"), 11.0, 11.110),
                            mark(2, QStringLiteral("C° ∠10°"), 12.0, 12.110)});
    QCOMPARE(m_dlg->getCheckedRows(), (QVector<int>{0, 2}));
    child<QPushButton>("btnSelectAll")->click();
    QCOMPARE(m_dlg->getCheckedRows(), (QVector<int>{0, 1, 2}));
    child<QPushButton>("btnCancelAll")->click();
    QVERIFY(m_dlg->getCheckedRows().isEmpty());
    // Single boxes by hand; the rows come back in ascending order.
    box(2)->click();
    box(1)->click();
    QCOMPARE(m_dlg->getCheckedRows(), (QVector<int>{1, 2}));
}

void TestRockAngleRepairDlg::listWithoutAttitudeMarks()
{
    m_dlg->setRockDescList({mark(2, QStringLiteral("A° ∠30.5°"), 10.0, 10.110)});
    QCOMPARE(m_dlg->getAngleDecimal(), 1);
    m_dlg->setRockDescList({mark(1, QStringLiteral("缝宽"), 10.0, 10.1), mark(3, QStringLiteral("矩形"), 11, 12)});
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(m_dlg->getAngleList().isEmpty());
    QCOMPARE(m_dlg->getAngleDecimal(), 0);
    QVERIFY(m_dlg->getCheckedRows().isEmpty());
}

void TestRockAngleRepairDlg::emptyListKeepsTheTable()
{
    m_dlg->setRockDescList({mark(2, QStringLiteral("A° ∠30.5°"), 10.0, 10.110)});
    m_dlg->clearRockDescList();
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(m_dlg->getAngleList().size(), 1);
    QCOMPARE(m_dlg->getAngleDecimal(), 1);
    m_dlg->setRockDescList({});
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(m_dlg->getAngleList().size(), 1);
    QCOMPARE(m_dlg->getAngleDecimal(), 1);
    QCOMPARE(m_dlg->getCheckedRows(), QVector<int>{0}); // 30.5° written, 45° from the extent
}

void TestRockAngleRepairDlg::diameterZeroTicksNothing()
{
    // A header whose hole diameter was never set: no dip follows, no row is picked, nothing would be rewritten.
    m_dlg->setHoleDiameter(0.0);
    m_dlg->setRockDescList({mark(2, QStringLiteral("A° ∠3°"), 10.0, 10.5), mark(2, QStringLiteral("B° ∠0°"), 11, 12)});
    QVERIFY(m_dlg->getCheckedRows().isEmpty());
    QCOMPARE(m_dlg->getAngleList().at(0).y(), 0.0f);
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("0"));
    QCOMPARE(table()->item(0, 3)->background().style(), Qt::NoBrush);
}

void TestRockAngleRepairDlg::buttonsCloseTheDialog()
{
    m_dlg->setRockDescList({mark(2, QStringLiteral("A° ∠30°"), 10.0, 10.110)});
    {
        ModalHelper modal;
        modal.expect(QStringLiteral("岩性倾角检查"), QStringLiteral("取消所有修改"),
                     [](QWidget *dialog) { ModalHelper::pressButton(dialog, QStringLiteral("全选")); });
        QCOMPARE(m_dlg->exec(), int(QDialog::Rejected));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }
    ModalHelper modal; // one helper answers one dialog object once
    modal.expect(QStringLiteral("岩性倾角检查"), QStringLiteral("提交所有修改"));
    QCOMPARE(m_dlg->exec(), int(QDialog::Accepted));
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
}

void TestRockAngleRepairDlg::inclinedHoleTicksOnlyWrongDips_data()
{
    QTest::addColumn<double>("written");
    QTest::addColumn<bool>("ticked");
    // A 120/50 plane in a hole of 60° inclination and 45° azimuth: the true dip is 50.
    QTest::newRow("the true dip written") << 50.01 << false;
    QTest::newRow("within a degree below") << 49.2 << false;
    QTest::newRow("far below") << 30.0 << true;
    QTest::newRow("within a degree above") << 50.8 << false;
    // What the check wrote before: the dip against the hole's axis, from the depth extent alone, too high.
    QTest::newRow("the dip against the axis") << 62.92 << true;
}

void TestRockAngleRepairDlg::inclinedHoleTicksOnlyWrongDips()
{
    QFETCH(double, written);
    QFETCH(bool, ticked);
    const int width = 1280;
    const InclinedHole hole(45.0, 60.0, 91.0);
    const InclinedHole::Trace trace = hole.traceOf(120.0, 50.0, 11.09);
    auto column = [](double angle) { return qRound(angle / 360.0 * (width - 1)); };
    QSharedPointer<RockDescInfo> m =
        mark(2, QStringLiteral("NE119.67° ∠%1°").arg(written, 0, 'f', 2), trace.topDepth, trace.bottomDepth, written);
    m->coord_pos =
        QStringLiteral("(%1, 1100); (%2, 1160); ").arg(column(trace.topAngle)).arg(column(trace.bottomAngle));
    m_dlg->setImageWidth(width);
    m_dlg->setHoleDiameter(0.091);
    m_dlg->setHoleAttitude(HoleDirection::of(FileHeaderExt{}), {{1160, QVector2D(45.0f, -60.0f)}});
    m_dlg->setRockDescList({m});
    QVERIFY2(std::fabs(m_dlg->getAngleList().at(0).y() - 50.0f) < 0.3f,
             qPrintable(QString::number(m_dlg->getAngleList().at(0).y())));
    QCOMPARE(box(0)->isChecked(), ticked);
    QCOMPARE(table()->item(0, 3)->background().style(), ticked ? Qt::SolidPattern : Qt::NoBrush);
    if (QTest::currentDataTag() == QByteArray("far below")) {
        m_dlg->resize(900, 300);
        m_dlg->grab().save(m_dir.filePath(QStringLiteral("dipcheck.png")));
        if (qEnvironmentVariableIsSet("ORBIS_KEEP_PNG"))
            m_dlg->grab().save(QString::fromLocal8Bit(qgetenv("ORBIS_KEEP_PNG")));
    }
}

void TestRockAngleRepairDlg::throughTheMainWindow()
{
    const LYNXheader header = DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm);
    const QString dataFile = m_dir.filePath(QStringLiteral("K12.qsi"));
    QVERIFY(DataFileFixture::writeQsi(dataFile, header, MarkCommandsTestAccess::kRowCount,
                                      MarkCommandsTestAccess::kEncoderStep));
    MainWindow w;
    const QString database = m_dir.filePath(QStringLiteral("survey.db"));
    QVERIFY(MarkCommandsTestAccess::openFixture(w, database, dataFile, header));
    QCOMPARE(int(header.bore_diameter), 96);
    // The fixture's rows carry an inclination of a few tenths of a degree, a nearly horizontal hole: the check
    // corrects as the attitude tool does, so the file fixes a vertical hole for the dips of this test.
    MarkCommandsTestAccess::record(w).headerExt.blFixedHole = 1;
    MarkCommandsTestAccess::record(w).headerExt.dHoleInclination = 90.0;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    // 12.0 m to 12.2 m across the 96 mm hole is far steeper than 3°; 13.0 m to 13.1 m is far less steep than 70°.
    emit view->addRockDescToDatabase(*mark(1, QStringLiteral("裂隙 3mm"), 11.0, 11.1, -100.0));
    emit view->addRockDescToDatabase(*mark(2, QStringLiteral("NE135° ∠3°"), 12.0, 12.2, 3.0));
    emit view->addRockDescToDatabase(*mark(2, QStringLiteral("SW200° ∠70°"), 13.0, 13.1, 70.0));
    auto stored = [&w] {
        QList<QSharedPointer<RockDescInfo>> list;
        MarkCommandsTestAccess::database(w)->getRockDescInfoList(list);
        return list;
    };
    const QString backup = m_dir.filePath(QStringLiteral("survey-K12.db"));
    QAction *repair = MarkCommandsTestAccess::action(w, "activeToolAngleRepair");

    // Everything ticked, then "取消所有修改": nothing changes, no backup is made.
    {
        ModalHelper cancel;
        cancel.expect(QStringLiteral("岩性倾角检查"), QStringLiteral("取消所有修改"),
                      [](QWidget *dialog) { ModalHelper::pressButton(dialog, QStringLiteral("全选")); });
        repair->trigger();
        QVERIFY2(cancel.isDone(), qPrintable(cancel.report()));
    }
    QCOMPARE(stored().at(1)->rock_desc, QStringLiteral("NE135° ∠3°"));
    QCOMPARE(stored().at(1)->p_angle, 3.0);
    QVERIFY(!QFileInfo::exists(backup));

    // Accepted as offered: both attitude marks are ticked, the dip written too low and the one written too high;
    // their dips are rewritten in the text and in p_angle.
    ModalHelper commit;
    commit.expect(QStringLiteral("岩性倾角检查"), QStringLiteral("提交所有修改"), [](QWidget *dialog) {
        auto *table = dialog->findChild<RockAngleRepairTableHelper *>(QStringLiteral("tableWidget"));
        QCOMPARE(table->checkedRows(), (QVector<int>{0, 1}));
    });
    repair->trigger();
    QVERIFY2(commit.isDone(), qPrintable(commit.report()));
    const double expected = dipAcross(0.2, 0.096);
    const auto after = stored();
    QCOMPARE(after.at(1)->rock_desc, QStringLiteral("NE135° ∠%1°").arg(std::lround(expected)));
    QVERIFY2(std::fabs(after.at(1)->p_angle - expected) < 1e-3, qPrintable(QString::number(after.at(1)->p_angle)));
    const double lower = dipAcross(0.1, 0.096);
    QCOMPARE(after.at(2)->rock_desc, QStringLiteral("SW200° ∠%1°").arg(std::lround(lower)));
    QVERIFY2(std::fabs(after.at(2)->p_angle - lower) < 1e-3, qPrintable(QString::number(after.at(2)->p_angle)));
    QCOMPARE(after.at(0)->rock_desc, QStringLiteral("裂隙 3mm"));
    QVERIFY(QFileInfo::exists(backup));
    QCOMPARE(MarkCommandsTestAccess::marks(w).at(1)->rock_desc, after.at(1)->rock_desc);
}

// An inclined hole whose attitude only its image rows carry (the file fixes none): the main window hands the rows'
// attitude to the check, which then finds the true dip of a plane drawn where the plane cuts the wall.
void TestRockAngleRepairDlg::holeAttitudeFromItsRowsThroughTheMainWindow()
{
    const LYNXheader header = DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm);
    MainWindow w;
    // Every row: azimuth 45°, inclination 60°.
    openWithRowAttitude(w, header, QStringLiteral("inclined.db"), 600);
    if (QTest::currentTestFailed())
        return;
    const double diameterMm = header.bore_diameter;
    const int imageWidth = header.width - 6;
    const InclinedHole hole(45.0, 60.0, diameterMm);
    const InclinedHole::Trace trace = hole.traceOf(120.0, 50.0, 15.0);
    // The dip written is the one a vertical-hole reading gives, so only the hole's attitude tells it is wrong.
    QSharedPointer<RockDescInfo> m = mark(2, QStringLiteral("SE120° ∠30°"), trace.topDepth, trace.bottomDepth, 30.0);
    m->coord_pos = fixturePoints(trace, imageWidth);
    emit MarkCommandsTestAccess::container(w)->addRockDescToDatabase(*m);

    QVector<QVector2D> angles;
    ModalHelper modal;
    modal.expect(QStringLiteral("岩性倾角检查"), QStringLiteral("取消所有修改"),
                 [&angles](QWidget *dialog) { angles = qobject_cast<RockAngleRepairDlg *>(dialog)->getAngleList(); });
    MarkCommandsTestAccess::action(w, "activeToolAngleRepair")->trigger();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(angles.size(), 1);
    // Columns of a 64-pixel image place the trace to a few degrees of position angle.
    QVERIFY2(std::fabs(angles.at(0).y() - 50.0f) < 3.0f, qPrintable(QString::number(angles.at(0).y())));
}

// A hole drilled 45° upward whose rows record the climb: one mark as stored before such holes were taken the way
// they run (030/80 stored as its old computation gave it), one whose text no longer holds its stored attitude. The
// user ticks all and commits by the window system's input: only the first is ticked, its row showing the whole
// attitude as it stands and as it will be written; the second has no box to tick and says why.
void TestRockAngleRepairDlg::climbingHoleByKeys()
{
    const int width = 1280;
    const double diameterMm = 91.0;
    const InclinedHole hole(200.0, -45.0, diameterMm);
    const InclinedHole::Trace trace = hole.traceOf(30.0, 80.0, 11.0);
    auto column = [](double angle) { return qRound(angle / 360.0 * (width - 1)); };
    const int bottomRow = 500 + qRound((trace.bottomDepth - trace.topDepth) / 0.001);
    double oldDip = 0.0, oldDirection = 0.0;
    MiscUtils::calTrueAngleByPoints(200.0, 45.0, trace.topDepth, trace.bottomDepth, trace.topAngle, trace.bottomAngle,
                                    diameterMm, oldDip, oldDirection);
    QSharedPointer<RockDescInfo> old = mark(2, AttitudeNotation::attitudeText(oldDirection, oldDip, 0, 0, 2),
                                            trace.topDepth, trace.bottomDepth, oldDip);
    old->h_angle = oldDirection;
    old->coord_pos = QStringLiteral("(%1, 500); (%2, %3); ")
                         .arg(column(trace.topAngle))
                         .arg(column(trace.bottomAngle))
                         .arg(bottomRow);
    QSharedPointer<RockDescInfo> edited(new RockDescInfo(*old));
    edited->rock_desc = QStringLiteral("节理 ∠%1°").arg(oldDip, 0, 'f', 2);
    m_dlg->setImageWidth(width);
    m_dlg->setHoleDiameter(diameterMm / 1000.0);
    FileHeaderExt ext = {};
    m_dlg->setHoleAttitude(HoleDirection::of(ext, HoleDirection::RecordedUp), {{bottomRow, QVector2D(200.0f, 45.0f)}});
    m_dlg->setRockDescList({old, edited});
    QCOMPARE(table()->columnCount(), 6);
    QCOMPARE(table()->horizontalHeaderItem(5)->text(), QStringLiteral("说明"));
    const QVector2D dips = m_dlg->getAngleList().at(0);
    const QVector2D directions = m_dlg->getDirectionList().at(0);
    QVERIFY2(std::fabs(dips.y() - 80.0f) < 1.0f && std::fabs(directions.y() - 30.0f) < 1.0f,
             qPrintable(QStringLiteral("%1/%2").arg(directions.y()).arg(dips.y())));
    QCOMPARE(table()->item(0, 2)->text(),
             QStringLiteral("%1°, ∠%2°")
                 .arg(RecordTableHelper::numberText(oldDirection, 2), RecordTableHelper::numberText(dips.x(), 2)));
    QCOMPARE(table()->item(0, 3)->text(),
             QStringLiteral("%1°, ∠%2°")
                 .arg(RecordTableHelper::numberText(directions.y(), 2), RecordTableHelper::numberText(dips.y(), 2)));
    QCOMPARE(table()->item(0, 5)->text(), QStringLiteral("向上钻进的孔，倾向与倾角一并修正"));
    QVERIFY(box(0)->isEnabled() && box(0)->isChecked());
    QVERIFY(!box(1)->isEnabled() && !box(1)->isChecked());
    QVERIFY(table()->item(1, 5)->text().contains(QStringLiteral("不提供修正")));
    const QString render = QString::fromUtf8(qgetenv("ORBIS_RENDER_DIR"));
    if (!render.isEmpty())
        m_dlg->grab().save(render + "/rockanglerepairdlg_climbing.png");
    m_dlg->resize(1300, 300);

    // Untick all, then tick all: the row not offered stays unticked.
    const DialogKeyRun run(m_dlg, {QStringLiteral("click:取消全部选择"), QStringLiteral("click:全选"),
                                   QStringLiteral("click:提交所有修改")});
    QCOMPARE(DialogKeyRun::endingName(run.ending()), DialogKeyRun::endingName(DialogKeyRun::Accepted));
    QVERIFY2(run.others().isEmpty(), qPrintable(run.others().join(QLatin1Char('\n'))));
    QCOMPARE(m_dlg->getCheckedRows(), QVector<int>{0});
    QCOMPARE(m_dlg->getRewriteList(),
             (QVector<DipRepairRules::Rewrite>{DipRepairRules::RewriteAttitude, DipRepairRules::RewriteNothing}));
    // Esc leaves it as it was.
    const DialogKeyRun esc(m_dlg, {QStringLiteral("Esc")});
    QCOMPARE(DialogKeyRun::endingName(esc.ending()), DialogKeyRun::endingName(DialogKeyRun::Rejected));
}

// The same through the main window on an open file whose rows record a climb of 45°: the old mark is rewritten
// whole (dip direction and dip of the plane drawn, in the notation it was written in), the other stays as it was.
void TestRockAngleRepairDlg::climbingHoleThroughTheMainWindow()
{
    const LYNXheader header = DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm);
    MainWindow w;
    // Every row: azimuth 45°, 45° above the horizontal.
    openWithRowAttitude(w, header, QStringLiteral("climbing.db"), -450);
    if (QTest::currentTestFailed())
        return;
    // As the reader records a survey whose stations rise.
    MarkCommandsTestAccess::record(w).nRowsDirection = HoleDirection::RecordedUp;
    const double diameterMm = header.bore_diameter;
    const int imageWidth = header.width - 6;
    const InclinedHole hole(45.0, -45.0, diameterMm);
    const InclinedHole::Trace trace = hole.traceOf(120.0, 65.0, 15.0);
    auto column = [imageWidth](double angle) { return qRound(angle / 360.0 * (imageWidth - 1)); };
    auto angleOf = [imageWidth](int c) { return double(c) * 360.0 / double(imageWidth - 1); };
    double oldDip = 0.0, oldDirection = 0.0;
    MiscUtils::calTrueAngleByPoints(45.0, 45.0, trace.topDepth, trace.bottomDepth, angleOf(column(trace.topAngle)),
                                    angleOf(column(trace.bottomAngle)), diameterMm, oldDip, oldDirection);
    const QString oldText = QStringLiteral("DR: 15.00 -- 15.10 m, H: 10.0 cm, ") +
                            AttitudeNotation::attitudeText(oldDirection, oldDip, 1, 1, 2) + QStringLiteral("; ");
    QSharedPointer<RockDescInfo> m = mark(2, oldText, trace.topDepth, trace.bottomDepth, oldDip);
    m->h_angle = oldDirection;
    m->coord_pos = fixturePoints(trace, imageWidth);
    emit MarkCommandsTestAccess::container(w)->addRockDescToDatabase(*m);
    // A mark whose points were lost: nothing to recompute its attitude from.
    QSharedPointer<RockDescInfo> pointless(new RockDescInfo(*m));
    pointless->coord_pos = QStringLiteral("(3, 4)");
    pointless->start_depth += 1.0;
    pointless->stop_depth += 1.0;
    emit MarkCommandsTestAccess::container(w)->addRockDescToDatabase(*pointless);

    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("岩性倾角检查"), QStringLiteral("提交所有修改"), [](QWidget *dialog) {
        auto *table = dialog->findChild<RockAngleRepairTableHelper *>(QStringLiteral("tableWidget"));
        QCOMPARE(table->checkedRows(), QVector<int>{0});
        QVERIFY(table->item(1, 5)->text().contains(QStringLiteral("不提供修正")));
    });
    MarkCommandsTestAccess::action(w, "activeToolAngleRepair")->trigger();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QList<QSharedPointer<RockDescInfo>> stored;
    MarkCommandsTestAccess::database(w)->getRockDescInfoList(stored);
    QCOMPARE(stored.size(), 2);
    // Columns of a 64-pixel image place the trace to a few degrees of position angle.
    QVERIFY2(std::fabs(stored.at(0)->p_angle - 65.0) < 3.0 && std::fabs(stored.at(0)->h_angle - 120.0) < 3.0,
             qPrintable(QStringLiteral("%1/%2").arg(stored.at(0)->h_angle).arg(stored.at(0)->p_angle)));
    QCOMPARE(stored.at(0)->rock_desc,
             QStringLiteral("DR: 15.00 -- 15.10 m, H: 10.0 cm, ") +
                 AttitudeNotation::attitudeText(stored.at(0)->h_angle, stored.at(0)->p_angle, 1, 1, 2) +
                 QStringLiteral("; "));
    QCOMPARE(stored.at(1)->rock_desc, oldText);
    QCOMPARE(stored.at(1)->h_angle, oldDirection);
}

QTEST_MAIN(TestRockAngleRepairDlg)
#include "tst_rockanglerepairdlg.moc"
