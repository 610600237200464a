/*
 * Reads what opening a survey file needs from its header record, the project database and the
 * image file, and hands back plain structs, lists and status codes. Depths pass through three
 * scales on the way: the header's start is divided by 100 and the gamma table's range by 1000 to
 * give metres. Image rows go straight into the result when the window is short, or are read in
 * chunks and merged group by group when it is long. No state is kept between calls, but the
 * trajectory read uses whichever file the image read left open, so the image window comes first.
 */
#include "mainwindow/datafileloader.h"

#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "datafiles/rowreducer.h"
#include "numeric/miscutils_numeric.h"

#include <QDebug>
#include <QVector3D>
#include <QVector>
#include <QtMath>

float DataFileLoader::applyOpenSettings(FileHeader *record)
{
    record->lynxHeader.section_length = 1.0f;
    record->lynxHeader.section_step = 0.05f;
    record->headerExt.fGrWindowLen = 2.0f;
    record->headerExt.fGrDepthStep = 0.05f;
    record->nFileType = 5;

    const float start = float(MiscUtils::getQsiFileBeginDepth(record) / 100.0);
    qDebug("当前文件起始深度 ... %fm", double(start));
    // The 1.0 on both sides keeps the relative comparison meaningful at a start depth of 0, where
    // qFuzzyCompare would accept only an exact match. A header of 12.34 differs from its
    // single-precision form, about 12.34000015, by more than the tolerance, so the record takes
    // the rounded value and agrees with the returned start.
    if (!qFuzzyCompare(double(start) + 1.0, record->headerExt.dStartDepth + 1.0))
        record->headerExt.dStartDepth = double(start);
    return start;
}

SurveyDepthRange DataFileLoader::surveyDepthRange(DataBaseOperation *db, const FileHeader &record)
{
    SurveyDepthRange range;
    // Rounded through float just as applyOpenSettings does, so both give the same start. The pulse
    // step counts thousandths of a metre: a start of 10 m with 5000 pulses of step 2 stops at 10 +
    // 10000 / 1000 = 20 m.
    range.start = double(float(MiscUtils::getQsiFileBeginDepth(&record) / 100.0));
    range.stop = range.start + record.lynxHeader.total_pulses * MiscUtils::getQsiFilePulseStep(&record) / 1000.0;
    double first = 0.0, last = 0.0;
    // The order of the tests matters: first and last hold the project's answer only once
    // getPixelDepthSpan has succeeded, so beginsAt must come after it.
    if (!db || !db->getPixelDepthSpan(first, last) || range.beginsAt(first))
        return range;
    qDebug("图像起始深度与文件头起始深度不同 ... %f, %f, %f", range.start, first, last);
    range.start = first;
    range.stop = last;
    return range;
}

bool DataFileLoader::stateRowsStart(FileHeader *record, const SurveyDepthRange &rows)
{
    // Kept in double, unlike the start in surveyDepthRange, because its text is compared below
    // with the stored one to recognise the default.
    const double headerStart = MiscUtils::getQsiFileBeginDepth(record) / 100.0;
    if (rows.beginsAt(headerStart))
        return false;
    FileHeaderExt &ext = record->headerExt;
    constexpr int kSize = FileHeaderExt::kTextSize;
    for (int i = 0; i < FileHeaderExt::kParamCount; ++i) {
        const QString name = LYNXheader::fieldText(ext.customParamName[i], kSize);
        const QString value = LYNXheader::fieldText(ext.customParamValue[i], kSize);
        // Both the label and the value must match. The search ends at the first parameter that
        // does, so at most one is rewritten.
        if (name != QStringLiteral("初始深度(m)：") || value != MiscUtils::depthText(headerStart))
            continue;
        const QString text = MiscUtils::depthText(rows.start);
        LYNXheader::setFieldText(ext.customParamValue[i], kSize, text);
        qDebug("报告初始深度改为图像起始深度 ... %s", qUtf8Printable(text));
        return true;
    }
    return false;
}

DataFileLoader::Status DataFileLoader::readImageWindow(DataBaseOperation *db, FileOperation &file, const QString &path,
                                                       const FileHeader &record, float startDepth, ImageWindow &window,
                                                       const Progress &progress)
{
    // Clears what an earlier window left, so a failed read cannot leave old rows beside the new
    // status.
    window = ImageWindow();
    const float stopDepth = startDepth + record.lynxHeader.section_length;
    QVector<float> depths;
    QVector<QVector3D> angles;
    // A project that cannot answer is a failed read, not a window of made-up rows.
    if (!db->getPixelWindow(startDepth, stopDepth, window.firstRow, window.lastRow, depths, angles))
        return ImageReadFailed;
    // The record's own header (from the companion file) stays; the file's is read by the reader.
    // A file already open on this path (the previous window's) is read again without reopening it.
    if (!file.isOpenForReading(path, FileOperation::KindImage) &&
        !file.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, nullptr))
        return ImageReadFailed;
    // The depths and angles fetched with the row range go along, which spares a second query for
    // the same rows.
    const Status status =
        readImageRows(file, record, window.firstRow, window.lastRow, depths, angles, window.rows, progress);
    if (status != Loaded)
        return status;
    return window.rows.isEmpty() ? ImageEmpty : Loaded;
}

DataFileLoader::Status DataFileLoader::readImageRows(DataBaseOperation *db, FileOperation &file,
                                                     const FileHeader &record, int firstRow, int lastRow,
                                                     QList<QSharedPointer<ImageRowInfo>> &rows,
                                                     const Progress &progress)
{
    rows.clear();
    QVector<float> depths;
    QVector<QVector3D> angles;
    db->getDepthAngleValue(firstRow, lastRow, depths, angles);
    return readImageRows(file, record, firstRow, lastRow, depths, angles, rows, progress);
}

DataFileLoader::Status DataFileLoader::readImageRows(FileOperation &file, const FileHeader &record, int firstRow,
                                                     int lastRow, QVector<float> &depths, QVector<QVector3D> &angles,
                                                     QList<QSharedPointer<ImageRowInfo>> &rows,
                                                     const Progress &progress)
{
    rows.clear();
    const double angle = record.headerExt.dStartAzimuth + record.headerExt.dMagneticDeclination;
    // Widened before the subtraction so that a wide row range cannot overflow int. Both ends are
    // included: rows 5 to 7 count 3.
    const qint64 count = qint64(lastRow) - firstRow + 1;
    // A short window is one read and never calls progress, so it cannot be cancelled. Past this
    // point count is at least 4097, so the divisions below work on a positive number of rows.
    if (count <= kMaxWindowRows)
        return file.readImageRows(rows, firstRow, lastRow, angle, depths, angles) ? Loaded : ImageReadFailed;

    // Rows firstRow .. lastRow - 1 in groups of `group`, then the last row alone.
    const qint64 group = (count - 1 + kMaxWindowRows - 2) / (kMaxWindowRows - 1);
    // Chunks of whole groups, some megabytes of rows each.
    const qint64 rowBytes = qMax<qint64>(1, file.getFileHeader().lynxHeader.rowBytes());
    // For 10000 rows the group is 9999 / 4095 rounded up, 3. With rows of 1000 bytes, 2796 groups
    // fit in 8 MiB, so a chunk is 8388 rows. A chunk must be a multiple of the group: otherwise
    // groups would be cut at every chunk's end and the result could exceed kMaxWindowRows.
    const qint64 chunk = group * qMax<qint64>(1, (qint64(8) << 20) / (rowBytes * group));
    // Room for the groups, the last one perhaps short, plus the separate last row: 3333 + 1 for
    // 10000 rows.
    rows.reserve(int((count - 1 + group - 1) / group + 1));
    RowReducer reducer;
    QList<QSharedPointer<ImageRowInfo>> read;
    // Stops before the last file row, which is read on its own below. With 10000 rows the chunks
    // take 8388 and then 1611 rows.
    for (qint64 done = 0; done < count - 1;) {
        // Asked before each chunk, the first time with 0 done. Stopping drops the rows gathered so
        // far, so the caller never sees part of a window.
        if (progress && !progress(done, count)) {
            rows.clear();
            return Cancelled;
        }
        const qint64 batch = qMin(chunk, count - 1 - done);
        read.clear();
        // The clamp keeps the position inside the list when there are fewer depths than rows; such
        // a chunk then gets a shorter or empty list. The angles below are cut the same way.
        QVector<float> chunkDepths = depths.mid(int(qMin<qint64>(done, depths.size())), int(batch));
        QVector<QVector3D> chunkAngles = angles.mid(int(qMin<qint64>(done, angles.size())), int(batch));
        if (!file.readImageRows(read, int(firstRow + done), int(firstRow + done + batch - 1), angle, chunkDepths,
                                chunkAngles)) {
            rows.clear();
            return ImageReadFailed;
        }
        // Grouping starts afresh in each chunk, which is right because a chunk holds whole groups.
        // Only the final chunk can end in a shorter one.
        for (int start = 0; start < read.size(); start += int(group)) {
            const ImageRowInfo &head = *read.at(start);
            const int end = int(qMin<qint64>(start + group, read.size()));
            // The reducer is shared by the groups, so it must be emptied and set to this group's
            // width before rows are added.
            reducer.reset(head.nPixelCount);
            for (int k = start; k < end; ++k)
                reducer.add(read.at(k)->pPixels, read.at(k)->nPixelCount);
            auto row = QSharedPointer<ImageRowInfo>::create(head.nPixelCount);
            reducer.write(row->pPixels);
            row->fDepth = head.fDepth;
            row->fInclination = head.fInclination;
            row->fRoll = head.fRoll;
            row->fAzimuth = head.fAzimuth;
            // The real size, not the nominal group: of 10001 rows, the 10000 before the last make
            // 3333 groups of 3 and one of 1.
            row->nRowCount = quint32(end - start);
            rows.append(row);
        }
        done += batch;
    }
    // Releases the last chunk's full rows; the reduced ones hold their own pixels.
    read.clear();
    QVector<float> lastDepth = depths.mid(int(count - 1), 1);
    QVector<QVector3D> lastAngles = angles.mid(int(count - 1), 1);
    // Relies on the reader adding to the list it is given, since rows already holds the reduced
    // ones.
    if (!file.readImageRows(rows, lastRow, lastRow, angle, lastDepth, lastAngles)) {
        rows.clear();
        return ImageReadFailed;
    }
    // The answer is ignored here: the read is complete and there is nothing left to stop.
    if (progress)
        progress(count, count);
    return Loaded;
}

DataFileLoader::Status DataFileLoader::readTrackPoints(FileOperation &file,
                                                       QList<QSharedPointer<TrackPointInfo>> &points,
                                                       qint64 *rowOutOfOrder)
{
    points.clear();
    qint64 outOfOrder = -1;
    // A null pointer asks for no order check; outOfOrder then stays -1 and the damage branch below
    // is not taken.
    if (!file.readTrackPoints(points, rowOutOfOrder ? &outOfOrder : nullptr))
        return TrackReadFailed;
    // Also written for a sound survey, as -1, but left untouched when the read itself fails.
    if (rowOutOfOrder)
        *rowOutOfOrder = outOfOrder;
    if (outOfOrder >= 0) {
        // No station of a damaged survey stands: the rows before the damage are not the whole hole either.
        points.clear();
        return TrackDamaged;
    }
    // Stations lie 10 cm of travel apart: a shorter survey still has its place in the hole.
    if (points.isEmpty()) {
        if (!file.readLastRowStation(points))
            return TrackReadFailed;
        if (!points.isEmpty())
            qDebug("readTrackPoints: 文件行程不足 10 cm, 以最后一行为唯一测点 ... %f", double(points.first()->fDepth));
    }
    return points.isEmpty() ? TrackEmpty : Loaded;
}

bool DataFileLoader::readGammaLog(DataBaseOperation *db, const FileHeader &record,
                                  QList<QSharedPointer<GrDataInfo>> &samples)
{
    samples.clear();
    int startMm = 0, stopMm = 0;
    if (!db || !db->isDataTableExist(DataBaseOperation::TableGrData) || !db->getGrDataDepthRange(startMm, stopMm))
        return false;
    // A reversed range means the table exists but has nothing to show, which counts as success
    // with an empty list.
    if (stopMm < startMm)
        return true;
    if (!db->getGrDataInfoList(samples, startMm / 1000.0, stopMm / 1000.0))
        return false;
    if (record.headerExt.blGrSmooth)
        MiscUtils::smoothGrData(samples, 5);
    return true;
}

float DataFileLoader::gammaWindowStart(DataBaseOperation *db, float fileStartDepth)
{
    // The empty table is ruled out before its range is asked for, so the file's start depth is
    // returned instead of a range that has no samples behind it.
    int startMm = 0, stopMm = 0;
    if (!db || !db->isDataTableExist(DataBaseOperation::TableGrData) ||
        db->isTableEmpty(DataBaseOperation::TableGrData) || !db->getGrDataDepthRange(startMm, stopMm))
        return fileStartDepth;
    return float(startMm / 1000.0);
}

// Collects the value ranges first, then sets the flag, then reads and smooths the samples. It
// needs a non-null db, which it uses without a check.
DataFileLoader::GammaWindow DataFileLoader::readGammaWindow(DataBaseOperation *db, const FileHeader &record,
                                                            float startDepth)
{
    GammaWindow gamma;
    // Ranges come only from this file's own table: without one the database would answer from the
    // table the previous file left open.
    if (db->isDataTableExist(DataBaseOperation::TableGrData)) {
        db->getGrDataDepthRange(gamma.startMm, gamma.stopMm);
        double min2 = 0.0, max2 = 0.0;
        db->getGrDataValueRange(gamma.grMin, gamma.grMax);
        db->getGrData2ValueRange(min2, max2);
        // The second gamma range counts as present unless both its ends are exactly 0, which is
        // also what it holds if the query leaves it unset.
        gamma.azimuthal = !(min2 == max2 && min2 == 0.0);
        if (gamma.azimuthal) {
            // One range has to cover both sets of values: 20 to 150 joined with 10 to 180 gives 10
            // to 180.
            gamma.grMin = qMin(gamma.grMin, min2);
            gamma.grMax = qMax(gamma.grMax, max2);
        }
        db->getTempDataValueRange(gamma.tempMin, gamma.tempMax);
    }
    // Set on every call, to false as well, so that the flag does not carry over from the file
    // opened before.
    MiscUtils::setAzimuthGrData(gamma.azimuthal);
    if (gamma.azimuthal)
        qDebug("方位伽马数据!\r\n");
    else
        qDebug("非方位伽马数据!\r\n");

    const double stop = double(startDepth) + record.headerExt.fGrWindowLen;
    gamma.exists = db->getGrDataInfoList(gamma.samples, startDepth, stop);
    // A table whose samples all lie above the surface (stored so by earlier versions) shows nothing: no gamma page.
    if (gamma.exists && (db->isTableEmpty(DataBaseOperation::TableGrData) || gamma.stopMm < gamma.startMm)) {
        qWarning("readGammaWindow: 测井数据均不在可显示的深度范围内 ... %d, %d", gamma.startMm, gamma.stopMm);
        gamma.exists = false;
    }
    if (gamma.exists) {
        qDebug("检测到测井数据 ... %d", int(gamma.samples.size()));
        if (record.headerExt.blGrSmooth)
            MiscUtils::smoothGrData(gamma.samples, 5);
    } else {
        // Makes exists == false imply an empty list whatever the query added. The ranges read
        // above stay in the result.
        gamma.samples.clear();
        qDebug("未检测到测井数据!");
    }
    return gamma;
}
