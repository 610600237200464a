#pragma once

#include <QList>
#include <QSharedPointer>
#include <QPair>
#include <QString>
#include <QVector>

#include "datafiles/rockdescinfo.h"
#include "print/exceloperation.h"

// How a mark read from an older workbook or database gets its tool type and attitude.
class MarkImportRules
{
public:
    // Type from the point list (2 points: attitude when the text carries one, else gap width; 3 or more:
    // polygon; fewer: none), then the dip direction and dip parsed from the text (-100 when it has none).
    static void normalise(RockDescInfo &mark);

    // Whether an imported (normalised) mark can stand in a hole from holeStart to holeStop (m): finite
    // depths within the hole, the start not below the stop, and a shape (a known type). Else false with
    // the reason for the log.
    static bool isUsable(const RockDescInfo &mark, double holeStart, double holeStop, QString *why = nullptr);

    // The marks of an old project that can stand in the hole: each normalised and tested with isUsable, in
    // order; the others (and empty entries) are counted as skipped and logged with their reason.
    struct Selection {
        QList<QSharedPointer<RockDescInfo>> usable;
        int skipped = 0;
    };
    static Selection selectUsable(const QList<QSharedPointer<RockDescInfo>> &marks, double holeStart, double holeStop);

    // The message that ends a geological-list import: the rows imported, those that took a stored mark back,
    // those built from the list, and of these the attitude rows whose depth extent was rebuilt for the hole.
    static QString workbookImportText(int imported, int restored, int rebuilt, int extentRebuilt);
    // The rows of a geological list that the import left out or took otherwise than typed, named by the sheet and
    // their row numbers, one line for each thing that happened to them; empty when there are none. The survey's
    // rows (m) are named when known.
    static QString workbookRowNotesText(const QString &sheet, const QVector<ExcelOperation::NotedRow> &notes,
                                        bool rowsKnown, double rowsFirst, double rowsLast);
    // The message that ends the custom fracture import: how many fractures it took and from which columns, the
    // columns it reads where it left rows out or took none, and the rows of the sheet it left out, by row, column and
    // reason.
    static QString fractureImportText(int imported, const QString &sheet,
                                      const QVector<ExcelOperation::NotedRow> &notes,
                                      const ExcelOperation::FractureColumns &columns);
    // The marks a replacement deleted, each by its depths and the start of its description (at most maxShown,
    // the rest counted); empty when there were none.
    static QString deletedMarksText(const QList<QSharedPointer<RockDescInfo>> &deleted, int maxShown = 10);
    // Row numbers in order as "3、5–7、9", at most maxPieces pieces, the rest counted.
    static QString rowNumbersText(QVector<int> rows, int maxPieces = 10);

private:
    // The rows of one note named by the column they were refused for, a line for each of columns (number, name).
    static QString cellNotesText(const QVector<ExcelOperation::NotedRow> &notes, ExcelOperation::RowNote note,
                                 const QVector<QPair<int, QString>> &columns);
};
