#pragma once

class QLineEdit;
class QWidget;

// The spacing of an export's records as the user typed it: a number above 0. Text that is no number (Qt reads
// "nan" and "inf" as numbers), 0 or below is refused with a box naming the text, the field keeps the focus with
// its text selected, and false is returned: nothing is to be written under a spacing nobody chose.
class TypedSpacing
{
public:
    static bool read(QWidget *parent, QLineEdit *field, double *spacing);
};
