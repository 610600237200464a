// Writes of the project that must land whole or not at all, whatever stops them (a failing statement, a full
// disk, a mark that another window removed meanwhile, a killed process): a list of marks (on the image or on the
// gamma log) written back, and a data file removed from the project.
#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QtTest>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "database/databaseoperation.h"
#include "support/filesizelimit.h"
#include "support/fulldisk.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"

namespace
{

const char *const kChildVariable = "ORBIS_MARK_WRITE_LOOP";
const char *const kGammaVariable = "ORBIS_MARK_WRITE_GAMMA";
const char *const kRemoveVariable = "ORBIS_REMOVE_LOOP";
const char *const kDeleteAllVariable = "ORBIS_DELETE_ALL";
const int kHoleCount = 16;
const int kManyMarks = 3000;

// The table of the marks on the image, or of those on the gamma log, and the column of their descriptions.
QString markTable(bool gamma)
{
    return gamma ? QStringLiteral("table_R1_grrock") : QStringLiteral("table_R1_rock");
}

int descColumn(bool gamma)
{
    return gamma ? 5 : 7;
}

RockDescInfo mark(double start, const QString &desc)
{
    RockDescInfo m;
    m.desc_type = 2;
    m.start_depth = start;
    m.stop_depth = start + 0.1;
    m.start_pixel = int(start * 100);
    m.stop_pixel = int(start * 100) + 10;
    m.h_angle = 120.0;
    m.p_angle = 30.0;
    m.rock_desc = desc;
    m.coord_pos = QStringLiteral("(1, 2); ");
    return m;
}

GrRockDescInfo grMark(double start, const QString &desc)
{
    GrRockDescInfo m;
    m.desc_type = 3;
    m.mark_type = 1;
    m.start_depth = start;
    m.stop_depth = start + 0.1;
    m.start_idx = int(start * 1000);
    m.stop_idx = int(start * 1000) + 100;
    m.rock_desc = desc;
    m.coord_pos = QStringLiteral("(1, 2); (1, 9); (8, 9); (8, 2)");
    return m;
}

bool openProject(DataBaseOperation &db, const QString &project)
{
    if (!db.openDataBase(project))
        return false;
    db.setCurrentHoleFile(QStringLiteral("R1.qsi"));
    db.openDataTable(DataBaseOperation::TableRock, true);
    db.openDataTable(DataBaseOperation::TableGrRock, true);
    return db.getTableModel(DataBaseOperation::TableRock) != nullptr &&
           db.getTableModel(DataBaseOperation::TableGrRock) != nullptr;
}

// The stored marks of one kind as read, and copies with every description replaced by text, as an edit dialog
// hands them back.
struct EditedMarks {
    QList<QSharedPointer<RockDescInfo>> imageRead;
    QList<QSharedPointer<RockDescInfo>> image;
    QList<QSharedPointer<GrRockDescInfo>> gammaRead;
    QList<QSharedPointer<GrRockDescInfo>> gamma;
    bool isGamma = false;
    int size() const { return isGamma ? gamma.size() : image.size(); }
    int idAt(int i) const { return isGamma ? gamma.at(i)->id : image.at(i)->id; }
};

// Every stored mark of the kind as read, in the list's order, with copies as they were read.
EditedMarks storedMarks(DataBaseOperation &db, bool gamma)
{
    EditedMarks marks;
    marks.isGamma = gamma;
    if (gamma) {
        db.getGrRockDescInfoList(marks.gammaRead);
        for (const auto &m : qAsConst(marks.gammaRead))
            marks.gamma << QSharedPointer<GrRockDescInfo>::create(*m);
    } else {
        db.getRockDescInfoList(marks.imageRead);
        for (const auto &m : qAsConst(marks.imageRead))
            marks.image << QSharedPointer<RockDescInfo>::create(*m);
    }
    return marks;
}

EditedMarks relabelled(DataBaseOperation &db, bool gamma, const QString &text)
{
    EditedMarks marks = storedMarks(db, gamma);
    for (auto &m : marks.gamma)
        m->rock_desc = text;
    for (auto &m : marks.image)
        m->rock_desc = text;
    return marks;
}

bool writeBack(DataBaseOperation &db, const EditedMarks &marks, int *missing = nullptr, int *changed = nullptr)
{
    return marks.isGamma ? db.updateGrRockDescInfoRows(marks.gammaRead, marks.gamma, missing, changed)
                         : db.updateRockDescInfoRows(marks.imageRead, marks.image, missing, changed);
}

// The descriptions the kind's model shows.
QStringList shownDescriptions(DataBaseOperation &db, bool gamma)
{
    QStringList texts;
    if (gamma) {
        QList<QSharedPointer<GrRockDescInfo>> list;
        db.getGrRockDescInfoList(list);
        for (const auto &m : list)
            texts << m->rock_desc;
    } else {
        QList<QSharedPointer<RockDescInfo>> list;
        db.getRockDescInfoList(list);
        for (const auto &m : list)
            texts << m->rock_desc;
    }
    return texts;
}

// The child of killedWriteLeavesOneGeneration: rewrites every mark of the kind with the round's number, round
// after round, and says after each commit which round is stored.
int writeLoop(const QString &project, bool gamma)
{
    DataBaseOperation db;
    if (!openProject(db, project))
        return 2;
    std::printf("0\n"); // ready: the first save starts now
    std::fflush(stdout);
    for (int round = 1;; ++round) {
        if (!writeBack(db, relabelled(db, gamma, QStringLiteral("gen %1").arg(round))))
            return 3;
        std::printf("%d\n", round);
        std::fflush(stdout);
    }
}

// A project whose file R1 has kManyMarks marks of each kind, every description "gen 0".
void writeManyMarks(const QString &project)
{
    {
        DataBaseOperation db;
        QVERIFY(openProject(db, project));
        QList<QSharedPointer<RockDescInfo>> marks;
        for (int i = 0; i < kManyMarks; ++i)
            marks << QSharedPointer<RockDescInfo>::create(mark(10.0 + i * 0.01, QStringLiteral("gen 0")));
        QVERIFY(db.replaceRockDescInfoRows({}, marks));
    }
    PlainSql sql(project);
    QVERIFY(sql.exec(QStringLiteral("BEGIN")));
    for (int i = 0; i < kManyMarks; ++i) {
        const GrRockDescInfo m = grMark(10.0 + i * 0.01, QStringLiteral("gen 0"));
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO %1 (start_depth, stop_depth, start_idx, stop_idx, rock_desc, "
                                        "coord_pos, desc_type, mark_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                             .arg(markTable(true)),
                         {m.start_depth, m.stop_depth, m.start_idx, m.stop_idx, m.rock_desc, m.coord_pos, m.desc_type,
                          m.mark_type}));
    }
    QVERIFY(sql.exec(QStringLiteral("COMMIT")));
}

bool deleteMarks(DataBaseOperation &db, const EditedMarks &marks, int *changed = nullptr)
{
    return marks.isGamma ? db.deleteGrRockDescInfoRows(marks.gammaRead, changed)
                         : db.deleteRockDescInfoRows(marks.imageRead, changed);
}

// The child of killedDeleteAllLeavesAllOrNone: says it is ready, deletes every mark of the kind, says so and
// waits for the kill.
int deleteAllLoop(const QString &project, bool gamma)
{
    DataBaseOperation db;
    if (!openProject(db, project))
        return 2;
    const EditedMarks marks = storedMarks(db, gamma);
    std::printf("ready\n");
    std::fflush(stdout);
    if (!deleteMarks(db, marks))
        return 3;
    std::printf("deleted\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

QString holePath(int i)
{
    return QStringLiteral("/surveys/H%1.qsi").arg(i);
}

// A data file in the project as the add leaves it: its index row and its five tables, with image rows.
bool addHole(DataBaseOperation &db, const QString &path, int rows)
{
    FileHeader header;
    std::memset(&header, 0, sizeof(header));
    db.setCurrentHoleFile(path);
    db.insertDrillHoleInfoRow(header, path);
    for (int type = DataBaseOperation::TableRock; type <= DataBaseOperation::TableGrRock; ++type)
        if (!db.createDataTable(type))
            return false;
    QVector<int> numbers(rows);
    QVector<double> depths(rows);
    for (int i = 0; i < rows; ++i) {
        numbers[i] = i;
        depths[i] = i / 1000.0;
    }
    if (!db.insertPixelDataList(numbers, numbers, depths, numbers, numbers, numbers, numbers))
        return false;
    QSqlQuery insert(*db.getSqlDataBase());
    return insert.exec(QStringLiteral("INSERT INTO %1 (start_depth, stop_depth, start_pixel, stop_pixel, rock_len, "
                                      "abs_height, rock_desc, coord_pos, desc_type, h_angle, p_angle, rock_width) "
                                      "VALUES (1, 1.1, 0, 10, 0, 0, 'mark', '', 2, 10, 20, 0)")
                           .arg(DataBaseOperation::quoteIdentifier(db.getTableName(DataBaseOperation::TableRock))));
}

// What the project holds of a data file: "listed" and its tables, or "gone"; anything else is half removed.
QString holeState(PlainSql &sql, const QString &path)
{
    const bool listed =
        sql.scalar(QStringLiteral("SELECT count(*) FROM table_primary_info WHERE file_path = ?"), {path}).toInt() == 1;
    const QString base = QStringLiteral("table_") + DataBaseOperation::tableBaseName(path);
    const QStringList tables = sql.tableNames();
    int present = 0;
    for (const char *suffix : {"_rock", "_pixel", "_videoh", "_grdata", "_grrock"})
        present += tables.contains(base + QLatin1String(suffix)) ? 1 : 0;
    if (listed && present == 5)
        return QStringLiteral("listed");
    if (!listed && present == 0)
        return QStringLiteral("gone");
    return QStringLiteral("half: listed %1, %2 of 5 tables").arg(listed).arg(present);
}

// The child of killedRemovalLeavesNoHalfFile: removes the data files one by one, saying after each.
int removeLoop(const QString &project)
{
    DataBaseOperation db;
    if (!db.openDataBase(project))
        return 2;
    db.setCurrentHoleFile(project);
    db.openDataTable(DataBaseOperation::TablePrimaryInfo, true);
    for (int i = 0; i < kHoleCount; ++i) {
        if (!db.removeHoleFileData(holePath(i)))
            return 3;
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    db.releaseTableModels();
    // Done before the parent came to kill it: wait for the kill, so that a slow parent meets the child as a
    // quick one does.
    for (;;)
        ::pause();
}

// The column "gamma" of a table with a row for each kind of mark: on the image, on the gamma log.
void addMarkKinds()
{
    QTest::addColumn<bool>("gamma");
    QTest::newRow("image marks") << false;
    QTest::newRow("gamma marks") << true;
}

// Runs this test program as the child that variable names, on project (gamma: on the gamma marks), and kills it
// once it has printed lines lines. Its whole output; empty, with why saying so, when it did not start, ended
// before or never printed them.
QByteArray killChildAfter(const char *variable, const QString &project, bool gamma, int lines, QString *why)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), project);
    env.insert(QLatin1String(kGammaVariable), gamma ? QStringLiteral("1") : QString());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForStarted(TestWait::kLimitMs)) {
        *why = child.errorString();
        return QByteArray();
    }
    QByteArray pending;
    TestWait::until([&] {
        pending += child.readAllStandardOutput();
        return pending.count('\n') >= lines || child.state() == QProcess::NotRunning;
    });
    const bool running = child.state() == QProcess::Running;
    child.kill();
    child.waitForFinished(TestWait::kLimitMs);
    pending += child.readAllStandardOutput();
    if (!running || pending.count('\n') < lines) {
        *why = QStringLiteral("the child ended or went quiet after: %1").arg(QString::fromLocal8Bit(pending));
        return QByteArray();
    }
    return pending;
}

} // namespace

class TestProjectWrites : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listWrite_data();
    void listWrite();
    void killedWriteLeavesOneGeneration_data();
    void killedWriteLeavesOneGeneration();
    void deleteAll_data();
    void deleteAll();
    void killedDeleteAllLeavesAllOrNone_data();
    void killedDeleteAllLeavesAllOrNone();
    void removal_data();
    void removal();
    void failureNamesItsCause_data();
    void failureNamesItsCause();
    void killedRemovalLeavesNoHalfFile();
    void anotherProgramsChangeIsKept_data();
    void anotherProgramsChangeIsKept();
    void depthShiftKeepsAnotherProgramsText();

private:
    QScopedPointer<ProjectDbFixture> m_fx;
    QScopedPointer<DataBaseOperation> m_db;
};

void TestProjectWrites::init()
{
    m_fx.reset(new ProjectDbFixture);
    m_db.reset(new DataBaseOperation);
    QVERIFY(openProject(*m_db, m_fx->projectPath()));
    for (int i = 0; i < 5; ++i) {
        QVERIFY(m_db->insertRockDescInfoRow(mark(10.0 + i, QStringLiteral("old %1").arg(i))));
        QVERIFY(m_db->insertGrRockDescInfoRow(grMark(10.0 + i, QStringLiteral("old %1").arg(i))));
    }
}

void TestProjectWrites::cleanup()
{
    m_db.reset();
    m_fx.reset();
}

void TestProjectWrites::listWrite_data()
{
    QTest::addColumn<bool>("gamma");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("missing");

    for (bool gamma : {false, true}) {
        const char *kind = gamma ? "gamma marks" : "image marks";
        QTest::addRow("%s, nothing in the way", kind) << gamma << QString() << true << 0;
        QTest::addRow("%s, fourth statement fails", kind) << gamma << QStringLiteral("trigger") << false << 0;
        QTest::addRow("%s, full disk", kind) << gamma << QStringLiteral("disk") << false << 0;
        // The first marks' pages fit in what is left of the disk, the later ones' do not.
        QTest::addRow("%s, disk full part-way through", kind) << gamma << QStringLiteral("partway") << false << 0;
        QTest::addRow("%s, read-only connection", kind) << gamma << QStringLiteral("readonly") << false << 0;
        // Another window deleted one mark after this one read the list.
        QTest::addRow("%s, a mark removed meanwhile", kind) << gamma << QStringLiteral("removed") << false << 1;
        QTest::addRow("%s, every mark replaced meanwhile", kind) << gamma << QStringLiteral("replaced") << false << 5;
    }
}

void TestProjectWrites::listWrite()
{
    QFETCH(bool, gamma);
    QFETCH(QString, obstacle);
    QFETCH(bool, stored);
    QFETCH(int, missing);

    const QString table = markTable(gamma);
    // Part-way through the list, each statement makes its mark larger by many pages: the file grows with every
    // statement, so that the disk fills after the first whether the statements share one transaction or not.
    const QString text = obstacle == "partway" ? QStringLiteral("new").leftJustified(64 * 1024, QLatin1Char('n'))
                                               : QStringLiteral("new");
    const EditedMarks edited = relabelled(*m_db, gamma, text);
    QCOMPARE(edited.size(), 5);
    PlainSql sql(m_fx->projectPath());
    const QList<QVariantList> before = sql.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    qint64 room = -1;
    if (obstacle == "trigger") {
        QVERIFY2(sql.exec(QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE ON %1 WHEN old.id = %2 "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(table)
                              .arg(edited.idAt(3))),
                 qPrintable(sql.lastError()));
    } else if (obstacle == "removed") {
        QVERIFY(sql.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {edited.idAt(2)}));
    } else if (obstacle == "replaced") {
        QVERIFY(sql.exec(QStringLiteral("DELETE FROM %1").arg(table)));
        const QString insert =
            gamma
                ? QStringLiteral("INSERT INTO %1 (start_depth, stop_depth, start_idx, stop_idx, rock_desc, coord_pos, "
                                 "desc_type, mark_type) VALUES (?, 0, 0, 0, 'other', '', 1, 1)")
                : QStringLiteral("INSERT INTO %1 (start_depth, stop_depth, start_pixel, stop_pixel, rock_len, "
                                 "abs_height, rock_desc, coord_pos, desc_type, h_angle, p_angle, rock_width) VALUES "
                                 "(?, 0, 0, 0, 0, 0, 'other', '', 2, 0, 0, 0)");
        for (int i = 0; i < 5; ++i)
            QVERIFY(sql.exec(insert.arg(table), {20.0 + i}));
    } else if (obstacle == "partway") {
        // The room: what the first statement takes on a copy of the project, and half as much again.
        const QString copy = m_fx->path(QStringLiteral("first-statement.db"));
        QVERIFY(QFile::copy(m_fx->projectPath(), copy));
        const qint64 sizeBefore = QFileInfo(copy).size();
        {
            PlainSql first(copy);
            QVERIFY(first.exec(QStringLiteral("UPDATE %1 SET rock_desc = ? WHERE id = ?").arg(table),
                               {text, edited.idAt(0)}));
        }
        const qint64 growth = QFileInfo(copy).size() - sizeBefore;
        QVERIFY2(growth >= 64 * 1024, qPrintable(QString::number(growth)));
        room = growth + growth / 2;
    } else if (obstacle == "readonly") {
        QSqlQuery pragma(*m_db->getSqlDataBase());
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA query_only = ON")));
    }
    const QList<QVariantList> expectedUnchanged = sql.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));

    int gone = -1;
    bool ok = false;
    {
        QScopedPointer<FileSizeLimit> limit(obstacle == "disk" ? new FileSizeLimit(1024) : nullptr);
        if (limit)
            QVERIFY(limit->isActive());
        QScopedPointer<FullDisk> disk(obstacle == "partway" ? new FullDisk : nullptr);
        if (disk) {
            QVERIFY(disk->isActive());
            // Only a connection opened while the disk fills meets it.
            m_db->releaseTableModels();
            QVERIFY(openProject(*m_db, m_fx->projectPath()));
            disk->setRoom(room);
        }
        ok = writeBack(*m_db, edited, &gone);
        if (disk) {
            QVERIFY(disk->isFull());
            disk->setRoom(-1);
            m_db->releaseTableModels();
            disk.reset();
            QVERIFY(openProject(*m_db, m_fx->projectPath()));
        }
    }
    QCOMPARE(ok, stored);
    QCOMPARE(gone, missing);
    const QList<QVariantList> after = sql.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    if (stored) {
        QCOMPARE(after.size(), before.size());
        for (const QVariantList &row : after)
            QCOMPARE(row.at(descColumn(gamma)).toString(), text);
        return;
    }
    // Nothing of the list was stored, not even the marks before the obstacle.
    int halfStored = 0;
    for (const QVariantList &row : after)
        halfStored += row.at(descColumn(gamma)).toString() == text ? 1 : 0;
    QVERIFY2(halfStored == 0,
             qPrintable(QStringLiteral("%1 of the list's %2 marks stored").arg(halfStored).arg(edited.size())));
    QCOMPARE(after, expectedUnchanged);
    if (obstacle != "removed" && obstacle != "replaced")
        QVERIFY(!m_db->lastErrorText().isEmpty());
    // The model was re-read: it shows what the table holds, not the refused values.
    const QStringList shown = shownDescriptions(*m_db, gamma);
    QCOMPARE(shown.size(), after.size());
    QVERIFY(!shown.contains(text));
}

void TestProjectWrites::killedWriteLeavesOneGeneration_data()
{
    addMarkKinds();
}

// Killed at any moment while it rewrites many marks, the project holds one whole generation of the list:
// never some marks of one save and the rest of another.
void TestProjectWrites::killedWriteLeavesOneGeneration()
{
    QFETCH(bool, gamma);
    const QString table = markTable(gamma);
    m_db.reset(); // one connection at a time
    const QString original = m_fx->path(QStringLiteral("marks.db"));
    writeManyMarks(original);
    if (QTest::currentTestFailed())
        return;

    int lastStored = 0;
    for (int round = 0; round < 12; ++round) {
        const QString project = m_fx->path(QStringLiteral("marks%1.db").arg(round));
        QVERIFY(QFile::copy(original, project));
        // The kill lands in the middle of a save: in even rounds after a number of whole saves that differs from
        // round to round (the child starts another at once after each line), in odd rounds as soon as the child
        // says it is ready, while its first save runs.
        const int saves = round % 2 == 0 ? 1 + (round / 2) % 4 : 1; // lines, the ready line included
        QString why;
        const QByteArray pending = killChildAfter(kChildVariable, project, gamma, saves, &why);
        QVERIFY2(!pending.isEmpty(), qPrintable(why));
        const QList<QByteArray> lines = pending.trimmed().split('\n');
        const int storedByChild = lines.last().toInt();

        PlainSql sql(project);
        const QVariantList generations = sql.column(QStringLiteral("SELECT DISTINCT rock_desc FROM %1").arg(table));
        QCOMPARE(sql.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), kManyMarks);
        QVERIFY2(
            generations.size() == 1,
            qPrintable(QStringLiteral("round %1: %2 generations side by side").arg(round).arg(generations.size())));
        // The last save the child reported is there, or the one it committed just before the kill.
        const int found = generations.first().toString().section(QLatin1Char(' '), 1).toInt();
        QVERIFY2(
            found == storedByChild || found == storedByChild + 1,
            qPrintable(QStringLiteral("round %1: found %2, child stored %3").arg(round).arg(found).arg(storedByChild)));
        lastStored = qMax(lastStored, found);
    }
    QVERIFY(lastStored > 0);
}

void TestProjectWrites::deleteAll_data()
{
    QTest::addColumn<bool>("gamma");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("deleted");
    for (bool gamma : {false, true}) {
        const char *kind = gamma ? "gamma marks" : "image marks";
        QTest::addRow("%s, nothing in the way", kind) << gamma << QString() << true;
        // The last mark of the list refused: the marks before it were deletable.
        QTest::addRow("%s, last statement fails", kind) << gamma << QStringLiteral("trigger") << false;
        QTest::addRow("%s, full disk", kind) << gamma << QStringLiteral("disk") << false;
        QTest::addRow("%s, read-only connection", kind) << gamma << QStringLiteral("readonly") << false;
    }
}

// Deleting every mark of a kind removes all of them or, whatever stops it, none; a failure says why.
void TestProjectWrites::deleteAll()
{
    QFETCH(bool, gamma);
    QFETCH(QString, obstacle);
    QFETCH(bool, deleted);

    const QString table = markTable(gamma);
    const EditedMarks marks = storedMarks(*m_db, gamma);
    QCOMPARE(marks.size(), 5);
    PlainSql sql(m_fx->projectPath());
    const QList<QVariantList> before = sql.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    if (obstacle == "trigger") {
        QVERIFY2(sql.exec(QStringLiteral("CREATE TRIGGER stop BEFORE DELETE ON %1 WHEN old.id = %2 "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(table)
                              .arg(marks.idAt(4))),
                 qPrintable(sql.lastError()));
    } else if (obstacle == "partway") {
        // Each mark on a page of its own: each statement of the save then needs room of its own, for the journal of
        // its page.
        QVERIFY(sql.exec(QStringLiteral("UPDATE %1 SET coord_pos = ?").arg(table), {QString(3000, QLatin1Char('x'))}));
    } else if (obstacle == "readonly") {
        QSqlQuery pragma(*m_db->getSqlDataBase());
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA query_only = ON")));
    }
    bool ok = false;
    {
        QScopedPointer<FileSizeLimit> limit(obstacle == "disk" ? new FileSizeLimit(1024) : nullptr);
        if (limit)
            QVERIFY(limit->isActive());
        ok = deleteMarks(*m_db, marks);
    }
    QCOMPARE(ok, deleted);
    const QList<QVariantList> after = sql.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    QCOMPARE(after, deleted ? QList<QVariantList>() : before);
    if (!deleted)
        QVERIFY(!m_db->lastErrorText().isEmpty());
    // The model was re-read: it shows what the table holds.
    QCOMPARE(shownDescriptions(*m_db, gamma).size(), after.size());
}

void TestProjectWrites::killedDeleteAllLeavesAllOrNone_data()
{
    addMarkKinds();
}

// Killed at any moment while it deletes every mark of a kind, the project holds all of them or none.
void TestProjectWrites::killedDeleteAllLeavesAllOrNone()
{
    QFETCH(bool, gamma);
    const QString table = markTable(gamma);
    m_db.reset(); // one connection at a time
    const QString original = m_fx->path(QStringLiteral("many.db"));
    writeManyMarks(original);
    if (QTest::currentTestFailed())
        return;

    int emptied = 0;
    for (int round = 0; round < 6; ++round) {
        const QString project = m_fx->path(QStringLiteral("many%1.db").arg(round));
        QVERIFY(QFile::copy(original, project));
        // Killed as soon as it is ready, while its deletion runs; in the last round once it says it is done.
        QString why;
        const QByteArray pending = killChildAfter(kDeleteAllVariable, project, gamma, round == 5 ? 2 : 1, &why);
        QVERIFY2(!pending.isEmpty(), qPrintable(why));

        PlainSql sql(project);
        const int left = sql.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
        QVERIFY2(left == 0 || left == kManyMarks,
                 qPrintable(QStringLiteral("round %1: %2 of %3 marks left").arg(round).arg(left).arg(kManyMarks)));
        if (pending.contains("deleted"))
            QCOMPARE(left, 0);
        emptied += left == 0 ? 1 : 0;
    }
    QVERIFY(emptied > 0);
}

void TestProjectWrites::removal_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<qint64>("diskLimit");
    QTest::addColumn<bool>("removed");

    QTest::newRow("nothing in the way") << QString() << qint64(0) << true;
    QTest::newRow("index row refused") << QStringLiteral("index") << qint64(0) << false;
    QTest::newRow("full disk at once") << QString() << qint64(1024) << false;
    // Room in the journal for the index row and the first tables' pages, not for the rest.
    QTest::newRow("full disk part-way") << QString() << qint64(5 * 4096) << false;
    // The user was told of no mark, and the project holds one (another program stored it since).
    QTest::newRow("marks counted otherwise") << QStringLiteral("counts") << qint64(0) << false;
}

// A removal that fails leaves the file listed with all its tables and marks, and says so; it keeps no transaction
// open, which would hold the project's write lock against every other program.
void TestProjectWrites::removal()
{
    QFETCH(QString, obstacle);
    QFETCH(qint64, diskLimit);
    QFETCH(bool, removed);

    m_db->openDataTable(DataBaseOperation::TablePrimaryInfo, true);
    const QString path = holePath(7);
    QVERIFY(addHole(*m_db, path, 3000));
    m_db->setCurrentHoleFile(QStringLiteral("R1.qsi"));
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(holeState(sql, path), QStringLiteral("listed"));
    if (obstacle == QLatin1String("index"))
        QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON table_primary_info "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    bool ok = false;
    bool countsChanged = false;
    {
        QScopedPointer<FileSizeLimit> limit(diskLimit > 0 ? new FileSizeLimit(diskLimit) : nullptr);
        if (limit)
            QVERIFY(limit->isActive());
        ok = obstacle == QLatin1String("counts") ? m_db->removeHoleFileData(path, 0, 0, &countsChanged)
                                                 : m_db->removeHoleFileData(path);
    }
    QCOMPARE(ok, removed);
    QCOMPARE(countsChanged, obstacle == QLatin1String("counts"));
    // Another connection takes the write lock at once.
    QVERIFY2(sql.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(sql.lastError()));
    QVERIFY2(sql.exec(QStringLiteral("ROLLBACK")), qPrintable(sql.lastError()));
    QCOMPARE(holeState(sql, path), removed ? QStringLiteral("gone") : QStringLiteral("listed"));
    // The current file and the index model are as before.
    QCOMPARE(m_db->getCurrentHoleFile(), QStringLiteral("R1.qsi"));
    QCOMPARE(m_db->getTableModel(DataBaseOperation::TablePrimaryInfo)->rowCount(), removed ? 0 : 1);
    if (!removed && obstacle != QLatin1String("counts")) {
        QVERIFY(!m_db->lastErrorText().isEmpty());
        QVERIFY(!m_db->lastErrorCause().isEmpty());
    }
    if (!removed) {
        QCOMPARE(sql.scalar(QStringLiteral("SELECT count(*) FROM table_H7_pixel")).toInt(), 3000);
        QCOMPARE(sql.scalar(QStringLiteral("SELECT count(*) FROM table_H7_rock")).toInt(), 1);
    }
}

void TestProjectWrites::failureNamesItsCause_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("bulk"); // a list of marks written back, else one mark stored through the model

    for (bool bulk : {false, true}) {
        const char *write = bulk ? "marks written back" : "a mark stored";
        QTest::addRow("%s, another program holds the project", write)
            << QStringLiteral("lock") << QStringLiteral("工程正被其他程序写入") << bulk;
        QTest::addRow("%s, disk full", write)
            << QStringLiteral("disk") << QStringLiteral("磁盘已满或没有可用的文件节点（inode）") << bulk;
    }
}

// A write the project refuses says why in the user's words, as the system or SQLite gave it, never a guess.
void TestProjectWrites::failureNamesItsCause()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, cause);
    QFETCH(bool, bulk);

    QScopedPointer<PlainSql> holder;
    QScopedPointer<FullDisk> disk;
    if (obstacle == QLatin1String("lock")) {
        holder.reset(new PlainSql(m_fx->projectPath()));
        QVERIFY2(holder->exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(holder->lastError()));
        m_db->setBusyTimeout(50);
    } else {
        disk.reset(new FullDisk);
        QVERIFY(disk->isActive());
        // Only a connection opened while the disk fills meets it.
        m_db->releaseTableModels();
        QVERIFY(openProject(*m_db, m_fx->projectPath()));
        disk->setRoom(0);
    }
    const bool ok = bulk ? writeBack(*m_db, relabelled(*m_db, false, QStringLiteral("new")))
                         : m_db->insertRockDescInfoRow(mark(20.0, QStringLiteral("new")));
    QVERIFY(!ok);
    QVERIFY2(m_db->lastErrorCause().contains(cause), qPrintable(m_db->lastErrorCause()));
    if (disk) {
        disk->setRoom(-1);
        m_db->releaseTableModels();
        disk.reset();
    }
    if (holder)
        QVERIFY(holder->exec(QStringLiteral("ROLLBACK")));
}

// Killed at any moment while it removes data files, the project lists each file with all its tables or has
// neither the row nor any table of it.
void TestProjectWrites::killedRemovalLeavesNoHalfFile()
{
    m_db.reset(); // one connection at a time
    const QString original = m_fx->path(QStringLiteral("holes.db"));
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(original));
        db.setCurrentHoleFile(original);
        db.openDataTable(DataBaseOperation::TablePrimaryInfo, true);
        for (int i = 0; i < kHoleCount; ++i)
            QVERIFY(addHole(db, holePath(i), 2000));
        db.releaseTableModels();
    }

    for (int round = 0; round < 12; ++round) {
        const QString project = m_fx->path(QStringLiteral("holes%1.db").arg(round));
        QVERIFY(QFile::copy(original, project));
        // Killed after a number of whole removals that differs from round to round, in the next one.
        const int removals = 1 + round * (kHoleCount - 4) / 12;
        QString why;
        const QByteArray pending = killChildAfter(kRemoveVariable, project, false, removals, &why);
        QVERIFY2(!pending.isEmpty(), qPrintable(why));
        const int reported = pending.count('\n');

        PlainSql sql(project);
        for (int i = 0; i < kHoleCount; ++i) {
            const QString state = holeState(sql, holePath(i));
            QVERIFY2(state == QLatin1String("listed") || state == QLatin1String("gone"),
                     qPrintable(QStringLiteral("round %1, file %2: %3").arg(round).arg(i).arg(state)));
            // Every removal the child reported is there; the files after the next one are untouched.
            if (i < reported)
                QCOMPARE(state, QStringLiteral("gone"));
            else if (i > reported)
                QCOMPARE(state, QStringLiteral("listed"));
        }
    }
}

void TestProjectWrites::anotherProgramsChangeIsKept_data()
{
    QTest::addColumn<bool>("gamma");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("changed"); // marks refused as changed by the other program; -1: not reported

    for (bool gamma : {false, true}) {
        const char *kind = gamma ? "gamma marks" : "image marks";
        QTest::addRow("%s, another mark edited", kind) << gamma << QStringLiteral("edit other") << true << 0;
        QTest::addRow("%s, every copy as read", kind) << gamma << QStringLiteral("no edit") << true << 0;
        QTest::addRow("%s, the changed mark edited", kind) << gamma << QStringLiteral("edit same") << false << 1;
        QTest::addRow("%s, the changed mark's numbers edited", kind)
            << gamma << QStringLiteral("numbers same") << false << 1;
        QTest::addRow("%s, another mark deleted", kind) << gamma << QStringLiteral("delete other") << true << 0;
        QTest::addRow("%s, the changed mark deleted", kind) << gamma << QStringLiteral("delete same") << false << 1;
        QTest::addRow("%s, every mark deleted", kind) << gamma << QStringLiteral("delete all") << false << 1;
        QTest::addRow("%s, one mark changed through the model", kind)
            << gamma << QStringLiteral("model same") << false << -1;
        QTest::addRow("%s, another mark changed through the model", kind)
            << gamma << QStringLiteral("model other") << true << -1;
    }
    QTest::newRow("image marks, every mark replaced by an import") << false << QStringLiteral("replace") << false << 1;
}

// Two programs on one project: the second stores "BCLAY" on the first mark after this one read the marks. What
// this one writes from its copies then stores only the marks it changed, and never overwrites or removes the
// other's change: a write that would is refused whole, saying how many marks another program changed. The reals
// have many digits, as measured ones do: a mark read and written back unchanged is no change.
void TestProjectWrites::anotherProgramsChangeIsKept()
{
    QFETCH(bool, gamma);
    QFETCH(QString, command);
    QFETCH(bool, stored);
    QFETCH(int, changed);

    const QString table = markTable(gamma);
    const int type = gamma ? DataBaseOperation::TableGrRock : DataBaseOperation::TableRock;
    PlainSql sql(m_fx->projectPath());
    QVERIFY(sql.exec(QStringLiteral("UPDATE %1 SET start_depth = start_depth + 1.0 / 3, stop_depth = stop_depth + "
                                    "2.0 / 7")
                         .arg(table)));
    QVERIFY(m_db->selectTable(type));
    const EditedMarks read = storedMarks(*m_db, gamma);
    QCOMPARE(read.size(), 5);
    const int changedId = read.idAt(0);
    const int otherId = read.idAt(1);

    {
        DataBaseOperation other(QStringLiteral("other program"));
        QVERIFY(openProject(other, m_fx->projectPath()));
        EditedMarks theirs = storedMarks(other, gamma);
        if (gamma)
            theirs.gamma.first()->rock_desc = QStringLiteral("BCLAY");
        else
            theirs.image.first()->rock_desc = QStringLiteral("BCLAY");
        int refused = -1;
        QVERIFY(writeBack(other, theirs, nullptr, &refused));
        QCOMPARE(refused, 0);
        other.releaseTableModels();
    }
    const QString rowsSql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table);
    const QList<QVariantList> before = sql.rows(rowsSql);
    const auto textOf = [&](int id) {
        return sql.scalar(QStringLiteral("SELECT rock_desc FROM %1 WHERE id = ?").arg(table), {id}).toString();
    };

    // This program's copies, as its dialogs hand them back.
    EditedMarks mine = read;
    const int target = command.endsWith(QLatin1String("same")) ? 0 : 1;
    if (command.startsWith(QLatin1String("edit")) || command.startsWith(QLatin1String("model"))) {
        if (gamma)
            mine.gamma.at(target)->rock_desc = QStringLiteral("mine");
        else
            mine.image.at(target)->rock_desc = QStringLiteral("mine");
    } else if (command == QLatin1String("numbers same")) {
        if (gamma)
            mine.gamma.at(target)->desc_type = 9;
        else
            mine.image.at(target)->p_angle = 45.0;
    }

    bool ok = false;
    int refused = -1;
    int gone = -1;
    if (command.startsWith(QLatin1String("edit")) || command.startsWith(QLatin1String("numbers")) ||
        command == QLatin1String("no edit")) {
        ok = writeBack(*m_db, mine, &gone, &refused);
        QCOMPARE(gone, 0);
    } else if (command == QLatin1String("delete all")) {
        ok = deleteMarks(*m_db, read, &refused);
    } else if (command.startsWith(QLatin1String("delete"))) {
        EditedMarks one;
        one.isGamma = gamma;
        if (gamma)
            one.gammaRead << read.gammaRead.at(target);
        else
            one.imageRead << read.imageRead.at(target);
        ok = deleteMarks(*m_db, one, &refused);
    } else if (command.startsWith(QLatin1String("model"))) {
        // The model still shows the marks as this connection read them.
        if (gamma)
            m_db->grRockDescInfoChanged(target, *mine.gamma.at(target));
        else
            m_db->rockDescInfoChanged(target, *mine.image.at(target));
        ok = textOf(read.idAt(target)) == QLatin1String("mine");
    } else if (command == QLatin1String("replace")) {
        ok = m_db->replaceRockDescInfoRows(read.imageRead, {QSharedPointer<RockDescInfo>::create(mark(30.0, "new"))},
                                           &refused);
    }
    QCOMPARE(ok, stored);
    if (changed >= 0)
        QCOMPARE(refused, changed);

    // The other program's change is there, whatever this one did.
    QCOMPARE(textOf(changedId), QStringLiteral("BCLAY"));
    const QList<QVariantList> after = sql.rows(rowsSql);
    if (!stored) {
        // Nothing of the refused write was stored; the model shows the project as it is.
        QCOMPARE(after, before);
        QCOMPARE(shownDescriptions(*m_db, gamma).first(), QStringLiteral("BCLAY"));
        return;
    }
    if (command == QLatin1String("no edit")) {
        QCOMPARE(after, before);
    } else if (command == QLatin1String("delete other")) {
        QCOMPARE(after.size(), before.size() - 1);
        QCOMPARE(sql.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE id = ?").arg(table), {otherId}).toInt(), 0);
    } else {
        QCOMPARE(textOf(otherId), QStringLiteral("mine"));
        // Only the edited mark was written.
        for (int i = 0; i < after.size(); ++i) {
            if (after.at(i).first().toInt() != otherId)
                QCOMPARE(after.at(i), before.at(i));
        }
    }
}

// Moving the hole's start depth rewrites the depths and depth texts of every mark: from the marks as the project
// holds them then, so that a text another program stored since this connection read the marks stays.
void TestProjectWrites::depthShiftKeepsAnotherProgramsText()
{
    QList<QSharedPointer<RockDescInfo>> read;
    QVERIFY(m_db->getRockDescInfoList(read));
    QCOMPARE(read.size(), 5);
    {
        PlainSql sql(m_fx->projectPath());
        QVERIFY(
            sql.exec(QStringLiteral("UPDATE table_R1_rock SET rock_desc = 'BCLAY' WHERE id = ?"), {read.first()->id}));
    }
    // The depth of a hole needs image rows to move.
    m_db->openDataTable(DataBaseOperation::TablePixel, false);
    QVERIFY(m_db->insertPixelDataList({0, 1}, {0, 1}, {10.0, 10.001}, {0, 0}, {0, 0}, {0, 0}, {0, 0}));
    m_db->startDepthChanged(10.0, 11.0);

    PlainSql sql(m_fx->projectPath());
    const QList<QVariantList> rows =
        sql.rows(QStringLiteral("SELECT id, start_depth, rock_desc FROM table_R1_rock ORDER BY id"));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(0).at(2).toString(), QStringLiteral("BCLAY"));
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).at(1).toDouble(), read.at(i)->start_depth + 1.0);
        if (i > 0)
            QCOMPARE(rows.at(i).at(2).toString(), read.at(i)->rock_desc);
    }
}

int main(int argc, char **argv)
{
    const QString loop = qEnvironmentVariable(kChildVariable);
    if (!loop.isEmpty()) {
        QCoreApplication app(argc, argv);
        return writeLoop(loop, !qEnvironmentVariableIsEmpty(kGammaVariable));
    }
    const QString deletion = qEnvironmentVariable(kDeleteAllVariable);
    if (!deletion.isEmpty()) {
        QCoreApplication app(argc, argv);
        return deleteAllLoop(deletion, !qEnvironmentVariableIsEmpty(kGammaVariable));
    }
    const QString removals = qEnvironmentVariable(kRemoveVariable);
    if (!removals.isEmpty()) {
        QCoreApplication app(argc, argv);
        return removeLoop(removals);
    }
    QCoreApplication app(argc, argv);
    TestProjectWrites test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_projectwrites.moc"
