#pragma once

#include <QObject>
#include <QString>

// The spreadsheet automation wrapper. For now it only keeps the workbook name.
class ExcelEngine : public QObject
{
    Q_OBJECT
public:
    explicit ExcelEngine(QObject *parent = nullptr);
    ~ExcelEngine() override;

    void setFileName(QString path);

protected:
    QString m_strFileName;
};
