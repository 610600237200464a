#pragma once

class QWidget;

// Work a dialog does on the GUI thread holds its window: what the user gives meanwhile (Esc, a click on 退出, the
// title bar's close) reaches the dialog only once the work is done, and would close it over the words of the end.
// Made before such work, it drops that input as it goes out of scope, after the work: a close is ignored while the
// work runs.
class DropInputDuringWork
{
public:
    explicit DropInputDuringWork(QWidget *window) : m_window(window) {}
    ~DropInputDuringWork();
    DropInputDuringWork(const DropInputDuringWork &) = delete;
    DropInputDuringWork &operator=(const DropInputDuringWork &) = delete;

private:
    QWidget *m_window;
};
