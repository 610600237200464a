#include "app/typedspacing.h"

#include <QLineEdit>
#include <QMessageBox>

#include <cmath>

bool TypedSpacing::read(QWidget *parent, QLineEdit *field, double *spacing)
{
    bool ok = false;
    const QString text = field->text().trimmed();
    const double value = text.toDouble(&ok);
    if (ok && std::isfinite(value) && value > 0.0) {
        *spacing = value;
        return true;
    }
    QMessageBox::warning(parent, QObject::tr("警告"),
                         QObject::tr("测点间距“%1”不是大于 0 的数字，请重新输入！").arg(text.left(20)),
                         QMessageBox::Ok);
    field->setFocus();
    field->selectAll();
    return false;
}
