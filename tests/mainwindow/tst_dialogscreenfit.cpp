// Every dialog of the program on a field laptop's screen (1366 x 768) and on an office screen at scale 2 (3840 x 2160,
// 1920 x 1080 logical): shown through the window system as the program shows it, the dialog with the title bar a
// window manager adds lies within the screen, and every button outside a scrolled body is whole on the screen. CTest
// runs this on a virtual display of each size (tests/CMakeLists.txt).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fontsubstitutions.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "support/keyeddialogs.h"

namespace
{

// What a window manager's title bar and border take around a dialog it frames, at most, in logical pixels.
constexpr int kTitleBarRoom = 32;

bool insideScrolledBody(const QWidget *w, const QWidget *dialog)
{
    for (const QWidget *p = w->parentWidget(); p && p != dialog; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    }
    return false;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1 x %2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

class TestDialogScreenFit : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qApp->setQuitOnLastWindowClosed(false);
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
        QVERIFY(QDir().mkpath(m_dir.filePath("root")));
        SystemConfig::init(m_dir.filePath("root/param_config.xml"));
        // As the program does at start-up: its font, in the size the screen asks, and the dialogs' sizes following
        // the screen.
        FontSubstitutions::install();
        MiscUtils::initScreenScale();
        MiscUtils::initRockTypeList();
        QFont font;
        font.setPixelSize(MiscUtils::getScaledSize(13, false));
        font.setFamily(QStringLiteral("Microsoft YaHei"));
        font.setWeight(50);
        QApplication::setFont(font);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        qInfo("screen %s, device pixel ratio %g", qPrintable(rectText(screen)),
              QGuiApplication::primaryScreen()->devicePixelRatio());
        if (qEnvironmentVariableIsEmpty("ORBIS_ANY_SCREEN") && screen.height() > 1080)
            QSKIP("Meant for screens of at most 1080 logical rows (CTest runs it on 1366 x 768 and at scale 2)");
    }

    void fitsTheScreen_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const QString &name : KeyedDialogs::kinds().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void fitsTheScreen()
    {
        QFETCH(QString, dialog);
        const KeyedDialogs::Kind &kind = KeyedDialogs::kinds()[dialog];
        QScopedPointer<QDialog> d(kind.make());
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.data()));
        QCoreApplication::processEvents();
        const QRect screen = d->screen()->availableGeometry();
        QRect frame = d->frameGeometry();
        // Without a window manager nothing frames the dialog; a user's manager adds its title bar above it.
        if (frame == d->geometry())
            frame.setTop(frame.top() - kTitleBarRoom);
        const QString where = QStringLiteral("%1: %2 on a screen of %3").arg(dialog, rectText(frame), rectText(screen));
        QVERIFY2(frame.width() <= screen.width() && frame.height() <= screen.height(), qPrintable(where));
        // Placed by the program or by Qt, the whole dialog is on the screen.
        QVERIFY2(screen.contains(d->geometry()), qPrintable(where));
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
            if (!b->isVisibleTo(d.data()) || insideScrolledBody(b, d.data()) || qobject_cast<QTabBar *>(b->parent()))
                continue;
            const QRect inDialog(b->mapTo(d.data(), QPoint(0, 0)), b->size());
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            const QString button = QStringLiteral("%1, button \"%2\" (%3): %4 in the dialog, %5 on the screen")
                                       .arg(where, b->text(), b->objectName(), rectText(inDialog), rectText(onScreen));
            QVERIFY2(d->rect().contains(inDialog), qPrintable(button));
            QVERIFY2(screen.contains(onScreen), qPrintable(button));
        }
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_PICTURES"))
            d->grab().save(QDir::temp().filePath(QStringLiteral("dialog_%1_%2.png").arg(dialog).arg(screen.height())));
        d->hide();
    }
};

QTEST_MAIN(TestDialogScreenFit)
#include "tst_dialogscreenfit.moc"
