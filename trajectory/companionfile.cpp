/*
 * Finds, reads or creates the companion beside an image data file, and moves trajectory values
 * between its extension block and the record's headers. loadOrCreate settles which name counts and
 * then calls loadOrCreateAt, or goes straight to defaultsFromData when no companion may be read or
 * made. A block read from disk passes through sanitizeLoaded, while a fresh one is built by
 * initFileHeaderExt from the data file's header. The outcome travels back in a Result, and the
 * baseline records the bytes that later saves compare against. For the trajectory,
 * initTrackFileHeader sets defaults first and fillTrackFileInfo then lays the kept values over
 * them.
 */
#include "trajectory/companionfile.h"

#include "app/apppaths.h"

#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "datafiles/siblingfile.h"
#include "trajectory/trackdesignstore.h"
#include "trajectory/trackfilewriter.h"
#include "numeric/miscutils_numeric.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextCodec>

#include <cmath>
#include <cstring>

#include <unistd.h>

namespace
{

// The texts are looked up in the MainWindow context, so a translation entered under another
// context is not found.
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

template <typename T> void putAt(char *block, int offset, T value)
{
    std::memcpy(block + offset, &value, sizeof(T));
}

} // namespace

QString CompanionFile::companionPath(const QString &dataFilePath)
{
    return SiblingFile::beside(dataFilePath, QStringLiteral(".qsx"));
}

void CompanionFile::setSlotText(char *slot, int size, const QString &text)
{
    // Cleared first, so that a shorter text leaves no bytes of an older one. A text that reaches
    // size bytes fills the slot with no closing zero, so a reader has to stop at the slot's size.
    std::memset(slot, 0, size_t(size));
    QTextCodec *codec = QTextCodec::codecForName("gb18030");
    const QByteArray bytes = codec ? codec->fromUnicode(text) : text.toLatin1();
    std::memcpy(slot, bytes.constData(), size_t(qMin(bytes.size(), size)));
}

void CompanionFile::initFileHeaderExt(FileHeader *record)
{
    LYNXheader &lynx = record->lynxHeader;
    FileHeaderExt &ext = record->headerExt;

    lynx.section_length = 1.0f;
    lynx.section_step = 0.05f;

    ext.nHoleDiameter = lynx.bore_diameter;
    // The begin depth counts hundredths of a metre: 250 becomes 2.5. The first segment and the end
    // depth below build on this value.
    ext.dStartDepth = MiscUtils::getQsiFileBeginDepth(record) / 100.0;
    ext.dMouthElevation = 0.0;
    ext.reserved_2672 = 1.0;
    ext.reserved_2900 = 0;
    ext.reserved_2914 = 0;
    ext.blElevationAxis = 0;
    ext.blFixedHole = lynx.compass_mode != 1 ? 1 : 0;

    // -100 marks an unused segment, the same mark sanitizeLoaded looks for. The loop has to run
    // before segment 0 gets its values, which it would otherwise wipe.
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i) {
        ext.fSegDepth[i] = -100.0f;
        ext.fSegDiameter[i] = -100.0f;
    }
    ext.fSegDepth[0] = float(ext.dStartDepth);
    // Millimetres to metres: a diameter of 76 gives 0.076.
    ext.fSegDiameter[0] = float(ext.nHoleDiameter / 1000.0);

    constexpr int kText = FileHeaderExt::kTextSize;
    setSlotText(ext.strReportTitle, kText, tr("检测报告"));
    setSlotText(ext.customParamName[0], kText, tr("钻孔编号："));
    // The hole number goes over as the header's own bytes.
    std::memset(ext.customParamValue[0], 0, kText);
    // The length is bounded by the field, since bore_number need not have a closing zero.
    std::memcpy(ext.customParamValue[0], lynx.bore_number, qstrnlen(lynx.bore_number, sizeof(lynx.bore_number)));
    setSlotText(ext.customParamName[1], kText, tr("孔径(mm)："));
    setSlotText(ext.customParamValue[1], kText, QString::number(ext.nHoleDiameter));
    setSlotText(ext.customParamName[2], kText, tr("初始深度(m)："));
    setSlotText(ext.customParamValue[2], kText, MiscUtils::depthText(ext.dStartDepth));
    setSlotText(ext.customParamName[3], kText, tr("结束深度(m)："));
    // Start depth in metres plus pulses times the step in millimetres: from 2.5, 10000 pulses of 1
    // mm end at 12.5.
    const float endDepth =
        float(ext.dStartDepth) + float(lynx.total_pulses) * float(MiscUtils::getQsiFilePulseStep(record)) / 1000.0f;
    setSlotText(ext.customParamValue[3], kText, MiscUtils::depthText(double(endDepth)));

    std::memset(ext.reserved_3060, 0, sizeof(ext.reserved_3060));
    std::memset(ext.reserved_3188, 0, sizeof(ext.reserved_3188));
    const quint8 bytes3316[12] = {3, 2, 0, 0, 0, 18, 18, 18, 18, 0, 0, 0};
    std::memcpy(ext.reserved_3316, bytes3316, sizeof(bytes3316));
    ext.reserved_3328 = 1;
    ext.reserved_3332 = 1;
    ext.reserved_3336 = 2.0f;
    ext.reserved_3340 = 0;
    ext.reserved_3344 = -100.0;
    ext.reserved_3352 = -100.0;
    ext.reserved_3360[0] = ext.reserved_3360[1] = ext.reserved_3360[2] = 1;
    ext.reserved_3364 = 0;
    ext.reserved_3365 = 1;
    ext.dHoleAzimuth = 0.0;
    ext.dHoleInclination = 0.0;
    ext.nGrScaleStep = 3;
    ext.reserved_3388 = 0;
    ext.reserved_3392 = 0;
    ext.reserved_3396[0] = ext.reserved_3396[1] = ext.reserved_3396[2] = 0;
    ext.dStartAzimuth = 0.0;
    ext.dMagneticDeclination = 0.0;
    ext.blGrSmooth = 0;
    ext.nTempScaleStep = 3;
}

void CompanionFile::initTrackFileHeader(FileHeader *record)
{
    // Every byte not named below, and every unused byte of a text field, is zero.
    TrackFileHeader &track = record->trackHeader;
    std::memset(&track, 0, sizeof(track));
    static const char kVersion[] = "QNV Ver2019.11.23";
    std::memcpy(track.szVersion, kVersion, sizeof(kVersion));
    // The design and collar values are starting points; readTrackFromBlock replaces them when the
    // extension block keeps others.
    track.dDesignInclination = 90.0;
    track.dDesignAzimuth = 0.0;
    track.dCollarEast = 0.0;
    track.dCollarNorth = 0.0;
    track.dCollarElevation = 0.0;
    track.dAllowedUpDown = 1.0;
    track.dAllowedLeftRight = 1.0;
    track.dAllowedFinal = 1.0;
    track.dPitchAmend = 0.0;
    track.dHeadingAmend = 0.0;
}

bool CompanionFile::readTrackFromBlock(FileHeader *record)
{
    TrackFileHeader &track = record->trackHeader;
    TrackDesignStore::Parameters params;
    const bool kept = TrackDesignStore::readParameters(record->headerExt, params);
    if (kept) {
        TrackDesignStore::apply(params, track);
        // The kept collar has the corrections folded in.
        record->dCollarEastOffset = record->dCollarNorthOffset = record->dCollarElevationOffset = 0.0;
        // Set before fillFileFields, which reads this header, so that the track header gets the
        // kept declination and not the file's.
        record->lynxHeader.declination = params.declination;
    }
    TrackFileWriter::fillFileFields(track, record->lynxHeader);
    // The design is kept apart from the parameters and read last, so its two angles win over what
    // was set above. It can be present without parameters and does not affect the return value.
    TrackDesignStore::Design design;
    if (TrackDesignStore::read(record->headerExt, design)) {
        track.dDesignInclination = design.inclination;
        track.dDesignAzimuth = design.azimuth;
    }
    return kept;
}

void CompanionFile::storeTrackInBlock(FileHeader *record)
{
    TrackDesignStore::Design design;
    design.inclination = record->trackHeader.dDesignInclination;
    design.azimuth = record->trackHeader.dDesignAzimuth;
    TrackDesignStore::write(record->headerExt, design);
    TrackDesignStore::writeParameters(record->headerExt, TrackDesignStore::parametersOf(*record));
}

bool CompanionFile::fillTrackFileInfo(FileHeader *record)
{
    const bool kept = readTrackFromBlock(record);
    // The hole's depth is its last station's, which the trajectory sets once the stations are read.
    std::memset(record->trackHeader.szHoleDepth, 0, sizeof(record->trackHeader.szHoleDepth));
    return kept;
}

QString CompanionFile::freeOldName(const QString &companionPath)
{
    return AppPaths::freeOldName(companionPath);
}

QStringList CompanionFile::sanitizeLoaded(FileHeader *record, const LYNXheader *dataHeader)
{
    FileHeaderExt &ext = record->headerExt;
    QStringList changed;
    // Logs the old value before overwriting it and notes the field's name. The parameters are auto
    // because the fields range from qint16 to double.
    auto fix = [&changed](const char *name, auto &field, auto value) {
        qWarning("qsx 参数超出范围，使用默认值 ... %s, %s -> %s", name, qUtf8Printable(QString::number(field)),
                 qUtf8Printable(QString::number(value)));
        field = value;
        changed << QString::fromLatin1(name);
    };
    // Both ends count and the sign is free: -90 and 360 pass, while 361, NaN and the infinities do
    // not.
    auto withinTurn = [](double v) { return std::isfinite(v) && std::fabs(v) <= 360.0; };

    if (ext.nGrScaleStep < 1 || ext.nGrScaleStep > 10)
        fix("nGrScaleStep", ext.nGrScaleStep, qint32(3));
    if (ext.nTempScaleStep < 1 || ext.nTempScaleStep > 10)
        fix("nTempScaleStep", ext.nTempScaleStep, qint32(3));
    // A diameter of 0 or less turns the hole's layout off; the data file's own header is the reference
    // for it, the companion's copy of that header only where the data file cannot say.
    const qint32 dataDiameter = dataHeader ? dataHeader->bore_diameter : 0;
    // The header copy is mended first, so the next test sees the mended value. With 76 in the data
    // file and 0 in both places here, both become 76; with no positive diameter anywhere, both
    // stay as they are.
    if (record->lynxHeader.bore_diameter <= 0 && dataDiameter > 0)
        fix("bore_diameter", record->lynxHeader.bore_diameter, qint16(dataDiameter));
    if (ext.nHoleDiameter <= 0 && (dataDiameter > 0 || record->lynxHeader.bore_diameter > 0))
        fix("nHoleDiameter", ext.nHoleDiameter,
            dataDiameter > 0 ? dataDiameter : qint32(record->lynxHeader.bore_diameter));
    if (!withinTurn(ext.dStartAzimuth))
        fix("dStartAzimuth", ext.dStartAzimuth, 0.0);
    if (!withinTurn(ext.dMagneticDeclination))
        fix("dMagneticDeclination", ext.dMagneticDeclination, 0.0);
    if (!withinTurn(ext.dHoleAzimuth))
        fix("dHoleAzimuth", ext.dHoleAzimuth, 0.0);
    if (!std::isfinite(ext.dHoleInclination) || std::fabs(ext.dHoleInclination) > 180.0)
        fix("dHoleInclination", ext.dHoleInclination, 0.0);
    // Deeper than any borehole or higher than any mountain: no depth or elevation of this world.
    constexpr double kFarMetres = 1.0e5;
    if (!std::isfinite(ext.dMouthElevation) || std::fabs(ext.dMouthElevation) > kFarMetres)
        fix("dMouthElevation", ext.dMouthElevation, 0.0);
    if (!std::isfinite(ext.dStartDepth) || std::fabs(ext.dStartDepth) > kFarMetres)
        fix("dStartDepth", ext.dStartDepth, MiscUtils::getQsiFileBeginDepth(record) / 100.0);
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i) {
        const float depth = ext.fSegDepth[i];
        const float diameter = ext.fSegDiameter[i];
        // -100 has an exact float form, so plain equality works. The mark in either half makes the
        // pair empty, and the other half is then not checked.
        const bool emptyPair = depth == -100.0f || diameter == -100.0f;
        if (!emptyPair && (!std::isfinite(depth) || std::fabs(depth) > float(kFarMetres) || !std::isfinite(diameter) ||
                           std::fabs(diameter) > 100.0f)) {
            // Both halves go back to the mark, so no half-valid pair remains. Each bad segment
            // adds both names again, so the returned list can hold a name more than once.
            fix("fSegDepth", ext.fSegDepth[i], -100.0f);
            fix("fSegDiameter", ext.fSegDiameter[i], -100.0f);
        }
    }
    return changed;
}

CompanionFile::Result CompanionFile::loadOrCreate(const QString &dataFilePath, FileHeader *record, Baseline *baseline,
                                                  bool mayWrite)
{
    // Companions whose names differ only by letter case (copied from Windows, where only one can be): one of the
    // exact name is read, or, without one, none of them, which cannot be told apart. Either way the settings of
    // those not read are not this open's: said, as for the add's gamma logs. A third name beside them would only
    // add to the confusion (and clash with them again on the way back to Windows): it is made only when the user
    // saves settings, which then have to go somewhere.
    const QString name = SiblingFile::besideName(dataFilePath, QStringLiteral(".qsx"));
    const SiblingFile::Lookup found = SiblingFile::lookUp(name);
    const QString picked = SiblingFile::pick(name, found.files);
    QStringList unread = SiblingFile::unreadNamesakes(found.files, picked);
    unread << found.notFiles;
    const RegularFile::Kind exact = RegularFile::kindOf(name);
    // A folder or a pipe under the exact name is not the user's companion to move aside or to replace.
    const bool occupied = exact != RegularFile::Missing && exact != RegularFile::Regular;
    const bool ambiguous = !found.files.isEmpty();
    // With survey.QSX and survey.Qsx but no survey.qsx, picked is empty and ambiguous is true:
    // defaults, and no file is made. With no namesake at all both flags are false, and
    // loadOrCreateAt makes survey.qsx. A picked companion is in found.files too, so ambiguous only
    // matters while picked is empty.
    const bool defaultsOnly = picked.isEmpty() && (occupied || ambiguous);
    Result result;
    if (defaultsOnly) {
        if (baseline)
            baseline->clear();
        result = defaultsFromData(dataFilePath, record);
        if (result.ok && baseline) {
            // Both sides hold the defaults, so a later merge counts only what changes from here on
            // as this program's.
            baseline->file = baseline->record = bytesOf(*record);
            // createAt stays empty when something that is no file holds the name, since no save
            // may replace it.
            if (!occupied)
                baseline->createAt = name;
        }
        qWarning("qsx 未新建, 使用默认参数 ... %s", qUtf8Printable(name));
    } else {
        result = loadOrCreateAt(picked.isEmpty() ? name : picked, dataFilePath, record, baseline, mayWrite);
    }
    // Asked of the disk, because ok is also true when the file could not be written or mayWrite
    // was false.
    const bool created = result.ok && !defaultsOnly && picked.isEmpty() && RegularFile::isRegular(name);
    // In a folder that cannot be listed a companion of another case than those looked for may lie there unseen.
    if (created && !found.listed)
        unread << QFileInfo(name).absolutePath() + tr("：") + SiblingFile::notListedText({QFileInfo(name).fileName()});
    if (unread.isEmpty())
        return result;
    qWarning("qsx 有未读入的同名文件 ... %s", qUtf8Printable(unread.join(QLatin1String("; "))));
    const QString used = QFileInfo(picked.isEmpty() ? name : picked).fileName();
    // The order of the branches matters: a failed load comes first because no defaults are in use
    // then, and the occupied case precedes the general defaults case it is part of. The branch
    // with both lists empty is reached through the notice about a folder that could not be listed.
    QString said;
    if (!result.ok)
        said = tr("以下工程信息存储文件未能读入：\n");
    else if (defaultsOnly && occupied)
        said = tr("以下工程信息存储文件未能读入，本次使用默认参数，参数无法保存：\n");
    else if (defaultsOnly)
        said = tr("以下工程信息存储文件未能读入，本次使用默认参数，未新建工程信息存储文件（保存参数时将新建 %1）：\n")
                   .arg(name);
    else if (created && found.files.isEmpty() && found.notFiles.isEmpty())
        said = tr("未找到工程信息存储文件，本次使用新建的 %1（默认参数）：\n").arg(used);
    else if (created)
        said = tr("以下工程信息存储文件未能读入，本次使用新建的 %1（默认参数）：\n").arg(used);
    else
        said = tr("以下工程信息存储文件未能读入，本次使用 %1：\n").arg(used);
    said += unread.join(QLatin1Char('\n'));
    result.message = result.message.isEmpty() ? said : result.message + QLatin1String("\n\n") + said;
    return result;
}

CompanionFile::Result CompanionFile::defaultsFromData(const QString &dataFilePath, FileHeader *record)
{
    Result result;
    QFile data;
    if (!RegularFile::openForReading(data, dataFilePath, "qsx")) {
        result.message = tr("qsx 文件打开失败！");
        return result;
    }
    // Fewer than 512 bytes count as a failure. Part of the header may have been overwritten by
    // then, so record is not to be used when ok is false.
    if (data.read(reinterpret_cast<char *>(&record->lynxHeader), sizeof(LYNXheader)) != qint64(sizeof(LYNXheader))) {
        result.message = tr("qsx 文件读取失败！");
        return result;
    }
    data.close();
    // Has to follow the read, since diameter, depths and texts are derived from the header just
    // loaded.
    initFileHeaderExt(record);
    result.ok = true;
    return result;
}

CompanionFile::Result CompanionFile::loadOrCreateAt(const QString &path, const QString &dataFilePath,
                                                    FileHeader *record, Baseline *baseline, bool mayWrite)
{
    Result result;
    if (baseline)
        baseline->clear();
    qDebug("检查qsx文件是否存在 ... %s", qUtf8Printable(path));

    bool keepDefaultsOnly = false; // a wrong-sized companion that could not be moved aside
    QFileInfo info(path);
    // The size is checked before anything is opened: 512 + 10240 = 10752 bytes, or the content is
    // not read at all.
    if (info.exists() && info.size() != kFileSize && !mayWrite) {
        qWarning("检测到旧版本的qsx文件，工程只读，不改名 ... %s", qUtf8Printable(path));
        keepDefaultsOnly = true;
        result.message = tr("qsx 文件长度不对，工程为只读，本次使用默认参数，不改动该文件: ") + path;
    } else if (info.exists() && info.size() != kFileSize) {
        const QString oldPath = freeOldName(path);
        // QFile::rename does not overwrite, so a name taken in the meantime makes it fail and the
        // defaults are used instead.
        if (!oldPath.isEmpty() && QFile::rename(path, oldPath)) {
            qDebug("检测到旧版本的qsx文件 ... %s, %s", qUtf8Printable(path), qUtf8Printable(oldPath));
        } else {
            qWarning("检测到旧版本的qsx文件，改名失败 ... %s, %s", qUtf8Printable(path), qUtf8Printable(oldPath));
            keepDefaultsOnly = true;
            result.message = tr("qsx 文件长度不对且无法改名，本次使用默认参数，不覆盖该文件: ") + path;
        }
        // QFileInfo caches its answers; without the refresh a companion just moved away would
        // still seem to exist and be opened below.
        info.refresh();
    }

    if (info.exists() && !keepDefaultsOnly) {
        qDebug("qsx文件存在，读取这个文件!");
        // An unreadable companion of the right size ends the open with ok false. Falling through
        // to the defaults would lead on to the code that writes a new file at this path.
        if (!info.isReadable()) {
            qWarning("qsx文件打开失败！");
            result.message = tr("工程信息存储文件 %1 无法读取（没有读取权限），数据文件未打开。").arg(path);
            return result;
        }
        qDebug("读取qsi的文件头！");
        qDebug("读取qsx的文件头！");
        FileOperation reader;
        // Read into a separate header, so that record stays as it was when the read fails. Only
        // the two parts the file holds are copied over; record's track header is not touched.
        FileHeader read = {};
        if (!reader.openFile(path, FileOperation::ModeRead, FileOperation::KindCompanion, &read)) {
            qWarning("qsx文件读取失败！");
            result.message = tr("工程信息存储文件 %1 读取失败，数据文件未打开。").arg(path);
            return result;
        }
        reader.closeFile();
        record->lynxHeader = read.lynxHeader;
        record->headerExt = read.headerExt;
        // Taken before sanitizeLoaded, so the file side holds the stored bytes and not the mended
        // values.
        if (baseline)
            baseline->file = baseline->record = bytesOf(*record);
        LYNXheader dataHeader = {};
        QFile data(dataFilePath);
        // A data file that cannot be opened or is too short is no error here: sanitizeLoaded gets
        // a null header and falls back on the companion's own diameter.
        const bool haveDataHeader =
            RegularFile::openForReading(data, __func__) &&
            data.read(reinterpret_cast<char *>(&dataHeader), sizeof(LYNXheader)) == qint64(sizeof(LYNXheader));
        sanitizeLoaded(record, haveDataHeader ? &dataHeader : nullptr);
        result.ok = true;
        return result;
    }

    if (!keepDefaultsOnly)
        qDebug("qsx文件不存在，创建这个文件!");
    // Reached when there is no companion, when it was moved aside, or when it has to be left
    // alone. The separate Result lets a message set above survive a success; on failure the new
    // message replaces it.
    const Result defaults = defaultsFromData(dataFilePath, record);
    if (!defaults.ok) {
        result.message = defaults.message;
        return result;
    }
    // The baseline stays empty on this path, as cleared at the start, and nothing is written at
    // path.
    if (keepDefaultsOnly) {
        result.ok = true;
        return result;
    }
    if (!mayWrite) {
        qWarning("qsx文件不存在，工程只读，不新建 ... %s", qUtf8Printable(path));
        if (baseline) {
            baseline->file = baseline->record = bytesOf(*record);
            baseline->createAt = path;
        }
        result.ok = true;
        result.message = tr("工程为只读，未新建工程信息存储文件 %1，本次使用默认参数。").arg(path);
        return result;
    }

    // Written through a temporary file, unbuffered, so that a failed write (a full disk) never leaves a partial
    // or empty companion.
    SafeFileWriter out(path);
    // Header first, block second, which gives the exact size the next open checks for. The chain
    // stops at the first step that fails.
    bool ok = out.open() && out.write(reinterpret_cast<const char *>(&record->lynxHeader), sizeof(LYNXheader)) &&
              out.write(reinterpret_cast<const char *>(&record->headerExt), sizeof(FileHeaderExt));
    // Held before commit, so that an error from open or write is still at hand if the writer
    // reports none afterwards.
    const QString writeError = out.errorString();
    ok = ok && out.commit();
    // Set even when the write failed, since the record runs on these defaults either way.
    if (baseline)
        baseline->file = baseline->record = bytesOf(*record);
    result.ok = true;
    if (!ok) {
        // A survey on a medium or in a folder this user cannot write (a disc, another user's share) still opens,
        // on the defaults; the first save tries to make the companion again and says whether it could.
        // By the effective user, as the write was tried.
        const bool folderWritable = ::euidaccess(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0;
        // The first reason that applies is given: no write permission on the folder, then the
        // writer's present error, then the one held from before the commit. The text is put
        // together before cancel is called.
        const QString why = !folderWritable               ? tr("文件夹没有写入权限")
                            : out.errorString().isEmpty() ? writeError
                                                          : out.errorString();
        out.cancel();
        qWarning("qsx文件创建失败 ... %s, %s", qUtf8Printable(path), qUtf8Printable(why));
        if (baseline)
            baseline->createAt = path;
        result.message =
            tr("未能新建工程信息存储文件 %1（%2），本次使用默认参数；保存参数时将再次尝试新建。").arg(path, why);
    }
    return result;
}
