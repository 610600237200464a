#include "mainwindow/datafileloader.h"

#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"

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
    if (!qFuzzyCompare(double(start) + 1.0, record->headerExt.dStartDepth + 1.0))
        record->headerExt.dStartDepth = double(start);
    return start;
}

DataFileLoader::Status DataFileLoader::readImageWindow(DataBaseOperation *db, FileOperation &file, const QString &path,
                                                       const FileHeader &record, float startDepth, ImageWindow &window)
{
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
    const double angle = record.headerExt.dStartAzimuth + record.headerExt.dMagneticDeclination;
    if (!file.readImageRows(window.rows, window.firstRow, window.lastRow, angle, depths, angles))
        return ImageReadFailed;
    return window.rows.isEmpty() ? ImageEmpty : Loaded;
}

DataFileLoader::Status DataFileLoader::readTrackPoints(FileOperation &file,
                                                       QList<QSharedPointer<TrackPointInfo>> &points)
{
    points.clear();
    if (!file.readTrackPoints(points))
        return TrackReadFailed;
    return points.isEmpty() ? TrackEmpty : Loaded;
}

float DataFileLoader::gammaWindowStart(DataBaseOperation *db, float fileStartDepth)
{
    int startMm = 0, stopMm = 0;
    if (!db || !db->isDataTableExist(DataBaseOperation::TableGrData) ||
        db->isTableEmpty(DataBaseOperation::TableGrData) || !db->getGrDataDepthRange(startMm, stopMm))
        return fileStartDepth;
    return float(startMm / 1000.0);
}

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
        gamma.azimuthal = !(min2 == max2 && min2 == 0.0);
        if (gamma.azimuthal) {
            gamma.grMin = qMin(gamma.grMin, min2);
            gamma.grMax = qMax(gamma.grMax, max2);
        }
        db->getTempDataValueRange(gamma.tempMin, gamma.tempMax);
    }
    MiscUtils::setAzimuthGrData(gamma.azimuthal);
    if (gamma.azimuthal)
        qDebug("方位伽马数据!\r\n");
    else
        qDebug("非方位伽马数据!\r\n");

    const double stop = double(startDepth) + record.headerExt.fGrWindowLen;
    gamma.exists = db->getGrDataInfoList(gamma.samples, startDepth, stop);
    if (gamma.exists) {
        qDebug("检测到测井数据 ... %d", int(gamma.samples.size()));
        if (record.headerExt.blGrSmooth)
            MiscUtils::smoothGrData(gamma.samples, 5);
    } else {
        gamma.samples.clear();
        qDebug("未检测到测井数据!");
    }
    return gamma;
}
