// Every survey shape through the add and the open, forward and upward, judged by the same rule as the detailed check
// and the tools: a damaged survey (at the head, inside, at the tail, a second stretch, rows no rule can sort) is
// refused naming the user's file and its rows (and the repair tool where it can mend them) before any question is
// asked or any copy made, and nothing of it is stored; a sound one, gaps and all, is stored whole (an upward one
// through its mirrored copy). A survey the project holds that was damaged afterwards does not open, the refusal naming
// its rows; a sound one opens.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/datafileloader.h"
#include "mainwindow/holefileadder.h"
#include "mainwindow/mainwindow.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/surveyshapes.h"

Q_DECLARE_METATYPE(SurveyShape)

namespace
{

// Shapes of no depth length: refused by the add for their length, not for damage.
bool noLength(const SurveyShape &s)
{
    return s.kind == QLatin1String("one row") || s.kind == QLatin1String("one row at true depth") ||
           s.kind == QLatin1String("rows sharing one count");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestSurveyShapesAdd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void atTheAdd_data();
    void atTheAdd();
    void atTheOpen_data() { atTheAdd_data(); }
    void atTheOpen();

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString survey(const QString &name) const { return m_dir->filePath(QStringLiteral("survey/") + name); }
};

void TestSurveyShapesAdd::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("survey"))));
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir->filePath(QStringLiteral("root"))));
}

void TestSurveyShapesAdd::atTheAdd_data()
{
    QTest::addColumn<SurveyShape>("shape");
    for (const SurveyShape &shape : SurveyShapes::all())
        QTest::newRow(qPrintable(shape.kind)) << shape;
}

void TestSurveyShapesAdd::atTheAdd()
{
    QFETCH(SurveyShape, shape);
    const QString path = survey(QStringLiteral("ZK.qsi"));
    QVERIFY(shape.write(path));
    const QByteArray bytes = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QStringList before = entries(survey(QString()));

    const QString project = m_dir->filePath(QStringLiteral("project.db"));
    DataBaseOperation db;
    QVERIFY(db.openDataBase(project));
    db.setCurrentHoleFile(project);
    db.openDataTable(0, true);
    db.openDataTable(1, true);
    HoleFileAdder adder(&db);
    HoleFileAdder::Prompts prompts;
    QStringList asked, warned;
    prompts.askRebase = [&asked](double, const QString &) {
        asked << QStringLiteral("rebase");
        return false;
    };
    prompts.askMirror = [&asked](const QString &) {
        asked << QStringLiteral("mirror");
        return true;
    };
    prompts.warn = [&warned](const QString &text) { warned << text; };
    const int added = adder.addFiles({path}, prompts);

    QStringList listed;
    db.getHoleFilePathList(listed);
    if (shape.damagedShape()) {
        QCOMPARE(added, 0);
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(' ')));
        QCOMPARE(warned.size(), 1);
        const QString said = warned.first();
        QVERIFY2(said.contains(path) && said.contains(shape.word), qPrintable(said));
        QCOMPARE(said.contains(QStringLiteral("文件修复")), !shape.undecided);
        QVERIFY(listed.isEmpty());
        // No copy of it was made, and it is as it was.
        QCOMPARE(entries(survey(QString())), before);
    } else if (noLength(shape)) {
        QCOMPARE(added, 0);
        QCOMPARE(warned.size(), 1);
        QVERIFY2(!warned.first().contains(QStringLiteral("文件修复")), qPrintable(warned.first()));
    } else {
        QVERIFY2(warned.isEmpty(), qPrintable(warned.join('\n')));
        QCOMPARE(added, 1);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(asked.contains(QStringLiteral("mirror")), shape.direction == 2);
        // Every row stored, from the survey's first row's depth to its last.
        FileOperation file;
        QVERIFY(file.openFile(listed.first(), FileOperation::ModeRead, FileOperation::KindImage, nullptr));
        QList<QSharedPointer<TrackPointInfo>> points;
        qint64 outOfOrder = -1;
        QCOMPARE(int(DataFileLoader::readTrackPoints(file, points, &outOfOrder)), int(DataFileLoader::Loaded));
        QCOMPARE(outOfOrder, qint64(-1));
        QCOMPARE(QFileInfo(listed.first()).size(), 512 + qint64(shape.counts.size()) * SurveyShape::kWidth * 2);
    }
    QCOMPARE(
        [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }(),
        bytes);
    db.releaseTableModels();
}

// The open judges the rows a survey holds now: a survey stored sound and damaged afterwards is refused, naming the
// rows as the add names them; a sound one opens with its stations. (Upward surveys are stored as their mirrored copies,
// which the open reads as forward ones.)
void TestSurveyShapesAdd::atTheOpen()
{
    QFETCH(SurveyShape, shape);
    if (shape.direction == 2 || noLength(shape))
        QSKIP("stored as a forward copy, or not stored at all");
    const QString path = survey(QStringLiteral("ZK.qsi"));
    QVERIFY(shape.write(path));
    // As the open judges: a header whose total gives no depth first, then the rows as the trajectory reads them.
    const LYNXheader header = shape.header();
    LYNXheader withTotal = header;
    withTotal.total_pulses = shape.total;
    QString said;
    if (!MiscUtils::hasUsableDepthScale(&withTotal, "test")) {
        said = MainWindowTestAccess::damagedSurveyText(path, QString());
    } else {
        FileOperation file;
        QVERIFY(file.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, nullptr));
        QList<QSharedPointer<TrackPointInfo>> points;
        qint64 outOfOrder = -1;
        const DataFileLoader::Status status = DataFileLoader::readTrackPoints(file, points, &outOfOrder);
        if (!shape.damagedShape()) {
            QCOMPARE(int(status), int(DataFileLoader::Loaded));
            QVERIFY(!points.isEmpty());
            return;
        }
        QCOMPARE(int(status), int(DataFileLoader::TrackDamaged));
        said = MainWindowTestAccess::damagedSurveyText(
            path, QStringLiteral("第 %1 行的脉冲数与前一行不连续").arg(outOfOrder + 1));
    }
    QVERIFY(shape.damagedShape());
    QVERIFY2(said.contains(path) && said.contains(shape.word), qPrintable(said));
    QCOMPARE(said.contains(QStringLiteral("文件修复")), !shape.undecided);
}

QTEST_MAIN(TestSurveyShapesAdd)
#include "tst_surveyshapesadd.moc"
