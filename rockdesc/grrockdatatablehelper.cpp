/*
 * Shows gamma marks as table rows: the constructor sets the headings and then connects the click
 * signal, and each fillRows() call resets the table to the number of depth pairs before writing
 * the texts.
 */
#include "rockdesc/grrockdatatablehelper.h"
#include "numeric/miscutils_numeric.h"

GrRockDataTableHelper::GrRockDataTableHelper(QWidget *parent) : RecordTableHelper(parent)
{
    setObjectName(QStringLiteral("GrRockDataTableHelper"));
    setUpTable(headerLabels(), {2});
    connectClickSignal();
}

GrRockDataTableHelper::~GrRockDataTableHelper() = default;

QStringList GrRockDataTableHelper::headerLabels() const
{
    return {tr("序号"), tr("深度(m)"), tr("描述内容"), tr("图例类型")};
}

void GrRockDataTableHelper::fillRows(const QVector<QVector2D> &depths, const QStringList &descriptions,
                                     const QStringList &legendNames)
{
    const int rows = depths.size();
    resetRows(rows);
    for (int i = 0; i < rows; ++i) {
        setCellText(i, 0,
                    MiscUtils::depthText(double(depths[i].x()), 3) + QStringLiteral(" ~ ") +
                        MiscUtils::depthText(double(depths[i].y()), 3));
        // value() gives an empty string past the end of a list, so a list shorter than depths
        // leaves blank cells.
        setCellText(i, 1, descriptions.value(i));
        setCellText(i, 2, legendNames.value(i));
    }
}
