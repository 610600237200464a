#pragma once

#include <QDialog>
#include <QSharedPointer>

struct FileHeader;

// The trajectory parameter dialog. For now an empty dialog that writes nothing back.
class TrackParamsSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TrackParamsSetupDlg(QWidget *parent = nullptr);
    ~TrackParamsSetupDlg() override;

    void updateWidgetFromData(QSharedPointer<FileHeader> *fileHeader);
    bool updateDataFromWidget(QSharedPointer<FileHeader> *fileHeader);
};
