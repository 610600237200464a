#pragma once

#include <QStringList>
#include <QVector2D>
#include <QVector>

#include "rockdesc/recordtablehelper.h"

// The mark table of the description edit dialog: description, depth range and mark type per mark.
class RockDataTableHelper : public RecordTableHelper
{
    Q_OBJECT
public:
    explicit RockDataTableHelper(QWidget *parent = nullptr);
    ~RockDataTableHelper() override;

    QStringList headerLabels() const;
    // One row per depth pair; the depths take the depth-decimals setting as it is at this call.
    void fillRows(const QVector<QVector2D> &depths, const QStringList &descriptions, const QStringList &typeNames);
};
