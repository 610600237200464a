// The rock-description panel: summary, width re-read, storing, deletion questions, the record table and the
// selection loop; offscreen, with the message boxes answered by ModalHelper.
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "rockdesc/rockczinfowidget.h"
#include "support/modalhelper.h"

namespace
{

// Works a rock-description panel from outside: it finds the child widgets by object name, feeds in
// lists and measurements, and watches the signals with spies. A measurement enters through
// setMapPolygonInfo and waits in the panel until a store sends it with addRockDescToDatabase, the
// user gives it up, or another replaces it. A new panel is made for each run of a test, while the
// SystemConfig settings are shared by the whole process and the decimals are therefore reset each
// time. Message boxes hold up the click that opens them, so ModalHelper must be told the answer
// beforehand.
QSharedPointer<RockDescInfo> record(double start, double stop, const QString &desc)
{
    QSharedPointer<RockDescInfo> r(new RockDescInfo);
    r->start_depth = start;
    r->stop_depth = stop;
    r->rock_desc = desc;
    return r;
}

// The type is the number of the tool the template belongs to: setToolType(2) offers the templates
// made with type 2.
QSharedPointer<RockDescTempInfo> templ(int type, const QString &text)
{
    QSharedPointer<RockDescTempInfo> t(new RockDescTempInfo);
    t->desc_type = type;
    t->desc_info = text;
    return t;
}

// A finished pick whose values show rounding: 12.34567 must print as 12.346 and 0.55433 as 0.554.
// Its depths lie inside the 10 to 22 m range that the tests set, so it can be stored unless a test
// moves it.
RockDescInfo measurement()
{
    RockDescInfo info;
    info.id = 0;
    info.desc_type = 2;
    info.start_pixel = 120;
    info.stop_pixel = 180;
    info.start_depth = 12.34567;
    info.stop_depth = 12.9;
    info.rock_len = 0.55433;
    info.abs_height = -3.2;
    // Expected back unchanged wherever the description gives no new width, so no width read from a
    // text in these tests should be 0.5.
    info.rock_width = 0.5;
    info.h_angle = 135.0;
    info.p_angle = 42.0;
    // The measurement's own summary. The add button copies it into the description box and also
    // looks for it there to avoid adding it twice.
    info.rock_desc = QString::fromUtf8("NE135°∠42°");
    info.coord_pos = QStringLiteral("(1, 2); (3, 4); ");
    return info;
}

} // namespace

// QtTest calls initTestCase once, but init and cleanup around every data row, so no row sees a
// measurement, list or typed text left by the row before.
class TestRockCZInfoWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void widthReread_data();
    void widthReread();
    void summaryKeepsThreeDecimals_data();
    void summaryKeepsThreeDecimals();
    void depthColumnFollowsTheSetting_data();
    void depthColumnFollowsTheSetting();
    void descriptionsFollowTheCollar();
    void storingUsesUpTheMeasurement();
    void unstorableRecordsAreRefused_data();
    void unstorableRecordsAreRefused();
    void storingEmptyBoxWarnsAndSendsNothing();
    void deletionQuestions_data();
    void deletionQuestions();
    void addButtonCopiesTheSummaryOrSaysItIsEmpty();
    void clickSelectsOnceAndTheCallBackIsQuiet();
    void doubleClickJumps();
    void templateComboFollowsTheTool();
    void prependAndAppendPlaceTheCursor();
    void clearDataKeepsTheRecordAndTemplates();
    void measurementIsAddedOnce();
    void newPickAsksBeforeReplacingAnUnstoredMeasurement_data();
    void newPickAsksBeforeReplacingAnUnstoredMeasurement();
    void cancelledPickKeepsTheWaitingMeasurement_data();
    void cancelledPickKeepsTheWaitingMeasurement();
    void leavingOffersToStoreAnUnstoredMeasurement_data();
    void leavingOffersToStoreAnUnstoredMeasurement();
    void escapeAsksBeforeDroppingTheWaitingMeasurement_data();
    void escapeAsksBeforeDroppingTheWaitingMeasurement();
    void refusedStoreKeepsTheMeasurement_data();
    void refusedStoreKeepsTheMeasurement();

private:
    // Holds the run's configuration file and data root. The directory is removed together with the
    // test object.
    QTemporaryDir m_dir;
    // Owned by the test: created in init, deleted in cleanup and null between the two.
    RockCZInfoWidget *m_panel = nullptr;
    // Gives null when no child has both this name and this type. The helpers below use the result
    // unchecked, so the object names in the panel's form cannot change without changing them here.
    template <typename T> T *child(const char *name) { return m_panel->findChild<T *>(QLatin1String(name)); }
    QPlainTextEdit *descBox() { return child<QPlainTextEdit>("pTextEditRockCoreDesc"); }
    QTableWidget *table() { return child<QTableWidget>("tableWidgetRockCore"); }
    // Sends real mouse events, to which a disabled button does not react, unlike a direct call of
    // click().
    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
};

void TestRockCZInfoWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before SystemConfig::init, so that whatever reads the variable from then on finds the
    // temporary directory.
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
    SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
    // The spies keep signal arguments as QVariant, which needs the type to be known to the
    // meta-object system; without it value<RockDescInfo>() would have nothing to return.
    qRegisterMetaType<RockDescInfo>("RockDescInfo");
}

void TestRockCZInfoWidget::init()
{
    // Several tests change this setting, and it outlives the panel. Without the reset the result
    // of a test would depend on the ones run before it.
    SystemConfig::setRockDepthDecimalLen(2);
    m_panel = new RockCZInfoWidget;
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
}

void TestRockCZInfoWidget::cleanup()
{
    // Runs after a failed test too, so a check that leaves its test early does not leak the panel.
    delete m_panel;
    m_panel = nullptr;
}

// The rows fix how a width is read from the text: after "DR:" comes a label "L =" or "L=", then a
// number and the unit mm or cm, and the result is in metres, so 3mm gives 0.003. When one of these
// parts is missing, the record keeps its 0.5.
void TestRockCZInfoWidget::widthReread_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width"); // the record's width before is 0.5
    QTest::newRow("L = mm") << QString::fromUtf8("NE135°∠42° DR: 25 L = 3mm") << 0.003;
    QTest::newRow("L= cm") << QStringLiteral("DR: 25 L=3cm") << 0.03;
    QTest::newRow("no unit") << QStringLiteral("DR: 25 L = 3") << 0.5;
    QTest::newRow("no DR") << QStringLiteral("dip 25 L = 3mm") << 0.5;
    QTest::newRow("lower-case dr") << QStringLiteral("dr: 25 L = 3mm") << 0.5;
    QTest::newRow("no label") << QStringLiteral("DR: 25, 3mm") << 0.5;
    // The label with the blank is preferred even when the other form stands earlier in the text,
    // so 2mm is taken and not 1mm.
    QTest::newRow("L = wins over earlier L=") << QStringLiteral("DR: L=1mm, L = 2mm") << 0.002;
    QTest::newRow("2.5 mm after L =") << QStringLiteral("DR: L = 2.5mm") << 0.0025;
    QTest::newRow("2.5 mm after L=") << QStringLiteral("DR: L=2.5mm") << 0.0025;
    QTest::newRow("blanks around the number") << QStringLiteral("DR: L =   7.5  cm") << 0.075;
    // The first unit after the label decides, whichever of the two it is. Looking for mm before cm
    // throughout would take in the text up to "3mm" here.
    QTest::newRow("cm before a later mm") << QString::fromUtf8("DR: 30 L = 4cm, 另见3mm") << 0.04;
    QTest::newRow("mm before a later cm") << QString::fromUtf8("DR: 30 L = 4mm, 另见3cm") << 0.004;
    // Text between label and unit that is no number gives 0, while nothing at all between them, as
    // in the last row, leaves the old width.
    QTest::newRow("no number") << QStringLiteral("DR: L = abcmm") << 0.0;
    QTest::newRow("nan is no number") << QStringLiteral("DR: L = nanmm") << 0.0;
    QTest::newRow("unit right after the label") << QStringLiteral("DR: L =mm") << 0.5;
}

void TestRockCZInfoWidget::widthReread()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QSignalSpy spy(m_panel, SIGNAL(addRockDescToDatabase(RockDescInfo)));
    // The file's depth range is not set in this test, and the measurement is still storable: an
    // unknown range does not block ordinary depths.
    m_panel->setMapPolygonInfo(QStringLiteral("(12.3m, 40°); "), measurement());
    descBox()->setPlainText(text);
    click("btnRefreshDatabase");
    QCOMPARE(spy.count(), 1);
    const RockDescInfo sent = spy.at(0).at(0).value<RockDescInfo>();
    QCOMPARE(sent.rock_desc, text);
    // The conversion from mm or cm may differ from the literal in the last bits, hence a tolerance
    // instead of an exact comparison.
    QVERIFY2(qAbs(sent.rock_width - width) < 1e-12, qPrintable(QString::number(sent.rock_width, 'g', 12)));
}

void TestRockCZInfoWidget::summaryKeepsThreeDecimals_data()
{
    QTest::addColumn<int>("decimals");
    // Neither 0 nor 5 may show in the summary: the setting concerns the table's depth column, and
    // the summary stays at three decimals.
    QTest::newRow("0") << 0;
    QTest::newRow("5") << 5;
}

void TestRockCZInfoWidget::summaryKeepsThreeDecimals()
{
    QFETCH(int, decimals);
    SystemConfig::setRockDepthDecimalLen(decimals);
    // A '%' in the point text stays as it is.
    m_panel->setMapPolygonInfo(QStringLiteral("(12.3m, 40°); 50%1"), measurement());
    // The "50%1" would be taken for a placeholder if the point text were inserted first and
    // further arg() calls followed. The depths are 12.34567 and 12.9 rounded to three decimals.
    const QString expected = QString::fromUtf8("(P: 120 ~ 180); (H: 12.346m ~ 12.900m); (L: 0.554m); (▼: -3.200m)\n"
                                               "(12.3m, 40°); 50%1\nNE135°∠42°");
    QCOMPARE(child<QPlainTextEdit>("pTextEditRealInfo")->toPlainText(), expected);
    QCOMPARE(descBox()->toPlainText(), QString()); // the description box is not touched
}

void TestRockCZInfoWidget::depthColumnFollowsTheSetting_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("cell");
    // 12.4 and 12.6 round in opposite directions, to 12 and 13, which tells rounding from cutting
    // off.
    QTest::newRow("0 rounds") << 0 << QStringLiteral("12 ~ 13");
    QTest::newRow("1") << 1 << QStringLiteral("12.4 ~ 12.6");
    QTest::newRow("2") << 2 << QStringLiteral("12.40 ~ 12.60");
    QTest::newRow("3") << 3 << QStringLiteral("12.400 ~ 12.600");
    QTest::newRow("5 falls back to 3") << 5 << QStringLiteral("12.400 ~ 12.600");
    QTest::newRow("-1 falls back to 3") << -1 << QStringLiteral("12.400 ~ 12.600");
}

void TestRockCZInfoWidget::depthColumnFollowsTheSetting()
{
    QFETCH(int, decimals);
    QFETCH(QString, cell);
    SystemConfig::setRockDepthDecimalLen(decimals);
    QSignalSpy selected(m_panel, SIGNAL(rockDescSelectedChanged(int)));
    m_panel->setRockDescList({record(12.4, 12.6, QStringLiteral("裂隙")), record(20, 21, QStringLiteral("b"))});
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(table()->item(0, 0)->text(), cell);
    QCOMPARE(table()->item(0, 1)->text(), QStringLiteral("裂隙"));
    QVERIFY(!(table()->item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(!(table()->item(1, 1)->flags() & Qt::ItemIsEditable));
    // Loading a list makes its first row current. The next check shows that this sends no
    // selection signal, so a reload does not look like a choice by the user.
    QCOMPARE(table()->currentRow(), 0);
    QCOMPARE(selected.count(), 0);
}

// A pick taken with the elevation axis on at a mouth of 100 m: the list shows its text with the elevations of the
// collar and the trajectory in force, as they change; the stored record keeps its own.
void TestRockCZInfoWidget::descriptionsFollowTheCollar()
{
    // The elevations follow from the depths below the 100 m mouth: 100 - 1.183 = 98.817 gives
    // 98.82, and 100 - 1.217 = 98.783 gives 98.78.
    const QString stored = QStringLiteral("微张裂隙, DR: 98.82 -- 98.78m, H: 3.4cm, 倾向2°, 倾角20°;");
    QSharedPointer<RockDescInfo> pick = record(1.183, 1.217, stored);
    // The elevation of the lower end under the old mouth, kept in the record beside the text. It
    // is not adjusted when the collar changes below.
    pick->abs_height = 100.0 - 1.217;
    QSharedPointer<FileHeader> header(new FileHeader());
    header->headerExt.dMouthElevation = 100.0;
    m_panel->setFileHeader(header);
    m_panel->setRockDescList({pick, record(20, 21, QStringLiteral("b"))});
    QCOMPARE(table()->item(0, 1)->text(), stored);
    QCOMPARE(table()->item(1, 1)->text(), QStringLiteral("b"));

    // The panel shares this header, so the new value is already in its reach; the call after it
    // makes the table show it. 102.35 - 1.183 = 101.167 and 102.35 - 1.217 = 101.133 give the
    // expected 101.17 and 101.13.
    header->headerExt.dMouthElevation = 102.35; // the surveyed collar
    m_panel->updateDescriptionTexts();
    QCOMPARE(table()->item(0, 1)->text(),
             QStringLiteral("微张裂隙, DR: 101.17 -- 101.13m, H: 3.4cm, 倾向2°, 倾角20°;"));

    // A trajectory that climbs straight up: the elevations rise with depth.
    QList<QSharedPointer<TrackPointInfo>> stations;
    // Stations at every 0.1 m down to 3.0 m, well past the pick at 1.217 m. A pitch of 90 points
    // straight up, so depth is added to the mouth: 102.35 + 1.183 = 103.533 and 102.35 + 1.217 =
    // 103.567.
    for (int k = 1; k <= 30; ++k) {
        QSharedPointer<TrackPointInfo> station(new TrackPointInfo);
        station->fDepth = float(k * 0.1);
        station->fPitch = 90.0f;
        station->fAzimuth = 0.0f;
        stations << station;
    }
    // No call of updateDescriptionTexts follows: handing over a trajectory must refresh the texts
    // by itself.
    m_panel->setTrackDataList(stations);
    QCOMPARE(table()->item(0, 1)->text(),
             QStringLiteral("微张裂隙, DR: 103.53 -- 103.57m, H: 3.4cm, 倾向2°, 倾角20°;"));
    // The new elevations exist just in the table. Writing them back would lose the text as it was
    // stored and make later conversions start from changed numbers.
    QCOMPARE(pick->rock_desc, stored);
    QCOMPARE(table()->item(1, 1)->text(), QStringLiteral("b"));
}

void TestRockCZInfoWidget::storingUsesUpTheMeasurement()
{
    QSignalSpy spy(m_panel, SIGNAL(addRockDescToDatabase(RockDescInfo)));
    m_panel->setFileDepthRange(10.0, 22.0);
    m_panel->setMapPolygonInfo(QStringLiteral("p"), measurement());
    descBox()->setPlainText(QStringLiteral("   ")); // blanks only are a description
    click("btnRefreshDatabase");
    // A successful store empties the box, so the text cannot slip into the next record.
    QCOMPARE(descBox()->toPlainText(), QString());
    QCOMPARE(spy.count(), 1);
    const RockDescInfo a = spy.at(0).at(0).value<RockDescInfo>();
    // Sent exactly as typed, without trimming. The fields checked below come from the measurement,
    // not from the text.
    QCOMPARE(a.rock_desc, QStringLiteral("   "));
    QCOMPARE(a.start_depth, 12.34567);
    QCOMPARE(a.stop_pixel, 180);
    QCOMPARE(a.h_angle, 135.0);
    QCOMPARE(a.rock_width, 0.5);
    QCOMPARE(a.coord_pos, QStringLiteral("(1, 2); (3, 4); "));
    // The measurement is used up by the store, so pressing the button again cannot write the same
    // record twice.
    QVERIFY(!m_panel->hasStorableMeasurement());
}

// A record with no measurement behind it, or with depths outside the file, is refused with a message; nothing
// is sent and the typed description stays in the box for the next measurement.
void TestRockCZInfoWidget::unstorableRecordsAreRefused_data()
{
    // Selects the case in the test's switch. 0 has no case of its own and falls to the default,
    // which leaves the panel without a measurement.
    QTest::addColumn<int>("situation");
    QTest::addColumn<QString>("message");
    const QString none = QStringLiteral("没有可存储的测量记录：请先在图像上完成一次测量，再更新至数据库！");
    QTest::newRow("before any measurement") << 0 << none;
    QTest::newRow("after a cancelled pick") << 1 << none;
    QTest::newRow("after the measurement was stored") << 2 << none;
    QTest::newRow("depths above the file")
        << 3 << QStringLiteral("测量记录的深度 0.000m ~ 0.000m 不在文件的深度范围 10.000m ~ 22.000m 内，未存储！");
    // The start at 21.9 m is inside the file and the end at 22.1 m is not: one end outside is
    // enough to refuse the whole record.
    QTest::newRow("depths below the file")
        << 4 << QStringLiteral("测量记录的深度 21.900m ~ 22.100m 不在文件的深度范围 10.000m ~ 22.000m 内，未存储！");
    // Without a known file range only a depth that is no number is refused.
    QTest::newRow("depths no number, file range unknown")
        << 5 << QStringLiteral("测量记录的深度 nanm ~ nanm 不在文件的深度范围 nanm ~ nanm 内，未存储！");
}

void TestRockCZInfoWidget::unstorableRecordsAreRefused()
{
    QFETCH(int, situation);
    QFETCH(QString, message);
    m_panel->setFileDepthRange(10.0, 22.0);
    QSignalSpy spy(m_panel, SIGNAL(addRockDescToDatabase(RockDescInfo)));
    RockDescInfo info = measurement();
    switch (situation) {
    case 1: {
        // What the view sends when a right click cancels a pick (the first one: nothing else waits).
        RockDescInfo cancelled;
        cancelled.h_angle = cancelled.p_angle = -100.0;
        m_panel->setMapPolygonInfo(QString(), cancelled);
        break;
    }
    case 2:
        m_panel->setMapPolygonInfo(QStringLiteral("p"), info);
        descBox()->setPlainText(QStringLiteral("first"));
        // Uses up the measurement, so the store under test finds none. The spy is then cleared to
        // count just what comes later.
        click("btnRefreshDatabase");
        QCOMPARE(spy.count(), 1);
        spy.clear();
        break;
    case 3:
        info.start_depth = info.stop_depth = 0.0;
        m_panel->setMapPolygonInfo(QStringLiteral("p"), info);
        break;
    case 4:
        info.start_depth = 21.9;
        info.stop_depth = 22.1;
        m_panel->setMapPolygonInfo(QStringLiteral("p"), info);
        break;
    case 5:
        // NaN limits stand for an unknown file range and undo the 10 to 22 m set above.
        m_panel->setFileDepthRange(qQNaN(), qQNaN());
        info.start_depth = info.stop_depth = qQNaN();
        m_panel->setMapPolygonInfo(QStringLiteral("p"), info);
        break;
    default:
        break;
    }
    // Typed after the switch, because the store in case 2 empties the box.
    descBox()->setPlainText(QStringLiteral("open gap"));
    ModalHelper modal;
    modal.expect(message, QStringLiteral("OK"));
    click("btnRefreshDatabase");
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QStringLiteral("警告"));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("open gap"));

    // The next finished measurement is stored with the kept text.
    m_panel->setMapPolygonInfo(QStringLiteral("p"), measurement());
    click("btnRefreshDatabase");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<RockDescInfo>().rock_desc, QStringLiteral("open gap"));
}

void TestRockCZInfoWidget::storingEmptyBoxWarnsAndSendsNothing()
{
    QSignalSpy spy(m_panel, SIGNAL(addRockDescToDatabase(RockDescInfo)));
    m_panel->setMapPolygonInfo(QStringLiteral("p"), measurement());
    ModalHelper modal;
    // It says what to do rather than blaming.
    modal.expect(QStringLiteral("岩性描述栏为空，未存储：请在岩性描述栏中输入描述，或先点击“添加至岩性描述表”填入测量"
                                "结果，再更新至数据库。"),
                 QStringLiteral("OK"));
    // The measurement is there and storable, so the empty box is the sole reason for the refusal.
    click("btnRefreshDatabase");
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QStringLiteral("警告"));
    QCOMPARE(spy.count(), 0);
    // The kept record still carries the measurement's own summary.
    descBox()->setPlainText(QStringLiteral("x"));
    click("btnRefreshDatabase");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<RockDescInfo>().start_pixel, 120);
}

// For a single record the signal carries its row, and -1 stands for all records. Closing the box
// counts as a no.
void TestRockCZInfoWidget::deletionQuestions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("answer"); // empty: the box is closed
    QTest::addColumn<QString>("question");
    QTest::addColumn<QList<int>>("sent");
    const QString one = QStringLiteral("确定要删除所选岩性描述记录");
    const QString all = QStringLiteral("确定要删除所有的岩性描述记录");
    QTest::newRow("one: yes") << "btnDelRecord" << 3 << 1 << "是" << one << QList<int>{1};
    QTest::newRow("one: no") << "btnDelRecord" << 3 << 2 << "否" << one << QList<int>{};
    QTest::newRow("one: closed") << "btnDelRecord" << 3 << 2 << "" << one << QList<int>{};
    // With no current row there is nothing to confirm: a notice with an OK button takes the place
    // of the question, and nothing is sent.
    QTest::newRow("one: no current row") << "btnDelRecord" << 0 << -1 << "OK" << QStringLiteral("请选择需要删除的项!")
                                         << QList<int>{};
    QTest::newRow("all: yes") << "btnDelAllRecord" << 3 << 0 << "是" << all << QList<int>{-1};
    // Deleting everything does not look at the table first, so it asks and sends -1 even with no
    // rows shown.
    QTest::newRow("all: yes on an empty table") << "btnDelAllRecord" << 0 << -1 << "是" << all << QList<int>{-1};
    QTest::newRow("all: no") << "btnDelAllRecord" << 3 << 0 << "否" << all << QList<int>{};
}

void TestRockCZInfoWidget::deletionQuestions()
{
    QFETCH(QString, button);
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QList<int>, sent);
    QList<QSharedPointer<RockDescInfo>> list;
    for (int i = 0; i < rows; ++i)
        list << record(10 + i, 10.5 + i, QStringLiteral("r%1").arg(i));
    m_panel->setRockDescList(list);
    m_panel->setSelectedRockDesc(current);
    // Confirms the starting point, including -1 for the empty table, so a later failure is not
    // blamed on the deletion itself.
    QCOMPARE(table()->currentRow(), current);
    QSignalSpy spy(m_panel, SIGNAL(delRockDescToDatabase(int)));
    ModalHelper modal;
    modal.expect(question, answer);
    click(button.toLatin1().constData());
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    const QString title = modal.seen().first().title;
    // OK occurs just in the row without a current record, so the answer is enough to tell the
    // notice's title from the question's.
    QCOMPARE(title, answer == QLatin1String("OK") ? QStringLiteral("提示") : QStringLiteral("警告"));
    QList<int> got;
    // Collected into one list, so a single comparison covers both how many signals came and what
    // they carried. qAsConst keeps the loop from detaching the spy's list.
    for (const QList<QVariant> &args : qAsConst(spy))
        got << args.at(0).toInt();
    QCOMPARE(got, sent);
}

void TestRockCZInfoWidget::addButtonCopiesTheSummaryOrSaysItIsEmpty()
{
    // Nothing measured yet: the kept record has no description.
    descBox()->setPlainText(QStringLiteral("own "));
    ModalHelper modal;
    modal.expect(QStringLiteral("检测到岩性描述信息为空，您可能需要手动输入！"), QStringLiteral("OK"));
    click("btnAddRockCoreDesc");
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QStringLiteral("提示"));
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("own "));

    m_panel->setMapPolygonInfo(QStringLiteral("p"), measurement());
    click("btnAddRockCoreDesc");
    QCOMPARE(descBox()->toPlainText(), QString::fromUtf8("own NE135°∠42°"));
    // A note typed without a trailing separator does not run into the measurement.
    descBox()->setPlainText(QStringLiteral("open gap"));
    click("btnAddRockCoreDesc");
    QCOMPARE(descBox()->toPlainText(), QString::fromUtf8("open gap; NE135°∠42°"));
    click("btnClearRockCoreDesc");
    QCOMPARE(descBox()->toPlainText(), QString());
}

void TestRockCZInfoWidget::clickSelectsOnceAndTheCallBackIsQuiet()
{
    m_panel->setRockDescList({record(10, 11, "a"), record(12, 13, "b"), record(14, 15, "c")});
    QSignalSpy spy(m_panel, SIGNAL(rockDescSelectedChanged(int)));
    QTableWidgetItem *item = table()->item(2, 1);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualItemRect(item).center());
    // One click changes the current cell and is also a click on an item, yet the selection may be
    // reported just once.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    // The main window's call back with the same row changes nothing and sends nothing.
    m_panel->setSelectedRockDesc(2);
    QCOMPARE(table()->currentRow(), 2);
    // The column stays where the user clicked. Setting the row again regardless would move it to
    // column 0, as the selection of another row does below.
    QCOMPARE(table()->currentColumn(), 1);
    QCOMPARE(spy.count(), 1);
    // A selection from elsewhere moves the current row quietly.
    m_panel->setSelectedRockDesc(1);
    QCOMPARE(table()->currentRow(), 1);
    QCOMPARE(table()->currentColumn(), 0);
    QCOMPARE(spy.count(), 1);
}

void TestRockCZInfoWidget::doubleClickJumps()
{
    m_panel->setRockDescList({record(10, 11, "a"), record(12, 13, "b")});
    QSignalSpy jump(m_panel, SIGNAL(rockDescJump(int)));
    // The position is worked out once, so the single and the double click hit the same cell, in
    // row 1.
    const QPoint at = table()->visualItemRect(table()->item(1, 0)).center();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, at);
    // The plain click before the double click must not jump; together they give one signal.
    QCOMPARE(jump.count(), 1);
    QCOMPARE(jump.at(0).at(0).toInt(), 1);
    QSignalSpy exported(m_panel, SIGNAL(exportRockDescToExcel()));
    click("btnExport2Excel");
    QCOMPARE(exported.count(), 1);
}

void TestRockCZInfoWidget::templateComboFollowsTheTool()
{
    auto *combo = child<QComboBox>("cBoxRockDescTemp");
    auto *summary = child<QPlainTextEdit>("pTextEditRealInfo");
    // Both pointers are checked here because the lines below use them unguarded; QVERIFY leaves
    // the test if one is null.
    QVERIFY(combo && child<QLineEdit>("lEditRockDescTemp"));
    QVERIFY(combo->isHidden() && child<QPushButton>("btnPrependTempText")->isHidden());
    // The types are mixed on purpose: tool 2 must get its two templates in list order and skip
    // those of types 1 and 3.
    m_panel->setRockDescTempList(
        {templ(2, "Sandstone joint"), templ(1, "gap"), templ(2, "closed fracture"), templ(3, "box")});
    QCOMPARE(combo->count(), 0); // tool 0 has no templates
    m_panel->setToolType(2);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("Sandstone joint"));
    QCOMPARE(combo->itemText(1), QStringLiteral("closed fracture"));
    // QComboBox makes the first item added to an empty box current by itself, so -1 shows that the
    // panel resets it and no template seems chosen.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->lineEdit()->text(), QString());

    QCompleter *completer = combo->completer();
    QVERIFY(completer);
    QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
    // The match is found in the middle of "Sandstone joint" and in another case, so the completer
    // looks for the text anywhere, not just at the start.
    completer->setCompletionPrefix(QStringLiteral("JOINT"));
    QCOMPARE(completer->completionCount(), 1);
    QCOMPARE(completer->currentCompletion(), QStringLiteral("Sandstone joint"));

    // The same tool again: the combo stays as it is, the summary box is still cleared.
    combo->setCurrentIndex(1);
    summary->setPlainText(QStringLiteral("old summary"));
    m_panel->setToolType(2);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(summary->toPlainText(), QString());
    m_panel->setToolType(1);
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("gap"));

    // The hidden row's buttons put the typed text at either end.
    descBox()->setPlainText(QStringLiteral("mid"));
    combo->lineEdit()->setText(QStringLiteral("T"));
    // Called directly instead of through the mouse helper, as the row with these buttons is
    // hidden. The same "T" goes to the front and then to the end of "mid".
    child<QPushButton>("btnPrependTempText")->click();
    child<QPushButton>("btnAppendTempText")->click();
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("TmidT"));
    // An empty template text must leave the description as it is, without adding a separator.
    combo->lineEdit()->clear();
    child<QPushButton>("btnAppendTempText")->click();
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("TmidT"));
}

void TestRockCZInfoWidget::prependAndAppendPlaceTheCursor()
{
    descBox()->setPlainText(QStringLiteral("middle"));
    m_panel->prependRockDescText(QStringLiteral("head, "));
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("head, middle"));
    // The cursor is left right behind the inserted text, whose length is 6, so typing goes on
    // there. After the append it stands at the end: 6 + 6 + 5 = 17.
    QCOMPARE(descBox()->textCursor().position(), 6);
    m_panel->appendRockDescText(QStringLiteral(" tail"));
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("head, middle tail"));
    QCOMPARE(descBox()->textCursor().position(), 17);
    m_panel->clearRockDescText();
    QCOMPARE(descBox()->toPlainText(), QString());
}

void TestRockCZInfoWidget::clearDataKeepsTheRecordAndTemplates()
{
    auto *combo = child<QComboBox>("cBoxRockDescTemp");
    m_panel->setRockDescTempList({templ(2, "t")});
    m_panel->setToolType(2);
    m_panel->setMapPolygonInfo(QStringLiteral("p"), measurement());
    m_panel->setRockDescList({record(10, 11, "a")});
    // Typed after the measurement and the list are in place, so the boxes hold what a user would
    // have in them just before the list is read again.
    descBox()->setPlainText(QStringLiteral("desc"));
    combo->lineEdit()->setText(QStringLiteral("typed"));
    auto *summary = child<QPlainTextEdit>("pTextEditRealInfo");
    const QString shown = summary->toPlainText();
    QVERIFY(!shown.isEmpty());
    // Empties the table and the typed template text. The waiting measurement with its two boxes
    // and the template items must survive, as the checks after it show.
    m_panel->clearData();
    QCOMPARE(table()->rowCount(), 0);
    // The measurement waits to be stored: a list read again (after a store, a delete, an edit) leaves its summary
    // and the description typed for it.
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("desc"));
    QCOMPARE(summary->toPlainText(), shown);
    QCOMPARE(combo->lineEdit()->text(), QString());
    QCOMPARE(combo->count(), 1);

    QSignalSpy spy(m_panel, SIGNAL(addRockDescToDatabase(RockDescInfo)));
    // Sending the record after clearData proves that the measurement itself was kept, not merely
    // its texts on the screen.
    click("btnRefreshDatabase");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<RockDescInfo>().start_pixel, 120);
    QCOMPARE(spy.at(0).at(0).value<RockDescInfo>().rock_desc, QStringLiteral("desc"));

    // Nothing waits now: both boxes are emptied.
    summary->setPlainText(QStringLiteral("old summary"));
    descBox()->setPlainText(QStringLiteral("again"));
    // The store above used up the measurement, so the same call now has nothing to protect.
    m_panel->clearData();
    QCOMPARE(descBox()->toPlainText(), QString());
    QCOMPARE(summary->toPlainText(), QString());
}

// The template dialog puts the measurement into the box; "添加至岩性描述表" then adds nothing more, and a second
// press after its own copy neither.
void TestRockCZInfoWidget::measurementIsAddedOnce()
{
    m_panel->setMapPolygonInfo(QStringLiteral("p"), measurement());
    // The summary now stands inside a longer text. The add button must find it there, not just
    // when the box holds nothing else.
    m_panel->prependRockDescText(QString::fromUtf8("DR: NE135°∠42°; "));
    ModalHelper modal;
    modal.expect(QStringLiteral("已有本次测量结果"), QStringLiteral("OK"));
    click("btnAddRockCoreDesc");
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(descBox()->toPlainText(), QString::fromUtf8("DR: NE135°∠42°; "));

    // Emptying the box makes the summary addable again: what counts is the text present now, not
    // whether it was added once before.
    click("btnClearRockCoreDesc");
    click("btnAddRockCoreDesc");
    QCOMPARE(descBox()->toPlainText(), QString::fromUtf8("NE135°∠42°"));
    modal.expect(QStringLiteral("已有本次测量结果"), QStringLiteral("OK"));
    click("btnAddRockCoreDesc");
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(descBox()->toPlainText(), QString::fromUtf8("NE135°∠42°"));
}

// A second pick while the first measurement was never stored: the user is asked, and the answer decides which
// measurement "更新至数据库" stores. A stored or unstorable measurement is replaced without a question.
void TestRockCZInfoWidget::newPickAsksBeforeReplacingAnUnstoredMeasurement_data()
{
    QTest::addColumn<int>("before"); // 0 unstored, 1 stored, 2 outside the file
    // "-" marks the rows in which no question may appear, while an empty answer closes the box.
    QTest::addColumn<QString>("answer");
    // Tells which measurement is stored in the end: 15.5 is the start of the second pick, 12.34567
    // that of the first.
    QTest::addColumn<double>("storedStart");
    QTest::newRow("unstored, replace") << 0 << QStringLiteral("是") << 15.5;
    QTest::newRow("unstored, keep") << 0 << QStringLiteral("否") << 12.34567;
    QTest::newRow("unstored, Esc keeps") << 0 << QString() << 12.34567;
    QTest::newRow("stored before") << 1 << QString("-") << 15.5;
    QTest::newRow("outside the file") << 2 << QString("-") << 15.5;
}

void TestRockCZInfoWidget::newPickAsksBeforeReplacingAnUnstoredMeasurement()
{
    QFETCH(int, before);
    QFETCH(QString, answer);
    QFETCH(double, storedStart);
    m_panel->setFileDepthRange(10.0, 22.0);
    QSignalSpy spy(m_panel, SIGNAL(addRockDescToDatabase(RockDescInfo)));
    RockDescInfo first = measurement();
    // 30 m lies outside the 10 to 22 m of the file, so this measurement could not be stored and
    // need not be asked about.
    if (before == 2)
        first.start_depth = first.stop_depth = 30.0;
    QVERIFY(m_panel->setMapPolygonInfo(QStringLiteral("p"), first));
    if (before == 1) {
        descBox()->setPlainText(QStringLiteral("first"));
        click("btnRefreshDatabase");
        QCOMPARE(spy.count(), 1);
        spy.clear();
    }
    RockDescInfo second = measurement();
    second.start_depth = 15.5;
    second.stop_depth = 15.6;
    ModalHelper modal;
    const bool asked = answer != QStringLiteral("-");
    if (asked)
        modal.expect(QStringLiteral("上一次测量（12.346m ~ 12.900m）尚未更新至数据库"), answer);
    const bool taken = m_panel->setMapPolygonInfo(QStringLiteral("q"), second);
    // Holds without an expected box as well; the count on the next line then shows that none
    // appeared.
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), asked ? 1 : 0);
    // The return value tells the caller whether the new pick was taken, and must agree with the
    // record that the store sends below.
    QCOMPARE(taken, storedStart == 15.5);

    descBox()->setPlainText(QStringLiteral("desc"));
    click("btnRefreshDatabase");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<RockDescInfo>().start_depth, storedStart);
}

// Leaving the hole or closing with a measurement never stored: stored on 是 or Return (with the box's text, or
// the measurement's own summary when the box is empty), dropped on 否; 取消 and Esc keep it, and the leave is off.
// Nothing is asked when there is nothing to store.
void TestRockCZInfoWidget::leavingOffersToStoreAnUnstoredMeasurement_data()
{
    QTest::addColumn<bool>("measured");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer"); // a button, or "Return" / "Esc" through the window system
    QTest::addColumn<QString>("stored"); // "-": nothing sent
    QTest::addColumn<bool>("left");      // what the question returns: the measurement no longer waits
    QTest::newRow("store the typed text")
        << true << QStringLiteral("泥岩") << QStringLiteral("是") << QStringLiteral("泥岩") << true;
    // With the box left empty the store falls back on the measurement's own summary. The store
    // button, by contrast, refuses an empty box.
    QTest::newRow("store the summary") << true << QString() << QStringLiteral("是") << QString::fromUtf8("NE135°∠42°")
                                       << true;
    QTest::newRow("Return stores") << true << QStringLiteral("泥岩") << QStringLiteral("Return")
                                   << QStringLiteral("泥岩") << true;
    QTest::newRow("drop it") << true << QStringLiteral("泥岩") << QStringLiteral("否") << QStringLiteral("-") << true;
    QTest::newRow("取消 keeps it") << true << QStringLiteral("泥岩") << QStringLiteral("取消") << QStringLiteral("-")
                                   << false;
    QTest::newRow("Esc keeps it") << true << QStringLiteral("泥岩") << QStringLiteral("Esc") << QStringLiteral("-")
                                  << false;
    QTest::newRow("nothing measured") << false << QStringLiteral("泥岩") << QString() << QStringLiteral("-") << true;
}

void TestRockCZInfoWidget::leavingOffersToStoreAnUnstoredMeasurement()
{
    QFETCH(bool, measured);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(bool, left);
    m_panel->setFileDepthRange(10.0, 22.0);
    QSignalSpy spy(m_panel, SIGNAL(addRockDescToDatabase(RockDescInfo)));
    if (measured)
        m_panel->setMapPolygonInfo(QStringLiteral("p"), measurement());
    descBox()->setPlainText(typed);
    ModalHelper modal;
    // Real key events let the box itself decide what Return and Esc mean, so the default and the
    // escape button are tested and not just the handling of a named button.
    modal.setAnswerThroughWindowSystem(true);
    const QString question = QStringLiteral("测量（12.346m ~ 12.900m）尚未更新至数据库，是否现在存储？");
    if (measured && (answer == QStringLiteral("Return") || answer == QStringLiteral("Esc")))
        modal.expectKey(question, answer == QStringLiteral("Return") ? Qt::Key_Return : Qt::Key_Escape);
    else if (measured)
        modal.expect(question, answer);
    // True means that nothing waits any longer and the caller may go on; false means that it has
    // to stay with the hole.
    QCOMPARE(m_panel->settleUnstoredMeasurement(), left);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), measured ? 1 : 0);
    QCOMPARE(spy.count(), stored == QStringLiteral("-") ? 0 : 1);
    // Guarded because the rows that drop or keep the measurement send nothing, and there would be
    // no first signal to read.
    if (spy.count() == 1)
        QCOMPARE(spy.at(0).at(0).value<RockDescInfo>().rock_desc, stored);
    // The two results are tied together: a measurement still waits exactly when leaving was turned
    // down.
    QCOMPARE(m_panel->hasStorableMeasurement(), !left);
    if (!left) {
        // Kept as it was: its text, and the store that "更新至数据库" makes of it.
        QCOMPARE(descBox()->toPlainText(), typed);
        // Storing by the button afterwards shows that the cancelled question changed neither the
        // measurement nor its readiness to be stored.
        click("btnRefreshDatabase");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<RockDescInfo>().start_depth, 12.34567);
        return;
    }
    // Settled: a second leave asks nothing.
    QVERIFY(m_panel->settleUnstoredMeasurement());
    QCOMPARE(modal.seen().size(), measured ? 1 : 0);
}

void TestRockCZInfoWidget::cancelledPickKeepsTheWaitingMeasurement_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("kept");
    QTest::newRow("inside the file") << 12.34567 << true;
    // One that could never be stored has nothing to keep.
    QTest::newRow("outside the file") << 30.0 << false;
}

// A later pick cancelled (a right click, Esc) is given up alone: a measurement waiting to be stored stays, with
// its summary, for "更新至数据库".
void TestRockCZInfoWidget::cancelledPickKeepsTheWaitingMeasurement()
{
    QFETCH(double, start);
    QFETCH(bool, kept);
    m_panel->setFileDepthRange(10.0, 22.0);
    QSignalSpy spy(m_panel, SIGNAL(addRockDescToDatabase(RockDescInfo)));
    // Reports changes of the waiting measurement. It is cleared after the first pick, so that what
    // is counted comes from the cancellation.
    QSignalSpy pending(m_panel, SIGNAL(unstoredMeasurementChanged(bool, RockDescInfo)));
    RockDescInfo first = measurement();
    first.start_depth = start;
    first.stop_depth = start + 0.5;
    QVERIFY(m_panel->setMapPolygonInfo(QStringLiteral("p"), first));
    auto *summary = child<QPlainTextEdit>("pTextEditRealInfo");
    const QString shown = summary->toPlainText();
    pending.clear();
    RockDescInfo cancelled;
    // Empty point text with both angles at -100 is how a cancelled pick reaches the panel.
    cancelled.h_angle = cancelled.p_angle = -100.0;
    ModalHelper modal;
    QVERIFY(m_panel->setMapPolygonInfo(QString(), cancelled));
    // Nothing was expected and nothing was seen: a cancelled pick must not raise the question that
    // a finished one does.
    QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
    QCOMPARE(m_panel->hasStorableMeasurement(), kept);
    QCOMPARE(summary->toPlainText(), kept ? shown : QString());
    // A measurement that stays causes no signal; one that goes is announced once.
    QCOMPARE(pending.size(), kept ? 0 : 1);
    if (!kept)
        return;
    descBox()->setPlainText(QStringLiteral("泥岩"));
    click("btnRefreshDatabase");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<RockDescInfo>().start_depth, start);
}

void TestRockCZInfoWidget::escapeAsksBeforeDroppingTheWaitingMeasurement_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("answer"); // a button, or "Return" / "Esc" through the window system; "-": no question
    QTest::addColumn<bool>("kept");
    QTest::newRow("是 drops it") << 12.34567 << QStringLiteral("是") << false;
    QTest::newRow("否 keeps it") << 12.34567 << QStringLiteral("否") << true;
    // Return chooses to keep here, so a hasty key press loses nothing. When a hole is left, Return
    // stores instead.
    QTest::newRow("Return keeps it") << 12.34567 << QStringLiteral("Return") << true;
    QTest::newRow("Esc keeps it") << 12.34567 << QStringLiteral("Esc") << true;
    QTest::newRow("outside the file, dropped unasked") << 30.0 << QStringLiteral("-") << false;
}

// Esc in the main window with no pick under way, while a measurement waits: it goes only on 是.
void TestRockCZInfoWidget::escapeAsksBeforeDroppingTheWaitingMeasurement()
{
    QFETCH(double, start);
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    m_panel->setFileDepthRange(10.0, 22.0);
    QVERIFY(!m_panel->offerToDropMeasurement()); // nothing waits: the Esc is for something else
    RockDescInfo first = measurement();
    first.start_depth = start;
    first.stop_depth = start + 0.5;
    QVERIFY(m_panel->setMapPolygonInfo(QStringLiteral("p"), first));
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    // The line break belongs to the expected text: the box puts its question on a line of its own.
    const QString question = QStringLiteral("尚未更新至数据库。\n是否放弃它？");
    if (answer == QStringLiteral("Return") || answer == QStringLiteral("Esc"))
        modal.expectKey(question, answer == QStringLiteral("Return") ? Qt::Key_Return : Qt::Key_Escape);
    else if (answer != QStringLiteral("-"))
        modal.expect(question, answer);
    // True even when the user keeps the measurement: it says that this Esc has been dealt with,
    // not that something was dropped. Before the pick the same call gave false.
    QVERIFY(m_panel->offerToDropMeasurement());
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), answer == QStringLiteral("-") ? 0 : 1);
    QCOMPARE(m_panel->hasStorableMeasurement(), kept);
    // The summary goes together with the measurement and stays with it, so the panel does not show
    // a result that can no longer be stored.
    QCOMPARE(child<QPlainTextEdit>("pTextEditRealInfo")->toPlainText().isEmpty(), !kept);
}

void TestRockCZInfoWidget::refusedStoreKeepsTheMeasurement_data()
{
    QTest::addColumn<bool>("leaving"); // the store asked for when the hole is left, else "更新至数据库"
    QTest::addColumn<QString>("typed");
    // The text holds a width, so the test can also see that a refused store does not disturb what
    // was typed when the width is read from it.
    QTest::newRow("更新至数据库") << false << QString::fromUtf8("DR: 泥岩 L = 3mm");
    QTest::newRow("leaving the hole") << true << QString::fromUtf8("DR: 泥岩 L = 3mm");
}

// The main window refuses the store it is handed (the project did not take it) after emptying the panel for the
// list it reads again, as every store does. "更新至数据库", or 是 when the hole is left, keeps the measurement, its
// summary and the typed text for another try, which stores them; the hole is then not left.
void TestRockCZInfoWidget::refusedStoreKeepsTheMeasurement()
{
    QFETCH(bool, leaving);
    QFETCH(QString, typed);
    m_panel->setFileDepthRange(10.0, 22.0);
    QSignalSpy pending(m_panel, SIGNAL(unstoredMeasurementChanged(bool, RockDescInfo)));
    QVERIFY(m_panel->setMapPolygonInfo(QStringLiteral("p"), measurement()));
    descBox()->setPlainText(typed);
    auto *summary = child<QPlainTextEdit>("pTextEditRealInfo");
    const QString shown = summary->toPlainText();
    QVERIFY(!shown.isEmpty());
    // The arrival of the measurement may already have been reported; from here on the count
    // belongs to the store.
    pending.clear();

    QList<RockDescInfo> sent;
    // Stands in for the main window. The slot runs inside the signal, so clearData and refuseStore
    // both happen before the panel's store returns, while the panel is still waiting to learn the
    // outcome.
    QMetaObject::Connection refusing =
        connect(m_panel, &RockCZInfoWidget::addRockDescToDatabase, this, [&](const RockDescInfo &info) {
            sent << info;
            // The order matters: the panel is emptied first and told of the refusal after that, so
            // it has to bring back or spare what the clearing would take.
            m_panel->clearData();
            m_panel->refuseStore();
        });
    ModalHelper modal;
    if (leaving) {
        // Part of the question's wording is enough for the match; the test of leaving the hole
        // checks it with the depths.
        modal.expect(QStringLiteral("尚未更新至数据库"), QStringLiteral("是"));
        // The user agreed to store, but the store was refused, so the measurement still waits and
        // the hole may not be left.
        QVERIFY(!m_panel->settleUnstoredMeasurement());
    } else {
        click("btnRefreshDatabase");
    }
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    // Without this the second store below would be refused as well.
    disconnect(refusing);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().rock_desc, typed);
    // Taken from "L = 3mm" in the typed text, in place of the 0.5 that the measurement came with.
    QCOMPARE(sent.first().rock_width, 0.003);
    QVERIFY(m_panel->hasStorableMeasurement());
    QCOMPARE(pending.size(), 0); // the image keeps drawing it
    QCOMPARE(descBox()->toPlainText(), typed);
    QCOMPARE(summary->toPlainText(), shown);

    // A refusal outside a store is none of the panel's; the next store is taken.
    m_panel->refuseStore();
    QSignalSpy spy(m_panel, SIGNAL(addRockDescToDatabase(RockDescInfo)));
    click("btnRefreshDatabase");
    QCOMPARE(spy.size(), 1);
    const RockDescInfo again = spy.first().first().value<RockDescInfo>();
    // The second try sends the same text, pixels and points as the first, so the refusal cost the
    // user no input.
    QCOMPARE(again.rock_desc, typed);
    QCOMPARE(again.start_pixel, 120);
    QCOMPARE(again.coord_pos, sent.first().coord_pos);
    QVERIFY(!m_panel->hasStorableMeasurement());
    QCOMPARE(descBox()->toPlainText(), QString());
    // One signal with false: the end of the wait is reported when the store is taken, and not at
    // the refusal before it.
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.first().first().toBool(), false);
}

QTEST_MAIN(TestRockCZInfoWidget)
#include "tst_rockczinfowidget.moc"
