// The file tools on headers that claim more than their files hold: every tool refuses them with a reason
// and a bounded memory, an allocation that still fails ends the tool as a failure, and depths that no
// int holds are refused instead of converted.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/qsifilerepair.h"
#include "support/probefilewriter.h"

namespace
{

constexpr int kWidth = 16;

// Caps the process's address space a little above what it uses now, so that a tool sizing a buffer from
// a header fails at once instead of taking the machine's memory. Restored when it goes.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(qint64 headroom)
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly) || getrlimit(RLIMIT_AS, &m_previous) != 0)
            return;
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        rlimit limit = m_previous;
        limit.rlim_cur = rlim_t(pages * 4096 + headroom);
        m_active = pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_AS, &m_previous);
    }
    bool isActive() const { return m_active; }

private:
    rlimit m_previous = {};
    bool m_active = false;
};

struct Outcome {
    QList<int> progress;
    QStringList info;
};

// Runs tool on the worker with the signal pair of that tool connected.
template <typename Run>
Outcome runTool(FileProcessAssistant &worker, void (FileProcessAssistant::*progress)(int),
                void (FileProcessAssistant::*info)(QString), Run run)
{
    Outcome out;
    const auto a = QObject::connect(&worker, progress, [&out](int v) { out.progress << v; });
    const auto b = QObject::connect(&worker, info, [&out](const QString &t) { out.info << t; });
    run();
    QObject::disconnect(a);
    QObject::disconnect(b);
    return out;
}

} // namespace

class TestFileToolBounds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void claimedWidthRefused_data();
    void claimedWidthRefused();
    void allocationFailureIsReported();
    void mergeRefusesPulseStepZero();
    void realDepthRangeBeyondInt();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestFileToolBounds::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestFileToolBounds::claimedWidthRefused_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("tool");
    for (const int width : {2147483647, 1 << 27}) {
        for (const char *tool : {"convert", "split by interval", "split by depth", "merge", "mirror"})
            QTest::newRow(qPrintable(QStringLiteral("%1, width %2").arg(QLatin1String(tool)).arg(width)))
                << width << QString::fromLatin1(tool);
    }
    // A width the tools take, but no whole row of it in the file.
    QTest::newRow("mirror, width 774") << 774 << QStringLiteral("mirror");
}

void TestFileToolBounds::claimedWidthRefused()
{
    QFETCH(int, width);
    QFETCH(QString, tool);
    // 576 bytes: the header and 64 bytes of rows that are no row of the width claimed.
    const QByteArray bytes = ProbeFileWriter::headerBytes(ProbeFileWriter::qsiHeader(width)) + QByteArray(64, '\x11');
    const QString source = m_dir->filePath("BH1.qsi");
    const QString other = m_dir->filePath("BH2.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(source, bytes));
    QVERIFY(ProbeFileWriter::writeBytes(other, bytes));

    FileProcessAssistant worker;
    Outcome out;
    bool mirrored = true;
    QString why;
    {
        // Far below the gigabytes a buffer of the claimed rows takes.
        AddressSpaceLimit limit(512 << 20);
        QVERIFY(limit.isActive());
        if (tool == "convert") {
            worker.setSourceFiles({source});
            worker.setDestFiles({m_dir->filePath("out.qsb")});
            out = runTool(worker, &FileProcessAssistant::convertProgressPrompt,
                          &FileProcessAssistant::convertInfoPrompt, [&] { worker.convertFileDoWorker(); });
        } else if (tool.startsWith("split")) {
            worker.setSourceFiles({source});
            worker.setSplitMode(tool.endsWith("interval") ? 1 : 0);
            worker.setPointInterval(1.0);
            worker.setSplitRanges({{0.0f, 1.0f}});
            out = runTool(worker, &FileProcessAssistant::splitProgressPrompt, &FileProcessAssistant::splitInfoPrompt,
                          [&] { worker.splitFileDoWorker(); });
        } else if (tool == "merge") {
            worker.setSourceFiles({source, other});
            worker.setDestFiles({m_dir->filePath("out.qsi")});
            out = runTool(worker, &FileProcessAssistant::mergeProgressPrompt, &FileProcessAssistant::mergeInfoPrompt,
                          [&] { worker.mergeQsiFileDoWorker(); });
        } else {
            mirrored = QsiFileRepair::mirror(source, m_dir->filePath("out.qsi"), true, &why);
        }
    }
    if (tool == "mirror") {
        // The file holds no row of that width: refused with a reason, and no output left behind.
        QVERIFY(!mirrored);
        QVERIFY(!why.isEmpty());
        QVERIFY(!QFile::exists(m_dir->filePath("out.qsi")));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"BH1.qsi", "BH2.qsi"}));
    } else {
        QCOMPARE(out.progress.value(out.progress.size() - 1), -1);
        QCOMPARE(out.progress.count(-1), 1);
        QVERIFY2(!out.info.isEmpty() && out.info.last().contains(QStringLiteral("失败")),
                 qPrintable(out.info.join('\n')));
        QVERIFY(!QFile::exists(m_dir->filePath("out.qsi")) && !QFile::exists(m_dir->filePath("out.qsb")));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    QCOMPARE(ProbeFileWriter::readBytes(source), bytes);
    QCOMPARE(ProbeFileWriter::readBytes(other), bytes);
}

void TestFileToolBounds::allocationFailureIsReported()
{
    // 30 million rows of 14 bytes in a sparse file (fewer than the rows' rule judges at most): the conversion keeps
    // four values per row, more than the limit below allows. The failure must end the conversion, not the program.
    const QString source = m_dir->filePath("long.qsi");
    LYNXheader h = ProbeFileWriter::qsiHeader(7);
    QVERIFY(ProbeFileWriter::writeBytes(source, ProbeFileWriter::headerBytes(h)));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(512 + qint64(30000000) * 14));
    }
    FileProcessAssistant worker;
    worker.setSourceFiles({source});
    worker.setDestFiles({m_dir->filePath("long.qsb")});
    Outcome out;
    {
        AddressSpaceLimit limit(512 << 20);
        QVERIFY(limit.isActive());
        out = runTool(worker, &FileProcessAssistant::convertProgressPrompt, &FileProcessAssistant::convertInfoPrompt,
                      [&] { worker.convertFileDoWorker(); });
    }
    QCOMPARE(out.progress.value(out.progress.size() - 1), -1);
    QVERIFY2(out.info.join('\n').contains(QStringLiteral("内存不足")), qPrintable(out.info.join('\n')));
    QVERIFY(!QFile::exists(m_dir->filePath("long.qsb")));
}

void TestFileToolBounds::mergeRefusesPulseStepZero()
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setPulseStepUnits(h, 0);
    h.pulse_step = 0;
    const QString a = m_dir->filePath("a.qsi"), b = m_dir->filePath("b.qsi");
    QVERIFY(ProbeFileWriter::writeQsi(a, h, ProbeFileWriter::rowsWithEncoders(kWidth, {0, 100, 200})));
    MiscUtils::setHeaderBeginDepth(&h, 500);
    QVERIFY(ProbeFileWriter::writeQsi(b, h, ProbeFileWriter::rowsWithEncoders(kWidth, {0, 100, 200})));
    FileProcessAssistant worker;
    worker.setSourceFiles({a, b});
    worker.setDestFiles({m_dir->filePath("ab.qsi")});
    const Outcome out = runTool(worker, &FileProcessAssistant::mergeProgressPrompt,
                                &FileProcessAssistant::mergeInfoPrompt, [&] { worker.mergeQsiFileDoWorker(); });
    QCOMPARE(out.progress, QList<int>{-1});
    QVERIFY2(out.info.value(0).contains(QStringLiteral("脉冲间距")), qPrintable(out.info.join('\n')));
    QVERIFY(!QFile::exists(m_dir->filePath("ab.qsi")));
}

void TestFileToolBounds::realDepthRangeBeyondInt()
{
    // 100 mm per count (the largest step taken) and a first row counted at 2^31 - 1: 2.1e10 cm.
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setPulseStepUnits(h, 10000000);
    const QString path = m_dir->filePath("far.qsi");
    QVERIFY(ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kWidth, {2147483647, 5}), false));
    h.total_pulses = 10;
    QVERIFY(ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kWidth, {2147483647, 5}), false));
    QCOMPARE(MiscUtils::getQsiFileRealDepthRange(path), qMakePair(-1, -1));
    // A sound file still has its range: first row at 2 counts, total 10, 100 mm each.
    QVERIFY(ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kWidth, {2, 10}), false));
    QCOMPARE(MiscUtils::getQsiFileRealDepthRange(path), qMakePair(20, 100));
}

QTEST_MAIN(TestFileToolBounds)
#include "tst_filetoolbounds.moc"
