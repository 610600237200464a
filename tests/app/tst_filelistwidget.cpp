/*
 * Drives a FileListWidget against files of chosen sizes in temporary folders and checks which
 * names it lists, which one is current and when it emits selectedFile. Each test builds its own
 * widget, so no selection or suffix passes from one test to the next. The usual path is to make
 * the files, hand one to the widget as the current file and compare the list taken from its
 * folder. Child widgets are found by object name, so those names are part of what is tested.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/filelistwidget.h"

namespace
{
void makeFile(const QString &path, qint64 size)
{
    // resize() gives the file its length without any content being written, as only the size
    // counts here. A failing QVERIFY returns from this helper alone; the calling test runs on,
    // marked as failed.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}
} // namespace

class TestFileListWidget : public QObject
{
    Q_OBJECT
private slots:
    void builtInCode()
    {
        FileListWidget widget;
        QCOMPARE(widget.findChild<QLabel *>("labelCurrentDirName")->text(), QStringLiteral("当前目录"));
        QVERIFY(!widget.findChild<QLineEdit *>("editCurrentDir")->isEnabled());
        QVERIFY(widget.findChild<QListWidget *>("listWidgetFileName"));
        // With nothing listed, the index is -1 and not 0, which would be the first row.
        QCOMPARE(widget.getSelectedIndex(), -1);
    }

    // Files that hold no more than their header are left out.
    void emptyFilesLeftOut_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("listed");
        // This row and the next pin the limit: 512 bytes is left out, 513 is listed.
        QTest::newRow("qsi header only") << "qsi" << qint64(512) << false;
        QTest::newRow("qsi one row byte") << "qsi" << qint64(513) << true;
        QTest::newRow("qsg header only") << "qsg" << qint64(512) << false;
        QTest::newRow("qnv header only") << "qnv" << qint64(100) << false;
        QTest::newRow("qsw header only") << "qsw" << qint64(512) << false;
        QTest::newRow("txt empty") << "txt" << qint64(0) << false;
        QTest::newRow("txt one byte") << "txt" << qint64(1) << true;
        // The 512 bytes that drop a qsi file do not drop a grd one: the limit depends on the
        // suffix.
        QTest::newRow("grd 512") << "grd" << qint64(512) << true;
        // The limit is looked up by the suffix as spelt, so QSI does not get the limit of qsi.
        QTest::newRow("upper case QSI") << "QSI" << qint64(512) << true;
    }
    void emptyFilesLeftOut()
    {
        QFETCH(QString, suffix);
        QFETCH(qint64, size);
        QFETCH(bool, listed);
        QTemporaryDir dir;
        // 4096 bytes is above every limit in the table, so the current file itself stays listed in
        // each row.
        makeFile(dir.filePath("current." + suffix), 4096);
        makeFile(dir.filePath("other." + suffix), size);
        // Large enough to be listed, so only its suffix can keep it out; with it the count below
        // would be one too high.
        makeFile(dir.filePath("else.zzz"), 4096);

        FileListWidget widget;
        // The spy must stand before setCurrentFile(), whose one signal it counts.
        QSignalSpy selected(&widget, &FileListWidget::selectedFile);
        widget.setCurrentFile(dir.filePath("current." + suffix));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(widget.getCurrentDir(), QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(widget.findChild<QLineEdit *>("editCurrentDir")->text(), widget.getCurrentDir());
        QCOMPARE(widget.getSuffix(), suffix);
        QCOMPARE(widget.getFileNameList().contains("other." + suffix), listed);
        // For qsi, 513 bytes gives current and other, so 2; 512 bytes leaves current alone, so 1.
        QCOMPARE(widget.getFileCount(), listed ? 2 : 1);
        QCOMPARE(widget.getFilePath(widget.getSelectedIndex()), dir.path() + "/current." + suffix);
    }

    void currentEmptyFileReplacedByFirstRemaining()
    {
        QTemporaryDir dir;
        makeFile(dir.filePath("a.qsi"), 600);
        makeFile(dir.filePath("b.qsi"), 700);
        makeFile(dir.filePath("c.qsi"), 512);
        FileListWidget widget;
        // True although c.qsi, at 512 bytes, is left out of the list: the result does not say that
        // the file is listed.
        QVERIFY(widget.openCurrentFile(dir.filePath("c.qsi")));
        QCOMPARE(widget.getFileNameList(), QStringList({"a.qsi", "b.qsi"}));
        QCOMPARE(widget.getCurrentFileName(), QStringLiteral("a.qsi"));
        QCOMPARE(widget.getSelectedIndex(), 0);

        // Nothing else remains: an empty list and no current file.
        QTemporaryDir lone;
        makeFile(lone.filePath("x.qsi"), 10);
        FileListWidget other;
        QVERIFY(other.openCurrentFile(lone.filePath("x.qsi")));
        QCOMPARE(other.getFileCount(), 0);
        QVERIFY(other.getCurrentFileName().isEmpty());
        // Index 0 is past the end of an empty list and gives an empty path.
        QVERIFY(other.getFilePath(0).isEmpty());
    }

    void openCurrentFileChecksPath()
    {
        FileListWidget widget;
        QSignalSpy selected(&widget, &FileListWidget::selectedFile);
        QVERIFY(!widget.openCurrentFile(QString()));
        QVERIFY(!widget.openCurrentFile("/no/such/file.qsi"));
        QTemporaryDir dir;
        makeFile(dir.filePath("a.qsi"), 600);
        QVERIFY(widget.openCurrentFile(dir.filePath("a.qsi")));
        // Two refused paths and one accepted, and still no signal: unlike setCurrentFile(),
        // openCurrentFile() does not emit selectedFile.
        QCOMPARE(selected.count(), 0);
        QCOMPARE(widget.getFileCount(), 1);
    }

    // The filter and the folder both fit a.qsi, and its 600 bytes are above the limit, yet a
    // refresh lists nothing until a current file has been set.
    void noCurrentFileListsNothing()
    {
        QTemporaryDir dir;
        makeFile(dir.filePath("a.qsi"), 600);
        FileListWidget widget;
        widget.setSuffixFilter("*.qsi", "qsi");
        widget.setCurrentDirFromPath(dir.filePath("a.qsi"));
        widget.refreshFileList();
        QCOMPARE(widget.getFileCount(), 0);
    }

    void doubleClickSelects()
    {
        QTemporaryDir dir;
        for (const char *name : {"a.qsi", "b.qsi", "c.qsi"})
            makeFile(dir.filePath(name), 1000);
        FileListWidget widget;
        widget.setCurrentFile(dir.filePath("b.qsi"));
        widget.show();
        // The clicks below need the list laid out, as their positions come from its item
        // rectangles.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        auto *list = widget.findChild<QListWidget *>("listWidgetFileName");
        QCOMPARE(list->currentRow(), 1);
        // Made after setCurrentFile(), so the signal from that call is not in the counts below.
        QSignalSpy selected(&widget, &FileListWidget::selectedFile);

        auto doubleClick = [list](int row) {
            // visualItemRect() is in viewport coordinates, so the mouse events go to the viewport
            // and not to the list itself.
            const QPoint pos = list->visualItemRect(list->item(row)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        };
        doubleClick(1); // already selected: nothing
        QCOMPARE(selected.count(), 0);
        doubleClick(2);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(widget.getSelectedIndex(), 2);
        QCOMPARE(widget.getCurrentFileName(), QStringLiteral("c.qsi"));

        // Row 2 is both current and last: the selection moves back to row 1, and that change emits
        // the second signal.
        widget.removeFile(2);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(widget.getFileCount(), 2);
        QCOMPARE(widget.getSelectedIndex(), 1);
        QVERIFY(QFile::exists(dir.filePath("c.qsi"))); // the file on disk stays

        widget.clearFileList();
        QCOMPARE(list->count(), 0);
        QCOMPARE(widget.getSelectedIndex(), -1);
        QVERIFY(widget.getSuffix().isEmpty());
    }
};

QTEST_MAIN(TestFileListWidget)
#include "tst_filelistwidget.moc"
