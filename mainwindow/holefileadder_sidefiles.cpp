// The add's side files of a rebased or mirrored copy: the gamma log and depth files taken along with the survey.
#include "mainwindow/holefileadder.h"

#include "datafiles/fileheader.h"
#include "datafiles/holefilereader.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "datafiles/siblingfile.h"
#include "datafiles/transientfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace

bool HoleFileAdder::carrySideFiles(const QString &source, const QString &mirrored, QStringList *notCarried)
{
    const HoleFileReader::SideFiles sides = HoleFileReader::sideFiles(source);
    // Beside the survey the add would not read them either: said as it would say it there.
    if (!sides.agree) {
        *notCarried = unreadSideFiles(source, sides);
        return false;
    }
    LYNXheader survey;
    if (!readSurveyHeader(source, &survey)) {
        *notCarried =
            QStringList{sides.grd + tr("：") +
                        tr("无法读取成像文件 %1 的文件头，未随镜像文件复制，未读入").arg(QFileInfo(source).fileName())};
        return false;
    }
    QStringList made; // the copies this add wrote, taken back where the set is not whole
    QString failure;
    const auto carry = [&](const QString &from, const QString &ending, bool depthFile) {
        const QString to = SiblingFile::besideName(mirrored, ending);
        const bool there = QFileInfo::exists(to);
        QString why;
        if (MiscUtils::mirrorQsiSideFile(from, to, survey, depthFile, &why)) {
            if (!there)
                made << to;
            return true;
        }
        failure = from + tr("：") + tr("未能随镜像文件 %1 复制（%2），未读入").arg(QFileInfo(mirrored).fileName(), why);
        return false;
    };
    if (!carry(sides.grd, QStringLiteral(".grd"), false) || !carry(sides.firstDepth, QStringLiteral("-1.qsv"), true)) {
        // The gamma log is read only with its depth file: neither goes in.
        for (const QString &copy : qAsConst(made))
            QFile::remove(copy);
        const QString other = failure.startsWith(sides.grd + tr("：")) ? sides.firstDepth : sides.grd;
        *notCarried = QStringList{
            failure,
            other + tr("：") + tr("与之配对的文件未能复制，未随镜像文件 %1 读入").arg(QFileInfo(mirrored).fileName())};
        return false;
    }
    QStringList &out = *notCarried;
    out.clear();
    // The further depth files; the copy's series ends at the first one not carried, as the copy's name would.
    QStringList unlisted;
    for (const SideFile &further : sideFileSeries(source, sides, &unlisted).mid(2)) {
        if (!carry(further.path, further.ending, true)) {
            out << failure;
            return true;
        }
    }
    out << unlisted;
    return true;
}

QList<HoleFileAdder::SideFile>
HoleFileAdder::sideFileSeries(const QString &source, const HoleFileReader::SideFiles &sides, QStringList *unlisted)
{
    QList<SideFile> out{{sides.grd, QStringLiteral(".grd"), false}, {sides.firstDepth, QStringLiteral("-1.qsv"), true}};
    unlisted->clear();
    // The further depth files, as the add reads them: the series ends at the first number with nothing of its name.
    for (int k = 2; k <= 999; ++k) {
        const QString name = SiblingFile::besideName(source, QStringLiteral("-%1.qsv").arg(k));
        const SiblingFile::Lookup found = SiblingFile::lookUp(name);
        if (found.files.isEmpty() && found.notFiles.isEmpty())
            break;
        const QString qsv = SiblingFile::pick(name, found.files);
        if (qsv.isEmpty() || !found.notFiles.isEmpty()) {
            *unlisted << SiblingFile::unreadNamesakes(found.files, qsv) << found.notFiles;
            break;
        }
        out << SideFile{qsv, QStringLiteral("-%1.qsv").arg(k), true};
    }
    return out;
}

QString HoleFileAdder::rebaseWithSideFiles(const QString &path, bool *carried, QStringList *notCarried)
{
    *carried = false;
    notCarried->clear();
    const HoleFileReader::SideFiles sides = HoleFileReader::sideFiles(path);
    // Side files the add would not read stay as they are, said as the add says them.
    if (!sides.agree) {
        *notCarried = unreadSideFiles(path, sides);
        return MiscUtils::zeroQsiFileDepth(path);
    }
    const QString keepEnding = QLatin1Char('_') + QCoreApplication::translate("MiscUtils", "原始文件");
    LYNXheader survey;
    double firstDepth = 0.0;
    qint32 firstCount = 0;
    QStringList unlisted;
    const QList<SideFile> series = sideFileSeries(path, sides, &unlisted);
    // Each side file rebased in full beside its own name before anything is renamed: the set is rebased whole or not
    // at all, since a file left with the recorder's counts beside the rebased survey would be read at a depth the
    // rows no longer have.
    std::vector<std::unique_ptr<TransientFile>> rebased;
    QStringList failure;
    QString failed;
    if (!unlisted.isEmpty()) {
        failed = series.last().path;
        failure = unlisted;
    } else if (!readSurveyHeader(path, &survey) ||
               !MiscUtils::getQsiFileEncoderStartDepth(path, firstDepth, &firstCount)) {
        failed = sides.grd;
        failure << sides.grd + tr("：") +
                       tr("无法读取成像文件 %1 的文件头，未随深度归零调整，未读入").arg(QFileInfo(path).fileName());
    }
    for (const SideFile &side : series) {
        if (!failure.isEmpty())
            break;
        const QString keep = SiblingFile::besideName(path, keepEnding + side.ending);
        QString why;
        auto out = std::make_unique<TransientFile>(side.path);
        if (QFileInfo::exists(keep) || QFileInfo(keep).isSymLink())
            why = tr("已有同名文件 %1，未覆盖").arg(QDir::toNativeSeparators(keep));
        else if (MiscUtils::rebaseQsiSideFile(side.path, *out, survey, firstCount, side.depthFile, &why))
            rebased.push_back(std::move(out));
        if (!why.isEmpty()) {
            failed = side.path;
            failure << side.path + tr("：") + tr("未能随深度归零调整（%1），未读入").arg(why);
        }
    }
    if (!failure.isEmpty()) {
        // The survey is rebased without them; they stay as they are and are not read.
        rebased.clear();
        const QString other = failed == sides.grd ? sides.firstDepth : sides.grd;
        *notCarried = failure << other + tr("：") + tr("与之配对的文件未能随深度归零调整，未读入");
        return MiscUtils::zeroQsiFileDepth(path);
    }

    const QString result = MiscUtils::zeroQsiFileDepth(path);
    if (result.isEmpty())
        return result;
    // Each original is kept beside the survey's original, under its name; the rebased file takes the original's
    // place. A step that fails puts every file back as it was, the survey too.
    int done = 0;
    for (; done < series.size(); ++done) {
        const QString from = series.at(done).path;
        const QString keep = SiblingFile::besideName(path, keepEnding + series.at(done).ending);
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(keep).constData()) != 0)
            break;
        if (!rebased.at(size_t(done))->commit()) {
            ::rename(QFile::encodeName(keep).constData(), QFile::encodeName(from).constData());
            break;
        }
    }
    if (done == series.size()) {
        *carried = true;
        return result;
    }
    qWarning("加入钻孔数据: 旁边的文件深度归零失败, 全部还原 ... %s", qUtf8Printable(series.at(done).path));
    for (int i = done - 1; i >= 0; --i) {
        const QString keep = SiblingFile::besideName(path, keepEnding + series.at(i).ending);
        ::rename(QFile::encodeName(keep).constData(), QFile::encodeName(series.at(i).path).constData());
    }
    ::rename(QFile::encodeName(SiblingFile::besideName(path, keepEnding + QStringLiteral(".qsi"))).constData(),
             QFile::encodeName(path).constData());
    return QString();
}
