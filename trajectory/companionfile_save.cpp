// Saving the companion file: the record merged field by field onto the file as it is now, so that what another
// program (another user with the same survey open) stored since this one read the file stays.
#include "trajectory/companionfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>

#include <cstddef>
#include <cstring>

#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

constexpr int kExt = int(sizeof(LYNXheader));
// The trajectory design and parameters, as file offsets.
constexpr int kTrackBegin = kExt + int(offsetof(FileHeaderExt, nTrackDesignTag));
constexpr int kTrackEnd = kExt + int(offsetof(FileHeaderExt, reserved_2864));
// A file replaced again and again while a save runs is written over after this many merges.
constexpr int kAttempts = 5;

static_assert(offsetof(FileHeaderExt, fSegDiameter) == offsetof(FileHeaderExt, fSegDepth) + sizeof(float) * 10,
              "the segment list is one run of bytes");

QVector<CompanionFile::Field> buildFields()
{
    QVector<CompanionFile::Field> f;
    const auto add = [&f](const QString &name, size_t offset, size_t size, size_t offset2 = 0, size_t size2 = 0,
                          bool session = false) {
        f.append({name, int(offset), int(size), int(offset2), int(size2), session});
    };
#define LYNX_FIELD(m) add(QStringLiteral(#m), offsetof(LYNXheader, m), sizeof(LYNXheader::m))
#define EXT_FIELD(m) add(QStringLiteral(#m), kExt + offsetof(FileHeaderExt, m), sizeof(FileHeaderExt::m))
    LYNX_FIELD(version);
    LYNX_FIELD(header_size);
    LYNX_FIELD(file_length);
    LYNX_FIELD(bore_number);
    LYNX_FIELD(declination);
    // Each written as a pair (the second word holds what the first cannot).
    add("pulse_step", offsetof(LYNXheader, pulse_step), sizeof(qint16), offsetof(LYNXheader, pulse_step_add),
        sizeof(qint32));
    add("begin_depth", offsetof(LYNXheader, begin_depth), sizeof(qint16), offsetof(LYNXheader, begin_depth_add),
        sizeof(qint32));
    LYNX_FIELD(centre_x);
    LYNX_FIELD(centre_y);
    LYNX_FIELD(outer_radius);
    LYNX_FIELD(inner_radius);
    LYNX_FIELD(bore_diameter);
    LYNX_FIELD(width);
    LYNX_FIELD(rows);
    LYNX_FIELD(total_pulses);
    LYNX_FIELD(word_96);
    LYNX_FIELD(word_98);
    LYNX_FIELD(data_size);
    LYNX_FIELD(reserved_104);
    LYNX_FIELD(red_mask);
    LYNX_FIELD(green_mask);
    LYNX_FIELD(blue_mask);
    LYNX_FIELD(compass_type);
    LYNX_FIELD(compass_mode);
    LYNX_FIELD(move_dir);
    // Set anew by every open and by the view's zoom: this program's own.
    add("section_length", offsetof(LYNXheader, section_length), sizeof(float), 0, 0, true);
    add("section_step", offsetof(LYNXheader, section_step), sizeof(float), 0, 0, true);
    LYNX_FIELD(reserved_164);

    // A text slot is one value.
    for (int i = 0; i < FileHeaderExt::kParamCount; ++i)
        add(QStringLiteral("customParamName[%1]").arg(i),
            kExt + offsetof(FileHeaderExt, customParamName) + size_t(i) * FileHeaderExt::kTextSize,
            FileHeaderExt::kTextSize);
    for (int i = 0; i < FileHeaderExt::kParamCount; ++i)
        add(QStringLiteral("customParamValue[%1]").arg(i),
            kExt + offsetof(FileHeaderExt, customParamValue) + size_t(i) * FileHeaderExt::kTextSize,
            FileHeaderExt::kTextSize);
    EXT_FIELD(reserved_2560);
    EXT_FIELD(nHoleDiameter);
    EXT_FIELD(dStartDepth);
    EXT_FIELD(dMouthElevation);
    EXT_FIELD(reserved_2672);
    // The segment list is written as a whole (sorted, the rest emptied): depths and diameters are one value.
    add("fSegDepth+fSegDiameter", kExt + offsetof(FileHeaderExt, fSegDepth),
        sizeof(FileHeaderExt::fSegDepth) + sizeof(FileHeaderExt::fSegDiameter));
    // The tag says in which sense the inclination is given: the two go together.
    add("nTrackDesignTag+dTrackDesignInclination", kExt + offsetof(FileHeaderExt, nTrackDesignTag),
        offsetof(FileHeaderExt, dTrackDesignAzimuth) - offsetof(FileHeaderExt, nTrackDesignTag));
    EXT_FIELD(dTrackDesignAzimuth);
    add("nTrackParamsTag", kExt + offsetof(FileHeaderExt, nTrackParamsTag),
        offsetof(FileHeaderExt, dTrackCollarEast) - offsetof(FileHeaderExt, nTrackParamsTag));
    EXT_FIELD(dTrackCollarEast);
    EXT_FIELD(dTrackCollarNorth);
    EXT_FIELD(dTrackCollarElevation);
    EXT_FIELD(dTrackAllowedUpDown);
    EXT_FIELD(dTrackAllowedLeftRight);
    EXT_FIELD(dTrackAllowedFinal);
    EXT_FIELD(dTrackPitchAmend);
    EXT_FIELD(dTrackHeadingAmend);
    EXT_FIELD(dTrackDeclination);
    EXT_FIELD(reserved_2864);
    EXT_FIELD(reserved_2900);
    EXT_FIELD(reserved_2901);
    EXT_FIELD(blElevationAxis);
    EXT_FIELD(reserved_2911);
    EXT_FIELD(reserved_2914);
    EXT_FIELD(blFixedHole);
    EXT_FIELD(reserved_2916);
    EXT_FIELD(strReportTitle);
    EXT_FIELD(reserved_3060);
    EXT_FIELD(reserved_3188);
    EXT_FIELD(reserved_3316);
    EXT_FIELD(reserved_3328);
    EXT_FIELD(reserved_3332);
    EXT_FIELD(reserved_3336);
    EXT_FIELD(reserved_3340);
    EXT_FIELD(reserved_3344);
    EXT_FIELD(reserved_3352);
    EXT_FIELD(reserved_3360);
    EXT_FIELD(reserved_3363);
    EXT_FIELD(reserved_3364);
    EXT_FIELD(reserved_3365);
    EXT_FIELD(reserved_3366);
    EXT_FIELD(dHoleAzimuth);
    EXT_FIELD(dHoleInclination);
    EXT_FIELD(nGrScaleStep);
    EXT_FIELD(reserved_3388);
    EXT_FIELD(reserved_3389);
    EXT_FIELD(reserved_3392);
    EXT_FIELD(reserved_3396);
    EXT_FIELD(reserved_3399);
    EXT_FIELD(dStartAzimuth);
    EXT_FIELD(dMagneticDeclination);
    // Set anew by every open, as the image window's lengths are.
    add("fGrWindowLen", kExt + offsetof(FileHeaderExt, fGrWindowLen), sizeof(float), 0, 0, true);
    add("fGrDepthStep", kExt + offsetof(FileHeaderExt, fGrDepthStep), sizeof(float), 0, 0, true);
    EXT_FIELD(blGrSmooth);
    EXT_FIELD(reserved_3425);
    EXT_FIELD(nTempScaleStep);
    EXT_FIELD(reserved_3432);
#undef LYNX_FIELD
#undef EXT_FIELD
    return f;
}

// The bytes of a field, both of its ranges.
QByteArray valueOf(const CompanionFile::Field &f, const QByteArray &bytes)
{
    return bytes.mid(f.offset, f.size) + bytes.mid(f.offset2, f.size2);
}

void putValue(const CompanionFile::Field &f, const QByteArray &from, QByteArray &to)
{
    std::memcpy(to.data() + f.offset, from.constData() + f.offset, size_t(f.size));
    std::memcpy(to.data() + f.offset2, from.constData() + f.offset2, size_t(f.size2));
}

bool withinScope(const CompanionFile::Field &f, CompanionFile::Scope scope)
{
    if (scope == CompanionFile::AllFields)
        return true;
    return f.offset >= kTrackBegin && f.offset + f.size <= kTrackEnd && f.size2 == 0;
}

const CompanionFile::Field &fieldNamed(const QString &name)
{
    for (const CompanionFile::Field &f : CompanionFile::fields())
        if (f.name == name)
            return f;
    Q_ASSERT_X(false, "fieldNamed", qPrintable(name));
    return CompanionFile::fields().constFirst();
}

void setBytes(FileHeader &record, const QByteArray &bytes)
{
    std::memcpy(&record.lynxHeader, bytes.constData(), sizeof(LYNXheader));
    std::memcpy(&record.headerExt, bytes.constData() + kExt, sizeof(FileHeaderExt));
}

// The record's bytes with its trajectory design and parameters put into the block, as the trajectory dialog
// stores them: what the dialog stores unchanged is no change of this program's.
QByteArray trackStoredBytes(const FileHeader &record)
{
    FileHeader copy = record;
    CompanionFile::storeTrackInBlock(&copy);
    return CompanionFile::bytesOf(copy);
}

bool readWhole(const QString &path, QByteArray &bytes)
{
    QFile file;
    if (!RegularFile::openForReading(file, path, "qsx"))
        return false;
    bytes = file.read(CompanionFile::kFileSize + 1);
    return bytes.size() == int(CompanionFile::kFileSize);
}

} // namespace

const QVector<CompanionFile::Field> &CompanionFile::fields()
{
    static const QVector<Field> table = buildFields();
    return table;
}

QByteArray CompanionFile::bytesOf(const FileHeader &record)
{
    QByteArray bytes(reinterpret_cast<const char *>(&record.lynxHeader), int(sizeof(LYNXheader)));
    bytes.append(reinterpret_cast<const char *>(&record.headerExt), int(sizeof(FileHeaderExt)));
    return bytes;
}

void CompanionFile::settleBaseline(const FileHeader &record, Baseline &baseline)
{
    if (!baseline.isEmpty())
        baseline.record = trackStoredBytes(record);
}

CompanionFile::Merged CompanionFile::merge(const Baseline &base, const QByteArray &ours, const QByteArray &theirs,
                                           Scope scope)
{
    Merged out;
    out.bytes = theirs;
    const bool known = !base.isEmpty();
    const QByteArray &opened = base.record.size() == base.file.size() ? base.record : base.file;
    for (const Field &f : fields()) {
        if (!withinScope(f, scope))
            continue;
        const QByteArray o = valueOf(f, ours);
        const QByteArray t = valueOf(f, theirs);
        bool takeTheirs = false;
        if (known && !f.session && o != t) {
            // Ours counts as changed only where it is neither what was read nor what the open made of it.
            const QByteArray read = valueOf(f, base.file);
            const bool oursChanged = o != read && o != valueOf(f, opened);
            const bool theirsChanged = t != read;
            takeTheirs = theirsChanged && !oursChanged;
            if (takeTheirs)
                out.taken << f.name;
            else if (theirsChanged)
                out.conflicts << f.name;
        }
        if (!takeTheirs)
            putValue(f, ours, out.bytes);
    }
    return out;
}

CompanionFile::Result CompanionFile::save(const QString &dataFilePath, const FileHeader &record)
{
    FileHeader copy = record;
    Baseline none;
    return save(dataFilePath, copy, none);
}

CompanionFile::Result CompanionFile::save(const QString &dataFilePath, FileHeader &record, Baseline &baseline,
                                          Scope scope, const ClashQuestion &ask)
{
    Result result;
    const QString path = companionPath(dataFilePath);
    const QByteArray ours = bytesOf(record);
    Merged merged;
    // The answers given so far, by field: the other program's value asked about and whether it was taken. A value
    // it changes again while the question is open is asked about again.
    QHash<QString, QPair<QByteArray, bool>> answered;
    QVector<Clash> clashes;
    bool creating = false;
    for (int attempt = 1;; ++attempt) {
        const QFileInfo info(path);
        const RegularFile::Kind kind = RegularFile::kindOf(path);
        // The companion the open did not make (its name stood beside others differing only by case) is made now,
        // from the defaults the open used.
        creating = kind == RegularFile::Missing && !baseline.isEmpty() && baseline.createAt == path;
        if (kind == RegularFile::Missing && !creating) {
            result.message = tr("保存文件失败，文件名不存在!");
            return result;
        }
        if (kind != RegularFile::Regular && !creating) {
            qWarning("保存文件失败，qsx 不是普通文件 ... %s", qUtf8Printable(path));
            result.message = tr("保存文件失败，%1 不是普通文件!").arg(path);
            return result;
        }
        if (!creating && info.size() != kFileSize) {
            // Left in place by the open because it could not be moved aside; it is not ours to overwrite.
            qWarning("保存文件失败，qsx文件长度不对 ... %s, %lld", qUtf8Printable(path), info.size());
            result.message = tr("保存文件失败，文件长度不对!");
            return result;
        }
        QByteArray theirs = creating ? baseline.file : QByteArray();
        if (!creating && !readWhole(path, theirs)) {
            result.message = tr("保存文件失败，打开文件失败!");
            qWarning("保存文件失败，打开文件失败 ... %s\r\n", qUtf8Printable(path));
            return result;
        }
        merged = merge(baseline, ours, theirs, scope);

        // Where both changed a value the user decides, before anything is written.
        clashes.clear();
        QVector<Clash> unanswered;
        for (const QString &name : qAsConst(merged.conflicts)) {
            const Field &f = fieldNamed(name);
            Clash clash = clashOf(f, theirs, ours);
            const auto it = answered.constFind(name);
            if (it != answered.constEnd() && it->first == valueOf(f, theirs))
                clash.theirsTaken = it->second;
            else
                unanswered << clash;
            clashes << clash;
        }
        if (!unanswered.isEmpty() && ask) {
            const bool take = ask(unanswered);
            for (Clash &clash : clashes) {
                for (const Clash &asked : qAsConst(unanswered))
                    if (asked.field == clash.field) {
                        clash.theirsTaken = take;
                        answered.insert(clash.field, {valueOf(fieldNamed(clash.field), theirs), take});
                    }
            }
        }
        for (const Clash &clash : qAsConst(clashes)) {
            if (!clash.theirsTaken)
                continue;
            putValue(fieldNamed(clash.field), theirs, merged.bytes);
            merged.conflicts.removeOne(clash.field);
            merged.taken << clash.field;
        }

        // Written whole through a temporary file that replaces the companion in one step, so a crash or a
        // power cut mid-save leaves the old companion or the new one, never a mix of both.
        SafeFileWriter out(path);
        if (!out.open()) {
            result.message = tr("保存文件失败，打开文件失败!");
            qWarning("保存文件失败，打开文件失败 ... %s\r\n", qUtf8Printable(path));
            return result;
        }
        if (!out.write(merged.bytes.constData(), kExt)) {
            result.message = tr("保存文件失败，写入文件头 1 失败!");
            return result;
        }
        if (!out.write(merged.bytes.constData() + kExt, qint64(sizeof(FileHeaderExt)))) {
            result.message = tr("保存文件失败，写入文件头 2 失败!");
            return result;
        }
        // Another program's save that landed meanwhile (while the question was open, too) is merged in rather
        // than replaced.
        QByteArray current;
        // A companion another program made meanwhile under the name to create is merged onto the same way.
        const bool madeMeanwhile = creating && RegularFile::kindOf(path) != RegularFile::Missing;
        if (attempt < kAttempts && (madeMeanwhile || (!creating && readWhole(path, current) && current != theirs))) {
            out.cancel();
            continue;
        }
        if (!out.commit()) {
            // Bytes that never reached the disk are a failed write as well; the old companion stays.
            qWarning("保存文件失败 ... %s: %s", qUtf8Printable(path), qUtf8Printable(out.errorString()));
            result.message = tr("保存文件失败，写入文件头 2 失败!");
            return result;
        }
        break;
    }
    if (!merged.taken.isEmpty())
        qDebug("qsx 保存: 保留其他程序保存的参数 ... %s: %s", qUtf8Printable(path),
               qUtf8Printable(merged.taken.join(QStringLiteral(", "))));
    if (!merged.conflicts.isEmpty())
        qWarning("qsx 保存: 其他程序也修改了这些参数，保存本程序的值 ... %s: %s", qUtf8Printable(path),
                 qUtf8Printable(merged.conflicts.join(QStringLiteral(", "))));

    // What was written within scope becomes the record's; outside it the record keeps its unsaved edits.
    const int begin = scope == AllFields ? 0 : kTrackBegin;
    const int end = scope == AllFields ? int(kFileSize) : kTrackEnd;
    QByteArray now = ours;
    std::memcpy(now.data() + begin, merged.bytes.constData() + begin, size_t(end - begin));
    setBytes(record, now);
    // A trajectory part taken from the file reaches the trajectory header as an open would put it there.
    if (std::memcmp(now.constData() + kTrackBegin, ours.constData() + kTrackBegin, size_t(kTrackEnd - kTrackBegin)))
        readTrackFromBlock(&record);

    if (baseline.isEmpty())
        baseline.file = merged.bytes;
    if (baseline.record.size() != baseline.file.size())
        baseline.record = baseline.file;
    const QByteArray settled = trackStoredBytes(record);
    std::memcpy(baseline.file.data() + begin, merged.bytes.constData() + begin, size_t(end - begin));
    std::memcpy(baseline.record.data() + begin, settled.constData() + begin, size_t(end - begin));

    if (creating) {
        qDebug("qsx 保存时新建 ... %s", qUtf8Printable(path));
        result.created = path;
        baseline.createAt.clear();
    }
    result.ok = true;
    result.taken = merged.taken;
    result.conflicts = merged.conflicts;
    result.clashes = clashes;
    return result;
}

QStringList CompanionFile::follow(const QString &dataFilePath, FileHeader &record, Baseline &baseline,
                                  const QStringList &names)
{
    QByteArray theirs;
    if (baseline.isEmpty() || !readWhole(companionPath(dataFilePath), theirs))
        return {};
    const QByteArray ours = bytesOf(record);
    const Merged merged = merge(baseline, ours, theirs);
    QStringList taken;
    QByteArray now = ours;
    for (const QString &name : merged.taken) {
        if (!names.contains(name))
            continue;
        putValue(fieldNamed(name), theirs, now);
        taken << name;
    }
    if (taken.isEmpty())
        return taken;
    setBytes(record, now);
    if (std::memcmp(now.constData() + kTrackBegin, ours.constData() + kTrackBegin, size_t(kTrackEnd - kTrackBegin)))
        readTrackFromBlock(&record);
    // The values taken are known as read: the next save finds them unchanged on both sides.
    if (baseline.record.size() != baseline.file.size())
        baseline.record = baseline.file;
    const QByteArray settled = trackStoredBytes(record);
    for (const QString &name : qAsConst(taken)) {
        const Field &f = fieldNamed(name);
        putValue(f, theirs, baseline.file);
        putValue(f, settled, baseline.record);
    }
    qDebug("qsx 读取其他程序保存的参数 ... %s: %s", qUtf8Printable(companionPath(dataFilePath)),
           qUtf8Printable(taken.join(QStringLiteral(", "))));
    return taken;
}

QStringList CompanionFile::fieldNames(Scope scope)
{
    QStringList names;
    for (const Field &f : fields())
        if (withinScope(f, scope))
            names << f.name;
    return names;
}
