#pragma once

#include "datafiles/fileheader.h"
#include "video/videoyuvinfo.h"

#include <QDialog>
#include <QSharedPointer>

// The stitching-parameter dialog (拼接参数设置). For now it only keeps the record it is given.
class SplitSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SplitSetupDlg(QWidget *parent = nullptr);
    ~SplitSetupDlg() override;

    void setFileHeaderInfo(QSharedPointer<FileHeader> header);
    void getFileHeaderInfo(QSharedPointer<FileHeader> &header) const;
    // The current picture, for the ring preview.
    void setYuvInfo(QSharedPointer<VideoYuvInfo> yuvInfo);

private:
    QSharedPointer<FileHeader> m_header;
};
