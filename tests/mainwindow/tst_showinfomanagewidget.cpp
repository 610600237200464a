/*
 * Checks the side pane that stacks the image information panel above the rock record panel.
 * Signals from either panel have to come out of the pane itself with their arguments intact, so
 * the tests emit on the child and spy on the pane.
 */
#include <QtTest>

#include <QVBoxLayout>

#include "imageview/imageplanarinfowidget.h"
#include "mainwindow/showinfomanagewidget.h"
#include "rockdesc/rockczinfowidget.h"
#include "support/connectwarningguard.h"

class TestShowInfoManageWidget : public QObject
{
    Q_OBJECT
private slots:
    void layout()
    {
        ConnectWarningGuard guard;
        ShowInfoManageWidget pane;
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join('\n')));
        QCOMPARE(pane.objectName(), QStringLiteral("ShowInfoManageWidget"));
        auto *layout = qobject_cast<QVBoxLayout *>(pane.layout());
        // The cast gives null for any other layout class, and the test stops here before the
        // pointer is used.
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 6);
        auto *info = pane.findChild<ImagePlanarInfoWidget *>();
        auto *rock = pane.findChild<RockCZInfoWidget *>();
        QVERIFY(info && rock);
        // The information panel first, at its preferred height; the record panel takes the rest.
        QCOMPARE(layout->indexOf(info), 0);
        QCOMPARE(layout->indexOf(rock), 1);
        QCOMPARE(layout->stretch(0), 0);
        QCOMPARE(layout->stretch(1), 1);
    }

    // The signature serves twice, for the spy and for the name to invoke; the flag picks the panel
    // that emits.
    void relaysThePanelsSignals_data()
    {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<bool>("fromImagePanel");
        QTest::newRow("imageColorBoostChanged") << "imageColorBoostChanged()" << true;
        QTest::newRow("exportRockDescToExcel") << "exportRockDescToExcel()" << false;
        QTest::newRow("delRockDescToDatabase") << "delRockDescToDatabase(int)" << false;
        QTest::newRow("rockDescSelectedChanged") << "rockDescSelectedChanged(int)" << false;
        QTest::newRow("rockDescJump") << "rockDescJump(int)" << false;
    }
    void relaysThePanelsSignals()
    {
        QFETCH(QString, signature);
        QFETCH(bool, fromImagePanel);
        ShowInfoManageWidget pane;
        QObject *sender = fromImagePanel ? static_cast<QObject *>(pane.findChild<ImagePlanarInfoWidget *>())
                                         : static_cast<QObject *>(pane.findChild<RockCZInfoWidget *>());
        // The leading "2" is what the SIGNAL() macro puts before a signature, so a spy can be
        // built from text known only at run time. A misspelt signature leaves the spy invalid.
        QSignalSpy spy(&pane, ("2" + signature.toLatin1()).constData());
        QVERIFY(spy.isValid());
        // invokeMethod() wants the bare name, so "rockDescJump(int)" is cut to "rockDescJump".
        // Invoking a signal by name emits it.
        const QByteArray name = signature.left(signature.indexOf('(')).toLatin1();
        if (signature.endsWith("(int)"))
            QVERIFY(QMetaObject::invokeMethod(sender, name.constData(), Q_ARG(int, 6)));
        else
            QVERIFY(QMetaObject::invokeMethod(sender, name.constData()));
        QCOMPARE(spy.count(), 1);
        if (signature.endsWith("(int)"))
            QCOMPARE(spy.first().first().toInt(), 6);
    }

    // Kept apart from the table-driven test because the argument is a whole record. Reading it
    // back from the spy needs RockDescInfo to be known to Qt's meta-type system.
    void relaysTheStoredRecord()
    {
        ShowInfoManageWidget pane;
        RockDescInfo info;
        info.id = 3;
        info.p_angle = 42.5;
        QSignalSpy spy(&pane, SIGNAL(addRockDescToDatabase(RockDescInfo)));
        emit pane.findChild<RockCZInfoWidget *>()->addRockDescToDatabase(info);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().value<RockDescInfo>().id, 3);
        QCOMPARE(spy.first().first().value<RockDescInfo>().p_angle, 42.5);
    }
};

// Supplies main() with the application object that widgets need; the moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestShowInfoManageWidget)
#include "tst_showinfomanagewidget.moc"
