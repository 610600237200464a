// A hostile project database given to the program's project-open path: the open and its check, the
// index and template tables, then for the first files of the index what selecting a file does (its
// tables opened, older tables brought up to date, marks and gamma marks read) and the reads the display
// window runs on a file's samples. Nothing may crash or run away; refusals are log lines.

#include "fuzz/fuzzsupport.h"

#include "database/databaseoperation.h"

#include <QSharedPointer>
#include <QVector3D>

namespace
{

// A few files are enough to reach every table kind; a hostile index may list thousands.
constexpr int kMaxFiles = 3;

void selectFile(DataBaseOperation &db, const QString &path)
{
    db.setCurrentHoleFile(path);
    db.openDataTable(DataBaseOperation::TablePixel, false);
    if (db.isDataTableExist(DataBaseOperation::TableVideoH))
        db.openDataTable(DataBaseOperation::TableVideoH, true);
    if (db.isDataTableExist(DataBaseOperation::TableGrData)) {
        db.openDataTable(DataBaseOperation::TableGrData, true);
        db.transferGrDataTableNew();
    }
    if (db.isDataTableExist(DataBaseOperation::TableGrRock)) {
        db.openDataTable(DataBaseOperation::TableGrRock, true);
        QList<QSharedPointer<GrRockDescInfo>> grMarks;
        if (!db.isTableEmpty(DataBaseOperation::TableGrRock))
            db.getGrRockDescInfoList(grMarks);
    }
    db.transferRockTableNew();
    db.openDataTable(DataBaseOperation::TableRock, true);
    QList<QSharedPointer<RockDescInfo>> marks;
    if (!db.isTableEmpty(DataBaseOperation::TableRock))
        db.getRockDescInfoList(marks);

    // The display window's reads over the first metre.
    int startPixel = 0, stopPixel = 0;
    db.getpixelDepthRangeSql(0.0, 1.0, startPixel, stopPixel);
    QVector<float> depths;
    QVector<QVector3D> angles;
    db.getDepthAngleValue(startPixel, qMin(stopPixel, startPixel + 2000), depths, angles);
    int startGr = 0, stopGr = 0;
    db.getGrDataDepthRange(startGr, stopGr);
    db.getGrDataIndexRangeSql(0.0, 1.0, startGr, stopGr);
    double minValue = 0.0, maxValue = 0.0;
    db.getGrDataValueRange(minValue, maxValue);
    QList<QSharedPointer<GrDataInfo>> samples;
    db.getGrDataInfoList(samples, 0.0, 1.0);
    QVector<quint8> videoFiles;
    db.getVideoFileIdxList(videoFiles);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::clearWorkDir();
    const QString project = FuzzSupport::writeInput(QStringLiteral("project.db"), data, size);
    {
        DataBaseOperation db;
        if (db.openDataBase(project)) {
            db.isDataTableExist(DataBaseOperation::TablePrimaryInfo);
            db.setCurrentHoleFile(project);
            db.openDataTable(DataBaseOperation::TablePrimaryInfo, true);
            db.openDataTable(DataBaseOperation::TableRockDescTemp, true);
            QStringList holeNames, filePaths;
            QVector<double> diameters, depths, fileSizes;
            QVector<int> pixelDepths, dateTimes;
            db.getDrillHoleInfoList(holeNames, diameters, depths, filePaths, fileSizes, pixelDepths, dateTimes);
            FuzzSupport::require(holeNames.size() == filePaths.size());
            QList<QSharedPointer<RockDescTempInfo>> templates;
            db.getRockDescTempList(templates);
            QStringList paths;
            db.getHoleFilePathList(paths);
            for (int row = 0; row < paths.size() && row < kMaxFiles; ++row)
                selectFile(db, db.getHoleFilePath(row));
        }
        db.closeDataBase();
    }
    FuzzSupport::clearWorkDir();
    return 0;
}
