// The gamma mark edit dialog: the table, the legend preview, the commit rules of text and legend, the picker
// (answered with ModalHelper) with its cancel that changes nothing, a dialog without a current record, and the
// edit through the main window on an open file, accepted and cancelled.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/imagelistdialog.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/grrockdatatablehelper.h"
#include "rockdesc/grrockdescselectdlg.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"

namespace
{

// Builds a record whose depth indexes come from the depths, tenfold and cut to whole numbers:
// 11.25 gives 112. The id depends on the legend alone, so two marks with the same legend share an
// id. Callers keep the returned pointer to see what the dialog writes into the record.
QSharedPointer<GrRockDescInfo> grMark(int legend, const QString &text, double start, double stop)
{
    QSharedPointer<GrRockDescInfo> info(new GrRockDescInfo);
    info->id = 100 + legend;
    info->desc_type = legend;
    info->mark_type = 1;
    info->start_depth = start;
    info->stop_depth = stop;
    info->start_idx = int(start * 10);
    info->stop_idx = int(stop * 10);
    info->coord_pos = QStringLiteral("(1, 2); (1, 3); (5, 3); (5, 2)");
    info->rock_desc = text;
    return info;
}

// Clicks the picture at index in the legend picker, then presses button ("确定" or "取消").
std::function<void(QWidget *)> pickLegend(int index, const QString &button)
{
    // The values are captured by copy because the step runs later, when the picker is open and
    // pickLegend() has long returned. If the list is not found or index is past its end, the step
    // returns without pressing any button.
    return [index, button](QWidget *picker) {
        auto *list = picker->findChild<QListWidget *>(QStringLiteral("listWidgetImage"));
        if (!list || index >= list->count())
            return;
        QListWidgetItem *item = list->item(index);
        // visualItemRect() is given in viewport coordinates, so a picture further down has to be
        // scrolled into view first. Otherwise the click would land outside the visible area and
        // miss it.
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        ModalHelper::pressButton(picker, button);
    };
}

// Counts the pixels with a gray value below 96 of 255, which shows that something was drawn in an
// area without comparing it exactly. QRect's bottom() and right() are the last row and column
// inside the area, hence the <= in both loops. The area must lie within the image.
int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
    return dark;
}

} // namespace

// Drives the dialog through its widgets and then reads the outcome from the records in m_list,
// which the dialog edits through shared pointers. The three records of init() stand for the three
// kinds of legend: 0 for none, 3 within the list of 49, and 60 beyond it. Legends count from 1,
// while the picker and the name list count from 0, so picking index 4 must store 5.
class TestGrRockDescSelectDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each test function, and around each data row of
    // those that have a _data() partner. An edit made by one row is therefore not seen by the
    // next.
    void init();
    void cleanup();

    void layout();
    void tableShowsEveryRecord();
    void legendPreview_data();
    void legendPreview();
    void missingPictureLeavesThePreview();
    void typedTextIsDroppedByAnotherRow();
    void commitTexts_data();
    void commitTexts();
    void pickedLegendIsStoredAtOnce();
    void cancelledPickerChangesNothing();
    void pickingTheSameLegendChangesNothing();
    void keyboardDoesNotChangeTheRecord();
    void withoutCurrentRecordNothingHappens_data();
    void withoutCurrentRecordNothingHappens();
    void ownsAndDeletesThePicker();
    void throughTheMainWindow();
    void newMarkIsTypedWithoutTheBlank();

private:
    // Looks the widget up by object name, so renaming a widget in the dialog breaks the tests at
    // run time and not at compile time. The result is null if name or type does not fit, and m_dlg
    // must be alive.
    template <typename T> T *child(const char *name) { return m_dlg->findChild<T *>(QLatin1String(name)); }
    // The press alone opens the picker, and control comes back only after the picker has closed.
    // Any ModalHelper expectation must be registered before this call.
    void pressPicture() { QTest::mousePress(child<QLabel>("labelImage"), Qt::LeftButton); }
    // The image is null while the label shows a text such as "无", as a QLabel holds either a text
    // or a pixmap. Tests use that to tell the two states apart.
    QImage preview() { return child<QLabel>("labelImage")->pixmap(Qt::ReturnByValue).toImage(); }
    // The cell must exist: item() returns null for a cell that was never filled, and that is not
    // checked here.
    QString cell(int row, int column) { return child<GrRockDataTableHelper>("tableWidget")->item(row, column)->text(); }

    // Holds the data root, the configuration file and the survey files of the whole run, and
    // removes the folder when the test object goes.
    QTemporaryDir m_dir;
    QStringList m_names;
    GrRockDescSelectDlg *m_dlg = nullptr;
    // The test's own references to the records given to the dialog. They keep the records readable
    // after clearRockDescList().
    QList<QSharedPointer<GrRockDescInfo>> m_list;
};

void TestGrRockDescSelectDlg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before the configuration and the rock list are loaded, so that whatever looks up the
    // data root from here on gets the temporary folder.
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
    SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
    MiscUtils::initRockTypeList();
    m_names = MiscUtils::getRockNameList();
    // Other tests build on this size: 49 is taken as the last legend, 50 as one beyond the list
    // and 60 as well beyond it.
    QCOMPARE(m_names.size(), 49);
}

void TestGrRockDescSelectDlg::init()
{
    m_dlg = new GrRockDescSelectDlg;
    // No current index is set here, so a test that needs a record must call setCurrentIndex()
    // itself.
    m_list = {grMark(0, QStringLiteral("煤层"), 10.0, 10.5), grMark(3, QStringLiteral("砂岩"), 11.25, 11.75),
              grMark(60, QStringLiteral("beyond"), 12.0, 12.5)};
    m_dlg->setRockDescList(m_list);
    m_dlg->show();
    // Mouse clicks are aimed at item rectangles, which are dependable only once the window is
    // shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
}

void TestGrRockDescSelectDlg::cleanup()
{
    // Also runs after a failed check. A test that has deleted the dialog itself must set m_dlg to
    // null, which makes this delete do nothing.
    delete m_dlg;
    m_dlg = nullptr;
}

void TestGrRockDescSelectDlg::layout()
{
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("岩性编辑"));
    // Qt 5 gives dialogs the "?" button by default, so its absence shows that the flag was taken
    // away on purpose.
    QVERIFY(!(m_dlg->windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(m_dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(child<QLabel>("labelRockDesc")->text(), QStringLiteral("用户可编辑岩性描述信息，最大输入250个字符："));
    QCOMPARE(child<QLabel>("labelImageName")->text(), QStringLiteral("鼠标单击更改图例："));
    QCOMPARE(child<QLabel>("labelImage")->width(), 150);
    QVERIFY(child<QPlainTextEdit>("plainEditRockDesc"));
    const QStringList names{QStringLiteral("btnConfirmCurr"), QStringLiteral("btnConfirm"),
                            QStringLiteral("btnCancel")};
    const QStringList texts{QStringLiteral("提交当前修改"), QStringLiteral("提交所有修改"),
                            QStringLiteral("取消所有修改")};
    for (int i = 0; i < names.size(); ++i) {
        auto *button = m_dlg->findChild<QPushButton *>(names.at(i));
        QVERIFY(button);
        QCOMPARE(button->text(), texts.at(i));
        QVERIFY(button->width() >= 120);
    }
}

void TestGrRockDescSelectDlg::tableShowsEveryRecord()
{
    auto *table = child<GrRockDataTableHelper>("tableWidget");
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(cell(1, 0), QStringLiteral("11.250 ~ 11.750"));
    QCOMPARE(cell(1, 1), QStringLiteral("砂岩"));
    QCOMPARE(cell(0, 2), QStringLiteral("无")); // no legend
    QCOMPARE(cell(1, 2), m_names.at(2));        // legend 3 is the third name
    QCOMPARE(cell(2, 2), QStringLiteral("无")); // beyond the list: shown as none
    QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("0"));
    // An empty list leaves the rows as they were.
    m_dlg->clearRockDescList();
    m_dlg->setRockDescList({});
    QCOMPARE(table->rowCount(), 3);
}

void TestGrRockDescSelectDlg::legendPreview_data()
{
    QTest::addColumn<int>("legend");
    QTest::addColumn<bool>("picture");
    QTest::newRow("0: none") << 0 << false;
    // With legends counted from 1, 1 and 49 lead to entries 0 and 48 of the picture list. 50 would
    // lead to entry 49, one past the end, and -2 to a negative entry, so both must end up as "无".
    QTest::newRow("first") << 1 << true;
    QTest::newRow("last") << 49 << true;
    QTest::newRow("one beyond the list") << 50 << false;
    QTest::newRow("negative") << -2 << false;
}

void TestGrRockDescSelectDlg::legendPreview()
{
    QFETCH(int, legend);
    QFETCH(bool, picture);
    // Start from a picture, so that "无" must replace it.
    m_dlg->setCurrentIndex(1);
    QVERIFY(!preview().isNull());
    // The list is replaced by a single record with the legend under test, so index 0 now means
    // that record and no longer the first one of init().
    m_dlg->setRockDescList({grMark(legend, QStringLiteral("x"), 1, 2)});
    m_dlg->setCurrentIndex(0);
    auto *label = child<QLabel>("labelImage");
    if (!picture) {
        QCOMPARE(label->text(), QStringLiteral("无"));
        QVERIFY(preview().isNull());
        return;
    }
    const QImage shown = preview();
    // The name strip is part of the pixmap and not a widget of its own, so the pixmap has the
    // label's full size and both areas can be cut from it. With a height of 300 and a strip of 20,
    // rows 0 to 279 are picture and 280 to 299 are strip.
    QCOMPARE(shown.size(), label->size());
    // The picture fills the label above a 20-pixel strip that carries the name.
    const int strip = MiscUtils::getScaledSize(20, false);
    const QRect pictureArea(0, 0, shown.width(), shown.height() - strip);
    const QRect stripArea(0, shown.height() - strip, shown.width(), strip);
    // The limits only prove that something dark is there. The strip's limit is much lower because
    // it holds just a few thin characters.
    QVERIFY(darkPixels(shown, pictureArea) > 50);
    QVERIFY(darkPixels(shown, stripArea) > 5);
    // The picture is the legend's own: its top-left quarter matches the bitmap scaled the same way.
    const QImage expected = QImage(MiscUtils::getRockImageList().at(legend - 1))
                                .scaled(pictureArea.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    // Gray values may differ by up to 60 and up to nine pixels may differ by more, which leaves
    // room for small differences in scaling. A wrong bitmap would exceed that by far.
    int differing = 0;
    for (int y = 0; y < pictureArea.height() / 2; ++y)
        for (int x = 0; x < pictureArea.width() / 2; ++x)
            differing += qAbs(qGray(shown.pixel(x, y)) - qGray(expected.pixel(x, y))) > 60 ? 1 : 0;
    QVERIFY2(differing < 10, qPrintable(QString::number(differing)));
}

void TestGrRockDescSelectDlg::missingPictureLeavesThePreview()
{
    // Entry 4 belongs to legend 5. The path points into the temporary folder at a file that was
    // never created, so loading the picture must fail.
    m_dlg->m_legendPictures[4] = m_dir.filePath(QStringLiteral("missing.bmp"));
    m_dlg->setRockDescList({grMark(3, QStringLiteral("x"), 1, 2), grMark(5, QStringLiteral("y"), 2, 3)});
    m_dlg->setCurrentIndex(0);
    const QImage before = preview();
    QVERIFY(!before.isNull());
    auto *table = child<GrRockDataTableHelper>("tableWidget");
    // Row 1 is chosen with the mouse, the way that makes its record the current one. The text box
    // follows to the new record even though the picture cannot.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 1)).center());
    QCOMPARE(child<QPlainTextEdit>("plainEditRockDesc")->toPlainText(), QStringLiteral("y"));
    QCOMPARE(preview(), before);
    // The name is still shown in the table.
    QCOMPARE(cell(1, 2), m_names.at(4));
}

void TestGrRockDescSelectDlg::typedTextIsDroppedByAnotherRow()
{
    m_dlg->setCurrentIndex(0);
    auto *box = child<QPlainTextEdit>("plainEditRockDesc");
    QCOMPARE(box->toPlainText(), QStringLiteral("煤层"));
    box->setPlainText(QStringLiteral("typed, never committed"));
    ModalHelper modal;
    // Index 6 is legend 7. The picker is answered while the typed text is still uncommitted, so
    // the test covers both rules at once: a legend is stored when picked, a text only when
    // committed.
    modal.expect(QStringLiteral("图片选择列表"), QStringLiteral("确定"), pickLegend(6, QStringLiteral("确定")));
    pressPicture();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));

    auto *table = child<GrRockDataTableHelper>("tableWidget");
    // The click loads the second record's text into the box, which overwrites what was typed there
    // for the first one.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 1)).center());
    QCOMPARE(box->toPlainText(), QStringLiteral("砂岩"));
    QCOMPARE(m_list.at(0)->rock_desc, QStringLiteral("煤层"));
    QCOMPARE(m_list.at(0)->desc_type, 7); // the legend picked before the click stays
    // Back on the first row, the box shows its stored text again.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 1)).center());
    QCOMPARE(box->toPlainText(), QStringLiteral("煤层"));
}

void TestGrRockDescSelectDlg::commitTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("a text") << QStringLiteral("泥质砂岩") << QStringLiteral("泥质砂岩");
    // A stored text is never empty: when nothing is left after trimming, one blank is stored in
    // its place.
    QTest::newRow("empty box: one blank") << QString() << QStringLiteral(" ");
    QTest::newRow("only blanks: one blank") << QStringLiteral("  ") << QStringLiteral(" ");
    QTest::newRow("after a new mark's blank") << QStringLiteral(" 泥质砂岩") << QStringLiteral("泥质砂岩");
    // Only the ends are trimmed. The blank between the words stays, as does the line break inside
    // the "two lines" row.
    QTest::newRow("blanks and line ends around") << QStringLiteral("\n 泥质 砂岩 \n") << QStringLiteral("泥质 砂岩");
    QTest::newRow("past 250 characters") << QString(300, QChar(0x5CA9)) << QString(300, QChar(0x5CA9));
    QTest::newRow("two lines") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
}

void TestGrRockDescSelectDlg::commitTexts()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    auto *box = child<QPlainTextEdit>("plainEditRockDesc");
    // "提交当前修改": stored at once, the table shows it, the dialog stays open on the same record.
    m_dlg->setCurrentIndex(1);
    box->setPlainText(typed);
    child<QPushButton>("btnConfirmCurr")->click();
    QCOMPARE(m_list.at(1)->rock_desc, stored);
    // Committing a text must not touch the legend, which has its own way into the record through
    // the picker.
    QCOMPARE(m_list.at(1)->desc_type, 3);
    QCOMPARE(cell(1, 1), stored);
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(child<GrRockDataTableHelper>("tableWidget")->currentRow(), 1);

    // "提交所有修改": stores the box's text into the current record and accepts.
    m_dlg->setCurrentIndex(2);
    box->setPlainText(typed);
    child<QPushButton>("btnConfirm")->click();
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_list.at(2)->rock_desc, stored);
    QCOMPARE(m_list.at(2)->desc_type, 60); // a number beyond the list is kept as it is
    QCOMPARE(m_list.at(0)->rock_desc, QStringLiteral("煤层"));
}

// A new mark holds one blank: the box shows nothing to type after, and the typed text is stored as typed.
void TestGrRockDescSelectDlg::newMarkIsTypedWithoutTheBlank()
{
    // Index 3 was past the list before. The longer list is handed over again so that the dialog
    // knows the records at 3 and 4.
    m_list.append(grMark(0, QStringLiteral(" "), 13.0, 13.5));
    m_list.append(grMark(2, QStringLiteral(" 灰岩"), 14.0, 14.5)); // written so by an earlier version
    m_dlg->setRockDescList(m_list);
    auto *box = child<QPlainTextEdit>("plainEditRockDesc");
    m_dlg->setCurrentIndex(3);
    QCOMPARE(box->toPlainText(), QString());
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("fault zone"));
    child<QPushButton>("btnConfirmCurr")->click();
    QCOMPARE(m_list.at(3)->rock_desc, QStringLiteral("fault zone"));
    m_dlg->setCurrentIndex(4);
    QCOMPARE(box->toPlainText(), QStringLiteral("灰岩"));
    // Nothing was typed here: accepting stores the box's text, already without the leading blank,
    // so the old record is cleaned by merely being committed.
    child<QPushButton>("btnConfirm")->click();
    QCOMPARE(m_list.at(4)->rock_desc, QStringLiteral("灰岩"));
    // Blanks typed around the text are not stored either.
    m_dlg->setCurrentIndex(3);
    box->clear();
    QTest::keyClicks(box, QStringLiteral("  fault zone "));
    child<QPushButton>("btnConfirmCurr")->click();
    QCOMPARE(m_list.at(3)->rock_desc, QStringLiteral("fault zone"));
}

void TestGrRockDescSelectDlg::pickedLegendIsStoredAtOnce()
{
    m_dlg->setCurrentIndex(0);
    QCOMPARE(child<QLabel>("labelImage")->text(), QStringLiteral("无"));
    ModalHelper modal;
    modal.expect(QStringLiteral("图片选择列表"), QStringLiteral("确定"), pickLegend(4, QStringLiteral("确定")));
    pressPicture();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    // Index 4 in the picker is legend 5. It is in the record without any of the commit buttons
    // having been pressed.
    QCOMPARE(m_list.at(0)->desc_type, 5);
    QVERIFY(!preview().isNull());
    // "取消所有修改" closes rejected; the record keeps the legend, the caller drops the copies.
    child<QPushButton>("btnCancel")->click();
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
}

void TestGrRockDescSelectDlg::cancelledPickerChangesNothing()
{
    m_dlg->setCurrentIndex(1);
    const QImage before = preview();
    ModalHelper modal;
    // Index 8 would be legend 9. The step clicks that picture first and cancels afterwards, so the
    // picker does have a changed selection to forget.
    modal.expect(QStringLiteral("图片选择列表"), QStringLiteral("取消"), pickLegend(8, QStringLiteral("取消")));
    pressPicture();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(m_list.at(1)->desc_type, 3);
    QCOMPARE(preview(), before);
    // The legend clicked in the cancelled picker must not come in through "提交当前修改".
    child<QPushButton>("btnConfirmCurr")->click();
    QCOMPARE(m_list.at(1)->desc_type, 3);
    QCOMPARE(cell(1, 2), m_names.at(2));
}

void TestGrRockDescSelectDlg::pickingTheSameLegendChangesNothing()
{
    m_dlg->setCurrentIndex(1);
    const QImage before = preview();
    {
        // The block ends the first helper's life before the second one is created, so that only
        // one of them is there to meet the next picker. Index 2 is legend 3, the one the record
        // already has.
        ModalHelper modal;
        modal.expect(QStringLiteral("图片选择列表"), QStringLiteral("确定"), pickLegend(2, QStringLiteral("确定")));
        pressPicture();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }
    QCOMPARE(m_list.at(1)->desc_type, 3);
    QCOMPARE(preview(), before);
    // Accepted without a click: the record's own legend comes back.
    ModalHelper again;
    // Without a step the helper only presses "确定". The result then depends on the picker having
    // been opened with the record's legend selected.
    again.expect(QStringLiteral("图片选择列表"), QStringLiteral("确定"));
    pressPicture();
    QVERIFY2(again.isDone(), qPrintable(again.report()));
    QCOMPARE(m_list.at(1)->desc_type, 3);
}

void TestGrRockDescSelectDlg::keyboardDoesNotChangeTheRecord()
{
    m_dlg->setCurrentIndex(0);
    auto *table = child<GrRockDataTableHelper>("tableWidget");
    table->setFocus();
    // The arrow key moves the table's current row to 1, while the dialog's current record stays 0.
    // Box and commit follow the record and not the highlighted row, so the text typed below must
    // land in the first record.
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentRow(), 1);
    auto *box = child<QPlainTextEdit>("plainEditRockDesc");
    QCOMPARE(box->toPlainText(), QStringLiteral("煤层"));
    box->setPlainText(QStringLiteral("still the first"));
    child<QPushButton>("btnConfirmCurr")->click();
    QCOMPARE(m_list.at(0)->rock_desc, QStringLiteral("still the first"));
    QCOMPARE(m_list.at(1)->rock_desc, QStringLiteral("砂岩"));
}

void TestGrRockDescSelectDlg::withoutCurrentRecordNothingHappens_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("never set") << -1;
    // Valid indexes are 0 to 2, so 3 is the first one past the end. The next row starts from a
    // valid index and loses its record when the list is cleared.
    QTest::newRow("past the list") << 3;
    QTest::newRow("list cleared after") << 1;
}

void TestGrRockDescSelectDlg::withoutCurrentRecordNothingHappens()
{
    QFETCH(int, index);
    m_dlg->setCurrentIndex(index);
    if (index == 1)
        m_dlg->clearRockDescList();
    auto *box = child<QPlainTextEdit>("plainEditRockDesc");
    box->setPlainText(QStringLiteral("typed"));
    child<QPushButton>("btnConfirmCurr")->click();
    child<QPushButton>("btnConfirm")->click();
    // Visibility is the telling check: result() is 0 both for a dialog that has not finished and
    // for a rejected one. An accepted dialog would be hidden with result 1.
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(m_dlg->result(), 0);
    // A helper without expectations serves as a watcher. The short wait gives a picker that opens
    // late the time to appear in seen().
    ModalHelper none;
    pressPicture();
    QTest::qWait(30);
    QVERIFY2(none.seen().isEmpty(), qPrintable(none.report()));
    for (const auto &record : qAsConst(m_list))
        QVERIFY(record->rock_desc != QStringLiteral("typed"));
    QCOMPARE(m_list.at(1)->desc_type, 3);
    // "取消所有修改" still closes it.
    child<QPushButton>("btnCancel")->click();
    QVERIFY(!m_dlg->isVisible());
}

void TestGrRockDescSelectDlg::ownsAndDeletesThePicker()
{
    // A QPointer turns null when its object is destroyed, which is how the last check sees the
    // deletion.
    QPointer<ImageListDialog> picker;
    // The picker is found before any press on the picture, so it is created along with the dialog
    // and not on first use.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<ImageListDialog *>(top))
            picker = p;
    QVERIFY(picker);
    // Without a parent Qt does not delete the picker together with the dialog, so the dialog has
    // to do it. Otherwise each closed dialog would leave a picker behind.
    QVERIFY(!picker->parent());
    delete m_dlg;
    m_dlg = nullptr;
    QVERIFY(!picker);
}

void TestGrRockDescSelectDlg::throughTheMainWindow()
{
    const LYNXheader header = DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm);
    const QString dataFile = m_dir.filePath(QStringLiteral("K12.qsi"));
    QVERIFY(DataFileFixture::writeQsi(dataFile, header, MarkCommandsTestAccess::kRowCount,
                                      MarkCommandsTestAccess::kEncoderStep));
    MainWindow w;
    QVERIFY(MarkCommandsTestAccess::openFixture(w, m_dir.filePath(QStringLiteral("survey.db")), dataFile, header));
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    GrRockDescInfo first = *grMark(0, QStringLiteral("砂岩"), 11.0, 11.5);
    GrRockDescInfo second = *grMark(2, QStringLiteral("泥岩"), 12.0, 12.5);
    // Clears the ids made up by grMark(), as these marks are to enter the database as new ones.
    first.id = second.id = 0;
    // The signal is emitted on the view's behalf, in place of drawing a polygon. The slots have
    // run when the emit returns, so the database can be read right away.
    emit view->grMapPolygonFinished(first);
    emit view->grMapPolygonFinished(second);
    // Reads the list from the database on each call, so the checks see what was saved and not
    // objects held by the window.
    auto stored = [&w] {
        QList<QSharedPointer<GrRockDescInfo>> list;
        MarkCommandsTestAccess::database(w)->getGrRockDescInfoList(list);
        return list;
    };
    QCOMPARE(stored().size(), 2);

    // Text and legend of the second mark edited, then "取消所有修改": nothing reaches the database.
    auto edit = [this](const QString &text, const QString &button) {
        return [this, text, button](QWidget *dialog) {
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainEditRockDesc"))->setPlainText(text);
            // The picker opens on top of the edit dialog, so it gets a helper of its own that ends
            // with this step. Index 5 is legend 6.
            ModalHelper picker;
            picker.expect(QStringLiteral("图片选择列表"), QStringLiteral("确定"),
                          pickLegend(5, QStringLiteral("确定")));
            QTest::mousePress(dialog->findChild<QLabel *>(QStringLiteral("labelImage")), Qt::LeftButton);
            // QVERIFY2 returns from this lambda only. A failure is recorded, but the test function
            // itself goes on.
            QVERIFY2(picker.isDone(), qPrintable(picker.report() + QStringLiteral(" / ") + text + button));
            // Before cancelling, the text is also committed to the current record. Cancelling must
            // therefore drop edits the dialog has already stored in its records, and not just the
            // box's text.
            if (button == QLatin1String("取消所有修改"))
                ModalHelper::pressButton(dialog, QStringLiteral("提交当前修改"));
        };
    };
    {
        // One helper per run: a helper still alive would take the next run's picker for an unexpected dialog.
        ModalHelper cancel;
        cancel.expect(QStringLiteral("岩性编辑"), QStringLiteral("取消所有修改"),
                      edit(QStringLiteral("粗砂岩"), QStringLiteral("取消所有修改")));
        // The argument is the position of the mark in the list, so 1 is the second mark. The emit
        // returns once the dialog has been answered and closed.
        emit view->grRockDescSelectedChanged(1);
        QVERIFY2(cancel.isDone(), qPrintable(cancel.report()));
    }
    QCOMPARE(stored().at(1)->rock_desc, QStringLiteral("泥岩"));
    QCOMPARE(stored().at(1)->desc_type, 2);

    // The same, then "提交所有修改": text and legend are in the database, the other mark unchanged.
    ModalHelper commit;
    commit.expect(QStringLiteral("岩性编辑"), QStringLiteral("提交所有修改"),
                  edit(QStringLiteral("粗砂岩"), QStringLiteral("提交所有修改")));
    emit view->grRockDescSelectedChanged(1);
    QVERIFY2(commit.isDone(), qPrintable(commit.report()));
    QCOMPARE(stored().at(1)->rock_desc, QStringLiteral("粗砂岩"));
    QCOMPARE(stored().at(1)->desc_type, 6);
    QCOMPARE(stored().at(0)->rock_desc, QStringLiteral("砂岩"));
    QCOMPARE(stored().at(0)->desc_type, 0);
    QCOMPARE(MarkCommandsTestAccess::grMarks(w).at(1)->desc_type, 6); // read back for the views
}

// The test class is declared in a .cpp file, so the moc output for it has to be included below.
// Without that the program would not link.
QTEST_MAIN(TestGrRockDescSelectDlg)
#include "tst_grrockdescselectdlg.moc"
