// The rock-description panel and the template pre-edit dialog inside the main window, on a synthetic open
// file: a finished attitude goes through the pre-edit dialog into the panel, the user completes the
// description, "更新至数据库" stores it, and the panel's table shows the re-read marks, their depths with the
// decimals picked in the rock-description set-up.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "mainwindow/showdatawidget.h"

#include "app/systemconfig.h"
#include "imageview/imageplanarhelperwidget.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/showdatamanagewidget.h"
#include "rockdesc/rockczinfowidget.h"
#include "support/fulldisk.h"
#include "support/inkcount.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"

class TestRockDescPanelFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void attitudeStoredWithDescriptionAndWidth();
    void rejectedPreEditLeavesThePanelAlone();
    void deletionFromThePanelReachesTheDatabase();
    void cancelledPickStoresNothing();
    void secondPickAsksAndKeepsTheUnstoredMeasurement();
    void exitOffersToStoreTheUnstoredMeasurement();
    void endAsksAboutTheConfirmedPick_data();
    void endAsksAboutTheConfirmedPick();
    void escapeAsksBeforeDroppingTheConfirmedPick_data();
    void escapeAsksBeforeDroppingTheConfirmedPick();
    void refusedPickLeavesTheKeptOneShownAndStored_data();
    void refusedPickLeavesTheKeptOneShownAndStored();
    void escapedPickLeavesNoMeasurement_data();
    void escapedPickLeavesNoMeasurement();
    void depthDecimalsReachTheDescriptionList_data();
    void depthDecimalsReachTheDescriptionList();
    void fullDiskStoreKeepsThePickForTheRetry_data();
    void fullDiskStoreKeepsThePickForTheRetry();
    void listRefreshKeepsTheUnstoredPickAndItsText();

private:
    RockCZInfoWidget *panel() { return m_window->findChild<RockCZInfoWidget *>(); }
    QPlainTextEdit *descBox() { return panel()->findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRockCoreDesc")); }
    QTableWidget *table() { return panel()->findChild<QTableWidget *>(QStringLiteral("tableWidgetRockCore")); }
    QList<QSharedPointer<RockDescInfo>> stored()
    {
        QList<QSharedPointer<RockDescInfo>> list;
        MarkCommandsTestAccess::database(*m_window)->getRockDescInfoList(list);
        return list;
    }
    void finishAttitude(const QString &generated);
    // An attitude pick at 12.000 ~ 12.250 m taken in 岩性描述预编辑 with Return: it waits to be stored.
    void confirmAttitudeByReturn();
    // The survey's marks as stored in the project file, read past the window (which the end may have closed).
    int storedOnDisk()
    {
        return PlainSql(m_dir.filePath(QStringLiteral("case%1/survey.db").arg(m_case)))
            .scalar(QStringLiteral("SELECT count(*) FROM table_K12_rock"))
            .toInt();
    }
    QString companionPath() const { return m_dir.filePath(QStringLiteral("case%1/K12.qsx").arg(m_case)); }
    void finishGap(double start, double stop);
    QPlainTextEdit *summaryBox() { return panel()->findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRealInfo")); }
    void clickStore()
    {
        QTest::mouseClick(panel()->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase")), Qt::LeftButton);
    }
    // The window shown, the image page showing the file's first metre.
    ImagePlanarHelperWidget *showImagePage();
    // Arms the tool as its tool-bar button does, then clicks the points on the image.
    void pick(ImagePlanarHelperWidget *view, const char *tool, const QVector<QPoint> &points);
    static void clickAt(ImagePlanarHelperWidget *view, const QPoint &p);
    // The view as painted now; kept as a PNG, with one of the window, under ORBIS_KEEP_PNG (a folder) if set.
    QImage shown(ImagePlanarHelperWidget *view, const QString &step);

    QTemporaryDir m_dir;
    LYNXheader m_header = {};
    QScopedPointer<FullDisk> m_disk;
    MainWindow *m_window = nullptr;
    int m_case = 0;
};

void TestRockDescPanelFlow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
    m_header = DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm);
}

void TestRockDescPanelFlow::init()
{
    const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
    QVERIFY(QDir().mkpath(folder));
    const QString dataFile = folder + QStringLiteral("/K12.qsi");
    QVERIFY(DataFileFixture::writeQsi(dataFile, m_header, MarkCommandsTestAccess::kRowCount,
                                      MarkCommandsTestAccess::kEncoderStep));
    SystemConfig::setRockDepthDecimalLen(2);
    SystemConfig::setRockDescAddTempType(0);
    // Only a connection opened while the disk can fill meets it: the project is opened under it.
    if (QByteArray(QTest::currentTestFunction()).startsWith("fullDisk")) {
        m_disk.reset(new FullDisk);
        QVERIFY(m_disk->isActive());
    }
    m_window = new MainWindow;
    QVERIFY(MarkCommandsTestAccess::openFixture(*m_window, folder + QStringLiteral("/survey.db"), dataFile, m_header));
    QVERIFY(panel());
}

void TestRockDescPanelFlow::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_disk.reset();
}

void TestRockDescPanelFlow::finishAttitude(const QString &generated)
{
    RockDescInfo info;
    info.desc_type = 2;
    info.start_depth = 12.0;
    info.stop_depth = 12.25;
    info.start_pixel = 200;
    info.stop_pixel = 225;
    info.rock_len = 0.25;
    info.h_angle = 135.0;
    info.p_angle = 42.0;
    info.rock_desc = generated;
    info.coord_pos = QStringLiteral("(1, 200); (30, 225); ");
    auto *stack = m_window->findChild<ShowDataManageWidget *>();
    QVERIFY(stack);
    emit stack->mapPolygonFinished(QStringLiteral("(12.000m, 10°); (12.250m, 190°); "), info);
}

void TestRockDescPanelFlow::confirmAttitudeByReturn()
{
    ModalHelper modal;
    modal.expectKey(QStringLiteral("岩性描述预编辑"), Qt::Key_Return);
    finishAttitude(QString::fromUtf8("NE135°∠42° DR: 42 L = 2.5mm"));
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY(panel()->hasStorableMeasurement());
    QVERIFY(!descBox()->toPlainText().isEmpty());
    // The window system gives the window back its activation once the dialog has closed; offscreen it does not.
    queueActivationFromWindowSystem(m_window);
    WAIT_VERIFY(m_window->isActiveWindow());
}

// A gap-width measurement: no pre-edit dialog comes up for it.
void TestRockDescPanelFlow::finishGap(double start, double stop)
{
    MarkCommandsTestAccess::finishGap(*m_window, start, stop);
}

void TestRockDescPanelFlow::attitudeStoredWithDescriptionAndWidth()
{
    const QString generated = QString::fromUtf8("NE135°∠42° DR: 42 L = 2.5mm");
    ModalHelper modal;
    modal.expect(QStringLiteral("岩性描述预编辑"), QStringLiteral("添加至岩性描述表"));
    finishAttitude(generated);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    // The dialog's text went to the head of the description box; the summary shows the measurement.
    QCOMPARE(descBox()->toPlainText(), generated);
    const QString summary = panel()->findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRealInfo"))->toPlainText();
    QVERIFY2(summary.startsWith(QStringLiteral("(P: 200 ~ 225); (H: 12.000m ~ 12.250m)")), qPrintable(summary));

    descBox()->moveCursor(QTextCursor::End);
    descBox()->insertPlainText(QString::fromUtf8(", 张开裂隙"));
    QTest::mouseClick(panel()->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase")), Qt::LeftButton);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));

    const auto rows = stored();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0)->rock_desc, generated + QString::fromUtf8(", 张开裂隙"));
    QVERIFY2(qAbs(rows.at(0)->rock_width - 0.0025) < 1e-9, qPrintable(QString::number(rows.at(0)->rock_width)));
    QCOMPARE(rows.at(0)->desc_type, 2);
    QCOMPARE(rows.at(0)->start_pixel, 200);
    QCOMPARE(rows.at(0)->coord_pos, QStringLiteral("(1, 200); (30, 225); "));
    QCOMPARE(descBox()->toPlainText(), QString());
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("12.00 ~ 12.25"));
    QCOMPARE(table()->item(0, 1)->text(), rows.at(0)->rock_desc);
}

void TestRockDescPanelFlow::rejectedPreEditLeavesThePanelAlone()
{
    descBox()->setPlainText(QStringLiteral("mine"));
    ModalHelper modal;
    modal.expect(QStringLiteral("岩性描述预编辑"), QStringLiteral("取消"));
    finishAttitude(QStringLiteral("NE1° ∠2°"));
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("mine"));
    QCOMPARE(stored().size(), 0);
}

void TestRockDescPanelFlow::deletionFromThePanelReachesTheDatabase()
{
    double depth = 12.0;
    for (const char *text : {"a", "b", "c"}) {
        finishGap(depth, depth + 0.1);
        depth += 1.0;
        descBox()->setPlainText(QLatin1String(text));
        QTest::mouseClick(panel()->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase")), Qt::LeftButton);
    }
    QCOMPARE(stored().size(), 3);
    QCOMPARE(table()->rowCount(), 3);
    panel()->setSelectedRockDesc(1);
    ModalHelper modal;
    modal.expect(QStringLiteral("确定要删除所选岩性描述记录"), QStringLiteral("是"));
    QTest::mouseClick(panel()->findChild<QPushButton *>(QStringLiteral("btnDelRecord")), Qt::LeftButton);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    auto rows = stored();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)->rock_desc, QStringLiteral("a"));
    QCOMPARE(rows.at(1)->rock_desc, QStringLiteral("c"));
    QCOMPARE(table()->rowCount(), 2);

    modal.expect(QStringLiteral("确定要删除所有的岩性描述记录"), QStringLiteral("是"));
    QTest::mouseClick(panel()->findChild<QPushButton *>(QStringLiteral("btnDelAllRecord")), Qt::LeftButton);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(stored().size(), 0);
    QCOMPARE(table()->rowCount(), 0);
}

// The right click that cancels a pick leaves nothing to store of it; "更新至数据库" then refuses with a message
// instead of storing a mark at 0.000 - 0.000 m. So does a measurement whose depths lie outside the file.
void TestRockDescPanelFlow::cancelledPickStoresNothing()
{
    MarkCommandsTestAccess::container(*m_window)->setFileDepthRange(10.0, 30.0);
    auto *stack = m_window->findChild<ShowDataManageWidget *>();
    RockDescInfo cancelled;
    cancelled.h_angle = cancelled.p_angle = -100.0;
    emit stack->mapPolygonFinished(QStringLiteral(""), cancelled); // what the view sends on a right click

    descBox()->setPlainText(QStringLiteral("open gap"));
    auto *store = panel()->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase"));
    ModalHelper modal;
    modal.expect(QStringLiteral("没有可存储的测量记录"), QStringLiteral("OK"));
    QTest::mouseClick(store, Qt::LeftButton);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(stored().size(), 0);
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("open gap"));

    finishGap(30.5, 30.6);
    modal.expect(QStringLiteral("不在文件的深度范围 10.000m ~ 30.000m 内"), QStringLiteral("OK"));
    QTest::mouseClick(store, Qt::LeftButton);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(stored().size(), 0);

    // A new measurement inside the file is stored once; pressing again without a new pick stores nothing more.
    finishGap(14.0, 14.2);
    QTest::mouseClick(store, Qt::LeftButton);
    QCOMPARE(stored().size(), 1);
    QCOMPARE(stored().first()->rock_desc, QStringLiteral("open gap"));
    descBox()->setPlainText(QStringLiteral("again"));
    modal.expect(QStringLiteral("没有可存储的测量记录"), QStringLiteral("OK"));
    QTest::mouseClick(store, Qt::LeftButton);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(stored().size(), 1);
}

// A second pick while the first was never stored: the user keeps the first, so the main window gets no
// measurement to describe (no pre-edit dialog), and "更新至数据库" stores the first.
void TestRockDescPanelFlow::secondPickAsksAndKeepsTheUnstoredMeasurement()
{
    MarkCommandsTestAccess::container(*m_window)->setFileDepthRange(10.0, 30.0);
    finishGap(12.0, 12.1);
    ModalHelper modal;
    modal.expect(QStringLiteral("尚未更新至数据库"), QStringLiteral("否"));
    finishAttitude(QStringLiteral("NE135° ∠42°"));
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1); // no pre-edit dialog for the measurement not taken
    descBox()->setPlainText(QStringLiteral("first"));
    QTest::mouseClick(panel()->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase")), Qt::LeftButton);
    QCOMPARE(stored().size(), 1);
    QCOMPARE(stored().first()->desc_type, 1);
    QCOMPARE(stored().first()->start_depth, 12.0);
}

// Closing the program with a measurement never stored asks first; "是" stores it with the typed description.
void TestRockDescPanelFlow::exitOffersToStoreTheUnstoredMeasurement()
{
    MarkCommandsTestAccess::container(*m_window)->setFileDepthRange(10.0, 30.0);
    finishGap(12.0, 12.1);
    descBox()->setPlainText(QStringLiteral("泥岩"));
    QSignalSpy spy(panel(), SIGNAL(addRockDescToDatabase(RockDescInfo)));
    ModalHelper modal;
    modal.expect(QStringLiteral("测量（12.000m ~ 12.100m）尚未更新至数据库"), QStringLiteral("是"));
    QVERIFY(QMetaObject::invokeMethod(m_window, "on_actionFileExit_triggered"));
    // The question comes first; whatever the exit asks next is declined (the helper rejects it).
    QVERIFY2(!modal.seen().isEmpty(), qPrintable(modal.report()));
    QVERIFY2(modal.seen().first().text.contains(QStringLiteral("尚未更新至数据库")), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().pressed, QStringLiteral("是"));
    QCOMPARE(spy.count(), 1);
    // The exit from the menu may have closed the project by now: the file is read as it is on disk.
    PlainSql sql(m_dir.filePath(QStringLiteral("case%1/survey.db").arg(m_case)));
    QCOMPARE(sql.column(QStringLiteral("SELECT rock_desc FROM table_K12_rock")),
             QVariantList{QVariant(QStringLiteral("泥岩"))});
}

void TestRockDescPanelFlow::endAsksAboutTheConfirmedPick_data()
{
    QTest::addColumn<QString>("via");  // "退出软件" (the menu entry), "Esc" (its key) or "window" (its close)
    QTest::addColumn<bool>("changed"); // the survey's settings carry an unsaved change
    QTest::addColumn<QStringList>("answers"); // "question|answer": slip, pick or save; a button, Return or Esc
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("ended");

    // The Esc key is the exit command away from the image page, where it is about the pick (below).
    const QString menu = QStringLiteral("退出软件"), esc = QStringLiteral("Esc"), window = QStringLiteral("window");
    // Esc, or 取消, on the question keeps the pick and the program, and asks nothing more.
    QTest::newRow("退出软件, Esc") << menu << true << QStringList{"pick|Esc"} << 0 << false;
    QTest::newRow("退出软件, 取消") << menu << true << QStringList{"pick|取消"} << 0 << false;
    QTest::newRow("Esc key, 是, Esc") << esc << true << QStringList{"slip|是", "pick|Esc"} << 0 << false;
    QTest::newRow("window close, Esc") << window << true << QStringList{"pick|Esc"} << 0 << false;
    // The slip question comes first: a second Esc keeps everything.
    QTest::newRow("Esc key, Esc") << esc << true << QStringList{"slip|Esc"} << 0 << false;
    // Stored on Return; the save question's 取消 then keeps the program, the pick stored.
    QTest::newRow("退出软件, Return, 取消") << menu << true << QStringList{"pick|Return", "save|取消"} << 1 << false;
    QTest::newRow("退出软件, Return") << menu << false << QStringList{"pick|Return"} << 1 << true;
    // Given up only on 否.
    QTest::newRow("退出软件, 否, 否") << menu << true << QStringList{"pick|否", "save|否"} << 0 << true;
}

// A pick confirmed in 岩性描述预编辑 but not stored, at the end: stored or given up only on an answer that says so.
void TestRockDescPanelFlow::endAsksAboutTheConfirmedPick()
{
    QFETCH(QString, via);
    QFETCH(bool, changed);
    QFETCH(QStringList, answers);
    QFETCH(int, stored);
    QFETCH(bool, ended);
    m_window->show();
    queueActivationFromWindowSystem(m_window);
    WAIT_VERIFY(m_window->isActiveWindow());
    confirmAttitudeByReturn();
    MarkCommandsTestAccess::record(*m_window).blChanged = changed ? 1 : 0;
    if (via == QLatin1String("Esc"))
        m_window->updateDataFaceType(7); // the gamma page
    const QString typed = descBox()->toPlainText();

    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    for (const QString &answer : answers) {
        const QString question = answer.section(QLatin1Char('|'), 0, 0), reply = answer.section(QLatin1Char('|'), 1);
        const QString text = question == QLatin1String("slip") ? QStringLiteral("您可能误碰到ESC按键，确认退出程序么？")
                             : question == QLatin1String("pick") ? QStringLiteral("测量（12.000m ~ 12.250m）尚未更新至"
                                                                                  "数据库，是否现在存储？")
                                                                 : QStringLiteral("保存更改到");
        if (reply == QLatin1String("Return") || reply == QLatin1String("Esc"))
            modal.expectKey(text, reply == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
        else
            modal.expect(text, reply);
    }
    if (via == QLatin1String("退出软件"))
        MarkCommandsTestAccess::action(*m_window, "actionFileExit")->trigger();
    else if (via == QLatin1String("Esc"))
        queueKeyFromWindowSystem(m_window, Qt::Key_Escape);
    else
        closeFromWindowSystem(m_window);
    WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
    WAIT_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), answers.size());
    QCOMPARE(!m_window->isVisible(), ended);
    QCOMPARE(storedOnDisk(), stored);
    QVERIFY(!QFileInfo::exists(companionPath())); // no answer here saves the settings
    if (ended || stored > 0) {
        QVERIFY(!panel()->hasStorableMeasurement());
        return;
    }
    // Still waiting, as it was: "更新至数据库" stores it with its text.
    QVERIFY(panel()->hasStorableMeasurement());
    QCOMPARE(descBox()->toPlainText(), typed);
    clickStore();
    QCOMPARE(storedOnDisk(), 1);
    QCOMPARE(this->stored().first()->rock_desc, typed);
}

void TestRockDescPanelFlow::escapeAsksBeforeDroppingTheConfirmedPick_data()
{
    QTest::addColumn<QString>("answer"); // a button, or Return / Esc
    QTest::addColumn<bool>("kept");
    QTest::newRow("Esc") << "Esc" << true;
    QTest::newRow("Return") << "Return" << true;
    QTest::newRow("否") << "否" << true;
    QTest::newRow("是") << "是" << false;
}

// A single Esc in the main window while a confirmed pick waits: it asks, and only 是 gives the pick up. It asks
// nothing about ending the program.
void TestRockDescPanelFlow::escapeAsksBeforeDroppingTheConfirmedPick()
{
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    ImagePlanarHelperWidget *view = showImagePage();
    QVERIFY(view);
    confirmAttitudeByReturn();
    QVERIFY(view->hasUnstoredMark());
    const QString summary = summaryBox()->toPlainText();
    const QString typed = descBox()->toPlainText();

    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    const QString question = QStringLiteral("测量（12.000m ~ 12.250m）尚未更新至数据库。\n是否放弃它？");
    if (answer == QLatin1String("Return") || answer == QLatin1String("Esc"))
        modal.expectKey(question, answer == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
    else
        modal.expect(question, answer);
    queueKeyFromWindowSystem(m_window, Qt::Key_Escape);
    WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
    WAIT_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QVERIFY(m_window->isVisible());
    QCOMPARE(panel()->hasStorableMeasurement(), kept);
    QCOMPARE(view->hasUnstoredMark(), kept);
    QCOMPARE(summaryBox()->toPlainText(), kept ? summary : QString());
    QCOMPARE(stored().size(), 0);
    if (!kept)
        return;
    clickStore();
    QCOMPARE(stored().size(), 1);
    QCOMPARE(stored().first()->rock_desc, typed);
    QCOMPARE(stored().first()->start_depth, 12.0);
}

ImagePlanarHelperWidget *TestRockDescPanelFlow::showImagePage()
{
    m_window->resize(1400, 900);
    m_window->show();
    QApplication::setActiveWindow(m_window);
    if (!QTest::qWaitForWindowActive(m_window, TestWait::kLimitMs))
        return nullptr;
    ShowDataWidget *hub = MarkCommandsTestAccess::container(*m_window);
    hub->setFileHeader(MarkCommandsTestAccess::sharedRecord(*m_window));
    emit hub->startDepthDiffChanged(0.0f);
    auto *page = m_window->findChild<ShowImagePlanarWidget *>();
    ImagePlanarHelperWidget *view = page ? page->getImagePlanarWidget() : nullptr;
    return view && view->getComposeImage() ? view : nullptr;
}

void TestRockDescPanelFlow::pick(ImagePlanarHelperWidget *view, const char *tool, const QVector<QPoint> &points)
{
    QAction *action = MarkCommandsTestAccess::action(*m_window, tool);
    QVERIFY2(action, tool);
    action->trigger();
    QVERIFY(view->isMarking());
    for (const QPoint &p : points)
        clickAt(view, p);
}

void TestRockDescPanelFlow::clickAt(ImagePlanarHelperWidget *view, const QPoint &p)
{
    QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
}

QImage TestRockDescPanelFlow::shown(ImagePlanarHelperWidget *view, const QString &step)
{
    const QImage image = view->grab().toImage();
    const QString folder = qEnvironmentVariable("ORBIS_KEEP_PNG");
    if (!folder.isEmpty()) {
        const QString name = QStringLiteral("%1/%2-%3").arg(folder, QString::fromUtf8(QTest::currentDataTag()), step);
        image.save(name + QStringLiteral(".png"));
        m_window->grab().save(name + QStringLiteral("-window.png")); // with the summary beside it
    }
    return image;
}

namespace
{
// The first line of a summary: rows, depths, length and elevation of the measurement.
QString firstLine(const QString &summary)
{
    return summary.section(QLatin1Char('\n'), 0, 0);
}
} // namespace

void TestRockDescPanelFlow::refusedPickLeavesTheKeptOneShownAndStored_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("type");
    QTest::newRow("gap") << QStringLiteral("activeToolGap") << 1;
    QTest::newRow("attitude") << QStringLiteral("activeToolRockCZ") << 2;
}

// A pick made while an earlier one waits to be stored, refused with "否": the earlier one shows throughout (its
// trace and its summary), the refused one leaves nothing on the image, and "更新至数据库" stores what shows.
void TestRockDescPanelFlow::refusedPickLeavesTheKeptOneShownAndStored()
{
    QFETCH(QString, tool);
    QFETCH(int, type);
    const QByteArray toolName = tool.toLatin1();
    ImagePlanarHelperWidget *view = showImagePage();
    QVERIFY(view);
    const QRect draw = view->getDrawRect();
    const auto at = [&draw](double fx, double fy) {
        return QPoint(draw.left() + int(fx * draw.width()), draw.top() + int(fy * draw.height()));
    };
    // Two picks in bands of rows apart, so that neither trace (a sine crosses the whole width) comes near the
    // other's middle. The middle of the two points lies on the segment and on the sine alike. Each pick's points
    // lie half a turn apart, as the top and the bottom of an attitude's trace do.
    const QPoint p1 = at(0.2, 0.15), p2 = at(0.7, 0.35);
    const QPoint q1 = at(0.2, 0.6), q2 = at(0.7, 0.85);
    const QPoint keptMiddle = (p1 + p2) / 2;
    const QPoint refusedMiddle = (q1 + q2) / 2;
    const QImage plain = shown(view, QStringLiteral("0-plain"));

    ModalHelper modal;
    if (type == 2)
        modal.expect(QStringLiteral("岩性描述预编辑"), QStringLiteral("添加至岩性描述表"));
    pick(view, toolName.constData(), {p1, p2});
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    const QString kept = summaryBox()->toPlainText();
    QVERIFY2(kept.startsWith(QStringLiteral("(P: ")), qPrintable(kept));
    QVERIFY(TestInk::changedNear(shown(view, QStringLiteral("1-first")), plain, keptMiddle));

    // From the second pick's first click the first one still shows, trace and summary.
    pick(view, toolName.constData(), {q1});
    QCOMPARE(summaryBox()->toPlainText(), kept);
    QVERIFY(TestInk::changedNear(shown(view, QStringLiteral("2-second-begun")), plain, keptMiddle));

    modal.expect(QStringLiteral("尚未更新至数据库"), QStringLiteral("否"));
    clickAt(view, q2);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), type == 2 ? 2 : 1); // no template dialog for the pick not taken
    const QImage refused = shown(view, QStringLiteral("3-refused"));
    QCOMPARE(summaryBox()->toPlainText(), kept);
    QVERIFY(TestInk::changedNear(refused, plain, keptMiddle));
    QVERIFY(!TestInk::changedNear(refused, plain, refusedMiddle));

    // The store writes the measurement shown: its rows and depths, at the points where its trace runs.
    if (type != 2)
        descBox()->setPlainText(QStringLiteral("first"));
    QVERIFY(!descBox()->toPlainText().isEmpty());
    clickStore();
    const auto rows = stored();
    QCOMPARE(rows.size(), 1);
    const RockDescInfo &record = *rows.first();
    QCOMPARE(record.desc_type, type);
    QCOMPARE(firstLine(RockCZInfoWidget::summaryText(QString(), record)), firstLine(kept));
    QPolygon points;
    bool whole = false;
    view->coordPosStr2ScreenPolygon(record.coord_pos, points, whole);
    QCOMPARE(points.size(), 2);
    QVERIFY2((points.at(0) - p1).manhattanLength() <= 3 && (points.at(1) - p2).manhattanLength() <= 3,
             qPrintable(record.coord_pos));
    // Stored, it is a pick no longer: its trace leaves the image (stored marks show with the description columns).
    QVERIFY(!TestInk::changedNear(shown(view, QStringLiteral("4-stored")), plain, keptMiddle));
}

void TestRockDescPanelFlow::escapedPickLeavesNoMeasurement_data()
{
    QTest::addColumn<int>("before"); // 0 nothing, 1 a stored pick, 2 a pick waiting to be stored
    QTest::addColumn<int>("storedAfter");
    QTest::newRow("first pick") << 0 << 0;
    QTest::newRow("after a stored pick") << 1 << 1;
    // The Esc is about the pick under way: the one waiting is kept, and stored by "更新至数据库".
    QTest::newRow("after a pick not stored") << 2 << 1;
}

// Esc cancels the pick under way: the summary shows no measurement (none at 0 m), the image no trace, and
// "更新至数据库" has nothing to store, as the cancel says. A pick waiting to be stored from before stays, drawn and
// summed up, and is what "更新至数据库" stores.
void TestRockDescPanelFlow::escapedPickLeavesNoMeasurement()
{
    QFETCH(int, before);
    QFETCH(int, storedAfter);
    ImagePlanarHelperWidget *view = showImagePage();
    QVERIFY(view);
    const QRect draw = view->getDrawRect();
    const QPoint p1(draw.left() + draw.width() / 4, draw.top() + draw.height() / 5);
    const QPoint p2(draw.left() + draw.width() / 2, draw.top() + draw.height() / 3);
    const QPoint q1(draw.left() + draw.width() / 3, draw.top() + draw.height() * 2 / 3);
    const QImage plain = shown(view, QStringLiteral("0-plain"));
    if (before > 0) {
        pick(view, "activeToolGap", {p1, p2});
        QVERIFY(!summaryBox()->toPlainText().isEmpty());
    }
    if (before == 1) {
        descBox()->setPlainText(QStringLiteral("first"));
        clickStore();
        QCOMPARE(stored().size(), 1);
    }
    const QString waiting = before == 2 ? summaryBox()->toPlainText() : QString();
    pick(view, "activeToolGap", {q1});
    QCOMPARE(view->getMapPolygon().size(), 1);
    {
        ModalHelper none;
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY2(none.isDone() && none.seen().isEmpty(), qPrintable(none.report()));
    }
    QVERIFY(!view->isMarking());
    QCOMPARE(summaryBox()->toPlainText(), waiting);
    const QImage after = shown(view, QStringLiteral("1-escaped"));
    QCOMPARE(TestInk::changedNear(after, plain, (p1 + p2) / 2), before == 2);
    QVERIFY(!TestInk::changedNear(after, plain, q1 + QPoint(6, 0)));

    descBox()->setPlainText(QStringLiteral("after Esc"));
    ModalHelper modal;
    if (before != 2)
        modal.expect(QStringLiteral("没有可存储的测量记录"), QStringLiteral("OK"));
    clickStore();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(stored().size(), storedAfter);
    if (before == 2) // the first pick, as its summary showed it
        QCOMPARE(firstLine(RockCZInfoWidget::summaryText(QString(), *stored().first())), firstLine(waiting));
}

void TestRockDescPanelFlow::depthDecimalsReachTheDescriptionList_data()
{
    QTest::addColumn<int>("decimals"); // picked as 深度小数位数
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("shown"); // the second mark's depths in the list afterwards
    QTest::newRow("2, 确定") << 2 << "确定"
                             << "13.00 ~ 13.25";
    QTest::newRow("0, 确定") << 0 << "确定"
                             << "13 ~ 13";
    // A pick cancelled changes nothing: the list keeps the decimals in force.
    QTest::newRow("1, 取消") << 1 << "取消"
                             << "13.000 ~ 13.250";
}

void TestRockDescPanelFlow::depthDecimalsReachTheDescriptionList()
{
    QFETCH(int, decimals);
    QFETCH(QString, button);
    QFETCH(QString, shown);
    MainWindow &w = *m_window;
    SystemConfig::setRockDepthDecimalLen(3);
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙"), 12.0, 12.2));
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙"), 13.0, 13.25));
    QTableWidget *list = table();
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->item(1, 0)->text(), QStringLiteral("13.000 ~ 13.250"));
    // The row the user picked stays picked.
    list->setCurrentCell(1, 0);

    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("岩性描述设置"), button, [&](QWidget *dialog) {
        dialog->findChild<QComboBox *>(QStringLiteral("cBoxDecimalDepth"))->setCurrentIndex(decimals);
    });
    MarkCommandsTestAccess::action(w, "actionInfoRockDesc")->trigger();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    const int inForce = button == QStringLiteral("确定") ? decimals : 3;
    QCOMPARE(SystemConfig::getRockDepthDecimalLen(), inForce);
    QCOMPARE(list->item(1, 0)->text(), shown);
    QCOMPARE(list->item(0, 0)->text(), inForce == 0   ? QStringLiteral("12 ~ 12")
                                       : inForce == 1 ? QStringLiteral("12.0 ~ 12.2")
                                       : inForce == 2 ? QStringLiteral("12.00 ~ 12.20")
                                                      : QStringLiteral("12.000 ~ 12.200"));
    QCOMPARE(list->currentRow(), 1);
    // The column shows the whole range still.
    QVERIFY(list->columnWidth(0) >= list->fontMetrics().horizontalAdvance(shown));
}

void TestRockDescPanelFlow::fullDiskStoreKeepsThePickForTheRetry_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("leftClicks");
    QTest::addColumn<bool>("rightClick"); // ends the polygon and the fitted attitude
    QTest::addColumn<int>("type");        // as stored
    QTest::addColumn<bool>("templateDialog");
    QTest::newRow("横线") << "activeToolHLine" << 1 << false << 5 << false;
    QTest::newRow("缝宽") << "activeToolGap" << 2 << false << 1 << false;
    QTest::newRow("产状") << "activeToolRockCZ" << 2 << false << 2 << true;
    QTest::newRow("矩形") << "activeToolRect" << 2 << false << 3 << false;
    QTest::newRow("多边形") << "activeToolPolygon" << 3 << true << 4 << false;
    QTest::newRow("拟合产状") << "activeToolFittingCZ" << 3 << true << 2 << true;
}

// The project's disk is full when "更新至数据库" is pressed: the failure is said (Return answers it), and the pick
// stays as it was (its trace on the image, its summary, the description typed for it). With room again, the next
// "更新至数据库" stores that pick with that text.
void TestRockDescPanelFlow::fullDiskStoreKeepsThePickForTheRetry()
{
    QFETCH(QString, tool);
    QFETCH(int, leftClicks);
    QFETCH(bool, rightClick);
    QFETCH(int, type);
    QFETCH(bool, templateDialog);
    QVERIFY(m_disk);
    ImagePlanarHelperWidget *view = showImagePage();
    QVERIFY(view);
    const QRect draw = view->getDrawRect();
    const QPoint centre = draw.center();
    const int dx = draw.width() / 5;
    const int dy = draw.height() / 5;
    // A hole with a mark already (below the rows shown): every store empties the panel for the list it reads again.
    emit MarkCommandsTestAccess::container(*m_window)->addRockDescToDatabase(
        MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙"), 20.0, 20.1));
    QCOMPARE(stored().size(), 1);
    const QImage plain = shown(view, QStringLiteral("0-plain"));

    // Points well inside the image, in three columns and three rows; the line at the first of them.
    QVector<QPoint> points;
    for (int i = 0; i < leftClicks; ++i)
        points << centre + QPoint((i - 1) * dx, (i - 1) * dy + (i == 2 ? -dy / 2 : 0));
    // The attitude's two points are the top and the bottom of its trace, half a turn apart.
    if (tool == QLatin1String("activeToolRockCZ"))
        points = {centre + QPoint(-draw.width() / 4, -dy), centre + QPoint(draw.width() / 4, 0)};
    {
        ModalHelper modal;
        if (templateDialog)
            modal.expect(QStringLiteral("岩性描述预编辑"), QStringLiteral("添加至岩性描述表"));
        pick(view, qPrintable(tool), points);
        if (rightClick)
            QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, centre + QPoint(dx, -dy));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }
    QVERIFY(view->hasUnstoredMark());
    const RockDescInfo pending = view->getUnstoredMark();
    QCOMPARE(pending.desc_type, type);
    // The user types a description and, unless the template dialog put it there already, adds the measurement.
    QApplication::setActiveWindow(m_window); // the template dialog's window system gives it back; offscreen not
    QVERIFY(QTest::qWaitForWindowActive(m_window, TestWait::kLimitMs));
    descBox()->setFocus();
    descBox()->moveCursor(QTextCursor::End);
    const QString typed = descBox()->toPlainText() + QString::fromUtf8("泥岩裂隙 ");
    queueTextFromWindowSystem(descBox(), QString::fromUtf8("泥岩裂隙 "));
    WAIT_COMPARE(descBox()->toPlainText(), typed);
    if (!templateDialog)
        QTest::mouseClick(panel()->findChild<QPushButton *>(QStringLiteral("btnAddRockCoreDesc")), Qt::LeftButton);
    const QString text = descBox()->toPlainText();
    QVERIFY2(text.contains(pending.rock_desc.trimmed()) && text.contains(QString::fromUtf8("泥岩裂隙")),
             qPrintable(text));
    const QString summary = summaryBox()->toPlainText();
    QVERIFY2(summary.startsWith(QStringLiteral("(P: ")), qPrintable(summary));
    QPolygon polygon;
    bool whole = false;
    view->coordPosStr2ScreenPolygon(pending.coord_pos, polygon, whole);
    QVERIFY(!polygon.isEmpty());
    // The circle drawn round the pick's first point; a horizontal line also runs across the image at its height.
    const QPoint circle = polygon.first() + QPoint(5, 0);
    const QPoint lineEnd(draw.right() - 20, polygon.first().y());
    const QImage before = shown(view, QStringLiteral("1-picked"));
    QVERIFY(TestInk::changedNear(before, plain, circle));
    if (type == 5)
        QVERIFY(TestInk::changedNear(before, plain, lineEnd));

    auto *store = panel()->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase"));
    m_disk->setRoom(0);
    {
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        // The cause as the disk gave it, not a guess.
        modal.expectKey(QString::fromUtf8("测量记录保存失败，数据库未作修改：\n磁盘已满或没有可用的文件节点（inode）"),
                        Qt::Key_Return);
        queueClickFromWindowSystem(store, store->rect().center());
        WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), 1);
        QCOMPARE(modal.seen().first().clicked, QStringLiteral("OK"));
    }
    QVERIFY(m_disk->isFull());
    QCOMPARE(stored().size(), 1);
    // Nothing of the pick is lost: it is still the one waiting to be stored, drawn, summed up and described.
    QCOMPARE(descBox()->toPlainText(), text);
    QCOMPARE(summaryBox()->toPlainText(), summary);
    QVERIFY(view->hasUnstoredMark());
    QCOMPARE(view->getUnstoredMark().coord_pos, pending.coord_pos);
    QVERIFY(panel()->hasStorableMeasurement());
    const QImage refused = shown(view, QStringLiteral("2-refused"));
    QVERIFY(TestInk::changedNear(refused, plain, circle));
    if (type == 5)
        QVERIFY(TestInk::changedNear(refused, plain, lineEnd));

    // Room again: the same press stores the same pick with the same text, and asks nothing.
    m_disk->setRoom(-1);
    {
        ModalHelper none;
        queueClickFromWindowSystem(store, store->rect().center());
        WAIT_VERIFY(stored().size() == 2);
        QVERIFY2(none.isDone() && none.seen().isEmpty(), qPrintable(none.report()));
    }
    const auto rows = stored();
    const auto picked = std::find_if(rows.cbegin(), rows.cend(), [](const QSharedPointer<RockDescInfo> &r) {
        return r->rock_desc != QStringLiteral("裂隙");
    });
    QVERIFY(picked != rows.cend());
    const RockDescInfo record = **picked;
    QCOMPARE(record.rock_desc, text);
    QCOMPARE(record.desc_type, type);
    QCOMPARE(record.coord_pos, pending.coord_pos);
    QCOMPARE(record.start_pixel, pending.start_pixel);
    QCOMPARE(record.stop_pixel, pending.stop_pixel);
    QCOMPARE(record.start_depth, pending.start_depth);
    QCOMPARE(record.stop_depth, pending.stop_depth);
    QCOMPARE(table()->rowCount(), 2);
    QVERIFY(!table()->findItems(text, Qt::MatchExactly).isEmpty());
    // Stored, it is used up.
    QCOMPARE(descBox()->toPlainText(), QString());
    QVERIFY(!view->hasUnstoredMark());
    QVERIFY(!panel()->hasStorableMeasurement());
    shown(view, QStringLiteral("3-stored"));
}

// Deleting a stored mark reads the list again and empties the panel for it: a pick still waiting to be stored keeps
// its summary and its typed description, and "更新至数据库" then stores it with that text.
void TestRockDescPanelFlow::listRefreshKeepsTheUnstoredPickAndItsText()
{
    MarkCommandsTestAccess::container(*m_window)->setFileDepthRange(10.0, 30.0);
    finishGap(12.0, 12.1);
    descBox()->setPlainText(QStringLiteral("first"));
    clickStore();
    QCOMPARE(stored().size(), 1);

    finishGap(13.0, 13.1);
    descBox()->setPlainText(QStringLiteral("second"));
    const QString summary = summaryBox()->toPlainText();
    QVERIFY2(summary.contains(QStringLiteral("13.000m ~ 13.100m")), qPrintable(summary));
    panel()->setSelectedRockDesc(0);
    ModalHelper modal;
    modal.expect(QStringLiteral("确定要删除所选岩性描述记录"), QStringLiteral("是"));
    QTest::mouseClick(panel()->findChild<QPushButton *>(QStringLiteral("btnDelRecord")), Qt::LeftButton);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(stored().size(), 0);
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(descBox()->toPlainText(), QStringLiteral("second"));
    QCOMPARE(summaryBox()->toPlainText(), summary);

    clickStore();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    const auto rows = stored();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->rock_desc, QStringLiteral("second"));
    QCOMPARE(rows.first()->start_depth, 13.0);
}

QTEST_MAIN(TestRockDescPanelFlow)
#include "tst_rockdescpanelflow.moc"
