/*
 * Judges whether a picked image data file can be used and words the outcome for the user. The
 * check has to run first, because it fills the header that the summary is built from. A code other
 * than 0 goes to the refusal box, which gets its sentence from refusalText. Nothing is kept
 * between calls.
 */
#include "filetools/toolfilecheck.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "mainwindow/holefilereader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

int ToolFileCheck::isFileCorrect(const QString &path, LYNXheader *header)
{
    // One check for the add command and the tools. The add command also refuses a file without a whole
    // row; the tools take it (a header-only or half-row file passes their check).
    const int code = HoleFileReader::isFileCorrect(path, header);
    // Turns one kind of BadRowData into a pass: less than one row after the 512-byte header. With
    // rows of 1000 bytes, a 1200-byte file holds 688 and passes, while a 2000-byte file holds 1488
    // and stays refused. The width test keeps a row with no room beyond its tail words refused,
    // however short the data.
    if (code == BadRowData && header->width > ImageRowTail::kWords &&
        QFileInfo(path).size() - 512 < header->rowBytes())
        return FileOk;
    return code;
}

QString ToolFileCheck::getFileInfoText(const char *context, const QString &path, const LYNXheader &header)
{
    auto tr = [context](const char *text) { return QCoreApplication::translate(context, text); };
    const QPair<int, int> range = MiscUtils::getQsiFileDepthRange(path);
    QString text;
    text += QStringLiteral("文件 \"%1\" 信息：").arg(path) + QLatin1Char('\n');
    text += tr("钻孔编号：") + header.boreNumberText() + QLatin1Char('\n');
    text += tr("钻孔直径(mm)：") + QString::number(header.bore_diameter) + QLatin1Char('\n');
    text += tr("脉冲间距：") + QString::number(MiscUtils::getHeaderPulseStep(&header), 'f', 5) + QLatin1Char('\n');
    // The range counts hundredths of a metre, so 1234 is shown as 12.34m.
    text += tr("深度范围：") +
            QStringLiteral("%1m ~ %2m")
                .arg(QString::number(range.first / 100.0, 'f', 2), QString::number(range.second / 100.0, 'f', 2)) +
            QLatin1Char('\n');
    text += tr("运动方向：") + (header.move_dir == 1 ? tr("前进") : tr("后退")) + QLatin1Char('\n');
    text += tr("罗盘安装状态：") + (header.compass_mode == 1 ? tr("水平模式") : tr("垂直模式")) + QLatin1Char('\n');
    return text;
}

QString ToolFileCheck::refusalText(const char *context, int code)
{
    // FileOk and unknown codes give an empty text, so the box is meant for refusals only.
    switch (code) {
    case HeaderUnreadable:
        return QCoreApplication::translate(context, "文件头大小不对！");
    case NotImageFile:
        return QCoreApplication::translate(context, "版本号不对！");
    case BadRowData:
        return QCoreApplication::translate(context, "文件数据格式不对！");
    default:
        return QString();
    }
}

void ToolFileCheck::showRefusalBox(QWidget *parent, const char *context, int code)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QCoreApplication::translate(context, "提示"));
    box.setText(refusalText(context, code));
    box.addButton(QCoreApplication::translate(context, "确定"), QMessageBox::YesRole);
    box.exec();
}
