/*
 * Exercises three small widget classes through Qt's public interface: a splitter with a one-pixel
 * handle, a status line built around a label, and a table item that filters typed numbers. Slots
 * with a matching _data slot run once for each row that slot declares. The test slots build their
 * own widgets, so they share no state and may run in any order. The splitters are shown and waited
 * for before their handles are inspected, because handle geometry, margins and mask follow from
 * layout.
 */
#include <QLabel>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include "app/minisplitter.h"
#include "app/minisplitterhandle.h"
#include "app/statuswidget.h"
#include "app/tablewidgetitem.h"

class TestSmallWidgets : public QObject
{
    Q_OBJECT
private slots:
    void splitterNeverCollapses_data()
    {
        // The column is a plain int, so the test body casts it back to Qt::Orientation before use.
        QTest::addColumn<int>("orientation");
        QTest::newRow("horizontal") << int(Qt::Horizontal);
        QTest::newRow("vertical") << int(Qt::Vertical);
    }
    void splitterNeverCollapses()
    {
        QFETCH(int, orientation);
        const auto o = Qt::Orientation(orientation);
        QWidget window;
        // The window lives on the stack and owns the splitter, which in turn owns both panes once
        // addWidget has reparented them, so nothing here is deleted by hand.
        auto *splitter = new MiniSplitter(&window);
        splitter->setOrientation(o);
        auto *first = new QWidget;
        auto *second = new QWidget;
        // The two minimum sizes differ so that the size check after each drag has a separate limit
        // for each pane.
        first->setMinimumSize(30, 30);
        second->setMinimumSize(40, 40);
        splitter->addWidget(first);
        splitter->addWidget(second);
        splitter->resize(300, 300);
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(splitter->handleWidth(), 1);
        QVERIFY(!splitter->childrenCollapsible());

        // Handle 1 sits between the two panes; the splitter keeps handle 0 hidden, so it cannot be
        // dragged.
        auto *handle = qobject_cast<MiniSplitterHandle *>(splitter->handle(1));
        QVERIFY(handle);
        QCOMPARE(handle->orientation(), o);
        // Without this attribute the mask would also cut off mouse input, and only the visible
        // one-pixel line could be grabbed.
        QVERIFY(handle->testAttribute(Qt::WA_MouseNoMask));

        // Drag the handle far past each end.
        const QPoint centre = handle->rect().center();
        // Targets are in the handle's own coordinates and lie far outside the 300 pixel splitter.
        // Dragging back must stop with the first pane at 30 or more; dragging forward must leave
        // the second at 40, so the first can reach at most 300 - 1 - 40 = 259.
        for (int target : {-1000, 1000}) {
            const QPoint to = o == Qt::Horizontal ? QPoint(target, centre.y()) : QPoint(centre.x(), target);
            QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, centre);
            QTest::mouseMove(handle, to);
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, to);
            const QList<int> sizes = splitter->sizes();
            QVERIFY2(sizes[0] >= 30 && sizes[1] >= 40, qPrintable(QString("%1 %2").arg(sizes[0]).arg(sizes[1])));
        }
    }

    void handlePaintedBlackWithWiderGrabArea()
    {
        MiniSplitter splitter(Qt::Horizontal);
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        splitter.resize(200, 100);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        QSplitterHandle *handle = splitter.handle(1);
        // The margins lie across the dividing line: left and right for a horizontal splitter, top
        // and bottom for the vertical one below. The mask then shows only the contents rectangle
        // between them.
        QCOMPARE(handle->contentsMargins(), QMargins(2, 0, 2, 0));
        QVERIFY(handle->mask().boundingRect() == handle->contentsRect());

        MiniSplitter vertical(Qt::Vertical);
        vertical.addWidget(new QWidget);
        vertical.addWidget(new QWidget);
        vertical.resize(100, 200);
        vertical.show();
        QVERIFY(QTest::qWaitForWindowExposed(&vertical));
        QCOMPARE(vertical.handle(1)->contentsMargins(), QMargins(0, 2, 0, 2));

        // The handle paints solid black.
        QImage image(10, 10, QImage::Format_RGB32);
        // Starting from white proves that the black pixel was painted by the handle.
        image.fill(Qt::white);
        handle->resize(10, 10);
        // DrawChildren is passed without DrawWindowBackground, so the render call adds no
        // background of its own. With margins of 2 the contents span columns 2 to 7, which puts
        // pixel (5, 5) inside the mask.
        handle->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(Qt::black));
    }

    void statusWidgetLayout()
    {
        StatusWidget widget;
        // The lookup goes by object name, so renaming the label inside the widget breaks this
        // test.
        auto *label = widget.findChild<QLabel *>("labelLocalInfo");
        QVERIFY(label);
        QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(label->frameShape(), QFrame::Panel);
        QCOMPARE(label->frameShadow(), QFrame::Sunken);
        QCOMPARE(widget.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        widget.setText("当前数据库: a.db");
        QCOMPARE(label->text(), QStringLiteral("当前数据库: a.db"));
        widget.setTextColor(Qt::red);
        widget.setBackgroundColor(Qt::yellow);
        // The colours are read from the Inactive and Disabled groups, so a setter that changed
        // only the Active group would fail here.
        QCOMPARE(label->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::Window), QColor(Qt::yellow));
    }

    void numericFilter_data()
    {
        // Accepted text has an optional sign and a decimal point that must be followed by a digit:
        // ".5" passes, "1." does not. Blanks are not trimmed away, and neither exponents nor
        // commas count as numbers.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("integer") << "12" << true;
        QTest::newRow("negative decimal") << "-3.5" << true;
        QTest::newRow("plus sign") << "+7" << true;
        QTest::newRow("leading point") << ".5" << true;
        QTest::newRow("small negative") << "-0.25" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("trailing point") << "1." << false;
        QTest::newRow("exponent") << "1e3" << false;
        QTest::newRow("decimal comma") << "1,5" << false;
        QTest::newRow("leading blank") << " 1" << false;
        QTest::newRow("trailing blank") << "1 " << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("sign only") << "-" << false;
        QTest::newRow("two points") << "1.2.3" << false;
    }
    void numericFilter()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QTableWidget table(1, 1);
        auto *item = new TableWidgetItem("5");
        // The table takes ownership of the item, so the pointer stays valid for the checks below.
        table.setItem(0, 0, item);
        QCOMPARE(item->type(), int(QTableWidgetItem::Type));
        // The expectation must be registered before setData runs. An expected message that does
        // not arrive fails the test, so the rejected rows also prove that the refusal is logged.
        if (!accepted)
            QTest::ignoreMessage(QtDebugMsg, "输入出错!");
        // What the cell editor does with a user's text.
        table.model()->setData(table.model()->index(0, 0), text, Qt::EditRole);
        QCOMPARE(item->text(), accepted ? text : QStringLiteral("5"));
    }

    void programTextsStoredUnchecked()
    {
        TableWidgetItem item("x");
        // setText stores under Qt::DisplayRole while a cell editor uses Qt::EditRole, and that
        // difference lets program text such as units or notes bypass the number filter.
        item.setText("不是数字");
        QCOMPARE(item.text(), QStringLiteral("不是数字"));
        item.setData(Qt::ToolTipRole, "tip");
        QCOMPARE(item.data(Qt::ToolTipRole).toString(), QStringLiteral("tip"));
    }
};

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
