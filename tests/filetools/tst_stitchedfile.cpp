// The image data file a live stitching run leaves behind, run through the real worker loop on rendered
// ring frames: the wall rows after a pull-back and return, the first strip, the version text, and a
// header that agrees with its rows when the program is killed mid-run.
#include <QtTest>

#include "filetools/qsifilerepair.h"
#include "datafiles/holefilereader.h"
#include "stitching/imagesplit.h"
#include "support/livestitchrun.h"
#include "support/probefilewriter.h"
#include "support/ringframerenderer.h"
#include "support/testpaths.h"
#include "video/playerhelpers.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace
{

constexpr int kW = 1286, kC = 1280, kH = 20;

const quint16 *rowAt(const QByteArray &bytes, int r)
{
    return reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * kW;
}

qint32 counterOf(const quint16 *row)
{
    qint32 c;
    std::memcpy(&c, row + kC, 4);
    return c;
}

// Mean absolute gray difference between a file row and wall row r + shift.
double rowError(const RingFrameRenderer &ring, const quint16 *row, int r, int shift)
{
    double sum = 0;
    int n = 0;
    for (int c = 0; c < kC; c += 5, ++n)
        sum += std::fabs(ImageSplit::grayOf565(row[c]) - ring.wall(r + shift, c));
    return sum / n;
}

// The wall row shift (-2 .. 2) that a file row matches best.
int bestShift(const RingFrameRenderer &ring, const quint16 *row, int r)
{
    int best = 0;
    double bestErr = 1e9;
    for (int s = -2; s <= 2; ++s) {
        const double e = rowError(ring, row, r, s);
        if (e < bestErr)
            bestErr = e, best = s;
    }
    return best;
}

// The child process of the kill test: a run of `frames` advances of 12 rows; after each strip it says
// "strip k" and waits for a line before the next frame, so that the parent kills it between two strips.
int stitchChild(const QString &path, int frames)
{
    LiveStitchRun run(path, 10); // 4.3 mm from the mouth: no 100 mm step is ever reached
    if (!run.start())
        return 2;
    run.frame(0);
    run.frame(0);
    run.engine->setSplitEnabled(true);
    std::string line;
    for (int k = 1; k <= frames; ++k) {
        if (!run.frame(12 * k))
            return 3;
        std::printf("strip %d\n", k);
        std::fflush(stdout);
        if (!std::getline(std::cin, line))
            return 4;
    }
    run.finish();
    return 0;
}

} // namespace

class TestStitchedFile : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void pullBackAndReturnKeepsTheWallRows();
    void firstStripAfterOnePreviewFrame();
    void stitchedColoursAreThePlayers();
    void imageFileVersionText();
    void olderStitchedFilesAreAccepted_data();
    void olderStitchedFilesAreAccepted();
    void killedRunLeavesAHeaderThatAgrees();

private:
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

void TestStitchedFile::pullBackAndReturnKeepsTheWallRows()
{
    // Up the wall 12 rows a frame to row 300, back down to row 144, then on to row 600.
    LiveStitchRun run(file("pull.qsi"), 1000);
    QVERIFY(run.start());
    QVERIFY(run.frame(0));
    QVERIFY(run.frame(0));
    run.engine->setSplitEnabled(true);
    for (int o = 12; o <= 300; o += 12)
        QVERIFY(run.frame(o));
    QVERIFY(run.frame(144));
    for (int o = 156; o <= 600; o += 12)
        QVERIFY(run.frame(o));
    QVERIFY(run.finish());

    const QByteArray bytes = ProbeFileWriter::readBytes(file("pull.qsi"));
    const LYNXheader h = ProbeFileWriter::readHeader(file("pull.qsi"));
    // Every wall row once: 20 rows of the first strip and 600 rows of travel; the survey ends at the last row's
    // own place, 19 rows' travel past the last frame's counter.
    QCOMPARE(h.rows, kH + 600);
    QCOMPARE(h.total_pulses, run.counterAt(600) + qint32(std::floor((kH - 1) * run.engine->mean() + 0.5)));
    QVERIFY(bytes.size() >= 512 + h.rows * kW * 2);
    int off = 0;
    QString where;
    for (int r = 0; r < h.rows; ++r) {
        const int s = bestShift(run.ring, rowAt(bytes, r), r);
        if (s != 0 && off++ < 5)
            where += QString(" row %1 shows wall row %2;").arg(r).arg(r + s);
    }
    QVERIFY2(off == 0, qPrintable(QString("%1 rows off:%2").arg(off).arg(where)));
}

void TestStitchedFile::firstStripAfterOnePreviewFrame()
{
    // The page starts the loop before any frame is there, and may hand it a single preview frame before
    // stitching is switched on: the first strip written is that frame's.
    LiveStitchRun run(file("first.qsi"), 1000);
    QVERIFY(run.start());
    QVERIFY(run.frame(0));
    run.engine->setSplitEnabled(true);
    for (int o = 10; o <= 40; o += 10)
        QVERIFY(run.frame(o));
    QVERIFY(run.finish());
    const QByteArray bytes = ProbeFileWriter::readBytes(file("first.qsi"));
    QCOMPARE(ProbeFileWriter::readHeader(file("first.qsi")).rows, kH + 40);
    // RGB565 and the truncating conversion leave about 6 levels of mean error; a black row is off by 128.
    for (int r = 0; r < kH + 40; ++r) {
        const double e = rowError(run.ring, rowAt(bytes, r), r, 0);
        QVERIFY2(e < 12.0, qPrintable(QString("row %1: mean gray error %2").arg(r).arg(e)));
    }
}

void TestStitchedFile::stitchedColoursAreThePlayers()
{
    // Colour bars as the recording stores them: the right half of the frame cyan, the left half red. The
    // ring's columns from 0 to 90 degrees and from 270 to 360 lie on the right, the others on the left.
    PlayerHelpers::setYuvConversionMode(nullptr); // as the player leaves SDL after each picture
    const QByteArray bars = RingFrameRenderer::barsYuv420(896, 512, false);
    LiveStitchRun run(file("bars.qsi"), 1000);
    QVERIFY(run.start());
    // One preview frame after the loop's black start: its strip is unlevelled (gain 1), so its colours are
    // the conversion's alone, and it becomes the file's first strip.
    QVERIFY(run.frame(0, bars));
    run.engine->setSplitEnabled(true);
    QVERIFY(run.frame(10, bars));
    QVERIFY(run.finish());
    const QByteArray bytes = ProbeFileWriter::readBytes(file("bars.qsi"));
    QVERIFY(ProbeFileWriter::readHeader(file("bars.qsi")).rows >= kH);
    // RGB565 keeps 5 bits of red and blue and 6 of green: within 8 and 4 levels of the source.
    auto near = [](quint16 p, const QColor &want) {
        const int r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
        return std::abs(r - want.red()) <= 8 && std::abs(g - want.green()) <= 4 && std::abs(b - want.blue()) <= 8;
    };
    // Rows 0 .. 7 stay the first strip's: the next strip moves on by at least 8 rows.
    for (int r = 1; r < 8; r += 2) {
        const quint16 *row = rowAt(bytes, r);
        for (int c : {kC / 16, kC / 8, 15 * kC / 16}) {
            const quint16 p = row[c];
            QVERIFY2(near(p, RingFrameRenderer::kBarRight),
                     qPrintable(QString("row %1 col %2: %3").arg(r).arg(c).arg(p, 4, 16, QLatin1Char('0'))));
        }
        for (int c : {3 * kC / 8, kC / 2, 5 * kC / 8}) {
            const quint16 p = row[c];
            QVERIFY2(near(p, RingFrameRenderer::kBarLeft),
                     qPrintable(QString("row %1 col %2: %3").arg(r).arg(c).arg(p, 4, 16, QLatin1Char('0'))));
        }
    }
    // The stitched strip as a picture, to look at beside the preview.
    QImage strip(kC, kH, QImage::Format_RGB16);
    for (int r = 0; r < kH; ++r)
        std::memcpy(strip.scanLine(r), rowAt(bytes, r), size_t(kC) * 2);
    QVERIFY(strip.scaled(kC, kH * 8).save(TestPaths::binaryDir() + QStringLiteral("/stitched_bars.png")));
}

void TestStitchedFile::imageFileVersionText()
{
    LiveStitchRun run(file("ZK05.qsi"), 1000);
    QVERIFY(run.start());
    QVERIFY(run.frame(0));
    QVERIFY(run.frame(0));
    run.engine->setSplitEnabled(true);
    QVERIFY(run.frame(12));
    QVERIFY(run.finish());
    const LYNXheader h = ProbeFileWriter::readHeader(file("ZK05.qsi"));
    QCOMPARE(QByteArray(h.version), QByteArray("qsi Ver20.06"));
    QCOMPARE(QByteArray(h.version + 12, 8), QByteArray(8, '\0'));
    // The record taken from the depth file keeps the depth file's own version text.
    QCOMPARE(QByteArray(run.record->lynxHeader.version), QByteArray("qsv Ver20.06"));
    // The rest of block A is still the record's.
    QCOMPARE(h.outer_radius, run.record->lynxHeader.outer_radius);
    QCOMPARE(h.pulse_step_add, run.record->lynxHeader.pulse_step_add);
    QCOMPARE(HoleFileReader::isFileCorrect(file("ZK05.qsi")), 0);
}

void TestStitchedFile::olderStitchedFilesAreAccepted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("code");
    QTest::newRow("depth file's version text") << "old.qsi"
                                               << "" << 0;
    QTest::newRow("name in capitals") << "OLD.QSI"
                                      << "" << 0;
    QTest::newRow("not named as an image file") << "old.qsv"
                                                << "" << 2;
    QTest::newRow("another version word") << "old.qsi"
                                          << "version" << 2;
    QTest::newRow("row count beyond the rows") << "old.qsi"
                                               << "rows" << 2;
    QTest::newRow("data size not the rows'") << "old.qsi"
                                             << "size" << 2;
    QTest::newRow("not the engine's row width") << "old.qsi"
                                                << "width" << 2;
    QTest::newRow("header size") << "old.qsi"
                                 << "header" << 2;
    QTest::newRow("file length not the rows'") << "old.qsi"
                                               << "length" << 2;
    QTest::newRow("no rows counted") << "old.qsi"
                                     << "no rows" << 2;
    QTest::newRow("part of a row after the rows") << "old.qsi"
                                                  << "tail" << 2;
}

void TestStitchedFile::olderStitchedFilesAreAccepted()
{
    QFETCH(QString, name);
    QFETCH(QString, change);
    QFETCH(int, code);
    // A file stitched before the version text was written: the engine's file with the depth file's text.
    {
        LiveStitchRun run(file("made.qsi"), 1000);
        QVERIFY(run.start());
        QVERIFY(run.frame(0));
        QVERIFY(run.frame(0));
        run.engine->setSplitEnabled(true);
        QVERIFY(run.frame(12));
        QVERIFY(run.frame(24));
        QVERIFY(run.finish());
    }
    QByteArray bytes = ProbeFileWriter::readBytes(file("made.qsi"));
    LYNXheader h;
    std::memcpy(&h, bytes.constData(), 512);
    std::memset(h.version, 0, sizeof h.version);
    std::strcpy(h.version, change == "version" ? "abc Ver20.06" : "qsv Ver20.06");
    if (change == "rows")
        h.rows += 1, h.data_size += kW * 2, h.file_length += kW * 2;
    else if (change == "size")
        h.data_size += 2;
    else if (change == "width")
        h.width = 3206;
    else if (change == "header")
        h.header_size = 1024;
    else if (change == "length")
        h.file_length += 2;
    else if (change == "no rows")
        h.rows = 0, h.data_size = 0, h.file_length = 512;
    else if (change == "tail")
        bytes.append(QByteArray(kW, '\0'));
    std::memcpy(bytes.data(), &h, 512);
    const QString path = m_dir.filePath(name);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), qint64(bytes.size()));
    out.close();
    QCOMPARE(HoleFileReader::isFileCorrect(path), code);
}

void TestStitchedFile::killedRunLeavesAHeaderThatAgrees()
{
    // Killed (SIGKILL, nothing runs after it) after strip k of 12, for every k.
    const int frames = 12;
    for (int k = 1; k <= frames; ++k) {
        const QString path = m_dir.filePath(QStringLiteral("killed-%1.qsi").arg(k));
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--stitch-child"), path, QString::number(frames)});
        QVERIFY(child.waitForStarted(30000));
        int seen = 0;
        while (seen < k) {
            QVERIFY2(child.canReadLine() || child.waitForReadyRead(30000), qPrintable(child.readAllStandardError()));
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (!line.startsWith("strip "))
                    continue;
                seen = line.mid(6).toInt();
                if (seen < k)
                    child.write("next\n");
            }
        }
        child.kill();
        QVERIFY(child.waitForFinished(30000));

        LYNXheader h;
        const QsiFileRepair::Check check = QsiFileRepair::check(path, &h);
        QVERIFY2(check.code == 0, qPrintable(QStringLiteral("killed after strip %1: repair check code %2, header "
                                                            "rows %3, rows on disk %4")
                                                 .arg(k)
                                                 .arg(check.code)
                                                 .arg(h.rows)
                                                 .arg(check.rowCount)));
        const QByteArray bytes = ProbeFileWriter::readBytes(path);
        QCOMPARE(h.rows, kH + 12 * k);
        QCOMPARE(h.total_pulses, counterOf(rowAt(bytes, h.rows - 1)));
        QCOMPARE(h.data_size, h.rows * kW * 2);
        QCOMPARE(h.file_length, 512 + h.data_size);
        QCOMPARE(QByteArray(h.version), QByteArray("qsi Ver20.06"));
    }
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--stitch-child") == 0) {
        QApplication app(argc, argv);
        return stitchChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QApplication app(argc, argv);
    TestStitchedFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stitchedfile.moc"
