// Gamma logs of odd shapes beside a survey, through the add and the open of the main window offscreen: a log recorded
// on the way up, one lying wholly or partly above the surface, one that logs a stretch twice, one with values that are
// no number. The add keeps every depth the log holds, in depth order, and says in a box after it what it left out and
// why; a hole of whose log nothing is kept opens without the gamma page's actions.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/grdatafilerecord.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"

namespace
{

constexpr int kWidth = 70;       // 64 pixels
constexpr int kEncoderStep = 20; // 0.5 mm a count: 1 cm a row
constexpr int kRows = 301;       // 0 .. 3 m

// Depths (mm) from `from` to `to` in steps of 100 mm, either way.
QVector<int> run(int from, int to)
{
    QVector<int> out;
    const int step = from <= to ? 100 : -100;
    for (int d = from; step > 0 ? d <= to : d >= to; d += step)
        out << d;
    return out;
}

} // namespace

using Depths = QVector<int>;
using GammaAt = QMap<int, double>; // depth (mm) to the gamma the window must show there

class TestGammaLogAdd : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;

    QString file(const QString &name) const { return m_dir->filePath(QStringLiteral("survey/") + name); }
    QAction *action(const char *name) { return qobject_cast<QAction *>(MainWindowTestAccess::object(*m_window, name)); }

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir->filePath("root").toUtf8());
        QDir().mkpath(m_dir->filePath("root"));
        QDir().mkpath(m_dir->filePath("survey"));
        SystemConfig::init(m_dir->filePath("root/param_config.xml"));
        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->show();
        QVERIFY(openEmptyProject());
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void logOfEachShape_data()
    {
        QTest::addColumn<Depths>("depths");
        QTest::addColumn<QString>("partlyKept"); // the box after the add on records left out of a stored log
        QTest::addColumn<QString>("notRead");    // the box after the add on side files not read at all
        // Empty: no gamma shown. Its first and last depths are those of the log as kept.
        QTest::addColumn<GammaAt>("gammaAt");
        // Gamma is 100 plus the record's place in the file.
        QTest::newRow("recorded upward: 2.0 m down to 0 m")
            << run(2000, 0) << QString() << QString()
            << GammaAt{{0, 120.0}, {1000, 110.0}, {1550, 104.5}, {2000, 100.0}};
        QTest::newRow("wholly above the surface: -3 m to -1 m")
            << run(-3000, -1000) << QString()
            << QStringLiteral("ZK5.grd：全部 21 条记录位于地面以上（-3.00 ~ -1.00 m），未读入") << GammaAt();
        QTest::newRow("partly above the surface: -1 m to 1 m")
            << run(-1000, 1000) << QStringLiteral("ZK5.grd：10 条记录位于地面以上（-1.00 ~ -0.10 m），未读入")
            << QString() << GammaAt{{0, 110.0}, {500, 115.0}, {1000, 120.0}};
        QTest::newRow("down to 2 m and up to 1 m again")
            << run(0, 2000) + run(1900, 1000)
            << QStringLiteral("ZK5.grd：10 条记录与先前的记录深度相同，只读入最先记录的一条") << QString()
            << GammaAt{{0, 100.0}, {1500, 115.0}, {1900, 119.0}, {2000, 120.0}};
        QTest::newRow("down in depth order")
            << run(0, 2000) << QString() << QString() << GammaAt{{0, 100.0}, {1000, 110.0}, {2000, 120.0}};
    }
    void logOfEachShape()
    {
        QFETCH(Depths, depths);
        QFETCH(QString, partlyKept);
        QFETCH(QString, notRead);
        QFETCH(GammaAt, gammaAt);
        const QString qsi = file("ZK5.qsi");
        QVERIFY(DataFileFixture::writeQsi(qsi, DataFileFixture::header(kWidth, 0), kRows, kEncoderStep));
        QVERIFY(DataFileFixture::writeGammaLog(qsi, kWidth, 0, depths));

        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        if (!notRead.isEmpty())
            modal.expect(QStringLiteral("以下伽马或深度文件未能读入"), QStringLiteral("OK"));
        if (!partlyKept.isEmpty())
            modal.expect(QStringLiteral("以下伽马文件中有记录未读入"), QStringLiteral("OK"));
        m_window->addDataFiles({qsi});
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), int(!notRead.isEmpty()) + int(!partlyKept.isEmpty()));
        for (const QString &line : {notRead, partlyKept})
            if (!line.isEmpty())
                QVERIFY2(modal.seenTexts().join('\n').contains(m_dir->filePath(QStringLiteral("survey/")) + line),
                         qPrintable(modal.seenTexts().join('\n')));

        ModalHelper opening;
        QVERIFY(
            QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(*m_window), "selectedFile", Q_ARG(int, 0)));
        QVERIFY2(opening.isDone() && opening.seen().isEmpty(), qPrintable(opening.report()));
        QVERIFY(m_window->isFileOpened());
        // The gamma page's actions stand exactly when something of the log is kept.
        QCOMPARE(MainWindowTestAccess::grDataExist(*m_window), !gammaAt.isEmpty());
        QCOMPARE(action("activeViewGrCurve")->isVisible(), !gammaAt.isEmpty());
        QCOMPARE(action("activeToolGrMark")->isVisible(), !gammaAt.isEmpty());
        if (gammaAt.isEmpty())
            return;
        // The first gamma window (2 m from the top of the log) holds one sample a millimetre, each at its depth.
        const QList<QSharedPointer<GrDataInfo>> window = MainWindowTestAccess::grDataList(*m_window);
        QVERIFY(!window.isEmpty());
        QCOMPARE(qRound(window.first()->depth * 1000.0), gammaAt.firstKey());
        QCOMPARE(window.size(), qMin(2001, gammaAt.lastKey() - gammaAt.firstKey() + 1));
        for (int k = 0; k < window.size(); ++k)
            QCOMPARE(qRound(window.at(k)->depth * 1000.0), qRound(window.first()->depth * 1000.0) + k);
        for (auto at = gammaAt.cbegin(); at != gammaAt.cend(); ++at) {
            const int k = at.key() - qRound(window.first()->depth * 1000.0);
            QVERIFY2(k >= 0 && k < window.size(), qPrintable(QString::number(at.key())));
            QCOMPARE(window.at(k)->gr_data, at.value());
        }
    }

    // Records whose gamma is no number (NaN, an infinity) were never measured: the add leaves them out, as it does the
    // records outside the survey, and names them; the stored log spans them from their neighbours, with no trough to
    // 0 CPS that no record holds.
    void logWithValuesThatAreNoNumbers_data()
    {
        QTest::addColumn<GammaAt>("gammaOfRecord"); // place in the log (from 0) to its gamma
        QTest::addColumn<QString>("partlyKept");
        QTest::addColumn<QString>("notRead");
        QTest::addColumn<GammaAt>("gammaAt");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const QString why =
            QStringLiteral("条记录的伽马、第二道伽马或温度值不是数值（NaN 或无穷大），视为损坏，未读入");
        // Records 0 .. 2 m every 10 cm, gamma 100 plus the place: 104 and 105 CPS at 0.4 and 0.5 m by their neighbours.
        QTest::newRow("NaN, then +inf, inside the log")
            << GammaAt{{4, nan}, {5, inf}} << QStringLiteral("ZK5.grd：2 ") + why + QStringLiteral("（第 5、6 条）")
            << QString() << GammaAt{{0, 100.0}, {300, 103.0}, {400, 104.0}, {450, 104.5}, {500, 105.0}, {2000, 120.0}};
        QTest::newRow("-inf, the last record")
            << GammaAt{{20, -inf}} << QStringLiteral("ZK5.grd：1 ") + why + QStringLiteral("（第 21 条）") << QString()
            << GammaAt{{0, 100.0}, {1900, 119.0}};
        // Records 0 .. 1.2 m, none a number: the log is not read, and the box names the first ten.
        GammaAt none;
        for (int place = 0; place <= 12; ++place)
            none.insert(place, place % 3 == 1 ? inf : nan);
        QTest::newRow("no record a number")
            << none << QString()
            << QStringLiteral("ZK5.grd：13 ") + why +
                   QStringLiteral("（第 1、2、3、4、5、6、7、8、9、10 条等），没有可用的记录")
            << GammaAt();
    }
    void logWithValuesThatAreNoNumbers()
    {
        QFETCH(GammaAt, gammaOfRecord);
        QFETCH(QString, partlyKept);
        QFETCH(QString, notRead);
        QFETCH(GammaAt, gammaAt);
        const QString qsi = file("ZK5.qsi");
        QVERIFY(DataFileFixture::writeQsi(qsi, DataFileFixture::header(kWidth, 0), kRows, kEncoderStep));
        const QVector<int> depths = gammaAt.isEmpty() ? run(0, 1200) : run(0, 2000);
        QVERIFY(DataFileFixture::writeGammaLog(qsi, kWidth, 0, depths, 10, gammaOfRecord));

        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(notRead.isEmpty() ? QStringLiteral("以下伽马文件中有记录未读入")
                                       : QStringLiteral("以下伽马或深度文件未能读入"),
                     QStringLiteral("OK"));
        m_window->addDataFiles({qsi});
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), 1);
        const QString said = modal.seenTexts().join('\n');
        QVERIFY2(said.contains(m_dir->filePath(QStringLiteral("survey/")) + partlyKept + notRead), qPrintable(said));

        ModalHelper opening;
        QVERIFY(
            QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(*m_window), "selectedFile", Q_ARG(int, 0)));
        QVERIFY2(opening.isDone() && opening.seen().isEmpty(), qPrintable(opening.report()));
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::grDataExist(*m_window), !gammaAt.isEmpty());
        if (gammaAt.isEmpty())
            return;
        const QList<QSharedPointer<GrDataInfo>> window = MainWindowTestAccess::grDataList(*m_window);
        QVERIFY(!window.isEmpty());
        QCOMPARE(qRound(window.first()->depth * 1000.0), gammaAt.firstKey());
        QCOMPARE(qRound(window.last()->depth * 1000.0), gammaAt.lastKey());
        // Every sample lies between the records around it: none falls below the log's least sound value.
        for (const QSharedPointer<GrDataInfo> &s : window)
            QVERIFY2(s->gr_data >= 100.0 && s->gr_data <= 120.0,
                     qPrintable(QStringLiteral("%1 CPS at %2 m").arg(s->gr_data).arg(s->depth)));
        for (auto at = gammaAt.cbegin(); at != gammaAt.cend(); ++at) {
            const int k = at.key() - qRound(window.first()->depth * 1000.0);
            QVERIFY2(k >= 0 && k < window.size(), qPrintable(QString::number(at.key())));
            QCOMPARE(window.at(k)->gr_data, at.value());
        }
    }

    // A log an earlier version stored wholly above the surface, where no view reaches it: the hole opens without the
    // gamma page's actions.
    void logStoredAboveTheSurfaceHidesTheGammaPage()
    {
        const QString qsi = file("ZK6.qsi");
        QVERIFY(DataFileFixture::writeQsi(qsi, DataFileFixture::header(kWidth, 0), kRows, kEncoderStep));
        {
            ModalHelper modal;
            m_window->addDataFiles({qsi});
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        }
        {
            DataBaseOperation earlier(QStringLiteral("earlier_version"));
            QVERIFY(earlier.openDataBase(file("project.db")));
            earlier.setCurrentHoleFile(qsi);
            QVERIFY(earlier.createDataTable(DataBaseOperation::TableGrData));
            QVERIFY(earlier.createDataTable(DataBaseOperation::TableGrRock));
            QList<QSharedPointer<GrDataFileRecord>> records;
            for (int mm : run(-3000, -1000)) {
                auto r = QSharedPointer<GrDataFileRecord>::create();
                r->depth = mm;
                r->gr_data = 100;
                records << r;
            }
            MiscUtils::interpolateGrDataFileRecords(records);
            QVERIFY(earlier.insertGrDataList(records));
            earlier.releaseTableModels();
        }
        ModalHelper opening;
        QVERIFY(
            QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(*m_window), "selectedFile", Q_ARG(int, 0)));
        QVERIFY2(opening.isDone() && opening.seen().isEmpty(), qPrintable(opening.report()));
        QVERIFY(m_window->isFileOpened());
        QVERIFY(!MainWindowTestAccess::grDataExist(*m_window));
        QVERIFY(!action("activeViewGrCurve")->isVisible());
        QVERIFY(!action("activeToolGrMark")->isVisible());
    }

private:
    // An empty project opened by the window (no question: the add is asked for by the tests themselves).
    bool openEmptyProject()
    {
        const QString project = file("project.db");
        QFile empty(project);
        if (!empty.open(QIODevice::WriteOnly))
            return false;
        empty.close();
        ModalHelper modal;
        modal.expect(QStringLiteral("数据库新建成功"), QStringLiteral("否"));
        const bool opened = m_window->openStartupFile(project);
        return opened && modal.isDone();
    }
};

QTEST_MAIN(TestGammaLogAdd)
#include "tst_gammalogadd.moc"
