#include "filetools/fileprocessassistant.h"

#include "app/replacequestion.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/lynxheader.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "datafiles/stagedfolder.h"
#include "datafiles/toolfilecheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kBlockBytes = 1 << 20;

qint32 rowCount(const char *row, qint64 rowBytes)
{
    return qFromLittleEndian<qint32>(row + rowBytes - ImageRowTail::kBytes);
}

void setRowCount(char *row, qint64 rowBytes, qint32 count)
{
    qToLittleEndian<qint32>(count, row + rowBytes - ImageRowTail::kBytes);
}

qint64 round64(double x)
{
    return qint64(std::floor(x + 0.5));
}

// Depths are compared exactly, up to rounding noise far below one count of any probe.
constexpr double kDepthTolerance = 1e-6; // cm

// One piece being written: the source header with its own start, row count and total pulses.
class Piece
{
public:
    Piece(const QString &path, const LYNXheader &sourceHeader) : m_writer(path), m_header(sourceHeader) {}

    bool open() { return m_writer.open() && m_writer.write(reinterpret_cast<const char *>(&m_header), kHeaderBytes); }
    bool write(const char *rows, qint64 bytes) { return m_writer.write(rows, bytes); }
    bool close(int start, qint64 rows, qint64 lastCount)
    {
        MiscUtils::setHeaderBeginDepth(&m_header, start);
        m_header.rows = qint32(rows);
        m_header.total_pulses = qint32(lastCount);
        m_header.setSizesOfRows(rows);
        return m_writer.seek(0) && m_writer.write(reinterpret_cast<const char *>(&m_header), kHeaderBytes) &&
               m_writer.commit();
    }
    QString path() const { return m_writer.target(); }

private:
    SafeFileWriter m_writer;
    LYNXheader m_header;
};

} // namespace

void FileProcessAssistant::splitFile()
{
    const auto logNames = [this]() {
        for (const QString &name : m_srcFileList)
            qDebug("splitFileDoWorker: 源文件名 ... %s", qUtf8Printable(name));
    };
    if (m_srcFileList.isEmpty()) {
        qWarning("splitFileDoWorker: 源文件列表为空!");
        emit splitInfoPrompt(tr("文件分割失败：没有源文件，没有生成文件"));
        emit splitProgressPrompt(-1);
        return;
    }
    const QString source = m_srcFileList.first();
    const QFileInfo info(source);
    const QString base = info.baseName();
    const bool intervalMode = m_nSplitMode != 0;
    const double intervalCm = 100.0 * m_dPointInterval;
    const qint64 I = std::isfinite(intervalCm) && std::fabs(intervalCm) <= MiscUtils::kMaxHoleDepthM * 100.0
                         ? round64(intervalCm)
                         : 0;
    const QString folder = splitFolder(source, intervalMode, I);
    const QString folderName = QFileInfo(folder).fileName();
    const QString parent = info.absolutePath();
    // The failure said with what became of the folder.
    auto failWith = [&](const QString &sentence) {
        qWarning("splitFileDoWorker: %s", qUtf8Printable(sentence));
        emit splitInfoPrompt(tr("文件分割失败：%1").arg(sentence));
        emit splitProgressPrompt(-1);
        logNames();
    };
    auto fail = [&](const char *why) { failWith(tr("%1，文件夹 %2 保持原样").arg(QString::fromUtf8(why), folder)); };

    // Never waits on what is no file (a named pipe put in the survey's place after the dialog's check).
    QFile in(source);
    if (!RegularFile::openForReading(in, "splitFileDoWorker")) {
        const QString what = RegularFile::notReadText(RegularFile::inspect(source));
        if (!what.isEmpty())
            return failWith(tr("源文件 %1 %2，文件夹 %3 保持原样").arg(source, what, folder));
        return fail("源文件打开失败");
    }
    LYNXheader header = {};
    if (in.read(reinterpret_cast<char *>(&header), kHeaderBytes) != kHeaderBytes)
        return fail("读取文件头失败!");
    if (!ToolFileCheck::hasToolWidth(header, "splitFileDoWorker"))
        return fail("文件头行宽无效");
    // The depth rules below assume depths growing with the counts.
    if (header.move_dir == 2)
        return fail("回退模式的文件需先镜像");
    if (!ToolFileCheck::hasUsableStartAndStep(header, "splitFileDoWorker"))
        return fail("脉冲间距或深度参数无效");
    if (intervalMode && I <= 0)
        return fail("非法的测点间隔或脉冲间距");
    QVector<DepthRange> ranges = m_splitRanges;
    if (!intervalMode && ranges.isEmpty()) {
        emit splitInfoPrompt(tr("文件分割：没有输出深度范围，没有生成文件"));
        logNames();
        return;
    }
    for (DepthRange &range : ranges) {
        if (!intervalMode && !(std::fabs(range.first) <= MiscUtils::kMaxHoleDepthM &&
                               std::fabs(range.second) <= MiscUtils::kMaxHoleDepthM))
            return fail("非法的深度范围");
        // Ends given the wrong way round are taken in order, and said: the range as given holds no depth.
        if (!intervalMode && range.first > range.second) {
            emit splitInfoPrompt(tr("深度范围 %1m ~ %2m 的起始深度大于结束深度，已按 %2m ~ %1m 分割")
                                     .arg(double(range.first), 0, 'f', 2)
                                     .arg(double(range.second), 0, 'f', 2));
            std::swap(range.first, range.second);
        }
    }

    // The split works from the rows on disk, checked first as the detailed check checks them: a survey whose
    // rows it cannot take is refused before anything is written, naming the damage; a damaged first or last row
    // is left out, said. Each piece takes rows by their own depths, from the survey's first row taken (far below
    // the header's start in a survey kept at its true depth) to its last: a header left behind by its stitching
    // (a few rows and total 0 over thousands) would otherwise put every range outside the file.
    const ToolFileCheck::Verdict verdict = ToolFileCheck::judgeSurvey(source, header, "FileProcessAssistant",
                                                                      ToolFileCheck::SplitTool, "splitFileDoWorker");
    if (!verdict.usable())
        return failWith(tr("源文件 %1 的%2，没有生成文件，请先用“文件修复”修复该源文件！").arg(source, verdict.damage));
    const ToolFileCheck::SurveyRows &onDisk = verdict.rows;
    int firstCm = 0, endCm = 0;
    if (!MiscUtils::headerDepthCm(&header, double(onDisk.takenFirstCount()), &firstCm, "splitFileDoWorker") ||
        !MiscUtils::headerDepthCm(&header, double(onDisk.takenLastCount()), &endCm, "splitFileDoWorker"))
        return fail("脉冲间距或深度参数无效");
    if (!verdict.note.isEmpty())
        emit splitInfoPrompt(tr("源文件 %1：%2。").arg(source, verdict.note));

    const double s = MiscUtils::getHeaderPulseStep(&header);
    const int B = MiscUtils::getHeaderBeginDepth(&header);
    const qint64 R = header.rowBytes();
    const double F = B + onDisk.takenFirstCount() * s / 10.0;
    const double E = B + onDisk.takenLastCount() * s / 10.0;
    const qint64 M = onDisk.takenRows();
    // The rows taken, from the first row not left out.
    const qint64 firstByte = kHeaderBytes + onDisk.firstTakenRow() * R;
    // Never more rows in the buffer than the file holds.
    const qint64 blockRows = qMin(M, qMax<qint64>(1, kBlockBytes / R));
    std::vector<char> buffer(static_cast<size_t>(blockRows * R));
    // A row's exact depth in cm; a piece's counts are the source's moved by a whole number of counts, so
    // every row keeps its depth to the probe's resolution.
    auto depthOf = [&](const char *row) { return B + rowCount(row, R) * s / 10.0; };
    auto shiftTo = [&](qint64 start) { return round64((start - B) * 10.0 / s); };
    auto progress = [this](double v) { emit splitProgressPrompt(int(qBound(0.0, std::floor(v + 0.5), 100.0))); };
    auto metres = [](double cm) { return QString::number(cm / 100.0, 'f', 2); };
    const QRegularExpression piecePattern(pieceNamePattern(base, intervalMode));

    // The pieces are written into a hidden folder beside the split folder and put in place in one step at
    // the end, so a split that is killed or fails leaves the previous set (or none), never a short one.
    StagedFolder::removeLeftovers(QDir(parent).filePath(folderName), piecePattern, "splitFileDoWorker");
    const QString work = StagedFolder::createStaging(folder);
    if (work.isEmpty())
        return fail("无法创建输出目录");
    int pieces = 0;
    int emptyPieces = 0; // written without rows, each said
    QStringList words;   // said once the set is in place

    // Writes every piece into the staging folder; the failure's reason, or nullptr.
    auto writePieces = [&]() -> const char * {
        if (intervalMode) {
            // The pieces lie on the grid of the header's start, from the one that holds the first row: a survey
            // kept at its true depth gets no pieces above its rows. A piece holds the rows from its start to its
            // end, the row at its end included; a row past it begins the piece that holds it, so a gap in the
            // counts leaves the pieces inside it unwritten (said) instead of folding its far side into them.
            // Above the header's start too: a probe started above it counts from below 0.
            const qint64 k0 = qint64(std::floor((F - B) / double(I) + kDepthTolerance));
            const qint64 N = (round64(E - (B + k0 * I)) + I - 1) / I;
            const double step = N > 0 ? 100.0 / double(N) : 0.0;
            qint64 k = k0;
            qint64 S = B + k0 * I;
            qint64 shift = shiftTo(S);
            auto pieceName = [&](const QString &in, qint64 start) {
                return QStringLiteral("%1/%2_%3cm%4").arg(in, base).arg(start).arg(QStringLiteral(".qsi"));
            };
            auto piece = std::make_unique<Piece>(pieceName(work, S), header);
            if (!piece->open() || !in.seek(firstByte))
                return "无法创建分割文件";
            qint64 n = 0, L = 0;
            double lastDepth = F;
            auto closePiece = [&]() {
                if (!piece->close(int(S), n, n > 0 ? L : 0))
                    return false;
                qDebug("第 %d 个文件 ... %d, %d, %d, %lld", int(k), int(S), int(n), int(L), n * R + kHeaderBytes);
                ++pieces;
                jobStep("piece");
                return true;
            };
            for (qint64 done = 0; done < M;) {
                if (isStopRequested())
                    return "已停止";
                const qint64 batch = qMin(blockRows, M - done);
                if (in.read(buffer.data(), batch * R) != batch * R)
                    return "读取源文件失败";
                qint64 segment = 0; // first row of the block not yet written
                for (qint64 r = 0; r < batch; ++r) {
                    char *row = buffer.data() + r * R;
                    const double d = depthOf(row);
                    if (d > S + I + kDepthTolerance) {
                        if (!piece->write(buffer.data() + segment * R, (r - segment) * R) || !closePiece())
                            return "写分割文件失败";
                        segment = r;
                        // The piece that holds d: its start below d, its end at or past it.
                        const qint64 next = qint64(std::ceil((d - B) / double(I) - kDepthTolerance)) - 1;
                        if (next > k + 1)
                            words
                                << tr("源文件在 %1m 与 %2m 之间没有图像行（数据间断），深度 %3m ~ %4m 没有生成分割文件")
                                       .arg(metres(lastDepth), metres(d), metres(double(S + I)),
                                            metres(double(B + next * I)));
                        k = next;
                        S = B + k * I;
                        shift = shiftTo(S);
                        piece = std::make_unique<Piece>(pieceName(work, S), header);
                        if (!piece->open())
                            return "无法创建分割文件";
                        if (N > 0)
                            progress((k - k0) * step);
                        n = 0;
                        L = 0;
                    }
                    L = rowCount(row, R) - shift;
                    setRowCount(row, R, qint32(L));
                    ++n;
                    lastDepth = d;
                }
                if (!piece->write(buffer.data() + segment * R, (batch - segment) * R))
                    return "写分割文件失败";
                done += batch;
            }
            if (!closePiece())
                return "写分割文件失败";
            // A last row at the end of its piece closes it, and the piece after it is written without rows.
            if (M > 0 && lastDepth >= S + I - kDepthTolerance) {
                ++k;
                S = B + k * I;
                if (N > 0)
                    progress((k - k0) * step);
                piece = std::make_unique<Piece>(pieceName(work, S), header);
                n = 0;
                L = 0;
                if (!piece->open() || !closePiece())
                    return "写分割文件失败";
                ++emptyPieces;
                words << tr("源文件的最后一行在 %1m，分割文件 %2 不含数据！")
                             .arg(metres(lastDepth), pieceName(folder, S));
            }
            return nullptr;
        }

        const double step = 100.0 / ranges.size();
        std::vector<char> probe(static_cast<size_t>(R));
        auto readRow = [&](qint64 i, char *row) { return in.seek(firstByte + i * R) && in.read(row, R) == R; };
        for (int i = 0; i < ranges.size(); ++i) {
            if (isStopRequested())
                return "已停止";
            const qint64 S = round64(100.0 * double(ranges[i].first));
            const qint64 T = round64(100.0 * double(ranges[i].second));
            // Touching ranges (one ends where another starts) are half-open, so each row lands in one
            // piece; a range that touches none keeps its end row.
            bool endInclusive = true;
            for (int other = 0; other < ranges.size(); ++other) {
                if (other != i && round64(100.0 * double(ranges[other].first)) == T && T != S)
                    endInclusive = false;
            }
            const qint64 shift = shiftTo(S);
            const QString name =
                QStringLiteral("%1/%2_%3cm_%4cm%5").arg(work, base).arg(S).arg(T).arg(QStringLiteral(".qsi"));
            const QString shownName =
                QStringLiteral("%1/%2_%3cm_%4cm%5").arg(folder, base).arg(S).arg(T).arg(QStringLiteral(".qsi"));
            Piece piece(name, header);
            if (!piece.open())
                return "无法创建分割文件";

            // The first row of the piece is the first at or below its start (the survey's first row for a range
            // that starts above it), found from an estimate over the rows (in 64 bits: rows x a depth
            // difference in cm passes 32 bits on long files) and a short walk.
            qint64 j = -1;
            const double span = E - F;
            const double estimate = span != 0.0 ? (double(S) - F) * double(M) / span : 0.0;
            const qint64 g = !std::isfinite(estimate) || estimate < 0.0 ? 0
                             : estimate >= double(M)                    ? M - 1
                                                                        : qint64(estimate);
            double above = F; // the depth of the row before the piece's first row
            if (M > 0) {
                if (!readRow(g, probe.data()))
                    return "读取源文件失败";
                const double c = depthOf(probe.data());
                qDebug("dst_start_depth, src_start_depth, src_stop_depth ... %d, %f, %f", int(S), double(B), E);
                qDebug("生成文件 ... %s", qUtf8Printable(shownName));
                if (c >= S - kDepthTolerance) {
                    qDebug("继续向上寻找 cur_deep, dst_start_depth ... %f, %d", c, int(S));
                    qint64 r = g;
                    while (r > 0) {
                        if (!readRow(r - 1, probe.data()))
                            return "读取源文件失败";
                        above = depthOf(probe.data());
                        if (above < S - kDepthTolerance)
                            break;
                        --r;
                    }
                    j = r;
                } else {
                    qDebug("继续向下寻找 deep, depth ... %f, %d", c, int(S));
                    above = c;
                    for (qint64 r = g + 1; r < M; ++r) {
                        if (!readRow(r, probe.data()))
                            return "读取源文件失败";
                        const double d = depthOf(probe.data());
                        if (d >= S - kDepthTolerance) {
                            j = r;
                            break;
                        }
                        above = d;
                    }
                }
            }
            qint64 n = 0, L = 0;
            double below = 0.0; // the depth of the first row past the range
            if (j >= 0) {
                qDebug("成功找到文件对应深度位置 i, pixel_start ... %d, %d", i, int(j));
                if (!in.seek(firstByte + j * R))
                    return "读取源文件失败";
                bool ended = false;
                for (qint64 done = j; done < M && !ended;) {
                    if (isStopRequested())
                        return "已停止";
                    const qint64 batch = qMin(blockRows, M - done);
                    if (in.read(buffer.data(), batch * R) != batch * R)
                        return "读取源文件失败";
                    qint64 keep = 0;
                    for (; keep < batch; ++keep) {
                        char *row = buffer.data() + keep * R;
                        const double d = depthOf(row);
                        if (endInclusive ? d > T + kDepthTolerance : d >= T - kDepthTolerance) {
                            qDebug("文件数据个数 ... %d, %f, %d", int(n + keep), d, int(T));
                            below = d;
                            ended = true;
                            break;
                        }
                        L = rowCount(row, R) - shift;
                        setRowCount(row, R, qint32(L));
                    }
                    if (!piece.write(buffer.data(), keep * R))
                        return "写分割文件失败";
                    n += keep;
                    done += batch;
                }
            }
            if (!piece.close(int(S), n, n > 0 ? L : 0))
                return "写分割文件失败";
            ++pieces;
            jobStep("piece");
            if (n == 0) {
                // Kept as a piece without rows, with a header that says so, and the user is told why.
                ++emptyPieces;
                const QString range = tr("深度范围 %1m ~ %2m").arg(metres(double(S)), metres(double(T)));
                if (j < 0 || j == 0 || M == 0)
                    words << tr("%1 在源文件的图像行（%2m ~ %3m）之外，分割文件 %4 不含数据！")
                                 .arg(range, metres(F), metres(E), shownName);
                else
                    words << tr("%1 内没有图像行（源文件在 %2m 与 %3m 之间没有图像行），分割文件 %4 不含数据！")
                                 .arg(range, metres(above), metres(below), shownName);
            }
            progress((i + 1) * step);
        }
        return nullptr;
    };

    const char *why = writePieces();
    QString notPlaced;
    QStringList replaced; // the files the new set is put in place of, named at the end
    QStringList deleted;  // the earlier pieces the new set has none of: they go with the earlier set
    if (!why) {
        jobStep("staged");
        QSet<QString> made;
        for (const QString &piece : splitMembers(work, base, intervalMode))
            made.insert(QFileInfo(piece).fileName());
        for (const QString &earlier : ReplaceQuestion::existing(splitMembers(folder, base, intervalMode)))
            (made.contains(QFileInfo(earlier).fileName()) ? replaced : deleted) << earlier;
        // A stop asked for after the last row: the set is not put in place either.
        if (isStopRequested())
            why = "已停止";
        else if (!StagedFolder::putSetInPlace(
                     work, folder, piecePattern, [this](const char *name) { jobStep(name); }, "splitFileDoWorker",
                     &notPlaced))
            why = "无法把分割文件放入文件夹";
    }
    // The run lets go of its staging folder: a leftover of a failed split is then cleared like any other.
    StagedFolder::releaseStaging(work);
    if (why) {
        StagedFolder::removeLeftovers(QDir(parent).filePath(folderName), piecePattern, "splitFileDoWorker");
        // Stopped at the user's word: said as such, not as a failure.
        if (isCancelled()) {
            qDebug("splitFileDoWorker: 用户停止了文件分割");
            emit splitInfoPrompt(tr("文件分割已停止：没有生成分割文件，文件夹 %1 保持原样").arg(folder));
            emit splitProgressPrompt(-1);
            logNames();
            return;
        }
        // Said as it is: the new pieces may be in place while earlier ones are left beside them.
        return notPlaced.isEmpty() ? fail(why) : failWith(notPlaced);
    }
    jobStep("done");
    for (const QString &word : words)
        emit splitInfoPrompt(word);
    if (emptyPieces > 0)
        emit splitInfoPrompt(
            tr("文件分割完成：%1 个文件已写入文件夹 %2，其中 %3 个不含数据").arg(pieces).arg(folder).arg(emptyPieces));
    else
        emit splitInfoPrompt(tr("文件分割完成：%1 个文件已写入文件夹 %2").arg(pieces).arg(folder));
    if (!replaced.isEmpty())
        emit splitInfoPrompt(ReplaceQuestion::replacedText(replaced));
    if (!deleted.isEmpty())
        emit splitInfoPrompt(ReplaceQuestion::deletedText(deleted));
    emit splitProgressPrompt(100);
    logNames();
}

QString FileProcessAssistant::pieceNamePattern(const QString &baseName, bool intervalMode)
{
    const QString base = QRegularExpression::escape(baseName);
    return intervalMode ? QStringLiteral("^%1_-?\\d+cm\\.qsi$").arg(base)
                        : QStringLiteral("^%1_-?\\d+cm_-?\\d+cm\\.qsi$").arg(base);
}

QString FileProcessAssistant::splitFolder(const QString &source, bool intervalMode, qint64 intervalCm)
{
    const QFileInfo info(source);
    const QString name = intervalMode ? QStringLiteral("%1_%2cm").arg(info.baseName()).arg(intervalCm)
                                      : info.baseName() + QLatin1Char('_') +
                                            QCoreApplication::translate("FileProcessAssistant", "文件分割");
    return info.absolutePath() + QLatin1Char('/') + name;
}

QStringList FileProcessAssistant::splitMembers(const QString &folder, const QString &baseName, bool intervalMode)
{
    const QRegularExpression pattern(pieceNamePattern(baseName, intervalMode));
    QStringList found;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
        if (pattern.match(name).hasMatch())
            found << dir.filePath(name);
    return found;
}
