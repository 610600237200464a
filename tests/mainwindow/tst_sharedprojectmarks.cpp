// Two programs with one hole open on one project: the mark and gamma mark commands of one window (edit, dip check,
// delete) store only what its user changed, and never overwrite or remove a mark the other program changed since
// the window read its list; a command that would is refused whole and says so, and the window reads the list again.
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "database/databaseoperation.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/rockanglerepairtablehelper.h"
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

private:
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
    if (gamma) {
        for (int i = 0; i < 3; ++i)
            emit view->grMapPolygonFinished(
                MarkCommandsTestAccess::makeGrMark(3 + i, 11.0 + i, 11.5 + i, QStringLiteral("砂岩 %1").arg(i)));
    } else {
        // Two attitude marks whose written 3° lies far below the dip of their extent, and a gap.
        emit view->addRockDescToDatabase(
            MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE135° ∠3°"), 12.0, 12.2));
        emit view->addRockDescToDatabase(
            MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("SW200° ∠3°"), 13.0, 13.2));
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(1, QStringLiteral("裂隙 3mm"), 14.0, 14.1));
    }
    const QString table = gamma ? QStringLiteral("table_K12_grrock") : QStringLiteral("table_K12_rock");
    const QString rowsSql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table);
    QList<int> ids;
    QStringList texts;
    if (gamma) {
        for (const auto &m : MarkCommandsTestAccess::grMarks(w)) {
            ids << m->id;
            texts << m->rock_desc;
        }
    } else {
        for (const auto &m : MarkCommandsTestAccess::marks(w)) {
            ids << m->id;
            texts << m->rock_desc;
        }
    }
    QCOMPARE(ids.size(), 3);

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

QTEST_MAIN(TestSharedProjectMarks)
#include "tst_sharedprojectmarks.moc"
