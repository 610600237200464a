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

#include <limits>
#include <random>

#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"
#include "filetools/qsifilerepair.h"
#include "mainwindow/holefileadder.h"
#include "support/probefilewriter.h"
#include "support/surveyrowgenerator.h"

namespace
{

constexpr int kWidth = 774;
constexpr qint64 kRowBytes = 2 * kWidth;

struct Written {
    qint64 source = 0;
    qint32 count = 0; // as judged
};

// The rows of an output file, each traced back to its source row.
QVector<Written> readBack(const QString &path, const LYNXheader &header, bool *ok)
{
    QVector<Written> rows;
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly) && file.size() >= 512 && (file.size() - 512) % kRowBytes == 0;
    if (!*ok)
        return rows;
    const QByteArray bytes = file.readAll();
    for (qint64 at = 512; at < bytes.size(); at += kRowBytes) {
        const char *row = bytes.constData() + at;
        rows.append(
            {SurveyRowGenerator::sourceRow(row),
             SurveyRowGenerator::judged(header, qFromLittleEndian<qint32>(row + kRowBytes - ImageRowTail::kBytes))});
    }
    return rows;
}

// What is wrong when the survey goes through the check, the tools, the add and the repair, or nothing.
QString throughTools(const SurveyRowGenerator::Survey &s, const QString &folder, int index)
{
    const QString path = QDir(folder).filePath(QStringLiteral("s%1.qsi").arg(index));
    if (!ProbeFileWriter::writeBytes(path, SurveyRowGenerator::fileBytes(s, kWidth)))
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
    if (!rule.beside.isEmpty() && rule.signRow < 0 && !split.damage.contains(QStringLiteral("互不衔接")))
        return where + QStringLiteral("the split's refusal does not say the stretches: ") + split.damage;

    // The outputs: the source itself when sound, else the repaired survey and the surveys beside it.
    QVector<QVector<Written>> outputs;
    QStringList words;
    QString destination = path;
    if (!sound) {
        if (!QsiFileRepair::isRepairable(check.code))
            return where + QStringLiteral("not repairable");
        destination = QDir(folder).filePath(QStringLiteral("s%1_修复.qsi").arg(index));
        QString why;
        if (!QsiFileRepair::repair(path, destination, check.code, &why, &words))
            return where + QStringLiteral("the repair failed: ") + why;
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
    outputs << readBack(destination, header, &ok);
    if (!ok)
        return where + QStringLiteral("the output cannot be read");
    for (int b = 0; b < rule.beside.size(); ++b) {
        const QString beside = QsiFileRepair::besidePath(destination, b);
        outputs << readBack(beside, header, &ok);
        if (!ok)
            return where + QStringLiteral("no survey beside: ") + beside;
        if (!words.join(QLatin1Char('\n')).contains(QStringLiteral("另存为 ") + beside))
            return where + QStringLiteral("the words do not name ") + beside;
    }
    if (QFile::exists(QsiFileRepair::besidePath(destination, rule.beside.size())))
        return where + QStringLiteral("a survey beside more than the rule keeps");
    // Every damaged place is named in the repair's words.
    for (const SurveyRowRule::Span &span : rule.damaged)
        if (!words.join(QLatin1Char('\n')).contains(rule.placeText("RepairFileDialog", span)))
            return where + QStringLiteral("the words do not name ") + rule.placeText("RepairFileDialog", span);

    QVector<int> seen(s.counts.size(), -1);
    qint32 low = std::numeric_limits<qint32>::max(), high = std::numeric_limits<qint32>::min();
    for (const Written &w : outputs.first()) {
        low = qMin(low, w.count);
        high = qMax(high, w.count);
    }
    for (int o = 0; o < outputs.size(); ++o) {
        const QVector<Written> &rows = outputs.at(o);
        for (int k = 0; k < rows.size(); ++k) {
            const Written &w = rows.at(k);
            const QString row = QStringLiteral("output %1, source row %2").arg(o).arg(w.source + 1);
            if (w.source < 0 || w.source >= s.counts.size() || seen[int(w.source)] >= 0)
                return where + row + QStringLiteral(": no such row, or written twice");
            seen[int(w.source)] = o;
            const char truth = s.truth[int(w.source)];
            if (truth == SurveyRowGenerator::Damaged || (truth == SurveyRowGenerator::Ambiguous && o == 0))
                return where + row + QStringLiteral(": a damaged row written");
            if (truth != SurveyRowGenerator::Damaged && truth != SurveyRowGenerator::Ambiguous &&
                w.count != s.trueCount[int(w.source)])
                return where + row +
                       QStringLiteral(": written at count %1, not %2").arg(w.count).arg(s.trueCount[int(w.source)]);
            if (k > 0 && w.count < rows.at(k - 1).count && rows.at(k - 1).source != w.source - 1)
                return where + row + QStringLiteral(": the depths fall");
        }
    }
    for (int n = 0; n < s.counts.size(); ++n) {
        const qint32 c = s.trueCount[n];
        if (s.truth[n] == SurveyRowGenerator::Sound && seen[n] < 0 && !(c >= low && c <= high))
            return where + QStringLiteral("sound row %1 (count %2) lost").arg(n + 1).arg(s.counts[n]);
    }
    return QString();
}

} // namespace

class TestSurveyRowsThroughTools : public QObject
{
    Q_OBJECT

private slots:
    void generated();
    void namedShapes_data();
    void namedShapes();
};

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
    QTest::addColumn<QVector<qint32>>("counts");
    QTest::addColumn<QVector<char>>("truth");
    QTest::addColumn<int>("besides"); // surveys the repair writes beside

    using G = SurveyRowGenerator;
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
    QTest::newRow("17 rows at +100000 at the head") << 1 << with(survey, 0, 17, 100000) << damagedAt(3001, 0, 17) << 0;
    QTest::newRow("17 rows at 0 inside") << 1 << with(survey, 1500, 17, 0) << damagedAt(3001, 1500, 17) << 0;
    QTest::newRow("21 rows at 0 inside") << 1 << with(survey, 1500, 21, 0) << damagedAt(3001, 1500, 21) << 0;
    QTest::newRow("40 rows at 0 inside") << 1 << with(survey, 1500, 40, 0) << damagedAt(3001, 1500, 40) << 0;
    QTest::newRow("17 rows at 0 at the tail") << 1 << with(survey, 2984, 17, 0) << damagedAt(3001, 2984, 17) << 0;
    QTest::newRow("17 rows at 90000 inside") << 1 << with(survey, 1500, 17, 90000) << damagedAt(3001, 1500, 17) << 0;
    QTest::newRow("pause over 13 m at 0.5 mm") << 1 << [&] {
        QVector<qint32> c = ramp(1500, 0);
        c += ramp(1501, 2998 + 26000);
        return c;
    }() << sound(3001) << 1;
    QTest::newRow("pause over 30 m at 0.5 mm") << 1 << [&] {
        QVector<qint32> c = ramp(1500, 0);
        c += ramp(1501, 2998 + 60000);
        return c;
    }() << sound(3001) << 1;
    QTest::newRow("counter jump of 2^16 after 2900 rows") << 1 << [&] {
        QVector<qint32> c = ramp(2900, 0);
        c += ramp(101, 5798 + 65536);
        return c;
    }() << sound(3001) << 1;
    QTest::newRow("counter jump of 2^20 after 2900 rows") << 1 << [&] {
        QVector<qint32> c = ramp(2900, 0);
        c += ramp(101, 5798 + (1 << 20));
        return c;
    }() << sound(3001) << 1;
    QTest::newRow("counter flip of 2^26 at row 101") << 1 << [&] {
        QVector<qint32> c = ramp(100, 0);
        c += ramp(2901, 198 + (1 << 26));
        return c;
    }() << sound(3001) << 1;
    QTest::newRow("pull-back of three rows, stitched again") << 1 <<
        [&] {
            QVector<qint32> c = ramp(3001, 0);
            c << 3900 << 3950;
            c += ramp(1500, 4100);
            return c;
        }() <<
        [&] {
            QVector<char> t = sound(3001);
            t += sound(2 + 951, G::Redundant);
            t += sound(1500 - 951);
            return t;
        }() << 0;
    QTest::newRow("pull-back of exactly 2000") << 1 <<
        [&] {
            QVector<qint32> c = ramp(3001, 0);
            c += ramp(1500, 4000);
            return c;
        }() <<
        [&] {
            QVector<char> t = sound(3001);
            t += sound(1001, G::Redundant);
            t += sound(499);
            return t;
        }() << 0;
    // Thousands of places (the rule's table takes them in a 300 m survey; the files here are 30 m).
    QTest::newRow("2048 single damaged rows") << 1 <<
        [&] {
            QVector<qint32> c = ramp(30000, 0);
            for (int k = 0; k < 2048; ++k)
                c[1000 + 12 * k] = 9200000;
            return c;
        }() <<
        [&] {
            QVector<char> t = sound(30000);
            for (int k = 0; k < 2048; ++k)
                t[1000 + 12 * k] = G::Damaged;
            return t;
        }() << 0;
    QTest::newRow("4097 rows at 2^31-1") << 1 <<
        [&] {
            QVector<qint32> c = ramp(30000, 0);
            for (int k = 0; k < 4097; ++k)
                c[1000 + 6 * k] = std::numeric_limits<qint32>::max();
            return c;
        }() <<
        [&] {
            QVector<char> t = sound(30000);
            for (int k = 0; k < 4097; ++k)
                t[1000 + 6 * k] = G::Damaged;
            return t;
        }() << 0;
    QTest::newRow("upward, row 1501's sign wrong") << 2 << with(ramp(3001, 0), 1500, 1, -3000) << sound(3001) << 0;
}

void TestSurveyRowsThroughTools::namedShapes()
{
    QFETCH(int, direction);
    QFETCH(QVector<qint32>, counts);
    QFETCH(QVector<char>, truth);
    QFETCH(int, besides);
    QCOMPARE(truth.size(), counts.size());
    SurveyRowGenerator::Survey s;
    s.name = QString::fromLatin1(QTest::currentDataTag());
    s.header = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setPulseStepUnits(s.header, 50000);
    s.header.move_dir = direction;
    MiscUtils::setHeaderBeginDepth(&s.header, direction == 2 ? 100000 : 1000);
    s.counts = counts;
    s.truth = truth;
    s.trueCount = counts;
    for (qint32 &c : s.trueCount)
        c = SurveyRowGenerator::judged(s.header, c);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString wrong = throughTools(s, dir.path(), 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The surveys written beside the repaired one.
    int found = 0;
    while (QFile::exists(QsiFileRepair::besidePath(dir.filePath(QStringLiteral("s0_修复.qsi")), found)))
        ++found;
    QCOMPARE(found, besides);
}

QTEST_MAIN(TestSurveyRowsThroughTools)
#include "tst_surveyrowsthroughtools.moc"
