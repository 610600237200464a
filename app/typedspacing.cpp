/*
 * Reads a spacing from a line edit and writes the caller's value only once it has passed both
 * checks.
 */
#include "app/typedspacing.h"

#include <QLineEdit>
#include <QMessageBox>

#include <cmath>

bool TypedSpacing::read(QWidget *parent, QLineEdit *field, double *spacing, double minimum, const QString &minimumText)
{
    bool ok = false;
    const QString text = field->text().trimmed();
    const double value = text.toDouble(&ok);
    // Stays empty when the value is accepted. A value equal to minimum passes, and with the
    // default 0.0 only the first check can refuse.
    QString refusal;
    if (!ok || !std::isfinite(value) || value <= 0.0)
        refusal = QObject::tr("测点间距“%1”不是大于 0 的数字，请重新输入！").arg(text.left(20));
    else if (value < minimum)
        refusal = QObject::tr("测点间距“%1”小于最小测点间距 %2，请重新输入！").arg(text.left(20), minimumText);
    if (refusal.isEmpty()) {
        *spacing = value;
        return true;
    }
    QMessageBox::warning(parent, QObject::tr("警告"), refusal, QMessageBox::Ok);
    field->setFocus();
    field->selectAll();
    return false;
}
