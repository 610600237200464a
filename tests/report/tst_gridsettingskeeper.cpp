// The rows and columns per page a drawing lowers come back when it ends, written only where they changed.
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/systemconfig.h"
#include "report/gridsettingskeeper.h"
#include "support/logcapture.h"

// Each data row starts from 2 rows and 4 columns, creates a keeper, lowers the settings and
// destroys the keeper. The test then checks that both values are back and counts the save messages
// logged meanwhile, one expected per setting that differed.
class TestGridSettingsKeeper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
        SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
    }

    void restoresWhatChanged_data()
    {
        QTest::addColumn<int>("lowerRows");
        QTest::addColumn<int>("lowerCols");
        QTest::addColumn<int>("writesBack");
        QTest::newRow("nothing lowered") << 2 << 4 << 0;
        // Rows stay at 2 and columns drop from 4 to 1, so one save is expected.
        QTest::newRow("columns lowered") << 2 << 1 << 1;
        QTest::newRow("rows and columns lowered") << 1 << 2 << 2;
    }
    void restoresWhatChanged()
    {
        QFETCH(int, lowerRows);
        QFETCH(int, lowerCols);
        QFETCH(int, writesBack);
        SystemConfig::setRecImageRows(2);
        SystemConfig::setRecImageCols(4);
        // Created between the two pairs of setters, so that 2 and 4 are the values to bring back;
        // held by pointer so that reset() can end it before the checks.
        auto keeper = std::make_unique<GridSettingsKeeper>();
        SystemConfig::setRecImageRows(lowerRows);
        SystemConfig::setRecImageCols(lowerCols);
        QCOMPARE(SystemConfig::getRecImageCols(), lowerCols);

        // Starts after the setters above, keeping their own saves out of the count.
        LogCapture log;
        keeper.reset(); // the drawing ends
        QCOMPARE(SystemConfig::getRecImageRows(), 2);
        QCOMPARE(SystemConfig::getRecImageCols(), 4);
        QCOMPARE(log.messages().filter(QRegularExpression(QStringLiteral("^保存系统配置 \\.\\.\\. "))).size(),
                 writesBack);
    }
};

QTEST_GUILESS_MAIN(TestGridSettingsKeeper)
#include "tst_gridsettingskeeper.moc"
