#pragma once

#include <QTableWidgetItem>

// A table cell that takes a user's edit only when the whole text is a plain decimal number. Texts the
// program sets itself (display role) are stored unchecked.
class TableWidgetItem : public QTableWidgetItem
{
public:
    explicit TableWidgetItem(const QString &text);
    ~TableWidgetItem() override;

    void setData(int role, const QVariant &value) override;

    // Whether the text is accepted as a user's edit: "[+-]?\d*\.?\d+" over the whole text.
    static bool isAcceptedNumber(const QString &text);
};
