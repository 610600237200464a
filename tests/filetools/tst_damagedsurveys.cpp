// Damaged surveys through every survey tool. A survey of 10.00 to 13.00 m (3001 rows a millimetre apart, 0.5 mm
// counts) with each damage the detailed check names goes through the split, the conversion, the merge (with a
// sound survey of 13.00 to 14.50 m) and the repair: each tool refuses it, naming the damage and the repair tool,
// with nothing written, or leaves a damaged last row out with a word and writes the rest at their depths; the
// repair writes a survey the check calls sound. The dialogs refuse such a survey at the pick, one of them answered
// through the window system.
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtEndian>
#include <QtTest>

#include <limits>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "filetools/convertfiledialog.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/mergefiledialog.h"
#include "filetools/qsifilerepair.h"
#include "filetools/splitfiledialog.h"
#include "support/backwardsurvey.h"
#include "support/datafilefixture.h"
#include "support/dialoganswerer.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"

namespace
{

constexpr int kRows = 3001;
constexpr int kRowBytes = 2 * 774;

// What a tool does with a survey.
enum Takes {
    All,        // every whole row
    AllButLast, // every row but the damaged last one, said
    Nothing     // refused, naming the damage and the repair tool
};

void setInt(QByteArray &bytes, qint64 offset, qint32 value)
{
    qToLittleEndian<qint32>(value, bytes.data() + offset);
}

void setCount(QByteArray &bytes, qint64 row, qint32 count, int rowBytes = kRowBytes)
{
    setInt(bytes, 512 + (row + 1) * rowBytes - 12, count);
}

// The survey of kind, as the field leaves it. The sound one: start 10.00 m, row n at count 2n.
QByteArray survey(const QString &kind, const QString &scratch)
{
    const bool wide = kind.contains(QLatin1String("1286"));
    const int rows = kind.startsWith(QLatin1String("width")) ? 3000 : kRows;
    DataFileFixture::writeQsi(scratch, DataFileFixture::header(wide ? 1286 : 774, 1000), rows, 2);
    QByteArray b = ProbeFileWriter::readBytes(scratch);
    const qint32 max = std::numeric_limits<qint32>::max();
    if (kind == QLatin1String("last row -100000")) {
        setCount(b, kRows - 1, -100000);
    } else if (kind == QLatin1String("last row 10")) {
        setCount(b, kRows - 1, 10);
    } else if (kind == QLatin1String("last row 2^31-1")) {
        setCount(b, kRows - 1, max);
    } else if (kind == QLatin1String("last row and total -100000")) {
        setCount(b, kRows - 1, -100000);
        setInt(b, 92, -100000);
    } else if (kind.startsWith(QLatin1String("width 30"))) {
        setInt(b, 84, 30);
        setInt(b, 88, 0);
    } else if (kind == QLatin1String("cut short")) {
        b += QByteArray(700, '\x33');
    } else if (kind == QLatin1String("row count 30")) {
        setInt(b, 88, 30);
    } else if (kind == QLatin1String("total 0")) {
        setInt(b, 92, 0);
    } else if (kind == QLatin1String("start -25536")) {
        LYNXheader h = ProbeFileWriter::readHeader(scratch);
        MiscUtils::setHeaderBeginDepth(&h, -25536);
        b.replace(0, 512, ProbeFileWriter::headerBytes(h));
    } else if (kind == QLatin1String("restarted after a pull-back")) {
        // A second run appended from 1.5 mm above the first run's end.
        for (int r = 2000; r < kRows; ++r)
            setCount(b, r, 2 * r - 3000);
        setInt(b, 92, 2 * (kRows - 1) - 3000);
    } else if (kind == QLatin1String("wrong count inside")) {
        setCount(b, 1500, max);
    } else if (kind == QLatin1String("sizes of 30 rows")) {
        setInt(b, 100, 30 * kRowBytes);
        setInt(b, 24, 512 + 30 * kRowBytes);
    } else if (kind == QLatin1String("backward, negative counts")) {
        // The last count written with the wrong sign: -6000 where 6000 follows the rows before it.
        setInt(b, 144, 2);
        setCount(b, kRows - 1, -6000);
        setInt(b, 92, -6000);
    }
    return b;
}

// The depth (cm) of every row of a conversion file, from its header's start and step and the rows' counts.
QVector<double> qsbDepthsCm(const QByteArray &qsb)
{
    QVector<double> depths;
    const qint64 rowBytes = 3 * qint64(qFromLittleEndian<qint32>(qsb.constData() + 244));
    const double start = qFromLittleEndian<qint32>(qsb.constData() + 200);
    const double step = qFromLittleEndian<qint32>(qsb.constData() + 224) / 100000.0;
    for (qint64 offset = 10240; offset + rowBytes <= qsb.size(); offset += rowBytes)
        depths << start + qFromLittleEndian<qint32>(qsb.constData() + offset + rowBytes - 18) * step / 10.0;
    return depths;
}

struct Run {
    QList<int> progress;
    QStringList info;
};

Run runWorker(const std::function<void(FileProcessAssistant &, Run &)> &start)
{
    FileProcessAssistant worker;
    Run run;
    start(worker, run);
    return run;
}

Run split(const QString &source, int mode, const QVector<QPair<float, float>> &ranges, double interval)
{
    return runWorker([&](FileProcessAssistant &w, Run &run) {
        QObject::connect(&w, &FileProcessAssistant::splitProgressPrompt, [&run](int v) { run.progress << v; });
        QObject::connect(&w, &FileProcessAssistant::splitInfoPrompt, [&run](const QString &t) { run.info << t; });
        w.setSourceFiles({source});
        w.setSplitMode(mode);
        w.setSplitRanges(ranges);
        w.setPointInterval(interval);
        w.splitFileDoWorker();
    });
}

Run convert(const QString &source, const QString &destination)
{
    return runWorker([&](FileProcessAssistant &w, Run &run) {
        QObject::connect(&w, &FileProcessAssistant::convertProgressPrompt, [&run](int v) { run.progress << v; });
        QObject::connect(&w, &FileProcessAssistant::convertInfoPrompt, [&run](const QString &t) { run.info << t; });
        w.setSourceFiles({source});
        w.setDestFiles({destination});
        w.convertFileDoWorker();
    });
}

Run merge(const QStringList &sources, const QString &destination, bool overlap)
{
    return runWorker([&](FileProcessAssistant &w, Run &run) {
        QObject::connect(&w, &FileProcessAssistant::mergeProgressPrompt, [&run](int v) { run.progress << v; });
        QObject::connect(&w, &FileProcessAssistant::mergeInfoPrompt, [&run](const QString &t) { run.info << t; });
        w.setSourceFiles(sources);
        w.setDestFiles({destination});
        w.setMergeType(0);
        w.setOverlap(overlap);
        w.mergeQsiFileDoWorker();
    });
}

QString joined(const Run &run)
{
    return run.info.join(QLatin1Char('|'));
}

} // namespace

class TestDamagedSurveys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void throughEveryTool_data();
    void throughEveryTool();
    void pickRefusals_data();
    void pickRefusals();
    void pickRefusalAnsweredThroughWindowSystem();
    void damagedLastRowInSummary();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QTemporaryDir m_root;
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestDamagedSurveys::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_root.filePath("root") + "/"));
}

void TestDamagedSurveys::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    SystemConfig::setLastSplitFilePath(m_dir->path());
    SystemConfig::setLastMergeFilePath(m_dir->path());
    SystemConfig::setLastConvertFilePath(m_dir->path());
}

void TestDamagedSurveys::throughEveryTool_data()
{
    QTest::addColumn<int>("code");       // the detailed check's
    QTest::addColumn<int>("splitTakes"); // Takes
    QTest::addColumn<int>("convertTakes");
    QTest::addColumn<int>("mergeTakes");
    QTest::addColumn<QString>("damage"); // what a refusal names (the split's, the merge's)
    QTest::addColumn<int>("repairedRows");

    const QString last = QStringLiteral("图像行数据损坏（第 3001 行（脉冲数 %1））");
    QTest::newRow("sound") << 0 << int(All) << int(All) << int(All) << QString() << kRows;
    QTest::newRow("last row -100000") << 12 << int(AllButLast) << int(AllButLast) << int(Nothing) << last.arg(-100000)
                                      << kRows - 1;
    QTest::newRow("last row 10") << 12 << int(AllButLast) << int(AllButLast) << int(Nothing) << last.arg(10)
                                 << kRows - 1;
    QTest::newRow("last row 2^31-1") << 12 << int(AllButLast) << int(AllButLast) << int(Nothing) << last.arg(2147483647)
                                     << kRows - 1;
    QTest::newRow("last row and total -100000")
        << 12 << int(AllButLast) << int(AllButLast) << int(Nothing) << last.arg(-100000) << kRows - 1;
    QTest::newRow("width 30, rows 0") << 3 << int(Nothing) << int(Nothing) << int(Nothing)
                                      << QStringLiteral("拼接宽度被更改（文件头记宽度 30，数据是宽度 774 的 3000 行）")
                                      << 3000;
    QTest::newRow("width 30 over 1286-word rows")
        << 4 << int(Nothing) << int(Nothing) << int(Nothing)
        << QStringLiteral("拼接宽度被更改（文件头记宽度 30，数据是宽度 1286 的 3000 行）") << 3000;
    QTest::newRow("cut short") << 6 << int(All) << int(All) << int(Nothing)
                               << QStringLiteral("文件数据被截断（文件在第 3002 行中途结束）") << kRows;
    QTest::newRow("row count 30") << 7 << int(All) << int(All) << int(Nothing)
                                  << QStringLiteral("文件头与数据不一致（文件头记 30 行、总脉冲数 6000，文件中有 3001 "
                                                    "行、最后一行脉冲数 6000）")
                                  << kRows;
    QTest::newRow("total 0") << 8 << int(All) << int(All) << int(Nothing)
                             << QStringLiteral("文件头与数据不一致（文件头记 3001 行、总脉冲数 0，文件中有 3001 "
                                               "行、最后一行脉冲数 6000）")
                             << kRows;
    QTest::newRow("start -25536") << 9 << int(Nothing) << int(All) << int(Nothing)
                                  << QStringLiteral("初始深度错（文件头起始深度 -25536 cm）") << kRows;
    QTest::newRow("restarted after a pull-back")
        << 11 << int(Nothing) << int(Nothing) << int(Nothing)
        << QStringLiteral("结束拼接回拉后，重新点击了开始拼接（第 2001 行的脉冲数 1000，前一行 3998）") << 2000;
    // One bad count inside: the tools that cut by depth refuse it; the repair leaves out that row alone.
    QTest::newRow("wrong count inside") << 15 << int(Nothing) << int(Nothing) << int(Nothing)
                                        << QStringLiteral("图像行数据损坏（第 1501 行（脉冲数 2147483647））")
                                        << kRows - 1;
    QTest::newRow("sizes of 30 rows") << 13 << int(All) << int(All) << int(All) << QString() << kRows;
    QTest::newRow("backward, negative counts")
        << 10 << int(Nothing) << int(Nothing) << int(Nothing) << QStringLiteral("回退") << kRows;
}

void TestDamagedSurveys::throughEveryTool()
{
    QFETCH(int, code);
    QFETCH(int, splitTakes);
    QFETCH(int, convertTakes);
    QFETCH(int, mergeTakes);
    QFETCH(QString, damage);
    QFETCH(int, repairedRows);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString source = path("ZK3.qsi");
    const QByteArray bytes = survey(tag, path("scratch.qsi"));
    QVERIFY(QFile::remove(path("scratch.qsi")));
    QVERIFY(ProbeFileWriter::writeBytes(source, bytes));
    LYNXheader header;
    QCOMPARE(QsiFileRepair::check(source, &header).code, code);

    // The rows any tool may take: the whole rows, less a damaged last one, at their depths.
    const QVector<double> depths = BackwardSurvey::rowDepthsCm(bytes);
    auto taken = [&](int takes) { return takes == AllButLast ? depths.mid(0, depths.size() - 1) : depths; };
    const QString refusalEnd = QStringLiteral("请先用“文件修复”修复该源文件！");

    // The split by 10-11 m and 11-12.5 m: the pieces hold their rows at their depths, never a piece without rows.
    {
        const Run run = split(source, 0, {{10.0f, 11.0f}, {11.0f, 12.5f}}, 0.0);
        const QDir folder(path("ZK3_文件分割"));
        if (splitTakes == Nothing) {
            QCOMPARE(run.progress, QList<int>{-1});
            QVERIFY2(joined(run).contains(damage), qPrintable(joined(run)));
            // A backward survey is refused as such: it is to be mirrored first.
            QVERIFY2(code == 10 || joined(run).contains(refusalEnd), qPrintable(joined(run)));
            QVERIFY(!folder.exists());
        } else {
            QCOMPARE(run.progress.last(), 100);
            QVERIFY2(run.info.last().startsWith(QStringLiteral("文件分割完成：2 个文件")), qPrintable(joined(run)));
            QVERIFY2(!joined(run).contains(QStringLiteral("不含数据")), qPrintable(joined(run)));
            QCOMPARE(joined(run).contains(damage + QStringLiteral("，已略去这些行")), splitTakes == AllButLast);
            const QVector<double> first =
                BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(folder.filePath("ZK3_1000cm_1100cm.qsi")));
            const QVector<double> second =
                BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(folder.filePath("ZK3_1100cm_1250cm.qsi")));
            QCOMPARE(first.size(), 1000);
            QCOMPARE(second.size(), 1501);
            for (int r = 0; r < first.size(); r += 97)
                QCOMPARE(first[r], depths[r]);
            for (int r = 0; r < second.size(); r += 97)
                QCOMPARE(second[r], depths[1000 + r]);
            QCOMPARE(second.last(), 1250.0);
        }
    }
    // The split by 1 m: the pieces together hold the rows taken, each once, in order, at their depths.
    {
        const Run run = split(source, 1, {}, 1.0);
        const QDir folder(path("ZK3_100cm"));
        if (splitTakes == Nothing) {
            QCOMPARE(run.progress, QList<int>{-1});
            QVERIFY(!folder.exists());
        } else {
            QCOMPARE(run.progress.last(), 100);
            const QStringList pieces = folder.entryList(QDir::Files, QDir::Name);
            QVERIFY2(pieces.size() <= 4, qPrintable(pieces.join(' ')));
            QVector<double> all;
            for (const QString &piece : {QStringLiteral("ZK3_1000cm.qsi"), QStringLiteral("ZK3_1100cm.qsi"),
                                         QStringLiteral("ZK3_1200cm.qsi"), QStringLiteral("ZK3_1300cm.qsi")}) {
                if (pieces.contains(piece))
                    all += BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(folder.filePath(piece)));
            }
            QCOMPARE(all, taken(splitTakes));
        }
    }
    // The conversion: every row taken, at its depth, and a header that counts them.
    {
        const QString qsb = path("ZK3.qsb");
        const Run run = convert(source, qsb);
        if (convertTakes == Nothing) {
            QCOMPARE(run.progress, QList<int>{-1});
            QVERIFY2(joined(run).contains(refusalEnd), qPrintable(joined(run)));
            QVERIFY(!QFile::exists(qsb));
        } else {
            QCOMPARE(run.progress.last(), 100);
            QVERIFY2(run.info.last().startsWith(QStringLiteral("文件转换完成：%1 行").arg(taken(convertTakes).size())),
                     qPrintable(joined(run)));
            const QByteArray out = ProbeFileWriter::readBytes(qsb);
            QCOMPARE(qFromLittleEndian<qint32>(out.constData() + 248), taken(convertTakes).size());
            const QVector<double> got = qsbDepthsCm(out);
            QCOMPARE(got.size(), taken(convertTakes).size());
            // The conversion spreads runs of equal counts; these rows have none, so each keeps its depth.
            QCOMPARE(got, taken(convertTakes));
        }
    }
    // The merge with the next survey, 13.00 to 14.50 m: rows that always go down, or nothing.
    {
        const QString next = path("ZK3-2.qsi");
        QVERIFY(DataFileFixture::writeQsi(next, DataFileFixture::header(774, 1300), 1501, 2));
        const QString out = path("merged.qsi");
        const Run run = merge({source, next}, out, true);
        if (mergeTakes == Nothing) {
            QCOMPARE(run.progress, QList<int>{-1});
            QCOMPARE(run.info.size(), 1);
            QVERIFY2(run.info.first().startsWith(QStringLiteral("文件合并失败：")), qPrintable(joined(run)));
            if (!damage.isEmpty() && code != 10) {
                QVERIFY2(run.info.first().contains(QStringLiteral("源文件 %1 的%2").arg(source, damage)),
                         qPrintable(joined(run)));
                QVERIFY(run.info.first().endsWith(refusalEnd));
            }
            QVERIFY(!QFile::exists(out));
        } else {
            QCOMPARE(run.progress.last(), 100);
            const QVector<double> merged = BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(out));
            // The row at 13.00 m lies in both: written once.
            QCOMPARE(merged.size(), kRows + 1500);
            for (int r = 1; r < merged.size(); ++r)
                QVERIFY2(merged[r] > merged[r - 1], qPrintable(QString::number(r)));
            QCOMPARE(merged.first(), 1000.0);
            QCOMPARE(merged.last(), 1450.0);
        }
    }
    // The repair: a survey the same check calls sound, holding the rows that were sound.
    if (code != 0) {
        const QString repaired = path("ZK3_修复.qsi");
        QString why;
        QVERIFY2(QsiFileRepair::repair(source, repaired, code, &why), qPrintable(why));
        LYNXheader h;
        QCOMPARE(QsiFileRepair::check(repaired, &h).code, 0);
        QCOMPARE(h.rows, repairedRows);
    }
    // No tool changed the survey.
    QCOMPARE(ProbeFileWriter::readBytes(source), bytes);
}

void TestDamagedSurveys::pickRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes"); // instead of a survey of that kind, when not empty
    QTest::addColumn<QString>("text");     // of the refusal box

    const QByteArray header = ProbeFileWriter::headerBytes(DataFileFixture::header(774, 1000));
    QTest::newRow("header cut (1)") << QString() << header.left(300) << QStringLiteral("文件头大小不对！");
    LYNXheader qsv = DataFileFixture::header(774, 1000);
    ProbeFileWriter::setVersion(qsv, QStringLiteral("qsv Ver20.06"));
    QTest::newRow("not an image data file (2)")
        << QString() << ProbeFileWriter::headerBytes(qsv) + QByteArray(kRowBytes, '\0')
        << QStringLiteral("版本号不对！");
    QTest::newRow("header only (5)") << QString() << header << QStringLiteral("文件数据格式不对！");
    QTest::newRow("cut short (6)") << QStringLiteral("cut short") << QByteArray()
                                   << QStringLiteral(
                                          "文件数据格式不对！\n文件数据被截断（文件在第 3002 行中途结束），请先用"
                                          "“文件修复”修复！");
    QTest::newRow("width 30 over 3001 rows (3)")
        << QStringLiteral("width 30 over 3001 rows") << QByteArray()
        << QStringLiteral("文件数据格式不对！\n拼接宽度被更改（文件头记宽度 30，数据是宽度 774 的 3001 行），请先用"
                          "“文件修复”修复！");
    QTest::newRow("wrong count inside (15)")
        << QStringLiteral("wrong count inside") << QByteArray()
        << QStringLiteral("图像行数据损坏（第 1501 行（脉冲数 2147483647）），请先用“文件修复”修复！");
    QTest::newRow("start -25536 (9)") << QStringLiteral("start -25536") << QByteArray()
                                      << QStringLiteral(
                                             "初始深度错（文件头起始深度 -25536 cm），请先用“文件修复”修复！");
}

// The split dialog's pick, as the merge's and the conversion's: a survey no tool can take is refused in the
// "提示" box with what the detailed check names and the repair tool; the source stays unpicked.
void TestDamagedSurveys::pickRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString source = path("ZK3.qsi");
    if (bytes.isEmpty()) {
        bytes = survey(kind == QLatin1String("width 30 over 3001 rows") ? QStringLiteral("sound") : kind,
                       path("scratch.qsi"));
        if (kind == QLatin1String("width 30 over 3001 rows"))
            setInt(bytes, 84, 30);
    }
    QVERIFY(ProbeFileWriter::writeBytes(source, bytes));
    SplitFileDialog d;
    d.show();
    DialogAnswerer answerer({source, QStringLiteral("确定")});
    d.findChild<QPushButton *>(QStringLiteral("btnSrcFileName"))->click();
    WAIT_COMPARE(answerer.texts.size(), 2);
    QCOMPARE(answerer.texts.at(1), text);
    QCOMPARE(d.getSourceFile(), QString());
    QCOMPARE(d.findChild<QTextEdit *>(QStringLiteral("textEditRemind"))->toPlainText(), QString());
}

// The merge dialog's pick of a survey whose last row is damaged (the merge takes no damaged survey), answered as a
// user answers it: the box's button clicked through the window system.
void TestDamagedSurveys::pickRefusalAnsweredThroughWindowSystem()
{
    const QString source = path("ZK3.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(source, survey(QStringLiteral("last row 10"), path("scratch.qsi"))));
    MergeFileDialog d;
    d.show();
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("选择文件"), QString(), [&source](QWidget *dialog) {
        ModalHelper::typeFileName(dialog, source);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const QString refusal = QStringLiteral("图像行数据损坏（第 3001 行（脉冲数 10）），请先用“文件修复”修复！");
    modal.expect(refusal, QStringLiteral("确定"));
    d.findChild<QPushButton *>(QStringLiteral("btnSeekFile1"))->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().value(1).title, QStringLiteral("提示"));
    QCOMPARE(modal.seen().value(1).text, refusal);
    QCOMPARE(modal.seen().value(1).pressed, QStringLiteral("确定"));
    QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("lEditFileName1"))->text(), QString());
    QStringList sources;
    d.getSrcFileList(sources);
    QCOMPARE(sources, QStringList());
}

// The split and conversion dialogs take a survey whose last row is damaged: the summary gives the range of the rows
// they take and says the last row is left out.
void TestDamagedSurveys::damagedLastRowInSummary()
{
    const QString source = path("ZK3.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(source, survey(QStringLiteral("last row -100000"), path("scratch.qsi"))));
    SplitFileDialog split;
    split.show();
    {
        DialogAnswerer answerer({source});
        split.findChild<QPushButton *>(QStringLiteral("btnSrcFileName"))->click();
    }
    QCOMPARE(split.getSourceFile(), source);
    const QStringList lines =
        split.findChild<QTextEdit *>(QStringLiteral("textEditRemind"))->toPlainText().split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("深度范围：10.00m ~ 13.00m")), qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains(QStringLiteral("图像行数据损坏（第 3001 行（脉冲数 -100000）），已略去这些行。")),
             qPrintable(lines.join('\n')));

    ConvertFileDialog convert;
    convert.show();
    {
        DialogAnswerer answerer({source});
        convert.findChild<QPushButton *>(QStringLiteral("btnSeekFile"))->click();
    }
    QStringList picked;
    convert.getSrcFileList(picked);
    QCOMPARE(picked, QStringList{source});
    QVERIFY(convert.findChild<QTextEdit *>(QStringLiteral("textEditRemind"))
                ->toPlainText()
                .contains(QStringLiteral("图像行数据损坏（第 3001 行（脉冲数 -100000）），已略去这些行。")));
}

QTEST_MAIN(TestDamagedSurveys)
#include "tst_damagedsurveys.moc"
