/*
 * Drives a PrinterSetupDialog against a settings file in a temporary directory and checks what its
 * controls show, store, log and signal. Each test starts from stored defaults, puts its values
 * into SystemConfig or straight into the file, and hands the dialog a FileHeader built in memory;
 * setShareData then fills the controls. Tests act on the controls by object name and compare three
 * places: the control, the XML text on disk and the captured log, where a line with the key's
 * index marks a write. The order matters throughout: settings go in before the dialog loads them,
 * and log captures and signal spies start after the set-up so that they see the tested step alone.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "print/printersetupdialog.h"
#include "support/connectwarningguard.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"

namespace
{

// Encodes text the way the record's parameter slots hold it. A common ideograph takes two bytes,
// so a 128-byte slot has room for 64 of them. The codec pointer is used unchecked, so the Qt build
// must provide GB18030.
QByteArray gb18030(const QString &text)
{
    return QTextCodec::codecForName("GB18030")->fromUnicode(text);
}

// A record of a file starting at startDepth, totalPulses encoder counts of pulseMm millimetres each.
QSharedPointer<FileHeader> makeRecord(double startDepth, qint32 totalPulses, double pulseMm, qint32 moveDir = 1)
{
    // The braces value-initialise the header: members without an initialiser of their own start at
    // zero, so the parameter slots read as empty text until a test fills them.
    QSharedPointer<FileHeader> record(new FileHeader{});
    record->headerExt.dStartDepth = startDepth;
    record->lynxHeader.total_pulses = totalPulses;
    // The step is stored as an integer in 1/100000 mm: 1.0 mm becomes 100000. The cast drops the
    // rest of the fraction, and a step above about 21474 mm would not fit in 32 bits.
    record->lynxHeader.pulse_step_add = qint32(pulseMm * 100000.0);
    // The tests use 1 for a file running down from its start and 2 for one running back: 20 m from
    // a start of 10 m give 30 m or -10 m when the range is loaded.
    record->lynxHeader.move_dir = moveDir;
    return record;
}

// Fills one 128-byte text slot of a record. Shorter text ends in zeros, text of exactly 128 bytes
// leaves no terminator, and longer text is cut, possibly inside a character. The pointer must have
// 128 writable bytes behind it.
void putSlot(char *slot, const QByteArray &bytes)
{
    // Clearing first removes the tail of a longer text that stood in the slot before.
    std::memset(slot, 0, 128);
    std::memcpy(slot, bytes.constData(), size_t(qMin(bytes.size(), 128)));
}

// Parses the file afresh on each call, so callers see what is on disk at that moment. A file that
// cannot be opened or parsed gives a document without a root element, on which the callers'
// element look-ups yield null elements and empty text.
QDomDocument readDoc(const QString &path)
{
    QDomDocument doc;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        doc.setContent(&file);
    return doc;
}

// The text of one key as it stands in the settings file.
QString fileText(const QString &key)
{
    // Reads the disk rather than the SystemConfig getters, so a value changed in memory but not
    // saved is noticed. A missing key and an empty one both come back as an empty string.
    return readDoc(SystemConfig::configFilePath())
        .documentElement()
        .firstChildElement(QStringLiteral("sysconfig"))
        .firstChildElement(key)
        .text();
}

// Changes a key in the file and reloads the settings, as another part of the program would have
// stored it, without the dialog's knowledge.
void setKeyBehindBack(const QString &key, const QString &text)
{
    const QString path = SystemConfig::configFilePath();
    QDomDocument doc = readDoc(path);
    QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("sysconfig")).firstChildElement(key);
    // A failing check here leaves this helper alone, not the test that called it: the test is
    // marked as failed but runs on with the old setting.
    QVERIFY2(!e.isNull(), qPrintable(key));
    // The old text must go first, or the new text node would be appended to it: "12" and then "19"
    // would read back as "1219".
    while (e.hasChildNodes())
        e.removeChild(e.firstChild());
    e.appendChild(doc.createTextNode(text));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(doc.toByteArray(4));
    // Closing flushes the buffered bytes. Reloading with the file still open could read a
    // truncated document.
    file.close();
    // Brings the SystemConfig values in line with the file while the dialog's controls keep
    // showing the old ones, which is the state the callers want.
    SystemConfig::loadConfig();
}

// The position in the key list is the number the log uses for a key. An unknown name gives -1, so
// a misspelt key makes an expected line that matches no real write.
int keyIndex(const QString &key)
{
    return SystemConfig::keyNames().indexOf(key);
}

// Lines that tell a key was written to the settings file.
QStringList writesIn(const LogCapture &log)
{
    // Anchored at the start of the line, so a message that merely quotes the phrase further on is
    // not counted. The result keeps the log's order, which lets callers check the order of writes
    // as well as their number.
    return log.messages().filter(QRegularExpression(QStringLiteral("^保存系统配置 \\.\\.\\. ")));
}

QString writeLine(const QString &key)
{
    // Must stay equal, character for character, to the line the program logs for a write, since
    // the tests compare whole strings with what writesIn() returns.
    return QStringLiteral("保存系统配置 ... %1").arg(keyIndex(key));
}

// Finds a widget or layout at any depth under the dialog by object name and type. When nothing
// fits it warns with the name and returns null; most callers use the pointer at once, so that
// warning is what explains the crash that follows.
template <typename T> T *child(QWidget *dialog, const QString &name)
{
    T *w = dialog->findChild<T *>(name);
    if (!w)
        qWarning("no child %s", qPrintable(name));
    return w;
}

// The controls whose enabled state depends on the output mode. enabledModeControls() reports names
// in this order, so expected lists must follow it: checkBoxDepthScale comes before
// checkBoxCylinderSingle.
const QStringList kModeControls = {QStringLiteral("labelCols"),
                                   QStringLiteral("cBoxCols"),
                                   QStringLiteral("checkBoxScaler"),
                                   QStringLiteral("checkBoxElevation"),
                                   QStringLiteral("checkBoxElevationVal"),
                                   QStringLiteral("checkBoxRockInfo"),
                                   QStringLiteral("checkBoxRockMark"),
                                   QStringLiteral("checkBoxRockMarkNo"),
                                   QStringLiteral("checkBoxVarRadium"),
                                   QStringLiteral("checkBoxDepthScale"),
                                   QStringLiteral("checkBoxCylinderSingle"),
                                   QStringLiteral("checkBoxAutoMargin"),
                                   QStringLiteral("checkBoxGapInfo"),
                                   QStringLiteral("checkBoxTitleText"),
                                   QStringLiteral("checkBoxCylinder3D"),
                                   QStringLiteral("checkBoxFisher"),
                                   QStringLiteral("cBoxCylinderMileage"),
                                   QStringLiteral("lEditCylinderMileagePrefix")};

QStringList enabledModeControls(QWidget *dialog)
{
    QStringList names;
    for (const QString &name : kModeControls) {
        // isEnabled() also answers false when a parent widget is disabled, so this is the state
        // the user would meet. It does not need the dialog to be shown.
        if (child<QWidget>(dialog, name)->isEnabled())
            names << name;
    }
    return names;
}

// How a test acts on a control.
enum Action { ChooseIndex, SetChecked, SetSpin, TypeAndEnter };

} // namespace

// The tests share one settings file and the static SystemConfig state, so none may run at the same
// time as another. They stay independent because init() restores the defaults before each test and
// each data row.
class TestPrinterSetupDialog : public QObject
{
    Q_OBJECT
private:
    // Holds the settings file and is removed with the test object. It is declared before m_dialog
    // and therefore destroyed after it, so the directory outlives the dialog.
    QTemporaryDir m_dir;
    // Kept as a member rather than in the test body: a failed check returns from the test at once,
    // and cleanup() still destroys the dialog.
    std::unique_ptr<PrinterSetupDialog> m_dialog;

    // A dialog loaded with a 20 m file starting at 10 m and settings that differ from the dialog's
    // initial values, so that every control was moved by the load.
    PrinterSetupDialog *loadedDialog()
    {
        // The settings must stand before the dialog is filled. Fonts are stored as item indexes,
        // so 12 here shows as size 20, the items starting at 8.
        SystemConfig::setRecTitleFontSize(12);
        SystemConfig::setRecTextFontSize(4);
        SystemConfig::setRecHeaderFontSize(5);
        SystemConfig::setRecImageCols(2);
        SystemConfig::setRecSectionLen(2.0);
        SystemConfig::setRecPageLeftMargin(2);
        SystemConfig::setRecPageRightMargin(3);
        SystemConfig::setRecPageTopMargin(4);
        SystemConfig::setRecPageBottomMargin(5);
        // Both depths are set, and the start lies below the stop, so loading keeps them instead of
        // writing the record's 10 m and 30 m over them. Tests that count writes rely on this.
        SystemConfig::setRecStartDepth(12.5);
        SystemConfig::setRecStopDepth(18.25);
        SystemConfig::setMileagePrefix(QStringLiteral("K"));
        m_dialog.reset(new PrinterSetupDialog);
        // 20000 counts of 1 mm make the 20 m, so the record runs from 10 m to 30 m.
        m_dialog->setShareData(makeRecord(10.0, 20000, 1.0));
        return m_dialog.get();
    }

private slots:
    // Runs once before the tests and points the program at the temporary directory, so no settings
    // of the person running the tests are read or changed.
    void initTestCase()
    {
        // Conversions through the locale codec then give the same Chinese text on a machine with
        // another system encoding.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QVERIFY(m_dir.isValid());
        // Set ahead of the first SystemConfig call, so that code reading the variable from there
        // on finds the temporary directory.
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
        SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
    }

    // Runs before each test and each data row. Resetting the values in memory is not enough: the
    // tests read the file, and setKeyBehindBack() reloads all settings from it, which would bring
    // back what the previous test stored.
    void init()
    {
        SystemConfig::resetDefaults();
        SystemConfig::saveConfig(-1);
    }

    // Runs after failed tests too. It destroys the shared dialog before init() resets the settings
    // for the next test; for tests with a dialog on the stack it does nothing.
    void cleanup() { m_dialog.reset(); }

    // Checks the state right after construction, with no setShareData call: texts, item lists and
    // ranges are there, while the table, the depths and the check boxes are still empty.
    void formBeforeAnyRecord()
    {
        // Must exist before the dialog, since connections that fail do so with a warning while the
        // constructor wires up the signals.
        ConnectWarningGuard guard;
        PrinterSetupDialog dialog;
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join('\n')));

        QCOMPARE(dialog.objectName(), QStringLiteral("PrinterSetupDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("打印输出设置"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));

        auto *table = child<QTableWidget>(&dialog, QStringLiteral("tableWidgetCustomParams"));
        // The rows arrive with a record: after setShareData the table has 10, one for each name
        // and value pair.
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("自定义标题"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("自定义内容"));

        for (const char *name : {"cBoxTitleTextFontSize", "cBoxContentFontSize", "cBoxScalerTextFontSize"}) {
            auto *combo = child<QComboBox>(&dialog, QLatin1String(name));
            // Sizes 8 to 26 in steps of one give 19 items, so the size shown is the index plus 8.
            // Index 18 is size 26, and the settings store the index.
            QCOMPARE(combo->count(), 19);
            QCOMPARE(combo->currentText(), QStringLiteral("8"));
            QCOMPARE(combo->itemText(18), QStringLiteral("26"));
        }
        auto *section = child<QComboBox>(&dialog, QStringLiteral("cBoxSectionLen"));
        // The steps widen from 0.5 m to 1 m after 4.0m and to 2 m after 8.0m. Other tests use
        // these positions: index 8 is 5.0m and index 12 is 10.0m, while 4.5 m has no item.
        const QStringList sectionItems = {"0.5m", "1.0m", "1.5m", "2.0m",  "2.5m",  "3.0m",  "3.5m",  "4.0m",  "5.0m",
                                          "6.0m", "7.0m", "8.0m", "10.0m", "12.0m", "14.0m", "16.0m", "18.0m", "20.0m"};
        QCOMPARE(section->count(), sectionItems.size());
        for (int i = 0; i < sectionItems.size(); ++i)
            QCOMPARE(section->itemText(i), sectionItems[i]);
        QCOMPARE(section->currentText(), QStringLiteral("0.5m"));
        auto *cols = child<QComboBox>(&dialog, QStringLiteral("cBoxCols"));
        // Items run from 1 to 10, so the column count is the index plus one; index 9 stands for 10
        // columns.
        QCOMPARE(cols->count(), 10);
        QCOMPARE(cols->itemText(9), QStringLiteral("10"));
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxRows"))->count(), 1);
        auto *mode = child<QComboBox>(&dialog, QStringLiteral("cBoxOutputMode"));
        QCOMPARE(mode->itemText(0), QStringLiteral("一般模式"));
        QCOMPARE(mode->itemText(1), QStringLiteral("仅展开图"));
        auto *mileage = child<QComboBox>(&dialog, QStringLiteral("cBoxCylinderMileage"));
        QCOMPARE(mileage->itemText(0), QStringLiteral("递增"));
        QCOMPARE(mileage->itemText(1), QStringLiteral("递减"));

        for (const char *name :
             {"spinBoxLeftMargin", "spinBoxRightMargin", "spinBoxTopMargin", "spinBoxBottomMargin"}) {
            auto *spin = child<QSpinBox>(&dialog, QLatin1String(name));
            // 20 is the value before any settings are loaded. The stored margins 2 to 5 in
            // loadedDialog() differ from it on purpose, so that a load really moves the boxes.
            QCOMPARE(spin->value(), 20);
            QCOMPARE(spin->minimum(), 0);
            QCOMPARE(spin->maximum(), 100);
        }
        QVERIFY(child<QLineEdit>(&dialog, QStringLiteral("lEditStartDepth"))->text().isEmpty());
        QVERIFY(child<QLineEdit>(&dialog, QStringLiteral("lEditStopDepth"))->text().isEmpty());
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));

        // Both depth labels bear one object name.
        QStringList depthLabels;
        // findChild would return just one of the two labels. findChildren gives both, and the
        // comparison below also fixes their order, start before stop.
        for (QLabel *label : dialog.findChildren<QLabel *>(QStringLiteral("labelStartDepth")))
            depthLabels << label->text();
        QCOMPARE(depthLabels, QStringList({QStringLiteral("起始深度(m)："), QStringLiteral("结束深度(m)：")}));

        const QStringList buttons = {"btnProjectInfo",  "btnExport2Word", "btnExport2Image",
                                     "btnPrintPreview", "btnPrint",       "btnExit"};
        const QStringList buttonTexts = {"工程信息", "打印到word", "打印到图片", "打印预览", "打印", "退出"};
        // Under the options, outside their scrolled area: in view on any screen.
        auto *column = child<QVBoxLayout>(&dialog, QStringLiteral("vLayoutImage"));
        for (int i = 0; i < buttons.size(); ++i) {
            auto *button = child<QPushButton>(&dialog, buttons[i]);
            QCOMPARE(button->text(), buttonTexts[i]);
            // The first button stands at position 1, behind whatever holds position 0. A button
            // that is not directly in this layout would give -1 here.
            QCOMPARE(column->indexOf(button), 1 + i);
        }
    }

    // Checks that hidden widgets are left out of the layout, by comparing real geometry with the
    // layouts' own rectangles and spacing.
    void hiddenWidgetsTakeNoRoom()
    {
        PrinterSetupDialog dialog;
        // The dialog has to be on screen: child widgets of an unshown dialog are never visible, so
        // the checks below would pass for nothing, and the layouts would not yet have placed
        // anything.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        for (const char *name : {"checkBoxContent", "checkBoxScalerText", "groupBoxPageNum", "labelRows", "cBoxRows",
                                 "checkBoxCylinderSingle"})
            QVERIFY2(!child<QWidget>(&dialog, QLatin1String(name))->isVisible(), name);
        QVERIFY(!child<QWidget>(&dialog, QStringLiteral("groupBoxPageNum"))->isEnabled());

        // The scale group is followed directly by the cylinder group: the page-number group is not there.
        auto *pageSetup = child<QVBoxLayout>(&dialog, QStringLiteral("vLayoutPageSetup"));
        const QRect scaler = child<QWidget>(&dialog, QStringLiteral("groupBoxScaler"))->geometry();
        const QRect cylinder = child<QWidget>(&dialog, QStringLiteral("groupBoxCylinderSetup"))->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A group with
        // top 10 and height 20 has bottom 29; with spacing 6 the next one starts at 36, and 36 -
        // 29 - 1 = 6.
        QCOMPARE(cylinder.top() - scaler.bottom() - 1, pageSetup->spacing());

        // The font-size combos end where their group's layout ends: the hidden check boxes leave no gap.
        for (const char *layoutName : {"hLayoutContent", "hLayoutScaler"}) {
            auto *layout = child<QHBoxLayout>(&dialog, QLatin1String(layoutName));
            // Hidden widgets keep their place in a layout's item list, so the combo is item 3
            // although the check box beside it takes no room.
            QWidget *combo = layout->itemAt(3)->widget();
            // Both sides use the same last-pixel convention and the same parent's coordinates, so
            // no correction is needed here.
            QCOMPARE(combo->geometry().right(), layout->contentsRect().right());
        }

        // Row 0 shows the output mode alone, row 6 column 1 the 3D box alone.
        auto *grid = child<QGridLayout>(&dialog, QStringLiteral("gridLayoutImage"));
        // A widget that fills its whole cell shares it with nothing else visible. If labelRows or
        // cBoxRows took space in row 0, the two rectangles would differ.
        QCOMPARE(child<QWidget>(&dialog, QStringLiteral("cBoxOutputMode"))->geometry(), grid->cellRect(0, 1));
        QVERIFY(child<QWidget>(&dialog, QStringLiteral("checkBoxCylinder3D"))->isVisible());
        QCOMPARE(child<QWidget>(&dialog, QStringLiteral("checkBoxCylinder3D"))->geometry(), grid->cellRect(6, 1));
    }

    // Spare height goes to the empty space above the buttons; the six buttons stay alike.
    void buttonsKeepTheirHeightInATallDialog()
    {
        // Compares the first two buttons after stretching the window: equal sizes and a small gap
        // show that the extra height did not go into or between them.
        PrinterSetupDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Made taller by the user than the screen it opened on.
        dialog.resize(1000, 1100);
        // A window system may apply a resize later and may grant less than was asked, so the test
        // waits for 1000 of the 1100 pixels instead of testing at once.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.height() >= 1000, 30000);
        const QRect first = child<QWidget>(&dialog, QStringLiteral("btnProjectInfo"))->geometry();
        const QRect second = child<QWidget>(&dialog, QStringLiteral("btnExport2Word"))->geometry();
        QVERIFY(dialog.height() >= 1000);
        QCOMPARE(first.height(), second.height());
        QCOMPARE(first.width(), second.width());
        // The limit of 20 pixels leaves room for any ordinary layout spacing, but spare height
        // shared out between the buttons would exceed it.
        QVERIFY(second.top() - first.bottom() < 20);
    }

    // The last column names the keys that loading may write, in the order of the writes. A stored
    // depth of -100 means that none was chosen yet, and the record's depth takes its place.
    void loadFillsDepthsFromTheRecord_data()
    {
        QTest::addColumn<QString>("storedStart");
        QTest::addColumn<QString>("storedStop");
        QTest::addColumn<int>("moveDir");
        QTest::addColumn<QString>("shownStart");
        QTest::addColumn<QString>("shownStop");
        QTest::addColumn<QStringList>("written");

        // The file: 10 m start, 20000 counts of 1 mm = 20 m.
        const QString start = QStringLiteral("recStartDepth");
        const QString stop = QStringLiteral("recStopDepth");
        QTest::newRow("both unset") << "-100.000000"
                                    << "-100.000000" << 1 << "10.00"
                                    << "30.00" << QStringList({start, stop});
        // With direction 2 the length is subtracted: 10 m - 20 m = -10 m becomes the stop,
        // although it lies below the start.
        QTest::newRow("both unset, moving backwards") << "-100.000000"
                                                      << "-100.000000" << 2 << "10.00"
                                                      << "-10.00" << QStringList({start, stop});
        // Both texts are within about 1e-13 of -100 and still count as unset. The later row with
        // -100.001 is off by a thousandth and is taken as a real depth.
        QTest::newRow("unset within the fuzzy rule") << "-100.0000000000001"
                                                     << "-99.99999999999999" << 1 << "10.00"
                                                     << "30.00" << QStringList({start, stop});
        // An empty range is repaired at its stop alone: the start stays at 5 m, although it lies
        // above the file's 10 m, and the stop becomes the file's 30 m.
        QTest::newRow("stop equal to start") << "5.000000"
                                             << "5.000000" << 1 << "5.00"
                                             << "30.00" << QStringList({stop});
        QTest::newRow("stop unset only") << "12.500000"
                                         << "-100.000000" << 1 << "12.50"
                                         << "30.00" << QStringList({stop});
        QTest::newRow("both set") << "12.500000"
                                  << "18.250000" << 1 << "12.50"
                                  << "18.25" << QStringList();
        // Rounding to two decimals makes the field read -100.00, the same as the unset mark would.
        // The empty list of writes shows that the value was nevertheless kept.
        QTest::newRow("just off -100 counts as set") << "-100.001"
                                                     << "18.250000" << 1 << "-100.00"
                                                     << "18.25" << QStringList();
    }
    void loadFillsDepthsFromTheRecord()
    {
        QFETCH(QString, storedStart);
        QFETCH(QString, storedStop);
        QFETCH(int, moveDir);
        QFETCH(QString, shownStart);
        QFETCH(QString, shownStop);
        QFETCH(QStringList, written);

        // Stored as text in the file, so the loader meets exactly these digits, including those in
        // the 13th decimal place.
        setKeyBehindBack(QStringLiteral("recStartDepth"), storedStart);
        setKeyBehindBack(QStringLiteral("recStopDepth"), storedStop);
        PrinterSetupDialog dialog;

        // Started after the settings were prepared and the dialog built, so the captured writes
        // come from setShareData alone.
        LogCapture log;
        dialog.setShareData(makeRecord(10.0, 20000, 1.0, moveDir));

        QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("lEditStartDepth"))->text(), shownStart);
        QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("lEditStopDepth"))->text(), shownStop);
        QStringList expectedWrites;
        for (const QString &key : written)
            expectedWrites << writeLine(key);
        // Compares the order too: when both depths are replaced, the start is written before the
        // stop.
        QCOMPARE(writesIn(log), expectedWrites);
        if (written.contains(QStringLiteral("recStartDepth")))
            QCOMPARE(fileText(QStringLiteral("recStartDepth")).toDouble(), shownStart.toDouble());
        if (written.contains(QStringLiteral("recStopDepth")))
            QCOMPARE(fileText(QStringLiteral("recStopDepth")).toDouble(), shownStop.toDouble());
        // This line reports the range worked out from the record, so it is the same in every row
        // with the same direction, whatever depths were stored.
        QVERIFY(log.contains(moveDir == 2 ? QStringLiteral("start_depth, stop_depth ... 10.000000, -10.000000")
                                          : QStringLiteral("start_depth, stop_depth ... 10.000000, 30.000000")));
    }

    // Loading moves nearly all controls, and their change signals lead to slots that store values.
    // The test checks that the stored settings arrive in the controls and that none is written
    // back on the way.
    void loadShowsStoredSettingsAndWritesNothing()
    {
        SystemConfig::setRecTitleText(QStringLiteral("钻孔电视检测报告"));
        SystemConfig::setRecTitleFontSize(12);
        SystemConfig::setRecTextFontSize(4);
        SystemConfig::setRecHeaderFontSize(18);
        // The margins 0 and 100 are the two ends of the spin boxes' range, and 10 is the last
        // column item, so an off-by-one or clamping mistake would show here.
        SystemConfig::setRecPageLeftMargin(0);
        SystemConfig::setRecPageRightMargin(7);
        SystemConfig::setRecPageTopMargin(100);
        SystemConfig::setRecPageBottomMargin(33);
        SystemConfig::setRecImageCols(10);
        SystemConfig::setRecSectionLen(12.0);
        // 1 m to 2 m lies wholly outside the record's 10 m to 30 m. Loading shows these depths
        // unchanged, so stored depths are not clamped to the file.
        SystemConfig::setRecStartDepth(1.0);
        SystemConfig::setRecStopDepth(2.0);
        // The four flags set here are the opposite of their defaults, while the depth scale, the
        // rock mark number, the title and others keep theirs. The check boxes therefore have to
        // follow both kinds of value.
        SystemConfig::setBlRecScaler(false);
        SystemConfig::setBlRecRockMark(false);
        SystemConfig::setBlRecElevationVal(true);
        SystemConfig::setBlRecCylinder3D(false);
        SystemConfig::setRecImageOutputMode(1);
        SystemConfig::setMileageFormat(0);
        SystemConfig::setMileagePrefix(QStringLiteral("DK"));

        auto record = makeRecord(10.0, 20000, 1.0);
        putSlot(record->headerExt.customParamName[0], gb18030(QStringLiteral("钻孔编号：")));
        putSlot(record->headerExt.customParamValue[0], gb18030(QStringLiteral("ZK-07")));
        // A name filling its whole slot has no terminator: the next slot's bytes are not part of it.
        const QString full = QString(64, QChar(0x5CA9)); // 64 x "岩" = 128 bytes
        // This is the last name slot, and the bytes of the first value slot follow it. A reader
        // that ran on to the next zero byte would append "ZK-07" to the 64 characters.
        putSlot(record->headerExt.customParamName[9], gb18030(full));
        putSlot(record->headerExt.customParamValue[0], gb18030(QStringLiteral("ZK-07")));

        PrinterSetupDialog dialog;
        LogCapture log;
        dialog.setShareData(record);
        // A write here would mean that filling a control ran its slot as if the user had acted.
        QCOMPARE(writesIn(log), QStringList());
        QVERIFY(!log.contains(QStringLiteral("打印段长改变")));

        auto *table = child<QTableWidget>(&dialog, QStringLiteral("tableWidgetCustomParams"));
        QCOMPARE(table->rowCount(), 10);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("钻孔编号："));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("ZK-07"));
        QCOMPARE(table->item(9, 0)->text(), full);
        // A slot of zeros still gets a table item, with empty text, so the user can edit it.
        QCOMPARE(table->item(5, 1)->text(), QString());

        QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("lEditTitleText"))->text(),
                 QStringLiteral("钻孔电视检测报告"));
        // The stored index 12 gives size 12 + 8 = 20; below, 4 gives 12 and 18 gives 26.
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxTitleTextFontSize"))->currentText(),
                 QStringLiteral("20"));
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxContentFontSize"))->currentText(), QStringLiteral("12"));
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxScalerTextFontSize"))->currentText(),
                 QStringLiteral("26"));
        QCOMPARE(child<QSpinBox>(&dialog, QStringLiteral("spinBoxLeftMargin"))->value(), 0);
        QCOMPARE(child<QSpinBox>(&dialog, QStringLiteral("spinBoxRightMargin"))->value(), 7);
        QCOMPARE(child<QSpinBox>(&dialog, QStringLiteral("spinBoxTopMargin"))->value(), 100);
        QCOMPARE(child<QSpinBox>(&dialog, QStringLiteral("spinBoxBottomMargin"))->value(), 33);
        // Here the stored number is the count itself: 10 columns select index 9.
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxCols"))->currentText(), QStringLiteral("10"));
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxSectionLen"))->currentText(), QStringLiteral("12.0m"));
        QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("lEditStartDepth"))->text(), QStringLiteral("1.00"));
        QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("lEditStopDepth"))->text(), QStringLiteral("2.00"));
        QVERIFY(!child<QCheckBox>(&dialog, QStringLiteral("checkBoxScaler"))->isChecked());
        QVERIFY(!child<QCheckBox>(&dialog, QStringLiteral("checkBoxRockMark"))->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, QStringLiteral("checkBoxRockMarkNo"))->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, QStringLiteral("checkBoxElevationVal"))->isChecked());
        QVERIFY(!child<QCheckBox>(&dialog, QStringLiteral("checkBoxCylinder3D"))->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, QStringLiteral("checkBoxDepthScale"))->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, QStringLiteral("checkBoxTitleText"))->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, QStringLiteral("checkBoxContent"))->isChecked());
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxOutputMode"))->currentText(),
                 QStringLiteral("仅展开图"));
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxPageNumStyle"))->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxCylinderMileage"))->currentText(),
                 QStringLiteral("递增"));
        QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("lEditCylinderMileagePrefix"))->text(), QStringLiteral("DK"));
        // Mode 1 is the one for unrolled images alone. It leaves the depth scale and the
        // single-cylinder box enabled and switches off the other 16 controls of the list.
        QCOMPARE(enabledModeControls(&dialog),
                 QStringList({QStringLiteral("checkBoxDepthScale"), QStringLiteral("checkBoxCylinderSingle")}));
    }

    // Stored values that no item shows leave the combo boxes without a current item and are kept.
    void valuesOutsideTheItemsAreKept()
    {
        // Gives the section box a known item first, so that the later check can tell "left where
        // it was" from "reset to the first item".
        SystemConfig::setRecSectionLen(3.0);
        PrinterSetupDialog dialog;
        dialog.setShareData(makeRecord(10.0, 20000, 1.0));
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxSectionLen"))->currentText(), QStringLiteral("3.0m"));

        // Each value lies just outside what the boxes offer: font index 19 after the last index
        // 18, 12 columns after 10, two rows where one item exists, and 4.5 m between 4.0m and
        // 5.0m.
        setKeyBehindBack(QStringLiteral("recTitleFontSize"), QStringLiteral("19"));
        setKeyBehindBack(QStringLiteral("recImageCols"), QStringLiteral("12"));
        setKeyBehindBack(QStringLiteral("recImageRows"), QStringLiteral("2"));
        setKeyBehindBack(QStringLiteral("recImageOutputMode"), QStringLiteral("2"));
        setKeyBehindBack(QStringLiteral("nMileageFormat"), QStringLiteral("-1"));
        setKeyBehindBack(QStringLiteral("recSectionLen"), QStringLiteral("4.500000"));

        LogCapture log;
        // Loads again into the dialog already filled, so the boxes move from a valid item to none.
        // That move is a change of index as well and must not store anything.
        dialog.loadSettings();
        QCOMPARE(writesIn(log), QStringList());
        for (const char *name :
             {"cBoxTitleTextFontSize", "cBoxCols", "cBoxRows", "cBoxOutputMode", "cBoxCylinderMileage"})
            QCOMPARE(child<QComboBox>(&dialog, QLatin1String(name))->currentIndex(), -1);
        // 4.5 m is no item: the box stays where it was.
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("cBoxSectionLen"))->currentText(), QStringLiteral("3.0m"));
        // Had the slots stored what the boxes now show, these keys would hold values made from
        // index -1. The file still has the texts put there above.
        QCOMPARE(fileText(QStringLiteral("recTitleFontSize")), QStringLiteral("19"));
        QCOMPARE(fileText(QStringLiteral("recImageCols")), QStringLiteral("12"));
        QCOMPARE(fileText(QStringLiteral("recImageRows")), QStringLiteral("2"));
        QCOMPARE(fileText(QStringLiteral("recImageOutputMode")), QStringLiteral("2"));
        QCOMPARE(fileText(QStringLiteral("nMileageFormat")), QStringLiteral("-1"));
        QCOMPARE(fileText(QStringLiteral("recSectionLen")), QStringLiteral("4.500000"));
        // An unknown mode leaves every mode control disabled.
        QCOMPARE(enabledModeControls(&dialog), QStringList());
    }

    // The table turns each control into two rows: one where the user's choice differs from the
    // stored value and must be written, and one where the same value is stored already and must
    // not be.
    void slotWritesOnlyChangedValues_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("action");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("behindBack"); // stored before the user acts; empty: as loaded
        QTest::addColumn<QString>("fileAfter");
        QTest::addColumn<QStringList>("logLines"); // the slot's own lines, in order
        QTest::addColumn<bool>("writes");

        // One control with the value to give it. firstLines and sameFirstLines are the lines a
        // slot logs before it compares, for a differing and for an equal stored value; changeLines
        // follow when it stores.
        struct Row {
            const char *control;
            Action action;
            QVariant changed;
            const char *key;
            const char *storedAsChanged; // the file text of `changed`
            QStringList changeLines;
            QStringList firstLines; // logged whatever the comparison gives
            QStringList sameFirstLines;
        };
        // The number is Qt's check state: 0 for unchecked and 2 for checked. The value 1 is the
        // partial state and does not occur here.
        auto state = [](const char *slot, int s) {
            return QStringList({QStringLiteral("%1: state ... %2").arg(QLatin1String(slot)).arg(s)});
        };
        // What goes into the file depends on the control: fonts and modes store the index, columns
        // the index plus one (9 gives "10"), and the section its metres (index 12 gives
        // "10.000000"). Check boxes store 0 or 1, not the check state.
        const QList<Row> rows = {
            {"cBoxTitleTextFontSize", ChooseIndex, 6, "recTitleFontSize", "6", {"标题栏字体改变"}, {}, {}},
            {"cBoxContentFontSize", ChooseIndex, 0, "recTextFontSize", "0", {"正文字体改变"}, {}, {}},
            {"cBoxScalerTextFontSize", ChooseIndex, 18, "recHeaderFontSize", "18", {"刻度字体改变"}, {}, {}},
            {"cBoxOutputMode", ChooseIndex, 1, "recImageOutputMode", "1", {"图片输出模式改变"}, {}, {}},
            {"cBoxCols", ChooseIndex, 9, "recImageCols", "10", {"打印列数改变"}, {}, {}},
            {"cBoxSectionLen",
             ChooseIndex,
             12,
             "recSectionLen",
             "10.000000",
             {"打印段长改变"},
             {"index, sectionLen ... 12, 2.000000"},
             {"index, sectionLen ... 12, 10.000000"}},
            {"cBoxCylinderMileage", ChooseIndex, 0, "nMileageFormat", "0", {"里程格式改变"}, {}, {}},
            {"spinBoxLeftMargin", SetSpin, 0, "recPageLeftMargin", "0", {"内容边距改变"}, {}, {}},
            {"spinBoxRightMargin", SetSpin, 100, "recPageRightMargin", "100", {"内容边距改变"}, {}, {}},
            {"spinBoxTopMargin", SetSpin, 15, "recPageTopMargin", "15", {"内容边距改变"}, {}, {}},
            {"spinBoxBottomMargin", SetSpin, 6, "recPageBottomMargin", "6", {"内容边距改变"}, {}, {}},
            {"lEditCylinderMileagePrefix",
             TypeAndEnter,
             QStringLiteral("里程DK"),
             "strMileagePrefix",
             "里程DK",
             {"里程前缀编辑完成"},
             {},
             {}},
            {"checkBoxScaler",
             SetChecked,
             false,
             "blRecScaler",
             "0",
             state("on_checkBoxScaler_stateChanged", 0),
             {},
             {}},
            {"checkBoxDepthScale",
             SetChecked,
             false,
             "blRecDepth",
             "0",
             state("on_checkBoxDepthScale_stateChanged", 0),
             {"blFlag, blRecDepth ... 0, 1"},
             {"blFlag, blRecDepth ... 0, 0"}},
            {"checkBoxElevation",
             SetChecked,
             false,
             "blRecElevation",
             "0",
             state("on_checkBoxElevation_stateChanged", 0),
             {},
             {}},
            {"checkBoxCylinder3D",
             SetChecked,
             false,
             "blRecCylinder3D",
             "0",
             state("on_checkBoxCylinder3D_stateChanged", 0),
             {},
             {}},
            {"checkBoxFisher",
             SetChecked,
             false,
             "blRecFisher",
             "0",
             state("on_checkBoxFisher_stateChanged", 0),
             {},
             {}},
            {"checkBoxElevationVal",
             SetChecked,
             true,
             "blRecElevationVal",
             "1",
             state("on_checkBoxElevationVal_stateChanged", 2),
             {},
             {}},
            {"checkBoxRockInfo",
             SetChecked,
             false,
             "blRecRockInfo",
             "0",
             state("on_checkBoxRockInfo_stateChanged", 0),
             {},
             {}},
            {"checkBoxRockMark",
             SetChecked,
             false,
             "blRecRockMark",
             "0",
             state("on_checkBoxRockMark_stateChanged", 0),
             {},
             {}},
            {"checkBoxRockMarkNo",
             SetChecked,
             false,
             "blRecRockMarkNo",
             "0",
             state("on_checkBoxRockMarkNo_stateChanged", 0),
             {},
             {}},
            {"checkBoxVarRadium",
             SetChecked,
             false,
             "blRecVarRadium",
             "0",
             state("on_checkBoxVarRadium_stateChanged", 0),
             {},
             {}},
            {"checkBoxAutoMargin",
             SetChecked,
             true,
             "blRecAutoMargin",
             "1",
             state("on_checkBoxAutoMargin_stateChanged", 2),
             {},
             {}},
            {"checkBoxGapInfo",
             SetChecked,
             false,
             "blRecRockGapInfo",
             "0",
             state("on_checkBoxGapInfo_stateChanged", 0),
             {},
             {}},
            {"checkBoxTitleText",
             SetChecked,
             false,
             "blRecTitle",
             "0",
             state("on_checkBoxTitleText_stateChanged", 0),
             {},
             {}},
        };
        for (const Row &row : rows) {
            const QString key = QLatin1String(row.key);
            // Control names and keys are plain ASCII, but the stored text of the prefix row is
            // Chinese and has to go through fromUtf8. The expected log puts the lines before the
            // comparison ahead of those for the change.
            QTest::addRow("%s changed", row.control)
                << QString::fromLatin1(row.control) << int(row.action) << row.changed << key << QString()
                << QString::fromUtf8(row.storedAsChanged) << row.firstLines + row.changeLines << true;
            // Another part of the program stored the same value already: choosing it writes nothing.
            QTest::addRow("%s already stored", row.control)
                << QString::fromLatin1(row.control) << int(row.action) << row.changed << key
                << QString::fromUtf8(row.storedAsChanged) << QString::fromUtf8(row.storedAsChanged)
                << row.sameFirstLines << false;
        }
        // The hidden single-cylinder box: only mode 1 enables it, its key defaults to false.
        QTest::newRow("checkBoxCylinderSingle changed")
            << "checkBoxCylinderSingle" << int(SetChecked) << QVariant(true) << "blRecSingleCylinder" << QString()
            << "1" << QStringList({"on_checkBoxCylinderSingle_stateChanged: state ... 2"}) << true;
        // The section-length slot without an item stores nothing and still logs both lines.
        QTest::newRow("cBoxSectionLen no item")
            << "cBoxSectionLen" << int(ChooseIndex) << QVariant(-1) << "recSectionLen" << QString() << "2.000000"
            << QStringList({"index, sectionLen ... -1, 2.000000", "打印段长改变"}) << false;
        // Index -1 plus one would be 0 columns. The slot must leave the loaded 2 in the file.
        QTest::newRow("cBoxCols no item") << "cBoxCols" << int(ChooseIndex) << QVariant(-1) << "recImageCols"
                                          << QString() << "2" << QStringList() << false;
        // The font slots store the index itself, so without this rule -1 would replace the loaded
        // 12.
        QTest::newRow("cBoxTitleTextFontSize no item")
            << "cBoxTitleTextFontSize" << int(ChooseIndex) << QVariant(-1) << "recTitleFontSize" << QString() << "12"
            << QStringList() << false;
    }
    void slotWritesOnlyChangedValues()
    {
        QFETCH(QString, control);
        QFETCH(int, action);
        QFETCH(QVariant, input);
        QFETCH(QString, key);
        QFETCH(QString, behindBack);
        QFETCH(QString, fileAfter);
        QFETCH(QStringList, logLines);
        QFETCH(bool, writes);

        // The loaded dialog holds settings unlike the controls' initial values, so the control
        // under test starts from a known stored state.
        PrinterSetupDialog *dialog = loadedDialog();
        // This box is disabled in the default mode. Switching to mode 1 stores the mode, which is
        // why it happens before the log capture starts.
        if (control == QLatin1String("checkBoxCylinderSingle")) {
            child<QComboBox>(dialog, QStringLiteral("cBoxOutputMode"))->setCurrentIndex(1);
        }
        // Changes the setting after the load, so the control still shows the old value. Acting on
        // it then fires its signal and runs the slot, which must find the new value already
        // stored.
        if (!behindBack.isEmpty())
            setKeyBehindBack(key, behindBack);
        QSignalSpy changed(dialog, &PrinterSetupDialog::printCustomTextChanged);

        LogCapture log;
        QWidget *widget = child<QWidget>(dialog, control);
        // Qt lets code change a disabled widget, so without this check the row would pass for a
        // control the user could not reach.
        QVERIFY(widget->isEnabled());
        switch (Action(action)) {
        case ChooseIndex:
            // The combo box signals a change only when the index really moves, so each input must
            // differ from the index set by the load.
            static_cast<QComboBox *>(widget)->setCurrentIndex(input.toInt());
            break;
        case SetChecked:
            // Setting the state a box already has emits nothing. The check catches a row whose
            // value equals the default before it turns into a puzzling log mismatch.
            QVERIFY(static_cast<QCheckBox *>(widget)->isChecked() != input.toBool());
            static_cast<QCheckBox *>(widget)->setChecked(input.toBool());
            break;
        case SetSpin:
            static_cast<QSpinBox *>(widget)->setValue(input.toInt());
            break;
        case TypeAndEnter:
            static_cast<QLineEdit *>(widget)->setText(input.toString());
            // setText() alone does not count as finished editing; Return does, and that is when
            // the prefix is stored.
            QTest::keyClick(widget, Qt::Key_Return);
            break;
        }

        QCOMPARE(fileText(key), fileAfter);
        QStringList slotLines;
        for (const QString &line : log.messages()) {
            // Lines from the saving code are dropped here because the writes are compared on their
            // own below. The other two patterns are filtered out so that the slot's own lines
            // remain.
            if (!line.startsWith(QStringLiteral("保存系统配置")) && !line.startsWith(QStringLiteral("flag ...")) &&
                !line.contains(QStringLiteral(": newText.isNull()")))
                slotLines << line;
        }
        QCOMPARE(slotLines, logLines);
        // Exactly one write, and of the right key. A slot that saved a neighbouring setting as
        // well would add a second line.
        QCOMPARE(writesIn(log), writes ? QStringList({writeLine(key)}) : QStringList());
        // The signal announces changes of the title and the custom parameters; the settings in
        // this table must not raise it.
        QCOMPARE(changed.count(), 0);
    }

    // Unlike the slots in the table above, the title does not compare with the stored text: Return
    // writes and signals even when nothing was typed.
    void titleRewrittenOnEveryEnter()
    {
        PrinterSetupDialog *dialog = loadedDialog();
        QSignalSpy changed(dialog, &PrinterSetupDialog::printCustomTextChanged);
        auto *title = child<QLineEdit>(dialog, QStringLiteral("lEditTitleText"));
        QCOMPARE(title->text(), QStringLiteral("检测报告"));

        LogCapture log;
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(writesIn(log), QStringList({writeLine(QStringLiteral("strRecTitleText"))}));
        QVERIFY(log.contains(QStringLiteral("用户自定义信息更改")));
        QCOMPARE(changed.count(), 1);

        // The characters <, & and > have a meaning in XML. Reading the same text back through the
        // parser shows that they were escaped when stored.
        title->setText(QStringLiteral("孔内成像检测报告 <&>"));
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(fileText(QStringLiteral("strRecTitleText")), QStringLiteral("孔内成像检测报告 <&>"));
    }

    // The expected depths are those in the file after Return. A refused depth is replaced by the
    // record's own end, shown with two decimals, while an accepted one stays in the field as
    // typed.
    void depthSlots_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("moveDir");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("storedStart");
        QTest::addColumn<double>("storedStop");
        QTest::addColumn<QString>("said"); // the box that says a refused depth, answered "OK"

        // Loaded: start 12.5, stop 18.25; the file runs from 10 m for 20 m.
        QTest::newRow("start moved") << "lEditStartDepth"
                                     << "15" << 1 << "15" << 15.0 << 18.25 << "";
        // Equal depths are refused too, since the range would be empty: 18.25 is not below 18.25,
        // so the start falls back to the record's 10 m.
        QTest::newRow("start not below stop")
            << "lEditStartDepth"
            << "18.25" << 1 << "10.00" << 10.0 << 18.25
            << "起始深度 18.25 m 不小于结束深度 18.25 m，已改为图像数据的起始深度 10.00 m。";
        QTest::newRow("start past stop")
            << "lEditStartDepth"
            << "40" << 1 << "10.00" << 10.0 << 18.25
            << "起始深度 40.00 m 不小于结束深度 18.25 m，已改为图像数据的起始深度 10.00 m。";
        // Text that is no number converts to 0. As a start, 0 lies below the stop of 18.25 and is
        // accepted, so 0 is stored while the field keeps the text.
        QTest::newRow("start not a number") << "lEditStartDepth"
                                            << "abc" << 1 << "abc" << 0.0 << 18.25 << "";
        // QString can convert "nan" and "inf" to such values, and NaN compares false with
        // everything, so it would pass a check of the order. Both are expected to be stored as 0,
        // like other text without a number.
        QTest::newRow("start nan") << "lEditStartDepth"
                                   << "nan" << 1 << "nan" << 0.0 << 18.25 << "";
        QTest::newRow("start inf") << "lEditStartDepth"
                                   << "inf" << 1 << "inf" << 0.0 << 18.25 << "";
        // Compared as numbers, 12.500 equals the stored 12.5: nothing is written and the field is
        // not reformatted.
        QTest::newRow("start unchanged") << "lEditStartDepth"
                                         << "12.500" << 1 << "12.500" << 12.5 << 18.25 << "";
        // Three decimals survive in both the field and the file; the two-decimal form is for
        // depths the dialog fills in itself.
        QTest::newRow("stop moved") << "lEditStopDepth"
                                    << "25.125" << 1 << "25.125" << 12.5 << 25.125 << "";
        QTest::newRow("stop not above start")
            << "lEditStopDepth"
            << "12.5" << 1 << "30.00" << 12.5 << 30.0
            << "结束深度 12.50 m 不大于起始深度 12.50 m，已改为图像数据的结束深度 30.00 m。";
        QTest::newRow("stop above start backwards")
            << "lEditStopDepth"
            << "3" << 2 << "30.00" << 12.5 << 30.0
            << "结束深度 3.00 m 不大于起始深度 12.50 m，已改为图像数据的结束深度 30.00 m。";
        // An empty field converts to 0 as well, but as a stop 0 lies below the start of 12.5. It
        // is therefore refused, and the message names the depth as 0.00.
        QTest::newRow("stop not a number")
            << "lEditStopDepth"
            << "" << 1 << "30.00" << 12.5 << 30.0
            << "结束深度 0.00 m 不大于起始深度 12.50 m，已改为图像数据的结束深度 30.00 m。";
        QTest::newRow("stop unchanged") << "lEditStopDepth"
                                        << "18.25" << 1 << "18.25" << 12.5 << 18.25 << "";
    }
    void depthSlots()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, moveDir);
        QFETCH(QString, shown);
        QFETCH(double, storedStart);
        QFETCH(double, storedStop);
        QFETCH(QString, said);

        SystemConfig::setRecStartDepth(12.5);
        SystemConfig::setRecStopDepth(18.25);
        PrinterSetupDialog dialog;
        dialog.setShareData(makeRecord(10.0, 20000, 1.0, moveDir));
        QSignalSpy changed(&dialog, &PrinterSetupDialog::printCustomTextChanged);

        LogCapture log;
        auto *edit = child<QLineEdit>(&dialog, field);
        edit->setText(typed);
        // The expectation has to stand before the key press: the message box is modal, so the key
        // click does not return until something has answered it.
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        if (!said.isEmpty())
            modal.expect(said, QStringLiteral("OK"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Also fails when a box appears that no row announced, because the number of boxes seen
        // must match exactly.
        QVERIFY2(modal.isDone() && modal.seen().size() == (said.isEmpty() ? 0 : 1), qPrintable(modal.report()));

        QCOMPARE(edit->text(), shown);
        QCOMPARE(fileText(QStringLiteral("recStartDepth")).toDouble(), storedStart);
        QCOMPARE(fileText(QStringLiteral("recStopDepth")).toDouble(), storedStop);
        // A write is expected when the final depth differs from the loaded one. A refused depth
        // leads to one write, that of the replacement, so the refused value is never stored in
        // between.
        const bool write = field == QLatin1String("lEditStartDepth") ? storedStart != 12.5 : storedStop != 18.25;
        QCOMPARE(writesIn(log).size(), write ? 1 : 0);
        QCOMPARE(changed.count(), 0);
    }

    // A depth typed out of order in the shown dialog, confirmed with Return through the window system: the box says
    // what the field now holds, and Return closes it; the field and the settings hold the said depth.
    void refusedDepthIsSaidThroughTheKeyboard_data()
    {
        // 300 counts of 1 mm from 28 m end at 28.30 m. The range is just 5 cm long, so a depth
        // rounded to fewer decimals would already break the comparison.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("said");
        // Rows 28.00 .. 28.30 m; the range 28.25 .. 28.30 m.
        QTest::newRow("stop under the start")
            << "lEditStopDepth"
            << "28.05"
            << "28.30"
            << "结束深度 28.05 m 不大于起始深度 28.25 m，已改为图像数据的结束深度 28.30 m。";
        QTest::newRow("start at the stop")
            << "lEditStartDepth"
            << "28.30"
            << "28.00"
            << "起始深度 28.30 m 不小于结束深度 28.30 m，已改为图像数据的起始深度 28.00 m。";
    }
    void refusedDepthIsSaidThroughTheKeyboard()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, said);
        SystemConfig::setRecStartDepth(28.25);
        SystemConfig::setRecStopDepth(28.30);
        PrinterSetupDialog dialog;
        dialog.setShareData(makeRecord(28.0, 300, 1.0));
        dialog.show();
        // Keys sent through the window system reach the active window, so the dialog must be on
        // screen before the first one is queued.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, 30000));
        auto *edit = child<QLineEdit>(&dialog, field);
        edit->setFocus();
        edit->setText(typed);
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        // Written by the handler below through a reference, so it has to live until the box has
        // closed.
        bool keyTaken = true;
        // No button is named; the handler closes the box itself by sending a Return to it.
        modal.expect(said, QString(), [&keyTaken](QWidget *box) {
            // Closing may delete the box while the handler is still waiting. The guarded pointer
            // then turns null instead of dangling.
            QPointer<QWidget> alive(box);
            queueKeyFromWindowSystem(box, Qt::Key_Return);
            keyTaken = TestWait::until([&alive] { return !alive || !alive->isVisible(); });
            // Without this way out, a box that ignores the key would keep its modal loop running
            // and the test would hang. The flag reports the failure afterwards.
            if (!keyTaken)
                qobject_cast<QDialog *>(box)->reject();
        });
        // Queuing returns at once, unlike a key click, so the line below has to wait until the box
        // has been met.
        queueKeyFromWindowSystem(edit, Qt::Key_Return);
        QVERIFY2(TestWait::until([&modal] { return modal.seen().size() == 1; }), qPrintable(modal.report()));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY2(keyTaken, "the box did not take the key");
        QCOMPARE(edit->text(), shown);
        // Only the edited field takes the record's depth; the other keeps the value stored at the
        // start.
        const double start = field == QLatin1String("lEditStartDepth") ? shown.toDouble() : 28.25;
        const double stop = field == QLatin1String("lEditStopDepth") ? shown.toDouble() : 28.30;
        QCOMPARE(SystemConfig::getRecStartDepth(), start);
        QCOMPARE(SystemConfig::getRecStopDepth(), stop);
        // Leaving the field afterwards says nothing more.
        ModalHelper after;
        // Losing the focus finishes the editing once more and runs the slot again. The field now
        // holds the accepted depth, so no second box may come up.
        edit->clearFocus();
        QCoreApplication::processEvents();
        QVERIFY2(after.isDone() && after.seen().isEmpty(), qPrintable(after.report()));
        dialog.hide();
    }

    // A survey kept at its recorded depths: its rows (12.35 .. 14.35 m, or 20 .. 40 m) lie well below its header's
    // start (0, or 5 m). The range defaults to the rows' depths, and a refused depth falls back to them; a survey
    // whose rows begin at the header's start keeps the header's range.
    void rowsRangeBelowTheHeaderStart_data()
    {
        // The first two rows have headers running from 0 to 14.35 m and from 5 to 40 m, while the
        // image rows start much deeper. In the third both start at 10 m, and the header's 30.00 is
        // expected rather than the slightly different last row at 30.0004.
        QTest::addColumn<double>("headerStart");
        QTest::addColumn<qint32>("totalPulses"); // of 1 mm
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<QString>("shownStart");
        QTest::addColumn<QString>("shownStop");
        QTest::newRow("kept at 12.35 m") << 0.0 << 14350 << 12.35 << 14.35 << "12.35"
                                         << "14.35";
        QTest::newRow("kept at 20 m") << 5.0 << 35000 << 20.0 << 40.0 << "20.00"
                                      << "40.00";
        QTest::newRow("rows at the header's start") << 10.0 << 20000 << double(float(10.0)) << 30.0004 << "10.00"
                                                    << "30.00";
    }
    void rowsRangeBelowTheHeaderStart()
    {
        QFETCH(double, headerStart);
        QFETCH(qint32, totalPulses);
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(QString, shownStart);
        QFETCH(QString, shownStop);
        // -100 marks both depths as unset, so loading has to choose them.
        SystemConfig::setRecStartDepth(-100.0);
        SystemConfig::setRecStopDepth(-100.0);
        PrinterSetupDialog dialog;
        // Must come before setShareData, which fills the depth fields and stores the defaults.
        dialog.setFileDepthRange(first, last);
        dialog.setShareData(makeRecord(headerStart, totalPulses, 1.0));
        auto *start = child<QLineEdit>(&dialog, QStringLiteral("lEditStartDepth"));
        auto *stop = child<QLineEdit>(&dialog, QStringLiteral("lEditStopDepth"));
        QCOMPARE(start->text(), shownStart);
        QCOMPARE(stop->text(), shownStop);
        // The stored number may carry more digits than the field, so it is compared in the field's
        // two-decimal form.
        QCOMPARE(QString::number(SystemConfig::getRecStartDepth(), 'f', 2), shownStart);
        QCOMPARE(QString::number(SystemConfig::getRecStopDepth(), 'f', 2), shownStop);

        // A start past the stop and a stop above the start fall back to the same depths, and say so.
        ModalHelper modal;
        // Both expectations are queued in the order of the key presses: first the start of 100,
        // past any stop here, then the stop of 0, which no start here lies below.
        modal.expect(QStringLiteral("起始深度 100.00 m 不小于结束深度 %1 m，已改为图像数据的起始深度 %2 m。")
                         .arg(shownStop, shownStart),
                     QStringLiteral("OK"));
        modal.expect(QStringLiteral("结束深度 0.00 m 不大于起始深度 %1 m，已改为图像数据的结束深度 %2 m。")
                         .arg(shownStart, shownStop),
                     QStringLiteral("OK"));
        start->setText(QStringLiteral("100"));
        QTest::keyClick(start, Qt::Key_Return);
        QCOMPARE(start->text(), shownStart);
        stop->setText(QStringLiteral("0"));
        QTest::keyClick(stop, Qt::Key_Return);
        QCOMPARE(stop->text(), shownStop);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(QString::number(SystemConfig::getRecStartDepth(), 'f', 2), shownStart);
        QCOMPARE(QString::number(SystemConfig::getRecStopDepth(), 'f', 2), shownStop);
    }

    // With no record there is no file range to fall back to. A depth out of order is then replaced
    // by the stored one, and nothing is written.
    void depthSlotsWithoutARecordKeepTheStoredDepth()
    {
        SystemConfig::setRecStartDepth(12.5);
        SystemConfig::setRecStopDepth(18.25);
        PrinterSetupDialog dialog;
        LogCapture log;
        auto *start = child<QLineEdit>(&dialog, QStringLiteral("lEditStartDepth"));
        // 40 lies past the stored stop of 18.25, and below 1 lies under the stored start of 12.5,
        // so both are refused. The fields were empty before and end up showing the stored depths.
        start->setText(QStringLiteral("40"));
        QTest::keyClick(start, Qt::Key_Return);
        auto *stop = child<QLineEdit>(&dialog, QStringLiteral("lEditStopDepth"));
        stop->setText(QStringLiteral("1"));
        QTest::keyClick(stop, Qt::Key_Return);

        QCOMPARE(start->text(), QStringLiteral("12.50"));
        QCOMPARE(stop->text(), QStringLiteral("18.25"));
        QCOMPARE(writesIn(log), QStringList());
    }

    void parameterCellsWriteTheirSlot_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");

        // The rows cover the first and last slots, where a wrong row or column offset would reach
        // memory belonging to another field.
        QTest::newRow("first name") << 0 << 0 << QStringLiteral("施工单位：");
        QTest::newRow("last value") << 9 << 1 << QStringLiteral("华北地勘 3 队");
        QTest::newRow("empty value") << 4 << 1 << QString();
        // 1 + 2 x 100 bytes: the cut at 128 falls inside a character.
        QTest::newRow("long last name") << 9 << 0 << QStringLiteral("a") + QString(100, QChar(0x5CA9));
        // 100 characters need 200 bytes. The cut at 128 keeps 64 whole characters and leaves no
        // terminator.
        QTest::newRow("long last value") << 9 << 1 << QString(100, QChar(0x5CA9));
    }
    void parameterCellsWriteTheirSlot()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);

        auto record = makeRecord(10.0, 20000, 1.0);
        // Every text slot and the bytes after them hold a marker, to see what the edit touches.
        std::memset(record->headerExt.customParamName, 0x5A, 2 * 10 * 128 + 92);
        // A full copy taken after the marker was laid down, as the reference for the byte
        // comparison at the end.
        const FileHeader before = *record;
        PrinterSetupDialog dialog;
        dialog.setShareData(record);
        QSignalSpy changed(&dialog, &PrinterSetupDialog::printCustomTextChanged);

        auto *table = child<QTableWidget>(&dialog, QStringLiteral("tableWidgetCustomParams"));
        LogCapture log;
        // The dialog takes an edit as the user's only when the table has a current cell; without
        // one the change would be ignored.
        table->setCurrentCell(row, column);
        table->item(row, column)->setText(text);

        QCOMPARE(changed.count(), 1);
        QVERIFY(log.contains(QStringLiteral("当双击修改了表格中的数据")));
        // The expected slot is the encoded text cut to 128 bytes and filled up with zeros, so no
        // marker byte may be left behind a short text. The empty value must clear the whole slot.
        QByteArray expected = gb18030(text).left(128);
        expected += QByteArray(128 - expected.size(), '\0');
        const char *slot = column ? record->headerExt.customParamValue[row] : record->headerExt.customParamName[row];
        QCOMPARE(QByteArray(slot, 128), expected);

        // Nothing else of the record moved.
        FileHeader after = *record;
        // Puts the old bytes back into the edited slot of the copy. Whatever still differs from
        // the first copy was changed outside that slot.
        std::memcpy(column ? after.headerExt.customParamValue[row] : after.headerExt.customParamName[row],
                    column ? before.headerExt.customParamValue[row] : before.headerExt.customParamName[row], 128);
        QVERIFY(std::memcmp(&after, &before, sizeof(FileHeader)) == 0);
        // The edit changes the text in the shared record but does not set this flag; the dialog
        // announces it by its signal instead.
        QCOMPARE(record->blChanged, quint8(0));
        QCOMPARE(writesIn(log), QStringList());
    }

    // Setting item texts while loading raises the same table signal as an edit by the user. Taken
    // as an edit, it would write the new file's texts back or signal a change nobody made.
    void loadingTheTableWritesNoCell()
    {
        auto record = makeRecord(10.0, 20000, 1.0);
        putSlot(record->headerExt.customParamName[3], gb18030(QStringLiteral("孔深")));
        PrinterSetupDialog dialog;
        dialog.setShareData(record);
        auto *table = child<QTableWidget>(&dialog, QStringLiteral("tableWidgetCustomParams"));
        // Leaves a current cell behind, which is the condition under which a change of an item
        // counts as an edit.
        table->setCurrentCell(3, 0);
        QSignalSpy changed(&dialog, &PrinterSetupDialog::printCustomTextChanged);

        // A second file: the reload fills the table while a cell of the first was current.
        auto second = makeRecord(0.0, 100, 1.0);
        putSlot(second->headerExt.customParamName[3], gb18030(QStringLiteral("钻孔倾角")));
        const FileHeader secondBefore = *second;
        dialog.setShareData(second);
        QCOMPARE(changed.count(), 0);
        // Compares the whole struct, so a write of an identical text with other padding would be
        // noticed as well.
        QVERIFY(std::memcmp(second.data(), &secondBefore, sizeof(FileHeader)) == 0);
        QCOMPARE(table->item(3, 0)->text(), QStringLiteral("钻孔倾角"));
        // The first record, still held by this test, must not have received the second file's
        // text.
        QCOMPARE(QByteArray(record->headerExt.customParamName[3]), gb18030(QStringLiteral("孔深")));

        // Without a current cell an edit changes nothing.
        QVERIFY(!table->currentItem());
        // The reload took the current cell away, so this change in the table must reach neither
        // the signal nor the second record.
        table->item(2, 1)->setText(QStringLiteral("x"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(second->headerExt.customParamValue[2][0], '\0');
    }

    // The project information and the hole diameter edited after the file was opened (the main window edits the
    // shared record in place): the next showing's table reads what the pages print, and a row the user typed
    // keeps the user's text. Showing writes nothing into the record.
    void showingReloadsTheTable()
    {
        // Keeps the shared pointer so that the test can edit the record in place between two
        // showings, without another setShareData.
        auto record = makeRecord(10.0, 20000, 1.0);
        putSlot(record->headerExt.customParamName[0], gb18030(QStringLiteral("钻孔编号：")));
        putSlot(record->headerExt.customParamValue[0], gb18030(QStringLiteral("ZK-06")));
        putSlot(record->headerExt.customParamName[1], gb18030(QStringLiteral("孔径(mm)：")));
        putSlot(record->headerExt.customParamValue[1], gb18030(QStringLiteral("110")));
        PrinterSetupDialog dialog;
        dialog.setShareData(record);
        auto *table = child<QTableWidget>(&dialog, QStringLiteral("tableWidgetCustomParams"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("ZK-06"));

        // The user types a parameter of their own while the dialog is open, then closes it.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        table->setCurrentCell(4, 1);
        table->item(4, 1)->setText(QStringLiteral("王工"));
        // The user's text goes into the record at once. That is why it survives the reload at the
        // next showing.
        QCOMPARE(QByteArray(record->headerExt.customParamValue[4]), gb18030(QStringLiteral("王工")));
        dialog.hide();

        // "工程信息" and "孔径设置" change the record.
        putSlot(record->headerExt.customParamValue[0], gb18030(QStringLiteral("ZK-06A")));
        putSlot(record->headerExt.customParamValue[1], gb18030(QStringLiteral("100")));
        record->headerExt.nHoleDiameter = 100;
        const FileHeader before = *record;
        // Created after the user's own edit, which does signal, so a count of 0 speaks for the
        // reload alone.
        QSignalSpy changed(&dialog, &PrinterSetupDialog::printCustomTextChanged);
        // Showing again is the step that refreshes the table from the record.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("ZK-06A"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("100"));
        QCOMPARE(table->item(4, 1)->text(), QStringLiteral("王工"));
        QCOMPARE(changed.count(), 0);
        // The table was refilled from the record, and not one byte went the other way.
        QVERIFY(std::memcmp(record.data(), &before, sizeof(FileHeader)) == 0);
    }

    void outputModeRules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("cylinder3D");
        QTest::addColumn<QStringList>("enabled");

        // Built by removing names from the full list, so the order that enabledModeControls() uses
        // is kept.
        QStringList general = kModeControls;
        general.removeAll(QStringLiteral("checkBoxCylinderSingle"));
        QStringList generalNoMileage = general;
        // The mileage format and its prefix belong to the 3D cylinder, so they drop out when that
        // is switched off.
        generalNoMileage.removeAll(QStringLiteral("cBoxCylinderMileage"));
        generalNoMileage.removeAll(QStringLiteral("lEditCylinderMileagePrefix"));
        QTest::newRow("general, 3D on") << 0 << true << general;
        QTest::newRow("general, 3D off") << 0 << false << generalNoMileage;
        QTest::newRow("unrolled only") << 1 << true
                                       << QStringList({QStringLiteral("checkBoxDepthScale"),
                                                       QStringLiteral("checkBoxCylinderSingle")});
    }
    void outputModeRules()
    {
        QFETCH(int, mode);
        QFETCH(bool, cylinder3D);
        QFETCH(QStringList, enabled);

        SystemConfig::setRecImageOutputMode(mode);
        SystemConfig::setBlRecCylinder3D(cylinder3D);
        PrinterSetupDialog dialog;
        // Shown before the load, so the visibility check at the end means something: in mode 1 the
        // single-cylinder box is enabled and must still stay hidden.
        dialog.show();
        dialog.setShareData(makeRecord(10.0, 20000, 1.0));
        QCOMPARE(enabledModeControls(&dialog), enabled);

        // Never touched by the mode.
        for (const char *name :
             {"cBoxTitleTextFontSize", "lEditTitleText", "cBoxContentFontSize", "cBoxScalerTextFontSize",
              "spinBoxLeftMargin", "cBoxSectionLen", "lEditStartDepth", "lEditStopDepth", "cBoxOutputMode"})
            QVERIFY2(child<QWidget>(&dialog, QLatin1String(name))->isEnabled(), name);
        QVERIFY(!child<QWidget>(&dialog, QStringLiteral("checkBoxCylinderSingle"))->isVisible());
    }

    // Ticking the 3D box stores the setting but leaves the mileage controls as they are. They are
    // brought up to date when a mode is applied or the settings are loaded.
    void mileageFollowsTheBoxOnlyWhenApplied()
    {
        SystemConfig::setRecImageOutputMode(0);
        SystemConfig::setBlRecCylinder3D(false);
        PrinterSetupDialog dialog;
        dialog.setShareData(makeRecord(10.0, 20000, 1.0));
        auto *mileage = child<QWidget>(&dialog, QStringLiteral("cBoxCylinderMileage"));
        auto *prefix = child<QWidget>(&dialog, QStringLiteral("lEditCylinderMileagePrefix"));
        QVERIFY(!mileage->isEnabled() && !prefix->isEnabled());

        child<QCheckBox>(&dialog, QStringLiteral("checkBoxCylinder3D"))->setChecked(true);
        QVERIFY(SystemConfig::getBlRecCylinder3D());
        QVERIFY(!mileage->isEnabled() && !prefix->isEnabled());

        // Applying the mode again picks the box up.
        auto *mode = child<QComboBox>(&dialog, QStringLiteral("cBoxOutputMode"));
        // Goes to mode 1 and back because the combo box is at 0 already, and choosing the same
        // item again would emit no signal.
        mode->setCurrentIndex(1);
        QVERIFY(!mileage->isEnabled());
        mode->setCurrentIndex(0);
        QVERIFY(mileage->isEnabled() && prefix->isEnabled());

        // So does a reload: unchecking leaves them on until then.
        child<QCheckBox>(&dialog, QStringLiteral("checkBoxCylinder3D"))->setChecked(false);
        // Unchecked but still enabled: the controls lag behind the box until loadSettings() runs.
        QVERIFY(mileage->isEnabled());
        dialog.loadSettings();
        QVERIFY(!mileage->isEnabled() && !prefix->isEnabled());
    }

    // "每页列数" lowered by the page layout is said under the image settings; D = 200 mm with 2 m sections
    // leaves room for one column at true scale on either page.
    void columnsNotice_data()
    {
        // The unrolled wall is as wide as the hole's circumference. For 200 mm that is about 628
        // mm beside a section of 2000 mm, a shape of 0.31 to 1; for 50 mm it is about 157 mm,
        // narrow enough for two columns.
        QTest::addColumn<int>("diameter");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("cols");
        QTest::addColumn<bool>("columnsFirst");
        QTest::addColumn<QString>("notice");
        const QString lowered = QStringLiteral("每页列数将由2列减为1列：孔径200mm、每段长度2.0m时，2列放不下按真实"
                                               "比例展开的孔壁图像。勾选“列数优先”可保留2列，图像将被压窄。");
        QTest::newRow("two lowered to one") << 200 << 0 << 2 << false << lowered;
        QTest::newRow("columns first keeps two") << 200 << 0 << 2 << true << QString();
        QTest::newRow("one asked") << 200 << 0 << 1 << false << QString();
        QTest::newRow("a narrow hole fits two") << 50 << 0 << 2 << false << QString();
        QTest::newRow("unrolled images only") << 200 << 1 << 2 << false << QString();
        QTest::newRow("no diameter, no layout") << 0 << 0 << 2 << false << QString();
    }

    void columnsNotice()
    {
        QFETCH(int, diameter);
        QFETCH(int, mode);
        QFETCH(int, cols);
        QFETCH(bool, columnsFirst);
        QFETCH(QString, notice);
        SystemConfig::setRecImageOutputMode(mode);
        SystemConfig::setRecImageCols(cols);
        SystemConfig::setRecSectionLen(2.0);
        SystemConfig::setBlRecAutoMargin(columnsFirst);
        QSharedPointer<FileHeader> record = makeRecord(10.0, 20000, 1.0);
        record->headerExt.nHoleDiameter = diameter;
        PrinterSetupDialog dialog;
        dialog.setShareData(record);
        auto *label = child<QLabel>(&dialog, QStringLiteral("labelColsNotice"));
        // child() returns null for a missing label. The check reports that instead of letting the
        // next line crash.
        QVERIFY(label);
        QCOMPARE(label->text(), notice);
        // The dialog is not shown here, so isVisible() would be false in every row. isHidden()
        // tells whether the label itself was hidden.
        QCOMPARE(label->isHidden(), notice.isEmpty());
        // Below the page set-up, where a sentence fits.
        auto *page = child<QVBoxLayout>(&dialog, QStringLiteral("vLayoutPage"));
        QCOMPARE(page->indexOf(label), page->count() - 1);
    }

    // The notice follows the choices as they are made, and a diameter changed while the dialog was closed.
    void columnsNoticeFollowsTheChoices()
    {
        SystemConfig::setRecSectionLen(2.0);
        QSharedPointer<FileHeader> record = makeRecord(10.0, 20000, 1.0);
        // Starts with a narrow hole, for which the default two columns fit, so the notice begins
        // hidden and has to be raised by what follows.
        record->headerExt.nHoleDiameter = 50;
        PrinterSetupDialog dialog;
        dialog.setShareData(record);
        auto *label = child<QLabel>(&dialog, QStringLiteral("labelColsNotice"));
        QVERIFY(label);
        QVERIFY(label->isHidden());

        auto *cols = child<QComboBox>(&dialog, QStringLiteral("cBoxCols"));
        cols->setCurrentIndex(3); // 4 columns of a 50 mm hole do not fit either
        QVERIFY(!label->isHidden());
        // Tests the number asked for and leaves open how many columns remain, which depends on the
        // page layout.
        QVERIFY2(label->text().contains(QStringLiteral("由4列减为")), qPrintable(label->text()));
        cols->setCurrentIndex(1);
        QVERIFY(label->isHidden());

        // The hole widened while the dialog was closed: the next showing tells it.
        record->headerExt.nHoleDiameter = 200;
        // Started before the showing, because the notice is worked out and logged while the dialog
        // is being shown.
        LogCapture log;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(label->isVisible());
        QVERIFY(label->text().startsWith(QStringLiteral("每页列数将由2列减为1列：孔径200mm")));
        QVERIFY(log.contains(label->text())); // said once in the log too

        // Giving the columns priority keeps both of them, so there is nothing to announce; taking
        // it back brings the notice up again at once.
        child<QCheckBox>(&dialog, QStringLiteral("checkBoxAutoMargin"))->setChecked(true);
        QVERIFY(!label->isVisible());
        child<QCheckBox>(&dialog, QStringLiteral("checkBoxAutoMargin"))->setChecked(false);
        QVERIFY(label->isVisible());
        // A longer section narrows the image: two columns fit again.
        child<QComboBox>(&dialog, QStringLiteral("cBoxSectionLen"))->setCurrentIndex(8); // 5.0m
        // At 5 m the wall of the 200 mm hole has a shape of 628 to 5000, about 0.13 to 1 instead
        // of 0.31, so both columns fit without the priority.
        QVERIFY(!label->isVisible());
        QCOMPARE(SystemConfig::getRecImageCols(), 2); // the setting itself stays as asked
    }

    void marginSlotIgnoresOtherSenders()
    {
        PrinterSetupDialog *dialog = loadedDialog();
        LogCapture log;
        // A slot called this way has no sending object, so it cannot tell which of the four
        // margins is meant. It must then leave all of them alone and log nothing.
        QVERIFY(QMetaObject::invokeMethod(dialog, "onContentMarginChanged", Q_ARG(int, 50)));
        QCOMPARE(log.messages(), QStringList());
        // 2 is the left margin set by loadedDialog(), not the 50 passed in.
        QCOMPARE(fileText(QStringLiteral("recPageLeftMargin")), QStringLiteral("2"));
    }

    void buttonsEmitTheirSignals_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("signal");

        // The signal names have to be spelled exactly as the dialog declares them, since they are
        // looked up as strings. SIGNAL() adds a prefix to the signature, and the test compares
        // these strings, so both lists must use it.
        QTest::newRow("project info") << "btnProjectInfo" << QByteArray(SIGNAL(projectInfoCilcked()));
        QTest::newRow("word") << "btnExport2Word" << QByteArray(SIGNAL(outputWordCilcked()));
        QTest::newRow("images") << "btnExport2Image" << QByteArray(SIGNAL(outputImageCilcked()));
        QTest::newRow("preview") << "btnPrintPreview" << QByteArray(SIGNAL(printPreviewCilcked()));
        QTest::newRow("print") << "btnPrint" << QByteArray(SIGNAL(printCilcked()));
    }
    void buttonsEmitTheirSignals()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);

        PrinterSetupDialog *dialog = loadedDialog();
        dialog->show();
        const QList<QByteArray> all = {SIGNAL(projectInfoCilcked()), SIGNAL(outputWordCilcked()),
                                       SIGNAL(outputImageCilcked()), SIGNAL(printPreviewCilcked()),
                                       SIGNAL(printCilcked()),       SIGNAL(printCustomTextChanged())};
        QList<QSharedPointer<QSignalSpy>> spies;
        // Each spy is a QObject and cannot be copied into a list, hence the shared pointers. The
        // spies stand in the same order as the names in `all`.
        for (const QByteArray &s : all)
            spies << QSharedPointer<QSignalSpy>::create(dialog, s.constData());

        QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
        // The clicked button's signal must come once and the other five not at all, which catches
        // buttons wired to a neighbour's signal.
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(spies[i]->count(), all[i] == signal ? 1 : 0);
        QVERIFY(dialog->isVisible()); // the dialog stays open while the output runs
    }

    // Enter after typing a text ends the typing (the title is stored) and presses no button: the first of them,
    // "工程信息", would open the project dialog behind this one.
    void enterInATextFieldPressesNoButton_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("title") << "lEditTitleText";
        QTest::newRow("start depth") << "lEditStartDepth";
    }
    void enterInATextFieldPressesNoButton()
    {
        QFETCH(QString, edit);
        PrinterSetupDialog *dialog = loadedDialog();
        dialog->show();
        // A dialog hands an unused Return to its default button, and push buttons in a dialog take
        // that role by themselves. The window is shown and the field focused so that this path is
        // really open.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QList<QByteArray> outputs = {SIGNAL(projectInfoCilcked()), SIGNAL(outputWordCilcked()),
                                           SIGNAL(outputImageCilcked()), SIGNAL(printPreviewCilcked()),
                                           SIGNAL(printCilcked())};
        QList<QSharedPointer<QSignalSpy>> spies;
        for (const QByteArray &s : outputs)
            spies << QSharedPointer<QSignalSpy>::create(dialog, s.constData());
        QSignalSpy rejected(dialog, &QDialog::rejected);
        auto *field = child<QLineEdit>(dialog, edit);
        field->setFocus();
        if (edit == QStringLiteral("lEditTitleText")) {
            // The title is typed key by key, as a user would, so both confirming keys follow real
            // typing.
            field->clear();
            QTest::keyClicks(field, QStringLiteral("ZK12 report"));
        }
        QTest::keyClick(field, Qt::Key_Return);
        // Key_Enter is the key on the number pad and a different code from Return, so both are
        // tried.
        QTest::keyClick(field, Qt::Key_Enter);
        for (int i = 0; i < outputs.size(); ++i)
            QVERIFY2(spies[i]->isEmpty(), outputs[i].constData());
        // Enter must not close the dialog either.
        QCOMPARE(rejected.count(), 0);
        QVERIFY(dialog->isVisible());
        if (edit == QStringLiteral("lEditTitleText"))
            QCOMPARE(SystemConfig::getRecTitleText(), QStringLiteral("ZK12 report"));
    }

    // The exit button ends the dialog through reject(), so callers see a rejected dialog, and it
    // stores nothing: the settings were written as they were changed.
    void exitRejects()
    {
        PrinterSetupDialog *dialog = loadedDialog();
        dialog->show();
        QSignalSpy rejected(dialog, &QDialog::rejected);
        LogCapture log;
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("btnExit")), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(writesIn(log), QStringList());
    }
};

// Supplies main() with a QApplication, which widgets need. The include that follows brings in the
// meta-object code for the class, needed because Q_OBJECT stands in a source file and not in a
// header.
QTEST_MAIN(TestPrinterSetupDialog)
#include "tst_printersetupdialog.moc"
