#include "stitching/splitsetupdlg.h"

SplitSetupDlg::SplitSetupDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SplitSetupDlg"));
    setWindowTitle(tr("拼接参数设置"));
}

SplitSetupDlg::~SplitSetupDlg() = default;

void SplitSetupDlg::setFileHeaderInfo(QSharedPointer<FileHeader> header)
{
    m_header = header;
}

void SplitSetupDlg::getFileHeaderInfo(QSharedPointer<FileHeader> &header) const
{
    if (m_header)
        header = m_header;
}

void SplitSetupDlg::setYuvInfo(QSharedPointer<VideoYuvInfo>) {}
