#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/systemconfig.h"
#include "mainwindow/mainwindow.h"

class TestMainWindowClose : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;

    // Answers the exit question with the button of that text; returns the question's text.
    QString answerExitQuestion(MainWindow &window, const QString &answer)
    {
        QString question;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            question = box->windowTitle() + "|" + box->text();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == answer)
                    b->click();
        });
        window.findChild<QAction *>("actionExit")->trigger();
        return question;
    }

private slots:
    void initTestCase()
    {
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_root.path().toUtf8());
        SystemConfig::init(m_root.filePath("param_config.xml"));
    }

    void escapeAsksFirst()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.findChild<QAction *>("actionExit")->shortcut(), QKeySequence(Qt::Key_Escape));

        QCOMPARE(answerExitQuestion(window, "否"), QStringLiteral("提示|您可能误碰到ESC按键，确认退出程序么？"));
        QVERIFY(window.isVisible());
        answerExitQuestion(window, "是");
        QVERIFY(!window.isVisible());

        // A close from the window system asks nothing.
        window.show();
        QVERIFY(window.close());
    }

    void startupDatabase()
    {
        QTemporaryDir dir;
        for (const char *name : {"hole.qsi", "b.db", "a.db", "notes.txt"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(MainWindow::startupDatabaseFor(dir.filePath("b.db")), dir.filePath("b.db"));
        QCOMPARE(MainWindow::startupDatabaseFor(dir.filePath("hole.qsi")), dir.filePath("a.db"));
        QVERIFY(MainWindow::startupDatabaseFor(dir.filePath("notes.txt")).isEmpty());
        QVERIFY(MainWindow::startupDatabaseFor(dir.filePath("missing.db")).isEmpty());

        QTemporaryDir noDb;
        QFile f(noDb.filePath("x.qsi"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(MainWindow::startupDatabaseFor(noDb.filePath("x.qsi")).isEmpty());
    }
};

QTEST_MAIN(TestMainWindowClose)
#include "tst_mainwindowclose.moc"
