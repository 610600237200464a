// Header access and file copies of MiscUtils.

#include "datafiles/miscutils.h"

#include "datafiles/depthfilelayout.h"
#include "datafiles/grdatafilerecord.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/regularfile.h"
#include "datafiles/transientfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <sys/stat.h>

namespace
{

constexpr qint16 kDepthAddHigh = 0x7FFF;
constexpr qint16 kDepthAddLow = qint16(-32768); // 0x8000
// Rows start after the 512-byte header; mirrored rows move a megabyte at a time.
constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kBlockBytes = 1 << 20;

// Reads the whole 512-byte header from the start of an open file.
bool readHeader(QFile &file, LYNXheader *header)
{
    if (!file.seek(0))
        return false;
    return file.read(reinterpret_cast<char *>(header), sizeof(LYNXheader)) == qint64(sizeof(LYNXheader));
}

// Whether the header describes rows this file can hold; logs the refusal.
bool checkQsiRows(const LYNXheader &header, qint64 fileSize, const char *caller)
{
    if (header.hasReadableRows(fileSize))
        return true;
    qWarning("%s: 文件头行宽无效或文件不足一行, 拒绝处理 ... width %d, size %lld", caller, header.width, fileSize);
    return false;
}

qint32 rowEncoder(const char *row, qint64 rowBytes)
{
    return qFromLittleEndian<qint32>(row + rowBytes - ImageRowTail::kBytes);
}

void setRowEncoder(char *row, qint64 rowBytes, qint32 encoder)
{
    qToLittleEndian<qint32>(encoder, row + rowBytes - ImageRowTail::kBytes);
}

// Byte-for-byte comparison of two files.
bool sameContents(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!RegularFile::openForReading(fa, __func__) || !RegularFile::openForReading(fb, __func__) ||
        fa.size() != fb.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray ca = fa.read(kChunk);
        const QByteArray cb = fb.read(kChunk);
        if (ca.isEmpty() || ca != cb)
            return false;
    }
    return true;
}

// The rule behind every depth in whole cm: start plus counts x step, halves upward; false for a depth that
// is not finite or lies beyond any hole, which no caller may convert to int.
bool depthCm(int startCm, double pulseStepMm, double counts, int *cm)
{
    const double depth = double(startCm) + counts * pulseStepMm / 10.0;
    if (!std::isfinite(depth) || std::fabs(depth) > MiscUtils::kMaxHoleDepthM * 100.0)
        return false;
    *cm = int(std::floor(depth + 0.5));
    return true;
}

bool mirroredHeader(const LYNXheader &header, LYNXheader *mirrored, const char *caller)
{
    const double step = MiscUtils::getHeaderPulseStep(&header);
    const qint64 total = header.total_pulses;
    // The travel in cm and the whole centimetre at or just beyond it, so that no mirrored count goes below
    // zero. A quarter pulse of slack keeps a travel that lies on a centimetre but for the binary fraction of
    // the step on that centimetre.
    const double travel = double(total) * step / 10.0;
    const double slack = step / 40.0;
    const double whole = travel >= 0.0 ? std::ceil(travel - slack) : -std::ceil(-travel - slack);
    // The counts that span the rest of that centimetre go into every mirrored count, not into the start.
    const qint64 carried = qint64(std::floor((whole - travel) * 10.0 / step + 0.5));
    const qint64 mirroredTotal = total + carried;
    if (mirroredTotal > std::numeric_limits<qint32>::max() || mirroredTotal < std::numeric_limits<qint32>::min()) {
        qWarning("%s: 编码器计数超出范围, 拒绝处理 ... total pulses %lld", caller, total);
        return false;
    }
    const int sign = header.move_dir == 2 ? -1 : 1;
    *mirrored = header;
    MiscUtils::setHeaderBeginDepth(mirrored, MiscUtils::getHeaderBeginDepth(&header) + sign * int(whole));
    // The rows run the other way, so the direction flips: a backward recording reads as a forward one.
    mirrored->move_dir = header.move_dir == 2 ? 1 : 2;
    mirrored->total_pulses = qint32(mirroredTotal);
    return true;
}

bool mirrorRows(QFile &source, const LYNXheader &header, qint32 total, bool invert,
                const std::function<bool(const char *, qint64)> &write)
{
    if (header.width <= ImageRowTail::kWords)
        return false;
    const qint64 rowBytes = header.rowBytes();
    const qint64 rowCount = (source.size() - kHeaderBytes) / rowBytes;
    const qint64 pixels = header.width - ImageRowTail::kWords;
    // Never more rows in the buffers than the file holds: a header may claim rows of gigabytes.
    const qint64 blockRows = qMin(rowCount, qMax<qint64>(1, kBlockBytes / rowBytes));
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
                qint64 count = qFromLittleEndian<qint32>(src + rowBytes - ImageRowTail::kBytes);
                // An upward survey's count whose sign alone is wrong is counted as the rule judges it, never at a
                // false depth.
                if (header.move_dir == 2 && count < 0)
                    count = -count;
                const qint64 mirrored = qint64(total) - count;
                if (mirrored > std::numeric_limits<qint32>::max() || mirrored < std::numeric_limits<qint32>::min()) {
                    qWarning("mirrorRows: 编码器计数超出范围, 拒绝处理 ... row %lld", first + batch - 1 - r);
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

} // namespace

int MiscUtils::getQsiFileBeginDepth(const FileHeader *header)
{
    return getHeaderBeginDepth(&header->lynxHeader);
}

int MiscUtils::setQsiFileBeginDepth(FileHeader *header, int centimetres)
{
    return setHeaderBeginDepth(&header->lynxHeader, centimetres);
}

int MiscUtils::getHeaderBeginDepth(const LYNXheader *header)
{
    qint64 depth = header->begin_depth;
    if (header->begin_depth == kDepthAddHigh || header->begin_depth == kDepthAddLow)
        depth += header->begin_depth_add;
    // A broken header can hold a sum beyond int; hasUsableDepthScale refuses such files long before.
    if (depth > std::numeric_limits<int>::max() || depth < std::numeric_limits<int>::min()) {
        qWarning("getHeaderBeginDepth: 起始深度超出范围 ... %d, %d", header->begin_depth, header->begin_depth_add);
        return depth > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    }
    return int(depth);
}

bool MiscUtils::hasUsableDepthScale(const LYNXheader *header, const char *caller)
{
    const double step = getHeaderPulseStep(header);
    qint64 beginCm = header->begin_depth;
    if (header->begin_depth == kDepthAddHigh || header->begin_depth == kDepthAddLow)
        beginCm += header->begin_depth_add;
    const double travelM = step * double(header->total_pulses) / 1000.0;
    if (std::isfinite(step) && step > 0.0 && step <= kMaxPulseStepMm &&
        std::fabs(double(beginCm)) <= kMaxHoleDepthM * 100.0 && std::fabs(travelM) <= kMaxHoleDepthM)
        return true;
    qWarning("%s: 文件头深度参数无效, 拒绝处理 ... pulse step %f mm, begin %lld cm, total pulses %d", caller, step,
             beginCm, header->total_pulses);
    return false;
}

bool MiscUtils::headerDepthCm(const LYNXheader *header, double counts, int *cm, const char *caller)
{
    if (!depthCm(getHeaderBeginDepth(header), getHeaderPulseStep(header), counts, cm)) {
        qWarning("%s: 深度超出范围, 拒绝处理 ... counts %f, pulse step %f mm", caller, counts,
                 getHeaderPulseStep(header));
        return false;
    }
    return true;
}

bool MiscUtils::endDepthCm(int startCm, double pulseStepMm, qint32 totalPulses, qint32 moveDir, int *cm)
{
    const double sign = moveDir == 2 ? -1.0 : 1.0;
    return depthCm(startCm, pulseStepMm, sign * double(totalPulses), cm);
}

bool MiscUtils::headerEndDepthCm(const LYNXheader *header, int *cm, const char *caller)
{
    const double sign = header->move_dir == 2 ? -1.0 : 1.0;
    return headerDepthCm(header, sign * double(header->total_pulses), cm, caller);
}

int MiscUtils::setHeaderBeginDepth(LYNXheader *header, int centimetres)
{
    if (centimetres > 32767) {
        header->begin_depth = kDepthAddHigh;
        header->begin_depth_add = centimetres - 32767;
    } else if (centimetres < -32768) {
        header->begin_depth = kDepthAddLow;
        header->begin_depth_add = centimetres + 32768;
    } else {
        header->begin_depth = qint16(centimetres);
        header->begin_depth_add = 0;
    }
    return header->begin_depth_add;
}

double MiscUtils::getQsiFilePulseStep(const FileHeader *header)
{
    qDebug("getQsiFilePulseStep: pulse_step_add ... %d, 0x%x", header->lynxHeader.pulse_step_add,
           unsigned(header->lynxHeader.pulse_step_add));
    return getHeaderPulseStep(&header->lynxHeader);
}

double MiscUtils::getHeaderPulseStep(const LYNXheader *header)
{
    if (header->pulse_step_add != 0)
        return header->pulse_step_add / 100000.0;
    return header->pulse_step / 1000.0;
}

void MiscUtils::setQsiFilePulseStep(FileHeader *header, int units)
{
    setHeaderPulseStep(&header->lynxHeader, units);
}

void MiscUtils::setHeaderPulseStep(LYNXheader *header, int units)
{
    header->pulse_step_add = units;
    header->pulse_step = 0;
}

bool MiscUtils::isInclinometerQsiFile(const LYNXheader *header)
{
    const QString version = header->versionText();
    if (header->compass_mode == 2 && version == QLatin1String("qsiHVer14.18")) {
        qDebug("检测到增加了测斜的成像文件 ... %s", qUtf8Printable(version));
        return true;
    }
    return false;
}

bool MiscUtils::isQsiFileBackward(QString path)
{
    QFile file(path);
    LYNXheader header;
    if (!RegularFile::openForReading(file, __func__) || !readHeader(file, &header))
        return false;
    if (!checkQsiRows(header, file.size(), "isQsiFileBackward"))
        return false;
    return header.move_dir == 2;
}

bool MiscUtils::isSaveTypeFile(QString path)
{
    QFile file(path);
    LYNXheader header;
    if (!RegularFile::openForReading(file, __func__) || !readHeader(file, &header)) {
        qWarning("读取文件头失败!");
        return false;
    }
    return header.versionText().contains(QLatin1String("Save"));
}

QPair<int, int> MiscUtils::getQsiFileDepthRange(QString path)
{
    QFile file(path);
    if (!RegularFile::openForReading(file, __func__)) {
        qWarning("getQsiFileDepthRange: 文件打开失败！");
        return qMakePair(-1, -1);
    }
    LYNXheader header;
    if (!readHeader(file, &header)) {
        qWarning("getQsiFileDepthRange: 读取文件头失败!");
        return qMakePair(-1, -1);
    }
    if (!checkQsiRows(header, file.size(), "getQsiFileDepthRange") ||
        !hasUsableDepthScale(&header, "getQsiFileDepthRange"))
        return qMakePair(-1, -1);
    int stop = 0;
    if (!headerEndDepthCm(&header, &stop, "getQsiFileDepthRange"))
        return qMakePair(-1, -1);
    return qMakePair(getHeaderBeginDepth(&header), stop);
}

bool MiscUtils::getQsiFileEncoderStartDepth(QString path, double &depth, qint32 *count)
{
    depth = 0.0;
    if (count)
        *count = 0;
    QFile file(path);
    LYNXheader header;
    if (!RegularFile::openForReading(file, __func__) || !readHeader(file, &header)) {
        qWarning("getQsiFileDepthRange: 读取文件头失败!");
        return false;
    }
    if (!checkQsiRows(header, file.size(), "getQsiFileEncoderStartDepth") ||
        !hasUsableDepthScale(&header, "getQsiFileEncoderStartDepth"))
        return false;
    std::vector<char> row(static_cast<size_t>(header.rowBytes()));
    if (file.read(row.data(), header.rowBytes()) != header.rowBytes())
        return false;
    const qint32 encoder = rowEncoder(row.data(), header.rowBytes());
    depth = encoder * getHeaderPulseStep(&header) / 1000.0;
    if (count)
        *count = encoder;
    qDebug("cur_deep, fCurrStart ... %d, %fm", encoder, depth);
    return encoder != 0;
}

QString MiscUtils::zeroQsiFileDepth(QString path)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.baseName() + QLatin1Char('_');
    const QString keepPath = stem + QCoreApplication::translate("MiscUtils", "原始文件") + QLatin1String(".qsi");

    QFile source(path);
    LYNXheader header;
    if (!RegularFile::openForReading(source, __func__) || !readHeader(source, &header)) {
        qWarning("zeroQsiFileDepth: 读取文件头失败! ... %s", qUtf8Printable(path));
        return QString();
    }
    if (!checkQsiRows(header, source.size(), "zeroQsiFileDepth"))
        return QString();
    if (QFile::exists(keepPath)) {
        // The source could not be kept under its keep name; leave everything as it is.
        qWarning("zeroQsiFileDepth: 原始文件已存在, 不做修改 ... %s", qUtf8Printable(keepPath));
        return QString();
    }

    const qint64 rowBytes = header.rowBytes();
    const qint64 rowCount = (source.size() - 512) / rowBytes; // a trailing partial row is left out
    // The rebased rows are written into a file of no name (a user's file beside, of whatever name, stays as it is),
    // which takes the survey's name only once complete.
    TransientFile out(path);
    if (!out.open()) {
        qWarning("zeroQsiFileDepth: 无法写入调整文件! ... %s, %s", qUtf8Printable(path),
                 qUtf8Printable(out.errorString()));
        return QString();
    }
    QFile work(out.path());
    bool ok = work.open(QIODevice::ReadWrite | QIODevice::Truncate) &&
              work.write(reinterpret_cast<const char *>(&header), 512) == 512;
    std::vector<char> row(static_cast<size_t>(rowBytes));
    qint32 first = 0, last = 0;
    for (qint64 i = 0; ok && i < rowCount; ++i) {
        ok = source.read(row.data(), rowBytes) == rowBytes;
        if (!ok)
            break;
        last = rowEncoder(row.data(), rowBytes);
        if (i == 0)
            first = last;
        // Counts that wrapped around would be written as nonsense depths: refuse the file instead.
        const qint64 rebased = qint64(last) - first;
        if (rebased > std::numeric_limits<qint32>::max() || rebased < std::numeric_limits<qint32>::min()) {
            qWarning("zeroQsiFileDepth: 编码器计数超出范围, 拒绝处理 ... row %lld, %d, %d", i, first, last);
            ok = false;
            break;
        }
        setRowEncoder(row.data(), rowBytes, qint32(rebased));
        ok = work.write(row.data(), rowBytes) == rowBytes;
    }
    if (ok) {
        header.rows = qint32(qMin<qint64>(rowCount, std::numeric_limits<qint32>::max()));
        header.total_pulses = qint32(qint64(last) - first);
        ok = work.seek(0) && work.write(reinterpret_cast<const char *>(&header), 512) == 512 && work.flush();
    }
    work.close();
    ok = ok && work.error() == QFileDevice::NoError;
    source.close();
    if (!ok) {
        qWarning("zeroQsiFileDepth: 写入调整文件失败! ... %s", qUtf8Printable(path));
        out.cancel();
        return QString();
    }

    // Only a complete rebased file replaces the source; the source is kept under its keep name.
    if (!QFile::rename(path, keepPath)) {
        qWarning("zeroQsiFileDepth: 原始文件改名失败! ... %s", qUtf8Printable(keepPath));
        out.cancel();
        return QString();
    }
    if (!out.commit()) {
        qWarning("zeroQsiFileDepth: 调整文件改名失败! ... %s, %s", qUtf8Printable(path),
                 qUtf8Printable(out.errorString()));
        QFile::rename(keepPath, path);
        return QString();
    }
    return path;
}

QString MiscUtils::mirrorQsiFile(QString path)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.baseName() + QLatin1String("_mirror");

    QFile source(path);
    LYNXheader header;
    if (!RegularFile::openForReading(source, __func__) || !readHeader(source, &header)) {
        qWarning("mirrorQsiFile: 读取文件头失败! ... %s", qUtf8Printable(path));
        return QString();
    }
    if (!checkQsiRows(header, source.size(), "mirrorQsiFile") || !hasUsableDepthScale(&header, "mirrorQsiFile"))
        return QString();

    // Written under a temporary name first, so that a failed copy never lies under the copy's name.
    QTemporaryFile work(stem + QLatin1String("_XXXXXX.part"));
    work.setAutoRemove(true);
    // The same copy as the repair dialog's mirror.
    bool ok =
        work.open() && writeMirroredQsi(
                           source, header, true,
                           [&work](const char *bytes, qint64 n) { return work.write(bytes, n) == n; }, "mirrorQsiFile");
    source.close();
    ok = ok && work.flush();
    if (!ok) {
        qWarning("mirrorQsiFile: 镜像文件写入失败! ... %s", qUtf8Printable(path));
        return QString();
    }
    work.close();
    // A temporary file is private to the user; the copy is a new file of the project, with a plain create's mode.
    ::chmod(QFile::encodeName(work.fileName()).constData(), mode_t(plainFileMode()));

    // Two sources can share a base name (a.1.qsi, a.2.qsi): never overwrite a copy that differs.
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? stem + QLatin1String(".qsi") : stem + QStringLiteral("_%1.qsi").arg(n);
        if (QFile::exists(candidate)) {
            if (sameContents(candidate, work.fileName())) {
                qDebug("qsi 文件镜像完成!");
                return candidate;
            }
            continue;
        }
        if (QFile::rename(work.fileName(), candidate)) {
            qDebug("qsi 文件镜像完成!");
            return candidate;
        }
    }
    qWarning("mirrorQsiFile: 找不到可用的镜像文件名! ... %s", qUtf8Printable(stem));
    return QString();
}

namespace
{

// What rewriting a side file of a survey does to it, as the survey's own copy does to the rows.
struct SideFileChange {
    qint64 shiftCm = 0;      // added to the header's start depth
    bool forward = false;    // an upward header reads forward after it
    qint64 gammaShiftMm = 0; // added to each whole gamma record's depth
    // A depth record's count as the survey's rows count it, to its new count.
    std::function<qint64(qint64)> count;
};

// The side file at source (a gamma log, or a depth file) with change made, written through out (made on target), which
// this opens and never commits. False with the reason, in the user's words, when out does not hold it.
bool rewriteSideFile(const QString &source, TransientFile &out, const QString &target, const LYNXheader &survey,
                     bool depthFile, const SideFileChange &change, const char *caller, QString *reason)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("MiscUtils", text); };
    QFile in;
    LYNXheader header;
    if (!RegularFile::openForReading(in, source, caller)) {
        *reason = tr("无法读取");
        return false;
    }
    if (!readHeader(in, &header)) {
        *reason = tr("文件不足一个文件头");
        return false;
    }
    qint64 recordBytes = depthFile ? 0 : qint64(sizeof(GrDataFileRecord));
    if (depthFile) {
        DepthFileLayout layout;
        if (!layout.inspect(in, in.size()) || layout.recordBytes() <= 0) {
            *reason = tr("无法读取");
            return false;
        }
        if (layout.spareBytes() != 0) {
            *reason = tr("长度不是整条记录（每条记录 %1 字节，末尾多出 %2 字节）")
                          .arg(layout.recordBytes())
                          .arg(layout.spareBytes());
            return false;
        }
        recordBytes = layout.recordBytes();
    }
    const qint64 start = qint64(MiscUtils::getHeaderBeginDepth(&header)) + change.shiftCm;
    if (std::fabs(double(start)) > MiscUtils::kMaxHoleDepthM * 100.0) {
        *reason = tr("文件头起始深度无效");
        return false;
    }
    MiscUtils::setHeaderBeginDepth(&header, int(start));
    if (change.forward && header.move_dir == 2)
        header.move_dir = 1;

    if (!out.open()) {
        *reason = tr("无法写入 %1（%2）").arg(QDir::toNativeSeparators(target), out.errorString());
        return false;
    }
    QFile file(out.path());
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              file.write(reinterpret_cast<const char *>(&header), kHeaderBytes) == kHeaderBytes &&
              in.seek(kHeaderBytes);
    // Whole records a megabyte at a time; a part record at a gamma log's end is copied as it stands.
    const qint64 chunk = qMax<qint64>(1, kBlockBytes / recordBytes) * recordBytes;
    const bool gammaMoves = !depthFile && change.gammaShiftMm != 0;
    while (ok && !in.atEnd()) {
        QByteArray block = in.read(chunk);
        if (block.isEmpty()) {
            ok = false;
            *reason = tr("无法读取");
            break;
        }
        for (qint64 at = 0; (depthFile || gammaMoves) && at + recordBytes <= block.size(); at += recordBytes) {
            // A depth record's count follows its 4-byte picture number; a gamma record begins with its depth (mm).
            char *field = block.data() + at + (depthFile ? 4 : 0);
            qint64 value = qFromLittleEndian<qint32>(field);
            if (depthFile) {
                // An upward survey's count whose sign alone is wrong, as its rows are read.
                if (survey.move_dir == 2 && value < 0)
                    value = -value;
                value = change.count(value);
            } else {
                value += change.gammaShiftMm;
            }
            if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min()) {
                ok = false;
                *reason = depthFile ? tr("编码器计数超出范围") : tr("伽马记录深度超出范围");
                break;
            }
            qToLittleEndian<qint32>(qint32(value), field);
        }
        ok = ok && file.write(block) == block.size();
    }
    ok = ok && file.flush();
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok) {
        out.cancel();
        if (reason->isEmpty())
            *reason = tr("无法写入 %1（%2）").arg(QDir::toNativeSeparators(target), file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool MiscUtils::mirrorQsiSideFile(const QString &source, const QString &target, const LYNXheader &survey,
                                  bool depthFile, QString *why)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("MiscUtils", text); };
    const auto fail = [&](const QString &reason) {
        qWarning("mirrorQsiSideFile: %s ... %s", qUtf8Printable(reason), qUtf8Printable(source));
        if (why)
            *why = reason;
        return false;
    };
    LYNXheader mirroredSurvey;
    if (!hasUsableDepthScale(&survey, "mirrorQsiSideFile") ||
        !mirroredHeader(survey, &mirroredSurvey, "mirrorQsiSideFile"))
        return fail(tr("成像文件的文件头深度参数无效"));
    // The copy's counts run from the other end of the survey's: the rows' rule, so that each record keeps its depth.
    // A gamma log's records keep their depths, which are depths in the hole.
    SideFileChange change;
    const qint64 total = mirroredSurvey.total_pulses;
    change.shiftCm = qint64(getHeaderBeginDepth(&mirroredSurvey)) - getHeaderBeginDepth(&survey);
    change.forward = true;
    change.count = [total](qint64 count) { return total - count; };

    TransientFile out(target);
    QString reason;
    if (!rewriteSideFile(source, out, target, survey, depthFile, change, "mirrorQsiSideFile", &reason))
        return fail(reason);
    // A file of the copy's name is the user's, or an earlier copy: kept, and taken only when it holds the same.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        const bool same = sameContents(target, out.path());
        out.cancel();
        return same || fail(tr("已有同名文件 %1，内容与镜像结果不同，未覆盖").arg(QDir::toNativeSeparators(target)));
    }
    if (!out.commit())
        return fail(tr("无法写入 %1（%2）").arg(QDir::toNativeSeparators(target), out.errorString()));
    return true;
}

bool MiscUtils::rebaseQsiSideFile(const QString &source, TransientFile &out, const LYNXheader &survey,
                                  qint32 firstCount, bool depthFile, QString *why)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("MiscUtils", text); };
    const auto fail = [&](const QString &reason) {
        qWarning("rebaseQsiSideFile: %s ... %s", qUtf8Printable(reason), qUtf8Printable(source));
        if (why)
            *why = reason;
        return false;
    };
    if (!hasUsableDepthScale(&survey, "rebaseQsiSideFile"))
        return fail(tr("成像文件的文件头深度参数无效"));
    // The rows lose their first count, and with it its length of hole: an upward survey's rows move down by it.
    SideFileChange change;
    const double moveMm = double(firstCount) * getHeaderPulseStep(&survey) * (survey.move_dir == 2 ? 1.0 : -1.0);
    if (!std::isfinite(moveMm) || std::fabs(moveMm) > kMaxHoleDepthM * 1000.0)
        return fail(tr("成像文件的文件头深度参数无效"));
    change.gammaShiftMm = qRound64(moveMm);
    change.count = [firstCount](qint64 count) { return count - firstCount; };
    QString reason;
    return rewriteSideFile(source, out, source, survey, depthFile, change, "rebaseQsiSideFile", &reason) ||
           fail(reason);
}

bool MiscUtils::writeMirroredQsi(QFile &source, const LYNXheader &header, bool invert,
                                 const std::function<bool(const char *, qint64)> &write, const char *caller)
{
    if (!hasUsableDepthScale(&header, caller))
        return false;
    LYNXheader mirrored;
    if (!mirroredHeader(header, &mirrored, caller))
        return false;
    const qint32 total = mirrored.total_pulses;
    if (invert) {
        // The copy's last row is the source's first, counted from the other end: the header's total is its count.
        // A survey kept at its true depth begins counting far from 0, so the two differ by that first count.
        char tail[ImageRowTail::kBytes];
        if (!source.seek(kHeaderBytes + header.rowBytes() - ImageRowTail::kBytes) ||
            source.read(tail, ImageRowTail::kBytes) != ImageRowTail::kBytes) {
            qWarning("%s: 读取第一行失败, 拒绝处理", caller);
            return false;
        }
        const qint64 last = qint64(total) - qFromLittleEndian<qint32>(tail);
        if (last > std::numeric_limits<qint32>::max() || last < std::numeric_limits<qint32>::min()) {
            qWarning("%s: 编码器计数超出范围, 拒绝处理 ... %lld", caller, last);
            return false;
        }
        mirrored.total_pulses = qint32(last);
    }
    return write(reinterpret_cast<const char *>(&mirrored), kHeaderBytes) &&
           mirrorRows(source, header, total, invert, write);
}
