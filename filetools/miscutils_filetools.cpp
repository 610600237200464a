#include "datafiles/miscutils.h"

#include "datafiles/imagerowtail.h"
#include "filetools/safefilewriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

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
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("getQsiFileDepthRange: 文件打开失败！");
        return qMakePair(-1, -1);
    }
    LYNXheader header = {};
    if (file.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes) {
        qWarning("getQsiFileDepthRange: 读取文件头失败!");
        return qMakePair(-1, -1);
    }
    const double pulse = getHeaderPulseStep(&header);
    // A file without a whole row (or with a width that holds no pixels) starts at its header depth.
    qint32 first = 0;
    if (header.width > ImageRowTail::kWords && file.size() - kHeaderBytes >= header.rowBytes()) {
        std::vector<char> row(static_cast<size_t>(header.rowBytes()));
        if (file.read(row.data(), header.rowBytes()) == header.rowBytes())
            first = qFromLittleEndian<qint32>(row.data() + header.rowBytes() - ImageRowTail::kBytes);
    }
    const int begin = getHeaderBeginDepth(&header);
    const int sign = header.move_dir == 2 ? -1 : 1;
    const int start = begin + qRound(first * pulse / 10.0);
    // The stop is the depth of the last row, whose count is the total: the first row's count is already
    // part of it.
    const int stop = begin + qRound(sign * double(header.total_pulses) * pulse / 10.0);
    return qMakePair(start, stop);
}

void MiscUtils::copyQsiRowRanges(QString source, QStringList outputs, QVector<QPoint> rowRanges)
{
    if (outputs.size() != rowRanges.size())
        return;
    QFile in(source);
    LYNXheader header = {};
    if (!in.open(QIODevice::ReadOnly) || in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes) {
        qWarning("读取文件头失败!");
        return;
    }
    if (header.width <= ImageRowTail::kWords) {
        qWarning("copyQsiRowRanges: 文件头行宽无效 ... %d", header.width);
        return;
    }
    const qint64 rowBytes = header.rowBytes();
    const qint64 rowCount = (in.size() - kHeaderBytes) / rowBytes;
    const qint64 blockRows = qMax<qint64>(1, kBlockBytes / rowBytes);
    std::vector<char> buffer(static_cast<size_t>(blockRows * rowBytes));
    for (int k = 0; k < outputs.size(); ++k) {
        if (SafeFileWriter::namesAnInput(outputs[k], {source}, "copyQsiRowRanges"))
            continue;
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

bool MiscUtils::mirrorQsiRows(QFile &source, const LYNXheader &header, qint32 total, bool invert,
                              const std::function<bool(const char *, qint64)> &write)
{
    if (header.width <= ImageRowTail::kWords)
        return false;
    const qint64 rowBytes = header.rowBytes();
    const qint64 rowCount = (source.size() - kHeaderBytes) / rowBytes;
    const qint64 pixels = header.width - ImageRowTail::kWords;
    const qint64 blockRows = qMax<qint64>(1, kBlockBytes / rowBytes);
    std::vector<char> in(static_cast<size_t>(blockRows * rowBytes)), out(static_cast<size_t>(blockRows * rowBytes));
    // Whole rows counted from the header, so surplus bytes at the end never shift the rows read.
    for (qint64 end = rowCount; end > 0;) {
        const qint64 batch = qMin(blockRows, end);
        const qint64 first = end - batch;
        if (!source.seek(kHeaderBytes + first * rowBytes) ||
            source.read(in.data(), batch * rowBytes) != batch * rowBytes) {
            qWarning("镜像操作失败退出!");
            return false;
        }
        for (qint64 r = 0; r < batch; ++r) {
            const char *src = in.data() + (batch - 1 - r) * rowBytes;
            char *dst = out.data() + r * rowBytes;
            const quint16 *sp = reinterpret_cast<const quint16 *>(src);
            quint16 *dp = reinterpret_cast<quint16 *>(dst);
            for (qint64 k = 0; k < pixels; ++k)
                dp[k] = sp[pixels - 1 - k];
            std::memcpy(dst + 2 * pixels, src + 2 * pixels, ImageRowTail::kBytes);
            if (invert) {
                const qint64 count = qFromLittleEndian<qint32>(src + rowBytes - ImageRowTail::kBytes);
                const qint64 mirrored = qint64(total) - count;
                if (mirrored > std::numeric_limits<qint32>::max() || mirrored < std::numeric_limits<qint32>::min()) {
                    qWarning("mirrorQsiRows: 编码器计数超出范围, 拒绝处理 ... row %lld", first + batch - 1 - r);
                    return false;
                }
                qToLittleEndian<qint32>(qint32(mirrored), dst + rowBytes - ImageRowTail::kBytes);
            }
        }
        if (!write(out.data(), batch * rowBytes))
            return false;
        end = first;
    }
    return true;
}

int MiscUtils::upgradeQsvFile(QString path)
{
    QFile in(path);
    const qint64 size = QFileInfo(path).size();
    if (size >= kHeaderBytes && (size - kHeaderBytes) % 36 == 0) {
        qDebug("已经是新版本，不需要转换!\r\n");
        return 1;
    }
    LYNXheader header = {};
    if (!in.open(QIODevice::ReadOnly) || in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes) {
        qWarning("读取文件头失败!");
        return -2;
    }
    // Only a save-mode file of whole 40-byte records is an old depth file; anything else would be
    // rewritten into a layout no reader can use.
    if (!header.versionText().contains(QLatin1String("Save")) || (size - kHeaderBytes) % 40 != 0) {
        qWarning("upgradeQsvFile: 不是旧版本的 qsv 文件, 拒绝转换 ... %s", qUtf8Printable(path));
        return -4;
    }
    const QFileInfo info(path);
    const QString backup = info.absolutePath() + QLatin1Char('/') + info.baseName() + QStringLiteral("_bak.qsv");
    if (!QFile::copy(path, backup))
        return -1;

    // The old file stays whole until the new content replaces it in one step.
    SafeFileWriter out(path);
    if (!out.open() || !out.write(reinterpret_cast<const char *>(&header), kHeaderBytes))
        return -3;
    const qint64 records = (size - kHeaderBytes) / 40;
    const qint64 blockRecords = kBlockBytes / 40;
    std::vector<char> buffer(static_cast<size_t>(blockRecords * 40));
    std::vector<char> packed(static_cast<size_t>(blockRecords * 36));
    for (qint64 done = 0; done < records;) {
        const qint64 batch = qMin(blockRecords, records - done);
        if (in.read(buffer.data(), batch * 40) != batch * 40) {
            qWarning("upgradeQsvFile: 读取记录失败 ... %s", qUtf8Printable(path));
            return -3;
        }
        for (qint64 i = 0; i < batch; ++i)
            std::memcpy(packed.data() + i * 36, buffer.data() + i * 40, 36);
        if (!out.write(packed.data(), batch * 36))
            return -3;
        done += batch;
    }
    in.close();
    if (!out.commit())
        return -3;
    qDebug("转换 qsv 文件完成!\r\n");
    return 0;
}
