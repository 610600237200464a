// The template workbook (the rock-description templates written out for editing in a spreadsheet), its
// importer, and the importer of the custom fracture workbook (dip direction and dip pairs).
#include "print/exceloperation.h"

#include <QRegularExpression>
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
    // A plain list holds dip directions in column A and dips in column B. The program's own geological list (the
    // joint list 导出至Excel writes) is read by its titles: its dip directions ("322.55NW") and dips ("∠54.68") as
    // its own import reads them, a row without both (a mark without an attitude) being no fracture. A dip
    // direction outside 0..360 or a dip outside 0..90 (or no finite number) is no fracture the analysis could
    // place: its row is skipped, and noted with its column.
    m_fractureColumns = FractureColumns();
    QVector<QVector2D> pairs;
    QVector2D current;
    int sheetRow = 0;
    bool hasDirection = false, hasDip = false, hasContent = false;
    RowNote refusal = AngleOutOfRange;
    int refusalColumn = 0;
    const bool read = readWorkbookRows(
        1, 0,
        [&](int row) {
            current = QVector2D(0.0f, 0.0f);
            sheetRow = row;
            hasDirection = hasDip = hasContent = false;
            refusal = AngleOutOfRange;
            refusalColumn = 0;
        },
        [&](int column, const QString &text) {
            const FractureColumns &columns = m_fractureColumns;
            const bool blank = text.trimmed().isEmpty();
            if (columns.byTitles && !blank)
                hasContent = true;
            if (column != columns.direction && column != columns.dip)
                return true;
            if (blank)
                return true;
            refusalColumn = column;
            if (cellShownOtherwise(&refusal))
                return false;
            const bool direction = column == columns.direction;
            double value = 0.0;
            bool ok = false;
            if (columns.byTitles) {
                value = direction ? dipDirectionFromText(text, &ok) : 0.0;
                if (!direction)
                    ok = dipFromText(text, &value);
            } else {
                ok = importNumber(text, 0.0, direction ? 360.0 : 90.0, &value);
            }
            if (!ok) {
                // A number beyond the angle's range, or no number at all (letters, a formula without its value).
                bool number = false;
                QString digits = text.trimmed();
                if (columns.byTitles)
                    digits.remove(QStringLiteral("∠")).remove(QRegularExpression(QStringLiteral("[NSEWnsew°度]")));
                const double typed = digits.trimmed().toDouble(&number);
                refusal = number && std::isfinite(typed) ? AngleOutOfRange : AngleUnreadable;
                return false;
            }
            if (direction) {
                current.setX(float(value));
                hasDirection = true;
            } else {
                current.setY(float(value));
                hasDip = true;
            }
            return true;
        },
        [&](bool kept) {
            if (!kept) {
                m_rowNotes.append({sheetRow, refusal, refusalColumn});
                return;
            }
            // In the geological list a row without an attitude is a mark of another kind; one row of it left blank
            // is no fracture either.
            if (m_fractureColumns.byTitles && !(hasDirection && hasDip)) {
                if (!hasContent && !hasDirection && !hasDip)
                    return;
                ++m_nSkippedRows;
                const int missing = hasDirection ? m_fractureColumns.dip : hasDip ? m_fractureColumns.direction : 0;
                m_rowNotes.append({sheetRow, AngleMissing, missing});
                qWarning("导入工作簿 %s: 第 %d 行没有倾向或倾角，跳过该行", qUtf8Printable(getFileName()), sheetRow);
                return;
            }
            pairs.append(current);
        },
        nullptr,
        [&](const WorkbookSheet &sheet) {
            // The program's own list names its columns in row 1; a plain list is read by place.
            if (geologicalTitlesMismatch(sheet).isEmpty())
                m_fractureColumns = FractureColumns{4, 5, true};
            return true;
        });
    if (!read)
        return;
    if (out)
        out->append(pairs);
    finishImport();
}
