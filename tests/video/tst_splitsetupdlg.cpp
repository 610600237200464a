// The stitching parameter dialog and its ring preview.
#include <QtTest>

#include "datafiles/miscutils.h"
#include "stitching/splitorigwidget.h"
#include "stitching/splitsetupdlg.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/ringframerenderer.h"
#include "support/testpaths.h"
#include "video/playerhelpers.h"

#include <QComboBox>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCodec>

#include <cstring>

namespace
{

// The defaults describe one ring: a 896 x 512 frame with its centre at 448, 256 and radii 250 and
// 230. Other geometries must pass all six numbers that change, because nothing is derived from the
// frame size.
QSharedPointer<FileHeader> record(int w = 896, int h = 512, int cx = 448, int cy = 256, int ro = 250, int ri = 230)
{
    // The fixed arguments come back in fillsFromTheRecord: pulse step 0.434, diameter 96, angle
    // offset -7, compass mode 2 and start depth 1234. Changing one here breaks the text expected
    // there.
    RingFrameRenderer::Geometry g;
    g.width = w, g.height = h, g.centerX = cx, g.centerY = cy, g.outerR = ro, g.innerR = ri;
    QSharedPointer<FileHeader> rec = RingFrameRenderer(g).fileHeader(0.434, 96, -7, 2, 1234);
    LYNXheader::setFieldText(rec->lynxHeader.bore_number, 40, QStringLiteral("ZK-7"));
    return rec;
}

// Wraps one contiguous buffer as three planes in the order Y, U, V, with no padding between rows.
// The planes are pointers into yuv, so the buffer must stay alive at least until fromPlanes
// returns. For 896 x 512, U starts at byte 458752 and V 114688 bytes later.
QSharedPointer<VideoYuvInfo> payload(const QByteArray &yuv, int w, int h)
{
    const uint8_t *y = reinterpret_cast<const uint8_t *>(yuv.constData());
    const uint8_t *planes[3] = {y, y + w * h, y + w * h + (w / 2) * (h / 2)};
    const int strides[3] = {w, w / 2, w / 2};
    return VideoYuvInfo::fromPlanes(planes, strides, w, h, 0);
}

// Fills the whole buffer with luma, then overwrites the two chroma planes behind it. The chroma
// size is rounded down exactly as in payload, so the two must change together: 31 x 11 gives 341
// luma bytes and 15 x 5 = 75 for each chroma plane, 491 in all.
QByteArray uniformYuv(int w, int h, int y, int u, int v)
{
    QByteArray b(w * h + 2 * (w / 2) * (h / 2), char(y));
    std::memset(b.data() + w * h, u, size_t((w / 2) * (h / 2)));
    std::memset(b.data() + w * h + (w / 2) * (h / 2), v, size_t((w / 2) * (h / 2)));
    return b;
}

QString holeNumberOf(const FileHeader &h)
{
    return h.lynxHeader.boreNumberText();
}

} // namespace

// Qt Test runs the private slots, and a slot with a matching _data function runs once per row.
// Each test builds its own dialog or preview widget, so no widget state passes from one to the
// next. The dialog tests hand over a record, act on child widgets found by object name, and then
// read the same record back, since edits go straight into it. The object names are therefore part
// of what is tested: renaming a widget breaks these tests even if the dialog looks the same.
class TestSplitSetupDlg : public QObject
{
    Q_OBJECT
private slots:
    void form();
    void fillsFromTheRecord();
    void ringLimits_data();
    void ringLimits();
    void ringButtonsLog();
    void holeNumber_data();
    void holeNumber();
    void numericFields();
    void choicesAreStored();
    void okRefusesUnusableValues_data();
    void okRefusesUnusableValues();
    void previewChannels();
    void previewShowsTheBars_data();
    void previewShowsTheBars();
    void previewPaint();
    void previewBeforeAnyFrame();
    void previewKeepsTheNewestFrame();
    void renderPng();
};

// Checks the dialog as constructed, before any record is set, so the expected values are the
// form's own defaults.
void TestSplitSetupDlg::form()
{
    SplitSetupDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("拼接参数设置"));
    QCOMPARE(dlg.size(), QSize(1200, 600));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(dlg.preview()->minimumWidth() >= 900 && dlg.preview()->minimumHeight() >= 520);
    const QList<QPair<QString, QString>> labels = {
        {"labelMoveDirect", "运动方向："},      {"labelHoleName", "钻孔编号："},
        {"labelDiameter", "钻孔直径(mm)："},    {"labelPulseCount", "脉冲间距(mm)："},
        {"labelStartDeep", "初始深度(cm)："},   {"labelAngleOffset", "角度偏差："},
        {"labelInstallMode", "罗盘安装状态："}, {"labelCenterPointX", "中心坐标X："},
        {"labelCenterPointY", "中心坐标Y："},   {"labelOutsideDiameter", "展开外径："},
        {"labelInnerDiameter", "展开内径："}};
    for (const auto &l : labels)
        QCOMPARE(dlg.findChild<QLabel *>(l.first)->text(), l.second);
    // The four ring values match the defaults of record(). The pulse step reads 0.434 here but
    // 0.43400 once a record fills it, because only the filled text is formatted to five decimals.
    const QList<QPair<QString, QString>> edits = {
        {"lEditHoleName", "image-001"}, {"lEditDiameter", "100"},        {"lEditPulseCount", "0.434"},
        {"lEditStartDeep", "0"},        {"lEditAngleOffset", "0"},       {"lEditCenterPointX", "448"},
        {"lEditCenterPointY", "256"},   {"lEditOutsideDiameter", "250"}, {"lEditInnerDiameter", "230"}};
    for (const auto &e : edits)
        QCOMPARE(dlg.findChild<QLineEdit *>(e.first)->text(), e.second);
    QVERIFY(dlg.findChild<QLineEdit *>("lEditCenterPointX")->isReadOnly());
    QCOMPARE(dlg.findChild<QComboBox *>("cBoxMoveDirect")->itemText(1), QStringLiteral("后退"));
    QCOMPARE(dlg.findChild<QComboBox *>("cBoxInstallMode")->itemText(0), QStringLiteral("水平模式"));
    // The eight ring buttons must repeat while held down, since one click moves a value by a
    // single pixel.
    for (const char *name :
         {"btnCenterPointXSub", "btnCenterPointXAdd", "btnCenterPointYSub", "btnCenterPointYAdd",
          "btnOutsideDiameterSub", "btnOutsideDiameterAdd", "btnInnerDiameterSub", "btnInnerDiameterAdd"}) {
        QPushButton *b = dlg.findChild<QPushButton *>(name);
        QVERIFY2(b, name);
        QVERIFY(b->autoRepeat());
        QCOMPARE(b->iconSize(), QSize(25, 25));
        QVERIFY(!b->icon().isNull());
    }
    QCOMPARE(dlg.findChild<QPushButton *>("btnOk")->text(), QStringLiteral("确定"));
    QCOMPARE(dlg.findChild<QPushButton *>("btnCancel")->minimumHeight(), 35);
    for (const char *name : {"hLayoutMain", "gridLayout", "horizontalLayout_2", "horizontalLayout_5"})
        QVERIFY2(dlg.findChild<QLayout *>(name), name);
}

void TestSplitSetupDlg::fillsFromTheRecord()
{
    SplitSetupDlg dlg;
    QSharedPointer<FileHeader> rec = record(1280, 720, 640, 360, 300, 270);
    dlg.setFileHeaderInfo(rec);
    // Comparing shared pointers compares addresses, so this proves the dialog holds the caller's
    // record and not a copy. The later tests rely on that when they read edits from rec.
    QCOMPARE(dlg.getFileHeaderInfo(), rec);
    // Combo box indexes are one below the stored values: move_dir 1 shows index 0, and
    // compass_mode 2 shows index 1.
    QCOMPARE(dlg.findChild<QComboBox *>("cBoxMoveDirect")->currentIndex(), 0);
    QCOMPARE(dlg.findChild<QComboBox *>("cBoxInstallMode")->currentIndex(), 1);
    QCOMPARE(dlg.findChild<QLineEdit *>("lEditHoleName")->text(), QStringLiteral("ZK-7"));
    QCOMPARE(dlg.findChild<QLineEdit *>("lEditDiameter")->text(), QStringLiteral("96"));
    QCOMPARE(dlg.findChild<QLineEdit *>("lEditPulseCount")->text(), QStringLiteral("0.43400"));
    QCOMPARE(dlg.findChild<QLineEdit *>("lEditStartDeep")->text(), QStringLiteral("1234"));
    QCOMPARE(dlg.findChild<QLineEdit *>("lEditAngleOffset")->text(), QStringLiteral("-7"));
    QCOMPARE(dlg.findChild<QLineEdit *>("lEditCenterPointX")->text(), QStringLiteral("640"));
    QCOMPARE(dlg.findChild<QLineEdit *>("lEditOutsideDiameter")->text(), QStringLiteral("300"));
    QCOMPARE(dlg.findChild<QLineEdit *>("lEditInnerDiameter")->text(), QStringLiteral("270"));
    // Filling is not an edit: the record is unchanged.
    QCOMPARE(rec->lynxHeader.compass_mode, 2);
    QCOMPARE(rec->lynxHeader.move_dir, 1);
}

// Each row names a value to push, a direction and the number where it must stop. Two rules give
// most limits: the outer circle stays inside the frame, and the radii stay at least 20 pixels
// apart.
void TestSplitSetupDlg::ringLimits_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // The kinds are those adjustRing takes: 0 is centre X, 1 is centre Y, 2 is the inner radius
    // and 3 is the outer radius.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("limit");
    // 896 x 512, centre 448, 256, radii 250 / 230 (the Part's cases).
    QTest::newRow("outer grows to 256") << 896 << 512 << 3 << 1 << 256;
    // The outer radius already sits at its lower limit, inner 230 + 20 = 250, so the first step
    // must change nothing. The next row is the same gap seen from the inner side.
    QTest::newRow("outer cannot shrink below 250") << 896 << 512 << 3 << -1 << 250;
    QTest::newRow("inner cannot grow above 230") << 896 << 512 << 2 << 1 << 230;
    // Shrinking the inner radius never meets the outer circle or the frame, so it has a fixed
    // floor of 10.
    QTest::newRow("inner shrinks to 10") << 896 << 512 << 2 << -1 << 10;
    QTest::newRow("x down to 250") << 896 << 512 << 0 << -1 << 250;
    // The centre can move until the outer circle touches the right edge: 896 - 250 = 646.
    // Downwards the same rule gives 512 - 250 = 262.
    QTest::newRow("x up to 646") << 896 << 512 << 0 << 1 << 646;
    QTest::newRow("y down to 250") << 896 << 512 << 1 << -1 << 250;
    QTest::newRow("y up to 262") << 896 << 512 << 1 << 1 << 262;
    // 1280 x 720, centre 640, 360, radii 300 / 270: outer up to min(640, 640, 360, 360).
    QTest::newRow("1280: outer grows to 360") << 1280 << 720 << 3 << 1 << 360;
    QTest::newRow("1280: x up to 980") << 1280 << 720 << 0 << 1 << 980;
    QTest::newRow("1280: y down to 300") << 1280 << 720 << 1 << -1 << 300;
    // Here the radii start 30 apart, so the inner one has room to grow from 270 to 300 - 20 = 280.
    QTest::newRow("1280: inner up to 280") << 1280 << 720 << 2 << 1 << 280;
}

void TestSplitSetupDlg::ringLimits()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, kind);
    QFETCH(int, delta);
    QFETCH(int, limit);
    SplitSetupDlg dlg;
    QSharedPointer<FileHeader> rec = w == 896 ? record() : record(1280, 720, 640, 360, 300, 270);
    if (w == 1280 && kind == 2)
        rec->lynxHeader.outer_radius = 300;
    dlg.setFileHeaderInfo(rec);
    // 800 single steps go well past every limit in the table; the longest way is 340, from X 640
    // to 980. The surplus steps show that the value stays at its limit and does not overshoot or
    // wrap.
    for (int k = 0; k < 800; ++k)
        dlg.adjustRing(kind, delta);
    const LYNXheader &l = rec->lynxHeader;
    const int value = kind == 0 ? l.centre_x : kind == 1 ? l.centre_y : kind == 2 ? l.inner_radius : l.outer_radius;
    QCOMPARE(value, limit);
    const char *field = kind == 0   ? "lEditCenterPointX"
                        : kind == 1 ? "lEditCenterPointY"
                        : kind == 2 ? "lEditInnerDiameter"
                                    : "lEditOutsideDiameter";
    QCOMPARE(dlg.findChild<QLineEdit *>(field)->text(), QString::number(limit));
    // Nothing else moved.
    if (kind != 0)
        QCOMPARE(int(l.centre_x), w / 2);
    // The outer radius must not be changed to make room when the centre or the inner radius
    // reaches its limit.
    if (kind != 3)
        QCOMPARE(int(l.outer_radius), w == 896 ? 250 : 300);
    dlg.adjustRing(7, 1); // an unknown kind does nothing
}

void TestSplitSetupDlg::ringButtonsLog()
{
    SplitSetupDlg dlg;
    QSharedPointer<FileHeader> rec = record();
    dlg.setFileHeaderInfo(rec);
    // Capture starts after the record is filled in, so the count of three below belongs to the
    // three clicks alone.
    LogCapture log;
    dlg.findChild<QPushButton *>("btnCenterPointXSub")->click();
    dlg.findChild<QPushButton *>("btnInnerDiameterSub")->click();
    dlg.findChild<QPushButton *>("btnOutsideDiameterAdd")->click();
    QVERIFY(log.contains(QStringLiteral("中心坐标X -\r\n")));
    QVERIFY(log.contains(QStringLiteral("光环内径 -\r\n")));
    QVERIFY(log.contains(QStringLiteral("光环外径 +\r\n")));
    QCOMPARE(log.count(QStringLiteral("pixel_wide, pixel_height ... 896, 512\r\n")), 3);
    // Each click moves its own value by one pixel: 448 to 447 and 230 to 229.
    QCOMPARE(int(rec->lynxHeader.centre_x), 447);
    QCOMPARE(int(rec->lynxHeader.inner_radius), 229);
    // X 447: the outer circle would leave the frame at 447 - 251 < 0? 447 >= 251, 896 - 447 >= 251: it grows.
    QCOMPARE(int(rec->lynxHeader.outer_radius), 251);
}

void TestSplitSetupDlg::holeNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The hyphen is kept, while the dot and the space are removed and the rest closes up.
    QTest::newRow("forbidden characters dropped") << "ZK-01.2 a"
                                                  << "ZK-012a";
    // The five characters that are dropped are the asterisk, slash, plus, dot and space.
    QTest::newRow("all five") << "a*b/c+d.e f"
                              << "abcdef";
    // Twenty two-byte characters are 40 bytes: the last whole character that fits 39 bytes is the 19th.
    QTest::newRow("cut at a whole character") << QString(20, QChar(0x5B54)) << QString(19, QChar(0x5B54));
    // The field has 40 bytes and the last is kept for the terminating zero, which leaves 39 for
    // text.
    QTest::newRow("ASCII cut at 39") << QString(45, 'x') << QString(39, 'x');
}

void TestSplitSetupDlg::holeNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    SplitSetupDlg dlg;
    QSharedPointer<FileHeader> rec = record();
    dlg.setFileHeaderInfo(rec);
    QLineEdit *e = dlg.findChild<QLineEdit *>("lEditHoleName");
    e->setText(typed);
    // setText does not emit editingFinished, which normally follows Enter or loss of focus, so the
    // test emits it to make the dialog store the text.
    emit e->editingFinished();
    QCOMPARE(holeNumberOf(*rec), stored);
    // Filtering and cutting apply only to the stored number; the line edit keeps what was typed.
    QCOMPARE(e->text(), typed);
    QCOMPARE(rec->lynxHeader.bore_number[39], char(0));
    // The stored bytes decode without a broken character.
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    // The length search is bounded by the field size, so a field without a terminator could not
    // make it read beyond the 40 bytes.
    const QByteArray raw(rec->lynxHeader.bore_number, int(qstrnlen(rec->lynxHeader.bore_number, 40)));
    QCOMPARE(gb->toUnicode(raw), stored);
    // Byte for byte: a decoder drops a lone lead byte at the end, so the text alone cannot show one.
    QCOMPARE(raw, gb->fromUnicode(stored));
}

void TestSplitSetupDlg::numericFields()
{
    SplitSetupDlg dlg;
    QSharedPointer<FileHeader> rec = record();
    // Starts with a step in the older field as well, so that the check for 0 below shows the edit
    // clearing it and not just finding it empty.
    rec->lynxHeader.pulse_step = 434;
    dlg.setFileHeaderInfo(rec);
    auto edit = [&](const char *name, const QString &text) {
        QLineEdit *e = dlg.findChild<QLineEdit *>(name);
        e->setText(text);
        emit e->editingFinished();
    };
    edit("lEditPulseCount", "0.434");
    // The step is stored in units of 1/100000: 0.434 becomes 43400 and 0.5 becomes 50000.
    QCOMPARE(rec->lynxHeader.pulse_step_add, 43400);
    QCOMPARE(int(rec->lynxHeader.pulse_step), 0);
    edit("lEditPulseCount", "0.5");
    QCOMPARE(rec->lynxHeader.pulse_step_add, 50000);
    edit("lEditPulseCount", "abc");
    QCOMPARE(rec->lynxHeader.pulse_step_add, 0);
    // Qt's number parsing accepts "nan" as a number, so this is a different case from "abc" and
    // needs its own check before conversion to an integer.
    edit("lEditPulseCount", "nan");
    QCOMPARE(rec->lynxHeader.pulse_step_add, 0);
    edit("lEditDiameter", "76");
    QCOMPARE(int(rec->lynxHeader.bore_diameter), 76);
    // No number: the record keeps its diameter (确定 names the field) rather than taking 0.
    edit("lEditDiameter", "x");
    QCOMPARE(int(rec->lynxHeader.bore_diameter), 76);
    edit("lEditStartDeep", "40000");
    // begin_depth holds at most 32767, and the rest goes into begin_depth_add: 40000 is stored as
    // 32767 + 7233.
    QCOMPARE(int(rec->lynxHeader.begin_depth), 0x7FFF);
    QCOMPARE(rec->lynxHeader.begin_depth_add, 40000 - 32767);
    edit("lEditStartDeep", "-15");
    // Read through the helper that combines the fields, so the test does not depend on how a
    // negative depth is split. It also shows that the remainder of 7233 from the previous edit is
    // gone.
    QCOMPARE(MiscUtils::getQsiFileBeginDepth(rec.data()), -15);
    edit("lEditAngleOffset", "-12");
    QCOMPARE(int(rec->lynxHeader.declination), -12);
}

void TestSplitSetupDlg::choicesAreStored()
{
    SplitSetupDlg dlg;
    QSharedPointer<FileHeader> rec = record();
    dlg.setFileHeaderInfo(rec);
    // Both choices differ from the index the record produced. Setting a combo box to its current
    // index emits no change signal, and nothing would be stored.
    dlg.findChild<QComboBox *>("cBoxMoveDirect")->setCurrentIndex(1);
    QCOMPARE(rec->lynxHeader.move_dir, 2);
    dlg.findChild<QComboBox *>("cBoxInstallMode")->setCurrentIndex(0);
    QCOMPARE(rec->lynxHeader.compass_mode, 1);
    // A rejected dialog does not undo the edits made in it.
    dlg.findChild<QPushButton *>("btnCancel")->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(rec->lynxHeader.move_dir, 2);
}

// The message column holds a piece of text that the warning must contain. An empty message marks
// the row that OK has to accept.
void TestSplitSetupDlg::okRefusesUnusableValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("diameter 1 mm") << "diameter"
                                   << "钻孔直径";
    QTest::newRow("pulse step 0") << "pulse"
                                  << "脉冲间距";
    QTest::newRow("inner not below outer") << "radii"
                                           << "展开内径";
    // The frame size is the depth file's: the message names its header fields and their values.
    QTest::newRow("odd frame width") << "frame"
                                     << "深度文件（.qsv）文件头的图像宽度、图像高度为 895 × 512";
    QTest::newRow("depth file without a frame size") << "noframe"
                                                     << "深度文件（.qsv）文件头的图像宽度、图像高度为 0 × 0";
    QTest::newRow("inner radius 0") << "inner0"
                                    << "展开内径";
    QTest::newRow("odd frame height") << "oddrows"
                                      << "深度文件（.qsv）文件头的图像宽度、图像高度为 896 × 511";
    QTest::newRow("negative frame height") << "negrows"
                                           << "深度文件（.qsv）文件头的图像宽度、图像高度为 896 × -512";
    QTest::newRow("negative frame width") << "negwidth"
                                          << "深度文件（.qsv）文件头的图像宽度、图像高度为 -896 × 512";
    // The gap is 250 - 245 = 5 pixels. OK asks only for an inner radius below the outer one; the
    // 20 pixel gap is a rule of the ring buttons.
    QTest::newRow("usable, radii closer than 20 pixels") << "close"
                                                         << "";
}

void TestSplitSetupDlg::okRefusesUnusableValues()
{
    QFETCH(QString, field);
    QFETCH(QString, message);
    SplitSetupDlg dlg;
    QSharedPointer<FileHeader> rec = record();
    LYNXheader &h = rec->lynxHeader;
    // Each branch spoils one aspect of an otherwise usable record. The pulse step needs both of
    // its fields cleared, since either one can carry the value.
    if (field == "diameter")
        h.bore_diameter = 1;
    else if (field == "pulse")
        h.pulse_step_add = 0, h.pulse_step = 0;
    else if (field == "radii")
        h.inner_radius = h.outer_radius;
    else if (field == "frame")
        h.width = 895;
    else if (field == "noframe")
        h.width = 0, h.rows = 0;
    else if (field == "inner0")
        h.inner_radius = 0;
    else if (field == "oddrows")
        h.width = 896, h.rows = 511;
    else if (field == "negrows")
        h.width = 896, h.rows = -512;
    else if (field == "negwidth")
        h.width = -896, h.rows = 512;
    else
        h.inner_radius = 245; // the buttons could not make this, but the engine can stitch it
    dlg.setFileHeaderInfo(rec);
    // The dialog must be on screen first, or the later check that it is still visible after a
    // refusal would mean nothing.
    dlg.show();
    ModalHelper modal;
    // The expectation is set before the click because a modal box keeps click() from returning
    // until it is closed.
    if (!message.isEmpty())
        modal.expect(message, QStringLiteral("OK"));
    dlg.findChild<QPushButton *>("btnOk")->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    if (message.isEmpty()) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    } else {
        // Rejected is 0, which is also the result of a dialog that was never closed, so visibility
        // is what shows that the refusal left it open.
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(modal.seen().first().title, QStringLiteral("提示"));
    }
}

void TestSplitSetupDlg::previewChannels()
{
    SplitOrigWidget view;
    view.setRefreshEnabled(true);
    // A uniform frame: Y 120, U 90, V 200, shown as the player shows it (video-range BT.601 up to 576 rows):
    // L = 1.1644 (Y - 16) = 121.1; R = L + 1.596 (V - 128) = 236.0; G = L - 0.3918 (U - 128) - 0.813 (V - 128)
    // = 77.5; B = L + 2.0172 (U - 128) = 44.4.
    view.setYuvInfo(payload(uniformYuv(64, 32, 120, 90, 200), 64, 32));
    const QImage &full = view.fullImage();
    QCOMPARE(full.size(), QSize(64, 32));
    QCOMPARE(full.format(), QImage::Format_RGB888);
    const QColor c = full.pixelColor(10, 10);
    // One step of tolerance allows for rounding; green works out at 77.5 and may land on either
    // side.
    QVERIFY2(std::abs(c.red() - 236) <= 1 && std::abs(c.green() - 78) <= 1 && std::abs(c.blue() - 44) <= 1,
             qPrintable(QString("%1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue())));
    // Channels 0 to 2 show the raw Y, U and V samples as grey, without expanding the video range:
    // luma 120 stays 120.
    QCOMPARE(view.channelImage(0).pixelColor(3, 3), QColor(120, 120, 120));
    QCOMPARE(view.channelImage(1).pixelColor(3, 3), QColor(90, 90, 90));
    QCOMPARE(view.channelImage(2).pixelColor(3, 3), QColor(200, 200, 200));
    // Channels 3 to 5 are compared exactly with the pixel of the full image, so they must come
    // from the same conversion and not from a second one that rounds differently.
    QCOMPARE(view.channelImage(3).pixelColor(5, 5), QColor(c.red(), 0, 0));
    QCOMPARE(view.channelImage(4).pixelColor(5, 5), QColor(0, c.green(), 0));
    QCOMPARE(view.channelImage(5).pixelColor(5, 5), QColor(0, 0, c.blue()));
    // Odd sizes: the last chroma column and row are repeated.
    view.setYuvInfo(payload(uniformYuv(31, 11, 126, 128, 128), 31, 11));
    QCOMPARE(view.fullImage().size(), QSize(31, 11));
    // The chroma planes are 15 x 5, so their last indexes are 14 and 4, while pixel 30, 10 halves
    // to 15 and 5. Without the repeat this corner would read outside its plane. Luma 126 gives
    // 1.1644 x 110 = 128.1.
    const QColor corner = view.fullImage().pixelColor(30, 10);
    QVERIFY2(std::abs(corner.red() - 128) <= 1 && corner.red() == corner.green() && corner.green() == corner.blue(),
             qPrintable(corner.name()));
    // The channel views follow the new frame, not the one they were first made from.
    QCOMPARE(view.channelImage(0).size(), QSize(31, 11));
    QCOMPARE(view.channelImage(0).pixelColor(30, 10), QColor(126, 126, 126));
    QCOMPARE(view.channelImage(2).pixelColor(30, 10), QColor(128, 128, 128));
    QCOMPARE(view.channelImage(3).pixelColor(30, 10), QColor(corner.red(), 0, 0));
}

void TestSplitSetupDlg::previewShowsTheBars_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // This flag only tells the generator how to encode the bars. The view is not given it and has
    // to pick the matrix from the frame height.
    QTest::addColumn<bool>("bt709");
    // The player shows pictures up to 576 rows with BT.601, taller ones with BT.709.
    QTest::newRow("896x512, BT.601") << 896 << 512 << false;
    QTest::newRow("1280x720, BT.709") << 1280 << 720 << true;
}

void TestSplitSetupDlg::previewShowsTheBars()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, bt709);
    // SDL's mode as the player leaves it after each picture it shows.
    PlayerHelpers::setYuvConversionMode(nullptr);
    SplitOrigWidget view;
    view.setRefreshEnabled(true);
    view.setYuvInfo(payload(RingFrameRenderer::barsYuv420(w, h, bt709), w, h));
    const QImage &full = view.fullImage();
    // Allows 3 per channel, because the colours are rounded once when the bars are encoded and
    // again when they are converted back.
    auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    // The samples next to the middle stay 4 pixels away from the edge between the bars, since one
    // chroma sample covers two columns and could mix both colours.
    for (const QPoint &p : {QPoint(10, 10), QPoint(w / 4, h / 2), QPoint(w / 2 - 4, h - 1)})
        QVERIFY2(near(full.pixelColor(p), RingFrameRenderer::kBarLeft), qPrintable(full.pixelColor(p).name()));
    for (const QPoint &p : {QPoint(w / 2 + 4, 0), QPoint(3 * w / 4, h / 2), QPoint(w - 1, h - 1)})
        QVERIFY2(near(full.pixelColor(p), RingFrameRenderer::kBarRight), qPrintable(full.pixelColor(p).name()));
    // What the dialog paints is that image.
    view.resize(w, h);
    // grab() paints the widget without showing it. The view has the frame's size, so widget and
    // image coordinates are the same.
    const QImage shot = view.grab().toImage();
    QVERIFY2(near(shot.pixelColor(w / 8, h / 4), RingFrameRenderer::kBarLeft),
             qPrintable(shot.pixelColor(w / 8, h / 4).name()));
    QVERIFY2(near(shot.pixelColor(7 * w / 8, h / 4), RingFrameRenderer::kBarRight),
             qPrintable(shot.pixelColor(7 * w / 8, h / 4).name()));
    if (w == 896)
        QVERIFY(shot.save(TestPaths::binaryDir() + QStringLiteral("/stitch_preview_bars.png")));
}

void TestSplitSetupDlg::previewPaint()
{
    SplitOrigWidget view;
    view.resize(900, 520);
    view.setRefreshEnabled(true);
    view.setYuvInfo(payload(uniformYuv(896, 512, 126, 128, 128), 896, 512));
    // The arguments are outer radius, inner radius, centre X and centre Y, in that order.
    view.setRingInfo(250, 230, 448, 256);
    const QColor grey = view.fullImage().pixelColor(0, 0); // Y 126 in video range: about 128
    QVERIFY2(std::abs(grey.red() - 128) <= 1 && grey.red() == grey.green() && grey.green() == grey.blue(),
             qPrintable(grey.name()));
    QImage shot = view.grab().toImage();
    // Drawn at its own size, centred: offsets (900 - 896) / 2 = 2 and (520 - 512) / 2 = 4.
    const QColor red(Qt::red);
    QCOMPARE(shot.pixelColor(2 + 448, 4 + 256), red);       // centre of the cross
    QCOMPARE(shot.pixelColor(2 + 448 + 120, 4 + 256), red); // on the horizontal line
    QCOMPARE(shot.pixelColor(2 + 448, 4 + 256 - 240), red); // on the vertical line
    QCOMPARE(shot.pixelColor(2 + 448 - 230, 4 + 256 + 1).red() > 100 ||
                 shot.pixelColor(2 + 448 - 230, 4 + 256 - 1).red() > 100,
             true);                                     // near the inner circle's leftmost point
    QCOMPARE(shot.pixelColor(1, 1), QColor(Qt::black)); // outside the image
    // This is image pixel 98, 96, about 385 pixels from the centre and so outside the outer circle
    // and off the cross. The plain picture colour must show there unchanged.
    QCOMPARE(shot.pixelColor(100, 100), grey);
    // Mode 7 shows the full image, as mode 6 does; mode 0 the luma plane.
    view.onShowNTriggered();
    QCOMPARE(view.grab().toImage().pixelColor(100, 100), grey);
    // A frame larger than the view is scaled down, keeping its aspect ratio, and centred.
    view.resize(448, 400);
    // The smaller ratio wins: 448 / 896 = 0.5 against 400 / 512 = 0.78. The picture becomes 448 x
    // 256, and the 144 rows left over are split into 72 above and 72 below.
    shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(10, 72 + 10), grey); // 448 x 256 from a top offset of 72
    QCOMPARE(shot.pixelColor(10, 72 - 2), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(10, 72 + 256 + 2), QColor(Qt::black));
}

void TestSplitSetupDlg::previewBeforeAnyFrame()
{
    SplitSetupDlg dlg;
    SplitOrigWidget *view = dlg.preview();
    view->resize(900, 520);
    LogCapture log;
    // Painting with refresh still off must give a black view and the log line, not a crash on the
    // absent image.
    const QImage shot = view->grab().toImage();
    QCOMPARE(shot.pixelColor(450, 260), QColor(Qt::black));
    QVERIFY(log.contains(QStringLiteral("SplitOrigWidget: 没有启动刷新，直接返回了!")));
    // A frame with a missing plane or no size leaves it as it was.
    auto empty = QSharedPointer<VideoYuvInfo>::create();
    dlg.setYuvInfo(empty);
    // Passing a frame through the dialog turns refresh on even when the frame is unusable; only
    // the image stays null.
    QVERIFY(view->isRefreshEnabled());
    QVERIFY(view->fullImage().isNull());
}

void TestSplitSetupDlg::previewKeepsTheNewestFrame()
{
    SplitSetupDlg dlg; // hidden: frames are only kept
    dlg.setYuvInfo(payload(uniformYuv(64, 32, 30, 128, 128), 64, 32));
    dlg.setYuvInfo(payload(uniformYuv(64, 32, 90, 128, 128), 64, 32));
    // Luma 90 belongs to the second frame. A value of 30 would mean that the first one was kept.
    QCOMPARE(dlg.preview()->channelImage(0).pixelColor(0, 0), QColor(90, 90, 90));
}

void TestSplitSetupDlg::renderPng()
{
    SplitSetupDlg dlg;
    dlg.setFileHeaderInfo(record());
    RingFrameRenderer ring;
    // The renderer's default geometry has to match the 896 x 512 given to payload below, because
    // the plane offsets are computed from those numbers.
    const QByteArray yuv = ring.renderYuv420(0);
    dlg.setYuvInfo(payload(yuv, 896, 512));
    dlg.show();
    // Only the saving is checked; the picture itself is meant to be looked at.
    QVERIFY(dlg.grab().save(TestPaths::binaryDir() + QStringLiteral("/stitch_setup.png")));
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSplitSetupDlg)
#include "tst_splitsetupdlg.moc"
