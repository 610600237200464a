// The detailed check (codes 0 to 14 in their order, with their log lines), the repair per code and the
// mirror, on files built field by field; outputs compared with bytes worked out in the test.
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

#include "datafiles/miscutils.h"
#include "filetools/qsifilerepair.h"
#include "support/backwardsurvey.h"
#include "support/datafilefixture.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/openfilelimit.h"
#include "support/probefilewriter.h"
#include "support/surveyrowgenerator.h"

namespace
{
constexpr int kW = 774; // an accepted width: 1548-byte rows
}

// A source: counts of its rows, and what its header says.
struct Spec {
    QVector<qint32> counts;
    int width = kW;    // header width
    int rowWidth = kW; // width of the rows written
    int moveDir = 1;
    int start = 100;          // cm
    int rowsField = -1;       // -1: the true row count
    int totalField = -999999; // -999999: the last count
    QByteArray tail;          // bytes after the rows
    QString version = QStringLiteral("qsi Ver20.06");
    int headerBytes = 512;  // a shorter value cuts the header
    int lengthField = -1;   // file_length (+24); -1: the file's size
    int dataSizeField = -1; // data_size (+100); -1: the bytes after the header
};
Q_DECLARE_METATYPE(Spec)

namespace
{

QByteArray build(const Spec &s)
{
    LYNXheader h = ProbeFileWriter::qsiHeader(s.width);
    ProbeFileWriter::setVersion(h, s.version);
    ProbeFileWriter::setPulseStepUnits(h, 250000); // 2.5 mm
    MiscUtils::setHeaderBeginDepth(&h, s.start);
    h.move_dir = s.moveDir;
    h.rows = s.rowsField >= 0 ? s.rowsField : s.counts.size();
    h.total_pulses = s.totalField != -999999 ? s.totalField : (s.counts.isEmpty() ? 0 : s.counts.last());
    QByteArray bytes = ProbeFileWriter::headerBytes(h).left(s.headerBytes);
    if (s.headerBytes < 512)
        return bytes;
    for (int i = 0; i < s.counts.size(); ++i)
        bytes += ProbeFileWriter::rowBytes(s.rowWidth, ProbeFileWriter::row(s.rowWidth, s.counts[i], qint16(i + 1)));
    bytes += s.tail;
    qToLittleEndian<qint32>(s.lengthField >= 0 ? s.lengthField : bytes.size(), bytes.data() + 24);
    qToLittleEndian<qint32>(s.dataSizeField >= 0 ? s.dataSizeField : bytes.size() - 512, bytes.data() + 100);
    return bytes;
}

qint32 at32(const QByteArray &b, int offset)
{
    return qFromLittleEndian<qint32>(b.constData() + offset);
}

QVector<qint32> ramp(int n, int step)
{
    QVector<qint32> v;
    for (int i = 0; i < n; ++i)
        v << i * step;
    return v;
}

} // namespace

class TestQsiFileRepair : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void check_data();
    void check();
    void repair_data();
    void repair();
    void repairLeavingNoRowRefused_data();
    void repairLeavingNoRowRefused();
    void repairFailureKeepsEarlierOutput();
    void besideNameNotAskedAboutIsKept();
    void besidesWrittenOneAtATime();
    void laterNameThatCannotBeWrittenKeepsEarlierFiles();
    void folderAtANameIsKept_data();
    void folderAtANameIsKept();
    void headerRewrittenOnlyAsShown();
    void headerRestoredWhenCutShort();
    void mirrorStartAndDirection_data();
    void mirrorStartAndDirection();
    void mirrorRows();
    void mirrorKeepsRowDepths_data();
    void mirrorKeepsRowDepths();
    void mirrorSurplusBytesAndFailure();
    void staleHeaderSurvey();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestQsiFileRepair::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The repair notes its work under the data root while it runs.
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir->filePath(QStringLiteral("root")) + "/"));
}

void TestQsiFileRepair::check_data()
{
    QTest::addColumn<Spec>("spec");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("log");
    Spec ok;
    ok.counts = ramp(5, 100);
    QTest::newRow("sound forward") << ok << 0 << QString();
    Spec caps = ok;
    caps.version = "QSI Ver20.06";
    QTest::newRow("capital QSI") << caps << 0 << QString();
    Spec shortFile = ok;
    shortFile.headerBytes = 300;
    QTest::newRow("short header") << shortFile << 1 << "isFileCorrect: 读取文件头失败!";
    Spec other = ok;
    other.version = "qsv Ver20.06";
    QTest::newRow("not qsi") << other << 2 << "isFileCorrect: 文件版本不对，不是成像仪文件 ... qsv Ver20.06";
    Spec headerOnly;
    QTest::newRow("header only") << headerOnly << 5 << "isFileCorrect: 没有图像数据!";
    Spec headerOnly16 = headerOnly;
    headerOnly16.width = 16;
    QTest::newRow("header only, width 16") << headerOnly16 << 3 << "isFileCorrect: 图像宽度是错的 ... 16, 0";
    Spec both = headerOnly16;
    both.tail = QByteArray(995364, '\0');
    QTest::newRow("multiple of both row sizes") << both << 3 << QString();
    Spec w2572 = headerOnly16;
    w2572.tail = QByteArray(2572, '\0');
    QTest::newRow("rows of 2572 bytes") << w2572 << 4 << QString();
    Spec neither = headerOnly16;
    neither.tail = QByteArray(100, '\0');
    QTest::newRow("width wrong, size fits nothing") << neither << 2 << QString();
    Spec cut = ok;
    cut.tail = QByteArray(100, '\7');
    cut.rowsField = 9;
    QTest::newRow("truncated and wrong row count") << cut << 6 << "isFileCorrect: 文件数据被截断!";
    // A survey kept at its recorded depths starts counting far from 0: its first row is no jump.
    Spec first25000 = ok;
    first25000.counts = {25000, 25010};
    QTest::newRow("first row 25000") << first25000 << 0 << QString();
    Spec recorded = ok;
    recorded.counts = {123500, 123510, 123520};
    QTest::newRow("counts kept from the recording") << recorded << 0 << QString();
    Spec jump25000 = ok;
    jump25000.counts = {0, 10, 25010, 25020};
    // Two rows and two rows a jump apart: a few rows at the tail, the second pair damaged.
    QTest::newRow("jump of 25000 further on") << jump25000 << 12 << "isFileCorrect: 文件尾出现错误数据!";
    Spec jumpLast = ok;
    jumpLast.counts = {0, 10, 20, 25020};
    QTest::newRow("jump of 25000 to the last row") << jumpLast << 12 << "isFileCorrect: 文件尾出现错误数据!";
    Spec jump24999 = ok;
    jump24999.counts = {0, 10, 25009, 25020};
    QTest::newRow("jump of 24999 further on") << jump24999 << 0 << QString();
    // A first row that breaks from the rows after it while they agree is the damaged one: beyond the jump bound,
    // beyond any hole, negative, or 0 under rows kept at their true depth. A first step within the bound is a gap,
    // no damage.
    Spec second25000 = ok;
    second25000.counts = {0, 25000, 25010};
    QTest::newRow("first row 25000 from the rest") << second25000 << 14 << "isFileCorrect: 文件首行出现错误数据 ... 0";
    Spec second24999 = ok;
    second24999.counts = {0, 24999, 25010};
    QTest::newRow("first row 24999 from the rest") << second24999 << 0 << QString();
    Spec firstMax = ok;
    firstMax.counts = {2147483647, 10, 20};
    QTest::newRow("first row 2^31-1") << firstMax << 14 << "isFileCorrect: 文件首行出现错误数据 ... 2147483647";
    Spec firstNegative = ok;
    firstNegative.counts = {-100000, 10, 20};
    QTest::newRow("first row -100000") << firstNegative << 14 << QString();
    Spec firstZero = ok;
    firstZero.counts = {0, 30000, 30010, 30020};
    QTest::newRow("first row 0 under a true depth") << firstZero << 14 << QString();
    Spec twoFirstMax = ok;
    twoFirstMax.counts = {2147483647, 10};
    QTest::newRow("two rows, the first beyond any hole") << twoFirstMax << 14 << QString();
    Spec twoJump = ok;
    twoJump.counts = {0, 25000};
    // Two rows that break: the second, a few rows at the tail, is damaged.
    QTest::newRow("two rows, the second 25000 on") << twoJump << 12 << "isFileCorrect: 文件尾出现错误数据!";
    // Not a lone first row: a first step within the drop bound, or one the next step is of the same order as.
    Spec firstStep1999 = ok;
    firstStep1999.counts = {0, 1999, 2009};
    QTest::newRow("first step of 1999") << firstStep1999 << 0 << QString();
    Spec wideSteps = ok;
    wideSteps.counts = {0, 20000, 20500, 21000};
    QTest::newRow("first step 40 times the next") << wideSteps << 0 << QString();
    // A second stretch as long as the first, stitched again after a pull-back: a drop of 2000 and one of 1999.
    Spec drop2000 = ok;
    drop2000.counts = {0, 1500, 3000, 1000, 990, 980};
    QTest::newRow("drop of 2000") << drop2000 << 11 << "isFileCorrect: 重复拼接后文件尾数据错!";
    Spec drop1999 = ok;
    drop1999.counts = {0, 1500, 3000, 1001, 991, 981};
    QTest::newRow("drop of 1999") << drop1999 << 0 << QString();
    // A drop of 2000 whose next row lies within the drop bound of the rows before it: that row alone breaks.
    Spec dropOne = ok;
    dropOne.counts = {0, 3000, 1000, 1100};
    // The row after the drop goes on from it, not forward from the rows before: stitched again, never spliced after
    // the first stretch so that the depths fall.
    QTest::newRow("one row a drop of 2000") << dropOne << 11 << "isFileCorrect: 重复拼接后文件尾数据错!";
    // Counted from below 0: a probe started above its start. The first row is held against no row before it.
    Spec minus2000 = ok;
    minus2000.counts = {-2000, -1990};
    QTest::newRow("first row -2000") << minus2000 << 0 << QString();
    Spec restart = ok;
    restart.counts = {0, 20000, 30000, 0, 100};
    QTest::newRow("second run from zero") << restart << 12 << QString();
    Spec rows = ok;
    rows.rowsField = 4;
    rows.totalField = 7;
    QTest::newRow("row count and total wrong") << rows << 7 << "isFileCorrect: 拼接图像深度不一致 ... 5, 4";
    Spec total = ok;
    total.totalField = 7;
    QTest::newRow("total wrong") << total << 8 << "isFileCorrect: 深度编码器值不一致!";
    Spec negativeStart = ok;
    negativeStart.start = -5;
    QTest::newRow("negative start") << negativeStart << 9 << "isFileCorrect: 初始深度错!";
    Spec backOld;
    backOld.moveDir = 2;
    backOld.counts = {-5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
    // A count whose sign alone is wrong, at any row.
    QTest::newRow("backward, negative outside the last ten")
        << backOld << 10 << "isFileCorrect: 回退模式下深度值为负数!";
    Spec back3;
    back3.moveDir = 2;
    back3.counts = {10, -20, 30};
    QTest::newRow("backward, three rows one negative") << back3 << 10 << "isFileCorrect: 回退模式下深度值为负数!";
    // The sizes a merge or split of earlier versions wrote: those of its first part, or of the whole source.
    Spec firstPart = ok;
    firstPart.dataSizeField = 2 * 2 * kW;
    firstPart.lengthField = 512 + 2 * 2 * kW;
    QTest::newRow("sizes of fewer rows") << firstPart << 13
                                         << "isFileCorrect: 文件头数据大小与文件不一致 ... 3096, 3608, 8252";
    Spec whole = ok;
    whole.dataSizeField = 50 * 2 * kW;
    QTest::newRow("data size of more rows") << whole << 13 << QString();
    Spec length = ok;
    length.lengthField = 4242;
    QTest::newRow("file length alone") << length << 13 << QString();
    // Earlier problems keep their codes.
    Spec rowsAndSizes = rows;
    rowsAndSizes.dataSizeField = 4343;
    QTest::newRow("row count and sizes wrong") << rowsAndSizes << 7 << QString();
    Spec backSizes = back3;
    backSizes.lengthField = 4242;
    QTest::newRow("backward negative and sizes wrong") << backSizes << 10 << QString();
}

void TestQsiFileRepair::check()
{
    QFETCH(Spec, spec);
    QFETCH(int, code);
    QFETCH(QString, log);
    const QByteArray bytes = build(spec);
    QVERIFY(ProbeFileWriter::writeBytes(path("c.qsi"), bytes));
    LogCapture capture;
    LYNXheader header;
    const QsiFileRepair::Check result = QsiFileRepair::check(path("c.qsi"), &header);
    QCOMPARE(result.code, code);
    if (!log.isEmpty())
        QVERIFY2(capture.contains(log), qPrintable(capture.messages().join('\n')));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&header), qMin(512, bytes.size())),
             bytes.left(qMin(512, bytes.size())));
    if (code == 6)
        QCOMPARE(result.redundantBytes, qint64(100));
}

void TestQsiFileRepair::repair_data()
{
    QTest::addColumn<Spec>("spec");
    QTest::addColumn<int>("code");
    QTest::addColumn<QVector<int>>("keptRows");      // source rows in the output
    QTest::addColumn<QVector<qint32>>("keptCounts"); // their counts
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("start");

    Spec w3;
    w3.width = 16;
    w3.counts = {0, 10};
    QTest::newRow("3: re-cut at 1548") << w3 << 3 << QVector<int>{0, 1} << QVector<qint32>{0, 10} << 774 << 100;
    Spec w4;
    w4.width = 16;
    w4.rowWidth = 1286;
    w4.counts = {0, 10, 20};
    QTest::newRow("4: re-cut at 2572") << w4 << 4 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 10, 20} << 1286 << 100;
    Spec cut;
    cut.counts = {0, 10, 20};
    cut.tail = QByteArray(100, '\7');
    QTest::newRow("6: surplus dropped") << cut << 6 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 10, 20} << kW << 100;
    Spec rows;
    rows.counts = {0, 10, 20};
    rows.rowsField = 9;
    rows.totalField = 1;
    QTest::newRow("7: counts from the data")
        << rows << 7 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 10, 20} << kW << 100;
    Spec start;
    start.start = -25536;
    start.counts = {0, -10, 20};
    QTest::newRow("9: start + 65536, counts negated")
        << start << 9 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 10, 20} << kW << 40000;
    Spec back;
    back.moveDir = 2;
    back.counts = {5, -10, -20};
    back.totalField = -20;
    QTest::newRow("10: backward negatives")
        << back << 10 << QVector<int>{0, 1, 2} << QVector<qint32>{5, 10, 20} << kW << 100;
    // A second stretch as long as the first: the survey is the first, the rest cut.
    Spec drop;
    drop.counts = {0, 1500, 3000, 900, 910, 920};
    QTest::newRow("11: cut at the drop") << drop << 11 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 1500, 3000} << kW
                                         << 100;
    Spec tailJump;
    tailJump.counts = {0, 100, 200, 90000};
    QTest::newRow("12: jump at the end") << tailJump << 12 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 100, 200}
                                         << kW << 100;
    // One bad row inside: left out, the rows after it kept at their depths.
    Spec inside;
    inside.counts = {0, 100, 90000, 200};
    QTest::newRow("15: one row inside left out")
        << inside << 15 << QVector<int>{0, 1, 3} << QVector<qint32>{0, 100, 200} << kW << 100;
    // A last row counted 10 after 6000 (and the header's total 6000): the damaged last row, left out.
    Spec lastRow;
    lastRow.counts = {0, 3000, 6000, 10};
    lastRow.totalField = 6000;
    QTest::newRow("12: last row out of order")
        << lastRow << 12 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 3000, 6000} << kW << 100;
    // A wrong total over a restart: both mended.
    Spec totalAndDrop = drop;
    totalAndDrop.totalField = 7;
    QTest::newRow("8: wrong total over a restart")
        << totalAndDrop << 8 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 1500, 3000} << kW << 100;
    // The damaged first row left out, the rest at their counts and so at their depths.
    Spec firstMax;
    firstMax.counts = {2147483647, 10, 20};
    QTest::newRow("14: first row left out")
        << firstMax << 14 << QVector<int>{1, 2} << QVector<qint32>{10, 20} << kW << 100;
    Spec firstZero;
    firstZero.counts = {0, 30000, 30010, 30020};
    QTest::newRow("14: first row 0 under a true depth")
        << firstZero << 14 << QVector<int>{1, 2, 3} << QVector<qint32>{30000, 30010, 30020} << kW << 100;
    Spec twoRows;
    twoRows.counts = {2147483647, 10};
    QTest::newRow("14: two rows, the second kept")
        << twoRows << 14 << QVector<int>{1} << QVector<qint32>{10} << kW << 100;
    // A damaged first row and a bad row further on: both left out in one repair, every other row kept.
    Spec firstAndInside;
    firstAndInside.counts = {-100000, 10, 20, 90000, 30};
    QTest::newRow("14: and a bad row further on")
        << firstAndInside << 14 << QVector<int>{1, 2, 4} << QVector<qint32>{10, 20, 30} << kW << 100;
    // Kept at its true depth, one bad count further on: every other row, the first one too, whose count is far from
    // 0 (the first row is held against no row before it).
    Spec trueDepthInside;
    trueDepthInside.counts = {30000, 30010, 30020, 2147483647, 30040};
    QTest::newRow("15: true depth, a bad count further on") << trueDepthInside << 15 << QVector<int>{0, 1, 2, 4}
                                                            << QVector<qint32>{30000, 30010, 30020, 30040} << kW << 100;
    Spec sizes;
    sizes.counts = {0, 10, 20};
    sizes.dataSizeField = 4343;
    sizes.lengthField = 4242;
    QTest::newRow("13: sizes from the data")
        << sizes << 13 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 10, 20} << kW << 100;
    Spec rowsAndSizes = rows;
    rowsAndSizes.dataSizeField = 30 * 2 * kW;
    rowsAndSizes.lengthField = 512 + 30 * 2 * kW;
    QTest::newRow("7: sizes of the rows written too")
        << rowsAndSizes << 7 << QVector<int>{0, 1, 2} << QVector<qint32>{0, 10, 20} << kW << 100;
}

void TestQsiFileRepair::repair()
{
    QFETCH(Spec, spec);
    QFETCH(int, code);
    QFETCH(QVector<int>, keptRows);
    QFETCH(QVector<qint32>, keptCounts);
    QFETCH(int, width);
    QFETCH(int, start);
    const QByteArray source = build(spec);
    QVERIFY(ProbeFileWriter::writeBytes(path("s.qsi"), source));
    LYNXheader h;
    QCOMPARE(QsiFileRepair::check(path("s.qsi"), &h).code, code);
    // An earlier repair of that name is replaced.
    QVERIFY(ProbeFileWriter::writeBytes(path("s_修复.qsi"), "earlier"));
    QVERIFY(QsiFileRepair::repair(path("s.qsi"), path("s_修复.qsi"), code));

    QByteArray expected = source.left(512);
    qToLittleEndian<qint32>(width, expected.data() + 84);
    qToLittleEndian<qint32>(keptRows.size(), expected.data() + 88);
    qToLittleEndian<qint32>(keptCounts.isEmpty() ? 0 : keptCounts.last(), expected.data() + 92);
    // The output tells the size of the rows it holds.
    qToLittleEndian<qint32>(512 + keptRows.size() * 2 * width, expected.data() + 24);
    qToLittleEndian<qint32>(keptRows.size() * 2 * width, expected.data() + 100);
    LYNXheader eh;
    std::memcpy(&eh, expected.constData(), 512);
    MiscUtils::setHeaderBeginDepth(&eh, start);
    expected = QByteArray(reinterpret_cast<const char *>(&eh), 512);
    const int rowBytes = 2 * width;
    for (int i = 0; i < keptRows.size(); ++i) {
        QByteArray row = source.mid(512 + keptRows[i] * rowBytes, rowBytes);
        qToLittleEndian<qint32>(keptCounts[i], row.data() + rowBytes - 12);
        expected += row;
    }
    const QByteArray got = ProbeFileWriter::readBytes(path("s_修复.qsi"));
    QCOMPARE(got.left(512).toHex(), expected.left(512).toHex());
    QCOMPARE(got, expected);
    QCOMPARE(ProbeFileWriter::headerDisagreement(path("s_修复.qsi")), QString());
    // Whatever else the check found behind the first problem is mended too.
    QCOMPARE(QsiFileRepair::check(path("s_修复.qsi"), &h).code, 0);
    QCOMPARE(ProbeFileWriter::readBytes(path("s.qsi")), source);
}

void TestQsiFileRepair::repairLeavingNoRowRefused_data()
{
    QTest::addColumn<Spec>("spec");
    QTest::addColumn<int>("code");
    Spec header16;
    header16.width = 16;
    QTest::newRow("3: header only") << header16 << 3;
}

// A repair that would keep no row writes no file (the check would call it "没有检测到图像数据！"): it says so and
// an earlier output of that name stays.
void TestQsiFileRepair::repairLeavingNoRowRefused()
{
    QFETCH(Spec, spec);
    QFETCH(int, code);
    QVERIFY(ProbeFileWriter::writeBytes(path("s.qsi"), build(spec)));
    LYNXheader h;
    QCOMPARE(QsiFileRepair::check(path("s.qsi"), &h).code, code);
    QVERIFY(ProbeFileWriter::writeBytes(path("s_修复.qsi"), "earlier"));
    QString why;
    QVERIFY(!QsiFileRepair::repair(path("s.qsi"), path("s_修复.qsi"), code, &why));
    QCOMPARE(why, QStringLiteral("修复后没有剩下图像数据，没有生成文件"));
    QCOMPARE(ProbeFileWriter::readBytes(path("s_修复.qsi")), QByteArray("earlier"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestQsiFileRepair::besideNameNotAskedAboutIsKept()
{
    // A cut file (its first problem) whose rows also fall in two stretches a jump apart: the stretch written beside
    // shows up only after the first pass, so nobody was asked about the file of the user's at its name.
    Spec s;
    s.counts = ramp(40, 10);
    for (int i = 0; i < 40; ++i)
        s.counts << 40000 + i * 10;
    s.tail = QByteArray(5, '\1');
    QVERIFY(ProbeFileWriter::writeBytes(path("s.qsi"), build(s)));
    LYNXheader header;
    QCOMPARE(QsiFileRepair::check(path("s.qsi"), &header).code, 6);
    const QString destination = path("s_修复.qsi");
    const QString beside = QsiFileRepair::besidePath(destination, 0);
    QVERIFY(ProbeFileWriter::writeBytes(beside, "the user's own"));
    QString why;
    QStringList said;
    QVERIFY(!QsiFileRepair::repair(path("s.qsi"), destination, 6, &why, &said));
    QVERIFY2(why.contains(QDir::toNativeSeparators(beside)) && why.contains(QStringLiteral("已存在")), qPrintable(why));
    QCOMPARE(ProbeFileWriter::readBytes(beside), QByteArray("the user's own"));
    QVERIFY(!QFile::exists(destination));
    // Named as one the user agreed to replace, it is.
    QVERIFY2(QsiFileRepair::repair(path("s.qsi"), destination, 6, &why, &said, {beside}), qPrintable(why));
    QVERIFY(QFile::exists(destination));
    QVERIFY(ProbeFileWriter::readBytes(beside).size() > 512);
}

// 1,100 stretches each a pause apart beside a long one: 1,100 surveys written beside, under a limit of open files far
// below that (an ordinary user's is 1,024), each read back row by row.
void TestQsiFileRepair::besidesWrittenOneAtATime()
{
    SurveyRowGenerator generator(21);
    const SurveyRowGenerator::Survey survey = generator.makeMany(1100, true, false);
    QVERIFY(ProbeFileWriter::writeBytes(path("many.qsi"), SurveyRowGenerator::fileBytes(survey)));
    LYNXheader header;
    const QsiFileRepair::Check check = QsiFileRepair::check(path("many.qsi"), &header);
    QCOMPARE(check.code, 17);
    QCOMPARE(check.rule.beside.size(), 1100);
    QString why;
    QStringList said;
    {
        OpenFileLimit limit(48);
        QVERIFY(limit.isActive());
        QVERIFY2(QsiFileRepair::repair(path("many.qsi"), path("many_修复.qsi"), 17, &why, &said), qPrintable(why));
    }
    QCOMPARE(QsiFileRepair::check(path("many_修复.qsi"), &header).code, 0);
    for (int b = 0; b < 1100; ++b) {
        const QString name = QsiFileRepair::besidePath(path("many_修复.qsi"), b);
        const QByteArray bytes = ProbeFileWriter::readBytes(name);
        QVERIFY2(bytes.size() > 512 && (bytes.size() - 512) % 1548 == 0, qPrintable(name));
        const SurveyRowRule::Beside &side = check.rule.beside.at(b);
        QCOMPARE(qint64(bytes.size() - 512) / 1548, side.rows);
        for (qint64 k = 0; k < side.rows; ++k) {
            const char *row = bytes.constData() + 512 + k * 1548;
            const qint64 source = SurveyRowGenerator::sourceRow(row);
            QCOMPARE(source, side.first + k);
            QCOMPARE(qFromLittleEndian<qint32>(row + 1548 - 12), survey.trueCount[int(source)]);
        }
        QVERIFY2(said.join('\n').contains(QStringLiteral("另存为 ") + name), qPrintable(name));
    }
    QVERIFY(!QFile::exists(QsiFileRepair::besidePath(path("many_修复.qsi"), 1100)));
    // Nothing of the work is left beside them.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1102 + 1);
}

// The repaired copy and the surveys beside it take their names together: where the tenth name is too long for the
// file system, the files of the user's at the copy's name and the first name beside (which the user agreed to replace)
// are as they were, and no other name was given.
void TestQsiFileRepair::laterNameThatCannotBeWrittenKeepsEarlierFiles()
{
    Spec s;
    s.counts = ramp(60, 10);
    for (int k = 1; k < 10; ++k)
        for (int i = 0; i < 40; ++i)
            s.counts << 30000 * k + i * 10;
    // "<base>_修复_9.qsi" takes the 255 bytes a name may have, "<base>_修复_10.qsi" one more.
    const QString base = QString(242, QLatin1Char('a'));
    const QString source = path(base + ".qsi");
    QVERIFY(ProbeFileWriter::writeBytes(source, build(s)));
    LYNXheader header;
    QCOMPARE(QsiFileRepair::check(source, &header).code, 17);
    const QString destination = path(base + "_修复.qsi");
    const QString second = QsiFileRepair::besidePath(destination, 0);
    QCOMPARE(QFile::encodeName(QFileInfo(QsiFileRepair::besidePath(destination, 7)).fileName()).size(), 255);
    QVERIFY(ProbeFileWriter::writeBytes(destination, "the user's copy"));
    QVERIFY(ProbeFileWriter::writeBytes(second, "the user's second"));
    QString why;
    QVERIFY(!QsiFileRepair::repair(source, destination, 17, &why, nullptr, {destination, second}));
    QVERIFY2(why.contains(QsiFileRepair::besidePath(destination, 8).right(20)) &&
                 why.contains(QStringLiteral("原有的文件保持不变")),
             qPrintable(why));
    QCOMPARE(ProbeFileWriter::readBytes(destination), QByteArray("the user's copy"));
    QCOMPARE(ProbeFileWriter::readBytes(second), QByteArray("the user's second"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QFileInfo(source).fileName(), QFileInfo(destination).fileName(), QFileInfo(second).fileName(),
                          QStringLiteral("root")}));
    // A name the file system takes: every survey in place.
    const QString shorter = path("s.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(shorter, build(s)));
    QVERIFY2(QsiFileRepair::repair(shorter, path("s_修复.qsi"), 17, &why), qPrintable(why));
    QVERIFY(QFile::exists(QsiFileRepair::besidePath(path("s_修复.qsi"), 8)));
}

// A folder (holding a file of the user's) or a link to nothing at the copy's name or a name beside it, even one the
// user agreed to replace: nothing is written, and it stays as it was.
void TestQsiFileRepair::folderAtANameIsKept_data()
{
    QTest::addColumn<int>("beside"); // -1: the copy's name
    QTest::addColumn<bool>("folder");
    QTest::newRow("a folder at the copy's name") << -1 << true;
    QTest::newRow("a folder at the name beside") << 0 << true;
    QTest::newRow("a link to nothing at the name beside") << 0 << false;
}

void TestQsiFileRepair::folderAtANameIsKept()
{
    QFETCH(int, beside);
    QFETCH(bool, folder);
    Spec s;
    s.counts = ramp(60, 10);
    for (int i = 0; i < 40; ++i)
        s.counts << 30000 + i * 10;
    QVERIFY(ProbeFileWriter::writeBytes(path("s.qsi"), build(s)));
    const QString destination = path("s_修复.qsi");
    const QString name = beside < 0 ? destination : QsiFileRepair::besidePath(destination, beside);
    if (folder) {
        QVERIFY(QDir().mkpath(name));
        QVERIFY(ProbeFileWriter::writeBytes(name + "/notes.txt", "the user's notes"));
    } else {
        QVERIFY(QFile::link(path("nowhere"), name));
    }
    QString why;
    QVERIFY(!QsiFileRepair::repair(path("s.qsi"), destination, 17, &why, nullptr, {destination, name}));
    QVERIFY2(why.contains(QStringLiteral("不是普通文件")), qPrintable(why));
    if (folder)
        QCOMPARE(ProbeFileWriter::readBytes(name + "/notes.txt"), QByteArray("the user's notes"));
    else
        QCOMPARE(QFileInfo(name).symLinkTarget(), path("nowhere"));
    QCOMPARE(QFileInfo::exists(destination), beside < 0);
}

// The header change writes only into the file it showed: a file replaced, a header changed or rows appended since
// are refused, naming what changed, and the file stays byte for byte.
void TestQsiFileRepair::headerRewrittenOnlyAsShown()
{
    Spec s;
    s.counts = ramp(3000, 2);
    QVERIFY(ProbeFileWriter::writeBytes(path("h.qsi"), build(s)));
    const LYNXheader shown = ProbeFileWriter::readHeader(path("h.qsi"));
    const qint64 size = QFileInfo(path("h.qsi")).size();
    LYNXheader wanted = shown;
    wanted.bore_diameter = 120;
    // Replaced by another survey of 1,000 rows.
    Spec other;
    other.counts = ramp(1000, 2);
    QVERIFY(ProbeFileWriter::writeBytes(path("h.qsi"), build(other)));
    QByteArray before = ProbeFileWriter::readBytes(path("h.qsi"));
    QString why;
    QVERIFY(!QsiFileRepair::rewriteHeader(path("h.qsi"), shown, size, wanted, &why));
    QVERIFY2(why.contains(QStringLiteral("行数：3000 → 1000")) &&
                 why.contains(QStringLiteral("总脉冲数：5998 → 1998")) && why.contains(QStringLiteral("文件头未改写")),
             qPrintable(why));
    QCOMPARE(ProbeFileWriter::readBytes(path("h.qsi")), before);
    // Rows appended behind an unchanged header.
    QVERIFY(ProbeFileWriter::writeBytes(path("h.qsi"), build(s)));
    ProbeFileWriter::appendBytes(path("h.qsi"), QByteArray(1548, '\0'));
    before = ProbeFileWriter::readBytes(path("h.qsi"));
    QVERIFY(!QsiFileRepair::rewriteHeader(path("h.qsi"), shown, size, wanted, &why));
    QVERIFY2(why.contains(QStringLiteral("文件大小：%1 → %2 字节").arg(size).arg(size + 1548)), qPrintable(why));
    QCOMPARE(ProbeFileWriter::readBytes(path("h.qsi")), before);
    // As shown: written, and only the header.
    QVERIFY(ProbeFileWriter::writeBytes(path("h.qsi"), build(s)));
    QVERIFY2(QsiFileRepair::rewriteHeader(path("h.qsi"), shown, size, wanted, &why), qPrintable(why));
    QCOMPARE(ProbeFileWriter::readHeader(path("h.qsi")).bore_diameter, qint16(120));
    QCOMPARE(ProbeFileWriter::readBytes(path("h.qsi")).mid(512), build(s).mid(512));
}

// A header write cut short (the file may not grow past 256 bytes here): the header read back is not the one wanted,
// the earlier one is written back and read back, and the words say the file is as it was.
void TestQsiFileRepair::headerRestoredWhenCutShort()
{
    Spec s;
    s.counts = ramp(40, 2);
    QVERIFY(ProbeFileWriter::writeBytes(path("c.qsi"), build(s)));
    const QByteArray before = ProbeFileWriter::readBytes(path("c.qsi"));
    const LYNXheader shown = ProbeFileWriter::readHeader(path("c.qsi"));
    LYNXheader wanted = shown;
    wanted.bore_diameter = 120;
    LYNXheader::setFieldText(wanted.bore_number, int(sizeof wanted.bore_number), QStringLiteral("ZK-9"));
    qToLittleEndian<qint32>(7, wanted.reserved_164 + 300); // a byte past the limit changes too
    QString why;
    {
        FileSizeLimit limit(256);
        QVERIFY(limit.isActive());
        QVERIFY(!QsiFileRepair::rewriteHeader(path("c.qsi"), shown, before.size(), wanted, &why));
    }
    QVERIFY2(why.contains(QStringLiteral("文件头未能完整写入")) &&
                 why.contains(QStringLiteral("原文件头已写回，文件保持原样")),
             qPrintable(why));
    QCOMPARE(ProbeFileWriter::readBytes(path("c.qsi")), before);
}

void TestQsiFileRepair::repairFailureKeepsEarlierOutput()
{
    Spec s;
    s.counts = ramp(40, 10);
    s.tail = QByteArray(5, '\1');
    QVERIFY(ProbeFileWriter::writeBytes(path("s.qsi"), build(s)));
    QVERIFY(ProbeFileWriter::writeBytes(path("s_修复.qsi"), "earlier"));
    QString why;
    {
        FileSizeLimit limit(512 + 10 * 1548);
        QVERIFY(limit.isActive());
        QVERIFY(!QsiFileRepair::repair(path("s.qsi"), path("s_修复.qsi"), 6, &why));
    }
    QVERIFY(!why.isEmpty());
    QCOMPARE(ProbeFileWriter::readBytes(path("s_修复.qsi")), QByteArray("earlier"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // The output may never name the source.
    QVERIFY(!QsiFileRepair::repair(path("s.qsi"), path("s.qsi"), 6, &why));
    QCOMPARE(ProbeFileWriter::readBytes(path("s.qsi")), build(s));
    // A missing source.
    QVERIFY(!QsiFileRepair::repair(path("none.qsi"), path("x.qsi"), 6, &why));
    QCOMPARE(why, QStringLiteral("读取源文件失败！"));
}

void TestQsiFileRepair::mirrorStartAndDirection_data()
{
    QTest::addColumn<int>("moveDir");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("newStart");
    QTest::addColumn<int>("newDir");
    QTest::newRow("backward") << 2 << 12000 << 2000 << 1;
    QTest::newRow("forward") << 1 << 2000 << 12000 << 2;
}

void TestQsiFileRepair::mirrorStartAndDirection()
{
    QFETCH(int, moveDir);
    QFETCH(int, start);
    QFETCH(int, newStart);
    QFETCH(int, newDir);
    Spec s;
    s.moveDir = moveDir;
    s.start = start;
    s.counts = {0, 20000, 40000}; // 2.5 mm x 40,000 = 100 m
    QVERIFY(ProbeFileWriter::writeBytes(path("m.qsi"), build(s)));
    QVERIFY(QsiFileRepair::mirror(path("m.qsi"), path("m_镜像.qsi"), true));
    const QByteArray got = ProbeFileWriter::readBytes(path("m_镜像.qsi"));
    LYNXheader h;
    std::memcpy(&h, got.constData(), 512);
    QCOMPARE(MiscUtils::getHeaderBeginDepth(&h), newStart);
    QCOMPARE(h.move_dir, newDir);
    // Every row keeps its true depth: the row recorded at the source's start lies there still.
    const int sign = newDir == 2 ? -1 : 1;
    const qint32 lastCount = at32(got, 512 + 3 * 1548 - 12);
    QCOMPARE(newStart + sign * qRound(lastCount * 2.5 / 10), start);
}

void TestQsiFileRepair::mirrorRows()
{
    Spec s;
    s.moveDir = 2;
    s.counts = {7, 100, 200};
    const QByteArray source = build(s);
    QVERIFY(ProbeFileWriter::writeBytes(path("m.qsi"), source));
    QVERIFY(QsiFileRepair::mirror(path("m.qsi"), path("out.qsi"), true));
    const QByteArray got = ProbeFileWriter::readBytes(path("out.qsi"));
    QCOMPARE(got.size(), source.size());
    QByteArray expected = got.left(512);
    for (int k = 2; k >= 0; --k) {
        const QByteArray row = source.mid(512 + k * 1548, 1548);
        QByteArray out(1548, '\0');
        for (int i = 0; i < 768; ++i) // pixel i is source pixel 767 - i
            out.replace(2 * i, 2, row.mid(2 * (767 - i), 2));
        out.replace(1536, 12, row.mid(1536, 12));
        qToLittleEndian<qint32>(200 - at32(row, 1536), out.data() + 1536);
        expected += out;
    }
    QCOMPARE(got, expected);
    QCOMPARE(at32(got, 512 + 1536), 0);              // the last row comes first with 0
    QCOMPARE(at32(got, 512 + 2 * 1548 + 1536), 193); // n minus the first count
    // A single row.
    Spec one;
    one.counts = {5};
    QVERIFY(ProbeFileWriter::writeBytes(path("one.qsi"), build(one)));
    QVERIFY(QsiFileRepair::mirror(path("one.qsi"), path("one_m.qsi"), true));
    QCOMPARE(ProbeFileWriter::readBytes(path("one_m.qsi")).size(), 512 + 1548);
}

void TestQsiFileRepair::mirrorKeepsRowDepths_data()
{
    BackwardSurvey::addCases();
}

void TestQsiFileRepair::mirrorKeepsRowDepths()
{
    QFETCH(int, startCm);
    QFETCH(int, stepUnits);
    QFETCH(QVector<qint32>, counts);
    QVERIFY(BackwardSurvey::write(path("up.qsi"), startCm, stepUnits, counts));
    QVERIFY(QsiFileRepair::mirror(path("up.qsi"), path("up_镜像.qsi"), true));
    const QByteArray source = ProbeFileWriter::readBytes(path("up.qsi"));
    const QByteArray copy = ProbeFileWriter::readBytes(path("up_镜像.qsi"));
    // Row i of the copy is row n - 1 - i of the source, at the same depth within half a pulse.
    const QVector<double> from = BackwardSurvey::rowDepthsCm(source);
    const QVector<double> to = BackwardSurvey::rowDepthsCm(copy);
    QCOMPARE(to.size(), counts.size());
    const double half = BackwardSurvey::halfPulseCm(source);
    for (int i = 0; i < to.size(); ++i) {
        const double want = from.at(from.size() - 1 - i);
        QVERIFY2(
            qAbs(to.at(i) - want) <= half + 1e-9,
            qPrintable(
                QStringLiteral("row %1: %2 cm, source %3 cm").arg(i).arg(to.at(i), 0, 'f', 4).arg(want, 0, 'f', 4)));
    }
    // The copy is a sound forward file: counts from 0 up, the last one its total, nothing for the check to mend.
    LYNXheader h;
    const QsiFileRepair::Check check = QsiFileRepair::check(path("up_镜像.qsi"), &h);
    QCOMPARE(check.code, 0);
    QCOMPARE(h.move_dir, 1);
    QVERIFY(at32(copy, 512 + 1536) >= 0);
}

void TestQsiFileRepair::mirrorSurplusBytesAndFailure()
{
    // Surplus bytes at the end never shift the rows read: rows are counted from offset 512.
    Spec s;
    s.moveDir = 2;
    s.counts = {1, 2, 3};
    s.tail = QByteArray(100, '\x55');
    QVERIFY(ProbeFileWriter::writeBytes(path("m.qsi"), build(s)));
    QVERIFY(QsiFileRepair::mirror(path("m.qsi"), path("out.qsi"), true));
    const QByteArray got = ProbeFileWriter::readBytes(path("out.qsi"));
    QCOMPARE(got.size(), 512 + 3 * 1548);
    // 0.75 cm of travel: the copy starts a whole centimetre up and every count carries the 0.25 cm between.
    QCOMPARE(at32(got, 512 + 1536), 1);
    QCOMPARE(at32(got, 512 + 1548 + 1536), 2);
    QCOMPARE(qFromLittleEndian<qint16>(got.constData() + 512 + 1540), qint16(3)); // tail of source row 2
    QVERIFY(!got.contains(QByteArray(4, '\x55')));
    // A header whose travel no hole has (100 mm a count, 1,073,741,834 counts: 1.07e10 cm past the start) is
    // refused with no output, rather than a start depth converted beyond int.
    Spec far;
    far.counts = {0, 10, 20};
    far.totalField = 1073741834;
    QByteArray farBytes = build(far);
    qToLittleEndian<qint32>(10000000, farBytes.data() + 160);
    QVERIFY(ProbeFileWriter::writeBytes(path("far.qsi"), farBytes));
    QString why;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^mirrorQsiFile: "));
    QVERIFY(!QsiFileRepair::mirror(path("far.qsi"), path("far_m.qsi"), true, &why));
    QCOMPARE(why, QStringLiteral("文件头深度参数无效！"));
    QVERIFY(!QFile::exists(path("far_m.qsi")));
    // A write that fails leaves no partial copy, and an earlier one stays.
    QVERIFY(ProbeFileWriter::writeBytes(path("out.qsi"), "earlier"));
    FileSizeLimit limit(1000);
    QVERIFY(limit.isActive());
    QVERIFY(!QsiFileRepair::mirror(path("m.qsi"), path("out.qsi"), true));
    QCOMPARE(ProbeFileWriter::readBytes(path("out.qsi")), QByteArray("earlier"));
}

// A survey stitched to the end of a recording with B-frames by earlier releases: a header of 30 rows, total 0
// and the sizes of those rows over 3000 rows. The check finds the row count; the repaired copy tells its rows,
// their last count and their size, and passes the check.
void TestQsiFileRepair::staleHeaderSurvey()
{
    QVERIFY(DataFileFixture::writeStaleHeaderQsi(path("ZK7.qsi"), DataFileFixture::header(774, 2800), 3000, 2));
    LYNXheader h;
    const QsiFileRepair::Check found = QsiFileRepair::check(path("ZK7.qsi"), &h);
    QCOMPARE(found.code, 7);
    QCOMPARE(found.rowCount, qint64(3000));
    QVERIFY(QsiFileRepair::repair(path("ZK7.qsi"), path("ZK7_修复.qsi"), found.code));
    const LYNXheader repaired = ProbeFileWriter::readHeader(path("ZK7_修复.qsi"));
    QCOMPARE(repaired.rows, 3000);
    QCOMPARE(repaired.total_pulses, 5998);
    QCOMPARE(repaired.data_size, 3000 * 1548);
    QCOMPARE(repaired.file_length, 512 + 3000 * 1548);
    QCOMPARE(ProbeFileWriter::headerDisagreement(path("ZK7_修复.qsi")), QString());
    QCOMPARE(QsiFileRepair::check(path("ZK7_修复.qsi"), &h).code, 0);
    // The rows are the source's.
    QCOMPARE(ProbeFileWriter::readBytes(path("ZK7_修复.qsi")).mid(512),
             ProbeFileWriter::readBytes(path("ZK7.qsi")).mid(512));
}

QTEST_MAIN(TestQsiFileRepair)
#include "tst_qsifilerepair.moc"
