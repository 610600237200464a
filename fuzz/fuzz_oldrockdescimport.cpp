// The importer of the old nine-column rock-description list: either the reading succeeds (10, 80, 100, 1) or
// it fails with 10 and 0 and nothing read. Every mark it gives holds numbers in their ranges: an id that is
// not negative, depths within the deepest hole, a length and pixel rows that are not negative.

#include "fuzz/fuzzsupport.h"

#include "datafiles/miscutils.h"
#include "print/exceloperation.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("old-rocks.xlsx"), data, size);
    ExcelOperation excel;
    excel.setFileName(path);
    QList<int> values;
    QObject::connect(&excel, &ExcelOperation::progressPrompt, [&values](int v) { values << v; });
    QList<QSharedPointer<RockDescInfo>> marks;
    excel.importOldRockDescFromExcel(&marks);
    if (values == QList<int>{10, 0}) {
        FuzzSupport::require(marks.isEmpty());
        return 0;
    }
    FuzzSupport::require(values == (QList<int>{10, 80, 100, 1}));
    for (const QSharedPointer<RockDescInfo> &mark : marks) {
        const RockDescInfo &m = *mark;
        FuzzSupport::require(m.id >= 0); // 0 for a row without an id cell
        for (double depth : {m.start_depth, m.stop_depth})
            FuzzSupport::require(depth >= 0.0 && depth <= MiscUtils::kMaxHoleDepthM);
        FuzzSupport::require(m.rock_len >= 0.0 && m.rock_len <= MiscUtils::kMaxHoleDepthM);
        FuzzSupport::require(std::isfinite(m.abs_height));
        FuzzSupport::require(m.start_pixel >= 0 && m.stop_pixel >= 0);
        FuzzSupport::require(m.h_angle == -100.0 && m.p_angle == -100.0);
    }
    return 0;
}
