// The template workbook (the rock-description templates written out for editing in a spreadsheet), its
// importer, and the importer of the custom fracture workbook (dip direction and dip pairs).
#include "print/exceloperation.h"

#include <QtDebug>

#include <cmath>
#include <limits>

#include "print/workbookmodel.h"
#include "print/workbookwriter.h"

namespace
{

const QString kTemplateSheetName = QStringLiteral("岩性描述模板表");

} // namespace

QStringList ExcelOperation::rockDescTempHeaderList()
{
    // The type column's title documents the type codes for whoever edits the workbook.
    return {tr("岩性类型 \n (0: 表示其他类型; 1: 表示裂隙类型; 2: 表示产状类型; 3: 表示标记类型)"), tr("岩性描述内容")};
}

void ExcelOperation::createRockDescTempExcelDoWorker()
{
    // No spreadsheet application here: the workbook is built in memory and written as xlsx, whatever
    // suffix the chosen name has.
    WorkbookModel book;
    book.renameSheet(0, kTemplateSheetName);
    WorkbookSheet &sheet = book.sheet(0);

    emit progressPrompt(10);
    for (int i = 0; i < m_headerList.size(); ++i)
        sheet.setEnteredValue(1, i + 1, m_headerList.at(i));

    emit progressPrompt(20);
    m_rowList.clear();
    emit progressPrompt(30);
    for (const QSharedPointer<RockDescTempInfo> &temp : qAsConst(m_rockDescTempList)) {
        const RockDescTempInfo info = temp ? *temp : RockDescTempInfo();
        m_rowList.append({QString::asprintf("%d", info.desc_type), info.desc_info});
    }

    emit progressPrompt(40);
    for (int r = 0; r < m_rowList.size(); ++r) {
        const QList<QVariant> &row = m_rowList.at(r);
        for (int c = 0; c < row.size(); ++c)
            sheet.setEnteredValue(r + 2, c + 1, row.at(c).toString());
    }

    emit progressPrompt(80);
    // The writer replaces the chosen file only with a complete workbook: a failed save leaves an existing
    // file as it was and is reported as a failure, never as success.
    QString error;
    if (!WorkbookWriter::write(book, getFileName(), &error)) {
        qWarning("createRockDescTempExcelDoWorker: 保存 %s 失败: %s", qUtf8Printable(getFileName()),
                 qUtf8Printable(error));
        emit progressPrompt(0);
        return;
    }
    emit progressPrompt(100);
    emit progressPrompt(1);
}

void ExcelOperation::importDataFromExcel(QList<QSharedPointer<RockDescTempInfo>> *out)
{
    QList<QSharedPointer<RockDescTempInfo>> templates;
    QSharedPointer<RockDescTempInfo> current;
    const bool read = readWorkbookRows(
        1, 2, [&](int) { current = QSharedPointer<RockDescTempInfo>::create(); },
        [&](int column, const QString &text) {
            if (column == 1)
                return importInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                     &current->desc_type);
            if (column == 2)
                current->desc_info = text;
            return true;
        },
        [&](bool kept) {
            if (kept)
                templates.append(current);
        },
        [&](int rowCount, int columnCount) {
            qDebug("importDataFromExcel ... %s, %d, %d", qUtf8Printable(getFileName()), rowCount, columnCount);
            emit progressPrompt(20);
        });
    if (!read)
        return;
    if (out)
        out->append(templates);
    finishImport();
}

void ExcelOperation::importCustomRockFromExcel(QVector<QVector2D> *out)
{
    // Only the first two columns carry values; the columns after them would be read and dropped, so they
    // are not visited at all. A dip direction outside 0..360 or a dip outside 0..90 (or no finite number)
    // is no fracture the analysis could place: its row is skipped.
    QVector<QVector2D> pairs;
    QVector2D current;
    const bool read = readWorkbookRows(
        1, 2, [&](int) { current = QVector2D(0.0f, 0.0f); },
        [&](int column, const QString &text) {
            double value = 0.0;
            if (!importNumber(text, 0.0, column == 1 ? 360.0 : 90.0, &value))
                return false;
            if (column == 1)
                current.setX(float(value));
            else
                current.setY(float(value));
            return true;
        },
        [&](bool kept) {
            if (kept)
                pairs.append(current);
        });
    if (!read)
        return;
    if (out)
        out->append(pairs);
    finishImport();
}
