// Developer fixes of recorded files: depth files with negative encoder counts, image data files with a
// stretch of bad rows, and image data files whose probe attitude was recorded the wrong way round.
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <limits>
#include <vector>

namespace
{

constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kBlockBytes = 1 << 20;
// The encoder count sits at offset 4 of a depth-file record.
constexpr int kQsvEncoderOffset = 4;

bool readHeader(QFile &file, LYNXheader &header)
{
    return file.read(reinterpret_cast<char *>(&header), kHeaderBytes) == kHeaderBytes;
}

// Row width in words that leaves room for at least one pixel and the tail read below.
bool hasRowWidth(const LYNXheader &header, const char *caller)
{
    if (header.width > ImageRowTail::kWords)
        return true;
    qWarning("%s: 文件头行宽无效, 拒绝处理 ... %d", caller, header.width);
    return false;
}

// Whole rows per block, at least one.
qint64 rowsPerBlock(qint64 rowBytes)
{
    return qMax<qint64>(1, kBlockBytes / rowBytes);
}

} // namespace

bool MiscUtils::flipQsvFileDepth(QString path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        qWarning("qsv文件不存在!");
        return false;
    }
    const QString origin = info.absolutePath() + QLatin1Char('/') + info.baseName() + QStringLiteral("_origin.qsv");
    if (!QFile::rename(path, origin)) {
        qWarning("qsv备份文件失败!");
        return false;
    }
    // From here on a failure puts the file back under its own name: it must never be left only under the
    // "origin" name.
    auto giveBack = [&](const char *reason) {
        qWarning("flipQsvFileDepth: %s ... %s", reason, qUtf8Printable(path));
        if (!QFile::rename(origin, path))
            qWarning("flipQsvFileDepth: 原文件改回原名失败 ... %s", qUtf8Printable(origin));
        return false;
    };

    QFile in(origin);
    LYNXheader header = {};
    if (!RegularFile::openForReading(in, __func__) || !readHeader(in, header))
        return giveBack("读取文件头失败");
    const qint64 recordBytes = header.versionText().contains(QLatin1String("Save")) ? 36 : 20;

    // A negative start depth is left as it is: stored back by the split rule it would become another depth.
    const int begin = getHeaderBeginDepth(&header);
    if (begin >= 0)
        setHeaderBeginDepth(&header, begin);

    SafeFileWriter out(path);
    if (!out.open() || !out.write(reinterpret_cast<const char *>(&header), kHeaderBytes))
        return giveBack("创建文件失败");
    const qint64 blockRecords = kBlockBytes / recordBytes;
    std::vector<char> buffer(static_cast<size_t>(blockRecords * recordBytes));
    for (;;) {
        const qint64 got = in.read(buffer.data(), blockRecords * recordBytes);
        if (got < 0)
            return giveBack("读取记录失败");
        if (got == 0)
            break;
        // A partial record at the end is copied as it stands.
        for (qint64 at = 0; at + recordBytes <= got; at += recordBytes) {
            char *field = buffer.data() + at + kQsvEncoderOffset;
            const qint64 count = qFromLittleEndian<qint32>(field);
            if (count < 0)
                qToLittleEndian<qint32>(qint32(qMin<qint64>(-count, std::numeric_limits<qint32>::max())), field);
        }
        if (!out.write(buffer.data(), got))
            return giveBack("写文件失败");
    }
    in.close();
    if (!out.commit())
        return giveBack("写文件失败");
    qDebug("qsv 文件深度翻转完成!");
    return true;
}

void MiscUtils::removeQsiFileRows(QString source, QString destination, int firstRow, int lastRow, int encoderBefore,
                                  int encoderAfter)
{
    // The destination is emptied before the source is read: writing over the source would lose it.
    if (SafeFileWriter::namesAnInput(destination, {source}, "removeQsiFileRows"))
        return;
    QFile in(source);
    LYNXheader header = {};
    if (!RegularFile::openForReading(in, __func__) || !readHeader(in, header)) {
        qWarning("读取源文件失败！");
        return;
    }
    if (!hasRowWidth(header, "removeQsiFileRows"))
        return;

    SafeFileWriter out(destination);
    if (!out.open() || !out.write(reinterpret_cast<const char *>(&header), kHeaderBytes)) {
        qWarning("removeQsiFileRows: 创建文件失败 ... %s", qUtf8Printable(destination));
        return;
    }
    const qint64 rowBytes = header.rowBytes();
    const qint32 shift = qint32(qint64(encoderBefore) - qint64(encoderAfter));
    // Whole rows only: a partial row at the end is not read.
    const qint64 rows = (in.size() - kHeaderBytes) / rowBytes;
    const qint64 blockRows = qMin(rowsPerBlock(rowBytes), rows);
    std::vector<char> buffer(static_cast<size_t>(qMax<qint64>(blockRows, 0) * rowBytes));
    qint64 rowsRead = 0;
    qint64 dropped = 0;
    bool ok = true;
    while (ok && rowsRead < rows) {
        const qint64 batch = qMin(blockRows, rows - rowsRead);
        if (in.read(buffer.data(), batch * rowBytes) != batch * rowBytes) {
            ok = false;
            break;
        }
        for (qint64 r = 0; ok && r < batch; ++r) {
            char *row = buffer.data() + r * rowBytes;
            const qint64 i = ++rowsRead;
            if (i >= firstRow && i <= lastRow) {
                ++dropped;
                continue;
            }
            if (i > lastRow) {
                char *count = row + rowBytes - ImageRowTail::kBytes;
                qToLittleEndian<qint32>(qint32(quint32(qFromLittleEndian<qint32>(count)) + quint32(shift)), count);
            }
            ok = out.write(row, rowBytes);
        }
    }
    qDebug("pulses_count, encoder_diff, pixel_height, pixel_idx ... %d, %d, %d, %d", header.total_pulses,
           encoderAfter - encoderBefore, header.rows, int(rowsRead));

    // The row count drops by the rows really cut, so that it matches the rows written even when the
    // range reaches past the end.
    header.total_pulses = qint32(quint32(header.total_pulses) + quint32(shift));
    header.rows = qint32(header.rows - dropped);
    if (!ok || !out.seek(0) || !out.write(reinterpret_cast<const char *>(&header), kHeaderBytes) || !out.commit())
        qWarning("removeQsiFileRows: 写文件失败 ... %s", qUtf8Printable(destination));
}

void MiscUtils::modifyQsiFileAngle(QString path)
{
    QFile in(path);
    if (!RegularFile::openForReading(in, __func__)) {
        qWarning("打开文件失败 ... %s", qUtf8Printable(path));
        return;
    }
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString newPath = info.absolutePath() + QLatin1Char('/') + info.baseName() + QStringLiteral("-new") +
                            (dot >= 0 ? name.mid(dot) : QString());
    QFile out(newPath);
    if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        qWarning("打开文件失败 ... %s", qUtf8Printable(newPath));
        return;
    }
    LYNXheader header = {};
    if (!readHeader(in, header)) {
        qWarning("读取文件头失败!");
        return;
    }
    if (out.write(reinterpret_cast<const char *>(&header), kHeaderBytes) != kHeaderBytes) {
        qWarning("modifyQsiFileAngle: 写文件失败 ... %s", qUtf8Printable(newPath));
        return;
    }
    if (!header.versionText().contains(QLatin1String("qsi"), Qt::CaseInsensitive)) {
        qWarning("文件版本不对，不是成像仪文件!");
        return;
    }
    const qint64 dataSize = in.size() - kHeaderBytes;
    const qint64 rowBytes = header.rowBytes();
    qDebug("isFileCorrect size, data_size, width ... %lld, %lld, %d", dataSize, rowBytes, header.width);
    if (!hasRowWidth(header, "modifyQsiFileAngle"))
        return;
    if (dataSize >= rowBytes && dataSize % rowBytes != 0) {
        qWarning("文件数据格式不对!");
        return;
    }

    const qint64 rows = qMax<qint64>(dataSize, 0) / rowBytes;
    const qint64 blockRows = qMin(rowsPerBlock(rowBytes), rows);
    std::vector<char> buffer(static_cast<size_t>(blockRows * rowBytes));
    for (qint64 done = 0; done < rows;) {
        const qint64 batch = qMin(blockRows, rows - done);
        if (in.read(buffer.data(), batch * rowBytes) != batch * rowBytes) {
            qWarning("modifyQsiFileAngle: 读取数据失败 ... %s", qUtf8Printable(path));
            return;
        }
        for (qint64 r = 0; r < batch; ++r) {
            char *tail = buffer.data() + (r + 1) * rowBytes - ImageRowTail::kBytes;
            char *inclination = tail + offsetof(ImageRowTail, inclination);
            char *azimuth = tail + offsetof(ImageRowTail, azimuth);
            qToLittleEndian<qint16>(qint16(-int(qFromLittleEndian<qint16>(inclination))), inclination);
            // Tenths of a degree; 3600 itself stays (1800 turns into 3600, not 0).
            const int a = qFromLittleEndian<qint16>(azimuth) + 1800;
            qToLittleEndian<qint16>(qint16(a > 3600 ? a - 3600 : a), azimuth);
        }
        if (out.write(buffer.data(), batch * rowBytes) != batch * rowBytes) {
            qWarning("modifyQsiFileAngle: 写文件失败 ... %s", qUtf8Printable(newPath));
            return;
        }
        done += batch;
    }
    in.close();
    out.close();
    qDebug("修改QSI文件角度信息成功!");
}
