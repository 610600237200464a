#include "filetools/qsifilerepair.h"

#include "datafiles/miscutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <unistd.h>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("RepairFileDialog", text);
}

} // namespace

QStringList QsiFileRepair::headerChanges(const LYNXheader &before, const LYNXheader &after)
{
    QStringList changes;
    auto changed = [&changes](const QString &name, const QString &was, const QString &now) {
        if (was != now)
            changes << tr("%1：%2 → %3").arg(name, was, now);
    };
    auto number = [](qint64 v) { return QString::number(v); };
    changed(tr("文件版本"), before.versionText(), after.versionText());
    changed(tr("钻孔编号"), before.boreNumberText(), after.boreNumberText());
    changed(tr("钻孔直径(mm)"), number(before.bore_diameter), number(after.bore_diameter));
    changed(tr("脉冲间距(mm)"), QString::number(MiscUtils::getHeaderPulseStep(&before), 'f', 5),
            QString::number(MiscUtils::getHeaderPulseStep(&after), 'f', 5));
    changed(tr("初始深度(cm)"), number(MiscUtils::getHeaderBeginDepth(&before)),
            number(MiscUtils::getHeaderBeginDepth(&after)));
    changed(tr("图像宽度"), number(before.width), number(after.width));
    changed(tr("行数"), number(before.rows), number(after.rows));
    changed(tr("总脉冲数"), number(before.total_pulses), number(after.total_pulses));
    changed(tr("运动方向"), number(before.move_dir), number(after.move_dir));
    changed(tr("罗盘安装状态"), number(before.compass_mode), number(after.compass_mode));
    // Any other byte, said as such.
    if (changes.isEmpty() && std::memcmp(&before, &after, sizeof before) != 0)
        changes << tr("文件头的其他内容");
    return changes;
}

bool QsiFileRepair::rewriteHeader(const QString &path, const LYNXheader &shown, qint64 shownSize,
                                  const LYNXheader &header, QString *why)
{
    const QString name = QDir::toNativeSeparators(path);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        *why = tr("文件 %1 已不存在").arg(name);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        *why = tr("无法写入文件 %1：%2").arg(name, file.errorString());
        return false;
    }
    QByteArray before(512, '\0');
    if (file.read(before.data(), 512) != 512) {
        *why = tr("无法读取文件 %1 的文件头").arg(name);
        return false;
    }
    // The header is changed only where it is still the one the user was shown: another program (a recorder
    // appending rows, a copy put in its place) may have written the file since.
    LYNXheader now;
    std::memcpy(&now, before.constData(), sizeof now);
    QStringList since = headerChanges(shown, now);
    if (file.size() != shownSize)
        since << tr("文件大小：%1 → %2 字节").arg(shownSize).arg(file.size());
    if (!since.isEmpty()) {
        qWarning("rewriteHeader: 文件在显示之后已改变, 不改写 ... %s", qUtf8Printable(path));
        *why = tr("文件 %1 在选择之后已被改动（%2），文件头未改写，请重新选择该文件").arg(name, since.join(tr("；")));
        return false;
    }
    // One write of the 512 bytes in place (a survey may hold gigabytes: no copy is made), made durable, then read
    // back: the header on disk is the new one whole, or the earlier one is written back and read back in turn.
    const QByteArray wanted(reinterpret_cast<const char *>(&header), 512);
    auto put = [&file](const QByteArray &bytes) {
        QByteArray back(512, '\0');
        if (file.seek(0))
            file.write(bytes);
        ::fsync(file.handle());
        return file.seek(0) && file.read(back.data(), 512) == 512 && back == bytes;
    };
    if (put(wanted))
        return true;
    *why = tr("文件头未能完整写入文件 %1（%2）").arg(name, file.errorString());
    qWarning("rewriteHeader: 文件头写入失败, 写回原文件头 ... %s", qUtf8Printable(path));
    *why += put(before) ? tr("，原文件头已写回，文件保持原样") : tr("，原文件头也未能写回");
    return false;
}
