#pragma once

#include <QString>

// The report's depth range (the settings' print start and stop depth) against the depths the open hole's rows span.
// A range that holds no row would give pages that show nothing, or a report that fails without a reason; one that
// reaches beyond the rows would give such pages among the others. The first is refused and the second cut to the
// rows, each said with both ranges.
class ReportDepthRange
{
public:
    enum Fit {
        Inside,  // within the rows (or no range to check: not a number, or no rows to weigh it against)
        Cut,     // reaches beyond the rows: cutStart..cutStop holds them
        Empty,   // holds no row
        NoLength // ends where it starts, or above: no page could hold a row of it
    };

    // start..stop against the rows first..last (m). A range holding less than half a millimetre of them holds no row;
    // one reaching a centimetre or more beyond them (the depths are stated to the centimetre) is cut.
    static Fit fit(double start, double stop, double first, double last, double *cutStart = nullptr,
                   double *cutStop = nullptr);
    // The range's own length, before any rows are weighed: NoLength for a range of less than half a millimetre (as
    // start and stop both 0.70 m) or a reversed one, else Inside; not a number is left to the outputs (Inside).
    static Fit length(double start, double stop);
    static constexpr double kReachM = 0.01;
    static QString emptyText(double start, double stop, double first, double last);
    static QString cutText(double start, double stop, double first, double last, double cutStart, double cutStop);
    static QString noLengthText(double start, double stop);

    // The sections the outputs cut start..stop into, sectionLength (m) each, the last one ending at stop: their
    // number (0 for no length, or settings no output draws from) and where the last one starts. Whole millimetres,
    // as the page images, the Word report and the print count them.
    static int sections(double start, double stop, double sectionLength, double *lastStart = nullptr);
    // A section needs three rows for a picture (its last row is the next one's first); the last section of a range
    // may hold fewer (a survey ending two rows into a section). Such a section is left out, and said.
    static constexpr int kRowsForPicture = 3;
    static QString shortLastSectionText(double start, double stop, double lastStart, int rows);
    static QString tooFewRowsText(double start, double stop, int rows);
    // count sections between from and to (m), before the last, hold too few rows.
    static QString sectionsWithoutRowsText(double start, double stop, double from, double to, int count);
};
