// Surveys whose truth is known (SurveyRowGenerator, a fixed seed) and the named shapes of damaged and sound surveys,
// written as files and taken through the detailed check, the repair, the tools' judgement (split, conversion,
// merge) and the add's. Every output is read back row by row (each row carries its source row): every sound row is in
// the repaired survey or a survey written beside it, at its depth; no damaged row is in any output; no output's
// depths fall where the source's did not; the check, the tools and the add agree with the repair; the repair's words
// name every place left out and every survey written beside.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"
#include "filetools/qsifilerepair.h"
#include "mainwindow/datafileloader.h"
#include "mainwindow/holefileadder.h"
#include "support/probefilewriter.h"
#include "support/surveyrowgenerator.h"

namespace
{

constexpr int kWidth = 774;
constexpr qint64 kRowBytes = 2 * kWidth;
constexpr qint64 kJump = 24999;
constexpr qint64 kDrop = 1999;
using G = SurveyRowGenerator;

struct Written {
    qint64 source = 0;
    qint32 count = 0; // as the file holds it
};

// The rows of an output file, each traced back to its source row, with its count as written (not as a rule would
// judge it: an upward survey's count must be written with its sign mended).
QVector<Written> readBack(const QString &path, LYNXheader *header, bool *ok)
{
    QVector<Written> rows;
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly) && file.size() >= 512 && (file.size() - 512) % kRowBytes == 0;
    if (!*ok)
        return rows;
    const QByteArray bytes = file.readAll();
    std::memcpy(header, bytes.constData(), 512);
    for (qint64 at = 512; at < bytes.size(); at += kRowBytes) {
        const char *row = bytes.constData() + at;
        rows.append({G::sourceRow(row), qFromLittleEndian<qint32>(row + kRowBytes - ImageRowTail::kBytes)});
    }
    return rows;
}

// The project of its own that a survey is added to and opened from, as the add and the open take it: nothing refused,
// every row stored in order.
QString addAndOpen(const QString &path, const QString &folder)
{
    const QString project = QDir(folder).filePath(QStringLiteral("p-%1.db").arg(QFileInfo(path).completeBaseName()));
    DataBaseOperation db;
    if (!db.openDataBase(project))
        return QStringLiteral("no project");
    db.setCurrentHoleFile(project);
    db.openDataTable(0, true);
    db.openDataTable(1, true);
    HoleFileAdder adder(&db);
    HoleFileAdder::Prompts prompts;
    prompts.askRebase = [](double, const QString &) { return false; };
    prompts.askMirror = [](const QString &) { return true; };
    QStringList warned;
    prompts.warn = [&warned](const QString &text) { warned << text; };
    const int added = adder.addFiles({path}, prompts);
    QStringList listed;
    db.getHoleFilePathList(listed);
    db.releaseTableModels();
    if (added != 1 || listed.size() != 1)
        return QStringLiteral("the add refuses it: ") + warned.join(QLatin1Char('\n'));
    // The open: a header with depths, rows of a length, every row in order.
    LYNXheader header = ProbeFileWriter::readHeader(listed.first());
    if (!MiscUtils::hasUsableDepthScale(&header, "test") || !HoleFileAdder::zeroLengthText(listed.first()).isEmpty())
        return QStringLiteral("the open refuses it");
    FileOperation file;
    if (!file.openFile(listed.first(), FileOperation::ModeRead, FileOperation::KindImage, nullptr))
        return QStringLiteral("the open cannot read it");
    QList<QSharedPointer<TrackPointInfo>> points;
    qint64 outOfOrder = -1;
    if (DataFileLoader::readTrackPoints(file, points, &outOfOrder) != DataFileLoader::Loaded || outOfOrder >= 0)
        return QStringLiteral("the open finds row %1 out of order").arg(outOfOrder + 1);
    return QString();
}

// The depth (cm) a count lies at under a header.
double depthCm(const LYNXheader &h, qint64 count)
{
    return MiscUtils::getHeaderBeginDepth(&h) +
           (h.move_dir == 2 ? -1.0 : 1.0) * MiscUtils::getHeaderPulseStep(&h) / 10.0 * double(count);
}

// What is wrong when the survey goes through the check, the tools, the add and the repair, or nothing. With
// openBeside, every survey written beside (at most a few of them) is added to a project and opened.
QString throughTools(const G::Survey &s, const QString &folder, int index, QStringList *said = nullptr,
                     bool openBeside = false)
{
    const QString path = QDir(folder).filePath(QStringLiteral("s%1.qsi").arg(index));
    if (!ProbeFileWriter::writeBytes(path, G::fileBytes(s, kWidth)))
        return QStringLiteral("cannot write the survey");
    LYNXheader header;
    const QsiFileRepair::Check check = QsiFileRepair::check(path, &header);
    const SurveyRowRule::Result &rule = check.rule;
    const ToolFileCheck::Verdict split = ToolFileCheck::judgeSurvey(path, header, "T", ToolFileCheck::SplitTool, "t");
    const ToolFileCheck::Verdict conversion =
        ToolFileCheck::judgeSurvey(path, header, "T", ToolFileCheck::ConversionTool, "t");
    const ToolFileCheck::Verdict merge = ToolFileCheck::judgeSurvey(path, header, "T", ToolFileCheck::MergeTool, "t");
    const QString add = HoleFileAdder::surveyDamage(path);
    const QString where = QStringLiteral("check code %1: ").arg(check.code);
    if (said)
        *said << QsiFileRepair::problemText(check);

    // The check, the tools and the add agree.
    const bool sound = check.code == 0;
    if (sound != (rule.sound() && rule.signRow < 0) && check.code != 13)
        return where + QStringLiteral("the rule says %1").arg(rule.sound() ? "sound" : "damaged");
    if (sound && (!split.usable() || !conversion.usable() || !merge.usable() || !add.isEmpty()))
        return where + QStringLiteral("a tool or the add refuses a sound survey: %1 %2 %3 %4")
                           .arg(split.damage, conversion.damage, merge.damage, add);
    if (!rule.sound() && (merge.usable() || add.isEmpty()))
        return where + QStringLiteral("the merge or the add takes a damaged survey");
    const bool edgesOnly = rule.beside.isEmpty() && rule.leftOver.isEmpty() && rule.signRow < 0 &&
                           !rule.hasDamage(SurveyRowRule::Inside) && !rule.undecided;
    if ((split.usable() || conversion.usable()) && !edgesOnly)
        return where + QStringLiteral("the split or the conversion takes rows the repair leaves out");
    // (A negative start the split names first.)
    if (!rule.beside.isEmpty() && rule.signRow < 0 && MiscUtils::getHeaderBeginDepth(&header) >= 0 &&
        !split.damage.contains(QStringLiteral("互不衔接")))
        return where + QStringLiteral("the split's refusal does not say the stretches: ") + split.damage;

    // The outputs: the source itself when sound, else the repaired survey and the surveys beside it.
    QVector<QVector<Written>> outputs;
    QVector<LYNXheader> headers;
    QStringList words;
    QString destination = path;
    if (!sound) {
        if (!QsiFileRepair::isRepairable(check.code))
            return where + QStringLiteral("not repairable");
        destination = QDir(folder).filePath(QStringLiteral("s%1_修复.qsi").arg(index));
        QString why;
        if (!QsiFileRepair::repair(path, destination, check.code, &why, &words))
            return where + QStringLiteral("the repair failed: ") + why;
        if (said)
            *said << words;
        LYNXheader repaired;
        if (QsiFileRepair::check(destination, &repaired).code != 0)
            return where + QStringLiteral("the repaired survey is not sound");
        if (!HoleFileAdder::surveyDamage(destination).isEmpty())
            return where + QStringLiteral("the add refuses the repaired survey: ") +
                   HoleFileAdder::surveyDamage(destination);
        if (!ToolFileCheck::judgeSurvey(destination, repaired, "T", ToolFileCheck::MergeTool, "t").usable())
            return where + QStringLiteral("the merge refuses the repaired survey");
    }
    bool ok = false;
    LYNXheader written;
    outputs << readBack(destination, &written, &ok);
    headers << written;
    if (!ok)
        return where + QStringLiteral("the output cannot be read");
    const QString allWords = words.join(QLatin1Char('\n'));
    for (int b = 0; b < rule.beside.size(); ++b) {
        const QString beside = QsiFileRepair::besidePath(destination, b);
        outputs << readBack(beside, &written, &ok);
        headers << written;
        if (!ok)
            return where + QStringLiteral("no survey beside: ") + beside;
        // Every survey beside has a route into the project: the check calls it sound, the add and the open take it.
        LYNXheader h;
        const int code = QsiFileRepair::check(beside, &h).code;
        if (code != 0)
            return where + QStringLiteral("the survey beside %1 is not sound: code %2").arg(beside).arg(code);
        if (!HoleFileAdder::surveyDamage(beside).isEmpty() || !HoleFileAdder::zeroLengthText(beside).isEmpty())
            return where + QStringLiteral("the add refuses %1: %2%3")
                               .arg(beside, HoleFileAdder::surveyDamage(beside), HoleFileAdder::zeroLengthText(beside));
        if (openBeside && (b < 3 || b == rule.beside.size() - 1)) {
            const QString refused = addAndOpen(beside, folder);
            if (!refused.isEmpty())
                return where + beside + QStringLiteral(": ") + refused;
        }
        // The words name it with the depths it is written at.
        const QVector<Written> &rows = outputs.last();
        const QString depths = QStringLiteral("深度 %1 ~ %2 米")
                                   .arg(QString::number(depthCm(written, rows.first().count) / 100.0, 'f', 2),
                                        QString::number(depthCm(written, rows.last().count) / 100.0, 'f', 2));
        const QString line = QStringLiteral("另存为 ") + beside;
        const int at = allWords.indexOf(line);
        if (at < 0)
            return where + QStringLiteral("the words do not name ") + beside;
        const QString named = allWords.mid(allWords.lastIndexOf(QLatin1Char('\n'), at) + 1,
                                           at - allWords.lastIndexOf(QLatin1Char('\n'), at) - 1);
        if (!named.contains(depths))
            return where + QStringLiteral("the words name %1 as \"%2\", written at %3").arg(beside, named, depths);
    }
    if (QFile::exists(QsiFileRepair::besidePath(destination, rule.beside.size())))
        return where + QStringLiteral("a survey beside more than the rule keeps");
    // Every damaged place is named in the repair's words.
    for (const SurveyRowRule::Span &span : rule.damaged)
        if (!allWords.contains(rule.placeText("RepairFileDialog", span)))
            return where + QStringLiteral("the words do not name ") + rule.placeText("RepairFileDialog", span);

    // The depths the repaired survey holds: between two of its rows with no damaged row between them.
    auto truthDamaged = [&s](int row) {
        return s.truth[row] == G::Damaged || s.truth[row] == G::Ambiguous ||
               (s.piece[row] >= 0 && !s.pieces[s.piece[row]].deep);
    };
    QVector<QPair<qint64, qint64>> held;
    const QVector<Written> &survey = outputs.first();
    for (int k = 0; k < survey.size(); ++k) {
        const qint64 c = survey[k].count;
        bool whole = k > 0 && std::llabs(c - survey[k - 1].count) <= kJump;
        for (qint64 row = k > 0 ? survey[k - 1].source + 1 : 0; whole && row < survey[k].source; ++row)
            whole = !truthDamaged(int(row));
        held << (whole ? qMakePair(qMin(c, qint64(survey[k - 1].count)), qMax(c, qint64(survey[k - 1].count)))
                       : qMakePair(c, c));
    }
    QVector<int> seen(s.counts.size(), -1);
    for (int o = 0; o < outputs.size(); ++o) {
        const QVector<Written> &rows = outputs.at(o);
        // A survey beside beyond any hole is re-based: every row moved by one shift, at depths a hole has.
        qint64 shift = 0;
        for (int k = 0; k < rows.size(); ++k) {
            const Written &w = rows.at(k);
            const QString row = QStringLiteral("output %1, source row %2").arg(o).arg(w.source + 1);
            if (w.source < 0 || w.source >= s.counts.size() || seen[int(w.source)] >= 0)
                return where + row + QStringLiteral(": no such row, or written twice");
            seen[int(w.source)] = o;
            const int source = int(w.source);
            const char truth = s.truth[source];
            if (truth == G::Damaged || (truth == G::Ambiguous && o == 0))
                return where + row + QStringLiteral(": a damaged row written");
            if (qAbs(depthCm(headers[o], w.count)) > 1500000.0)
                return where + row + QStringLiteral(": written beyond any hole");
            const bool far = s.piece[source] >= 0 && !s.pieces[s.piece[source]].deep;
            if (far) {
                if (k == 0)
                    shift = qint64(w.count) - s.trueCount[source];
                if (qint64(w.count) - s.trueCount[source] != shift)
                    return where + row + QStringLiteral(": re-based unevenly");
            } else if (truth != G::Ambiguous && w.count != s.trueCount[source]) {
                return where + row +
                       QStringLiteral(": written at count %1, not %2").arg(w.count).arg(s.trueCount[source]);
            }
            // Depths fall only between rows that follow one another in the source, within the drop bound.
            if (k > 0 && w.count < rows.at(k - 1).count &&
                (rows.at(k - 1).source != w.source - 1 || rows.at(k - 1).count - w.count > kDrop))
                return where + row + QStringLiteral(": the depths fall");
        }
    }
    for (int n = 0; n < s.counts.size(); ++n) {
        const qint64 c = s.trueCount[n];
        const bool deepSound =
            (s.truth[n] == G::Sound || s.truth[n] == G::Redundant) && s.piece[n] >= 0 && s.pieces[s.piece[n]].deep;
        const bool isHeld = std::any_of(held.cbegin(), held.cend(),
                                        [c](const QPair<qint64, qint64> &h) { return h.first <= c && c <= h.second; });
        if (deepSound && seen[n] < 0 && !isHeld)
            return where + QStringLiteral("sound row %1 (count %2) lost").arg(n + 1).arg(s.counts[n]);
    }
    return QString();
}

} // namespace

class TestSurveyRowsThroughTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void generated();
    void namedShapes_data();
    void namedShapes();

private:
    QTemporaryDir m_root;
};

void TestSurveyRowsThroughTools::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_root.filePath(QStringLiteral("root")) + "/"));
}

void TestSurveyRowsThroughTools::generated()
{
    // Short surveys, many of them: the files are written and read back whole.
    SurveyRowGenerator generator(11);
    std::mt19937 lengths(12);
    int failures = 0;
    QStringList first;
    for (int k = 0; k < 300; ++k) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const int rows = std::uniform_int_distribution<int>(1, 1200)(lengths);
        const SurveyRowGenerator::Survey s = generator.make(rows, k % 4 != 0);
        const QString wrong = throughTools(s, dir.path(), k);
        if (!wrong.isEmpty()) {
            ++failures;
            if (first.size() < 8)
                first << QStringLiteral("#%1 %2: %3").arg(k).arg(s.name, wrong);
        }
    }
    QVERIFY2(failures == 0, qPrintable(QStringLiteral("%1 surveys wrong:\n").arg(failures) + first.join('\n')));
}

void TestSurveyRowsThroughTools::namedShapes_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("start"); // the header's start depth, cm
    QTest::addColumn<QVector<qint32>>("counts");
    QTest::addColumn<QVector<char>>("truth");
    QTest::addColumn<int>("besides");       // surveys the repair writes beside
    QTest::addColumn<QStringList>("words"); // said by the check or the repair
    QTest::addColumn<QStringList>("unsaid");

    auto ramp = [](int rows, qint32 first, qint32 step = 2) {
        QVector<qint32> c;
        for (int n = 0; n < rows; ++n)
            c << first + step * n;
        return c;
    };
    auto sound = [](int rows, char truth = G::Sound) { return QVector<char>(rows, truth); };
    const QVector<qint32> survey = ramp(3001, 0);
    auto with = [](QVector<qint32> c, int from, int n, qint32 value) {
        for (int r = from; r < from + n; ++r)
            c[r] = value;
        return c;
    };
    auto damagedAt = [&sound](int rows, int from, int n) {
        QVector<char> t = sound(rows);
        for (int r = from; r < from + n; ++r)
            t[r] = G::Damaged;
        return t;
    };
    auto row = [](const char *name, const QVector<qint32> &counts, const QVector<char> &truth, int besides,
                  int direction = 1, int start = 1000, const QStringList &words = {}, const QStringList &unsaid = {}) {
        QTest::newRow(name) << direction << start << counts << truth << besides << words << unsaid;
    };
    row("17 rows at +100000 at the head", with(survey, 0, 17, 100000), damagedAt(3001, 0, 17), 0);
    row("17 rows at 0 inside", with(survey, 1500, 17, 0), damagedAt(3001, 1500, 17), 0);
    row("21 rows at 0 inside", with(survey, 1500, 21, 0), damagedAt(3001, 1500, 21), 0);
    row("40 rows at 0 inside", with(survey, 1500, 40, 0), damagedAt(3001, 1500, 40), 0);
    row("17 rows at 0 at the tail", with(survey, 2984, 17, 0), damagedAt(3001, 2984, 17), 0);
    row("17 rows at 90000 inside", with(survey, 1500, 17, 90000), damagedAt(3001, 1500, 17), 0);
    row("pause over 13 m at 0.5 mm", ramp(1500, 0) + ramp(1501, 2998 + 26000), sound(3001), 1);
    row("pause over 30 m at 0.5 mm", ramp(1500, 0) + ramp(1501, 2998 + 60000), sound(3001), 1);
    row("counter jump of 2^16 after 2900 rows", ramp(2900, 0) + ramp(101, 5798 + 65536), sound(3001), 1);
    row("counter jump of 2^20 after 2900 rows", ramp(2900, 0) + ramp(101, 5798 + (1 << 20)), sound(3001), 1);
    // Beyond any hole: written beside re-based to go on from row 100, said so.
    row("counter flip of 2^26 at row 101", ramp(100, 0) + ramp(2901, 198 + (1 << 26)), sound(3001), 1, 1, 1000,
        {QStringLiteral("不在钻孔可能的深度；按接续第 100 行重新计数")});
    row("counter flip of 2^31 at row 101",
        [&] {
            QVector<qint32> c = ramp(100, 0);
            for (int n = 0; n < 2901; ++n)
                c << qint32(quint32(198 + 2 * n) + 0x80000000u);
            return c;
        }(),
        sound(3001), 1, 1, 1000, {QStringLiteral("按接续第 100 行重新计数")});
    row("pull-back of three rows, stitched again", ramp(3001, 0) + QVector<qint32>{3900, 3950} + ramp(1500, 4100),
        sound(3001) + sound(2 + 951, G::Redundant) + sound(1500 - 951), 0);
    row("pull-back of exactly 2000", ramp(3001, 0) + ramp(1500, 4000),
        sound(3001) + sound(1001, G::Redundant) + sound(499), 0);
    // Thousands of places (the rule's table takes them in a 300 m survey; the files here are 30 m).
    row(
        "2048 single damaged rows",
        [&] {
            QVector<qint32> c = ramp(30000, 0);
            for (int k = 0; k < 2048; ++k)
                c[1000 + 12 * k] = 9200000;
            return c;
        }(),
        [&] {
            QVector<char> t = sound(30000);
            for (int k = 0; k < 2048; ++k)
                t[1000 + 12 * k] = G::Damaged;
            return t;
        }(),
        0);
    row(
        "4097 rows at 2^31-1",
        [&] {
            QVector<qint32> c = ramp(30000, 0);
            for (int k = 0; k < 4097; ++k)
                c[1000 + 6 * k] = std::numeric_limits<qint32>::max();
            return c;
        }(),
        [&] {
            QVector<char> t = sound(30000);
            for (int k = 0; k < 4097; ++k)
                t[1000 + 6 * k] = G::Damaged;
            return t;
        }(),
        0);
    row("upward, row 1501's sign wrong", with(ramp(3001, 0), 1500, 1, -3000), sound(3001), 0, 2, 100000);

    // The shapes a crew makes that lost sound rows or wrote a survey no tool takes (0.5 mm, 2 counts a row, 10.00 m).
    // Rows 1-1000 at 10.000-10.999 m, a 13 m pause, rows 1001-2000 at 24.000-24.999 m, rows 2001-3001 going on from
    // row 1000: every row kept.
    row("a pause and rows going on from before it", ramp(1000, 0) + ramp(1000, 28000) + ramp(1001, 2000), sound(3001),
        1, 1, 1000, {}, {QStringLiteral("数据损坏")});
    row("10 rows, a pause, 10 rows, one row going on", ramp(10, 0) + ramp(10, 26000) + ramp(1, 20), sound(21), 1);
    // 1,000 rows, 1,998 counts back and 100 rows again, a 13 m pause, 20 rows: one sound stretch and one beside.
    row("a fall within the drop bound, then a pause", ramp(1000, 0) + ramp(100, 0) + ramp(20, 28000), sound(1120), 1, 1,
        1000, {}, {QStringLiteral("文件首行出现错误数据"), QStringLiteral("数据损坏")});
    // 2,000 rows at 10.000-11.999 m, then 1,000 at 7.000-7.999 m above the start: kept beside, none "repeated".
    row("pulled back above the start", ramp(2000, 0) + ramp(1000, -6000), sound(3000), 1, 1, 1000, {},
        {QStringLiteral("深度重复")});
    row("upward, a pause and rows going on from before it", ramp(1000, 0) + ramp(1000, 28000) + ramp(1001, 2000),
        sound(3001), 1, 2, 100000);
    row("upward, pulled back above the start, a sign wrong",
        with(ramp(2000, 20000) + ramp(1000, 10000), 2500, 1, -11000), sound(3000), 1, 2, 100000);
    // A second run from zero over a damaged head: its first 50 rows, at depths only it holds, kept beside.
    row("a run from zero over a damaged head",
        QVector<qint32>(50, std::numeric_limits<qint32>::max()) + ramp(3000, 100) + ramp(1501, 0),
        sound(50, G::Damaged) + sound(3000) + sound(50) + sound(1451, G::Redundant), 1);
    // A short first run the second covers: left out, with no row before row 1 named.
    row("a short run the next one covers", ramp(500, 0) + ramp(3000, -1802), sound(500, G::Redundant) + sound(3000), 0,
        1, 1000, {QStringLiteral("在其后第 501 行")}, {QStringLiteral("前一行")});
    // A second run from zero beyond the jump bound is no damage at the file's end.
    row("a second run from zero beyond the jump bound", ramp(1501, 0, 20) + ramp(1000, 0, 20),
        sound(1501) + sound(1000, G::Redundant), 0, 1, 1000, {QStringLiteral("重新从头开始拼接")},
        {QStringLiteral("文件尾")});
    // A header start of -5.00 m: the repaired survey and the one beside it start 655.36 m lower, and the words say the
    // depths they are written at.
    row("a header start of -5.00 m and a survey beside", ramp(1500, 0) + ramp(1501, 2998 + 26000), sound(3001), 1, 1,
        -500, {QStringLiteral("初始深度 -500 cm 为负数，修复后的文件按 65036 cm 写入")});
    // No count of stretches changes the answer: 600 short stretches, a long one and its pull-back past its end.
    row(
        "600 short stretches before a stretch and its pull-back",
        [&] {
            QVector<qint32> c;
            for (int k = 0; k < 600; ++k)
                c += ramp(12, 30000 * k);
            return c + ramp(3000, 30000 * 600) + ramp(2000, 30000 * 600 + 5998 - 2000);
        }(),
        sound(600 * 12) + sound(3000) + sound(1001, G::Redundant) + sound(999), 600);
}

void TestSurveyRowsThroughTools::namedShapes()
{
    QFETCH(int, direction);
    QFETCH(int, start);
    QFETCH(QVector<qint32>, counts);
    QFETCH(QVector<char>, truth);
    QFETCH(int, besides);
    QFETCH(QStringList, words);
    QFETCH(QStringList, unsaid);
    QCOMPARE(truth.size(), counts.size());
    G::Survey s;
    s.name = QString::fromLatin1(QTest::currentDataTag());
    s.header = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setPulseStepUnits(s.header, 50000);
    s.header.move_dir = direction;
    MiscUtils::setHeaderBeginDepth(&s.header, start);
    s.counts = counts;
    s.truth = truth;
    s.trueCount = counts;
    // The sound rows' pieces: at depths a hole has (under the start the repair writes), or beyond any.
    LYNXheader written = s.header;
    if (start < 0)
        MiscUtils::setHeaderBeginDepth(&written, start + 65536);
    s.pieces = {G::Piece{true}, G::Piece{false}};
    for (int n = 0; n < counts.size(); ++n) {
        qint32 &c = s.trueCount[n];
        c = G::judged(s.header, c);
        s.piece << (truth[n] == G::Sound || truth[n] == G::Redundant ? (G::atHoleDepth(written, c) ? 0 : 1) : -1);
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList said;
    const QString wrong = throughTools(s, dir.path(), 0, &said, true);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The surveys written beside the repaired one.
    int found = 0;
    while (QFile::exists(QsiFileRepair::besidePath(dir.filePath(QStringLiteral("s0_修复.qsi")), found)))
        ++found;
    QCOMPARE(found, besides);
    const QString all = said.join(QLatin1Char('\n'));
    for (const QString &w : words)
        QVERIFY2(all.contains(w), qPrintable(all.left(2000)));
    for (const QString &w : unsaid)
        QVERIFY2(!all.contains(w), qPrintable(all.left(2000)));
}

QTEST_MAIN(TestSurveyRowsThroughTools)
#include "tst_surveyrowsthroughtools.moc"
