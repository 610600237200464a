#pragma once

#include <QByteArray>

class MainWindow;

// For the tests that run the whole program in a child process and talk with it through its output.
namespace ProgramChild
{

// One line to the parent, at once (the parent waits for it).
void say(const QByteArray &line);
// The program's main window once it is shown; nullptr before.
MainWindow *shownWindow();

} // namespace ProgramChild
