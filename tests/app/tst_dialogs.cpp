/*
 * Checks the two small dialogs through their child widgets, which are mostly found by object name,
 * so renaming a child breaks these tests. For the progress dialog they cover the initial look, the
 * percentage label against the bar, the reset, and the two ways out: the exit button rejects the
 * dialog, the cancel button only emits a signal. The reminder box has no buttons and is closed
 * with Escape.
 */
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "app/progressdialog.h"
#include "app/showreminddialog.h"

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void progressBuiltInCode()
    {
        ProgressDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("ProgressDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("进度"));
        QCOMPARE(dialog.size(), QSize(200, 150));
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        auto *grid = dialog.findChild<QGridLayout *>("gridLayoutMain");
        QVERIFY(grid);
        QCOMPARE(grid->contentsMargins(), QMargins(6, 6, 6, 6));
        auto *name = dialog.findChild<QLabel *>("labelProgressName");
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("完成进度："));
        auto *prompt = dialog.findChild<QLabel *>("labelPrompt");
        QCOMPARE(prompt->styleSheet(), QStringLiteral("color: rgb(0, 0, 255);"));
        auto *bar = dialog.findChild<QProgressBar *>();
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        // The bar shows no text of its own; the percentage stands in labelProgress.
        QVERIFY(!bar->isTextVisible());

        // A child of a hidden dialog is never visible, so the dialog must be up before the check
        // of the exit button means anything.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *exit = dialog.findChild<QPushButton *>("btnExit");
        QVERIFY(exit);
        QVERIFY(!exit->isVisible());
    }

    // The callers' protocol: reset, prompt, progress values, result, accept.
    void progressFollowsValues_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bar");
        QTest::newRow("zero") << 0 << "0%" << 0;
        QTest::newRow("middle") << 42 << "42%" << 42;
        QTest::newRow("done") << 100 << "100%" << 100;
        QTest::newRow("above range") << 150 << "150%" << 42; // the bar keeps its last value
        QTest::newRow("negative") << -5 << "-5%" << 42;
    }
    void progressFollowsValues()
    {
        QFETCH(int, percent);
        QFETCH(QString, text);
        QFETCH(int, bar);
        ProgressDialog dialog;
        // Gives the bar a known value first. With 150 the label follows to "150%" while the bar,
        // limited to 0 to 100, ignores the call and stays at 42.
        dialog.setProgress(42);
        dialog.setProgress(percent);
        QCOMPARE(dialog.findChild<QLabel *>("labelProgress")->text(), text);
        QCOMPARE(dialog.findChild<QProgressBar *>()->value(), bar);
    }

    void progressReset()
    {
        ProgressDialog dialog;
        // The two texts land in different labels: the prompt in labelProgressName, the result in
        // labelPrompt.
        dialog.setPromptText("正在导出txt文件 ... ");
        dialog.setProgress(70);
        dialog.setResultText("操作成功！");
        QCOMPARE(dialog.findChild<QLabel *>("labelPrompt")->text(), QStringLiteral("操作成功！"));
        // The reset empties the percentage and the result and sets the bar to 0, but the prompt
        // stays, so a caller who wants another one must set it.
        dialog.resetProgress();
        QCOMPARE(dialog.findChild<QLabel *>("labelProgressName")->text(), QStringLiteral("正在导出txt文件 ... "));
        QVERIFY(dialog.findChild<QLabel *>("labelProgress")->text().isEmpty());
        QVERIFY(dialog.findChild<QLabel *>("labelPrompt")->text().isEmpty());
        QCOMPARE(dialog.findChild<QProgressBar *>()->value(), 0);
    }

    void progressExitRejects()
    {
        ProgressDialog dialog;
        dialog.show();
        auto *exit = dialog.findChild<QPushButton *>("btnExit");
        // The dialog keeps this button hidden, so the test shows it itself before pressing it.
        exit->show();
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        exit->click();
        QCOMPARE(rejected.count(), 1);
    }

    // The cancel button is hidden until a caller shows it; pressing it tells the caller and leaves the dialog up.
    void progressCancelTellsTheCaller()
    {
        ProgressDialog dialog;
        // Shown first, because the visibility checks below would otherwise be false whatever
        // setCancelVisible did.
        dialog.show();
        auto *cancel = dialog.findChild<QPushButton *>("btnCancel");
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QVERIFY(!cancel->isVisible());
        dialog.setCancelVisible(true);
        QVERIFY(cancel->isVisible());
        QSignalSpy clicked(&dialog, &ProgressDialog::cancelClicked);
        // Watched as well, since a cancel that also rejected the dialog would take it away while
        // the caller is still winding up its work.
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(rejected.count(), 0);
        QVERIFY(dialog.isVisible());
        dialog.setCancelVisible(false);
        QVERIFY(!cancel->isVisible());
    }

    void remindBox()
    {
        ShowRemindDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("ShowRemindDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("提示"));
        QCOMPARE(dialog.size(), QSize(400, 200));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(dialog.findChild<QLayout *>("verticalLayout"));
        QVERIFY(dialog.findChild<QLayout *>("horizontalLayout"));
        // With no button in the box, the keyboard or the window frame has to close it.
        QVERIFY(dialog.findChildren<QPushButton *>().isEmpty());
        dialog.setText("已保存");
        // Found by type alone, which relies on the box having a single label.
        auto *label = dialog.findChild<QLabel *>();
        QCOMPARE(label->text(), QStringLiteral("已保存"));
        QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(label->styleSheet(), QStringLiteral("font:bold 16px \"Microsoft YaHei\";"));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The spy must exist before the key is sent, as it records only later signals. QDialog
        // turns Escape into reject().
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
