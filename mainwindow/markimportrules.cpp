/*
 * Fits imported marks to a hole and words the messages about what an import took, left out or
 * deleted. selectUsable runs normalise before isUsable, because the type that isUsable tests is
 * derived from the mark's points and text. The message functions keep no state: they turn counts
 * and row notes into text, with rowNumbersText shortening the row lists and cellNotesText wording
 * the notes that belong to a column. Later sentences of a message begin with their own line break,
 * so each can be appended or left out alone.
 */
#include "mainwindow/markimportrules.h"

#include <QCoreApplication>
#include <QDebug>
#include <QVector2D>

#include <algorithm>
#include <cmath>

#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

void MarkImportRules::normalise(RockDescInfo &mark)
{
    // Whatever type the mark came with is replaced. Two points give 2 or 1 depending on the text,
    // five points give 4, and a single point gives 0, which isUsable refuses as no shape.
    const int n = MiscUtils::parseCoordPos(mark.coord_pos).size();
    if (n == 2)
        mark.desc_type = MiscUtils::hasOccurrenceInfo(mark.rock_desc) ? 2 : 1;
    else if (n >= 3)
        mark.desc_type = 4;
    else
        mark.desc_type = 0;
    // The angles are read whatever the type, so a polygon whose text carries an attitude gets them
    // too. Angles stored in the mark before are overwritten.
    const QVector2D angles = MiscUtils::parseOccurrenceText(mark.rock_desc);
    mark.h_angle = angles.x();
    mark.p_angle = angles.y();
}

// The tests run in order and the first that fails gives the reason. On success why is left
// untouched, and it may be null when the caller needs no reason.
bool MarkImportRules::isUsable(const RockDescInfo &mark, double holeStart, double holeStop, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Depths are kept to the millimetre; a mark drawn on the last row may end a fraction of it past the end.
    constexpr double kSlack = 0.0005;
    // This must come before the comparisons: a comparison with NaN is false, so a NaN depth would
    // slip through both range tests below.
    if (!std::isfinite(mark.start_depth) || !std::isfinite(mark.stop_depth))
        return refuse(QStringLiteral("depth is no number"));
    // Equal depths pass, so a mark may have no extent.
    if (mark.start_depth > mark.stop_depth)
        return refuse(QStringLiteral("start %1 m below stop %2 m").arg(mark.start_depth).arg(mark.stop_depth));
    // With a hole from 0 to 50 m, a stop at 50.0004 passes and one at 50.001 is refused. The same
    // slack applies above the start.
    if (mark.start_depth < holeStart - kSlack || mark.stop_depth > holeStop + kSlack)
        return refuse(QStringLiteral("%1 ~ %2 m outside the hole's %3 ~ %4 m")
                          .arg(mark.start_depth)
                          .arg(mark.stop_depth)
                          .arg(holeStart)
                          .arg(holeStop));
    // After normalise only 0, 1, 2 and 4 can occur, so for those marks this refuses the ones with
    // fewer than two points. The range also admits 3, 5 and 6, which normalise does not assign.
    if (mark.desc_type < 1 || mark.desc_type > 6)
        return refuse(QStringLiteral("no usable shape"));
    return true;
}

MarkImportRules::Selection MarkImportRules::selectUsable(const QList<QSharedPointer<RockDescInfo>> &marks,
                                                         double holeStart, double holeStop)
{
    Selection selection;
    for (const QSharedPointer<RockDescInfo> &m : marks) {
        // An empty entry is counted but not logged, as it has no depths to name.
        if (!m) {
            ++selection.skipped;
            continue;
        }
        // This writes through the shared pointer, so the caller's own records change, including
        // those refused afterwards. The usable list holds the same records, not copies.
        normalise(*m);
        QString why;
        if (isUsable(*m, holeStart, holeStop, &why)) {
            selection.usable.append(m);
        } else {
            ++selection.skipped;
            qWarning("导入岩性记录: 跳过 %.3f ~ %.3f ... %s", m->start_depth, m->stop_depth, qUtf8Printable(why));
        }
    }
    return selection;
}

QString MarkImportRules::workbookImportText(int imported, int restored, int rebuilt, int extentRebuilt)
{
    // The texts are looked up under the MainWindow context, which must match the one in the
    // translation files; without an entry, translate returns the text as written here.
    const auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    QString text = tr("已导入 %1 条记录。").arg(imported);
    if (restored > 0)
        text += tr("\n%1 条与已有标记一致：表格只含取整后的深度和产状，不含标记的类型和坐标，"
                   "因此保留已有标记的类型、坐标、深度和产状，描述取自表格。")
                    .arg(restored);
    // This sentence has to stay directly before the one on rebuilt extents, whose opening "其中"
    // counts among the marks named here.
    if (rebuilt > 0)
        text += tr("\n%1 条在已有标记中找不到对应：有倾向和倾角的建为产状标记，其余建为缝宽标记（图像左边缘）。")
                    .arg(rebuilt);
    // The list's depths of an attitude row are where the geologist read the fracture, not its trace in this hole.
    if (extentRebuilt > 0)
        text += tr("\n其中 %1 条产状标记的深度范围已按本孔重建：保留表格中深度的中点，上下端取该产状的平面与本孔孔壁"
                   "的交线，因此与表格中的深度不同。")
                    .arg(extentRebuilt);
    return text;
}

QString MarkImportRules::deletedMarksText(const QList<QSharedPointer<RockDescInfo>> &deleted, int maxShown)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    QStringList named;
    int count = 0;
    for (const auto &m : deleted) {
        if (!m)
            continue;
        // Counting goes on after maxShown marks have been named, so the total in the message
        // covers every non-null entry.
        ++count;
        if (named.size() >= maxShown)
            continue;
        // Only the first line of the description is used, cut to 20 characters plus an ellipsis.
        // If it is empty, the trimming below removes the blank left after the depths.
        QString what = m->rock_desc.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (what.size() > 20)
            what = what.left(20) + QStringLiteral("…");
        named << tr("%1 ～ %2 m %3")
                     .arg(MiscUtils::depthText(m->start_depth, 3), MiscUtils::depthText(m->stop_depth, 3), what)
                     .trimmed();
    }
    if (count == 0)
        return QString();
    // The count is filled in before the descriptions are joined on, so a "%1" typed in a
    // description stays as it is.
    QString text = tr("\n已删除本孔原有的 %1 条记录：").arg(count) + named.join(QStringLiteral("；"));
    // With 12 marks and a limit of 10, the message says 12, names ten and ends the list with "等".
    if (count > named.size())
        text += tr(" 等");
    return text + QStringLiteral("。");
}

// The rows come by value because they are sorted and thinned here; callers may pass them unsorted
// and with repeats. An empty list gives an empty text.
QString MarkImportRules::rowNumbersText(QVector<int> rows, int maxPieces)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    std::sort(rows.begin(), rows.end());
    // std::unique drops only neighbouring repeats, hence the sort before it. A repeat left in
    // would split a run, since 5, 5, 6 does not rise by one at each step, and would inflate the
    // total.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList pieces;
    int shown = 0;
    // Each pass takes one run of consecutive numbers as a piece. Rows 3, 5, 6, 7, 9 with maxPieces
    // 2 give "3" and "5–7"; shown is then 4 of 5, so the total of 5 rows is added.
    for (int i = 0; i < rows.size() && pieces.size() < maxPieces;) {
        int j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        pieces << (j == i ? QString::number(rows.at(i)) : QStringLiteral("%1–%2").arg(rows.at(i)).arg(rows.at(j)));
        // Rows are counted here, not pieces, so that the test below can tell whether the limit cut
        // off any row.
        shown += j - i + 1;
        i = j + 1;
    }
    QString text = pieces.join(QStringLiteral("、"));
    if (shown < rows.size())
        text += tr(" 等共 %1 行").arg(rows.size());
    return text;
}

QString MarkImportRules::workbookRowNotesText(const QString &sheet, const QVector<ExcelOperation::NotedRow> &notes,
                                              bool rowsKnown, double rowsFirst, double rowsLast)
{
    if (notes.isEmpty())
        return QString();
    const auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    // The range stays empty when the rows are unknown; the texts below then use a wording without
    // it.
    const QString range =
        rowsKnown ? tr("%1 ～ %2 m").arg(MiscUtils::depthText(rowsFirst, 3), MiscUtils::depthText(rowsLast, 3))
                  : QString();
    // In the order a user meets them: the rows left out first, then those taken otherwise than typed.
    const QVector<QPair<ExcelOperation::RowNote, QString>> kinds{
        {ExcelOperation::DepthBlank, tr("孔深（B 列）为空，未导入")},
        {ExcelOperation::DepthMerged, tr("孔深（B 列）在合并单元格中，本行没有自己的孔深，未导入")},
        {ExcelOperation::DepthUnreadable, tr("孔深（B 列）不是可读的深度，未导入")},
        {ExcelOperation::AngleOutOfRange, tr("倾向或倾角超出范围，未导入")},
        {ExcelOperation::AngleUnreadable, QString()},
        {ExcelOperation::CellPercentage, QString()},
        {ExcelOperation::CellDateTime, QString()},
        {ExcelOperation::OutsideImage,
         rowsKnown ? tr("深度不在本孔图像范围（%1）内，未导入").arg(range) : tr("深度不在本孔图像范围内，未导入")},
        {ExcelOperation::Reversed, tr("孔深起止深度颠倒，已按由浅到深导入")},
        {ExcelOperation::OutsideSurvey, rowsKnown ? tr("标记超出本孔图像范围（%1），报告只统计范围内的标记").arg(range)
                                                  : tr("标记超出本孔图像范围，报告只统计范围内的标记")},
        {ExcelOperation::ClippedToSurvey, rowsKnown ? tr("标记超出本孔图像范围（%1），只导入范围内的部分").arg(range)
                                                    : tr("标记超出本孔图像范围，只导入范围内的部分")},
    };
    QString text = tr("\n工作表“%1”中：").arg(sheet);
    // The order of the table is the order of the lines, and a note reaches the message only
    // through its entry there. Entries with an empty text are worded by cellNotesText instead.
    for (const auto &kind : kinds) {
        if (kind.first == ExcelOperation::AngleUnreadable) {
            // Named by column as well, so that the cell can be found and typed again.
            text += cellNotesText(notes, kind.first, {{4, tr("倾向（D 列）")}, {5, tr("倾角（E 列）")}});
            continue;
        }
        // The cell format can also concern the depth, so column 2 is searched here besides the two
        // angle columns.
        if (kind.first == ExcelOperation::CellPercentage || kind.first == ExcelOperation::CellDateTime) {
            text += cellNotesText(notes, kind.first,
                                  {{2, tr("孔深（B 列）")}, {4, tr("倾向（D 列）")}, {5, tr("倾角（E 列）")}});
            continue;
        }
        QVector<int> rows;
        for (const ExcelOperation::NotedRow &n : notes)
            if (n.note == kind.first)
                rows << n.row;
        // A row with notes of different kinds appears in the line of each kind.
        if (!rows.isEmpty())
            text += tr("\n第 %1 行：%2。").arg(rowNumbersText(rows), kind.second);
    }
    return text;
}

// Writes one line for each listed column that has rows with this note, in the order of columns. A
// row noted for both angles therefore appears twice, once under each column.
QString MarkImportRules::cellNotesText(const QVector<ExcelOperation::NotedRow> &notes, ExcelOperation::RowNote note,
                                       const QVector<QPair<int, QString>> &columns)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    QString text;
    for (const auto &column : columns) {
        QVector<int> rows;
        for (const ExcelOperation::NotedRow &n : notes)
            if (n.note == note && n.column == column.first)
                rows << n.row;
        if (rows.isEmpty())
            continue;
        const QString where = rowNumbersText(rows);
        switch (note) {
        case ExcelOperation::AngleUnreadable:
            text +=
                tr("\n第 %1 行：%2不是可读的角度（只读数字，可带单位 ° 或 度），未导入。").arg(where, column.second);
            break;
        case ExcelOperation::AngleOutOfRange:
            text += tr("\n第 %1 行：%2超出范围（倾向 0～360°，倾角 0～90°），未导入。").arg(where, column.second);
            break;
        case ExcelOperation::AngleMissing:
            text += tr("\n第 %1 行：%2为空，未导入。").arg(where, column.second);
            break;
        case ExcelOperation::CellPercentage:
            text += tr("\n第 %1 行：%2的单元格格式为百分比，表中显示的不是单元格中的数值，未导入"
                       "（请将单元格格式改为常规或数值）。")
                        .arg(where, column.second);
            break;
        case ExcelOperation::CellDateTime:
            text += tr("\n第 %1 行：%2的单元格格式为日期或时间，表中显示的不是单元格中的数值，未导入"
                       "（请将单元格格式改为常规或数值）。")
                        .arg(where, column.second);
            break;
        // A note without a case above adds no text, so a new kind passed to this function needs
        // its own wording here.
        default:
            break;
        }
    }
    return text;
}

QString MarkImportRules::fractureImportText(int imported, const QString &sheet,
                                            const QVector<ExcelOperation::NotedRow> &notes,
                                            const ExcelOperation::FractureColumns &columns)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    const QString direction = tr("倾向（%1 列）").arg(ExcelOperation::columnName(columns.direction));
    const QString dip = tr("倾角（%1 列）").arg(ExcelOperation::columnName(columns.dip));
    QString text = tr("已导入 %1 条裂隙数据。").arg(imported);
    // Columns found by their titles are always reported. The fixed layout is explained only when
    // nothing was imported or some row has a note, so a smooth import keeps a short message.
    if (columns.byTitles)
        text += tr("\n按本程序岩性表的标题读取：%1，%2。").arg(direction, dip);
    else if (imported == 0 || !notes.isEmpty())
        text += tr("\n读取的列：A 列为倾向（0～360°），B 列为倾角（0～90°），第 1 行为标题，从第 2 行起每行一条裂隙；"
                   "本程序“导出至Excel”的岩性表按其标题读取倾向和倾角。");
    if (notes.isEmpty())
        return text;
    text += tr("\n工作表“%1”中：").arg(sheet);
    // The column numbers must be those the notes carry, as cellNotesText matches them exactly; the
    // names already hold the column letters.
    const QVector<QPair<int, QString>> both{{columns.direction, direction}, {columns.dip, dip}};
    for (const ExcelOperation::RowNote note :
         {ExcelOperation::AngleUnreadable, ExcelOperation::AngleOutOfRange, ExcelOperation::CellPercentage,
          ExcelOperation::CellDateTime, ExcelOperation::AngleMissing})
        text += cellNotesText(notes, note, both);
    // A row of the list without an attitude at all: a mark of another kind.
    QVector<int> neither;
    // Column 0 marks a note on the whole row, since real columns count from 1 (2 is B, 4 is D).
    // The column lines above do not pick it up, so it gets its own line.
    for (const ExcelOperation::NotedRow &n : notes)
        if (n.note == ExcelOperation::AngleMissing && n.column == 0)
            neither << n.row;
    if (!neither.isEmpty())
        text += tr("\n第 %1 行：没有倾向和倾角（不是产状标记），未导入。").arg(rowNumbersText(neither));
    return text;
}
