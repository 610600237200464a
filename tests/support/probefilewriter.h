#pragma once

// Writers of synthetic probe data files for tests. Every header and record is written field by field at
// the byte offsets of the file formats (little-endian), independently of the in-memory structs, so
// that a test reading a file back through the program's structs checks their layout as well.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "datafiles/depthframeinfo.h"
#include "datafiles/fileheaderext.h"
#include "datafiles/grdatafilerecord.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/lynxheader.h"

// One row of an image data file (qsi): pixels and the 12-byte tail.
struct QsiRow {
    QVector<quint16> pixels; // RGB565 words; padded with zeros or cut to the row's pixel count
    ImageRowTail tail;
};

class ProbeFileWriter
{
public:
    // --- headers ---
    // A header as the stitching engine writes it: "qsi Ver20.06", header_size 512, the words 10 and 16
    // at 96/98, RGB565 masks, compass type 1, compass mode 1, forward motion, pulse step 0.5 mm (both
    // fields), start depth 0, the given row width. rows/total_pulses/data_size/file_length are 0
    // (writeQsi fills them).
    static LYNXheader qsiHeader(int width = 1286);
    // A depth-file header: as qsiHeader, with "qsv SaveVer20.06" in save mode (36-byte records) and
    // "qsv Ver20.06" otherwise (20-byte records).
    static LYNXheader qsvHeader(bool saveMode = false, int width = 1286);
    // A gamma-file header: "GRDATAVer1.0" when the records carry the second gamma channel, else
    // "GR Ver1.0"; hole diameter 96 mm, start depth 0.
    static LYNXheader grdHeader(bool secondChannel = true);

    // GB18030 version text, zero-filled within its 20 bytes.
    static void setVersion(LYNXheader &header, const QString &text);
    // Pulse step in 1/100000 mm into pulse_step_add, and in 1/1000 mm (truncated) into pulse_step.
    static void setPulseStepUnits(LYNXheader &header, int unitsOf100000thMm);

    // The 512 header bytes, field by field.
    static QByteArray headerBytes(const LYNXheader &header);

    // --- image data file (qsi) ---
    // A row whose pixel k is (k + 1) & 0xFFFF, so mirrored and rotated rows are easy to recognise.
    static QsiRow row(int width, qint32 encoder, qint16 inclination = 0, qint16 roll = 0, qint16 azimuth = 0);
    // The width * 2 bytes of one row: the pixels, then encoder, inclination, roll, azimuth, tail_flags.
    static QByteArray rowBytes(int width, const QsiRow &row);
    // Rows with the given encoder counts, attitude 0.
    static QVector<QsiRow> rowsWithEncoders(int width, const QVector<qint32> &encoders);
    // Header plus rows. With fillCounts the header's rows, total_pulses (last row's encoder), data_size
    // and file_length are set from the rows first; otherwise the header is written as given.
    static bool writeQsi(const QString &path, LYNXheader header, const QVector<QsiRow> &rows, bool fillCounts = true);
    // Writes rows into an existing (or new) file at row index firstRow, without truncating; seeking past
    // the end leaves a hole, so a file of several gigabytes costs only the bytes written.
    static bool writeQsiRowsAt(const QString &path, int width, qint64 firstRow, const QVector<QsiRow> &rows);

    // --- depth file (qsv) ---
    // Header plus one record per entry: the 20 bytes of the DepthFrameInfo, and in save mode (version
    // text containing "Save") the int64 time in ms (timesMs[i], or 0) and 8 bytes of 0xEE that no
    // reader interprets.
    static bool writeQsv(const QString &path, const LYNXheader &header, const QVector<DepthFrameInfo> &records,
                         const QVector<qint64> &timesMs = {});
    static QByteArray depthRecordBytes(const DepthFrameInfo &record, bool saveMode, qint64 timeMs = 0);
    // Records 0 .. count - 1 of a probe moving evenly: record n has index n and encoder n * encoderStep.
    static QVector<DepthFrameInfo> evenDepthRecords(int count, int encoderStep);
    // A save-mode depth file as a probe writes it, frame by frame: record n has index n, encoder
    // firstEncoder + n * encoderStep, a steady attitude and a time 50 ms after the one before. In the old
    // layout every record is followed by 4 zero bytes (40-byte records).
    static QByteArray probeDepthFile(int count, int firstEncoder, int encoderStep, bool oldLayout = false);
    // Record n of probeDepthFile.
    static DepthFrameInfo probeDepthRecord(int n, int firstEncoder, int encoderStep);
    // probeDepthFile's records after the given header, each in recordBytes bytes whatever the header's version
    // text says: 20 (the record alone), 36 (and its time and the 8 bytes no reader interprets) or 40 (those 36
    // and 4 zero bytes: the old layout).
    static QByteArray probeDepthFileInLayout(const LYNXheader &header, int count, int firstEncoder, int encoderStep,
                                             int recordBytes);

    // --- gamma data file (.grd) ---
    // Header plus 52-byte records, every field as given (also gr_data_2 when the header lacks
    // "GRDATAVer", so that readers can be shown to ignore it).
    static bool writeGrd(const QString &path, const LYNXheader &header, const QVector<GrDataFileRecord> &records);
    static QByteArray grdRecordBytes(const GrDataFileRecord &record);

    // --- companion file (qsx) ---
    static bool writeQsx(const QString &path, const LYNXheader &header, const FileHeaderExt &ext);

    // --- raw bytes, for broken files ---
    static bool writeBytes(const QString &path, const QByteArray &bytes);
    static bool appendBytes(const QString &path, const QByteArray &bytes);
    static QByteArray readBytes(const QString &path);
    // The header of a file as it stands: its first 512 bytes (zeros past the end of a shorter file).
    static LYNXheader readHeader(const QString &path);
    // What the header of the image data file at path tells of it that its rows do not: file_length (+24) and
    // data_size (+100) against the file's size, rows (+88) against its whole rows and total_pulses (+92)
    // against its last row's count, each read at its byte offset. Empty when they all agree.
    static QString headerDisagreement(const QString &path);
};
