// The project information command and the import commands of the main window: which file-list row they
// write, what a failed companion-file save leaves behind, and imports that read nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>

#include "app/progressdialog.h"
#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "datafiles/miscutils.h"
#include "mainwindow/imagefileinfowidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "print/workbookmodel.h"
#include "print/workbookwriter.h"
#include "support/mainwindowtestaccess.h"
#include "support/projectdbfixture.h"

namespace
{

// Answers the modal dialogs of one command: fills the project information form, picks a file in a file
// dialog, presses "是" (or the only button) in message boxes; the progress dialog is left to its worker.
class DialogDriver : public QObject
{
public:
    std::function<void(ImageFileInfoWidget *)> fillForm;
    QString file;
    QStringList messages;

    DialogDriver()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &DialogDriver::poll);
        m_timer.start();
    }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == m_last || qobject_cast<ProgressDialog *>(w))
            return;
        m_last = w;
        if (auto *form = qobject_cast<ImageFileInfoWidget *>(w)) {
            if (fillForm)
                fillForm(form);
            form->findChild<QPushButton *>(QStringLiteral("btnConfirm"))->click();
        } else if (auto *fd = qobject_cast<QFileDialog *>(w)) {
            fd->selectFile(file);
            QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            messages << box->text();
            QAbstractButton *press = box->buttons().value(0);
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("是"))
                    press = b;
            press->click();
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            d->reject();
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
};

} // namespace

class TestInfoAndImportCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void projectInfoWritesTheOpenFilesRow();
    void failedCompanionSaveChangesNoDatabase();
    void templateImportThatReadsNothingChangesNothing();
    void markImportThatReadsNothingChangesNothing();
    void markImportCountsSkippedRows();

private:
    QVariant diameterOf(const QString &path);
    int rowOf(const QString &path);

    QTemporaryDir m_root;
    ProjectDbFixture *m_fx = nullptr;
    MainWindow *m_w = nullptr;
    QString m_fileA, m_fileB;
};

void TestInfoAndImportCommands::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_root.path().toUtf8());
}

void TestInfoAndImportCommands::init()
{
    m_fx = new ProjectDbFixture;
    m_w = new MainWindow;
    m_fileA = m_fx->path(QStringLiteral("HOLE-A.qsi"));
    m_fileB = m_fx->path(QStringLiteral("HOLE-B.qsi"));
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    QVERIFY(db->openDataBase(m_fx->projectPath()));
    db->openDataTable(0, true);
    db->openDataTable(1, true);

    FileHeader *h = MainWindowTestAccess::fileHeader(*m_w);
    h->nFileType = 5;
    h->lynxHeader.bore_diameter = 91;
    h->lynxHeader.total_pulses = 20000;
    MiscUtils::setQsiFilePulseStep(h, 10000);
    db->insertDrillHoleInfoRow(*h, m_fileA);
    db->insertDrillHoleInfoRow(*h, m_fileB);
    db->setCurrentHoleFile(m_fileB);
    db->openDataTable(2, true);
    MainWindowTestAccess::setDataFilePath(*m_w, m_fileB);

    // The file table shows both files with the OTHER file's row selected.
    QStringList names, paths;
    QVector<double> diameters, depths, sizes;
    QVector<int> pixels, times;
    db->getDrillHoleInfoList(names, diameters, depths, paths, sizes, pixels, times);
    ShowDataWidget *view = MainWindowTestAccess::viewContainer(*m_w);
    view->setFileList(names, diameters, depths, paths, sizes, pixels, times);
    auto *table = view->findChild<ShowDataBaseWidget *>();
    QVERIFY(table);
    table->setCurrentCell(rowOf(m_fileA), 0);
    QCOMPARE(view->getCurrentRow(), rowOf(m_fileA));
}

void TestInfoAndImportCommands::cleanup()
{
    delete m_w;
    m_w = nullptr;
    delete m_fx;
    m_fx = nullptr;
}

int TestInfoAndImportCommands::rowOf(const QString &path)
{
    QStringList paths;
    MainWindowTestAccess::database(*m_w)->getHoleFilePathList(paths);
    return paths.indexOf(path);
}

QVariant TestInfoAndImportCommands::diameterOf(const QString &path)
{
    PlainSql sql(m_fx->projectPath());
    return sql.scalar(QStringLiteral("SELECT hole_diameter FROM table_primary_info WHERE file_path = ?"), {path});
}

void TestInfoAndImportCommands::projectInfoWritesTheOpenFilesRow()
{
    // The companion file exists, so the save succeeds.
    QFile qsx(m_fx->path(QStringLiteral("HOLE-B.qsx")));
    QVERIFY(qsx.open(QIODevice::WriteOnly));
    QVERIFY(qsx.write(QByteArray(10752, '\0')) == 10752);
    qsx.close();

    DialogDriver driver;
    driver.fillForm = [](ImageFileInfoWidget *form) {
        form->findChild<QLineEdit *>(QStringLiteral("lEditDiameter"))->setText(QStringLiteral("120"));
    };
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_actionInfoProject_triggered"));
    QCOMPARE(diameterOf(m_fileB).toInt(), 120);
    QCOMPARE(diameterOf(m_fileA).toInt(), 91);
    QCOMPARE(int(MainWindowTestAccess::fileHeader(*m_w)->lynxHeader.bore_diameter), 120);
    // The companion file holds the new diameter (image header +80).
    QVERIFY(qsx.open(QIODevice::ReadOnly));
    const QByteArray bytes = qsx.readAll();
    qint16 stored = 0;
    std::memcpy(&stored, bytes.constData() + 80, 2);
    QCOMPARE(int(stored), 120);
    QVERIFY2(driver.messages.isEmpty(), qPrintable(driver.messages.join('|')));
}

void TestInfoAndImportCommands::failedCompanionSaveChangesNoDatabase()
{
    // No companion file: the save fails, the database and the record stay as they were, and the user is told.
    DialogDriver driver;
    driver.fillForm = [](ImageFileInfoWidget *form) {
        form->findChild<QLineEdit *>(QStringLiteral("lEditDiameter"))->setText(QStringLiteral("120"));
        form->findChild<QLineEdit *>(QStringLiteral("lEditHoleName"))->setText(QStringLiteral("ZK-9"));
    };
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_actionInfoProject_triggered"));
    QCOMPARE(diameterOf(m_fileB).toInt(), 91);
    QCOMPARE(int(MainWindowTestAccess::fileHeader(*m_w)->lynxHeader.bore_diameter), 91);
    QCOMPARE(MainWindowTestAccess::fileHeader(*m_w)->lynxHeader.boreNumberText(), QString());
    QCOMPARE(driver.messages.size(), 2);
    QVERIFY(driver.messages.at(0).contains(QStringLiteral("保存文件失败")));
    QVERIFY(driver.messages.at(1).contains(QStringLiteral("数据库未作修改")));
}

void TestInfoAndImportCommands::templateImportThatReadsNothingChangesNothing()
{
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    QSharedPointer<RockDescTempInfo> own(new RockDescTempInfo);
    own->desc_type = 2;
    own->desc_info = QStringLiteral("本项目模板");
    QVERIFY(db->insertRockDescTempList({own}));
    QList<QSharedPointer<RockDescTempInfo>> before;
    db->getRockDescTempList(before);

    QFile workbook(m_fx->path(QStringLiteral("empty.xlsx")));
    QVERIFY(workbook.open(QIODevice::WriteOnly));
    workbook.close();
    DialogDriver driver;
    driver.file = workbook.fileName();
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeFileRockDescUp_triggered"));

    QList<QSharedPointer<RockDescTempInfo>> after;
    db->getRockDescTempList(after);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.last()->desc_info, QStringLiteral("本项目模板"));
    QCOMPARE(driver.messages.size(), 1);
    QVERIFY(driver.messages.first().contains(QStringLiteral("未作修改")));
}

void TestInfoAndImportCommands::markImportThatReadsNothingChangesNothing()
{
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    RockDescInfo mark;
    mark.start_depth = 3.5;
    mark.rock_desc = QStringLiteral("保留");
    QVERIFY(db->insertRockDescInfoRow(mark));
    QList<QSharedPointer<RockDescInfo>> stored;
    db->getRockDescInfoList(stored);
    MainWindowTestAccess::setRockDescList(*m_w, stored);

    QFile workbook(m_fx->path(QStringLiteral("old.xlsx")));
    QVERIFY(workbook.open(QIODevice::WriteOnly));
    workbook.close();
    DialogDriver driver;
    driver.file = workbook.fileName();
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeToolOldRockExcel_triggered"));

    QList<QSharedPointer<RockDescInfo>> after;
    db->getRockDescInfoList(after);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first()->rock_desc, QStringLiteral("保留"));
    QCOMPARE(driver.messages.size(), 2); // the confirmation, then "nothing read"
    QVERIFY(driver.messages.at(0).contains(QStringLiteral("本次操作将删除所有已有记录")));
    QVERIFY(driver.messages.at(1).contains(QStringLiteral("已有记录未作修改")));
}

void TestInfoAndImportCommands::markImportCountsSkippedRows()
{
    // A geological list whose second row holds a dip direction no number can be (1e300): the first row is
    // imported, the second skipped, and the message says so.
    WorkbookModel book;
    WorkbookSheet &sheet = book.sheet(0);
    const QStringList titles{"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"};
    for (int c = 0; c < titles.size(); ++c)
        sheet.setCell(1, c + 1, titles.at(c));
    sheet.setCell(2, 2, QStringLiteral("5.00 ～ 5.50"));
    sheet.setCell(2, 4, QStringLiteral("120.00SE"));
    sheet.setCell(2, 5, QStringLiteral("∠30.00"));
    sheet.setCell(2, 6, QStringLiteral("好行"));
    sheet.setCell(3, 2, QStringLiteral("6.00 ～ 6.50"));
    sheet.setCell(3, 4, 1e300);
    sheet.setCell(3, 5, QStringLiteral("∠30.00"));
    sheet.setCell(3, 6, QStringLiteral("坏行"));
    const QString file = m_fx->path(QStringLiteral("skipped.xlsx"));
    QVERIFY(WorkbookWriter::write(book, file));

    DialogDriver driver;
    driver.file = file;
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeToolCurrRockExcel_triggered"));

    QList<QSharedPointer<RockDescInfo>> after;
    MainWindowTestAccess::database(*m_w)->getRockDescInfoList(after);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first()->rock_desc, QStringLiteral("好行"));
    QCOMPARE(after.first()->h_angle, 120.0);
    QCOMPARE(driver.messages.size(), 2); // the confirmation, then the count
    QVERIFY2(driver.messages.at(1).contains(QStringLiteral("已导入 1 条记录")), qPrintable(driver.messages.at(1)));
    QVERIFY2(driver.messages.at(1).contains(QStringLiteral("另有 1 行")), qPrintable(driver.messages.at(1)));
}

QTEST_MAIN(TestInfoAndImportCommands)
#include "tst_infoandimportcommands.moc"
