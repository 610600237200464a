#include "trajectory/trackexportdatadlg.h"

#include "filetools/toolfilecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QTextEdit>
#include <QVBoxLayout>

TrackExportDataDlg::TrackExportDataDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TrackExportDataDlg"));
    auto *layout = new QVBoxLayout(this);
    textEditSrcFile = new QTextEdit(this);
    textEditSrcFile->setObjectName(QStringLiteral("textEditSrcFile"));
    textEditSrcFile->setReadOnly(true);
    layout->addWidget(textEditSrcFile);
}

TrackExportDataDlg::~TrackExportDataDlg() = default;

void TrackExportDataDlg::setSrcFilePath(const QString &path)
{
    m_strSrcFilePath = path;
    const QFileInfo info(path);
    m_strDstFilePath = info.absolutePath() + QLatin1Char('/') + info.baseName() + QLatin1Char('_') + tr("轨迹") +
                       QStringLiteral(".qsg");
    textEditSrcFile->setText(path);
}

int TrackExportDataDlg::isFileCorrect(const QString &path, LYNXheader *header)
{
    return ToolFileCheck::isFileCorrect(path, header);
}

QString TrackExportDataDlg::getFileInfoText(const QString &path, const LYNXheader &header)
{
    return ToolFileCheck::getFileInfoText("TrackExportDataDlg", path, header);
}
