// The add-data-files command without its dialogs: file checks, the readers of rows and side files,
// and what lands in the project database, checked with plain SQL.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlTableModel>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/holefileadder.h"
#include "datafiles/holefilereader.h"
#include "support/backwardsurvey.h"
#include "support/busyclock.h"
#include "support/depthfileshapes.h"
#include "support/filesizelimit.h"
#include "support/fulldisk.h"
#include "support/holefileadding.h"
#include "support/immutableflag.h"
#include "support/otheruser.h"
#include "support/pipeinplace.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "support/writelockgate.h"

Q_DECLARE_METATYPE(DepthFileShape)

namespace
{

constexpr int kWidth = 16; // 10 pixels and the tail

// Start depth 100 cm, 0.5 mm per pulse, diameter 96 mm.
LYNXheader qsiHeader()
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    h.begin_depth = 100;
    return h;
}

bool writeQsi(const QString &path, const QVector<qint32> &encoders, LYNXheader header = qsiHeader())
{
    QVector<QsiRow> rows;
    for (int i = 0; i < encoders.size(); ++i)
        rows << ProbeFileWriter::row(kWidth, encoders.at(i), qint16(-10 - i), qint16(20 + i), qint16(3000 + i));
    return ProbeFileWriter::writeQsi(path, header, rows);
}

LYNXheader sideHeader(bool qsv, int beginCm = 100, int diameter = 96)
{
    LYNXheader h = qsv ? ProbeFileWriter::qsvHeader(false) : ProbeFileWriter::grdHeader(true);
    h.begin_depth = qint16(beginCm);
    h.bore_diameter = qint16(diameter);
    return h;
}

DepthFrameInfo depthRecord(int index, int encoder, float angle)
{
    DepthFrameInfo r;
    r.nIndex = index;
    r.nEncoder = encoder;
    r.fInclination = angle;
    r.fRoll = angle + 1;
    r.fAzimuth = angle + 2;
    return r;
}

GrDataFileRecord grRecord(int depthMm, double gamma)
{
    GrDataFileRecord r;
    r.depth = depthMm;
    r.time = 1000 + depthMm;
    r.gr_data = gamma;
    r.temp_data = 20.5;
    r.gr_data_2 = 7.5;
    return r;
}

// A project open as the main window leaves it: index and template tables, no data file current.
struct Project {
    explicit Project(const ProjectDbFixture &fx) : path(fx.projectPath())
    {
        db.openDataBase(path);
        db.setCurrentHoleFile(path);
        db.openDataTable(0, true);
        db.openDataTable(1, true);
    }
    ~Project() { db.releaseTableModels(); }
    QString path;
    DataBaseOperation db;
};

// Adds the backward survey at qsi as its mirrored copy, the mirror question answered 是; the files added, and the side
// files the add names as not read.
int addMirrored(const ProjectDbFixture &fx, const QString &qsi, QStringList *sideFilesLeftOut)
{
    HoleFileAdder::Prompts prompts;
    prompts.askMirror = [](const QString &) { return true; };
    Project p(fx);
    HoleFileAdder adder(&p.db);
    const int added = adder.addFiles({qsi}, prompts);
    *sideFilesLeftOut = adder.sideFilesLeftOut();
    return added;
}

// Whether the add said of the side files left out what leftOut holds, line by line: each "name：" (in the fixture's
// folder) and a part of the reason.
bool saysLeftOut(const ProjectDbFixture &fx, const QStringList &said, const QStringList &leftOut)
{
    if (said.size() != leftOut.size())
        return false;
    for (int i = 0; i < leftOut.size(); ++i)
        if (!said.at(i).startsWith(fx.path(leftOut.at(i).section(QStringLiteral("："), 0, 0))) ||
            !said.at(i).contains(leftOut.at(i).section(QStringLiteral("："), 1)))
            return false;
    return true;
}

// A survey of rows image rows with its gamma file (one record per 10 mm) and one depth file, as a long
// logging run leaves them beside each other: base + ".qsi", ".grd" and "-1.qsv".
bool writeSurveyWithSideFiles(const ProjectDbFixture &fx, const QString &base, int rows)
{
    QVector<qint32> encoders(rows);
    for (int i = 0; i < rows; ++i)
        encoders[i] = 2 * i;
    QVector<GrDataFileRecord> gamma;
    for (int mm = 0; mm < rows / 10; mm += 10)
        gamma << grRecord(mm, mm / 10.0);
    QVector<DepthFrameInfo> depth;
    for (int i = 0; i < rows / 30; ++i)
        depth << depthRecord(i, 2 * i, 1);
    return writeQsi(fx.path(base + ".qsi"), encoders) &&
           ProbeFileWriter::writeGrd(fx.path(base + ".grd"), sideHeader(false), gamma) &&
           ProbeFileWriter::writeQsv(fx.path(base + "-1.qsv"), sideHeader(true), depth);
}

// Everything a project holds: its catalogue (tables, indexes and their statements) and every row of every
// table, the autoincrement counters included.
QStringList projectContents(const QString &project)
{
    PlainSql sql(project);
    QStringList out;
    for (const QVariantList &entry :
         sql.rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")) {
        QStringList fields;
        for (const QVariant &field : entry)
            fields << field.toString();
        out << fields.join(QLatin1Char('|'));
        if (entry.at(0).toString() != QLatin1String("table"))
            continue;
        for (const QVariantList &row :
             sql.rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(sqlQuoted(entry.at(1).toString())))) {
            QStringList values;
            for (const QVariant &value : row)
                values << value.toString();
            out << entry.at(1).toString() + QLatin1String(": ") + values.join(QLatin1Char(','));
        }
    }
    return out;
}

// The child of killedAddLeavesNoHalfFile: adds the survey to the project and says when it starts.
int addLoop(const QString &project, const QString &qsi)
{
    DataBaseOperation db;
    db.openDataBase(project);
    db.setCurrentHoleFile(project);
    db.openDataTable(0, true);
    db.openDataTable(1, true);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const int added = HoleFileAdder(&db).addFiles({qsi}, {});
    db.releaseTableModels();
    return added == 1 ? 0 : 3;
}

// The child of killedAddIsRolledBackAtTheNextOpen: adds the survey to the project until a write takes a file past
// limit bytes, and there stops for good, holding the project's write lock with part of its pages written, until it is
// killed. Says "held" then.
void holdAtFileSize(int)
{
    static const char held[] = "held\n";
    if (::write(STDOUT_FILENO, held, sizeof(held) - 1) < 0)
        _exit(4);
    for (;;)
        ::pause();
}

int addUntilFileSize(const QString &project, const QString &qsi, qint64 limit)
{
    struct sigaction action = {};
    action.sa_handler = holdAtFileSize;
    sigemptyset(&action.sa_mask);
    rlimit size = {};
    if (sigaction(SIGXFSZ, &action, nullptr) != 0 || getrlimit(RLIMIT_FSIZE, &size) != 0)
        return 5;
    size.rlim_cur = rlim_t(limit);
    if (setrlimit(RLIMIT_FSIZE, &size) != 0)
        return 6;
    return addLoop(project, qsi);
}

} // namespace

class TestHoleFileAdder : public QObject
{
    Q_OBJECT

private slots:
    void fileCheckCodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");

        const LYNXheader good = qsiHeader();
        const QByteArray header = ProbeFileWriter::headerBytes(good);
        const QByteArray row = ProbeFileWriter::rowBytes(kWidth, ProbeFileWriter::row(kWidth, 0));
        LYNXheader upper = good;
        ProbeFileWriter::setVersion(upper, QStringLiteral("QSI Ver20.06"));
        LYNXheader other = good;
        ProbeFileWriter::setVersion(other, QStringLiteral("qsv Ver20.06"));
        LYNXheader narrow = good;
        narrow.width = 6;
        LYNXheader zero = good;
        zero.width = 0;
        LYNXheader negative = good;
        negative.width = -4;

        QTest::newRow("short header") << header.left(511) << 1;
        QTest::newRow("not an image file") << ProbeFileWriter::headerBytes(other) + row << 2;
        QTest::newRow("version in capitals") << ProbeFileWriter::headerBytes(upper) + row << 0;
        QTest::newRow("two rows") << header + row + row << 0;
        // A file with no whole row is refused here, as every reader of rows refuses it.
        QTest::newRow("no rows") << header << 3;
        QTest::newRow("less than a row") << header + row.left(10) << 3;
        QTest::newRow("row and a half") << header + row + row.left(10) << 3;
        QTest::newRow("width 6") << ProbeFileWriter::headerBytes(narrow) + row << 3;
        QTest::newRow("width 0") << ProbeFileWriter::headerBytes(zero) + row << 3;
        QTest::newRow("negative width") << ProbeFileWriter::headerBytes(negative) << 3;
        LYNXheader huge = good;
        huge.width = std::numeric_limits<qint32>::max();
        QTest::newRow("width no file can hold") << ProbeFileWriter::headerBytes(huge) + row << 3;
    }
    void fileCheckCodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        ProjectDbFixture fx;
        const QString path = fx.path("a.qsi");
        QVERIFY(ProbeFileWriter::writeBytes(path, bytes));
        QCOMPARE(HoleFileReader::isFileCorrect(path), code);
    }

    // A 528-byte file whose header claims rows of gigabytes: refused before anything is sized from it.
    void pixelRowsOfTinyFileWithHugeWidth()
    {
        ProjectDbFixture fx;
        const QString path = fx.path("huge.qsi");
        LYNXheader header = ProbeFileWriter::qsiHeader(16);
        header.width = std::numeric_limits<qint32>::max();
        QVERIFY(ProbeFileWriter::writeBytes(path, ProbeFileWriter::headerBytes(header) + QByteArray(16, '\0')));
        HoleFileReader::PixelRows rows;
        QVERIFY(!HoleFileReader::readPixelRows(path, rows));
        QCOMPARE(rows.size(), 0);
    }

    void pixelRowsRefuseAbsurdPulseStep()
    {
        ProjectDbFixture fx;
        const QString path = fx.path("step.qsi");
        LYNXheader header = ProbeFileWriter::qsiHeader(16);
        header.pulse_step_add = 0;
        header.pulse_step = -500;
        QVERIFY(ProbeFileWriter::writeQsi(path, header, ProbeFileWriter::rowsWithEncoders(16, {0, 1, 2})));
        HoleFileReader::PixelRows rows;
        QVERIFY(!HoleFileReader::readPixelRows(path, rows));
        // Encoder counts at the ends of the range: the depths are computed without wrapping.
        header = ProbeFileWriter::qsiHeader(16);
        header.move_dir = 2;
        QVERIFY(ProbeFileWriter::writeQsi(
            path, header, ProbeFileWriter::rowsWithEncoders(16, {std::numeric_limits<qint32>::min(), 0}), false));
        QVERIFY(HoleFileReader::readPixelRows(path, rows));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.depths.at(0), -1.0 * (0.0 - double(std::numeric_limits<qint32>::min()) * 0.5 / 1000.0));
    }

    // Record numbers that wrap when the file's index offset is added: the file is refused whole.
    void depthFileRefusesWrappedIndex()
    {
        ProjectDbFixture fx;
        const QString path = fx.path("a-2.qsv");
        DepthFrameInfo first, second;
        second.nIndex = std::numeric_limits<qint32>::max();
        second.nEncoder = std::numeric_limits<qint32>::min();
        QVERIFY(ProbeFileWriter::writeQsv(path, ProbeFileWriter::qsvHeader(), {first, first, second}));
        HoleFileReader::DepthScale scale;
        scale.pulseStep = 0.5;
        scale.sign = -1;
        HoleFileReader::DepthRecords records;
        QVERIFY(!HoleFileReader::readDepthFile(path, 2, 100, scale, records));
        QCOMPARE(records.size(), 0);
        QVERIFY(HoleFileReader::readDepthFile(path, 2, 0, scale, records));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.depths.at(1), -double(std::numeric_limits<qint32>::min()) * 0.5 / 1000.0);
        scale.pulseStep = 0.0;
        records.clear();
        QVERIFY(!HoleFileReader::readDepthFile(path, 2, 0, scale, records));
    }

    void sideFileCheck_data()
    {
        QTest::addColumn<bool>("withGrd");
        QTest::addColumn<int>("qsvBegin");
        QTest::addColumn<int>("qsvDiameter");
        QTest::addColumn<bool>("expected");
        QTest::newRow("agree") << true << 100 << 96 << true;
        QTest::newRow("no gamma file") << false << 100 << 96 << false;
        QTest::newRow("start depth differs") << true << 101 << 96 << false;
        QTest::newRow("diameter differs") << true << 100 << 91 << false;
        // Start depths beyond 16 bits are compared by the split rule.
        QTest::newRow("split start depth") << true << 40000 << 96 << false;
    }
    void sideFileCheck()
    {
        QFETCH(bool, withGrd);
        QFETCH(int, qsvBegin);
        QFETCH(int, qsvDiameter);
        QFETCH(bool, expected);
        ProjectDbFixture fx;
        const QString qsi = fx.path("h-1.x.qsi");
        QVERIFY(writeQsi(qsi, {0, 1}));
        LYNXheader qsv = sideHeader(true, 100, qsvDiameter);
        MiscUtils::setHeaderBeginDepth(&qsv, qsvBegin);
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("h-1-1.qsv"), qsv, {}));
        if (withGrd)
            QVERIFY(ProbeFileWriter::writeGrd(fx.path("h-1.grd"), sideHeader(false), {}));
        QCOMPARE(HoleFileReader::isGrDataFileExist(qsi), expected);
    }

    // Depth = start + encoder x step / 1000; runs of equal counts are spread; the partial row is left out.
    void pixelRows()
    {
        ProjectDbFixture fx;
        const QString qsi = fx.path("rows.qsi");
        QVERIFY(writeQsi(qsi, {0, 0, 0, 6, 400}));
        QVERIFY(ProbeFileWriter::appendBytes(qsi, QByteArray(7, 'x')));
        HoleFileReader::PixelRows rows;
        QVERIFY(HoleFileReader::readPixelRows(qsi, rows));
        QCOMPARE(rows.pixels, (QVector<int>{0, 1, 2, 3, 4}));
        QCOMPARE(rows.encoders, (QVector<int>{0, 2, 4, 6, 400}));
        const QVector<double> depths = {1.0, 1.001, 1.002, 1.003, 1.2};
        for (int i = 0; i < depths.size(); ++i)
            QVERIFY2(qAbs(rows.depths.at(i) - depths.at(i)) < 1e-9,
                     qPrintable(QString("row %1: %2 vs %3").arg(i).arg(rows.depths.at(i)).arg(depths.at(i))));
        QCOMPARE(rows.anglesP, (QVector<int>{-10, -11, -12, -13, -14}));
        QCOMPARE(rows.anglesR, (QVector<int>{20, 21, 22, 23, 24}));
        QCOMPARE(rows.anglesH, (QVector<int>{3000, 3001, 3002, 3003, 3004}));
        QCOMPARE(rows.offsets, QVector<int>(5, 0));
    }

    // A backward survey logged on the way up, with its gamma log (a step at the fault in the middle of its travel) and
    // two depth files, added as its mirrored copy: every stored row lies at the depth of its source row, within half a
    // pulse, wherever the travel ends inside a centimetre; the copy goes in with its gamma log and depth records, the
    // gamma read back at the depths it was logged at (which the mirrored rows keep) and every depth record at the depth
    // of its count in the survey. The copy's side files were once looked for under the copy's name, not found, and the
    // hole went in without a gamma table, unsaid.
    void mirroredSurveyKeepsItsDepths_data() { BackwardSurvey::addCases(); }
    void mirroredSurveyKeepsItsDepths()
    {
        QFETCH(int, startCm);
        QFETCH(int, stepUnits);
        QFETCH(QVector<qint32>, counts);
        ProjectDbFixture fx;
        const QString qsi = fx.path("up.qsi");
        QVERIFY(BackwardSurvey::write(qsi, startCm, stepUnits, counts));
        const double stepMm = stepUnits / 100000.0;
        const auto depthMm = [&](qint32 count) { return startCm * 10.0 - count * stepMm; };
        // Logged every 10 mm from the first row's depth up to the last one's, the deepest first.
        const int fromMm = int(std::floor(depthMm(counts.first()) / 10.0)) * 10;
        const int toMm = int(std::ceil(depthMm(counts.last()) / 10.0)) * 10;
        const int faultMm = (fromMm + toMm) / 20 * 10;
        const auto gammaAt = [faultMm](int mm) { return (mm >= faultMm ? 200.0 : 50.0) + (mm / 10) % 7; };
        QVector<GrDataFileRecord> gamma;
        for (int mm = fromMm; mm >= toMm; mm -= 10)
            gamma << grRecord(mm, gammaAt(mm));
        LYNXheader grd = ProbeFileWriter::grdHeader(true);
        LYNXheader qsv = ProbeFileWriter::qsvHeader(true);
        for (LYNXheader *h : {&grd, &qsv}) {
            MiscUtils::setHeaderBeginDepth(h, startCm);
            h->bore_diameter = 96;
            h->move_dir = 2;
        }
        QVERIFY(ProbeFileWriter::writeGrd(fx.path("up.grd"), grd, gamma));
        QVector<DepthFrameInfo> first, second;
        for (int n = 0; n < counts.size(); ++n) {
            first << depthRecord(n, counts.at(n), 1);
            second << depthRecord(n, counts.at(counts.size() - 1 - n), 2);
        }
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("up-1.qsv"), qsv, first));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("up-2.qsv"), qsv, second));
        const QByteArray grdBefore = ProbeFileWriter::readBytes(fx.path("up.grd"));

        QStringList leftOut;
        QCOMPARE(addMirrored(fx, qsi, &leftOut), 1);
        QCOMPARE(leftOut, QStringList());
        // The survey's own side files stay as they were; the copy's lie beside the copy.
        QCOMPARE(ProbeFileWriter::readBytes(fx.path("up.grd")), grdBefore);
        for (const char *name : {"up_mirror.grd", "up_mirror-1.qsv", "up_mirror-2.qsv"})
            QVERIFY2(QFile::exists(fx.path(name)), name);

        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.column("SELECT file_path FROM table_primary_info"), QVariantList{fx.path("up_mirror.qsi")});
        // The copy's header tells its rows: its total is its last row's count, also where the source's counts
        // begin far from 0.
        QCOMPARE(ProbeFileWriter::headerDisagreement(fx.path("up_mirror.qsi")), QString());
        const QString table = "table_" + DataBaseOperation::tableBaseName("up_mirror.qsi");
        const QVariantList rowDepths = sql.column("SELECT depth FROM " + table + "_pixel ORDER BY pixel_depth");
        const QByteArray source = ProbeFileWriter::readBytes(qsi);
        const QVector<double> from = BackwardSurvey::rowDepthsCm(source);
        QCOMPARE(rowDepths.size(), from.size());
        // The project keeps depths to the millimetre: half a pulse, and half a millimetre of storing.
        const double half = BackwardSurvey::halfPulseCm(source) + 0.05;
        for (int i = 0; i < rowDepths.size(); ++i) {
            const double got = rowDepths.at(i).toDouble() * 100.0;
            const double want = from.at(from.size() - 1 - i);
            QVERIFY2(
                qAbs(got - want) <= half + 1e-6,
                qPrintable(QString("row %1: %2 cm, source %3 cm").arg(i).arg(got, 0, 'f', 4).arg(want, 0, 'f', 4)));
        }

        QVERIFY2(sql.tableNames().contains(table + "_grdata"), qPrintable(sql.tableNames().join(' ')));
        QHash<int, double> stored;
        for (const QVariantList &r : sql.rows("SELECT depth, gr_data FROM " + table + "_grdata"))
            stored.insert(qRound(r.at(0).toDouble() * 1000.0), r.at(1).toDouble());
        for (const GrDataFileRecord &r : qAsConst(gamma)) {
            const int mm = r.depth;
            QVERIFY2(stored.contains(mm), qPrintable(QString("no gamma at %1 mm").arg(mm)));
            QVERIFY2(qAbs(stored.value(mm) - gammaAt(mm)) < 1e-6,
                     qPrintable(QString("%1 mm: %2, logged %3").arg(mm).arg(stored.value(mm)).arg(gammaAt(mm))));
        }
        // The step lies where the copy's rows put the fault: the row just above it reads the shallow side's gamma,
        // the row at it the deep side's.
        for (const QVariant &depth : rowDepths) {
            const int mm = qRound(depth.toDouble() * 1000.0);
            if (qAbs(mm - faultMm) >= 10 && stored.contains(mm))
                QCOMPARE(stored.value(mm) >= 200.0, mm >= faultMm);
        }

        // Each depth record at its count's depth in the survey, within half a pulse and the stored millimetre.
        const QList<QVariantList> videoh =
            sql.rows("SELECT data_idx, depth, file_idx FROM " + table + "_videoh ORDER BY id");
        QCOMPARE(videoh.size(), 2 * (counts.size() - 1));
        const double tolerance = stepMm / 2000.0 + 0.0005 + 1e-9;
        for (int i = 0; i < videoh.size(); ++i) {
            const bool firstFile = i < counts.size() - 1;
            const int n = firstFile ? i + 1 : i - (counts.size() - 1) + 1;
            const qint32 count = firstFile ? counts.at(n) : counts.at(counts.size() - 1 - n);
            const double want = depthMm(count) / 1000.0;
            QCOMPARE(videoh.at(i).at(2).toInt(), firstFile ? 1 : 2);
            QVERIFY2(qAbs(videoh.at(i).at(1).toDouble() - want) <= tolerance,
                     qPrintable(QString("record %1: %2 m, survey %3 m")
                                    .arg(i)
                                    .arg(videoh.at(i).at(1).toDouble())
                                    .arg(want, 0, 'f', 5)));
        }
    }

    // Where the copy cannot take the survey's side files along, it goes in without them and the add says which and
    // why: it never reads side files of the copy's name that were not made from this survey's.
    void mirroredSurveyWithoutItsSideFiles_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("leftOut"); // "name：" and a part of the reason
        QTest::newRow("another gamma log under the copy's name")
            << "stale"
            << QStringList{"up.grd：未能随镜像文件 up_mirror.qsi 复制（已有同名文件",
                           "up-1.qsv：与之配对的文件未能复制，未随镜像文件 up_mirror.qsi 读入"};
        QTest::newRow("depth file cut inside a record")
            << "cut"
            << QStringList{"up-1.qsv：未能随镜像文件 up_mirror.qsi 复制（长度不是整条记录",
                           "up.grd：与之配对的文件未能复制"};
        QTest::newRow("a pair that disagrees") << "disagree"
                                               << QStringList{"up.grd：孔径 91 mm 与深度文件 up-1.qsv 的 96 mm 不同",
                                                              "up-1.qsv：孔径 96 mm 与伽马文件 up.grd 的 91 mm 不同"};
        QTest::newRow("no side files") << "none" << QStringList();
    }
    void mirroredSurveyWithoutItsSideFiles()
    {
        QFETCH(QString, shape);
        QFETCH(QStringList, leftOut);
        ProjectDbFixture fx;
        const QString qsi = fx.path("up.qsi");
        QVERIFY(BackwardSurvey::write(qsi, 5000, 50000, {0, 700, 2000}));
        LYNXheader grd = ProbeFileWriter::grdHeader(true);
        LYNXheader qsv = ProbeFileWriter::qsvHeader(false);
        for (LYNXheader *h : {&grd, &qsv}) {
            MiscUtils::setHeaderBeginDepth(h, 5000);
            h->bore_diameter = 96;
        }
        if (shape == "disagree")
            grd.bore_diameter = 91;
        if (shape != "none") {
            QVERIFY(ProbeFileWriter::writeGrd(fx.path("up.grd"), grd, {grRecord(50000, 5), grRecord(49000, 7)}));
            QVERIFY(ProbeFileWriter::writeQsv(fx.path("up-1.qsv"), qsv,
                                              {depthRecord(0, 0, 1), depthRecord(1, 700, 1), depthRecord(2, 2000, 1)}));
        }
        if (shape == "cut")
            QVERIFY(ProbeFileWriter::appendBytes(fx.path("up-1.qsv"), QByteArray(7, '\0')));
        // A gamma log another run left under the copy's name, and a depth file that would pair with it.
        if (shape == "stale" || shape == "none") {
            QVERIFY(ProbeFileWriter::writeGrd(fx.path("up_mirror.grd"), grd, {grRecord(100, 1)}));
            QVERIFY(ProbeFileWriter::writeQsv(fx.path("up_mirror-1.qsv"), qsv, {depthRecord(0, 0, 1)}));
        }
        const QByteArray staleBefore = ProbeFileWriter::readBytes(fx.path("up_mirror.grd"));

        QStringList said;
        QCOMPARE(addMirrored(fx, qsi, &said), 1);
        QVERIFY2(saysLeftOut(fx, said, leftOut), qPrintable(said.join('\n')));
        PlainSql sql(fx.projectPath());
        const QString table = "table_" + DataBaseOperation::tableBaseName("up_mirror.qsi");
        QVERIFY(sql.tableNames().contains(table + "_pixel"));
        QVERIFY(!sql.tableNames().contains(table + "_grdata"));
        QVERIFY(!sql.tableNames().contains(table + "_videoh"));
        // A file of the copy's name that was there stays as it was; none is left from a set not carried whole.
        QCOMPARE(ProbeFileWriter::readBytes(fx.path("up_mirror.grd")), staleBefore);
        if (shape == "cut")
            QVERIFY(!QFile::exists(fx.path("up_mirror.grd")));
    }

    // A survey whose first row the encoder counted from far below its start, rebased at the add (深度归零 answered
    // 是), with its gamma log and depth files: they are rebased with its rows, so that the gamma sample and the depth
    // record logged at a row's count lie at that row's depth, and the originals are kept beside the survey's original
    // under its "_原始文件" name. A side file the add would not read stays as it was, said as the add says it; a set
    // that cannot be rebased whole goes in with none of it, saying which and why. The side files once kept their
    // counts while the rows lost the first one's: the gamma curve and the depth records lay 2 m below the image.
    void rebasedSurveyTakesItsSideFiles_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("read");           // gamma and depth records stored
        QTest::addColumn<QStringList>("leftOut"); // "name：" and a part of the reason
        QTest::addColumn<QStringList>("kept");    // the originals kept beside the survey's
        QTest::newRow("gamma log and two depth files")
            << "pair" << true << QStringList{} << QStringList{"r_原始文件.grd", "r_原始文件-1.qsv", "r_原始文件-2.qsv"};
        QTest::newRow("gamma log only") << "grd" << false << QStringList{"r.grd：旁边没有可读取的深度文件 r-1.qsv"}
                                        << QStringList{};
        QTest::newRow("depth file only") << "qsv" << false << QStringList{} << QStringList{};
        QTest::newRow("gamma log unreadable")
            << "unreadable" << false
            << QStringList{"r.grd：无法读取（请检查读取权限）", "r-1.qsv：旁边没有可读取的伽马文件 r.grd"}
            << QStringList{};
        QTest::newRow("second depth file cut inside a record")
            << "cut" << false
            << QStringList{"r-2.qsv：未能随深度归零调整（长度不是整条记录",
                           "r.grd：与之配对的文件未能随深度归零调整，未读入"}
            << QStringList{};
        QTest::newRow("a kept gamma log of the original's name already there")
            << "kept" << false
            << QStringList{"r.grd：未能随深度归零调整（已有同名文件",
                           "r-1.qsv：与之配对的文件未能随深度归零调整，未读入"}
            << QStringList{"r_原始文件.grd"};
    }
    void rebasedSurveyTakesItsSideFiles()
    {
        QFETCH(QString, shape);
        QFETCH(bool, read);
        QFETCH(QStringList, leftOut);
        QFETCH(QStringList, kept);
        ProjectDbFixture fx;
        const QString qsi = fx.path("r.qsi");
        // 0.5 mm a count from 100 cm; the first row counted 4000 (2 m): rows every 10 mm from 3 m.
        constexpr int kFirst = 4000, kRows = 40;
        QVector<qint32> counts;
        for (int i = 0; i < kRows; ++i)
            counts << kFirst + 20 * i;
        QVERIFY(writeQsi(qsi, counts));
        const auto gammaOf = [](int row) { return (row % 2 ? 200.0 : 50.0) + row; };
        QVector<GrDataFileRecord> gamma;
        QVector<DepthFrameInfo> first, second;
        for (int i = 0; i < kRows; ++i) {
            gamma << grRecord(1000 + counts.at(i) / 2, gammaOf(i));
            (i < kRows / 2 ? first : second) << depthRecord(i, counts.at(i), float(i));
        }
        if (shape != "qsv")
            QVERIFY(ProbeFileWriter::writeGrd(fx.path("r.grd"), sideHeader(false), gamma));
        if (shape != "grd") {
            QVERIFY(ProbeFileWriter::writeQsv(fx.path("r-1.qsv"), sideHeader(true), first));
            QVERIFY(ProbeFileWriter::writeQsv(fx.path("r-2.qsv"), sideHeader(true), second));
        }
        if (shape == "cut")
            QVERIFY(ProbeFileWriter::appendBytes(fx.path("r-2.qsv"), QByteArray(7, '\0')));
        if (shape == "kept")
            QVERIFY(ProbeFileWriter::writeGrd(fx.path("r_原始文件.grd"), sideHeader(false), {grRecord(5, 1)}));
        QHash<QString, QByteArray> before;
        for (const char *name : {"r.qsi", "r.grd", "r-1.qsv", "r-2.qsv", "r_原始文件.grd"})
            if (QFile::exists(fx.path(name)))
                before.insert(name, ProbeFileWriter::readBytes(fx.path(name)));

        QStringList said;
        int added = 0;
        {
            // The gamma log another user did not let this one read; the folder and the project are this user's.
            std::unique_ptr<OtherUser::Restricted> mode;
            if (shape == "unreadable") {
                QVERIFY(OtherUser::giveToUser(QFileInfo(fx.projectPath()).absolutePath()));
                mode = std::make_unique<OtherUser::Restricted>(fx.path("r.grd"), 0600);
                QVERIFY(mode->isDone());
            }
            const OtherUser::Acting user(shape == "unreadable" ? OtherUser::kUser : ::geteuid());
            QVERIFY(user.isActive());
            HoleFileAdder::Prompts prompts;
            prompts.askRebase = [](double, const QString &) { return true; };
            Project p(fx);
            HoleFileAdder adder(&p.db);
            added = adder.addFiles({qsi}, prompts);
            said = adder.sideFilesLeftOut();
            QCOMPARE(adder.failures(), QStringList());
        }
        QCOMPARE(added, 1);
        QVERIFY2(saysLeftOut(fx, said, leftOut), qPrintable(said.join('\n')));

        PlainSql sql(fx.projectPath());
        const QString table = "table_" + DataBaseOperation::tableBaseName("r.qsi");
        const QList<QVariantList> rows =
            sql.rows("SELECT encoder, depth FROM " + table + "_pixel ORDER BY pixel_depth");
        QCOMPARE(rows.size(), kRows);
        QCOMPARE(rows.first().at(0).toInt(), 0);
        QCOMPARE(sql.tableNames().contains(table + "_grdata"), read);
        QCOMPARE(sql.tableNames().contains(table + "_videoh"), read);
        if (read) {
            // Each row's gamma is the sample logged at its count.
            QHash<int, double> stored;
            for (const QVariantList &r : sql.rows("SELECT depth, gr_data FROM " + table + "_grdata"))
                stored.insert(qRound(r.at(0).toDouble() * 1000.0), r.at(1).toDouble());
            for (int i = 0; i < kRows; ++i) {
                const int mm = qRound(rows.at(i).at(1).toDouble() * 1000.0);
                QVERIFY2(stored.contains(mm) && qAbs(stored.value(mm) - gammaOf(i)) < 1e-6,
                         qPrintable(QString("row %1 at %2 mm: gamma %3, logged %4")
                                        .arg(i)
                                        .arg(mm)
                                        .arg(stored.value(mm, -1))
                                        .arg(gammaOf(i))));
            }
            // Each depth record at the depth of the row of its count (the first record of each file is passed over).
            const QList<QVariantList> videoh = sql.rows("SELECT depth, angle_p FROM " + table + "_videoh ORDER BY id");
            QCOMPARE(videoh.size(), kRows - 2);
            for (const QVariantList &r : videoh) {
                const int i = qRound(r.at(1).toDouble());
                QVERIFY2(qAbs(r.at(0).toDouble() - rows.at(i).at(1).toDouble()) < 0.0005 + 1e-9,
                         qPrintable(QString("record of row %1: %2 m, row %3 m")
                                        .arg(i)
                                        .arg(r.at(0).toDouble())
                                        .arg(rows.at(i).at(1).toDouble())));
            }
        }
        // The survey's original is kept, and with it the originals of the side files rebased; the others stay as
        // they were.
        QCOMPARE(ProbeFileWriter::readBytes(fx.path("r_原始文件.qsi")), before.value("r.qsi"));
        for (const QString &name : kept) {
            const QString from = name == "r_原始文件.grd" && shape == "kept" ? name : QString(name).remove("_原始文件");
            QCOMPARE(ProbeFileWriter::readBytes(fx.path(name)), before.value(from));
        }
        for (const char *name : {"r.grd", "r-1.qsv", "r-2.qsv"})
            if (before.contains(name) && !kept.contains("r_原始文件" + QString(name).mid(1)))
                QVERIFY2(ProbeFileWriter::readBytes(fx.path(name)) == before.value(name), name);
        for (const char *name : {"r_原始文件.grd", "r_原始文件-1.qsv", "r_原始文件-2.qsv"})
            QCOMPARE(QFile::exists(fx.path(name)), kept.contains(name));
    }

    // A survey logged on the way up whose first row counted far from 0, rebased and then mirrored at the add: its
    // gamma log and depth records go with the rebased rows into the mirrored copy, each at the depth of its row.
    void rebasedBackwardSurveyTakesItsSideFilesIntoTheMirror()
    {
        ProjectDbFixture fx;
        const QString qsi = fx.path("up.qsi");
        // From 50 m upward, 0.5 mm a count; the first row counted 4000 (2 m): rows every 10 mm from 48 m up. Rebased,
        // row i lies at 50 m less 10 mm a row.
        constexpr int kStartCm = 5000, kFirst = 4000, kRows = 40;
        QVector<qint32> counts;
        for (int i = 0; i < kRows; ++i)
            counts << kFirst + 20 * i;
        QVERIFY(BackwardSurvey::write(qsi, kStartCm, 50000, counts));
        const auto gammaOf = [](int row) { return (row % 2 ? 200.0 : 50.0) + row; };
        QVector<GrDataFileRecord> gamma;
        QVector<DepthFrameInfo> depth;
        for (int i = 0; i < kRows; ++i) {
            gamma << grRecord(kStartCm * 10 - counts.at(i) / 2, gammaOf(i));
            depth << depthRecord(i, counts.at(i), float(i));
        }
        LYNXheader grd = ProbeFileWriter::grdHeader(true);
        LYNXheader qsv = ProbeFileWriter::qsvHeader(true);
        for (LYNXheader *h : {&grd, &qsv}) {
            MiscUtils::setHeaderBeginDepth(h, kStartCm);
            h->bore_diameter = 96;
            h->move_dir = 2;
        }
        QVERIFY(ProbeFileWriter::writeGrd(fx.path("up.grd"), grd, gamma));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("up-1.qsv"), qsv, depth));

        HoleFileAdder::Prompts prompts;
        prompts.askRebase = [](double, const QString &) { return true; };
        prompts.askMirror = [](const QString &) { return true; };
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({qsi}, prompts), 1);
            QCOMPARE(adder.sideFilesLeftOut(), QStringList());
        }
        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.column("SELECT file_path FROM table_primary_info"), QVariantList{fx.path("up_mirror.qsi")});
        const QString table = "table_" + DataBaseOperation::tableBaseName("up_mirror.qsi");
        const QVariantList rows = sql.column("SELECT depth FROM " + table + "_pixel ORDER BY pixel_depth");
        QCOMPARE(rows.size(), kRows);
        QHash<int, double> stored;
        for (const QVariantList &r : sql.rows("SELECT depth, gr_data FROM " + table + "_grdata"))
            stored.insert(qRound(r.at(0).toDouble() * 1000.0), r.at(1).toDouble());
        for (const QVariant &row : rows) {
            const int mm = qRound(row.toDouble() * 1000.0);
            const int i = (kStartCm * 10 - mm) / 10;
            QVERIFY2(i >= 0 && i < kRows && stored.contains(mm) && qAbs(stored.value(mm) - gammaOf(i)) < 1e-6,
                     qPrintable(QString("row at %1 mm: gamma %2").arg(mm).arg(stored.value(mm, -1))));
        }
        const QList<QVariantList> videoh = sql.rows("SELECT depth, angle_p FROM " + table + "_videoh ORDER BY id");
        QCOMPARE(videoh.size(), kRows - 1);
        for (const QVariantList &r : videoh) {
            const double want = (kStartCm * 10 - 10 * qRound(r.at(1).toDouble())) / 1000.0;
            QVERIFY2(qAbs(r.at(0).toDouble() - want) < 0.0005 + 1e-9,
                     qPrintable(
                         QString("record %1: %2 m, row %3 m").arg(r.at(1).toInt()).arg(r.at(0).toDouble()).arg(want)));
        }
    }

    // A rebase that cannot finish leaves the survey and every side file as they were, and nothing beside them: the
    // survey is not added, and the add says so.
    void rebaseThatFailsPartWayLeavesEveryFileAsItWas_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("the survey's original name taken") << "survey kept";
        QTest::newRow("second depth file cannot be renamed") << "immutable";
    }
    void rebaseThatFailsPartWayLeavesEveryFileAsItWas()
    {
        QFETCH(QString, shape);
        ProjectDbFixture fx;
        const QString qsi = fx.path("r.qsi");
        QVERIFY(writeQsi(qsi, {4000, 4020, 4040, 4060}));
        QVERIFY(ProbeFileWriter::writeGrd(fx.path("r.grd"), sideHeader(false),
                                          {grRecord(3000, 1), grRecord(3010, 2), grRecord(3020, 3)}));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("r-1.qsv"), sideHeader(true),
                                          {depthRecord(0, 4000, 1), depthRecord(1, 4020, 1)}));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("r-2.qsv"), sideHeader(true),
                                          {depthRecord(2, 4040, 1), depthRecord(3, 4060, 1)}));
        if (shape == "survey kept")
            QVERIFY(writeQsi(fx.path("r_原始文件.qsi"), {0, 10}));
        std::unique_ptr<ImmutableFlag> fixed;
        if (shape == "immutable") {
            fixed = std::make_unique<ImmutableFlag>(fx.path("r-2.qsv"));
            if (!fixed->isActive())
                QSKIP(qPrintable(fixed->whyNot()));
        }
        const QDir folder(QFileInfo(qsi).absolutePath());
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        // The survey's files, the project (made at its first open) aside.
        const auto surveyFiles = [&] {
            QStringList names = folder.entryList(all);
            names.removeAll(QFileInfo(fx.projectPath()).fileName());
            return names;
        };
        QHash<QString, QByteArray> before;
        for (const QString &name : surveyFiles())
            before.insert(name, ProbeFileWriter::readBytes(folder.filePath(name)));

        HoleFileAdder::Prompts prompts;
        prompts.askRebase = [](double, const QString &) { return true; };
        QStringList failures;
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({qsi}, prompts), 0);
            failures = adder.failures();
        }
        fixed.reset();
        QCOMPARE(failures, QStringList{qsi + "：深度归零失败"});
        QStringList after = surveyFiles(), names = before.keys();
        after.sort();
        names.sort();
        QCOMPARE(after, names);
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            QVERIFY2(ProbeFileWriter::readBytes(folder.filePath(it.key())) == it.value(), qPrintable(it.key()));
        QCOMPARE(PlainSql(fx.projectPath()).column("SELECT file_path FROM table_primary_info"), QVariantList());
    }

    void gammaRecords_data()
    {
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<double>("secondChannel");
        QTest::newRow("GRDATAVer") << true << 7.5;
        QTest::newRow("older file") << false << 0.0;
    }
    void gammaRecords()
    {
        QFETCH(bool, tagged);
        QFETCH(double, secondChannel);
        ProjectDbFixture fx;
        const QString grd = fx.path("g.grd");
        QVERIFY(ProbeFileWriter::writeGrd(grd, ProbeFileWriter::grdHeader(tagged), {grRecord(0, 1), grRecord(1, 2)}));
        QVERIFY(ProbeFileWriter::appendBytes(grd, QByteArray(30, '\x7f'))); // partial record
        QList<QSharedPointer<GrDataFileRecord>> records;
        QVERIFY(HoleFileReader::readGrdRecords(grd, records));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(1)->depth, 1);
        QCOMPARE(records.at(1)->time, qint64(1001));
        QCOMPARE(records.at(1)->gr_data, 2.0);
        QCOMPARE(records.at(1)->temp_data, 20.5);
        QCOMPARE(records.at(1)->gr_data_2, secondChannel);
    }

    // A step that no logging run makes cuts the records; the longest run is kept.
    void gammaJumpsAreRefused_data()
    {
        QTest::addColumn<QVector<int>>("depths");
        QTest::addColumn<QVector<int>>("kept");
        QTest::newRow("sound") << QVector<int>{0, 10, 20, 100000} << QVector<int>{0, 10, 20, 100000};
        QTest::newRow("two records far apart") << QVector<int>{0, 14900000} << QVector<int>{0};
        QTest::newRow("damaged first") << QVector<int>{14900000, 5, 6, 7} << QVector<int>{5, 6, 7};
        QTest::newRow("damaged middle") << QVector<int>{5, 6, -2000000000, 7, 8, 9} << QVector<int>{7, 8, 9};
        QTest::newRow("damaged last") << QVector<int>{5, 6, 7, 2000000000} << QVector<int>{5, 6, 7};
    }
    void gammaJumpsAreRefused()
    {
        QFETCH(QVector<int>, depths);
        QFETCH(QVector<int>, kept);
        QList<QSharedPointer<GrDataFileRecord>> records;
        for (int d : depths)
            records << QSharedPointer<GrDataFileRecord>::create(grRecord(d, 1.0));
        if (kept.size() != depths.size())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^refuseGrdJumps: "));
        QCOMPARE(HoleFileReader::refuseGrdJumps(records, HoleFileReader::kMinGrdJumpLimitMm),
                 depths.size() - kept.size());
        QVector<int> left;
        for (const auto &r : records)
            left << r->depth;
        QCOMPARE(left, kept);
    }

    // The image file's whole range is a step a run may make (a pause in the gamma log).
    void gammaJumpLimitFollowsTheImage()
    {
        LYNXheader h = ProbeFileWriter::grdHeader(true);
        h.total_pulses = 0;
        QCOMPARE(HoleFileReader::grdJumpLimitMm(h), HoleFileReader::kMinGrdJumpLimitMm);
        h.total_pulses = std::numeric_limits<qint32>::max();
        QVERIFY(HoleFileReader::grdJumpLimitMm(h) <= qint64(MiscUtils::kMaxHoleDepthM * 1000.0));
    }

    // A 616-byte gamma file with records at 0 m and 14,900 m: the add keeps one sample, not 14.9 million.
    void damagedGammaRecordIsRefusedOnAdd()
    {
        ProjectDbFixture fx;
        const QString qsi = fx.path("GJ.qsi");
        QVERIFY(writeQsi(qsi, {0, 2, 4, 6}));
        QVERIFY(ProbeFileWriter::writeGrd(fx.path("GJ.grd"), sideHeader(false),
                                          {grRecord(0, 1.0), grRecord(14900000, 2.0)}));
        QCOMPARE(QFileInfo(fx.path("GJ.grd")).size(), qint64(616));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("GJ-1.qsv"), sideHeader(true),
                                          {depthRecord(0, 0, 0), depthRecord(1, 4, 1)}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^refuseGrdOutsideRange: "));
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({qsi}, {}), 1);
        }
        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_GJ_grdata").toInt(), 1);
    }

    // Records far outside the image's depth range (its start and travel, widened by 100 m) are refused.
    void gammaRecordsOutsideTheImageAreRefused_data()
    {
        QTest::addColumn<int>("beginCm");
        QTest::addColumn<QVector<int>>("depths");
        QTest::addColumn<QVector<int>>("kept");
        QTest::newRow("within") << 100 << QVector<int>{0, 1000, 101000} << QVector<int>{0, 1000, 101000};
        QTest::newRow("one record at 8.4 km") << 100 << QVector<int>{8388608} << QVector<int>{};
        QTest::newRow("8.4 km, then the surface") << 100 << QVector<int>{8388608, 0} << QVector<int>{0};
        QTest::newRow("just beyond the margin") << 100 << QVector<int>{101001, -99001, 5} << QVector<int>{5};
        QTest::newRow("deep image") << 800000 << QVector<int>{7900000, 8000000, 8100000, 100}
                                    << QVector<int>{7900000, 8000000, 8100000};
    }
    void gammaRecordsOutsideTheImageAreRefused()
    {
        QFETCH(int, beginCm);
        QFETCH(QVector<int>, depths);
        QFETCH(QVector<int>, kept);
        LYNXheader image = qsiHeader();
        MiscUtils::setHeaderBeginDepth(&image, beginCm);
        image.total_pulses = 0;
        QList<QSharedPointer<GrDataFileRecord>> records;
        for (int d : depths)
            records << QSharedPointer<GrDataFileRecord>::create(grRecord(d, 1.0));
        if (kept.size() != depths.size())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^refuseGrdOutsideRange: "));
        QCOMPARE(HoleFileReader::refuseGrdOutsideRange(records, HoleFileReader::grdDepthRangeMm(image)),
                 depths.size() - kept.size());
        QVector<int> left;
        for (const auto &r : records)
            left << r->depth;
        QCOMPARE(left, kept);
    }

    // A record whose gamma, second gamma or temperature is no number is refused, as read from the file and named by
    // its place in it; the second channel of a log without one is no value of the log (the reader zeroes it).
    void gammaRecordsThatAreNoNumbersAreRefused_data()
    {
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<QString>("field"); // of record 2 (from 1) of three
        QTest::addColumn<double>("value");
        QTest::addColumn<QVector<int>>("refused");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const double most = std::numeric_limits<double>::max();
        QTest::newRow("gamma NaN") << true << "gamma" << nan << QVector<int>{2};
        QTest::newRow("gamma +inf") << true << "gamma" << inf << QVector<int>{2};
        QTest::newRow("gamma -inf") << true << "gamma" << -inf << QVector<int>{2};
        QTest::newRow("gamma the largest number") << true << "gamma" << most << QVector<int>{};
        QTest::newRow("temperature NaN") << true << "temperature" << nan << QVector<int>{2};
        QTest::newRow("temperature -inf") << true << "temperature" << -inf << QVector<int>{2};
        QTest::newRow("second gamma +inf") << true << "gamma2" << inf << QVector<int>{2};
        QTest::newRow("second gamma NaN, log without it") << false << "gamma2" << nan << QVector<int>{};
    }
    void gammaRecordsThatAreNoNumbersAreRefused()
    {
        QFETCH(bool, tagged);
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QVector<int>, refused);
        ProjectDbFixture fx;
        const QString grd = fx.path("n.grd");
        QVector<GrDataFileRecord> written{grRecord(0, 1.0), grRecord(100, 2.0), grRecord(200, 3.0)};
        GrDataFileRecord &r = written[1];
        if (field == QLatin1String("gamma"))
            r.gr_data = value;
        else if (field == QLatin1String("temperature"))
            r.temp_data = value;
        else
            r.gr_data_2 = value;
        QVERIFY(ProbeFileWriter::writeGrd(grd, ProbeFileWriter::grdHeader(tagged), written));
        QList<QSharedPointer<GrDataFileRecord>> records;
        QVERIFY(HoleFileReader::readGrdRecords(grd, records));
        if (!refused.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^refuseGrdNonNumbers: .*忽略 1 条 \\(首条为第 2 条\\)"));
        QCOMPARE(HoleFileReader::refuseGrdNonNumbers(records), refused);
        QVector<int> left;
        for (const auto &record : records)
            left << record->depth;
        const QVector<int> kept = refused.isEmpty() ? QVector<int>{0, 100, 200} : QVector<int>{0, 200};
        QCOMPARE(left, kept);
    }

    // The box's line on them names the records by their place in the file: the first ten, and says when there are more.
    void gammaRecordsThatAreNoNumbersAreNamed_data()
    {
        QTest::addColumn<QVector<int>>("notNumbers");
        QTest::addColumn<QString>("said");
        const QString why =
            QStringLiteral("条记录的伽马、第二道伽马或温度值不是数值（NaN 或无穷大），视为损坏，未读入");
        QTest::newRow("one") << QVector<int>{7} << QStringLiteral("1 ") + why + QStringLiteral("（第 7 条）");
        QVector<int> ten, eleven;
        for (int n = 1; n <= 11; ++n)
            (n <= 10 ? ten : eleven) << n;
        eleven = ten + eleven;
        QTest::newRow("ten") << ten
                             << QStringLiteral("10 ") + why + QStringLiteral("（第 1、2、3、4、5、6、7、8、9、10 条）");
        QTest::newRow("eleven") << eleven
                                << QStringLiteral("11 ") + why +
                                       QStringLiteral("（第 1、2、3、4、5、6、7、8、9、10 条等）");
    }
    void gammaRecordsThatAreNoNumbersAreNamed()
    {
        QFETCH(QVector<int>, notNumbers);
        QFETCH(QString, said);
        HoleFileReader::GrdOrder order;
        QCOMPARE(HoleFileAdder::grdLeftOutReasons(20, notNumbers, 0, 0, order), QStringList{said});
        // Beside the records outside the survey, in the box's one line for the log.
        QCOMPARE(HoleFileAdder::grdLeftOutReasons(20, notNumbers, 3, 0, order).size(), 2);
    }

    // A gamma record alone at 8.4 km beside a 1 m image, then one at the surface: the add keeps the surface
    // record's sample, not 8.4 million samples filled from 0 m (which took minutes and gigabytes).
    void gammaRecordFarBelowTheImageIsRefusedOnAdd()
    {
        ProjectDbFixture fx;
        const QString qsi = fx.path("GK.qsi");
        QVERIFY(writeQsi(qsi, {0, 2, 4, 6}));
        QVERIFY(ProbeFileWriter::writeGrd(fx.path("GK.grd"), sideHeader(false),
                                          {grRecord(8388608, 1.0), grRecord(0, 2.0)}));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("GK-1.qsv"), sideHeader(true),
                                          {depthRecord(0, 0, 0), depthRecord(1, 4, 1)}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^refuseGrdOutsideRange: "));
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({qsi}, {}), 1);
        }
        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_GK_grdata").toInt(), 1);
        QCOMPARE(sql.scalar("SELECT gr_data FROM table_GK_grdata").toDouble(), 2.0);
    }

    // A survey added with a first depth file of each shape the field has and a sound second one: the records of
    // the old layout go in as the probe wrote them; a file that is no whole number of records is left out whole,
    // and the add names it and why. The survey and its later depth file go in either way.
    void depthFileOfEachShape_data()
    {
        QTest::addColumn<DepthFileShape>("shape");
        for (const DepthFileShape &shape : DepthFileShapes::all()) {
            // Without a header the side files cannot be checked to agree, and none of them is read.
            if (shape.recordBytes > 0)
                QTest::newRow(qPrintable(shape.name)) << shape;
        }
    }
    void depthFileOfEachShape()
    {
        QFETCH(DepthFileShape, shape);
        ProjectDbFixture fx;
        const QString qsi = fx.path("ZK-9.qsi");
        QVERIFY(writeQsi(qsi, {0, 2, 4, 6}));
        const QString first = fx.path("ZK-9-1.qsv");
        QVERIFY(ProbeFileWriter::writeBytes(first, shape.bytes));
        // The gamma file and the second depth file agree with the first one's start depth and diameter.
        const LYNXheader depthHeader = ProbeFileWriter::readHeader(first);
        LYNXheader side = ProbeFileWriter::grdHeader(true);
        side.begin_depth = depthHeader.begin_depth;
        side.begin_depth_add = depthHeader.begin_depth_add;
        side.bore_diameter = depthHeader.bore_diameter;
        QVERIFY(ProbeFileWriter::writeGrd(fx.path("ZK-9.grd"), side, {grRecord(0, 1.0)}));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("ZK-9-2.qsv"), ProbeFileWriter::qsvHeader(true),
                                          {depthRecord(0, 0, 0), depthRecord(1, 7, 9)}));
        QStringList leftOut;
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({qsi}, {}), 1);
            leftOut = adder.sideFilesLeftOut();
        }
        PlainSql sql(fx.projectPath());
        const QList<QVariantList> videoh = sql.rows(
            "SELECT data_idx, encoder, depth, angle_p, angle_r, angle_h, file_idx FROM table_ZK_9_videoh ORDER BY id");
        const int stored = qMax(0, shape.records - 1); // the first record is passed over
        QCOMPARE(videoh.size(), stored + 1);
        // The project keeps depths and angles to 3 decimals.
        const auto sameRow = [](const QVariantList &got, const QVariantList &expected) {
            bool same = got.size() == expected.size();
            for (int c = 0; same && c < got.size(); ++c)
                same = expected.at(c).type() == QVariant::Int
                           ? got.at(c).toInt() == expected.at(c).toInt()
                           : qAbs(got.at(c).toDouble() - expected.at(c).toDouble()) < 0.00051;
            if (!same)
                qWarning() << "stored" << got << "expected" << expected;
            return same;
        };
        // Image data file: start depth 1 m, 0.5 mm per count.
        for (int i = 0; i < stored; ++i) {
            const DepthFrameInfo r = DepthFileShapes::record(i + 1);
            QVERIFY(sameRow(videoh.at(i), {r.nIndex, r.nEncoder, 1.0 + r.nEncoder * 0.5 / 1000.0,
                                           double(r.fInclination), double(r.fRoll), double(r.fAzimuth), 1}));
        }
        // The second file's indices continue from the last one stored.
        const int offset = stored > 0 ? DepthFileShapes::record(stored).nIndex : 0;
        QVERIFY(sameRow(videoh.last(), {offset + 1, 7, 1.0035, 9.0, 10.0, 11.0, 2}));
        if (shape.records >= 0) {
            QCOMPARE(leftOut, QStringList());
            return;
        }
        QCOMPARE(leftOut,
                 QStringList{first + QStringLiteral("：长度不是整条记录（每条记录 %1 字节，末尾多出 %2 字节），"
                                                    "可能未复制完整或已损坏")
                                         .arg(shape.recordBytes)
                                         .arg(shape.spareBytes)});
    }

    void depthRecords_data()
    {
        QTest::addColumn<bool>("saveMode");
        QTest::newRow("20-byte records") << false;
        QTest::newRow("36-byte records") << true;
    }
    void depthRecords()
    {
        QFETCH(bool, saveMode);
        ProjectDbFixture fx;
        const QString qsv = fx.path("d-2.qsv");
        QVERIFY(ProbeFileWriter::writeQsv(qsv, ProbeFileWriter::qsvHeader(saveMode),
                                          {depthRecord(0, 0, 1), depthRecord(1, 10, 2), depthRecord(2, 20, 3)}));
        HoleFileReader::DepthScale scale;
        scale.pulseStep = 0.5;
        scale.startDepth = 2.0;
        HoleFileReader::DepthRecords out;
        QVERIFY(HoleFileReader::readDepthFile(qsv, 2, 100, scale, out));
        // The first record after the header is passed over.
        QCOMPARE(out.dataIdx, (QVector<int>{101, 102}));
        QCOMPARE(out.encoders, (QVector<int>{10, 20}));
        QCOMPARE(out.depths, (QVector<double>{2.005, 2.01}));
        QCOMPARE(out.anglesP, (QVector<double>{2, 3}));
        QCOMPARE(out.anglesR, (QVector<double>{3, 4}));
        QCOMPARE(out.anglesH, (QVector<double>{4, 5}));
        QCOMPARE(out.fileIdx, (QVector<int>{2, 2}));
    }

    void asciiCaseOnly()
    {
        QVERIFY(DataBaseOperation::isSameTableName("ZK1_a", "zk1_A"));
        QVERIFY(!DataBaseOperation::isSameTableName("ZK1", "ZK1x"));
        // SQLite folds ASCII letters only.
        QVERIFY(!DataBaseOperation::isSameTableName(QStringLiteral("Ä1"), QStringLiteral("ä1")));
    }

    // A recording with a gamma file and "-1" and "-2" depth files but no "-3".
    void addsFileWithSideFiles()
    {
        ProjectDbFixture fx;
        const QString qsi = fx.path("ZK-7.qsi");
        QVERIFY(writeQsi(qsi, {0, 2, 2, 10}));
        QVERIFY(ProbeFileWriter::writeGrd(fx.path("ZK-7.grd"), sideHeader(false),
                                          {grRecord(0, 1.0), grRecord(2, 3.0), grRecord(3, 4.0)}));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("ZK-7-1.qsv"), sideHeader(true),
                                          {depthRecord(0, 0, 0), depthRecord(1, 4, 1), depthRecord(5, 8, 2)}));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("ZK-7-2.qsv"), sideHeader(true),
                                          {depthRecord(0, 8, 0), depthRecord(1, 12, 5)}));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("ZK-7-4.qsv"), sideHeader(true),
                                          {depthRecord(0, 0, 0), depthRecord(1, 99, 9)}));
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({qsi}, {}), 1);
            QCOMPARE(p.db.getCurrentHoleFile(), p.path);
        }
        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.column("SELECT file_path FROM table_primary_info"), QVariantList{qsi});
        QCOMPARE(sql.scalar("SELECT hole_diameter FROM table_primary_info").toInt(), 96);
        const QList<QVariantList> pixels = sql.rows("SELECT pixel_depth, encoder, depth, angle_p, angle_r, angle_h, "
                                                    "pixel_offset FROM table_ZK_7_pixel ORDER BY pixel_depth");
        QCOMPARE(pixels.size(), 4);
        QCOMPARE(pixels.at(2), (QVariantList{2, 6, 1.003, -12, 22, 3002, 0}));
        QCOMPARE(pixels.at(3).at(2).toDouble(), 1.005);
        QCOMPARE(sql.column("SELECT count(*) FROM table_ZK_7_rock").value(0).toInt(), 0);

        const QList<QVariantList> gamma =
            sql.rows("SELECT data_idx, depth, gr_data, temp_data, gr_data_2 FROM table_ZK_7_grdata ORDER BY data_idx");
        QCOMPARE(gamma.size(), 4); // one sample per millimetre, 0 to 3
        QCOMPARE(gamma.at(1).at(1).toDouble(), 0.001);
        QCOMPARE(gamma.at(1).at(2).toDouble(), 2.0);
        QCOMPARE(gamma.at(3).at(4).toDouble(), 7.5);
        QVERIFY(sql.tableNames().contains("table_ZK_7_grrock"));

        const QList<QVariantList> videoh =
            sql.rows("SELECT data_idx, encoder, depth, angle_p, angle_r, angle_h, file_idx FROM table_ZK_7_videoh "
                     "ORDER BY id");
        QCOMPARE(videoh.size(), 3);
        QCOMPARE(videoh.at(0), (QVariantList{1, 4, 1.002, 1.0, 2.0, 3.0, 1}));
        QCOMPARE(videoh.at(1), (QVariantList{5, 8, 1.004, 2.0, 3.0, 4.0, 1}));
        // The second file continues from the last index of the first.
        QCOMPARE(videoh.at(2), (QVariantList{6, 12, 1.006, 5.0, 6.0, 7.0, 2}));
    }

    // Side files that disagree are not read: rock and pixel tables only; the add says which and why.
    void disagreeingSideFilesAreLeftOut()
    {
        ProjectDbFixture fx;
        const QString qsi = fx.path("s.qsi");
        QVERIFY(writeQsi(qsi, {0, 1}));
        QVERIFY(ProbeFileWriter::writeGrd(fx.path("s.grd"), sideHeader(false, 100, 91), {grRecord(0, 1)}));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("s-1.qsv"), sideHeader(true), {depthRecord(0, 0, 0)}));
        QStringList leftOut;
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({qsi}, {}), 1);
            leftOut = adder.sideFilesLeftOut();
        }
        PlainSql sql(fx.projectPath());
        const QStringList tables = sql.tableNames();
        QVERIFY(tables.contains("table_s_pixel"));
        QVERIFY(tables.contains("table_s_rock"));
        QVERIFY(!tables.contains("table_s_grdata"));
        QVERIFY(!tables.contains("table_s_videoh"));
        QCOMPARE(leftOut, (QStringList{fx.path("s.grd") + "：孔径 91 mm 与深度文件 s-1.qsv 的 96 mm 不同，未读入",
                                       fx.path("s-1.qsv") + "：孔径 96 mm 与伽马文件 s.grd 的 91 mm 不同，未读入"}));
    }

    // A gamma log or depth file shorter than its header (an interrupted copy, 0 bytes at worst) is said as what it
    // is, never as a start depth or diameter that disagrees; a file of a whole header is read as any other.
    void sideFileCutShortIsSaidAsSuch_data()
    {
        QTest::addColumn<int>("grdBytes"); // -1: whole, with its records
        QTest::addColumn<int>("qsvBytes");
        QTest::addColumn<QStringList>("leftOut"); // "name：reason"
        const QString empty = QStringLiteral("文件为空（0 字节），可能未复制完整，未读入");
        const QString noDepth = QStringLiteral("旁边没有可读取的深度文件 s-1.qsv，未读入");
        const QString noGamma = QStringLiteral("旁边没有可读取的伽马文件 s.grd，未读入");
        QTest::newRow("empty gamma log") << 0 << -1 << QStringList{"s.grd：" + empty, "s-1.qsv：" + noGamma};
        QTest::newRow("empty depth file") << -1 << 0 << QStringList{"s.grd：" + noDepth, "s-1.qsv：" + empty};
        QTest::newRow("both empty") << 0 << 0 << QStringList{"s.grd：" + empty, "s-1.qsv：" + empty};
        QTest::newRow("gamma log cut inside its header")
            << 511 << -1
            << QStringList{"s.grd：文件只有 511 字节，不足一个文件头（512 字节），可能未复制完整，未读入",
                           "s-1.qsv：" + noGamma};
        QTest::newRow("depth file of one byte")
            << -1 << 1
            << QStringList{"s.grd：" + noDepth,
                           "s-1.qsv：文件只有 1 字节，不足一个文件头（512 字节），可能未复制完整，未读入"};
        // Its header whole, no record after it: compared, and said as a log without records.
        QTest::newRow("gamma log of its header alone") << 512 << -1 << QStringList{"s.grd：文件中没有伽马记录，未读入"};
    }

    void sideFileCutShortIsSaidAsSuch()
    {
        QFETCH(int, grdBytes);
        QFETCH(int, qsvBytes);
        QFETCH(QStringList, leftOut);
        ProjectDbFixture fx;
        const QString qsi = fx.path("s.qsi");
        QVERIFY(writeQsi(qsi, {0, 1}));
        QVERIFY(ProbeFileWriter::writeGrd(fx.path("s.grd"), sideHeader(false), {grRecord(0, 1)}));
        QVERIFY(ProbeFileWriter::writeQsv(fx.path("s-1.qsv"), sideHeader(true), {depthRecord(0, 0, 0)}));
        for (const auto &cut :
             {qMakePair(QStringLiteral("s.grd"), grdBytes), qMakePair(QStringLiteral("s-1.qsv"), qsvBytes)})
            if (cut.second >= 0)
                QVERIFY(QFile::resize(fx.path(cut.first), cut.second));
        QStringList said;
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({qsi}, {}), 1);
            said = adder.sideFilesLeftOut();
        }
        QStringList expected;
        for (const QString &line : leftOut)
            expected << fx.path(line.section(QStringLiteral("："), 0, 0)) + QStringLiteral("：") +
                            line.section(QStringLiteral("："), 1);
        QCOMPARE(said, expected);
        PlainSql sql(fx.projectPath());
        QVERIFY(sql.tableNames().contains("table_s_pixel"));
        QVERIFY(!sql.tableNames().contains("table_s_grdata"));
    }

    // Side files named on Windows: the field software writes "ZK-07.QSI" with "ZK-07.GRD" and "ZK-07-1.QSV",
    // other tools lower-case or mixed endings. Each is read whatever the case of its name, the exact name first;
    // a gamma log or depth file of the survey's name that is not read is said, with why.
    void sideFilesInAnyCase_data()
    {
        QTest::addColumn<QString>("survey");
        // Beside the survey; each gamma log and depth file with values of its own (its place in this list).
        QTest::addColumn<QStringList>("sideFiles");
        QTest::addColumn<int>("grdBeginCm");        // the gamma logs' start depth; the depth files start at 100 cm
        QTest::addColumn<QString>("gammaFrom");     // the gamma log read; empty: none
        QTest::addColumn<QStringList>("depthFrom"); // the depth files read, in order
        QTest::addColumn<QStringList>("leftOut");   // "name：reason", as the add says it

        const QString zk = QStringLiteral("ZK-07（复测） 第2次");
        QTest::newRow("field software: all in capitals")
            << zk + ".QSI" << QStringList{zk + ".GRD", zk + "-1.QSV", zk + "-2.QSV"} << 100 << zk + ".GRD"
            << QStringList{zk + "-1.QSV", zk + "-2.QSV"} << QStringList{};
        QTest::newRow("mixed case, Qsi") << "hole.Qsi" << QStringList{"hole.Grd", "hole-1.Qsv"} << 100 << "hole.Grd"
                                         << QStringList{"hole-1.Qsv"} << QStringList{};
        QTest::newRow("each in a case of its own")
            << zk + ".QSI" << QStringList{zk + ".grd", zk + "-1.QSV", zk + "-2.qsv", zk + "-3.Qsv"} << 100
            << zk + ".grd" << QStringList{zk + "-1.QSV", zk + "-2.qsv", zk + "-3.Qsv"} << QStringList{};
        QTest::newRow("lower case") << "zk7.qsi" << QStringList{"zk7.grd", "zk7-1.qsv"} << 100 << "zk7.grd"
                                    << QStringList{"zk7-1.qsv"} << QStringList{};
        QTest::newRow("lower-case survey, side files in capitals")
            << "zk7.qsi" << QStringList{"zk7.GRD", "zk7-1.QSV"} << 100 << "zk7.GRD" << QStringList{"zk7-1.QSV"}
            << QStringList{};
        QTest::newRow("exact name preferred")
            << "hole.QSI" << QStringList{"hole.GRD", "hole.grd", "hole-1.QSV"} << 100 << "hole.grd"
            << QStringList{"hole-1.QSV"} << QStringList{"hole.GRD：与 hole.grd 仅字母大小写不同，只取 hole.grd"};
        QTest::newRow("two gamma logs differing only by case")
            << "hole.QSI" << QStringList{"hole.GRD", "hole.Grd", "hole-1.QSV"} << 100 << "" << QStringList{}
            << QStringList{"hole.GRD：有多个仅字母大小写不同的同名文件，无法确定读取哪一个",
                           "hole.Grd：有多个仅字母大小写不同的同名文件，无法确定读取哪一个",
                           "hole-1.QSV：旁边没有可读取的伽马文件 hole.grd，未读入"};
        QTest::newRow("two first depth files differing only by case")
            << "hole.QSI" << QStringList{"hole.GRD", "hole-1.QSV", "hole-1.qsV"} << 100 << "" << QStringList{}
            << QStringList{"hole-1.QSV：有多个仅字母大小写不同的同名文件，无法确定读取哪一个",
                           "hole-1.qsV：有多个仅字母大小写不同的同名文件，无法确定读取哪一个",
                           "hole.GRD：旁边没有可读取的深度文件 hole-1.qsv，未读入"};
        // The series goes on past a file it cannot tell apart, as past a damaged one.
        QTest::newRow("second depth file in two cases")
            << "hole.QSI" << QStringList{"hole.GRD", "hole-1.QSV", "hole-2.QSV", "hole-2.qsV", "hole-3.QSV"} << 100
            << "hole.GRD" << QStringList{"hole-1.QSV", "hole-3.QSV"}
            << QStringList{"hole-2.QSV：有多个仅字母大小写不同的同名文件，无法确定读取哪一个",
                           "hole-2.qsV：有多个仅字母大小写不同的同名文件，无法确定读取哪一个"};
        QTest::newRow("headers disagree")
            << zk + ".QSI" << QStringList{zk + ".GRD", zk + "-1.QSV"} << 101 << "" << QStringList{}
            << QStringList{zk + ".GRD：起始深度 101 cm 与深度文件 " + zk + "-1.QSV 的 100 cm 不同，未读入",
                           zk + "-1.QSV：起始深度 100 cm 与伽马文件 " + zk + ".GRD 的 101 cm 不同，未读入"};
        QTest::newRow("gamma log without its first depth file")
            << "hole.QSI" << QStringList{"hole.GRD", "hole-2.QSV"} << 100 << "" << QStringList{}
            << QStringList{"hole.GRD：旁边没有可读取的深度文件 hole-1.qsv，未读入"};
        // A recording without a gamma log: nothing to say.
        QTest::newRow("depth file without a gamma log")
            << "hole.QSI" << QStringList{"hole-1.QSV"} << 100 << "" << QStringList{} << QStringList{};
    }

    void sideFilesInAnyCase()
    {
        QFETCH(QString, survey);
        QFETCH(QStringList, sideFiles);
        QFETCH(int, grdBeginCm);
        QFETCH(QString, gammaFrom);
        QFETCH(QStringList, depthFrom);
        QFETCH(QStringList, leftOut);
        ProjectDbFixture fx;
        QVERIFY(QDir(fx.path(".")).mkpath("测井 数据"));
        const auto place = [&fx](const QString &name) { return fx.path("测井 数据/" + name); };
        const QString qsi = place(survey);
        QVERIFY(writeQsi(qsi, {0, 2, 4, 6}));
        for (int i = 0; i < sideFiles.size(); ++i) {
            const QString &name = sideFiles.at(i);
            if (name.endsWith(".grd", Qt::CaseInsensitive))
                QVERIFY(ProbeFileWriter::writeGrd(place(name), sideHeader(false, grdBeginCm),
                                                  {grRecord(0, 10.0 * (i + 1)), grRecord(2, 10.0 * (i + 1))}));
            else
                QVERIFY(ProbeFileWriter::writeQsv(place(name), sideHeader(true),
                                                  {depthRecord(0, 0, 0), depthRecord(1, 4, float(i))}));
        }
        QStringList said;
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({qsi}, {}), 1);
            said = adder.sideFilesLeftOut();
        }
        QStringList expectedSaid;
        for (const QString &line : leftOut)
            expectedSaid << place(line.section(QStringLiteral("："), 0, 0)) + QStringLiteral("：") +
                                line.section(QStringLiteral("："), 1);
        QCOMPARE(said, expectedSaid);

        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.column("SELECT file_path FROM table_primary_info"), QVariantList{qsi});
        const QString table = "table_" + DataBaseOperation::tableBaseName(qsi);
        const QStringList tables = sql.tableNames();
        QVERIFY2(tables.contains(table + "_pixel"), qPrintable(tables.join(", ")));
        QCOMPARE(tables.contains(table + "_grdata"), !gammaFrom.isEmpty());
        QCOMPARE(tables.contains(table + "_grrock"), !gammaFrom.isEmpty());
        QCOMPARE(tables.contains(table + "_videoh"), !gammaFrom.isEmpty());
        if (gammaFrom.isEmpty())
            return;
        // The values of the file read, one sample per millimetre from 0 to 2.
        QCOMPARE(sql.column(QStringLiteral("SELECT DISTINCT gr_data FROM %1").arg(sqlQuoted(table + "_grdata"))),
                 QVariantList{10.0 * (sideFiles.indexOf(gammaFrom) + 1)});
        QList<QVariantList> expectedDepth;
        for (const QString &name : depthFrom) {
            const int k = name.section('-', -1).section('.', 0, 0).toInt();
            expectedDepth << QVariantList{double(sideFiles.indexOf(name)), k};
        }
        QCOMPARE(
            sql.rows(QStringLiteral("SELECT angle_p, file_idx FROM %1 ORDER BY id").arg(sqlQuoted(table + "_videoh"))),
            expectedDepth);
    }

    // Refusals: same path, a table-name clash in any ASCII case (also within one run), missing (said: a file
    // removed after it was picked) and malformed files. The refused files' tables never replace the stored ones.
    void refusals()
    {
        ProjectDbFixture fx;
        const QString first = fx.path("ZK1.qsi");
        QVERIFY(QDir(fx.path(".")).mkpath("sub"));
        const QString sameName = fx.path("sub/zk1.qsi");
        const QString dashed = fx.path("a-b.qsi");
        const QString underscored = fx.path("sub/A_b.qsi");
        const QString broken = fx.path("broken.qsi");
        QVERIFY(writeQsi(first, {0, 1, 2}));
        QVERIFY(writeQsi(sameName, {0, 1}));
        QVERIFY(writeQsi(dashed, {0, 1}));
        QVERIFY(writeQsi(underscored, {0}));
        QVERIFY(ProbeFileWriter::writeBytes(broken, ProbeFileWriter::headerBytes(qsiHeader()) +
                                                        QByteArray(2 * kWidth + 5, 'x')));

        QStringList warnings;
        HoleFileAdder::Prompts prompts;
        prompts.warn = [&](const QString &text) { warnings << text; };
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            QCOMPARE(adder.addFiles({first}, prompts), 1);
            QCOMPARE(adder.addFiles({first, sameName, dashed, underscored, fx.path("gone.qsi"), broken}, prompts), 1);
        }
        QCOMPARE(warnings,
                 (QStringList{"文件 " + first + " 在数据库中已经存在!", "文件 " + sameName + " 与数据库中文件重名!",
                              "文件 " + underscored + " 与数据库中文件重名!",
                              "文件 " + fx.path("gone.qsi") + " 不存在，不能加入数据库!",
                              "文件 " + broken + " 格式不对!\n文件在第 2 行中途结束，可能是未复制完整的文件。"}));
        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.column("SELECT file_path FROM table_primary_info ORDER BY id"), (QVariantList{first, dashed}));
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK1_pixel").toInt(), 3);
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_a_b_pixel").toInt(), 2);
    }

    // A survey that ends inside a row (a copy cut short) is refused as malformed and says where it ends, counting
    // rows from 1; other malformed files say nothing of rows.
    void cutShortSurveySaysWhere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        const QByteArray header = ProbeFileWriter::headerBytes(qsiHeader());
        QByteArray rows;
        for (int i = 0; i < 300; ++i)
            rows += ProbeFileWriter::rowBytes(kWidth, ProbeFileWriter::row(kWidth, 2 * i));
        QTest::newRow("cut inside the first row")
            << header + rows.left(5) << "\n文件在第 1 行中途结束，可能是未复制完整的文件。";
        QTest::newRow("cut inside row 300")
            << header + rows.left(299 * 2 * kWidth + 17) << "\n文件在第 300 行中途结束，可能是未复制完整的文件。";
        LYNXheader noPixels = qsiHeader();
        noPixels.width = 6;
        QTest::newRow("rows without pixels")
            << ProbeFileWriter::headerBytes(noPixels) + QByteArray(12 * 3 + 5, 'x') << "";
        LYNXheader other = qsiHeader();
        ProbeFileWriter::setVersion(other, QStringLiteral("dat Ver20.06"));
        QTest::newRow("not an image data file") << ProbeFileWriter::headerBytes(other) + rows.left(45) << "";
    }
    void cutShortSurveySaysWhere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        ProjectDbFixture fx;
        const QString path = fx.path("ZK-5.qsi");
        QVERIFY(ProbeFileWriter::writeBytes(path, bytes));
        QStringList warnings;
        HoleFileAdder::Prompts prompts;
        prompts.warn = [&](const QString &text) { warnings << text; };
        {
            Project p(fx);
            QCOMPARE(HoleFileAdder(&p.db).addFiles({path}, prompts), 0);
        }
        QCOMPARE(warnings, QStringList{"文件 " + path + " 格式不对!" + why});
    }

    // A named pipe, a folder or a dangling link picked as a survey is refused saying what it is; the add never
    // waits on the pipe for a writer.
    void entryThatIsNoFileIsSaid_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("named pipe") << "pipe"
                                    << " 不是普通文件（是命名管道），不能加入数据库!";
        QTest::newRow("folder") << "folder"
                                << " 不是普通文件（是文件夹），不能加入数据库!";
        QTest::newRow("dangling link") << "link"
                                       << " 是符号链接，但它指向的 gone.qsi 不存在，不能加入数据库!";
    }
    void entryThatIsNoFileIsSaid()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        ProjectDbFixture fx;
        const QString path = fx.path("ZK-6.qsi");
        if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::link("gone.qsi", path));
        QStringList warnings;
        HoleFileAdder::Prompts prompts;
        prompts.warn = [&](const QString &text) { warnings << text; };
        prompts.askRebase = [](double, const QString &) { return false; };
        {
            Project p(fx);
            QCOMPARE(HoleFileAdder(&p.db).addFiles({path}, prompts), 0);
        }
        QCOMPARE(warnings, QStringList{"文件 " + path + why});
    }

    // A survey replaced by a named pipe after its check, while its 深度归零 question is open: the add never waits on
    // the pipe for a writer (the pipe lets a waiting reader go after the test's limit, and the test then fails
    // rather than hangs), and says what stands there.
    void pipePutInTheSurveysPlaceAfterItsCheck()
    {
        ProjectDbFixture fx;
        const QString path = fx.path("ZK-7.qsi");
        QVERIFY(writeQsi(path, {200, 210, 220})); // a start the encoder counted: the question is asked
        std::unique_ptr<PipeInPlace> pipe;
        QStringList warnings;
        int mirrorAsked = 0;
        HoleFileAdder::Prompts prompts;
        prompts.warn = [&](const QString &text) { warnings << text; };
        prompts.askRebase = [&](double, const QString &) {
            if (!QFile::remove(path))
                return false;
            pipe = std::make_unique<PipeInPlace>(path);
            pipe->watch();
            return false;
        };
        prompts.askMirror = [&](const QString &) { return bool(++mirrorAsked); };
        {
            Project p(fx);
            QCOMPARE(HoleFileAdder(&p.db).addFiles({path}, prompts), 0);
        }
        QVERIFY(pipe && pipe->isMade());
        pipe->stop();
        QVERIFY2(!pipe->letAReaderGo(), "the add waited at the pipe for a writer");
        QCOMPARE(mirrorAsked, 0);
        QCOMPARE(warnings, QStringList{"文件 " + path + " 不是普通文件（是命名管道），不能加入数据库!"});
    }

    // Two programs on one project add surveys of the same name, the second while the first one writes: the first
    // survey lands whole, the second is refused as a name clash, and no table of the first is touched.
    void sameNameFromTwoPrograms()
    {
        ProjectDbFixture fx;
        QVERIFY(QDir(fx.path(".")).mkpath("mat") && QDir(fx.path(".")).mkpath("other"));
        const QString first = fx.path("mat/K500.qsi");
        const QString second = fx.path("other/K500.qsi");
        QVector<qint32> encoders(3000);
        for (int i = 0; i < encoders.size(); ++i)
            encoders[i] = 2 * i;
        QVERIFY(writeQsi(first, encoders));
        QVERIFY(writeQsi(second, {0, 2, 4, 6}));

        QStringList warnings;
        QStringList failures;
        int secondAdded = -1;
        int firstAdded = -1;
        {
            Project p(fx);
            WriteLockGate gate;
            // The first program, with a window connection of its own, on a thread of its own.
            std::thread firstProgram([&] {
                DataBaseOperation db(QStringLiteral("first_program"));
                if (db.openDataBase(fx.projectPath())) {
                    db.setCurrentHoleFile(fx.projectPath());
                    db.openDataTable(0, true);
                    db.openDataTable(1, true);
                    WriteLockGate::arm();
                    firstAdded = HoleFileAdder(&db).addFiles({first}, {});
                }
                db.releaseTableModels();
            });
            const bool held = WriteLockGate::waitForHolder();
            if (held) {
                HoleFileAdder::Prompts prompts;
                prompts.warn = [&](const QString &text) { warnings << text; };
                HoleFileAdder adder(&p.db);
                secondAdded = adder.addFiles({second}, prompts);
                failures = adder.failures();
            }
            firstProgram.join();
            QVERIFY(held);
        }
        QCOMPARE(firstAdded, 1);
        QCOMPARE(secondAdded, 0);
        QCOMPARE(warnings, QStringList{"文件 " + second + " 与数据库中文件重名!"});
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.column("SELECT file_path FROM table_primary_info"), QVariantList{first});
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_K500_pixel").toInt(), encoders.size());
        QCOMPARE(sql.scalar("SELECT max(encoder) FROM table_K500_pixel").toInt(), encoders.last());
        QCOMPARE(sql.scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    }

    void anotherProgramsLock_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("released");
        // Exclusive: even reading waits, so the open's first look at the project does. Reserved: another
        // program's write transaction, which only the add's own transaction waits for. Shared: another program's
        // read, which only the add's commit waits for.
        QTest::newRow("exclusive, ended after six seconds") << QStringLiteral("EXCLUSIVE") << true;
        QTest::newRow("exclusive, never ended") << QStringLiteral("EXCLUSIVE") << false;
        QTest::newRow("reserved, ended after six seconds") << QStringLiteral("IMMEDIATE") << true;
        QTest::newRow("reserved, never ended") << QStringLiteral("IMMEDIATE") << false;
        QTest::newRow("read, ended after six seconds") << QStringLiteral("DEFERRED") << true;
        QTest::newRow("read, never ended") << QStringLiteral("DEFERRED") << false;
    }

    // Another program writes or reads the project while a survey is added: the add waits for it from its first look
    // at the project on and says that it waits, and when the other program's hold outlasts the wait, the failure
    // says that the project is in use by another program rather than guessing at a full disk.
    void anotherProgramsLock()
    {
        QFETCH(QString, lock);
        QFETCH(bool, released);
        ProjectDbFixture fx;
        const QString qsi = fx.path("ZK-6.qsi");
        QVERIFY(writeQsi(qsi, {0, 2, 4}));
        int added = -1;
        QStringList failures;
        QList<bool> said;
        {
            Project p(fx);
            PlainSql other(fx.projectPath());
            QVERIFY2(other.exec(QStringLiteral("BEGIN %1").arg(lock)), qPrintable(other.lastError()));
            // A deferred transaction holds the project once it has read.
            QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM table_primary_info")).toInt(), 0);
            bool ended = false;
            // Longer than a connection waits unless told otherwise (five seconds); far shorter than the add waits.
            BusyClock clock([&](qint64 sleptMs) {
                if (released && !ended && sleptMs > 6000)
                    ended = other.exec(QStringLiteral("ROLLBACK"));
            });
            QVERIFY(clock.isActive());
            HoleFileAdder::Prompts prompts;
            prompts.waiting = [&said](bool waiting) { said << waiting; };
            HoleFileAdder adder(&p.db);
            added = adder.addFiles({qsi}, prompts);
            failures = adder.failures();
            QCOMPARE(ended, released);
            if (!released)
                QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
            QVERIFY(adder.cancelled().isEmpty());
        }
        // Said once the wait began, and taken back when it ended either way.
        QCOMPARE(said, (QList<bool>{true, false}));
        PlainSql sql(fx.projectPath());
        if (released) {
            QCOMPARE(added, 1);
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
            QCOMPARE(sql.column("SELECT file_path FROM table_primary_info"), QVariantList{qsi});
            return;
        }
        QCOMPARE(added, 0);
        QCOMPARE(failures, QStringList{qsi + "：工程正被其他程序使用，请稍后再加入"});
        QVERIFY(sql.column("SELECT file_path FROM table_primary_info").isEmpty());
    }

    void cancelledWaitStoresNothing_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("another program writes: the open waits") << QStringLiteral("EXCLUSIVE");
        QTest::newRow("another program writes: the transaction waits") << QStringLiteral("IMMEDIATE");
        QTest::newRow("another program reads: the commit waits") << QStringLiteral("DEFERRED");
    }

    // The wait for another program's hold is cancelled as soon as it is said: nothing of the survey being stored
    // stays, the next survey is not tried, both are named as cancelled rather than as failures, and the project is
    // as it was.
    void cancelledWaitStoresNothing()
    {
        QFETCH(QString, lock);
        ProjectDbFixture fx;
        QVERIFY(writeSurveyWithSideFiles(fx, "ZK-1", 300));
        QCOMPARE(addHoleFilesToProject(fx.projectPath(), {fx.path("ZK-1.qsi")}), 1);
        QVERIFY(writeSurveyWithSideFiles(fx, "ZK-5", 3000));
        const QString first = fx.path("ZK-5.qsi");
        const QString second = fx.path("ZK-6.qsi");
        QVERIFY(writeQsi(second, {0, 2, 4}));
        const QStringList before = projectContents(fx.projectPath());
        int added = -1;
        int waits = 0;
        QStringList failures;
        QStringList cancelled;
        {
            Project p(fx);
            PlainSql other(fx.projectPath());
            QVERIFY2(other.exec(QStringLiteral("BEGIN %1").arg(lock)), qPrintable(other.lastError()));
            QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM table_primary_info")).toInt(), 1);
            BusyClock clock;
            QVERIFY(clock.isActive());
            HoleFileAdder adder(&p.db);
            HoleFileAdder::Prompts prompts;
            prompts.waiting = [&](bool waiting) {
                if (waiting) {
                    ++waits;
                    adder.cancel();
                }
            };
            added = adder.addFiles({first, second}, prompts);
            failures = adder.failures();
            cancelled = adder.cancelled();
            // Ended by the cancel, long before the wait's limit.
            QVERIFY2(clock.sleptMs() < 10000, qPrintable(QString::number(clock.sleptMs())));
            QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        }
        QCOMPARE(waits, 1);
        QCOMPARE(added, 0);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(cancelled, (QStringList{first, second}));
        QCOMPARE(projectContents(fx.projectPath()), before);
    }

    // An add killed after part of its pages went into the project file leaves the earlier state in its rollback
    // journal. While the add still holds the project, another program's look at the file calls it busy; once the add
    // is dead, the look rolls the journal back and finds the project as it was, with its earlier survey.
    void killedAddIsRolledBackAtTheNextOpen()
    {
        ProjectDbFixture fx;
        QVERIFY(writeSurveyWithSideFiles(fx, "ZK-1", 300));
        QCOMPARE(addHoleFilesToProject(fx.projectPath(), {fx.path("ZK-1.qsi")}), 1);
        const QStringList before = projectContents(fx.projectPath());
        const QString qsi = fx.path("ZK-8.qsi");
        QVector<qint32> encoders(100000);
        for (int i = 0; i < encoders.size(); ++i)
            encoders[i] = 2 * i;
        QVERIFY(writeQsi(qsi, encoders));
        // Far more than the journal of the earlier pages takes, far less than the add's new pages (megabytes past
        // the pages SQLite keeps in memory).
        const qint64 limit = QFileInfo(fx.projectPath()).size() + (512 << 10);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORBIS_ADD_HELD"), QStringLiteral("%1|%2|%3").arg(fx.projectPath(), qsi).arg(limit));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY2(child.waitForStarted(TestWait::kLimitMs), qPrintable(child.errorString()));
        QByteArray said;
        TestWait::until([&] {
            said += child.readAllStandardOutput();
            return said.contains("held") || child.state() == QProcess::NotRunning;
        });
        const bool held = said.contains("held") && child.state() == QProcess::Running;
        DataBaseOperation::ProjectFileKind whileHeld = DataBaseOperation::NotADatabase;
        if (held) {
            BusyClock clock;
            whileHeld = DataBaseOperation::inspectProjectFile(fx.projectPath());
        }
        child.kill();
        QVERIFY(child.waitForFinished(TestWait::kLimitMs));
        QVERIFY2(held, said.constData());
        QCOMPARE(whileHeld, DataBaseOperation::ProjectBusy);
        QVERIFY(QFileInfo::exists(fx.projectPath() + "-journal"));

        QCOMPARE(DataBaseOperation::inspectProjectFile(fx.projectPath()), DataBaseOperation::ExistingProject);
        QVERIFY(!QFileInfo::exists(fx.projectPath() + "-journal"));
        QCOMPARE(projectContents(fx.projectPath()), before);
        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    }

    // Killed at any moment of an add (a crash, a power cut), the project holds the survey whole or not at
    // all, and a survey not there can be added again.
    void killedAddLeavesNoHalfFile()
    {
        ProjectDbFixture fx;
        const QString qsi = fx.path("ZK-9.qsi");
        constexpr int kRows = 60000;
        QVERIFY(writeSurveyWithSideFiles(fx, "ZK-9", kRows));

        // What an add that runs to its end stores, table by table.
        auto counts = [](const QString &project) {
            PlainSql sql(project);
            QStringList out;
            for (const char *table : {"rock", "pixel", "grdata", "grrock", "videoh"}) {
                const QString name = QStringLiteral("table_ZK_9_") + QLatin1String(table);
                out << (sql.tableNames().contains(name)
                            ? name + QLatin1Char('=') + sql.scalar("SELECT count(*) FROM " + name).toString()
                            : name + QStringLiteral(" missing"));
            }
            return out;
        };
        const QString reference = fx.path("reference.db");
        {
            DataBaseOperation db;
            QVERIFY(db.openDataBase(reference));
            db.setCurrentHoleFile(reference);
            db.openDataTable(0, true);
            db.openDataTable(1, true);
            QCOMPARE(HoleFileAdder(&db).addFiles({qsi}, {}), 1);
            db.releaseTableModels();
        }
        const QStringList wholeCounts = counts(reference);
        QVERIFY(wholeCounts.contains("table_ZK_9_pixel=" + QString::number(kRows)));
        QVERIFY(!wholeCounts.join(' ').contains("missing"));
        auto whole = [&](const QString &project) { return counts(project) == wholeCounts; };

        QRandomGenerator random(3);
        int cutShort = 0;
        for (int round = 0; round < 16; ++round) {
            const QString project = fx.path(QStringLiteral("p%1.db").arg(round));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORBIS_ADD_LOOP"), project + QLatin1Char('|') + qsi);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
            QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 60000);
            // The moment of the kill only has to vary from round to round; some rounds let the add finish.
            QThread::usleep(random.bounded(1500000));
            child.kill();
            QVERIFY(child.waitForFinished(30000));

            bool listed = false;
            {
                PlainSql sql(project);
                listed = sql.column("SELECT file_path FROM table_primary_info") == QVariantList{qsi};
            }
            if (listed) {
                QVERIFY2(whole(project), qPrintable(QStringLiteral("round %1: listed but not whole: %2")
                                                        .arg(round)
                                                        .arg(counts(project).join(' '))));
                continue;
            }
            ++cutShort;
            {
                DataBaseOperation db;
                QVERIFY(db.openDataBase(project));
                db.setCurrentHoleFile(project);
                db.openDataTable(0, true);
                db.openDataTable(1, true);
                QCOMPARE(HoleFileAdder(&db).addFiles({qsi}, {}), 1);
                db.releaseTableModels();
            }
            QVERIFY2(whole(project), qPrintable(counts(project).join(' ')));
        }
        qInfo("%d of 16 adds were cut short", cutShort);
    }

    // The open document's file is current again after the command.
    void openFileStaysCurrent()
    {
        ProjectDbFixture fx;
        const QString open = fx.path("open.qsi");
        const QString added = fx.path("added.qsi");
        QVERIFY(writeQsi(open, {0, 1}));
        QVERIFY(writeQsi(added, {0, 1}));
        Project p(fx);
        p.db.setCurrentHoleFile(open);
        HoleFileAdder(&p.db).addFiles({added}, {});
        QCOMPARE(p.db.getCurrentHoleFile(), open);
        QCOMPARE(p.db.getTableName(DataBaseOperation::TableRock), QString("table_open_rock"));
    }

    void storageFailureLeavesNothingAndSaysWhy_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("index row refused") << QStringLiteral("index");
        QTest::newRow("full disk") << QStringLiteral("disk");
    }

    // A file that cannot be stored is named with the reason, and no table of it stays in the project.
    void storageFailureLeavesNothingAndSaysWhy()
    {
        QFETCH(QString, obstacle);
        ProjectDbFixture fx;
        const QString qsi = fx.path("ZK-3.qsi");
        QVector<qint32> encoders(20000);
        for (int i = 0; i < encoders.size(); ++i)
            encoders[i] = 2 * i;
        QVERIFY(writeQsi(qsi, encoders));
        int added = -1;
        QStringList failures;
        {
            Project p(fx);
            if (obstacle == QLatin1String("index")) {
                PlainSql sql(fx.projectPath());
                QVERIFY(sql.exec("CREATE TRIGGER refuse BEFORE INSERT ON table_primary_info "
                                 "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
            }
            HoleFileAdder adder(&p.db);
            {
                // Room for the empty tables, not for the rows.
                QScopedPointer<FileSizeLimit> limit(obstacle == QLatin1String("disk")
                                                        ? new FileSizeLimit(QFileInfo(fx.projectPath()).size() + 16384)
                                                        : nullptr);
                added = adder.addFiles({qsi}, {});
            }
            failures = adder.failures();
            p.db.getTableModel(0)->select();
            QCOMPARE(p.db.getTableModel(0)->rowCount(), 0);
        }
        QCOMPARE(added, 0);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().startsWith(qsi), qPrintable(failures.first()));
        PlainSql sql(fx.projectPath());
        QVERIFY(sql.column("SELECT file_path FROM table_primary_info").isEmpty());
        for (const QString &table : sql.tableNames())
            QVERIFY2(!table.startsWith(QStringLiteral("table_ZK_3")), qPrintable(table));
    }

    void fullDiskAtAnyPointLeavesTheProjectAsItWas_data()
    {
        QTest::addColumn<double>("share");
        // The room left on the disk, as a share of what the whole add writes: none at all, room for the new
        // tables only, and points in the image rows, their indexes, the gamma samples, the depth records and the
        // index row near the end.
        QTest::newRow("no room") << 0.0;
        QTest::newRow("room for the empty tables") << 0.005;
        QTest::newRow("a quarter") << 0.25;
        QTest::newRow("a half") << 0.5;
        QTest::newRow("three quarters") << 0.75;
        QTest::newRow("nine tenths") << 0.9;
        QTest::newRow("all but the last pages") << 0.99;
    }

    // The disk fills at some point of an add to a project that already holds a survey, and stays full: the
    // failure is said, the project holds exactly its earlier tables and rows, and the same add succeeds once
    // there is room.
    void fullDiskAtAnyPointLeavesTheProjectAsItWas()
    {
        QFETCH(double, share);
        ProjectDbFixture fx;
        QVERIFY(writeSurveyWithSideFiles(fx, "ZK-1", 300));
        QVERIFY(writeSurveyWithSideFiles(fx, "ZK-3", 90000));
        const QString qsi = fx.path("ZK-3.qsi");
        QCOMPARE(addHoleFilesToProject(fx.projectPath(), {fx.path("ZK-1.qsi")}), 1);
        const QString reference = fx.path("reference.db");
        QVERIFY(QFile::copy(fx.projectPath(), reference));
        QCOMPARE(addHoleFilesToProject(reference, {qsi}), 1);
        const QStringList whole = projectContents(reference);
        const QStringList before = projectContents(fx.projectPath());
        const qint64 growth = QFileInfo(reference).size() - QFileInfo(fx.projectPath()).size();
        QVERIFY(growth > 4 << 20); // more than SQLite keeps in memory before it writes to the file

        int added = -1;
        QStringList failures;
        FullDisk disk;
        QVERIFY(disk.isActive());
        {
            Project p(fx);
            HoleFileAdder adder(&p.db);
            disk.setRoom(qint64(share * growth));
            added = adder.addFiles({qsi}, {});
            QVERIFY(disk.isFull());
            disk.setRoom(-1);
            failures = adder.failures();
            QCOMPARE(p.db.getTableModel(0)->rowCount(), 1);
        }
        QCOMPARE(added, 0);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().startsWith(qsi), qPrintable(failures.first()));
        const QStringList after = projectContents(fx.projectPath());
        for (const QString &line : after)
            QVERIFY2(before.contains(line), qPrintable(QStringLiteral("left behind: ") + line.left(200)));
        QCOMPARE(after, before);

        QCOMPARE(addHoleFilesToProject(fx.projectPath(), {qsi}), 1);
        // As the add on a disk with room stores it (but for the time of registration).
        const QStringList again = projectContents(fx.projectPath());
        QCOMPARE(again.size(), whole.size());
        QCOMPARE(again.filter("table_ZK_3_").size(), whole.filter("table_ZK_3_").size());
    }

    // Without an open project (here: one opened and closed again) nothing is stored anywhere, and the file is
    // named as not added.
    void withoutProjectNothingIsStored()
    {
        ProjectDbFixture fx;
        const QString qsi = fx.path("ZK-4.qsi");
        QVERIFY(writeQsi(qsi, {0, 2, 4}));
        DataBaseOperation closed;
        QVERIFY(closed.openDataBase(fx.projectPath()));
        closed.setCurrentHoleFile(fx.projectPath());
        closed.openDataTable(DataBaseOperation::TablePrimaryInfo, true);
        closed.releaseTableModels();
        const QStringList tables = PlainSql(fx.projectPath()).tableNames();
        HoleFileAdder adder(&closed);
        QCOMPARE(adder.addFiles({qsi}, {}), 0);
        QCOMPARE(adder.failures().size(), 1);
        QVERIFY2(adder.failures().first().startsWith(qsi), qPrintable(adder.failures().first()));
        QCOMPARE(PlainSql(fx.projectPath()).tableNames(), tables);
    }

    void questions_data()
    {
        QTest::addColumn<int>("firstEncoder");
        QTest::addColumn<int>("moveDir");
        QTest::addColumn<bool>("rebase");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<int>("rebaseAsked");
        QTest::addColumn<int>("mirrorAsked");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<int>("firstStoredEncoder");
        QTest::addColumn<int>("beginCm");
        QTest::addColumn<double>("askedStart");
        // The question names the depth of the file's first row: begin depth and first encoder distance.
        QTest::newRow("encoder 0: no question") << 0 << 1 << true << true << 0 << 0 << "q.qsi" << 0 << 100 << -1.0;
        QTest::newRow("rebase declined") << 50 << 1 << false << true << 1 << 0 << "q.qsi" << 50 << 100 << 1.025;
        QTest::newRow("rebase accepted") << 50 << 1 << true << true << 1 << 0 << "q.qsi" << 0 << 100 << 1.025;
        QTest::newRow("stitched, starts at 20.44 m")
            << 880 << 1 << false << true << 1 << 0 << "q.qsi" << 880 << 2000 << 20.44;
        QTest::newRow("backward, starts above its begin depth")
            << 50 << 2 << false << false << 1 << 1 << "" << 0 << 100 << 0.975;
        QTest::newRow("backward, mirror declined") << 0 << 2 << true << false << 0 << 1 << "" << 0 << 100 << -1.0;
        QTest::newRow("backward, mirrored") << 0 << 2 << true << true << 0 << 1 << "q_mirror.qsi" << 0 << 100 << -1.0;
    }
    void questions()
    {
        QFETCH(int, firstEncoder);
        QFETCH(int, moveDir);
        QFETCH(bool, rebase);
        QFETCH(bool, mirror);
        QFETCH(int, rebaseAsked);
        QFETCH(int, mirrorAsked);
        QFETCH(QString, storedName);
        QFETCH(int, firstStoredEncoder);
        QFETCH(int, beginCm);
        QFETCH(double, askedStart);
        ProjectDbFixture fx;
        const QString qsi = fx.path("q.qsi");
        LYNXheader header = qsiHeader();
        header.move_dir = moveDir;
        header.begin_depth = qint16(beginCm);
        QVERIFY(writeQsi(qsi, {firstEncoder, firstEncoder + 10, firstEncoder + 20}, header));

        int asked[2] = {0, 0};
        double askedDepth = -1;
        HoleFileAdder::Prompts prompts;
        prompts.askRebase = [&](double depth, const QString &) {
            ++asked[0];
            askedDepth = depth;
            return rebase;
        };
        prompts.askMirror = [&](const QString &) {
            ++asked[1];
            return mirror;
        };
        {
            Project p(fx);
            HoleFileAdder(&p.db).addFiles({qsi}, prompts);
        }
        QCOMPARE(asked[0], rebaseAsked);
        QCOMPARE(asked[1], mirrorAsked);
        if (rebaseAsked)
            QVERIFY2(qAbs(askedDepth - askedStart) < 1e-9, qPrintable(QString::number(askedDepth, 'f', 6)));
        PlainSql sql(fx.projectPath());
        const QVariantList paths = sql.column("SELECT file_path FROM table_primary_info");
        if (storedName.isEmpty()) {
            QVERIFY(paths.isEmpty());
            return;
        }
        QCOMPARE(paths, QVariantList{fx.path(storedName)});
        const QString table = "table_" + DataBaseOperation::tableBaseName(storedName) + "_pixel";
        QCOMPARE(sql.scalar("SELECT encoder FROM " + table + " ORDER BY pixel_depth").toInt(), firstStoredEncoder);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString loop = qEnvironmentVariable("ORBIS_ADD_LOOP");
    if (!loop.isEmpty())
        return addLoop(loop.section(QLatin1Char('|'), 0, 0), loop.section(QLatin1Char('|'), 1));
    const QString held = qEnvironmentVariable("ORBIS_ADD_HELD");
    if (!held.isEmpty())
        return addUntilFileSize(held.section(QLatin1Char('|'), 0, 0), held.section(QLatin1Char('|'), 1, 1),
                                held.section(QLatin1Char('|'), 2, 2).toLongLong());
    TestHoleFileAdder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_holefileadder.moc"
