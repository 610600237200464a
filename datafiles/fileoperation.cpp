/*
 * Reads and writes the survey's data files through one QFile, whose kind and mode are set by
 * openFile() and steer the other methods. A file opened for reading has its header loaded into
 * m_fileHeader first; the row, depth and trajectory readers take row width, pulse step and
 * direction from there, so they need a successful openFile() before them. They fetch large blocks,
 * split them into rows or records and append the results to the caller's list. New files are
 * written under a temporary name, and closeFile() moves them to their real one.
 */
#include "datafiles/fileoperation.h"

#include "datafiles/depthfilelayout.h"
#include "datafiles/dataroot.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "datafiles/toolfilecheck.h"

#include <QDebug>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace
{

// Length of the header block at the start of a file; rows and records are counted from this
// offset.
constexpr qint64 kHeaderSize = 512;
constexpr double kDegToRad = 0.017453292519943295;
// Sequential readers fetch about this many bytes per read.
constexpr qint64 kChunkBytes = 1 << 20;

// The tail is the last kBytes of a row, behind its pixels. It is copied out rather than cast in
// place, since a row in a byte buffer need not be aligned for it.
ImageRowTail tailOf(const char *row, qint64 rowBytes)
{
    ImageRowTail tail;
    std::memcpy(&tail, row + rowBytes - ImageRowTail::kBytes, ImageRowTail::kBytes);
    return tail;
}

// Builds a display row from the raw bytes of one file row, turning its pixels right by shift (0..n-1).
QSharedPointer<ImageRowInfo> makeRow(const char *raw, quint16 n, int shift)
{
    QSharedPointer<ImageRowInfo> row = QSharedPointer<ImageRowInfo>::create();
    row->pPixels = new quint16[n];
    row->nPixelCount = n;
    // Pixel j moves to (j + shift) mod n.
    std::memcpy(row->pPixels + shift, raw, size_t(n - shift) * 2);
    // The last shift pixels wrap round to the front: with n = 5 and shift = 2, pixels 0 to 2 land
    // at 2 to 4 and pixels 3 and 4 at 0 and 1.
    std::memcpy(row->pPixels, raw + size_t(n - shift) * 2, size_t(shift) * 2);
    return row;
}

} // namespace

FileOperation::FileOperation(QObject *parent) : QObject(parent)
{
    init();
}

// Device and inode tell one file from another, while size and modification time tell whether the
// same file has changed. isOpenForReading() compares all of them.
FileOperation::FileIdentity FileOperation::FileIdentity::of(const struct stat &st)
{
    FileIdentity id;
    id.valid = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.mtimeSec = qint64(st.st_mtim.tv_sec);
    id.mtimeNsec = qint64(st.st_mtim.tv_nsec);
    return id;
}

FileOperation::~FileOperation()
{
    // In a write mode this also moves the temporary file to its real name; call discardFile()
    // first to drop it instead.
    closeFile();
}

void FileOperation::init()
{
    openMode = ModeRead;
    currentFileType = KindNone;
    m_strTempFilePath = dataRootPath() + QLatin1String("tempwavedata");
    m_fileHeader = FileHeader{};
}

bool FileOperation::openFile(const QString &fileName, int mode, int kind, FileHeader *record)
{
    qDebug("打开文件 fileName ... %s", qUtf8Printable(fileName));
    // An earlier file is only closed here, without the rename that closeFile() does for written
    // files. To have such a file moved into place, call closeFile() before opening the next one.
    if (m_file.isOpen())
        m_file.close();
    m_openedIdentity = FileIdentity();
    openMode = mode;
    // Kind and mode must be set before the header is touched, because readFileHeader() and
    // writeFileHeader() choose their block by currentFileType. They stay set when the open fails.
    currentFileType = kind;
    m_strFileName = fileName;
    // Kinds 0, 1, 2, 4 and 5 have a header; a file that cannot give it whole is not opened.
    const bool hasHeader = kind >= KindImage && kind < KindNone && kind != KindRaw;

    switch (mode) {
    case ModeRead:
    case ModeReadWrite:
        if (mode == ModeReadWrite && !QFile::exists(fileName)) {
            qWarning("%s is not exist", qUtf8Printable(fileName));
            return false;
        }
        m_file.setFileName(fileName);
        // Every reader here fetches whole blocks itself: Qt's own buffer would only add a copy, and a
        // 16 KB read for a 512-byte header at every scroll step. A named pipe in a data file's place is never
        // read: it would wait for a writer.
        if (mode == ModeRead ? !RegularFile::openForReading(m_file, fileName, "FileOperation::openFile",
                                                            QIODevice::ReadOnly | QIODevice::Unbuffered)
                             : !m_file.open(QIODevice::ReadWrite))
            return false;
        if (hasHeader && !readFileHeader(&m_fileHeader)) {
            m_file.close();
            return false;
        }
        // When reading, record is an output that receives the whole header record; in the write
        // modes below it is the input.
        if (record)
            *record = m_fileHeader;
        m_file.seek(kHeaderSize);
        {
            struct stat opened = {};
            // Taken from the open handle, not the name, so it describes the file being read even
            // if the name has since been given to another. If fstat fails the identity stays
            // invalid and isOpenForReading() answers false.
            m_openedIdentity = ::fstat(m_file.handle(), &opened) == 0 ? FileIdentity::of(opened) : FileIdentity();
        }
        return true;
    case ModeWriteNew:
    case ModeWriteTemp:
        // Both write modes fill the temporary file and leave the file called fileName alone until
        // closeFile(). Truncating drops what an earlier write left there.
        m_file.setFileName(m_strTempFilePath);
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            const QString msg = QStringLiteral("Open file ") + m_strTempFilePath + QStringLiteral(" error!");
            qWarning("strMsg ... %s", qUtf8Printable(msg));
            return false;
        }
        // Without a record, the header currently held in m_fileHeader is written.
        if (record)
            m_fileHeader = *record;
        writeFileHeader(&m_fileHeader);
        m_file.seek(kHeaderSize);
        return true;
    default:
        return true;
    }
}

// Fills just the block that belongs to the current kind, plus the extension block for a companion;
// the rest of the record keeps its earlier contents. The file position is put back afterwards, so
// a header can be read in the middle of a row or record sequence. Kinds without a header give
// false.
bool FileOperation::readFileHeader(FileHeader *record)
{
    char *block = nullptr;
    switch (currentFileType) {
    case KindImage:
    case KindDepth:
    case KindCompanion:
        block = reinterpret_cast<char *>(&record->lynxHeader);
        break;
    case KindTrack:
    case KindTrackRecords:
        block = reinterpret_cast<char *>(&record->trackHeader);
        break;
    default:
        return false;
    }
    if (!m_file.isOpen())
        return false;
    const qint64 pos = m_file.pos();
    bool ok = m_file.seek(0) && m_file.read(block, kHeaderSize) == kHeaderSize;
    // The first read has left the position right behind the 512-byte block, where the extension
    // block of a companion begins.
    if (ok && currentFileType == KindCompanion)
        ok = m_file.read(reinterpret_cast<char *>(&record->headerExt), sizeof(FileHeaderExt)) ==
             qint64(sizeof(FileHeaderExt));
    m_file.seek(pos);
    if (!ok)
        qWarning("Read File Header Error!");
    return ok;
}

// Counterpart of readFileHeader(): the same choice of block by kind, written at the start of the
// file, with the position put back so that records being appended continue where they were. It
// gives false without an open file.
bool FileOperation::writeFileHeader(FileHeader *record)
{
    if (currentFileType == KindNone || currentFileType == KindRaw)
        return false;
    qDebug("写入文件头 currentFileType ... %d", currentFileType);
    qDebug("文件版本 ... %s", qUtf8Printable(record->lynxHeader.versionText()));
    qDebug("磁偏角 ... %d", record->lynxHeader.declination);
    const char *block = nullptr;
    switch (currentFileType) {
    case KindTrack:
    case KindTrackRecords:
        block = reinterpret_cast<const char *>(&record->trackHeader);
        break;
    case KindImage:
    case KindDepth:
    case KindCompanion:
        block = reinterpret_cast<const char *>(&record->lynxHeader);
        break;
    default:
        return false;
    }
    if (!m_file.isOpen())
        return false;
    const qint64 pos = m_file.pos();
    bool ok = m_file.seek(0) && m_file.write(block, kHeaderSize) == kHeaderSize;
    if (ok && currentFileType == KindCompanion)
        ok = m_file.write(reinterpret_cast<const char *>(&record->headerExt), sizeof(FileHeaderExt)) ==
             qint64(sizeof(FileHeaderExt));
    m_file.seek(pos);
    if (!ok)
        qWarning("Write File Header Error!");
    return ok;
}

// Bytes per fixed-size record of the current kind. 0 means there is none: the length of an image
// row depends on the width in its header. isRecordAligned() relies on that 0.
int FileOperation::getRecordSize() const
{
    switch (currentFileType) {
    case KindTrack:
        return 13;
    case KindTrackRecords:
        return 56;
    case KindDepth:
        return isSaveType() ? DepthFrameInfo::kSaveRecordSize : DepthFrameInfo::kRecordSize;
    default:
        return 0;
    }
}

bool FileOperation::isSaveType() const
{
    // Goes by the version text in m_fileHeader, so the answer holds for the open file only once
    // its header has been read.
    return m_fileHeader.lynxHeader.versionText().contains(QLatin1String("Save"));
}

// Common gate of the image row readers: it makes sure that a file is open and that its header's
// row width fits its size before they divide by the row length or reach for a row's tail. caller
// is just the name shown in the log. fileSize, when given, is set as soon as the file is known to
// be open, even if the check then fails.
bool FileOperation::checkImageRows(const char *caller, qint64 *fileSize) const
{
    if (!m_file.isOpen()) {
        qWarning("%s: 文件未打开 ... %s", caller, qUtf8Printable(m_strFileName));
        return false;
    }
    const LYNXheader &header = m_fileHeader.lynxHeader;
    const qint64 size = m_file.size();
    if (fileSize)
        *fileSize = size;
    if (header.hasReadableRows(size))
        return true;
    qWarning("%s: 文件头行宽无效或文件不足一行, 拒绝读取 ... width %d, size %lld", caller, header.width, size);
    return false;
}

// Appends the file rows firstRow to lastRow, both included. depths and angles are indexed from
// firstRow, so entry 0 belongs to that row; where they are shorter than the range, the rows beyond
// keep the values makeRow() left. An empty range succeeds without reading. On false, rows may
// already hold those read before the failure.
bool FileOperation::readImageRows(QList<QSharedPointer<ImageRowInfo>> &rows, int firstRow, int lastRow, double angle,
                                  QVector<float> &depths, QVector<QVector3D> &angles)
{
    if (lastRow < firstRow)
        return true;
    qint64 fileSize = 0;
    if (firstRow < 0 || !checkImageRows("readImageRows", &fileSize))
        return false;
    const LYNXheader &header = m_fileHeader.lynxHeader;
    const int n = header.width - ImageRowTail::kWords;
    const qint64 rowBytes = header.rowBytes();
    // The turn comes from the companion file: reduce it to one turn before it becomes a column count.
    const double turn = std::isfinite(angle) ? std::fmod(angle, 360.0) : 0.0;
    // Angle to column shift, brought into 0..n-1 as makeRow() needs it. With n = 1000, 90 degrees
    // gives 250, while -90 and -450 both give -250 and so 750.
    int shift = int(std::floor(n * turn / 360.0f)) % n;
    if (shift < 0)
        shift += n;

    if (!m_file.seek(kHeaderSize + qint64(firstRow) * rowBytes)) {
        qWarning("readImageRows: 定位失败 ... row %d", firstRow);
        return false;
    }
    // Counted in 64 bits, since a range from 0 to the largest int holds one row more than an int
    // can express.
    const qint64 count = qint64(lastRow) - firstRow + 1;
    // Rows are fetched in large blocks straight from the file (a block this size passes by QFile's own
    // buffer), and the list grows once: a scroll or an open reads thousands of rows in one call.
    const qint64 chunkRows = qMin(count, qMax<qint64>(1, kChunkBytes / rowBytes));
    // Kept from one window to the next while the file stays open (a window is read at every scroll step).
    // Left uninitialised: only the bytes a read filled are used.
    const qint64 blockBytes = chunkRows * rowBytes;
    // The block only grows here; closeFile() gives it back.
    if (m_rowBlockBytes < blockBytes) {
        m_rowBlock.reset(new char[size_t(blockBytes)]);
        m_rowBlockBytes = blockBytes;
    }
    char *const buffer = m_rowBlock.get();
    // Never more than the file's remaining rows, whatever range was asked for.
    const qint64 available = (fileSize - m_file.pos()) / rowBytes;
    // The lower bound 0 covers a first row past the end of the file, where available can be
    // negative; the upper one keeps the list's size within int.
    rows.reserve(rows.size() +
                 int(qBound<qint64>(0, qMin(count, available), std::numeric_limits<int>::max() - rows.size())));
    for (qint64 done = 0; done < count;) {
        const qint64 batch = qMin(chunkRows, count - done);
        // read() gives -1 on an error, which counts as no whole row below.
        const qint64 got = m_file.read(buffer, batch * rowBytes);
        // Whole rows of a short block are kept before the failure is reported.
        const qint64 whole = got > 0 ? got / rowBytes : 0;
        for (qint64 r = 0; r < whole; ++r) {
            const qint64 i = done + r;
            QSharedPointer<ImageRowInfo> row = makeRow(buffer + r * rowBytes, quint16(n), shift);
            if (i < depths.size())
                row->fDepth = depths[int(i)];
            if (i < angles.size())
                setRowAngles(*row, angles[int(i)]);
            // Handed over rather than copied: no reference count traffic for each of a window's rows.
            rows.append(QSharedPointer<ImageRowInfo>());
            rows.last().swap(row);
        }
        // A range that runs past the end of the file also ends here: the rows that exist have been
        // appended, and the caller gets false.
        if (whole < batch) {
            qWarning("readImageRows: 读取行失败 ... row %lld", firstRow + done + whole);
            return false;
        }
        done += batch;
    }
    return true;
}

void FileOperation::setRowAngles(ImageRowInfo &row, const QVector3D &raw)
{
    // The raw values are tenths of a degree. The inclination changes sign and the azimuth is
    // turned by half a turn: raw (-850, 30, 2700) gives inclination 85, roll 3 and azimuth 270 +
    // 180 - 360 = 90. Exactly 360 is left as it is.
    row.fInclination = -raw.x() / 10.0f;
    row.fRoll = raw.y() / 10.0f;
    row.fAzimuth = raw.z() / 10.0f + 180.0f;
    if (row.fAzimuth > 360.0f)
        row.fAzimuth -= 360.0f;
}

bool FileOperation::readTrackPoints(QList<QSharedPointer<TrackPointInfo>> &points)
{
    // Without a place to report a break, the counts of neighbouring rows are not compared.
    return readTrackPoints(points, nullptr);
}

// Makes the trajectory station at one row. length is the distance in cm since the previous
// station, and sums holds the running east, north and vertical displacement in cm. Both callers
// start sums at zero; each call adds its own step, so stations must be made in order and once
// each. The step runs straight along the direction of this row.
QSharedPointer<TrackPointInfo> FileOperation::stationOf(const char *row, qint64 rowBytes, double length, double sums[3])
{
    const LYNXheader &header = m_fileHeader.lynxHeader;
    const double pulseStep = MiscUtils::getQsiFilePulseStep(&m_fileHeader);
    const double startDepth = MiscUtils::getHeaderBeginDepth(&header) / 100.0;
    const double declination = header.declination;
    // Turns the displacements round for move_dir 2. It is applied to the results only, so sums
    // keeps adding up in one sense.
    const double sign = header.move_dir == 2 ? -1.0 : 1.0;
    const ImageRowTail tail = tailOf(row, rowBytes);
    const double r10 = tail.inclination / 10.0;
    const double roll = tail.roll / 10.0;
    const double a10 = tail.azimuth / 10.0;
    double inclination = -r10;
    double azimuth = a10;
    if (header.width != 1286) {
        correctAzimuth(azimuth, false);
    } else {
        // 1286-word rows: the declination is added once more here for files without "Save",
        // and on the raw azimuth for files with it; stored trajectories follow these rules.
        if (isSaveType()) {
            // For these files the tail's inclination keeps its sign and the azimuth gets no half
            // turn: a raw azimuth of 3550 with declination 10 gives 365, which the wrap below
            // makes 5.
            inclination = r10;
            azimuth = a10 + declination;
        } else {
            correctAzimuth(azimuth, false);
            azimuth += declination;
        }
        if (azimuth < 0.0)
            azimuth += 360.0;
        else if (azimuth > 360.0)
            azimuth -= 360.0;
    }
    const double i = inclination * kDegToRad;
    const double a = azimuth * kDegToRad;
    // The azimuth is a compass bearing, clockwise from north, so its sine gives the east part and
    // its cosine the north part. An inclination of -90 over 10 cm adds -10 to sums[2], which is
    // -0.1 m when move_dir is not 2.
    sums[0] += length * std::cos(i) * std::sin(a);
    sums[1] += length * std::cos(i) * std::cos(a);
    sums[2] += length * std::sin(i);

    QSharedPointer<TrackPointInfo> point = QSharedPointer<TrackPointInfo>::create();
    // The depth comes from the row's own pulse count, not from the added lengths, so it gathers no
    // rounding from station to station. The step is in mm per pulse, hence the division by 1000
    // for metres.
    point->fDepth = float(startDepth + pulseStep * tail.encoder / 1000.0);
    point->fPitch = float(inclination);
    point->fRoll = float(roll);
    point->fAzimuth = float(azimuth);
    point->fEast = sign * sums[0] / 100.0;
    point->fNorth = sign * sums[1] / 100.0;
    point->fVertical = sign * sums[2] / 100.0;
    return point;
}

// Goes through the rows once and sets a station whenever at least 10 cm have passed since the last
// one. With rowOutOfOrder given, it is set to -1, or to the zero-based index of the first row
// whose pulse count breaks the sequence. Reading stops there and still returns true, with the
// stations found so far, so callers must look at the index as well.
bool FileOperation::readTrackPoints(QList<QSharedPointer<TrackPointInfo>> &points, qint64 *rowOutOfOrder)
{
    if (rowOutOfOrder)
        *rowOutOfOrder = -1;
    if (!checkImageRows("readTrackPoints") ||
        !MiscUtils::hasUsableDepthScale(&m_fileHeader.lynxHeader, "readTrackPoints"))
        return false;
    const LYNXheader &header = m_fileHeader.lynxHeader;
    const qint64 rowBytes = header.rowBytes();
    const double pulseStep = MiscUtils::getQsiFilePulseStep(&m_fileHeader);
    // The detailed check compares a forward survey's counts only.
    const bool compare = rowOutOfOrder && header.move_dir != 2;

    const qint64 dataBytes = m_file.size() - kHeaderSize;
    const qint64 rowCount = dataBytes / rowBytes;
    if (dataBytes % rowBytes != 0)
        qWarning("readTrackPoints: 文件末尾不足一行, 忽略 ... %lld bytes", dataBytes % rowBytes);
    if (!m_file.seek(kHeaderSize))
        return false;

    const qint64 chunkRows = qMin(rowCount, qMax<qint64>(1, kChunkBytes / rowBytes));
    std::vector<char> buffer(static_cast<size_t>(chunkRows * rowBytes));
    double sums[3] = {0.0, 0.0, 0.0};
    qint32 lastEncoder = 0;
    qint32 previous = 0;
    const char *lastRow = nullptr; // in the buffer, which holds the last batch once the loop ends
    for (qint64 done = 0; done < rowCount;) {
        const qint64 batch = qMin(chunkRows, rowCount - done);
        if (m_file.read(buffer.data(), batch * rowBytes) != batch * rowBytes) {
            qWarning("readTrackPoints: 读取行失败 ... row %lld", done);
            return false;
        }
        for (qint64 r = 0; r < batch; ++r) {
            const char *row = buffer.data() + r * rowBytes;
            const qint32 encoder = tailOf(row, rowBytes).encoder;
            // The very first row has no predecessor to compare with.
            if (compare && done + r > 0) {
                const qint64 step = qint64(encoder) - previous;
                if (ToolFileCheck::countsBreak(step)) {
                    *rowOutOfOrder = done + r;
                    qWarning("readTrackPoints: 图像行的脉冲数不连续, 轨迹止于前一行 ... 第 %lld 行, %d, 前一行 %d",
                             done + r + 1, encoder, previous);
                    return true;
                }
            }
            previous = encoder;
            lastRow = row;
            // Measured from the last station, or from count 0 before the first. With a step of 2
            // mm, counts 30, 50 and 80 give 6 cm (passed over), 10 cm (a station) and 6 cm again,
            // which leaves row 80 to the closing station. Rows that run back give a negative
            // length and are passed over too.
            const double length = (double(encoder) - lastEncoder) * pulseStep / 10.0; // cm
            if (length < 10.0)
                continue;
            points.append(stationOf(row, rowBytes, length, sums));
            lastEncoder = encoder;
        }
        done += batch;
    }
    // The hole ends at its last row, mostly less than a whole station beyond the last one: it closes the trajectory
    // with a station of its own, so that the hole's end (its depth and deviation) is taken there. A last row that is
    // the last station, or lies above it, adds none.
    if (lastRow) {
        const double length = (double(tailOf(lastRow, rowBytes).encoder) - lastEncoder) * pulseStep / 10.0; // cm
        if (length > 0.0)
            points.append(stationOf(lastRow, rowBytes, length, sums));
    }
    return true;
}

// Appends a single station that treats the hole as one straight line from count 0 to the chosen
// row, along the direction of that row.
bool FileOperation::readLastRowStation(QList<QSharedPointer<TrackPointInfo>> &points, qint64 lastRow)
{
    qint64 fileSize = 0;
    if (!checkImageRows("readLastRowStation", &fileSize) ||
        !MiscUtils::hasUsableDepthScale(&m_fileHeader.lynxHeader, "readLastRowStation"))
        return false;
    const qint64 rowBytes = m_fileHeader.lynxHeader.rowBytes();
    const qint64 rowCount = (fileSize - kHeaderSize) / rowBytes;
    // An index outside the file means the last whole row: of 100 rows, -1 and 100 both give row
    // 99.
    const qint64 row = lastRow >= 0 && lastRow < rowCount ? lastRow : rowCount - 1;
    if (row < 0 || !m_file.seek(kHeaderSize + row * rowBytes))
        return false;
    std::vector<char> buffer(static_cast<size_t>(rowBytes));
    if (m_file.read(buffer.data(), rowBytes) != rowBytes) {
        qWarning("readLastRowStation: 读取行失败 ... row %lld", row);
        return false;
    }
    const double pulseStep = MiscUtils::getQsiFilePulseStep(&m_fileHeader);
    const double length = double(tailOf(buffer.data(), rowBytes).encoder) * pulseStep / 10.0; // cm
    double sums[3] = {0.0, 0.0, 0.0};
    points.append(stationOf(buffer.data(), rowBytes, length, sums));
    return true;
}

bool FileOperation::readDepthRecords(QList<QSharedPointer<DepthFrameInfo>> &records)
{
    if (!m_file.isOpen() || m_file.size() < kHeaderSize) {
        qWarning("readDepthRecords: 文件未打开或不足文件头长度 ... %s", qUtf8Printable(m_strFileName));
        return false;
    }
    // The layout the stitching set-up goes by: records read in a layout not their own give counters of no place
    // in the hole. A file that is no whole number of records (cut short, or its version text names another
    // layout than its records') is refused; of an old file each record's first 36 bytes are read.
    DepthFileLayout layout;
    // inspect() decides the record length from the file itself; getRecordSize() is not used here.
    if (!layout.inspect(m_file, m_file.size()))
        return false;
    if (layout.spareBytes() != 0) {
        qWarning("readDepthRecords: 文件长度不是整条记录 (每条记录 %d 字节, 末尾多出 %lld 字节), 拒绝处理 ... %s",
                 layout.recordBytes(), layout.spareBytes(), qUtf8Printable(m_strFileName));
        return false;
    }
    if (layout.isOld())
        qDebug("readDepthRecords: 旧版本深度文件, 每条记录 40 字节, 取其前 36 字节 ... %s",
               qUtf8Printable(m_strFileName));
    const qint64 recordSize = layout.recordBytes();
    const qint64 count = layout.wholeRecords();
    if (!m_file.seek(kHeaderSize))
        return false;

    const qint64 chunkRecords = qMin(count, kChunkBytes / recordSize);
    std::vector<char> buffer(static_cast<size_t>(chunkRecords * recordSize));
    for (qint64 done = 0; done < count;) {
        const qint64 batch = qMin(chunkRecords, count - done);
        if (m_file.read(buffer.data(), batch * recordSize) != batch * recordSize) {
            qWarning("readDepthRecords: 读取记录失败 ... record %lld", done);
            return false;
        }
        for (qint64 r = 0; r < batch; ++r) {
            QSharedPointer<DepthFrameInfo> record = QSharedPointer<DepthFrameInfo>::create();
            // Copies kRecordSize bytes whatever the length on file, while the source steps by
            // recordSize, so the extra bytes of longer records are skipped.
            std::memcpy(record.data(), buffer.data() + r * recordSize, DepthFrameInfo::kRecordSize);
            records.append(record);
        }
        done += batch;
    }
    return true;
}

// Appends the rows whose depth lies between the two limits, both included. Depths are worked out
// from each row's pulse count, so the file is read from its first row on. Pixels are not turned,
// and the angles are the tail's values in degrees, without the sign change and half turn of
// setRowAngles().
bool FileOperation::readImageRowsByDepth(QList<QSharedPointer<ImageRowInfo>> &rows, float startMetres, float stopMetres)
{
    if (!checkImageRows("readImageRowsByDepth") ||
        !MiscUtils::hasUsableDepthScale(&m_fileHeader.lynxHeader, "readImageRowsByDepth"))
        return false;
    const LYNXheader &header = m_fileHeader.lynxHeader;
    const qint64 rowBytes = header.rowBytes();
    const qint64 rowCount = (m_file.size() - kHeaderSize) / rowBytes;
    const float pulseStep = float(MiscUtils::getHeaderPulseStep(&header));
    const int begin = MiscUtils::getHeaderBeginDepth(&header);
    const int sign = header.move_dir == 2 ? -1 : 1;
    qDebug("文件大小为, 总数据个数 ... %lld, %f", m_file.size(), double(rowCount));
    qDebug("width, pulse_pace, begin, move_dir, sign ... %d, %f, %d, %d, %d", header.width, double(pulseStep), begin,
           header.move_dir, sign);
    qDebug("读取文件深度范围 ... %fm - %fm", double(startMetres), double(stopMetres));
    if (!m_file.seek(kHeaderSize))
        return false;

    const quint16 n = quint16(header.width - ImageRowTail::kWords);
    const qint64 chunkRows = qMin(rowCount, qMax<qint64>(1, kChunkBytes / rowBytes));
    std::vector<char> buffer(static_cast<size_t>(qMax<qint64>(1, chunkRows) * rowBytes));
    for (qint64 done = 0; done < rowCount;) {
        const qint64 batch = qMin(chunkRows, rowCount - done);
        const qint64 got = m_file.read(buffer.data(), batch * rowBytes);
        // Whole rows of a short block count before the failure is reported, as with one read a row.
        const qint64 whole = got > 0 ? got / rowBytes : 0;
        for (qint64 r = 0; r < whole; ++r) {
            const char *raw = buffer.data() + r * rowBytes;
            const ImageRowTail tail = tailOf(raw, rowBytes);
            // Start depth in cm plus the pulse count times mm per pulse: begin 500, count 2000 and
            // step 2 give 500 + 400 = 900 cm, or 9 m, when move_dir is not 2.
            const float depthCm = float(begin + double(sign) * tail.encoder * pulseStep / 10.0);
            if (depthCm < startMetres * 100.0f)
                continue;
            // The first row deeper than the stop ends the read; rows after it are not looked at.
            if (depthCm > stopMetres * 100.0f)
                return true;
            QSharedPointer<ImageRowInfo> row = makeRow(raw, n, 0);
            row->fDepth = depthCm / 100.0f;
            row->fInclination = tail.inclination / 10.0f;
            row->fRoll = tail.roll / 10.0f;
            row->fAzimuth = tail.azimuth / 10.0f;
            rows.append(row);
        }
        if (whole < batch) {
            qWarning("readImageRowsByDepth: 读取行失败 ... row %lld", done + whole);
            return false;
        }
        done += batch;
    }
    return true;
}

// Turns a raw azimuth by half a turn and adds the declination, which comes as text from the
// trajectory header or as a number from the image header. 200 with declination 5 gives 380, then
// 20, then 25. The wrap comes before the declination is added, so 170 with 15 gives 365.
void FileOperation::correctAzimuth(double &azimuth, bool fromTrackHeader)
{
    float b = float(azimuth) + 180.0f;
    if (b > 360.0f)
        b -= 360.0f;
    const float declination = fromTrackHeader ? m_fileHeader.trackHeader.declinationText().toFloat()
                                              : float(m_fileHeader.lynxHeader.declination);
    azimuth = b + declination;
}

// Undoes correctAzimuth() when given the same header choice: 25 with declination 5 gives -160 and
// so 200. A raw 360 comes back as 0.
void FileOperation::restoreAzimuth(double &azimuth, bool fromTrackHeader)
{
    const float declination = fromTrackHeader ? m_fileHeader.trackHeader.declinationText().toFloat()
                                              : float(m_fileHeader.lynxHeader.declination);
    float value = float(azimuth) - declination - 180.0f;
    if (value < 0.0f)
        value += 360.0f;
    azimuth = value;
}

// Finishes the open file according to its mode and gives false when none is open. For the two
// write modes this is the step that makes the result appear under its real name.
bool FileOperation::closeFile()
{
    m_rowBlock.reset();
    m_rowBlockBytes = 0;
    if (!m_file.isOpen())
        return false;
    switch (openMode) {
    case ModeWriteTemp:
        // QFile's rename does not replace an existing file, so the old one has to go first.
        if (QFile::exists(m_strFileName))
            QFile::remove(m_strFileName);
        qDebug("closeFile: realFileName ... %s", qUtf8Printable(m_strFileName));
        m_file.rename(m_strFileName);
        m_file.close();
        break;
    case ModeWriteNew:
        // Here the file is closed before it is renamed by path, so m_file goes on naming the
        // temporary file.
        m_file.flush();
        m_file.close();
        if (QFile::exists(m_strFileName))
            QFile::remove(m_strFileName);
        qDebug("当前文件名, 重命名后的文件名 ... %s, %s", qUtf8Printable(m_strFileName),
               qUtf8Printable(m_strTempFilePath));
        QFile::rename(m_strTempFilePath, m_strFileName);
        break;
    case ModeReadWrite:
        m_file.flush();
        m_file.close();
        break;
    default:
        m_file.close();
        break;
    }
    return true;
}

// Drops the file without the rename of closeFile(), and clears the header. What gets deleted is
// whatever m_file names: the temporary file after a write open, but the data file itself after a
// read open.
bool FileOperation::discardFile()
{
    openMode = ModeWriteNew;
    m_fileHeader = FileHeader{};
    const QString name = m_file.fileName();
    m_file.close();
    if (!name.isEmpty())
        QFile::remove(name);
    return true;
}

bool FileOperation::isFileOpened() const
{
    if (!m_file.isOpen())
        qWarning("%s :file isn't opened", qUtf8Printable(m_strFileName));
    return m_file.isOpen();
}

// Tells whether the open file can go on being used for this name and kind. The name is compared as
// text, and the file now found under it must have the identity noted by openFile(), so one that
// was replaced, grew or was rewritten since gives false.
bool FileOperation::isOpenForReading(const QString &fileName, int kind) const
{
    if (!m_file.isOpen() || openMode != ModeRead || currentFileType != kind || fileName != m_strFileName ||
        !m_openedIdentity.valid)
        return false;
    struct stat named = {};
    if (::stat(QFile::encodeName(fileName).constData(), &named) != 0)
        return false;
    const FileIdentity now = FileIdentity::of(named);
    return now.device == m_openedIdentity.device && now.inode == m_openedIdentity.inode &&
           now.size == m_openedIdentity.size && now.mtimeSec == m_openedIdentity.mtimeSec &&
           now.mtimeNsec == m_openedIdentity.mtimeNsec;
}

bool FileOperation::isFileWritable() const
{
    if (!m_file.isOpen()) {
        qWarning("%s :file isn't opened", qUtf8Printable(m_strFileName));
        return false;
    }
    if (openMode == ModeRead) {
        qWarning("%s :Permission Error!", qUtf8Printable(m_strFileName));
        return false;
    }
    return true;
}

bool FileOperation::isDataFileValid(const QString &path, int kind)
{
    switch (kind) {
    case KindImage:
    case KindTrack:
    case KindTrackRecords:
    case KindDepth:
    case KindCompanion:
        // A header with nothing behind it, exactly 512 bytes, does not count as a data file;
        // neither does a missing file, whose size is 0.
        return QFileInfo(path).size() > kHeaderSize;
    default:
        return false;
    }
}

bool FileOperation::readHeader()
{
    if (currentFileType >= KindNone)
        return false;
    return readFileHeader(&m_fileHeader);
}

// Tells whether the position is at a record boundary behind the header: with 13-byte records 538
// is one (26 bytes in) and 540 is not. For kinds without a fixed record size, any position from
// 512 on will do.
bool FileOperation::isRecordAligned() const
{
    const qint64 pos = m_file.pos();
    const int size = getRecordSize();
    if (pos < kHeaderSize)
        return false;
    return size <= 0 || (pos - kHeaderSize) % size == 0;
}

void FileOperation::negateValue(float &value)
{
    value = -value;
}

void FileOperation::negateValue(double &value)
{
    // The value passes through float, so the result has float precision.
    value = -float(value);
}

void FileOperation::onProgressPrompt(int state)
{
    emit progressPrompt(state);
}
