#include "mainwindow/excelimportrunner.h"

#include <QDialog>
#include <QSharedPointer>

#include <atomic>
#include <memory>
#include <thread>

#include "app/progressdialog.h"
#include "print/exceloperation.h"

namespace
{

struct WorkerState {
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
};

} // namespace

bool ExcelImportRunner::run(const QString &path, ProgressDialog *dialog, const Operation &operation)
{
    auto state = std::make_shared<WorkerState>();
    // Progress of this run is delivered through this object only: when the run is over it goes, and with it
    // any value the worker sent after the dialog had closed, so no late value can reach the next import.
    QObject context;
    QObject *contextPtr = &context;

    std::thread worker([path, operation, state, contextPtr, dialog]() {
        QSharedPointer<ExcelOperation> excel(new ExcelOperation(nullptr));
        QObject::connect(
            excel.data(), &ExcelOperation::progressPrompt, excel.data(),
            [state](int v) {
                if (v == 0)
                    state->failed = true;
                else if (v == 1)
                    state->finished = true;
            },
            Qt::DirectConnection);
        if (dialog) {
            QObject::connect(
                excel.data(), &ExcelOperation::progressPrompt, contextPtr,
                [dialog](int v) {
                    if (v == 0) {
                        dialog->setResultText(QObject::tr("操作失败！"));
                        dialog->reject();
                    } else if (v == 1) {
                        dialog->setResultText(QObject::tr("操作成功！"));
                        dialog->accept();
                    } else {
                        dialog->setProgress(v);
                    }
                },
                Qt::QueuedConnection);
        }
        excel->setFileName(path);
        if (operation)
            operation(*excel);
    });

    if (dialog) {
        dialog->resetProgress();
        if (dialog->exec() == QDialog::Accepted)
            qDebug("导出完成，线程已经结束！");
        else
            qDebug("用户点击取消，中止线程！");
    }
    // After acceptance the worker has sent its last value and only releases its importer; after a cancel
    // the reading goes on to its end. Either way the container is read only once the worker is gone.
    worker.join();
    return state->finished && !state->failed;
}
