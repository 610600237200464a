#pragma once

// Keeps the settings' rows and columns per page while a print, preview or page export lowers them to what its
// page layout fits, and puts them back however the drawing ends. Only a value that differs is written back, so
// a drawing that changed nothing leaves the settings file alone.
class GridSettingsKeeper
{
public:
    GridSettingsKeeper();
    ~GridSettingsKeeper();
    GridSettingsKeeper(const GridSettingsKeeper &) = delete;
    GridSettingsKeeper &operator=(const GridSettingsKeeper &) = delete;

private:
    int m_rows;
    int m_cols;
};
