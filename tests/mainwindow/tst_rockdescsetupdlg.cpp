// The rock-description settings dialog: the notation examples, loading, the change bits with their log lines, the
// relative comparison of the elevation, the decimals written at once, and the refusal of an elevation that is no
// number; and, through the main window, what an accepted and a cancelled dialog leave behind.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "fracturestats/gapdatatablehelper.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/rockdescsetupdlg.h"
#include "support/logcapture.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"
#include "support/testwait.h"

// Drives a RockDescSetupDlg by widget object names and checks what it reads from and writes to a
// FileHeader and the SystemConfig settings. Most tests go the same way: setData fills the widgets,
// the test edits them, and getData writes back and returns a bit mask of what differed from the
// stored state. QtTest runs init and cleanup around every test function and data row, so each
// starts with a new dialog, a zeroed header and the same settings. The last test instead opens the
// dialog through a MainWindow action and follows a new elevation into two tables and the stored
// mark.
class TestRockDescSetupDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutAndExamples();
    void loadsOnlyForPrefixZeroOrFive_data();
    void loadsOnlyForPrefixZeroOrFive();
    void untouchedGivesNoChange_data();
    void untouchedGivesNoChange();
    void changeBitsAndLogLines();
    void axisBackAndForthIsNoChange();
    void elevationComparison_data();
    void elevationComparison();
    void decimalsWrittenOnlyWhenAccepted();
    void decimalOutsideTheRange();
    void elevationThatIsNoNumberIsRefused_data();
    void elevationThatIsNoNumberIsRefused();
    void throughTheMainWindow();

private:
    // Finds a dialog widget by type and object name, so a widget renamed in the dialog must be
    // renamed here too; findChild gives null when no child of type T bears the name.
    template <typename T> T *child(const char *name) { return m_dlg->findChild<T *>(QLatin1String(name)); }
    QSharedPointer<FileHeader> m_header;
    // Has no parent and is owned by the test: created in init and deleted in cleanup, which QtTest
    // also runs after a failed test.
    RockDescSetupDlg *m_dlg = nullptr;
    // Shared by all tests of the run and removed from disk with the test object.
    QTemporaryDir m_dir;
};

void TestRockDescSetupDlg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The data root and the configuration file both lie in the temporary directory, so the
    // settings the tests write go to a file that is dropped at the end.
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
    SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
}

void TestRockDescSetupDlg::init()
{
    // SystemConfig is static and keeps its values from one test to the next;
    // changeBitsAndLogLines, for one, leaves 13, 1 and 1 behind. The three decimal counts 2, 1 and
    // 3 all differ, so a setting loaded into or saved from the wrong box would show.
    SystemConfig::setCZDescFormat(2);
    SystemConfig::setCZAngleDescFormat(0);
    SystemConfig::setRockDescListMode(0);
    SystemConfig::setRockDepthDecimalLen(2);
    SystemConfig::setRockAngleDecimalLen(1);
    SystemConfig::setRockAreaDecimalLen(3);
    m_header.reset(new FileHeader);
    // All zero means file type 0, which setData accepts, the depth axis selected, and blChanged
    // clear, so a later 1 in blChanged can only come from the code under test.
    std::memset(m_header.data(), 0, sizeof(FileHeader));
    m_header->headerExt.dStartDepth = 10.5;
    m_header->headerExt.dMouthElevation = 100.0;
    m_dlg = new RockDescSetupDlg;
}

void TestRockDescSetupDlg::cleanup()
{
    delete m_dlg;
    m_dlg = nullptr;
}

void TestRockDescSetupDlg::layoutAndExamples()
{
    QCOMPARE(m_dlg->objectName(), QStringLiteral("RockDescDlg"));
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("岩性描述设置"));
    // The order is part of the contract, because the stored format is the combo index: 2 stands
    // for "NE56°, ∠23°" and 13 for "NE56° ∠23°". Entries 11 to 21 repeat 0 to 10 with a space in
    // place of the comma, so an entry inserted in the middle would change the meaning of saved
    // settings.
    const QStringList expected = {"56°, ∠23°",
                                  "N56°E, ∠23°",
                                  "NE56°, ∠23°",
                                  "倾向56°, 倾角23°",
                                  "倾向N56°E, 倾角23°",
                                  "倾向NE56°, 倾角23°",
                                  "走向N34°W，NE23°",
                                  "倾向56°, 走向34°, 倾角23",
                                  "倾向N56°E, 走向N34°W, 倾角23",
                                  "倾向NE56°, 走向NW34°, 倾角23",
                                  "N34°E, 56°NE, ∠23°(走向 + 倾向 + 倾角)",
                                  "56° ∠23°",
                                  "N56°E ∠23°",
                                  "NE56° ∠23°",
                                  "倾向56° 倾角23°",
                                  "倾向N56°E 倾角23°",
                                  "倾向NE56° 倾角23°",
                                  "走向N34°W NE23°",
                                  "倾向56° 走向34° 倾角23",
                                  "倾向N56°E 走向N34°W 倾角23",
                                  "倾向NE56° 走向NW34° 倾角23",
                                  "N34°E 56°NE ∠23°(走向 + 倾向 + 倾角)"};
    auto *combo = child<QComboBox>("cBoxCZDescMode");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, expected);
    QVERIFY(items.at(6).contains(QChar(0xFF0C))); // the full-width comma of item 6
    QCOMPARE(child<QComboBox>("cBoxCZDispMode")->itemText(1), QStringLiteral("锐角"));
    QCOMPARE(child<QComboBox>("cBoxRockDescMode")->itemText(0), QStringLiteral("V2.0"));
    // Four entries, for 0 to 3 decimals: the index itself is the stored count.
    QCOMPARE(child<QComboBox>("cBoxDecimalArea")->count(), 4);
}

void TestRockDescSetupDlg::loadsOnlyForPrefixZeroOrFive_data()
{
    QTest::addColumn<int>("prefix");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("5") << 5 << true;
    // Neither 0 nor 5, so setData must leave the widgets as they were constructed.
    QTest::newRow("7") << 7 << false;
}

void TestRockDescSetupDlg::loadsOnlyForPrefixZeroOrFive()
{
    QFETCH(int, prefix);
    QFETCH(bool, loaded);
    m_header->nFileType = prefix;
    m_header->headerExt.blElevationAxis = 1;
    m_dlg->setData(&m_header);
    QCOMPARE(child<QLineEdit>("lEditAbsHigh")->text(), loaded ? QStringLiteral("100.000") : QString());
    QCOMPARE(child<QLineEdit>("lEditStartDepth")->text(), loaded ? QStringLiteral("10.500") : QString());
    // init stored format 2, while a filled combo box that nobody set stands at 0; the index
    // therefore tells a loaded dialog from an untouched one.
    QCOMPARE(child<QComboBox>("cBoxCZDescMode")->currentIndex(), loaded ? 2 : 0);
    if (loaded) {
        // The elevation axis: "高程" checked, its row enabled, the start-depth row disabled.
        QVERIFY(child<QRadioButton>("radioBtnHigh")->isChecked());
        QVERIFY(!child<QRadioButton>("radioBtnDepth")->isChecked());
        QVERIFY(child<QLineEdit>("lEditAbsHigh")->isEnabled());
        QVERIFY(!child<QLineEdit>("lEditStartDepth")->isEnabled());
        QVERIFY(child<QLineEdit>("lEditStartDepth")->isReadOnly());
    }
}

void TestRockDescSetupDlg::untouchedGivesNoChange_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("typed"); // empty: as loaded
    QTest::addColumn<int>("bits");
    QTest::newRow("as loaded") << 100.0 << "" << 0;
    QTest::newRow("three decimals") << 1234.567 << "" << 0;
    QTest::newRow("more trailing zeros") << 100.0 << "100.000000" << 0;
    // Loading shows three decimals, so 100.12345 becomes "100.123". Read back, it differs from the
    // stored value by 0.00045, which counts as a changed elevation (0x08) although nobody typed
    // anything.
    QTest::newRow("more decimals come back rounded") << 100.12345 << "" << 0x08;
}

void TestRockDescSetupDlg::untouchedGivesNoChange()
{
    QFETCH(double, stored);
    QFETCH(QString, typed);
    QFETCH(int, bits);
    m_header->headerExt.dMouthElevation = stored;
    m_dlg->setData(&m_header);
    if (!typed.isEmpty())
        child<QLineEdit>("lEditAbsHigh")->setText(typed);
    QCOMPARE(m_dlg->getData(&m_header), bits);
    // blChanged follows the mask: set when any bit is set, left at 0 otherwise.
    QCOMPARE(int(m_header->blChanged), bits ? 1 : 0);
    if (bits)
        QCOMPARE(m_header->headerExt.dMouthElevation, 100.123);
}

void TestRockDescSetupDlg::changeBitsAndLogLines()
{
    m_dlg->setData(&m_header);
    // Each of the five settings gets a value other than the one loaded, so each must report its
    // own bit.
    child<QRadioButton>("radioBtnHigh")->setChecked(true);
    child<QComboBox>("cBoxCZDescMode")->setCurrentIndex(13);
    child<QComboBox>("cBoxCZDispMode")->setCurrentIndex(1);
    child<QLineEdit>("lEditAbsHigh")->setText(QStringLiteral("250.5"));
    child<QComboBox>("cBoxRockDescMode")->setCurrentIndex(1);
    LogCapture log;
    // 0x1f is 1 + 2 + 4 + 8 + 16, one bit for each of the five edits; the elevation's is 0x08, as
    // the other tests show.
    QCOMPARE(m_dlg->getData(&m_header), 0x1f);
    QCOMPARE(int(m_header->headerExt.blElevationAxis), 1);
    QCOMPARE(m_header->headerExt.dMouthElevation, 250.5);
    QCOMPARE(int(m_header->blChanged), 1);
    QCOMPARE(SystemConfig::getCZDescFormat(), 13);
    QCOMPARE(SystemConfig::getCZAngleDescFormat(), 1);
    QCOMPARE(SystemConfig::getRockDescListMode(), 1);
    QStringList lines;
    // Saving the settings may log lines of its own, which are dropped here.
    for (const QString &m : log.messages())
        if (!m.startsWith(QLatin1String("SystemConfig")) && !m.contains(QLatin1String("saveConfig")))
            lines << m;
    const QStringList expected = {"纵坐标显示模式改变!", "产状表述格式改变 ... 13", "产状显示方式改变 ... 1",
                                  "高程深度改变!", "岩性导出模式改变!"};
    QStringList ours;
    // Unrelated messages are skipped, but a missing, repeated or misplaced line still fails, since
    // the kept lines must equal the expected list in content and order.
    for (const QString &l : lines)
        if (expected.contains(l))
            ours << l;
    QCOMPARE(ours, expected);
    // The start depth is never written back.
    QCOMPARE(m_header->headerExt.dStartDepth, 10.5);
}

void TestRockDescSetupDlg::axisBackAndForthIsNoChange()
{
    m_dlg->setData(&m_header);
    child<QRadioButton>("radioBtnHigh")->setChecked(true);
    QVERIFY(!child<QLineEdit>("lEditStartDepth")->isEnabled());
    child<QRadioButton>("radioBtnDepth")->setChecked(true);
    QVERIFY(child<QLineEdit>("lEditStartDepth")->isEnabled());
    QVERIFY(!child<QLineEdit>("lEditAbsHigh")->isEnabled());
    // getData compares the final state with the header and does not count clicks: the header holds
    // the depth axis, and so does the dialog again.
    QCOMPARE(m_dlg->getData(&m_header), 0);
}

void TestRockDescSetupDlg::elevationComparison_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("changed");
    // A relative difference of about 1e-15 is rounding noise, while the 0.001 of the next row,
    // about 1e-5, is a real edit. The tolerance has to lie between the two.
    QTest::newRow("100.0000000000001") << "100.0000000000001" << false;
    QTest::newRow("100.001") << "100.001" << true;
    QTest::newRow("-1 against 100") << "-1" << true;
}

void TestRockDescSetupDlg::elevationComparison()
{
    QFETCH(QString, typed);
    QFETCH(bool, changed);
    m_dlg->setData(&m_header);
    // setText works on a disabled field as well, and getData reads the elevation even though the
    // header selects the depth axis.
    child<QLineEdit>("lEditAbsHigh")->setText(typed);
    // The whole mask is compared, so a changed row must set the elevation bit and no other.
    QCOMPARE(m_dlg->getData(&m_header) == 0x08, changed);
    // -1 + 1 = 0: the relative test still sees the change.
    QVERIFY(RockDescSetupDlg::elevationChanged(-1.0, 0.0));
    QVERIFY(!RockDescSetupDlg::elevationChanged(-1.0, -1.0));
}

void TestRockDescSetupDlg::decimalsWrittenOnlyWhenAccepted()
{
    // Picked and cancelled: the settings stay, and the next opening shows them, not the cancelled picks.
    m_dlg->setData(&m_header);
    // The picks 0, 3 and 1 each differ from the stored 2, 1 and 3, so a write that came too early
    // would be seen in every setting.
    child<QComboBox>("cBoxDecimalDepth")->setCurrentIndex(0);
    child<QComboBox>("cBoxDecimalAngle")->setCurrentIndex(3);
    child<QComboBox>("cBoxDecimalArea")->setCurrentIndex(1);
    m_dlg->reject();
    QCOMPARE(SystemConfig::getRockDepthDecimalLen(), 2);
    QCOMPARE(SystemConfig::getRockAngleDecimalLen(), 1);
    QCOMPARE(SystemConfig::getRockAreaDecimalLen(), 3);
    m_dlg->setData(&m_header);
    // The same dialog object is loaded again, so setData has to overwrite the index 3 left by the
    // cancelled pick.
    QCOMPARE(child<QComboBox>("cBoxDecimalAngle")->currentIndex(), 1);
    // Picked and read back after "确定": written, and not part of the change bits.
    child<QComboBox>("cBoxDecimalDepth")->setCurrentIndex(0);
    child<QComboBox>("cBoxDecimalAngle")->setCurrentIndex(3);
    child<QComboBox>("cBoxDecimalArea")->setCurrentIndex(1);
    // The result is 0 although three settings were written, so a caller cannot learn of new
    // decimals from the mask.
    QCOMPARE(m_dlg->getData(&m_header), 0);
    QCOMPARE(SystemConfig::getRockDepthDecimalLen(), 0);
    QCOMPARE(SystemConfig::getRockAngleDecimalLen(), 3);
    QCOMPARE(SystemConfig::getRockAreaDecimalLen(), 1);
}

void TestRockDescSetupDlg::decimalOutsideTheRange()
{
    // A stored value the list does not hold shows no entry and stays as stored until one is picked.
    SystemConfig::setRockDepthDecimalLen(7);
    m_dlg->setData(&m_header);
    QCOMPARE(child<QComboBox>("cBoxDecimalDepth")->currentIndex(), -1);
    QCOMPARE(SystemConfig::getRockDepthDecimalLen(), 7);
    // With no entry selected the index is -1, which is no count of decimals; getData must skip the
    // write or the stored 7 would be lost.
    m_dlg->getData(&m_header);
    QCOMPARE(SystemConfig::getRockDepthDecimalLen(), 7);
}

void TestRockDescSetupDlg::elevationThatIsNoNumberIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << "12a";
    QTest::newRow("empty") << "";
    QTest::newRow("nan") << "nan";
    QTest::newRow("inf") << "inf";
}

void TestRockDescSetupDlg::elevationThatIsNoNumberIsRefused()
{
    QFETCH(QString, typed);
    m_dlg->setData(&m_header);
    child<QLineEdit>("lEditAbsHigh")->setText(typed);
    // The expectation is set before the click, because the warning is modal and has to be answered
    // while click() is still running.
    ModalHelper modal;
    modal.expect(QString(), QStringLiteral("OK"));
    // Runs only once the event loop turns, that is after show() below and inside the wait. With
    // m_dlg as context the call is dropped if the dialog is gone.
    QTimer::singleShot(0, m_dlg, [this] {
        for (QPushButton *b : m_dlg->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("确定"))
                b->click();
    });
    // show() rather than exec() returns at once, so the test can go on and inspect the open
    // dialog.
    m_dlg->show();
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QStringLiteral("警告"));
    // The dialog stays open and the stored elevation is untouched.
    QVERIFY(m_dlg->isVisible());
    // 0 is both QDialog::Rejected and the initial result, so this rules out an accept, while the
    // visibility check above rules out a close.
    QCOMPARE(m_dlg->result(), 0);
    QCOMPARE(m_header->headerExt.dMouthElevation, 100.0);
    QCOMPARE(int(m_header->blChanged), 0);
    m_dlg->reject();
}

void TestRockDescSetupDlg::throughTheMainWindow()
{
    const LYNXheader header = DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm);
    const QString dataFile = m_dir.filePath(QStringLiteral("K12.qsi"));
    QVERIFY(DataFileFixture::writeQsi(dataFile, header, MarkCommandsTestAccess::kRowCount,
                                      MarkCommandsTestAccess::kEncoderStep));
    MainWindow w;
    QVERIFY(MarkCommandsTestAccess::openFixture(w, m_dir.filePath(QStringLiteral("survey.db")), dataFile, header));
    FileHeader &record = MarkCommandsTestAccess::record(w);
    // A reference to the window's own record, so the checks below see what the dialog writes. The
    // elevation is set before the record goes to the pages, which thus start from 100.0.
    record.headerExt.dMouthElevation = 100.0;
    // The record handed to the pages as opening the file does.
    MarkCommandsTestAccess::container(w)->setFileHeader(MarkCommandsTestAccess::sharedRecord(w));
    // An attitude picked with the elevation axis on at this mouth elevation, stored with its text; its elevations
    // are the window's trajectory's (without stations: the mouth elevation less the depth).
    const QList<QSharedPointer<TrackPointInfo>> &stations = MarkCommandsTestAccess::trackPoints(w);
    // Builds the text expected for a mouth elevation. With no stations, 100.0 gives 87.80 -- 87.70
    // for the depths 12.2 and 12.3, and 150.25 gives 138.05 -- 137.95.
    auto summary = [&](double mouth) {
        return QStringLiteral("DR: %1 -- %2m, H: 10.0cm, 135°, ∠3°; ")
            .arg(MiscUtils::getElevation(mouth, stations, 12.2), 0, 'f', 2)
            .arg(MiscUtils::getElevation(mouth, stations, 12.3), 0, 'f', 2);
    };
    RockDescInfo pick = MarkCommandsTestAccess::makeMark(2, summary(100.0), 12.2, 12.3);
    pick.abs_height = MiscUtils::getElevation(100.0, stations, 12.3);
    // Emits the container's signal directly in place of a pick with the mouse; the count of marks
    // below proves that the window took it.
    emit MarkCommandsTestAccess::container(w)->addRockDescToDatabase(pick);
    QCOMPARE(MarkCommandsTestAccess::marks(w).size(), 1);
    auto *list = w.findChild<QTableWidget *>(QStringLiteral("tableWidgetRockCore"));
    QVERIFY(list);
    QCOMPARE(list->item(0, 1)->text(), pick.rock_desc);
    auto *fractures = w.findChild<GapDataTableHelper *>(); // the fracture-analysis page's list
    QVERIFY(fractures);
    QCOMPARE(fractures->item(0, 2)->text(), pick.rock_desc);
    QAction *save = MarkCommandsTestAccess::action(w, "actionFileSave");
    // Put into a known state by hand, so that an enabled action further down comes from the
    // accepted dialog and not from the mark just added.
    save->setEnabled(false);
    // Must be called before the action is triggered: trigger() does not return until the modal
    // dialog closes, and the timer fires inside that dialog's event loop.
    auto answer = [](const QString &elevation, int depthDecimals, const QString &button) {
        // Captured by value, because the parameters are gone by the time the timer fires.
        QTimer::singleShot(50, [=] {
            auto *dlg = qobject_cast<RockDescSetupDlg *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->findChild<QLineEdit *>(QStringLiteral("lEditAbsHigh"))->setText(elevation);
            dlg->findChild<QComboBox *>(QStringLiteral("cBoxDecimalDepth"))->setCurrentIndex(depthDecimals);
            for (QPushButton *b : dlg->findChildren<QPushButton *>())
                if (b->text() == button)
                    b->click();
        });
    };

    // Cancelled: nothing changed, the decimals neither.
    SystemConfig::setRockDepthDecimalLen(2);
    // 150 and 0 decimals both differ from the current 100.0 and 2, so either one leaking through a
    // cancel would be caught.
    answer(QStringLiteral("150"), 0, QStringLiteral("取消"));
    MarkCommandsTestAccess::action(w, "actionInfoRockDesc")->trigger();
    QCOMPARE(record.headerExt.dMouthElevation, 100.0);
    QCOMPARE(int(record.blChanged), 0);
    QVERIFY(!save->isEnabled());
    QCOMPARE(SystemConfig::getRockDepthDecimalLen(), 2);

    // Accepted with a new elevation: the file is changed and can be saved.
    answer(QStringLiteral("150.25"), 0, QStringLiteral("确定"));
    MarkCommandsTestAccess::action(w, "actionInfoRockDesc")->trigger();
    QCOMPARE(record.headerExt.dMouthElevation, 150.25);
    QCOMPARE(int(record.blChanged), 1);
    QVERIFY(save->isEnabled());
    QCOMPARE(SystemConfig::getRockDepthDecimalLen(), 0);
    // The list shows the pick's elevations from the new mouth elevation; the stored text keeps the pick's.
    QCOMPARE(list->item(0, 1)->text(), summary(150.25));
    QCOMPARE(fractures->item(0, 2)->text(), summary(150.25));
    // Makes sure the two texts really differ; otherwise the table checks above would pass even if
    // the rows had not been refreshed.
    QVERIFY(summary(150.25) != pick.rock_desc);
    QCOMPARE(MarkCommandsTestAccess::marks(w).at(0)->rock_desc, pick.rock_desc);
}

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestRockDescSetupDlg)
#include "tst_rockdescsetupdlg.moc"
