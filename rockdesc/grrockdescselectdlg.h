#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>

#include "datafiles/grrockdescinfo.h"

// The gamma mark edit dialog. For now an empty dialog.
class GrRockDescSelectDlg : public QDialog
{
    Q_OBJECT
public:
    explicit GrRockDescSelectDlg(QWidget *parent = nullptr);
    ~GrRockDescSelectDlg() override;

    void setRockDescList(QList<QSharedPointer<GrRockDescInfo>> list);
    void setCurrentIndex(int index);
    void clearRockDescList();
};
