#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>

#include "datafiles/rockdescinfo.h"

// The description edit dialog for the file's marks. For now an empty dialog.
class RockDescEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit RockDescEditDlg(QWidget *parent = nullptr);
    ~RockDescEditDlg() override;

    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void setCurrentIndex(int index);
    void clearRockDescList();
};
