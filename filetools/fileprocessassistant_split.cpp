#include "filetools/fileprocessassistant.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/lynxheader.h"
#include "datafiles/miscutils.h"
#include "filetools/safefilewriter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kBlockBytes = 1 << 20;

qint32 rowCount(const char *row, qint64 rowBytes)
{
    return qFromLittleEndian<qint32>(row + rowBytes - ImageRowTail::kBytes);
}

void setRowCount(char *row, qint64 rowBytes, qint32 count)
{
    qToLittleEndian<qint32>(count, row + rowBytes - ImageRowTail::kBytes);
}

qint64 round64(double x)
{
    return qint64(std::floor(x + 0.5));
}

// One piece being written: the source header with its own start, row count and total pulses.
class Piece
{
public:
    Piece(const QString &path, const LYNXheader &sourceHeader) : m_writer(path), m_header(sourceHeader) {}

    bool open() { return m_writer.open() && m_writer.write(reinterpret_cast<const char *>(&m_header), kHeaderBytes); }
    bool write(const char *rows, qint64 bytes) { return m_writer.write(rows, bytes); }
    bool close(int start, qint64 rows, qint64 lastCount)
    {
        MiscUtils::setHeaderBeginDepth(&m_header, start);
        m_header.rows = qint32(rows);
        m_header.total_pulses = qint32(lastCount);
        return m_writer.seek(0) && m_writer.write(reinterpret_cast<const char *>(&m_header), kHeaderBytes) &&
               m_writer.commit();
    }
    QString path() const { return m_writer.target(); }

private:
    SafeFileWriter m_writer;
    LYNXheader m_header;
};

} // namespace

void FileProcessAssistant::splitFileDoWorker()
{
    if (m_srcFileList.isEmpty()) {
        qWarning("splitFileDoWorker: 源文件列表为空!");
        emit splitProgressPrompt(-1);
        return;
    }
    const QString source = m_srcFileList.first();
    const auto logNames = [this]() {
        for (const QString &name : m_srcFileList)
            qDebug("splitFileDoWorker: 源文件名 ... %s", qUtf8Printable(name));
    };
    auto fail = [this, &logNames](const char *why) {
        qWarning("splitFileDoWorker: %s", why);
        emit splitProgressPrompt(-1);
        logNames();
    };

    QFile in(source);
    LYNXheader header = {};
    if (!in.open(QIODevice::ReadOnly) || in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes)
        return fail("读取文件头失败!");
    if (header.width <= ImageRowTail::kWords)
        return fail("文件头行宽无效");
    // The depth rules below assume depths growing with the counts.
    if (header.move_dir == 2)
        return fail("回退模式的文件需先镜像");

    const double s = MiscUtils::getHeaderPulseStep(&header);
    const int B = MiscUtils::getHeaderBeginDepth(&header);
    const qint64 R = header.rowBytes();
    const double E = B + header.total_pulses * s / 10.0;
    const qint64 M = (in.size() - kHeaderBytes) / R;
    const qint64 blockRows = qMax<qint64>(1, kBlockBytes / R);
    std::vector<char> buffer(static_cast<size_t>(blockRows * R));
    const QFileInfo info(source);
    const QString base = info.baseName();
    auto depthOf = [&](const char *row) { return round64(rowCount(row, R) * s / 10.0 + B); };
    auto rebased = [&](qint64 d, qint64 S) { return round64((d - S) * 10.0 / s); };
    auto progress = [this](double v) { emit splitProgressPrompt(int(qBound(0.0, std::floor(v + 0.5), 100.0))); };

    if (m_nSplitMode != 0) {
        const qint64 I = round64(100.0 * m_dPointInterval);
        if (I <= 0 || s <= 0)
            return fail("非法的测点间隔或脉冲间距");
        const qint64 N = (round64(E - B) + I - 1) / I;
        const double step = N > 0 ? 100.0 / double(N) : 0.0;
        const QString folder = info.absolutePath() + QLatin1Char('/') + QStringLiteral("%1_%2cm").arg(base).arg(I);
        if (!clearFolder(folder, base, true) || !QDir().mkpath(folder))
            return fail("无法创建输出目录");

        qint64 k = 0;
        qint64 S = B;
        auto pieceName = [&](qint64 start) {
            return QStringLiteral("%1/%2_%3cm%4").arg(folder, base).arg(start).arg(QStringLiteral(".qsi"));
        };
        auto piece = std::make_unique<Piece>(pieceName(S), header);
        if (!piece->open() || !in.seek(kHeaderBytes))
            return fail("无法创建分割文件");
        qint64 n = 0, L = 0;
        for (qint64 done = 0; done < M;) {
            if (isStopRequested())
                return fail("已停止");
            const qint64 batch = qMin(blockRows, M - done);
            if (in.read(buffer.data(), batch * R) != batch * R)
                return fail("读取源文件失败");
            qint64 segment = 0; // first row of the block not yet written
            for (qint64 r = 0; r < batch; ++r) {
                char *row = buffer.data() + r * R;
                const qint64 d = depthOf(row);
                L = rebased(d, S);
                setRowCount(row, R, qint32(L));
                ++n;
                if (d >= S + I) {
                    if (!piece->write(buffer.data() + segment * R, (r + 1 - segment) * R) ||
                        !piece->close(int(S), n, L))
                        return fail("写分割文件失败");
                    segment = r + 1;
                    qDebug("第 %d 个文件 ... %d, %d, %d, %lld", int(k), int(S), int(n), int(L), n * R + kHeaderBytes);
                    ++k;
                    S = B + k * I;
                    piece = std::make_unique<Piece>(pieceName(S), header);
                    if (!piece->open())
                        return fail("无法创建分割文件");
                    if (N > 0)
                        progress(k * step);
                    n = 0;
                    L = 0;
                }
            }
            if (!piece->write(buffer.data() + segment * R, (batch - segment) * R))
                return fail("写分割文件失败");
            done += batch;
        }
        if (!piece->close(int(S), n, n > 0 ? L : 0))
            return fail("写分割文件失败");
        qDebug("第 %d 个文件 ... %d, %d, %d, %lld", int(k), int(S), int(n), int(L), n * R + kHeaderBytes);
        emit splitProgressPrompt(100);
        logNames();
        return;
    }

    const QString folder = info.absolutePath() + QLatin1Char('/') + base + QLatin1Char('_') +
                           QCoreApplication::translate("FileProcessAssistant", "文件分割");
    if (!clearFolder(folder, base, false) || !QDir().mkpath(folder))
        return fail("无法创建输出目录");
    const QVector<DepthRange> ranges = m_splitRanges;
    if (ranges.isEmpty()) {
        logNames();
        return;
    }
    const double step = 100.0 / ranges.size();
    std::vector<char> probe(static_cast<size_t>(R));
    auto readRow = [&](qint64 i, char *row) { return in.seek(kHeaderBytes + i * R) && in.read(row, R) == R; };
    for (int i = 0; i < ranges.size(); ++i) {
        if (isStopRequested())
            return fail("已停止");
        const qint64 S = round64(100.0 * double(ranges[i].first));
        const qint64 T = round64(100.0 * double(ranges[i].second));
        const QString name =
            QStringLiteral("%1/%2_%3cm_%4cm%5").arg(folder, base).arg(S).arg(T).arg(QStringLiteral(".qsi"));
        Piece piece(name, header);
        if (!piece.open())
            return fail("无法创建分割文件");

        // Estimate in 64 bits: rows x a depth difference in cm passes 32 bits on long files.
        qint64 j = -1;
        const double span = E - B;
        const double estimate = span != 0.0 ? double(S - B) * double(M) / span : -1.0;
        qint64 g = std::isfinite(estimate) && estimate > -1.0 && estimate < double(M) ? qint64(estimate) : -1;
        if (g >= 0 && g < M) {
            if (!readRow(g, probe.data()))
                return fail("读取源文件失败");
            const qint64 c = depthOf(probe.data());
            qDebug("dst_start_depth, src_start_depth, src_stop_depth ... %d, %f, %f", int(S), double(B), E);
            qDebug("生成文件 ... %s", qUtf8Printable(name));
            qDebug("cur_deep, dst_start_depth ... %d, %d", int(c), int(S));
            if (S < c) {
                qDebug("继续向上寻找 cur_deep, dst_start_depth ... %d, %d", int(c), int(S));
                for (qint64 r = g; r >= 0; --r) {
                    if (!readRow(r, probe.data()))
                        return fail("读取源文件失败");
                    if (depthOf(probe.data()) <= S) {
                        j = r;
                        qDebug("继续向上找到了 ... %d", int(r));
                        break;
                    }
                }
            } else if (S == c) {
                qDebug("已经找到了 deep, depth ... %d, %d", int(c), int(S));
                j = g;
            } else {
                qDebug("继续向下寻找 deep, depth ... %d, %d", int(c), int(S));
                for (qint64 r = g; r < M; ++r) {
                    if (!readRow(r, probe.data()))
                        return fail("读取源文件失败");
                    if (depthOf(probe.data()) >= S) {
                        j = r;
                        qDebug("继续向下找到了 ... %d", int(r));
                        break;
                    }
                }
            }
        }
        if (j < 0) {
            // Kept as a piece without rows, with a header that says so, and the user is told.
            if (!piece.close(int(S), 0, 0))
                return fail("写分割文件失败");
            emit splitInfoPrompt(
                QCoreApplication::translate("FileProcessAssistant",
                                            "深度范围 %1m ~ %2m 在源文件中未找到，分割文件 %3 不含数据！")
                    .arg(double(ranges[i].first), 0, 'f', 2)
                    .arg(double(ranges[i].second), 0, 'f', 2)
                    .arg(name));
            progress((i + 1) * step);
            continue;
        }
        qDebug("成功找到文件对应深度位置 i, pixel_start ... %d, %d", i, int(j));
        if (!in.seek(kHeaderBytes + j * R))
            return fail("读取源文件失败");
        qint64 n = 0, L = 0;
        bool ended = false;
        for (qint64 done = j; done < M && !ended;) {
            if (isStopRequested())
                return fail("已停止");
            const qint64 batch = qMin(blockRows, M - done);
            if (in.read(buffer.data(), batch * R) != batch * R)
                return fail("读取源文件失败");
            qint64 keep = 0;
            for (; keep < batch; ++keep) {
                char *row = buffer.data() + keep * R;
                if (done + keep == j) {
                    setRowCount(row, R, 0);
                    L = 0;
                    continue;
                }
                const qint64 d = depthOf(row);
                if (d > T) {
                    qDebug("文件数据个数 ... %d, %d, %d", int(n + keep), int(d), int(T));
                    ended = true;
                    break;
                }
                L = rebased(d, S);
                setRowCount(row, R, qint32(L));
            }
            if (!piece.write(buffer.data(), keep * R))
                return fail("写分割文件失败");
            n += keep;
            done += batch;
        }
        if (!piece.close(int(S), n, L))
            return fail("写分割文件失败");
        progress((i + 1) * step);
    }
    emit splitProgressPrompt(100);
    logNames();
}

bool FileProcessAssistant::clearFolder(QString folder, QString baseName, bool intervalMode)
{
    if (folder.isEmpty())
        return false;
    QDir dir(folder);
    if (!dir.exists())
        return true;
    qDebug("dir.absolutePath ... %s", qUtf8Printable(dir.absolutePath()));
    // Only the pieces an earlier split of this source wrote: any other file of the user's stays.
    const QString base = QRegularExpression::escape(baseName);
    const QRegularExpression piece(intervalMode ? QStringLiteral("^%1_-?\\d+cm\\.qsi$").arg(base)
                                                : QStringLiteral("^%1_-?\\d+cm_-?\\d+cm\\.qsi$").arg(base));
    bool ok = true;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.isSymLink() || !piece.match(entry.fileName()).hasMatch())
            continue;
        if (!QFile::remove(entry.absoluteFilePath())) {
            qWarning("clearFolder: 无法删除 ... %s", qUtf8Printable(entry.absoluteFilePath()));
            ok = false;
        }
    }
    return ok;
}
