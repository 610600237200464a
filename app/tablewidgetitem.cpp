/*
 * A table cell that checks edits: setData drops an edit-role value that isAcceptedNumber rejects,
 * so the cell keeps its previous content.
 */
#include "app/tablewidgetitem.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

TableWidgetItem::TableWidgetItem(const QString &text) : QTableWidgetItem(text, QTableWidgetItem::Type) {}

TableWidgetItem::~TableWidgetItem() = default;

bool TableWidgetItem::isAcceptedNumber(const QString &text)
{
    // The validator matches the whole text: "-.5" passes, while "5." and empty text fail for want
    // of a final digit.
    static const QRegularExpression pattern(QStringLiteral("[+-]?\\d*\\.?\\d+"));
    QRegularExpressionValidator validator(pattern);
    QString input = text;
    int pos = 0;
    return validator.validate(input, pos) == QValidator::Acceptable;
}

void TableWidgetItem::setData(int role, const QVariant &value)
{
    if (role == Qt::EditRole && !isAcceptedNumber(value.toString())) {
        qDebug("输入出错!");
        return;
    }
    QTableWidgetItem::setData(role, value);
}
