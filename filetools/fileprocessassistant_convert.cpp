/*
 * Converts a survey of 16-bit pixel words into a file with three bytes per pixel and a header of
 * its own layout. The source is read twice. The first pass collects the four values at the end of
 * each row, and the encoder counts then go through interpolation as one series. The second pass
 * expands the pixels and writes each row with its collected values, so both passes must start at
 * the same row and cover the same number of rows. The target is put in place only by the commit at
 * the very end, after the header has been written again with the final totals.
 */
#include "filetools/fileprocessassistant.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/lynxheader.h"
#include "datafiles/miscutils.h"
#include "filetools/convertfileheader.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "datafiles/toolfilecheck.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace
{

constexpr qint64 kHeaderBytes = 512;
// Rows are read and written many at a time, about this many source bytes per call.
constexpr qint64 kBlockBytes = 1 << 20;

// Builds the output header from the source's. Its rows and total_pulses are provisional, as
// convertFile overwrites both once the rows are written.
ConvertFileHeader convertHeader(const LYNXheader &h)
{
    ConvertFileHeader out;
    // The struct is written to the file as raw bytes, so padding and fields not set below must be
    // zero, not stack contents.
    std::memset(&out, 0, sizeof out);
    std::memcpy(out.version, h.version, sizeof out.version);
    std::memcpy(out.bore_number, h.bore_number, sizeof out.bore_number);
    out.begin_depth = MiscUtils::getHeaderBeginDepth(&h);
    out.bore_diameter = h.bore_diameter;
    out.compass_type = h.compass_type;
    out.compass_mode = h.compass_mode;
    out.move_dir = h.move_dir;
    out.declination = h.declination;
    // A nonzero pulse_step_add wins; otherwise pulse_step is scaled by 100, so 5 becomes 500. The
    // cast widens it before the multiplication.
    out.pulse_step = h.pulse_step_add != 0 ? h.pulse_step_add : 100 * qint32(h.pulse_step);
    out.centre_x = h.centre_x;
    out.centre_y = h.centre_y;
    out.outer_radius = h.outer_radius;
    out.inner_radius = h.inner_radius;
    out.width = h.width;
    out.rows = h.rows;
    out.total_pulses = h.total_pulses;
    return out;
}

} // namespace

void FileProcessAssistant::convertFile()
{
    const QString source = m_srcFileList.value(0);
    const QString destination = m_dstFileList.value(0);
    auto fail = [this, &destination](const QString &why) {
        emit convertInfoPrompt(tr("文件转换失败：%1，没有生成文件 %2").arg(why, destination));
        emit convertProgressPrompt(-1);
    };
    // Between blocks of rows: the user's stop, or the program's end. The output is dropped uncommitted.
    auto stopped = [this, &destination, &fail]() {
        // isStopRequested is true for a cancelled job as well as for a shutdown, so the user's
        // cancel is told apart here and gets its own ending.
        if (isCancelled())
            return convertStopped(destination);
        fail(tr("已停止"));
    };

    QFile in(source);
    if (!RegularFile::openForReading(in, "convertFileDoWorker")) {
        qWarning("源文件打开失败 ... %s", qUtf8Printable(source));
        const QString what = RegularFile::notReadText(RegularFile::inspect(source));
        return fail(what.isEmpty() ? tr("源文件打开失败") : tr("源文件 %1 %2").arg(source, what));
    }
    LYNXheader header = {};
    // The bytes go straight into the struct, so LYNXheader must be at least kHeaderBytes long. A
    // shorter file fails the comparison before its width is looked at.
    if (in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes ||
        !ToolFileCheck::hasToolWidth(header, "convertFileDoWorker")) {
        qWarning("convertFileDoWorker: 文件头无效 ... %s, width %d", qUtf8Printable(source), header.width);
        return fail(tr("源文件头无效"));
    }
    // Writing over the source would empty it before the second pass reads it.
    if (SafeFileWriter::namesAnInput(destination, {source}, "convertFileDoWorker"))
        return fail(tr("目的文件与源文件相同"));

    // The rows are checked first as the detailed check checks them: a survey whose rows cannot be taken is
    // refused before anything is written, naming the damage; a damaged last row (or the part of a row the file
    // ends in) is left out, said.
    const ToolFileCheck::Verdict verdict = ToolFileCheck::judgeSurvey(
        source, header, "FileProcessAssistant", ToolFileCheck::ConversionTool, "convertFileDoWorker");
    if (!verdict.usable()) {
        emit convertInfoPrompt(tr("文件转换失败：源文件 %1 的%2，没有生成文件 %3，请先用“文件修复”修复该源文件！")
                                   .arg(source, verdict.damage, destination));
        emit convertProgressPrompt(-1);
        return;
    }
    if (!verdict.note.isEmpty())
        emit convertInfoPrompt(tr("源文件 %1：%2。").arg(source, verdict.note));

    ConvertFileHeader out = convertHeader(header);
    emit convertProgressPrompt(20);

    // The width counts 16-bit words and includes the row's tail. A width of 1000 gives 2000 bytes
    // per source row and 3000 per output row.
    const qint64 W = header.width;
    const qint64 inRow = 2 * W, outRow = 3 * W;
    const qint64 rows = verdict.rows.takenRows();
    // A damaged first row is left out: the rows taken begin after it.
    const qint64 firstByte = kHeaderBytes + verdict.rows.firstTakenRow() * inRow;
    if (!in.seek(firstByte))
        return fail(tr("读取源文件失败"));
    // Never more rows in the buffers than the file holds.
    const qint64 blockRows = qMin(rows, qMax<qint64>(1, kBlockBytes / inRow));
    std::vector<char> inBuffer(static_cast<size_t>(blockRows * inRow));
    // One entry per taken row, held for the whole survey because the interpolation works on the
    // full series. Only the pixels are handled block by block.
    QVector<int> encoders, inclinations, rolls, azimuths;
    encoders.reserve(int(rows));
    inclinations.reserve(int(rows));
    rolls.reserve(int(rows));
    azimuths.reserve(int(rows));
    for (qint64 done = 0; done < rows;) {
        if (isStopRequested())
            return stopped();
        const qint64 batch = qMin(blockRows, rows - done);
        if (in.read(inBuffer.data(), batch * inRow) != batch * inRow) {
            qWarning("convertFileDoWorker: 读取源文件失败 ... %s", qUtf8Printable(source));
            return fail(tr("读取源文件失败"));
        }
        for (qint64 r = 0; r < batch; ++r) {
            const char *row = inBuffer.data() + r * inRow;
            // The tail is addressed from the row's end: a 32-bit count, then three signed 16-bit
            // values. Sign extension into int keeps negatives, so the bytes FF FF become -1.
            encoders.append(qFromLittleEndian<qint32>(row + inRow - 12));
            inclinations.append(qFromLittleEndian<qint16>(row + inRow - 8));
            rolls.append(qFromLittleEndian<qint16>(row + inRow - 6));
            azimuths.append(qFromLittleEndian<qint16>(row + inRow - 4));
        }
        done += batch;
    }
    emit convertProgressPrompt(40);

    QVector<double> depths(encoders.size(), 0.0); // the depth output is not used here
    // Must run between the passes: the second pass and total_pulses take their counts from
    // encoders as it stands after this call.
    MiscUtils::interpolateEncoderDepth(encoders, depths, MiscUtils::getHeaderPulseStep(&header), 1, 0.0);
    emit convertProgressPrompt(60);

    // Opened only after the first pass has read every taken row, so a read error there ends the
    // job before any output is begun.
    SafeFileWriter writer(destination);
    if (!writer.open()) {
        qWarning("目的文件打开失败 ... %s", qUtf8Printable(destination));
        return fail(tr("目的文件无法写入"));
    }
    // This header only takes up its place in front of the rows; the final one is written over it.
    // The source goes back to the first taken row for the second pass.
    if (!writer.write(reinterpret_cast<const char *>(&out), sizeof out) || !in.seek(firstByte))
        return fail(tr("目的文件无法写入"));
    std::vector<char> outBuffer(static_cast<size_t>(blockRows * outRow));
    const qint64 pixels = W - ImageRowTail::kWords;
    for (qint64 done = 0; done < rows;) {
        if (isStopRequested())
            return stopped();
        const qint64 batch = qMin(blockRows, rows - done);
        if (in.read(inBuffer.data(), batch * inRow) != batch * inRow) {
            qWarning("convertFileDoWorker: 读取源文件失败 ... %s", qUtf8Printable(source));
            return fail(tr("读取源文件失败"));
        }
        // The buffer is reused, and the last two bytes of each output row are not set below;
        // clearing makes them zero.
        std::memset(outBuffer.data(), 0, size_t(batch * outRow));
        for (qint64 r = 0; r < batch; ++r) {
            const uchar *src = reinterpret_cast<const uchar *>(inBuffer.data() + r * inRow);
            uchar *dst = reinterpret_cast<uchar *>(outBuffer.data() + r * outRow);
            for (qint64 p = 0; p < pixels; ++p) {
                // Splits the word 5-6-5 without scaling, so the bytes reach at most 31, 63 and 31.
                // For example, 0xABCD gives 21, 30 and 13.
                const quint16 v = quint16(src[2 * p] | (src[2 * p + 1] << 8));
                dst[3 * p] = uchar(v >> 11);
                dst[3 * p + 1] = uchar((v >> 5) & 0x3F);
                dst[3 * p + 2] = uchar(v & 0x1F);
            }
            // Counts from the first taken row, not from the file's first row, which is how the
            // first pass filled the vectors.
            const int i = int(done + r);
            // All four values are stored as 32 bits here, so they fill 16 of the row's last 18
            // bytes.
            qToLittleEndian<qint32>(encoders[i], dst + outRow - 18);
            qToLittleEndian<qint32>(inclinations[i], dst + outRow - 14);
            qToLittleEndian<qint32>(rolls[i], dst + outRow - 10);
            qToLittleEndian<qint32>(azimuths[i], dst + outRow - 6);
        }
        if (!writer.write(outBuffer.data(), batch * outRow)) {
            qWarning("convertFileDoWorker: 写目的文件失败 ... %s", qUtf8Printable(destination));
            return fail(tr("写目的文件失败"));
        }
        done += batch;
        // The hook may hold the job here; a stop requested meanwhile is seen at the next block or
        // by the check after the loop.
        jobStep("block");
    }
    emit convertProgressPrompt(80);
    // A stop asked for after the last block: the output is not put in place either.
    if (isStopRequested())
        return stopped();
    // Rows left out as damaged must not be counted: if the source header says 1000 and one row was
    // dropped, 999 is stored.
    out.rows = qint32(rows);
    out.total_pulses = encoders.isEmpty() ? 0 : encoders.last();
    // The order matters: commit is reached only if the final header was written in full, so a
    // failed seek or write leaves the output uncommitted.
    if (!writer.seek(0) || !writer.write(reinterpret_cast<const char *>(&out), sizeof out) || !writer.commit()) {
        qWarning("convertFileDoWorker: 写目的文件失败 ... %s", qUtf8Printable(destination));
        return fail(tr("写目的文件失败"));
    }
    emit convertInfoPrompt(tr("文件转换完成：%1 行已写入文件 %2").arg(rows).arg(destination));
    emit convertProgressPrompt(100);
}
