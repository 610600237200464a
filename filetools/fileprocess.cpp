#include "filetools/fileprocess.h"

FileProcess::FileProcess(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FileProcess"));
}

FileProcess::~FileProcess() = default;

void FileProcess::showTrackExportDialog(QString) {}
void FileProcess::showConvertDialog() {}
void FileProcess::showMergeDialog() {}
void FileProcess::showSplitDialog() {}
void FileProcess::showRepairDialog() {}
void FileProcess::showGrExportDialog(QString, QList<QSharedPointer<GrDataInfo>>) {}
