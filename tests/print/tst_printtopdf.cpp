// Printing to a PDF file replaces the earlier PDF of that name only with a whole one: a kill, a full disk or a
// cancel leaves the earlier file as it was; its end names the file written, or says why it failed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstdio>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "print/printerpreviewdialog.h"
#include "report/reporttestenv.h"
#include "support/dialoganswerer.h"
#include "support/filesizelimit.h"
#include "support/modalhelper.h"
#include "support/testwait.h"

namespace
{

constexpr char kLoopVariable[] = "ORBIS_PRINT_LOOP";
constexpr int kWidth = 646;
constexpr int kRows = 3000; // 2 mm a row: 10 .. 16 m

// A survey of 10 .. 16 m with its project, and settings that print `pages` image pages of one section each.
struct PrintSetup {
    ReportTestEnv env;
    DataBaseOperation db;
    QString qsi;

    bool make(int pages)
    {
        if (!env.reset())
            return false;
        MiscUtils::initRockTypeList();
        qsi = env.path(QStringLiteral("ZK7.qsi"));
        if (!ReportTestEnv::writeSurvey(qsi, db, env.path(QStringLiteral("p.db")), kWidth, kRows, 4, 1000,
                                        [](int c, int r) { return ReportTestEnv::rockPixel(c, r, kWidth - 6); }))
            return false;
        SystemConfig::setRecTitleText(QString());
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.0 + 0.05 * pages);
        SystemConfig::setRecSectionLen(0.05);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        return true;
    }

    void feed(PrinterPreviewDialog &d)
    {
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.05f;
        d.setShareData(header);
        d.setDataBaseOperation(&db);
        d.setDepthRange(10.0, 16.0);
        d.setExportFileName(qsi, QString(), false);
    }
};

void printTo(PrinterPreviewDialog &d, const QString &pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    d.drawPrintPreview(&printer);
}

// Prints to pdf, answering the boxes the print shows in order (the end's box by its OK); the texts they showed.
QStringList print(PrinterPreviewDialog &d, const QString &pdf, const QStringList &answers = {QStringLiteral("OK")})
{
    DialogAnswerer answerer(answers);
    printTo(d, pdf);
    return answerer.texts;
}

QString savedText(const QString &pdf)
{
    return QStringLiteral("PDF文件已保存到：\n") + QDir::toNativeSeparators(pdf);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pages of a PDF as poppler reads them; -1 when it cannot read the file.
int pdfPages(const QString &pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return -1;
    for (const QByteArray &line : info.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// The child of killedPrintLeavesWholePdf: prints to target again and again until killed; says "ready" after the
// first whole PDF.
int printLoop(const QString &target, int pages)
{
    PrintSetup setup;
    if (!setup.make(pages))
        return 2;
    PrinterPreviewDialog d;
    setup.feed(d);
    for (bool first = true;; first = false) {
        print(d, target);
        if (first) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

} // namespace

class TestPrintToPdf : public QObject
{
    Q_OBJECT

private slots:
    // A print killed at any moment leaves a whole PDF under the chosen name (the earlier one or the new one) and
    // nothing beside it.
    void killedPrintLeavesWholePdf()
    {
        if (!havePoppler())
            QSKIP("poppler-utils is not installed (scripts/install-deps.sh installs it)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/ZK7.pdf");
        constexpr int kPages = 30;

        QRandomGenerator random(17);
        for (int round = 0; round < 10; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QLatin1String(kLoopVariable), QStringLiteral("%1:%2").arg(kPages).arg(target));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
            QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 120000);
            QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
            // The moment only has to vary between rounds: nearly all of a print is spent drawing and writing.
            QThread::usleep(random.bounded(400000));
            child.kill();
            QVERIFY(child.waitForFinished(30000));

            const QByteArray pdf = bytesOf(target);
            QVERIFY2(pdf.startsWith("%PDF-"),
                     qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(pdf.size())));
            QVERIFY2(pdf.trimmed().endsWith("%%EOF"),
                     qPrintable(QStringLiteral("round %1: a torn PDF of %2 bytes").arg(round).arg(pdf.size())));
            QCOMPARE(pdfPages(target), kPages);
            // Only a kill in the instant of the fallback's rename can leave its hidden name; the next print
            // removes it.
            const QRegularExpression ours(QStringLiteral("^\\.ZK7\\.pdf\\.\\d+-\\d+$"));
            QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
            left.erase(std::remove_if(left.begin(), left.end(),
                                      [&](const QString &name) { return ours.match(name).hasMatch(); }),
                       left.end());
            QCOMPARE(left, QStringList{QStringLiteral("ZK7.pdf")});
        }
    }

    // Another program removes the hole once the print has read its marks: the pages cannot be read any more, and the
    // print says that the hole was removed, naming it, instead of writing blank pages; the earlier PDF stays.
    void holeRemovedWhilePrinting()
    {
        PrintSetup setup;
        QVERIFY(setup.make(3));
        // A project with its hole index, as the window's.
        setup.db.openDataTable(DataBaseOperation::TablePrimaryInfo, false);
        PrinterPreviewDialog d;
        setup.feed(d);
        const QString target = setup.env.path(QStringLiteral("removed.pdf"));
        print(d, target);
        const QByteArray earlier = bytesOf(target);
        QVERIFY(earlier.startsWith("%PDF-"));

        bool removed = false;
        connect(&d, &PrinterPreviewDialog::marksRead, this, [&]() {
            DataBaseOperation other(QStringLiteral("other_program"));
            removed = other.openDataBase(setup.env.path(QStringLiteral("p.db"))) && other.removeHoleFileData(setup.qsi);
            other.releaseTableModels();
        });
        const QStringList texts = print(d, target);
        QVERIFY(removed);
        QCOMPARE(texts.size(), 1);
        const QString said = texts.first();
        QVERIFY2(said.contains(QStringLiteral("未能写入")) &&
                     said.contains(QStringLiteral("ZK7 已被其他程序从工程中移除")) &&
                     !said.contains(QStringLiteral("占用")),
                 qPrintable(said));
        QCOMPARE(bytesOf(target), earlier);
    }

    // A disk that fills up half-way: the earlier PDF stays byte for byte and the user is told.
    void fullDiskKeepsEarlierPdf()
    {
        PrintSetup setup;
        QVERIFY(setup.make(2));
        PrinterPreviewDialog d;
        setup.feed(d);
        const QString target = setup.env.path(QStringLiteral("report.pdf"));
        print(d, target);
        const QByteArray earlier = bytesOf(target);
        QVERIFY(earlier.startsWith("%PDF-"));

        SystemConfig::setRecStopDepth(10.0 + 0.05 * 12);
        QStringList texts;
        {
            FileSizeLimit limit(earlier.size() / 2);
            QVERIFY(limit.isActive());
            texts = print(d, target);
        }
        // The failure alone: no word of a file saved.
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("未能写入")), qPrintable(texts.first()));
        QCOMPARE(bytesOf(target), earlier);
        QCOMPARE(
            QDir(QFileInfo(target).absolutePath()).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("report.pdf")});

        // With room again the print replaces it with the new, longer one.
        QCOMPARE(print(d, target), QStringList{savedText(target)});
        QVERIFY(bytesOf(target) != earlier);
        if (havePoppler())
            QCOMPARE(pdfPages(target), 12);
    }

    // The page title's text layer holds what the page shows: a search of the PDF for the hole number, or a depth
    // in the title, finds it (the CJK fonts' shaped Latin digits once came out of the text layer as nothing).
    void titleTextSearchable()
    {
        if (!havePoppler())
            QSKIP("poppler-utils is not installed (scripts/install-deps.sh installs it)");
        PrintSetup setup;
        QVERIFY(setup.make(2));
        SystemConfig::setBlRecTitle(true);
        SystemConfig::setRecTitleText(QStringLiteral("ZK01 钻孔成像 12.50m"));
        PrinterPreviewDialog d;
        setup.feed(d);
        const QString target = setup.env.path(QStringLiteral("title.pdf"));
        print(d, target);
        const int pages = pdfPages(target);
        QVERIFY(pages >= 2);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {target, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString layer = QString::fromUtf8(text.readAllStandardOutput());
        // Every image page carries the title.
        QVERIFY2(layer.count(QStringLiteral("ZK01 钻孔成像 12.50m")) >= 2, qPrintable(layer));
    }

    // The cover's table holds the survey's parameters; its text layer reads them whole, as the title's does: a
    // search of the PDF for "ZK01" or "UP90" finds them (shaped Latin digits once came out as nothing).
    void coverTextSearchable()
    {
        if (!havePoppler())
            QSKIP("poppler-utils is not installed (scripts/install-deps.sh installs it)");
        PrintSetup setup;
        QVERIFY(setup.make(1));
        SystemConfig::setBlRecTitle(true);
        SystemConfig::setRecTitleText(QStringLiteral("检测报告"));
        PrinterPreviewDialog d;
        setup.feed(d);
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.05f;
        const QStringList names = {QStringLiteral("钻孔编号："), QStringLiteral("钻孔方向："),
                                   QStringLiteral("初始深度(m)：")};
        const QStringList values = {QStringLiteral("ZK01"), QStringLiteral("UP90"), QStringLiteral("10.00")};
        for (int i = 0; i < names.size(); ++i) {
            LYNXheader::setFieldText(header->headerExt.customParamName[i], FileHeaderExt::kTextSize, names[i]);
            LYNXheader::setFieldText(header->headerExt.customParamValue[i], FileHeaderExt::kTextSize, values[i]);
        }
        d.setShareData(header);
        const QString target = setup.env.path(QStringLiteral("cover.pdf"));
        print(d, target);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                 QStringLiteral("1"), target, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString layer = QString::fromUtf8(text.readAllStandardOutput());
        // The values whole; a name's CJK glyphs may come out of poppler as their radicals' compatibility forms.
        QVERIFY2(layer.contains(names[0]), qPrintable(layer));
        for (const QString &value : values)
            QVERIFY2(layer.contains(value), qPrintable(layer));
    }

    // A print ends with a box naming the PDF it wrote, as the Word report and the workbooks name theirs; the user
    // reads it and puts it away with a key.
    void endNamesThePdf_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("key");
        QTest::newRow("Return") << QStringLiteral("out") << QStringLiteral("key:Return");
        QTest::newRow("Enter") << QStringLiteral("out") << QStringLiteral("key:Enter");
        QTest::newRow("Esc") << QStringLiteral("out") << QStringLiteral("key:Esc");
        QTest::newRow("Space") << QStringLiteral("out") << QStringLiteral("key:Space");
        QTest::newRow("a folder named with spaces and Chinese")
            << QStringLiteral("钻孔 报告 #1") << QStringLiteral("key:Return");
    }
    void endNamesThePdf()
    {
        QFETCH(QString, folder);
        QFETCH(QString, key);
        PrintSetup setup;
        QVERIFY(setup.make(2));
        PrinterPreviewDialog d;
        setup.feed(d);
        QVERIFY(QDir().mkpath(setup.env.path(folder)));
        const QString target = setup.env.path(folder + QStringLiteral("/ZK7.pdf"));
        DialogAnswerer answers({key});
        printTo(d, target);
        QCOMPARE(answers.texts, QStringList{savedText(target)});
        // The key put it away.
        QVERIFY2(answers.failures.isEmpty(), qPrintable(answers.failures.join('\n')));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(bytesOf(target).startsWith("%PDF-"));
        if (havePoppler())
            QCOMPARE(pdfPages(target), 2);
    }

    // Printing shows its progress; a cancel stops it, leaves the earlier PDF as it was and says so, in the words
    // a cancelled Word report uses.
    void cancelKeepsEarlierPdf()
    {
        PrintSetup setup;
        QVERIFY(setup.make(2));
        PrinterPreviewDialog d;
        setup.feed(d);
        const QString target = setup.env.path(QStringLiteral("report.pdf"));
        print(d, target);
        const QByteArray earlier = bytesOf(target);
        QVERIFY(earlier.startsWith("%PDF-"));

        SystemConfig::setRecStopDepth(10.0 + 0.05 * 40);
        ModalHelper modal;
        modal.expect(QString(), QStringLiteral("取消"));
        modal.expect(QStringLiteral("已取消，原有文件保持不变"), QStringLiteral("OK"));
        printTo(d, target);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), 2);
        QCOMPARE(modal.seen().first().className, QStringLiteral("QProgressDialog"));
        QCOMPARE(modal.seen().last().className, QStringLiteral("QMessageBox"));
        QCOMPARE(bytesOf(target), earlier);
    }
};

int main(int argc, char **argv)
{
    const QString loop = qEnvironmentVariable(kLoopVariable);
    QApplication app(argc, argv);
    if (!loop.isEmpty()) {
        const int colon = loop.indexOf(QLatin1Char(':'));
        return printLoop(loop.mid(colon + 1), loop.left(colon).toInt());
    }
    TestPrintToPdf test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printtopdf.moc"
