/*
 * Wraps a single label that the constructor builds and the setters then change.
 */
#include "app/statuswidget.h"

#include <QHBoxLayout>
#include <QLabel>

StatusWidget::StatusWidget(QWidget *parent) : QWidget(parent, Qt::WindowFlags())
{
    setupUi();
}

// The layout and label are children of this widget, so Qt deletes them with it.
StatusWidget::~StatusWidget() = default;

void StatusWidget::setupUi()
{
    m_layout = new QHBoxLayout(this);
    // Zero margins let the panel frame reach the widget's edges.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labelLocalInfo"));
    m_label->setAlignment(Qt::AlignLeft);
    m_label->setFrameShape(QFrame::Panel);
    m_label->setFrameShadow(QFrame::Sunken);
    m_layout->addWidget(m_label, 0);
}

void StatusWidget::setText(const QString &text)
{
    m_label->setText(text);
}

void StatusWidget::setBackgroundColor(const QColor &color)
{
    // Starting from the label's current palette keeps a text colour set earlier.
    QPalette palette = m_label->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(color));
    m_label->setPalette(palette);
}

void StatusWidget::setTextColor(const QColor &color)
{
    QPalette palette = m_label->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(color));
    m_label->setPalette(palette);
}
