#include "app/screenfit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>

namespace
{

const char *const kShrinkable = "screenFitShrinkable";
const char *const kGivenMinimum = "screenFitGivenMinimum";
const char *const kGivenDirection = "screenFitGivenDirection";

// A scrolled form: it asks for its body whole, and never for less width than the body needs beside a vertical
// scroll bar, so that it only ever scrolls up and down.
class BodyArea : public QScrollArea
{
public:
    explicit BodyArea(QWidget *parent) : QScrollArea(parent) {}

    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const QSize body = widget()->sizeHint().expandedTo(bodyMinimum());
        return QSize(body.width() + barRoom() + 2 * frameWidth(), body.height() + 2 * frameWidth());
    }

    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        // A few lines of the form show however small the screen.
        const int lines = std::min(bodyMinimum().height(), 4 * fontMetrics().height());
        return QSize(bodyMinimum().width() + barRoom() + 2 * frameWidth(), lines + 2 * frameWidth());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The body's form changed (a line shown, a text longer): what the area asks changes with it.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    QSize bodyMinimum() const { return widget()->minimumSizeHint().expandedTo(widget()->minimumSize()); }
    int barRoom() const { return verticalScrollBar()->sizeHint().width(); }
};

bool isButtonRow(QLayoutItem *item);

// A layout that holds buttons and room between them, and nothing else.
bool onlyButtons(QLayout *layout)
{
    bool any = false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->spacerItem())
            continue;
        if (!isButtonRow(item))
            return false;
        any = true;
    }
    return any;
}

bool isButtonRow(QLayoutItem *item)
{
    if (QWidget *w = item->widget()) {
        if (qobject_cast<QDialogButtonBox *>(w) || qobject_cast<QPushButton *>(w))
            return true;
        return w->layout() && onlyButtons(w->layout());
    }
    if (QLayout *l = item->layout())
        return onlyButtons(l);
    return false;
}

// A layout keeps its widgets' sizes until they say they changed: every widget says so, then the dialog's layout is
// worked out again. A minimum size given to a box of controls takes the place of what its controls need, and would
// let a narrow dialog cut them: it is raised to that need.
void relayout(QDialog *dialog)
{
    const QList<QWidget *> widgets = dialog->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        w->updateGeometry();
        if (w->layout())
            w->layout()->invalidate();
    }
    for (QWidget *w : widgets) {
        if (!w->layout())
            continue;
        const QSize need = w->layout()->totalMinimumSize();
        if (w->minimumWidth() > 0 && w->minimumWidth() < need.width())
            w->setMinimumWidth(need.width());
        if (w->minimumHeight() > 0 && w->minimumHeight() < need.height())
            w->setMinimumHeight(need.height());
    }
    dialog->layout()->invalidate();
    dialog->layout()->activate();
}

// Gives each picture back the minimum it was given, then lowers it by what the screen lacks, to no less than half.
void shrinkPictures(QDialog *dialog, QSize lacking)
{
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->property(kShrinkable).toBool())
            continue;
        if (!w->property(kGivenMinimum).isValid())
            w->setProperty(kGivenMinimum, w->minimumSize());
        const QSize given = w->property(kGivenMinimum).toSize();
        const int width = std::max(given.width() / 2, given.width() - std::max(0, lacking.width()));
        const int height = std::max(given.height() / 2, given.height() - std::max(0, lacking.height()));
        w->setMinimumSize(width, height);
        lacking -= given - QSize(width, height);
    }
}

// Columns side by side that the screen is too narrow for stand one above the other; on a wider screen they are side
// by side again.
void reflow(QDialog *dialog, bool narrow)
{
    auto *top = qobject_cast<QBoxLayout *>(dialog->layout());
    if (!top)
        return;
    if (!top->property(kGivenDirection).isValid())
        top->setProperty(kGivenDirection, int(top->direction()));
    const auto given = QBoxLayout::Direction(top->property(kGivenDirection).toInt());
    const bool sideBySide = given == QBoxLayout::LeftToRight || given == QBoxLayout::RightToLeft;
    top->setDirection(narrow && sideBySide ? QBoxLayout::TopToBottom : given);
}

// Moves everything of a form laid out top to bottom, above its closing row of buttons, into a scrolled body. The
// widgets stay in the same window, so the order Tab takes through them stays as it was.
bool scrollForm(QDialog *dialog)
{
    auto *top = qobject_cast<QBoxLayout *>(dialog->layout());
    if (!top || (top->direction() != QBoxLayout::TopToBottom && top->direction() != QBoxLayout::BottomToTop))
        return false;
    int end = top->count();
    while (end > 0 && isButtonRow(top->itemAt(end - 1)))
        --end;
    if (end == 0)
        return false;
    auto *body = new QWidget(dialog);
    body->setObjectName(dialog->objectName() + QStringLiteral("Body"));
    auto *form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(top->spacing());
    for (int i = 0; i < end; ++i) {
        const int stretch = top->stretch(0);
        QLayoutItem *item = top->takeAt(0);
        if (QWidget *w = item->widget()) {
            const Qt::Alignment alignment = item->alignment();
            delete item;
            form->addWidget(w, stretch, alignment);
        } else if (QLayout *l = item->layout()) {
            l->setParent(nullptr);
            form->addLayout(l, stretch);
        } else {
            form->addItem(item);
            form->setStretch(form->count() - 1, stretch);
        }
    }
    top->insertWidget(0, body, 1);
    QScrollArea *area = ScreenFit::scrollBody(body);
    area->show();
    return true;
}

bool hasScrolledBody(QDialog *dialog)
{
    for (QScrollArea *area : dialog->findChildren<QScrollArea *>()) {
        if (dynamic_cast<BodyArea *>(area))
            return true;
    }
    return false;
}

// Sizes a dialog as it is shown, before Qt places it: what it needs at least is made to fit the available area
// (pictures smaller, columns one above the other, a tall form scrolled), then it takes the size its form asks within
// that area.
void fit(QDialog *dialog)
{
    QScreen *screen = dialog->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize room(available.width() - 2 * ScreenFit::kBorderRoom,
                     available.height() - ScreenFit::kFrameRoom - ScreenFit::kBorderRoom);
    QSize wanted = dialog->size();
    if (QLayout *layout = dialog->layout()) {
        shrinkPictures(dialog, QSize());
        reflow(dialog, false);
        relayout(dialog);
        QSize need = layout->totalMinimumSize();
        if (need.width() > room.width() || need.height() > room.height()) {
            shrinkPictures(dialog, need - room);
            relayout(dialog);
            need = layout->totalMinimumSize();
        }
        if (need.width() > room.width()) {
            reflow(dialog, true);
            relayout(dialog);
            need = layout->totalMinimumSize();
        }
        if (need.height() > room.height() && !hasScrolledBody(dialog) && scrollForm(dialog))
            relayout(dialog);
        wanted = wanted.expandedTo(layout->totalSizeHint());
    }
    // A window its program laid within the available area (a preview over the whole screen) keeps its place and
    // size.
    if (dialog->testAttribute(Qt::WA_Moved) && available.contains(dialog->geometry()))
        return;
    dialog->resize(wanted.boundedTo(room));
}

class FitOnShow : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        // A message box sizes itself within the screen as it shows.
        if (dialog && dialog->isWindow() && !qobject_cast<QMessageBox *>(dialog) && !dialog->isMaximized() &&
            !dialog->isFullScreen())
            fit(dialog);
        return false;
    }
};

} // namespace

namespace ScreenFit
{

void install()
{
    static FitOnShow *filter = nullptr;
    if (!filter) {
        filter = new FitOnShow(qApp);
        qApp->installEventFilter(filter);
    }
}

QScrollArea *scrollBody(QWidget *body)
{
    QWidget *parent = body->parentWidget();
    auto *area = new BodyArea(parent);
    area->setObjectName(body->objectName() + QStringLiteral("ScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from control to control as before; the area scrolls to the one that takes the focus.
    area->setFocusPolicy(Qt::NoFocus);
    area->setSizePolicy(body->sizePolicy());
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(body, area, Qt::FindChildrenRecursively);
    area->setWidget(body);
    return area;
}

void shrinkable(QWidget *widget)
{
    widget->setProperty(kShrinkable, true);
}

} // namespace ScreenFit
