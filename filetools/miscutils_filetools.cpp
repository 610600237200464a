/*
 * Works out the depth range of an image data file, copies row ranges of it into new files, and
 * brings depth files to the current record layout. Sizes found in the fixed-length header decide
 * the offsets and block lengths used after it. Copies run block by block into a SafeFileWriter,
 * and commit comes last, once every block has been written. The functions share no state;
 * upgradeQsvFile makes its backup first and then hands the conversion to writeCurrentDepthRecords,
 * which leaves the commit to its caller.
 */
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"

#include "datafiles/depthfilelayout.h"
#include "datafiles/depthframeinfo.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kBlockBytes = 1 << 20;
} // namespace

QPair<int, int> MiscUtils::getQsiFileRealDepthRange(QString path)
{
    QFile file(path);
    if (!RegularFile::openForReading(file, __func__)) {
        qWarning("getQsiFileDepthRange: 文件打开失败！");
        return qMakePair(-1, -1);
    }
    LYNXheader header = {};
    if (file.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes) {
        qWarning("getQsiFileDepthRange: 读取文件头失败!");
        return qMakePair(-1, -1);
    }
    if (!hasUsableDepthScale(&header, "getQsiFileRealDepthRange"))
        return qMakePair(-1, -1);
    // A file without a whole row (or with a width that holds no pixels) starts at its header depth. Only
    // the row's count is read, never a buffer of the width the header claims.
    qint32 first = 0;
    // The width counts the tail words too, so a row needs more than kWords to hold a pixel. The
    // count is the first four bytes of the tail, which ends the row.
    if (header.width > ImageRowTail::kWords && file.size() - kHeaderBytes >= header.rowBytes()) {
        char count[4];
        if (file.seek(kHeaderBytes + header.rowBytes() - ImageRowTail::kBytes) && file.read(count, 4) == 4)
            first = qFromLittleEndian<qint32>(count);
    }
    // Direction 2 counts the total downwards: 1000 pulses enter the stop depth as -1000, so stop
    // can lie below start. The first row's count is used with the sign it was stored with.
    const int sign = header.move_dir == 2 ? -1 : 1;
    int start = 0, stop = 0;
    // The stop is the depth of the last row, whose count is the total: the first row's count is already
    // part of it.
    if (!headerDepthCm(&header, double(first), &start, "getQsiFileRealDepthRange") ||
        !headerDepthCm(&header, double(sign) * header.total_pulses, &stop, "getQsiFileRealDepthRange"))
        return qMakePair(-1, -1);
    return qMakePair(start, stop);
}

void MiscUtils::copyQsiRowRanges(QString source, QStringList outputs, QVector<QPoint> rowRanges)
{
    if (outputs.size() != rowRanges.size())
        return;
    QFile in(source);
    LYNXheader header = {};
    if (!RegularFile::openForReading(in, __func__) ||
        in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes) {
        qWarning("读取文件头失败!");
        return;
    }
    if (header.width <= ImageRowTail::kWords) {
        qWarning("copyQsiRowRanges: 文件头行宽无效 ... %d", header.width);
        return;
    }
    const qint64 rowBytes = header.rowBytes();
    // Integer division drops a last row that was cut short.
    const qint64 rowCount = (in.size() - kHeaderBytes) / rowBytes;
    // Rows of 3000 bytes go 349 to a block; a row longer than 1 MiB still gets a block of one.
    // Capping at rowCount keeps a huge width in the header from claiming a buffer larger than the
    // file.
    const qint64 blockRows = qMin(rowCount, qMax<qint64>(1, kBlockBytes / rowBytes));
    std::vector<char> buffer(static_cast<size_t>(blockRows * rowBytes));
    for (int k = 0; k < outputs.size(); ++k) {
        if (SafeFileWriter::namesAnInput(outputs[k], {source}, "copyQsiRowRanges"))
            continue;
        // Ranges are clamped, not refused: with 100 rows, (90, 120) copies rows 90 to 99, and (50,
        // 20) becomes (50, 50), which writes the header alone.
        const qint64 from = qBound<qint64>(0, rowRanges[k].x(), rowCount);
        const qint64 to = qBound<qint64>(from, rowRanges[k].y(), rowCount);
        SafeFileWriter out(outputs[k]);
        if (!out.open() || !out.write(reinterpret_cast<const char *>(&header), kHeaderBytes) ||
            !in.seek(kHeaderBytes + from * rowBytes))
            continue;
        bool ok = true;
        for (qint64 done = from; ok && done < to;) {
            const qint64 batch = qMin(blockRows, to - done);
            ok = in.read(buffer.data(), batch * rowBytes) == batch * rowBytes &&
                 out.write(buffer.data(), batch * rowBytes);
            done += batch;
        }
        if (!ok || !out.commit())
            qWarning("copyQsiRowRanges: 写文件失败 ... %s", qUtf8Printable(outputs[k]));
    }
}

bool MiscUtils::writeCurrentDepthRecords(QIODevice &in, const DepthFileLayout &layout, SafeFileWriter &out,
                                         const char *caller)
{
    // The header comes from the inspected layout, so the input only has to be placed at its first
    // record, wherever inspect left it.
    const LYNXheader &header = layout.header();
    if (!out.write(reinterpret_cast<const char *>(&header), kHeaderBytes) || !in.seek(kHeaderBytes)) {
        qWarning("%s: 写文件头失败", caller);
        return false;
    }
    const qint64 from = layout.recordBytes();
    const qint64 to = layout.isOld() ? DepthFrameInfo::kSaveRecordSize : from;
    const qint64 blockRecords = kBlockBytes / from;
    std::vector<char> buffer(static_cast<size_t>(blockRecords * from));
    for (qint64 done = 0; done < layout.wholeRecords();) {
        const qint64 batch = qMin(blockRecords, layout.wholeRecords() - done);
        if (in.read(buffer.data(), batch * from) != batch * from) {
            qWarning("%s: 读取记录失败 ... %lld", caller, done);
            return false;
        }
        // An old record keeps its first 36 bytes, packed in place.
        for (qint64 i = 1; to != from && i < batch; ++i)
            std::memmove(buffer.data() + i * to, buffer.data() + i * from, size_t(to));
        // Packing leaves record 0 where it is and moves record 1 from byte 40 to byte 36, so a
        // full block of 26214 old records shrinks from 1048560 to 943704 bytes.
        if (!out.write(buffer.data(), batch * to)) {
            qWarning("%s: 写入记录失败 ... %lld", caller, done);
            return false;
        }
        done += batch;
    }
    return true;
}

QString MiscUtils::qsvUpgradeBackupPath(const QString &path)
{
    // baseName stops at the first dot: "a.b.qsv" gives "a_bak.qsv".
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + QStringLiteral("_bak.qsv");
}

int MiscUtils::upgradeQsvFile(QString path)
{
    QFile in(path);
    const qint64 size = QFileInfo(path).size();
    DepthFileLayout layout;
    if (!RegularFile::openForReading(in, __func__) || !layout.inspect(in, size)) {
        qWarning("读取文件头失败!");
        return -2;
    }
    // Only a save-mode file of whole 40-byte records can be an old depth file; anything else would be
    // rewritten into a layout no reader can use.
    if (!layout.isOld() || layout.spareBytes() != 0) {
        // Length alone decides here: 3600 bytes after the header count as current, 3610 are
        // refused.
        if ((size - kHeaderBytes) % DepthFrameInfo::kSaveRecordSize == 0) {
            qDebug("已经是新版本，不需要转换!\r\n");
            return 1;
        }
        qWarning("upgradeQsvFile: 不是旧版本的 qsv 文件, 拒绝转换 ... %s", qUtf8Printable(path));
        return -4;
    }
    const QString backup = qsvUpgradeBackupPath(path);
    // QFile::copy does not overwrite, so an existing backup ends the upgrade here with the depth
    // file untouched.
    if (!QFile::copy(path, backup))
        return -1;

    // The old file stays whole until the new content replaces it in one step.
    SafeFileWriter out(path);
    if (!out.open() || !writeCurrentDepthRecords(in, layout, out, "upgradeQsvFile"))
        return -3;
    // The commit replaces the very file being read, and Windows can refuse that while a handle is
    // open.
    in.close();
    if (!out.commit())
        return -3;
    qDebug("转换 qsv 文件完成!\r\n");
    return 0;
}
