// Dialogs fitted to the screen they open on (the offscreen platform's 800 x 600): a tall form scrolls above its
// buttons with Tab going through it as before, a picture yields room to the fields beside it, columns too wide stand
// one above the other, a box given a minimum smaller than its controls need does not cut them, and a dialog that
// fits keeps the size it was given.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

#include "app/screenfit.h"
#include "support/testwait.h"

namespace
{

// A group of rows of a label and a field, each field at least minWidth wide.
QGroupBox *fields(const QString &title, int rows, int minWidth)
{
    auto *box = new QGroupBox(title);
    auto *form = new QFormLayout(box);
    for (int i = 0; i < rows; ++i) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("%1%2").arg(title).arg(i));
        edit->setMinimumWidth(minWidth);
        form->addRow(QStringLiteral("字段%1：").arg(i), edit);
    }
    return box;
}

QDialogButtonBox *buttons(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->setObjectName(QStringLiteral("buttons"));
    return box;
}

// 40 rows above 确定 and 取消: far taller than the screen.
QDialog *tallForm()
{
    auto *d = new QDialog;
    auto *layout = new QVBoxLayout(d);
    layout->addWidget(new QLabel(QStringLiteral("说明")));
    layout->addWidget(fields(QStringLiteral("a"), 40, 200));
    layout->addWidget(buttons(d));
    return d;
}

// A picture of at least 900 x 400 beside its fields: wider than the screen.
QDialog *pictureBeside()
{
    auto *d = new QDialog;
    d->resize(1200, 500);
    auto *layout = new QHBoxLayout(d);
    layout->addWidget(fields(QStringLiteral("a"), 6, 150));
    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("picture"));
    picture->setMinimumSize(900, 400);
    ScreenFit::shrinkable(picture);
    layout->addWidget(picture);
    return d;
}

// Two columns of 500 pixels side by side, each scrolled, the buttons under the second.
QDialog *twoColumns()
{
    auto *d = new QDialog;
    auto *layout = new QHBoxLayout(d);
    QGroupBox *left = fields(QStringLiteral("a"), 5, 420);
    layout->addWidget(left);
    auto *right = new QWidget;
    auto *column = new QVBoxLayout(right);
    QGroupBox *options = fields(QStringLiteral("b"), 5, 420);
    column->addWidget(options);
    column->addWidget(buttons(d));
    // A minimum a program gave the column, below what its fields need.
    right->setMinimumWidth(200);
    layout->addWidget(right);
    ScreenFit::scrollBody(left);
    ScreenFit::scrollBody(options);
    return d;
}

// A window laid over the whole screen by its program, as the print preview is.
QDialog *overTheScreen()
{
    auto *d = new QDialog;
    auto *layout = new QVBoxLayout(d);
    layout->addWidget(fields(QStringLiteral("a"), 2, 100));
    layout->addWidget(buttons(d));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    d->setGeometry(0, 20, area.width(), area.height() - 20);
    return d;
}

// A small dialog keeps its size.
QDialog *small()
{
    auto *d = new QDialog;
    d->resize(300, 200);
    auto *layout = new QVBoxLayout(d);
    layout->addWidget(fields(QStringLiteral("a"), 2, 100));
    layout->addWidget(buttons(d));
    return d;
}

bool insideScrollArea(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QScrollArea *>(p))
            return true;
    }
    return false;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1 x %2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qApp->setQuitOnLastWindowClosed(false);
        ScreenFit::install();
    }

    void fitsTheScreen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<QSize>("size"); // the size it keeps, or empty

        QTest::newRow("tall form") << "tall" << true << QSize();
        QTest::newRow("picture beside its fields") << "picture" << false << QSize();
        QTest::newRow("two columns too wide") << "columns" << false << QSize();
        QTest::newRow("small dialog") << "small" << false << QSize(300, 200);
        QTest::newRow("laid over the screen") << "over" << false << QSize();
    }

    void fitsTheScreen()
    {
        QFETCH(QString, kind);
        QFETCH(bool, scrolls);
        QFETCH(QSize, size);
        const QMap<QString, std::function<QDialog *()>> makers{{"tall", tallForm},
                                                               {"picture", pictureBeside},
                                                               {"columns", twoColumns},
                                                               {"small", small},
                                                               {"over", overTheScreen}};
        QScopedPointer<QDialog> d(makers[kind]());
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.data()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect screen = d->screen()->availableGeometry();
        const QRect frame = d->geometry().adjusted(-ScreenFit::kBorderRoom, -ScreenFit::kFrameRoom,
                                                   ScreenFit::kBorderRoom, ScreenFit::kBorderRoom);
        const QString where = QStringLiteral("%1 on %2").arg(rectText(frame), rectText(screen));
        if (kind == QLatin1String("over"))
            QCOMPARE(d->size(), QSize(screen.width(), screen.height() - 20));
        else
            QVERIFY2(frame.width() <= screen.width() && frame.height() <= screen.height(), qPrintable(where));
        if (size.isValid())
            QCOMPARE(d->size(), size);

        // Every field whole; the buttons never scroll away.
        for (QLineEdit *edit : d->findChildren<QLineEdit *>())
            QVERIFY2(edit->width() >= edit->minimumWidth(), qPrintable(edit->objectName()));
        if (auto *box = d->findChild<QDialogButtonBox *>(QStringLiteral("buttons")))
            QVERIFY(!insideScrollArea(box));
        const QList<QScrollArea *> areas = d->findChildren<QScrollArea *>();
        bool scrolled = false;
        for (QScrollArea *area : areas) {
            QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
            QVERIFY2(area->widget()->width() <= area->viewport()->width(), qPrintable(area->objectName()));
            scrolled = scrolled || area->verticalScrollBar()->maximum() > 0;
        }
        QCOMPARE(scrolled, scrolls);
        if (kind == QLatin1String("columns")) {
            // The second column stands under the first.
            auto *a = d->findChild<QWidget *>(QStringLiteral("a4"));
            auto *b = d->findChild<QWidget *>(QStringLiteral("b0"));
            QVERIFY(b->mapTo(d.data(), QPoint(0, 0)).y() > a->mapTo(d.data(), QPoint(0, a->height())).y());
        }
    }

    // The form moved into its scrolled body keeps its order for Tab, and the field Tab reaches comes into view.
    void tabThroughAScrolledForm()
    {
        QScopedPointer<QDialog> d(tallForm());
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.data()));
        auto *first = d->findChild<QLineEdit *>(QStringLiteral("a0"));
        QScrollArea *area = nullptr;
        for (QWidget *p = first->parentWidget(); p && !area; p = p->parentWidget())
            area = qobject_cast<QScrollArea *>(p);
        QVERIFY2(area, "the form is not scrolled");
        first->setFocus();
        WAIT_VERIFY(first->hasFocus());
        for (int i = 1; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("a%1").arg(i));
            WAIT_VERIFY2(edit->hasFocus(), qPrintable(QStringLiteral("field %1 after Tab").arg(i)));
            const QRect shown(edit->mapTo(area->viewport(), QPoint(0, 0)), edit->size());
            QVERIFY2(area->viewport()->rect().contains(shown), qPrintable(rectText(shown)));
        }
        // On, out of the form, to the buttons under it, and round to the first field: nothing else takes the focus.
        QStringList after;
        for (int i = 0; i < 10 && !first->hasFocus(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            after << QString::fromLatin1(QApplication::focusWidget()->metaObject()->className());
        }
        QCOMPARE(after, QStringList({"QPushButton", "QPushButton", "QLineEdit"}));
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
