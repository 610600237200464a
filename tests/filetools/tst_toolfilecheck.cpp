// The quick header check, the refusal texts and the header summary shared by the tool dialogs.
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include "filetools/convertfiledialog.h"
#include "filetools/mergefiledialog.h"
#include "filetools/splitfiledialog.h"
#include "datafiles/toolfilecheck.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "trajectory/trackexportdatadlg.h"

namespace
{
constexpr int kWidth = 16; // 10 pixels + the 6-word tail: 32-byte rows
}

// Qt Test runs the slots in declaration order and calls a slot named x_data before x, so
// codes_data and summaryGivesTheRowsRange_data supply the tables for the slots that follow them. A
// failed QVERIFY or QCOMPARE returns from the current slot, so the lines after it can rely on what
// it checked.
class TestToolFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
    void headerBytesHandedBack();
    void summary();
    void summaryDepthRangeAndWords();
    void dialogsShareTheCheck();
    void summaryGivesTheRowsRange_data();
    void summaryGivesTheRowsRange();
    void refusalBox();

private:
    // The directory lives as long as the test object and is removed with it, so files stay on disk
    // from one slot to the next. A new test needs a file name of its own unless it means to reuse
    // an earlier file.
    QTemporaryDir m_dir;
};

// Each row gives the file's bytes, the expected return code, the start of the expected log line
// and the refusal text. The codes in the table are 0 for accepted, 1 for an incomplete header, 2
// for a foreign version text, 3 for a bad width or data size and 4 for a bad pulse step.
void TestToolFileCheck::codes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("boxText");

    // The header takes 512 bytes, so the sizes in the table are 512 plus the row bytes. The size
    // of a row comes from the width in the header, counted in 2-byte words.
    const QByteArray header = ProbeFileWriter::headerBytes(ProbeFileWriter::qsiHeader(kWidth));
    // One whole row for kWidth is 2 x 16 = 32 bytes. The filler value plays no part in the
    // expected codes.
    const QByteArray row(2 * kWidth, '\x11');
    // The version differs from the accepted lower-case one in letter case alone, and its row
    // expects code 0, so the comparison must ignore case.
    LYNXheader capitals = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setVersion(capitals, "QSI Ver20.06");
    LYNXheader other = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setVersion(other, "qsv Ver20.06");
    LYNXheader narrow = ProbeFileWriter::qsiHeader(6);
    LYNXheader zeroWidth = ProbeFileWriter::qsiHeader(0);
    LYNXheader negative = ProbeFileWriter::qsiHeader(-4);

    // Rows are what the tools work on: a file without one whole row is refused.
    QTest::newRow("header only") << header << 3 << QStringLiteral("isFileCorrect: 文件数据格式不对!")
                                 << QStringLiteral("文件数据格式不对！");
    // 512 + 2 x 32 = 576 bytes, a whole number of rows. The two empty strings tell codes() to skip
    // the log search and to expect no refusal text.
    QTest::newRow("two rows") << header + row + row << 0 << QString() << QString();
    // kWidth is used here as a byte count: 16 of the 32 bytes of a row, so the data part is not
    // empty but still holds no whole row.
    QTest::newRow("half a row") << header + row.left(kWidth) << 3 << QStringLiteral("isFileCorrect: 文件数据格式不对!")
                                << QStringLiteral("文件数据格式不对！");
    // A width no probe writes, even with whole rows of it; the widest the tools take still passes.
    const LYNXheader widest = ProbeFileWriter::qsiHeader(4000);
    // One above the limit. Its 8002 data bytes are exactly one row of 4001 words, so the size test
    // has nothing to object to and the refusal can come from the width limit alone, which the
    // different log line confirms.
    const LYNXheader tooWide = ProbeFileWriter::qsiHeader(4001);
    // 4000 words make a row of 8000 bytes, so this file holds exactly one row at the upper limit,
    // which is inclusive.
    QTest::newRow("width 4000") << ProbeFileWriter::headerBytes(widest) + QByteArray(8000, '\0') << 0 << QString()
                                << QString();
    QTest::newRow("width 4001") << ProbeFileWriter::headerBytes(tooWide) + QByteArray(8002, '\0') << 3
                                << QStringLiteral("isFileCorrect: 图像宽度无效, 拒绝处理 ... 4001")
                                << QStringLiteral("文件数据格式不对！");
    // 576 bytes whose header claims rows of 4 GB: the tools once sized their buffers from it.
    const LYNXheader huge = ProbeFileWriter::qsiHeader(2147483647);
    // Twice this width is 4294967294 bytes, which does not fit in a 32-bit int, so the row size
    // needs wider arithmetic. The expected log line is the one for a wrong data size, not the one
    // for width 4001, which fixes which refusal is reported when both could apply.
    QTest::newRow("huge width, tiny file")
        << ProbeFileWriter::headerBytes(huge) + QByteArray(64, '\0') << 3
        << QStringLiteral("isFileCorrect: 文件数据格式不对!") << QStringLiteral("文件数据格式不对！");
    // Counts become depths through the pulse step: none of 0 or less.
    LYNXheader zeroStep = ProbeFileWriter::qsiHeader(kWidth);
    // The step is cleared through the helper and then in pulse_step as well, so that no usable
    // step is left in the header for the check to fall back on.
    ProbeFileWriter::setPulseStepUnits(zeroStep, 0);
    zeroStep.pulse_step = 0;
    LYNXheader negativeStep = ProbeFileWriter::qsiHeader(kWidth);
    // In units of 1/100000 mm this is -0.5 mm. The row after the header is whole, so the step is
    // the one thing wrong with the file.
    ProbeFileWriter::setPulseStepUnits(negativeStep, -50000);
    QTest::newRow("pulse step 0") << ProbeFileWriter::headerBytes(zeroStep) + row << 4
                                  << QStringLiteral("isFileCorrect: 文件头深度参数无效")
                                  << QStringLiteral("文件头深度参数不对！");
    QTest::newRow("negative pulse step") << ProbeFileWriter::headerBytes(negativeStep) + row << 4
                                         << QStringLiteral("isFileCorrect: 文件头深度参数无效")
                                         << QStringLiteral("文件头深度参数不对！");
    // 48 data bytes are one row and a half. One whole row is therefore not enough: the data must
    // divide into rows without a remainder.
    QTest::newRow("one and a half rows") << header + row + row.left(kWidth) << 3
                                         << QStringLiteral("isFileCorrect: 文件数据格式不对!")
                                         << QStringLiteral("文件数据格式不对！");
    QTest::newRow("capital QSI") << ProbeFileWriter::headerBytes(capitals) + row << 0 << QString() << QString();
    // The text differs from an accepted one in its third letter, while the width and the row are
    // good, so code 2 can come from the version alone.
    QTest::newRow("not qsi") << ProbeFileWriter::headerBytes(other) + row << 2
                             << QStringLiteral("isFileCorrect: 文件版本不对，不是成像仪文件!")
                             << QStringLiteral("版本号不对！");
    // One byte less than the 512 of a full header, the closest a file can come and still be
    // refused with code 1.
    QTest::newRow("short header") << header.left(511) << 1 << QStringLiteral("isFileCorrect: 读取文件头失败!")
                                  << QStringLiteral("文件头大小不对！");
    // Empty bytes make codes() skip the writing, so the path names a file that does not exist. It
    // expects the same code and texts as a header cut short.
    QTest::newRow("missing file") << QByteArray() << 1 << QStringLiteral("isFileCorrect: 读取文件头失败!")
                                  << QStringLiteral("文件头大小不对！");
    // Widths without pixels never reach a division or a row loop.
    QTest::newRow("width 6") << ProbeFileWriter::headerBytes(narrow) + QByteArray(12, '\0') << 3
                             << QStringLiteral("isFileCorrect: 文件数据格式不对!")
                             << QStringLiteral("文件数据格式不对！");
    // With width 0 a row has no bytes, so a remainder taken by the row size would divide by zero.
    // The 32 bytes that follow keep the file from being refused merely for lacking data.
    QTest::newRow("width 0") << ProbeFileWriter::headerBytes(zeroWidth) + row << 3
                             << QStringLiteral("isFileCorrect: 文件数据格式不对!")
                             << QStringLiteral("文件数据格式不对！");
    QTest::newRow("negative width") << ProbeFileWriter::headerBytes(negative) << 3
                                    << QStringLiteral("isFileCorrect: 文件数据格式不对!")
                                    << QStringLiteral("文件数据格式不对！");
}

// Runs once for each row of codes_data: writes the file, checks it, looks for the log line and
// compares the refusal text for the same code.
void TestToolFileCheck::codes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(QString, logLine);
    QFETCH(QString, boxText);
    // The row's tag becomes the file name with its spaces replaced, for example f_half_a_row.qsi.
    // Tags must therefore stay unique and free of characters a file name cannot hold, such as a
    // slash.
    const QString path = m_dir.filePath(QString("f_%1.qsi").arg(QTest::currentDataTag()).replace(' ', '_'));
    if (!bytes.isEmpty())
        QVERIFY(ProbeFileWriter::writeBytes(path, bytes));
    // The capture has to exist before the check runs, or the messages of the check would be
    // missed.
    LogCapture log;
    LYNXheader header;
    QCOMPARE(ToolFileCheck::isFileCorrect(path, &header), code);
    if (!logLine.isEmpty()) {
        bool seen = false;
        // The search goes through the captured messages and accepts a matching beginning, so other
        // messages may come before or after and the line itself may carry more text at its end.
        for (const QString &m : log.messages())
            seen = seen || m.startsWith(logLine);
        QVERIFY2(seen, qPrintable(log.messages().join('\n')));
    }
    // Compared for accepted files too: code 0 must give an empty text.
    QCOMPARE(ToolFileCheck::refusalText("SplitFileDialog", code), boxText);
}

// Checks what the caller's header holds after the call, both for an accepted file and for one
// refused with code 1, where the structure is filled as well.
void TestToolFileCheck::headerBytesHandedBack()
{
    LYNXheader written = ProbeFileWriter::qsiHeader(kWidth);
    written.bore_diameter = 91;
    const QString path = m_dir.filePath("bytes.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(path, ProbeFileWriter::headerBytes(written) + QByteArray(2 * kWidth, '\0')));
    LYNXheader read;
    // A non-zero pattern shows any byte the check leaves alone: a skipped byte would still read
    // 0x5A instead of the value from the file or the zero padding.
    std::memset(&read, 0x5A, sizeof read);
    QCOMPARE(ToolFileCheck::isFileCorrect(path, &read), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&read), 512), ProbeFileWriter::headerBytes(written));

    // A short file: the bytes that could be read, zeros after them.
    const QString shortPath = m_dir.filePath("short.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(shortPath, ProbeFileWriter::headerBytes(written).left(100)));
    std::memset(&read, 0x5A, sizeof read);
    QCOMPARE(ToolFileCheck::isFileCorrect(shortPath, &read), 1);
    const QByteArray got(reinterpret_cast<const char *>(&read), 512);
    QCOMPARE(got.left(100), ProbeFileWriter::headerBytes(written).left(100));
    // 512 - 100 = 412 bytes lie beyond the end of the short file and must have been cleared, not
    // left with the pattern.
    QCOMPARE(got.mid(100), QByteArray(412, '\0'));
}

// Compares the whole text, line order and final newline included, so any change of wording shows
// here. The header passed to the summary is the one read back by the check, not the one written.
void TestToolFileCheck::summary()
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    LYNXheader::setFieldText(h.bore_number, sizeof h.bore_number, QStringLiteral("ZK-孔7"));
    // A negative diameter is printed as it stands and does not make the check refuse the file.
    h.bore_diameter = -1;
    h.move_dir = 1;
    h.compass_mode = 1;
    ProbeFileWriter::setPulseStepUnits(h, 250000); // 2.5 mm
    // Start depths are stored in centimetres, so 1234 is shown as 12.34m.
    h.begin_depth = 1234;
    const QString path = m_dir.filePath("summary.qsi");
    // 3 rows, last count 40: 2.5 mm x 40 = 10 cm, so 12.34 m to 12.44 m.
    QVERIFY(ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kWidth, {0, 20, 40})));
    LYNXheader read;
    QCOMPARE(ToolFileCheck::isFileCorrect(path, &read), 0);
    const QString expected = QStringLiteral("文件 \"%1\" 信息：\n"
                                            "钻孔编号：ZK-孔7\n"
                                            "钻孔直径(mm)：-1\n"
                                            "脉冲间距：2.50000\n"
                                            "深度范围：12.34m ~ 12.44m\n"
                                            "运动方向：前进\n"
                                            "罗盘安装状态：水平模式\n")
                                 .arg(path);
    QCOMPARE(ToolFileCheck::getFileInfoText("MergeFileDialog", path, read), expected);
}

// Covers the other words for direction and compass mode. With direction 2 the depth falls as the
// count rises, so the second figure of the range is the smaller one.
void TestToolFileCheck::summaryDepthRangeAndWords()
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    h.move_dir = 2;
    h.compass_mode = 0;
    h.begin_depth = 500;
    const QString path = m_dir.filePath("back.qsi");
    // 0.5 mm x 1000 = 50 cm upwards: 5.00 m to 4.50 m.
    QVERIFY(ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kWidth, {0, 1000})));
    LYNXheader read;
    QCOMPARE(ToolFileCheck::isFileCorrect(path, &read), 0);
    const QStringList lines = ToolFileCheck::getFileInfoText("SplitFileDialog", path, read).split('\n');
    // Splitting after the last newline yields one more, empty entry, hence 8 parts for seven
    // lines.
    QCOMPARE(lines.size(), 8); // seven lines, each ending in "\n"
    QCOMPARE(lines.at(4), QStringLiteral("深度范围：5.00m ~ 4.50m"));
    QCOMPARE(lines.at(5), QStringLiteral("运动方向：后退"));
    QCOMPARE(lines.at(6), QStringLiteral("罗盘安装状态：垂直模式"));
    QCOMPARE(lines.at(7), QString());

    // A file that vanished after the check: the depth service gives -1, shown as -0.01 m.
    QFile::remove(path);
    // The header in memory is unchanged, yet the range line differs, so the summary goes back to
    // the file by its path for the depths. The missing file must yield a text rather than a
    // failure.
    QCOMPARE(ToolFileCheck::getFileInfoText("SplitFileDialog", path, read).split('\n').at(4),
             QStringLiteral("深度范围：-0.01m ~ -0.01m"));
}

// Takes the code and text of ToolFileCheck as the reference and requires the same from the four
// dialogs, so a dialog that goes its own way fails here.
void TestToolFileCheck::dialogsShareTheCheck()
{
    const QString path = m_dir.filePath("shared.qsi");
    QVERIFY(ProbeFileWriter::writeQsi(path, ProbeFileWriter::qsiHeader(kWidth),
                                      ProbeFileWriter::rowsWithEncoders(kWidth, {0, 4})));
    LYNXheader header;
    QCOMPARE(ToolFileCheck::isFileCorrect(path, &header), 0);
    // The first argument is not the name of any dialog below, yet the texts must be equal: the
    // summary may not depend on it here.
    const QString text = ToolFileCheck::getFileInfoText("X", path, header);
    MergeFileDialog merge;
    SplitFileDialog split;
    ConvertFileDialog convert;
    TrackExportDataDlg track;
    // Separate headers, so that each dialog's text is built from what its own check filled in and
    // not from an earlier dialog's result.
    LYNXheader h1, h2, h3, h4;
    QCOMPARE(merge.isFileCorrect(path, &h1), 0);
    QCOMPARE(split.isFileCorrect(path, &h2), 0);
    QCOMPARE(convert.isFileCorrect(path, &h3), 0);
    QCOMPARE(track.isFileCorrect(path, &h4), 0);
    QCOMPARE(merge.getFileInfoText(path, h1), text);
    QCOMPARE(split.getFileInfoText(path, h2), text);
    QCOMPARE(convert.getFileInfoText(path, h3), text);
    QCOMPARE(track.getFileInfoText(path, h4), text);
}

// The depth of a row is the start depth plus count x step. In the first table row the last count
// is 12350 + 2000 x 1 = 14350, so at 1 mm the counts span 12.35 m to 14.35 m from a start of 0.
void TestToolFileCheck::summaryGivesTheRowsRange_data()
{
    QTest::addColumn<int>("startCm");
    QTest::addColumn<int>("stepUnits"); // pulse step, 1/100000 mm
    QTest::addColumn<int>("firstCount");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("countStep");
    QTest::addColumn<QString>("range");
    // Kept at their true depths (the add's 深度归零 answered 否): rows far below the header's start.
    QTest::newRow("start 0, rows 12.35-14.35 m at 1 mm")
        << 0 << 100000 << 12350 << 2001 << 1 << QStringLiteral("深度范围：12.35m ~ 14.35m");
    // At 0.5 mm a count of 30000 is 15 m, and with the 5 m start that gives 20 m. The last count
    // is 30000 + 2000 x 20 = 70000, which is 35 m and so 40 m.
    QTest::newRow("start 5.00 m, rows 20.00-40.00 m")
        << 500 << 50000 << 30000 << 2001 << 20 << QStringLiteral("深度范围：20.00m ~ 40.00m");
    // Rows from the header's start, as every other survey: as before.
    QTest::newRow("rows from the start") << 1000 << 50000 << 0 << 3001 << 2
                                         << QStringLiteral("深度范围：10.00m ~ 13.00m");
}

// Every tool dialog's summary (split, merge, conversion, trajectory export) gives the range of the survey's rows.
void TestToolFileCheck::summaryGivesTheRowsRange()
{
    QFETCH(int, startCm);
    QFETCH(int, stepUnits);
    QFETCH(int, firstCount);
    QFETCH(int, rows);
    QFETCH(int, countStep);
    QFETCH(QString, range);
    LYNXheader h = ProbeFileWriter::qsiHeader(774);
    ProbeFileWriter::setPulseStepUnits(h, stepUnits);
    // The cast narrows to 16 bits. The starts in the table go up to 1000 cm, far below the limit
    // of 32767 cm; a new row has to stay under it too.
    h.begin_depth = qint16(startCm);
    QVector<qint32> counts;
    // The last count is firstCount + (rows - 1) x countStep: 3001 rows at a step of 2 end at 6000,
    // which at 0.5 mm is 3 m below the start.
    for (int r = 0; r < rows; ++r)
        counts << firstCount + r * countStep;
    const QString path = m_dir.filePath(QStringLiteral("truedepth.qsi"));
    QVERIFY(ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(774, counts)));
    MergeFileDialog merge;
    SplitFileDialog split;
    ConvertFileDialog convert;
    TrackExportDataDlg track;
    LYNXheader read;
    QCOMPARE(ToolFileCheck::isFileCorrect(path, &read), 0);
    // The four dialogs get the same header, read once. The texts are gathered in a list first, so
    // the summaries are built before the first comparison.
    for (const QString &text : {merge.getFileInfoText(path, read), split.getFileInfoText(path, read),
                                convert.getFileInfoText(path, read), track.getFileInfoText(path, read)}) {
        const QStringList lines = text.split('\n');
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines.at(4), range);
    }
}

// Shows the real message box for code 2 and checks its text, button and title.
void TestToolFileCheck::refusalBox()
{
    QWidget parent;
    ModalHelper modal;
    // The expected text and button must be given before the box is shown, because the lines after
    // showRefusalBox run only once that call has returned.
    modal.expect(QStringLiteral("版本号不对！"), QStringLiteral("确定"));
    ToolFileCheck::showRefusalBox(&parent, "ConvertFileDialog", 2);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    // value(0) gives a default entry if no box was recorded, so the comparison fails cleanly
    // instead of reading past the end.
    QCOMPARE(modal.seen().value(0).title, QStringLiteral("提示"));
}

// The tests build widgets, so the generated main has to create a QApplication. The moc file is
// included below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestToolFileCheck)
#include "tst_toolfilecheck.moc"
