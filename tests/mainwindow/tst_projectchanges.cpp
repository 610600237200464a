// Two programs on one project: what the other program changes reaches this window. The hole list follows the
// project when the window is activated, and a hole the other program removed while it is open here is said,
// named, and closed, whether an activation or a read of the hole finds it gone; nothing is made again for it.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "fracturestats/gapdatatablehelper.h"
#include "mainwindow/holefileadder.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/rockczinfowidget.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"

namespace
{

constexpr int kWidth = MarkCommandsTestAccess::kWidth;
constexpr int kEncoderStep = MarkCommandsTestAccess::kEncoderStep; // a row per 10 mm
constexpr int kStartCm = MarkCommandsTestAccess::kStartCm;         // 10 m
constexpr int kRows = 300;                                         // 3 m
const char *const kListNotice = "钻孔列表已更新";

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// The other geologist's program: a connection of its own to the same project file, writing as the program does.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &project) : m_db(QStringLiteral("other_program"))
    {
        m_open = m_db.openDataBase(project);
        m_db.setCurrentHoleFile(project);
        m_db.openDataTable(DataBaseOperation::TablePrimaryInfo, true);
        m_db.openDataTable(DataBaseOperation::TableRockDescTemp, true);
    }
    ~OtherProgram() { m_db.releaseTableModels(); }
    bool isOpen() const { return m_open; }
    bool add(const QStringList &files)
    {
        HoleFileAdder adder(&m_db);
        return adder.addFiles(files, HoleFileAdder::Prompts()) == files.size();
    }
    bool remove(const QString &path) { return m_db.removeHoleFileData(path); }
    bool store(const QString &path, const RockDescInfo &mark)
    {
        m_db.setCurrentHoleFile(path);
        m_db.openDataTable(DataBaseOperation::TableRock, true);
        return m_db.insertRockDescInfoRow(mark);
    }
    bool storeGrMark(const QString &path, const QString &text, double start, double stop)
    {
        m_db.setCurrentHoleFile(path);
        m_db.openDataTable(DataBaseOperation::TableGrRock, true);
        GrRockDescInfo mark;
        mark.desc_type = 1;
        mark.start_depth = start;
        mark.stop_depth = stop;
        mark.start_idx = int(start * 1000);
        mark.stop_idx = int(stop * 1000);
        mark.rock_desc = text;
        return m_db.insertGrRockDescInfoRow(mark);
    }
    bool storeMark(const QString &path)
    {
        m_db.setCurrentHoleFile(path);
        m_db.openDataTable(DataBaseOperation::TableRock, true);
        RockDescInfo mark;
        mark.desc_type = 1;
        mark.start_depth = 10.5;
        mark.stop_depth = 10.6;
        mark.rock_desc = QStringLiteral("AL = 5.0mm");
        return m_db.insertRockDescInfoRow(mark);
    }

private:
    DataBaseOperation m_db;
    bool m_open = false;
};

// Counts the events of one type that reach a widget.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *watched, QEvent::Type type, int *count) : m_type(type), m_count(count)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

} // namespace

class TestProjectChanges : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    QString m_folder, m_project, m_zk1, m_zk2, m_zk3;

    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    DataBaseOperation *db() { return MainWindowTestAccess::database(*m_window); }
    ShowDataBaseWidget *fileTable() { return m_window->findChild<ShowDataBaseWidget *>(); }
    QStatusBar *statusBar() { return m_window->findChild<QStatusBar *>(QStringLiteral("statusBar")); }

    // The hole numbers the file table shows, sorted.
    QStringList listedHoles()
    {
        QStringList names;
        for (int row = 0; row < fileTable()->rowCount(); ++row)
            names << (fileTable()->item(row, 0) ? fileTable()->item(row, 0)->text() : QString());
        names.sort();
        return names;
    }

    int rowOf(const QString &path)
    {
        for (int row = 0; !db()->getHoleFilePath(row).isEmpty(); ++row)
            if (db()->getHoleFilePath(row) == path)
                return row;
        return -1;
    }

    void openWithoutQuestions(const QString &path)
    {
        ModalHelper modal;
        const int row = rowOf(path);
        QVERIFY(row >= 0);
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, row)));
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
    }

    // The user leaves the window and comes back to it, as the window system tells it; then waits until done holds
    // (by default: until the window is the active one again and has followed the project).
    void leaveAndComeBack(const std::function<bool()> &done = nullptr)
    {
        queueActivationFromWindowSystem(nullptr);
        WAIT_VERIFY(!m_window->isActiveWindow());
        queueActivationFromWindowSystem(m_window);
        if (done)
            WAIT_VERIFY(done());
        else
            WAIT_VERIFY(m_window->isActiveWindow() && !MainWindowTestAccess::followWaitsForInput(*m_window));
    }

    // The hole numbers in the order the file table shows them.
    QStringList holesInListOrder()
    {
        QStringList names;
        for (int row = 0; row < fileTable()->rowCount(); ++row)
            names << (fileTable()->item(row, 0) ? fileTable()->item(row, 0)->text() : QString());
        return names;
    }

    // Nothing of the hole is in the project, and nothing was made for it again.
    void verifyNothingOf(const QString &hole)
    {
        PlainSql sql(m_project);
        for (const QString &table : sql.tableNames())
            QVERIFY2(!table.startsWith(QStringLiteral("table_%1_").arg(hole), Qt::CaseInsensitive), qPrintable(table));
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_primary_info WHERE hole_num = ?", {hole}).toInt(), 0);
    }

    void verifyClosed()
    {
        QVERIFY(!m_window->isFileOpened());
        QVERIFY(MainWindowTestAccess::dataFilePath(*m_window).isEmpty());
        QCOMPARE(MainWindowTestAccess::imageRowCount(*m_window), 0);
        QVERIFY(db()->getCurrentHoleFile().isEmpty());
        QCOMPARE(int(m_window->getDataFaceType()), 0);
        auto *panel = m_window->findChild<RockCZInfoWidget *>();
        QVERIFY(panel);
        QVERIFY(!panel->hasStorableMeasurement());
    }

    bool writeHole(const QString &path, const char *hole, int rows)
    {
        LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
        std::memset(header.bore_number, 0, sizeof header.bore_number);
        std::memcpy(header.bore_number, hole, std::strlen(hole));
        return DataFileFixture::writeQsi(path, header, rows, kEncoderStep);
    }

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir->filePath("root").toUtf8());
        QDir().mkpath(m_dir->filePath("root"));
        SystemConfig::init(m_dir->filePath("root/param_config.xml"));
        m_folder = m_dir->filePath("survey");
        QDir().mkpath(m_folder);
        m_project = file("project.db");
        m_zk1 = file("ZK1.qsi");
        m_zk2 = file("ZK2.qsi");
        m_zk3 = file("ZK3.qsi");
        // ZK1 with its gamma log, so that its gamma window is read from the project too.
        QVERIFY(writeHole(m_zk1, "ZK1", kRows));
        QVERIFY(DataFileFixture::writeSideFiles(m_zk1, kWidth, kStartCm, kEncoderStep, 21, 100));
        QVERIFY(writeHole(m_zk2, "ZK2", 50));
        QVERIFY(writeHole(m_zk3, "ZK3", 50));
        QCOMPARE(addHoleFilesToProject(m_project, {m_zk1, m_zk2}), 2);

        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->show();
        QVERIFY(m_window->openStartupFile(m_project));
        // The activation of the first show is behind us: whatever comes next is the test's own.
        WAIT_VERIFY(m_window->isActiveWindow());
        openWithoutQuestions(m_zk1);
        QCOMPARE(listedHoles(), QStringList({"ZK1", "ZK2"}));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void listFollowsTheProject_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("holes");
        QTest::addColumn<bool>("said");
        QTest::newRow("a hole added") << "add ZK3" << QStringList({"ZK1", "ZK2", "ZK3"}) << true;
        QTest::newRow("another hole removed") << "remove ZK2" << QStringList({"ZK1"}) << true;
        QTest::newRow("added and removed") << "add ZK3, remove ZK2" << QStringList({"ZK1", "ZK3"}) << true;
        // The project changed, the list did not: no word about the list.
        QTest::newRow("a mark stored") << "mark ZK2" << QStringList({"ZK1", "ZK2"}) << false;
        // This window's own add is no other program's change.
        QTest::newRow("added by this window") << "own add ZK3" << QStringList({"ZK1", "ZK2", "ZK3"}) << false;
    }

    // The list follows the project at the next activation of the window, with one line in the status bar when it
    // changed; the open hole, still in the project, stays open without a word.
    void listFollowsTheProject()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, holes);
        QFETCH(bool, said);
        QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
        {
            OtherProgram other(m_project);
            QVERIFY(other.isOpen());
            if (change.contains("add ZK3") && !change.startsWith("own"))
                QVERIFY(other.add({m_zk3}));
            if (change.contains("remove ZK2"))
                QVERIFY(other.remove(m_zk2));
            if (change.contains("mark ZK2"))
                QVERIFY(other.storeMark(m_zk2));
        }
        if (change.startsWith("own")) {
            ModalHelper modal;
            m_window->addDataFiles({m_zk3});
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
            QCOMPARE(listedHoles(), holes);
        } else {
            // Until then the window shows the list it read.
            QCOMPARE(listedHoles(), QStringList({"ZK1", "ZK2"}));
        }

        ModalHelper modal;
        leaveAndComeBack();
        QCOMPARE(listedHoles(), holes);
        QCOMPARE(fileTable()->rowCount(), holes.size());
        bool noticed = false;
        for (const QList<QVariant> &message : qAsConst(messages))
            noticed = noticed || message.value(0).toString().contains(kListNotice);
        QCOMPARE(noticed, said);
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk1);

        // Nothing more changed: a second return says nothing more.
        const int before = messages.size();
        leaveAndComeBack();
        QCOMPARE(messages.size(), before);
        QCOMPARE(listedHoles(), holes);
    }

    void openHoleRemovedAtActivation_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("saveAnswer");
        QTest::addColumn<bool>("pick");
        // A pick not stored has no table to go to: it is dropped without a question.
        QTest::newRow("a pick pending") << false << QString() << true;
        // The companion file lies beside the data file: its question is the question of any close.
        QTest::newRow("settings saved") << true << "是" << false;
        QTest::newRow("settings not saved") << true << "否" << true;
    }

    // The other program removes the hole open here (and adds another): at the next activation a box says so,
    // naming the hole, the hole is closed, and the list follows.
    void openHoleRemovedAtActivation()
    {
        QFETCH(bool, changed);
        QFETCH(QString, saveAnswer);
        QFETCH(bool, pick);
        FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        if (changed) {
            record->headerExt.nHoleDiameter = 123;
            record->blChanged = 1;
        }
        auto *panel = m_window->findChild<RockCZInfoWidget *>();
        QVERIFY(panel);
        if (pick) {
            MarkCommandsTestAccess::finishGap(*m_window, 10.2, 10.3);
            QVERIFY(panel->hasStorableMeasurement());
        }
        const QByteArray qsxBefore = digest(file("ZK1.qsx"));
        {
            OtherProgram other(m_project);
            QVERIFY(other.isOpen());
            QVERIFY(other.remove(m_zk1));
            QVERIFY(other.add({m_zk3}));
        }

        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect("钻孔 ZK1 已被其他程序从工程中移除", "确定");
        if (!saveAnswer.isEmpty())
            modal.expect("保存更改到", saveAnswer);
        leaveAndComeBack([&modal]() { return modal.pendingCount() == 0; });
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY2(modal.seen().first().text.contains(QDir::toNativeSeparators(m_zk1)), qPrintable(modal.report()));

        verifyClosed();
        QCOMPARE(listedHoles(), QStringList({"ZK2", "ZK3"}));
        QCOMPARE(digest(file("ZK1.qsx")) != qsxBefore, saveAnswer == "是");
        verifyNothingOf(QStringLiteral("ZK1"));
    }

    void readOfRemovedHole_data()
    {
        QTest::addColumn<QString>("read");
        QTest::newRow("depth jump") << "jump";
        QTest::newRow("pick stored") << "store";
        QTest::newRow("gamma window moved") << "gamma";
        QTest::newRow("stored mark edited") << "edit";
        QTest::newRow("stored mark deleted") << "delete";
        QTest::newRow("stored gamma mark deleted") << "gamma delete";
    }

    // The other program removes the hole open here; before any activation, the next read or store of the hole
    // fails: it says so, naming the hole, and closes it, rather than a blank pane, a refused store and a log line.
    void readOfRemovedHole()
    {
        QFETCH(QString, read);
        auto *panel = m_window->findChild<RockCZInfoWidget *>();
        QVERIFY(panel);
        auto storePick = [panel] {
            panel->findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRockCoreDesc"))->setPlainText("裂隙");
            auto *button = panel->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase"));
            QVERIFY(button);
            button->click();
        };
        if (read == "store" || read == "edit" || read == "delete")
            MarkCommandsTestAccess::finishGap(*m_window, 10.2, 10.3);
        if (read == "edit" || read == "delete") {
            // A mark stored here before the other program removes the hole, then edited in its dialog or deleted.
            storePick();
            QCOMPARE(MainWindowTestAccess::rockDescList(*m_window).size(), 1);
        }
        if (read == "gamma delete") {
            QVERIFY(
                QMetaObject::invokeMethod(m_window, "onGrMapPolygonFinished",
                                          Q_ARG(GrRockDescInfo, MarkCommandsTestAccess::makeGrMark(3, 10.2, 10.4))));
            QCOMPARE(MainWindowTestAccess::grRockDescList(*m_window).size(), 1);
        }
        {
            OtherProgram other(m_project);
            QVERIFY(other.isOpen());
            QVERIFY(other.remove(m_zk1));
        }
        QVERIFY(m_window->isActiveWindow());

        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        if (read == "edit") {
            modal.expect("岩性内容编辑", "提交所有修改", [](QWidget *dialog) {
                if (auto *text = dialog->findChild<QPlainTextEdit *>())
                    text->setPlainText(QStringLiteral("裂隙，泥质充填"));
            });
        }
        modal.expect("钻孔 ZK1 已被其他程序从工程中移除", "确定");
        if (read == "jump") {
            MainWindowTestAccess::viewContainer(*m_window)->jumpToDepth(
                MainWindowTestAccess::imageStartDepth(*m_window), 11.5f);
        } else if (read == "store") {
            storePick();
        } else if (read == "edit") {
            QVERIFY(QMetaObject::invokeMethod(m_window, "onRockDescEditTrigged", Q_ARG(int, 0)));
        } else if (read == "delete") {
            QVERIFY(QMetaObject::invokeMethod(m_window, "onDelRockDescToDatabase", Q_ARG(int, 0)));
        } else if (read == "gamma delete") {
            QVERIFY(QMetaObject::invokeMethod(m_window, "onGrDelRockDescFromIdx", Q_ARG(int, 0)));
        } else {
            QVERIFY(QMetaObject::invokeMethod(m_window, "onGrStartDepthDiffChanged", Q_ARG(float, 0.5f)));
        }
        WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));

        verifyClosed();
        QCOMPARE(listedHoles(), QStringList({"ZK2"}));
        verifyNothingOf(QStringLiteral("ZK1"));
    }

    // The user is in another program while the other program adds a hole that the list shows first, and comes back
    // with a double-click on a hole of the list: the hole opened is the one that was under the pointer, not the one
    // the new row pushed there; the list follows once the pointer has left it.
    void doubleClickThatBringsTheWindowBack()
    {
        // The list is newest first: ZK2 above ZK1, and the other program's hole above both.
        {
            PlainSql sql(m_project);
            QVERIFY(sql.exec("UPDATE table_primary_info SET datetime = 1000 WHERE hole_num = 'ZK1'"));
            QVERIFY(sql.exec("UPDATE table_primary_info SET datetime = 2000 WHERE hole_num = 'ZK2'"));
        }
        MainWindowTestAccess::updateFileTable(*m_window);
        QCOMPARE(holesInListOrder(), QStringList({"ZK2", "ZK1"}));
        QVERIFY(fileTable()->isVisible());
        const QRect aimed = fileTable()->visualItemRect(fileTable()->item(0, 0));
        QVERIFY(fileTable()->viewport()->rect().contains(aimed.center()));

        queueActivationFromWindowSystem(nullptr);
        WAIT_VERIFY(!m_window->isActiveWindow());
        {
            OtherProgram other(m_project);
            QVERIFY(other.isOpen());
            QVERIFY(other.add({m_zk3}));
        }
        {
            PlainSql sql(m_project);
            QVERIFY(sql.exec("UPDATE table_primary_info SET datetime = 3000 WHERE hole_num = 'ZK3'"));
        }

        ModalHelper modal;
        // The pointer brought onto the row, the press that activates the window, and the second press of the
        // double-click, as a user's.
        queueMouseMoveFromWindowSystem(fileTable()->viewport(), aimed.center());
        queueActivationFromWindowSystem(m_window);
        queueDoubleClickFromWindowSystem(fileTable()->viewport(), aimed.center());
        WAIT_VERIFY(m_window->isActiveWindow() && !MainWindowTestAccess::followWaitsForInput(*m_window) &&
                    MainWindowTestAccess::dataFilePath(*m_window) != m_zk1);
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk2);
        QVERIFY(m_window->isFileOpened());
        pointerLeavesTheList({"ZK2", "ZK1"});
    }

    // The list while the pointer rests on it is the list the user saw; once the pointer has gone elsewhere in the
    // window, it follows the project, with its line in the status bar.
    void pointerLeavesTheList(const QStringList &seen)
    {
        QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
        QCOMPARE(holesInListOrder(), seen);
        queueMouseMoveFromWindowSystem(statusBar(), statusBar()->rect().center());
        WAIT_COMPARE(holesInListOrder(), QStringList({"ZK3", "ZK2", "ZK1"}));
        bool noticed = false;
        for (const QList<QVariant> &message : qAsConst(messages))
            noticed = noticed || message.value(0).toString().contains(QString::fromUtf8(kListNotice));
        QVERIFY(noticed);
    }

    // The user's pointer rests on ZK2's row of a window left for another program (the window inactive, its list
    // still on the screen) when the other program adds a hole that the list shows first, and the list's timer finds
    // it: the rows under the pointer stay (the status bar says that the list waits for the pointer), so that the
    // double-click where ZK2 is opens ZK2; the list follows once the pointer has left it.
    void listTimerKeepsTheRowUnderThePointer()
    {
        {
            PlainSql sql(m_project);
            QVERIFY(sql.exec("UPDATE table_primary_info SET datetime = 1000 WHERE hole_num = 'ZK1'"));
            QVERIFY(sql.exec("UPDATE table_primary_info SET datetime = 2000 WHERE hole_num = 'ZK2'"));
        }
        MainWindowTestAccess::updateFileTable(*m_window);
        QCOMPARE(holesInListOrder(), QStringList({"ZK2", "ZK1"}));
        const QRect aimed = fileTable()->visualItemRect(fileTable()->item(0, 0));
        QVERIFY(fileTable()->viewport()->rect().contains(aimed.center()));
        queueMouseMoveFromWindowSystem(fileTable()->viewport(), aimed.center());
        WAIT_VERIFY(fileTable()->viewport()->underMouse());
        queueActivationFromWindowSystem(nullptr);
        WAIT_VERIFY(!m_window->isActiveWindow());

        QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
        {
            OtherProgram other(m_project);
            QVERIFY(other.isOpen());
            QVERIFY(other.add({m_zk3}));
        }
        {
            PlainSql sql(m_project);
            QVERIFY(sql.exec("UPDATE table_primary_info SET datetime = 3000 WHERE hole_num = 'ZK3'"));
        }
        // The timer's look at the project: the list follows, or says that it waits for the pointer.
        const auto waitSaid = [&messages]() {
            for (const QList<QVariant> &message : qAsConst(messages))
                if (message.value(0).toString().contains(QStringLiteral("鼠标移出钻孔列表后列表将更新")))
                    return true;
            return false;
        };
        WAIT_VERIFY(waitSaid() || fileTable()->rowCount() == 3);
        QVERIFY(!m_window->isActiveWindow());
        QCOMPARE(holesInListOrder(), QStringList({"ZK2", "ZK1"}));

        ModalHelper modal;
        queueActivationFromWindowSystem(m_window);
        queueDoubleClickFromWindowSystem(fileTable()->viewport(), aimed.center());
        WAIT_VERIFY(m_window->isActiveWindow() && MainWindowTestAccess::dataFilePath(*m_window) != m_zk1);
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk2);
        QVERIFY(m_window->isFileOpened());
        pointerLeavesTheList({"ZK2", "ZK1"});
    }

    // A row of a list read before the other program removed that hole: a double-click says the hole is gone and
    // makes nothing for it again; the list follows and the open hole stays open.
    void staleRowOfRemovedHole()
    {
        const int row = rowOf(m_zk2);
        QVERIFY(row >= 0);
        {
            OtherProgram other(m_project);
            QVERIFY(other.isOpen());
            QVERIFY(other.remove(m_zk2));
        }
        ModalHelper modal;
        modal.expect("该钻孔已被其他程序从工程中移除", "OK");
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, row)));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(listedHoles(), QStringList({"ZK1"}));
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk1);
        verifyNothingOf(QStringLiteral("ZK2"));
    }

    // What the other program does to the open hole's marks, as it is stored (table of ZK1's marks).
    void otherProgramChangesMarks()
    {
        PlainSql sql(m_project);
        QVERIFY2(sql.exec("DELETE FROM table_ZK1_rock WHERE rock_desc = 'A'"), qPrintable(sql.lastError()));
        QVERIFY2(sql.exec("UPDATE table_ZK1_rock SET rock_desc = 'C2' WHERE rock_desc = 'C'"),
                 qPrintable(sql.lastError()));
        OtherProgram other(m_project);
        QVERIFY(other.isOpen());
        QVERIFY(other.store(m_zk1, MarkCommandsTestAccess::makeMark(2, QStringLiteral("D"), 11.0, 11.2)));
    }

    QStringList shownMarkTexts()
    {
        QStringList texts;
        for (const auto &mark : MainWindowTestAccess::rockDescList(*m_window))
            texts << mark->rock_desc;
        return texts;
    }

    // The descriptions the record table of the pane and the fracture page's list show.
    static QStringList columnTexts(QTableWidget *table, int column)
    {
        QStringList texts;
        for (int row = 0; table && row < table->rowCount(); ++row)
            texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return texts;
    }

    void marksFollowTheProject_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("window activated") << "activation";
        QTest::newRow("fracture page shown") << "gap page";
        QTest::newRow("a pick stored") << "store";
    }

    // Another program deletes, edits and adds marks of the hole open here. The mark list, the image and the
    // fracture page follow at an activation, a page shown or a store at once; the pick waiting to be stored and the
    // text typed for it stay, and the mark selected stays selected.
    void marksFollowTheProject()
    {
        QFETCH(QString, use);
        ShowDataWidget *view = MainWindowTestAccess::viewContainer(*m_window);
        for (const char *text : {"A", "B", "C"}) {
            const double at = 10.5 + 0.5 * (text[0] - 'A');
            emit view->addRockDescToDatabase(
                MarkCommandsTestAccess::makeMark(2, QString::fromLatin1(text), at, at + 0.2));
        }
        QCOMPARE(shownMarkTexts(), QStringList({"A", "B", "C"}));
        auto *panel = m_window->findChild<RockCZInfoWidget *>();
        QVERIFY(panel);
        auto *records = panel->findChild<QTableWidget *>(QStringLiteral("tableWidgetRockCore"));
        QVERIFY(records);
        // C, which another program edits; the mark above it goes.
        panel->setSelectedRockDesc(2);
        const int selectedId = panel->selectedRockDescId();
        QVERIFY(selectedId > 0);
        MarkCommandsTestAccess::finishGap(*m_window, 12.2, 12.3);
        auto *text = panel->findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRockCoreDesc"));
        QVERIFY(text);
        text->setPlainText(QStringLiteral("裂隙，未存"));
        QVERIFY(panel->hasStorableMeasurement());
        QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);

        otherProgramChangesMarks();

        ModalHelper modal;
        QStringList expected{"B", "C2", "D"};
        if (use == "activation") {
            leaveAndComeBack([this] { return shownMarkTexts().contains("D"); });
        } else if (use == "gap page") {
            MarkCommandsTestAccess::action(*m_window, "activeViewGap")->trigger();
            QCOMPARE(int(m_window->getDataFaceType()), 5);
        } else {
            panel->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase"))->click();
            expected << QStringLiteral("裂隙，未存");
        }
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QStringList shown = shownMarkTexts();
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);
        QStringList listed = columnTexts(records, 1);
        listed.sort();
        QCOMPARE(listed, expected);
        // The fracture page lists the attitude marks as the project holds them now.
        auto *fractures = m_window->findChild<GapDataTableHelper *>();
        QVERIFY(fractures);
        if (use == "gap page" && !qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            m_window->grab().save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath("followed_gap_page.png"));
        QStringList attitudes = columnTexts(fractures, 2);
        attitudes.sort();
        QCOMPARE(attitudes, QStringList({"B", "C2", "D"}));
        if (use != "store") {
            // Nothing of this user's is lost, and the mark selected is still the one selected.
            QVERIFY(panel->hasStorableMeasurement());
            QCOMPARE(text->toPlainText(), QStringLiteral("裂隙，未存"));
            QCOMPARE(panel->selectedRockDescId(), selectedId);
            bool noticed = false;
            for (const QList<QVariant> &message : qAsConst(messages))
                noticed = noticed || message.value(0).toString().contains(QStringLiteral("标记已更新"));
            QVERIFY(noticed);
        }
        QVERIFY(m_window->isFileOpened());
    }

    void followsWithoutLeavingTheWindow_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("fracture distribution page already shown") << 5;
        QTest::newRow("image being scrolled") << 1;
    }

    // The window is never left (the user's own display): another program's deletes, edits and stores of the open
    // hole's marks reach the page already shown and the image being scrolled, and the status bar says so; the pick
    // waiting to be stored, the text typed for it and the selected mark stay.
    void followsWithoutLeavingTheWindow()
    {
        QFETCH(int, page);
        ShowDataWidget *view = MainWindowTestAccess::viewContainer(*m_window);
        for (const char *text : {"A", "B", "C"}) {
            const double at = 10.5 + 0.5 * (text[0] - 'A');
            emit view->addRockDescToDatabase(
                MarkCommandsTestAccess::makeMark(2, QString::fromLatin1(text), at, at + 0.2));
        }
        auto *panel = m_window->findChild<RockCZInfoWidget *>();
        QVERIFY(panel);
        auto *records = panel->findChild<QTableWidget *>(QStringLiteral("tableWidgetRockCore"));
        auto *fractures = m_window->findChild<GapDataTableHelper *>();
        QVERIFY(records && fractures);
        panel->setSelectedRockDesc(2);
        const int selectedId = panel->selectedRockDescId();
        QVERIFY(selectedId > 0);
        MarkCommandsTestAccess::finishGap(*m_window, 12.2, 12.3);
        auto *text = panel->findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRockCoreDesc"));
        QVERIFY(text);
        text->setPlainText(QStringLiteral("裂隙，未存"));
        if (page == 5)
            MarkCommandsTestAccess::action(*m_window, "activeViewGap")->trigger();
        QCOMPARE(int(m_window->getDataFaceType()), page);
        int deactivations = 0;
        EventCounter counter(m_window, QEvent::WindowDeactivate, &deactivations);
        QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);

        otherProgramChangesMarks();
        if (page == 1)
            view->jumpToDepth(MainWindowTestAccess::imageStartDepth(*m_window), 10.5f);
        const auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        const QStringList expected{"B", "C2", "D"};
        WAIT_VERIFY2(sorted(columnTexts(fractures, 2)) == expected, qPrintable(columnTexts(fractures, 2).join(',')));
        QCOMPARE(sorted(shownMarkTexts()), expected);
        QCOMPARE(sorted(columnTexts(records, 1)), expected);
        if (page == 5 && !qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            m_window->grab().save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath("followed_shown_gap.png"));
        bool noticed = false;
        for (const QList<QVariant> &message : qAsConst(messages))
            noticed = noticed || message.value(0).toString().contains(QStringLiteral("标记已更新"));
        QVERIFY(noticed);
        QVERIFY(panel->hasStorableMeasurement());
        QCOMPARE(text->toPlainText(), QStringLiteral("裂隙，未存"));
        QCOMPARE(panel->selectedRockDescId(), selectedId);
        QCOMPARE(int(m_window->getDataFaceType()), page);
        QCOMPARE(deactivations, 0);
        QVERIFY(m_window->isActiveWindow());
    }

    // A hole another program adds reaches the hole list of a window that is never left.
    void holeListFollowsWithoutLeavingTheWindow()
    {
        int deactivations = 0;
        EventCounter counter(m_window, QEvent::WindowDeactivate, &deactivations);
        QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
        {
            OtherProgram other(m_project);
            QVERIFY(other.isOpen());
            QVERIFY(other.add({m_zk3}));
        }
        WAIT_COMPARE(listedHoles(), QStringList({"ZK1", "ZK2", "ZK3"}));
        bool noticed = false;
        for (const QList<QVariant> &message : qAsConst(messages))
            noticed = noticed || message.value(0).toString().contains(QString::fromUtf8(kListNotice));
        QVERIFY(noticed);
        QCOMPARE(deactivations, 0);
        QVERIFY(m_window->isFileOpened());
    }

    // The mark selected in the list is the one another program removed: after the follow none is selected, so
    // that 删除 cannot take another mark for it.
    void selectedMarkRemovedByAnother()
    {
        ShowDataWidget *view = MainWindowTestAccess::viewContainer(*m_window);
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QStringLiteral("A"), 10.5, 10.7));
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QStringLiteral("B"), 11.0, 11.2));
        auto *panel = m_window->findChild<RockCZInfoWidget *>();
        QVERIFY(panel);
        panel->setSelectedRockDesc(0);
        QVERIFY(panel->selectedRockDescId() > 0);
        {
            PlainSql sql(m_project);
            QVERIFY(sql.exec("DELETE FROM table_ZK1_rock WHERE rock_desc = 'A'"));
        }
        MarkCommandsTestAccess::action(*m_window, "activeViewGap")->trigger();
        QCOMPARE(shownMarkTexts(), QStringList({"B"}));
        QCOMPARE(panel->selectedRockDescId(), 0);
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("请选择需要删除的项"), QStringLiteral("OK"));
        panel->findChild<QPushButton *>(QStringLiteral("btnDelRecord"))->click();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(shownMarkTexts(), QStringList({"B"}));
    }

    void clearAllStatesItsCount_data()
    {
        QTest::addColumn<bool>("storedWhileAsked");
        QTest::newRow("stored before the question") << false;
        QTest::newRow("stored while the question waits") << true;
    }

    // 清空记录 states how many records it deletes, counted from the project as the question comes (a mark another
    // program stored before it among them), and deletes exactly those: a mark stored while the question waits
    // stays, is listed, and is said.
    void clearAllStatesItsCount()
    {
        QFETCH(bool, storedWhileAsked);
        ShowDataWidget *view = MainWindowTestAccess::viewContainer(*m_window);
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QStringLiteral("A"), 10.5, 10.7));
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("B"), 11.0, 11.1));
        QCOMPARE(shownMarkTexts(), QStringList({"A", "B"}));
        OtherProgram other(m_project);
        QVERIFY(other.isOpen());
        QVERIFY(other.store(m_zk1, MarkCommandsTestAccess::makeMark(2, QStringLiteral("Z"), 12.0, 12.2)));
        auto *panel = m_window->findChild<RockCZInfoWidget *>();
        QVERIFY(panel);
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        if (storedWhileAsked) {
            modal.expect(
                QStringLiteral("确定要删除所有的岩性描述记录（共 3 条）"), QStringLiteral("是"),
                [&other, this](QWidget *) {
                    QVERIFY(other.store(m_zk1, MarkCommandsTestAccess::makeMark(2, QStringLiteral("Y"), 12.4, 12.5)));
                });
            modal.expect(QStringLiteral("其他程序在此期间存入的 1 条记录未删除"), QStringLiteral("OK"));
        } else {
            modal.expect(QStringLiteral("确定要删除所有的岩性描述记录（共 3 条）"), QStringLiteral("是"));
        }
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("btnDelAllRecord")), Qt::LeftButton);
        WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        PlainSql sql(m_project);
        const QStringList left = storedWhileAsked ? QStringList{"Y"} : QStringList();
        QVariantList stored;
        for (const QString &text : left)
            stored << text;
        QCOMPARE(sql.column("SELECT rock_desc FROM table_ZK1_rock"), stored);
        QCOMPARE(shownMarkTexts(), left);
    }

    // 删除钻孔数据 on a hole with marks stored by three geologists (this one and two other programs) and gamma marks:
    // the question counts them all as the project holds them; Return keeps the hole; 是 removes the hole with
    // exactly those, and a mark stored while the question waits keeps the hole whole, said.
    void removalCountsEveryonesMarks_data()
    {
        QTest::addColumn<bool>("storedWhileAsked");
        QTest::newRow("removed with the marks counted") << false;
        QTest::newRow("a mark stored while the question waits") << true;
    }

    void removalCountsEveryonesMarks()
    {
        QFETCH(bool, storedWhileAsked);
        ShowDataWidget *view = MainWindowTestAccess::viewContainer(*m_window);
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QStringLiteral("A"), 10.5, 10.7));
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("B"), 11.0, 11.1));
        OtherProgram second(m_project);
        OtherProgram third(m_project);
        QVERIFY(second.isOpen() && third.isOpen());
        QVERIFY(second.store(m_zk1, MarkCommandsTestAccess::makeMark(2, QStringLiteral("C"), 11.5, 11.7)));
        QVERIFY(second.store(m_zk1, MarkCommandsTestAccess::makeMark(2, QStringLiteral("D"), 12.0, 12.2)));
        QVERIFY(third.store(m_zk1, MarkCommandsTestAccess::makeMark(1, QStringLiteral("E"), 12.5, 12.6)));
        QVERIFY(third.storeGrMark(m_zk1, QStringLiteral("G1"), 10.2, 10.4));
        QVERIFY(third.storeGrMark(m_zk1, QStringLiteral("G2"), 10.6, 10.8));
        const QString counted = QStringLiteral("该文件的 5 条岩性描述记录和 2 条伽马标记记录将一并删除");
        fileTable()->setCurrentCell(rowOf(m_zk1), 0);
        QAction *remove = MarkCommandsTestAccess::action(*m_window, "actionFileSub");
        {
            // Return takes the safe answer: nothing goes.
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expectKey(counted, Qt::Key_Return);
            remove->trigger();
            WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QCOMPARE(modal.seen().first().clicked, QStringLiteral("否"));
            QVERIFY(rowOf(m_zk1) >= 0);
        }
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        if (storedWhileAsked)
            modal.expect(counted, QStringLiteral("是"), [&second, this](QWidget *) {
                QVERIFY(second.store(m_zk1, MarkCommandsTestAccess::makeMark(2, QStringLiteral("F"), 13.0, 13.2)));
            });
        else
            modal.expect(counted, QStringLiteral("是"));
        modal.expect(QStringLiteral("是否需要删除工程信息存储文件"), QStringLiteral("否"));
        if (storedWhileAsked)
            modal.expect(QStringLiteral("询问后其他程序修改了该文件的测量记录，文件未移除"), QStringLiteral("OK"));
        fileTable()->setCurrentCell(rowOf(m_zk1), 0);
        remove->trigger();
        WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        PlainSql sql(m_project);
        if (storedWhileAsked) {
            QVERIFY(rowOf(m_zk1) >= 0);
            QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK1_rock").toInt(), 6);
            QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK1_grrock").toInt(), 2);
            QVERIFY(sql.tableNames().contains("table_ZK1_pixel"));
        } else {
            QCOMPARE(rowOf(m_zk1), -1);
            verifyNothingOf(QStringLiteral("ZK1"));
        }
    }
};

QTEST_MAIN(TestProjectChanges)
#include "tst_projectchanges.moc"
