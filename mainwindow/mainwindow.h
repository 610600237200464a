#pragma once

#include <QMainWindow>
#include <QStringList>

class QAction;
class QStackedWidget;

// The application window.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the project database named by the start-up argument: a "db" file itself, or the first
    // "*.db" beside a "qsi" file. Returns whether a database was opened.
    bool openStartupFile(const QString &path);
    // The database that openStartupFile would open for path; empty when there is none.
    static QString startupDatabaseFor(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_actionExit_triggered();

private:
    void setupUi();
    bool confirmExit();

    QStringList m_arguments;
    QStackedWidget *m_stackedWidget = nullptr;
    QAction *m_actionExit = nullptr;
    bool m_closeRequestedByProgram = false;
};
