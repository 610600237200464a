#pragma once

#include <QObject>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include "datafiles/grdatainfo.h"

// The data-file tool controller: owns the tool worker, its thread and the six tool dialogs. For now it
// opens no dialog.
class FileProcess : public QObject
{
    Q_OBJECT
public:
    explicit FileProcess(QObject *parent = nullptr);
    ~FileProcess() override;

    void showTrackExportDialog(QString file);
    void showConvertDialog();
    void showMergeDialog();
    void showSplitDialog();
    void showRepairDialog();
    void showGrExportDialog(QString file, QList<QSharedPointer<GrDataInfo>> data);
};
