// Every dialog of the program on the screens people use: a 1024 x 768 laptop, a field laptop (1366 x 768), a 4K screen
// at 300 % (3840 x 2160, 1280 x 720 logical, as 1920 x 1080 at 150 %) and an office screen at scale 2 (1920 x 1080
// logical). Shown through the window system as the program shows it, the dialog with the frame a window manager adds
// lies within the screen, every button outside a scrolled body is whole on the screen, the dialog keeps at least one
// of its buttons out of the scrolled part, and nothing scrolls sideways (no control is cut at the side). CTest runs
// this on a virtual display of each size (tests/CMakeLists.txt).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLayoutItem>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "app/fontsubstitutions.h"
#include "app/screenfit.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "support/keyeddialogs.h"

namespace
{

// What a window manager's title bar and border take around a dialog it frames, at most, in logical pixels.
constexpr int kTitleBarRoom = 32;
constexpr int kBorderRoom = 4;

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
        ScreenFit::install();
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
            QSKIP("Meant for screens of at most 1080 logical rows (CTest runs it on 1024 x 768, 1366 x 768 and at "
                  "scales 3 "
                  "and 2)");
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
        // What the dialog drew first may have changed its texts: their layout is worked out before it is looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect screen = d->screen()->availableGeometry();
        QRect frame = d->frameGeometry();
        // Without a window manager nothing frames the dialog; a user's manager adds its title bar above it and a
        // border around it.
        if (frame == d->geometry())
            frame.adjust(-kBorderRoom, -kTitleBarRoom, kBorderRoom, kBorderRoom);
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
        // However much of the form scrolls, its buttons are not all in the scrolled part.
        const QList<QPushButton *> pushButtons = d->findChildren<QPushButton *>();
        const bool buttonInView = std::any_of(pushButtons.begin(), pushButtons.end(), [&](QPushButton *b) {
            return b->isVisibleTo(d.data()) && !insideScrolledBody(b, d.data());
        });
        QVERIFY2(buttonInView || pushButtons.isEmpty(), qPrintable(where));
        // A form scrolls up and down only: nothing of it lies to the side of its view.
        for (QScrollArea *area : d->findChildren<QScrollArea *>()) {
            if (!area->isVisibleTo(d.data()) || !area->widget())
                continue;
            const QString side = QStringLiteral("%1, %2: its form is %3 wide in a view of %4")
                                     .arg(where, area->objectName())
                                     .arg(area->widget()->width())
                                     .arg(area->viewport()->width());
            QVERIFY2(area->horizontalScrollBar()->maximum() == 0, qPrintable(side));
            QVERIFY2(area->widget()->width() <= area->viewport()->width(), qPrintable(side));
        }
        // Every control the dialog lays out has the room it needs to show whole (or the size the program fixed).
        for (QWidget *w : d->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(d.data()) || !w->testAttribute(Qt::WA_LaidOut))
                continue;
            // What a layout gives it at least.
            const QSize need = QWidgetItem(w).minimumSize();
            const QString cut = QStringLiteral("%1, %2 \"%3\" needs %4 x %5, has %6 x %7")
                                    .arg(where, QString::fromLatin1(w->metaObject()->className()), w->objectName())
                                    .arg(need.width())
                                    .arg(need.height())
                                    .arg(w->width())
                                    .arg(w->height());
            QVERIFY2(w->width() >= need.width() && w->height() >= need.height(), qPrintable(cut));
        }
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_PICTURES"))
            d->grab().save(QDir::temp().filePath(
                QStringLiteral("dialog_%1_%2x%3.png").arg(dialog).arg(screen.width()).arg(screen.height())));
        d->hide();
    }
};

QTEST_MAIN(TestDialogScreenFit)
#include "tst_dialogscreenfit.moc"
