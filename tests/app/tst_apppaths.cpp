/*
 * Checks that the data root follows ORBIS_VIEWER_DATA_ROOT and ends in a single slash, and that it
 * falls back to a default folder when the variable is not set.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "app/apppaths.h"

class TestAppPaths : public QObject
{
    Q_OBJECT
private slots:
    void environmentReplacesRoot_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash added") << "/tmp/orbis-root"
                                     << "/tmp/orbis-root/";
        QTest::newRow("slash kept") << "/tmp/orbis-root/"
                                    << "/tmp/orbis-root/";
    }
    void environmentReplacesRoot()
    {
        QFETCH(QString, env);
        QFETCH(QString, expected);
        qputenv("ORBIS_VIEWER_DATA_ROOT", env.toUtf8());
        QCOMPARE(AppPaths::dataRoot(), expected);
        QCOMPARE(AppPaths::subPath("etc/"), expected + "etc/");
    }
    void defaultRootUnderUserData()
    {
        // The variable is process-wide and still set by the rows run before, so it must be removed
        // to reach the default.
        qunsetenv("ORBIS_VIEWER_DATA_ROOT");
        QVERIFY(AppPaths::dataRoot().endsWith("KESTROVA/ORBIS_VIEWER/"));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
