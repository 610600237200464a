// The mark, gamma and image-window commands driven through the main window (with the shells of the later
// pages and dialogs), checking the project database and the window state after each.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstring>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "imageview/imageplanarhelperwidget.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/diprepairrules.h"
#include "rockdesc/rockanglerepairdlg.h"
#include "rockdesc/rockdescsetupdlg.h"
#include "support/datafilefixture.h"
#include "support/filesizelimit.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"

namespace
{

const int kWidth = MarkCommandsTestAccess::kWidth;
const int kStartCm = MarkCommandsTestAccess::kStartCm;
const int kEncoderStep = MarkCommandsTestAccess::kEncoderStep;
const int kRowCount = MarkCommandsTestAccess::kRowCount;
const int kGrCount = MarkCommandsTestAccess::kGrCount;

#define COMPARE_NEAR(actual, expected, tolerance)                                                                      \
    do {                                                                                                               \
        const double a_ = double(actual);                                                                              \
        const double e_ = double(expected);                                                                            \
        QVERIFY2(std::fabs(a_ - e_) <= (tolerance), qPrintable(QString("%1 = %2, expected %3, difference %4")          \
                                                                   .arg(#actual)                                       \
                                                                   .arg(a_, 0, 'g', 12)                                \
                                                                   .arg(e_, 0, 'g', 12)                                \
                                                                   .arg(a_ - e_, 0, 'g', 6)));                         \
    } while (false)

// Answers the modal dialogs a command opens, in order: accept or reject, after typing a text into a
// named line edit when asked. A dialog nobody expected is rejected and reported.
class DialogAnswerer : public QObject
{
public:
    struct Step {
        QString className;
        bool accept;
        QString editName;
        QString text;
    };

    DialogAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
    }
    void expect(const QString &className, bool accept, const QString &editName = QString(),
                const QString &text = QString())
    {
        m_steps << Step{className, accept, editName, text};
    }
    bool isDone() const { return m_steps.isEmpty() && m_failures.isEmpty(); }
    QString report() const
    {
        return QStringLiteral("seen: [%1] failures: [%2] pending: %3")
            .arg(m_seen.join(QStringLiteral("; ")), m_failures.join(QStringLiteral("; ")))
            .arg(m_steps.size());
    }
    QStringList seen() const { return m_seen; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        // A long window's read shows its progress once it has taken a moment (on a busy machine, any read): that
        // box asks nothing, and is left to close by itself.
        if (modal->inherits("ProgressDialog"))
            return;
        m_last = modal;
        auto *dialog = qobject_cast<QDialog *>(modal);
        QString text = QString::fromLatin1(modal->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            text += QLatin1Char(':') + box->text();
        m_seen << text;
        if (m_steps.isEmpty() || !dialog || !text.startsWith(m_steps.first().className)) {
            m_failures << QStringLiteral("unexpected ") + text;
            if (dialog)
                dialog->reject();
            return;
        }
        const Step step = m_steps.takeFirst();
        if (!step.editName.isEmpty()) {
            auto *edit = dialog->findChild<QLineEdit *>(step.editName);
            if (!edit)
                m_failures << QStringLiteral("no edit ") + step.editName;
            else
                edit->setText(step.text);
        }
        if (step.accept)
            dialog->accept();
        else
            dialog->reject();
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QStringList m_seen;
    QStringList m_failures;
    QPointer<QWidget> m_last;
};

} // namespace

namespace
{

QList<QSharedPointer<RockDescInfo>> storedMarks(MainWindow &w)
{
    QList<QSharedPointer<RockDescInfo>> list;
    MarkCommandsTestAccess::database(w)->getRockDescInfoList(list);
    return list;
}

QList<QSharedPointer<GrRockDescInfo>> storedGrMarks(MainWindow &w)
{
    QList<QSharedPointer<GrRockDescInfo>> list;
    MarkCommandsTestAccess::database(w)->getGrRockDescInfoList(list);
    return list;
}

} // namespace

class TestMarkCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Marks.
    void storeAndDelete();
    void readOutSurvivesMarksAndFollowsTheWindow();
    void readOutFollowsAPageChange_data();
    void readOutFollowsAPageChange();
    void deleteIndexes_data();
    void deleteIndexes();
    void editKeepsTheDatabaseAndIgnoresAnIndexPastTheList();
    void finishedMeasurement_data();
    void finishedMeasurement();
    void escapeCancelsAPickBeforeItAsksToExit();
    void escapeGivesUpAFinishedUnstoredPick_data();
    void escapeGivesUpAFinishedUnstoredPick();
    void attitudeDialogCancelDropsTheTrace_data();
    void attitudeDialogCancelDropsTheTrace();
    void repairWithEmptyListSaysSo();
    void repairCancelledOrUntickedMakesNoBackup();
    void repairBacksUpThenRewritesOnlyTheDip();
    void repairWithoutBackupChangesNothing();
    void failedSaveIsToldAndTheDialogKept_data();
    void failedSaveIsToldAndTheDialogKept();
    void refusedStoreOrDeleteIsTold_data();
    void refusedStoreOrDeleteIsTold();
    void settingsCommand();
    void auxiliaryMarkFunctions();
    void markJumpShowsTheWholeMark_data();
    void markJumpShowsTheWholeMark();
    void jumpBeyondTheSurveyIsSaid_data();
    void jumpBeyondTheSurveyIsSaid();
    void jumpLandsOnTheNearestRow_data();
    void jumpLandsOnTheNearestRow();

    // Image window.
    void scrollMovesTheWindow();
    void scrollIntoEmptyRangeStillMoves();
    void zoomLevels();
    void sectionLengthAccepted();
    void sectionLengthRefused_data();
    void sectionLengthRefused();
    void sectionLengthUnchangedOrCancelled();
    void sectionLengthSequencesKeepThePageAlive_data();
    void sectionLengthSequencesKeepThePageAlive();
    void contrastFromRowsAsRead();
    void gammaStripFollowsTheGammaWindow();
    void imagePageCommand();

    // Gamma log.
    void gammaScrollAndSmoothing();
    void gammaMarks();
    void gammaMarkWriteFailureIsTold_data();
    void gammaMarkWriteFailureIsTold();
    void gammaWindowLength();
    void gammaWindowLengthRefused_data();
    void gammaWindowLengthRefused();

private:
    // The window shown with the image page on the file's first metre, and the information panel's read-out.
    struct ReadOut {
        ImagePlanarHelperWidget *view = nullptr;
        QLineEdit *section = nullptr;
        QLineEdit *scale = nullptr;
        QLineEdit *depth = nullptr;
    };
    ReadOut showReadOut();
    // The depth jump's dialog, with the depth typed and Return pressed as a user's keys are.
    static void expectJumpTyped(ModalHelper &modal, const QString &typed);
    // A new window on a survey of its own from 10 m: rowCount rows, each encoderStep counts of 0.5 mm below the last.
    bool openSurvey(const QString &name, int rowCount, int encoderStep);
    static void moveCursor(ImagePlanarHelperWidget *view, const QPoint &p);

    QTemporaryDir m_dir;
    QString m_database;
    QString m_dataFile;
    LYNXheader m_header = {};
    MainWindow *m_window = nullptr;
    int m_case = 0;
};

void TestMarkCommands::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
    m_header = DataFileFixture::header(kWidth, kStartCm);
}

void TestMarkCommands::init()
{
    // A fresh project and data file per test, so that no test sees another's marks or backups.
    const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
    QVERIFY(QDir().mkpath(folder));
    m_database = folder + QStringLiteral("/survey.db");
    m_dataFile = folder + QStringLiteral("/K12.qsi");
    QVERIFY(DataFileFixture::writeQsi(m_dataFile, m_header, kRowCount, kEncoderStep));
    SystemConfig::setImageContrast(0);
    m_window = new MainWindow;
    QVERIFY(MarkCommandsTestAccess::openFixture(*m_window, m_database, m_dataFile, m_header));
}

void TestMarkCommands::expectJumpTyped(ModalHelper &modal, const QString &typed)
{
    modal.setAnswerThroughWindowSystem(true);
    modal.expectKey(QStringLiteral("深度定位"), Qt::Key_Return, [typed](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lEditSeekDepth"));
        QVERIFY(edit);
        edit->setText(typed);
    });
}

bool TestMarkCommands::openSurvey(const QString &name, int rowCount, int encoderStep)
{
    const QString folder = m_dir.filePath(name + QString::number(m_case));
    const QString dataFile = folder + QStringLiteral("/K%1.qsi").arg(encoderStep);
    if (!QDir().mkpath(folder) || !DataFileFixture::writeQsi(dataFile, m_header, rowCount, encoderStep))
        return false;
    delete m_window;
    m_window = new MainWindow;
    return MarkCommandsTestAccess::openFixture(*m_window, folder + QStringLiteral("/survey.db"), dataFile, m_header,
                                               rowCount, encoderStep);
}

void TestMarkCommands::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// ----- marks -----

void TestMarkCommands::storeAndDelete()
{
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE135° ∠3°"), 12.0, 12.2));
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙"), 13.0, 13.1));
    QCOMPARE(storedMarks(w).size(), 2);
    QCOMPARE(MarkCommandsTestAccess::marks(w).size(), 2);
    QCOMPARE(MarkCommandsTestAccess::marks(w).at(0)->rock_desc, QString::fromUtf8("NE135° ∠3°"));

    // The pane's delete request and the image page's both remove one mark by its position.
    emit view->delRockDescToDatabase(0);
    QCOMPARE(storedMarks(w).size(), 1);
    QCOMPARE(storedMarks(w).at(0)->rock_desc, QStringLiteral("裂隙"));
    emit view->delRockDescFromIdx(0);
    QCOMPARE(storedMarks(w).size(), 0);
    QVERIFY(MarkCommandsTestAccess::marks(w).isEmpty());
}

// The image read-out ("段信息", "图像比例尺", "深度/角度") describes the image, not the marks: storing or deleting a
// mark leaves it, and a window that moves under a still cursor updates it.
TestMarkCommands::ReadOut TestMarkCommands::showReadOut()
{
    MainWindow &w = *m_window;
    ShowDataWidget *hub = MarkCommandsTestAccess::container(w);
    ReadOut r;
    auto *page = w.findChild<ShowImagePlanarWidget *>();
    r.section = w.findChild<QLineEdit *>(QStringLiteral("lEditPageStart"));
    r.scale = w.findChild<QLineEdit *>(QStringLiteral("lEditHScale"));
    r.depth = w.findChild<QLineEdit *>(QStringLiteral("lEditRealDepth"));
    w.resize(1400, 900);
    w.show();
    if (!page || !r.section || !r.scale || !r.depth || !QTest::qWaitForWindowExposed(&w, TestWait::kLimitMs))
        return r;
    hub->setFileHeader(MarkCommandsTestAccess::sharedRecord(w));
    emit hub->startDepthDiffChanged(0.0f);
    r.view = page->getImagePlanarWidget();
    return r;
}

void TestMarkCommands::moveCursor(ImagePlanarHelperWidget *view, const QPoint &p)
{
    QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
}

void TestMarkCommands::readOutSurvivesMarksAndFollowsTheWindow()
{
    MainWindow &w = *m_window;
    ShowDataWidget *hub = MarkCommandsTestAccess::container(w);
    const ReadOut r = showReadOut();
    QVERIFY(r.view);
    QLineEdit *section = r.section;
    QLineEdit *scale = r.scale;
    QLineEdit *depth = r.depth;
    QCOMPARE(section->text(), QStringLiteral("10.00 ~ 11.00(1.00)"));
    // The cursor half-way down the image: 10.5 m.
    const QRect draw = r.view->getDrawRect();
    moveCursor(r.view, QPoint(draw.center().x(), draw.top() + draw.height() / 2));
    QVERIFY(depth->text().startsWith(QStringLiteral("10.5")));
    QVERIFY(scale->text().startsWith(QStringLiteral("H: ")));
    const QStringList before{section->text(), scale->text(), depth->text()};

    emit hub->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙"), 10.2, 10.3));
    QCOMPARE(storedMarks(w).size(), 1);
    QCOMPARE((QStringList{section->text(), scale->text(), depth->text()}), before);
    emit hub->delRockDescToDatabase(0);
    QCOMPARE(storedMarks(w).size(), 0);
    QCOMPARE((QStringList{section->text(), scale->text(), depth->text()}), before);

    // Ten steps down: the same cursor stands over the wall half a metre deeper.
    emit hub->startDepthDiffChanged(10 * 0.05f);
    QCOMPARE(section->text(), QStringLiteral("10.50 ~ 11.50(1.00)"));
    QVERIFY2(depth->text().startsWith(QStringLiteral("11.0")), qPrintable(depth->text()));
}

void TestMarkCommands::readOutFollowsAPageChange_data()
{
    QTest::addColumn<QString>("change"); // the bar, 下一段, the depth jump, or a contrast change (the same window)
    QTest::addColumn<QString>("cursor"); // on the image, in the right margin, gone off the view
    QTest::addColumn<bool>("cleared");
    for (const char *change : {"bar", "page down", "jump"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, cursor on the image").arg(change)))
            << change << QStringLiteral("image") << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, cursor in the margin").arg(change)))
            << change << QStringLiteral("margin") << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, cursor off the view").arg(change)))
            << change << QStringLiteral("left") << true;
    }
    QTest::newRow("contrast, cursor off the view") << QStringLiteral("contrast") << QStringLiteral("left") << false;
}

// "深度/角度" and the scale describe the point under the cursor. After the window moves they show that point in
// the new window while the cursor stands on the image; with the cursor anywhere else they empty (they would name
// a depth of the earlier window) until the mouse comes back. A contrast change keeps the window, and them.
void TestMarkCommands::readOutFollowsAPageChange()
{
    QFETCH(QString, change);
    QFETCH(QString, cursor);
    QFETCH(bool, cleared);
    MainWindow &w = *m_window;
    const ReadOut r = showReadOut();
    QVERIFY(r.view);
    ImagePlanarHelperWidget *view = r.view;
    QLineEdit *section = r.section;
    QLineEdit *scale = r.scale;
    QLineEdit *depth = r.depth;
    QCOMPARE(section->text(), QStringLiteral("10.00 ~ 11.00(1.00)"));

    const QRect draw = view->getDrawRect();
    const QPoint onImage(draw.center().x(), draw.top() + draw.height() / 2);
    moveCursor(view, onImage);
    QVERIFY2(depth->text().startsWith(QStringLiteral("10.5")), qPrintable(depth->text()));
    const QString before = depth->text();
    if (cursor == QStringLiteral("margin")) {
        moveCursor(view, QPoint(draw.right() + 20, onImage.y())); // between the image and the scroll bar
    } else if (cursor == QStringLiteral("left")) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
    }
    QCOMPARE(depth->text(), before); // nothing under the cursor changed yet

    if (change == QStringLiteral("bar")) {
        auto *bar =
            w.findChild<ShowImagePlanarWidget *>()->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
        QVERIFY(bar && bar->isEnabled());
        bar->setValue(bar->value() + bar->pageStep());
    } else if (change == QStringLiteral("page down")) {
        emit view->menuViewPageDnTriggered();
    } else if (change == QStringLiteral("jump")) {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("SeekDepthSetupDlg"), true, QStringLiteral("lEditSeekDepth"),
                       QStringLiteral("15"));
        MarkCommandsTestAccess::action(w, "actionViewJump")->trigger();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    } else {
        SystemConfig::setImageContrast(40);
        QVERIFY(QMetaObject::invokeMethod(&w, "onImageColorBoostChanged"));
    }
    const QString window = section->text();
    QCOMPARE(window == QStringLiteral("10.00 ~ 11.00(1.00)"), change == QStringLiteral("contrast"));

    if (cleared) {
        QCOMPARE(depth->text(), QString());
        QCOMPARE(scale->text(), QString());
    } else if (change == QStringLiteral("contrast")) {
        QCOMPARE(depth->text(), before);
        return;
    }
    // Shown after the change: what the mouse reads at the same point of the new window.
    const QString after = depth->text();
    moveCursor(view, onImage);
    if (!cleared)
        QCOMPARE(after, depth->text());
    QVERIFY2(depth->text() != before, qPrintable(window + QStringLiteral(": ") + depth->text()));
    QVERIFY(!scale->text().isEmpty());
}

void TestMarkCommands::deleteIndexes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("left");
    QTest::newRow("-1 deletes all") << -1 << 0;
    QTest::newRow("last") << 2 << 2;
    QTest::newRow("list size") << 3 << 3;
    QTest::newRow("-2") << -2 << 3;
}

void TestMarkCommands::deleteIndexes()
{
    QFETCH(int, index);
    QFETCH(int, left);
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    for (int i = 0; i < 3; ++i)
        emit view->addRockDescToDatabase(
            MarkCommandsTestAccess::makeMark(1, QStringLiteral("m%1").arg(i), 11 + i, 11.1 + i));
    emit view->delRockDescToDatabase(index);
    QCOMPARE(storedMarks(w).size(), left);
    QCOMPARE(MarkCommandsTestAccess::marks(w).size(), left);
}

void TestMarkCommands::editKeepsTheDatabaseAndIgnoresAnIndexPastTheList()
{
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE40° ∠60°"), 12.0, 12.3));
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(4, QStringLiteral("多边形"), 14.0, 14.5));
    const auto before = storedMarks(w);
    const auto viewsList = MarkCommandsTestAccess::marks(w);

    for (bool accept : {true, false}) {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("RockDescEditDlg"), accept);
        emit view->rockDescEditTrigged(1);
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
        const auto after = storedMarks(w);
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            QCOMPARE(after.at(i)->id, before.at(i)->id);
            QCOMPARE(after.at(i)->rock_desc, before.at(i)->rock_desc);
            QCOMPARE(after.at(i)->start_depth, before.at(i)->start_depth);
        }
        // Accepted or not, the list was read back afresh.
        QVERIFY(MarkCommandsTestAccess::marks(w).first() != viewsList.first());
    }

    // An index equal to the list size opens nothing and does not even refresh.
    const auto current = MarkCommandsTestAccess::marks(w);
    DialogAnswerer none;
    emit view->rockDescEditTrigged(current.size());
    QTest::qWait(50);
    QVERIFY2(none.seen().isEmpty(), qPrintable(none.report()));
    QCOMPARE(MarkCommandsTestAccess::marks(w).first(), current.first());
}

void TestMarkCommands::finishedMeasurement_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("preEdit");
    QTest::newRow("gap width") << 1 << false;
    QTest::newRow("attitude") << 2 << true;
    QTest::newRow("rectangle") << 3 << false;
    QTest::newRow("polygon") << 4 << false;
    QTest::newRow("line") << 5 << false;
}

void TestMarkCommands::finishedMeasurement()
{
    QFETCH(int, type);
    QFETCH(bool, preEdit);
    MainWindow &w = *m_window;
    const char *tools[] = {"activeToolHLine",     "activeToolGap",  "activeToolRockCZ",
                           "activeToolFittingCZ", "activeToolRect", "activeToolPolygon"};
    for (const char *name : tools) {
        QAction *tool = MarkCommandsTestAccess::action(w, name);
        QVERIFY2(tool, name);
        tool->setChecked(true);
    }
    DialogAnswerer answers;
    if (preEdit)
        answers.expect(QStringLiteral("RockDescPreEditDlg"), true);
    emit MarkCommandsTestAccess::container(w)->mapPolygonFinished(
        QStringLiteral("summary"), MarkCommandsTestAccess::makeMark(type, QStringLiteral("x"), 12, 12.1));
    WAIT_VERIFY2(answers.isDone(), qPrintable(answers.report()));
    for (const char *name : tools)
        WAIT_VERIFY2(!MarkCommandsTestAccess::action(w, name)->isChecked(), name);
    // Nothing is stored until the pane asks for it.
    QCOMPARE(storedMarks(w).size(), 0);
}

void TestMarkCommands::escapeCancelsAPickBeforeItAsksToExit()
{
    MainWindow &w = *m_window;
    w.resize(1400, 900);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w, TestWait::kLimitMs));
    auto *page = w.findChild<ShowImagePlanarWidget *>();
    QVERIFY(page);
    ImagePlanarHelperWidget *view = page->getImagePlanarWidget();
    QAction *gap = MarkCommandsTestAccess::action(w, "activeToolGap");
    gap->trigger();
    QVERIFY(gap->isChecked());
    QVERIFY(view->isMarking());
    // The first point of a gap width.
    const QRect draw = view->getDrawRect();
    const QPoint first = draw.center();
    QTest::mouseMove(view, first);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, first);
    QCOMPARE(view->getMapPolygon().size(), 1);

    // Esc drops the pick and asks nothing.
    {
        DialogAnswerer answers;
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY2(answers.isDone() && answers.seen().isEmpty(), qPrintable(answers.report()));
    }
    QVERIFY(!view->isMarking());
    QVERIFY(view->getMapPolygon().isEmpty());
    QVERIFY(!gap->isChecked());
    QVERIFY(w.isVisible());

    // With no pick under way Esc is the exit command again, with its question.
    {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("QMessageBox:") + QString::fromUtf8("您可能误碰到ESC按键"), false);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    QVERIFY(w.isVisible());
}

void TestMarkCommands::escapeGivesUpAFinishedUnstoredPick_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("leftClicks");
    QTest::addColumn<bool>("rightClick");
    QTest::addColumn<bool>("templateDialog");
    QTest::newRow("缝宽") << "activeToolGap" << 2 << false << false;
    QTest::newRow("产状") << "activeToolRockCZ" << 2 << false << true;
    QTest::newRow("矩形") << "activeToolRect" << 2 << false << false;
    QTest::newRow("多边形") << "activeToolPolygon" << 3 << true << false;
    QTest::newRow("横线") << "activeToolHLine" << 1 << false << false;
    QTest::newRow("拟合产状") << "activeToolFittingCZ" << 3 << true << true;
}

// A finished pick that waits for "更新至数据库": Esc asks whether to give it up, and 是 gives it up (summary and
// trace); nothing is asked about quitting. The next Esc is the exit command again.
void TestMarkCommands::escapeGivesUpAFinishedUnstoredPick()
{
    QFETCH(QString, tool);
    QFETCH(int, leftClicks);
    QFETCH(bool, rightClick);
    QFETCH(bool, templateDialog);
    MainWindow &w = *m_window;
    w.resize(1400, 900);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w, TestWait::kLimitMs));
    auto *page = w.findChild<ShowImagePlanarWidget *>();
    QVERIFY(page);
    ImagePlanarHelperWidget *view = page->getImagePlanarWidget();
    auto *summary = w.findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRealInfo"));
    QVERIFY(summary);
    MarkCommandsTestAccess::container(w)->setFileHeader(MarkCommandsTestAccess::sharedRecord(w));
    emit MarkCommandsTestAccess::container(w)->startDepthDiffChanged(0.0f);
    QVERIFY(view->getComposeImage());
    QAction *action = MarkCommandsTestAccess::action(w, qPrintable(tool));
    QVERIFY(action);
    action->trigger();
    QVERIFY(view->isMarking());
    // Points well inside the image, in three columns and three rows.
    const QRect draw = view->getDrawRect();
    const QPoint centre = draw.center();
    const int dx = draw.width() / 5;
    const int dy = draw.height() / 5;
    {
        DialogAnswerer answers;
        if (templateDialog)
            answers.expect(QStringLiteral("RockDescPreEditDlg"), true);
        for (int i = 0; i < leftClicks; ++i) {
            QPoint at = centre + QPoint((i - 1) * dx, (i - 1) * dy + (i == 2 ? -dy / 2 : 0));
            // The attitude's two points are the top and the bottom of its trace, half a turn apart.
            if (tool == QLatin1String("activeToolRockCZ"))
                at = centre + QPoint((2 * i - 1) * draw.width() / 4, (i - 1) * dy);
            QTest::mouseMove(view, at);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        }
        if (rightClick)
            QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, centre + QPoint(dx, -dy));
        WAIT_VERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    QVERIFY(!view->isMarking());
    QVERIFY(view->hasUnstoredMark());
    QVERIFY(!summary->toPlainText().isEmpty());
    // The window system gives the window back its activation once the template dialog has closed; the offscreen
    // platform does not.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w, TestWait::kLimitMs));

    {
        ModalHelper modal;
        modal.expect(QStringLiteral("尚未更新至数据库。\n是否放弃它？"), QStringLiteral("是"));
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY2(modal.isDone() && modal.seen().size() == 1, qPrintable(modal.report()));
    }
    QVERIFY(w.isVisible());
    QVERIFY(!view->hasUnstoredMark());
    QVERIFY(summary->toPlainText().isEmpty());
    QVERIFY(!action->isChecked());
    QCOMPARE(storedMarks(w).size(), 0);

    // Nothing waits any more: Esc asks only whether to quit (the question's window system gives the activation
    // back; offscreen it does not).
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w, TestWait::kLimitMs));
    {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("QMessageBox:") + QString::fromUtf8("您可能误碰到ESC按键"), false);
        QTest::keyClick(&w, Qt::Key_Escape);
        WAIT_VERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    QVERIFY(w.isVisible());
    QCOMPARE(storedMarks(w).size(), 0);
}

void TestMarkCommands::attitudeDialogCancelDropsTheTrace_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("取消") << false;
    QTest::newRow("确定") << true;
}

// An attitude pick ends in the template dialog. Cancelled, nothing of the pick may stay on the image; taken,
// the trace stays until the mark comes back stored.
void TestMarkCommands::attitudeDialogCancelDropsTheTrace()
{
    QFETCH(bool, accept);
    MainWindow &w = *m_window;
    auto *page = w.findChild<ShowImagePlanarWidget *>();
    QVERIFY(page);
    ImagePlanarHelperWidget *view = page->getImagePlanarWidget();
    view->resize(600, 500);
    MarkCommandsTestAccess::container(w)->setFileHeader(MarkCommandsTestAccess::sharedRecord(w));
    emit MarkCommandsTestAccess::container(w)->startDepthDiffChanged(0.0f);
    QVERIFY(view->getComposeImage());
    MarkCommandsTestAccess::action(w, "activeToolRockCZ")->trigger();
    QVERIFY(view->isMarking());
    const QPoint centre = view->getDrawRect().center();
    const QPoint first = centre - QPoint(100, 60);
    const QPoint second = centre + QPoint(100, 60);
    QTest::mouseMove(view, first);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, first);
    {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("RockDescPreEditDlg"), accept);
        QTest::mouseMove(view, second);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, second);
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    QVERIFY(!view->isMarking());
    QCOMPARE(view->getMapPolygon().isEmpty(), !accept);
    if (!accept) {
        // Where the trace ran, the wall shows again: the pixel at the first picked point is the image's own.
        const QImage shown = view->grab().toImage();
        const QImage plain = [&] {
            view->clearFinishedTrace();
            return view->grab().toImage();
        }();
        QCOMPARE(shown.pixel(first), plain.pixel(first));
    }
}

void TestMarkCommands::repairWithEmptyListSaysSo()
{
    MainWindow &w = *m_window;
    DialogAnswerer answers;
    answers.expect(QString::fromUtf8("QMessageBox:岩性数据为空！"), false);
    MarkCommandsTestAccess::action(w, "activeToolAngleRepair")->trigger();
    QVERIFY2(answers.isDone(), qPrintable(answers.report()));
}

void TestMarkCommands::repairCancelledOrUntickedMakesNoBackup()
{
    MainWindow &w = *m_window;
    emit MarkCommandsTestAccess::container(w)->addRockDescToDatabase(
        MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE135° ∠3°"), 12.0, 12.2));
    for (bool accept : {false, true}) {
        const auto before = MarkCommandsTestAccess::marks(w);
        ModalHelper answers;
        if (accept)
            // The written 3° lies far below the dip of the mark's extent, so its row comes ticked: untick it.
            answers.expect(QString::fromUtf8("岩性倾角检查"), QString::fromUtf8("提交所有修改"), [](QWidget *dialog) {
                ModalHelper::pressButton(dialog, QString::fromUtf8("取消全部选择"));
            });
        else
            answers.expect(QString::fromUtf8("岩性倾角检查"), QString::fromUtf8("取消所有修改"));
        MarkCommandsTestAccess::action(w, "activeToolAngleRepair")->trigger();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
        QVERIFY(!QFileInfo::exists(QFileInfo(m_database).path() + QStringLiteral("/survey-K12.db")));
        QCOMPARE(storedMarks(w).at(0)->rock_desc, QString::fromUtf8("NE135° ∠3°"));
        QVERIFY(MarkCommandsTestAccess::marks(w).first() != before.first()); // refreshed all the same
    }
}

void TestMarkCommands::repairBacksUpThenRewritesOnlyTheDip()
{
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙 3mm"), 11.0, 11.1));
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE135° ∠3°"), 12.0, 12.2));
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("SW200° ∠30°"), 13.0, 13.2));

    const QString backup = QFileInfo(m_database).path() + QStringLiteral("/survey-K12.db");
    // Tick the first attitude mark only: 3 becomes 45.
    QVERIFY(MarkCommandsTestAccess::dipRepair(w, {0}, 0, {{3, 45}, {30, 31}}));
    QVERIFY(QFileInfo(backup).isFile());
    const auto marks = storedMarks(w);
    QCOMPARE(marks.size(), 3);
    QCOMPARE(marks.at(0)->rock_desc, QStringLiteral("裂隙 3mm"));
    QCOMPARE(marks.at(1)->rock_desc, QString::fromUtf8("NE135° ∠45°"));
    QCOMPARE(marks.at(1)->p_angle, 45.0);
    QCOMPARE(marks.at(2)->rock_desc, QString::fromUtf8("SW200° ∠30°"));
    QCOMPARE(marks.at(2)->p_angle, 3.0); // untouched

    // The backup holds the marks as they were before the first repair, and a second repair keeps it.
    const QDateTime firstBackup = QFileInfo(backup).lastModified();
    const QByteArray firstBytes = [&] {
        QFile f(backup);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(MarkCommandsTestAccess::dipRepair(w, {1}, 1, {{45, 45}, {30, 32.5}}));
    QCOMPARE(storedMarks(w).at(2)->rock_desc, QString::fromUtf8("SW200° ∠32.5°"));
    QFile again(backup);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), firstBytes);
    QCOMPARE(QFileInfo(backup).lastModified(), firstBackup);
}

void TestMarkCommands::repairWithoutBackupChangesNothing()
{
    MainWindow &w = *m_window;
    emit MarkCommandsTestAccess::container(w)->addRockDescToDatabase(
        MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE135° ∠3°"), 12.0, 12.2));
    // A folder standing where the backup goes: the copy cannot be made.
    QVERIFY(QDir().mkpath(QFileInfo(m_database).path() + QStringLiteral("/survey-K12.db")));
    DialogAnswerer answers;
    answers.expect(QString::fromUtf8("QMessageBox:数据库备份失败"), false);
    QVERIFY(!MarkCommandsTestAccess::dipRepair(w, {0}, 0, {{3, 45}}));
    QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    QCOMPARE(storedMarks(w).at(0)->rock_desc, QString::fromUtf8("NE135° ∠3°"));
    QCOMPARE(storedMarks(w).at(0)->p_angle, 3.0);
}

void TestMarkCommands::failedSaveIsToldAndTheDialogKept_data()
{
    QTest::addColumn<bool>("dipCheck");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("message");
    for (bool dipCheck : {true, false}) {
        const char *command = dipCheck ? "dip check" : "description edit";
        QTest::addRow("%s, write refused", command)
            << dipCheck << QStringLiteral("refuse") << QString::fromUtf8("数据库写入失败");
        QTest::addRow("%s, marks replaced by another window", command)
            << dipCheck << QStringLiteral("replace") << QString::fromUtf8("已不在数据库中");
    }
    // Hundreds of marks across many pages of the table, and the disk full half-way through them: the marks
    // before that point could be written, those after it not.
    QTest::addRow("dip check, disk full part-way")
        << true << QStringLiteral("disk") << QString::fromUtf8("数据库写入失败");
}

// A save that stores nothing says so, and the dialog comes back as the user left it: once the obstacle is gone
// the same answer stores the marks.
void TestMarkCommands::failedSaveIsToldAndTheDialogKept()
{
    QFETCH(bool, dipCheck);
    QFETCH(QString, obstacle);
    QFETCH(QString, message);

    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    const QString original = QString::fromUtf8("NE135° ∠3°");
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, original, 12.0, 12.2));
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙 3mm"), 13.0, 13.1));
    const QString table = QStringLiteral("table_K12_rock");
    int markCount = 2;
    qint64 diskLimit = 0;
    if (obstacle == QLatin1String("disk")) {
        // Attitude marks with long descriptions, each written 3° where its extent gives far more: every row of
        // the dip check comes ticked. They fill the last pages of the project file; the disk ends half-way
        // through them.
        const qint64 sizeBefore = QFileInfo(m_database).size();
        const QString padding = QString::fromUtf8("裂隙面平直光滑，局部见擦痕，充填少量泥质。").repeated(6);
        {
            PlainSql sql(m_database);
            QVERIFY(sql.exec(QStringLiteral("BEGIN")));
            for (int i = 0; i < 400; ++i) {
                const RockDescInfo m =
                    MarkCommandsTestAccess::makeMark(2, padding + original, 14.0 + i * 0.01, 14.2 + i * 0.01);
                QVERIFY(sql.exec(QStringLiteral("INSERT INTO %1 (start_depth, stop_depth, start_pixel, stop_pixel, "
                                                "rock_len, abs_height, rock_desc, coord_pos, desc_type, h_angle, "
                                                "p_angle, rock_width) VALUES (?, ?, ?, ?, 0, 0, ?, ?, 2, ?, ?, 0)")
                                     .arg(table),
                                 {m.start_depth, m.stop_depth, m.start_pixel, m.stop_pixel, m.rock_desc, m.coord_pos,
                                  m.h_angle, m.p_angle}));
            }
            QVERIFY(sql.exec(QStringLiteral("COMMIT")));
        }
        const qint64 marksSize = QFileInfo(m_database).size() - sizeBefore;
        QVERIFY(marksSize > 40 * 4096);
        diskLimit = sizeBefore + marksSize / 2;
        markCount += 400;
        // The window's list is read again with the next stored mark.
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙 1mm"), 29.0, 29.1));
        ++markCount;
        QCOMPARE(MarkCommandsTestAccess::marks(w).size(), markCount);
        // The backup of an earlier dip check is kept, so that this one writes to the project only.
        QVERIFY(QFile::copy(m_database, DipRepairRules::backupPath(m_database, m_dataFile)));
    }
    {
        PlainSql sql(m_database);
        if (obstacle == QLatin1String("refuse"))
            QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 "
                                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                                 .arg(table)));
        else if (obstacle == QLatin1String("replace")) // the same marks stored again under new ids
            QVERIFY(sql.exec(QStringLiteral("UPDATE %1 SET id = id + 100").arg(table)));
    }
    const QString rowsSql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table);
    const QList<QVariantList> rowsBefore = PlainSql(m_database).rows(rowsSql);
    QCOMPARE(rowsBefore.size(), markCount);
    QScopedPointer<FileSizeLimit> limit;
    bool unchangedAfterFailure = false;
    const QString dialogTitle = dipCheck ? QString::fromUtf8("岩性倾角检查") : QString::fromUtf8("岩性内容编辑");
    const QString edited = QString::fromUtf8("改过的描述");
    QVector<int> firstTicks;
    QVector<int> secondTicks;
    QString secondText;
    const bool retryStores = obstacle != QLatin1String("replace");

    ModalHelper answers;
    answers.expect(dialogTitle, QString::fromUtf8("提交所有修改"), [&](QWidget *dialog) {
        if (dipCheck)
            firstTicks = qobject_cast<RockAngleRepairDlg *>(dialog)->getCheckedRows();
        else
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainEditRockDesc"))->setPlainText(edited);
        if (diskLimit > 0) {
            limit.reset(new FileSizeLimit(diskLimit));
            QVERIFY(limit->isActive());
        }
    });
    // While the failure is said, not one mark of the save is stored.
    answers.expect(message, QStringLiteral("OK"), [&](QWidget *) {
        limit.reset();
        unchangedAfterFailure = PlainSql(m_database).rows(rowsSql) == rowsBefore;
    });
    answers.expect(dialogTitle, retryStores ? QString::fromUtf8("提交所有修改") : QString::fromUtf8("取消所有修改"),
                   [&](QWidget *dialog) {
                       if (dipCheck)
                           secondTicks = qobject_cast<RockAngleRepairDlg *>(dialog)->getCheckedRows();
                       else
                           secondText =
                               dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainEditRockDesc"))->toPlainText();
                       if (obstacle == QLatin1String("refuse")) {
                           PlainSql sql(m_database);
                           QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
                       }
                   });
    if (dipCheck)
        MarkCommandsTestAccess::action(w, "activeToolAngleRepair")->trigger();
    else
        emit view->rockDescEditTrigged(0);
    QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    QVERIFY(unchangedAfterFailure);
    if (dipCheck) {
        QVERIFY(!firstTicks.isEmpty());
        QCOMPARE(secondTicks, firstTicks);
    } else {
        QCOMPARE(secondText, edited);
    }

    const auto stored = storedMarks(w);
    QCOMPARE(stored.size(), markCount);
    if (!retryStores) {
        QCOMPARE(stored.at(0)->rock_desc, original);
        QCOMPARE(stored.at(0)->p_angle, 3.0);
    } else if (dipCheck) {
        QVERIFY(stored.at(0)->rock_desc != original);
        QVERIFY(stored.at(0)->p_angle != 3.0);
    } else {
        QCOMPARE(stored.at(0)->rock_desc, edited);
    }
    QCOMPARE(stored.at(1)->rock_desc, QStringLiteral("裂隙 3mm"));
    if (obstacle == QLatin1String("disk")) // the marks beyond the point where the disk was full, too
        QVERIFY(stored.at(markCount - 2)->p_angle != 3.0);
}

void TestMarkCommands::refusedStoreOrDeleteIsTold_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("index"); // the mark deleted; -1 all of them
    QTest::addColumn<QString>("message");
    QTest::newRow("store") << QStringLiteral("INSERT") << 0 << QString::fromUtf8("测量记录保存失败");
    QTest::newRow("delete") << QStringLiteral("DELETE") << 0 << QString::fromUtf8("测量记录删除失败");
    // Only the last mark of the list is refused: the marks before it must stay too.
    QTest::newRow("delete all, refused part-way")
        << QStringLiteral("DELETE") << -1 << QString::fromUtf8("测量记录删除失败，数据库未作修改");
}

// A project that refuses a write (read-only, full disk) makes the command say so; the list shows what is stored,
// which is what was there before.
void TestMarkCommands::refusedStoreOrDeleteIsTold()
{
    QFETCH(QString, statement);
    QFETCH(int, index);
    QFETCH(QString, message);

    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    const int count = index == -1 ? 4 : 1;
    for (int i = 0; i < count; ++i)
        emit view->addRockDescToDatabase(
            MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE135° ∠3°"), 12.0 + i, 12.2 + i));
    QCOMPARE(MarkCommandsTestAccess::marks(w).size(), count);
    const QList<QVariantList> before = PlainSql(m_database).rows(QStringLiteral("SELECT * FROM table_K12_rock"));
    {
        PlainSql sql(m_database);
        QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON table_K12_rock WHEN %2 "
                                        "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END")
                             .arg(statement)
                             .arg(index == -1
                                      ? QStringLiteral("old.id = %1").arg(MarkCommandsTestAccess::marks(w).last()->id)
                                      : QStringLiteral("1"))));
    }
    ModalHelper answers;
    answers.expect(message, QStringLiteral("OK"));
    if (statement == QLatin1String("INSERT"))
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙 3mm"), 13.0, 13.1));
    else
        emit view->delRockDescToDatabase(index);
    QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    QCOMPARE(PlainSql(m_database).rows(QStringLiteral("SELECT * FROM table_K12_rock")), before);
    QCOMPARE(storedMarks(w).size(), count);
    QCOMPARE(MarkCommandsTestAccess::marks(w).size(), count);
}

void TestMarkCommands::settingsCommand()
{
    MainWindow &w = *m_window;
    QAction *save = MarkCommandsTestAccess::action(w, "actionFileSave");
    save->setEnabled(false);
    for (bool accept : {false, true}) {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("RockDescSetupDlg"), accept);
        MarkCommandsTestAccess::action(w, "actionInfoRockDesc")->trigger();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
        // An untouched dialog reports no change: nothing becomes unsaved.
        QCOMPARE(int(MarkCommandsTestAccess::record(w).blChanged), 0);
        QVERIFY(!save->isEnabled());
    }
    // While the dialog is shown the command does not open it again.
    RockDescSetupDlg *dialog = MarkCommandsTestAccess::setupDialog(w);
    dialog->show();
    DialogAnswerer none;
    MarkCommandsTestAccess::action(w, "actionInfoRockDesc")->trigger();
    QTest::qWait(30);
    QVERIFY2(none.seen().isEmpty(), qPrintable(none.report()));
    dialog->hide();
}

void TestMarkCommands::auxiliaryMarkFunctions()
{
    MainWindow &w = *m_window;
    // Diameter by depth: the segment at or above the depth, else the record's diameter (96 mm).
    const QMap<float, float> map{{10.0f, 0.1f}, {20.0f, 0.2f}};
    COMPARE_NEAR(MarkCommandsTestAccess::diameterAt(w, map, 5.0f), 0.096, 1e-7);
    COMPARE_NEAR(MarkCommandsTestAccess::diameterAt(w, map, 10.0f), 0.1, 1e-7);
    COMPARE_NEAR(MarkCommandsTestAccess::diameterAt(w, map, 15.0f), 0.1, 1e-7);
    COMPARE_NEAR(MarkCommandsTestAccess::diameterAt(w, map, 25.0f), 0.2, 1e-7);
    COMPARE_NEAR(MarkCommandsTestAccess::diameterAt(w, {}, 25.0f), 0.096, 1e-7);

    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    RockDescInfo gap =
        MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙"), 12.0, 12.02); // points 29 pixels apart
    emit view->addRockDescToDatabase(gap);
    RockDescInfo onePoint = MarkCommandsTestAccess::makeMark(1, QStringLiteral("单点"), 13.0, 13.02);
    onePoint.coord_pos = QStringLiteral("(5, 5); ");
    emit view->addRockDescToDatabase(onePoint);
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE135° ∠3°"), 14.0, 14.2));

    QVector<QVector2D> angles, depths;
    QStringList texts;
    MarkCommandsTestAccess::gapData(w, angles, texts, depths);
    // The mark with one point gives no angle and is left out of all three lists.
    QCOMPARE(texts, QStringList{QStringLiteral("裂隙")});
    QCOMPARE(depths.size(), 1);
    QCOMPARE(angles.size(), 1);
    const double expected = std::atan2(0.02, 29 * 0.096 * M_PI / (kWidth - 6)) * 180.0 / M_PI;
    COMPARE_NEAR(angles.first().y(), expected, 1e-4);
    QVector<float> rowDepths;
    QVector<QVector3D> rowAngles;
    MarkCommandsTestAccess::database(w)->getDepthAngleValue(gap.start_pixel, gap.stop_pixel, rowDepths, rowAngles);
    QVERIFY(!rowAngles.isEmpty());
    QCOMPARE(angles.first().x(), rowAngles.first().z());

    QVector<QVector2D> dips;
    MarkCommandsTestAccess::attitudeData(w, dips, texts, depths);
    QCOMPARE(texts, QStringList{QString::fromUtf8("NE135° ∠3°")});
    COMPARE_NEAR(dips.first().x(), 135.0, 1e-4);
    COMPARE_NEAR(dips.first().y(), 3.0, 1e-4);
    COMPARE_NEAR(depths.first().x(), 14.0, 1e-5);
}

// ----- image window -----

void TestMarkCommands::markJumpShowsTheWholeMark_data()
{
    QTest::addColumn<float>("section");
    QTest::addColumn<float>("step");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<bool>("fits");
    QTest::newRow("3 m, the reported mark") << 3.0f << 0.075f << 16.806 << 17.204 << true;
    QTest::newRow("1 m, the reported mark") << 1.0f << 0.05f << 16.806 << 17.204 << true;
    QTest::newRow("1 m, near the file start") << 1.0f << 0.05f << 10.10 << 10.30 << true;
    QTest::newRow("1 m, near the file end") << 1.0f << 0.05f << 29.60 << 29.95 << true;
    QTest::newRow("2 m, deep and long") << 2.0f << 0.1f << 27.30 << 28.90 << true;
    QTest::newRow("1 m, nearly a window long") << 1.0f << 0.05f << 21.43 << 22.28 << true;
    QTest::newRow("1 m, longer than the window") << 1.0f << 0.05f << 12.00 << 13.50 << false;
}

// Jumping to a mark from the record table opens a window that holds the whole mark, or its top when it is
// longer than a window.
void TestMarkCommands::markJumpShowsTheWholeMark()
{
    QFETCH(float, section);
    QFETCH(float, step);
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(bool, fits);
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    FileHeader &record = MarkCommandsTestAccess::record(w);
    record.lynxHeader.section_length = section;
    record.lynxHeader.section_step = step;
    view->setFileHeader(MarkCommandsTestAccess::sharedRecord(w));
    MarkCommandsTestAccess::setImageStart(w, kStartCm / 100.0f);
    emit view->startDepthDiffChanged(0.0f);
    emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙"), start, stop));
    QCOMPARE(MarkCommandsTestAccess::marks(w).size(), 1);

    emit view->rockDescJump(0);
    const auto &rows = MarkCommandsTestAccess::rows(w);
    QVERIFY(!rows.isEmpty());
    const double first = rows.first()->fDepth;
    const double last = rows.last()->fDepth;
    const QString window = QString("window %1 - %2, mark %3 - %4").arg(first).arg(last).arg(start).arg(stop);
    QVERIFY2(first <= start + 1e-3, qPrintable(window));
    if (fits)
        QVERIFY2(stop <= last + 1e-3, qPrintable(window));
    else
        QVERIFY2(start + 0.5 * section <= last, qPrintable(window));
}

void TestMarkCommands::scrollMovesTheWindow()
{
    MainWindow &w = *m_window;
    emit MarkCommandsTestAccess::container(w)->startDepthDiffChanged(0.0f);
    const auto &rows = MarkCommandsTestAccess::rows(w);
    // 10 m to 11 m at one row per cm: 101 rows.
    QCOMPARE(rows.size(), 101);
    COMPARE_NEAR(rows.first()->fDepth, 10.0, 1e-4);
    QCOMPARE(MarkCommandsTestAccess::backupRows(w).size(), rows.size());

    // Three steps of 0.05 m.
    emit MarkCommandsTestAccess::container(w)->startDepthDiffChanged(3 * 0.05f);
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 10.15, 1e-5);
    COMPARE_NEAR(MarkCommandsTestAccess::rows(w).first()->fDepth, 10.15, 1e-4);
    COMPARE_NEAR(MarkCommandsTestAccess::rows(w).last()->fDepth, 11.15, 1e-4);
}

void TestMarkCommands::scrollIntoEmptyRangeStillMoves()
{
    MainWindow &w = *m_window;
    MarkCommandsTestAccess::setImageStart(w, 40.0f);
    emit MarkCommandsTestAccess::container(w)->startDepthDiffChanged(0.5f);
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 40.5, 1e-5);
    QVERIFY(MarkCommandsTestAccess::rows(w).isEmpty());
}

void TestMarkCommands::zoomLevels()
{
    MainWindow &w = *m_window;
    QAction *zoomIn = MarkCommandsTestAccess::action(w, "actionViewVZoomAdd");
    QAction *zoomOut = MarkCommandsTestAccess::action(w, "actionViewVZoomSub");
    // The zoom actions are hidden (an invisible action reads as disabled); show them to see their state.
    zoomIn->setVisible(true);
    zoomOut->setVisible(true);
    MarkCommandsTestAccess::setImageStart(w, 15.0f);
    zoomIn->trigger();
    zoomIn->trigger();
    const LYNXheader &h = MarkCommandsTestAccess::record(w).lynxHeader;
    COMPARE_NEAR(h.section_length, 0.25, 1e-7);
    COMPARE_NEAR(h.section_step, 0.0125, 1e-7);
    QVERIFY(!zoomIn->isEnabled());
    QVERIFY(zoomOut->isEnabled());
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 10.0, 1e-6);
    QCOMPARE(MarkCommandsTestAccess::rows(w).size(), 26); // 10.00 .. 10.25

    // A third zoom in (from the image page's menu) keeps level 2 and still reloads from the start.
    MarkCommandsTestAccess::setImageStart(w, 12.0f);
    emit MarkCommandsTestAccess::container(w)->menuViewVZoomAddTriggered();
    QCOMPARE(MarkCommandsTestAccess::zoomLevel(w), 2);
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 10.0, 1e-6);

    for (int i = 0; i < 5; ++i)
        zoomOut->trigger();
    QCOMPARE(MarkCommandsTestAccess::zoomLevel(w), -2);
    COMPARE_NEAR(h.section_length, 4.0, 1e-7);
    COMPARE_NEAR(h.section_step, 0.2, 1e-7);
    QVERIFY(!zoomOut->isEnabled());
    QVERIFY(zoomIn->isEnabled());
    QCOMPARE(MarkCommandsTestAccess::rows(w).size(), 401);
}

void TestMarkCommands::sectionLengthAccepted()
{
    MainWindow &w = *m_window;
    const LYNXheader &h = MarkCommandsTestAccess::record(w).lynxHeader;
    QAction *sectionLen = MarkCommandsTestAccess::action(w, "actionViewSectionLen");
    {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("SectionSetupDlg"), true, QStringLiteral("lEditSectionLen"), QStringLiteral("2"));
        MarkCommandsTestAccess::setImageStart(w, 14.0f);
        sectionLen->trigger();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    COMPARE_NEAR(h.section_length, 2.0, 1e-7);
    COMPARE_NEAR(h.section_step, 0.1, 1e-7);
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 10.0, 1e-6);
    QCOMPARE(MarkCommandsTestAccess::rows(w).size(), 201);
    QCOMPARE(int(MarkCommandsTestAccess::record(w).blChanged), 0);

    // The step follows the length itself: 3 m gives 0.15 whatever the length before.
    {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("SectionSetupDlg"), true, QStringLiteral("lEditSectionLen"), QStringLiteral("3"));
        emit MarkCommandsTestAccess::container(w)->menuViewSectionTriggered();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    COMPARE_NEAR(h.section_step, 0.15, 1e-7);
    // A zoom replaces the typed length.
    MarkCommandsTestAccess::action(w, "actionViewVZoomAdd")->trigger();
    COMPARE_NEAR(h.section_length, 0.5, 1e-7);
    COMPARE_NEAR(h.section_step, 0.025, 1e-7);
}

void TestMarkCommands::sectionLengthRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-1";
    QTest::newRow("not a number") << "abc";
    QTest::newRow("infinite") << "inf";
    QTest::newRow("NaN") << "nan";
    QTest::newRow("absurd") << "1e30";
    QTest::newRow("longer than the file") << "25";
}

void TestMarkCommands::sectionLengthRefused()
{
    QFETCH(QString, typed);
    MainWindow &w = *m_window;
    MarkCommandsTestAccess::setImageStart(w, 14.0f);
    {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("SectionSetupDlg"), true, QStringLiteral("lEditSectionLen"), typed);
        answers.expect(QStringLiteral("QMessageBox:") + QString::fromUtf8("显示段长必须是大于0"), false);
        MarkCommandsTestAccess::action(w, "actionViewSectionLen")->trigger();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    const LYNXheader &h = MarkCommandsTestAccess::record(w).lynxHeader;
    QCOMPARE(h.section_length, 1.0f);
    QCOMPARE(h.section_step, 0.05f);
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 14.0, 1e-6); // nothing reloaded

    // The next change works from the kept length, without a division by zero.
    DialogAnswerer next;
    next.expect(QStringLiteral("SectionSetupDlg"), true, QStringLiteral("lEditSectionLen"), QStringLiteral("2"));
    MarkCommandsTestAccess::action(w, "actionViewSectionLen")->trigger();
    QVERIFY2(next.isDone(), qPrintable(next.report()));
    COMPARE_NEAR(h.section_step, 0.1, 1e-7);
}

void TestMarkCommands::sectionLengthUnchangedOrCancelled()
{
    MainWindow &w = *m_window;
    const LYNXheader &h = MarkCommandsTestAccess::record(w).lynxHeader;
    for (bool accept : {true, false}) {
        MarkCommandsTestAccess::setImageStart(w, 14.0f);
        DialogAnswerer answers;
        answers.expect(QStringLiteral("SectionSetupDlg"), accept, QStringLiteral("lEditSectionLen"),
                       accept ? QStringLiteral("1.00") : QStringLiteral("2"));
        MarkCommandsTestAccess::action(w, "actionViewSectionLen")->trigger();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
        QCOMPARE(h.section_length, 1.0f);
        COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 14.0, 1e-6);
    }
}

void TestMarkCommands::sectionLengthSequencesKeepThePageAlive_data()
{
    QTest::addColumn<QString>("lengths");
    QTest::newRow("1, 10, 120, 1") << "1 10 120 1";
    QTest::newRow("100, 10") << "100 10";
    QTest::newRow("2, 10") << "2 10";
    QTest::newRow("120, 0.5, 3") << "120 0.5 3";
}

void TestMarkCommands::sectionLengthSequencesKeepThePageAlive()
{
    QFETCH(QString, lengths);
    // 10 m to 130 m at one row per 2 mm: room for a 120 m section, rows fine enough that a section
    // step of a few millimetres cuts sections thinner than a screen line.
    QVERIFY(openSurvey(QStringLiteral("long"), 60001, 4));
    MainWindow &w = *m_window;
    auto *page = w.findChild<ShowImagePlanarWidget *>();
    QVERIFY(page);
    auto *bar = page->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
    QVERIFY(bar);
    ImagePlanarHelperWidget *view = page->getImagePlanarWidget();
    QVERIFY(view);
    view->resize(600, 500);

    const LYNXheader &h = MarkCommandsTestAccess::record(w).lynxHeader;
    const QStringList typed = lengths.split(QLatin1Char(' '));
    for (const QString &length : typed) {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("SectionSetupDlg"), true, QStringLiteral("lEditSectionLen"), length);
        MarkCommandsTestAccess::action(w, "actionViewSectionLen")->trigger();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    const double length = typed.last().toDouble();
    COMPARE_NEAR(h.section_length, length, 1e-6);
    // Twenty steps to a section, whatever came before.
    const double step = length * 0.05;
    COMPARE_NEAR(h.section_step, step, 1e-6 * length);
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 10.0, 1e-5);

    // The wall is drawn over the whole height (give or take the rounding of each section to whole lines):
    // every line of the composed image is a row of the file (all rows share one pattern, so each line equals
    // the first row of the first section).
    QSharedPointer<QImage> composed = view->getComposeImage();
    QVERIFY2(composed && !composed->isNull(), "nothing composed");
    const int drawHeight = view->getDrawRect().height();
    QVERIFY2(std::abs(composed->height() - drawHeight) <= drawHeight / 20,
             qPrintable(QStringLiteral("composed %1 lines for %2").arg(composed->height()).arg(drawHeight)));
    const QImage &first = *view->getImageList().first();
    for (int line : {0, composed->height() / 2, composed->height() - 1})
        for (int column : {0, first.width() / 3, first.width() - 1})
            QCOMPARE(composed->pixel(column, line), first.pixel(column, 0));

    // One unit of the bar moves the window one step down.
    QVERIFY(bar->isEnabled());
    QCOMPARE(bar->value(), 0);
    bar->setValue(1);
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 10.0 + step, 1e-4);
    COMPARE_NEAR(MarkCommandsTestAccess::rows(w).first()->fDepth, 10.0 + step, 2e-3);

    // The depth jump lands on the window that starts at or just above the target.
    {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("SeekDepthSetupDlg"), true, QStringLiteral("lEditSeekDepth"),
                       QStringLiteral("11.3"));
        MarkCommandsTestAccess::action(w, "actionViewJump")->trigger();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    const double start = MarkCommandsTestAccess::imageStart(w);
    QVERIFY2(start <= 11.3 + 1e-4 && start > 11.3 - step - 1e-4,
             qPrintable(QStringLiteral("window starts at %1 after a jump to 11.3").arg(start, 0, 'f', 4)));
    QVERIFY(view->getComposeImage() && !view->getComposeImage()->isNull());
}

void TestMarkCommands::contrastFromRowsAsRead()
{
    MainWindow &w = *m_window;
    // Before any window was read the contrast change does nothing.
    SystemConfig::setImageContrast(40);
    emit MarkCommandsTestAccess::container(w)->imageColorBoostChanged();
    QVERIFY(MarkCommandsTestAccess::rows(w).isEmpty());

    SystemConfig::setImageContrast(0);
    emit MarkCommandsTestAccess::container(w)->startDepthDiffChanged(0.0f);
    QList<QSharedPointer<ImageRowInfo>> expected;
    for (const auto &row : MarkCommandsTestAccess::rows(w))
        expected << QSharedPointer<ImageRowInfo>(new ImageRowInfo(*row));
    MiscUtils::adjustContrast(expected, 40);

    SystemConfig::setImageContrast(40);
    // Twice: the second must not stack on the first.
    emit MarkCommandsTestAccess::container(w)->imageColorBoostChanged();
    emit MarkCommandsTestAccess::container(w)->imageColorBoostChanged();
    const auto &rows = MarkCommandsTestAccess::rows(w);
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY(std::memcmp(rows[i]->pPixels, expected[i]->pPixels, rows[i]->nPixelCount * 2) == 0);
    SystemConfig::setImageContrast(0);
}

void TestMarkCommands::gammaStripFollowsTheGammaWindow()
{
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    // A click on the curves leaves the strip on the gamma window (10 .. 12 m), which shows the clicked depth.
    emit view->grImgStartDepthChanged(10.3f);
    COMPARE_NEAR(MarkCommandsTestAccess::grImageStart(w), 10.0, 1e-6);
    COMPARE_NEAR(MarkCommandsTestAccess::rows(w).first()->fDepth, 10.0, 1e-4);
    COMPARE_NEAR(MarkCommandsTestAccess::rows(w).last()->fDepth, 12.0, 1e-4);
    emit view->grImgStartDepthChanged(15.0f);
    COMPARE_NEAR(MarkCommandsTestAccess::grImageStart(w), 10.0, 1e-6);
    // On the gamma page, moving the gamma window moves the strip with it.
    w.updateDataFaceType(7);
    emit view->grStartDepthDiffChanged(1.5f);
    COMPARE_NEAR(MarkCommandsTestAccess::grStart(w), 11.5, 1e-6);
    COMPARE_NEAR(MarkCommandsTestAccess::grImageStart(w), 11.5, 1e-6);
    COMPARE_NEAR(MarkCommandsTestAccess::rows(w).first()->fDepth, 11.5, 1e-4);
    COMPARE_NEAR(MarkCommandsTestAccess::rows(w).last()->fDepth, 13.5, 1e-4);
}

void TestMarkCommands::imagePageCommand()
{
    MainWindow &w = *m_window;
    w.updateDataFaceType(2);
    MarkCommandsTestAccess::setImageStart(w, 17.0f);
    QAction *imagePage = MarkCommandsTestAccess::action(w, "activeViewImage");
    imagePage->trigger();
    QCOMPARE(int(w.getDataFaceType()), 1);
    QVERIFY(imagePage->isChecked());
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 10.0, 1e-6);
    QCOMPARE(MarkCommandsTestAccess::rows(w).size(), 101);
}

// ----- gamma log -----

void TestMarkCommands::gammaScrollAndSmoothing()
{
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    QAction *save = MarkCommandsTestAccess::action(w, "actionFileSave");
    save->setEnabled(false);
    emit view->grStartDepthDiffChanged(3 * 0.05f);
    COMPARE_NEAR(MarkCommandsTestAccess::grStart(w), 10.15, 1e-5);
    const auto &samples = MarkCommandsTestAccess::grData(w);
    QCOMPARE(samples.size(), 201); // 10.15 .. 12.15
    COMPARE_NEAR(samples.first()->depth, 10.15, 1e-6);
    COMPARE_NEAR(samples.last()->depth, 12.15, 1e-6);
    QCOMPARE(int(MarkCommandsTestAccess::record(w).blChanged), 0);

    MarkCommandsTestAccess::record(w).headerExt.blGrSmooth = 1;
    emit view->grWaveSmooth();
    QCOMPARE(int(MarkCommandsTestAccess::record(w).blChanged), 1);
    QVERIFY(save->isEnabled());
    COMPARE_NEAR(MarkCommandsTestAccess::grStart(w), 10.15, 1e-5);
    // Sample values cycle 100..190; the 5-sample mean of a middle sample is the mean of its neighbours.
    const auto &smoothed = MarkCommandsTestAccess::grData(w);
    const int k = 50;
    double mean = 0.0;
    for (int j = k - 2; j <= k + 2; ++j)
        mean += 100.0 + ((j + 15) % 10) * 10.0; // sample index of position j is j + 15
    COMPARE_NEAR(smoothed.at(k)->gr_data, mean / 5.0, 1e-9);

    // A failed read leaves the window where it is and the record as it was.
    MarkCommandsTestAccess::record(w).blChanged = 0;
    MarkCommandsTestAccess::database(w)->dropDataTable(5);
    emit view->grStartDepthDiffChanged(0.05f);
    COMPARE_NEAR(MarkCommandsTestAccess::grStart(w), 10.15, 1e-5);
    QVERIFY(MarkCommandsTestAccess::grData(w).isEmpty());
    emit view->grWaveSmooth();
    QCOMPARE(int(MarkCommandsTestAccess::record(w).blChanged), 0);
}

void TestMarkCommands::gammaMarks()
{
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    QAction *tool = MarkCommandsTestAccess::action(w, "activeToolGrMark");
    tool->setEnabled(true);
    tool->setChecked(true);
    emit view->grMapPolygonFinished(MarkCommandsTestAccess::makeGrMark(3, 11.0, 11.5));
    QCOMPARE(storedGrMarks(w).size(), 1);
    QVERIFY(!tool->isChecked());
    emit view->grMapPolygonFinished(MarkCommandsTestAccess::makeGrMark(4, 12.0, 12.5));
    emit view->grMapPolygonFinished(MarkCommandsTestAccess::makeGrMark(5, 13.0, 13.5));
    QCOMPARE(MarkCommandsTestAccess::grMarks(w).size(), 3);

    // The list size deletes nothing but refreshes.
    const auto before = MarkCommandsTestAccess::grMarks(w);
    emit view->grDelRockDescFromIdx(3);
    QCOMPARE(storedGrMarks(w).size(), 3);
    QVERIFY(MarkCommandsTestAccess::grMarks(w).first() != before.first());

    // Edit: accepted or not, the table stays and the list is read back.
    for (bool accept : {true, false}) {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("GrRockDescSelectDlg"), accept);
        emit view->grRockDescSelectedChanged(1);
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
        QCOMPARE(storedGrMarks(w).at(1)->desc_type, 4);
    }

    emit view->grDelRockDescFromIdx(1);
    QCOMPARE(storedGrMarks(w).size(), 2);
    QCOMPARE(storedGrMarks(w).at(1)->desc_type, 5);
    emit view->grDelRockDescFromIdx(-1);
    QCOMPARE(storedGrMarks(w).size(), 0);
    QVERIFY(MarkCommandsTestAccess::grMarks(w).isEmpty());
    // With an empty list nothing happens at all.
    emit view->grDelRockDescFromIdx(-1);
    QCOMPARE(storedGrMarks(w).size(), 0);
}

void TestMarkCommands::gammaMarkWriteFailureIsTold_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("store") << QStringLiteral("store") << QString::fromUtf8("伽玛标记保存失败");
    QTest::newRow("edit") << QStringLiteral("edit") << QString::fromUtf8("伽玛标记保存失败");
    QTest::newRow("delete all") << QStringLiteral("delete all") << QString::fromUtf8("伽玛标记删除失败");
}

// A gamma mark write that the project refuses (here its second mark; read-only, full disk) is said, and stores
// nothing: an edit shows its dialog again as the user left it, a deletion of all marks deletes none.
void TestMarkCommands::gammaMarkWriteFailureIsTold()
{
    QFETCH(QString, command);
    QFETCH(QString, message);

    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    for (int i = 0; i < 3; ++i)
        emit view->grMapPolygonFinished(MarkCommandsTestAccess::makeGrMark(3 + i, 11.0 + i, 11.5 + i));
    const auto before = storedGrMarks(w);
    QCOMPARE(before.size(), 3);
    const QString table = QStringLiteral("table_K12_grrock");
    const QString statement = command == QLatin1String("store")  ? QStringLiteral("INSERT")
                              : command == QLatin1String("edit") ? QStringLiteral("UPDATE")
                                                                 : QStringLiteral("DELETE");
    {
        PlainSql sql(m_database);
        QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 WHEN %3 "
                                        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                             .arg(statement, table,
                                  statement == QLatin1String("INSERT")
                                      ? QStringLiteral("1")
                                      : QStringLiteral("old.id = %1").arg(before.at(1)->id))));
    }
    const QList<QVariantList> rowsBefore = PlainSql(m_database).rows(QStringLiteral("SELECT * FROM %1").arg(table));
    const QString edited = QString::fromUtf8("改过的描述");
    QString secondText;

    ModalHelper answers;
    if (command == QLatin1String("edit")) {
        answers.expect(QString::fromUtf8("岩性编辑"), QString::fromUtf8("提交所有修改"), [&](QWidget *dialog) {
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainEditRockDesc"))->setPlainText(edited);
        });
        answers.expect(message, QStringLiteral("OK"));
        answers.expect(QString::fromUtf8("岩性编辑"), QString::fromUtf8("取消所有修改"), [&](QWidget *dialog) {
            secondText = dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainEditRockDesc"))->toPlainText();
        });
        emit view->grRockDescSelectedChanged(1);
    } else {
        answers.expect(message, QStringLiteral("OK"));
        if (command == QLatin1String("store"))
            emit view->grMapPolygonFinished(MarkCommandsTestAccess::makeGrMark(9, 15.0, 15.5));
        else
            emit view->grDelRockDescFromIdx(-1);
    }
    QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    if (command == QLatin1String("edit"))
        QCOMPARE(secondText, edited);
    QCOMPARE(PlainSql(m_database).rows(QStringLiteral("SELECT * FROM %1").arg(table)), rowsBefore);
    QCOMPARE(MarkCommandsTestAccess::grMarks(w).size(), 3);
}

void TestMarkCommands::gammaWindowLength()
{
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    FileHeaderExt &ext = MarkCommandsTestAccess::record(w).headerExt;
    emit view->grStartDepthDiffChanged(1.0f);
    emit view->grImgStartDepthChanged(16.0f);
    {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("SectionSetupDlg"), true, QStringLiteral("lEditSectionLen"), QStringLiteral("4"));
        emit view->grMenuViewSectionTriggered();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    COMPARE_NEAR(ext.fGrWindowLen, 4.0, 1e-7);
    COMPARE_NEAR(ext.fGrDepthStep, 0.1, 1e-7);
    // Both the curves and the strip start again at the top of the gamma log (here the file's start).
    COMPARE_NEAR(MarkCommandsTestAccess::grStart(w), 10.0, 1e-6);
    COMPARE_NEAR(MarkCommandsTestAccess::grImageStart(w), 10.0, 1e-6);
    QCOMPARE(MarkCommandsTestAccess::grData(w).size(), 401);
    QCOMPARE(int(MarkCommandsTestAccess::record(w).blChanged), 0);
    {
        DialogAnswerer answers;
        answers.expect(QStringLiteral("SectionSetupDlg"), true, QStringLiteral("lEditSectionLen"), QStringLiteral("2"));
        emit view->grMenuViewSectionTriggered();
        QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    }
    // Back at the opening length, back at the opening step, whatever came before.
    COMPARE_NEAR(ext.fGrDepthStep, 0.05, 1e-7);

    // The same length again changes and reloads nothing.
    MarkCommandsTestAccess::setGrStart(w, 12.0f);
    DialogAnswerer same;
    same.expect(QStringLiteral("SectionSetupDlg"), true, QStringLiteral("lEditSectionLen"), QStringLiteral("2.00"));
    emit view->grMenuViewSectionTriggered();
    QVERIFY2(same.isDone(), qPrintable(same.report()));
    COMPARE_NEAR(MarkCommandsTestAccess::grStart(w), 12.0, 1e-6);
}

void TestMarkCommands::gammaWindowLengthRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-2";
    QTest::newRow("not a number") << "x";
    QTest::newRow("absurd") << "1e30";
    QTest::newRow("longer than the gamma log") << "21";
}

void TestMarkCommands::gammaWindowLengthRefused()
{
    QFETCH(QString, typed);
    MainWindow &w = *m_window;
    MarkCommandsTestAccess::setGrStart(w, 12.0f);
    DialogAnswerer answers;
    answers.expect(QStringLiteral("SectionSetupDlg"), true, QStringLiteral("lEditSectionLen"), typed);
    answers.expect(QStringLiteral("QMessageBox:") + QString::fromUtf8("显示段长必须是大于0"), false);
    emit MarkCommandsTestAccess::container(w)->grMenuViewSectionTriggered();
    QVERIFY2(answers.isDone(), qPrintable(answers.report()));
    const FileHeaderExt &ext = MarkCommandsTestAccess::record(w).headerExt;
    QCOMPARE(ext.fGrWindowLen, 2.0f);
    QCOMPARE(ext.fGrDepthStep, 0.05f);
    COMPARE_NEAR(MarkCommandsTestAccess::grStart(w), 12.0, 1e-6);
}

QTEST_MAIN(TestMarkCommands)
// 深度定位 to a depth beyond the survey (10 m to 30 m) has no place to go: it is said, naming the range, and the dialog
// comes back with the depth typed (Esc there leaves the view where it was). Within the range, to its ends, it jumps.
// Keys and answers through the window system.
void TestMarkCommands::jumpBeyondTheSurveyIsSaid_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("said");
    QTest::newRow("far below the survey") << "90" << true;
    QTest::newRow("just below the survey") << "30.01" << true;
    QTest::newRow("at the survey's end") << "30" << false;
    QTest::newRow("at the survey's start") << "10" << false;
    QTest::newRow("inside") << "15" << false;
    QTest::newRow("just above the survey") << "9.99" << true;
}

void TestMarkCommands::jumpBeyondTheSurveyIsSaid()
{
    QFETCH(QString, typed);
    QFETCH(bool, said);
    MainWindow &w = *m_window;
    QVERIFY(showReadOut().view);
    const double before = MarkCommandsTestAccess::imageStart(w);
    ModalHelper modal;
    expectJumpTyped(modal, typed);
    const QString words = QStringLiteral("定位深度 %1 m 超出本文件的深度范围 10.00 ~ 30.00 m")
                              .arg(QString::number(typed.toDouble(), 'f', 2));
    QString again;
    if (said) {
        modal.expectKey(words, Qt::Key_Return);
        modal.expectKey(QStringLiteral("深度定位"), Qt::Key_Escape, [&again](QWidget *dialog) {
            again = dialog->findChild<QLineEdit *>(QStringLiteral("lEditSeekDepth"))->text();
        });
    }
    MarkCommandsTestAccess::action(w, "actionViewJump")->trigger();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), said ? 3 : 1);
    if (said) {
        QCOMPARE(modal.seen().at(1).title, QStringLiteral("提示"));
        QCOMPARE(again, typed);
        COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), before, 1e-6);
    } else if (typed != "10") {
        QVERIFY2(MarkCommandsTestAccess::imageStart(w) > before + 1.0,
                 qPrintable(QString::number(MarkCommandsTestAccess::imageStart(w))));
    }
}

void TestMarkCommands::jumpLandsOnTheNearestRow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("start");    // where the window then starts
    QTest::addColumn<double>("firstRow"); // the depth of its first row
    // Rows every 3 mm from 10 m: ..., 16.084, 16.087, ... The window starts on the row nearest the depth typed,
    // above it or below, not on the section step above it (16.05 m, five rows short).
    QTest::newRow("the row a millimetre above") << "16.085" << 16.084 << 16.084;
    QTest::newRow("the row a millimetre below") << "16.086" << 16.087 << 16.087;
    QTest::newRow("on a row") << "16.501" << 16.501 << 16.501;
    QTest::newRow("on a section step between rows") << "16.1" << 16.099 << 16.099;
    QTest::newRow("on a row between section steps") << "12.34" << 12.34 << 12.34;
    // The last page begins at 27 m: a depth inside it opens the last page, from its first row.
    QTest::newRow("inside the last page") << "27.9" << 27.0 << 27.001;
}

// 定位 with a depth typed in the dialog, through the window system's keys.
void TestMarkCommands::jumpLandsOnTheNearestRow()
{
    QFETCH(QString, typed);
    QFETCH(double, start);
    QFETCH(double, firstRow);
    // 10 m to 28 m at one row per 3 mm.
    QVERIFY(openSurvey(QStringLiteral("rows3mm"), 6001, 6));
    MainWindow &w = *m_window;
    QVERIFY(showReadOut().view);
    ModalHelper modal;
    expectJumpTyped(modal, typed);
    MarkCommandsTestAccess::action(w, "actionViewJump")->trigger();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), start, 2e-4);
    const auto &rows = MarkCommandsTestAccess::rows(w);
    QVERIFY(!rows.isEmpty());
    COMPARE_NEAR(rows.first()->fDepth, firstRow, 2e-4);
    // The next step of the bar goes back to whole steps from the file's start.
    auto *bar = w.findChild<ShowImagePlanarWidget *>()->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
    QVERIFY(bar && bar->isEnabled());
    const int value = bar->value();
    bar->setValue(value > 0 ? value - 1 : value + 1);
    COMPARE_NEAR(MarkCommandsTestAccess::imageStart(w), 10.0 + bar->value() * 0.05, 2e-4);
}

#include "tst_markcommands.moc"
