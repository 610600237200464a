#pragma once

// What the print tests hand the print service: a survey of 10 .. 12 m as the window hands its open hole over, and
// the hole's one mark.
#include <QSharedPointer>
#include <QString>

#include "database/databaseoperation.h"
#include "datafiles/rockdescinfo.h"
#include "print/printeroperation.h"
#include "report/reporttestenv.h"

namespace PrinterFeed
{

// The hole's one mark; the outputs read the marks from the project, so a test that wants it drawn stores it there.
inline QSharedPointer<RockDescInfo> fracture()
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->desc_type = 2, m->start_depth = 10.5, m->stop_depth = 10.6, m->start_pixel = 250, m->stop_pixel = 300;
    m->coord_pos = QStringLiteral("(10, 250); (600, 300); "), m->h_angle = 120, m->p_angle = 30;
    m->rock_desc = QStringLiteral("裂隙");
    return m;
}

inline void feed(PrinterOperation &p, DataBaseOperation *db, const QString &qsi)
{
    auto header = ReportTestEnv::header(76);
    header->lynxHeader.section_step = 0.05f;
    p.setDataBaseOperation(db);
    p.setDataFileName(qsi);
    p.setShareData(header);
    p.setDepthRange(10.0, 12.0);
    p.setRockDescList({fracture()});
}

} // namespace PrinterFeed
