// The repair dialog's form, the choice of a file with its diagnosis and enabling rules, the reset on
// showing, and the header edit end to end on real files (pickers and boxes answered from a timer).
#include <QComboBox>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextEdit>
#include <QtEndian>
#include <QtTest>

#include <cstring>

#include "app/startfolder.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"
#include "filetools/repairfiledialog.h"
#include "support/dialoganswerer.h"
#include "support/filesizelimit.h"
#include "support/modalhelper.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"
#include "support/probefilewriter.h"
#include "support/surveyshapes.h"

namespace
{

constexpr int kW = 774;

QString makeQsi(const QString &path, int start, int pulseUnits, qint32 total, int moveDir,
                const QByteArray &extra = QByteArray())
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kW);
    MiscUtils::setHeaderBeginDepth(&h, start);
    ProbeFileWriter::setPulseStepUnits(h, pulseUnits);
    h.move_dir = moveDir;
    h.reserved_164[0] = 'R';
    // Rows from 0 to total, no step between two beyond the check's jump bound.
    int rows = 3;
    while (total / (rows - 1) > 24999)
        ++rows;
    QVector<qint32> counts;
    for (int i = 0; i < rows; ++i)
        counts << qint32(qint64(total) * i / (rows - 1));
    ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kW, counts));
    if (!extra.isEmpty())
        ProbeFileWriter::appendBytes(path, extra);
    return path;
}

void finish(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

} // namespace

class TestRepairDialogForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void choiceAndEnabling();
    void resetOnShowing();
    void stopDepthShown_data();
    void stopDepthShown();
    void stopDepthAgreesWithTheOtherTools();
    void stopDepthOfCardDamagedSurvey();
    void stopDepthUnderADamagedTotalAtADepth();
    void nextFileVerdictAlone();
    void pulseStepEditAndApply();
    void stopDepthEditScalesStep();
    void refusedPulseSteps();
    void refusedTypedValues_data();
    void refusedTypedValues();
    void cardStepMended();
    void acceptedEdgeValues_data();
    void acceptedEdgeValues();
    void fileReplacedBeforeYes_data();
    void fileReplacedBeforeYes();
    void unusableHeaderIsCheckedAsTheToolsDo_data();
    void unusableHeaderIsCheckedAsTheToolsDo();
    void holeNumberCutAtCharacter();
    void directionOnly();
    void rejectedChoiceForgetsEarlierFile();
    void applyToVanishedFile();
    void applyOnFullDiskSaysSo();

private:
    RepairFileDialog *open();
    // Types text into the editor as a user does, finished with Return; clicks 启动文件更改 and waits for the boxes.
    void typeThroughWindowSystem(QLineEdit *field, const QString &text);
    // The dialog opened on the survey at path, text typed into the editor so: the editor.
    QLineEdit *typedInto(const QString &path, const QString &editor, const QString &text);
    void applyThroughWindowSystem(RepairFileDialog &d, ModalHelper &modal);
    void choose(RepairFileDialog &d, const QString &path);
    QLineEdit *edit(RepairFileDialog &d, const char *name) { return d.findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *button(RepairFileDialog &d, const char *name)
    {
        return d.findChild<QPushButton *>(QLatin1String(name));
    }
    QScopedPointer<RepairFileDialog> m_dialog;
    QTemporaryDir m_dir;
};

void TestRepairDialogForm::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir.filePath("root") + "/"));
    SystemConfig::setLastRepairFilePath(m_dir.path());
}

RepairFileDialog *TestRepairDialogForm::open()
{
    m_dialog.reset(new RepairFileDialog);
    m_dialog->show();
    return m_dialog.data();
}

void TestRepairDialogForm::typeThroughWindowSystem(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    queueTextFromWindowSystem(field, text);
    queueKeyFromWindowSystem(field, Qt::Key_Return);
    WAIT_COMPARE(field->text(), text);
}

QLineEdit *TestRepairDialogForm::typedInto(const QString &path, const QString &editor, const QString &text)
{
    RepairFileDialog &d = *open();
    if (!QTest::qWaitForWindowActive(&d, TestWait::kLimitMs)) {
        QTest::qFail("the dialog is not active", __FILE__, __LINE__);
        return nullptr;
    }
    choose(d, path);
    QLineEdit *field = edit(d, qPrintable(editor));
    typeThroughWindowSystem(field, text);
    return field;
}

void TestRepairDialogForm::applyThroughWindowSystem(RepairFileDialog &d, ModalHelper &modal)
{
    QPushButton *apply = button(d, "btnFileHeader");
    queueClickFromWindowSystem(apply, apply->rect().center());
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
}

void TestRepairDialogForm::choose(RepairFileDialog &d, const QString &path)
{
    DialogAnswerer answerer({path});
    button(d, "btnSeekSrcFile")->click();
}

void TestRepairDialogForm::form()
{
    RepairFileDialog &d = *open();
    QCOMPARE(d.windowTitle(), QStringLiteral("文件修复"));
    for (const char *name : {"gBoxFileHeader", "gBoxVideo", "gBoxVideoRepair", "gBoxQsvRepair"})
        QVERIFY2(d.findChild<QGroupBox *>(QLatin1String(name)), name);
    QCOMPARE(d.findChild<QGroupBox *>("gBoxVideo")->title(), QStringLiteral("视频格式转换"));
    for (QWidget *w : d.findChild<QGroupBox *>("gBoxVideo")->findChildren<QWidget *>())
        QVERIFY(!w->isEnabled());
    QVERIFY(!button(d, "btnRepair")->isEnabled());
    QVERIFY(!button(d, "btnMirror")->isEnabled());
    QVERIFY(!button(d, "btnStartMp4VideoRepair")->isEnabled());
    QVERIFY(!button(d, "btnStartQsvRepair")->isEnabled());
    QCOMPARE(button(d, "btnFileHeader")->text(), QStringLiteral("启动文件更改"));
    QCOMPARE(d.findChild<QComboBox *>("cBoxMoveDirect")->itemText(1), QStringLiteral("后退"));
    QCOMPARE(d.findChild<QComboBox *>("cBoxInstallMode")->itemText(0), QStringLiteral("水平模式"));
    const QString render = QString::fromUtf8(qgetenv("ORBIS_RENDER_DIR"));
    choose(d, makeQsi(m_dir.filePath("form.qsi"), 2000, 250000, 40000, 1));
    if (!render.isEmpty())
        d.grab().save(render + "/repairfiledialog.png");
}

void TestRepairDialogForm::choiceAndEnabling()
{
    RepairFileDialog &d = *open();
    // Only a header: rejected, nothing enabled, the source field stays empty.
    const QString empty = m_dir.filePath("empty.qsi");
    ProbeFileWriter::writeBytes(empty, ProbeFileWriter::headerBytes(ProbeFileWriter::qsiHeader(kW)));
    choose(d, empty);
    QVERIFY(d.findChild<QTextEdit *>("textEditRemind")->toPlainText().contains(QStringLiteral("没有检测到图像数据！")));
    QVERIFY(edit(d, "lEditSrcFile")->text().isEmpty());
    QVERIFY(!button(d, "btnRepair")->isEnabled());
    QCOMPARE(QDir(SystemConfig::getLastRepairFilePath()), QDir(m_dir.path()));

    const QString cut = makeQsi(m_dir.filePath("cut.qsi"), 500, 250000, 100, 1, QByteArray(33, '\1'));
    choose(d, cut);
    const QStringList lines = d.findChild<QTextEdit *>("textEditRemind")->toPlainText().split('\n');
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"文件数据被截断，用户可点击修复进行修复！", "冗余字节数: 33"}));
    QVERIFY(button(d, "btnRepair")->isEnabled());
    QCOMPARE(edit(d, "lEditSrcFile")->text(), cut);
    QCOMPARE(edit(d, "lEditStartDeep")->text(), QStringLiteral("500"));

    choose(d, makeQsi(m_dir.filePath("good.qsi"), 500, 250000, 100, 1));
    QVERIFY(button(d, "btnMirror")->isEnabled());
    QVERIFY(!button(d, "btnRepair")->isEnabled());
}

void TestRepairDialogForm::resetOnShowing()
{
    RepairFileDialog &d = *open();
    choose(d, makeQsi(m_dir.filePath("cut2.qsi"), 500, 250000, 100, 1, QByteArray(3, '\1')));
    QVERIFY(button(d, "btnRepair")->isEnabled());
    d.close();
    d.show();
    for (QLineEdit *e : d.findChildren<QLineEdit *>())
        QVERIFY(e->text().isEmpty());
    QCOMPARE(d.findChild<QComboBox *>("cBoxMoveDirect")->currentIndex(), -1);
    QVERIFY(d.findChild<QTextEdit *>("textEditRemind")->toPlainText().isEmpty());
    QVERIFY(!button(d, "btnRepair")->isEnabled());
    ModalHelper modal;
    modal.expect(QStringLiteral("源文件不存在！"), QStringLiteral("OK"));
    d.on_btnMirror_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
}

void TestRepairDialogForm::stopDepthShown_data()
{
    QTest::addColumn<int>("moveDir");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("stop");
    QTest::newRow("backward") << 2 << 12000 << "2000";
    QTest::newRow("forward") << 1 << 2000 << "12000";
}

void TestRepairDialogForm::stopDepthShown()
{
    QFETCH(int, moveDir);
    QFETCH(int, start);
    QFETCH(QString, stop);
    RepairFileDialog &d = *open();
    const QString path = makeQsi(m_dir.filePath("s.qsi"), start, 250000, 40000, moveDir);
    const QByteArray before = ProbeFileWriter::readBytes(path);
    choose(d, path);
    QCOMPARE(edit(d, "lEditStopDeep")->text(), stop);
    QCOMPARE(edit(d, "lEditPulseCount")->text(), QStringLiteral("2.50000"));
    QCOMPARE(d.findChild<QComboBox *>("cBoxMoveDirect")->currentIndex(), moveDir - 1);
    // Nothing edited, or a value typed equal to the shown one: nothing written, no message.
    ModalHelper modal;
    finish(edit(d, "lEditPulseCount"), "2.50000");
    button(d, "btnFileHeader")->click();
    QTest::qWait(50);
    QVERIFY(modal.seen().isEmpty());
    QCOMPARE(ProbeFileWriter::readBytes(path), before);
}

void TestRepairDialogForm::stopDepthAgreesWithTheOtherTools()
{
    // 0.434 mm x 944,700 counts is 40,999.98 cm: the split and conversion say 410.00 m, and so does this
    // dialog, in its centimetres.
    RepairFileDialog &d = *open();
    const QString path = makeQsi(m_dir.filePath("far.qsi"), 0, 43400, 944700, 1);
    choose(d, path);
    QCOMPARE(edit(d, "lEditPulseCount")->text(), QStringLiteral("0.43400"));
    QCOMPARE(edit(d, "lEditStopDeep")->text(), QStringLiteral("41000"));
    LYNXheader header;
    QCOMPARE(ToolFileCheck::isFileCorrect(path, &header), int(ToolFileCheck::FileOk));
    const QString summary = ToolFileCheck::getFileInfoText("SplitFileDialog", path, header);
    QVERIFY2(summary.contains(QStringLiteral("0.00m ~ 410.00m")), qPrintable(summary));
}

// A survey of 2001 rows (10.00 m on, 1 mm a row) whose last three rows and header total carry 987,654,330, as a card
// writes them: the stop depth shown is where the rows the repair keeps end (row 1998 at 11.997 m), said, not the
// start; applying with nothing edited writes nothing.
void TestRepairDialogForm::stopDepthOfCardDamagedSurvey()
{
    RepairFileDialog &d = *open();
    const SurveyShape shape = SurveyShapes::named(QStringLiteral("last three rows and total 987654330"));
    const QString path = m_dir.filePath("card.qsi");
    QVERIFY(shape.write(path));
    const QByteArray before = ProbeFileWriter::readBytes(path);
    choose(d, path);
    QCOMPARE(d.problemCode(), 12);
    QCOMPARE(edit(d, "lEditStartDeep")->text(), QStringLiteral("1000"));
    QCOMPARE(edit(d, "lEditStopDeep")->text(), QStringLiteral("1200"));
    QVERIFY2(d.findChild<QTextEdit *>("textEditRemind")
                 ->toPlainText()
                 .contains(QStringLiteral("文件头的总脉冲数 987654330")),
             qPrintable(d.findChild<QTextEdit *>("textEditRemind")->toPlainText()));
    ModalHelper modal;
    button(d, "btnFileHeader")->click();
    QTest::qWait(50);
    QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
    QCOMPARE(ProbeFileWriter::readBytes(path), before);
    // The start edited: the stop follows from the same rows.
    finish(edit(d, "lEditStartDeep"), "1100");
    QCOMPARE(edit(d, "lEditStopDeep")->text(), QStringLiteral("1300"));
}

// A 6 m survey (6000 rows, 1 mm) whose header's total a card damaged to 987,654 (a depth a hole may have, 9,876.54 m)
// and whose last row carries 7,777,777: the stop depth is where the rows the repair keeps end (600 cm), before and
// after 启动修复; the true 600 typed changes nothing. A depth change is computed from those rows and rewrites the
// survey only after a question that names the change, before and after, answered through the window system: Esc and
// Return keep the file as it was, 是 writes it.
void TestRepairDialogForm::stopDepthUnderADamagedTotalAtADepth()
{
    RepairFileDialog &d = *open();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    LYNXheader h = ProbeFileWriter::qsiHeader(kW);
    MiscUtils::setHeaderBeginDepth(&h, 0);
    ProbeFileWriter::setPulseStepUnits(h, 100000);
    QVector<qint32> counts;
    for (int i = 0; i < 6000; ++i)
        counts << i;
    counts.last() = 7777777;
    h.rows = counts.size();
    h.total_pulses = 987654;
    const QString path = m_dir.filePath("card6m.qsi");
    QVERIFY(ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kW, counts), false));
    const QByteArray before = ProbeFileWriter::readBytes(path);
    choose(d, path);
    QCOMPARE(d.problemCode(), 12);
    QCOMPARE(edit(d, "lEditStopDeep")->text(), QStringLiteral("600"));
    {
        ModalHelper modal;
        button(d, "btnRepair")->click();
        QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
    }
    QCOMPARE(edit(d, "lEditStopDeep")->text(), QStringLiteral("600"));
    {
        ModalHelper modal;
        finish(edit(d, "lEditStopDeep"), "600");
        button(d, "btnFileHeader")->click();
        QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
    }
    QCOMPARE(ProbeFileWriter::readBytes(path), before);

    // Twice the length: twice the step, asked first.
    finish(edit(d, "lEditStopDeep"), "1200");
    QCOMPARE(edit(d, "lEditPulseCount")->text(), QStringLiteral("2.000"));
    const QString question =
        QStringLiteral("将改写文件 %1 的文件头：\n脉冲间距(mm)：1.00000 → 2.00000\n图像长度(m)：6.00 → "
                       "12.00\n结束深度(cm)：600 → 1200\n确定要更改吗？")
            .arg(path);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        ModalHelper modal;
        modal.expectKey(question, key);
        button(d, "btnFileHeader")->click();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().value(0).clicked, QStringLiteral("否"));
        QCOMPARE(ProbeFileWriter::readBytes(path), before);
    }
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(question, QStringLiteral("是"));
    modal.expect(QStringLiteral("文件数据改变成功！"), QStringLiteral("OK"));
    button(d, "btnFileHeader")->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    const LYNXheader after = ProbeFileWriter::readHeader(path);
    QCOMPARE(MiscUtils::getHeaderPulseStep(&after), 2.0);
    QCOMPARE(ProbeFileWriter::readBytes(path).mid(512), before.mid(512));
}

// The verdict of a file stands alone: a damaged survey chosen first, then a sound one picked through the window
// system as a user picks it; the message area holds the sound one's verdict only.
void TestRepairDialogForm::nextFileVerdictAlone()
{
    RepairFileDialog &d = *open();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QString damaged = m_dir.filePath("inside.qsi");
    QVERIFY(SurveyShapes::named(QStringLiteral("true depth, row 1501 2^31-1")).write(damaged));
    choose(d, damaged);
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    QVERIFY2(remind->toPlainText().contains(QStringLiteral("文件中间出现错误数据")), qPrintable(remind->toPlainText()));
    const QString sound = m_dir.filePath("sound.qsi");
    QVERIFY(SurveyShapes::named(QStringLiteral("true depth")).write(sound));
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("选择文件"), QString(), [&sound](QWidget *dialog) {
        ModalHelper::typeFileName(dialog, sound);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QPushButton *pick = button(d, "btnSeekSrcFile");
    queueClickFromWindowSystem(pick, pick->rect().center());
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    WAIT_COMPARE(edit(d, "lEditSrcFile")->text(), sound);
    QCOMPARE(remind->toPlainText(), QStringLiteral("文件格式正确，无需修复！"));
    QVERIFY(button(d, "btnMirror")->isEnabled());
    QVERIFY(!button(d, "btnRepair")->isEnabled());
}

void TestRepairDialogForm::pulseStepEditAndApply()
{
    RepairFileDialog &d = *open();
    const QString path = makeQsi(m_dir.filePath("p.qsi"), 1000, 250000, 40000, 1);
    const QByteArray before = ProbeFileWriter::readBytes(path);
    choose(d, path);
    finish(edit(d, "lEditPulseCount"), "3.0");
    QCOMPARE(edit(d, "lEditStartDeep")->text(), QStringLiteral("1200"));
    QCOMPARE(edit(d, "lEditStopDeep")->text(), QStringLiteral("13200")); // 1200 + 3 mm x 40000 / 10
    ModalHelper modal;
    modal.expect(QStringLiteral("将改写文件"), QStringLiteral("是"));
    modal.expect(QStringLiteral("文件数据改变成功！"), QStringLiteral("OK"));
    button(d, "btnFileHeader")->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    const QByteArray after = ProbeFileWriter::readBytes(path);
    QCOMPARE(qFromLittleEndian<qint16>(after.constData() + 82), qint16(1200));
    QCOMPARE(qFromLittleEndian<qint32>(after.constData() + 160), 300000);
    QCOMPARE(qFromLittleEndian<qint16>(after.constData() + 70), qint16(0));
    // Every other byte of the file is as it was.
    QByteArray expected = before;
    expected.replace(82, 2, after.mid(82, 2));
    expected.replace(70, 2, after.mid(70, 2));
    expected.replace(160, 4, after.mid(160, 4));
    QCOMPARE(after, expected);
}

void TestRepairDialogForm::stopDepthEditScalesStep()
{
    RepairFileDialog &d = *open();
    choose(d, makeQsi(m_dir.filePath("st.qsi"), 2000, 250000, 40000, 1));
    finish(edit(d, "lEditStopDeep"), "22000");
    QCOMPARE(edit(d, "lEditPulseCount")->text(), QStringLiteral("5.000"));
    // A file without length: a stop-depth edit changes nothing.
    choose(d, makeQsi(m_dir.filePath("zero.qsi"), 2000, 250000, 0, 1));
    finish(edit(d, "lEditStopDeep"), "2500");
    QCOMPARE(edit(d, "lEditPulseCount")->text(), QStringLiteral("2.50000"));
    QCOMPARE(edit(d, "lEditStopDeep")->text(), QStringLiteral("2000"));
}

void TestRepairDialogForm::refusedPulseSteps()
{
    RepairFileDialog &d = *open();
    const QString path = makeQsi(m_dir.filePath("r.qsi"), 1000, 250000, 400, 1);
    const QByteArray before = ProbeFileWriter::readBytes(path);
    choose(d, path);
    // A step no header holds changes no other editor and stays as typed, for the apply to refuse by name.
    for (const char *bad : {"0", "-1", "abc", "nan"}) {
        finish(edit(d, "lEditPulseCount"), QLatin1String(bad));
        QCOMPARE(edit(d, "lEditPulseCount")->text(), QLatin1String(bad));
        QCOMPARE(edit(d, "lEditStartDeep")->text(), QStringLiteral("1000"));
    }
    // Typed past the editor slot straight into the apply: refused, nothing written.
    edit(d, "lEditPulseCount")->setText("0");
    ModalHelper modal;
    modal.expect(QStringLiteral("脉冲间距必须大于0且不大于 100"), QStringLiteral("OK"));
    button(d, "btnFileHeader")->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(ProbeFileWriter::readBytes(path), before);
}

// Each value that gives no usable header, typed through the window system into its editor and finished with Return,
// then 启动文件更改 clicked: refused in words that name the field and its bounds, the file byte for byte as it was.
// (Before, 50000 mm was written as -21474.83648 and called a success, and a diameter of 40000 was dropped unsaid.)
void TestRepairDialogForm::refusedTypedValues_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("words");
    const QString step = QStringLiteral("脉冲间距必须大于0且不大于 100（最小 0.00001）");
    const QString depth = QStringLiteral("应为 -1500000 ~ 1500000 之间的整数（深度不超过 15000 米）");
    QTest::newRow("step 0") << "lEditPulseCount" << "0" << "脉冲间距(mm)“0”无效：" + step;
    QTest::newRow("step negative") << "lEditPulseCount" << "-2.5" << "脉冲间距(mm)“-2.5”无效：" + step;
    QTest::newRow("step no number") << "lEditPulseCount" << "2,5mm" << "脉冲间距(mm)“2,5mm”无效：" + step;
    QTest::newRow("step nan") << "lEditPulseCount" << "nan" << "脉冲间距(mm)“nan”无效：" + step;
    QTest::newRow("step beyond its field") << "lEditPulseCount" << "50000" << "脉冲间距(mm)“50000”无效：" + step;
    QTest::newRow("step just past the bound") << "lEditPulseCount" << "100.00001"
                                              << "脉冲间距(mm)“100.00001”无效：" + step;
    QTest::newRow("step below the field's unit") << "lEditPulseCount" << "0.000004"
                                                 << "脉冲间距(mm)“0.000004”无效：" + step;
    QTest::newRow("stop beyond 15000 m") << "lEditStopDeep" << "1500001" << "结束深度(cm)“1500001”无效：" + depth;
    QTest::newRow("start beyond its field") << "lEditStartDeep" << "99999999999"
                                            << "初始深度(cm)“99999999999”无效：" + depth;
    QTest::newRow("start beyond 15000 m") << "lEditStartDeep" << "-1500001" << "初始深度(cm)“-1500001”无效：" + depth;
    // The start within bounds, but the rows' end it gives (10,000 cm below) is not.
    QTest::newRow("start whose stop is beyond 15000 m")
        << "lEditStartDeep" << "1495000"
        << "按初始深度 1495000 cm、脉冲间距 2.50000 mm，文件的结束深度将超过 15000 米，不是可用的文件头";
    QTest::newRow("diameter beyond its field")
        << "lEditDiameter" << "40000" << "钻孔直径(mm)“40000”无效：应为 0 ~ 32767 之间的整数（文件头中该字段的范围）";
    QTest::newRow("diameter negative")
        << "lEditDiameter" << "-1" << "钻孔直径(mm)“-1”无效：应为 0 ~ 32767 之间的整数（文件头中该字段的范围）";
}

void TestRepairDialogForm::refusedTypedValues()
{
    QFETCH(QString, editor);
    QFETCH(QString, typed);
    QFETCH(QString, words);
    const QString path = makeQsi(m_dir.filePath("typed.qsi"), 1000, 250000, 40000, 1);
    const QByteArray before = ProbeFileWriter::readBytes(path);
    QLineEdit *field = typedInto(path, editor, typed);
    if (QTest::currentTestFailed())
        return;
    RepairFileDialog &d = *m_dialog;
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(words + QStringLiteral("。文件未更改！"), QStringLiteral("OK"));
    applyThroughWindowSystem(d, modal);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(ProbeFileWriter::readBytes(path), before);
}

// A header a card left with a pulse step of 0 (every row at the start depth, refused by every tool): the step typed
// in mends it, the start kept, the stop following from the rows; a change elsewhere is not refused for the step
// the card left. The header is read back as written.
void TestRepairDialogForm::cardStepMended()
{
    RepairFileDialog &d = *open();
    QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::kLimitMs));
    const QString path = makeQsi(m_dir.filePath("card0.qsi"), 1000, 0, 400, 1);
    choose(d, path);
    QCOMPARE(edit(d, "lEditPulseCount")->text(), QStringLiteral("0.00000"));
    // The check says what every tool says of it.
    QCOMPARE(d.problemCode(), 18);
    // The hole number alone: written, the step left as the card left it, and said to leave the survey unusable.
    edit(d, "lEditHoleName")->setText(QStringLiteral("ZK-0"));
    {
        ModalHelper modal;
        modal.expect(QStringLiteral("将改写文件"), QStringLiteral("是"));
        modal.expect(QStringLiteral("文件数据改变成功！但文件头仍不可用（脉冲间距 0.00000 mm"), QStringLiteral("OK"));
        button(d, "btnFileHeader")->click();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }
    QLineEdit *field = edit(d, "lEditPulseCount");
    field->setFocus();
    field->selectAll();
    queueTextFromWindowSystem(field, QStringLiteral("2.5"));
    queueKeyFromWindowSystem(field, Qt::Key_Return);
    WAIT_COMPARE(edit(d, "lEditStopDeep")->text(), QStringLiteral("1100")); // 1000 + 2.5 mm x 400 / 10
    QCOMPARE(edit(d, "lEditStartDeep")->text(), QStringLiteral("1000"));
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("脉冲间距(mm)：0.00000 → 2.50000"), QStringLiteral("是"));
    modal.expect(QStringLiteral("文件数据改变成功！"), QStringLiteral("OK"));
    applyThroughWindowSystem(d, modal);
    if (QTest::currentTestFailed())
        return;
    const LYNXheader after = ProbeFileWriter::readHeader(path);
    QCOMPARE(MiscUtils::getHeaderPulseStep(&after), 2.5);
    QCOMPARE(MiscUtils::getHeaderBeginDepth(&after), 1000);
    QCOMPARE(after.boreNumberText(), QStringLiteral("ZK-0"));
    QVERIFY(MiscUtils::hasUsableDepthScale(&after, "cardStepMended"));
    // Judged afresh: sound now, the mirror offered.
    QCOMPARE(d.problemCode(), 0);
    QVERIFY(button(d, "btnMirror")->isEnabled());
}

// The bounds a usable header keeps, typed through the window system at their edges and written: a step of 100 mm,
// a start of +15,000 m (an upward survey, its rows above it) and -15,000 m (a forward one, below it), a diameter of
// 32767 mm. The header read back holds each; the dialog shows the file afresh.
void TestRepairDialogForm::acceptedEdgeValues_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("typed");
    QTest::newRow("step 100 mm") << 1 << "lEditPulseCount"
                                 << "100";
    QTest::newRow("step 0.00001 mm") << 1 << "lEditPulseCount"
                                     << "0.00001";
    QTest::newRow("start +15000 m, upward") << 2 << "lEditStartDeep"
                                            << "1500000";
    QTest::newRow("start -15000 m, forward") << 1 << "lEditStartDeep"
                                             << "-1500000";
    QTest::newRow("diameter 32767 mm") << 1 << "lEditDiameter"
                                       << "32767";
    QTest::newRow("diameter 0 mm") << 1 << "lEditDiameter"
                                   << "0";
}

void TestRepairDialogForm::acceptedEdgeValues()
{
    QFETCH(int, direction);
    QFETCH(QString, editor);
    QFETCH(QString, typed);
    const QString path = makeQsi(m_dir.filePath("edge.qsi"), 1000, 250000, 400, direction);
    const QByteArray before = ProbeFileWriter::readBytes(path);
    QLineEdit *field = typedInto(path, editor, typed);
    if (QTest::currentTestFailed())
        return;
    RepairFileDialog &d = *m_dialog;
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("将改写文件"), QStringLiteral("是"));
    modal.expect(QStringLiteral("文件数据改变成功！"), QStringLiteral("OK"));
    applyThroughWindowSystem(d, modal);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!modal.seen().last().text.contains(QStringLiteral("仍不可用")), qPrintable(modal.report()));
    const LYNXheader after = ProbeFileWriter::readHeader(path);
    if (editor == QLatin1String("lEditPulseCount"))
        QCOMPARE(MiscUtils::getHeaderPulseStep(&after), typed.toDouble());
    else if (editor == QLatin1String("lEditStartDeep"))
        QCOMPARE(MiscUtils::getHeaderBeginDepth(&after), typed.toInt());
    else
        QCOMPARE(int(after.bore_diameter), typed.toInt());
    QVERIFY(ToolFileCheck::hasUsableStartAndStep(after, "test"));
    // Only the header changed, and the dialog shows the file as it now is.
    QCOMPARE(ProbeFileWriter::readBytes(path).mid(512), before.mid(512));
    QCOMPARE(field->text().toDouble(), typed.toDouble());
    QVERIFY2(d.findChild<QTextEdit *>("textEditRemind")->toPlainText().contains(QStringLiteral("文件头已改写")),
             qPrintable(d.findChild<QTextEdit *>("textEditRemind")->toPlainText()));
}

// Between the question and 是 another program puts another survey in the file's place (1,000 rows for 3,000), or a
// recorder appends rows: 是, clicked through the window system, writes nothing and says what changed; the file is
// byte for byte the other program's.
void TestRepairDialogForm::fileReplacedBeforeYes_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("said");
    QTest::newRow("replaced by another survey") << true << "行数：3 → 1000";
    QTest::newRow("rows appended") << false << "文件大小";
}

void TestRepairDialogForm::fileReplacedBeforeYes()
{
    QFETCH(bool, replaced);
    QFETCH(QString, said);
    RepairFileDialog &d = *open();
    QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::kLimitMs));
    const QString path = makeQsi(m_dir.filePath("replaced.qsi"), 1000, 250000, 400, 1);
    choose(d, path);
    edit(d, "lEditDiameter")->setText("120");
    QByteArray other;
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("将改写文件"), QStringLiteral("是"), [&](QWidget *) {
        if (replaced) {
            QVector<qint32> counts;
            for (int n = 0; n < 1000; ++n)
                counts << 2 * n;
            LYNXheader h = ProbeFileWriter::qsiHeader(kW);
            ProbeFileWriter::setPulseStepUnits(h, 50000);
            QVERIFY(ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kW, counts)));
        } else {
            ProbeFileWriter::appendBytes(path, ProbeFileWriter::rowBytes(kW, ProbeFileWriter::row(kW, 400, 4)));
        }
        other = ProbeFileWriter::readBytes(path);
    });
    modal.expect(QStringLiteral("文件数据改变失败！文件 %1 在选择之后已被改动").arg(path), QStringLiteral("OK"));
    applyThroughWindowSystem(d, modal);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(modal.seen().last().text.contains(said) &&
                 modal.seen().last().text.contains(QStringLiteral("文件头未改写")),
             qPrintable(modal.report()));
    QCOMPARE(ProbeFileWriter::readBytes(path), other);
}

// A header whose pulse step or start gives no depth, which every tool refuses (their code 4): the dialog's own check
// says so too (code 18, not repairable, no mirror), naming the step and start; a change that leaves it so is written
// and said to leave the survey unusable.
void TestRepairDialogForm::unusableHeaderIsCheckedAsTheToolsDo_data()
{
    QTest::addColumn<int>("pulseUnits");
    QTest::addColumn<int>("start");
    QTest::newRow("step 0") << 0 << 1000;
    QTest::newRow("step negative") << -250000 << 1000;
    QTest::newRow("step above 100 mm") << 10000001 << 1000;
    QTest::newRow("start beyond 15000 m") << 250000 << 1500001;
    QTest::newRow("start beyond -15000 m") << 250000 << -1500001;
}

void TestRepairDialogForm::unusableHeaderIsCheckedAsTheToolsDo()
{
    QFETCH(int, pulseUnits);
    QFETCH(int, start);
    RepairFileDialog &d = *open();
    const QString path = makeQsi(m_dir.filePath("unusable.qsi"), start, pulseUnits, 400, 1);
    LYNXheader header;
    QCOMPARE(ToolFileCheck::isSurveyFileCorrect(path, &header), int(ToolFileCheck::BadDepthScale));
    choose(d, path);
    QCOMPARE(d.problemCode(), 18);
    const QString shown = d.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("文件头深度参数不对")) &&
                 shown.contains(QStringLiteral("初始深度 %1 cm").arg(start)),
             qPrintable(shown));
    QVERIFY(!button(d, "btnRepair")->isEnabled());
    QVERIFY(!button(d, "btnMirror")->isEnabled());
    edit(d, "lEditHoleName")->setText(QStringLiteral("ZK-18"));
    ModalHelper modal;
    modal.expect(QStringLiteral("将改写文件"), QStringLiteral("是"));
    modal.expect(QStringLiteral("文件数据改变成功！但文件头仍不可用"), QStringLiteral("OK"));
    button(d, "btnFileHeader")->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(ProbeFileWriter::readHeader(path).boreNumberText(), QStringLiteral("ZK-18"));
    QCOMPARE(d.problemCode(), 18);
}

void TestRepairDialogForm::holeNumberCutAtCharacter()
{
    // 20 two-byte characters: 40 bytes; the cut keeps 19 characters (38 bytes), never half of one.
    QString name;
    for (int i = 0; i < 20; ++i)
        name += QChar(0x5B54); // 孔
    char field[40];
    std::memset(field, 'x', sizeof field);
    LYNXheader::setFieldText(field, 40, name);
    QCOMPARE(LYNXheader::fieldText(field, 40), name.left(19));
    QCOMPARE(field[38], '\0');
    QCOMPARE(field[39], '\0');
    // A four-byte character at the end does not fit in the last 3 bytes.
    std::memset(field, 'x', sizeof field);
    LYNXheader::setFieldText(field, 40, QStringLiteral("A").repeated(36) + QString::fromUcs4(U"\U00020000"));
    // Compare bytes: a decoder silently drops a half character left at the end.
    QCOMPARE(QByteArray(field, 40), QByteArray(36, 'A') + QByteArray(4, '\0'));

    RepairFileDialog &d = *open();
    const QString path = makeQsi(m_dir.filePath("h.qsi"), 1000, 250000, 400, 1);
    const QByteArray before = ProbeFileWriter::readBytes(path);
    choose(d, path);
    edit(d, "lEditHoleName")->setText(name);
    ModalHelper modal;
    modal.expect(QStringLiteral("将改写文件"), QStringLiteral("是"));
    modal.expect(QStringLiteral("文件数据改变成功！"), QStringLiteral("OK"));
    button(d, "btnFileHeader")->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    const QByteArray after = ProbeFileWriter::readBytes(path);
    QCOMPARE(after.mid(28, 38), QTextCodec::codecForName("GB18030")->fromUnicode(name.left(19)));
    QCOMPARE(after.mid(66, 2), QByteArray(2, '\0'));
    QCOMPARE(after.mid(68), before.mid(68));
    QCOMPARE(after.left(28), before.left(28));
}

void TestRepairDialogForm::directionOnly()
{
    RepairFileDialog &d = *open();
    const QString path = makeQsi(m_dir.filePath("dir.qsi"), 1000, 250000, 400, 1);
    QByteArray expected = ProbeFileWriter::readBytes(path);
    choose(d, path);
    d.findChild<QComboBox *>("cBoxMoveDirect")->setCurrentIndex(1);
    ModalHelper modal;
    modal.expect(QStringLiteral("将改写文件"), QStringLiteral("是"));
    modal.expect(QStringLiteral("文件数据改变成功！"), QStringLiteral("OK"));
    button(d, "btnFileHeader")->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    qToLittleEndian<qint32>(2, expected.data() + 144);
    QCOMPARE(ProbeFileWriter::readBytes(path), expected);
}

void TestRepairDialogForm::rejectedChoiceForgetsEarlierFile()
{
    RepairFileDialog &d = *open();
    const QString earlier = makeQsi(m_dir.filePath("earlier.qsi"), 1000, 250000, 400, 1);
    const QByteArray before = ProbeFileWriter::readBytes(earlier);
    choose(d, earlier);
    QVERIFY(button(d, "btnMirror")->isEnabled());
    const QString other = m_dir.filePath("other.qsi");
    LYNXheader h = ProbeFileWriter::qsiHeader(kW);
    h.bore_diameter = 7;
    ProbeFileWriter::writeBytes(other, ProbeFileWriter::headerBytes(h)); // code 5
    choose(d, other);
    QVERIFY(edit(d, "lEditSrcFile")->text().isEmpty());
    QVERIFY(edit(d, "lEditDiameter")->text().isEmpty());
    QVERIFY(!button(d, "btnRepair")->isEnabled());
    ModalHelper modal;
    modal.expect(QStringLiteral("文件数据改变失败：没有选择文件"), QStringLiteral("OK"));
    button(d, "btnFileHeader")->click();
    modal.expect(QStringLiteral("源文件不存在！"), QStringLiteral("OK"));
    d.on_btnMirror_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(ProbeFileWriter::readBytes(earlier), before);
}

void TestRepairDialogForm::applyToVanishedFile()
{
    RepairFileDialog &d = *open();
    const QString path = makeQsi(m_dir.filePath("v.qsi"), 1000, 250000, 400, 1);
    choose(d, path);
    QFile::remove(path);
    edit(d, "lEditDiameter")->setText("120");
    ModalHelper modal;
    modal.expect(QStringLiteral("将改写文件"), QStringLiteral("是"));
    modal.expect(QStringLiteral("文件数据改变失败！"), QStringLiteral("OK"));
    button(d, "btnFileHeader")->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY(!QFile::exists(path));
}

// The header cannot be written out (the file may not be written past its first 64 bytes, before the diameter): the
// header read back is not the one wanted, the earlier one is written back and read back, the apply says so, and the
// file is byte for byte as it was.
void TestRepairDialogForm::applyOnFullDiskSaysSo()
{
    RepairFileDialog &d = *open();
    const QString path = makeQsi(m_dir.filePath("full.qsi"), 1000, 250000, 400, 1);
    const QByteArray before = ProbeFileWriter::readBytes(path);
    choose(d, path);
    edit(d, "lEditDiameter")->setText("120");
    edit(d, "lEditHoleName")->setText("ZK-12");
    ModalHelper modal;
    modal.expect(QStringLiteral("将改写文件"), QStringLiteral("是"));
    modal.expect(QStringLiteral("文件数据改变失败！文件头未能完整写入文件 %1").arg(path), QStringLiteral("OK"));
    {
        FileSizeLimit limit(64);
        QVERIFY(limit.isActive());
        button(d, "btnFileHeader")->click();
    }
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY2(modal.seen().last().text.contains(QStringLiteral("原文件头已写回，文件保持原样")),
             qPrintable(modal.report()));
    QCOMPARE(ProbeFileWriter::readBytes(path), before);
}

QTEST_MAIN(TestRepairDialogForm)
#include "tst_repairdialogform.moc"
