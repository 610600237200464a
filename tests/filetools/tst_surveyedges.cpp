// Surveys at their edges through every survey tool (the detailed check, the dialogs' summary, both splits, the
// conversion, the merge and the repair): damaged at the first row or the last, damaged inside, of one, two and
// three rows, rows sharing one count, a gap in the counts, kept at their true depth. Each tool takes the rows the
// detailed check would keep, at their depths, and says what it left out, or refuses the survey naming the damage
// and the repair tool; every piece of a split holds the rows of its own range and only those, and a piece without
// rows is said; the repair writes the rows that were sound at their depths. Then a survey kept at its true depth
// split and merged, and its pieces and the merged survey through the tools again.
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <functional>

#include "datafiles/toolfilecheck.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/qsifilerepair.h"
#include "support/backwardsurvey.h"
#include "support/probefilewriter.h"
#include "support/surveyshapes.h"

Q_DECLARE_METATYPE(SurveyShape)

namespace
{

struct Run {
    QList<int> progress;
    QStringList info;
    QString joined() const { return info.join(QLatin1Char('|')); }
};

Run runWorker(const std::function<void(FileProcessAssistant &)> &setUp, void (FileProcessAssistant::*slot)())
{
    FileProcessAssistant worker;
    Run run;
    QObject::connect(&worker, &FileProcessAssistant::splitProgressPrompt, [&run](int v) { run.progress << v; });
    QObject::connect(&worker, &FileProcessAssistant::splitInfoPrompt, [&run](const QString &t) { run.info << t; });
    QObject::connect(&worker, &FileProcessAssistant::convertProgressPrompt, [&run](int v) { run.progress << v; });
    QObject::connect(&worker, &FileProcessAssistant::convertInfoPrompt, [&run](const QString &t) { run.info << t; });
    QObject::connect(&worker, &FileProcessAssistant::mergeProgressPrompt, [&run](int v) { run.progress << v; });
    QObject::connect(&worker, &FileProcessAssistant::mergeInfoPrompt, [&run](const QString &t) { run.info << t; });
    setUp(worker);
    (worker.*slot)();
    return run;
}

Run split(const QString &source, const QVector<QPair<float, float>> &ranges, double interval)
{
    return runWorker(
        [&](FileProcessAssistant &w) {
            w.setSourceFiles({source});
            w.setSplitMode(ranges.isEmpty() ? 1 : 0);
            w.setSplitRanges(ranges);
            w.setPointInterval(interval);
        },
        &FileProcessAssistant::splitFileDoWorker);
}

Run convert(const QString &source, const QString &destination)
{
    return runWorker(
        [&](FileProcessAssistant &w) {
            w.setSourceFiles({source});
            w.setDestFiles({destination});
        },
        &FileProcessAssistant::convertFileDoWorker);
}

Run merge(const QStringList &sources, const QString &destination, bool overlap)
{
    return runWorker(
        [&](FileProcessAssistant &w) {
            w.setSourceFiles(sources);
            w.setDestFiles({destination});
            w.setMergeType(0);
            w.setOverlap(overlap);
        },
        &FileProcessAssistant::mergeQsiFileDoWorker);
}

QVector<double> depthsOf(const QString &path)
{
    return BackwardSurvey::rowDepthsCm(ProbeFileWriter::readBytes(path));
}

// The depth (cm) of every row of a conversion file, from its header's start, direction and step and the rows' counts.
QVector<double> qsbDepthsCm(const QByteArray &qsb)
{
    QVector<double> depths;
    const qint64 rowBytes = 3 * qint64(qFromLittleEndian<qint32>(qsb.constData() + 244));
    const double start = qFromLittleEndian<qint32>(qsb.constData() + 200);
    const double step = (qFromLittleEndian<qint32>(qsb.constData() + 216) == 2 ? -1.0 : 1.0) *
                        qFromLittleEndian<qint32>(qsb.constData() + 224) / 100000.0;
    for (qint64 offset = 10240; offset + rowBytes <= qsb.size(); offset += rowBytes)
        depths << start + qFromLittleEndian<qint32>(qsb.constData() + offset + rowBytes - 18) * step / 10.0;
    return depths;
}

// Depths equal to far below one count (a piece's counts are moved by whole counts from another start).
bool sameDepths(const QVector<double> &got, const QVector<double> &expected, QString *why)
{
    if (got.size() != expected.size()) {
        *why = QStringLiteral("%1 rows, expected %2").arg(got.size()).arg(expected.size());
        return false;
    }
    for (int i = 0; i < got.size(); ++i) {
        if (std::fabs(got[i] - expected[i]) > 1e-6) {
            *why = QStringLiteral("row %1 at %2 cm, expected %3 cm")
                       .arg(i)
                       .arg(got[i], 0, 'f', 3)
                       .arg(expected[i], 0, 'f', 3);
            return false;
        }
    }
    return true;
}

#define COMPARE_DEPTHS(got, expected)                                                                                  \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        QVERIFY2(sameDepths(got, expected, &why_), qPrintable(why_));                                                  \
    } while (false)

// The pieces of a split folder, in depth order: (start cm, end cm or -1 in interval mode, path).
struct Piece {
    qint64 start = 0;
    qint64 end = -1;
    QString path;
};

QVector<Piece> piecesIn(const QString &folder)
{
    QVector<Piece> pieces;
    const QRegularExpression name(QStringLiteral("_(-?\\d+)cm(?:_(-?\\d+)cm)?\\.qsi$"));
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(info.fileName());
        if (!m.hasMatch())
            continue;
        Piece p;
        p.start = m.captured(1).toLongLong();
        p.end = m.captured(2).isEmpty() ? -1 : m.captured(2).toLongLong();
        p.path = info.filePath();
        pieces << p;
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.start < b.start; });
    return pieces;
}

} // namespace

class TestSurveyEdges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void throughEveryTool_data();
    void throughEveryTool();
    void trueDepthSurveySplitAndMerged();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestSurveyEdges::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The repair notes its work under the data root while it runs.
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir->filePath(QStringLiteral("root")) + "/"));
}

void TestSurveyEdges::throughEveryTool_data()
{
    QTest::addColumn<SurveyShape>("shape");
    for (const SurveyShape &shape : SurveyShapes::all())
        QTest::newRow(qPrintable(shape.kind)) << shape;
}

void TestSurveyEdges::throughEveryTool()
{
    QFETCH(SurveyShape, shape);
    const QString source = path("ZK.qsi");
    QVERIFY(shape.write(source));
    const QByteArray bytes = ProbeFileWriter::readBytes(source);
    const QString repairTool = QStringLiteral("文件修复");
    const bool firstLeftOut = shape.damaged.contains(0);
    auto namesNoTail = [&](const Run &run) {
        // A first row is never called the file's end.
        return !firstLeftOut || !run.joined().contains(QStringLiteral("文件尾"));
    };

    // The detailed check.
    LYNXheader header;
    QCOMPARE(QsiFileRepair::check(source, &header).code, shape.checkCode);

    // The dialogs' pick: the check, the verdict and the summary of the rows taken.
    QCOMPARE(ToolFileCheck::isSurveyFileCorrect(source, &header), 0);
    const ToolFileCheck::Verdict verdict =
        ToolFileCheck::judgeSurvey(source, header, "SplitFileDialog", ToolFileCheck::SplitTool, "test");
    const QVector<double> taken = shape.takenDepthsCm();
    if (shape.refused) {
        QVERIFY2(!verdict.usable(), qPrintable(verdict.note));
        QVERIFY2(verdict.damage.contains(shape.word), qPrintable(verdict.damage));
    } else {
        QVERIFY2(verdict.usable(), qPrintable(verdict.damage));
        QCOMPARE(verdict.rows.firstTakenRow(), qint64(shape.takenRows().first()));
        QCOMPARE(verdict.rows.takenRows(), qint64(shape.takenRows().size()));
        QCOMPARE(verdict.note.contains(shape.word), true);
        const QPair<int, int> range = ToolFileCheck::rowsDepthRange(header, verdict.rows, "test");
        QCOMPARE(range, qMakePair(qRound(taken.first()), qRound(taken.last())));
        const QString summary = ToolFileCheck::getFileInfoText("SplitFileDialog", source, header, &verdict);
        const QString line = QStringLiteral("深度范围：%1m ~ %2m\n")
                                 .arg(QString::number(qRound(taken.first()) / 100.0, 'f', 2),
                                      QString::number(qRound(taken.last()) / 100.0, 'f', 2));
        QVERIFY2(summary.contains(line), qPrintable(summary));
    }

    // The split and the merge take no survey recorded upward: it is mirrored first (the repair tool's mirror, which
    // takes no damaged survey either). The conversion carries it as it stands.
    const bool upward = shape.direction == 2;
    if (upward) {
        const QString mirrorFirst = QStringLiteral("回退模式的文件需先镜像");
        for (const Run &run : {split(source, {}, 1.0), split(source, {{23.0f, 26.0f}}, 0.0),
                               merge({source, source}, path("merged.qsi"), true)}) {
            QCOMPARE(run.progress, QList<int>{-1});
            QVERIFY2(run.joined().contains(mirrorFirst), qPrintable(run.joined()));
        }
        QVERIFY(!QFile::exists(path("merged.qsi")));
    }

    // The split by 1 m: each piece holds the rows of its own metre (its end row included), the pieces together
    // the rows taken, each once, in order; a piece without rows is said.
    if (!upward) {
        const Run run = split(source, {}, 1.0);
        const QString folder = path("ZK_100cm");
        if (shape.refused) {
            QCOMPARE(run.progress, QList<int>{-1});
            QVERIFY2(run.joined().contains(shape.word) && run.joined().contains(repairTool), qPrintable(run.joined()));
            QVERIFY(!QDir(folder).exists());
        } else {
            QCOMPARE(run.progress.last(), 100);
            QVERIFY2(run.joined().contains(shape.word), qPrintable(run.joined()));
            QVERIFY2(namesNoTail(run), qPrintable(run.joined()));
            QVector<double> all;
            int empty = 0;
            const QVector<Piece> pieces = piecesIn(folder);
            for (int i = 0; i < pieces.size(); ++i) {
                const QVector<double> rows = depthsOf(pieces[i].path);
                empty += rows.isEmpty() ? 1 : 0;
                for (double d : rows) {
                    // Past the start, but for the first piece's first row, which may lie on it.
                    QVERIFY2(d <= pieces[i].start + 100 + 1e-6 && d >= pieces[i].start - 1e-6 &&
                                 (i == 0 || d > pieces[i].start + 1e-6),
                             qPrintable(QStringLiteral("%1 holds a row at %2 cm").arg(pieces[i].path).arg(d)));
                }
                all += rows;
            }
            COMPARE_DEPTHS(all, taken);
            QCOMPARE(run.joined().count(QStringLiteral("不含数据！")), empty);
            QVERIFY2(run.info.last().startsWith(QStringLiteral("文件分割完成：%1 个文件").arg(pieces.size())),
                     qPrintable(run.joined()));
            QCOMPARE(run.info.last().endsWith(QStringLiteral("其中 %1 个不含数据").arg(empty)), empty > 0);
            // A gap is said, its metres left without pieces.
            if (shape.kind == QLatin1String("a gap in the counts")) {
                QVERIFY2(
                    run.joined().contains(QStringLiteral(
                        "源文件在 29.50m 与 39.50m 之间没有图像行（数据间断），深度 30.00m ~ 39.00m 没有生成分割文件")),
                    qPrintable(run.joined()));
                QCOMPARE(pieces.size(), 5);
            }
        }
    }

    // The split by two touching ranges over the rows and one beyond them: each piece holds the rows of its range,
    // the second the row at the ranges' meeting; the range beyond holds none and is said.
    if (!shape.refused && !upward) {
        const int lo = int(std::floor(taken.first() / 100.0));
        const int hi = int(std::floor(taken.last() / 100.0)) + 1;
        const float mid = float(std::round((lo + hi) * 50.0) / 100.0);
        const QVector<QPair<float, float>> ranges{{float(lo), mid}, {mid, float(hi)}, {float(hi + 1), float(hi + 2)}};
        const Run run = split(source, ranges, 0.0);
        QCOMPARE(run.progress.last(), 100);
        QVERIFY2(run.joined().contains(shape.word), qPrintable(run.joined()));
        const QVector<Piece> pieces = piecesIn(path("ZK_文件分割"));
        QCOMPARE(pieces.size(), 3);
        int empty = 0;
        for (int i = 0; i < 3; ++i) {
            const qint64 S = qRound(100.0 * double(ranges[i].first)), T = qRound(100.0 * double(ranges[i].second));
            QCOMPARE(pieces[i].start, S);
            QVector<double> expected;
            for (double d : taken)
                if (d >= S - 1e-6 && (i == 0 ? d < T - 1e-6 : d <= T + 1e-6))
                    expected << d;
            const QVector<double> rows = depthsOf(pieces[i].path);
            COMPARE_DEPTHS(rows, expected);
            empty += rows.isEmpty() ? 1 : 0;
        }
        QVERIFY2(
            run.joined().contains(QStringLiteral("深度范围 %1.00m ~ %2.00m 在源文件的图像行").arg(hi + 1).arg(hi + 2)),
            qPrintable(run.joined()));
        QCOMPARE(run.joined().count(QStringLiteral("不含数据！")), empty);
    }

    // The conversion: the rows taken at their depths, or nothing.
    {
        const QString qsb = path("ZK.qsb");
        const Run run = convert(source, qsb);
        if (shape.refused) {
            QCOMPARE(run.progress, QList<int>{-1});
            QVERIFY2(run.joined().contains(shape.word) && run.joined().contains(repairTool), qPrintable(run.joined()));
            QVERIFY(!QFile::exists(qsb));
        } else {
            QCOMPARE(run.progress.last(), 100);
            QVERIFY2(run.joined().contains(shape.word), qPrintable(run.joined()));
            QVERIFY2(namesNoTail(run), qPrintable(run.joined()));
            const QByteArray out = ProbeFileWriter::readBytes(qsb);
            QCOMPARE(qFromLittleEndian<qint32>(out.constData() + 248), taken.size());
            COMPARE_DEPTHS(qsbDepthsCm(out), taken);
        }
    }

    // The merge takes no damaged survey; the same survey twice is refused as the same, a survey whose rows lie at
    // one depth as lying inside the next one; otherwise the next survey, starting at this one's last row, follows
    // it with every row at its depth.
    if (!upward) {
        const QString copy = path("ZK-copy.qsi");
        QVERIFY(QFile::copy(source, copy));
        const QString out = path("merged.qsi");
        Run run = merge({source, copy}, out, true);
        QCOMPARE(run.progress, QList<int>{-1});
        QVERIFY(!QFile::exists(out));
        if (shape.damagedShape()) {
            QVERIFY2(run.joined().contains(shape.word) && run.joined().contains(repairTool), qPrintable(run.joined()));
            QVERIFY2(namesNoTail(run), qPrintable(run.joined()));
        } else {
            QVERIFY2(run.joined().contains(QStringLiteral("是同一段测量")), qPrintable(run.joined()));
        }

        const double last = taken.last();
        SurveyShape next;
        next.startCm = int(std::floor(last));
        const qint32 firstCount = qint32(std::lround((last - next.startCm) * 20.0));
        for (int n = 0; n < 201; ++n)
            next.counts << firstCount + 2 * n;
        next.total = next.counts.last();
        const QString nextPath = path("ZK-2.qsi");
        QVERIFY(next.write(nextPath));
        run = merge({source, nextPath}, out, true);
        if (shape.damagedShape()) {
            QCOMPARE(run.progress, QList<int>{-1});
            QVERIFY2(run.joined().contains(shape.word) && run.joined().contains(repairTool), qPrintable(run.joined()));
        } else if (taken.first() == taken.last()) {
            QCOMPARE(run.progress, QList<int>{-1});
            QVERIFY2(run.joined().contains(QStringLiteral("第 1 个文件（%1m ~ %1m）完全位于第 2 个文件")
                                               .arg(QString::number(taken.first() / 100.0, 'f', 2))),
                     qPrintable(run.joined()));
        } else {
            QCOMPARE(run.progress.last(), 100);
            // The next part's first row lies at the source's last row: the seam's row is written once.
            COMPARE_DEPTHS(depthsOf(out), taken + next.takenDepthsCm().mid(1));
        }
        QFile::remove(out);
    }

    // The repair: exactly the rows that were sound, at their depths, in a survey the check calls sound, each place
    // left out named; rows no rule can sort are refused, naming them, with nothing written.
    if (shape.checkCode != 0) {
        const QString repaired = path("ZK_修复.qsi");
        QString why;
        QStringList leftOut;
        const bool repairable = QsiFileRepair::isRepairable(shape.checkCode);
        QCOMPARE(repairable, !shape.undecided);
        if (shape.undecided) {
            QVERIFY(!QsiFileRepair::repair(source, repaired, 12, &why, &leftOut));
            QVERIFY2(why.contains(shape.word) && why.contains(QStringLiteral("无法判断哪些行是错误数据")),
                     qPrintable(why));
            QVERIFY(!QFile::exists(repaired));
        } else {
            QVERIFY2(QsiFileRepair::repair(source, repaired, shape.checkCode, &why, &leftOut), qPrintable(why));
            LYNXheader h;
            QCOMPARE(QsiFileRepair::check(repaired, &h).code, 0);
            COMPARE_DEPTHS(depthsOf(repaired), shape.repairedDepthsCm());
            QVERIFY2(leftOut.join('|').contains(shape.word), qPrintable(leftOut.join('|')));
        }
    }

    // No tool changed the survey.
    QCOMPARE(ProbeFileWriter::readBytes(source), bytes);
}

// A survey kept at its true depth (rows at 25.00 to 28.00 m) split by 1 m and by two overlapping ranges: every piece
// keeps its rows at their depths through the check, the summary, the conversion and a second split; the two
// overlapping pieces merged give the survey back, their shared row at 26.50 m twice.
void TestSurveyEdges::trueDepthSurveySplitAndMerged()
{
    const SurveyShape shape = SurveyShapes::named(QStringLiteral("true depth"));
    const QString source = path("ZK5.qsi");
    QVERIFY(shape.write(source));
    const QVector<double> depths = shape.takenDepthsCm();

    Run run = split(source, {}, 1.0);
    QCOMPARE(run.progress.last(), 100);
    const QVector<Piece> metres = piecesIn(path("ZK5_100cm"));
    // 25, 26 and 27 m, and the piece after a last row that ends its piece, without rows (said).
    QCOMPARE(metres.size(), 4);
    QVERIFY2(run.joined().contains(QStringLiteral("分割文件 %1 不含数据！").arg(metres[3].path)),
             qPrintable(run.joined()));
    for (int i = 0; i < 3; ++i) {
        const Piece &p = metres[i];
        const QVector<double> rows = depthsOf(p.path);
        QVector<double> expected;
        for (double d : depths)
            if (d <= p.start + 100 + 1e-6 && (i == 0 ? d >= p.start - 1e-6 : d > p.start + 1e-6))
                expected << d;
        COMPARE_DEPTHS(rows, expected);
        LYNXheader h;
        QCOMPARE(QsiFileRepair::check(p.path, &h).code, 0);
        QCOMPARE(ToolFileCheck::isSurveyFileCorrect(p.path, &h), 0);
        const ToolFileCheck::Verdict v =
            ToolFileCheck::judgeSurvey(p.path, h, "SplitFileDialog", ToolFileCheck::SplitTool, "test");
        QVERIFY(v.usable() && v.note.isEmpty());
        QCOMPARE(ToolFileCheck::rowsDepthRange(h, v.rows, "test"),
                 qMakePair(qRound(expected.first()), qRound(expected.last())));
        const QString qsb = path("piece.qsb");
        QCOMPARE(convert(p.path, qsb).progress.last(), 100);
        COMPARE_DEPTHS(qsbDepthsCm(ProbeFileWriter::readBytes(qsb)), expected);
        // The piece split again at its middle: the halves hold its rows.
        const QString again = path("again.qsi");
        QVERIFY(QFile::copy(p.path, again));
        const float half = float((p.start + 50) / 100.0);
        QCOMPARE(
            split(again, {{float(p.start / 100.0), half}, {half, float((p.start + 100) / 100.0)}}, 0.0).progress.last(),
            100);
        QVector<double> halves;
        for (const Piece &q : piecesIn(path("again_文件分割")))
            halves += depthsOf(q.path);
        COMPARE_DEPTHS(halves, expected);
        QVERIFY(QDir(path("again_文件分割")).removeRecursively());
        QVERIFY(QFile::remove(again));
    }

    run = split(source, {{25.0f, 26.5f}, {26.0f, 28.0f}}, 0.0);
    QCOMPARE(run.progress.last(), 100);
    const QVector<Piece> parts = piecesIn(path("ZK5_文件分割"));
    QCOMPARE(parts.size(), 2);
    const QString merged = path("ZK5_merged.qsi");
    // Listed deeper part first: the upper one is the primary all the same.
    run = merge({parts[1].path, parts[0].path}, merged, true);
    QCOMPARE(run.progress.last(), 100);
    // 26.50 m ends the primary; the other's row at that depth is not written again.
    COMPARE_DEPTHS(depthsOf(merged), depths);
    LYNXheader h;
    QCOMPARE(QsiFileRepair::check(merged, &h).code, 0);
    // The merged survey through the tools again.
    QCOMPARE(ToolFileCheck::isSurveyFileCorrect(merged, &h), 0);
    const ToolFileCheck::Verdict v =
        ToolFileCheck::judgeSurvey(merged, h, "MergeFileDialog", ToolFileCheck::MergeTool, "test");
    QVERIFY2(v.usable(), qPrintable(v.damage));
    QCOMPARE(ToolFileCheck::rowsDepthRange(h, v.rows, "test"), qMakePair(2500, 2800));
    const QString qsb = path("merged.qsb");
    QCOMPARE(convert(merged, qsb).progress.last(), 100);
    // Every row a count of its own: the conversion keeps each row's depth.
    COMPARE_DEPTHS(qsbDepthsCm(ProbeFileWriter::readBytes(qsb)), depths);
    run = split(merged, {}, 1.0);
    QCOMPARE(run.progress.last(), 100);
    QVector<double> again;
    for (const Piece &p : piecesIn(path("ZK5_merged_100cm")))
        again += depthsOf(p.path);
    COMPARE_DEPTHS(again, depths);
}

QTEST_GUILESS_MAIN(TestSurveyEdges)
#include "tst_surveyedges.moc"
