/*
 * Prints lines to standard output and finds the visible main window among the application's
 * top-level widgets.
 */
#include "support/programchild.h"

#include "mainwindow/mainwindow.h"

#include <QApplication>

#include <cstdio>

namespace ProgramChild
{

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is normally block buffered, so without the flush the line could stay in
    // this process.
    std::fflush(stdout);
}

MainWindow *shownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<MainWindow *>(w))
            if (window->isVisible())
                return window;
    return nullptr;
}

} // namespace ProgramChild
