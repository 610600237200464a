// The developer text dumps of gamma, depth and conversion files, compared byte for byte with texts written
// out by hand; the conversion files come from the conversion itself.
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "filetools/fileprocessassistant.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"

namespace
{

// Pixels per row in the conversion tests. A converted row takes 3 bytes per pixel, so 30 bytes
// here, and the fields read back start 18 bytes before the row's end.
constexpr int kWidth = 10;

// Depth is in millimetres, and the dump prints it in metres. The time of 99 and the second gamma
// value of 7.0 are fixed fillers that appear in no expected text, so a dump that printed them
// would fail the byte comparison. The parameters run gamma then temperature, while the dump's
// columns run temperature then gamma.
GrDataFileRecord grRecord(qint32 depthMm, double gamma, double temperature)
{
    GrDataFileRecord r;
    r.depth = depthMm;
    r.time = 99;
    r.gr_data = gamma;
    r.temp_data = temperature;
    r.gr_data_2 = 7.0;
    return r;
}

// The gamma dump is expected in GB18030, unlike the depth and conversion dumps, which are compared
// as UTF-8.
QByteArray gb18030(const QString &text)
{
    return QTextCodec::codecForName("GB18030")->fromUnicode(text);
}

DepthFrameInfo depthRecord(qint32 index, qint32 encoder, float inclination, float roll, float azimuth)
{
    DepthFrameInfo r;
    r.nIndex = index;
    r.nEncoder = encoder;
    r.fInclination = inclination;
    r.fRoll = roll;
    r.fAzimuth = azimuth;
    return r;
}

// Runs the worker directly and connects none of its signals, so a failed conversion is not
// reported here. The caller has to check the destination file itself, as conversionDump does with
// its size.
void convert(const QString &source, const QString &destination)
{
    FileProcessAssistant worker;
    worker.setSourceFiles({source});
    worker.setDestFiles({destination});
    worker.convertFileDoWorker();
}

} // namespace

// Each test writes an input file into its own temporary folder, runs one export on it, then
// compares the dump's bytes with a literal text and looks for the expected log lines. The refusal
// tests check instead that the input is unchanged or that no dump appeared. Column widths,
// rounding, tabs and line ends are all part of the comparison, so a change to the format means
// changing the texts here.
class TestDevExports : public QObject
{
    Q_OBJECT
private:
    // Replaced by init() before each test function and each data row. The old folder goes with its
    // files, so a dump left by an earlier row cannot satisfy a later check, and names can be
    // reused.
    QScopedPointer<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void initTestCase()
    {
        // As start-up does: the streams' default encoding is UTF-8.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    }
    void init() { m_dir.reset(new QTemporaryDir); }

    void gammaDump_data()
    {
        QTest::addColumn<bool>("currentLayout");
        QTest::newRow("current layout") << true;
        QTest::newRow("old layout") << false;
    }
    // Both header layouts must give the same text; what differs is the 1 or 0 logged for the
    // layout.
    void gammaDump()
    {
        QFETCH(bool, currentLayout);
        // The extra dot matters: this dump is named after the part before the first dot, so
        // "gam.ma.grd" gives "gam.txt".
        const QString file = path(QStringLiteral("gam.ma.grd"));
        QVector<GrDataFileRecord> records;
        records << grRecord(12500, 85.5, 23.25) << grRecord(-500, 0.0, -3.126) << grRecord(1234567, 123456.789, 100.0);
        QVERIFY(ProbeFileWriter::writeGrd(file, ProbeFileWriter::grdHeader(currentLayout), records));
        // A partial record at the end is not dumped.
        QVERIFY(ProbeFileWriter::appendBytes(file, QByteArray(30, '\3')));

        LogCapture log;
        QVERIFY(MiscUtils::exportGrFileToTxt(file));
        QVERIFY(log.contains(QStringLiteral("是否新版本的 伽马 文件 ... %1").arg(currentLayout ? 1 : 0)));
        QVERIFY(log.contains(QStringLiteral("导出伽马数据到TXT文件成功!")));
        // Values are right-aligned in 12 characters with two decimals. Depth is divided by 1000:
        // 1234567 mm is 1234.567 m, printed as 1234.57. The negative depth of -500 mm keeps its
        // sign as -0.50.
        const QString expected = QStringLiteral("深度(m)      温度(℃)         伽玛(CPS)\r\n"
                                                "       12.50       23.25       85.50\r\n"
                                                "       -0.50       -3.13        0.00\r\n"
                                                "     1234.57      100.00   123456.79\r\n");
        QCOMPARE(ProbeFileWriter::readBytes(path(QStringLiteral("gam.txt"))), gb18030(expected));
    }

    void gammaDumpRefusals()
    {
        LogCapture log;
        const QString shortFile = path(QStringLiteral("short.grd"));
        QVERIFY(ProbeFileWriter::writeBytes(shortFile, QByteArray(511, '\0')));
        QVERIFY(!MiscUtils::exportGrFileToTxt(shortFile));
        QVERIFY(log.contains(QStringLiteral("读取文件头失败!")));
        QVERIFY(!QFile::exists(path(QStringLiteral("short.txt"))));

        // A gamma file named ".txt" would be replaced by its own dump.
        const QString named = path(QStringLiteral("gamma.txt"));
        QVERIFY(ProbeFileWriter::writeGrd(named, ProbeFileWriter::grdHeader(), {grRecord(1, 2, 3)}));
        // Read before the export, so the comparison below shows whether the source was
        // overwritten.
        const QByteArray original = ProbeFileWriter::readBytes(named);
        QVERIFY(!MiscUtils::exportGrFileToTxt(named));
        QCOMPARE(ProbeFileWriter::readBytes(named), original);
    }

    void depthDump_data()
    {
        QTest::addColumn<bool>("saveMode");
        QTest::newRow("36-byte records") << true;
        QTest::newRow("20-byte records") << false;
    }
    void depthDump()
    {
        QFETCH(bool, saveMode);
        LYNXheader header = ProbeFileWriter::qsvHeader(saveMode);
        ProbeFileWriter::setPulseStepUnits(header, 40000); // 0.4 mm
        // The start depth is logged but not added to the dumped depths: the first row's 1000
        // counts at 0.4 mm give 400.0, with no trace of 321.
        header.begin_depth = 321;
        const QVector<DepthFrameInfo> records = {
            depthRecord(0, 1000, 1.5f, -2.25f, 359.75f), depthRecord(1, 1050, 0.0f, 0.0f, 0.0f),
            depthRecord(2, 1200, -0.126f, 10.0f, 90.5f), depthRecord(3, 500, 2.0f, 3.0f, 4.0f)};
        const QString source = path(QStringLiteral("d.qsv"));
        QVERIFY(ProbeFileWriter::writeQsv(source, header, records, {1700000000123LL, 1700000000163LL, 5, -1}));

        LogCapture log;
        MiscUtils::exportQsvFileToTxt(source, path(QStringLiteral("d dump.txt")));
        // The log gives 36 for both data rows, so this number is not the size of a record in the
        // file.
        QVERIFY(log.contains(QStringLiteral("pDataList.size() ... 4, 36")));
        QVERIFY(log.contains(QStringLiteral("钻孔直径 nDiameter ... 96")));
        QVERIFY(log.contains(QStringLiteral("起始深度 nBeginDepth ... 321")));
        QVERIFY(log.contains(QStringLiteral("脉冲间距 pulse ... 0.400000")));
        QVERIFY(log.contains(QStringLiteral("导出qsv文件成功!")));
        // Jumps of more than 99 counts: 1050 -> 1200 and 1200 -> 500.
        QCOMPARE(log.messages().filter(QStringLiteral("编码器数值大于100")),
                 QStringList({QStringLiteral("编码器数值大于100 ... 2, 1050, 1200, 150"),
                              QStringLiteral("编码器数值大于100 ... 3, 1200, 500, 700")}));

        // Records of 20 bytes hold an index, a count and three floats, with no room for a time, so
        // their time column is expected as 0 although the same times are passed to the writer.
        const QStringList times =
            saveMode ? QStringList{"1700000000123", "1700000000163", "5", "-1"} : QStringList{"0", "0", "0", "0"};
        const QString expected = QStringLiteral("序号\t编码器值\t深度mm\t倾角\t滚角\t方位角\t时间ms\t\r\n") +
                                 QStringLiteral("0\t1000\t400.0\t1.50\t-2.25\t359.75\t%1\t\r\n").arg(times[0]) +
                                 QStringLiteral("1\t1050\t420.0\t0.00\t0.00\t0.00\t%1\t\r\n").arg(times[1]) +
                                 QStringLiteral("2\t1200\t480.0\t-0.13\t10.00\t90.50\t%1\t\r\n").arg(times[2]) +
                                 QStringLiteral("3\t500\t200.0\t2.00\t3.00\t4.00\t%1\t\r\n").arg(times[3]);
        QCOMPARE(QString::fromUtf8(ProbeFileWriter::readBytes(path(QStringLiteral("d dump.txt")))), expected);
        // Compares the raw bytes as well, since decoding can hide a difference such as a leading
        // byte order mark.
        QCOMPARE(ProbeFileWriter::readBytes(path(QStringLiteral("d dump.txt"))), expected.toUtf8());
    }

    void depthDumpRefusals()
    {
        LogCapture log;
        const QString source = path(QStringLiteral("d.qsv"));
        QVERIFY(ProbeFileWriter::writeQsv(source, ProbeFileWriter::qsvHeader(true), {depthRecord(0, 1, 0, 0, 0)}));
        const QByteArray original = ProbeFileWriter::readBytes(source);
        // Source and destination are the same file: the export must leave it untouched and log no
        // success.
        MiscUtils::exportQsvFileToTxt(source, source);
        QCOMPARE(ProbeFileWriter::readBytes(source), original);
        QVERIFY(!log.contains(QStringLiteral("导出qsv文件成功!")));

        QVERIFY(ProbeFileWriter::writeBytes(path(QStringLiteral("s.qsv")), QByteArray(100, '\0')));
        MiscUtils::exportQsvFileToTxt(path(QStringLiteral("s.qsv")), path(QStringLiteral("s.txt")));
        QVERIFY(log.contains(QStringLiteral("读取文件头失败!")));
        QVERIFY(!QFile::exists(path(QStringLiteral("s.txt"))));
    }

    void conversionDump()
    {
        const QString qsi = path(QStringLiteral("src.qsi"));
        LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
        LYNXheader::setFieldText(header.bore_number, sizeof header.bore_number, QStringLiteral("ZK-7"));
        QVERIFY(ProbeFileWriter::writeQsi(
            qsi, header,
            {ProbeFileWriter::row(kWidth, 100, -15, 300, 3599), ProbeFileWriter::row(kWidth, 140, 20, -7, 0)}));
        // Here the name is cut at the last dot, unlike the gamma dump: "hole.v2.qsb" gives
        // "hole.v2.txt".
        const QString qsb = path(QStringLiteral("hole.v2.qsb"));
        convert(qsi, qsb);
        const QByteArray bytes = ProbeFileWriter::readBytes(qsb);
        QCOMPARE(bytes.size(), 10240 + 2 * 3 * kWidth);
        // The encoder counts are the conversion's smoothed ones: read them from the file.
        auto count = [&](int row) {
            // The count sits 18 bytes before the end of its row. With 30-byte rows after the
            // 10240-byte header, row 0's count is at 10252 and row 1's at 10282.
            return qFromLittleEndian<qint32>(bytes.constData() + 10240 + (row + 1) * 3 * kWidth - 18);
        };

        LogCapture log;
        MiscUtils::exportQsbFileToTxt(qsb);
        QVERIFY(log.contains(QStringLiteral("导出qsb文件成功!")));
        QVERIFY(log.contains(QStringLiteral("文件版本号 ... qsi Ver20.06")));
        QVERIFY(log.contains(QStringLiteral("钻孔编号 ... ZK-7")));
        QVERIFY(log.contains(QStringLiteral("展开图像宽度 ... 10")));
        QVERIFY(log.contains(QStringLiteral("展开图像高度 ... 2")));
        // The angles are dumped as the integers stored in the survey rows, without scaling: 3599
        // stays 3599.
        const QString expected = QStringLiteral("序号\t编码器值\t倾角\t滚角\t方位角\t\r\n") +
                                 QStringLiteral("0\t%1\t-15\t300\t3599\t\r\n").arg(count(0)) +
                                 QStringLiteral("1\t%1\t20\t-7\t0\t\r\n").arg(count(1));
        QCOMPARE(ProbeFileWriter::readBytes(path(QStringLiteral("hole.v2.txt"))), expected.toUtf8());
    }

    void conversionDumpRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("extraBytes");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("output");

        QTest::newRow("one byte long") << "a.qsb" << kWidth << 1 << "文件大小错误!\r\n"
                                       << "a.txt";
        QTest::newRow("no width") << "b.qsb" << 0 << 0 << "exportQsbFileToTxt: 文件头行宽无效, 拒绝处理 ... 0"
                                  << "b.txt";
        // A width of 6 makes rows of 18 bytes. The count would then start at the row's first byte,
        // leaving no room for pixels.
        QTest::newRow("width too small") << "c.qsb" << 6 << 0 << "exportQsbFileToTxt: 文件头行宽无效, 拒绝处理 ... 6"
                                         << "c.txt";
        // The dump's name would equal the input's. The output column is empty because that file
        // exists anyway, so the test skips the check for a missing dump and relies on the
        // unchanged bytes.
        QTest::newRow("named txt") << "d.txt" << kWidth << 0
                                   << "exportQsbFileToTxt: 输出文件就是输入文件, 拒绝导出 ... "
                                   << "";
    }
    void conversionDumpRefusals()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, extraBytes);
        QFETCH(QString, logLine);
        QFETCH(QString, output);

        QByteArray bytes(10240, '\0');
        const qint32 widthLe = qToLittleEndian<qint32>(width);
        bytes.replace(244, 4, reinterpret_cast<const char *>(&widthLe), 4);
        // The body has the size of two rows of kWidth whatever width the header claims, so the
        // width cases change nothing but the header field at offset 244.
        bytes += QByteArray(2 * 3 * kWidth + extraBytes, '\4');
        const QString file = path(name);
        QVERIFY(ProbeFileWriter::writeBytes(file, bytes));

        LogCapture log;
        MiscUtils::exportQsbFileToTxt(file);
        // Matches part of a message, because the line for the "named txt" case stops where further
        // text follows.
        QVERIFY2(!log.messages().filter(logLine).isEmpty(), qPrintable(log.messages().join('\n')));
        QVERIFY(!log.contains(QStringLiteral("导出qsb文件成功!")));
        QCOMPARE(ProbeFileWriter::readBytes(file), bytes);
        if (!output.isEmpty())
            QVERIFY(!QFile::exists(path(output)));
    }
};

// The exports need no windows, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestDevExports)
#include "tst_devexports.moc"
