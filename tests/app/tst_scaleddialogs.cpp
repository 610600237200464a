/*
 * Checks the about box and the picture list dialog: their named children, texts and sizes, how the
 * list is filled, and which number a selection reports. Sizes that follow the screen scale are
 * compared with MiscUtils::getScaledSize(), so the tests hold at other scales too. The pictures
 * that initTestCase() saves are shared by the list tests. Where a dialog runs through exec(), the
 * clicks are queued beforehand on a timer, since exec() returns only once the dialog is closed.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/imagelistdialog.h"
#include "app/showaboutdialog.h"
#include "datafiles/miscutils.h"

// Dialogs sized through the screen scale (1.0 until start-up computes it).
class TestScaledDialogs : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so the paths in m_paths stay valid through all the tests.
    QTemporaryDir m_dir;
    // Filled once, in the order a, b, c; the tests pair these paths with names by position and
    // must not change the list.
    QStringList m_paths;

private slots:
    void initTestCase()
    {
        for (const char *name : {"a", "b", "c"}) {
            // 30 x 20 has the same 3:2 shape as the 150 x 100 icons of the list.
            QImage image(30, 20, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            const QString path = m_dir.filePath(QString::fromLatin1(name) + ".png");
            QVERIFY(image.save(path));
            m_paths << path;
        }
    }

    void aboutBox()
    {
        ShowAboutDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("ShowAboutDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("关于软件"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.size(), QSize(MiscUtils::getScaledSize(480, false), MiscUtils::getScaledSize(320, false)));
        QCOMPARE(dialog.layout()->objectName(), QStringLiteral("verticalLayout"));
        QCOMPARE(dialog.layout()->spacing(), 20);

        const QStringList names{"labelSoftwareName", "labelSoftwareVersion", "labelWebsite", "labelCompanyName"};
        auto *layout = qobject_cast<QVBoxLayout *>(dialog.layout());
        QCOMPARE(layout->count(), 6); // spacer, four lines, spacer
        // spacerItem() is null for an item that holds a widget, so this tells a spacer from a
        // label.
        QVERIFY(layout->itemAt(0)->spacerItem());
        QVERIFY(layout->itemAt(5)->spacerItem());
        for (int i = 0; i < names.size(); ++i) {
            // i + 1 steps over the leading spacer: names[0] is item 1 and names[3] is item 4, just
            // before the closing spacer.
            auto *label = qobject_cast<QLabel *>(layout->itemAt(i + 1)->widget());
            QVERIFY(label);
            QCOMPARE(label->objectName(), names[i]);
            QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
            QCOMPARE(label->font().pixelSize(), MiscUtils::getScaledSize(20, false));
            // family() gives the name that was asked for, so this passes on a machine without the
            // font too.
            QCOMPARE(label->font().family(), QStringLiteral("微软雅黑"));
            QVERIFY(!label->text().isEmpty());
        }
        // Version line: a tag ending in V, then major.minor.build.
        QVERIFY(QRegularExpression("^\\S*V\\d+\\.\\d+\\.\\d+$").match(ShowAboutDialog::versionText()).hasMatch());
        // The label shows the very text matched above, so the pattern holds for what the user
        // sees.
        QCOMPARE(dialog.findChild<QLabel *>("labelSoftwareVersion")->text(), ShowAboutDialog::versionText());
    }

    void imageListBuiltInCode()
    {
        ImageListDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("ImageListDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("图片选择列表"));
        // Only the height follows the screen scale; the width is a fixed 1024.
        QCOMPARE(dialog.size(), QSize(1024, MiscUtils::getScaledSize(600, false)));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
        auto *list = dialog.findChild<QListWidget *>("listWidgetImage");
        QVERIFY(list);
        QCOMPARE(list->viewMode(), QListView::IconMode);
        QCOMPARE(list->iconSize(), QSize(150, 100));
        QCOMPARE(list->resizeMode(), QListView::Adjust);
        QCOMPARE(list->movement(), QListView::Static);
        auto *bar = dialog.findChild<QWidget *>("widget");
        QCOMPARE(bar->maximumHeight(), MiscUtils::getScaledSize(50, false));
        QCOMPARE(bar->layout()->objectName(), QStringLiteral("horizontalLayout"));
        auto *confirm = dialog.findChild<QPushButton *>("btnConfirm");
        auto *cancel = dialog.findChild<QPushButton *>("btnCancel");
        QCOMPARE(confirm->text(), QStringLiteral("确定"));
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QCOMPARE(confirm->minimumSize(), QSize(120, MiscUtils::getScaledSize(40, false)));
    }

    void listFilledOnShow_data()
    {
        QTest::addColumn<QStringList>("names");
        // How many of the three saved pictures are handed over, against the number of rows
        // expected in shown.
        QTest::addColumn<int>("pathCount");
        QTest::addColumn<int>("shown");
        QTest::newRow("pairs") << QStringList{"煤", "砂", "粗砂"} << 3 << 3;
        // Two names for three pictures show no rows at all, not the two pairs that could be made.
        QTest::newRow("lengths differ") << QStringList{"煤", "砂"} << 3 << 0;
        QTest::newRow("no names") << QStringList{} << 3 << 0;
        QTest::newRow("no paths") << QStringList{"煤"} << 0 << 0;
    }
    void listFilledOnShow()
    {
        QFETCH(QStringList, names);
        QFETCH(int, pathCount);
        QFETCH(int, shown);
        ImageListDialog dialog;
        dialog.setImageList(names, m_paths.mid(0, pathCount));
        // Set before the dialog is shown, and it must survive the filling of the list: row 1 is
        // current afterwards.
        dialog.setSelectedIndex(1);
        dialog.show();
        auto *list = dialog.findChild<QListWidget *>("listWidgetImage");
        QCOMPARE(list->count(), shown);
        // A list without rows is disabled, so there is nothing to click in it.
        QCOMPARE(list->isEnabled(), shown > 0);
        if (shown) {
            QCOMPARE(list->currentRow(), 1);
            for (int i = 0; i < shown; ++i) {
                QCOMPARE(list->item(i)->text(), names[i]);
                QVERIFY(!list->item(i)->icon().isNull());
                QCOMPARE(list->item(i)->sizeHint(), QSize(150, MiscUtils::getScaledSize(120, false)));
            }
        }
        // Shown again: rebuilt, not appended.
        dialog.hide();
        // Appending would give 6 rows here instead of 3 in the row with matching pairs.
        dialog.show();
        QCOMPARE(list->count(), shown);
    }

    // getSelectedNumber() counts from 1 and keeps 0 for no selection, while setSelectedIndex()
    // counts from 0. One dialog is used throughout, so each step starts from the selection that
    // the step before left.
    void selectionNumbers()
    {
        ImageListDialog dialog;
        dialog.setImageList({"煤", "砂", "粗砂"}, m_paths);
        QCOMPARE(dialog.getSelectedNumber(), 0);
        dialog.setSelectedIndex(2);
        // Queued before exec(), which blocks: the timer fires inside the dialog's own event loop,
        // where the button can be clicked. Without it exec() would wait for a user.
        QTimer::singleShot(0, [&] { dialog.findChild<QPushButton *>("btnConfirm")->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // Index 2 is reported as number 3.
        QCOMPARE(dialog.getSelectedNumber(), 3);

        // Double-clicking a picture accepts with its row.
        QTimer::singleShot(0, [&] {
            auto *list = dialog.findChild<QListWidget *>("listWidgetImage");
            // Looked up inside the timer call, when the dialog is shown again and its rows have
            // been rebuilt; an item pointer kept from an earlier showing could be stale.
            const QPoint pos = list->visualItemRect(list->item(1)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // Row 1 gives number 2, in place of the 3 from the step before.
        QCOMPARE(dialog.getSelectedNumber(), 2);

        // A click followed by cancel keeps the clicked index.
        QTimer::singleShot(0, [&] {
            auto *list = dialog.findChild<QListWidget *>("listWidgetImage");
            // A single click is enough to move the selection to row 0; it does not close the
            // dialog, so cancel is still there to be clicked.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->item(0)).center());
            dialog.findChild<QPushButton *>("btnCancel")->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // Number 1 comes from row 0, so a caller must look at the result of exec() and not at the
        // number alone to know whether the user confirmed.
        QCOMPARE(dialog.getSelectedNumber(), 1);

        dialog.setImageList({"煤"}, m_paths.mid(0, 1));
        // A new list drops the old selection: index 0 would still fit the one picture, but the
        // number goes back to 0.
        QCOMPARE(dialog.getSelectedNumber(), 0);
    }
};

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestScaledDialogs)
#include "tst_scaleddialogs.moc"
