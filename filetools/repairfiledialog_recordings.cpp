// The recordings' repairs of the file repair dialog: an MP4 whose index is lost, and a depth file.
#include "filetools/repairfiledialog.h"

#include "app/dialogkeys.h"
#include "app/replacequestion.h"
#include "app/startfolder.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"
#include "filetools/miscutils_filetools.h"
#include "filetools/qsifilerepair.h"
#include "app/dropinputduringwork.h"
#include "video/miscutils_video.h"
#include "video/videopagerules.h"

#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <limits>

QString RepairFileDialog::mp4RepairDestination(const QString &source)
{
    const QFileInfo info(source);
    const QString name = info.fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? name.left(dot) : name;
    const QString rest = dot >= 0 ? name.mid(dot) : QString();
    return source.left(source.size() - name.size()) + stem + tr("-new") + rest;
}

QString RepairFileDialog::mp4RepairRawPath(const QString &destination)
{
    const QString name = QFileInfo(destination).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? name.left(dot) : name;
    return destination.left(destination.size() - name.size()) + stem + QStringLiteral(".h264");
}

void RepairFileDialog::on_btnMp4VideoSrc_clicked()
{
    const QString folder =
        StartFolder::resolve(&SystemConfig::getLastVideoFilePath, &SystemConfig::setLastVideoFilePath);
    const QString filter = QStringLiteral("%1 (*%2)").arg(tr("MP4 视频文件"), QStringLiteral(".mp4"));
    const QString path = QFileDialog::getOpenFileName(this, tr("选择文件"), folder, filter);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    SystemConfig::setLastVideoFilePath(QFileInfo(path).absolutePath());
    lEditMp4VideoSrc->setText(path);
    lEditMp4VideoDst->setText(mp4RepairDestination(path));
    btnStartMp4VideoRepair->setEnabled(true);
    textEditRemind->append(tr("点击'启动修复'按键可启动 MP4 文件修复！"));
}

void RepairFileDialog::on_btnStartMp4VideoRepair_clicked()
{
    const QString chosen = lEditMp4VideoSrc->text();
    const QString destination = lEditMp4VideoDst->text();
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile()) {
        QMessageBox::warning(this, tr("警告"), tr("源文件不存在！"), QMessageBox::Ok);
        return;
    }
    const QString source = QDir::fromNativeSeparators(chosen);
    const QString raw = mp4RepairRawPath(destination);
    // The intermediate is deleted at the end: a file of that name that is not ours stays untouched.
    if (QFileInfo::exists(raw)) {
        qWarning("on_btnStartMp4VideoRepair_clicked: 临时文件已存在 ... %s", qUtf8Printable(raw));
        QMessageBox::warning(this, tr("警告"),
                             tr("文件 %1 已存在，MP4 文件修复需要用这个名字写临时文件，请先移走或改名该文件！")
                                 .arg(QDir::toNativeSeparators(raw)),
                             QMessageBox::Ok);
        return;
    }
    // The work holds the window: a close given meanwhile is dropped, and the end stays in view.
    const DropInputDuringWork held(this);
    progressBar->setValue(10);
    // A file without picture is no recording the repair could give pictures back to, whatever became of its index.
    const auto sayNoPicture = [&](const QString &why) {
        textEditRemind->append(
            tr("MP4 文件修复失败：%1 中没有图像（%2），不是可修复的录像").arg(QDir::toNativeSeparators(source), why));
        progressBar->setValue(0);
    };
    // A whole file has its index: nothing was cut, and a repair would only lose what the index holds.
    if (MiscUtils::hasIntactMp4Index(source)) {
        if (MiscUtils::isRecordingWithoutPicture(source)) {
            sayNoPicture(tr("没有视频流"));
            return;
        }
        textEditRemind->append(tr("MP4 文件完好，索引完整，无需修复：") + QDir::toNativeSeparators(source));
        progressBar->setValue(100);
        return;
    }
    // The repaired recording, and the copy of its depth file when there is one to copy: files of the user's at
    // their names are replaced only when the user says so.
    const QString produced = raw.left(raw.size() - 4) + QStringLiteral("mp4");
    QStringList outputs{produced};
    if (QFileInfo(VideoPageRules::depthFilePath(source)).isFile())
        outputs << VideoPageRules::depthFilePath(produced);
    const QStringList replaced = ReplaceQuestion::existing(outputs);
    if (!ReplaceQuestion::confirm(this, windowTitle(), replaced)) {
        textEditRemind->append(
            tr("未修复：%1 已存在，保持不变。").arg(QDir::toNativeSeparators(replaced.join(QStringLiteral("、")))));
        progressBar->setValue(0);
        return;
    }
    const int exported = MiscUtils::exportMp4FileMdat(source, raw);
    if (exported != 0) {
        QString why;
        switch (exported) {
        case MiscUtils::kMdatNoSource:
            why = tr("无法读取源文件");
            break;
        case MiscUtils::kMdatNotCutMp4:
            why = tr("源文件不是意外断电截断的 MP4 文件");
            break;
        default:
            why = tr("无法写入临时文件 %1").arg(QDir::toNativeSeparators(raw));
            break;
        }
        textEditRemind->append(tr("MP4 文件修复失败：") + why);
        progressBar->setValue(0);
        return;
    }
    progressBar->setValue(50);
    // Sound or data alone, cut: the mdat gives no unit of a picture, and no parameter sets could help.
    if (!MiscUtils::h264HasPictures(raw)) {
        QFile::remove(raw);
        sayNoPicture(tr("没有找到视频数据"));
        return;
    }
    // Cameras that keep the stream parameters only in the index leave a cut recording without them.
    if (!MiscUtils::h264HasParameterSets(raw)) {
        QFile::remove(raw);
        textEditRemind->append(tr("MP4 文件修复失败：录像的视频流参数（SPS/PPS）只在丢失的索引中，无法修复"));
        progressBar->setValue(0);
        return;
    }
    QString why;
    qint64 pictures = 0;
    const int converted = MiscUtils::convertH264ToMp4(raw, &why, &pictures);
    QFile::remove(raw);
    if (converted != 0) {
        textEditRemind->append(tr("MP4 文件修复失败：") + why);
        progressBar->setValue(0);
        return;
    }
    progressBar->setValue(100);
    // The remux writes beside the raw file under its name with "mp4": the destination shown above.
    textEditRemind->append(tr("MP4 文件修复完成，生成文件 ") + QDir::toNativeSeparators(produced));
    // The video page stitches a recording with the depth file of its own name: the repaired copy gets one.
    QString depthFile;
    qint64 records = 0;
    const int depthCopy = MiscUtils::copyRecordingDepthFile(source, produced, &depthFile, &records);
    // The depth file holds a record for every picture the camera filmed: the pictures the power loss took
    // are said, so that nobody takes a part of the recording for the whole.
    if (records <= 0)
        textEditRemind->append(tr("修复后的录像保留了 %1 帧").arg(pictures));
    else if (pictures < records)
        textEditRemind->append(tr("修复后的录像只保留了 %1 帧，深度文件记录了 %2 帧：录像不完整，少了 %3 帧")
                                   .arg(pictures)
                                   .arg(records)
                                   .arg(records - pictures));
    else
        textEditRemind->append(tr("修复后的录像保留了 %1 帧，深度文件记录了 %2 帧").arg(pictures).arg(records));
    // What of the user's this repair replaced: the recording, and the depth file when its copy was written.
    QStringList written = replaced;
    if (depthCopy != MiscUtils::kDepthCopied && depthCopy != MiscUtils::kDepthUpgraded)
        written.removeAll(depthFile);
    if (!written.isEmpty())
        textEditRemind->append(ReplaceQuestion::replacedText(written));
    switch (depthCopy) {
    case MiscUtils::kDepthCopied:
        textEditRemind->append(
            tr("深度文件已复制为 %1，修复后的录像可以拼接").arg(QDir::toNativeSeparators(depthFile)));
        break;
    case MiscUtils::kDepthUpgraded:
        textEditRemind->append(tr("深度文件为旧版本（40 字节记录），已转换为新版本并复制为 %1，修复后的录像可以拼接")
                                   .arg(QDir::toNativeSeparators(depthFile)));
        break;
    case MiscUtils::kDepthMissing:
        textEditRemind->append(tr("源文件旁没有深度文件 %1，修复后的录像不能拼接")
                                   .arg(QDir::toNativeSeparators(VideoPageRules::depthFilePath(source))));
        break;
    default: {
        const QString text = tr("深度文件 %1 写入失败，修复后的录像不能拼接").arg(QDir::toNativeSeparators(depthFile));
        textEditRemind->append(text);
        QMessageBox::warning(this, tr("警告"), text, QMessageBox::Ok);
        break;
    }
    }
}

void RepairFileDialog::on_btnQsvSrc_clicked()
{
    const QString folder =
        StartFolder::resolve(&SystemConfig::getLastRepairFilePath, &SystemConfig::setLastRepairFilePath);
    const QString filter = QStringLiteral("%1 (*%2)").arg(tr("QSV 文件"), QStringLiteral(".qsv"));
    const QString path = QFileDialog::getOpenFileName(this, tr("选择文件"), folder, filter);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QFileInfo info(path);
    SystemConfig::setLastRepairFilePath(info.absolutePath());
    lEditQsvDst->setText(path);
    // The name the upgrade keeps the old file under, exactly as it writes it.
    lEditQsvSrc->setText(MiscUtils::qsvUpgradeBackupPath(path));
    btnStartQsvRepair->setEnabled(true);
    textEditRemind->append(tr("点击'启动修复'按键可启动 QSV 文件修复！"));
}

void RepairFileDialog::on_btnStartQsvRepair_clicked()
{
    const QString chosen = lEditQsvDst->text();
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile()) {
        QMessageBox::warning(this, tr("警告"), tr("源文件不存在！"), QMessageBox::Ok);
        return;
    }
    const QString path = QDir::fromNativeSeparators(chosen);
    // The work holds the window: a close given meanwhile is dropped, and the end stays in view.
    const DropInputDuringWork held(this);
    progressBar->setValue(10);
    const int result = MiscUtils::upgradeQsvFile(path);
    // A bar at its end says the repair was done: a file left as it was, or a failure, sets it back.
    progressBar->setValue(result == 0 || result == 1 ? 100 : 0);
    switch (result) {
    case 0:
        textEditRemind->append(tr("QSV文件 ") + path + tr("修复完成"));
        textEditRemind->append(tr("原文件保存为 ") + MiscUtils::qsvUpgradeBackupPath(path));
        break;
    case 1:
        textEditRemind->append(tr("QSV文件 ") + path + tr(" 已是新版本，无需修复"));
        break;
    case -1:
        textEditRemind->append(tr("QSV文件 ") + path + tr(" 修复失败：无法创建备份文件（备份文件可能已存在）"));
        break;
    case -2:
        textEditRemind->append(tr("QSV文件 ") + path + tr(" 修复失败：读取文件头失败"));
        break;
    case -4:
        textEditRemind->append(tr("QSV文件 ") + path + tr(" 修复失败：不是旧版本的 QSV 文件"));
        break;
    default:
        textEditRemind->append(tr("QSV文件 ") + path + tr(" 修复失败：无法写入新文件，原文件未改变"));
        break;
    }
}
