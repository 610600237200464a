#include "filetools/qsifilerepair.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "datafiles/toolfilecheck.h"
#include "filetools/stagedfileset.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{

constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kBlockBytes = 1 << 20;

bool acceptedWidth(qint32 w)
{
    return w == 774 || w == 1286 || w == 3206;
}

qint32 countOf(const char *row, qint64 rowBytes)
{
    return qFromLittleEndian<qint32>(row + rowBytes - ImageRowTail::kBytes);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("RepairFileDialog", text);
}

} // namespace

bool QsiFileRepair::isRepairable(int code)
{
    return code == 3 || code == 4 || (code >= 6 && code <= 15) || code == 17;
}

QsiFileRepair::Check QsiFileRepair::check(const QString &path, LYNXheader *header)
{
    Check result;
    *header = LYNXheader{};
    QFile file(path);
    if (!RegularFile::openForReading(file, __func__) ||
        file.read(reinterpret_cast<char *>(header), kHeaderBytes) != kHeaderBytes) {
        qWarning("isFileCorrect: 读取文件头失败!");
        result.code = 1;
        return result;
    }
    if (!header->versionText().contains(QLatin1String("qsi"), Qt::CaseInsensitive)) {
        qWarning("isFileCorrect: 文件版本不对，不是成像仪文件 ... %s",
                 QByteArray(header->version, int(qstrnlen(header->version, sizeof header->version))).constData());
        result.code = 2;
        return result;
    }
    const qint64 dataSize = file.size() - kHeaderBytes;
    const qint32 w = header->width;
    if (!acceptedWidth(w)) {
        qWarning("isFileCorrect: 图像宽度是错的 ... %d, %lld", w, dataSize);
        result.code = dataSize % 1548 == 0 ? 3 : dataSize % 2572 == 0 ? 4 : 2;
        return result;
    }
    const qint64 r = 2 * qint64(w);
    result.rowCount = dataSize / r;
    result.redundantBytes = dataSize % r;
    if (dataSize < r) {
        qWarning("isFileCorrect: 没有图像数据!");
        result.code = 5;
        return result;
    }
    if (result.redundantBytes != 0) {
        qDebug("size, data_size ... %lld, %lld", dataSize, r);
        qWarning("isFileCorrect: 文件数据被截断!");
        result.code = 6;
        return result;
    }
    // A header whose step or start gives no depth a hole has is what every tool refuses (their code 4): the rows
    // cannot be placed, and the repair cannot know the step; the header change mends it.
    if (!ToolFileCheck::hasUsableStartAndStep(*header, "isFileCorrect")) {
        qWarning("isFileCorrect: 文件头深度参数不对 ... %f, %d", MiscUtils::getHeaderPulseStep(header),
                 MiscUtils::getHeaderBeginDepth(header));
        result.code = 18;
        return result;
    }
    const qint64 rows = result.rowCount;
    // Every row sorted by the one rule for a survey's rows, forward and upward alike: damaged rows at the head,
    // inside or at the tail, a second stretch the survey stops at, or rows the rule cannot sort.
    const ToolFileCheck::SurveyRows scanned = ToolFileCheck::readSurveyRows(path, *header, "isFileCorrect");
    if (!scanned.read || scanned.fileRows != rows) {
        qWarning("isFileCorrect: 读取文件头失败!");
        result.code = 1;
        return result;
    }
    const SurveyRowRule::Result &rule = scanned.rule;
    result.rule = rule;
    if (rule.undecided) {
        qWarning("isFileCorrect: 图像行的脉冲数不连续, 无法判断哪些行是错误数据!");
        result.code = 16;
        return result;
    }
    if (!rule.beside.isEmpty()) {
        qWarning("isFileCorrect: 图像行分为互不衔接的几段 ... %d 段", int(rule.beside.size()) + 1);
        result.code = 17;
        return result;
    }
    if (!rule.damaged.isEmpty()) {
        const SurveyRowRule::Place first = rule.damaged.first().place;
        if (first == SurveyRowRule::Head) {
            qWarning("isFileCorrect: 文件首行出现错误数据 ... %d", rule.damaged.first().firstCount);
            result.code = 14;
        } else if (first == SurveyRowRule::Inside) {
            qWarning("isFileCorrect: 文件中间出现错误数据 ... 第 %lld 行", rule.damaged.first().first + 1);
            result.code = 15;
        } else {
            qWarning("isFileCorrect: 文件尾出现错误数据!");
            result.code = 12;
        }
        return result;
    }
    // A second stretch after a drop larger than any jump: a second run started over, as the jump of step 6 is.
    const bool restart = rule.stopRow >= 0;
    if (restart && rule.stopDrop > ToolFileCheck::kMaxCountJump) {
        qWarning("isFileCorrect: 重新从头开始拼接 ... 第 %lld 行", rule.stopRow + 1);
        result.code = 12;
        result.restart = true;
        return result;
    }
    const bool backward = header->move_dir == 2;
    const qint64 blockRows = qMax<qint64>(1, kBlockBytes / r);
    std::vector<char> buffer(static_cast<size_t>(blockRows * r));
    qint32 last = 0;
    if (rows != header->rows) {
        qWarning("isFileCorrect: 拼接图像深度不一致 ... %d, %d", int(rows), header->rows);
        result.code = 7;
        return result;
    }
    if (!file.seek(kHeaderBytes + (rows - 1) * r) || file.read(buffer.data(), r) != r) {
        result.code = 1;
        return result;
    }
    last = countOf(buffer.data(), r);
    qDebug("pulse_cnt, pulses_count ... %d, %d", last, header->total_pulses);
    if (last != header->total_pulses) {
        qWarning("isFileCorrect: 深度编码器值不一致!");
        result.code = 8;
        return result;
    }
    if (MiscUtils::getHeaderBeginDepth(header) < 0) {
        qWarning("isFileCorrect: 初始深度错!");
        result.code = 9;
        return result;
    }
    if (backward && rule.signRow >= 0) {
        // Step 10 after steps 7 to 9, at any row the rule takes: a count whose sign alone is wrong.
        qWarning("isFileCorrect: 回退模式下深度值为负数!");
        result.code = 10;
        return result;
    }
    if (restart) {
        qWarning("isFileCorrect: 重复拼接后文件尾数据错!");
        result.code = 11;
        return result;
    }
    // Last, so that every earlier problem keeps its code: a header that tells another size than the file's
    // (as the merge and split of earlier versions wrote them).
    if (!header->sizesAgreeWith(file.size())) {
        qWarning("isFileCorrect: 文件头数据大小与文件不一致 ... %d, %d, %lld", header->data_size, header->file_length,
                 file.size());
        result.code = 13;
        return result;
    }
    result.code = 0;
    return result;
}

namespace
{

bool rowCode(int code)
{
    return code == 11 || code == 12 || code == 14 || code == 15 || code == 17;
}

// The lines that say what a pass of a row code leaves out: every place, by its rows and kind (the first
// SurveyRowRule::kNamedPlaces of each, then how many more).
QStringList leftOutLines(const SurveyRowRule::Result &rule)
{
    QStringList lines;
    if (rule.damagedPlaces > 0)
        lines << tr("已略去数据损坏的图像行：%1").arg(rule.damagedRowsText("RepairFileDialog"));
    for (const SurveyRowRule::Span &s : rule.damaged)
        lines << tr("  %1").arg(rule.placeText("RepairFileDialog", s));
    if (rule.damagedPlaces > rule.damaged.size())
        lines << tr("  另有 %1 处数据损坏的图像行未逐一列出（共略去 %2 行）")
                     .arg(rule.damagedPlaces - rule.damaged.size())
                     .arg(rule.damagedRows);
    for (int i = 0; i < rule.leftOver.size(); ++i)
        lines << tr("已略去与已保留各行深度重复的图像行：%1（%2）")
                     .arg(rule.leftOverText("RepairFileDialog", rule.leftOver.at(i)),
                          i == 0 ? ToolFileCheck::stopText("RepairFileDialog", rule) : tr("拼接回拉后重新拼接"));
    if (rule.leftOverPlaces > rule.leftOver.size())
        lines << tr("另有 %1 处与已保留各行深度重复的图像行未逐一列出（共略去 %2 行）")
                     .arg(rule.leftOverPlaces - rule.leftOver.size())
                     .arg(rule.stopRows);
    return lines;
}

// Writes the rows of in for which keep holds (row index, bytes it may change) to out, after the bytes already there;
// false on a read or write failure, with the rows written and the last count written. writeFailed tells which (a
// short write on a full disk or past a size limit sets no error on the file).
bool copyRows(QFile &in, qint64 r, QFile &out, const std::function<bool(qint64, char *)> &keep, qint64 *written,
              qint64 *lastCount, bool *writeFailed, qint64 firstRow = 0, qint64 lastRow = -1)
{
    *writeFailed = false;
    qint64 rows = (in.size() - kHeaderBytes) / r; // a partial last row is never written
    if (lastRow >= 0)
        rows = qMin(rows, lastRow + 1);
    const qint64 blockRows = qMax<qint64>(1, kBlockBytes / r);
    std::vector<char> buffer(static_cast<size_t>(blockRows * r));
    if (!in.seek(kHeaderBytes + firstRow * r))
        return false;
    for (qint64 done = firstRow; done < rows;) {
        const qint64 batch = qMin(blockRows, rows - done);
        if (in.read(buffer.data(), batch * r) != batch * r)
            return false;
        // Rows taken are moved together within the block, in their order.
        qint64 kept = 0;
        for (qint64 i = 0; i < batch; ++i) {
            char *row = buffer.data() + i * r;
            if (!keep(done + i, row))
                continue;
            if (kept != i)
                std::memmove(buffer.data() + kept * r, row, size_t(r));
            ++kept;
            *lastCount = countOf(buffer.data() + (kept - 1) * r, r);
        }
        if (out.write(buffer.data(), kept * r) != kept * r) {
            *writeFailed = true;
            return false;
        }
        *written += kept;
        done += batch;
    }
    return true;
}

// The header of rows written, with a start depth that is not negative (codes 9 to 12, 14, 15, 17).
void finishHeader(LYNXheader *header, int code, qint64 written, qint64 lastCount)
{
    if ((code >= 9 && code <= 12) || code == 14 || code == 15 || code == 17) {
        int start = MiscUtils::getHeaderBeginDepth(header);
        if (start < 0)
            start += 65536;
        MiscUtils::setHeaderBeginDepth(header, start);
    }
    header->rows = qint32(written);
    header->total_pulses = written > 0 ? qint32(lastCount) : 0;
    header->setSizesOfRows(written);
}

// The depth (cm) of a count under a header as written.
double depthCm(const LYNXheader &header, qint64 count)
{
    return MiscUtils::getHeaderBeginDepth(&header) +
           (header.move_dir == 2 ? -1.0 : 1.0) * MiscUtils::getHeaderPulseStep(&header) / 10.0 * double(count);
}

// Writes a header and rows to path, closing the file before it returns; false with why.
bool writeSurvey(QFile &in, const QString &path, const QString &shown, LYNXheader header, qint64 r, int code,
                 const std::function<bool(qint64, char *)> &keep, QString *why, LYNXheader *written = nullptr,
                 qint64 firstRow = 0, qint64 lastRow = -1)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(reinterpret_cast<const char *>(&header), kHeaderBytes) != kHeaderBytes) {
        *why = tr("无法写入文件 ") + shown;
        return false;
    }
    qint64 rows = 0, lastCount = 0;
    bool writeFailed = false;
    if (!copyRows(in, r, out, keep, &rows, &lastCount, &writeFailed, firstRow, lastRow)) {
        *why = writeFailed ? tr("无法写入文件 ") + shown : tr("读取源文件失败！");
        return false;
    }
    finishHeader(&header, code, rows, lastCount);
    if (!out.seek(0) || out.write(reinterpret_cast<const char *>(&header), kHeaderBytes) != kHeaderBytes ||
        !out.flush()) {
        *why = tr("无法写入文件 ") + shown;
        return false;
    }
    out.close();
    if (written)
        *written = header;
    return true;
}

// One pass of the repair of code, from the source at input to the file at output (named target to the user):
// the pass that the repair of that code makes, whatever the file holds besides. The stretches a row code keeps beside
// the survey are staged in set, one file at a time, as "<target>_<n>.qsi" from the number besides on.
bool repairPass(const QString &input, const QString &output, const QString &target, int code, QString *why,
                QStringList *leftOut, StagedFileSet *set, int *besides)
{
    auto failWith = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    QFile in(input);
    LYNXheader header = {};
    if (!RegularFile::openForReading(in, __func__) ||
        in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes)
        return failWith(tr("读取源文件失败！"));
    qint64 r = header.rowBytes();
    if (code == 3 || code == 4) {
        r = code == 3 ? 1548 : 2572;
        header.width = code == 3 ? 774 : 1286;
    }
    if (r <= ImageRowTail::kBytes)
        return failWith(tr("图像宽度是错的！"));
    // The row codes leave out what the rule does not take, all of it in one pass: damaged rows wherever they lie,
    // and rows at depths the survey already holds; stretches the rows cannot tell from the survey go beside it.
    SurveyRowRule::Result rule;
    if (rowCode(code)) {
        const ToolFileCheck::SurveyRows scanned = ToolFileCheck::readSurveyRows(input, header, "repairQsiFile");
        if (!scanned.read)
            return failWith(tr("读取源文件失败！"));
        rule = scanned.rule;
        if (rule.undecided)
            return failWith(tr("%1，没有生成文件").arg(ToolFileCheck::undecidedText("RepairFileDialog", rule)));
        if (leftOut)
            *leftOut << leftOutLines(rule);
    }

    const int startBefore = MiscUtils::getHeaderBeginDepth(&header);
    LYNXheader written;
    QString failure;
    if (!writeSurvey(
            in, output, target, header, r, code,
            [code, &rule, r](qint64 row, char *bytes) {
                if (rowCode(code) && !rule.isTaken(row))
                    return false;
                const qint32 e = countOf(bytes, r);
                if ((code == 9 || code == 10) && e < 0)
                    qToLittleEndian<qint32>(-e, bytes + r - ImageRowTail::kBytes);
                return true;
            },
            &failure, &written))
        return failWith(failure);
    if (leftOut && MiscUtils::getHeaderBeginDepth(&written) != startBefore)
        *leftOut << tr("文件头的初始深度 %1 cm 为负数，修复后的文件按 %2 cm 写入")
                        .arg(startBefore)
                        .arg(MiscUtils::getHeaderBeginDepth(&written));

    // Each stretch beside the survey as a survey of its own, one file at a time: every row at its recorded depth (an
    // upward survey's count whose sign alone is wrong mended), or, beyond any hole, re-based to go on from the survey.
    const bool upward = header.move_dir == 2;
    for (int b = 0; b < rule.beside.size(); ++b) {
        const SurveyRowRule::Beside &side = rule.beside.at(b);
        const QString name = QsiFileRepair::besidePath(target, (*besides)++);
        const QString path = set->stage(name);
        LYNXheader sideWritten;
        if (!writeSurvey(
                in, path, name, header, r, code,
                [&rule, b, r, upward, &side](qint64 row, char *bytes) {
                    if (rule.besideOf(row) != b)
                        return false;
                    qint32 e = countOf(bytes, r);
                    if (upward && e < 0 && e != std::numeric_limits<qint32>::min())
                        e = -e;
                    qToLittleEndian<qint32>(qint32(qint64(e) + side.shift), bytes + r - ImageRowTail::kBytes);
                    return true;
                },
                &failure, &sideWritten, side.first, side.last))
            return failWith(failure);
        if (leftOut) {
            // Its depths as written (a start mended above counts).
            SurveyRowRule::Beside shown = side;
            const auto judged = [upward](qint32 c) {
                return upward && c < 0 && c != std::numeric_limits<qint32>::min() ? qint64(-qint64(c)) : qint64(c);
            };
            shown.firstDepthCm = depthCm(sideWritten, judged(side.firstCount) + side.shift);
            shown.lastDepthCm = depthCm(sideWritten, judged(side.lastCount) + side.shift);
            *leftOut << tr("%1另存为 %2").arg(rule.besideText("RepairFileDialog", shown), name);
        }
    }
    return true;
}

// A name the repair writes may hold a file of the user's, which it replaces (when asked), but never a folder, a
// named pipe or a link to nothing.
bool replaceableName(const QString &name)
{
    const QFileInfo there(name);
    if (!there.exists() && !there.isSymLink())
        return true;
    return there.isFile();
}

} // namespace

QString QsiFileRepair::besidePath(const QString &destination, int index)
{
    QString stem = destination;
    if (stem.endsWith(QLatin1String(".qsi"), Qt::CaseInsensitive))
        stem.chop(4);
    return stem + QStringLiteral("_%1.qsi").arg(index + 2);
}

QString QsiFileRepair::problemText(const Check &check)
{
    // Code 12 also stands for a second run from zero (a drop beyond any jump): no damage at the file's end.
    if (check.code == 12 && check.restart)
        return tr("重新从头开始拼接，用户可点击修复进行修复！");
    return problemText(check.code);
}

QString QsiFileRepair::problemText(int code)
{
    switch (code) {
    case 0:
        return tr("文件格式正确，无需修复！");
    case 1:
        return tr("文件大小错，无法修复！");
    case 2:
        return tr("文件版本号错，无法修复！");
    case 3:
    case 4:
        return tr("拼接宽度被更改，用户可点击修复进行修复！");
    case 5:
        return tr("没有检测到图像数据！");
    case 6:
        return tr("文件数据被截断，用户可点击修复进行修复！");
    case 7:
        return tr("拼接图像深度不一致，用户可点击修复进行修复！");
    case 8:
        return tr("深度编码器值不一致，用户可点击修复进行修复！");
    case 9:
        return tr("初始深度错，用户可点击修复进行修复！");
    case 10:
        return tr("回退模式下深度值为负数，用户可点击修复进行修复！");
    case 11:
        return tr("结束拼接回拉后，重新点击了开始拼接，用户可点击修复进行修复！");
    case 12:
        return tr("文件尾出现错误数据，用户可点击修复进行修复！");
    case 13:
        return tr("文件头记录的数据大小与文件不一致，用户可点击修复进行修复！");
    case 14:
        return tr("文件首行出现错误数据，用户可点击修复进行修复！");
    case 15:
        return tr("文件中间出现错误数据，用户可点击修复进行修复！");
    case 16:
        return tr("图像行的脉冲数不连续，无法判断哪些行是错误数据，无法修复！");
    case 17:
        return tr("图像行分为互不衔接的几段，用户可点击修复进行修复（每段另存为一个文件）！");
    case 18:
        return tr("文件头深度参数不对，无法修复，请在“文件信息更改”中改正脉冲间距或初始深度！");
    default:
        return tr("未知错误，无法修复！");
    }
}

bool QsiFileRepair::repair(const QString &source, const QString &destination, int code, QString *why,
                           QStringList *leftOut, const QStringList &mayReplace)
{
    auto failWith = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (!isRepairable(code))
        return failWith(tr("没有可修复选项！"));
    {
        QFile in(source);
        LYNXheader header = {};
        if (!RegularFile::openForReading(in, __func__) ||
            in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes)
            return failWith(tr("读取源文件失败！"));
    }
    if (SafeFileWriter::namesAnInput(destination, {source}, "repairQsiFile"))
        return failWith(tr("目的文件与源文件相同！"));

    // The repaired copy and every stretch written beside it take their names together, or none does.
    StagedFileSet set(QFileInfo(destination).absolutePath());
    QString reason;
    if (!set.open(&reason))
        return failWith(tr("无法写入文件 %1（%2）").arg(QDir::toNativeSeparators(destination), reason));

    // The check names the first problem it meets; mending it can bring the next to light (a last row counted 10
    // after 5998 is first a wrong total, then a drop). Each pass mends what the check finds in the pass before,
    // until it finds nothing: only a file the check calls sound takes the destination's name.
    constexpr int kMaxPasses = 8;
    QString input = source;
    int besides = 0; // the stretches written apart so far, numbered on across the passes
    QVector<int> mended;
    QStringList said; // what each pass left out, said once the copy is in place
    for (int current = code;;) {
        const QString output = set.scratch(QStringLiteral("pass-%1.qsi").arg(mended.size()));
        QStringList lines;
        if (!repairPass(input, output, destination, current, why, &lines, &set, &besides))
            return false;
        if (input != source)
            QFile::remove(input);
        said << lines;
        mended << current;
        LYNXheader header;
        const int found = check(output, &header).code;
        if (found == 0) {
            const QVector<QString> targets = set.targets();
            for (const QString &name : targets) {
                // A stretch that only a later pass brought to light may fall on a name the user was never asked
                // about: such a file stays, and nothing is written.
                const QFileInfo there(name);
                if (!replaceableName(name))
                    return failWith(tr("%1 不是普通文件，保持不变，没有生成文件").arg(QDir::toNativeSeparators(name)));
                if ((there.exists() || there.isSymLink()) && !mayReplace.contains(name))
                    return failWith(
                        tr("文件 %1 已存在，保持不变，没有生成文件：修复后的图像分为几段，每段另存为一个文件，"
                           "请移走该文件后再修复")
                            .arg(QDir::toNativeSeparators(name)));
            }
            if (!replaceableName(destination))
                return failWith(
                    tr("%1 不是普通文件，保持不变，没有生成文件").arg(QDir::toNativeSeparators(destination)));
            // The copy last: a copy under the destination's name comes with every stretch beside it.
            if (!QFile::rename(output, set.stage(destination)))
                return failWith(tr("无法写入文件 ") + destination);
            if (!set.putInPlace(&reason))
                return failWith(reason + tr("，没有生成文件，原有的文件保持不变"));
            QStringList codes;
            for (int c : mended)
                codes << QString::number(c);
            qDebug("repairQsiFile: 修复完成, 修复的问题 ... %s", qUtf8Printable(codes.join(QLatin1Char(','))));
            if (leftOut)
                *leftOut << said;
            return true;
        }
        qWarning("repairQsiFile: 修复后仍有问题 ... %d", found);
        if (found == 5)
            return failWith(tr("修复后没有剩下图像数据，没有生成文件"));
        if (!isRepairable(found) || mended.contains(found) || mended.size() >= kMaxPasses)
            return failWith(tr("修复后的文件仍有问题（%1），没有生成文件").arg(problemText(found)));
        current = found;
        input = output;
    }
}

bool QsiFileRepair::mirror(const QString &source, const QString &destination, bool invert, QString *why)
{
    auto failWith = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    QFile in(source);
    LYNXheader header = {};
    if (!RegularFile::openForReading(in, __func__) ||
        in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes)
        return failWith(tr("读取源文件失败！"));
    // The bounds of the other tools: a width they take, and at least one whole row of it.
    if (!ToolFileCheck::hasToolWidth(header, "mirrorQsiFile"))
        return failWith(tr("图像宽度是错的！"));
    if (in.size() - kHeaderBytes < header.rowBytes()) {
        qWarning("mirrorQsiFile: 没有完整的图像行, 拒绝处理 ... %lld, %d", in.size() - kHeaderBytes, header.width);
        return failWith(tr("没有图像数据！"));
    }
    if (SafeFileWriter::namesAnInput(destination, {source}, "mirrorQsiFile"))
        return failWith(tr("目的文件与源文件相同！"));
    // The mirrored start is the far end of the travel: a header whose step or travel no hole has would put it
    // beyond int.
    if (!MiscUtils::hasUsableDepthScale(&header, "mirrorQsiFile"))
        return failWith(tr("文件头深度参数无效！"));

    SafeFileWriter out(destination);
    if (!out.open())
        return failWith(tr("无法写入文件 ") + destination);
    // The same copy as the one made when a backward recording is added.
    const bool copied = MiscUtils::writeMirroredQsi(
        in, header, invert, [&out](const char *bytes, qint64 n) { return out.write(bytes, n); }, "mirrorQsiFile");
    if (!copied)
        return failWith(out.hasFailed() ? tr("无法写入文件 ") + destination : tr("读取源文件失败！"));
    if (!out.commit())
        return failWith(tr("无法写入文件 ") + destination);
    return true;
}
