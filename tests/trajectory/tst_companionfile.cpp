#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/resource.h>

#include "datafiles/holediametersegments.h"
#include "datafiles/lynxheader.h"
#include "trajectory/companionfile.h"
#include "support/companionprogram.h"
#include "support/probefilewriter.h"
#include "support/smallfilesystem.h"

namespace
{

template <typename T> T at(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// The GB18030 text of a slot, up to its first zero byte.
QString textAt(const QByteArray &bytes, int offset, int size)
{
    const QByteArray slot = bytes.mid(offset, size);
    const int end = slot.indexOf('\0');
    return QTextCodec::codecForName("GB18030")->toUnicode(end < 0 ? slot : slot.left(end));
}

// Hole ZK01, 91 mm, start 1234 cm, 5,000 pulses of 2.0 mm.
LYNXheader sampleHeader(int compassMode = 1)
{
    LYNXheader header = ProbeFileWriter::qsiHeader(16);
    LYNXheader::setFieldText(header.bore_number, 40, QStringLiteral("ZK01"));
    header.bore_diameter = 91;
    header.begin_depth = 1234;
    header.total_pulses = 5000;
    header.compass_mode = compassMode;
    ProbeFileWriter::setPulseStepUnits(header, 200000);
    return header;
}

bool writeSampleQsi(const QString &path, const LYNXheader &header)
{
    return ProbeFileWriter::writeQsi(path, header, ProbeFileWriter::rowsWithEncoders(16, {0, 1, 2}), false);
}

// Two records that differ in every block of the file, so a save cut short shows as a mix.
QByteArray saveLoopRecord(FileHeader record, int which)
{
    std::memset(record.headerExt.reserved_3432, which ? 0x55 : 0xAA, sizeof(record.headerExt.reserved_3432));
    record.headerExt.dMouthElevation = which ? 200.0 : 100.0;
    LYNXheader::setFieldText(record.lynxHeader.bore_number, 40, which ? QStringLiteral("B") : QStringLiteral("A"));
    return QByteArray(reinterpret_cast<const char *>(&record.lynxHeader), int(CompanionFile::kFileSize));
}

// The child of killedSaveLeavesOldOrNew: saves the two records in turn until killed.
int saveLoop(const QString &qsi)
{
    FileHeader record = {};
    if (!CompanionFile::loadOrCreate(qsi, &record).ok)
        return 2;
    FileHeader records[2] = {record, record};
    for (int which = 0; which < 2; ++which) {
        const QByteArray bytes = saveLoopRecord(record, which);
        std::memcpy(&records[which].lynxHeader, bytes.constData(), size_t(bytes.size()));
    }
    for (qint64 n = 0;; ++n) {
        if (!CompanionFile::save(qsi, records[n % 2]).ok)
            return 3;
        if (n == 1) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

// The child of killedSaveLeavesOldOrNew's first round: saves the two records whole, then starts a third save
// with the file size limited to the image header's 512 bytes, so the kernel kills it (SIGXFSZ) the moment the
// save writes past the header: between the companion's two parts, every time.
int saveCut(const QString &qsi)
{
    FileHeader record = {};
    if (!CompanionFile::loadOrCreate(qsi, &record).ok)
        return 2;
    FileHeader records[2] = {record, record};
    for (int which = 0; which < 2; ++which) {
        const QByteArray bytes = saveLoopRecord(record, which);
        std::memcpy(&records[which].lynxHeader, bytes.constData(), size_t(bytes.size()));
    }
    if (!CompanionFile::save(qsi, records[0]).ok || !CompanionFile::save(qsi, records[1]).ok)
        return 3;
    std::signal(SIGXFSZ, SIG_DFL);
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const struct rlimit header = {sizeof(LYNXheader), sizeof(LYNXheader)};
    if (setrlimit(RLIMIT_FSIZE, &header) != 0)
        return 4;
    CompanionFile::save(qsi, records[0]);
    // Not reached when the save writes past the header; a save that failed instead is killed here.
    std::raise(SIGKILL);
    return 5;
}

using Program = CompanionProgram;

// The edits two programs make; each leaves its mark in the record and is found again by holds().
enum Edit { Collar, Declination, Azimuth, ReportText, Segments, Elevation100, Elevation200, Title };

void applyEdit(Program &p, Edit edit)
{
    FileHeader &r = p.record;
    switch (edit) {
    case Collar:
        r.trackHeader.dCollarEast = 500.0;
        r.trackHeader.dCollarNorth = 300.0;
        r.trackHeader.dCollarElevation = 100.0;
        r.trackHeader.dAllowedUpDown = 5.0;
        p.storeTrack();
        break;
    case Declination:
        r.lynxHeader.declination = 7;
        p.storeTrack();
        break;
    case Azimuth:
        r.trackHeader.dDesignAzimuth = 45.0;
        p.storeTrack();
        break;
    case ReportText:
        CompanionFile::setSlotText(r.headerExt.customParamValue[5], FileHeaderExt::kTextSize,
                                   QStringLiteral("第二地质队"));
        break;
    case Segments:
        HoleDiameterSegments::writeSegments(r, {{12.34f, 0.091f}, {13.0f, 0.11f}});
        break;
    case Elevation100:
        r.headerExt.dMouthElevation = 100.0;
        break;
    case Elevation200:
        r.headerExt.dMouthElevation = 200.0;
        break;
    case Title:
        CompanionFile::setSlotText(r.headerExt.strReportTitle, FileHeaderExt::kTextSize, QStringLiteral("ZK01 报告"));
        break;
    }
}

bool holds(const FileHeader &r, Edit edit)
{
    const FileHeaderExt &e = r.headerExt;
    switch (edit) {
    case Collar:
        return e.nTrackParamsTag == FileHeaderExt::kTrackParamsTag && e.dTrackCollarEast == 500.0 &&
               e.dTrackCollarNorth == 300.0 && e.dTrackCollarElevation == 100.0 && e.dTrackAllowedUpDown == 5.0;
    case Declination:
        return e.nTrackParamsTag == FileHeaderExt::kTrackParamsTag && e.dTrackDeclination == 7.0;
    case Azimuth:
        return e.nTrackDesignTag == FileHeaderExt::kTrackDesignTag && e.dTrackDesignAzimuth == 45.0;
    case ReportText:
        return LYNXheader::fieldText(e.customParamValue[5], FileHeaderExt::kTextSize) == QStringLiteral("第二地质队");
    case Segments:
        return e.fSegDepth[1] == 13.0f && e.fSegDiameter[1] == 0.11f && e.fSegDepth[2] == -100.0f;
    case Elevation100:
        return e.dMouthElevation == 100.0;
    case Elevation200:
        return e.dMouthElevation == 200.0;
    case Title:
        return LYNXheader::fieldText(e.strReportTitle, FileHeaderExt::kTextSize) == QStringLiteral("ZK01 报告");
    }
    return false;
}

FileHeader readCompanion(const QString &qsi)
{
    FileHeader read = {};
    const QByteArray bytes = ProbeFileWriter::readBytes(CompanionFile::companionPath(qsi));
    if (bytes.size() == int(CompanionFile::kFileSize)) {
        std::memcpy(&read.lynxHeader, bytes.constData(), sizeof(LYNXheader));
        std::memcpy(&read.headerExt, bytes.constData() + sizeof(LYNXheader), sizeof(FileHeaderExt));
    }
    return read;
}

} // namespace

class TestCompanionFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir.path() + QStringLiteral("/root/")));
    }

    void companionPath_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("companion");
        QTest::newRow("plain") << "/d/ZK1.qsi"
                               << "/d/ZK1.qsx";
        QTest::newRow("two dots") << "/d/hole-1.a.qsi"
                                  << "/d/hole-1.qsx";
        QTest::newRow("dotted folder") << "/d/x.qsx/ZK1.qsi"
                                       << "/d/x.qsx/ZK1.qsx";
    }
    void companionPath()
    {
        QFETCH(QString, data);
        QFETCH(QString, companion);
        QCOMPARE(CompanionFile::companionPath(data), companion);
    }

    // The open makes the companion on a disk with no room left (a small file system of the test's own, filled up):
    // no empty or cut companion is left under the survey's name; the survey opens on the defaults, said, and the
    // first save makes it once there is room.
    void freshCompanionOnAFullDisk()
    {
        QTemporaryDir base;
        const QString mnt = base.filePath(QStringLiteral("mnt"));
        QVERIFY(QDir().mkpath(mnt));
        const char answer = SmallFileSystem::run(mnt, QStringLiteral("size=1m"), [&mnt]() -> char {
            const QString qsi = mnt + QStringLiteral("/ZK14.qsi");
            if (!writeSampleQsi(qsi, sampleHeader()))
                return 10;
            SmallFileSystem::fillBlocks(mnt);
            FileHeader record = {};
            CompanionFile::Baseline baseline;
            const CompanionFile::Result opened = CompanionFile::loadOrCreate(qsi, &record, &baseline);
            const QString qsx = mnt + QStringLiteral("/ZK14.qsx");
            if (!opened.ok || !opened.message.contains(QStringLiteral("未能新建工程信息存储文件")))
                return 1;
            if (QFileInfo::exists(qsx))
                return 2;
            if (QDir(mnt).entryList(QDir::Files | QDir::Hidden).size() != 2) // the survey and the filler
                return 3;
            QFile::remove(mnt + QStringLiteral("/blocks"));
            const CompanionFile::Result saved = CompanionFile::save(qsi, record, baseline);
            return saved.ok && QFileInfo(qsx).size() == CompanionFile::kFileSize ? 0 : 4;
        });
        if (answer == SmallFileSystem::kNoMount)
            QSKIP("no mount namespace of the test's own (needs root or unprivileged user namespaces)");
        QCOMPARE(int(answer), 0);
    }

    // A fresh companion, field by field at its file offsets.
    void createsFreshCompanion()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("fresh.qsi"));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        FileHeader record = {};
        const CompanionFile::Result result = CompanionFile::loadOrCreate(qsi, &record);
        QVERIFY(result.ok);
        QVERIFY(result.message.isEmpty());

        const QByteArray f = ProbeFileWriter::readBytes(m_dir.filePath(QStringLiteral("fresh.qsx")));
        QCOMPARE(f.size(), 10752);
        QCOMPARE(f.left(20), QByteArray("qsi Ver20.06").leftJustified(20, '\0'));
        QCOMPARE(at<float>(f, 148), 1.0f);  // window length
        QCOMPARE(at<float>(f, 152), 0.05f); // section step

        const int e = 512;
        const QStringList names = {QStringLiteral("钻孔编号："), QStringLiteral("孔径(mm)："),
                                   QStringLiteral("初始深度(m)："), QStringLiteral("结束深度(m)：")};
        const QStringList values = {"ZK01", "91", "12.34", "22.34"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(textAt(f, e + i * 128, 128), names.at(i));
            QCOMPARE(textAt(f, e + 1280 + i * 128, 128), values.at(i));
        }
        for (int i = 4; i < 10; ++i) {
            QCOMPARE(f.mid(e + i * 128, 128), QByteArray(128, '\0'));
            QCOMPARE(f.mid(e + 1280 + i * 128, 128), QByteArray(128, '\0'));
        }
        QCOMPARE(f.mid(e + 2560, 92), QByteArray(92, '\0'));
        QCOMPARE(at<qint32>(f, e + 2652), 91);
        QCOMPARE(at<double>(f, e + 2656), 12.34);
        QCOMPARE(at<double>(f, e + 2664), 0.0);
        QCOMPARE(at<double>(f, e + 2672), 1.0);
        QCOMPARE(at<float>(f, e + 2680), 12.34f);
        QCOMPARE(at<float>(f, e + 2720), 0.091f);
        for (int i = 1; i < 10; ++i) {
            QCOMPARE(at<float>(f, e + 2680 + 4 * i), -100.0f);
            QCOMPARE(at<float>(f, e + 2720 + 4 * i), -100.0f);
        }
        QCOMPARE(f.mid(e + 2760, 140), QByteArray(140, '\0'));
        QCOMPARE(int(f.at(e + 2910)), 0); // blElevationAxis
        QCOMPARE(int(f.at(e + 2915)), 0); // blFixedHole for compass mounting 1
        QCOMPARE(textAt(f, e + 2932, 128), QStringLiteral("检测报告"));
        QCOMPARE(f.mid(e + 3060, 256), QByteArray(256, '\0'));
        QCOMPARE(f.mid(e + 3316, 12).toHex(' '), QByteArray("03 02 00 00 00 12 12 12 12 00 00 00"));
        QCOMPARE(at<qint32>(f, e + 3328), 1);
        QCOMPARE(at<qint32>(f, e + 3332), 1);
        QCOMPARE(at<float>(f, e + 3336), 2.0f);
        QCOMPARE(at<qint32>(f, e + 3340), 0);
        QCOMPARE(at<double>(f, e + 3344), -100.0);
        QCOMPARE(at<double>(f, e + 3352), -100.0);
        QCOMPARE(f.mid(e + 3360, 6).toHex(' '), QByteArray("01 01 01 00 00 01"));
        QCOMPARE(at<double>(f, e + 3368), 0.0);
        QCOMPARE(at<double>(f, e + 3376), 0.0);
        QCOMPARE(at<qint32>(f, e + 3384), 3);
        QCOMPARE(at<double>(f, e + 3400), 0.0);
        QCOMPARE(at<double>(f, e + 3408), 0.0);
        QCOMPARE(at<float>(f, e + 3416), 0.0f);
        QCOMPARE(at<float>(f, e + 3420), 0.0f);
        QCOMPARE(int(f.at(e + 3424)), 0);
        QCOMPARE(at<qint32>(f, e + 3428), 3);
        QCOMPARE(f.mid(e + 3432), QByteArray(6808, '\0'));

        // The record holds what the file holds.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&record.lynxHeader), 10752), f);
    }

    void fixedHoleFollowsCompassMounting_data()
    {
        QTest::addColumn<int>("mounting");
        QTest::addColumn<int>("fixedHole");
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("0") << 0 << 1;
    }
    void fixedHoleFollowsCompassMounting()
    {
        QFETCH(int, mounting);
        QFETCH(int, fixedHole);
        FileHeader record = {};
        record.lynxHeader = sampleHeader(mounting);
        CompanionFile::initFileHeaderExt(&record);
        QCOMPARE(int(record.headerExt.blFixedHole), fixedHole);
    }

    // A text longer than its slot is cut at 128 bytes, without a terminator.
    void longTextFillsSlot()
    {
        char slot[8];
        CompanionFile::setSlotText(slot, 8, QStringLiteral("钻孔编号："));
        QCOMPARE(QByteArray(slot, 8), QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("钻孔编号")));
    }

    void trackHeaderDefaults()
    {
        FileHeader record = {};
        std::memset(&record.trackHeader, 0xAB, sizeof(record.trackHeader));
        CompanionFile::initTrackFileHeader(&record);
        const QByteArray t(reinterpret_cast<const char *>(&record.trackHeader), 512);
        QCOMPARE(t.left(18), QByteArray("QNV Ver2019.11.23", 18));
        QCOMPARE(t.mid(132, 64), QByteArray(64, '\0'));
        QCOMPARE(t.mid(204, 8 + 64 + 64), QByteArray(136, '\0'));
        QCOMPARE(at<double>(t, 340), 90.0);
        QCOMPARE(t.mid(348, 24), QByteArray(24, '\0'));
        QCOMPARE(at<double>(t, 372), 1.0);
        QCOMPARE(at<double>(t, 380), 1.0);
        QCOMPARE(at<double>(t, 388), 1.0);
        QCOMPARE(at<double>(t, 424), 0.0);
        QCOMPARE(at<double>(t, 440), 0.0);
        QCOMPARE(at<double>(t, 448), 0.0);
        // Everything else is cleared: the unused bytes and the texts the block held before.
        QCOMPARE(t.mid(18, 322), QByteArray(322, '\0'));
        QCOMPARE(t.mid(396, 28), QByteArray(28, '\0'));
        QCOMPARE(t.mid(432, 8), QByteArray(8, '\0'));
        QCOMPARE(t.mid(456, 56), QByteArray(56, '\0'));
        QCOMPARE(record.trackHeader.dDesignInclination, 90.0);
        QCOMPARE(record.trackHeader.dAllowedFinal, 1.0);
    }

    // Once a companion exists its header wins over the image data file's.
    void readsExistingCompanion()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("old.qsi"));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        LYNXheader edited = sampleHeader();
        LYNXheader::setFieldText(edited.bore_number, 40, QStringLiteral("EDITED"));
        FileHeaderExt ext = {};
        ext.dMouthElevation = 321.5;
        ext.reserved_3432[100] = 0x5A;
        QVERIFY(ProbeFileWriter::writeQsx(m_dir.filePath(QStringLiteral("old.qsx")), edited, ext));

        FileHeader record = {};
        QVERIFY(CompanionFile::loadOrCreate(qsi, &record).ok);
        QCOMPARE(record.lynxHeader.boreNumberText(), QStringLiteral("EDITED"));
        QCOMPARE(record.headerExt.dMouthElevation, 321.5);
        QCOMPARE(int(record.headerExt.reserved_3432[100]), 0x5A);
    }

    // A survey named on Windows keeps its companion under the case the field software gave it: that file is read
    // and written, and no second one is made; without one, a new one is made as before, ".qsx".
    void companionInAnyCase_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QString>("present"); // the companion lying beside it; empty: none
        QTest::addColumn<QString>("used");    // the companion read and written
        const QString zk = QStringLiteral("ZK-07（复测） 第2次");
        QTest::newRow("field software: all in capitals") << zk + ".QSI" << zk + ".QSX" << zk + ".QSX";
        QTest::newRow("mixed case") << "hole.Qsi"
                                    << "hole.Qsx"
                                    << "hole.Qsx";
        QTest::newRow("lower-case companion of an upper-case survey") << zk + ".QSI" << zk + ".qsx" << zk + ".qsx";
        QTest::newRow("none: made as before") << zk + ".QSI" << QString() << zk + ".qsx";
        QTest::newRow("lower case") << "hole.qsi"
                                    << "hole.qsx"
                                    << "hole.qsx";
    }
    void companionInAnyCase()
    {
        QFETCH(QString, survey);
        QFETCH(QString, present);
        QFETCH(QString, used);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString qsi = dir.filePath(survey);
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        LYNXheader edited = sampleHeader();
        LYNXheader::setFieldText(edited.bore_number, 40, QStringLiteral("EDITED"));
        if (!present.isEmpty())
            QVERIFY(ProbeFileWriter::writeQsx(dir.filePath(present), edited, FileHeaderExt{}));
        QCOMPARE(CompanionFile::companionPath(qsi), dir.filePath(present.isEmpty() ? used : present));

        FileHeader record = {};
        QVERIFY(CompanionFile::loadOrCreate(qsi, &record).ok);
        QCOMPARE(record.lynxHeader.boreNumberText(), present.isEmpty() ? QStringLiteral("ZK01") : "EDITED");
        record.headerExt.dMouthElevation = 456.5;
        QVERIFY(CompanionFile::save(qsi, record).ok);
        QCOMPARE(ProbeFileWriter::readBytes(dir.filePath(used)),
                 QByteArray(reinterpret_cast<const char *>(&record.lynxHeader), 10752));
        // One companion, none made beside it under another case.
        QStringList companions;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            if (name.endsWith(QStringLiteral(".qsx"), Qt::CaseInsensitive))
                companions << name;
        QCOMPARE(companions, QStringList{used});
    }

    // A companion of the right size may still hold anything: the record gets sane values, the file
    // keeps its bytes until the user saves.
    void outOfRangeFieldsFixedOnLoad()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("wild.qsi"));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        FileHeaderExt ext = {};
        ext.nGrScaleStep = 0;
        ext.nTempScaleStep = 11;
        ext.nHoleDiameter = -5;
        ext.dStartAzimuth = 1e224;
        ext.dMagneticDeclination = std::numeric_limits<double>::quiet_NaN();
        ext.dHoleAzimuth = 361.0;
        ext.dHoleInclination = -std::numeric_limits<double>::infinity();
        ext.dMouthElevation = 2.0e9;
        ext.dStartDepth = 12.34;
        for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
            ext.fSegDepth[i] = ext.fSegDiameter[i] = -100.0f;
        ext.fSegDepth[0] = 12.34f;
        ext.fSegDiameter[0] = 0.091f;
        ext.fSegDepth[1] = std::numeric_limits<float>::infinity();
        ext.fSegDiameter[1] = 0.11f;
        const QString qsx = m_dir.filePath(QStringLiteral("wild.qsx"));
        QVERIFY(ProbeFileWriter::writeQsx(qsx, sampleHeader(), ext));
        const QByteArray before = ProbeFileWriter::readBytes(qsx);

        FileHeader record = {};
        QVERIFY(CompanionFile::loadOrCreate(qsi, &record).ok);
        const FileHeaderExt &got = record.headerExt;
        QCOMPARE(got.nGrScaleStep, 3);
        QCOMPARE(got.nTempScaleStep, 3);
        QCOMPARE(got.nHoleDiameter, 91);
        QCOMPARE(got.dStartAzimuth, 0.0);
        QCOMPARE(got.dMagneticDeclination, 0.0);
        QCOMPARE(got.dHoleAzimuth, 0.0);
        QCOMPARE(got.dHoleInclination, 0.0);
        QCOMPARE(got.dMouthElevation, 0.0);
        QCOMPARE(got.dStartDepth, 12.34);
        QCOMPARE(got.fSegDepth[0], 12.34f);
        QCOMPARE(got.fSegDiameter[0], 0.091f);
        QCOMPARE(got.fSegDepth[1], -100.0f);
        QCOMPARE(got.fSegDiameter[1], -100.0f);
        QCOMPARE(ProbeFileWriter::readBytes(qsx), before);

        // Values in range stay exactly as stored.
        FileHeader sane = record;
        sane.headerExt.nGrScaleStep = 10;
        sane.headerExt.nTempScaleStep = 1;
        sane.headerExt.dStartAzimuth = 359.5;
        sane.headerExt.dMagneticDeclination = -6.25;
        sane.headerExt.dHoleInclination = -85.0;
        sane.headerExt.dMouthElevation = 4321.0;
        QVERIFY(CompanionFile::sanitizeLoaded(&sane).isEmpty());
        QCOMPARE(sane.headerExt.dStartAzimuth, 359.5);
        QCOMPARE(sane.headerExt.dMagneticDeclination, -6.25);
    }

    void wrongSizeIsMovedAside_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("olderOldExists");
        QTest::newRow("10751") << 10751 << false;
        QTest::newRow("10753") << 10753 << false;
        QTest::newRow("older _old kept") << 10753 << true;
    }
    void wrongSizeIsMovedAside()
    {
        QFETCH(int, size);
        QFETCH(bool, olderOldExists);
        // ".qsx" in a folder name must not be touched by the rename.
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("/a.qsx"));
        QVERIFY(QDir().mkpath(folder));
        const QString qsi = folder + QStringLiteral("/h.qsi");
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        const QByteArray wrong(size, 'w');
        QVERIFY(ProbeFileWriter::writeBytes(folder + QStringLiteral("/h.qsx"), wrong));
        const QByteArray older("older");
        if (olderOldExists)
            QVERIFY(ProbeFileWriter::writeBytes(folder + QStringLiteral("/h_old.qsx"), older));

        FileHeader record = {};
        const CompanionFile::Result result = CompanionFile::loadOrCreate(qsi, &record);
        QVERIFY(result.ok);
        QVERIFY(result.message.isEmpty());
        const QString moved = folder + (olderOldExists ? QStringLiteral("/h_old_2.qsx") : QStringLiteral("/h_old.qsx"));
        QCOMPARE(ProbeFileWriter::readBytes(moved), wrong);
        if (olderOldExists)
            QCOMPARE(ProbeFileWriter::readBytes(folder + QStringLiteral("/h_old.qsx")), older);
        QCOMPARE(QFileInfo(folder + QStringLiteral("/h.qsx")).size(), qint64(10752));
        QCOMPARE(record.lynxHeader.boreNumberText(), QStringLiteral("ZK01"));
        QCOMPARE(record.headerExt.nTempScaleStep, 3);
    }

    // No free "_old" name: the wrong-sized file is neither read nor overwritten; the defaults serve.
    void unmovableWrongSizeIsLeftAlone()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("stuck.qsi"));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        const QByteArray wrong(10753, 'w');
        QVERIFY(ProbeFileWriter::writeBytes(m_dir.filePath(QStringLiteral("stuck.qsx")), wrong));
        QVERIFY(ProbeFileWriter::writeBytes(m_dir.filePath(QStringLiteral("stuck_old.qsx")), "x"));
        for (int n = 2; n < 1000; ++n)
            QVERIFY(ProbeFileWriter::writeBytes(m_dir.filePath(QStringLiteral("stuck_old_%1.qsx").arg(n)), "x"));

        FileHeader record = {};
        const CompanionFile::Result result = CompanionFile::loadOrCreate(qsi, &record);
        QVERIFY(result.ok);
        QVERIFY(!result.message.isEmpty());
        QCOMPARE(ProbeFileWriter::readBytes(m_dir.filePath(QStringLiteral("stuck.qsx"))), wrong);
        QCOMPARE(record.lynxHeader.boreNumberText(), QStringLiteral("ZK01"));
        QCOMPARE(record.headerExt.nHoleDiameter, 91);

        // Nor does a save write over it.
        const CompanionFile::Result saved = CompanionFile::save(qsi, record);
        QVERIFY(!saved.ok);
        QCOMPARE(ProbeFileWriter::readBytes(m_dir.filePath(QStringLiteral("stuck.qsx"))), wrong);
    }

    void missingDataFileFails()
    {
        FileHeader record = {};
        const CompanionFile::Result result =
            CompanionFile::loadOrCreate(m_dir.filePath(QStringLiteral("none.qsi")), &record);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("qsx 文件打开失败！"));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.qsx"))));
    }

    void shortDataFileFails()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("short.qsi"));
        QVERIFY(ProbeFileWriter::writeBytes(qsi, QByteArray(100, 'q')));
        FileHeader record = {};
        const CompanionFile::Result result = CompanionFile::loadOrCreate(qsi, &record);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("qsx 文件读取失败！"));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("short.qsx"))));
    }

    void saveNeverCreates()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("gone.qsi"));
        FileHeader record = {};
        const CompanionFile::Result result = CompanionFile::save(qsi, record);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("保存文件失败，文件名不存在!"));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("gone.qsx"))));
    }

    // After a save, reading the companion back gives the record's header and block byte for byte.
    void saveRoundTrip()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("rt.qsi"));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        FileHeader record = {};
        QVERIFY(CompanionFile::loadOrCreate(qsi, &record).ok);
        LYNXheader::setFieldText(record.lynxHeader.bore_number, 40, QStringLiteral("钻孔-9"));
        record.headerExt.dHoleAzimuth = 271.5;
        CompanionFile::setSlotText(record.headerExt.customParamName[5], 128, QStringLiteral("施工单位"));
        record.headerExt.reserved_3432[6807] = 1;
        const CompanionFile::Result saved = CompanionFile::save(qsi, record);
        QVERIFY(saved.ok);
        QVERIFY(saved.message.isEmpty());

        const QByteArray file = ProbeFileWriter::readBytes(m_dir.filePath(QStringLiteral("rt.qsx")));
        QCOMPARE(file, QByteArray(reinterpret_cast<const char *>(&record.lynxHeader), 10752));
        FileHeader back = {};
        QVERIFY(CompanionFile::loadOrCreate(qsi, &back).ok);
        QCOMPARE(std::memcmp(&back.lynxHeader, &record.lynxHeader, 10752), 0);
    }

    // A companion whose diameter and whose copy of the header both say 0 would turn the hole's layout
    // off; the data file's own header still knows the diameter.
    void unusableDiameterTakesTheDataFiles()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("nodia.qsi"));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        LYNXheader copy = sampleHeader();
        copy.bore_diameter = 0;
        FileHeaderExt ext = {};
        ext.nHoleDiameter = 0;
        ext.nGrScaleStep = ext.nTempScaleStep = 3;
        for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
            ext.fSegDepth[i] = ext.fSegDiameter[i] = -100.0f;
        const QString qsx = m_dir.filePath(QStringLiteral("nodia.qsx"));
        QVERIFY(ProbeFileWriter::writeQsx(qsx, copy, ext));
        const QByteArray before = ProbeFileWriter::readBytes(qsx);

        FileHeader record = {};
        QVERIFY(CompanionFile::loadOrCreate(qsi, &record).ok);
        QCOMPARE(record.headerExt.nHoleDiameter, 91);
        QCOMPARE(int(record.lynxHeader.bore_diameter), 91);
        QCOMPARE(ProbeFileWriter::readBytes(qsx), before);

        // A usable diameter of the companion is the user's and stays.
        ext.nHoleDiameter = 110;
        copy.bore_diameter = 110;
        QVERIFY(ProbeFileWriter::writeQsx(qsx, copy, ext));
        FileHeader kept = {};
        QVERIFY(CompanionFile::loadOrCreate(qsi, &kept).ok);
        QCOMPARE(kept.headerExt.nHoleDiameter, 110);
        QCOMPARE(int(kept.lynxHeader.bore_diameter), 110);
    }

    // Every byte of the companion belongs to exactly one field of the merge.
    void fieldsCoverTheFileOnce()
    {
        QVector<int> owners(int(CompanionFile::kFileSize), 0);
        for (const CompanionFile::Field &f : CompanionFile::fields()) {
            QVERIFY2(f.size > 0, qPrintable(f.name));
            for (int i = f.offset; i < f.offset + f.size; ++i)
                ++owners[i];
            for (int i = f.offset2; i < f.offset2 + f.size2; ++i)
                ++owners[i];
        }
        for (int i = 0; i < owners.size(); ++i)
            QVERIFY2(owners.at(i) == 1, qPrintable(QStringLiteral("byte %1: %2 fields").arg(i).arg(owners.at(i))));
    }

    // Two programs have the survey open; A saves first, then B, who read the companion before A's save. The file
    // holds both edits (B's where both changed the same value), and B's record holds A's as well.
    void secondSaveKeepsTheFirst_data()
    {
        QTest::addColumn<int>("editA");
        QTest::addColumn<int>("editB");
        QTest::addColumn<bool>("trackOnlyB"); // B keeps trajectory parameters, as the dialog does
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("conflicts");
        const QStringList collar{"dTrackCollarEast", "dTrackCollarNorth", "dTrackCollarElevation",
                                 "dTrackAllowedUpDown"};
        QTest::newRow("collar, then the azimuth") << int(Collar) << int(Azimuth) << true << collar << QStringList();
        QTest::newRow("declination, then the azimuth")
            << int(Declination) << int(Azimuth) << true << QStringList{"dTrackDeclination"} << QStringList();
        QTest::newRow("collar, then the save question")
            << int(Collar) << int(Elevation200) << false << (QStringList{"nTrackParamsTag"} + collar) << QStringList();
        QTest::newRow("report text, then segments")
            << int(ReportText) << int(Segments) << false << QStringList{"customParamValue[5]"} << QStringList();
        QTest::newRow("segments, then report text")
            << int(Segments) << int(ReportText) << false << QStringList{"fSegDepth+fSegDiameter"} << QStringList();
        QTest::newRow("both the elevation")
            << int(Elevation100) << int(Elevation200) << false << QStringList() << QStringList{"dMouthElevation"};
    }
    void secondSaveKeepsTheFirst()
    {
        QFETCH(int, editA);
        QFETCH(int, editB);
        QFETCH(bool, trackOnlyB);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, conflicts);
        const QString qsi = m_dir.filePath(QStringLiteral("two.qsi"));
        QFile::remove(CompanionFile::companionPath(qsi));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        Program a, b;
        QVERIFY(a.open(qsi));
        QVERIFY(b.open(qsi));

        applyEdit(a, Edit(editA));
        applyEdit(a, Title);                       // a value only A changes, whatever the row
        a.record.lynxHeader.section_length = 2.0f; // A's view, which B's keeps its own of
        a.record.headerExt.fGrWindowLen = 3.0f;
        const CompanionFile::Scope scopeA =
            editA == Collar || editA == Declination ? CompanionFile::TrackFields : CompanionFile::AllFields;
        QVERIFY(CompanionFile::save(qsi, a.record, a.baseline, scopeA).ok);
        if (scopeA == CompanionFile::TrackFields)
            QVERIFY(CompanionFile::save(qsi, a.record, a.baseline).ok);

        applyEdit(b, Edit(editB));
        const CompanionFile::Result saved = CompanionFile::save(
            qsi, b.record, b.baseline, trackOnlyB ? CompanionFile::TrackFields : CompanionFile::AllFields);
        QVERIFY2(saved.ok, qPrintable(saved.message));

        const FileHeader file = readCompanion(qsi);
        QVERIFY(holds(file, Edit(editB)));
        QVERIFY(holds(b.record, Edit(editB)));
        if (conflicts.isEmpty()) {
            QVERIFY(holds(file, Edit(editA)));
            QVERIFY(holds(b.record, Edit(editA)));
        }
        // A's value outside a trajectory save stays in the file; the save question brings it to B's record too.
        QVERIFY(holds(file, Title));
        QCOMPARE(holds(b.record, Title), !trackOnlyB);
        QCOMPARE(b.record.lynxHeader.section_length, 1.0f);
        QCOMPARE(b.record.headerExt.fGrWindowLen, 0.0f);
        for (const QString &name : trackOnlyB ? taken : taken + QStringList{"strReportTitle"})
            QVERIFY2(saved.taken.contains(name), qPrintable(name + " not in " + saved.taken.join(' ')));
        QCOMPARE(saved.conflicts, conflicts);
        // Each clash is reported as the dialog that edits the value names and shows it; without a question ours
        // is kept.
        QCOMPARE(saved.clashes.size(), conflicts.size());
        if (!conflicts.isEmpty()) {
            const CompanionFile::Clash &clash = saved.clashes.first();
            QCOMPARE(clash.field, QStringLiteral("dMouthElevation"));
            QCOMPARE(clash.label, QStringLiteral("孔口绝对高程"));
            QCOMPARE(clash.theirs, QStringLiteral("100.000"));
            QCOMPARE(clash.ours, QStringLiteral("200.000"));
            QVERIFY(!clash.theirsTaken);
        }
        if (editA == Collar) {
            // The trajectory header follows, as an open would fill it.
            QCOMPARE(b.record.trackHeader.dCollarEast, 500.0);
            QCOMPARE(b.record.trackHeader.dCollarNorth, 300.0);
            QCOMPARE(b.record.trackHeader.dCollarElevation, 100.0);
            QCOMPARE(b.record.trackHeader.dAllowedUpDown, 5.0);
        }
        // B's trajectory header is the one an open of the file as it now is fills (the declination's text included,
        // which the trajectory workbook shows).
        Program fresh;
        QVERIFY(fresh.open(qsi));
        QCOMPARE(b.record.trackHeader.declinationText(), fresh.record.trackHeader.declinationText());
        QCOMPARE(int(b.record.lynxHeader.declination), int(fresh.record.lynxHeader.declination));
        QCOMPARE(std::memcmp(&b.record.trackHeader, &fresh.record.trackHeader, sizeof(TrackFileHeader)), 0);

        // B saving again, with nothing new from A, writes its record as it stands.
        QVERIFY(CompanionFile::save(qsi, b.record, b.baseline).ok);
        QCOMPARE(ProbeFileWriter::readBytes(CompanionFile::companionPath(qsi)), CompanionFile::bytesOf(b.record));
        // And A's next save keeps B's edit.
        const CompanionFile::Result again = CompanionFile::save(qsi, a.record, a.baseline);
        QVERIFY(again.ok);
        QVERIFY(holds(readCompanion(qsi), Edit(editB)));
        QVERIFY(holds(a.record, Edit(editB)));
    }

    // Both changed a value: the save asks before it writes, naming the value, theirs and ours, and keeps what the
    // answer says; a value only the other changed is taken without a question. When the other program saves
    // again while the question is open, its new value is asked about anew.
    void clashIsAskedBeforeTheSave_data()
    {
        QTest::addColumn<bool>("takeTheirs");
        QTest::addColumn<bool>("otherSavesWhileAsked");
        QTest::addColumn<double>("kept");
        QTest::newRow("keep mine") << false << false << 200.0;
        QTest::newRow("take theirs") << true << false << 100.0;
        QTest::newRow("take theirs, saved again meanwhile") << true << true << 150.0;
    }
    void clashIsAskedBeforeTheSave()
    {
        QFETCH(bool, takeTheirs);
        QFETCH(bool, otherSavesWhileAsked);
        QFETCH(double, kept);
        const QString qsi = m_dir.filePath(QStringLiteral("asked.qsi"));
        QFile::remove(CompanionFile::companionPath(qsi));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        Program a, b;
        QVERIFY(a.open(qsi));
        QVERIFY(b.open(qsi));
        applyEdit(a, Title);
        QVERIFY(a.saveMouthElevation(100.0));

        applyEdit(b, Elevation200);
        const QByteArray before = ProbeFileWriter::readBytes(CompanionFile::companionPath(qsi));
        QList<QVector<CompanionFile::Clash>> asked;
        bool writtenBeforeTheAnswer = false;
        const CompanionFile::Result saved = CompanionFile::save(
            qsi, b.record, b.baseline, CompanionFile::AllFields, [&](const QVector<CompanionFile::Clash> &clashes) {
                // Nothing is written before the answer.
                if (asked.isEmpty() && ProbeFileWriter::readBytes(CompanionFile::companionPath(qsi)) != before)
                    writtenBeforeTheAnswer = true;
                asked << clashes;
                if (otherSavesWhileAsked && asked.size() == 1)
                    a.saveMouthElevation(150.0);
                return takeTheirs;
            });
        QVERIFY2(saved.ok, qPrintable(saved.message));
        QVERIFY(!writtenBeforeTheAnswer);
        QCOMPARE(asked.size(), otherSavesWhileAsked ? 2 : 1);
        for (int i = 0; i < asked.size(); ++i) {
            QCOMPARE(asked.at(i).size(), 1);
            QCOMPARE(asked.at(i).first().label, QStringLiteral("孔口绝对高程"));
            QCOMPARE(asked.at(i).first().theirs, i == 0 ? QStringLiteral("100.000") : QStringLiteral("150.000"));
            QCOMPARE(asked.at(i).first().ours, QStringLiteral("200.000"));
        }
        QCOMPARE(saved.clashes.size(), 1);
        QCOMPARE(saved.clashes.first().theirsTaken, takeTheirs);
        QCOMPARE(saved.conflicts.isEmpty(), takeTheirs);
        QCOMPARE(saved.taken.contains(QStringLiteral("dMouthElevation")), takeTheirs);

        const FileHeader file = readCompanion(qsi);
        QCOMPARE(file.headerExt.dMouthElevation, kept);
        QCOMPARE(b.record.headerExt.dMouthElevation, kept);
        QVERIFY(holds(file, Title));
        QVERIFY(holds(b.record, Title));
        // Answered once, the clash is settled: B's next save asks nothing.
        asked.clear();
        QVERIFY(CompanionFile::save(qsi, b.record, b.baseline, CompanionFile::AllFields,
                                    [&](const QVector<CompanionFile::Clash> &clashes) {
                                        asked << clashes;
                                        return false;
                                    })
                    .ok);
        QVERIFY(asked.isEmpty());
    }

    // A program alone on its survey writes its record as it is, save after save, whatever the open set.
    void aloneWritesTheRecord()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("alone.qsi"));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        Program p;
        QVERIFY(p.open(qsi));
        for (Edit edit : {Elevation100, Segments, Azimuth, ReportText, Elevation200}) {
            applyEdit(p, edit);
            const FileHeader before = p.record;
            bool asked = false;
            const CompanionFile::Result saved = CompanionFile::save(
                qsi, p.record, p.baseline, edit == Azimuth ? CompanionFile::TrackFields : CompanionFile::AllFields,
                [&asked](const QVector<CompanionFile::Clash> &) { return asked = true; });
            QVERIFY(saved.ok);
            QVERIFY(!asked);
            QVERIFY(saved.taken.isEmpty() && saved.conflicts.isEmpty() && saved.clashes.isEmpty());
            QCOMPARE(std::memcmp(&before, &p.record, sizeof(FileHeader)), 0);
        }
        QCOMPARE(ProbeFileWriter::readBytes(CompanionFile::companionPath(qsi)), CompanionFile::bytesOf(p.record));
    }

    // Killed at any moment of a save (a crash, a power cut), the companion is the old record or the new
    // one, never the start of one and the rest of the other.
    void killedSaveLeavesOldOrNew()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("kill.qsi"));
        QVERIFY(writeSampleQsi(qsi, sampleHeader()));
        FileHeader record = {};
        QVERIFY(CompanionFile::loadOrCreate(qsi, &record).ok);
        const QString qsx = m_dir.filePath(QStringLiteral("kill.qsx"));
        const QByteArray first = saveLoopRecord(record, 0);
        const QByteArray second = saveLoopRecord(record, 1);

        // Killed between the two parts of a save, for certain: the companion is the record saved before.
        {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORBIS_COMPANION_SAVE_CUT"), qsi);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            const QByteArray found = ProbeFileWriter::readBytes(qsx);
            QVERIFY2(found == second, qPrintable(QStringLiteral("cut save: a companion of %1 bytes, %2")
                                                     .arg(found.size())
                                                     .arg(found == first ? "the new record" : "a mix")));
        }

        // And at moments that vary from round to round.
        QRandomGenerator random(5);
        for (int round = 0; round < 25; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORBIS_COMPANION_SAVE_LOOP"), qsi);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
            QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 60000);
            QVERIFY(child.state() == QProcess::Running);
            // The moment of the kill only has to vary from round to round.
            QThread::usleep(random.bounded(20000));
            child.kill();
            QVERIFY(child.waitForFinished(30000));

            const QByteArray found = ProbeFileWriter::readBytes(qsx);
            QVERIFY2(
                found == first || found == second,
                qPrintable(QStringLiteral("round %1: a mixed companion of %2 bytes").arg(round).arg(found.size())));
            // A kill in the instant between the temporary file getting its name and its rename over the
            // companion may leave that copy beside it (the save's own atomic step); the companion itself is
            // whole, which is what the user relies on.
        }
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString loop = qEnvironmentVariable("ORBIS_COMPANION_SAVE_LOOP");
    if (!loop.isEmpty())
        return saveLoop(loop);
    const QString cut = qEnvironmentVariable("ORBIS_COMPANION_SAVE_CUT");
    if (!cut.isEmpty())
        return saveCut(cut);
    TestCompanionFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_companionfile.moc"
