// The start folder of the file pickers: the remembered folder while it exists, else a fallback that
// is stored at once.
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/startfolder.h"
#include "support/logcapture.h"

namespace
{
// Stands in for the stored setting. It is global because resolve is given plain functions, which
// cannot capture a local variable.
QString g_setting;
QString getSetting()
{
    return g_setting;
}
void setSetting(const QString &value)
{
    g_setting = value;
}
} // namespace

class TestStartFolder : public QObject
{
    Q_OBJECT

private slots:
    void rememberedFolder_data()
    {
        QTest::addColumn<QString>("remembered"); // relative to a temporary folder; "<empty>" for none
        QTest::addColumn<bool>("kept");
        QTest::newRow("existing") << "kept" << true;
        QTest::newRow("gone") << "gone" << false;
        QTest::newRow("empty") << "<empty>" << false;
        // The path exists but is not a folder, so a bare existence check would wrongly keep it.
        QTest::newRow("a file") << "file.txt" << false;
    }

    void rememberedFolder()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("kept")));
        QFile f(dir.filePath("file.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A name such as "gone" becomes a path inside the temporary folder, while the marker gives
        // an empty setting.
        g_setting = remembered == "<empty>" ? QString() : dir.filePath(remembered);
        const QString before = g_setting;
        // The capture must exist before resolve runs, or the logged line would be missed.
        LogCapture log;
        const QString folder = StartFolder::resolve(&getSetting, &setSetting);
        if (kept) {
            QCOMPARE(folder, before);
            QCOMPARE(g_setting, before);
        } else {
            QCOMPARE(folder, StartFolder::fallbackFolder());
            QCOMPARE(g_setting, folder);
            // For the empty row nothing follows the prefix, so only the fixed part of the message
            // is checked.
            QVERIFY(log.contains(QStringLiteral("此目录不存在 strPath ... ") + before));
            // Stored, so the next opening starts there without another rewrite.
            g_setting = folder;
            // The fallback exists, so this second call takes the branch that returns the setting
            // unchanged.
            QCOMPARE(StartFolder::resolve(&getSetting, &setSetting), folder);
        }
    }

    void fallbackExists()
    {
        const QString fallback = StartFolder::fallbackFolder();
        QVERIFY(QDir(fallback).exists());
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // The expected folder is worked out here independently: the desktop if it exists,
        // otherwise the home folder.
        QCOMPARE(fallback, QDir(desktop).exists() ? desktop : QDir::homePath());
    }
};

QTEST_MAIN(TestStartFolder)
#include "tst_startfolder.moc"
