// The description edit dialog: type names, the depth column by the decimals setting, the commit rules, a dialog
// without a current record, and the edit through the main window on an open file, accepted and cancelled.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/systemconfig.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/rockdatatablehelper.h"
#include "rockdesc/rockdesceditdlg.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"

namespace
{

// Each test case gets a fresh dialog and three records built by mark(). The dialog edits those
// same records through shared pointers, so a commit made with a button can be read straight from
// m_list, with no database involved. A test picks a record with setCurrentIndex(), changes the
// text box and then presses a button, in that order. The last test uses only the records: it sends
// them through a MainWindow and compares what its database returns after a cancelled and an
// accepted edit.
QSharedPointer<RockDescInfo> mark(int type, const QString &text, double start, double stop)
{
    QSharedPointer<RockDescInfo> info(new RockDescInfo);
    info->id = 7;
    info->desc_type = type;
    info->rock_desc = text;
    info->start_depth = start;
    info->stop_depth = stop;
    // Rows count from 10.0 m at 100 per metre: 12.0 gives 200 and 14.5 gives 450. int() cuts the
    // fraction, so 11.1, held as slightly less than that, gives 109. Depths under 10 give negative
    // rows.
    info->start_pixel = int((start - 10.0) * 100);
    info->stop_pixel = int((stop - 10.0) * 100);
    info->p_angle = type == 2 ? 30.0 : -100.0;
    info->h_angle = type == 2 ? 135.0 : -100.0;
    info->coord_pos = QStringLiteral("(1, 2); (30, 40); ");
    return info;
}

} // namespace

class TestRockDescEditDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void typeNames_data();
    void typeNames();
    void depthColumnByTheSetting_data();
    void depthColumnByTheSetting();
    void typedTextIsDroppedByAnotherRow();
    void commitTexts_data();
    void commitTexts();
    void withoutCurrentRecordNothingHappens_data();
    void withoutCurrentRecordNothingHappens();
    void throughTheMainWindow();

private:
    // Looks up by type and object name together. Callers use the result unchecked, so renaming a
    // widget in the dialog means changing the names used here.
    template <typename T> T *child(const char *name) { return m_dlg->findChild<T *>(QLatin1String(name)); }
    // Column 0 holds the description, 1 the depth range and 2 the type name.
    QString cell(int row, int column) { return child<RockDataTableHelper>("tableWidget")->item(row, column)->text(); }

    QTemporaryDir m_dir;
    RockDescEditDlg *m_dlg = nullptr;
    QList<QSharedPointer<RockDescInfo>> m_list;
};

void TestRockDescEditDlg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before the configuration is loaded and any dialog exists, so whatever reads the variable
    // later finds the temporary folder.
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
    SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
}

void TestRockDescEditDlg::init()
{
    // The setting outlives a dialog and depthColumnByTheSetting() changes it, so each case starts
    // again from two decimals, before the list is filled.
    SystemConfig::setRockDepthDecimalLen(2);
    m_dlg = new RockDescEditDlg;
    // Built anew for each case, so a text committed in one does not reach the next. Tests address
    // the records by position, 0 to 2.
    m_list = {mark(1, QStringLiteral("裂隙 3mm"), 11.0, 11.1), mark(2, QStringLiteral("NE40° ∠60°"), 12.0, 12.3),
              mark(4, QStringLiteral("多边形"), 14.0, 14.5)};
    m_dlg->setRockDescList(m_list);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
}

void TestRockDescEditDlg::cleanup()
{
    // Done here and not at the end of a test, because a failed check returns from the test early
    // while cleanup() still runs.
    delete m_dlg;
    m_dlg = nullptr;
}

void TestRockDescEditDlg::layout()
{
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("岩性内容编辑"));
    QCOMPARE(m_dlg->objectName(), QStringLiteral("RockDescEditDlg"));
    QVERIFY(!(m_dlg->windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(m_dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(child<QPlainTextEdit>("plainEditRockDesc")->maximumHeight(), 120);
    QCOMPARE(child<QPushButton>("btnConfirmCurr")->text(), QStringLiteral("提交当前修改"));
    QCOMPARE(child<QPushButton>("btnConfirm")->text(), QStringLiteral("提交所有修改"));
    QCOMPARE(child<QPushButton>("btnCancel")->text(), QStringLiteral("取消所有修改"));
    auto *table = child<RockDataTableHelper>("tableWidget");
    QCOMPARE(table->rowCount(), 3);
    // Row headers count from 0, matching the index that setCurrentIndex() takes.
    QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("0"));
    QCOMPARE(cell(1, 0), QStringLiteral("NE40° ∠60°"));
}

void TestRockDescEditDlg::typeNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("gap width") << 1 << QStringLiteral("缝宽");
    QTest::newRow("attitude") << 2 << QStringLiteral("产状");
    QTest::newRow("rectangle") << 3 << QStringLiteral("矩形面积");
    // Types 4 and 5 share the fallback name with values such as 0 and -1; just 1 to 3 have names
    // of their own.
    QTest::newRow("polygon") << 4 << QStringLiteral("未知类型");
    QTest::newRow("horizontal line") << 5 << QStringLiteral("未知类型");
    QTest::newRow("other") << 0 << QStringLiteral("未知类型");
    QTest::newRow("not set") << -1 << QStringLiteral("未知类型");
}

void TestRockDescEditDlg::typeNames()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    m_dlg->setRockDescList({mark(type, QStringLiteral("x"), 1, 2)});
    QCOMPARE(cell(0, 2), name);
}

void TestRockDescEditDlg::depthColumnByTheSetting_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // Depths are rounded, not cut: 12.6 becomes 13.
    QTest::newRow("0") << 0 << QStringLiteral("12 ~ 13");
    QTest::newRow("1") << 1 << QStringLiteral("12.3 ~ 12.6");
    QTest::newRow("2") << 2 << QStringLiteral("12.35 ~ 12.60");
    QTest::newRow("3") << 3 << QStringLiteral("12.345 ~ 12.600");
    // A setting of 5 yields the same text as 3, and trailing zeros stay, as in 12.600.
    QTest::newRow("5 gives three") << 5 << QStringLiteral("12.345 ~ 12.600");
}

void TestRockDescEditDlg::depthColumnByTheSetting()
{
    QFETCH(int, decimals);
    QFETCH(QString, text);
    // The setting is read at each fill.
    SystemConfig::setRockDepthDecimalLen(decimals);
    m_dlg->setRockDescList({mark(2, QStringLiteral("x"), 12.345, 12.6)});
    QCOMPARE(cell(0, 1), text);
}

void TestRockDescEditDlg::typedTextIsDroppedByAnotherRow()
{
    m_dlg->setCurrentIndex(1);
    auto *box = child<QPlainTextEdit>("plainEditRockDesc");
    QCOMPARE(box->toPlainText(), QStringLiteral("NE40° ∠60°"));
    box->setPlainText(QStringLiteral("typed, never committed"));
    auto *table = child<RockDataTableHelper>("tableWidget");
    // An item view takes its mouse events on the viewport, and visualItemRect() is in viewport
    // coordinates, so the click has to go there.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(2, 0)).center());
    QCOMPARE(box->toPlainText(), QStringLiteral("多边形"));
    QCOMPARE(m_list.at(1)->rock_desc, QStringLiteral("NE40° ∠60°"));
    // The keyboard moves the table's row but not the record being edited.
    table->setFocus();
    // The click left row 2 current, so one Up leads to row 1.
    QTest::keyClick(table, Qt::Key_Up);
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(box->toPlainText(), QStringLiteral("多边形"));
}

void TestRockDescEditDlg::commitTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("a text") << QStringLiteral("张开裂隙，充填方解石") << QStringLiteral("张开裂隙，充填方解石");
    // Only a wholly empty box is stored as a blank. The second half of commitTexts() appends "!",
    // so this substitution does not arise there.
    QTest::newRow("empty box: one blank") << QString() << QStringLiteral(" ");
    QTest::newRow("past 250 characters") << QString(260, QLatin1Char('x')) << QString(260, QLatin1Char('x'));
}

void TestRockDescEditDlg::commitTexts()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    auto *box = child<QPlainTextEdit>("plainEditRockDesc");
    // Has to come before setPlainText(), since choosing a record loads its text into the box.
    m_dlg->setCurrentIndex(0);
    box->setPlainText(typed);
    // Writes the box to the record and to its table cell at once, and leaves the dialog open.
    child<QPushButton>("btnConfirmCurr")->click();
    QCOMPARE(m_list.at(0)->rock_desc, stored);
    QCOMPARE(cell(0, 0), stored);
    QVERIFY(m_dlg->isVisible());

    m_dlg->setCurrentIndex(2);
    box->setPlainText(typed + QStringLiteral("!"));
    // Also takes the uncommitted text in the box for the current record before accepting.
    child<QPushButton>("btnConfirm")->click();
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QCOMPARE(m_list.at(2)->rock_desc, typed + QStringLiteral("!"));
    QCOMPARE(m_list.at(0)->rock_desc, stored); // committed earlier, still there for the caller to write
    QCOMPARE(m_list.at(1)->rock_desc, QStringLiteral("NE40° ∠60°"));
    // Nothing but the text is touched.
    QCOMPARE(m_list.at(2)->desc_type, 4);
    QCOMPARE(m_list.at(2)->start_depth, 14.0);
}

void TestRockDescEditDlg::withoutCurrentRecordNothingHappens_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("never set") << -1;
    // The list has three records, so 3 is the first index past its end.
    QTest::newRow("past the list") << 3;
}

void TestRockDescEditDlg::withoutCurrentRecordNothingHappens()
{
    QFETCH(int, index);
    m_dlg->setCurrentIndex(index);
    child<QPlainTextEdit>("plainEditRockDesc")->setPlainText(QStringLiteral("typed"));
    child<QPushButton>("btnConfirmCurr")->click();
    // With no current record, even this button leaves the dialog open.
    child<QPushButton>("btnConfirm")->click();
    QVERIFY(m_dlg->isVisible());
    for (const auto &record : qAsConst(m_list))
        QVERIFY(record->rock_desc != QStringLiteral("typed"));
    child<QPushButton>("btnCancel")->click();
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
}

void TestRockDescEditDlg::throughTheMainWindow()
{
    const LYNXheader header = DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm);
    const QString dataFile = m_dir.filePath(QStringLiteral("K12.qsi"));
    QVERIFY(DataFileFixture::writeQsi(dataFile, header, MarkCommandsTestAccess::kRowCount,
                                      MarkCommandsTestAccess::kEncoderStep));
    MainWindow w;
    QVERIFY(MarkCommandsTestAccess::openFixture(w, m_dir.filePath(QStringLiteral("survey.db")), dataFile, header));
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    // Stored in list order, so positions in the database list below match those in m_list.
    for (const auto &m : qAsConst(m_list))
        emit view->addRockDescToDatabase(*m);
    // Reads the database again at each call, so the checks see what was stored and not the records
    // the dialog edited.
    auto stored = [&w] {
        QList<QSharedPointer<RockDescInfo>> list;
        MarkCommandsTestAccess::database(w)->getRockDescInfoList(list);
        return list;
    };
    QCOMPARE(stored().size(), 3);
    auto type = [](const QString &text, bool commitCurrent) {
        // Captures by value because the helper runs this later, once the dialog is up and before
        // it presses the closing button.
        return [text, commitCurrent](QWidget *dialog) {
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainEditRockDesc"))->setPlainText(text);
            if (commitCurrent)
                ModalHelper::pressButton(dialog, QStringLiteral("提交当前修改"));
        };
    };

    // Committed to the copies, then "取消所有修改": the database keeps its texts.
    {
        ModalHelper cancel;
        // The expectation must be in place before the signal is emitted: the emit returns only
        // after the modal dialog has closed.
        cancel.expect(QStringLiteral("岩性内容编辑"), QStringLiteral("取消所有修改"),
                      type(QStringLiteral("改后"), true));
        emit view->rockDescEditTrigged(1);
        QVERIFY2(cancel.isDone(), qPrintable(cancel.report()));
    }
    QCOMPARE(stored().at(1)->rock_desc, QStringLiteral("NE40° ∠60°"));

    // "提交所有修改": the edited text is in the database, the others unchanged.
    ModalHelper commit;
    commit.expect(QStringLiteral("岩性内容编辑"), QStringLiteral("提交所有修改"), type(QStringLiteral("改后"), false));
    emit view->rockDescEditTrigged(1);
    QVERIFY2(commit.isDone(), qPrintable(commit.report()));
    const auto after = stored();
    QCOMPARE(after.at(1)->rock_desc, QStringLiteral("改后"));
    QCOMPARE(after.at(0)->rock_desc, QStringLiteral("裂隙 3mm"));
    QCOMPARE(after.at(2)->rock_desc, QStringLiteral("多边形"));
    // Storing the new text keeps the record's other fields, here the angle that mark() gave type
    // 2.
    QCOMPARE(after.at(1)->p_angle, 30.0);
    // The window's own list of marks has to follow the database.
    QCOMPARE(MarkCommandsTestAccess::marks(w).at(1)->rock_desc, QStringLiteral("改后"));
}

QTEST_MAIN(TestRockDescEditDlg)
#include "tst_rockdesceditdlg.moc"
