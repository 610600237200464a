#pragma once

#include <QSplitter>

// The program's splitter: 1-pixel black handles, and panes that dragging never collapses.
class MiniSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit MiniSplitter(QWidget *parent = nullptr);
    explicit MiniSplitter(Qt::Orientation orientation);
    ~MiniSplitter() override;

protected:
    QSplitterHandle *createHandle() override;
};
