#include "rockdesc/rockdescpreeditdlg.h"

RockDescPreEditDlg::RockDescPreEditDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RockDescPreEditDlg"));
}

RockDescPreEditDlg::~RockDescPreEditDlg() = default;

void RockDescPreEditDlg::clearData() {}
void RockDescPreEditDlg::setData(QString, QStringList) {}

QString RockDescPreEditDlg::getDescText() const
{
    return QStringLiteral(" ");
}
