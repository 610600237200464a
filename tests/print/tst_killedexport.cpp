// A report or workbook export killed at any moment (power cut, crash) must leave the folder as the user
// had it: the older document of that name or the new one, and no hidden temporary copy beside it.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstdio>

#include "print/workbookmodel.h"
#include "print/workbookwriter.h"
#include "report/docxdocument.h"
#include "report/docxwriter.h"

namespace
{

constexpr char kLoopVariable[] = "ORBIS_KILLED_EXPORT_LOOP";

// A picture of noise, so that the report is large enough that most kills land inside a write.
QString writeNoisePicture(const QString &folder)
{
    QImage image(900, 900, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    const QString path = folder + QStringLiteral("/noise.png");
    return image.save(path) ? path : QString();
}

DocxDocument sampleReport(const QString &picture)
{
    DocxDocument document;
    DocxParagraph paragraph;
    for (int i = 0; i < 3; ++i) {
        DocxRun run;
        run.kind = DocxRun::Picture;
        run.text = picture;
        run.pictureSize = QSizeF(200, 200);
        paragraph.runs << run;
    }
    document.body.first().paragraph = paragraph;
    return document;
}

WorkbookModel sampleWorkbook()
{
    WorkbookModel model;
    for (int row = 0; row < 4000; ++row)
        for (int column = 0; column < 8; ++column)
            model.sheet(0).setCell(row, column, QStringLiteral("钻孔 %1-%2").arg(row).arg(column));
    return model;
}

// Writes the document to target again and again until killed; says "ready" after the first whole one.
int writeLoop(const QString &kind, const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath() + QStringLiteral("/../pictures");
    QDir().mkpath(folder);
    const QString picture = kind == QLatin1String("docx") ? writeNoisePicture(folder) : QString();
    const DocxDocument report = sampleReport(picture);
    const WorkbookModel workbook = sampleWorkbook();
    for (bool first = true;; first = false) {
        const bool ok = kind == QLatin1String("docx") ? DocxWriter::write(report, target)
                                                      : WorkbookWriter::write(workbook, target);
        if (!ok)
            return 2;
        if (first) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

} // namespace

class TestKilledExport : public QObject
{
    Q_OBJECT

private slots:
    void killedMidWriteLeavesNoTrace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Word report") << QStringLiteral("docx");
        QTest::newRow("workbook") << QStringLiteral("xlsx");
    }

    void killedMidWriteLeavesNoTrace()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/report.") + kind;

        QRandomGenerator random(11);
        for (int round = 0; round < 12; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QLatin1String(kLoopVariable), kind + QLatin1Char(':') + target);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
            // Ready once a first whole document stands; later rounds overwrite the one of the round before.
            QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 60000);
            QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
            // Let it get somewhere inside a later write; the moment only has to vary between rounds.
            QThread::usleep(random.bounded(200000));
            child.kill();
            QVERIFY(child.waitForFinished(30000));

            // Nothing but the document, except in the one instant between a finished file getting its hidden
            // name and its rename over the document: that name the next export removes.
            const QRegularExpression ours(QStringLiteral("^\\.report\\.%1\\.\\d+-\\d+$").arg(kind));
            QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
            left.erase(std::remove_if(left.begin(), left.end(),
                                      [&](const QString &name) { return ours.match(name).hasMatch(); }),
                       left.end());
            QCOMPARE(left, QStringList{QFileInfo(target).fileName()});
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // A whole zip package starts with a local header and ends with the end-of-central-directory record.
            QVERIFY(bytes.startsWith("PK\x03\x04"));
            QVERIFY(bytes.lastIndexOf("PK\x05\x06") >= bytes.size() - 22 - 0xffff);
        }
        // An export that runs to its end leaves the folder with the document alone.
        QVERIFY(kind == QLatin1String("docx") ? DocxWriter::write(DocxDocument(), target)
                                              : WorkbookWriter::write(WorkbookModel(), target));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QFileInfo(target).fileName()});
    }
};

int main(int argc, char **argv)
{
    const QString loop = qEnvironmentVariable(kLoopVariable);
    if (!loop.isEmpty()) {
        QGuiApplication app(argc, argv);
        const int colon = loop.indexOf(QLatin1Char(':'));
        return writeLoop(loop.left(colon), loop.mid(colon + 1));
    }
    QGuiApplication app(argc, argv);
    TestKilledExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedexport.moc"
