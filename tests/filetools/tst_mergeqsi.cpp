// The merge of two image data files on the worker: both modes, the seam search, the rewritten header
// fields, the progress signals and the refusals, compared with whole files built in the test.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "filetools/fileprocessassistant.h"
#include "support/backwardsurvey.h"
#include "support/datafilefixture.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"

using RowRef = QPair<int, int>; // (0 = file A, 1 = file B; row index)
Q_DECLARE_METATYPE(QVector<RowRef>)

namespace
{
constexpr int kWidth = 16;
}

struct Source {
    int start = 0;          // header start depth, cm
    QVector<qint32> counts; // encoder count of each row
    int width = kWidth;
    int moveDir = 1;
    int pulseUnits = 1000000; // 10 mm: one count is one centimetre
};
Q_DECLARE_METATYPE(Source)

namespace
{

LYNXheader headerOf(const Source &s)
{
    LYNXheader h = ProbeFileWriter::qsiHeader(s.width);
    ProbeFileWriter::setPulseStepUnits(h, s.pulseUnits);
    MiscUtils::setHeaderBeginDepth(&h, s.start);
    h.move_dir = s.moveDir;
    h.reserved_104[0] = 'A'; // a byte no rule touches
    return h;
}

// File A's rows carry inclination 1, file B's inclination 2, so the output shows where a row came from.
QVector<QsiRow> rowsOf(const Source &s, qint16 tag)
{
    QVector<QsiRow> rows;
    for (qint32 c : s.counts)
        rows << ProbeFileWriter::row(s.width, c, tag);
    return rows;
}

bool write(const QString &path, const Source &s, qint16 tag)
{
    return ProbeFileWriter::writeQsi(path, headerOf(s), rowsOf(s, tag));
}

struct Run {
    QList<int> progress;
    QStringList info;
};

Run runMerge(const QStringList &sources, const QString &destination, bool overlap)
{
    FileProcessAssistant worker;
    Run run;
    QObject::connect(&worker, &FileProcessAssistant::mergeProgressPrompt, [&](int v) { run.progress << v; });
    QObject::connect(&worker, &FileProcessAssistant::mergeInfoPrompt, [&](const QString &t) { run.info << t; });
    worker.setSourceFiles(sources);
    worker.setDestFiles({destination});
    worker.setMergeType(0);
    worker.setOverlap(overlap);
    worker.mergeQsiFileDoWorker();
    return run;
}

} // namespace

class TestMergeQsi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void merge_data();
    void merge();
    void refusals_data();
    void refusals();
    void threeSourcesNameTheirCount();
    void failedRunKeepsEarlierDestination_data();
    void failedRunKeepsEarlierDestination();
    void estimateBeyond32Bits();
    void realDepthRange_data();
    void realDepthRange();
    void copyQsiRowRanges();
    void staleHeaderSourceRefused_data();
    void staleHeaderSourceRefused();
    void stitchedPartsNeverGoUp_data();
    void stitchedPartsNeverGoUp();
    void depthAdaptiveEndSaysHowPartsMoved();
    void sideFilesOfThePartsSaid();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestMergeQsi::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestMergeQsi::merge_data()
{
    QTest::addColumn<Source>("a");
    QTest::addColumn<Source>("b");
    QTest::addColumn<bool>("bFirst"); // the sources listed B, A
    QTest::addColumn<bool>("overlap");
    QTest::addColumn<QVector<RowRef>>("rows");   // the output's rows in order
    QTest::addColumn<QVector<qint32>>("counts"); // their counts
    QTest::addColumn<int>("start");              // output header start depth
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("moved"); // what the end of a depth-adaptive run says of the parts' depths

    Source a{300, {0, 50, 100, 150, 200}};
    Source b{450, {0, 50, 100, 150, 200, 250}};
    // The estimate 6 x 50 / 250 = 1.2 lands on row 1, at exactly 500 cm: A's last row is that depth already, so
    // B joins at its row 2, written once.
    const QVector<RowRef> aRows{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}};
    QTest::newRow("overlap, seam at the estimate")
        << a << b << false << true << aRows + QVector<RowRef>{{1, 2}, {1, 3}, {1, 4}, {1, 5}}
        << QVector<qint32>{0, 50, 100, 150, 200, 250, 300, 350, 400} << 300
        << QStringLiteral("第 1 个文件准备完成，深度范围 300cm ~ 500cm\n") << QString();
    QTest::newRow("overlap, B listed first")
        << a << b << true << true << aRows + QVector<RowRef>{{1, 2}, {1, 3}, {1, 4}, {1, 5}}
        << QVector<qint32>{0, 50, 100, 150, 200, 250, 300, 350, 400} << 300
        << QStringLiteral("第 2 个文件准备完成，深度范围 300cm ~ 500cm\n") << QString();
    // Row 1 lies at 460 cm, above 500: the walk goes down to the first row at or below 500 cm.
    Source bDown{450, {0, 10, 20, 30, 40, 250}};
    QTest::newRow("overlap, walk down") << a << bDown << false << true << aRows + QVector<RowRef>{{1, 5}}
                                        << QVector<qint32>{0, 50, 100, 150, 200, 400} << 300
                                        << QStringLiteral("第 1 个文件准备完成，深度范围 300cm ~ 500cm\n") << QString();
    // Row 1 lies at 650 cm, below 500: the walk goes up to the first row at or below 500 cm, never to row 0 at
    // 450 cm, which would put a row above the one before it.
    Source bUp{450, {0, 200, 210, 220, 230, 250}};
    QTest::newRow("overlap, walk up") << a << bUp << false << true
                                      << aRows + QVector<RowRef>{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}
                                      << QVector<qint32>{0, 50, 100, 150, 200, 350, 360, 370, 380, 400} << 300
                                      << QStringLiteral("第 1 个文件准备完成，深度范围 300cm ~ 500cm\n") << QString();
    // A first row at count 20: the primary ends at its last row (520 cm), not 20 cm further down; B's row at that
    // depth is not written again.
    Source aOffset{300, {20, 120, 220}};
    Source bFine{450, {0, 30, 50, 70, 90, 110}};
    QTest::newRow("overlap, primary not rebased")
        << aOffset << bFine << false << true << QVector<RowRef>{{0, 0}, {0, 1}, {0, 2}, {1, 4}, {1, 5}}
        << QVector<qint32>{20, 120, 220, 240, 260} << 300
        << QStringLiteral("第 1 个文件准备完成，深度范围 320cm ~ 520cm\n") << QString();
    // 1 mm per count: B's rows keep their exact depths (302.3, 302.7 and 303.2 cm), their counts moved by
    // the 10 counts between the two starts, never rebuilt from depths rounded to whole centimetres.
    Source aMm{300, {0, 5, 10, 15, 20}, kWidth, 1, 100000};
    Source bMm{301, {0, 5, 13, 17, 22}, kWidth, 1, 100000};
    QTest::newRow("overlap, millimetre counts kept")
        << aMm << bMm << false << true
        << QVector<RowRef>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}}
        << QVector<qint32>{0, 5, 10, 15, 20, 23, 27, 32} << 300
        << QStringLiteral("第 1 个文件准备完成，深度范围 300cm ~ 302cm\n") << QString();

    // Not overlapping: B goes on where A ends, k = 100 cm / 10 mm = 100 counts.
    Source a2{300, {0, 50, 100}};
    Source b2{450, {0, 75, 150}};
    QTest::newRow("depth-adaptive")
        << a2 << b2 << false << false << QVector<RowRef>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}
        << QVector<qint32>{0, 50, 100, 100, 175, 250} << 300
        << QStringLiteral("第 1 个文件准备完成，深度范围 300cm ~ 400cm\n")
        << QStringLiteral(
               "；第 1 个文件深度不变（3.00m ~ 4.00m），第 2 个文件由 4.50m ~ 6.00m 移至 4.00m ~ 5.50m（上移 0.50m）");
    // 4 mm per count: span 1 cm gives k = 2.5 counts, rounded up to 3.
    Source a4{300, {0, 3}, kWidth, 1, 400000};
    Source b4{400, {7, 9}, kWidth, 1, 400000};
    QTest::newRow("depth-adaptive, half count rounds up")
        << a4 << b4 << false << false << QVector<RowRef>{{0, 0}, {0, 1}, {1, 0}, {1, 1}} << QVector<qint32>{0, 3, 3, 5}
        << 300 << QStringLiteral("第 1 个文件准备完成，深度范围 300cm ~ 301cm\n")
        << QStringLiteral(
               "；第 1 个文件深度不变（3.00m ~ 3.01m），第 2 个文件由 4.03m ~ 4.04m 移至 3.01m ~ 3.02m（上移 1.02m）");
    // A second file without rows adds nothing; +92 keeps the primary's last count.
    Source empty{450, {}};
    QTest::newRow("depth-adaptive, second file empty")
        << a2 << empty << false << false << QVector<RowRef>{{0, 0}, {0, 1}, {0, 2}} << QVector<qint32>{0, 50, 100}
        << 300 << QStringLiteral("第 1 个文件准备完成，深度范围 300cm ~ 400cm\n")
        << QStringLiteral("；第 1 个文件深度不变（3.00m ~ 4.00m），第 2 个文件没有图像行");
}

void TestMergeQsi::merge()
{
    QFETCH(Source, a);
    QFETCH(Source, b);
    QFETCH(bool, bFirst);
    QFETCH(bool, overlap);
    QFETCH(QVector<RowRef>, rows);
    QFETCH(QVector<qint32>, counts);
    QFETCH(int, start);
    QFETCH(QString, info);
    QFETCH(QString, moved);

    const QString pa = m_dir->filePath("A.qsi"), pb = m_dir->filePath("B.qsi"), out = m_dir->filePath("out.qsi");
    QVERIFY(write(pa, a, 1));
    QVERIFY(write(pb, b, 2));
    const QByteArray beforeA = ProbeFileWriter::readBytes(pa), beforeB = ProbeFileWriter::readBytes(pb);
    const Run run = runMerge(bFirst ? QStringList{pb, pa} : QStringList{pa, pb}, out, overlap);
    QCOMPARE(run.progress, (QList<int>{10, 50, 100}));
    // One line per source, numbered as the dialog lists them, then where the result went.
    QCOMPARE(run.info.size(), 3);
    QVERIFY2(run.info.contains(info), qPrintable(run.info.join('|')));
    if (bFirst)
        QCOMPARE(run.info.at(0), QStringLiteral("第 1 个文件准备完成，深度范围 450cm ~ 700cm\n"));
    QCOMPARE(run.info.at(2), QStringLiteral("文件合并完成：%1 行已写入文件 %2").arg(rows.size()).arg(out) + moved);

    // Expected: A's header with start, rows, last count and sizes rewritten, then the rows named.
    LYNXheader h = headerOf(a);
    MiscUtils::setHeaderBeginDepth(&h, start);
    h.rows = rows.size();
    h.total_pulses = counts.last();
    h.data_size = rows.size() * kWidth * 2;
    h.file_length = 512 + h.data_size;
    QByteArray expected = ProbeFileWriter::headerBytes(h);
    for (int i = 0; i < rows.size(); ++i) {
        const Source &s = rows[i].first == 0 ? a : b;
        QsiRow row = ProbeFileWriter::row(kWidth, counts[i], qint16(rows[i].first + 1));
        QVERIFY(rows[i].second < s.counts.size());
        expected += ProbeFileWriter::rowBytes(kWidth, row);
    }
    const QByteArray got = ProbeFileWriter::readBytes(out);
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got.left(512).toHex(), expected.left(512).toHex());
    QCOMPARE(got, expected);
    // The merged survey tells its own size, not its first part's.
    QCOMPARE(ProbeFileWriter::headerDisagreement(out), QString());
    // The sources are untouched.
    QCOMPARE(ProbeFileWriter::readBytes(pa), beforeA);
    QCOMPARE(ProbeFileWriter::readBytes(pb), beforeB);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 3);
}

void TestMergeQsi::refusals_data()
{
    QTest::addColumn<Source>("a");
    QTest::addColumn<Source>("b");
    QTest::addColumn<bool>("overlap");
    QTest::addColumn<int>("destination"); // 0 a new file, 1 file A itself, 2 a link to B
    QTest::addColumn<QString>("log");

    Source a{300, {0, 50, 100, 150, 200}};
    Source b{450, {0, 50, 100, 150, 200, 250}};
    Source far{550, {0, 150}};
    Source inside{350, {0, 50, 100}};
    Source same{300, {0, 50}};
    Source wide{450, {0, 50, 100}, 24};
    Source backA{300, {0, 50, 100, 150, 200}, kWidth, 2};
    Source backB{450, {0, 50, 100, 150, 200, 250}, kWidth, 2};
    QTest::newRow("no overlap in overlap mode") << a << far << true << 0 << "非法合并操纵，直接返回!";
    // Equal starts: one survey lies inside the other, in either mode; so does the same survey twice.
    const QString sameInside =
        QStringLiteral("mergeQsiFileDoWorker: 第 2 个文件（3.00m ~ 3.50m）完全位于第 1 个文件（3.00m ~ "
                       "5.00m）的深度范围内，合并不会增加数据");
    QTest::newRow("equal starts in overlap mode") << a << same << true << 0 << sameInside;
    QTest::newRow("equal starts, depth-adaptive") << a << same << false << 0 << sameInside;
    QTest::newRow("second inside the primary") << a << inside << true << 0
                                               << "mergeQsiFileDoWorker: 第 2 个文件（3.50m ~ 4.50m）完全位于第 1 "
                                                  "个文件（3.00m ~ 5.00m）的深度范围内，合并不会增加数据";
    QTest::newRow("first inside the second, depth-adaptive")
        << inside << a << false << 0
        << "mergeQsiFileDoWorker: 第 1 个文件（3.50m ~ 4.50m）完全位于第 2 个文件（3.00m ~ "
           "5.00m）的深度范围内，合并不会增加数据";
    QTest::newRow("the same survey twice")
        << a << a << true << 0
        << "mergeQsiFileDoWorker: 两个源文件的图像行深度范围相同（3.00m ~ 5.00m），是同一段测量，合并不会增加数据";
    QTest::newRow("the same survey twice, depth-adaptive")
        << a << a << false << 0
        << "mergeQsiFileDoWorker: 两个源文件的图像行深度范围相同（3.00m ~ 5.00m），是同一段测量，合并不会增加数据";
    QTest::newRow("destination is a source") << a << b << true << 1 << "";
    QTest::newRow("destination links to a source") << a << b << true << 2 << "";
    QTest::newRow("different widths") << a << wide << true << 0 << "";
    QTest::newRow("different widths, adaptive") << a << wide << false << 0 << "";
    QTest::newRow("backward sources") << backA << backB << false << 0 << "";
}

void TestMergeQsi::refusals()
{
    QFETCH(Source, a);
    QFETCH(Source, b);
    QFETCH(bool, overlap);
    QFETCH(int, destination);
    QFETCH(QString, log);
    const QString pa = m_dir->filePath("A.qsi"), pb = m_dir->filePath("B.qsi");
    QVERIFY(write(pa, a, 1));
    QVERIFY(write(pb, b, 2));
    const QByteArray beforeA = ProbeFileWriter::readBytes(pa), beforeB = ProbeFileWriter::readBytes(pb);
    QString out = m_dir->filePath("out.qsi");
    if (destination == 1)
        out = pa;
    if (destination == 2)
        QVERIFY(QFile::link(pb, out));
    LogCapture capture;
    const Run run = runMerge({pa, pb}, out, overlap);
    QVERIFY(!run.progress.isEmpty());
    QCOMPARE(run.progress.last(), -1);
    QCOMPARE(run.progress.count(100), 0);
    if (!log.isEmpty())
        QVERIFY2(capture.contains(log), qPrintable(capture.messages().join('\n')));
    // A merge that would add nothing is said to the user in the same words.
    if (log.contains(QStringLiteral("完全位于")) || log.contains(QStringLiteral("同一段测量")))
        QVERIFY2(run.info.join('|').contains(log.mid(log.indexOf(QLatin1Char(' ')) + 1)),
                 qPrintable(run.info.join('|')));
    QCOMPARE(ProbeFileWriter::readBytes(pa), beforeA);
    QCOMPARE(ProbeFileWriter::readBytes(pb), beforeB);
    if (destination == 0)
        QVERIFY(!QFile::exists(out));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), destination == 2 ? 3 : 2);
}

void TestMergeQsi::threeSourcesNameTheirCount()
{
    Source a{300, {0, 50, 100, 150, 200}};
    Source b{450, {0, 50, 100, 150, 200, 250}};
    Source c{900, {0, 10}};
    const QString pa = m_dir->filePath("A.qsi"), pb = m_dir->filePath("B.qsi"), pc = m_dir->filePath("C.qsi");
    QVERIFY(write(pa, a, 1) && write(pb, b, 2) && write(pc, c, 3));
    const Run run = runMerge({pb, pa, pc}, m_dir->filePath("out.qsi"), true);
    QCOMPARE(run.info.mid(0, 2), (QStringList{QStringLiteral("第 1 个文件准备完成，深度范围 450cm ~ 700cm\n"),
                                              QStringLiteral("第 2 个文件准备完成，深度范围 300cm ~ 500cm\n")}));
    QCOMPARE(run.progress, (QList<int>{10, 50, 100}));
    LYNXheader h;
    const QByteArray got = ProbeFileWriter::readBytes(m_dir->filePath("out.qsi"));
    std::memcpy(&h, got.constData(), 512);
    QCOMPARE(h.rows, 9); // C contributes nothing; B's row at A's last depth is not written again
}

void TestMergeQsi::failedRunKeepsEarlierDestination_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("no seam") << 0;
    QTest::newRow("disk full") << 1;
}

void TestMergeQsi::failedRunKeepsEarlierDestination()
{
    QFETCH(int, how);
    Source a{300, {0, 50, 100, 150, 200}};
    Source b = how == 0 ? Source{350, {0, 50, 100}} : Source{450, {0, 50, 100, 150, 200, 250}};
    const QString pa = m_dir->filePath("A.qsi"), pb = m_dir->filePath("B.qsi"), out = m_dir->filePath("out.qsi");
    QVERIFY(write(pa, a, 1) && write(pb, b, 2));
    QVERIFY(ProbeFileWriter::writeBytes(out, "the user's earlier merge"));
    Run run;
    if (how == 1) {
        FileSizeLimit limit(512 + 3 * kWidth * 2);
        QVERIFY(limit.isActive());
        run = runMerge({pa, pb}, out, true);
    } else {
        run = runMerge({pa, pb}, out, true);
    }
    QCOMPARE(run.progress.last(), -1);
    QCOMPARE(ProbeFileWriter::readBytes(out), QByteArray("the user's earlier merge"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

void TestMergeQsi::estimateBeyond32Bits()
{
    // 1.4 million rows x 1,599 cm = 2.24e9: past 32 bits. One count is 1 mm (pulse 10 mm / 10).
    constexpr int kNarrow = 8;
    constexpr qint64 kRows = 1400000;
    Source a{0, {0, 16000}, kNarrow, 1, 100000};
    const QString pa = m_dir->filePath("A.qsi"), pb = m_dir->filePath("B.qsi"), out = m_dir->filePath("out.qsi");
    QVERIFY(write(pa, a, 1));
    LYNXheader hb = headerOf(Source{0, {}, kNarrow, 1, 100000});
    hb.total_pulses = 10 + 30000;
    hb.rows = qint32(kRows);
    QVERIFY(ProbeFileWriter::writeQsi(pb, hb, {}, false));
    QVector<QsiRow> chunk;
    for (qint64 i = 0; i < kRows; ++i) {
        chunk << ProbeFileWriter::row(kNarrow, qint32(10 + i * 30000 / (kRows - 1)), 2);
        if (chunk.size() == 100000 || i == kRows - 1) {
            QVERIFY(ProbeFileWriter::writeQsiRowsAt(pb, kNarrow, i + 1 - chunk.size(), chunk));
            chunk.clear();
        }
    }
    QCOMPARE(MiscUtils::getQsiFileRealDepthRange(pb), qMakePair(1, 3001));
    const Run run = runMerge({pa, pb}, out, true);
    QCOMPARE(run.progress, (QList<int>{10, 50, 100}));
    const QByteArray head = ProbeFileWriter::readBytes(out).left(512 + 3 * kNarrow * 2);
    LYNXheader h;
    std::memcpy(&h, head.constData(), 512);
    QCOMPARE(h.total_pulses, 30010);
    // The first row taken from B is its first row below 1600 cm (A's last row), recounted from A's start.
    const qint32 third = qFromLittleEndian<qint32>(head.constData() + 512 + 3 * kNarrow * 2 - 12);
    QCOMPARE(third, 16001);
    QCOMPARE(QFileInfo(out).size() % (kNarrow * 2), qint64(0));
    QCOMPARE(qint64(h.rows), (QFileInfo(out).size() - 512) / (kNarrow * 2));
}

void TestMergeQsi::realDepthRange_data()
{
    QTest::addColumn<Source>("s");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::newRow("first row at 0") << Source{300, {0, 50, 200}} << 300 << 500;
    QTest::newRow("first row at 20") << Source{300, {20, 120, 220}} << 320 << 520;
    QTest::newRow("backward") << Source{500, {0, 100}, kWidth, 2} << 500 << 400;
    QTest::newRow("header only") << Source{300, {}} << 300 << 300;
    QTest::newRow("split start field") << Source{40000, {0, 5}} << 40000 << 40005;
}

void TestMergeQsi::realDepthRange()
{
    QFETCH(Source, s);
    QFETCH(int, start);
    QFETCH(int, stop);
    const QString path = m_dir->filePath("r.qsi");
    QVERIFY(write(path, s, 1));
    QCOMPARE(MiscUtils::getQsiFileRealDepthRange(path), qMakePair(start, stop));
    LogCapture log;
    QCOMPARE(MiscUtils::getQsiFileRealDepthRange(m_dir->filePath("none.qsi")), qMakePair(-1, -1));
    QVERIFY(log.contains(QStringLiteral("getQsiFileDepthRange: 文件打开失败！")));
    QVERIFY(ProbeFileWriter::writeBytes(path, QByteArray(100, 'q')));
    QCOMPARE(MiscUtils::getQsiFileRealDepthRange(path), qMakePair(-1, -1));
    QVERIFY(log.contains(QStringLiteral("getQsiFileDepthRange: 读取文件头失败!")));
}

void TestMergeQsi::copyQsiRowRanges()
{
    Source s{300, {0, 10, 20, 30, 40}};
    const QString src = m_dir->filePath("s.qsi");
    QVERIFY(write(src, s, 1));
    const QByteArray bytes = ProbeFileWriter::readBytes(src);
    const int row = kWidth * 2;
    MiscUtils::copyQsiRowRanges(src, {m_dir->filePath("p1.qsi"), m_dir->filePath("p2.qsi")},
                                {QPoint(1, 3), QPoint(4, 9)});
    QCOMPARE(ProbeFileWriter::readBytes(m_dir->filePath("p1.qsi")), bytes.left(512) + bytes.mid(512 + row, 2 * row));
    QCOMPARE(ProbeFileWriter::readBytes(m_dir->filePath("p2.qsi")), bytes.left(512) + bytes.mid(512 + 4 * row, row));
    // Lists of different lengths do nothing.
    MiscUtils::copyQsiRowRanges(src, {m_dir->filePath("p3.qsi")}, {});
    QVERIFY(!QFile::exists(m_dir->filePath("p3.qsi")));
}

void TestMergeQsi::staleHeaderSourceRefused_data()
{
    QTest::addColumn<bool>("staleFirst");
    QTest::addColumn<bool>("overlap");
    QTest::newRow("first source, depth-adaptive") << true << false;
    QTest::newRow("first source, overlap") << true << true;
    QTest::newRow("second source, depth-adaptive") << false << false;
    QTest::newRow("second source, overlap") << false << true;
}

// A survey stitched to the end of a recording with B-frames by earlier releases (a header of 30 rows and
// total 0 over 3000 rows, 28.000 to 30.999 m) and the next survey (31.00 to 32.50 m): the merge would place
// a wall by a depth range its header does not tell, so it refuses, naming the disagreement and the repair
// tool, and writes nothing.
void TestMergeQsi::staleHeaderSourceRefused()
{
    QFETCH(bool, staleFirst);
    QFETCH(bool, overlap);
    const QString stale = m_dir->filePath("ZK7-1.qsi"), next = m_dir->filePath("ZK7-2.qsi");
    QVERIFY(DataFileFixture::writeStaleHeaderQsi(stale, DataFileFixture::header(774, 2800), 3000, 2));
    QVERIFY(DataFileFixture::writeQsi(next, DataFileFixture::header(774, 3100), 1501, 2));
    const QString out = m_dir->filePath("merged.qsi");
    const Run run = runMerge(staleFirst ? QStringList{stale, next} : QStringList{next, stale}, out, overlap);
    QCOMPARE(run.progress, QList<int>{-1});
    QCOMPARE(run.info.size(), 1);
    QCOMPARE(run.info.first(), QStringLiteral("文件合并失败：源文件 %1 的文件头与数据不一致（文件头记 30 行、总脉冲数 "
                                              "0，文件中有 3000 行、最后一行脉冲数 5998），没有生成文件 %2，请先用"
                                              "“文件修复”修复该源文件！")
                                   .arg(stale, out));
    QVERIFY(!QFile::exists(out));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

namespace
{

// A part of a hole stitched from one recording (header start 10.00 m, 0.5 mm counts): rows a millimetre apart
// from firstMm to lastMm below the header's start.
bool writeStitchedPart(const QString &path, int firstMm, int lastMm)
{
    LYNXheader h = DataFileFixture::header(774, 1000);
    QVector<qint32> counts;
    for (int mm = firstMm; mm <= lastMm; ++mm)
        counts << 2 * mm;
    return ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(774, counts));
}

} // namespace

void TestMergeQsi::stitchedPartsNeverGoUp_data()
{
    QTest::addColumn<bool>("secondFirst");
    QTest::newRow("parts in order") << false;
    QTest::newRow("second part listed first") << true;
}

// A hole stitched over two days: part 1 (10.040 to 11.134 m) stitched until the window was closed, part 2
// (11.113 to 11.788 m) stitched the next day from a little behind part 1's end, saved as "-001". The merge takes
// part 1 whole and part 2 from its first row below part 1's last row: the depths never run backwards, and the row
// at the seam is written once.
void TestMergeQsi::stitchedPartsNeverGoUp()
{
    QFETCH(bool, secondFirst);
    const QString first = m_dir->filePath("ZK12.qsi"), second = m_dir->filePath("ZK12-001.qsi");
    QVERIFY(writeStitchedPart(first, 40, 1134));
    QVERIFY(writeStitchedPart(second, 1113, 1788));
    const QString out = m_dir->filePath("ZK12-merged.qsi");
    const Run run = runMerge(secondFirst ? QStringList{second, first} : QStringList{first, second}, out, true);
    QCOMPARE(run.progress, (QList<int>{10, 50, 100}));
    // Each part with the range of its rows.
    QVERIFY2(
        run.info.contains(QStringLiteral("第 %1 个文件准备完成，深度范围 1004cm ~ 1113cm\n").arg(secondFirst ? 2 : 1)),
        qPrintable(run.info.join('|')));
    QVERIFY2(
        run.info.contains(QStringLiteral("第 %1 个文件准备完成，深度范围 1111cm ~ 1179cm\n").arg(secondFirst ? 1 : 2)),
        qPrintable(run.info.join('|')));

    const QVector<double> depths = BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(out));
    // Part 1's 1095 rows, then part 2's rows from 11.135 m: 654 rows.
    QCOMPARE(depths.size(), 1095 + 654);
    for (int r = 1; r < depths.size(); ++r)
        QVERIFY2(depths[r] > depths[r - 1], qPrintable(QStringLiteral("row %1 at %2 cm after %3 cm")
                                                           .arg(r + 1)
                                                           .arg(depths[r], 0, 'f', 1)
                                                           .arg(depths[r - 1], 0, 'f', 1)));
    QCOMPARE(depths.first(), 1004.0);
    QCOMPARE(depths.at(1094), 1113.4);
    QCOMPARE(depths.at(1095), 1113.5);
    QCOMPARE(depths.last(), 1178.8);
    QCOMPARE(ProbeFileWriter::headerDisagreement(out), QString());
}

// The depth-adaptive merge of two surveys of one hole that do not meet (ZK09, 0 to 2.5 m, and ZK09-B, 10 to 13 m,
// "是" to the dialog's question): the second goes on where the first ends, and the end says by how much each
// part moved.
void TestMergeQsi::depthAdaptiveEndSaysHowPartsMoved()
{
    const QString first = m_dir->filePath("ZK09.qsi"), second = m_dir->filePath("ZK09-B.qsi");
    QVERIFY(DataFileFixture::writeQsi(first, DataFileFixture::header(774, 0), 2501, 2));
    QVERIFY(DataFileFixture::writeQsi(second, DataFileFixture::header(774, 1000), 3001, 2));
    const QString out = m_dir->filePath("ZK09-merged.qsi");
    const Run run = runMerge({first, second}, out, false);
    QCOMPARE(run.progress.last(), 100);
    QCOMPARE(run.info.last(),
             QStringLiteral("文件合并完成：5502 行已写入文件 %1；第 1 个文件深度不变（0.00m ~ 2.50m），"
                            "第 2 个文件由 10.00m ~ 13.00m 移至 2.50m ~ 5.50m（上移 7.50m）")
                 .arg(out));
    const QVector<double> depths = BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(out));
    QCOMPARE(depths.size(), 5502);
    QCOMPARE(depths.at(2500), 250.0);
    QCOMPARE(depths.at(2501), 250.0);
    QCOMPARE(depths.last(), 550.0);
}

// Two parts surveyed each with its gamma log and depth files, as the field software names them (capitals too): the
// merge joins the images only, and its end names every side file of the parts, so that a merged survey added
// without gamma is not taken for one that had none.
void TestMergeQsi::sideFilesOfThePartsSaid()
{
    const QString first = m_dir->filePath("ZK01.qsi"), second = m_dir->filePath("ZK01-B.QSI");
    QVERIFY(write(first, Source{300, {0, 50, 100, 150, 200}}, 1));
    QVERIFY(write(second, Source{450, {0, 50, 100, 150, 200, 250}}, 2));
    const QStringList sides{m_dir->filePath("ZK01.grd"), m_dir->filePath("ZK01-1.qsv"), m_dir->filePath("ZK01-B.GRD"),
                            m_dir->filePath("ZK01-B-1.QSV"), m_dir->filePath("ZK01-B-2.qsv")};
    for (const QString &side : sides)
        QVERIFY(ProbeFileWriter::writeBytes(side, QByteArray(512, '\0')));
    // A third depth file after a missing second is no part of the series the add reads.
    QVERIFY(ProbeFileWriter::writeBytes(m_dir->filePath("ZK01-3.qsv"), QByteArray(512, '\0')));
    const QString out = m_dir->filePath("ZK01-merged.qsi");
    for (const bool overlap : {true, false}) {
        const Run run = runMerge({first, second}, out, overlap);
        QCOMPARE(run.progress.last(), 100);
        QStringList named;
        for (const QString &side : sides)
            named << QDir::toNativeSeparators(side);
        const QString said = run.info.last();
        QVERIFY2(said.endsWith(QStringLiteral("\n源文件旁的伽马文件和深度文件没有合并：%1。合并后的文件旁没有这些文件，"
                                              "添加到工程时没有伽马数据；需要时请另行添加各源文件。")
                                   .arg(named.join(QStringLiteral("、")))),
                 qPrintable(said));
        QVERIFY2(said.startsWith(QStringLiteral("文件合并完成：")), qPrintable(said));
    }
    // Nothing is put beside the merged survey under its name.
    QVERIFY(!QFile::exists(m_dir->filePath("ZK01-merged.grd")));
    QVERIFY(!QFile::exists(m_dir->filePath("ZK01-merged-1.qsv")));
}

QTEST_MAIN(TestMergeQsi)
#include "tst_mergeqsi.moc"
