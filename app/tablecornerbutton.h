#pragma once

class QAbstractButton;
class QEvent;
class QObject;
class QString;
class QTableView;

// The top-left corner button of a record table, shown as a header section with a text ("数据序号",
// "序号"): Qt's corner button draws no text of its own. Shared by the record tables of the program.
class TableCornerButton
{
public:
    // Finds the table's corner button (the first QAbstractButton below the table), gives it the text,
    // installs filter as its event filter and widens the vertical header so the text fits. Returns the
    // button, or nullptr when the table has none (then nothing is changed).
    static QAbstractButton *setUp(QTableView *table, const QString &text, QObject *filter);
    // For the filter's eventFilter: paints a paint event of a button as a header section showing the
    // button's text and reports it handled; every other event gives false.
    static bool handlePaint(QObject *watched, QEvent *event);
};
