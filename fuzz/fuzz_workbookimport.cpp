// The importers that read workbooks chosen by the user: the template workbook and the custom fracture
// workbook. Either the whole reading succeeds (progress ends with 1, no 0) or it fails with 10 and 0 and
// nothing read; what they read is always usable: templates unstored (id 0), pairs finite.

#include "fuzz/fuzzsupport.h"

#include "print/exceloperation.h"

#include <cmath>

namespace
{

// Progress of one importer run, checked against the two sequences an importer may send.
bool validProgress(const QList<int> &values, const QList<int> &success, bool gotResult)
{
    if (values == QList<int>{10, 0})
        return !gotResult;
    return values == success;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("import.xlsx"), data, size);
    {
        ExcelOperation excel;
        excel.setFileName(path);
        QList<int> values;
        QObject::connect(&excel, &ExcelOperation::progressPrompt, [&values](int v) { values << v; });
        QList<QSharedPointer<RockDescTempInfo>> templates;
        excel.importDataFromExcel(&templates);
        FuzzSupport::require(validProgress(values, {10, 20, 80, 100, 1}, !templates.isEmpty()));
        for (const QSharedPointer<RockDescTempInfo> &t : templates)
            FuzzSupport::require(t && t->id == 0);
    }
    {
        ExcelOperation excel;
        excel.setFileName(path);
        QList<int> values;
        QObject::connect(&excel, &ExcelOperation::progressPrompt, [&values](int v) { values << v; });
        QVector<QVector2D> pairs;
        excel.importCustomRockFromExcel(&pairs);
        FuzzSupport::require(validProgress(values, {10, 80, 100, 1}, !pairs.isEmpty()));
        for (const QVector2D &p : pairs)
            FuzzSupport::require(std::isfinite(p.x()) && std::isfinite(p.y()));
    }
    return 0;
}
