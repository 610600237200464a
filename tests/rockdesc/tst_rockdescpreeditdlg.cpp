// The template pre-edit dialog: "空" first, head or tail insertion with ", ", the insertion mode saved at
// once, the same row twice inserting once, and an empty text returned as one blank.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/systemconfig.h"
#include "rockdesc/rockdescpreeditdlg.h"

// Drives a real, shown dialog with simulated mouse clicks and compares the text box, the returned
// description and the mode held in SystemConfig. QtTest calls initTestCase once, then init and
// cleanup around every test function and every data row, so each case starts with a new dialog and
// stored mode 0. The dialog pointer and the process-wide SystemConfig are the shared state. Tests
// that need another mode store it before setData, and rows can be clicked only after setData has
// filled the table.
class TestRockDescPreEditDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutAndTitle();
    void onlyTheEmptyEntryWithoutTemplates();
    void insertion_data();
    void insertion();
    void openingShowsTheStoredMode_data();
    void openingShowsTheStoredMode();
    void radioSavesTheModeAtOnce();
    void emptyTextComesBackAsOneBlank();
    void buttonsAcceptAndReject();

private:
    QTemporaryDir m_dir;
    RockDescPreEditDlg *m_dlg = nullptr;
    // Looks up by object name and widget type together, so renaming a widget in the dialog or
    // changing its class breaks the tests that use it.
    template <typename T> T *child(const char *name) { return m_dlg->findChild<T *>(QLatin1String(name)); }
    QTableWidget *table() { return child<QTableWidget>("tableWidgetRock"); }
    QPlainTextEdit *textBox() { return child<QPlainTextEdit>("plainTextEditDesc"); }
    // A radio button takes clicks on its indicator and label only, not across its whole width.
    void clickRadio(const char *name)
    {
        QRadioButton *radio = child<QRadioButton>(name);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // table itself. A failed QVERIFY here leaves only this helper; the calling test runs on,
    // though it is already marked as failed.
    void clickRow(int row)
    {
        QTableWidgetItem *item = table()->item(row, 0);
        QVERIFY(item);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualItemRect(item).center());
    }
};

void TestRockDescPreEditDlg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
    // The settings file lies in the temporary directory, which is removed when m_dir is destroyed.
    SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
}

void TestRockDescPreEditDlg::init()
{
    SystemConfig::setRockDescAddTempType(0);
    m_dlg = new RockDescPreEditDlg;
    m_dlg->show();
    // Clicks are aimed at positions inside the widgets, so the window has to be on screen before a
    // test starts.
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
}

void TestRockDescPreEditDlg::cleanup()
{
    // The dialog has no parent, so it is freed here. A failing QCOMPARE returns from the test
    // early, and a delete at the end of the test would then be skipped.
    delete m_dlg;
    m_dlg = nullptr;
}

void TestRockDescPreEditDlg::layoutAndTitle()
{
    QCOMPARE(m_dlg->objectName(), QStringLiteral("RockDescPreEditDlg"));
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("岩性描述预编辑"));
    QVERIFY(!(m_dlg->windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(m_dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(table()->horizontalHeaderItem(0)->text(), QStringLiteral("预设模板列表"));
    // The table is empty until setData runs; even the "空" row comes from there.
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(textBox()->maximumHeight(), 120);
    QCOMPARE(child<QPushButton>("btnConfirm")->text(), QStringLiteral("添加至岩性描述表"));
}

void TestRockDescPreEditDlg::onlyTheEmptyEntryWithoutTemplates()
{
    m_dlg->setData(QStringLiteral("NE40° ∠60°"), {});
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("空"));
    QVERIFY(!(table()->item(0, 0)->flags() & Qt::ItemIsEditable));
    // Row 0 is already current before any click, and clicking it must leave the text as it was.
    QCOMPARE(table()->currentRow(), 0);
    clickRow(0);
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("NE40° ∠60°"));
    QCOMPARE(m_dlg->getDescText(), QStringLiteral("NE40° ∠60°"));
}

void TestRockDescPreEditDlg::insertion_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("result");
    const QString a = QStringLiteral("A");
    QTest::newRow("head") << 0 << a << QList<int>{1} << QStringLiteral("T1, A");
    QTest::newRow("tail") << 1 << a << QList<int>{1} << QStringLiteral("A, T1");
    // Without the repeat check the second click would give "T1, T1, A".
    QTest::newRow("same row twice inserts once") << 0 << a << QList<int>{1, 1} << QStringLiteral("T1, A");
    // Only a directly repeated row is ignored: "A, T1", then "A, T1, T2", then T1 is added again
    // because row 2 was clicked in between.
    QTest::newRow("another row in between") << 1 << a << QList<int>{1, 2, 1} << QStringLiteral("A, T1, T2, T1");
    QTest::newRow("empty entry inserts nothing") << 0 << a << QList<int>{0, 2, 0} << QStringLiteral("T2, A");
    // The separator is added even when there is no text to join, so it stays at the front here and
    // at the end in the head case.
    QTest::newRow("empty text, tail") << 1 << QString() << QList<int>{2} << QStringLiteral(", T2");
    QTest::newRow("empty text, head") << 0 << QString() << QList<int>{1} << QStringLiteral("T1, ");
    QTest::newRow("mode above 1 counts as tail") << 4 << a << QList<int>{2} << QStringLiteral("A, T2");
}

void TestRockDescPreEditDlg::insertion()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, result);
    SystemConfig::setRockDescAddTempType(mode);
    m_dlg->clearData();
    m_dlg->setData(text, {QStringLiteral("T1"), QStringLiteral("T2")});
    for (int row : clicks)
        clickRow(row);
    QCOMPARE(textBox()->toPlainText(), result);
    QCOMPARE(m_dlg->getDescText(), result);
}

void TestRockDescPreEditDlg::openingShowsTheStoredMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("tail");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("-2") << -2 << false;
}

void TestRockDescPreEditDlg::openingShowsTheStoredMode()
{
    QFETCH(int, mode);
    QFETCH(bool, tail);
    // The dialog was built while the stored mode was 0, so the expected tail for mode 1 shows that
    // the buttons follow the value found at setData, not at construction. Negative values count as
    // head.
    SystemConfig::setRockDescAddTempType(mode);
    m_dlg->setData(QStringLiteral("x"), {QStringLiteral("T")});
    QCOMPARE(child<QRadioButton>("radioButtonTail")->isChecked(), tail);
    QCOMPARE(child<QRadioButton>("radioButtonHead")->isChecked(), !tail);
}

void TestRockDescPreEditDlg::radioSavesTheModeAtOnce()
{
    m_dlg->setData(QStringLiteral("A"), {QStringLiteral("T")});
    clickRadio("radioButtonTail");
    QCOMPARE(SystemConfig::getRockDescAddTempType(), 1);
    clickRow(1);
    QCOMPARE(m_dlg->getDescText(), QStringLiteral("A, T"));
    clickRadio("radioButtonHead");
    QCOMPARE(SystemConfig::getRockDescAddTempType(), 0);
    // The choice stays although the dialog is cancelled.
    clickRadio("radioButtonTail");
    child<QPushButton>("btnCancel")->click();
    // The mode was 0 both on opening and before the last click, so a 1 here can only come from
    // that click outliving the cancel.
    QCOMPARE(SystemConfig::getRockDescAddTempType(), 1);
}

void TestRockDescPreEditDlg::emptyTextComesBackAsOneBlank()
{
    m_dlg->setData(QStringLiteral("A"), {});
    textBox()->clear();
    QCOMPARE(m_dlg->getDescText(), QStringLiteral(" "));
    // A template clicked after emptying the box joins the empty text.
    m_dlg->setData(QStringLiteral("A"), {QStringLiteral("T")});
    // Emptying the box does not bring back the blank as text to join: the result is "T, " and not
    // "T,  " with a second space.
    textBox()->clear();
    clickRow(1);
    QCOMPARE(m_dlg->getDescText(), QStringLiteral("T, "));
}

void TestRockDescPreEditDlg::buttonsAcceptAndReject()
{
    QSignalSpy accepted(m_dlg, SIGNAL(accepted()));
    QSignalSpy rejected(m_dlg, SIGNAL(rejected()));
    child<QPushButton>("btnConfirm")->click();
    QCOMPARE(accepted.count(), 1);
    // Accepting hides the dialog, so it is shown again to let the cancel button close an open one.
    m_dlg->show();
    child<QPushButton>("btnCancel")->click();
    QCOMPARE(rejected.count(), 1);
}

// Creates the QApplication that widgets need. The moc include below is required because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestRockDescPreEditDlg)
#include "tst_rockdescpreeditdlg.moc"
