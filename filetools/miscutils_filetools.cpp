#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"

#include "datafiles/imagerowtail.h"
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
    if (!file.open(QIODevice::ReadOnly)) {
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
    if (header.width > ImageRowTail::kWords && file.size() - kHeaderBytes >= header.rowBytes()) {
        char count[4];
        if (file.seek(kHeaderBytes + header.rowBytes() - ImageRowTail::kBytes) && file.read(count, 4) == 4)
            first = qFromLittleEndian<qint32>(count);
    }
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
    const qint64 blockRows = qMin(rowCount, qMax<qint64>(1, kBlockBytes / rowBytes));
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

namespace
{

// How well records of recordBytes bytes read as depth records: the share of checks that hold. Each
// record's angles are finite degrees; from one record to the next the frame index and the time do not
// go back and move by a plausible step, and the encoder moves by less than a kilometre of travel.
double depthRecordScore(const std::vector<char> &bytes, int recordBytes)
{
    const qint64 count = qint64(bytes.size()) / recordBytes;
    qint64 checks = 0, good = 0;
    for (qint64 k = 0; k < count; ++k) {
        const char *r = bytes.data() + k * recordBytes;
        for (int offset = 8; offset <= 16; offset += 4) {
            const float angle = qFromLittleEndian<float>(r + offset);
            ++checks;
            good += std::isfinite(angle) && std::fabs(angle) <= 720.0f;
        }
        if (k == 0)
            continue;
        const char *p = r - recordBytes;
        const qint64 dIndex = qint64(qFromLittleEndian<qint32>(r)) - qFromLittleEndian<qint32>(p);
        const qint64 dEncoder = qint64(qFromLittleEndian<qint32>(r + 4)) - qFromLittleEndian<qint32>(p + 4);
        const qint64 dTime = qFromLittleEndian<qint64>(r + 20) - qFromLittleEndian<qint64>(p + 20);
        checks += 3;
        good += dIndex >= 0 && dIndex <= 1000;
        good += dEncoder >= -10000000 && dEncoder <= 10000000;
        good += dTime >= 0 && dTime <= 3600 * 1000;
    }
    return checks > 0 ? double(good) / double(checks) : 0.0;
}

} // namespace

QString MiscUtils::qsvUpgradeBackupPath(const QString &path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + QStringLiteral("_bak.qsv");
}

int MiscUtils::upgradeQsvFile(QString path)
{
    QFile in(path);
    const qint64 size = QFileInfo(path).size();
    LYNXheader header = {};
    if (!in.open(QIODevice::ReadOnly) || in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes) {
        qWarning("读取文件头失败!");
        return -2;
    }
    const qint64 data = size - kHeaderBytes;
    const bool fitsCurrent = data % 36 == 0;
    // Only a save-mode file of whole 40-byte records can be an old depth file; anything else would be
    // rewritten into a layout no reader can use.
    const bool fitsOld = header.versionText().contains(QLatin1String("Save")) && data % 40 == 0 && data > 0;
    if (fitsCurrent && fitsOld) {
        // 9 old records take as many bytes as 10 current ones: the size cannot tell, the records can.
        // The first records are enough; both layouts are read from the same bytes.
        std::vector<char> sample(static_cast<size_t>(qMin<qint64>(data, 360 * 200)));
        if (in.read(sample.data(), qint64(sample.size())) != qint64(sample.size())) {
            qWarning("upgradeQsvFile: 读取记录失败 ... %s", qUtf8Printable(path));
            return -2;
        }
        // Rewriting is taken only for records that read soundly as old ones; anything unclear stays as it is.
        const double current = depthRecordScore(sample, 36), old = depthRecordScore(sample, 40);
        if (old < 0.9 || old <= current) {
            qDebug("upgradeQsvFile: 大小两种版本都符合, 按记录判断为新版本 (36 字节记录, %.3f 对 %.3f) ... %s", current,
                   old, qUtf8Printable(path));
            qDebug("已经是新版本，不需要转换!\r\n");
            return 1;
        }
        qDebug("upgradeQsvFile: 大小两种版本都符合, 按记录判断为旧版本 (40 字节记录, %.3f 对 %.3f) ... %s", old,
               current, qUtf8Printable(path));
        if (!in.seek(kHeaderBytes))
            return -2;
    } else if (fitsCurrent) {
        qDebug("已经是新版本，不需要转换!\r\n");
        return 1;
    } else if (!fitsOld) {
        qWarning("upgradeQsvFile: 不是旧版本的 qsv 文件, 拒绝转换 ... %s", qUtf8Printable(path));
        return -4;
    }
    const QString backup = qsvUpgradeBackupPath(path);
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
