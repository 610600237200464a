// Two programs with one hole open on one project: the mark and gamma mark commands of one window (edit, dip check,
// delete) store only what its user changed, and never overwrite or remove a mark the other program changed since
// the window read its list; a command that would is refused whole and says so, and the window reads the list again.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "database/databaseoperation.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/grrockdescselectdlg.h"
#include "rockdesc/rockanglerepairtablehelper.h"
#include "rockdesc/rockdesceditdlg.h"
#include "support/datafilefixture.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"
#include "support/projectdbfixture.h"

namespace
{

const QString kOtherText = QStringLiteral(" CLAYFILLED-B");

// Ticks the dip check's row row only (the ordinal among the attitude marks).
void tickOnly(QWidget *dialog, int row)
{
    auto *table = dialog->findChild<RockAngleRepairTableHelper *>(QStringLiteral("tableWidget"));
    QVERIFY(table);
    table->setAllChecked(false);
    QCheckBox *box = nullptr;
    for (int column = 0; column < table->columnCount() && !box; ++column)
        box = qobject_cast<QCheckBox *>(table->cellWidget(row, column));
    QVERIFY(box);
    box->setChecked(true);
    QCOMPARE(table->checkedRows(), QVector<int>{row});
}

} // namespace

class TestSharedProjectMarks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void anotherProgramsChangeIsKept_data();
    void anotherProgramsChangeIsKept();
    void refusedEditShowsTheRowAsItStands_data();
    void refusedEditShowsTheRowAsItStands();

private:
    // Two attitude marks whose written 3° lies far below the dip of their extent and a gap, or three gamma marks,
    // stored through the window; their ids and texts in the window's order.
    void addThreeMarks(bool gamma, QList<int> &ids, QStringList &texts);
    static QString tableOf(bool gamma)
    {
        return gamma ? QStringLiteral("table_K12_grrock") : QStringLiteral("table_K12_rock");
    }

    QTemporaryDir m_dir;
    QString m_database;
    QString m_dataFile;
    LYNXheader m_header = {};
    MainWindow *m_window = nullptr;
    int m_case = 0;
};

void TestSharedProjectMarks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
    m_header = DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm);
}

void TestSharedProjectMarks::init()
{
    const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
    QVERIFY(QDir().mkpath(folder));
    m_database = folder + QStringLiteral("/survey.db");
    m_dataFile = folder + QStringLiteral("/K12.qsi");
    QVERIFY(DataFileFixture::writeQsi(m_dataFile, m_header, MarkCommandsTestAccess::kRowCount,
                                      MarkCommandsTestAccess::kEncoderStep));
    m_window = new MainWindow;
    QVERIFY(MarkCommandsTestAccess::openFixture(*m_window, m_database, m_dataFile, m_header));
}

void TestSharedProjectMarks::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestSharedProjectMarks::addThreeMarks(bool gamma, QList<int> &ids, QStringList &texts)
{
    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    if (gamma) {
        for (int i = 0; i < 3; ++i)
            emit view->grMapPolygonFinished(
                MarkCommandsTestAccess::makeGrMark(3 + i, 11.0 + i, 11.5 + i, QStringLiteral("砂岩 %1").arg(i)));
        for (const auto &m : MarkCommandsTestAccess::grMarks(w)) {
            ids << m->id;
            texts << m->rock_desc;
        }
    } else {
        emit view->addRockDescToDatabase(
            MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE135° ∠3°"), 12.0, 12.2));
        emit view->addRockDescToDatabase(
            MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("SW200° ∠3°"), 13.0, 13.2));
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙 3mm"), 14.0, 14.1));
        for (const auto &m : MarkCommandsTestAccess::marks(w)) {
            ids << m->id;
            texts << m->rock_desc;
        }
    }
}

void TestSharedProjectMarks::anotherProgramsChangeIsKept_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("target"); // the mark the command works on; the other program changed mark 0
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("rereadMeanwhile"); // the window reads its list again while the dialog is open

    for (const char *command : {"edit", "dip check", "delete", "gamma edit", "gamma delete"}) {
        QTest::addRow("%s of another mark", command) << QString::fromLatin1(command) << 1 << false << false;
        QTest::addRow("%s of the changed mark", command) << QString::fromLatin1(command) << 0 << true << false;
    }
    QTest::newRow("delete of every mark") << QStringLiteral("delete") << -1 << true << false;
    QTest::newRow("gamma delete of every mark") << QStringLiteral("gamma delete") << -1 << true << false;
    for (const char *command : {"edit", "dip check", "gamma edit"})
        QTest::addRow("%s of another mark, the list read again meanwhile", command)
            << QString::fromLatin1(command) << 1 << false << true;
}

// The other program appends its text to mark 0 after this window read its marks; this window then runs a command
// on mark 1, on mark 0 or on all of them. The other's text stays in the project whatever this window does, and the
// window shows it afterwards. A command that would have overwritten or removed it stores nothing and says so, in a
// box the user answers; the edit dialogs then come back as the user left them. What the dialog stores is what the
// user changed against the list it was opened on, even when the window read its list again meanwhile.
void TestSharedProjectMarks::anotherProgramsChangeIsKept()
{
    QFETCH(QString, command);
    QFETCH(int, target);
    QFETCH(bool, refused);
    QFETCH(bool, rereadMeanwhile);

    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    const bool gamma = command.startsWith(QLatin1String("gamma"));
    QList<int> ids;
    QStringList texts;
    addThreeMarks(gamma, ids, texts);
    QCOMPARE(ids.size(), 3);
    const QString table = tableOf(gamma);
    const QString rowsSql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table);

    // The other program, on a connection of its own.
    PlainSql other(m_database);
    QVERIFY(other.exec(QStringLiteral("UPDATE %1 SET rock_desc = rock_desc || ? WHERE id = ?").arg(table),
                       {kOtherText, ids.at(0)}));
    const QString othersText = texts.at(0) + kOtherText;
    const QList<QVariantList> rowsBefore = other.rows(rowsSql);

    const QString mine = QString::fromUtf8("本窗口的描述");
    ModalHelper answers;
    answers.setAnswerThroughWindowSystem(true);
    const QString warning = QString::fromUtf8("已被其他程序修改");
    if (command.endsWith(QLatin1String("edit")) || command == QLatin1String("dip check")) {
        const QString title = command == QLatin1String("edit")         ? QString::fromUtf8("岩性内容编辑")
                              : command == QLatin1String("gamma edit") ? QString::fromUtf8("岩性编辑")
                                                                       : QString::fromUtf8("岩性倾角检查");
        answers.expect(title, QString::fromUtf8("提交所有修改"), [&](QWidget *dialog) {
            // The project read again (an index past the list deletes nothing and reads the list back): the window's
            // list now holds the other program's text.
            if (rereadMeanwhile) {
                MarkCommandsTestAccess::database(w)->selectTable(gamma ? DataBaseOperation::TableGrRock
                                                                       : DataBaseOperation::TableRock);
                if (gamma)
                    emit view->grDelRockDescFromIdx(ids.size());
                else
                    emit view->delRockDescToDatabase(ids.size());
                QCOMPARE(gamma ? MarkCommandsTestAccess::grMarks(w).first()->rock_desc
                               : MarkCommandsTestAccess::marks(w).first()->rock_desc,
                         othersText);
            }
            if (command == QLatin1String("dip check"))
                tickOnly(dialog, target);
            else
                dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainEditRockDesc"))->setPlainText(mine);
        });
        if (refused) {
            answers.expect(warning, QStringLiteral("OK"));
            answers.expect(title, QString::fromUtf8("取消所有修改"));
        }
        if (command == QLatin1String("dip check"))
            MarkCommandsTestAccess::action(w, "activeToolAngleRepair")->trigger();
        else if (gamma)
            emit view->grRockDescSelectedChanged(target);
        else
            emit view->rockDescEditTrigged(target);
    } else {
        if (refused)
            answers.expect(warning, QStringLiteral("OK"));
        if (gamma)
            emit view->grDelRockDescFromIdx(target);
        else
            emit view->delRockDescToDatabase(target);
    }
    QVERIFY2(answers.isDone(), qPrintable(answers.report()));

    // The other program's text is in the project, and the window shows it.
    const auto textOf = [&](int id) {
        return other.scalar(QStringLiteral("SELECT rock_desc FROM %1 WHERE id = ?").arg(table), {id}).toString();
    };
    QCOMPARE(textOf(ids.at(0)), othersText);
    QString shown;
    if (gamma) {
        for (const auto &m : MarkCommandsTestAccess::grMarks(w))
            if (m->id == ids.at(0))
                shown = m->rock_desc;
    } else {
        for (const auto &m : MarkCommandsTestAccess::marks(w))
            if (m->id == ids.at(0))
                shown = m->rock_desc;
    }
    QCOMPARE(shown, othersText);

    const QList<QVariantList> rowsAfter = other.rows(rowsSql);
    if (refused) {
        QCOMPARE(rowsAfter, rowsBefore);
        return;
    }
    // This window's change to the other mark is stored, and nothing else changed.
    if (command.endsWith(QLatin1String("delete"))) {
        QCOMPARE(rowsAfter.size(), 2);
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE id = ?").arg(table), {ids.at(1)}).toInt(),
                 0);
        return;
    }
    QCOMPARE(rowsAfter.size(), 3);
    if (command == QLatin1String("dip check")) {
        const double dip =
            other.scalar(QStringLiteral("SELECT p_angle FROM %1 WHERE id = ?").arg(table), {ids.at(1)}).toDouble();
        QVERIFY2(dip > 10.0, qPrintable(QString::number(dip)));
        QVERIFY(textOf(ids.at(1)) != texts.at(1));
    } else {
        QCOMPARE(textOf(ids.at(1)), mine);
    }
    for (int i = 0; i < rowsAfter.size(); ++i) {
        if (rowsAfter.at(i).first().toInt() != ids.at(1))
            QCOMPARE(rowsAfter.at(i), rowsBefore.at(i));
    }
}

void TestSharedProjectMarks::refusedEditShowsTheRowAsItStands_data()
{
    QTest::addColumn<bool>("gamma");
    QTest::addColumn<QString>("colleague"); // "changes", "changes twice" (once more after the row was shown), "removes"

    for (const bool gamma : {false, true}) {
        const char *dialog = gamma ? "gamma edit" : "edit";
        QTest::addRow("%s, the row changed", dialog) << gamma << QStringLiteral("changes");
        QTest::addRow("%s, the row changed again once shown", dialog) << gamma << QStringLiteral("changes twice");
        QTest::addRow("%s, the row removed", dialog) << gamma << QStringLiteral("removes");
    }
}

// The other program changes mark 0 (its text and its end depth) or removes it while this window's edit dialog is
// open on it. The user has typed a text for mark 1 ("提交当前修改") and one for mark 0, and presses "提交所有修改":
// refused and said in a box the user answers. The dialog comes back with both typed texts and, beside the box, the
// other program's text of mark 0 as it now stands (or that it was removed). A second "提交所有修改" stores the typed
// texts over the shown row, keeping the other program's end depth; a change made after the row was shown is
// refused again and shown in its turn. A removed mark stays removed and the rest is stored. Every answer is given
// through the window system.
void TestSharedProjectMarks::refusedEditShowsTheRowAsItStands()
{
    QFETCH(bool, gamma);
    QFETCH(QString, colleague);

    MainWindow &w = *m_window;
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    QList<int> ids;
    QStringList texts;
    addThreeMarks(gamma, ids, texts);
    QCOMPARE(ids.size(), 3);
    const QString table = tableOf(gamma);
    PlainSql other(m_database);
    const auto textOf = [&](int id) {
        return other.scalar(QStringLiteral("SELECT rock_desc FROM %1 WHERE id = ?").arg(table), {id}).toString();
    };
    const auto stopOf = [&](int id) {
        return other.scalar(QStringLiteral("SELECT stop_depth FROM %1 WHERE id = ?").arg(table), {id}).toDouble();
    };
    const auto change = [&](const QString &suffix) {
        QVERIFY(other.exec(QStringLiteral("UPDATE %1 SET rock_desc = rock_desc || ?, stop_depth = stop_depth + 0.05 "
                                          "WHERE id = ?")
                               .arg(table),
                           {suffix, ids.at(0)}));
    };
    const QString firstText = texts.at(0) + kOtherText;
    const QString secondText = firstText + QStringLiteral(" WEATHERED-C");
    const double stopBefore = stopOf(ids.at(0));

    const QString title = gamma ? QString::fromUtf8("岩性编辑") : QString::fromUtf8("岩性内容编辑");
    const QString mine0 = QString::fromUtf8("本窗口对记录0的描述");
    const QString mine1 = QString::fromUtf8("本窗口对记录1的描述");
    const auto box = [](QWidget *dialog) {
        return dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainEditRockDesc"));
    };
    const auto note = [](QWidget *dialog) { return dialog->findChild<QLabel *>(QStringLiteral("labelOtherProgram")); };
    const auto select = [gamma](QWidget *dialog, int index) {
        if (gamma)
            qobject_cast<GrRockDescSelectDlg *>(dialog)->setCurrentIndex(index);
        else
            qobject_cast<RockDescEditDlg *>(dialog)->setCurrentIndex(index);
    };
    // What the dialog shows after a refusal: both typed texts kept, mark 0 beside the other program's version.
    const auto showsBoth = [&](QWidget *dialog, const QString &othersText) {
        QCOMPARE(box(dialog)->toPlainText(), mine0);
        QVERIFY(note(dialog)->isVisible());
        if (othersText.isEmpty()) {
            QVERIFY2(note(dialog)->text().contains(QString::fromUtf8("已被其他程序删除")),
                     qPrintable(note(dialog)->text()));
            QVERIFY(box(dialog)->isReadOnly());
        } else {
            QVERIFY2(note(dialog)->text().contains(QString::fromUtf8("其他程序的当前内容：") + othersText.trimmed()),
                     qPrintable(note(dialog)->text()));
            QVERIFY(!box(dialog)->isReadOnly());
        }
        select(dialog, 1);
        QCOMPARE(box(dialog)->toPlainText(), mine1);
        select(dialog, 0);
        QCOMPARE(box(dialog)->toPlainText(), mine0);
    };

    ModalHelper answers;
    answers.setAnswerThroughWindowSystem(true);
    answers.expect(title, QString::fromUtf8("提交所有修改"), [&](QWidget *dialog) {
        QVERIFY(!note(dialog)->isVisible());
        select(dialog, 1);
        box(dialog)->setPlainText(mine1);
        QVERIFY(ModalHelper::pressButton(dialog, QString::fromUtf8("提交当前修改")));
        select(dialog, 0);
        box(dialog)->setPlainText(mine0);
        // The other program, between the opening of the dialog and its commit.
        if (colleague == QLatin1String("removes"))
            QVERIFY(other.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {ids.at(0)}));
        else
            change(kOtherText);
    });
    const bool removed = colleague == QLatin1String("removes");
    answers.expect(removed ? QString::fromUtf8("已不在数据库中") : QString::fromUtf8("已被其他程序修改"),
                   QStringLiteral("OK"));
    answers.expect(title, QString::fromUtf8("提交所有修改"), [&](QWidget *dialog) {
        showsBoth(dialog, removed ? QString() : firstText);
        // Nothing is stored yet.
        QCOMPARE(textOf(ids.at(1)), texts.at(1));
        if (colleague == QLatin1String("changes twice"))
            change(QStringLiteral(" WEATHERED-C"));
    });
    if (colleague == QLatin1String("changes twice")) {
        answers.expect(QString::fromUtf8("已被其他程序修改"), QStringLiteral("OK"));
        answers.expect(title, QString::fromUtf8("提交所有修改"),
                       [&](QWidget *dialog) { showsBoth(dialog, secondText); });
    }
    if (gamma)
        emit view->grRockDescSelectedChanged(0);
    else
        emit view->rockDescEditTrigged(0);
    QVERIFY2(answers.isDone(), qPrintable(answers.report()));

    // The refusal said the dialog shows the rows and what a second commit does.
    const QString said =
        answers.seenTexts()
            .filter(removed ? QString::fromUtf8("已不在数据库中") : QString::fromUtf8("已被其他程序修改"))
            .value(0);
    QVERIFY2(said.contains(removed ? QString::fromUtf8("再次提交只保存其余记录的修改")
                                   : QString::fromUtf8("再次提交将以您输入的内容覆盖")),
             qPrintable(said));

    // The typed texts are stored; the other program's end depth of mark 0 stays, and so does its removal.
    QCOMPARE(textOf(ids.at(1)), mine1);
    QCOMPARE(textOf(ids.at(2)), texts.at(2));
    if (removed) {
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), 2);
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE id = ?").arg(table), {ids.at(0)}).toInt(),
                 0);
    } else {
        QCOMPARE(textOf(ids.at(0)), mine0);
        const double stopAfter = colleague == QLatin1String("changes twice") ? stopBefore + 0.1 : stopBefore + 0.05;
        QVERIFY2(qAbs(stopOf(ids.at(0)) - stopAfter) < 1e-9, qPrintable(QString::number(stopOf(ids.at(0)))));
    }
    // The window shows what the project holds.
    QCOMPARE(gamma ? MarkCommandsTestAccess::grMarks(w).size() : MarkCommandsTestAccess::marks(w).size(),
             removed ? 2 : 3);
}

QTEST_MAIN(TestSharedProjectMarks)
#include "tst_sharedprojectmarks.moc"
