#pragma once

// MiscUtils: File tools, power-cut repair and developer fixes, defined in this folder; the shared areas are in
// datafiles/miscutils.h.

#include <QFile>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class DepthFileLayout;
class QIODevice;
class SafeFileWriter;

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"

namespace MiscUtils
{

// --- file tools (filetools/miscutils_filetools.cpp) ---
// Depth range of an image data file from its header and first row (start = header start + first
// row's count x pulse step, stop = header start + total pulses x pulse step, cm); (-1, -1) when the
// header cannot be read or its depths are unusable (hasUsableDepthScale, headerDepthCm).
QPair<int, int> getQsiFileRealDepthRange(QString path);
// For each k, outputs[k] = the source header and the source rows [rowRanges[k].x, rowRanges[k].y).
// Lists of different lengths do nothing.
void copyQsiRowRanges(QString source, QStringList outputs, QVector<QPoint> rowRanges);
// Rewrites an old depth file (40-byte records, "Save" in its version text) in place with 36-byte
// records, keeping the old bytes in "<base>_bak.qsv". 0 upgraded; 1 already current; -1 the backup
// could not be made; -2 the header cannot be read; -3 the new content could not be written (the
// depth file is as it was); -4 not an old depth file (no "Save", or not whole 40-byte records).
int upgradeQsvFile(QString path);
// The backup that upgradeQsvFile keeps: "<base>_bak.qsv" in the depth file's folder.
QString qsvUpgradeBackupPath(const QString &path);
// Writes the header and every whole record of the depth file in (as layout found it) to out in the current
// layout: an old 40-byte record gives its first 36 bytes; a record cut short at the end is left out. False
// (logged under caller) when a read or a write fails.
bool writeCurrentDepthRecords(QIODevice &in, const DepthFileLayout &layout, SafeFileWriter &out, const char *caller);

// --- MP4 power-cut repair (filetools/miscutils_mp4repair.cpp) ---
// Copies the video of a recording cut by a power loss ("ftyp", an optional 8-byte box, then "mdat"
// whose size may be 0, holding 4-byte big-endian unit lengths) into raw as an H.264 byte stream
// (each unit behind 00 00 00 01; a last unit cut short is left out). raw must not exist yet.
// 0 done; kMdatNoSource the source cannot be read; kMdatNotCutMp4 it breaks a box rule; kMdatNoRaw
// raw exists or cannot be written (a partial raw file is removed).
enum { kMdatNoSource = -1, kMdatNotCutMp4 = -2, kMdatNoRaw = -3 };
int exportMp4FileMdat(const QString &source, const QString &raw);
// Whether an MP4 file is whole: its top-level boxes fill the file exactly and one of them is the
// index ("moov"). Such a file has nothing a power-cut repair could mend.
bool hasIntactMp4Index(const QString &path);
// Whether a raw H.264 stream (units behind start codes) holds a sequence and a picture parameter set,
// without which no picture of it can be decoded.
bool h264HasParameterSets(const QString &rawPath);
// Whether a raw H.264 stream holds a unit of a picture (a slice). What a cut recording of sound or data alone
// leaves after exportMp4FileMdat holds none.
bool h264HasPictures(const QString &rawPath);
// Remuxes a raw H.264 stream into "<path without its suffix>.mp4" with fresh time stamps (decode stamps
// evenly spaced, presentation stamps in the order the pictures are shown, so that B-frames keep their
// place), written whole or not at all. 0 done, -1 failed; failure, when given, gets the reason in the
// user's words; pictures, when given, the number of pictures in the file written (0 when none is).
int convertH264ToMp4(const QString &rawPath, QString *failure = nullptr, qint64 *pictures = nullptr);
// Puts the depth file of a recording (the ".qsv" of its base name beside it) beside its repaired copy under
// the copy's base name, written whole or not at all, so that the repaired recording can be stitched: in the
// current layout (an old 40-byte record layout is converted as upgradeQsvFile does) and with whole records
// only (a last record cut short is left out). target, when given, gets the depth file written (or that would
// have been); records, when given, the number of whole records of the recording's depth file (one per
// picture the camera filmed; 0 when it cannot be read).
// kDepthCopied done; kDepthUpgraded done, converted from the old layout; kDepthMissing the recording has
// none; kDepthNotCopied it could not be read or written (the target stays as it was).
enum { kDepthCopied = 0, kDepthMissing = 1, kDepthUpgraded = 2, kDepthNotCopied = -1 };
int copyRecordingDepthFile(const QString &recording, const QString &repaired, QString *target = nullptr,
                           qint64 *records = nullptr);

// --- developer data-file fixes, text dumps and project-table queries (filetools/miscutils_dev*.cpp) ---
// Makes the negative encoder counts of a depth file positive, keeping the old file as
// "<base>_origin.qsv". False when the file is missing or cannot be kept aside.
bool flipQsvFileDepth(QString path);
// Writes source without its rows firstRow..lastRow (1-based, both included) to destination; the rows
// after the cut lose (encoderAfter - encoderBefore) from their encoder counts. A destination naming
// the source is refused.
void removeQsiFileRows(QString source, QString destination, int firstRow, int lastRow, int encoderBefore,
                       int encoderAfter);
// Writes "<base>-new<rest of the name>" beside path with inclination negated and azimuth turned by 180°.
void modifyQsiFileAngle(QString path);
// Text dumps: a gamma file to "<base>.txt" beside it (GB18030), a depth file to destination, a
// conversion file to its own name with the suffix "txt" (both in the stream's default encoding).
bool exportGrFileToTxt(QString path);
void exportQsvFileToTxt(QString source, QString destination);
void exportQsbFileToTxt(QString path);
// Queries a data file's rock table, or its pixel table at each gamma record's depth, on a read-only
// connection of their own. 0 done, -1 the database does not open, -2 no such table, -3 a query failed.
int extractRockListFromDb(QString dataFilePath, QString dbPath);
int extractGrd2TxtFromDb(QList<QSharedPointer<GrDataInfo>> grDataList, QString dataFilePath, QString dbPath);

} // namespace MiscUtils
