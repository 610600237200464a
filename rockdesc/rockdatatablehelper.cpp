/*
 * Sets up the mark table's headers at construction, then refills its rows on request from three
 * parallel lists matched by index.
 */
#include "rockdesc/rockdatatablehelper.h"

#include "app/systemconfig.h"

RockDataTableHelper::RockDataTableHelper(QWidget *parent) : RecordTableHelper(parent)
{
    setObjectName(QStringLiteral("RockDataTableHelper"));
    setUpTable(headerLabels(), {1, 2});
    connectClickSignal();
}

RockDataTableHelper::~RockDataTableHelper() = default;

QStringList RockDataTableHelper::headerLabels() const
{
    return {tr("序号"), tr("地质现象"), tr("深度(m)"), tr("类型")};
}

void RockDataTableHelper::fillRows(const QVector<QVector2D> &depths, const QStringList &descriptions,
                                   const QStringList &typeNames)
{
    const int decimals = SystemConfig::getRockDepthDecimalLen();
    // Depths alone set the row count: with 3 depths and 2 descriptions, value(2) gives the third
    // row an empty text, while surplus descriptions or type names are ignored.
    const int rows = depths.size();
    resetRows(rows);
    for (int i = 0; i < rows; ++i) {
        setCellText(i, 0, descriptions.value(i));
        setCellText(i, 1, depthRangeText(depths[i].x(), depths[i].y(), decimals));
        setCellText(i, 2, typeNames.value(i));
    }
}
