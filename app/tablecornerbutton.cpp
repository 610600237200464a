/*
 * Shows a text on a table's corner button by drawing it as a header section. setUp stores the text
 * on the button and reserves width for it; handlePaint, reached through the installed filter,
 * reads it back at each paint, so the button holds the only shared state.
 */
#include "app/tablecornerbutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QTableView>

QAbstractButton *TableCornerButton::setUp(QTableView *table, const QString &text, QObject *filter)
{
    if (!table)
        return nullptr;
    auto *button = table->findChild<QAbstractButton *>();
    if (!button)
        return nullptr;
    button->setText(text);
    if (filter)
        button->installEventFilter(filter);
    QStyleOptionHeader option;
    option.text = button->text();
    const QSize size = button->style()
                           ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), button)
                           .expandedTo(QApplication::globalStrut());
    // A minimum rather than a fixed width, so that wider row labels can still widen the header.
    if (size.isValid())
        table->verticalHeader()->setMinimumWidth(size.width());
    return button;
}

bool TableCornerButton::handlePaint(QObject *watched, QEvent *event)
{
    if (!event || event->type() != QEvent::Paint)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button)
        return false;
    QStyleOptionHeader option;
    option.initFrom(button);
    // Built from three flags and put in place of what initFrom set, so hover and focus do not
    // change the look.
    QStyle::State state = QStyle::State_None;
    if (button->isEnabled())
        state |= QStyle::State_Enabled;
    if (button->isActiveWindow())
        state |= QStyle::State_Active;
    if (button->isDown())
        state |= QStyle::State_Sunken;
    option.state = state;
    option.rect = button->rect();
    option.text = button->text();
    option.position = QStyleOptionHeader::OnlyOneSection;
    QStylePainter painter(button);
    painter.drawControl(QStyle::CE_Header, option);
    // True, passed on by the filter, keeps the button's own painting from running over the
    // section.
    return true;
}
