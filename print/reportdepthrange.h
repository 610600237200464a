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
        Inside, // within the rows (or no range to check: unset, reversed, not a number)
        Cut,    // reaches beyond the rows: cutStart..cutStop holds them
        Empty   // holds no row
    };

    // start..stop against the rows first..last (m). A range holding less than half a millimetre of them holds no row;
    // one reaching a centimetre or more beyond them (the depths are stated to the centimetre) is cut.
    static Fit fit(double start, double stop, double first, double last, double *cutStart = nullptr,
                   double *cutStop = nullptr);
    static constexpr double kReachM = 0.01;
    static QString emptyText(double start, double stop, double first, double last);
    static QString cutText(double start, double stop, double first, double last, double cutStart, double cutStop);
};
