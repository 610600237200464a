// Developer text dumps of recorded files: gamma data, depth files and stitching-conversion files, one
// line per record with "\r\n" line ends.
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"

#include "datafiles/depthframeinfo.h"
#include "datafiles/grdatafilerecord.h"
#include "filetools/convertfileheader.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "numeric/miscutils_numeric.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Bytes read straight into a LYNXheader by the gamma and depth dumps; their records begin right
// after them.
constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kBlockBytes = 1 << 20;
constexpr qint64 kGrRecordBytes = sizeof(GrDataFileRecord);
constexpr qint64 kQsbHeaderBytes = sizeof(ConvertFileHeader);
// A width of 6 gives 18 bytes, just the tail; 7 gives 21, the tail and one 3-byte pixel.
constexpr qint32 kQsbMinWidth = 7; // the row tail read below needs 3 x width >= 18 bytes and a pixel
const char kLineEnd[] = "\r\n";

// Whole records per block, at least one.
qint64 recordsPerBlock(qint64 recordBytes)
{
    // The division gives 0 for a record longer than a block, such as a 1,200,000-byte row against
    // 1,048,576. Without the floor of one, forEachRecord would get empty batches and never
    // advance.
    return qMax<qint64>(1, kBlockBytes / recordBytes);
}

// Reads the whole records left in file in blocks and hands each to take; a partial record at the end is
// left. The buffer never exceeds what the file holds, whatever size a header claims for a record.
template <typename Take> bool forEachRecord(QFile &file, qint64 recordBytes, Take take)
{
    // Counted from the current position, so the caller must have read the header first. With 1000
    // bytes in the file, 512 already read and 20-byte records, 488 / 20 gives 24 records and
    // leaves 8 bytes.
    const qint64 records = (file.size() - file.pos()) / recordBytes;
    if (records <= 0)
        return true;
    const qint64 block = qMin(recordsPerBlock(recordBytes), records);
    std::vector<char> buffer(static_cast<size_t>(block * recordBytes));
    // The inner loop advances index, one step per record handed over, so the batch size has to be
    // fixed before it starts.
    for (qint64 index = 0; index < records;) {
        const qint64 batch = qMin(block, records - index);
        // A short read ends the run with false, but the records of earlier batches have already
        // gone to take.
        if (file.read(buffer.data(), batch * recordBytes) != batch * recordBytes)
            return false;
        // The pointer leads into the shared buffer, which the next batch overwrites, so take must
        // copy what it wants to keep.
        for (qint64 r = 0; r < batch; ++r)
            take(index++, buffer.data() + r * recordBytes);
    }
    return true;
}

// Text of a zero-ended field as stored, at most size bytes.
QByteArray storedText(const char *field, int size)
{
    // The length search stops at size, so a field filled to its last byte does not run into the
    // next one. The copy ends in a zero, which lets callers print it with %s.
    return QByteArray(field, int(qstrnlen(field, uint(size))));
}

// A dump written over its own input would replace the data it is made from.
bool namesItsInput(const QString &output, const QString &input, const char *caller)
{
    // Output is accepted when both tests find two different files: the path texts alone would miss
    // one file reached under two names. Callers must ask before opening the output, because
    // Truncate empties it at once.
    if (QFileInfo(output).absoluteFilePath() != QFileInfo(input).absoluteFilePath() &&
        !SafeFileWriter::isSameFile(output, input))
        return false;
    qWarning("%s: 输出文件就是输入文件, 拒绝导出 ... %s", caller, qUtf8Printable(output));
    return true;
}

} // namespace

// Writes the dump beside the input. baseName() ends at the first dot, so "hole.1.dat" gives
// "hole.txt"; a file already there under that name is replaced.
bool MiscUtils::exportGrFileToTxt(QString path)
{
    QFile in(path);
    LYNXheader header = {};
    if (!RegularFile::openForReading(in, __func__) ||
        in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes) {
        qWarning("读取文件头失败!");
        return false;
    }
    // The version text is just logged here; a file without this mark is exported in the same way.
    qDebug("是否新版本的 伽马 文件 ... %d", header.versionText().contains(QLatin1String("GRDATAVer")) ? 1 : 0);

    const QFileInfo info(path);
    const QString output = info.absolutePath() + QLatin1Char('/') + info.baseName() + QStringLiteral(".txt");
    if (namesItsInput(output, path, "exportGrFileToTxt"))
        return false;
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("exportGrFileToTxt: 创建文件失败 ... %s", qUtf8Printable(output));
        return false;
    }
    QTextStream stream(&out);
    // Set before the first write, so that the Chinese headings and the rows share one encoding.
    stream.setCodec(QTextCodec::codecForName("GB18030"));
    stream << QStringLiteral("%1      %2       %3")
                  .arg(QCoreApplication::translate("MiscUtils", "深度(m)"),
                       QCoreApplication::translate("MiscUtils", "温度(℃)  "),
                       QCoreApplication::translate("MiscUtils", "伽玛(CPS)"))
           << kLineEnd;
    const bool read = forEachRecord(in, kGrRecordBytes, [&](qint64, const char *bytes) {
        GrDataFileRecord record;
        // Copied out because a position in a char buffer need not be aligned for the record type.
        std::memcpy(&record, bytes, sizeof(record));
        stream << QStringLiteral("%1%2%3")
                      .arg(MiscUtils::depthText(double(record.depth) / 1000.0), 12, QLatin1Char(' '))
                      .arg(record.temp_data, 12, 'f', 2, QLatin1Char(' '))
                      .arg(record.gr_data, 12, 'f', 2, QLatin1Char(' '))
               << kLineEnd;
    });
    in.close();
    // The stream holds text of its own, which has to reach the file while that is still open.
    stream.flush();
    out.close();
    // Joins a short read, a stream error and a file error. The text written so far stays on disk
    // after a failure, so callers must go by the result and not by the file's existence.
    if (!read || stream.status() != QTextStream::Ok || out.error() != QFileDevice::NoError) {
        qWarning("exportGrFileToTxt: 导出失败 ... %s", qUtf8Printable(output));
        return false;
    }
    qDebug("导出伽马数据到TXT文件成功!");
    return true;
}

// Takes the record length from the header's version text and writes one tab-separated line per
// record. There is no result to test: failures to open or read the header show up in the log at
// most.
void MiscUtils::exportQsvFileToTxt(QString source, QString destination)
{
    QFile in(source);
    LYNXheader header = {};
    if (!RegularFile::openForReading(in, __func__) ||
        in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes) {
        qWarning("读取文件头失败!");
        return;
    }
    // Both kinds begin with the same base record; the "Save" kind is longer and holds the time
    // right after that part.
    const bool saveMode = header.versionText().contains(QLatin1String("Save"));
    const qint64 recordBytes = saveMode ? DepthFrameInfo::kSaveRecordSize : DepthFrameInfo::kRecordSize;
    qDebug("pDataList.size() ... %d, %d", int((in.size() - kHeaderBytes) / recordBytes), 36);

    if (namesItsInput(destination, source, "exportQsvFileToTxt"))
        return;
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const double pulse = getHeaderPulseStep(&header);
    qDebug("钻孔直径 nDiameter ... %d", header.bore_diameter);
    qDebug("起始深度 nBeginDepth ... %d", header.begin_depth);
    qDebug("脉冲间距 pulse ... %f", pulse);

    // The stream's default encoding: the one start-up sets for the program.
    QTextStream stream(&out);
    // Filled anew for each line, since arg() returns a new string and leaves the pattern as it is.
    // Passing the values in one call replaces the markers in a single pass.
    const QString format = QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t");
    stream << format.arg(QStringLiteral("序号"), QStringLiteral("编码器值"), QStringLiteral("深度mm"),
                         QStringLiteral("倾角"), QStringLiteral("滚角"), QStringLiteral("方位角"),
                         QStringLiteral("时间ms"))
           << kLineEnd;
    qint64 previous = 0;
    forEachRecord(in, recordBytes, [&](qint64 index, const char *bytes) {
        DepthFrameInfo record;
        std::memcpy(&record, bytes, sizeof(record));
        // Files without the "Save" mark have no time field, and reading there would take bytes of
        // the next record; their column shows 0.
        const qint64 time = saveMode ? qFromLittleEndian<qint64>(bytes + DepthFrameInfo::kRecordSize) : 0;
        // The first record is compared with itself, so a survey that starts at count 5000 is not
        // reported as a jump.
        if (index == 0)
            previous = record.nEncoder;
        // Subtracted in 64 bits, as two 32-bit counts of opposite sign can differ by more than 32
        // bits hold. A step from 150 to 250 is logged, one from 150 to 249 is not; the record is
        // written either way.
        const qint64 jump = std::llabs(qint64(record.nEncoder) - previous);
        if (jump > 99)
            qDebug("编码器数值大于100 ... %d, %d, %d, %d", int(index), int(previous), record.nEncoder, int(jump));
        previous = record.nEncoder;
        stream << format.arg(QString::number(record.nIndex), QString::number(record.nEncoder),
                             QString::number(double(record.nEncoder) * pulse, 'f', 1),
                             QString::number(double(record.fInclination), 'f', 2),
                             QString::number(double(record.fRoll), 'f', 2),
                             QString::number(double(record.fAzimuth), 'f', 2), QString::number(time))
               << kLineEnd;
    });
    in.close();
    stream.flush();
    out.close();
    qDebug("导出qsv文件成功!");
}

void MiscUtils::exportQsbFileToTxt(QString path)
{
    // The same name with the suffix "txt"; folders and the rest of the name stay.
    const QFileInfo info(path);
    QString name = info.fileName();
    // Cuts at the last dot and keeps it: "a.b.qsb" becomes "a.b.txt", and "scan" becomes
    // "scan.txt".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    name = dot >= 0 ? name.left(dot + 1) + QStringLiteral("txt") : name + QStringLiteral(".txt");
    const QString output = info.path() + QLatin1Char('/') + name;

    QFile in(path);
    ConvertFileHeader header;
    if (!RegularFile::openForReading(in, __func__) ||
        in.read(reinterpret_cast<char *>(&header), kQsbHeaderBytes) != kQsbHeaderBytes) {
        qWarning("读取文件头失败!\r\n");
        return;
    }
    if (namesItsInput(output, path, "exportQsbFileToTxt"))
        return;
    const qint32 width = header.width;
    // Must come before the row size is used: a width of 0 would make the remainder below divide by
    // zero.
    if (width < kQsbMinWidth) {
        qWarning("exportQsbFileToTxt: 文件头行宽无效, 拒绝处理 ... %d", width);
        return;
    }
    // Widened before multiplying, since a claimed width of 800,000,000 gives 2,400,000,000 bytes,
    // beyond 32 bits.
    const qint64 rowBytes = 3 * qint64(width);
    // The rows must fill the file exactly: at width 7, 42 data bytes pass as two rows and 50 are
    // refused. A file with no rows passes and yields just the heading line.
    if ((in.size() - kQsbHeaderBytes) % rowBytes != 0) {
        qWarning("文件大小错误!\r\n");
        return;
    }
    const char *raw = reinterpret_cast<const char *>(&header);
    qDebug("文件版本号 ... %s", storedText(raw, 100).constData());
    qDebug("钻孔编号 ... %s", storedText(raw + 100, 100).constData());
    qDebug("起始深度 ... %dcm", header.begin_depth);
    qDebug("钻孔直径 ... %dmm", header.bore_diameter);
    qDebug("罗盘类型 ... %d", header.compass_type);
    qDebug("罗盘安装方式 ... %d", header.compass_mode);
    qDebug("运动方向 ... %d", header.move_dir);
    qDebug("罗盘磁偏角 ... %d", header.declination);
    qDebug("编码器间距 ... %d", header.pulse_step);
    qDebug("中心坐标X ... %d", header.centre_x);
    qDebug("中心坐标Y ... %d", header.centre_y);
    qDebug("光环外径 ... %d", header.outer_radius);
    qDebug("光环内径 ... %d", header.inner_radius);
    qDebug("展开图像宽度 ... %d", header.width);
    // Logged as the header states it; the number of lines exported follows from the file size
    // instead.
    qDebug("展开图像高度 ... %d", header.rows);
    qDebug("总脉冲数 ... %d", header.total_pulses);

    QFile out(output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream stream(&out);
    const QString format = QStringLiteral("%1\t%2\t%3\t%4\t%5\t");
    stream << format.arg(QStringLiteral("序号"), QStringLiteral("编码器值"), QStringLiteral("倾角"),
                         QStringLiteral("滚角"), QStringLiteral("方位角"))
           << kLineEnd;
    forEachRecord(in, rowBytes, [&](qint64 index, const char *row) {
        // Offsets count back from the row's end, so they hold for any accepted width. In a 21-byte
        // row the four values start at bytes 3, 7, 11 and 15, and the last two bytes are not
        // printed.
        auto field = [&](qint64 fromEnd) {
            return QString::number(qFromLittleEndian<qint32>(row + rowBytes - fromEnd));
        };
        // The first column is the row's position in the file, counted from 0, not a stored number
        // as in the depth file dump.
        stream << format.arg(QString::number(index), field(18), field(14), field(10), field(6)) << kLineEnd;
    });
    stream.flush();
    out.close();
    in.close();
    qDebug("导出qsb文件成功!");
}
