#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

// One text field of the main window's status bar: a left-aligned label in a sunken panel.
class StatusWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StatusWidget(QWidget *parent = nullptr);
    ~StatusWidget() override;

    void setText(const QString &text);
    void setBackgroundColor(const QColor &color);
    void setTextColor(const QColor &color);

private:
    void setupUi();

    QHBoxLayout *m_layout = nullptr;
    QLabel *m_label = nullptr;
};
