#pragma once

#include <QSplitterHandle>

// A handle painted as a thin black line (its masked contents rectangle) that still takes mouse
// presses over its whole, wider geometry.
class MiniSplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    MiniSplitterHandle(Qt::Orientation orientation, QSplitter *parent);
    ~MiniSplitterHandle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
