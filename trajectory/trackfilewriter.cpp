#include "trajectory/trackfilewriter.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "trajectory/trackdesignstore.h"
#include "trajectory/trackrecord.h"

namespace
{
constexpr int kHeaderSize = 512;
constexpr qint64 kChunkBytes = 4 << 20;
constexpr double kStationSpacingCm = 10.0;
} // namespace

void TrackFileWriter::setTextField(char *field, int fieldSize, const QByteArray &text, int maxChars)
{
    std::memset(field, 0, size_t(fieldSize));
    const int n = qMin(qMin(text.size(), maxChars), fieldSize - 1);
    if (n > 0)
        std::memcpy(field, text.constData(), size_t(n));
}

void TrackFileWriter::fillTrackFileHeader(TrackFileHeader &t, const LYNXheader &source)
{
    // Every byte not named below is zero, whatever the block held.
    std::memset(&t, 0, sizeof(t));
    const char *version = MiscUtils::isInclinometerQsiFile(&source) ? "QNV Ver2025.05.15" : "QNV Ver2019.11.23";
    setTextField(t.szVersion, sizeof(t.szVersion), QByteArray(version), 19);
    t.nHeaderSize = kHeaderSize;
    std::memset(t.reserved_24, 0, sizeof(t.reserved_24));
    fillFileFields(t, source);
    t.nFormat = 1;
    std::memset(t.szReserved, 0, sizeof(t.szReserved));
    t.nHolePurpose = 0;
    t.nHoleLayout = 0;
    std::memset(t.szWorkingFace, 0, sizeof(t.szWorkingFace));
    std::memset(t.szDrillSite, 0, sizeof(t.szDrillSite));
    t.dDesignInclination = 90.0;
    t.dDesignAzimuth = 0.0;
    t.dCollarEast = 0.0;
    t.dCollarNorth = 0.0;
    t.dCollarElevation = 0.0;
    t.dPitchAmend = 0.0;
    t.dHeadingAmend = 0.0;
    t.dAllowedUpDown = 1.0;
    t.dAllowedLeftRight = 1.0;
    t.dAllowedFinal = 1.0;
}

void TrackFileWriter::fillFileFields(TrackFileHeader &t, const LYNXheader &source)
{
    // At most 30 bytes, cut between characters.
    std::memset(t.szHoleNo, 0, sizeof(t.szHoleNo));
    LYNXheader::setFieldText(t.szHoleNo, 31, source.boreNumberText());
    setTextField(t.szDiameter, sizeof(t.szDiameter), QByteArray::number(source.bore_diameter), 3);
    setTextField(t.szPulseStep, sizeof(t.szPulseStep),
                 QByteArray::number(MiscUtils::getHeaderPulseStep(&source), 'f', 5), 5);
    setTextField(t.szStartDepth, sizeof(t.szStartDepth),
                 QByteArray::number(MiscUtils::getHeaderBeginDepth(&source) / 100.0, 'f', 2), 5);
    setTextField(t.szDeclination, sizeof(t.szDeclination), QByteArray::number(source.declination), 3);
    t.nCompassMode = source.compass_mode;
}

void TrackFileWriter::setHoleDepth(TrackFileHeader &t, double metres)
{
    setTextField(t.szHoleDepth, sizeof(t.szHoleDepth), QByteArray::number(metres, 'f', 2), 6);
}

TrackFileWriter::Result TrackFileWriter::exportTrackFile(const QString &imagePath, const QString &qsgPath,
                                                         double spacingCm, const std::function<void(int)> &progress)
{
    QFile source(imagePath);
    LYNXheader lynx;
    std::memset(&lynx, 0, sizeof(lynx));
    if (!RegularFile::openForReading(source, __func__) ||
        source.read(reinterpret_cast<char *>(&lynx), kHeaderSize) != kHeaderSize) {
        qWarning("exportTrackFile: 读取源文件失败 ... %s", qUtf8Printable(imagePath));
        return SourceUnreadable;
    }
    // A row must hold at least one pixel before its 6-word tail: a narrower width would never advance
    // through the file or would read the tail before the row.
    if (lynx.width <= ImageRowTail::kWords) {
        qWarning("exportTrackFile: 行宽不对 ... %d, %s", lynx.width, qUtf8Printable(imagePath));
        return SourceUnreadable;
    }
    if (!std::isfinite(spacingCm))
        spacingCm = 0.0;

    // What was entered for the file in the parameter dialog, its declination among it, when its companion keeps it.
    FileHeaderExt kept{};
    TrackDesignStore::Parameters params;
    const bool keptParams =
        TrackDesignStore::readFromCompanion(imagePath, kept) && TrackDesignStore::readParameters(kept, params);
    if (keptParams)
        lynx.declination = params.declination;
    TrackFileHeader header;
    std::memset(&header, 0, sizeof(header));
    fillTrackFileHeader(header, lynx);
    TrackDesignStore::Design design;
    if (TrackDesignStore::read(kept, design)) {
        header.dDesignInclination = design.inclination;
        header.dDesignAzimuth = design.azimuth;
    }
    if (keptParams)
        TrackDesignStore::apply(params, header);

    SafeFileWriter out(qsgPath);
    if (!out.open() || !out.write(reinterpret_cast<const char *>(&header), kHeaderSize))
        return WriteFailed;
    if (progress)
        progress(20);

    const double pulseStep = MiscUtils::getHeaderPulseStep(&lynx);
    const bool storedType = lynx.versionText().contains(QLatin1String("Save"));
    if (storedType)
        qDebug("检测到存储式成像数据！");
    const bool newVersion = MiscUtils::isInclinometerQsiFile(&lynx);

    const qint64 rowBytes = lynx.rowBytes();
    // The buffer never outgrows the rows the file holds: a header's width alone (up to 4 GB a row) must not
    // size it. A row wider than the data holds no record.
    const qint64 dataBytes = qMax<qint64>(0, source.size() - kHeaderSize);
    const bool anyRow = rowBytes <= dataBytes;
    const qint64 chunkRows = anyRow ? qBound<qint64>(1, kChunkBytes / rowBytes, dataBytes / rowBytes) : 0;
    std::vector<char> buffer(size_t(chunkRows * rowBytes));
    QByteArray records;
    double last = 0.0;
    double lastStation = 0.0;
    bool anyStation = false;
    ImageRowTail lastTail{};
    bool anyRowRead = false;
    while (anyRow) {
        const qint64 got = source.read(buffer.data(), chunkRows * rowBytes);
        if (got < 0) {
            qWarning("exportTrackFile: 读取源文件失败 ... %s", qUtf8Printable(imagePath));
            out.cancel();
            return SourceUnreadable;
        }
        const qint64 rows = got / rowBytes; // a trailing part shorter than a row ends the file
        records.clear();
        for (qint64 r = 0; r < rows; ++r) {
            const char *tailBytes = buffer.data() + (r + 1) * rowBytes - ImageRowTail::kBytes;
            ImageRowTail tail;
            tail.encoder = qFromLittleEndian<qint32>(tailBytes);
            tail.inclination = qFromLittleEndian<qint16>(tailBytes + 4);
            tail.roll = qFromLittleEndian<qint16>(tailBytes + 6);
            tail.azimuth = qFromLittleEndian<qint16>(tailBytes + 8);
            tail.tail_flags = qFromLittleEndian<qint16>(tailBytes + 10);
            lastTail = tail;
            anyRowRead = true;
            // The hole's stations are 10 cm apart whatever spacing the records take (the trajectory reads the
            // rows so, closing with the last row), and the hole's depth is its last station's.
            if ((tail.encoder - lastStation) * pulseStep / 10.0 >= kStationSpacingCm) {
                lastStation = tail.encoder;
                anyStation = true;
            }
            const double length = (tail.encoder - last) * pulseStep / 10.0;
            if (length < spacingCm)
                continue;
            const TrackRecord record = TrackRecord::fromRow(tail, storedType, newVersion);
            records.append(reinterpret_cast<const char *>(&record), sizeof(record));
            last = tail.encoder;
        }
        if (!records.isEmpty() && !out.write(records))
            return WriteFailed;
        if (got < chunkRows * rowBytes)
            break;
    }
    // The hole ends at its last row, mostly short of a whole spacing beyond the last record: as its trajectory does,
    // the file closes with that row, and the hole's depth is taken there. A last row already written, or lying above
    // the last record or station, adds nothing.
    if (anyRowRead) {
        if ((lastTail.encoder - lastStation) * pulseStep / 10.0 > 0.0) {
            lastStation = lastTail.encoder;
            anyStation = true;
        }
        if ((lastTail.encoder - last) * pulseStep / 10.0 > 0.0) {
            const TrackRecord record = TrackRecord::fromRow(lastTail, storedType, newVersion);
            if (!out.write(reinterpret_cast<const char *>(&record), sizeof(record)))
                return WriteFailed;
            last = lastTail.encoder;
        }
    }

    // The depth as the trajectory computes it for its stations (in single precision), so that this header
    // and the parameter dialog and workbook of the open file give the same text.
    const double startDepth = MiscUtils::getHeaderBeginDepth(&lynx) / 100.0;
    setHoleDepth(header, anyStation ? double(float(startDepth + pulseStep * lastStation / 1000.0)) : 0.0);
    const double rounded = std::floor(spacingCm + 0.5);
    const int spacing = int(qBound(-99999.0, rounded, 99999.0));
    setTextField(header.szPointSpacing, sizeof(header.szPointSpacing), QByteArray::number(spacing), 5);
    if (!out.seek(0) || !out.write(reinterpret_cast<const char *>(&header), kHeaderSize) || !out.commit())
        return WriteFailed;
    return Written;
}
