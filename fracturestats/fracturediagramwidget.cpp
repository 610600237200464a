/*
 * Opens a one-entry export menu on a right press while the menu is enabled; choosing the entry
 * only emits a signal, so the export itself is left to whoever connects to it.
 */
#include "fracturestats/fracturediagramwidget.h"

#include <QMenu>
#include <QMouseEvent>

FractureDiagramWidget::FractureDiagramWidget(QWidget *parent) : QWidget(parent) {}

FractureDiagramWidget::~FractureDiagramWidget() = default;

void FractureDiagramWidget::setExportMenuEnabled(bool enabled)
{
    m_exportMenuEnabled = enabled;
}

bool FractureDiagramWidget::isExportMenuEnabled() const
{
    return m_exportMenuEnabled;
}

void FractureDiagramWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        return;
    QWidget::mousePressEvent(event);
    if (!m_exportMenuEnabled)
        return;
    QMenu menu(this);
    menu.addAction(tr("导出裂隙分析图"), this, &FractureDiagramWidget::exportPolarRoseImage, QKeySequence());
    // exec() blocks until the menu closes, so the menu can live on the stack.
    menu.exec(mapToGlobal(event->localPos().toPoint()));
}
