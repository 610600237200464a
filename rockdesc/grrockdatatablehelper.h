#pragma once

#include <QStringList>
#include <QVector2D>
#include <QVector>

#include "rockdesc/recordtablehelper.h"

// The gamma mark table of the gamma mark edit dialog: depth range, description and legend name per mark.
class GrRockDataTableHelper : public RecordTableHelper
{
    Q_OBJECT
public:
    explicit GrRockDataTableHelper(QWidget *parent = nullptr);
    ~GrRockDataTableHelper() override;

    QStringList headerLabels() const;
    // One row per depth pair; the three lists have the same length.
    void fillRows(const QVector<QVector2D> &depths, const QStringList &descriptions, const QStringList &legendNames);
};
