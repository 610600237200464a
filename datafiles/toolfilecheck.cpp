#include "datafiles/toolfilecheck.h"

#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "datafiles/holefilereader.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QtEndian>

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

ToolFileCheck::HeaderRows ToolFileCheck::readHeaderRows(const QString &path, const LYNXheader &header,
                                                        const char *caller)
{
    HeaderRows rows;
    rows.headerRows = header.rows;
    rows.headerTotal = header.total_pulses;
    QFile file(path);
    const qint64 rowBytes = header.rowBytes();
    if (rowBytes <= ImageRowTail::kBytes || !file.open(QIODevice::ReadOnly)) {
        qWarning("%s: 读取文件失败 ... %s", caller, qUtf8Printable(path));
        return rows;
    }
    rows.fileRows = qMax<qint64>(0, file.size() - 512) / rowBytes;
    if (rows.fileRows > 0) {
        // Only the count of the last row's tail is read.
        char count[4];
        if (!file.seek(512 + rows.fileRows * rowBytes - ImageRowTail::kBytes) ||
            file.read(count, sizeof count) != qint64(sizeof count)) {
            qWarning("%s: 读取最后一行失败 ... %s", caller, qUtf8Printable(path));
            return rows;
        }
        rows.lastCount = qFromLittleEndian<qint32>(count);
    }
    rows.read = true;
    if (!rows.agrees())
        qWarning("%s: 文件头与数据不一致 rows, total_pulses, 文件行数, 最后一行脉冲 ... %d, %d, %lld, %d", caller,
                 rows.headerRows, rows.headerTotal, rows.fileRows, rows.lastCount);
    return rows;
}

QString ToolFileCheck::headerRowsText(const char *context, const HeaderRows &rows)
{
    return QCoreApplication::translate(context, "文件头记 %1 行、总脉冲数 %2，文件中有 %3 行、最后一行脉冲数 %4")
        .arg(rows.headerRows)
        .arg(rows.headerTotal)
        .arg(rows.fileRows)
        .arg(rows.lastCount);
}

QString ToolFileCheck::headerRowsRefusal(const char *context, const HeaderRows &rows)
{
    if (!rows.read)
        return QCoreApplication::translate(context, "读取源文件失败！");
    return QCoreApplication::translate(context, "文件头与数据不一致（%1），请先用“文件修复”修复！")
        .arg(headerRowsText(context, rows));
}

QString ToolFileCheck::getFileInfoText(const char *context, const QString &path, const LYNXheader &header,
                                       const HeaderRows *rows)
{
    auto tr = [context](const char *text) { return QCoreApplication::translate(context, text); };
    QPair<int, int> range = MiscUtils::getQsiFileDepthRange(path);
    const bool fromRows = rows && rows->read && !rows->agrees();
    int end = 0;
    if (fromRows && range.first != -1 &&
        MiscUtils::endDepthCm(range.first, MiscUtils::getHeaderPulseStep(&header), rows->lastCount, header.move_dir,
                              &end))
        range.second = end;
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
    if (fromRows)
        text += QCoreApplication::translate(context, "文件头与数据不一致（%1），按文件中的数据处理。")
                    .arg(headerRowsText(context, *rows)) +
                QLatin1Char('\n');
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
    showRefusalBox(parent, context, refusalText(context, code));
}

void ToolFileCheck::showRefusalBox(QWidget *parent, const char *context, const QString &text)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QCoreApplication::translate(context, "提示"));
    box.setText(text);
    box.addButton(QCoreApplication::translate(context, "确定"), QMessageBox::YesRole);
    box.exec();
}
