#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>

#include "datafiles/rockdescinfo.h"

// The dip check and correction dialog. For now an empty dialog that ticks no row.
class RockAngleRepairDlg : public QDialog
{
    Q_OBJECT
public:
    explicit RockAngleRepairDlg(QWidget *parent = nullptr);
    ~RockAngleRepairDlg() override;

    void setImageWidth(int pixels);
    void setHoleDiameter(float metres);
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void setCurrentIndex(int index);
    void clearRockDescList();
    QVector<int> getCheckedRows() const;
    int getAngleDecimal() const;
    QVector<QVector2D> getAngleList() const;
};
