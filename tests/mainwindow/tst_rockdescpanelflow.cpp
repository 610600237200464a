// The rock-description panel and the template pre-edit dialog inside the main window, on a synthetic open
// file: a finished attitude goes through the pre-edit dialog into the panel, the user completes the
// description, "更新至数据库" stores it, and the panel's table shows the re-read marks.
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "mainwindow/showdatawidget.h"

#include "app/systemconfig.h"
#include "mainwindow/showdatamanagewidget.h"
#include "rockdesc/rockczinfowidget.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"
#include "support/projectdbfixture.h"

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
    void finishGap(double start, double stop);

    QTemporaryDir m_dir;
    LYNXheader m_header = {};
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
    m_window = new MainWindow;
    QVERIFY(MarkCommandsTestAccess::openFixture(*m_window, folder + QStringLiteral("/survey.db"), dataFile, m_header));
    QVERIFY(panel());
}

void TestRockDescPanelFlow::cleanup()
{
    delete m_window;
    m_window = nullptr;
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

// A gap-width measurement: no pre-edit dialog comes up for it.
void TestRockDescPanelFlow::finishGap(double start, double stop)
{
    RockDescInfo info;
    info.desc_type = 1;
    info.start_depth = start;
    info.stop_depth = stop;
    info.start_pixel = int(std::lround((start - 10.0) * 100.0));
    info.stop_pixel = int(std::lround((stop - 10.0) * 100.0));
    info.rock_len = stop - start;
    info.rock_desc = QStringLiteral("AL = 28.0mm");
    info.coord_pos = QStringLiteral("(5, %1); (5, %2); ").arg(info.start_pixel).arg(info.stop_pixel);
    auto *stack = m_window->findChild<ShowDataManageWidget *>();
    QVERIFY(stack);
    emit stack->mapPolygonFinished(QStringLiteral("(%1m, 10°); ").arg(start), info);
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

// The right click that cancels a pick empties the record the panel keeps; "更新至数据库" then refuses with a
// message instead of storing a mark at 0.000 - 0.000 m. So does a measurement whose depths lie outside the file.
void TestRockDescPanelFlow::cancelledPickStoresNothing()
{
    MarkCommandsTestAccess::container(*m_window)->setFileDepthRange(10.0, 30.0);
    finishGap(12.0, 12.1);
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

QTEST_MAIN(TestRockDescPanelFlow)
#include "tst_rockdescpanelflow.moc"
