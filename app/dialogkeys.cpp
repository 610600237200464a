/*
 * Settles which button Return and Escape press in a dialog, and where Return presses none.
 * setReturnButton leaves at most one default button and puts an event filter on the dialog;
 * keepReturnIn marks a field with a property that this filter reads at each key press, so the two
 * can be called in either order. The message box helpers need no filter and set the default and
 * escape buttons directly.
 */
#include "app/dialogkeys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>

namespace
{

const char kKeepReturn[] = "orbisKeepReturn";
const char kFilterName[] = "orbisDialogKeys";

// Sees the Return that no child of the dialog took, before the dialog presses its default button with it.
class ReturnFilter : public QObject
{
public:
    ReturnFilter(QDialog *dialog, QPushButton *accept) : QObject(dialog), m_dialog(dialog), m_accept(accept)
    {
        setObjectName(QLatin1String(kFilterName));
    }
    void setAccept(QPushButton *accept) { m_accept = accept; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dialog || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        QWidget *focus = m_dialog->focusWidget();
        if (!focus)
            return false;
        // A button with the focus that ignored Return would otherwise hand it on to the accept button; a field
        // whose input is for another button would lose it.
        const bool otherButton =
            focus != m_accept.data() && (qobject_cast<QPushButton *>(focus) || qobject_cast<QToolButton *>(focus));
        if (otherButton || focus->property(kKeepReturn).toBool()) {
            // Returning true keeps the key from the dialog's own handler; accepting it also stops
            // it from going on to a parent widget.
            event->accept();
            return true;
        }
        return false;
    }

private:
    // A plain pointer is enough, as the filter is the dialog's child and is deleted with it. The
    // accept button can be deleted earlier, when a form is rebuilt, hence the QPointer.
    QDialog *m_dialog;
    QPointer<QPushButton> m_accept;
};

} // namespace

namespace DialogKeys
{

void setReturnButton(QDialog *dialog, QPushButton *accept)
{
    if (!dialog)
        return;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button == accept)
            continue;
        // Push buttons in a dialog are auto-default from the start and would take over Return on
        // gaining focus. Buttons added after this call are not covered until it is called again.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (accept) {
        accept->setAutoDefault(true);
        accept->setDefault(true);
    }
    // Called again (a form built anew), the dialog keeps its one filter.
    if (QObject *filter = dialog->findChild<QObject *>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly)) {
        // A second filter would leave the first one active with the old accept button, and that
        // one would swallow Return on the new button.
        static_cast<ReturnFilter *>(filter)->setAccept(accept);
        return;
    }
    dialog->installEventFilter(new ReturnFilter(dialog, accept));
}

void keepReturnIn(QWidget *field)
{
    if (field)
        field->setProperty(kKeepReturn, true);
}

void setSafeAnswer(QMessageBox *box, QAbstractButton *safe)
{
    if (!box || !safe)
        return;
    // Only a push button can be the default; any other kind of button gets Escape alone.
    if (auto *button = qobject_cast<QPushButton *>(safe))
        box->setDefaultButton(button);
    box->setEscapeButton(safe);
}

int askYesNoCancel(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("DialogKeys", "提示"), text,
                    QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QCoreApplication::translate("DialogKeys", "是"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QCoreApplication::translate("DialogKeys", "否"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QCoreApplication::translate("DialogKeys", "取消"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    // For buttons added with a role, exec() returns no standard button value, so the clicked
    // button is compared instead. Whatever is neither yes nor no counts as Cancel, Escape
    // included.
    if (box.clickedButton() == yes)
        return QMessageBox::Yes;
    return box.clickedButton() == no ? QMessageBox::No : QMessageBox::Cancel;
}

} // namespace DialogKeys
