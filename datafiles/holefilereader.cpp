/*
 * Checks the files of a survey and reads their records: image data files whose rows each end in a
 * tail with a pulse count and angles, the depth files, and the gamma file. Row sizes come from the
 * header, so the row readers test hasReadableRows before they divide by one. Pulse counts become
 * metres through the DepthScale that depthScale() takes from a header. Gamma records are loaded by
 * readGrdRecords and then thinned in place by the refuse functions and orderGrdRecords.
 * refuseGrdJumps compares neighbours in logged order, so it belongs before orderGrdRecords, which
 * sorts by depth.
 */
#include "datafiles/holefilereader.h"

#include "datafiles/depthfilelayout.h"
#include "datafiles/depthframeinfo.h"
#include "datafiles/fileheader.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "datafiles/siblingfile.h"
#include "datafiles/toolfilecheck.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

// This many bytes are read straight into an LYNXheader, so that struct must not be smaller.
constexpr qint64 kHeaderSize = 512;
// Sequential readers fetch about this many bytes per read.
constexpr qint64 kChunkBytes = 1 << 20;

// Success leaves the file at byte 512, where the data begins; the row and gamma readers go on from
// there without seeking. The header is zeroed first, so nothing from an earlier use survives a
// failed read.
bool readHeader(QFile &file, LYNXheader *header)
{
    *header = LYNXheader{};
    return file.seek(0) && file.read(reinterpret_cast<char *>(header), kHeaderSize) == kHeaderSize;
}

} // namespace

void HoleFileReader::PixelRows::clear()
{
    pixels.clear();
    encoders.clear();
    depths.clear();
    anglesP.clear();
    anglesR.clear();
    anglesH.clear();
    offsets.clear();
    // -1 means that no break was found; readPixelRows notes a row only while the value is
    // negative, which keeps the first one.
    rowOutOfOrder = -1;
}

// Cuts the parallel lists to one common length, so that an index goes on naming the same record in
// all of them. count must not exceed the present size, because resize would then add entries
// instead. readDepthFile uses this to take back the records of a file it gives up partway.
void HoleFileReader::DepthRecords::truncate(int count)
{
    dataIdx.resize(count);
    encoders.resize(count);
    depths.resize(count);
    anglesP.resize(count);
    anglesR.resize(count);
    anglesH.resize(count);
    fileIdx.resize(count);
}

void HoleFileReader::DepthRecords::clear()
{
    dataIdx.clear();
    encoders.clear();
    depths.clear();
    anglesP.clear();
    anglesR.clear();
    anglesH.clear();
    fileIdx.clear();
}

int HoleFileReader::isFileCorrect(const QString &path)
{
    LYNXheader header;
    return isFileCorrect(path, &header);
}

// The checks run from the header to the version to the row layout, and the first to fail decides
// the code returned. The header is read directly into *out, so a caller still has it when a later
// check refuses the file. If the file cannot be opened, *out stays as it was, since readHeader
// never gets to clear it.
int HoleFileReader::isFileCorrect(const QString &path, LYNXheader *out)
{
    QFile file;
    LYNXheader &header = *out;
    if (!RegularFile::openForReading(file, path, "isFileCorrect") || !readHeader(file, &header)) {
        qWarning("isFileCorrect: 读取文件头失败!");
        return HeaderUnreadable;
    }
    const QString version = header.versionText();
    qDebug("isFileCorrect: version ... %s", qUtf8Printable(version));
    // The mark may stand anywhere in the version text and in either case. A file without it gets a
    // second chance through isOlderStitchedFile, and then still has to pass the row checks below.
    if (!version.contains(QLatin1String("qsi"), Qt::CaseInsensitive)) {
        if (!isOlderStitchedFile(path, header, file.size())) {
            qWarning("isFileCorrect: 文件版本不对，不是成像仪文件!");
            return NotImageFile;
        }
        qDebug("isFileCorrect: 早期拼接生成的成像文件, 版本号取自深度文件 ... %s", qUtf8Printable(version));
    }
    const qint64 dataSize = file.size() - kHeaderSize;
    const qint64 rowSize = header.rowBytes();
    qDebug("isFileCorrect size, data_size, width ... %lld, %lld, %d", file.size(), dataSize, header.width);
    // A row is its pixels and the 6-word tail: a width without pixels would give rows that never
    // advance or negative offsets.
    // The same rule as every reader of rows: a width that holds pixels, and at least one whole row.
    if (!header.hasReadableRows(file.size())) {
        qWarning("isFileCorrect: 文件数据格式不对!");
        return BadRowData;
    }
    // A file ending in part of a row is refused here, whereas readPixelRows warns and leaves that
    // part out. rowCutInside tells which row was cut.
    if (dataSize % rowSize != 0) {
        qWarning("isFileCorrect: 文件数据格式不对!");
        return BadRowData;
    }
    // getQsiFilePulseStep takes a whole FileHeader, so the header is wrapped in an otherwise
    // zeroed one for the log line below.
    FileHeader record = {};
    record.lynxHeader = header;
    qDebug("文件版本号 ... %s", qUtf8Printable(version));
    qDebug("文件头大小 ... %d", header.header_size);
    qDebug("文件大小 ... %d", header.file_length);
    qDebug("钻孔号 ... %s", qUtf8Printable(header.boreNumberText()));
    qDebug("磁偏角补偿 ... %d", header.declination);
    qDebug("脉冲间距 ... %f", MiscUtils::getQsiFilePulseStep(&record));
    qDebug("中心坐标X ... %d", header.centre_x);
    qDebug("中心坐标Y ... %d", header.centre_y);
    qDebug("光环外径 ... %d", header.outer_radius);
    qDebug("光环内径 ... %d", header.inner_radius);
    qDebug("钻孔直径 ... %d", header.bore_diameter);
    qDebug("起始深度 ... %d, %d", header.begin_depth, header.begin_depth_add);
    qDebug("起始附加深度 ... %d", header.begin_depth_add);
    qDebug("图像宽度 ... %d", header.width);
    qDebug("图像高度 ... %d", header.rows);
    qDebug("总的脉冲数 ... %d", header.total_pulses);
    return FileOk;
}

// Gives the number, counted from 1, of the row the file ends inside. The result is 0 when the data
// is whole rows, and also when the file cannot be opened, is not marked as an image file or has no
// usable width, so 0 alone does not prove the file good.
qint64 HoleFileReader::rowCutInside(const QString &path)
{
    QFile file;
    LYNXheader header;
    if (!RegularFile::openForReading(file, path, "rowCutInside") || !readHeader(file, &header) ||
        !header.versionText().contains(QLatin1String("qsi"), Qt::CaseInsensitive))
        return 0;
    // The width alone: a file that ends inside its first row holds no whole row.
    if (!header.hasReadableRows(kHeaderSize + header.rowBytes()))
        return 0;
    const qint64 data = file.size() - kHeaderSize;
    if (data <= 0 || data % header.rowBytes() == 0)
        return 0;
    // The division counts the whole rows and the cut one follows them: with 1000-byte rows, 2500
    // bytes of data give 2500 / 1000 + 1 = 3.
    return data / header.rowBytes() + 1;
}

bool HoleFileReader::isOlderStitchedFile(const QString &path, const LYNXheader &header, qint64 fileSize)
{
    // Live stitching once copied the depth file's version text into the image data file it wrote. Such a
    // file is taken only when everything else is what the stitching engine writes: the image data file's
    // name, the depth file's version word, a 512-byte header, the engine's row width and sizes that agree
    // with a whole number of rows on disk.
    if (!path.endsWith(QLatin1String(".qsi"), Qt::CaseInsensitive))
        return false;
    if (!header.versionText().startsWith(QLatin1String("qsv"), Qt::CaseInsensitive))
        return false;
    if (header.header_size != kHeaderSize || (header.width != 774 && header.width != 1286) || header.rows < 1)
        return false;
    const qint64 rowBytes = header.rowBytes();
    // The product is formed in 64 bits, because a row count taken from the header could overflow
    // an int once multiplied by the row size.
    const qint64 dataSize = qint64(header.rows) * rowBytes;
    if (header.data_size != dataSize || header.file_length != kHeaderSize + dataSize)
        return false;
    // The engine never shortens its file, so rows past the header's count may follow.
    return fileSize >= kHeaderSize + dataSize && (fileSize - kHeaderSize) % rowBytes == 0;
}

QString HoleFileReader::sideFilePath(const QString &dataFilePath, const QString &ending)
{
    return SiblingFile::beside(dataFilePath, ending);
}

// Looks for the first depth file and the gamma file beside the image file and compares their
// headers. The result is filled in as far as the search gets, so a caller can tell a missing file
// from an unreadable, a cut or a differing one. agree is set to true only at the very end, once
// both headers were read in full and the start depth and diameter match.
HoleFileReader::SideFiles HoleFileReader::sideFiles(const QString &path)
{
    SideFiles sides;
    const QString qsvName = SiblingFile::besideName(path, QStringLiteral("-1.qsv"));
    const QString grdName = SiblingFile::besideName(path, QStringLiteral(".grd"));
    const SiblingFile::Lookup depthFound = SiblingFile::lookUp(qsvName);
    const SiblingFile::Lookup grdFound = SiblingFile::lookUp(grdName);
    sides.depthNamesakes = depthFound.files;
    sides.grdNamesakes = grdFound.files;
    sides.depthNotFiles = depthFound.notFiles;
    sides.grdNotFiles = grdFound.notFiles;
    // Both lookups must have listed the folder; otherwise an empty result would not show that the
    // file is absent.
    sides.folderListed = grdFound.listed && depthFound.listed;
    sides.firstDepth = SiblingFile::pick(qsvName, sides.depthNamesakes);
    sides.grd = SiblingFile::pick(grdName, sides.grdNamesakes);
    qDebug("isGrDataFileExist: qsvFileName ... %s\r\n",
           qUtf8Printable(sides.firstDepth.isEmpty() ? qsvName : sides.firstDepth));
    qDebug("isGrDataFileExist: grdFileName ... %s\r\n", qUtf8Printable(sides.grd.isEmpty() ? grdName : sides.grd));
    if (sides.depthNamesakes.size() > 1 || sides.grdNamesakes.size() > 1)
        qWarning("isGrDataFileExist: 有仅大小写不同的同名文件 ... %s; %s",
                 qUtf8Printable(sides.depthNamesakes.join(QLatin1String(", "))),
                 qUtf8Printable(sides.grdNamesakes.join(QLatin1String(", "))));
    // A file that cannot be read is no header of zeros: two such would agree. Nor is one shorter than a header (an
    // interrupted copy, of 0 bytes at worst): its zeros would be taken for a start depth and a diameter.
    const auto readSideHeader = [](const QString &name, LYNXheader *header, qint64 *bytes) {
        QFile file;
        if (RegularFile::openForReading(file, name, "isGrDataFileExist")) {
            *bytes = file.read(reinterpret_cast<char *>(header), kHeaderSize);
            // read gives -1 on an error and otherwise the bytes it got. A short count is still a
            // successful read: it goes back through bytes, which keeps a cut file apart from an
            // unreadable one.
            if (*bytes >= 0) {
                if (*bytes < kHeaderSize)
                    qWarning("isGrDataFileExist: 文件不足一个文件头 ... %s, %lld", qUtf8Printable(name), *bytes);
                return true;
            }
        }
        qWarning("isGrDataFileExist: 文件无法读取 ... %s, %s", qUtf8Printable(name),
                 qUtf8Printable(file.errorString()));
        return false;
    };
    LYNXheader qsv = {}, grd = {};
    // The name is tested first, so a file that was not found is not reported as unreadable as
    // well.
    sides.depthUnreadable =
        !sides.firstDepth.isEmpty() && !readSideHeader(sides.firstDepth, &qsv, &sides.depthHeaderBytes);
    sides.grdUnreadable = !sides.grd.isEmpty() && !readSideHeader(sides.grd, &grd, &sides.grdHeaderBytes);
    if (sides.firstDepth.isEmpty() || sides.grd.isEmpty() || sides.depthUnreadable || sides.grdUnreadable ||
        sides.depthCutShort() || sides.grdCutShort())
        return sides;

    // All four values are stored before any comparison, so that a caller can show both sides when
    // they differ.
    sides.depthStartCm = MiscUtils::getHeaderBeginDepth(&qsv);
    sides.grdStartCm = MiscUtils::getHeaderBeginDepth(&grd);
    sides.depthDiameter = qsv.bore_diameter;
    sides.grdDiameter = grd.bore_diameter;
    if (sides.depthStartCm != sides.grdStartCm) {
        qDebug("isGrDataFileExist: 起始深度不相同 qsvStartDepth, grdStartDepth ... %d, %d\r\n", sides.depthStartCm,
               sides.grdStartCm);
        return sides;
    }
    if (sides.depthDiameter != sides.grdDiameter) {
        qDebug("isGrDataFileExist: 钻孔直径不相同 ... %d, %d\r\n", sides.depthDiameter, sides.grdDiameter);
        return sides;
    }
    qDebug("isGrDataFileExist: 起始深度相同，钻孔直径相同!");
    sides.agree = true;
    return sides;
}

bool HoleFileReader::isGrDataFileExist(const QString &path)
{
    return sideFiles(path).agree;
}

// The pulse step is in millimetres and the start depth in metres, which is why the depth formulas
// divide by 1000. The start depth arrives in centimetres: 1250 becomes 12.5 m.
HoleFileReader::DepthScale HoleFileReader::depthScale(const LYNXheader &header)
{
    FileHeader record = {};
    record.lynxHeader = header;
    DepthScale scale;
    scale.pulseStep = MiscUtils::getQsiFilePulseStep(&record);
    scale.startDepth = MiscUtils::getQsiFileBeginDepth(&record) / 100.0;
    // Only a move_dir of 2 makes depths fall as the count grows; any other value, 0 included, is
    // treated as forward.
    scale.sign = header.move_dir == 2 ? -1 : 1;
    return scale;
}

// Fills parallel lists with one entry per whole row, reading the file in chunks so that the pixels
// are never all in memory. out is emptied at the start and again when a read fails, so it holds no
// rows whenever false is returned.
bool HoleFileReader::readPixelRows(const QString &path, PixelRows &out)
{
    out.clear();
    QFile file;
    LYNXheader header;
    if (!RegularFile::openForReading(file, path, "readPixelRows") || !readHeader(file, &header)) {
        qWarning("readPixelRows: 读取文件头失败! ... %s", qUtf8Printable(path));
        return false;
    }
    // Rows the file cannot hold would size the buffers from the header alone.
    if (!header.hasReadableRows(file.size())) {
        qWarning("readPixelRows: 文件头行宽无效或文件不足一行 ... %d", header.width);
        return false;
    }
    if (!MiscUtils::hasUsableDepthScale(&header, "readPixelRows"))
        return false;
    const DepthScale scale = depthScale(header);
    const double p = scale.pulseStep, s = scale.startDepth;
    const int g = scale.sign;
    qDebug("on_actionFileAdd_triggered: width ... %d", header.width);

    const qint64 rowBytes = header.rowBytes();
    // The division drops a part row at the end, which the loop below therefore never reads.
    const qint64 rowCount = (file.size() - kHeaderSize) / rowBytes;
    if ((file.size() - kHeaderSize) % rowBytes != 0)
        qWarning("readPixelRows: 文件末尾不足一行, 忽略 ... %lld bytes", (file.size() - kHeaderSize) % rowBytes);
    out.pixels.reserve(int(rowCount));
    out.encoders.reserve(int(rowCount));
    out.depths.reserve(int(rowCount));
    out.anglesP.reserve(int(rowCount));
    out.anglesR.reserve(int(rowCount));
    out.anglesH.reserve(int(rowCount));
    out.offsets.reserve(int(rowCount));

    // At least one row is fetched per read: a row longer than kChunkBytes would make the division
    // 0, and the loop would never advance. With 4000-byte rows a chunk is 1048576 / 4000 = 262
    // rows, or fewer if the file is smaller.
    const qint64 chunkRows = qMin(rowCount, qMax<qint64>(1, kChunkBytes / rowBytes));
    std::vector<char> buffer(static_cast<size_t>(chunkRows * rowBytes));
    qint32 previous = 0;
    for (qint64 done = 0; done < rowCount;) {
        const qint64 batch = qMin(chunkRows, rowCount - done);
        if (file.read(buffer.data(), batch * rowBytes) != batch * rowBytes) {
            qWarning("readPixelRows: 读取行失败 ... row %lld", done);
            out.clear();
            return false;
        }
        for (qint64 r = 0; r < batch; ++r) {
            ImageRowTail tail;
            // The tail is the last kBytes of a row, so its place is counted back from where the
            // next row begins. It is copied out because that place in the buffer need not be
            // aligned for the struct.
            std::memcpy(&tail, buffer.data() + (r + 1) * rowBytes - ImageRowTail::kBytes, ImageRowTail::kBytes);
            const int n = int(done + r);
            const qint32 e = tail.encoder;
            out.pixels.append(n);
            out.encoders.append(e);
            // With a start of 10 m, a step of 0.5 mm and g = 1, a count of 2000 gives 10 + 2000 *
            // 0.5 / 1000 = 11 m. The leading double(g) makes the product floating point, so a
            // large count cannot overflow.
            out.depths.append(g * (s + double(g) * e * p / 1000.0));
            out.anglesP.append(tail.inclination);
            out.anglesR.append(tail.roll);
            out.anglesH.append(tail.azimuth);
            out.offsets.append(0);
            // The counts are subtracted in 64 bits because two 32-bit counts can lie further apart
            // than an int holds. A step of 200 or more is logged and changes nothing; the first
            // row is compared with 0.
            if (std::llabs(qint64(e) - previous) > 199)
                qDebug("断层 nlPixel ... %d", n);
            // As the detailed check compares a forward survey's rows: the first row's count is where the survey
            // began counting.
            if (n > 0 && g > 0 && out.rowOutOfOrder < 0 && ToolFileCheck::countsBreak(qint64(e) - previous)) {
                // The row is kept as an index from 0, while the message counts rows from 1. The
                // rows go on being read after a break.
                out.rowOutOfOrder = n;
                qWarning("readPixelRows: 图像行的脉冲数不连续 ... 第 %d 行, %d, 前一行 %d", n + 1, e, previous);
            }
            previous = e;
        }
        done += batch;
    }
    // This takes the complete lists and the same scale the depths were computed with, so it has to
    // follow the loop.
    MiscUtils::interpolateEncoderDepth(out.encoders, out.depths, p, g, s);
    return true;
}

// Appends the records in file order to whatever out already holds. Nothing is appended until the
// whole block has been read, so a failure leaves out unchanged.
bool HoleFileReader::readGrdRecords(const QString &path, QList<QSharedPointer<GrDataFileRecord>> &out)
{
    QFile file;
    LYNXheader header;
    if (!RegularFile::openForReading(file, path, "readGrdRecords") || !readHeader(file, &header)) {
        qWarning("readGrdRecords: 读取文件头失败! ... %s", qUtf8Printable(path));
        return false;
    }
    qDebug("开始读取伽玛数据!");
    // The mark of a second channel is looked for in all 512 bytes of the header taken as text, not
    // in the version field alone.
    const QByteArray headerBytes(reinterpret_cast<const char *>(&header), int(kHeaderSize));
    const bool secondChannel =
        LYNXheader::fieldText(headerBytes.constData(), int(kHeaderSize)).contains(QLatin1String("GRDATAVer"));

    constexpr qint64 kRecord = sizeof(GrDataFileRecord);
    const qint64 dataBytes = file.size() - kHeaderSize;
    const qint64 count = dataBytes / kRecord;
    if (dataBytes % kRecord != 0)
        qWarning("readGrdRecords: 文件末尾不足一条记录, 忽略 ... %lld bytes", dataBytes % kRecord);
    const QByteArray data = file.read(count * kRecord);
    if (data.size() != count * kRecord) {
        qWarning("readGrdRecords: 读取记录失败 ... %s", qUtf8Printable(path));
        return false;
    }
    out.reserve(out.size() + int(count));
    for (qint64 i = 0; i < count; ++i) {
        QSharedPointer<GrDataFileRecord> record = QSharedPointer<GrDataFileRecord>::create();
        // The bytes are copied as they lie, so the struct's layout must be that of the file's
        // record; its size is also the step from one record to the next.
        std::memcpy(record.data(), data.constData() + i * kRecord, kRecord);
        // Without the mark the second value is not taken as a reading; zeroing it keeps whatever
        // bytes stood there out of the later steps.
        if (!secondChannel)
            record->gr_data_2 = 0.0;
        out.append(record);
    }
    return true;
}

// Gives the largest step allowed between neighbouring gamma records: the length the image survey
// travelled, but at least kMinGrdJumpLimitMm and at most the deepest hole. A step of 0.5 mm over
// 200000 pulses is 100000 mm, which is used if it lies between those bounds.
qint64 HoleFileReader::grdJumpLimitMm(const LYNXheader &imageHeader)
{
    const double pulseStep = MiscUtils::getHeaderPulseStep(&imageHeader);
    const double spanMm = std::fabs(pulseStep * double(imageHeader.total_pulses));
    // A span that is not finite has to be caught here, since converting NaN to an integer is
    // undefined; it gets the smallest limit.
    if (!std::isfinite(spanMm) || spanMm <= double(kMinGrdJumpLimitMm))
        return kMinGrdJumpLimitMm;
    return qint64(std::min(spanMm, MiscUtils::kMaxHoleDepthM * 1000.0));
}

QPair<qint64, qint64> HoleFileReader::grdDepthRangeMm(const LYNXheader &imageHeader)
{
    // If the header gives no usable scale both values stay 0, and the range is just the margin on
    // either side of 0.
    double beginMm = 0.0, travelMm = 0.0;
    if (MiscUtils::hasUsableDepthScale(&imageHeader, "grdDepthRangeMm")) {
        beginMm = double(MiscUtils::getHeaderBeginDepth(&imageHeader)) * 10.0;
        travelMm = std::fabs(MiscUtils::getHeaderPulseStep(&imageHeader) * double(imageHeader.total_pulses));
    }
    const double limit = MiscUtils::kMaxHoleDepthM * 1000.0;
    const double margin = double(kMinGrdJumpLimitMm);
    // The travel is allowed both ways from the start, so the direction of the survey does not
    // matter. A start of 1000 cm and a travel of 50000 mm give -40000 to 60000 mm, before the
    // margin is added and the ends are held to the deepest hole.
    const double low = qBound(-limit, beginMm - travelMm - margin, limit);
    const double high = qBound(-limit, beginMm + travelMm + margin, limit);
    // Rounding goes outward at both ends, so that a record lying exactly on a fractional bound is
    // not lost.
    return {qint64(std::floor(low)), qint64(std::ceil(high))};
}

// Drops records whose depth lies outside the range and returns how many; both ends count as
// inside. The survivors keep their order, and the list is left alone when nothing is refused.
int HoleFileReader::refuseGrdOutsideRange(QList<QSharedPointer<GrDataFileRecord>> &records,
                                          QPair<qint64, qint64> rangeMm)
{
    QList<QSharedPointer<GrDataFileRecord>> kept;
    kept.reserve(records.size());
    int refused = 0;
    qint32 firstRefused = 0;
    for (const QSharedPointer<GrDataFileRecord> &r : qAsConst(records)) {
        const qint32 depth = r->depth;
        if (depth < rangeMm.first || depth > rangeMm.second) {
            if (refused++ == 0)
                firstRefused = depth;
            continue;
        }
        kept.append(r);
    }
    if (refused > 0) {
        qWarning("refuseGrdOutsideRange: 伽玛记录深度超出成像文件深度范围 %lld - %lld mm, 视为损坏记录, 忽略 %d 条 "
                 "(首条 %d mm)",
                 rangeMm.first, rangeMm.second, refused, firstRefused);
        records = kept;
    }
    return refused;
}

// Returns the refused records' positions, counted from 1, in the list as it was passed in. They
// equal the record numbers in the file only while no other step has removed or moved records, so
// run this first if the numbers are to be shown.
QVector<int> HoleFileReader::refuseGrdNonNumbers(QList<QSharedPointer<GrDataFileRecord>> &records)
{
    QVector<int> refused;
    QList<QSharedPointer<GrDataFileRecord>> kept;
    kept.reserve(records.size());
    for (int i = 0; i < records.size(); ++i) {
        const QSharedPointer<GrDataFileRecord> &r = records.at(i);
        // The record is packed: copy each field out rather than bind a reference to it.
        const double gamma = r->gr_data, gamma2 = r->gr_data_2, temperature = r->temp_data;
        if (!MiscUtils::grValuesAreNumbers(gamma, gamma2, temperature)) {
            refused.append(i + 1);
            continue;
        }
        kept.append(r);
    }
    if (!refused.isEmpty()) {
        qWarning(
            "refuseGrdNonNumbers: 伽玛记录的伽马、第二道伽马或温度值不是数值 (NaN 或无穷大), 视为损坏记录, 忽略 %d 条 "
            "(首条为第 %d 条)",
            int(refused.size()), refused.first());
        records = kept;
    }
    return refused;
}

// Splits the records into runs wherever the depth steps by more than the limit, keeps the longest
// run and returns how many records fell away. With a limit of 1000, the depths 100, 110, 900000,
// 120, 130, 140 form runs of 2, 1 and 3 records; the last is kept and 3 are refused. Records on
// the far side of a jump are lost even if their depths look plausible.
int HoleFileReader::refuseGrdJumps(QList<QSharedPointer<GrDataFileRecord>> &records, qint64 limitMm)
{
    if (records.size() < 2)
        return 0;
    // Runs as [first, end) index ranges, cut where a step exceeds the limit.
    QVector<QPair<int, int>> runs;
    int first = 0;
    for (int i = 1; i < records.size(); ++i) {
        // Both depths are widened before subtracting, as a damaged record may hold a value near
        // either end of 32 bits.
        const qint64 step = std::llabs(qint64(records.at(i)->depth) - qint64(records.at(i - 1)->depth));
        if (step > limitMm) {
            runs.append({first, i});
            first = i;
        }
    }
    // The last run has no step to close it and is added here, so runs is never empty below.
    runs.append({first, int(records.size())});
    if (runs.size() == 1)
        return 0;
    int kept = 0;
    for (int k = 1; k < runs.size(); ++k) {
        // The comparison is strict, so of equally long runs the earliest is kept.
        if (runs.at(k).second - runs.at(k).first > runs.at(kept).second - runs.at(kept).first)
            kept = k;
    }
    for (int k = 0; k < runs.size(); ++k) {
        if (k == kept)
            continue;
        const qint32 from = records.at(runs.at(k).first)->depth;
        const qint32 to = records.at(runs.at(k).second - 1)->depth;
        qWarning("refuseGrdJumps: 伽玛记录深度跳变超过 %lld mm, 视为损坏记录, 忽略 %d 条 (第 %d 条起, %d - %d mm)",
                 limitMm, runs.at(k).second - runs.at(k).first, runs.at(k).first + 1, from, to);
    }
    // The count needs the old size, so it is taken before the list is replaced.
    const int refused = int(records.size()) - (runs.at(kept).second - runs.at(kept).first);
    records = records.mid(runs.at(kept).first, runs.at(kept).second - runs.at(kept).first);
    return refused;
}

// Leaves the records in strictly rising depth, none below 0, and reports what was changed. Depths
// -5, 0, 30, 20, 20, 40 become 0, 20, 30, 40, with aboveSurface 1, reordered 2 and repeated 1.
HoleFileReader::GrdOrder HoleFileReader::orderGrdRecords(QList<QSharedPointer<GrDataFileRecord>> &records)
{
    GrdOrder order;
    QList<QSharedPointer<GrDataFileRecord>> kept;
    kept.reserve(records.size());
    // Starting from the smallest value keeps the first record from being counted as out of order.
    qint32 deepest = std::numeric_limits<qint32>::min();
    for (const QSharedPointer<GrDataFileRecord> &r : qAsConst(records)) {
        const qint32 depth = r->depth;
        if (depth < 0) {
            // The first such record sets both ends of the reported span; starting from 0 instead
            // would make the upper end always read 0.
            if (order.aboveSurface++ == 0)
                order.aboveFromMm = order.aboveToMm = depth;
            order.aboveFromMm = qMin(order.aboveFromMm, depth);
            order.aboveToMm = qMax(order.aboveToMm, depth);
            continue;
        }
        // Each record is measured against the deepest one before it, not its neighbour, so a
        // single record logged too deep makes all the shallower ones after it count as reordered.
        if (depth < deepest)
            ++order.reordered;
        deepest = qMax(deepest, depth);
        kept.append(r);
    }
    // Stable: of records at one depth the one logged first comes first, and stays.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const QSharedPointer<GrDataFileRecord> &a, const QSharedPointer<GrDataFileRecord> &b) {
                         return qint32(a->depth) < qint32(b->depth);
                     });
    QList<QSharedPointer<GrDataFileRecord>> unique;
    unique.reserve(kept.size());
    for (const QSharedPointer<GrDataFileRecord> &r : qAsConst(kept)) {
        // Equal depths are neighbours after the sort, so comparing with the last record kept finds
        // every repeat.
        if (!unique.isEmpty() && qint32(unique.last()->depth) == qint32(r->depth)) {
            ++order.repeated;
            continue;
        }
        unique.append(r);
    }
    records = unique;
    if (order.aboveSurface > 0)
        qWarning("orderGrdRecords: 伽玛记录位于地面以上, 忽略 %d 条 (%d - %d mm)", order.aboveSurface,
                 order.aboveFromMm, order.aboveToMm);
    if (order.reordered > 0)
        qDebug("orderGrdRecords: 伽玛记录深度非递增, 按深度排序 ... %d 条", order.reordered);
    if (order.repeated > 0)
        qWarning("orderGrdRecords: 伽玛记录深度重复, 保留最先记录的一条, 忽略 %d 条", order.repeated);
    return order;
}

// Appends one depth file's records to out, so that several files can be gathered in the same
// lists. fileNumber marks which file a record came from, and indexOffset is added to its index. On
// failure out is as it was before the call.
bool HoleFileReader::readDepthFile(const QString &path, int fileNumber, int indexOffset, const DepthScale &scale,
                                   DepthRecords &out, DepthFileLayout *layoutFound)
{
    QFile file;
    DepthFileLayout layout;
    const bool inspected =
        RegularFile::openForReading(file, path, "readDepthFile") && layout.inspect(file, file.size());
    // The layout is handed back before any check can return, so a caller can see what was found in
    // a refused file too.
    if (layoutFound)
        *layoutFound = layout;
    if (!inspected) {
        qWarning("readDepthFile: 读取文件头失败! ... %s", qUtf8Printable(path));
        return false;
    }
    // NaN needs its own test: it compares false with both bounds and would otherwise pass.
    if (!std::isfinite(scale.pulseStep) || scale.pulseStep <= 0.0 || scale.pulseStep > MiscUtils::kMaxPulseStepMm) {
        qWarning("readDepthFile: 脉冲间距无效, 拒绝处理 ... %f, %s", scale.pulseStep, qUtf8Printable(path));
        return false;
    }
    // A cut copy and a header whose version text names a layout the records are not in look alike here; records
    // read in a layout not their own would be stored as depths of no place in the hole.
    if (layout.spareBytes() != 0) {
        qWarning("readDepthFile: 文件长度不是整条记录 (每条记录 %d 字节, 末尾多出 %lld 字节), 拒绝处理 ... %s",
                 layout.recordBytes(), layout.spareBytes(), qUtf8Printable(path));
        return false;
    }
    // An old record's first 36 bytes are a current record.
    if (layout.isOld())
        qDebug("readDepthFile: 旧版本深度文件, 每条记录 40 字节, 取其前 36 字节 ... %s", qUtf8Printable(path));
    const qint64 recordSize = layout.recordBytes();
    // The first record after the header is passed over.
    const qint64 count = qMax<qint64>(0, layout.wholeRecords() - 1);
    // A file with no record beyond the first is not an error; it succeeds and adds nothing.
    if (count == 0)
        return true;
    // One record is skipped along with the header, matching the one taken off count; the two must
    // change together or the read would run past the end.
    if (!file.seek(kHeaderSize + recordSize))
        return false;
    const QByteArray data = file.read(count * recordSize);
    if (data.size() != count * recordSize) {
        qWarning("readDepthFile: 读取记录失败 ... %s", qUtf8Printable(path));
        return false;
    }
    // Marks where this file's records begin, so that a refusal in the loop can remove them and
    // leave those of earlier files.
    const int firstNew = out.size();
    for (qint64 i = 0; i < count; ++i) {
        DepthFrameInfo record;
        // The step between records is the file's own record size while the length copied is that
        // of a current record, so one loop serves both layouts.
        std::memcpy(&record, data.constData() + i * recordSize, DepthFrameInfo::kRecordSize);
        // The sum is formed in 64 bits so that overflow can be detected: an index of 2147483647
        // with an offset of 1 is refused rather than wrapped to a negative number.
        const qint64 index = qint64(record.nIndex) + indexOffset;
        if (index > std::numeric_limits<int>::max() || index < std::numeric_limits<int>::min()) {
            qWarning("readDepthFile: 记录序号超出范围, 拒绝处理 ... %d, %d, %s", record.nIndex, indexOffset,
                     qUtf8Printable(path));
            out.truncate(firstNew);
            return false;
        }
        out.dataIdx.append(int(index));
        out.encoders.append(record.nEncoder);
        // With a start of 10 m, a step of 0.5 mm and a sign of -1, a count of 2000 gives 10 - 1 =
        // 9 m.
        out.depths.append(scale.startDepth + double(scale.sign) * record.nEncoder * scale.pulseStep / 1000.0);
        out.anglesP.append(record.fInclination);
        out.anglesR.append(record.fRoll);
        out.anglesH.append(record.fAzimuth);
        out.fileIdx.append(fileNumber);
    }
    return true;
}

// Tells whether all whole rows carry the same pulse count, stopping at the first that differs.
// False also covers a file that cannot be opened or read, and rows and count are written only when
// the answer is true. Either pointer may be null, and a file of a single row counts as sharing.
bool HoleFileReader::rowsShareOneCount(const QString &path, qint64 *rows, qint32 *count)
{
    QFile file;
    LYNXheader header;
    if (!RegularFile::openForReading(file, path, "rowsShareOneCount") || !readHeader(file, &header) ||
        !header.hasReadableRows(file.size()))
        return false;
    const qint64 rowBytes = header.rowBytes();
    const qint64 rowCount = (file.size() - kHeaderSize) / rowBytes;
    const qint64 chunkRows = qMin(rowCount, qMax<qint64>(1, kChunkBytes / rowBytes));
    std::vector<char> buffer(static_cast<size_t>(chunkRows * rowBytes));
    qint32 first = 0;
    for (qint64 done = 0; done < rowCount;) {
        const qint64 batch = qMin(chunkRows, rowCount - done);
        if (file.read(buffer.data(), batch * rowBytes) != batch * rowBytes)
            return false;
        for (qint64 r = 0; r < batch; ++r) {
            ImageRowTail tail;
            std::memcpy(&tail, buffer.data() + (r + 1) * rowBytes - ImageRowTail::kBytes, ImageRowTail::kBytes);
            const qint32 e = tail.encoder;
            // The first row of the whole file, not of each chunk, sets the count that the others
            // are compared with.
            if (done + r == 0)
                first = e;
            else if (e != first)
                return false;
        }
        done += batch;
    }
    if (rows)
        *rows = rowCount;
    if (count)
        *count = first;
    return rowCount > 0;
}
