#include "filetools/repairfiledialog.h"

RepairFileDialog::RepairFileDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RepairFileDialog"));
}

RepairFileDialog::~RepairFileDialog() = default;
