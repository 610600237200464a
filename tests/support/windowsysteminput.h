#pragma once

#include <QPoint>

class QWidget;

// A double-click of the left button at pos (in widget's coordinates) queued the way the window system queues
// input: it reaches the widget only when an event loop next takes user input, as a real click would.
void queueDoubleClickFromWindowSystem(QWidget *widget, const QPoint &pos);
