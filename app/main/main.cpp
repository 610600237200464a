/*
 * Starts the Qt application and exits with what run() returns.
 */
#include <QApplication>

#include "app/appstartup.h"

int main(int argc, char *argv[])
{
    // Some Qt attributes count only when set before the QApplication exists.
    AppStartup::setApplicationAttributes();
    QApplication app(argc, argv);
    AppStartup startup;
    return startup.run();
}
