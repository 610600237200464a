#pragma once

#include <QFile>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>

#include <memory>

#include "datafiles/depthframeinfo.h"
#include "datafiles/fileheader.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/trackpointinfo.h"

// Access to one probe data file at a time: opens it by kind, reads its header into a FileHeader, and
// reads image rows, trajectory points and depth records. An instance serves one task on one thread.
//
// File kinds: 0 image data file (qsi), 1 trajectory file (qsg), 2 a file with a trajectory-type header
// and 56-byte records, 3 no header, 4 depth file (qsv), 5 companion layout (qsx), 6 none.
// Open modes: 0 read, 1 write a new file through the temporary file (replacing the final name at
// close), 2 write through the temporary file (taking the final name at close), 3 read and write.
struct stat;

class FileOperation : public QObject
{
    Q_OBJECT
public:
    enum FileKind {
        KindImage = 0,
        KindTrack = 1,
        KindTrackRecords = 2,
        KindRaw = 3,
        KindDepth = 4,
        KindCompanion = 5,
        KindNone = 6
    };
    enum OpenMode { ModeRead = 0, ModeWriteNew = 1, ModeWriteTemp = 2, ModeReadWrite = 3 };

    explicit FileOperation(QObject *parent = nullptr);
    ~FileOperation() override;

    // Mode 0, kind 6, the temporary path under the data root, a zero-filled record.
    void init();

    // Opens fileName in mode as kind and copies the whole record (header read, or written) to/from
    // record. False when the file cannot be opened or its header cannot be read whole.
    bool openFile(const QString &fileName, int mode, int kind, FileHeader *record);
    // Reads the header block(s) of the current kind from offset 0 into record; the file position stays.
    bool readFileHeader(FileHeader *record);
    // Writes the header block(s) of the current kind from record at offset 0; the file position stays.
    bool writeFileHeader(FileHeader *record);
    int getRecordSize() const;
    // The header's version text contains "Save" (the probe's save mode).
    bool isSaveType() const;

    // Rows firstRow..lastRow (0-based, inclusive), each turned right by floor(n * angle / 360) pixels
    // (n pixels per row), with depths[i] and the raw attitude triple angles[i] (tenths of a degree:
    // x inclination, y roll, z azimuth) of row firstRow + i. Entries missing from depths or angles
    // leave -100. False, keeping the whole rows read, when the range runs past the file's whole rows,
    // a read fails or the header's width is impossible.
    bool readImageRows(QList<QSharedPointer<ImageRowInfo>> &rows, int firstRow, int lastRow, double angle,
                       QVector<float> &depths, QVector<QVector3D> &angles);
    // One station per 10 cm or more of encoder travel, integrated from the row tails of the whole file, and one at the
    // last whole row where it lies beyond the last of those (however short its travel), so that the trajectory ends
    // where the survey does. A trailing partial row is ignored; false on a failed read or an impossible width.
    bool readTrackPoints(QList<QSharedPointer<TrackPointInfo>> &points);
    // The same, but no station comes from a row whose count breaks from the row before it as the detailed check
    // judges a forward survey (a jump of more than 24,999 counts or a drop of 2,000 or more, from the second row on),
    // nor from any row after it: the read stops there and rowOutOfOrder gets that row (from 0); -1 when every row is
    // in order. A backward survey's counts are not compared.
    bool readTrackPoints(QList<QSharedPointer<TrackPointInfo>> &points, qint64 *rowOutOfOrder);
    // One station at the last whole row (or at lastRow, when given and within the file), integrated from count 0 as
    // readTrackPoints integrates a station, however short its travel: the trajectory of a survey whose travel never
    // reaches the 10 cm between stations. False on a failed read, an impossible width or a file without rows.
    bool readLastRowStation(QList<QSharedPointer<TrackPointInfo>> &points, qint64 lastRow = -1);
    // Every depth record after the header, in DepthFileLayout's layout (36 bytes in save mode, else 20; of an
    // old 40-byte record its first 36 bytes). False, appending nothing, when the file is no whole number of
    // records in that layout or is shorter than its header; false on a failed read.
    bool readDepthRecords(QList<QSharedPointer<DepthFrameInfo>> &records);
    // Rows whose depth lies in [startMetres, stopMetres], depths from the encoder counts.
    bool readImageRowsByDepth(QList<QSharedPointer<ImageRowInfo>> &rows, float startMetres, float stopMetres);

    // azimuth + 180 (less 360 above 360) + the declination, in single precision; the declination comes
    // from the trajectory header's text when fromTrackHeader, else from the image header.
    void correctAzimuth(double &azimuth, bool fromTrackHeader);
    // The inverse of correctAzimuth.
    void restoreAzimuth(double &azimuth, bool fromTrackHeader);

    // Closes the file; in the write modes the temporary file takes the final name. Returns whether a
    // file was open.
    bool closeFile();
    // Drops what was written: the record is zeroed and the file closed and removed.
    bool discardFile();
    bool isFileOpened() const;
    // Open for reading as kind on fileName, and the name still leads to the very file that is open (same
    // file, size and modification time): a caller that reads window after window keeps the file open and
    // opens it again only when it was replaced or rewritten.
    bool isOpenForReading(const QString &fileName, int kind) const;
    // Open and not read-only.
    bool isFileWritable() const;
    // Kinds 0, 1, 2, 4 and 5 hold a header: the file must be longer than it.
    static bool isDataFileValid(const QString &path, int kind);
    // Re-reads the header of the open file into the member record.
    bool readHeader();
    // The position lies on a record boundary after the header.
    bool isRecordAligned() const;
    // The attitude of a display row from the angles stored for it in the project (tenths of a degree:
    // inclination, roll, azimuth).
    static void setRowAngles(ImageRowInfo &row, const QVector3D &storedTenths);
    // Negate in place after narrowing to single precision.
    static void negateValue(float &value);
    static void negateValue(double &value);

    int getOpenMode() const { return openMode; }
    int getCurrentFileType() const { return currentFileType; }
    const FileHeader &getFileHeader() const { return m_fileHeader; }
    QString getTempFilePath() const { return m_strTempFilePath; }

signals:
    void progressPrompt(int state);

public slots:
    void onProgressPrompt(int state);

private:
    // The image header describes rows this file can hold; logs a refusal. fileSize, when given, gets the size
    // the check saw.
    bool checkImageRows(const char *caller, qint64 *fileSize = nullptr) const;
    // The station of one row's tail, its travel from count 0 added to the running sums (cm) as the stations of
    // readTrackPoints are.
    QSharedPointer<TrackPointInfo> stationOf(const char *tailRow, qint64 rowBytes, double length, double sums[3]);

    // What the name led to when the file was opened for reading.
    struct FileIdentity {
        bool valid = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 mtimeSec = 0;
        qint64 mtimeNsec = 0;
        static FileIdentity of(const struct stat &st);
    };

    QFile m_file;
    FileIdentity m_openedIdentity;
    int openMode = ModeRead;
    int currentFileType = KindNone;
    FileHeader m_fileHeader = {};
    QString m_strFileName;
    QString m_strTempFilePath;
    // readImageRows' read block, kept while the file is open.
    std::unique_ptr<char[]> m_rowBlock;
    qint64 m_rowBlockBytes = 0;
};
