/*
 * Copies both settings when constructed, so an instance has to exist before the drawing lowers
 * them and outlive that drawing.
 */
#include "report/gridsettingskeeper.h"

#include "app/systemconfig.h"

GridSettingsKeeper::GridSettingsKeeper()
    : m_rows(SystemConfig::getRecImageRows()), m_cols(SystemConfig::getRecImageCols())
{
}

GridSettingsKeeper::~GridSettingsKeeper()
{
    if (SystemConfig::getRecImageRows() != m_rows)
        SystemConfig::setRecImageRows(m_rows);
    if (SystemConfig::getRecImageCols() != m_cols)
        SystemConfig::setRecImageCols(m_cols);
}
