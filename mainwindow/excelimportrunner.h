#pragma once

#include <QString>

#include <functional>

class ExcelOperation;
class ProgressDialog;

// Runs one workbook import on a thread of its own while the progress dialog waits for it.
class ExcelImportRunner
{
public:
    // The reading itself, called on the worker thread with an importer already given the workbook.
    using Operation = std::function<void(ExcelOperation &)>;

    // Creates the importer on a new thread, hands it the path and runs the operation there; progress reaches
    // the dialog (run modally meanwhile) through queued calls: 0 fails and rejects it, 1 accepts it, anything
    // else is a percentage. Whether the dialog was accepted or closed, the call returns only after the worker
    // has ended, so the result container is complete and no longer touched. Returns true when the worker
    // reported its final value 1 and never a failure: only then does the container hold a finished reading.
    // Without a dialog the call simply waits for the worker.
    static bool run(const QString &path, ProgressDialog *dialog, const Operation &operation);
};
