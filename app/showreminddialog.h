#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A plain notice box: one bold, centred line and no buttons (closed with Esc or the close button).
class ShowRemindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ShowRemindDialog(QWidget *parent = nullptr);
    ~ShowRemindDialog() override;

    void setText(const QString &text);

private:
    void setupUi();

    QVBoxLayout *m_verticalLayout = nullptr;
    QWidget *m_holder = nullptr;
    QHBoxLayout *m_horizontalLayout = nullptr;
    QLabel *m_label = nullptr;
};
