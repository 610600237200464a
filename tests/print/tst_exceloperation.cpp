// The Excel worker's own state: setters, clearing, the posted task slots, and import instances made on
// threads of their own.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <thread>

#include "print/exceloperation.h"
#include "print/workbookwriter.h"
#include "support/testwait.h"

class TestExcelOperation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The setters copy the lists: the caller's later changes do not reach the worker, while the records
    // themselves are the very ones the caller holds.
    void settersCopyTheLists()
    {
        ExcelOperation op;
        QList<QSharedPointer<RockDescInfo>> marks{QSharedPointer<RockDescInfo>::create()};
        QList<QSharedPointer<TrackPointInfo>> stations{QSharedPointer<TrackPointInfo>::create()};
        QList<QSharedPointer<RockDescTempInfo>> templates{QSharedPointer<RockDescTempInfo>::create()};
        QSharedPointer<FileHeader> header(new FileHeader());
        op.setRockDescList(marks);
        op.setTrackDataList(stations);
        op.setRockDescTempList(templates);
        op.setShareData(header);
        op.setHeaderList({"a", "b"});
        marks.append(QSharedPointer<RockDescInfo>::create());
        stations.clear();
        templates.append(QSharedPointer<RockDescTempInfo>::create());
        QCOMPARE(op.rockDescList().size(), 1);
        QCOMPARE(op.trackDataList().size(), 1);
        QCOMPARE(op.rockDescTempList().size(), 1);
        QCOMPARE(op.rockDescList().first().data(), marks.first().data());
        QCOMPARE(op.shareData().data(), header.data());

        op.clearExportData();
        QVERIFY(op.rockDescList().isEmpty());
        QVERIFY(op.trackDataList().isEmpty());
        QCOMPARE(op.rockDescTempList().size(), 1);
        QCOMPARE(op.headerList(), (QStringList{"a", "b"}));
        QCOMPARE(op.shareData().data(), header.data());

        op.rowList()->append({1, 2});
        QCOMPARE(op.rowList()->size(), 1);
        op.clearHeaderList();
        QVERIFY(op.headerList().isEmpty());
    }

    // The tasks are slots the front end posts by their signature; without a workbook name each ends with
    // failure, so nothing waits for ever.
    void postedTasksReport()
    {
        ExcelOperation op;
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        for (const char *slot :
             {"createQsiNewExcelDoWorker()", "createRockDescExcelDoWorker()", "createRockDescTempExcelDoWorker()"}) {
            QVERIFY(op.metaObject()->indexOfSlot(slot) >= 0);
            QTimer::singleShot(0, &op, (QByteArray("1") + slot).constData());
        }
        const auto finished = [&spy]() {
            int ends = 0;
            for (const auto &args : spy) {
                if (args.at(0).toInt() == 0)
                    ++ends;
                else if (args.at(0).toInt() == 1)
                    return -1; // a success without a workbook
            }
            return ends;
        };
        WAIT_COMPARE(finished(), 3);
        op.emitProgressPrompt(42);
        QCOMPARE(spy.last().at(0).toInt(), 42);
    }

    // Import instances are made without a parent on threads of their own and work on their own state:
    // two reading different workbooks at once, while the export instance keeps its file name.
    void importInstancesOnOwnThreads()
    {
        QStringList files;
        for (int k = 0; k < 2; ++k) {
            WorkbookModel m;
            for (int r = 1; r <= 2000; ++r)
                m.sheet(0).setCell(r, 1, QStringLiteral("book%1 row%2").arg(k).arg(r));
            files << m_dir.filePath(QStringLiteral("book%1.xlsx").arg(k));
            QVERIFY(WorkbookWriter::write(m, files.last()));
        }
        ExcelOperation exportInstance;
        exportInstance.setFileName(m_dir.filePath("export.xlsx"));

        QString seen[2];
        bool ownThread[2] = {false, false};
        std::vector<std::thread> threads;
        for (int k = 0; k < 2; ++k) {
            threads.emplace_back([&, k] {
                QSharedPointer<ExcelOperation> excel(new ExcelOperation(nullptr));
                ownThread[k] = excel->thread() == QThread::currentThread();
                excel->setFileName(files[k]);
                if (excel->openWorkbook(excel->getFileName()))
                    seen[k] = excel->getCellValue(2000, 1).toString();
                excel->close(false);
            });
        }
        for (auto &t : threads)
            t.join();
        QVERIFY(ownThread[0] && ownThread[1]);
        QCOMPARE(seen[0], QStringLiteral("book0 row2000"));
        QCOMPARE(seen[1], QStringLiteral("book1 row2000"));
        QCOMPARE(exportInstance.getFileName(), m_dir.filePath("export.xlsx"));
        QVERIFY(!exportInstance.workbook());
    }
};

QTEST_GUILESS_MAIN(TestExcelOperation)
#include "tst_exceloperation.moc"
