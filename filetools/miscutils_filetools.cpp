#include "datafiles/miscutils.h"

#include "datafiles/imagerowtail.h"
#include "filetools/safefilewriter.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>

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
