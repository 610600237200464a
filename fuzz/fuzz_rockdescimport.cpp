// The importer of the current rock-description list (the geological list we write): either the reading
// succeeds (10, 60, 80, 100, 1) or it fails with 10 and 0 and nothing read. Every mark it gives is usable:
// angles measured or the -100 of none, depths inside the hole, a point list inside the image row.

#include "fuzz/fuzzsupport.h"

#include "datafiles/miscutils.h"
#include "print/exceloperation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("rocks.xlsx"), data, size);
    ExcelOperation excel;
    excel.setFileName(path);
    excel.setImportDepthRange(10.0, 200.0);
    QList<int> values;
    QObject::connect(&excel, &ExcelOperation::progressPrompt, [&values](int v) { values << v; });
    QList<QSharedPointer<RockDescInfo>> marks;
    const int rowWidth = 1286;
    excel.importRockDescFromExcel(nullptr, rowWidth, &marks);
    if (values == QList<int>{10, 0}) {
        FuzzSupport::require(marks.isEmpty());
        return 0;
    }
    FuzzSupport::require(values == (QList<int>{10, 60, 80, 100, 1}));
    FuzzSupport::require(excel.skippedRowCount() >= 0);
    const int w = rowWidth - 6;
    for (int k = 0; k < marks.size(); ++k) {
        const RockDescInfo &m = *marks.at(k);
        // An attitude mark where both angles were read, else (an angle cell left blank) a mark of the depths only.
        const bool attitude = MiscUtils::isDipDirection(m.h_angle) && MiscUtils::isDip(m.p_angle);
        FuzzSupport::require(m.id == k + 1 && m.desc_type == (attitude ? 2 : 1));
        FuzzSupport::require(m.h_angle == -100.0 || MiscUtils::isDipDirection(m.h_angle));
        FuzzSupport::require(m.p_angle == -100.0 || MiscUtils::isDip(m.p_angle));
        for (double depth : {m.start_depth, m.stop_depth})
            FuzzSupport::require(depth == 0.0 || (depth >= 10.0 - ExcelOperation::kDepthSlack &&
                                                  depth <= 200.0 + ExcelOperation::kDepthSlack));
        for (const QPoint &p : MiscUtils::parseCoordPos(m.coord_pos))
            FuzzSupport::require(p.x() >= -w && p.x() <= w && p.y() == 0);
    }
    return 0;
}
