#pragma once

#include <QString>

// One description template.
struct RockDescTempInfo {
    qint32 id = 0;         // 0 for a template that is not stored
    qint32 desc_type = -1; // measuring tool number the template belongs to
    QString desc_info;
};
