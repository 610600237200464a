/*
 * Decides whether a survey's image file can be used by a tool and words the answer for the
 * dialogs. A header check comes first and fills the header that the later calls take.
 * readSurveyRows then passes the count at the end of each whole row to SurveyRowRule, and
 * judgeSurvey turns the result into a Verdict, stopping at the first damage the tool cannot take.
 * The depth ranges and the summary are worked out from the same SurveyRows. Nothing is kept
 * between calls: all state travels in the header, the SurveyRows and the Verdict.
 */
#include "datafiles/toolfilecheck.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "datafiles/holefilereader.h"
#include "datafiles/regularfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// Rows start right after the header, so the seek and both sums of the data size must use this same
// offset.
constexpr qint64 kHeaderBytes = 512;
// Rows are scanned in blocks of about this size.
constexpr qint64 kBlockBytes = 1 << 20;

} // namespace

bool ToolFileCheck::hasUsableStartAndStep(const LYNXheader &header, const char *caller)
{
    // The header's total is left out: it is judged against the rows.
    LYNXheader scale = header;
    // Done on a copy, so the caller's header keeps its total for the later comparison with the
    // rows. Left in, a broken last count repeated in the header could refuse a survey whose other
    // rows are sound.
    scale.total_pulses = 0;
    return MiscUtils::hasUsableDepthScale(&scale, caller);
}

// The reader's check fills the header, so it must run before the two tests that read it. Its codes
// are passed on unchanged, which ties them to the numbers in Code.
int ToolFileCheck::isSurveyFileCorrect(const QString &path, LYNXheader *header)
{
    const int code = HoleFileReader::isFileCorrect(path, header);
    if (code != FileOk)
        return code;
    // Width goes before depth: a header with both wrong is refused as BadRowData, the code
    // pickRefusalText can explain further.
    if (!hasToolWidth(*header, "isFileCorrect"))
        return BadRowData;
    if (!hasUsableStartAndStep(*header, "isFileCorrect"))
        return BadDepthScale;
    return FileOk;
}

int ToolFileCheck::isFileCorrect(const QString &path, LYNXheader *header)
{
    // The add command's check (whole rows, at least one) and then the tools' own bounds: their buffers
    // are sized from the width and their depths from the pulse step.
    const int code = HoleFileReader::isFileCorrect(path, header);
    if (code != FileOk)
        return code;
    if (!hasToolWidth(*header, "isFileCorrect"))
        return BadRowData;
    // Here the header goes in whole, so its total pulses are judged too; that is the one
    // difference from isSurveyFileCorrect.
    if (!MiscUtils::hasUsableDepthScale(header, "isFileCorrect"))
        return BadDepthScale;
    return FileOk;
}

bool ToolFileCheck::hasToolWidth(const LYNXheader &header, const char *caller)
{
    // Widths count 16-bit words and include the row's tail, so a width equal to the tail has no
    // pixel and is refused. The upper bound limits the row buffers sized from it: 4000 words are
    // 8000 bytes.
    if (header.width > ImageRowTail::kWords && header.width <= kMaxWidthWords)
        return true;
    qWarning("%s: 图像宽度无效, 拒绝处理 ... %d", caller, header.width);
    return false;
}

QString ToolFileCheck::headerRowsText(const char *context, const HeaderRows &rows)
{
    return QCoreApplication::translate(context, "文件头记 %1 行、总脉冲数 %2，文件中有 %3 行、最后一行脉冲数 %4")
        .arg(rows.headerRows)
        .arg(rows.headerTotal)
        .arg(rows.fileRows)
        .arg(rows.lastCount);
}

// Callers must test read before they use the rule's result. On an early return the header's
// fields, and perhaps fileRows, are already set, while rule is still empty.
ToolFileCheck::SurveyRows ToolFileCheck::readSurveyRows(const QString &path, const LYNXheader &header,
                                                        const char *caller)
{
    SurveyRows rows;
    rows.headerRows = header.rows;
    rows.headerTotal = header.total_pulses;
    QFile file(path);
    // The bound below also keeps this above zero, which the divisions by it need, and leaves room
    // for the count at the end of a row.
    const qint64 rowBytes = header.rowBytes();
    // The scan's buffer is sized from the width: only widths the tools take.
    if (rowBytes <= ImageRowTail::kBytes || header.width > kMaxWidthWords ||
        !RegularFile::openForReading(file, __func__)) {
        qWarning("%s: 读取文件失败 ... %s", caller, qUtf8Printable(path));
        return rows;
    }
    // A file shorter than its header counts as no data instead of a negative size.
    const qint64 data = qMax<qint64>(0, file.size() - kHeaderBytes);
    // Only whole rows are counted and the rest is kept for judgeSurvey: with rows of 1548 bytes,
    // 4650 data bytes give 3 rows and 6 bytes left over.
    rows.fileRows = data / rowBytes;
    rows.redundantBytes = data % rowBytes;
    // A block holds whole rows, so no count is split between two reads: at 1548 bytes a row, 677
    // rows fit in 1 MiB. A small file gets a buffer of its own size, and a file without rows an
    // empty one, as the loop then never runs.
    const qint64 blockRows = qMin(rows.fileRows, qMax<qint64>(1, kBlockBytes / rowBytes));
    std::vector<char> buffer(static_cast<size_t>(blockRows * rowBytes));
    if (!file.seek(kHeaderBytes)) {
        qWarning("%s: 读取文件失败 ... %s", caller, qUtf8Printable(path));
        return rows;
    }
    SurveyRowRule rule(header);
    qint32 previous = 0;
    for (qint64 done = 0; done < rows.fileRows;) {
        const qint64 batch = qMin(blockRows, rows.fileRows - done);
        // A short read, as when the file shrinks during the scan, leaves read false, so a partly
        // scanned survey is never judged.
        if (file.read(buffer.data(), batch * rowBytes) != batch * rowBytes) {
            qWarning("%s: 读取图像行失败 ... %s, %lld", caller, qUtf8Printable(path), done);
            return rows;
        }
        for (qint64 i = 0; i < batch; ++i) {
            // The count begins kBytes before the end of the row, and row i of the block ends at (i
            // + 1) * rowBytes. It is signed, which the test for negative upward counts relies on.
            const qint32 e = qFromLittleEndian<qint32>(buffer.data() + (i + 1) * rowBytes - ImageRowTail::kBytes);
            if (done + i == 0)
                rows.firstCount = e;
            // The rule compares neighbouring rows, so rows must be added in file order with none
            // skipped.
            rule.add(e);
            previous = e;
        }
        done += batch;
    }
    // Called after the last row, with read set only afterwards: read true means each whole row was
    // judged. A file without a whole row gets here too, with lastCount 0.
    rows.rule = rule.finish();
    rows.lastCount = previous;
    rows.read = true;
    // An upward survey's count whose sign alone is wrong, at any row the rule takes.
    rows.negativeRow = rows.rule.signRow;
    rows.negativeCount = rows.rule.signCount;
    if (rows.negativeRow >= 0)
        qWarning("%s: 回退模式下深度值为负数 ... 第 %lld 行, %d", caller, rows.negativeRow + 1, rows.negativeCount);
    // This and the warnings after it only log; whether a tool takes the survey is decided in
    // judgeSurvey.
    if (!rows.rule.damaged.isEmpty())
        qWarning("%s: 图像行数据损坏 ... %s, 共 %lld 行", caller,
                 qUtf8Printable(rows.rule.damagedRowsText("ToolFileCheck")), rows.fileRows);
    if (rows.rule.stopRow >= 0)
        qWarning("%s: 图像行的脉冲数回落 ... %s, 共 %lld 行", caller,
                 qUtf8Printable(rows.rule.stopText("ToolFileCheck")), rows.fileRows);
    // The survey itself is one of the stretches, hence the added 1.
    if (!rows.rule.beside.isEmpty())
        qWarning("%s: 图像行分为互不衔接的几段 ... %d 段, 共 %lld 行", caller, int(rows.rule.beside.size()) + 1,
                 rows.fileRows);
    if (rows.rule.undecided)
        qWarning("%s: 图像行无法判断 ... 共 %lld 行", caller, rows.fileRows);
    return rows;
}

// Both wordings hold the phrase "无法判断哪些行是错误数据", by which repairRefusal knows that the repair
// cannot help. Change it in one place and it must change in the other.
QString ToolFileCheck::undecidedText(const char *context, const SurveyRowRule::Result &rule)
{
    if (rule.tooManyRows)
        return QCoreApplication::translate(context, "图像行过多（%1 行，最多可判断 %2 行），无法判断哪些行是错误数据")
            .arg(rule.rows)
            .arg(SurveyRowRule::kMaxRows);
    return QCoreApplication::translate(context,
                                       "图像行的脉冲数不连续，无法判断哪些行是错误数据（没有一行在钻孔可能的深度：%1）")
        .arg(rule.damagedRowsText(context));
}

QString ToolFileCheck::besideText(const char *context, const SurveyRowRule::Result &rule)
{
    // A few stretches by name; hundreds are counted, so that the words stay readable.
    constexpr int kNamed = 5;
    QStringList parts;
    // The survey's own rows come first, then the stretches beside it, so one stretch beside makes
    // 2 段.
    parts
        << QCoreApplication::translate(context, "第 %1 ~ %2 行").arg(rule.firstTakenRow + 1).arg(rule.lastTakenRow + 1);
    for (int b = 0; b < rule.beside.size() && b < kNamed; ++b)
        parts << rule.besideText(context, rule.beside.at(b));
    // With 8 stretches beside, the text names the survey and five of them, adds "另有 3 段" and gives
    // 9 as the total.
    if (rule.beside.size() > kNamed)
        parts << QCoreApplication::translate(context, "另有 %1 段").arg(rule.beside.size() - kNamed);
    return QCoreApplication::translate(context, "图像行分为互不衔接的 %1 段（%2）")
        .arg(rule.beside.size() + 1)
        .arg(parts.join(QCoreApplication::translate(context, "；")));
}

QString ToolFileCheck::damagedRowsText(const char *context, const SurveyRowRule::Result &rule)
{
    return QCoreApplication::translate(context, "图像行数据损坏（%1）").arg(rule.damagedRowsText(context));
}

// Needs a result whose stopRow is set, since the rule's own stopText reads the rows left out.
QString ToolFileCheck::stopText(const char *context, const SurveyRowRule::Result &rule)
{
    // A drop within the jump bound is the probe pulled back and stitched again; a larger one, a second run started
    // over.
    const bool pulledBack = rule.stopDrop <= kMaxCountJump;
    // The bound itself still counts as pulled back: a drop of 24999 gives the first wording, 25000
    // the second.
    return QCoreApplication::translate(context, pulledBack ? "结束拼接回拉后，重新点击了开始拼接（%1）"
                                                           : "重新从头开始拼接（%1）")
        .arg(rule.stopText(context));
}

// dataBytes is everything after the header, with any incomplete last row included; without that
// remainder, data cut at the wrong width would not divide evenly by the real one.
QString ToolFileCheck::widthDamage(const char *context, const LYNXheader &header, qint64 dataBytes)
{
    const qint32 w = header.width;
    // A width that probes or stitching write is never called changed, even where the data does not
    // fit it.
    if (w == 774 || w == 1286 || w == 3206 || dataBytes <= 0)
        return QString();
    // As the detailed check tells it: data that is whole rows of the stitched widths, 774 words tried first.
    const int real = dataBytes % 1548 == 0 ? 774 : dataBytes % 2572 == 0 ? 1286 : 0;
    // Zero means that neither width fits, so no damage is named. Data that fits both is told as
    // 774: 995364 bytes are 643 rows of 774 words or 387 rows of 1286.
    if (real == 0)
        return QString();
    return QCoreApplication::translate(context, "拼接宽度被更改（文件头记宽度 %1，数据是宽度 %2 的 %3 行）")
        .arg(w)
        .arg(real)
        .arg(dataBytes / (2 * real));
}

// The first damage found ends the judging, so the order of the tests decides what the user reads.
// The rows stay in the verdict even when it refuses, and note is filled only when the survey is
// usable.
ToolFileCheck::Verdict ToolFileCheck::judgeSurvey(const QString &path, const LYNXheader &header, const char *context,
                                                  Tool tool, const char *caller)
{
    auto tr = [context](const char *text) { return QCoreApplication::translate(context, text); };
    const bool strict = tool == MergeTool;
    Verdict v;
    v.rows = readSurveyRows(path, header, caller);
    const SurveyRows &rows = v.rows;
    if (!rows.read) {
        v.damage = tr("文件数据无法读取");
        return v;
    }
    // In the order of the detailed check.
    v.damage = widthDamage(context, header, rows.fileRows * header.rowBytes() + rows.redundantBytes);
    // Must come before the tests on rows: with a wrong width the rows are cut at the wrong places,
    // and the counts read from them mean nothing.
    if (!v.damage.isEmpty())
        return v;
    QStringList notes;
    if (rows.redundantBytes != 0) {
        const QString cut = tr("文件在第 %1 行中途结束").arg(rows.fileRows + 1);
        // The merge refuses a file that ends inside a row. The other tools go on, since only whole
        // rows were read; with 3000 of them, the text names row 3001.
        if (strict) {
            v.damage = tr("文件数据被截断（%1）").arg(cut);
            return v;
        }
        notes << tr("文件数据被截断（%1），已略去不完整的最后一行").arg(cut);
    }
    const int start = MiscUtils::getHeaderBeginDepth(&header);
    // The conversion carries the start depth over as it stands, so a negative one does not stop
    // it.
    if (start < 0 && tool != ConversionTool) {
        v.damage = tr("初始深度错（文件头起始深度 %1 cm）").arg(start);
        return v;
    }
    const SurveyRowRule::Result &rule = rows.rule;
    // A negative count the rule leaves out as a damaged row is no sign of the direction.
    if (rows.negativeRow >= 0 && !rule.isDamaged(rows.negativeRow)) {
        v.damage =
            tr("回退模式下深度值为负数（第 %1 行的脉冲数 %2）").arg(rows.negativeRow + 1).arg(rows.negativeCount);
        return v;
    }
    // Comes before the other answers of the rule: in an undecided result no row may be taken as
    // sound.
    if (rule.undecided) {
        v.damage = undecidedText(context, rule);
        return v;
    }
    // Tested before the rows left out: a survey may have both, and the separate stretches are told
    // first.
    if (!rule.beside.isEmpty()) {
        v.damage = besideText(context, rule);
        return v;
    }
    if (rule.stopRow >= 0) {
        v.damage = stopText(context, rule);
        return v;
    }
    if (!rule.damaged.isEmpty()) {
        // Rows inside are left out by the repair alone: the split cuts by depth from rows it takes as one stretch.
        if (strict || rule.hasDamage(SurveyRowRule::Inside)) {
            v.damage = damagedRowsText(context, rule);
            return v;
        }
        // Damaged rows at the head or tail lie outside the range from firstTakenRow() over
        // takenRows(): where only the last of 3001 rows is damaged, the tool works on 3000.
        notes << tr("%1，已略去这些行").arg(damagedRowsText(context, rule));
    }
    // The merge places the surveys by their rows but takes none whose header tells other rows.
    if (strict && !rows.agrees()) {
        v.damage = tr("文件头与数据不一致（%1）").arg(headerRowsText(context, rows));
        return v;
    }
    // Two notes can meet here: a file cut inside its last row may also have damaged rows at an
    // end.
    v.note = notes.join(tr("；"));
    if (!v.note.isEmpty())
        qWarning("%s: %s ... %s", caller, qUtf8Printable(v.note), qUtf8Printable(path));
    return v;
}

// Tells the cases apart by the words of the damage, so context must be the one the damage was
// translated in.
QString ToolFileCheck::repairRefusal(const char *context, const QString &damage)
{
    // Rows the rule cannot sort are beyond the repair too.
    if (damage.contains(QCoreApplication::translate(context, "无法判断哪些行是错误数据")))
        return QCoreApplication::translate(context, "%1，无法修复。").arg(damage);
    return QCoreApplication::translate(context, "%1，请先用“文件修复”修复！").arg(damage);
}

// Gives the depths in row order, so an upward survey's first value is the deeper one.
QPair<int, int> ToolFileCheck::rowsDepthRange(const LYNXheader &header, const SurveyRows &rows, const char *caller)
{
    const QPair<int, int> none(-1, -1);
    if (!rows.read || !hasUsableStartAndStep(header, caller))
        return none;
    int start = 0, end = 0;
    // With no row taken there are no counts to turn into depths, so the header's start and total
    // give the range.
    if (rows.takenRows() == 0) {
        if (!MiscUtils::headerEndDepthCm(&header, &end, caller))
            return none;
        return qMakePair(MiscUtils::getHeaderBeginDepth(&header), end);
    }
    // An upward survey's counts rise while its depth falls, so the count is negated before it is
    // added to the start.
    const double sign = header.move_dir == 2 ? -1.0 : 1.0;
    // If either end gives no usable depth the whole range is dropped, so callers never get half of
    // one.
    if (!MiscUtils::headerDepthCm(&header, sign * rows.takenFirstCount(), &start, caller) ||
        !MiscUtils::headerDepthCm(&header, sign * rows.takenLastCount(), &end, caller))
        return none;
    return qMakePair(start, end);
}

// Does no checking of its own, unlike rowsDepthRange; run hasUsableStartAndStep first.
QPair<double, double> ToolFileCheck::rowsDepths(const LYNXheader &header, const SurveyRows &rows)
{
    const double start = MiscUtils::getHeaderBeginDepth(&header);
    // The pulse step is in mm, hence the division by 10. Upward from 5000 cm with a 1 mm step,
    // count 1000 lies at 5000 - 1000 * 0.1 = 4900 cm.
    const double step = (header.move_dir == 2 ? -1.0 : 1.0) * MiscUtils::getHeaderPulseStep(&header) / 10.0;
    if (rows.takenRows() == 0)
        return qMakePair(start, start + header.total_pulses * step);
    return qMakePair(start + rows.takenFirstCount() * step, start + rows.takenLastCount() * step);
}

QString ToolFileCheck::getFileInfoText(const char *context, const QString &path, const LYNXheader &header,
                                       const Verdict *verdict)
{
    auto tr = [context](const char *text) { return QCoreApplication::translate(context, text); };
    // Declared outside the if because verdict may point to it until the function returns.
    Verdict judged;
    if (!verdict) {
        judged = judgeSurvey(path, header, context, SplitTool, "getFileInfoText");
        verdict = &judged;
    }
    const SurveyRows &rows = verdict->rows;
    // The range of the rows the tool takes: a survey kept at its true depth begins far below its header's start.
    const QPair<int, int> range = rowsDepthRange(header, rows, "getFileInfoText");
    // The header's disagreement is told only for a usable survey with every row sound. Where rows
    // were left out, the note printed in its place already says so.
    const bool fromRows = verdict->usable() && rows.read && rows.rule.sound() && !rows.agrees();
    QString text;
    text += QStringLiteral("文件 \"%1\" 信息：").arg(path) + QLatin1Char('\n');
    text += tr("钻孔编号：") + header.boreNumberText() + QLatin1Char('\n');
    text += tr("钻孔直径(mm)：") + QString::number(header.bore_diameter) + QLatin1Char('\n');
    text += tr("脉冲间距：") + QString::number(MiscUtils::getHeaderPulseStep(&header), 'f', 5) + QLatin1Char('\n');
    text += tr("深度范围：") +
            QStringLiteral("%1m ~ %2m")
                .arg(QString::number(range.first / 100.0, 'f', 2), QString::number(range.second / 100.0, 'f', 2)) +
            QLatin1Char('\n');
    text += tr("运动方向：") + (header.move_dir == 1 ? tr("前进") : tr("后退")) + QLatin1Char('\n');
    text += tr("罗盘安装状态：") + (header.compass_mode == 1 ? tr("水平模式") : tr("垂直模式")) + QLatin1Char('\n');
    if (!verdict->note.isEmpty())
        text += verdict->note + tr("。") + QLatin1Char('\n');
    else if (fromRows)
        text += QCoreApplication::translate(context, "文件头与数据不一致（%1），按文件中的数据处理。")
                    .arg(headerRowsText(context, rows)) +
                QLatin1Char('\n');
    return text;
}

QString ToolFileCheck::refusalText(const char *context, int code)
{
    switch (code) {
    case HeaderUnreadable:
        return QCoreApplication::translate(context, "文件头大小不对！");
    case NotImageFile:
        return QCoreApplication::translate(context, "版本号不对！");
    case BadRowData:
        return QCoreApplication::translate(context, "文件数据格式不对！");
    case BadDepthScale:
        return QCoreApplication::translate(context, "文件头深度参数不对！");
    // FileOk and unknown codes give an empty text, so callers should ask only after a refusal.
    default:
        return QString();
    }
}

QString ToolFileCheck::pickRefusalText(const char *context, const QString &path, const LYNXheader &header, int code)
{
    QString text = refusalText(context, code);
    // Only this code has causes that can be named from the data; the others return their one
    // sentence.
    if (code != BadRowData)
        return text;
    // Named as the detailed check names it, where the repair tool can mend it.
    QString damage = widthDamage(context, header, QFileInfo(path).size() - kHeaderBytes);
    // The width is tried first, as in judgeSurvey: a changed width can also make whole data look
    // cut inside a row.
    if (damage.isEmpty()) {
        const qint64 row = HoleFileReader::rowCutInside(path);
        if (row > 0)
            damage = QCoreApplication::translate(context, "文件数据被截断（文件在第 %1 行中途结束）").arg(row);
    }
    // When neither cause fits, the general refusal stands alone and the repair tool is not
    // suggested.
    if (!damage.isEmpty())
        text += QLatin1Char('\n') + repairRefusal(context, damage);
    return text;
}

void ToolFileCheck::showRefusalBox(QWidget *parent, const char *context, int code)
{
    // Meant for codes other than FileOk, whose text is empty and would show a blank box.
    showRefusalBox(parent, context, refusalText(context, code));
}

void ToolFileCheck::showRefusalBox(QWidget *parent, const char *context, const QString &text)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QCoreApplication::translate(context, "提示"));
    box.setText(text);
    // The button gets its own text instead of a standard button's, so its label is translated in
    // the caller's context like the rest.
    box.addButton(QCoreApplication::translate(context, "确定"), QMessageBox::YesRole);
    // Blocks until the user closes the box; with a single button the result tells nothing and is
    // dropped.
    box.exec();
}
