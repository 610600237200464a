/*
 * Builds whole files in memory, a 512-byte header from headerBytes followed by the encoded
 * records, and stores them through writeFile. The put helpers place each value at a fixed offset
 * of a zero-filled buffer, so bytes that are not set stay zero. The other header makers start from
 * qsiHeader and replace the version text. writeQsiRowsAt works on the file on disk instead, and
 * headerDisagreement reads a file back to compare its header with its data.
 */
#include "support/probefilewriter.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>
#include <QtEndian>

#include <cstring>

namespace
{

// The type argument fixes how many bytes are written, so callers name it explicitly where a
// field's own type might differ from its width in the file. The bounds check is an assertion and
// does nothing in builds without assertions.
template <typename T> void put(QByteArray &bytes, int offset, T value)
{
    Q_ASSERT(offset + int(sizeof(T)) <= bytes.size());
    qToLittleEndian(value, bytes.data() + offset);
}

// Copies the bit pattern into an integer of the same size, so that the byte order conversion in
// put applies to floats too; a cast would convert the value instead.
void putFloat(QByteArray &bytes, int offset, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    put<quint32>(bytes, offset, bits);
}

void putDouble(QByteArray &bytes, int offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    put<quint64>(bytes, offset, bits);
}

// Copies bytes as they are, with no byte order conversion and no bounds check: offset + size must
// lie within the buffer and data must hold size bytes.
void putRaw(QByteArray &bytes, int offset, const char *data, int size)
{
    std::memcpy(bytes.data() + offset, data, size_t(size));
}

// True only when every byte was accepted and the flush succeeded, so a short write counts as
// failure. The mode decides whether old content is replaced or extended.
bool writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    if (!file.open(mode))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

LYNXheader ProbeFileWriter::qsiHeader(int width)
{
    LYNXheader header = {};
    setVersion(header, QStringLiteral("qsi Ver20.06"));
    header.header_size = 512;
    header.file_length = 512;
    header.width = width;
    header.word_96 = 10;
    header.word_98 = 16;
    header.red_mask = 0xF800;
    header.green_mask = 0x07E0;
    header.blue_mask = 0x001F;
    header.compass_type = 1;
    header.compass_mode = 1;
    header.move_dir = 1;
    header.bore_diameter = 96;
    // 50000 units go into pulse_step_add and 500 into pulse_step.
    setPulseStepUnits(header, 50000);
    return header;
}

LYNXheader ProbeFileWriter::qsvHeader(bool saveMode, int width)
{
    LYNXheader header = qsiHeader(width);
    setVersion(header, saveMode ? QStringLiteral("qsv SaveVer20.06") : QStringLiteral("qsv Ver20.06"));
    return header;
}

LYNXheader ProbeFileWriter::grdHeader(bool secondChannel)
{
    // The width has no bearing on the records of a gamma file; it is the default of qsiHeader.
    LYNXheader header = qsiHeader(1286);
    setVersion(header, secondChannel ? QStringLiteral("GRDATAVer1.0") : QStringLiteral("GR Ver1.0"));
    return header;
}

void ProbeFileWriter::setVersion(LYNXheader &header, const QString &text)
{
    // Cleared first, because the header may already hold a longer text whose end would otherwise
    // remain. A text of 20 bytes or more fills the field and leaves no terminating zero.
    std::memset(header.version, 0, sizeof(header.version));
    const QByteArray bytes = QTextCodec::codecForName("GB18030")->fromUnicode(text);
    std::memcpy(header.version, bytes.constData(), size_t(qMin(bytes.size(), int(sizeof(header.version)))));
}

void ProbeFileWriter::setPulseStepUnits(LYNXheader &header, int units)
{
    header.pulse_step_add = units;
    // The short field holds the step in units a hundred times coarser, and the division drops the
    // remainder: 50050 gives 500. It has 16 bits, so units must stay below 3276800 to fit.
    header.pulse_step = qint16(units / 100);
}

// The fields follow each other without gaps, each offset being the previous one plus the previous
// field's size, up to 164 + 348 = 512. A field moved or resized here shifts everything after it
// and must be matched by the readers.
QByteArray ProbeFileWriter::headerBytes(const LYNXheader &h)
{
    QByteArray bytes(512, '\0');
    putRaw(bytes, 0, h.version, 20);
    put<qint32>(bytes, 20, h.header_size);
    put<qint32>(bytes, 24, h.file_length);
    putRaw(bytes, 28, h.bore_number, 40);
    put<qint16>(bytes, 68, h.declination);
    put<qint16>(bytes, 70, h.pulse_step);
    put<qint16>(bytes, 72, h.centre_x);
    put<qint16>(bytes, 74, h.centre_y);
    put<qint16>(bytes, 76, h.outer_radius);
    put<qint16>(bytes, 78, h.inner_radius);
    put<qint16>(bytes, 80, h.bore_diameter);
    put<qint16>(bytes, 82, h.begin_depth);
    put<qint32>(bytes, 84, h.width);
    put<qint32>(bytes, 88, h.rows);
    put<qint32>(bytes, 92, h.total_pulses);
    put<qint16>(bytes, 96, h.word_96);
    put<qint16>(bytes, 98, h.word_98);
    put<qint32>(bytes, 100, h.data_size);
    putRaw(bytes, 104, h.reserved_104, 20);
    put<qint32>(bytes, 124, h.red_mask);
    put<qint32>(bytes, 128, h.green_mask);
    put<qint32>(bytes, 132, h.blue_mask);
    put<qint32>(bytes, 136, h.compass_type);
    put<qint32>(bytes, 140, h.compass_mode);
    put<qint32>(bytes, 144, h.move_dir);
    putFloat(bytes, 148, h.section_length);
    putFloat(bytes, 152, h.section_step);
    put<qint32>(bytes, 156, h.begin_depth_add);
    put<qint32>(bytes, 160, h.pulse_step_add);
    putRaw(bytes, 164, h.reserved_164, 348);
    return bytes;
}

QsiRow ProbeFileWriter::row(int width, qint32 encoder, qint16 inclination, qint16 roll, qint16 azimuth)
{
    QsiRow row;
    // The width counts 16-bit words and includes the tail, so a width of 1286 leaves 1280 pixels.
    // A width smaller than the tail gives a row without pixels.
    const int pixelCount = qMax(0, width - ImageRowTail::kWords);
    row.pixels.resize(pixelCount);
    for (int k = 0; k < pixelCount; ++k)
        row.pixels[k] = quint16((k + 1) & 0xFFFF);
    row.tail.encoder = encoder;
    row.tail.inclination = inclination;
    row.tail.roll = roll;
    row.tail.azimuth = azimuth;
    return row;
}

// The size follows from width and not from the pixels in row, so that every row of a file has the
// same length and can be found by multiplication. The tail starts right after the last pixel, at
// byte 2560 for a width of 1286.
QByteArray ProbeFileWriter::rowBytes(int width, const QsiRow &row)
{
    const int pixelCount = qMax(0, width - ImageRowTail::kWords);
    QByteArray bytes(pixelCount * 2 + ImageRowTail::kBytes, '\0');
    for (int k = 0; k < pixelCount && k < row.pixels.size(); ++k)
        put<quint16>(bytes, k * 2, row.pixels[k]);
    const int tail = pixelCount * 2;
    put<qint32>(bytes, tail, row.tail.encoder);
    put<qint16>(bytes, tail + 4, row.tail.inclination);
    put<qint16>(bytes, tail + 6, row.tail.roll);
    put<qint16>(bytes, tail + 8, row.tail.azimuth);
    put<qint16>(bytes, tail + 10, row.tail.tail_flags);
    return bytes;
}

QVector<QsiRow> ProbeFileWriter::rowsWithEncoders(int width, const QVector<qint32> &encoders)
{
    QVector<QsiRow> rows;
    for (qint32 encoder : encoders)
        rows.append(row(width, encoder));
    return rows;
}

// The header is taken by value, so filling in the counts leaves the caller's copy as it was. With
// fillCounts off, a test can store counts that contradict the rows.
bool ProbeFileWriter::writeQsi(const QString &path, LYNXheader header, const QVector<QsiRow> &rows, bool fillCounts)
{
    if (fillCounts) {
        header.rows = rows.size();
        // Taken from the last row as it stands, not from the largest encoder, which matters when
        // the counts do not rise.
        header.total_pulses = rows.isEmpty() ? 0 : rows.last().tail.encoder;
        header.data_size = rows.size() * header.width * 2;
        header.file_length = 512 + header.data_size;
    }
    QByteArray bytes = headerBytes(header);
    for (const QsiRow &row : rows)
        bytes += rowBytes(header.width, row);
    return writeFile(path, bytes, QIODevice::WriteOnly | QIODevice::Truncate);
}

bool ProbeFileWriter::writeQsiRowsAt(const QString &path, int width, qint64 firstRow, const QVector<QsiRow> &rows)
{
    QFile file(path);
    // ReadWrite creates a missing file but keeps the content of an existing one. The header area
    // is not touched, so in a new file the first 512 bytes are left to be filled separately.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // firstRow is 64 bits wide, which makes the whole product 64-bit, so positions beyond 2 GiB do
    // not overflow.
    if (!file.seek(512 + firstRow * width * 2))
        return false;
    for (const QsiRow &row : rows) {
        const QByteArray bytes = rowBytes(width, row);
        if (file.write(bytes) != bytes.size())
            return false;
    }
    return file.flush();
}

QByteArray ProbeFileWriter::depthRecordBytes(const DepthFrameInfo &record, bool saveMode, qint64 timeMs)
{
    // A plain record ends after the azimuth at byte 20; save mode adds 8 bytes of time and 8
    // filler bytes, which makes 36.
    QByteArray bytes(saveMode ? DepthFrameInfo::kSaveRecordSize : DepthFrameInfo::kRecordSize, '\0');
    put<qint32>(bytes, 0, record.nIndex);
    put<qint32>(bytes, 4, record.nEncoder);
    putFloat(bytes, 8, record.fInclination);
    putFloat(bytes, 12, record.fRoll);
    putFloat(bytes, 16, record.fAzimuth);
    if (saveMode) {
        put<qint64>(bytes, 20, timeMs);
        std::memset(bytes.data() + 28, 0xEE, 8);
    }
    return bytes;
}

QVector<DepthFrameInfo> ProbeFileWriter::evenDepthRecords(int count, int encoderStep)
{
    QVector<DepthFrameInfo> records;
    for (int i = 0; i < count; ++i) {
        // Value initialisation sets the attitude to zero, since only index and encoder are
        // assigned below.
        DepthFrameInfo f{};
        f.nIndex = i;
        f.nEncoder = i * encoderStep;
        records << f;
    }
    return records;
}

QByteArray ProbeFileWriter::probeDepthFile(int count, int firstEncoder, int encoderStep, bool oldLayout)
{
    return probeDepthFileInLayout(qsvHeader(true), count, firstEncoder, encoderStep, oldLayout ? 40 : 36);
}

// Inclination rises by 0.01 per record, so record 10 has 1.6, while roll and azimuth stay
// constant. With firstEncoder 100 and encoderStep 5, record 3 has encoder 115.
DepthFrameInfo ProbeFileWriter::probeDepthRecord(int n, int firstEncoder, int encoderStep)
{
    DepthFrameInfo r;
    r.nIndex = n;
    r.nEncoder = firstEncoder + encoderStep * n;
    r.fInclination = 1.5f + 0.01f * n;
    r.fRoll = -2.0f;
    r.fAzimuth = 180.0f;
    return r;
}

QByteArray ProbeFileWriter::probeDepthFileInLayout(const LYNXheader &header, int count, int firstEncoder,
                                                   int encoderStep, int recordBytes)
{
    QByteArray bytes = headerBytes(header);
    for (int i = 0; i < count; ++i) {
        // Every record is built in the 36-byte save layout first and then fitted to recordBytes:
        // 20 cuts off the time and the filler, 36 leaves it unchanged and 40 adds four zeros.
        QByteArray record =
            depthRecordBytes(probeDepthRecord(i, firstEncoder, encoderStep), true, 1700000000000LL + 50 * i);
        if (recordBytes < record.size())
            record.truncate(recordBytes);
        else
            record.append(QByteArray(recordBytes - record.size(), '\0'));
        bytes += record;
    }
    return bytes;
}

bool ProbeFileWriter::writeQsv(const QString &path, const LYNXheader &header, const QVector<DepthFrameInfo> &records,
                               const QVector<qint64> &timesMs)
{
    // The record size follows the header's own version text, so the two agree in the file. To make
    // them differ, use probeDepthFileInLayout.
    const bool saveMode = header.versionText().contains(QLatin1String("Save"));
    QByteArray bytes = headerBytes(header);
    for (int i = 0; i < records.size(); ++i)
        bytes += depthRecordBytes(records[i], saveMode, i < timesMs.size() ? timesMs[i] : 0);
    return writeFile(path, bytes, QIODevice::WriteOnly | QIODevice::Truncate);
}

QByteArray ProbeFileWriter::grdRecordBytes(const GrDataFileRecord &record)
{
    // 4 bytes of depth, 8 of time, three doubles and 16 reserved bytes make 52. The 64-bit values
    // start at offsets 4, 12, 20 and 28, so a struct reading these bytes directly must be packed.
    QByteArray bytes(52, '\0');
    put<qint32>(bytes, 0, record.depth);
    put<qint64>(bytes, 4, record.time);
    putDouble(bytes, 12, record.gr_data);
    putDouble(bytes, 20, record.temp_data);
    putDouble(bytes, 28, record.gr_data_2);
    putRaw(bytes, 36, record.reserved, 16);
    return bytes;
}

bool ProbeFileWriter::writeGrd(const QString &path, const LYNXheader &header, const QVector<GrDataFileRecord> &records)
{
    QByteArray bytes = headerBytes(header);
    for (const GrDataFileRecord &record : records)
        bytes += grdRecordBytes(record);
    return writeFile(path, bytes, QIODevice::WriteOnly | QIODevice::Truncate);
}

bool ProbeFileWriter::writeQsx(const QString &path, const LYNXheader &header, const FileHeaderExt &ext)
{
    QByteArray bytes = headerBytes(header);
    // Unlike the header, the extension is appended as its memory image, so its layout in the file
    // is that of the struct in this build.
    bytes.append(reinterpret_cast<const char *>(&ext), int(sizeof(ext)));
    return writeFile(path, bytes, QIODevice::WriteOnly | QIODevice::Truncate);
}

bool ProbeFileWriter::writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeFile(path, bytes, QIODevice::WriteOnly | QIODevice::Truncate);
}

bool ProbeFileWriter::appendBytes(const QString &path, const QByteArray &bytes)
{
    return writeFile(path, bytes, QIODevice::WriteOnly | QIODevice::Append);
}

// An empty result can mean an empty file as well as one that could not be opened.
QByteArray ProbeFileWriter::readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

LYNXheader ProbeFileWriter::readHeader(const QString &path)
{
    LYNXheader header = {};
    QFile file(path);
    // The bytes go straight into the struct, which therefore has to match the file's layout. A
    // file that cannot be opened gives an all-zero header.
    if (file.open(QIODevice::ReadOnly))
        file.read(reinterpret_cast<char *>(&header), 512);
    return header;
}

// Works on the raw bytes, so that an error in the header struct cannot hide a disagreement. The
// row size comes from the width at offset 84, and the other counts are then derived from the
// file's size. All differences are collected, not just the first.
QString ProbeFileWriter::headerDisagreement(const QString &path)
{
    const QByteArray bytes = readBytes(path);
    if (bytes.size() < 512)
        return QStringLiteral("%1 bytes: no header").arg(bytes.size());
    auto field = [&bytes](int offset) { return qFromLittleEndian<qint32>(bytes.constData() + offset); };
    const qint64 rowBytes = 2 * qint64(field(84));
    // A row has to be longer than its 12-byte tail; this also keeps zero and negative widths out
    // of the divisions below.
    if (rowBytes <= 12)
        return QStringLiteral("width %1").arg(field(84));
    const qint64 data = bytes.size() - 512;
    const qint64 rows = data / rowBytes;
    // The encoder is the first field of the tail, 12 bytes before the end of the last whole row:
    // with width 1286 and 3 rows that is 512 + 7716 - 12 = 8216. Without a whole row the expected
    // count is 0.
    const qint32 last = rows > 0 ? qFromLittleEndian<qint32>(bytes.constData() + 512 + rows * rowBytes - 12) : 0;
    QStringList said;
    if (field(24) != bytes.size())
        said << QStringLiteral("file_length %1, file %2 bytes").arg(field(24)).arg(bytes.size());
    if (field(100) != data)
        said << QStringLiteral("data_size %1, data %2 bytes").arg(field(100)).arg(data);
    // Bytes left over after the last whole row are reported even when the row count itself is
    // right.
    if (field(88) != rows || data % rowBytes != 0)
        said << QStringLiteral("rows %1, file %2 rows and %3 bytes").arg(field(88)).arg(rows).arg(data % rowBytes);
    if (field(92) != last)
        said << QStringLiteral("total_pulses %1, last row's count %2").arg(field(92)).arg(last);
    return said.join(QStringLiteral("; "));
}
