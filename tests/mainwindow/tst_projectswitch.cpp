// Opening one project after another in the same window.
#include <QTemporaryDir>
#include <QtTest>

#include "database/databaseoperation.h"
#include "mainwindow/mainwindow.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"

// Opens projects one after another in a single window and checks after each switch that the
// database gives the complete template list.
class TestProjectSwitch : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the tests, so the data root points to a temporary folder before a window is
    // created.
    void initTestCase() { qputenv("ORBIS_VIEWER_DATA_ROOT", m_root.path().toUtf8()); }

    void secondProjectOpensCleanly()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("first.db");
        const QString second = dir.filePath("second.db");
        QVERIFY(ProbeFileWriter::writeBytes(first, QByteArray()));
        QVERIFY(ProbeFileWriter::writeBytes(second, QByteArray()));
        MainWindow window;
        MainWindowTestAccess::setArguments(window, {QStringLiteral("OrbisViewer")});
        window.show();
        // The flag says whether the box announcing a new database is due: yes for the two empty
        // files, no when the first, by then set up, is opened again.
        const QList<QPair<QString, bool>> steps = {{first, true}, {second, true}, {first, false}};
        for (const auto &step : steps) {
            ModalHelper modal;
            if (step.second)
                modal.expect("数据库新建成功", "否");
            QVERIFY(window.openStartupFile(step.first));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            DataBaseOperation *db = MainWindowTestAccess::database(window);
            QList<QSharedPointer<RockDescTempInfo>> temps;
            db->getRockDescTempList(temps);
            // The same 14 templates each time: switching neither loses them nor adds a second set.
            QCOMPARE(temps.size(), 14);
        }
    }

private:
    QTemporaryDir m_root;
};

QTEST_MAIN(TestProjectSwitch)
#include "tst_projectswitch.moc"
