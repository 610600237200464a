#include "app/screenfit.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>
#include <QVector>

#include <algorithm>

namespace
{

// Sizes the dialog as it is shown, before Qt places it.
class FitOnShow : public QObject
{
public:
    explicit FitOnShow(QDialog *dialog) : QObject(dialog) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && event->type() == QEvent::Show && !dialog->isMaximized() && !dialog->isFullScreen())
            fit(dialog);
        return false;
    }

private:
    // A layout keeps its widgets' sizes until they say they changed: every widget between an area and the dialog
    // says so, then the dialog's layout is worked out again.
    static void relayout(QDialog *dialog, const QVector<QPair<QScrollArea *, QSize>> &areas)
    {
        for (const auto &a : areas) {
            for (QWidget *w = a.first; w && w != dialog; w = w->parentWidget())
                w->updateGeometry();
        }
        dialog->layout()->invalidate();
        dialog->layout()->activate();
    }

    static void fit(QDialog *dialog)
    {
        QScreen *screen = dialog->screen();
        if (!screen)
            return;
        const QRect available = screen->availableGeometry();
        // The size the layout asks with every scrolled body shown whole: the areas asked for their bodies' sizes
        // for a moment, then given back their own minimum.
        QVector<QPair<QScrollArea *, QSize>> kept;
        for (QScrollArea *area : dialog->findChildren<QScrollArea *>()) {
            if (!area->property("screenFitBody").toBool() || !area->widget())
                continue;
            kept.append({area, area->minimumSize()});
            const QSize body = area->widget()->sizeHint().expandedTo(area->widget()->minimumSizeHint());
            area->setMinimumSize(body + QSize(2 * area->frameWidth(), 2 * area->frameWidth()));
        }
        QSize wanted = dialog->size();
        if (QLayout *layout = dialog->layout()) {
            relayout(dialog, kept);
            wanted = wanted.expandedTo(layout->totalSizeHint());
            for (const auto &k : kept)
                k.first->setMinimumSize(k.second);
            relayout(dialog, kept);
        }
        const QSize room(available.width() - 2 * 4, available.height() - ScreenFit::kFrameRoom - 4);
        dialog->resize(wanted.boundedTo(room).expandedTo(dialog->minimumSize()));
    }
};

} // namespace

namespace ScreenFit
{

QScrollArea *scrollBody(QWidget *body)
{
    QWidget *parent = body->parentWidget();
    auto *area = new QScrollArea(parent);
    area->setObjectName(body->objectName() + QStringLiteral("ScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setSizePolicy(body->sizePolicy());
    area->setProperty("screenFitBody", true);
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(body, area, Qt::FindChildrenRecursively);
    area->setWidget(body);
    return area;
}

void fitToScreen(QDialog *dialog)
{
    dialog->installEventFilter(new FitOnShow(dialog));
}

} // namespace ScreenFit
