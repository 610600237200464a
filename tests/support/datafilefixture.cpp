/*
 * Writes survey image files, their side files and database tables whose contents follow from the
 * row number. writeQsi is the base: the stale-header and card-damaged variants first write a
 * complete file with it and then overwrite a few bytes in place. fillPixelTable takes its angles
 * and counts from the same formulas as writeQsi, so a file and a table made with the same header,
 * row count and encoder step agree row by row. The side files take their base name from the image
 * file's path.
 */
#include "support/datafilefixture.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <QtEndian>

#include <functional>

#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

namespace
{

// Bounds the memory of one write: at 774 words a row, 20000 rows are about 31 MB. The table is
// filled in batches ten times as long.
constexpr qint64 kChunkRows = 20000;

// The three angle patterns repeat after 7, 11 and 360 rows, which share no factor, so the same
// combination comes back only after 27720 rows. A row read from the wrong place therefore tends to
// show in its angles.
qint16 inclinationOf(qint64 n)
{
    return qint16(n % 7);
}
qint16 rollOf(qint64 n)
{
    return qint16(n % 11);
}
qint16 azimuthOf(qint64 n)
{
    return qint16(n % 360);
}

// The three angles of a row as a probe records them, in tenths of a degree.
struct Attitude {
    qint16 inclination;
    qint16 roll;
    qint16 azimuth;
};

// Creates the pixel table and inserts the rows batch by batch, with attitudeOf giving the angles
// of each row number. Zero rows leave an empty table and count as success. A failed insert ends
// the filling at once, and nothing here removes the batches inserted before it.
bool fillRows(DataBaseOperation &db, const LYNXheader &header, qint64 rowCount, int encoderStep,
              const std::function<Attitude(qint64)> &attitudeOf)
{
    if (!db.createDataTable(DataBaseOperation::TablePixel))
        return false;
    QVector<int> pixels, encoders, anglesP, anglesR, anglesH, offsets;
    QVector<double> depths;
    for (qint64 done = 0; done < rowCount;) {
        const qint64 batch = qMin(kChunkRows * 10, rowCount - done);
        // The lists are reused, so without clearing them the earlier rows would be inserted again
        // with each batch.
        pixels.clear(), encoders.clear(), anglesP.clear(), anglesR.clear(), anglesH.clear(), offsets.clear();
        depths.clear();
        for (qint64 n = done; n < done + batch; ++n) {
            const Attitude a = attitudeOf(n);
            pixels << int(n);
            encoders << int(n * encoderStep);
            depths << DataFileFixture::rowDepth(header, n, encoderStep);
            anglesP << a.inclination;
            anglesR << a.roll;
            anglesH << a.azimuth;
            offsets << 0;
        }
        if (!db.insertPixelDataList(pixels, encoders, depths, anglesP, anglesR, anglesH, offsets))
            return false;
        done += batch;
    }
    return true;
}

} // namespace

LYNXheader DataFileFixture::header(int width, int startCm)
{
    LYNXheader h = ProbeFileWriter::qsiHeader(width);
    MiscUtils::setHeaderBeginDepth(&h, startCm);
    return h;
}

bool DataFileFixture::writeQsi(const QString &path, LYNXheader header, qint64 rowCount, int encoderStep)
{
    header.rows = qint32(rowCount);
    // The first row has count 0, so the total is one step short of rows times step: 5 rows at step
    // 20 end at 80.
    header.total_pulses = rowCount > 0 ? qint32((rowCount - 1) * encoderStep) : 0;
    // Both sizes stop at the largest 32-bit value instead of wrapping to a negative one. At 774
    // words a row that happens from 1387264 rows on.
    header.data_size = qint32(qMin<qint64>(rowCount * header.width * 2, 0x7FFFFFFF));
    header.file_length = qint32(qMin<qint64>(512 + rowCount * header.width * 2, 0x7FFFFFFF));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(ProbeFileWriter::headerBytes(header)) != 512)
        return false;
    // Every row shares the pixel pattern; only the tail changes.
    const QsiRow pattern = ProbeFileWriter::row(header.width, 0);
    QByteArray rowBytes = ProbeFileWriter::rowBytes(header.width, pattern);
    const int tailAt = rowBytes.size() - 12;
    QByteArray chunk;
    for (qint64 done = 0; done < rowCount;) {
        const qint64 batch = qMin(kChunkRows, rowCount - done);
        chunk.clear();
        chunk.reserve(int(batch * rowBytes.size()));
        for (qint64 n = done; n < done + batch; ++n) {
            QsiRow r = pattern;
            r.tail.encoder = qint32(n * encoderStep);
            r.tail.inclination = inclinationOf(n);
            r.tail.roll = rollOf(n);
            r.tail.azimuth = azimuthOf(n);
            const QByteArray bytes = ProbeFileWriter::rowBytes(header.width, r);
            // Only the 12 tail bytes differ between rows, so they are replaced in place in the
            // shared row, from offset 1536 when a row has 774 words.
            rowBytes.replace(tailAt, 12, bytes.constData() + tailAt, 12);
            chunk.append(rowBytes);
        }
        if (file.write(chunk) != chunk.size())
            return false;
        done += batch;
    }
    // QFile buffers its writes, so a full disk may show only here.
    return file.flush();
}

// Leaves all rowCount rows in the file under a header that declares headerRows. With 100 rows of
// 774 words and headerRows 10, the header gives a length of 15992 bytes while the file has 155312.
bool DataFileFixture::writeStaleHeaderQsi(const QString &path, LYNXheader header, qint64 rowCount, int encoderStep,
                                          int headerRows)
{
    if (!writeQsi(path, header, rowCount, encoderStep))
        return false;
    header.rows = headerRows;
    header.total_pulses = 0;
    header.data_size = headerRows * header.width * 2;
    header.file_length = 512 + header.data_size;
    QFile file(path);
    // ReadWrite keeps the rows already there, where WriteOnly alone would truncate the file. The
    // position starts at 0, so just the 512 header bytes are replaced.
    return file.open(QIODevice::ReadWrite) && file.write(ProbeFileWriter::headerBytes(header)) == 512 && file.flush();
}

// The result is in metres, from a start in cm and a step in mm: start 5000, step 1 mm, encoder
// step 20 and row 10 give 50.2. The travel is added whatever the header's move direction.
double DataFileFixture::rowDepth(const LYNXheader &header, qint64 n, int encoderStep)
{
    return MiscUtils::getHeaderBeginDepth(&header) / 100.0 +
           MiscUtils::getHeaderPulseStep(&header) * double(n * encoderStep) / 1000.0;
}

bool DataFileFixture::fillPixelTable(DataBaseOperation &db, const LYNXheader &header, qint64 rowCount, int encoderStep)
{
    return fillRows(db, header, rowCount, encoderStep, [](qint64 n) {
        return Attitude{inclinationOf(n), rollOf(n), azimuthOf(n)};
    });
}

bool DataFileFixture::fillStraightHolePixelTable(DataBaseOperation &db, const LYNXheader &header, qint64 rowCount,
                                                 int encoderStep, double azimuth, double inclination)
{
    // Angles are stored in tenths of a degree, the azimuth as its difference from 180: azimuth 90
    // becomes -900, and inclination 45.5 becomes 455.
    const Attitude attitude{qint16(qRound(inclination * 10.0)), 0, qint16(qRound((azimuth - 180.0) * 10.0))};
    return fillRows(db, header, rowCount, encoderStep, [attitude](qint64) { return attitude; });
}

// Recases the default endings after the image file's suffix: QSI gives capitals, qsi small
// letters, and a mixed one such as Qsi a single capital. Digits and punctuation before the first
// letter are passed over, so -1.qsv becomes -1.Qsv.
DataFileFixture::SideFileEndings DataFileFixture::SideFileEndings::like(const QString &qsiPath)
{
    const QString suffix = QFileInfo(qsiPath).suffix();
    const auto inCase = [&suffix](const QString &ending) {
        if (suffix == suffix.toUpper())
            return ending.toUpper();
        if (suffix == suffix.toLower())
            return ending.toLower();
        // The first letter in capitals, the rest not.
        QString out = ending.toLower();
        for (int i = 0; i < out.size(); ++i) {
            if (out.at(i).isLetter()) {
                out[i] = out.at(i).toUpper();
                break;
            }
        }
        return out;
    };
    SideFileEndings endings;
    endings.grd = inCase(endings.grd);
    endings.depth = inCase(endings.depth);
    endings.recording = inCase(endings.recording);
    return endings;
}

bool DataFileFixture::writeSideFiles(const QString &qsiPath, int width, int startCm, int encoderStep, int grSamples,
                                     int frames)
{
    return writeSideFiles(qsiPath, width, startCm, encoderStep, grSamples, frames, SideFileEndings());
}

bool DataFileFixture::writeSideFiles(const QString &qsiPath, int width, int startCm, int encoderStep, int grSamples,
                                     int frames, const SideFileEndings &endings)
{
    const QFileInfo info(qsiPath);
    // baseName stops at the first dot, so a.b.qsi gets side files that begin with a.
    const QString base = info.absolutePath() + QLatin1Char('/') + info.baseName();
    LYNXheader grd = ProbeFileWriter::grdHeader(true);
    MiscUtils::setHeaderBeginDepth(&grd, startCm);
    QVector<GrDataFileRecord> samples;
    for (int i = 0; i < grSamples; ++i) {
        GrDataFileRecord r;
        // Record depths are in mm, one every 100 mm: a start of 5000 cm gives 50000, 50100 and so
        // on.
        r.depth = startCm * 10 + 100 * i;
        r.gr_data = 50 + i;
        r.temp_data = 20;
        samples << r;
    }
    LYNXheader qsv = ProbeFileWriter::qsvHeader(false, width);
    MiscUtils::setHeaderBeginDepth(&qsv, startCm);
    // The files are written in this order, and the first failure keeps the later ones from being
    // written.
    return ProbeFileWriter::writeGrd(base + endings.grd, grd, samples) &&
           ProbeFileWriter::writeQsv(base + endings.depth, qsv,
                                     ProbeFileWriter::evenDepthRecords(frames, encoderStep)) &&
           ProbeFileWriter::writeBytes(base + endings.recording, QByteArray("recording"));
}

bool DataFileFixture::writeCardDamagedQsi(const QString &path, LYNXheader header, qint64 rowCount, int encoderStep,
                                          int damagedRows, bool headerToo)
{
    if (!writeQsi(path, header, rowCount, encoderStep))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 rowBytes = qint64(header.width) * 2;
    const qint32 little = qToLittleEndian(kCardDamagedCount);
    const QByteArray count(reinterpret_cast<const char *>(&little), 4);
    // Damages the last damagedRows rows, or all of them if the file has fewer. Only the four count
    // bytes change, so the angles after them stay valid.
    for (qint64 n = qMax<qint64>(0, rowCount - damagedRows); n < rowCount; ++n) {
        // The row's count opens its 12-byte tail.
        if (!file.seek(512 + (n + 1) * rowBytes - 12) || file.write(count) != 4)
            return false;
    }
    return !headerToo || (file.seek(92) && file.write(count) == 4);
}

// Takes the record depths as given, in mm, so they may repeat or run backwards; startCm goes only
// into the headers and does not shift them. gammaAt is keyed by record index, not by depth: an
// entry of 500 at 2 gives 100, 101, 500, 103.
bool DataFileFixture::writeGammaLog(const QString &qsiPath, int width, int startCm, const QVector<int> &depthsMm,
                                    int frames, const QMap<int, double> &gammaAt)
{
    const QFileInfo info(qsiPath);
    const QString base = info.absolutePath() + QLatin1Char('/') + info.baseName();
    LYNXheader grd = ProbeFileWriter::grdHeader(true);
    MiscUtils::setHeaderBeginDepth(&grd, startCm);
    QVector<GrDataFileRecord> records;
    for (int i = 0; i < depthsMm.size(); ++i) {
        GrDataFileRecord r;
        r.depth = depthsMm.at(i);
        r.time = 1000 + i;
        r.gr_data = gammaAt.value(i, 100 + i);
        r.temp_data = 20;
        records << r;
    }
    LYNXheader qsv = ProbeFileWriter::qsvHeader(false, width);
    MiscUtils::setHeaderBeginDepth(&qsv, startCm);
    return ProbeFileWriter::writeGrd(base + QStringLiteral(".grd"), grd, records) &&
           ProbeFileWriter::writeQsv(base + QStringLiteral("-1.qsv"), qsv,
                                     ProbeFileWriter::evenDepthRecords(frames, 20));
}
