// The variable hole-diameter dialog: the segment rules on the record, and the table edits of the form.
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <cstring>

#include "datafiles/headerfieldaccess.h"
#include "datafiles/holediametersegments.h"
#include "mainwindow/holediametersetupdlg.h"
#include "support/dialogkeyrun.h"
#include "support/modalhelper.h"

using Seg = HoleDiameterSegments::Segment;
// Needed for QVector<Seg> to serve as a test data column and in QFETCH. It must stand at global
// scope and before the first use of the type.
Q_DECLARE_METATYPE(QVector<Seg>)

namespace
{

const char *const kBadDiameter = "检测到非法的孔径输入值，请重新输入！";

// Makes a record with the given segments in its first entries and the rest marked empty. Depths
// and diameters are in metres, so a 91 mm hole is 0.091. The list must not be longer than the
// record's ten entries, which is not checked here.
QSharedPointer<FileHeader> recordWith(const QVector<Seg> &segments)
{
    QSharedPointer<FileHeader> h(new FileHeader);
    // Zeroing the whole record sets blChanged to 0, which writeBack() relies on.
    std::memset(h.data(), 0, sizeof(FileHeader));
    h->nFileType = 5;
    // An empty entry is marked with -100 for both depth and diameter, not with zeros, so all ten
    // are set before the given segments go over the first ones.
    for (int i = 0; i < 10; ++i)
        HeaderFieldAccess::setSegment(*h, i, -100.0f, -100.0f);
    for (int i = 0; i < segments.size(); ++i)
        HeaderFieldAccess::setSegment(*h, i, segments.at(i).depth, segments.at(i).diameter);
    return h;
}

// Returns all ten entries, empty ones included, so that a comparison also notices leftovers behind
// the last valid segment.
QVector<Seg> stored(const FileHeader &h)
{
    QVector<Seg> out;
    for (int i = 0; i < 10; ++i)
        out.append({HeaderFieldAccess::segDepth(h, i), HeaderFieldAccess::segDiameter(h, i)});
    return out;
}

} // namespace

// Covers the dialog from the inside out: first the rules of HoleDiameterSegments on a bare record,
// then the form filled through its widgets, then values typed with keys. The form edits only its
// table; the record changes when updateFileHeader() is called, and its return value tells whether
// anything was written.
class TestHoleDiameterDialog : public QObject
{
    Q_OBJECT

private slots:
    void writeBack_data();
    void writeBack();
    void diameterInput_data();
    void diameterInput();
    void acceptingWithoutEditsWritesNothing();
    void addRefusesZeroAndNonNumbers_data();
    void addRefusesZeroAndNonNumbers();
    void addRefusesNonFiniteStartDepth();
    void boundsTypedThroughTheWindowSystem_data();
    void boundsTypedThroughTheWindowSystem();
    void addStopsAtTenRows();
    void deleteMovesLowerRowsUp();
    void clearAllThenAccept();
};

void TestHoleDiameterDialog::writeBack_data()
{
    QTest::addColumn<QVector<Seg>>("before");
    QTest::addColumn<QVector<Seg>>("rows");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QVector<Seg>>("after"); // valid entries first, in order

    const QVector<Seg> two = {{5.0f, 0.091f}, {20.0f, 0.075f}};
    QTest::newRow("same pairs") << two << two << false << two;
    // The order of the rows alone is no change, so the record keeps its bytes and its changed flag
    // stays clear.
    QTest::newRow("same pairs, other order") << two << QVector<Seg>{{20.0f, 0.075f}, {5.0f, 0.091f}} << false << two;
    QTest::newRow("diameter only changed")
        << two << QVector<Seg>{{5.0f, 0.091f}, {20.0f, 0.11f}} << true << QVector<Seg>{{5.0f, 0.091f}, {20.0f, 0.11f}};
    // Segments are stored by rising depth whatever their order in the table, so the 5 m row comes
    // before the 20 m row.
    QTest::newRow("rows out of depth order")
        << QVector<Seg>{} << QVector<Seg>{{20.0f, 0.075f}, {5.0f, 0.091f}} << true << two;
    // A depth can occur only once in the record. Two rows at 5 m become one segment, with the 0.12
    // m of the lower row.
    QTest::newRow("same depth twice: the lower row wins")
        << QVector<Seg>{} << QVector<Seg>{{5.0f, 0.091f}, {5.0f, 0.12f}} << true << QVector<Seg>{{5.0f, 0.12f}};
    // Removing everything is a change like any other: the former entries are overwritten with the
    // empty mark.
    QTest::newRow("all removed") << two << QVector<Seg>{} << true << QVector<Seg>{};
    QTest::newRow("nothing before, nothing after") << QVector<Seg>{} << QVector<Seg>{} << false << QVector<Seg>{};
}

void TestHoleDiameterDialog::writeBack()
{
    QFETCH(QVector<Seg>, before);
    QFETCH(QVector<Seg>, rows);
    QFETCH(bool, written);
    QFETCH(QVector<Seg>, after);

    QSharedPointer<FileHeader> h = recordWith(before);
    const QVector<Seg> bytesBefore = stored(*h);
    QCOMPARE(HoleDiameterSegments::writeSegments(*h, rows), written);
    // The return value and the record's own changed flag must agree, in both directions.
    QCOMPARE(h->blChanged != 0, written);
    if (!written) {
        QCOMPARE(stored(*h), bytesBefore);
        return;
    }
    const QVector<Seg> all = stored(*h);
    for (int i = 0; i < 10; ++i) {
        // Entries behind the last expected segment must carry the empty mark. A shorter list must
        // not leave old segments behind it.
        const Seg expected = i < after.size() ? after.at(i) : Seg{-100.0f, -100.0f};
        QCOMPARE(all.at(i).depth, expected.depth);
        QCOMPARE(all.at(i).diameter, expected.diameter);
    }
}

void TestHoleDiameterDialog::diameterInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("whole mm") << "91" << true;
    QTest::newRow("decimal") << "75.5" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("negative") << "-3" << false;
    QTest::newRow("not a number") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    // "inf" and "nan" convert to a double without an error, so a successful conversion is not
    // enough to accept a text.
    QTest::newRow("infinite") << "inf" << false;
    QTest::newRow("nan") << "nan" << false;
    // Kept in whole millimetres, within the record's 16-bit hole-diameter field.
    QTest::newRow("comes to 0 mm") << "0.4" << false;
    QTest::newRow("comes to 1 mm") << "0.5" << true;
    QTest::newRow("largest") << "32767" << true;
    // The limit applies to the rounded value: 32767.5 becomes 32768, one more than a signed 16-bit
    // field can hold. At the other end 0.4 becomes 0 and is refused, while 0.5 becomes 1 and is
    // accepted.
    QTest::newRow("comes to 32768 mm") << "32767.5" << false;
    QTest::newRow("1e12") << "1e12" << false;
}

void TestHoleDiameterDialog::diameterInput()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Only the verdict matters here, so no place for the parsed value is passed.
    QCOMPARE(HoleDiameterSegments::parseDiameterMm(text, nullptr), accepted);
}

void TestHoleDiameterDialog::acceptingWithoutEditsWritesNothing()
{
    // Stored values the table shows rounded (12.3456 m shown as 12.346, 90.6 mm shown as 91) stay as they are.
    QSharedPointer<FileHeader> h = recordWith({{12.3456f, 0.0906f}, {30.0f, 0.075f}});
    // QByteArray copies the bytes, so this snapshot does not follow later changes to the record.
    // Comparing the whole record also catches a change outside the segments.
    const QByteArray before(reinterpret_cast<const char *>(h.data()), sizeof(FileHeader));
    HoleDiameterSetupDlg dlg;
    dlg.setFileHeader(h);
    QCOMPARE(dlg.rowCount(), 2);
    auto *table = dlg.findChild<QTableWidget *>(QStringLiteral("tableWidgetDiameter"));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("12.346"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("91"));
    // Writing back what the table shows would turn 12.3456 into 12.346 and 0.0906 into 0.091. The
    // dialog must therefore not mistake its own rounding for an edit.
    QVERIFY(!dlg.updateFileHeader(&h));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.data()), sizeof(FileHeader)), before);
}

void TestHoleDiameterDialog::addRefusesZeroAndNonNumbers_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("zero") << "0" << kBadDiameter;
    QTest::newRow("not a number") << "x9" << kBadDiameter;
    QTest::newRow("negative") << "-1" << kBadDiameter;
    QTest::newRow("infinite") << "inf" << kBadDiameter;
    QTest::newRow("nan") << "nan" << kBadDiameter;
    QTest::newRow("valid") << "110"
                           << "";
}

void TestHoleDiameterDialog::addRefusesZeroAndNonNumbers()
{
    QFETCH(QString, diameter);
    QFETCH(QString, message);
    QSharedPointer<FileHeader> h = recordWith({{5.0f, 0.091f}});
    HoleDiameterSetupDlg dlg;
    dlg.setFileHeader(h);
    dlg.findChild<QLineEdit *>(QStringLiteral("lEditStartDepth"))->setText(QStringLiteral("10"));
    dlg.findChild<QLineEdit *>(QStringLiteral("lEditHoleDiameter"))->setText(diameter);
    ModalHelper modal;
    // For a valid diameter nothing is expected, and isDone() then holds from the start.
    if (!message.isEmpty())
        modal.expect(message, QStringLiteral("OK"));
    dlg.findChild<QPushButton *>(QStringLiteral("btnAddHoleDiameter"))->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(dlg.rowCount(), message.isEmpty() ? 2 : 1);
    const bool written = dlg.updateFileHeader(&h);
    // After a refusal the table still matches the record, so the write-back finds nothing to
    // store.
    QCOMPARE(written, message.isEmpty());
    if (written) {
        // The new start of 10 m sorts behind the existing 5 m, which puts it in entry 1. The 110
        // mm typed are stored as 0.11 m.
        QCOMPARE(HeaderFieldAccess::segDepth(*h, 1), 10.0f);
        QCOMPARE(HeaderFieldAccess::segDiameter(*h, 1), 0.11f);
    }
}

// "nan" and "inf" convert to numbers; as a start depth they are refused like an empty field.
void TestHoleDiameterDialog::addRefusesNonFiniteStartDepth()
{
    // Each value gets its own record and dialog. The diameter is valid throughout, so the refusal
    // can only come from the depth.
    for (const QString &depth : {QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("-inf")}) {
        QSharedPointer<FileHeader> h = recordWith({{5.0f, 0.091f}});
        HoleDiameterSetupDlg dlg;
        dlg.setFileHeader(h);
        dlg.findChild<QLineEdit *>(QStringLiteral("lEditStartDepth"))->setText(depth);
        dlg.findChild<QLineEdit *>(QStringLiteral("lEditHoleDiameter"))->setText(QStringLiteral("110"));
        ModalHelper modal;
        modal.expect(QStringLiteral("检测到非法的初始深度输入值，请重新输入！"), QStringLiteral("OK"));
        dlg.findChild<QPushButton *>(QStringLiteral("btnAddHoleDiameter"))->click();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(dlg.rowCount(), 1);
    }
}

void TestHoleDiameterDialog::boundsTypedThroughTheWindowSystem_data()
{
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("refusal"); // a piece of the box's text; empty: the segment is added
    QTest::addColumn<float>("storedDepth");
    QTest::addColumn<int>("storedMm");
    // These ranges must appear word for word in the message box. They also tell the two kinds of
    // refusal apart, as only the faulty field's range is looked for.
    const QString depths = QStringLiteral("-99.999 ~ 15000 米");
    const QString diameters = QStringLiteral("1 ~ 32767 毫米");
    // Start depths: no deeper than any hole, and above the -100 m that the record takes for an empty entry (a start
    // there was shown in the table and dropped at the write, unsaid).
    QTest::newRow("start 1e308") << "1e308"
                                 << "110" << depths << 0.0f << 0;
    // Depths are judged as kept, to three decimals: 15000.0005 comes to 15000.001 and is just over
    // the limit, while 15000 itself is accepted.
    QTest::newRow("start that comes to 15000.001 m") << "15000.0005"
                                                     << "110" << depths << 0.0f << 0;
    QTest::newRow("start 15000 m") << "15000"
                                   << "110"
                                   << "" << 15000.0f << 110;
    QTest::newRow("start -1e30") << "-1e30"
                                 << "110" << depths << 0.0f << 0;
    // Rounded to three decimals this is -100.000, the mark of an empty entry, so the segment would
    // not count as one. -99.999 is the lowest start that can be told from it.
    QTest::newRow("start that comes to -100 m") << "-99.9995"
                                                << "110" << depths << 0.0f << 0;
    QTest::newRow("start -99.999 m") << "-99.999"
                                     << "110"
                                     << "" << -99.999f << 110;
    // Diameters: whole millimetres from 1 to what the record's hole-diameter field holds.
    QTest::newRow("diameter 1e308") << "20"
                                    << "1e308" << diameters << 0.0f << 0;
    QTest::newRow("diameter 1e12") << "20"
                                   << "1e12" << diameters << 0.0f << 0;
    QTest::newRow("diameter 0.4") << "20"
                                  << "0.4" << diameters << 0.0f << 0;
    QTest::newRow("diameter 0.5") << "20"
                                  << "0.5"
                                  << "" << 20.0f << 1;
    QTest::newRow("diameter 32767") << "20"
                                    << "32767"
                                    << "" << 20.0f << 32767;
    QTest::newRow("diameter that comes to 32768") << "20"
                                                  << "32767.5" << diameters << 0.0f << 0;
}

// Values typed with keys and added with Space on "添加", as a user does: a value the record cannot hold is refused
// with a box naming what may be typed, and every row the table shows is stored by the write-back.
void TestHoleDiameterDialog::boundsTypedThroughTheWindowSystem()
{
    QFETCH(QString, depth);
    QFETCH(QString, diameter);
    QFETCH(QString, refusal);
    QFETCH(float, storedDepth);
    QFETCH(int, storedMm);
    QSharedPointer<FileHeader> h = recordWith({});
    HoleDiameterSetupDlg dlg;
    dlg.setFileHeader(h);
    // The Tab must lead from the depth field straight to the diameter field, so the run also
    // depends on the form's tab order. Space then presses the focused button.
    const DialogKeyRun run(&dlg, {"focus:lEditStartDepth", "type:" + depth, "Tab", "type:" + diameter,
                                  "focus:btnAddHoleDiameter", "Space"});
    // Adding a segment, refused or not, must not close the dialog. The texts of any other boxes
    // that came up during the run are in others().
    QCOMPARE(run.ending(), int(DialogKeyRun::StaysOpen));
    if (refusal.isEmpty()) {
        QCOMPARE(run.others(), QStringList());
        QCOMPARE(dlg.rowCount(), 1);
    } else {
        QCOMPARE(run.others().size(), 1);
        QVERIFY2(run.others().first().contains(refusal), qPrintable(run.others().first()));
        QCOMPARE(dlg.rowCount(), 0);
    }
    QCOMPARE(dlg.updateFileHeader(&h), refusal.isEmpty());
    const QVector<Seg> segments = HoleDiameterSegments::validSegments(*h);
    // The table and the record must agree after the write-back: a row that is shown but not stored
    // would make these counts differ.
    QCOMPARE(segments.size(), dlg.rowCount());
    if (refusal.isEmpty()) {
        QCOMPARE(segments.first().depth, storedDepth);
        // The division is done in double and then narrowed to float, so 110 gives 0.11f. The table
        // shows the same value in whole millimetres.
        QCOMPARE(segments.first().diameter, float(storedMm / 1000.0));
        auto *table = dlg.findChild<QTableWidget *>(QStringLiteral("tableWidgetDiameter"));
        QCOMPARE(table->item(0, 1)->text(), QString::number(storedMm));
    }
}

void TestHoleDiameterDialog::addStopsAtTenRows()
{
    // Ten segments from 0 m to 9 m fill the record completely. The values typed next are valid by
    // themselves, so only the number of rows can cause the refusal.
    QVector<Seg> ten;
    for (int i = 0; i < 10; ++i)
        ten.append({float(i), 0.09f});
    QSharedPointer<FileHeader> h = recordWith(ten);
    HoleDiameterSetupDlg dlg;
    dlg.setFileHeader(h);
    dlg.findChild<QLineEdit *>(QStringLiteral("lEditStartDepth"))->setText(QStringLiteral("50"));
    dlg.findChild<QLineEdit *>(QStringLiteral("lEditHoleDiameter"))->setText(QStringLiteral("90"));
    ModalHelper modal;
    modal.expect(QStringLiteral("超出最大设限制，最多可变孔径段数为10！"), QStringLiteral("OK"));
    dlg.findChild<QPushButton *>(QStringLiteral("btnAddHoleDiameter"))->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(dlg.rowCount(), 10);
}

void TestHoleDiameterDialog::deleteMovesLowerRowsUp()
{
    QSharedPointer<FileHeader> h =
        recordWith({{1.0f, 0.09f}, {2.0f, 0.09f}, {3.0f, 0.09f}, {4.0f, 0.09f}, {5.0f, 0.09f}});
    HoleDiameterSetupDlg dlg;
    dlg.setFileHeader(h);
    auto *table = dlg.findChild<QTableWidget *>(QStringLiteral("tableWidgetDiameter"));
    // Row 2 is the segment at 3 m. The rows below it must close the gap, so 4 m and 5 m move up to
    // rows 2 and 3.
    table->selectRow(2);
    dlg.findChild<QPushButton *>(QStringLiteral("btnDelHoleDiameter"))->click();
    QCOMPARE(dlg.rowCount(), 4);
    // The freed row 4 stays in the table with a blank in both cells, so rowCount() of the dialog
    // counts filled rows and not the rows of the widget.
    const QStringList expected = {"1.000", "2.000", "4.000", "5.000", " "};
    for (int r = 0; r < expected.size(); ++r)
        QCOMPARE(table->item(r, 0)->text(), expected.at(r));
    QCOMPARE(table->item(4, 1)->text(), QStringLiteral(" "));

    // Nothing selected: the user is told, nothing changes.
    table->clearSelection();
    ModalHelper modal;
    modal.expect(QStringLiteral("请选择需要删除的项!"), QStringLiteral("OK"));
    dlg.findChild<QPushButton *>(QStringLiteral("btnDelHoleDiameter"))->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(dlg.rowCount(), 4);
}

void TestHoleDiameterDialog::clearAllThenAccept()
{
    QSharedPointer<FileHeader> h = recordWith({{5.0f, 0.091f}});
    HoleDiameterSetupDlg dlg;
    dlg.setFileHeader(h);
    ModalHelper modal;
    // The question comes up twice and the answers are used in this order: "否" must keep the row,
    // "是" must remove it.
    modal.expect(QStringLiteral("您确定要删除所有的变换孔径设置内容？"), QStringLiteral("否"));
    modal.expect(QStringLiteral("您确定要删除所有的变换孔径设置内容？"), QStringLiteral("是"));
    auto *clear = dlg.findChild<QPushButton *>(QStringLiteral("btnClearHoleDiameter"));
    clear->click();
    QCOMPARE(dlg.rowCount(), 1);
    clear->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(dlg.rowCount(), 0);
    // Up to here only the table was emptied. This call carries it into the record, and it returns
    // true because the record still held the 5 m segment.
    QVERIFY(dlg.updateFileHeader(&h));
    QVERIFY(HoleDiameterSegments::validSegments(*h).isEmpty());
}

QTEST_MAIN(TestHoleDiameterDialog)
#include "tst_holediameterdialog.moc"
