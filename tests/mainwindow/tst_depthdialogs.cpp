// The two small depth dialogs: their form, the values they show and read back, and their buttons.
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

#include "datafiles/miscutils.h"
#include "mainwindow/seekdepthsetupdlg.h"
#include "mainwindow/sectionsetupdlg.h"

namespace
{

// Both dialogs through one interface, so that every test runs for each.
struct DialogUnderTest {
    // Owns the dialog. The two functions below hold a plain pointer to the same object, so they
    // may be called only while this member still holds it. Moving the struct is harmless, because
    // the dialog itself stays where it is on the heap.
    std::unique_ptr<QDialog> dialog;
    std::function<void(float, float, float)> setParams;
    std::function<float()> value;
};

// Any kind other than "section" builds the seek dialog, so a third dialog would need a branch of
// its own as well as new data rows.
DialogUnderTest makeDialog(const QString &kind)
{
    DialogUnderTest d;
    if (kind == QLatin1String("section")) {
        // The local pointer keeps the concrete type for the lambdas: setParams and the getter are
        // called on the derived class, while the unique_ptr knows only a QDialog.
        auto *dialog = new SectionSetupDlg;
        d.dialog.reset(dialog);
        d.setParams = [dialog](float a, float b, float c) { dialog->setParams(a, b, c); };
        d.value = [dialog] { return dialog->getSectionLen(); };
    } else {
        auto *dialog = new SeekDepthSetupDlg;
        d.dialog.reset(dialog);
        d.setParams = [dialog](float a, float b, float c) { dialog->setParams(a, b, c); };
        d.value = [dialog] { return dialog->getSeekDepth(); };
    }
    return d;
}

// Searches the whole object tree below the parent, not just its direct children, and gives null
// when no object has both this type and this name.
template <typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Has to run before addKindRows: Qt Test needs the columns declared before a row is filled, and
// each row must stream its values in this same order.
void addKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("thirdLabel");
    QTest::addColumn<QString>("thirdLabelText");
    QTest::addColumn<QString>("thirdEdit");
    QTest::addColumn<QString>("thirdUnit");
}

void addKindRows()
{
    QTest::newRow("section") << "section"
                             << "SectionSetupDlg" << QStringLiteral("设置显示段长") << "labelSectionLen"
                             << QStringLiteral("显示段长") << "lEditSectionLen"
                             << "labelSectionLenUnit";
    QTest::newRow("seek") << "seek"
                          << "SeekDepthSetupDlg" << QStringLiteral("深度定位") << "labelSeekDepth"
                          << QStringLiteral("定位深度：") << "lEditSeekDepth"
                          << "labelSeekDepthUnit";
}

} // namespace

class TestDepthDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: form_data fills the table, then form runs once per row. The
    // other two pairs work the same way.
    void form_data();
    void form();
    void values_data();
    void values();
    void buttons_data();
    void buttons();
};

void TestDepthDialogs::form_data()
{
    addKinds();
    addKindRows();
}

void TestDepthDialogs::form()
{
    QFETCH(QString, kind);
    QFETCH(QString, objectName);
    QFETCH(QString, title);
    QFETCH(QString, thirdLabel);
    QFETCH(QString, thirdLabelText);
    QFETCH(QString, thirdEdit);
    QFETCH(QString, thirdUnit);

    // A failing QCOMPARE or QVERIFY returns from the function at once; the dialog is still deleted
    // then, because d owns it.
    DialogUnderTest d = makeDialog(kind);
    QDialog *dialog = d.dialog.get();
    QCOMPARE(dialog->objectName(), objectName);
    QCOMPARE(dialog->windowTitle(), title);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    // The expected size comes from the scaling helper rather than a fixed 200 by 100, so the check
    // follows whatever the helper returns on the machine running the test.
    QCOMPARE(dialog->size(), QSize(MiscUtils::getScaledSize(200, false), MiscUtils::getScaledSize(100, false)));

    auto *vertical = child<QVBoxLayout>(dialog, "verticalLayout");
    QVERIFY(vertical);
    QCOMPARE(dialog->layout(), vertical);
    QCOMPARE(vertical->contentsMargins(), QMargins(20, 20, 20, 20));
    auto *grid = child<QGridLayout>(dialog, "gridLayout");
    auto *buttonRow = child<QHBoxLayout>(dialog, "horizontalLayout");
    QVERIFY(grid && buttonRow);
    // indexOf gives -1 for an item the layout does not hold directly, so these two checks prove
    // the nesting as well as the order.
    QCOMPARE(vertical->indexOf(grid), 0);
    QCOMPARE(vertical->indexOf(buttonRow), 1);

    struct Row {
        QString label, labelText, edit, unit;
        bool readOnly;
    };
    // The array index is also the grid row. The first two rows are the same in both dialogs and
    // read-only; only the third comes from the data table and can be edited.
    const Row rows[] = {
        {"labelStartDepth", QStringLiteral("起始深度："), "lEditStartDepth", "labelStartDepthUnit", true},
        {"labelStopDepth", QStringLiteral("结束深度："), "lEditStopDepth", "labelStopDepthUnit", true},
        {thirdLabel, thirdLabelText, thirdEdit, thirdUnit, false},
    };
    for (int r = 0; r < 3; ++r) {
        auto *label = dialog->findChild<QLabel *>(rows[r].label);
        auto *edit = dialog->findChild<QLineEdit *>(rows[r].edit);
        auto *unit = dialog->findChild<QLabel *>(rows[r].unit);
        // Stops before the pointers are used below, and names the row whose widgets were not
        // found.
        QVERIFY2(label && edit && unit, qPrintable(rows[r].label));
        QCOMPARE(label->text(), rows[r].labelText);
        QCOMPARE(unit->text(), QStringLiteral("m"));
        QCOMPARE(edit->isReadOnly(), rows[r].readOnly);
        // The casts are there because QCOMPARE wants both sides to have the same type, and
        // widget() returns a QWidget pointer.
        QCOMPARE(grid->itemAtPosition(r, 0)->widget(), static_cast<QWidget *>(label));
        QCOMPARE(grid->itemAtPosition(r, 1)->widget(), static_cast<QWidget *>(edit));
        QCOMPARE(grid->itemAtPosition(r, 2)->widget(), static_cast<QWidget *>(unit));
    }

    QCOMPARE(buttonRow->count(), 3);
    // spacerItem() is null for an item that is a widget or a layout, so the next check proves that
    // the row starts with a spacer. Being expandable sideways, it pushes the buttons to the right.
    QSpacerItem *spacer = buttonRow->itemAt(0)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(40, 20));
    QVERIFY(spacer->expandingDirections() & Qt::Horizontal);
    auto *confirm = child<QPushButton>(dialog, "btnConfirm");
    auto *cancel = child<QPushButton>(dialog, "btnCancel");
    QVERIFY(confirm && cancel);
    QCOMPARE(confirm->text(), QStringLiteral("确认"));
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QCOMPARE(buttonRow->itemAt(1)->widget(), static_cast<QWidget *>(confirm));
    QCOMPARE(buttonRow->itemAt(2)->widget(), static_cast<QWidget *>(cancel));
    QCOMPARE(confirm->minimumSize(), QSize(100, 40));
    QCOMPARE(cancel->minimumSize(), QSize(100, 40));
}

void TestDepthDialogs::values_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("thirdEdit");
    QTest::addColumn<float>("start");
    QTest::addColumn<float>("stop");
    QTest::addColumn<float>("third");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("stopText");
    QTest::addColumn<QString>("thirdText");
    for (const QString kind : {QStringLiteral("section"), QStringLiteral("seek")}) {
        const QString edit = kind == QLatin1String("section") ? "lEditSectionLen" : "lEditSeekDepth";
        // The kind goes in front of each row name, which keeps the names of the two dialogs' rows
        // apart.
        const QByteArray k = kind.toLatin1();
        QTest::newRow(k + " ordinary") << kind << edit << 12.5f << 45.678f << 1.0f << "12.50"
                                       << "45.68"
                                       << "1.00";
        // Values around half a hundredth: 0.004 shows as 0.00 and 0.006 as 0.01, while 0.013 loses
        // its third decimal and shows as 0.01.
        QTest::newRow(k + " rounding") << kind << edit << 0.004f << 0.006f << 0.013f << "0.00"
                                       << "0.01"
                                       << "0.01";
        QTest::newRow(k + " negative start") << kind << edit << -3.25f << 100.0f << 4.0f << "-3.25"
                                             << "100.00"
                                             << "4.00";
        QTest::newRow(k + " large") << kind << edit << 1500.0f << 123456.0f << 0.25f << "1500.00"
                                    << "123456.00"
                                    << "0.25";
    }
}

void TestDepthDialogs::values()
{
    QFETCH(QString, kind);
    QFETCH(QString, thirdEdit);
    QFETCH(float, start);
    QFETCH(float, stop);
    QFETCH(float, third);
    QFETCH(QString, startText);
    QFETCH(QString, stopText);
    QFETCH(QString, thirdText);

    DialogUnderTest d = makeDialog(kind);
    d.setParams(start, stop, third);
    QCOMPARE(child<QLineEdit>(d.dialog.get(), "lEditStartDepth")->text(), startText);
    QCOMPARE(child<QLineEdit>(d.dialog.get(), "lEditStopDepth")->text(), stopText);
    auto *edit = d.dialog->findChild<QLineEdit *>(thirdEdit);
    QCOMPARE(edit->text(), thirdText);
    // The expected number is taken from the displayed text, not from third, because the dialog
    // gives back what its field shows: in the rounding rows 0.013 went in and 0.01 comes out.
    QCOMPARE(d.value(), thirdText.toFloat());

    // What the user types is read back as a number, anything else as 0.
    const struct {
        const char *typed;
        float value;
    } typedValues[] = {{"2.5", 2.5f}, {" 3 ", 3.0f}, {"-1", -1.0f}, {"abc", 0.0f}, {"", 0.0f}, {"1,5", 0.0f}};
    // The value is read after each change without pressing a button, so the getter must follow the
    // field's current text. Blanks around a number are ignored, as in " 3 ", but "1,5" gives 0 and
    // not 1, since the comma makes the whole text invalid.
    for (const auto &typed : typedValues) {
        edit->setText(QString::fromLatin1(typed.typed));
        QCOMPARE(d.value(), typed.value);
    }
}

void TestDepthDialogs::buttons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    for (const char *kind : {"section", "seek"}) {
        // The cast matches the int column; Qt Test does not accept a value of another type, such
        // as the enum itself.
        QTest::newRow(QByteArray(kind) + " confirm") << kind << "btnConfirm" << int(QDialog::Accepted);
        QTest::newRow(QByteArray(kind) + " cancel") << kind << "btnCancel" << int(QDialog::Rejected);
    }
}

void TestDepthDialogs::buttons()
{
    QFETCH(QString, kind);
    QFETCH(QString, button);
    QFETCH(int, result);

    DialogUnderTest d = makeDialog(kind);
    // The spy must be connected before the click, or the signal would be missed. The dialog is
    // opened with show() and not exec(), which would block here in its own event loop before the
    // click could be sent.
    QSignalSpy finished(d.dialog.get(), &QDialog::finished);
    d.dialog->show();
    QTest::mouseClick(d.dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    // finished carries the dialog's result as its only argument, so this tells accepting from
    // rejecting; the count above also rules out a button wired up twice.
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QVERIFY(!d.dialog->isVisible());
}

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDepthDialogs)
#include "tst_depthdialogs.moc"
