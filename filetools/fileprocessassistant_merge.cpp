#include "filetools/fileprocessassistant.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/lynxheader.h"
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "datafiles/siblingfile.h"
#include "datafiles/toolfilecheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace
{

constexpr qint64 kHeaderBytes = 512;
// Rows are streamed in blocks of about this size; neither file is held in memory.
constexpr qint64 kBlockBytes = 1 << 20;

qint32 rowCount(const char *row, qint64 rowBytes)
{
    return qFromLittleEndian<qint32>(row + rowBytes - ImageRowTail::kBytes);
}

void setRowCount(char *row, qint64 rowBytes, qint32 count)
{
    qToLittleEndian<qint32>(count, row + rowBytes - ImageRowTail::kBytes);
}

bool readHeader(QFile &file, LYNXheader *header)
{
    *header = LYNXheader{};
    return file.seek(0) && file.read(reinterpret_cast<char *>(header), kHeaderBytes) == kHeaderBytes;
}

// Depths are compared exactly, up to rounding noise far below one count of any probe.
constexpr double kDepthTolerance = 1e-6; // cm

// Qt's rounding (halves toward +infinity) on values that may exceed 32 bits.
qint64 round64(double x)
{
    return qint64(std::floor(x + 0.5));
}

} // namespace

void FileProcessAssistant::mergeQsiFile()
{
    const QStringList sources = m_srcFileList;
    const QString destination = m_dstFileList.value(0);
    const bool overlap = m_blOverlap;
    auto fail = [this, &destination](const char *why) {
        qWarning("mergeQsiFileDoWorker: %s", why);
        emit mergeInfoPrompt(tr("文件合并失败：%1，没有生成文件 %2").arg(QString::fromUtf8(why), destination));
        emit mergeProgressPrompt(-1);
    };
    // Between blocks of rows: the user's stop, or the program's end. The output is dropped uncommitted.
    auto stopped = [this, &destination, &fail]() {
        if (isCancelled())
            return mergeStopped(destination);
        fail("已停止");
    };

    if (sources.size() < 2)
        return fail("源文件个数不足");
    // Checked before anything is opened for writing: an output naming a source would empty it.
    if (destination.isEmpty() || SafeFileWriter::namesAnInput(destination, sources, "mergeQsiFileDoWorker"))
        return fail("目的文件无效或与源文件相同");

    // The two surveys joined, each placed by the depths of its own rows (exact, not in whole centimetres: two
    // stitched parts of one hole meet within a few millimetres). A survey the detailed check would call damaged
    // (rows out of order, a changed width, a wrong start, a header that tells other rows) is refused before anything is
    // written, naming the damage and the repair tool.
    struct Part {
        LYNXheader header;
        ToolFileCheck::SurveyRows rows;
        double first = 0.0, last = 0.0; // depths of the first and the last row, cm
        QPair<int, int> shown;          // the same to the nearest centimetre
    };
    Part parts[2];
    for (int i = 0; i < 2; ++i) {
        Part &part = parts[i];
        // Never waits on what is no file (a named pipe put in a source's place after the dialog's check).
        QFile file(sources[i]);
        if (!RegularFile::openForReading(file, "mergeQsiFileDoWorker")) {
            const QString what = RegularFile::notReadText(RegularFile::inspect(sources[i]));
            if (what.isEmpty())
                return fail("源文件打开失败");
            emit mergeInfoPrompt(tr("文件合并失败：源文件 %1 %2，没有生成文件 %3").arg(sources[i], what, destination));
            emit mergeProgressPrompt(-1);
            return;
        }
        if (!readHeader(file, &part.header))
            return fail("源文件打开失败");
        if (!ToolFileCheck::hasToolWidth(part.header, "mergeQsiFileDoWorker"))
            return fail("图像宽度无效或不同");
        // Counts become depths through the pulse step: a step of 0 or less has no depths (and its NaN would
        // reach an integer conversion).
        if (!ToolFileCheck::hasUsableStartAndStep(part.header, "mergeQsiFileDoWorker"))
            return fail("脉冲间距或深度参数无效");
        // The depth rules below assume depths growing with the counts.
        if (part.header.move_dir == 2)
            return fail("回退模式的文件需先镜像");
        const ToolFileCheck::Verdict verdict = ToolFileCheck::judgeSurvey(
            sources[i], part.header, "FileProcessAssistant", ToolFileCheck::MergeTool, "mergeQsiFileDoWorker");
        if (!verdict.usable()) {
            emit mergeInfoPrompt(tr("文件合并失败：源文件 %1 的%2，没有生成文件 %3，请先用“文件修复”修复该源文件！")
                                     .arg(sources[i], verdict.damage, destination));
            emit mergeProgressPrompt(-1);
            return;
        }
        part.rows = verdict.rows;
        part.shown = ToolFileCheck::rowsDepthRange(part.header, part.rows, "mergeQsiFileDoWorker");
        if (part.shown.first == -1 && part.shown.second == -1)
            return fail("脉冲间距或深度参数无效");
        const QPair<double, double> depths = ToolFileCheck::rowsDepths(part.header, part.rows);
        part.first = depths.first;
        part.last = depths.second;
    }
    if (parts[1].header.width != parts[0].header.width) {
        qWarning("mergeQsiFileDoWorker: 源文件有不同的图像宽度 ... %d, %d", parts[0].header.width,
                 parts[1].header.width);
        return fail("图像宽度无效或不同");
    }

    const double a1 = parts[0].first, b1 = parts[0].last, a2 = parts[1].first, b2 = parts[1].last;
    const MergeOrder order = mergeOrder(a1, b1, a2, b2);
    // The same survey twice, or one inside the other: a merge adds nothing, in either mode (the overlap's seam
    // lies past the inner survey's end, and the depth-adaptive mode would append a survey's rows a second time).
    const QString same = mergeRefusal("FileProcessAssistant", order, a1, b1, a2, b2);
    if (!same.isEmpty()) {
        qWarning("mergeQsiFileDoWorker: %s", qUtf8Printable(same));
        emit mergeInfoPrompt(tr("文件合并失败：%1，没有生成文件 %2").arg(same, destination));
        emit mergeProgressPrompt(-1);
        return;
    }
    const int p = order == MergeOrder::SecondPrimary ? 1 : 0;
    const bool overlapping = order != MergeOrder::Apart;
    if (!overlapping && overlap) {
        qWarning("非法合并操纵，直接返回!");
        return fail("两个文件的深度范围不重叠");
    }
    const int o = 1 - p;
    qDebug("start_h_1, stop_h_1, start_h_2, stop_h_2, primary_idx, m_blOverlap ... %f, %f, %f, %f, %d, %d", a1, b1, a2,
           b2, p, int(overlap));

    QFile primary(sources[p]);
    QFile other(sources[o]);
    LYNXheader header = parts[p].header;
    if (!RegularFile::openForReading(primary, "mergeQsiFileDoWorker") ||
        !RegularFile::openForReading(other, "mergeQsiFileDoWorker") || !primary.seek(kHeaderBytes))
        return fail("源文件打开失败");

    // Numbered as the dialog lists the files, each with the range of its rows.
    for (int i = 0; i < 2; ++i)
        emit mergeInfoPrompt(QStringLiteral("第 %1 个文件准备完成，深度范围 %2cm ~ %3cm")
                                 .arg(i + 1)
                                 .arg(parts[i].shown.first)
                                 .arg(parts[i].shown.second) +
                             QLatin1Char('\n'));
    emit mergeProgressPrompt(10);

    const double pulse = MiscUtils::getHeaderPulseStep(&header);
    const qint64 rowBytes = header.rowBytes();
    const qint64 primaryRows = parts[p].rows.fileRows;
    const qint64 otherRows = parts[o].rows.fileRows;
    // Never more rows in the buffer than the larger file holds (one row at least, for the seam search).
    const qint64 blockRows = qMax<qint64>(1, qMin(qMax(primaryRows, otherRows), kBlockBytes / rowBytes));
    std::vector<char> buffer(static_cast<size_t>(qMax(primaryRows, otherRows) > 0 ? blockRows * rowBytes : 0));

    SafeFileWriter out(destination);
    if (!out.open() || !out.write(reinterpret_cast<const char *>(&header), kHeaderBytes))
        return fail("目的文件无法写入");
    qDebug("mergeQsiFileDoWorker: 开始写目的文件头！");

    qint64 written = 0;
    qint64 lastCount = header.total_pulses;
    for (qint64 done = 0; done < primaryRows;) {
        if (isStopRequested())
            return stopped();
        const qint64 batch = qMin(blockRows, primaryRows - done);
        if (primary.read(buffer.data(), batch * rowBytes) != batch * rowBytes ||
            !out.write(buffer.data(), batch * rowBytes))
            return fail("复制第一个文件失败");
        lastCount = rowCount(buffer.data() + (batch - 1) * rowBytes, rowBytes);
        done += batch;
        written += batch;
        jobStep("block");
    }
    primary.close();
    emit mergeProgressPrompt(50);
    qDebug("mergeQsiFileDoWorker: 第一个文件完成 pixel_height ... %d, %lld", int(written),
           kHeaderBytes + written * rowBytes);

    // How the depth-adaptive run moved the second part, for its end.
    QString moved;
    if (!overlap) {
        // The second part goes on where the first ends: its first row lies the first part's span (whole
        // centimetres) below the first part's first row, and never above the first part's last row.
        const qint64 span = qint64(parts[p].shown.second) - parts[p].shown.first;
        const qint64 firstP = primaryRows > 0 ? parts[p].rows.firstCount : 0;
        const qint64 k = qMax<qint64>(lastCount, firstP + round64(span * 10.0 / pulse));
        qint64 old = 0;
        if (!other.seek(kHeaderBytes))
            return fail("读取第二个文件失败");
        for (qint64 done = 0; done < otherRows;) {
            if (isStopRequested())
                return stopped();
            const qint64 batch = qMin(blockRows, otherRows - done);
            if (other.read(buffer.data(), batch * rowBytes) != batch * rowBytes)
                return fail("读取第二个文件失败");
            for (qint64 r = 0; r < batch; ++r) {
                char *row = buffer.data() + r * rowBytes;
                const qint32 count = rowCount(row, rowBytes);
                if (done + r == 0) {
                    old = count;
                    qDebug("mergeQsiFileDoWorker: 非重叠模式下第二个文件 ... %f, %d, %d, %d, %d",
                           parts[p].last - parts[p].first, int(k), int(old), int(old), int(written + 1));
                }
                lastCount = k + count - old;
                setRowCount(row, rowBytes, qint32(lastCount));
            }
            if (!out.write(buffer.data(), batch * rowBytes))
                return fail("写目的文件失败");
            done += batch;
            written += batch;
            jobStep("block");
        }
        qDebug("mergeQsiFileDoWorker: 非重叠模式下最后一个深度 ... %d", int(lastCount));
        auto metres = [](double cm) { return QString::number(cm / 100.0, 'f', 2); };
        moved = tr("；第 %1 个文件深度不变（%2m ~ %3m）").arg(p + 1).arg(metres(parts[p].first), metres(parts[p].last));
        if (otherRows > 0) {
            const double startP = MiscUtils::getHeaderBeginDepth(&header);
            const double newFirst = startP + k * pulse / 10.0;
            const double delta = newFirst - parts[o].first;
            const QString by = std::fabs(delta) < 0.5 ? tr("深度不变")
                               : delta > 0            ? tr("下移 %1m").arg(metres(delta))
                                                      : tr("上移 %1m").arg(metres(-delta));
            moved += tr("，第 %1 个文件由 %2m ~ %3m 移至 %4m ~ %5m（%6）")
                         .arg(o + 1)
                         .arg(metres(parts[o].first), metres(parts[o].last), metres(newFirst),
                              metres(parts[o].last + delta), by);
        } else {
            moved += tr("，第 %1 个文件没有图像行").arg(o + 1);
        }
    } else {
        const qint64 startO = MiscUtils::getHeaderBeginDepth(&parts[o].header);
        const qint64 startP = MiscUtils::getHeaderBeginDepth(&header);
        const double stopO = parts[o].last;
        qDebug("第二个文件的范围为 ... %f, %f, %d, %d", parts[o].first, stopO, int(startO), int(startP));
        // Rows keep their exact depths: the counts move by the whole number of counts between the two
        // start depths, never rebuilt from a depth rounded to centimetres.
        const qint64 shift = round64((startO - startP) * 10.0 / pulse);
        auto readRow = [&](qint64 i, char *row) {
            return other.seek(kHeaderBytes + i * rowBytes) && other.read(row, rowBytes) == rowBytes;
        };
        // The seam is the first row of the other part below the primary's last row, compared by the counts the
        // rows get in the output: a row above it would make the depths run backwards, and one at its depth is
        // that row again.
        auto below = [&](const char *row) { return rowCount(row, rowBytes) + shift > lastCount; };

        // First estimate in 64 bits: rows x a depth difference passes 32 bits on deep holes.
        qint64 seam = -1;
        if (stopO > parts[o].first && otherRows > 0) {
            const double estimate = double(otherRows) * (parts[p].last - parts[o].first) / (stopO - parts[o].first);
            qint64 i = std::isfinite(estimate) ? qint64(estimate) : -1;
            if (i >= 0 && i < otherRows) {
                char *row = buffer.data();
                if (!readRow(i, row))
                    return fail("读取第二个文件失败");
                if (below(row)) {
                    seam = i;
                    for (; i > 0; --i) {
                        if (!readRow(i - 1, row))
                            return fail("读取第二个文件失败");
                        if (!below(row))
                            break;
                        seam = i - 1;
                    }
                } else {
                    for (++i; i < otherRows; ++i) {
                        if (!readRow(i, row))
                            return fail("读取第二个文件失败");
                        if (below(row)) {
                            seam = i;
                            break;
                        }
                    }
                }
            }
        }
        if (seam < 0) {
            out.cancel();
            qWarning("没有找到对应的深度，失败！");
            return fail("第二个文件中没有找到对应的深度");
        }
        qDebug("第二个文件对应像素深度 ... %d", int(seam));
        if (!other.seek(kHeaderBytes + seam * rowBytes))
            return fail("读取第二个文件失败");
        bool pastEnd = false;
        for (qint64 done = seam; done < otherRows && !pastEnd;) {
            if (isStopRequested())
                return stopped();
            const qint64 batch = qMin(blockRows, otherRows - done);
            if (other.read(buffer.data(), batch * rowBytes) != batch * rowBytes)
                return fail("读取第二个文件失败");
            qint64 keep = 0;
            for (; keep < batch; ++keep) {
                char *row = buffer.data() + keep * rowBytes;
                const double d = startO + rowCount(row, rowBytes) * pulse / 10.0;
                const qint64 count = rowCount(row, rowBytes) + shift;
                if (d > stopO + kDepthTolerance) {
                    pastEnd = true;
                    break;
                }
                setRowCount(row, rowBytes, qint32(count));
                lastCount = count;
            }
            if (!out.write(buffer.data(), keep * rowBytes))
                return fail("写目的文件失败");
            written += keep;
            done += batch;
            jobStep("block");
        }
    }

    qDebug("mergeQsiFileDoWorker: 第二个文件完成 pixel_height ... %d, %lld", int(written),
           kHeaderBytes + written * rowBytes);
    // A stop asked for after the last block: the output is not put in place either.
    if (isStopRequested())
        return stopped();
    header.rows = qint32(written);
    header.total_pulses = qint32(lastCount);
    header.setSizesOfRows(written);
    if (!out.seek(0) || !out.write(reinterpret_cast<const char *>(&header), kHeaderBytes) || !out.commit())
        return fail("写目的文件失败");
    QString said = tr("文件合并完成：%1 行已写入文件 %2").arg(written).arg(destination) + moved;
    // A gamma log or depth file is one recording's, by its own depths and frames: it is not joined with the
    // images, and a merged survey added without a word would seem to have none.
    QStringList sides;
    for (const QString &source : sources)
        for (const QString &side : sideFilesOf(source))
            sides << QDir::toNativeSeparators(side);
    if (!sides.isEmpty())
        said += QLatin1Char('\n') +
                tr("源文件旁的伽马文件和深度文件没有合并：%1。合并后的文件旁没有这些文件，添加到工程时没有伽马数据；"
                   "需要时请另行添加各源文件。")
                    .arg(sides.join(tr("、")));
    emit mergeInfoPrompt(said);
    emit mergeProgressPrompt(100);
}

QStringList FileProcessAssistant::sideFilesOf(const QString &surveyPath)
{
    QStringList found;
    const QString grd = SiblingFile::find(SiblingFile::besideName(surveyPath, QStringLiteral(".grd")));
    if (!grd.isEmpty())
        found << grd;
    // The depth files are a series, as the add reads them: it ends at the first number not there.
    for (int k = 1; k <= 999; ++k) {
        const QString qsv = SiblingFile::find(SiblingFile::besideName(surveyPath, QStringLiteral("-%1.qsv").arg(k)));
        if (qsv.isEmpty())
            break;
        found << qsv;
    }
    return found;
}

FileProcessAssistant::MergeOrder FileProcessAssistant::mergeOrder(double a1, double b1, double a2, double b2)
{
    auto same = [](double x, double y) { return std::fabs(x - y) <= kDepthTolerance; };
    auto atMost = [](double x, double y) { return x <= y + kDepthTolerance; };
    if (same(a1, a2) && same(b1, b2))
        return MergeOrder::Same;
    if (atMost(a1, a2) && atMost(b2, b1))
        return MergeOrder::SecondInside;
    if (atMost(a2, a1) && atMost(b1, b2))
        return MergeOrder::FirstInside;
    if (a1 < a2 && atMost(a2, b1))
        return MergeOrder::FirstPrimary;
    if (a2 < a1 && atMost(a1, b2))
        return MergeOrder::SecondPrimary;
    return MergeOrder::Apart;
}

QString FileProcessAssistant::mergeRefusal(const char *context, MergeOrder order, double a1, double b1, double a2,
                                           double b2)
{
    auto m = [](double cm) { return QString::number(cm / 100.0, 'f', 2); };
    switch (order) {
    case MergeOrder::Same:
        return QCoreApplication::translate(
                   context, "两个源文件的图像行深度范围相同（%1m ~ %2m），是同一段测量，合并不会增加数据")
            .arg(m(a1), m(b1));
    case MergeOrder::SecondInside:
        return QCoreApplication::translate(
                   context, "第 2 个文件（%1m ~ %2m）完全位于第 1 个文件（%3m ~ %4m）的深度范围内，合并不会增加数据")
            .arg(m(a2), m(b2), m(a1), m(b1));
    case MergeOrder::FirstInside:
        return QCoreApplication::translate(
                   context, "第 1 个文件（%1m ~ %2m）完全位于第 2 个文件（%3m ~ %4m）的深度范围内，合并不会增加数据")
            .arg(m(a1), m(b1), m(a2), m(b2));
    default:
        return QString();
    }
}

void FileProcessAssistant::mergeQsvFileDoWorker()
{
    // Depth files hold per-recording frame indices; joining them needs more than a byte copy.
    qWarning("mergeQsvFileDoWorker: 深度文件不支持合并");
    emit mergeInfoPrompt(tr("深度文件不支持合并，没有生成合并文件！"));
    emit mergeProgressPrompt(-1);
}
