#include "filetools/grexportdatadlg.h"

#include <QTextEdit>
#include <QVBoxLayout>

GrExportDataDlg::GrExportDataDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GrExportDataDlg"));
    auto *layout = new QVBoxLayout(this);
    textEditSrcFile = new QTextEdit(this);
    textEditSrcFile->setObjectName(QStringLiteral("textEditSrcFile"));
    textEditSrcFile->setReadOnly(true);
    layout->addWidget(textEditSrcFile);
}

GrExportDataDlg::~GrExportDataDlg() = default;

void GrExportDataDlg::setData(const QString &path, const QList<QSharedPointer<GrDataInfo>> &records)
{
    m_strFilePath = path;
    m_grDataList = records;
    textEditSrcFile->setText(path);
}
