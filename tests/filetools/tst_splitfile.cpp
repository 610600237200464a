// The split worker: both modes on small files, every piece compared with bytes built in the test,
// the progress values, the folder clean-up that spares the user's files, and the refusals.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "datafiles/miscutils.h"
#include "filetools/fileprocessassistant.h"
#include "support/backwardsurvey.h"
#include "support/datafilefixture.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/otheruser.h"
#include "support/probefilewriter.h"

namespace
{
constexpr int kWidth = 16;
}

// One expected piece: its file name, begin depth, and the source rows it holds with their new counts.
struct PieceSpec {
    QString name;
    int start = 0;
    QVector<int> rows;
    QVector<qint32> counts;
};
Q_DECLARE_METATYPE(QVector<PieceSpec>)
using RangeList = QVector<QPair<float, float>>;
Q_DECLARE_METATYPE(RangeList)

namespace
{

LYNXheader sourceHeader(int start, int pulseUnits = 1000000)
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setPulseStepUnits(h, pulseUnits);
    MiscUtils::setHeaderBeginDepth(&h, start);
    h.reserved_104[3] = 'S';
    return h;
}

QVector<QsiRow> sourceRows(const QVector<qint32> &counts)
{
    QVector<QsiRow> rows;
    for (int i = 0; i < counts.size(); ++i)
        rows << ProbeFileWriter::row(kWidth, counts[i], qint16(i + 1)); // inclination tells rows apart
    return rows;
}

QByteArray expectedPiece(const LYNXheader &source, const QVector<QsiRow> &rows, const PieceSpec &p)
{
    LYNXheader h = source;
    MiscUtils::setHeaderBeginDepth(&h, p.start);
    h.rows = p.rows.size();
    h.total_pulses = p.counts.isEmpty() ? 0 : p.counts.last();
    // A piece tells its own size, not the source's.
    h.data_size = p.rows.size() * kWidth * 2;
    h.file_length = 512 + h.data_size;
    QByteArray bytes = ProbeFileWriter::headerBytes(h);
    for (int i = 0; i < p.rows.size(); ++i) {
        QsiRow row = rows[p.rows[i]];
        row.tail.encoder = p.counts[i];
        bytes += ProbeFileWriter::rowBytes(kWidth, row);
    }
    return bytes;
}

struct Run {
    QList<int> progress;
    QStringList info;
};

Run runSplit(const QString &source, int mode, const QVector<QPair<float, float>> &ranges, double interval)
{
    FileProcessAssistant worker;
    Run run;
    QObject::connect(&worker, &FileProcessAssistant::splitProgressPrompt, [&](int v) { run.progress << v; });
    QObject::connect(&worker, &FileProcessAssistant::splitInfoPrompt, [&](const QString &t) { run.info << t; });
    worker.setSourceFiles(source.isEmpty() ? QStringList() : QStringList{source});
    worker.setSplitMode(mode);
    worker.setSplitRanges(ranges);
    worker.setPointInterval(interval);
    worker.splitFileDoWorker();
    return run;
}

QVector<int> seq(int from, int to)
{
    QVector<int> v;
    for (int i = from; i <= to; ++i)
        v << i;
    return v;
}

} // namespace

class TestSplitFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void split_data();
    void split();
    void repeatedSplitSparesUserFiles();
    void refusals_data();
    void refusals();
    void failedPieceIsRemoved();
    void estimateBeyond32Bits();
    void millimetreRowsRoundTrip();
    void intervalAtOneMillimetre();
    void refusalSaysWhy();
    void earlierSetOfAnotherUserStays();
    void killedSplitLeavesWholeSet();
    void staleHeaderSurvey_data();
    void staleHeaderSurvey();
    void trueDepthSurvey_data();
    void trueDepthSurvey();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestSplitFile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestSplitFile::split_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QVector<qint32>>("counts");
    QTest::addColumn<int>("mode");
    QTest::addColumn<RangeList>("ranges");
    QTest::addColumn<double>("interval");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QVector<PieceSpec>>("pieces");
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<int>("infoLines");

    // One count is one centimetre. Depths 1000 1040 1080 1100 | 1150 1199 1200 | 1260.
    QTest::newRow("interval 100 cm") << 1000 << QVector<qint32>{0, 40, 80, 100, 150, 199, 200, 260} << 1
                                     << QVector<QPair<float, float>>{} << 1.0 << "BH1_100cm"
                                     << QVector<PieceSpec>{{"BH1_1000cm.qsi", 1000, {0, 1, 2, 3}, {0, 40, 80, 100}},
                                                           {"BH1_1100cm.qsi", 1100, {4, 5, 6}, {50, 99, 100}},
                                                           {"BH1_1200cm.qsi", 1200, {7}, {60}}}
                                     << QList<int>{33, 67, 100} << 1;
    // The last row closes a piece: a header-only piece follows, said.
    QTest::newRow("interval, last row closes")
        << 1000 << QVector<qint32>{0, 50, 100} << 1 << QVector<QPair<float, float>>{} << 1.0 << "BH1_100cm"
        << QVector<PieceSpec>{{"BH1_1000cm.qsi", 1000, {0, 1, 2}, {0, 50, 100}}, {"BH1_1100cm.qsi", 1100, {}, {}}}
        << QList<int>{100, 100} << 2;
    // Rows at 10.00 to 11.00 m and 20.00 to 20.50 m: the metres of the gap get no pieces (said), the row at 20.00 m
    // ends the piece of 19 m, never folded into the piece of 11 m.
    QTest::newRow("interval over a gap") << 1000 << QVector<qint32>{0, 50, 100, 1000, 1050} << 1
                                         << QVector<QPair<float, float>>{} << 1.0 << "BH1_100cm"
                                         << QVector<PieceSpec>{{"BH1_1000cm.qsi", 1000, {0, 1, 2}, {0, 50, 100}},
                                                               {"BH1_1900cm.qsi", 1900, {3}, {100}},
                                                               {"BH1_2000cm.qsi", 2000, {4}, {50}}}
                                         << QList<int>{82, 91, 100} << 2;
    // A row a little past a piece's end begins the next piece.
    QTest::newRow("interval, row past the end")
        << 1000 << QVector<qint32>{0, 60, 101, 160} << 1 << QVector<QPair<float, float>>{} << 1.0 << "BH1_100cm"
        << QVector<PieceSpec>{{"BH1_1000cm.qsi", 1000, {0, 1}, {0, 60}}, {"BH1_1100cm.qsi", 1100, {2, 3}, {1, 60}}}
        << QList<int>{50, 100} << 1;
    // One row: its metre holds it.
    QTest::newRow("interval, one row") << 2800 << QVector<qint32>{0} << 1 << QVector<QPair<float, float>>{} << 1.0
                                       << "BH1_100cm" << QVector<PieceSpec>{{"BH1_2800cm.qsi", 2800, {0}, {0}}}
                                       << QList<int>{100} << 1;
    // No pulses: no piece count to divide by; only 100 at the end.
    QTest::newRow("interval, no pulses") << 1000 << QVector<qint32>{0, 0, 0} << 1 << QVector<QPair<float, float>>{}
                                         << 0.25 << "BH1_25cm"
                                         << QVector<PieceSpec>{{"BH1_1000cm.qsi", 1000, {0, 1, 2}, {0, 0, 0}}}
                                         << QList<int>{100} << 1;

    // Depths 1000, 1050, ... 2500 (31 rows).
    QVector<qint32> even;
    for (int i = 0; i <= 30; ++i)
        even << 50 * i;
    QVector<qint32> tail;
    for (int i = 5; i <= 20; ++i)
        tail << 50 * (i - 5);
    QTest::newRow("depth ranges, one not found")
        << 1000 << even << 0 << QVector<QPair<float, float>>{{12.5f, 20.0f}, {30.0f, 40.0f}} << 0.0 << "BH1_文件分割"
        << QVector<PieceSpec>{{"BH1_1250cm_2000cm.qsi", 1250, seq(5, 20), tail},
                              {"BH1_3000cm_4000cm.qsi", 3000, {}, {}}}
        << QList<int>{50, 100, 100} << 2;
    // The first row lies below the range start: it keeps its depth (count 40 from the range start).
    QTest::newRow("depth, first row below the start")
        << 1000 << even << 0 << QVector<QPair<float, float>>{{12.6f, 13.6f}} << 0.0 << "BH1_文件分割"
        << QVector<PieceSpec>{{"BH1_1260cm_1360cm.qsi", 1260, {6, 7}, {40, 90}}} << QList<int>{100, 100} << 1;
    // A range from above the first row holds the rows within it, each at its depth (counted from the range's
    // start); two overlapping ranges share rows; a range wholly above the rows holds none, said.
    QTest::newRow("depth, from above the file and overlapping")
        << 1000 << even << 0
        << QVector<QPair<float, float>>{{9.0f, 11.0f}, {12.5f, 13.5f}, {13.0f, 14.0f}, {8.0f, 9.0f}} << 0.0
        << "BH1_文件分割"
        << QVector<PieceSpec>{{"BH1_900cm_1100cm.qsi", 900, {0, 1, 2}, {100, 150, 200}},
                              {"BH1_1250cm_1350cm.qsi", 1250, {5, 6, 7}, {0, 50, 100}},
                              {"BH1_1300cm_1400cm.qsi", 1300, {6, 7, 8}, {0, 50, 100}},
                              {"BH1_800cm_900cm.qsi", 800, {}, {}}}
        << QList<int>{25, 50, 75, 100, 100} << 2;
    // Rows at 10.00 to 11.00 m and 20.00 to 20.50 m: a range in the gap holds none, said with the gap.
    QTest::newRow("depth, range in a gap")
        << 1000 << QVector<qint32>{0, 50, 100, 1000, 1050} << 0 << QVector<QPair<float, float>>{{15.0f, 16.0f}} << 0.0
        << "BH1_文件分割" << QVector<PieceSpec>{{"BH1_1500cm_1600cm.qsi", 1500, {}, {}}} << QList<int>{100, 100} << 2;
    // Ends given the wrong way round are taken in order, said.
    QTest::newRow("depth, swapped ends") << 1000 << even << 0 << QVector<QPair<float, float>>{{13.5f, 12.5f}} << 0.0
                                         << "BH1_文件分割"
                                         << QVector<PieceSpec>{{"BH1_1250cm_1350cm.qsi", 1250, {5, 6, 7}, {0, 50, 100}}}
                                         << QList<int>{100, 100} << 2;
    // One row, and rows that share one count: the range from their depth holds them.
    QTest::newRow("depth, one row") << 2800 << QVector<qint32>{0} << 0 << QVector<QPair<float, float>>{{28.0f, 29.0f}}
                                    << 0.0 << "BH1_文件分割"
                                    << QVector<PieceSpec>{{"BH1_2800cm_2900cm.qsi", 2800, {0}, {0}}}
                                    << QList<int>{100, 100} << 1;
    QTest::newRow("depth, rows sharing one count")
        << 2800 << QVector<qint32>{5, 5, 5} << 0 << QVector<QPair<float, float>>{{28.0f, 29.0f}} << 0.0
        << "BH1_文件分割" << QVector<PieceSpec>{{"BH1_2800cm_2900cm.qsi", 2800, {0, 1, 2}, {5, 5, 5}}}
        << QList<int>{100, 100} << 1;
    // Touching ranges are half-open where they touch: the row at 13.5 m is in the second piece only; the
    // second range touches none at its end and keeps its end row.
    QTest::newRow("depth, touching ranges share no row")
        << 1000 << even << 0 << QVector<QPair<float, float>>{{12.5f, 13.5f}, {13.5f, 14.5f}} << 0.0 << "BH1_文件分割"
        << QVector<PieceSpec>{{"BH1_1250cm_1350cm.qsi", 1250, {5, 6}, {0, 50}},
                              {"BH1_1350cm_1450cm.qsi", 1350, {7, 8, 9}, {0, 50, 100}}}
        << QList<int>{50, 100, 100} << 1;
    // Only the second pair filled in reaches the worker as one range; a range ending on a row includes it.
    QTest::newRow("depth, end row included")
        << 1000 << even << 0 << QVector<QPair<float, float>>{{24.0f, 25.0f}} << 0.0 << "BH1_文件分割"
        << QVector<PieceSpec>{{"BH1_2400cm_2500cm.qsi", 2400, {28, 29, 30}, {0, 50, 100}}} << QList<int>{100, 100} << 1;
}

void TestSplitFile::split()
{
    QFETCH(int, start);
    QFETCH(QVector<qint32>, counts);
    QFETCH(int, mode);
    QFETCH(RangeList, ranges);
    QFETCH(double, interval);
    QFETCH(QString, folder);
    QFETCH(QVector<PieceSpec>, pieces);
    QFETCH(QList<int>, progress);
    QFETCH(int, infoLines);

    const QString source = m_dir->filePath("BH1.qsi");
    const QVector<QsiRow> rows = sourceRows(counts);
    QVERIFY(ProbeFileWriter::writeQsi(source, sourceHeader(start), rows));
    const QByteArray sourceBytes = ProbeFileWriter::readBytes(source);
    LYNXheader written;
    std::memcpy(&written, sourceBytes.constData(), 512);

    const Run run = runSplit(source, mode, ranges, interval);
    QCOMPARE(run.progress, progress);
    QCOMPARE(run.info.size(), infoLines);
    const QDir out(m_dir->filePath(folder));
    QStringList names;
    for (const PieceSpec &p : pieces)
        names << p.name;
    names.sort();
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    for (const PieceSpec &p : pieces)
        QCOMPARE(ProbeFileWriter::readBytes(out.filePath(p.name)).toHex(), expectedPiece(written, rows, p).toHex());
    QCOMPARE(ProbeFileWriter::readBytes(source), sourceBytes);
    // The folder is an ordinary one, not a private temporary folder.
    QVERIFY(QFileInfo(m_dir->filePath(folder)).permissions() & QFileDevice::ReadOther);
}

void TestSplitFile::repeatedSplitSparesUserFiles()
{
    const QString source = m_dir->filePath("BH1.qsi");
    QVERIFY(ProbeFileWriter::writeQsi(source, sourceHeader(1000), sourceRows({0, 50, 100, 150})));
    const QDir folder(m_dir->filePath("BH1_100cm"));
    QVERIFY(QDir().mkpath(folder.filePath("notes")));
    // An earlier piece of this source that this run does not write again, and files of the user's.
    const QStringList userFiles = {"notes/keep.qsi", "BH1_report.txt", "BH2_1000cm.qsi", "BH1_1000cm_1100cm.qsi",
                                   "BH1_x00cm.qsi"};
    for (const QString &f : userFiles)
        QVERIFY(ProbeFileWriter::writeBytes(folder.filePath(f), "mine"));
    QVERIFY(ProbeFileWriter::writeBytes(folder.filePath("BH1_900cm.qsi"), "old piece"));
    QVERIFY(ProbeFileWriter::writeBytes(folder.filePath("BH1_1000cm.qsi"), "old piece"));
    const Run run = runSplit(source, 1, {}, 1.0);
    QCOMPARE(run.progress.last(), 100);
    for (const QString &f : userFiles)
        QCOMPARE(ProbeFileWriter::readBytes(folder.filePath(f)), QByteArray("mine"));
    QVERIFY(!QFile::exists(folder.filePath("BH1_900cm.qsi")));
    QVERIFY(ProbeFileWriter::readBytes(folder.filePath("BH1_1000cm.qsi")).size() > 512);
    QVERIFY(QFile::exists(folder.filePath("BH1_1100cm.qsi")));
}

void TestSplitFile::refusals_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("empty source list") << 0;
    QTest::newRow("unreadable header") << 1;
    QTest::newRow("backward file") << 2;
    QTest::newRow("zero interval") << 3;
    QTest::newRow("negative interval") << 4;
}

void TestSplitFile::refusals()
{
    QFETCH(int, kind);
    QString source = m_dir->filePath("BH1.qsi");
    LYNXheader h = sourceHeader(1000);
    if (kind == 2)
        h.move_dir = 2;
    QVERIFY(ProbeFileWriter::writeQsi(source, h, sourceRows({0, 50, 100})));
    if (kind == 1)
        QVERIFY(ProbeFileWriter::writeBytes(source, QByteArray(300, 'q')));
    LogCapture log;
    const Run run = runSplit(kind == 0 ? QString() : source, kind == 2 ? 0 : 1, {{10.0f, 10.5f}},
                             kind == 3   ? 0.0
                             : kind == 4 ? -1.0
                                         : 0.5);
    QCOMPARE(run.progress, QList<int>{-1});
    if (kind == 0)
        QVERIFY(log.contains("splitFileDoWorker: 源文件列表为空!"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

void TestSplitFile::failedPieceIsRemoved()
{
    const QString source = m_dir->filePath("BH1.qsi");
    QVector<qint32> counts;
    for (int i = 0; i < 400; ++i)
        counts << i;
    QVERIFY(ProbeFileWriter::writeQsi(source, sourceHeader(1000), sourceRows(counts)));
    Run run;
    {
        // Pieces of 100 rows (3,712 bytes) fit; the limit stops the writes within the first one's bigger
        // neighbour: every piece here is 100 cm, so set the limit below one piece.
        FileSizeLimit limit(512 + 50 * kWidth * 2);
        QVERIFY(limit.isActive());
        run = runSplit(source, 1, {}, 1.0);
    }
    QCOMPARE(run.progress.last(), -1);
    const QDir folder(m_dir->filePath("BH1_100cm"));
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

void TestSplitFile::estimateBeyond32Bits()
{
    // 300,000 rows and a range 80 m below the start: 8,000 cm x 300,000 = 2.4e9, past 32 bits.
    constexpr qint64 kRows = 300000;
    const QString source = m_dir->filePath("deep.qsi");
    LYNXheader h = sourceHeader(0, 100000); // 1 mm: ten counts per centimetre
    h.total_pulses = qint32(kRows - 1);
    h.rows = qint32(kRows);
    QVERIFY(ProbeFileWriter::writeQsi(source, h, {}, false));
    QVector<QsiRow> chunk;
    for (qint64 i = 0; i < kRows; ++i) {
        chunk << ProbeFileWriter::row(kWidth, qint32(i));
        if (chunk.size() == 100000) {
            QVERIFY(ProbeFileWriter::writeQsiRowsAt(source, kWidth, i + 1 - chunk.size(), chunk));
            chunk.clear();
        }
    }
    const Run run = runSplit(source, 0, {{80.0f, 80.5f}}, 0.0);
    QCOMPARE(run.progress, (QList<int>{100, 100}));
    QCOMPARE(run.info.size(), 1); // the closing line only
    const QByteArray piece = ProbeFileWriter::readBytes(m_dir->filePath("deep_文件分割/deep_8000cm_8050cm.qsi"));
    // Rows 80,000 (8,000 cm) to 80,500 (8,050.0 cm): depths are exact, 8,050.1 cm lies past the end.
    QCOMPARE(piece.size(), 512 + 501 * kWidth * 2);
    LYNXheader ph;
    std::memcpy(&ph, piece.constData(), 512);
    QCOMPARE(ph.rows, 501);
    QCOMPARE(MiscUtils::getHeaderBeginDepth(&ph), 8000);
    QCOMPARE(ph.total_pulses, 500);
    QCOMPARE(ph.data_size, 501 * kWidth * 2);
    QCOMPARE(ph.file_length, 512 + 501 * kWidth * 2);
}

void TestSplitFile::intervalAtOneMillimetre()
{
    // One count is one millimetre: depths 1000 1040 1099.4 1099.5 1100 | 1100.4 1199.6 1200 | 1200.5 cm.
    // A row closes its piece only at the piece's end itself, 1099.5 cm included; its counts move by whole
    // metres' worth of counts, so every row keeps its depth to the millimetre.
    const QString source = m_dir->filePath("BH1.qsi");
    const QVector<QsiRow> rows = sourceRows({0, 400, 994, 995, 1000, 1004, 1996, 2000, 2005});
    QVERIFY(ProbeFileWriter::writeQsi(source, sourceHeader(1000, 100000), rows));
    const QByteArray sourceBytes = ProbeFileWriter::readBytes(source);
    LYNXheader written;
    std::memcpy(&written, sourceBytes.constData(), 512);
    QCOMPARE(MiscUtils::getHeaderPulseStep(&written), 1.0);

    const Run run = runSplit(source, 1, {}, 1.0);
    QCOMPARE(run.progress.last(), 100);
    const QVector<PieceSpec> pieces{{"BH1_1000cm.qsi", 1000, {0, 1, 2, 3, 4}, {0, 400, 994, 995, 1000}},
                                    {"BH1_1100cm.qsi", 1100, {5, 6, 7}, {4, 996, 1000}},
                                    {"BH1_1200cm.qsi", 1200, {8}, {5}}};
    const QDir out(m_dir->filePath("BH1_100cm"));
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"BH1_1000cm.qsi", "BH1_1100cm.qsi", "BH1_1200cm.qsi"}));
    for (const PieceSpec &p : pieces)
        QCOMPARE(ProbeFileWriter::readBytes(out.filePath(p.name)).toHex(), expectedPiece(written, rows, p).toHex());
}

void TestSplitFile::millimetreRowsRoundTrip()
{
    // 10 m to 22 m at 1 mm per row and per count: 12,001 rows.
    const QString source = m_dir->filePath("BH1.qsi");
    QVector<qint32> counts;
    for (int i = 0; i <= 12000; ++i)
        counts << i;
    const LYNXheader h = sourceHeader(1000, 100000);
    QVERIFY(ProbeFileWriter::writeQsi(source, h, sourceRows(counts)));
    const QByteArray sourceBytes = ProbeFileWriter::readBytes(source);

    const Run run = runSplit(source, 0, {{10.0f, 15.0f}, {15.0f, 22.0f}}, 0.0);
    QCOMPARE(run.progress.last(), 100);
    QVERIFY2(!run.info.isEmpty() && run.info.last().contains(QStringLiteral("文件分割完成")),
             qPrintable(run.info.join('\n')));
    const QString first = m_dir->filePath("BH1_文件分割/BH1_1000cm_1500cm.qsi");
    const QString second = m_dir->filePath("BH1_文件分割/BH1_1500cm_2200cm.qsi");
    const QByteArray a = ProbeFileWriter::readBytes(first), b = ProbeFileWriter::readBytes(second);
    const int rowBytes = 2 * kWidth;
    // Each row in exactly one piece: 10.000 to 14.999 m, then 15.000 to 22.000 m.
    QCOMPARE((a.size() - 512) / rowBytes, 5000);
    QCOMPARE((b.size() - 512) / rowBytes, 7001);
    // Counts keep their 1 mm steps, moved by the whole counts between the starts.
    for (int piece = 0; piece < 2; ++piece) {
        const QByteArray &bytes = piece == 0 ? a : b;
        for (int r = 0; 512 + (r + 1) * rowBytes <= bytes.size(); ++r) {
            qint32 count;
            std::memcpy(&count, bytes.constData() + 512 + (r + 1) * rowBytes - 12, 4);
            QCOMPARE(count, qint32(r));
        }
    }
    LYNXheader hb;
    std::memcpy(&hb, b.constData(), 512);
    QCOMPARE(MiscUtils::getHeaderBeginDepth(&hb), 1500);
    QCOMPARE(hb.total_pulses, 7000);

    // Merged back (the second appended below the first): the source's rows and depths.
    FileProcessAssistant worker;
    QList<int> progress;
    connect(&worker, &FileProcessAssistant::mergeProgressPrompt, [&](int v) { progress << v; });
    worker.setSourceFiles({first, second});
    worker.setDestFiles({m_dir->filePath("merged.qsi")});
    worker.setOverlap(false);
    worker.mergeQsiFileDoWorker();
    QCOMPARE(progress.last(), 100);
    const QByteArray merged = ProbeFileWriter::readBytes(m_dir->filePath("merged.qsi"));
    QCOMPARE(merged.mid(512).toHex(), sourceBytes.mid(512).toHex());
    LYNXheader hm;
    std::memcpy(&hm, merged.constData(), 512);
    QCOMPARE(MiscUtils::getHeaderBeginDepth(&hm), 1000);
    QCOMPARE(hm.rows, 12001);
    QCOMPARE(hm.total_pulses, 12000);
    QCOMPARE(ProbeFileWriter::readBytes(source), sourceBytes);
}

void TestSplitFile::refusalSaysWhy()
{
    const QString source = m_dir->filePath("BH1.qsi");
    LYNXheader h = sourceHeader(1000);
    h.move_dir = 2;
    QVERIFY(ProbeFileWriter::writeQsi(source, h, sourceRows({0, 50, 100})));
    const Run run = runSplit(source, 1, {}, 1.0);
    QCOMPARE(run.progress, QList<int>{-1});
    QCOMPARE(run.info.size(), 1);
    QVERIFY2(run.info.first().startsWith(QStringLiteral("文件分割失败：")), qPrintable(run.info.first()));
}

using PieceRows = QVector<QPair<QString, QPair<int, int>>>; // name, (first source row, rows)
Q_DECLARE_METATYPE(PieceRows)

void TestSplitFile::staleHeaderSurvey_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<RangeList>("ranges");
    QTest::addColumn<double>("interval");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<PieceRows>("pieces");

    // Rows 1 mm apart from 28.000 to 30.999 m. Touching ranges share no row; the interval's pieces end with
    // the first row at or past their end.
    QTest::newRow("depth ranges 28-29 and 29-30 m")
        << 0 << RangeList{{28.0f, 29.0f}, {29.0f, 30.0f}} << 0.0 << "ZK7_文件分割"
        << PieceRows{{"ZK7_2800cm_2900cm.qsi", {0, 1000}}, {"ZK7_2900cm_3000cm.qsi", {1000, 1001}}};
    QTest::newRow("interval 100 cm") << 1 << RangeList{} << 1.0 << "ZK7_100cm"
                                     << PieceRows{{"ZK7_2800cm.qsi", {0, 1001}},
                                                  {"ZK7_2900cm.qsi", {1001, 1000}},
                                                  {"ZK7_3000cm.qsi", {2001, 999}}};
}

// A survey stitched to the end of a recording with B-frames by earlier releases: a header of 30 rows and
// total 0 over 3000 rows. The split works from the rows on disk: every range is found, every piece holds
// its rows at their own depths and a header that tells its own rows and size.
void TestSplitFile::staleHeaderSurvey()
{
    QFETCH(int, mode);
    QFETCH(RangeList, ranges);
    QFETCH(double, interval);
    QFETCH(QString, folder);
    QFETCH(PieceRows, pieces);
    const QString source = m_dir->filePath("ZK7.qsi");
    QVERIFY(DataFileFixture::writeStaleHeaderQsi(source, DataFileFixture::header(774, 2800), 3000, 2));
    QCOMPARE(ProbeFileWriter::readHeader(source).rows, 30);
    const QVector<double> sourceDepths = BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(source));
    QCOMPARE(sourceDepths.size(), 3000);

    const Run run = runSplit(source, mode, ranges, interval);
    QCOMPARE(run.progress.last(), 100);
    QCOMPARE(run.info.size(), 1);
    QCOMPARE(run.info.last(),
             QStringLiteral("文件分割完成：%1 个文件已写入文件夹 %2").arg(pieces.size()).arg(m_dir->filePath(folder)));
    for (const auto &piece : pieces) {
        const QString path = m_dir->filePath(folder + "/" + piece.first);
        const QVector<double> depths = BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(path));
        QCOMPARE(depths.size(), piece.second.second);
        for (int r = 0; r < depths.size(); r += 37)
            QVERIFY2(qAbs(depths[r] - sourceDepths[piece.second.first + r]) < 1e-6,
                     qPrintable(QStringLiteral("%1 row %2: %3 cm").arg(piece.first).arg(r).arg(depths[r])));
        QCOMPARE(depths.last(), sourceDepths[piece.second.first + piece.second.second - 1]);
        QCOMPARE(ProbeFileWriter::headerDisagreement(path), QString());
    }
}

void TestSplitFile::trueDepthSurvey_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<RangeList>("ranges");
    QTest::addColumn<double>("interval");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<PieceRows>("pieces");

    // Rows 1 mm apart from 12.350 to 14.350 m under a header whose start is 0.
    QTest::newRow("depth ranges 12.5-13.5 and 13.5-14.35 m")
        << 0 << RangeList{{12.5f, 13.5f}, {13.5f, 14.35f}} << 0.0 << "ZK5_文件分割"
        << PieceRows{{"ZK5_1250cm_1350cm.qsi", {150, 1000}}, {"ZK5_1350cm_1435cm.qsi", {1150, 851}}};
    // The pieces lie on the metre grid from the one holding the first row: none above the rows.
    QTest::newRow("interval 100 cm") << 1 << RangeList{} << 1.0 << "ZK5_100cm"
                                     << PieceRows{{"ZK5_1200cm.qsi", {0, 651}},
                                                  {"ZK5_1300cm.qsi", {651, 1000}},
                                                  {"ZK5_1400cm.qsi", {1651, 350}}};
}

// A survey kept at its true depth (the add's 深度归零 answered 否): the header's start is 0, the rows' counts begin
// at 12,350 (1 mm). The split cuts by the rows' depths: every piece holds its rows at their own depths, and no
// piece lies above the rows.
void TestSplitFile::trueDepthSurvey()
{
    QFETCH(int, mode);
    QFETCH(RangeList, ranges);
    QFETCH(double, interval);
    QFETCH(QString, folder);
    QFETCH(PieceRows, pieces);
    const QString source = m_dir->filePath("ZK5.qsi");
    QVector<qint32> counts;
    for (int mm = 12350; mm <= 14350; ++mm)
        counts << mm;
    LYNXheader h = ProbeFileWriter::qsiHeader(774);
    ProbeFileWriter::setPulseStepUnits(h, 100000);
    QVERIFY(ProbeFileWriter::writeQsi(source, h, ProbeFileWriter::rowsWithEncoders(774, counts)));
    const QVector<double> sourceDepths = BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(source));

    const Run run = runSplit(source, mode, ranges, interval);
    QCOMPARE(run.progress.last(), 100);
    QCOMPARE(run.info.last(),
             QStringLiteral("文件分割完成：%1 个文件已写入文件夹 %2").arg(pieces.size()).arg(m_dir->filePath(folder)));
    QStringList names;
    for (const auto &piece : pieces)
        names << piece.first;
    QCOMPARE(QDir(m_dir->filePath(folder)).entryList(QDir::Files, QDir::Name), names);
    for (const auto &piece : pieces) {
        const QString path = m_dir->filePath(folder + "/" + piece.first);
        const QVector<double> depths = BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(path));
        QCOMPARE(depths.size(), piece.second.second);
        for (int r = 0; r < depths.size(); ++r)
            QVERIFY2(qAbs(depths[r] - sourceDepths[piece.second.first + r]) < 1e-6,
                     qPrintable(QStringLiteral("%1 row %2: %3 cm").arg(piece.first).arg(r).arg(depths[r])));
        QCOMPARE(ProbeFileWriter::headerDisagreement(path), QString());
    }
}

namespace
{

// Two users of one group, neither of them root.
constexpr gid_t kGroup = 65500;
constexpr uid_t kFirstUser = 65501;
constexpr uid_t kSecondUser = 65502;

bool giveTo(const QString &path, uid_t user, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), user, kGroup) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

// The split folder is another user's, not the group's to write: its earlier pieces cannot be removed by this user.
// Nothing before the new set is put in place looks at the folder (the pieces are written beside it): the split
// ends as a failure that names the folder and keeps the earlier set in it, in sight, as it was, with nothing of
// the new set left in the folder or hidden beside it.
void TestSplitFile::earlierSetOfAnotherUserStays()
{
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    const QString source = m_dir->filePath("BH1.qsi");
    QVERIFY(ProbeFileWriter::writeQsi(source, sourceHeader(1000), sourceRows({0, 50, 100, 150})));
    const QString folder = m_dir->filePath("BH1_100cm");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray earlier = "the first user's piece";
    QVERIFY(ProbeFileWriter::writeBytes(folder + "/BH1_1000cm.qsi", earlier));
    QVERIFY(ProbeFileWriter::writeBytes(folder + "/notes.txt", "mine"));
    QVERIFY(giveTo(folder + "/BH1_1000cm.qsi", kFirstUser, 0644));
    QVERIFY(giveTo(folder + "/notes.txt", kFirstUser, 0644));
    QVERIFY(giveTo(folder, kFirstUser, 0755));
    // The folder that holds the source and the split folder is open to both.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(source).constData(), 0644) == 0);

    Run run;
    {
        const OtherUser::Acting second(kSecondUser);
        QVERIFY(second.isActive());
        run = runSplit(source, 1, {}, 1.0);
    }
    QCOMPARE(run.progress.last(), -1);
    QCOMPARE(run.info.size(), 1);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"BH1_1000cm.qsi", "notes.txt"}));
    QCOMPARE(ProbeFileWriter::readBytes(folder + "/BH1_1000cm.qsi"), earlier);
    QCOMPARE(ProbeFileWriter::readBytes(folder + "/notes.txt"), QByteArray("mine"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"BH1.qsi", "BH1_100cm"}));
    const QString said = run.info.first();
    QVERIFY2(said.startsWith(QStringLiteral("文件分割失败：")) && said.contains(QDir::toNativeSeparators(folder)) &&
                 said.contains(QStringLiteral("原有的文件保持不变")),
             qPrintable(said));
}

namespace
{

// The pieces in folder by name, without anything else that lies there.
QMap<QString, QByteArray> pieceSet(const QString &folder)
{
    QMap<QString, QByteArray> set;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({"BH1_*cm.qsi"}, QDir::Files | QDir::Hidden))
        set.insert(name, ProbeFileWriter::readBytes(dir.filePath(name)));
    return set;
}

bool writeSource(const QString &path, qint16 mark)
{
    QVector<qint32> counts;
    for (int i = 0; i <= 50; ++i)
        counts << 10 * i;
    QVector<QsiRow> rows = sourceRows(counts);
    for (QsiRow &row : rows)
        row.tail.roll = mark; // tells the sets of two runs apart
    return ProbeFileWriter::writeQsi(path, sourceHeader(1000), rows);
}

} // namespace

// A split killed at any step leaves the folder with the previous set or the new one, never a part of
// one; the user's own file in it survives; the next split cleans what the killed one left.
void TestSplitFile::killedSplitLeavesWholeSet()
{
    // The two sets, made by runs that were not killed.
    QMap<QString, QByteArray> before, after;
    {
        QTemporaryDir ref;
        const QString src = ref.filePath("BH1.qsi");
        QVERIFY(writeSource(src, 1));
        QCOMPARE(runSplit(src, 1, {}, 1.0).progress.last(), 100);
        before = pieceSet(ref.filePath("BH1_100cm"));
        QVERIFY(writeSource(src, 2));
        QCOMPARE(runSplit(src, 1, {}, 1.0).progress.last(), 100);
        after = pieceSet(ref.filePath("BH1_100cm"));
    }
    QCOMPARE(before.size(), 6); // 0 to 500 cm in 100 cm pieces, and the header-only last one
    QVERIFY(before != after);

    // Steps: six pieces, "staged", "linked", "swapped", "done".
    for (int step = 1; step <= 10; ++step) {
        QTemporaryDir dir;
        const QString src = dir.filePath("BH1.qsi");
        const QString folder = dir.filePath("BH1_100cm");
        QVERIFY(writeSource(src, 1));
        QCOMPARE(runSplit(src, 1, {}, 1.0).progress.last(), 100);
        QVERIFY(ProbeFileWriter::writeBytes(folder + "/notes.txt", "mine"));
        QVERIFY(writeSource(src, 2));

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--split-child", src, QString::number(step)});
        QVERIFY(child.waitForStarted(30000));
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains("stopped at") && child.state() == QProcess::Running && waited.elapsed() < 60000) {
            child.waitForReadyRead(1000);
            said += child.readAllStandardOutput();
        }
        QVERIFY2(said.contains("stopped at"), said.constData());
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(30000));

        const QMap<QString, QByteArray> found = pieceSet(folder);
        QVERIFY2(found == before || found == after,
                 qPrintable(QStringLiteral("step %1: %2 pieces, a set of neither run").arg(step).arg(found.size())));
        QCOMPARE(ProbeFileWriter::readBytes(folder + "/notes.txt"), QByteArray("mine"));

        QCOMPARE(runSplit(src, 1, {}, 1.0).progress.last(), 100);
        QVERIFY(pieceSet(folder) == after);
        QCOMPARE(ProbeFileWriter::readBytes(folder + "/notes.txt"), QByteArray("mine"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"BH1.qsi", "BH1_100cm"}));
    }
}

// In a child process: split the source by 1 m and stop at the given step, waiting there to be killed.
static int splitChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int stopAt = QByteArray(argv[3]).toInt();
    FileProcessAssistant worker;
    int steps = 0;
    worker.setStepHook([&](const char *name) {
        if (++steps < stopAt)
            return;
        std::printf("stopped at %s\n", name);
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    worker.setSourceFiles({QString::fromLocal8Bit(argv[2])});
    worker.setSplitMode(1);
    worker.setPointInterval(1.0);
    worker.splitFileDoWorker();
    std::printf("stopped at the end\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--split-child") == 0)
        return splitChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSplitFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_splitfile.moc"
