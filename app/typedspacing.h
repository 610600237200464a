#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// The spacing of an export's records as the user typed it: a number above 0. Text that is no number (Qt reads
// "nan" and "inf" as numbers), 0 or below is refused with a box naming the text, the field keeps the focus with
// its text selected, and false is returned: nothing is to be written under a spacing nobody chose. Where the
// export cannot honour a spacing below some value (it would write a sample more than once), a spacing below
// minimum (in the field's unit) is refused the same way, the box naming the smallest as minimumText says it.
class TypedSpacing
{
public:
    static bool read(QWidget *parent, QLineEdit *field, double *spacing, double minimum = 0.0,
                     const QString &minimumText = QString());
};
