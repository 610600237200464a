#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>

#include "app/systemconfig.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    m_arguments = QCoreApplication::arguments();
    setupUi();
    QMetaObject::connectSlotsByName(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::setupUi()
{
    setObjectName(QStringLiteral("MainWindow"));
    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_stackedWidget->addWidget(new QWidget(m_stackedWidget));
    setCentralWidget(m_stackedWidget);

    m_actionExit = new QAction(tr("退出"), this);
    m_actionExit->setObjectName(QStringLiteral("actionExit"));
    m_actionExit->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(m_actionExit);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_arguments.size() == 2)
        openStartupFile(m_arguments.at(1));
}

QString MainWindow::startupDatabaseFor(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    const QString suffix = info.suffix();
    if (suffix == QLatin1String("db"))
        return info.absoluteFilePath();
    if (suffix != QLatin1String("qsi"))
        return QString();
    const QStringList dbs = info.absoluteDir().entryList(QStringList{QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    return dbs.isEmpty() ? QString() : info.absoluteDir().filePath(dbs.first());
}

bool MainWindow::openStartupFile(const QString &path)
{
    const QString dbPath = startupDatabaseFor(path);
    if (dbPath.isEmpty())
        return false;
    SystemConfig::setLastDbOpenFilePath(QFileInfo(dbPath).absolutePath());
    // The project database service opens the file; it is not part of this window yet.
    qDebug("openStartupFile: no database service ... %s", qUtf8Printable(dbPath));
    return false;
}

void MainWindow::on_actionExit_triggered()
{
    m_closeRequestedByProgram = true;
    close();
}

bool MainWindow::confirmExit()
{
    QMessageBox box(QMessageBox::Question, tr("提示"), tr("您可能误碰到ESC按键，确认退出程序么？"),
                    QMessageBox::NoButton, this);
    QPushButton *no = box.addButton(tr("否"), QMessageBox::NoRole);
    box.addButton(tr("是"), QMessageBox::YesRole);
    box.setDefaultButton(no);
    box.exec();
    return box.clickedButton() != no;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    const bool askFirst = m_closeRequestedByProgram;
    m_closeRequestedByProgram = false;
    if (askFirst && !confirmExit()) {
        event->ignore();
        return;
    }
    event->accept();
}
