// The project information dialog: the texts of its form and the write-back of the user's edits.
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <cstring>

#include "datafiles/miscutils.h"
#include "datafiles/headerfieldaccess.h"
#include "datafiles/toolfilecheck.h"
#include "mainwindow/imagefileinfowidget.h"
#include "stitching/projectinfoedit.h"
#include "support/probefilewriter.h"

namespace
{

// A file spanning 200 cm from a start depth of 100 cm: 20,000 pulses of 0.1 mm.
QSharedPointer<FileHeader> openRecord()
{
    QSharedPointer<FileHeader> h(new FileHeader);
    // Zeroing the whole record, padding included, gives the byte comparisons in the tests below a
    // known start and leaves the fields not set here at 0.
    std::memset(h.data(), 0, sizeof(FileHeader));
    // 5 is a kind of record the dialog fills its form from; the tests below use 2 and 3 as kinds
    // it turns away.
    h->nFileType = 5;
    h->lynxHeader.total_pulses = 20000;
    // The step is stored in 1/100000 mm, so 10000 is 0.1 mm: 20,000 pulses make 2000 mm, or 200
    // cm, and the data end at 100 + 200 = 300 cm.
    MiscUtils::setQsiFilePulseStep(h.data(), 10000); // 0.1 mm
    MiscUtils::setQsiFileBeginDepth(h.data(), 100);
    h->lynxHeader.bore_diameter = 91;
    h->lynxHeader.move_dir = 1;
    h->lynxHeader.compass_mode = 2;
    LYNXheader::setFieldText(h->lynxHeader.bore_number, 40, QStringLiteral("ZK-01"));
    // Three of the angles have three decimals, one more than the form shows, so a write-back of
    // the displayed text would change the stored value.
    HeaderFieldAccess::setExt<double>(*h, HeaderFieldAccess::HoleAzimuth, 123.456); // shown as 123.46
    HeaderFieldAccess::setExt<double>(*h, HeaderFieldAccess::HoleInclination, 0.0);
    HeaderFieldAccess::setExt<double>(*h, HeaderFieldAccess::StartAzimuth, 7.125);
    HeaderFieldAccess::setExt<double>(*h, HeaderFieldAccess::MagneticDeclination, -4.333);
    return h;
}

QByteArray bytesOf(const FileHeader &h)
{
    // A deep copy of the raw record, so the snapshot stays as it was while the record is edited,
    // and a write to a field the form does not show is noticed too.
    return QByteArray(reinterpret_cast<const char *>(&h), sizeof h);
}

} // namespace

// The tests on ProjectInfoEdit share one pattern: take the form's texts as shown, change a copy,
// and hand both to apply(), which writes the differences to the record and returns a mask of what
// it wrote. The bits are 1 end depth, 2 diameter, 4 hole azimuth, 8 hole inclination, 16 hole
// number, 32 start azimuth, 64 start depth and 128 declination; 0 means the record is untouched.
// Qt Test pairs a test with its rows by name, so a slot and its _data partner must be renamed
// together.
class TestProjectInfoDialog : public QObject
{
    Q_OBJECT

private slots:
    void formOfAnOpenFile();
    void formOfAZeroRecord();
    void acceptingWithoutEditsWritesNothing();
    void edits_data();
    void edits();
    void endDepthRescalesThePulseStep();
    void endDepthAsTheToolsShowIt_data();
    void endDepthAsTheToolsShowIt();
    void endDepthNotBeyondStartDiscardsEverything_data();
    void endDepthNotBeyondStartDiscardsEverything();
    void longHoleNumberIsCut();
    void holeNumberCutKeepsWholeCharacters_data();
    void holeNumberCutKeepsWholeCharacters();
    void widgetRoundTrip();
    void attitudeNote_data();
    void attitudeNote();
    void referenceNote_data();
    void referenceNote();
};

// Fixes the display formats: the pulse step in mm with five decimals, depths in whole centimetres,
// angles rounded to two decimals with trailing zeros dropped, so that 0.0 reads "0".
void TestProjectInfoDialog::formOfAnOpenFile()
{
    const ProjectInfoEdit::Texts t = ProjectInfoEdit::formTexts(*openRecord());
    QCOMPARE(t.holeName, QStringLiteral("ZK-01"));
    QCOMPARE(t.diameter, QStringLiteral("91"));
    QCOMPARE(t.pulseStep, QStringLiteral("0.10000"));
    QCOMPARE(t.startDepth, QStringLiteral("100"));
    QCOMPARE(t.stopDepth, QStringLiteral("300"));
    QCOMPARE(t.moveDirect, QStringLiteral("前进"));
    QCOMPARE(t.installMode, QStringLiteral("垂直模式"));
    QCOMPARE(t.holeAzimuth, QStringLiteral("123.46"));
    QCOMPARE(t.holeInclination, QStringLiteral("0"));
    QCOMPARE(t.declination, QStringLiteral("-4.33"));
    QVERIFY(t.startAzimuthEnabled);
}

// A record of zeros must still give a usable form: with no pulses and no step the end depth falls
// on the start, 0. A move_dir of 0 reads as backward where 1 reads as forward, and a compass_mode
// of 0 has the same text as mode 2.
void TestProjectInfoDialog::formOfAZeroRecord()
{
    FileHeader h;
    std::memset(&h, 0, sizeof h);
    QVERIFY(ProjectInfoEdit::canFill(h));
    const ProjectInfoEdit::Texts t = ProjectInfoEdit::formTexts(h);
    QCOMPARE(t.holeName, QString());
    QCOMPARE(t.stopDepth, QStringLiteral("0"));
    QCOMPARE(t.moveDirect, QStringLiteral("后退"));
    QCOMPARE(t.installMode, QStringLiteral("垂直模式"));
    // The kind alone decides here: the same zeroed record is accepted as kind 0 and refused as
    // kind 3.
    h.nFileType = 3;
    QVERIFY(!ProjectInfoEdit::canFill(h));
}

void TestProjectInfoDialog::acceptingWithoutEditsWritesNothing()
{
    // Angles stored with more than two decimals are shown rounded; accepting must not store the rounded value.
    QSharedPointer<FileHeader> h = openRecord();
    const QByteArray before = bytesOf(*h);
    const ProjectInfoEdit::Texts shown = ProjectInfoEdit::formTexts(*h);
    // The same texts on both sides mean no edit. The stored 123.456 is on show as "123.46";
    // parsing that text regardless would move the azimuth by 0.004.
    QCOMPARE(ProjectInfoEdit::apply(*h, shown, shown), 0);
    QCOMPARE(bytesOf(*h), before);
}

// Each row edits one text of the form and names the mask apply() must return; 0 stands for an
// entry that is refused or that changes nothing.
void TestProjectInfoDialog::edits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mask");

    QTest::newRow("diameter") << "diameter"
                              << "110" << 2;
    // 70000 is above 65535, the largest 16-bit value; cut to 16 bits it would be stored as 4464,
    // so the entry is dropped instead.
    QTest::newRow("diameter beyond 16 bits is not stored") << "diameter"
                                                           << "70000" << 0;
    QTest::newRow("hole azimuth") << "holeAzimuth"
                                  << "200" << 4;
    // The typed text differs from the "123.46" on show, so it counts as an edit, but its value
    // equals the stored one. The mask stays 0 because the number is compared with the record as
    // well as the text with the form.
    QTest::newRow("hole azimuth retyped to its stored value") << "holeAzimuth"
                                                              << "123.456" << 0;
    QTest::newRow("hole inclination") << "holeInclination"
                                      << "12.5" << 8;
    QTest::newRow("hole number") << "holeName"
                                 << "ZK-02" << 16;
    QTest::newRow("start azimuth") << "startAzimuth"
                                   << "90" << 32;
    QTest::newRow("start depth") << "startDepth"
                                 << "150" << 64;
    QTest::newRow("declination") << "declination"
                                 << "-5" << 128;
    // The stored declination is -4.333, so taking "abc" as 0 is a real change and sets the bit.
    QTest::newRow("angle not a number counts as 0") << "declination"
                                                    << "abc" << 128;
    // "nan" and "inf" convert, but no angle may hold them: the stored one stays.
    QTest::newRow("declination nan is refused") << "declination"
                                                << "nan" << 0;
    QTest::newRow("hole azimuth inf is refused") << "holeAzimuth"
                                                 << "inf" << 0;
    QTest::newRow("start azimuth -inf is refused") << "startAzimuth"
                                                   << "-inf" << 0;
}

void TestProjectInfoDialog::edits()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, mask);
    QSharedPointer<FileHeader> h = openRecord();
    const ProjectInfoEdit::Texts shown = ProjectInfoEdit::formTexts(*h);
    // Starting from the shown texts leaves the chosen field as the one difference apply() can
    // find.
    ProjectInfoEdit::Texts entered = shown;
    // A field name not listed here ends up at the declination, so a row for another field needs
    // its own branch.
    QString *target = field == "diameter"          ? &entered.diameter
                      : field == "holeAzimuth"     ? &entered.holeAzimuth
                      : field == "holeInclination" ? &entered.holeInclination
                      : field == "holeName"        ? &entered.holeName
                      : field == "startAzimuth"    ? &entered.startAzimuth
                      : field == "startDepth"      ? &entered.startDepth
                                                   : &entered.declination;
    *target = text;
    QCOMPARE(ProjectInfoEdit::apply(*h, shown, entered), mask);
    // The mask picks the stored value to read back. Masks 0, 8 and 32 go to the default branch and
    // are checked by the mask alone; widgetRoundTrip() reads an edited inclination back.
    switch (mask) {
    case 2:
        QCOMPARE(int(h->lynxHeader.bore_diameter), 110);
        break;
    case 4:
        QCOMPARE(HeaderFieldAccess::ext<double>(*h, HeaderFieldAccess::HoleAzimuth), 200.0);
        break;
    case 16:
        QCOMPARE(h->lynxHeader.boreNumberText(), QStringLiteral("ZK-02"));
        break;
    case 64:
        QCOMPARE(MiscUtils::getQsiFileBeginDepth(h.data()), 150);
        break;
    case 128:
        QCOMPARE(HeaderFieldAccess::ext<double>(*h, HeaderFieldAccess::MagneticDeclination), text.toDouble());
        break;
    default:
        break;
    }
    // The end depth stays where it was unless it was edited.
    QCOMPARE(MiscUtils::getQsiFilePulseStep(h.data()), 0.1);
}

void TestProjectInfoDialog::endDepthRescalesThePulseStep()
{
    // 200 cm from 100 cm extended to 350: the step grows by 250/200, and a start depth typed with it is ignored.
    QSharedPointer<FileHeader> h = openRecord();
    const ProjectInfoEdit::Texts shown = ProjectInfoEdit::formTexts(*h);
    ProjectInfoEdit::Texts entered = shown;
    entered.stopDepth = QStringLiteral("350");
    entered.startDepth = QStringLiteral("120");
    // A mask of exactly 1 shows that the typed start depth was left out: had it been written too,
    // bit 64 would be set.
    QCOMPARE(ProjectInfoEdit::apply(*h, shown, entered), 1);
    // The new span is 350 - 100 = 250 cm, or 2500 mm over 20,000 pulses, which is 0.125 mm.
    // Measured from the typed start of 120 it would be 230 cm and a step of 11500.
    QCOMPARE(h->lynxHeader.pulse_step_add, 12500); // 0.125 mm in 1/100000 mm
    QCOMPARE(MiscUtils::getQsiFileBeginDepth(h.data()), 100);
    QCOMPARE(ProjectInfoEdit::formTexts(*h).stopDepth, QStringLiteral("350"));
}

// The rows place the end of the data on either side of a half centimetre. The form gives the end
// in whole centimetres and the summary gives it in metres with two decimals, so both must round
// the same way.
void TestProjectInfoDialog::endDepthAsTheToolsShowIt_data()
{
    QTest::addColumn<int>("startCm");
    QTest::addColumn<int>("stepUnits");
    QTest::addColumn<int>("pulses");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("summary");
    // 10474 x 0.434 mm = 454.57 cm: the data end at 1454.57 cm.
    QTest::newRow("data end 1454.57 cm") << 1000 << 43400 << 10474 << "1455"
                                         << "10.00m ~ 14.55m";
    // 9049 x 0.5 mm = 452.45 cm, so the data end at 1452.45 cm and round down to 1452.
    QTest::newRow("just under a half") << 1000 << 50000 << 9049 << "1452"
                                       << "10.00m ~ 14.52m";
    // One pulse more gives 452.5 cm and an end at exactly 1452.5. It must go up to 1453; rounding
    // halves to the even number would give 1452.
    QTest::newRow("a half, upward") << 1000 << 50000 << 9050 << "1453"
                                    << "10.00m ~ 14.53m";
    QTest::newRow("whole centimetres") << 100 << 10000 << 20000 << "300"
                                       << "1.00m ~ 3.00m";
}

void TestProjectInfoDialog::endDepthAsTheToolsShowIt()
{
    QFETCH(int, startCm);
    QFETCH(int, stepUnits);
    QFETCH(int, pulses);
    QFETCH(QString, stop);
    QFETCH(QString, summary);
    QSharedPointer<FileHeader> h = openRecord();
    // These replace the depth, step and pulse count of openRecord(); the file written below gets
    // the same three values, so the form and the tools describe the same stretch of hole.
    MiscUtils::setQsiFileBeginDepth(h.data(), startCm);
    MiscUtils::setQsiFilePulseStep(h.data(), stepUnits);
    h->lynxHeader.total_pulses = pulses;
    const ProjectInfoEdit::Texts shown = ProjectInfoEdit::formTexts(*h);
    QCOMPARE(shown.stopDepth, stop);
    // The tools' summary of the same file says the same end.
    QTemporaryDir dir;
    const QString path = dir.filePath("s.qsi");
    LYNXheader file = ProbeFileWriter::qsiHeader(16);
    MiscUtils::setHeaderBeginDepth(&file, startCm);
    ProbeFileWriter::setPulseStepUnits(file, stepUnits);
    // The two encoder values, 0 and the pulse count, give the file the same travel that
    // total_pulses gives the record.
    QVERIFY(ProbeFileWriter::writeQsi(path, file, ProbeFileWriter::rowsWithEncoders(16, {0, pulses})));
    LYNXheader read;
    // The check also fills the header that getFileInfoText() takes next, so it has to come first.
    QCOMPARE(ToolFileCheck::isFileCorrect(path, &read), int(ToolFileCheck::FileOk));
    const QString text = ToolFileCheck::getFileInfoText("SplitFileDialog", path, read);
    QVERIFY2(text.contains(summary), qPrintable(text));
    // Accepting as shown changes nothing; an end typed 20 m further is where the file then ends.
    const QByteArray before = bytesOf(*h);
    // In the first row the form shows 1455 while the data end at 1454.57 cm. Accepting must not
    // stretch the step to make the rounded figure true.
    QCOMPARE(ProjectInfoEdit::apply(*h, shown, shown), 0);
    QCOMPARE(bytesOf(*h), before);
    ProjectInfoEdit::Texts entered = shown;
    // For the first row this is 3455: 2455 cm over 10474 pulses, about 2.3439 mm each. An error of
    // one step unit, 0.00001 mm, adds up to about 0.1 mm over those pulses, far below the half
    // centimetre that would change the text shown.
    entered.stopDepth = QString::number(stop.toInt() + 2000);
    QCOMPARE(ProjectInfoEdit::apply(*h, shown, entered), 1);
    QCOMPARE(ProjectInfoEdit::formTexts(*h).stopDepth, entered.stopDepth);
}

// The first two rows leave no positive span between start and end. In the third the typed end is
// valid, but 5 pulses of 0.1 mm are 0.05 cm, which leaves no recorded length to scale from.
void TestProjectInfoDialog::endDepthNotBeyondStartDiscardsEverything_data()
{
    QTest::addColumn<QString>("stopDepth");
    QTest::addColumn<int>("pulses");
    QTest::newRow("equal to the start") << "100" << 20000;
    QTest::newRow("above the start") << "40" << 20000;
    QTest::newRow("nothing recorded to rescale") << "350" << 5;
}

void TestProjectInfoDialog::endDepthNotBeyondStartDiscardsEverything()
{
    QFETCH(QString, stopDepth);
    QFETCH(int, pulses);
    QSharedPointer<FileHeader> h = openRecord();
    h->lynxHeader.total_pulses = pulses;
    const QByteArray before = bytesOf(*h);
    const ProjectInfoEdit::Texts shown = ProjectInfoEdit::formTexts(*h);
    ProjectInfoEdit::Texts entered = shown;
    entered.stopDepth = stopDepth;
    // These two edits are valid by themselves and would give 2 + 16 = 18. They are here to show
    // that a refused end depth drops the whole entry and not just its own field.
    entered.diameter = QStringLiteral("120");
    entered.holeName = QStringLiteral("X");
    QCOMPARE(ProjectInfoEdit::apply(*h, shown, entered), 0);
    QCOMPARE(bytesOf(*h), before);
}

void TestProjectInfoDialog::longHoleNumberIsCut()
{
    // 25 Chinese characters are 50 bytes in GB18030; 19 of them (38 bytes) fit the field with its zero byte.
    const QString name = QString(25, QChar(0x5B54));
    // The field holds 40 bytes and one is kept for the closing zero, which leaves 39 for text.
    // Twenty of these two-byte characters would need 40, so the cut falls after 19.
    const QByteArray bytes = ProjectInfoEdit::holeNumberBytes(name);
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    // Compare bytes: a decoder silently drops a half character left at the end.
    QCOMPARE(bytes, gb->fromUnicode(QString(19, QChar(0x5B54))));

    QSharedPointer<FileHeader> h = openRecord();
    const ProjectInfoEdit::Texts shown = ProjectInfoEdit::formTexts(*h);
    ProjectInfoEdit::Texts entered = shown;
    entered.holeName = name;
    QCOMPARE(ProjectInfoEdit::apply(*h, shown, entered), 16);
    QCOMPARE(h->lynxHeader.boreNumberText(), QString(19, QChar(0x5B54)));
    // The raw field is checked as well as its decoded text: 38 bytes of name followed directly by
    // the zero, with no half character in between.
    QCOMPARE(QByteArray(h->lynxHeader.bore_number, 39), bytes + '\0');
}

// The limit is 39 bytes of GB18030, and the rows put a wide character on either side of it.
void TestProjectInfoDialog::holeNumberCutKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");
    const QString a36 = QStringLiteral("A").repeated(36);
    // As a surrogate pair this character could also be split between its two UTF-16 units, so the
    // cut has to respect whole code points and not just single QChars.
    const QString four = QString::fromUcs4(U"\U00020000"); // four bytes in GB18030, two UTF-16 units
    // 36 + 4 = 40 bytes, one too many: the whole character goes and 36 bytes stay, though three
    // more would have had room.
    QTest::newRow("four-byte character over the end") << a36 + four << a36;
    // 35 + 4 = 39 bytes, exactly the room there is, so nothing is cut.
    QTest::newRow("four-byte character just fits")
        << QStringLiteral("A").repeated(35) + four << QStringLiteral("A").repeated(35) + four;
    // 38 + 2 = 40 bytes, so the two-byte character is dropped although one byte is still free.
    QTest::newRow("two-byte character over the end")
        << QStringLiteral("A").repeated(38) + QChar(0x5B54) << QStringLiteral("A").repeated(38);
}

void TestProjectInfoDialog::holeNumberCutKeepsWholeCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    QCOMPARE(ProjectInfoEdit::holeNumberBytes(name), gb->fromUnicode(kept));
}

// The same rules seen through the real dialog: setFileHeader() fills the fields from the record,
// and updateDataFromWidget() writes the edits back and returns the mask.
void TestProjectInfoDialog::widgetRoundTrip()
{
    QSharedPointer<FileHeader> h = openRecord();
    const QByteArray before = bytesOf(*h);
    ImageFileInfoWidget dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("ImageProjectInfoDlg"));
    dlg.setFileHeader(&h);
    QCOMPARE(dlg.updateDataFromWidget(&h), 0);
    QCOMPARE(bytesOf(*h), before);

    // The fields are looked up by object name, so renaming one in the form makes findChild()
    // return null here.
    dlg.findChild<QLineEdit *>(QStringLiteral("lEditHolePitchAngle"))->setText(QStringLiteral("3.5"));
    // Just the inclination bit is set: the other angles are on show in rounded form and must not
    // be written along with it.
    QCOMPARE(dlg.updateDataFromWidget(&h), 8);
    QCOMPARE(HeaderFieldAccess::ext<double>(*h, HeaderFieldAccess::HoleInclination), 3.5);

    // A record of another kind leaves the form as it was.
    QSharedPointer<FileHeader> other = openRecord();
    // The diameter of 55 marks this record. The field still reading 91, the first record's value,
    // proves that nothing was taken from a kind 2 record.
    other->nFileType = 2;
    other->lynxHeader.bore_diameter = 55;
    dlg.setFileHeader(&other);
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("lEditDiameter"))->text(), QStringLiteral("91"));
}

// The dialog says what the marks' attitudes are corrected by: a file whose compass mounting gives its rows an
// attitude (horizontal mode) takes the rows' and ignores the two hole angles here; any other takes those two,
// and with an inclination within 20 degrees of the level its attitudes stay apparent. The note follows what is
// typed; its second line says which way the hole is taken to run (as its rows record it, whatever is typed).
void TestProjectInfoDialog::attitudeNote_data()
{
    QTest::addColumn<int>("compassMode");
    QTest::addColumn<double>("inclination");
    QTest::addColumn<QString>("typed"); // empty: nothing typed
    QTest::addColumn<int>("recorded");  // what the survey's rows record of the hole's direction
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("direction");
    const QString rows =
        QStringLiteral("产状按图像各行记录的探头倾角和方位校正；此处的钻孔方位角、倾斜角不参与产状计算。");
    const QString apparent = QStringLiteral("产状未按钻孔倾斜校正（视产状）：钻孔倾斜角不大于20°时按直孔计算。");
    const QString apparentUp =
        QStringLiteral("产状未按钻孔倾斜校正（视产状）：钻孔倾斜角不大于20°时按竖直向上的孔计算。");
    const QString typedAttitude = QStringLiteral("产状按此处的钻孔方位角、倾斜角校正。");
    const QString up =
        QStringLiteral("图像各行记录钻孔向上钻进（上仰）：产状按向上钻进的孔计算，不论此处钻孔倾斜角的正负。");
    const QString down =
        QStringLiteral("图像各行记录钻孔向下钻进（下俯）或水平：产状按此计算，不论此处钻孔倾斜角的正负。");
    const QString levelRows = QStringLiteral("图像各行未记录探头倾角：产状按水平孔计算。");
    const QString typedUp = QStringLiteral("图像各行未记录探头倾角：钻孔倾斜角为负，按向上钻进的孔计算。");
    const QString typedDown = QStringLiteral("图像各行未记录探头倾角：按向下钻进的孔计算。");
    const int none = HoleDirection::NotRecorded, rowsDown = HoleDirection::RecordedDown,
              rowsUp = HoleDirection::RecordedUp;
    // In horizontal mode without a recorded direction the hole counts as level, whatever the sign
    // of the angle field.
    QTest::newRow("horizontal mode, 0/0") << 1 << 0.0 << QString() << none << rows << levelRows;
    QTest::newRow("horizontal mode, 60 typed") << 1 << 0.0 << QStringLiteral("60") << rowsDown << rows << down;
    QTest::newRow("horizontal mode, the rows climbing") << 1 << 0.0 << QString() << rowsUp << rows << up;
    QTest::newRow("vertical mode, 0/0") << 2 << 0.0 << QString() << none << apparent << typedDown;
    // Exactly 20 still belongs to the uncorrected range; the limit is inclusive.
    QTest::newRow("vertical mode, 20") << 2 << 20.0 << QString() << none << apparent << typedDown;
    QTest::newRow("vertical mode, -25") << 2 << -25.0 << QString() << none << typedAttitude << typedUp;
    QTest::newRow("vertical mode, 60 typed") << 2 << 0.0 << QStringLiteral("60") << none << typedAttitude << typedDown;
    // The stored 70 alone would give the corrected note. The typed 10 must replace it before
    // anything is saved.
    QTest::newRow("vertical mode, 70 then 10 typed")
        << 2 << 70.0 << QStringLiteral("10") << none << apparent << typedDown;
    // A hole drilled straight up, 0 left in the field: the rows say it climbs.
    QTest::newRow("vertical mode, 0, the rows climbing") << 2 << 0.0 << QString() << rowsUp << apparentUp << up;
    // The angle's size and sign work separately: 15 is within the limit, so the attitudes stay
    // apparent, and with no recorded direction the minus makes the hole an upward one.
    QTest::newRow("vertical mode, -15") << 2 << -15.0 << QString() << none << apparentUp << typedUp;
    // The rows overrule the sign of the typed angle but not its size: 60 is above 20, so the typed
    // attitude corrects, while the direction stays up.
    QTest::newRow("vertical mode, 60 typed, the rows climbing")
        << 2 << 0.0 << QStringLiteral("60") << rowsUp << typedAttitude << up;
    QTest::newRow("vertical mode, -60 typed, the rows going down")
        << 2 << 0.0 << QStringLiteral("-60") << rowsDown << typedAttitude << down;
}

void TestProjectInfoDialog::attitudeNote()
{
    QFETCH(int, compassMode);
    QFETCH(double, inclination);
    QFETCH(QString, typed);
    QFETCH(int, recorded);
    QFETCH(QString, note);
    QFETCH(QString, direction);
    QSharedPointer<FileHeader> h = openRecord();
    h->lynxHeader.compass_mode = compassMode;
    h->headerExt.blFixedHole = compassMode != 1 ? 1 : 0; // as a new companion sets it
    // The direction has to be in the record before setFileHeader(), since the dialog takes it from
    // there.
    h->nRowsDirection = quint8(recorded);
    HeaderFieldAccess::setExt<double>(*h, HeaderFieldAccess::HoleInclination, inclination);
    ImageFileInfoWidget dlg;
    dlg.setFileHeader(&h);
    // Typing comes after the record is loaded, because filling the form sets this field itself.
    if (!typed.isEmpty())
        dlg.findChild<QLineEdit *>(QStringLiteral("lEditHolePitchAngle"))->setText(typed);
    auto *label = dlg.findChild<QLabel *>(QStringLiteral("labelAttitudeNote"));
    QVERIFY(label);
    // The first line says what corrects the attitudes, the second which way the hole runs, the third what the
    // columns count from.
    FileHeaderExt ext = h->headerExt;
    ext.dHoleInclination = typed.isEmpty() ? inclination : typed.toDouble();
    const HoleDirection hole = HoleDirection::of(ext, HoleDirection::Recorded(recorded));
    QCOMPARE(label->text().section(QLatin1Char('\n'), 0, 0), note);
    QCOMPARE(label->text().section(QLatin1Char('\n'), 1, 1), direction);
    QCOMPARE(label->text().section(QLatin1Char('\n'), 2), ImageFileInfoWidget::referenceNote(hole));
    // The dialog has not been shown yet, so isVisible() would be false for the label in any case;
    // isHidden() tells whether the label itself was hidden.
    QVERIFY(!label->isHidden());
    // The road the note names is the one the attitude computation takes.
    QCOMPARE(ImageFileInfoWidget::attitudeNote(hole), note);
    // One row also saves a picture of the dialog to the temporary folder. It is chosen by its tag,
    // so renaming the row ends the picture; QByteArray makes this a comparison of text and not of
    // pointers.
    if (QTest::currentDataTag() == QByteArray("vertical mode, 0, the rows climbing")) {
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.grab().save(QDir::temp().filePath(QStringLiteral("projectinfo_note.png")));
    }
}

// The note names what the image's columns count from, as the rulers do: the hole's low side where the rows'
// attitude corrects the attitudes, the compass where the hole's typed attitude does, running N, W, S, E looking up a
// hole that climbs. Beside the typed inclination its sense is said, as the trajectory's design counts it.
void TestProjectInfoDialog::referenceNote_data()
{
    QTest::addColumn<int>("compassMode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<QString>("reference");
    const QString lowSide = QStringLiteral(
        "图像各列自孔的低边起、自孔口沿孔向里看顺时针计角度（低边、左、高边、右；竖直孔以记录方位的反方向一侧为"
        "低边，竖直向上的孔以记录方位一侧为低边）。");
    const QString down = QStringLiteral(
        "图像各列按方位角计，自孔口沿孔向下看顺时针（N、E、S、W），即钻孔绕其方位的水平线转至竖直向下时所见。");
    const QString up = QStringLiteral(
        "图像各列按方位角计，自孔口沿孔向上看顺时针（N、W、S、E），即钻孔绕其方位的水平线转至竖直向上时所见。");
    const int none = HoleDirection::NotRecorded, rowsDown = HoleDirection::RecordedDown,
              rowsUp = HoleDirection::RecordedUp;
    QTest::newRow("horizontal mode") << 1 << QStringLiteral("60") << rowsDown << lowSide;
    QTest::newRow("horizontal mode, the rows climbing") << 1 << QStringLiteral("-60") << rowsUp << lowSide;
    QTest::newRow("vertical mode, down") << 2 << QStringLiteral("60") << none << down;
    // At -20 the attitudes stay uncorrected, yet the columns are still read looking up the hole:
    // the 20 degree limit has no say in this line.
    QTest::newRow("vertical mode, -20") << 2 << QStringLiteral("-20") << none << up;
    QTest::newRow("vertical mode, upward") << 2 << QStringLiteral("-60") << none << up;
    QTest::newRow("vertical mode, 60, the rows climbing") << 2 << QStringLiteral("60") << rowsUp << up;
    QTest::newRow("vertical mode, -60, the rows going down") << 2 << QStringLiteral("-60") << rowsDown << down;
}

void TestProjectInfoDialog::referenceNote()
{
    QFETCH(int, compassMode);
    QFETCH(QString, typed);
    QFETCH(int, recorded);
    QFETCH(QString, reference);
    QSharedPointer<FileHeader> h = openRecord();
    h->lynxHeader.compass_mode = compassMode;
    h->headerExt.blFixedHole = compassMode != 1 ? 1 : 0;
    h->nRowsDirection = quint8(recorded);
    ImageFileInfoWidget dlg;
    dlg.setFileHeader(&h);
    auto *field = dlg.findChild<QLineEdit *>(QStringLiteral("lEditHolePitchAngle"));
    field->setText(typed);
    auto *label = dlg.findChild<QLabel *>(QStringLiteral("labelAttitudeNote"));
    QVERIFY(label);
    // With no end index, section() returns everything from the third line on, so a further line
    // added to the note would fail here.
    QCOMPARE(label->text().section(QLatin1Char('\n'), 2), reference);
    // The dialog with its note still fits a field laptop's screen.
    dlg.show();
    // Sizes and positions are settled by the layout once the window is shown, so the geometry
    // checks below must wait for this.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // frameGeometry() counts the window's title bar and borders, which also take up room on a 1366
    // x 768 screen.
    QVERIFY2(dlg.frameGeometry().height() <= 768 && dlg.frameGeometry().width() <= 1366,
             qPrintable(QStringLiteral("%1 x %2").arg(dlg.frameGeometry().width()).arg(dlg.frameGeometry().height())));
    // The sense of the typed inclination stands beside it, on its row, to its right.
    auto *sense = dlg.findChild<QLabel *>(QStringLiteral("labelHolePitchSense"));
    QVERIFY(sense);
    QCOMPARE(sense->text(), QStringLiteral("自水平面起算，下俯为正、上仰为负（同设计倾斜角）"));
    QVERIFY(sense->isVisible());
    // Being on the same row is tested as an overlap in height, so the tops need not be equal. Both
    // rectangles are relative to the parent widget, so the comparison assumes that label and field
    // share one.
    QVERIFY2(sense->geometry().left() > field->geometry().right() &&
                 sense->geometry().top() < field->geometry().bottom() &&
                 sense->geometry().bottom() > field->geometry().top(),
             qPrintable(QStringLiteral("field %1,%2 %3x%4, sense %5,%6 %7x%8")
                            .arg(field->x())
                            .arg(field->y())
                            .arg(field->width())
                            .arg(field->height())
                            .arg(sense->x())
                            .arg(sense->y())
                            .arg(sense->width())
                            .arg(sense->height())));
    if (QTest::currentDataTag() == QByteArray("vertical mode, upward"))
        dlg.grab().save(QDir::temp().filePath(QStringLiteral("projectinfo_upward.png")));
}

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestProjectInfoDialog)
#include "tst_projectinfodialog.moc"
