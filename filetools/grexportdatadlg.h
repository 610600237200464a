#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include "datafiles/grdatainfo.h"

class QTextEdit;

// The gamma export dialog: writes the open file's gamma samples, thinned to a spacing, to a text file.
class GrExportDataDlg : public QDialog
{
    Q_OBJECT
public:
    explicit GrExportDataDlg(QWidget *parent = nullptr);
    ~GrExportDataDlg() override;

    // Keeps the path and shares the caller's list (the samples are not changed).
    void setData(const QString &path, const QList<QSharedPointer<GrDataInfo>> &records);
    QString dataFilePath() const { return m_strFilePath; }
    const QList<QSharedPointer<GrDataInfo>> &records() const { return m_grDataList; }

private:
    QTextEdit *textEditSrcFile = nullptr;
    QString m_strFilePath;
    QList<QSharedPointer<GrDataInfo>> m_grDataList;
};
