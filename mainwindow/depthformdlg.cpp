/*
 * Supplies the common form of dialogs that show a start and a stop depth and let one further value
 * in metres be edited. A derived dialog passes its title, names and label text to buildForm, fills
 * the edits with setValues and reads the result with typedValue after the dialog closes. The two
 * depths are for display only and are not read back.
 */
#include "mainwindow/depthformdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "app/dialogkeys.h"
#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

#include <cmath>

// Creates no widgets. buildForm has to run once before setValues or typedValue, which use the
// edits it makes.
DepthFormDlg::DepthFormDlg(QWidget *parent) : QDialog(parent) {}

DepthFormDlg::~DepthFormDlg() = default;

void DepthFormDlg::buildForm(const char *dialogName, const QString &title, const ValueRow &valueRow)
{
    // A name already set on the dialog is kept; dialogName is only the fallback.
    if (objectName().isEmpty())
        setObjectName(QLatin1String(dialogName));
    resize(MiscUtils::getScaledSize(200, false), MiscUtils::getScaledSize(100, false));
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(20, 20, 20, 20);

    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // The label, edit and unit come in as references to pointers, so each call fills the dialog's
    // own members. A plain pointer parameter would leave them unset.
    auto addRow = [this](int row, QLabel *&label, const char *labelName, const QString &labelText, QLineEdit *&edit,
                         const char *editName, bool readOnly, QLabel *&unit, const char *unitName) {
        label = new QLabel(labelText, this);
        label->setObjectName(QLatin1String(labelName));
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(editName));
        edit->setReadOnly(readOnly);
        unit = new QLabel(tr("m"), this);
        unit->setObjectName(QLatin1String(unitName));
        gridLayout->addWidget(label, row, 0);
        gridLayout->addWidget(edit, row, 1);
        gridLayout->addWidget(unit, row, 2);
    };
    addRow(0, labelStartDepth, "labelStartDepth", tr("起始深度："), lEditStartDepth, "lEditStartDepth", true,
           labelStartDepthUnit, "labelStartDepthUnit");
    addRow(1, labelStopDepth, "labelStopDepth", tr("结束深度："), lEditStopDepth, "lEditStopDepth", true,
           labelStopDepthUnit, "labelStopDepthUnit");
    // The only editable row. Its object names come from the derived dialog, so its edit can be
    // found under a name of its own.
    addRow(2, labelValue, valueRow.labelName, valueRow.labelText, lEditValue, valueRow.editName, false, labelValueUnit,
           valueRow.unitName);
    verticalLayout->addLayout(gridLayout);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btnConfirm = new QPushButton(tr("确认"), this);
    // The click slots below follow Qt's on_<object>_<signal> pattern, and nothing here connects
    // them. Connecting by name works only after this method has named the buttons.
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnConfirm->setMinimumSize(100, 40);
    horizontalLayout->addWidget(btnConfirm);
    btnCancel = new QPushButton(tr("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumSize(100, 40);
    horizontalLayout->addWidget(btnCancel);
    verticalLayout->addLayout(horizontalLayout);
    DialogKeys::setReturnButton(this, btnConfirm);
}

void DepthFormDlg::setValues(float startDepth, float stopDepth, float value)
{
    // All three values go through the same depth formatting, so typedValue later parses the
    // formatted text, not the float passed in.
    lEditStartDepth->setText(MiscUtils::depthText(double(startDepth)));
    lEditStopDepth->setText(MiscUtils::depthText(double(stopDepth)));
    lEditValue->setText(MiscUtils::depthText(double(value)));
}

float DepthFormDlg::typedValue() const
{
    bool ok = false;
    // toFloat reads the C locale whatever the system's: "2.5" gives 2.5, while "2,5", an empty
    // edit and an overflowing "1e39" all fail and give 0. A caller therefore cannot tell a typed 0
    // from unreadable text.
    const float value = lEditValue->text().toFloat(&ok);
    // "nan" and "inf" convert; like any other text that is no number they read as 0.
    return ok && std::isfinite(value) ? value : 0.0f;
}

void DepthFormDlg::on_btnConfirm_clicked()
{
    // Accepts without looking at the text; range checks on the value belong to whoever calls
    // typedValue.
    accept();
}

void DepthFormDlg::on_btnCancel_clicked()
{
    reject();
}
