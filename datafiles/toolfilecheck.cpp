#include "datafiles/toolfilecheck.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "datafiles/holefilereader.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

int ToolFileCheck::isFileCorrect(const QString &path, LYNXheader *header)
{
    // The add command's check (whole rows, at least one) and then the tools' own bounds: their buffers
    // are sized from the width and their depths from the pulse step.
    const int code = HoleFileReader::isFileCorrect(path, header);
    if (code != FileOk)
        return code;
    if (!hasToolWidth(*header, "isFileCorrect"))
        return BadRowData;
    if (!MiscUtils::hasUsableDepthScale(header, "isFileCorrect"))
        return BadDepthScale;
    return FileOk;
}

bool ToolFileCheck::hasToolWidth(const LYNXheader &header, const char *caller)
{
    if (header.width > ImageRowTail::kWords && header.width <= kMaxWidthWords)
        return true;
    qWarning("%s: 图像宽度无效, 拒绝处理 ... %d", caller, header.width);
    return false;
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
    switch (code) {
    case HeaderUnreadable:
        return QCoreApplication::translate(context, "文件头大小不对！");
    case NotImageFile:
        return QCoreApplication::translate(context, "版本号不对！");
    case BadRowData:
        return QCoreApplication::translate(context, "文件数据格式不对！");
    case BadDepthScale:
        return QCoreApplication::translate(context, "文件头深度参数不对！");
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
