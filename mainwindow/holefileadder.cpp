#include "mainwindow/holefileadder.h"

#include "database/databaseoperation.h"
#include "database/transactionscope.h"
#include "datafiles/depthfilelayout.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "datafiles/holefilereader.h"
#include "datafiles/regularfile.h"
#include "datafiles/siblingfile.h"
#include "datafiles/toolfilecheck.h"
#include "datafiles/transientfile.h"
#include "numeric/miscutils_numeric.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlTableModel>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// How long the add waits for another connection's write lock on the project (another program, a window's
// write in progress) before it gives up and says so.
constexpr int kBusyTimeoutMs = 60000;

QAtomicInt g_connectionSerial;

// A side file found that cannot be opened for reading: in a shared folder, another user's file without read
// permission.
QString unreadableText()
{
    return tr("无法读取（请检查读取权限），未读入");
}

// A side file shorter than its header: a copy that was interrupted, not a file whose values disagree.
QString shortSideFileText(qint64 bytes)
{
    if (bytes <= 0)
        return tr("文件为空（0 字节），可能未复制完整，未读入");
    return tr("文件只有 %1 字节，不足一个文件头（%2 字节），可能未复制完整，未读入")
        .arg(bytes)
        .arg(HoleFileReader::kSideHeaderBytes);
}

// Why a depth file's records were left out, from what its layout check found.
QString depthFileRefusal(const QString &path, const DepthFileLayout &layout)
{
    if (layout.recordBytes() == 0) {
        const RegularFile::Entry entry = RegularFile::inspect(path);
        if (entry.kind != RegularFile::Regular && entry.kind != RegularFile::Missing)
            return RegularFile::notReadText(entry) + tr("，未读入");
        QFile file;
        return RegularFile::openForReading(file, path, "depthFileRefusal") ? tr("无法读取") : unreadableText();
    }
    if (layout.spareBytes() != 0)
        return tr("长度不是整条记录（每条记录 %1 字节，末尾多出 %2 字节），可能未复制完整或已损坏")
            .arg(layout.recordBytes())
            .arg(layout.spareBytes());
    return tr("记录无法使用（详见日志）");
}

// A row whose count breaks from its neighbour, said without naming where in the survey the damage lies.
QString outOfOrderText(qint64 row, qint64 count, qint64 before)
{
    if (row == 0)
        return tr("第 1 行的脉冲数 %1 与其后各行不连续").arg(count);
    return tr("第 %1 行的脉冲数 %2 与前一行的 %3 不连续").arg(row + 1).arg(count).arg(before);
}

} // namespace

HoleFileAdder::HoleFileAdder(DataBaseOperation *db) : m_db(db), m_stepContext(new QObject) {}

HoleFileAdder::~HoleFileAdder() = default;

bool HoleFileAdder::readSurveyHeader(const QString &path, LYNXheader *header)
{
    *header = {};
    QFile file;
    return RegularFile::openForReading(file, path, "HoleFileAdder") &&
           file.read(reinterpret_cast<char *>(header), sizeof(LYNXheader)) == qint64(sizeof(LYNXheader));
}

void HoleFileAdder::takeExistingNames()
{
    m_paths.clear();
    m_db->getHoleFilePathList(m_paths);
}

HoleFileAdder::Check HoleFileAdder::listedClash(const QStringList &listed, const QString &path)
{
    if (listed.contains(path))
        return AlreadyInProject;
    const QString base = DataBaseOperation::tableBaseName(path);
    for (const QString &existing : listed) {
        if (DataBaseOperation::isSameTableName(DataBaseOperation::tableBaseName(existing), base))
            return NameClash;
    }
    return Accepted;
}

HoleFileAdder::Check HoleFileAdder::checkFile(const QString &path) const
{
    const Check clash = listedClash(m_paths, path);
    if (clash != Accepted)
        return clash;
    if (!QFileInfo::exists(path))
        return Missing;
    if (HoleFileReader::isFileCorrect(path) != HoleFileReader::FileOk)
        return BadFormat;
    return Accepted;
}

QString HoleFileAdder::refusalText(Check check, const QString &path)
{
    switch (check) {
    case AlreadyInProject:
        return tr("文件 ") + path + tr(" 在数据库中已经存在!");
    case NameClash:
        return tr("文件 ") + path + tr(" 与数据库中文件重名!");
    case Missing: {
        // No path: a copy that could not be made, said with the failures.
        if (path.isEmpty())
            return QString();
        const QString notRegular = RegularFile::notReadText(RegularFile::inspect(path));
        return tr("文件 ") + path + tr(" ") + (notRegular.isEmpty() ? tr("不存在") : notRegular) +
               tr("，不能加入数据库!");
    }
    case BadFormat: {
        const QString notRegular = RegularFile::notReadText(RegularFile::inspect(path));
        if (!notRegular.isEmpty())
            return tr("文件 ") + path + tr(" ") + notRegular + tr("，不能加入数据库!");
        const QString cut = cutShortText(path);
        return tr("文件 ") + path + tr(" 格式不对!") + (cut.isEmpty() ? QString() : QLatin1Char('\n') + cut);
    }
    case Damaged:
        return damageRefusalText(path, surveyDamage(path));
    default:
        return QString();
    }
}

QString HoleFileAdder::cutShortText(const QString &path)
{
    // Counted from 1, as the user counts rows.
    const qint64 row = HoleFileReader::rowCutInside(path);
    return row > 0 ? tr("文件在第 %1 行中途结束，可能是未复制完整的文件。").arg(row) : QString();
}

int HoleFileAdder::addFiles(const QStringList &paths, const Prompts &prompts)
{
    // The file each store opens a connection of its own to; none without an open project.
    const QSqlDatabase *project = m_db->getSqlDataBase();
    m_projectPath = project && project->isOpen() ? m_db->getDataBaseFilePath() : QString();
    takeExistingNames();
    m_failures.clear();
    m_cancelled.clear();
    m_sideFilesLeftOut.clear();
    m_grdRecordsLeftOut.clear();
    m_cancel = false;
    m_prompts = prompts;
    int added = 0;
    for (int i = 0; i < paths.size(); ++i) {
        if (m_cancel) {
            m_cancelled << paths.mid(i);
            break;
        }
        QString path = paths.at(i);

        // A file that is no survey is refused before anything reads on: a named pipe picked as a survey would
        // otherwise hold the add waiting for a writer.
        const Check first = checkFile(path);
        if (first == Missing || first == BadFormat) {
            const QString text = refusalText(first, path);
            if (!text.isEmpty() && prompts.warn)
                prompts.warn(text);
            continue;
        }
        // A damaged survey is refused, naming the damage, before any copy of it is made. Every row is read for it:
        // beside the window's thread, as the storing is.
        if (first == Accepted) {
            QString damage;
            runLong([this, &path, &damage] {
                showStep(tr("正在检查 %1 ...").arg(QFileInfo(path).fileName()));
                damage = surveyDamage(path);
            });
            if (!damage.isEmpty()) {
                qWarning("加入钻孔数据: 数据损坏, 跳过 ... %s, %s", qUtf8Printable(path), qUtf8Printable(damage));
                if (prompts.warn)
                    prompts.warn(damageRefusalText(path, damage));
                continue;
            }
            // Rows of no depth length: no view could draw them.
            const QString zeroLength = zeroLengthText(path);
            if (!zeroLength.isEmpty()) {
                qWarning("加入钻孔数据: 图像数据没有深度长度, 跳过 ... %s", qUtf8Printable(path));
                if (prompts.warn)
                    prompts.warn(tr("文件 ") + path + tr(" ") + zeroLength + tr("，未加入数据库。"));
                continue;
            }
        }

        double encoderDepth = 0.0;
        // A first row within half a centimetre of the header's start (a repaired survey beginning a row below it) is
        // no depth to zero: the question would name one depth twice.
        const bool offStart = MiscUtils::getQsiFileEncoderStartDepth(path, encoderDepth) &&
                              MiscUtils::depthText(surveyStartDepth(path, encoderDepth)) !=
                                  MiscUtils::depthText(surveyStartDepth(path, 0.0));
        // A rebased or mirrored survey goes in with the side files made for it now, or with none: side files left
        // as they were hold the counts of rows that changed.
        bool carried = true;
        QStringList notCarried;
        if (offStart && prompts.askRebase && prompts.askRebase(surveyStartDepth(path, encoderDepth), path)) {
            // The rebased and the mirrored copy each read and write the whole survey: they are made beside the
            // window's thread, as the storing is.
            runLong([this, &path, &carried, &notCarried] {
                showStep(tr("正在对 %1 进行深度归零 ...").arg(QFileInfo(path).fileName()));
                path = rebaseWithSideFiles(path, &carried, &notCarried);
            });
            if (path.isEmpty()) {
                qWarning("加入钻孔数据: 深度归零失败, 跳过 ... %s", qUtf8Printable(paths.at(i)));
                m_failures << paths.at(i) + tr("：深度归零失败");
            }
        }
        // Whatever else lies under a mirrored copy's name was not made from this survey's.
        if (!path.isEmpty() && MiscUtils::isQsiFileBackward(path)) {
            if (!prompts.askMirror || !prompts.askMirror(path))
                continue;
            QString mirrored;
            runLong([this, &path, &mirrored, &carried, &notCarried] {
                showStep(tr("正在生成 %1 的镜像文件 ...").arg(QFileInfo(path).fileName()));
                mirrored = MiscUtils::mirrorQsiFile(path);
                // Side files the rebase could not take along are not carried either.
                if (!mirrored.isEmpty() && carried)
                    carried = carrySideFiles(path, mirrored, &notCarried);
            });
            if (mirrored.isEmpty()) {
                qWarning("加入钻孔数据: 镜像失败, 跳过 ... %s", qUtf8Printable(path));
                m_failures << path + tr("：镜像文件生成失败");
            }
            path = mirrored;
        }
        qDebug("加入钻孔数据 i, name ... %d, %s", i, qUtf8Printable(path));

        const Check check = path.isEmpty() ? Missing : checkFile(path);
        if (check != Accepted) {
            const QString text = refusalText(check, path);
            if (!text.isEmpty() && prompts.warn)
                prompts.warn(text);
            continue;
        }
        if (importFile(path, i, carried)) {
            ++added;
            m_sideFilesLeftOut << notCarried;
        }
    }

    m_prompts = Prompts();
    // The files went in through connections of their own: the index model shows them once read again.
    if (added > 0)
        m_db->selectTable(DataBaseOperation::TablePrimaryInfo);
    return added;
}

bool HoleFileAdder::importFile(const QString &path, int index, bool sideFiles)
{
    FileHeader header = {};
    if (!readSurveyHeader(path, &header.lynxHeader)) {
        qWarning("加入钻孔数据: 读取文件头失败 ... %s", qUtf8Printable(path));
        m_failures << path + tr("：读取文件头失败");
        return false;
    }

    // Listed at once: a later file of this run with the same table names is refused.
    m_paths << path;

    StoreResult result;
    runLong([this, &path, &header, &result, sideFiles] { result = storeFile(path, header, sideFiles); });
    if (!result.damage.isEmpty()) {
        // The copy made at the add, or a file changed since it was checked.
        qWarning("加入钻孔数据: 数据损坏, 未写入 ... %s, %s", qUtf8Printable(path), qUtf8Printable(result.damage));
        if (m_prompts.warn)
            m_prompts.warn(damageRefusalText(path, result.damage));
        return false;
    }
    if (result.refusal != Accepted) {
        // Another program stored a file of these names after this run read the index.
        qWarning("加入钻孔数据: 工程中已有同名文件, 跳过 ... %s", qUtf8Printable(path));
        if (m_prompts.warn)
            m_prompts.warn(refusalText(result.refusal, path));
        return false;
    }
    // Cancelled while the store ran: whatever stopped the store, the file counts as cancelled.
    if (!result.stored && m_cancel) {
        qWarning("加入钻孔数据: 已取消, 已撤销 ... %s", qUtf8Printable(path));
        m_cancelled << path;
        return false;
    }
    if (!result.stored) {
        qWarning("加入钻孔数据: 写入数据库失败, 已撤销 ... %s", qUtf8Printable(path));
        if (result.busy)
            m_failures << path + tr("：工程正被其他程序使用，请稍后再加入");
        else
            m_failures << path + tr("：写入数据库失败") + (result.why.isEmpty() ? QString() : tr("：") + result.why);
        return false;
    }
    m_sideFilesLeftOut << result.sideFilesLeftOut;
    m_grdRecordsLeftOut << result.grdRecordsLeftOut;
    qDebug("第 %d 个文件建表完成!", index);
    return true;
}

HoleFileAdder::StoreResult HoleFileAdder::storeFile(const QString &path, const FileHeader &header, bool sideFiles)
{
    const QString name = QFileInfo(path).fileName();
    showStep(tr("正在读取 %1 ...").arg(name));
    HoleFileReader::PixelRows rows;
    const bool read = HoleFileReader::readPixelRows(path, rows);
    StoreResult result;
    // No depth, hole-list figure or trajectory may come from a damaged row: such a survey is not stored.
    if (!read || rows.rowOutOfOrder >= 0) {
        result.damage = surveyDamage(path);
        if (result.damage.isEmpty() && rows.rowOutOfOrder > 0 && rows.rowOutOfOrder < rows.size())
            result.damage = outOfOrderText(rows.rowOutOfOrder, rows.encoders.at(int(rows.rowOutOfOrder)),
                                           rows.encoders.at(int(rows.rowOutOfOrder) - 1));
        if (result.damage.isEmpty())
            result.why = tr("读取图像数据失败");
        return result;
    }
    showStep(tr("正在将 %1 写入数据库 ...").arg(name));

    // A connection of this thread's own: the window's connection belongs to the window's thread, which goes on
    // painting meanwhile. The window's connection holds no lock while it waits, so this one can write. Another
    // program's lock is waited for from the open's first look at the project on, said while it lasts, and given up
    // when the user cancels.
    DataBaseOperation db(QStringLiteral("%1_add_%2")
                             .arg(DataBaseOperation::connectionName())
                             .arg(g_connectionSerial.fetchAndAddOrdered(1)));
    db.setBusyTimeout(kBusyTimeoutMs);
    db.setLockWaitWatch({[this](bool waiting) { showWaiting(waiting); }, [this] { return m_cancel.load(); }});
    if (m_projectPath.isEmpty() || m_cancel || !db.openDataBase(m_projectPath)) {
        result.busy = DataBaseOperation::isBusyErrorText(db.openErrorText());
        result.why = tr("无法打开工程数据库");
        return result;
    }
    db.setCurrentHoleFile(path);
    // One transaction from the first table to the index row: a failure at any step (a full disk, a kill, a
    // power cut) leaves the project as it was, with nothing to clear afterwards (which on a full disk could
    // fail in turn). The index row goes in last, once every table is whole.
    TransactionScope transaction(db, "加入钻孔数据");
    if (!transaction.isBegun()) {
        result.why = db.lastErrorCause();
        result.busy = DataBaseOperation::isBusyErrorText(db.lastErrorText());
        db.releaseTableModels();
        return result;
    }
    // The names read before the transaction may be stale: another program may have stored a file of the same
    // names since. Read under the write lock, the index holds until the commit.
    bool ok = db.selectTable(DataBaseOperation::TablePrimaryInfo) &&
              !db.getTableModel(DataBaseOperation::TablePrimaryInfo)->lastError().isValid();
    if (ok) {
        QStringList listed;
        db.getHoleFilePathList(listed);
        result.refusal = listedClash(listed, path);
        ok = result.refusal == Accepted;
    }
    // Tables of this name that no index row names can only be leftovers of an add by an earlier version, and go
    // first.
    ok = ok && dropFileTables(db) && db.createDataTable(DataBaseOperation::TableRock) &&
         db.createDataTable(DataBaseOperation::TablePixel);
    ok = ok && db.insertPixelDataList(rows.pixels, rows.encoders, rows.depths, rows.anglesP, rows.anglesR, rows.anglesH,
                                      rows.offsets);
    rows = HoleFileReader::PixelRows();
    // Indexed after the rows are in: one build is cheaper than keeping the index through every insert.
    ok = ok && db.ensureDepthIndexes(DataBaseOperation::TablePixel);
    const HoleFileReader::SideFiles sides = sideFiles ? HoleFileReader::sideFiles(path) : HoleFileReader::SideFiles();
    if (sideFiles)
        result.sideFilesLeftOut = unreadSideFiles(path, sides);
    if (ok && sides.agree)
        ok = importSideFiles(db, path, sides, header.lynxHeader, result.sideFilesLeftOut, result.grdRecordsLeftOut);
    ok = ok && db.insertDrillHoleInfoRow(header, path);
    // A cancel that came while the rows went in still keeps them out.
    ok = ok && !m_cancel;
    result.stored = transaction.finish(ok);
    if (!result.stored) {
        result.why = db.lastErrorCause();
        result.busy = DataBaseOperation::isBusyErrorText(db.lastErrorText());
    }
    db.releaseTableModels();
    return result;
}

void HoleFileAdder::runLong(const std::function<void()> &work)
{
    if (m_prompts.runLong)
        m_prompts.runLong(work);
    else
        work();
}

void HoleFileAdder::showStep(const QString &text)
{
    if (!m_prompts.step)
        return;
    onCallerThread([this, text] {
        if (m_prompts.step)
            m_prompts.step(text);
    });
}

void HoleFileAdder::showWaiting(bool waiting)
{
    if (!m_prompts.waiting)
        return;
    onCallerThread([this, waiting] {
        if (m_prompts.waiting)
            m_prompts.waiting(waiting);
    });
}

void HoleFileAdder::onCallerThread(const std::function<void()> &show)
{
    if (QThread::currentThread() == m_stepContext->thread()) {
        show();
        return;
    }
    // From the thread that stores the file: run when the caller's thread next handles its events, or never once the
    // adder is gone.
    QMetaObject::invokeMethod(m_stepContext.get(), show, Qt::QueuedConnection);
}

double HoleFileAdder::surveyStartDepth(const QString &path, double encoderDepth)
{
    // The first row's depth: the header's begin depth moved by the first row's encoder distance (upward for a
    // backward recording), as the rows' depths are stored.
    LYNXheader header;
    if (!readSurveyHeader(path, &header))
        return encoderDepth;
    const int sign = header.move_dir == 2 ? -1 : 1;
    return MiscUtils::getHeaderBeginDepth(&header) / 100.0 + sign * encoderDepth;
}

QString HoleFileAdder::surveyDamage(const QString &path)
{
    LYNXheader header;
    if (HoleFileReader::isFileCorrect(path, &header) != HoleFileReader::FileOk)
        return QString();
    // Judged as the conversion judges a survey (which keeps its start as it stands), and then stricter: the add
    // stores every row of the file, so that no row may be left out.
    const ToolFileCheck::Verdict verdict =
        ToolFileCheck::judgeSurvey(path, header, "MainWindow", ToolFileCheck::ConversionTool, "surveyDamage");
    const ToolFileCheck::SurveyRows &rows = verdict.rows;
    if (!rows.read)
        // Rows wider than any probe writes are beyond the tools' scan: the add reads them as before.
        return header.width > ToolFileCheck::kMaxWidthWords ? QString() : tr("图像数据无法读取");
    if (!verdict.usable())
        return verdict.damage;
    // Rows the conversion would leave out (at the head or the tail) are rows the add would store.
    if (!rows.rule.damaged.isEmpty())
        return ToolFileCheck::damagedRowsText("MainWindow", rows.rule);
    if (!MiscUtils::hasUsableDepthScale(&header, "surveyDamage"))
        return tr("文件头深度参数不对（脉冲间距 %1 mm，起始深度 %2 cm，总脉冲数 %3，最后一行脉冲数 %4）")
            .arg(MiscUtils::getHeaderPulseStep(&header))
            .arg(MiscUtils::getHeaderBeginDepth(&header))
            .arg(header.total_pulses)
            .arg(rows.lastCount);
    return QString();
}

QString HoleFileAdder::zeroLengthText(const QString &path)
{
    qint64 rows = 0;
    qint32 count = 0;
    if (!HoleFileReader::rowsShareOneCount(path, &rows, &count))
        return QString();
    LYNXheader header;
    if (!readSurveyHeader(path, &header))
        return QString();
    const int sign = header.move_dir == 2 ? -1 : 1;
    const double depth = MiscUtils::getHeaderBeginDepth(&header) / 100.0 +
                         sign * double(count) * MiscUtils::getHeaderPulseStep(&header) / 1000.0;
    if (rows == 1)
        return tr("只有 1 行图像数据（%1 m 处），深度长度为 0 m，无法显示").arg(MiscUtils::depthText(depth));
    return tr("的 %1 行图像数据的脉冲数都是 %2（编码器未计数），都在 %3 m 处，深度长度为 0 m，无法显示")
        .arg(rows)
        .arg(count)
        .arg(MiscUtils::depthText(depth));
}

QString HoleFileAdder::damageRefusalText(const QString &path, const QString &damage)
{
    return tr("文件 ") + path + tr(" 数据损坏，未加入数据库：") + QLatin1Char('\n') + damageAdvice(path, damage);
}

QString HoleFileAdder::damageAdvice(const QString &path, const QString &damage)
{
    // The repair takes the rows' count and total from the data and cuts rows from a break on; a pulse step or start
    // depth no hole has it cannot mend.
    LYNXheader header;
    const bool mendable =
        readSurveyHeader(path, &header) && ToolFileCheck::hasUsableStartAndStep(header, "damageAdvice");
    return mendable ? ToolFileCheck::repairRefusal("MainWindow", damage) : damage + tr("。");
}

QStringList HoleFileAdder::grdLeftOutReasons(int logged, const QVector<int> &notNumbers, int outside, int jumps,
                                             const HoleFileReader::GrdOrder &order)
{
    QStringList out;
    const auto metres = [](qint32 mm) { return MiscUtils::depthText(mm / 1000.0); };
    if (!notNumbers.isEmpty()) {
        // The first few record numbers are enough to find them in the file; a long list would fill the box.
        constexpr int kNamed = 10;
        QStringList numbers;
        for (int i = 0; i < qMin(kNamed, int(notNumbers.size())); ++i)
            numbers << QString::number(notNumbers.at(i));
        out << tr("%1 条记录的伽马、第二道伽马或温度值不是数值（NaN 或无穷大），视为损坏，未读入（第 %2 条%3）")
                   .arg(notNumbers.size())
                   .arg(numbers.join(tr("、")), notNumbers.size() > kNamed ? tr("等") : QString());
    }
    if (order.aboveSurface > 0)
        out << (order.aboveSurface == logged ? tr("全部 %1 条记录位于地面以上（%2 ~ %3 m），未读入")
                                             : tr("%1 条记录位于地面以上（%2 ~ %3 m），未读入"))
                   .arg(order.aboveSurface)
                   .arg(metres(order.aboveFromMm), metres(order.aboveToMm));
    if (outside > 0)
        out << tr("%1 条记录的深度远在成像文件的深度范围之外，视为损坏，未读入").arg(outside);
    if (jumps > 0)
        out << tr("%1 条记录的深度与相邻记录相差过大，视为损坏，未读入").arg(jumps);
    if (order.repeated > 0)
        out << tr("%1 条记录与先前的记录深度相同，只读入最先记录的一条").arg(order.repeated);
    return out;
}

bool HoleFileAdder::dropFileTables(DataBaseOperation &db)
{
    bool ok = true;
    for (const int type : {DataBaseOperation::TableRock, DataBaseOperation::TablePixel, DataBaseOperation::TableGrData,
                           DataBaseOperation::TableGrRock, DataBaseOperation::TableVideoH}) {
        if (ok && db.isDataTableExist(type))
            ok = db.dropDataTable(type);
    }
    return ok;
}

QStringList HoleFileAdder::unreadSideFiles(const QString &path, const HoleFileReader::SideFiles &sides)
{
    QStringList out = SiblingFile::unreadNamesakes(sides.grdNamesakes, sides.grd);
    out << sides.grdNotFiles;
    out << SiblingFile::unreadNamesakes(sides.depthNamesakes, sides.firstDepth);
    out << sides.depthNotFiles;
    out << unreadPair(path, sides);
    // In a folder that cannot be listed a side file of another letter case than those asked for cannot be seen:
    // what was not found is said, so that a survey added without its gamma log or depth file is not taken as one
    // that has none.
    const bool grdThere = !sides.grdNamesakes.isEmpty() || !sides.grdNotFiles.isEmpty();
    const bool depthThere = !sides.depthNamesakes.isEmpty() || !sides.depthNotFiles.isEmpty();
    if (!sides.folderListed && (!grdThere || !depthThere)) {
        QStringList missing;
        if (!grdThere)
            missing << QFileInfo(SiblingFile::besideName(path, QStringLiteral(".grd"))).fileName();
        if (!depthThere)
            missing << QFileInfo(SiblingFile::besideName(path, QStringLiteral("-1.qsv"))).fileName();
        out << QFileInfo(path).absolutePath() + tr("：") + SiblingFile::notListedText(missing);
    }
    return out;
}

QStringList HoleFileAdder::unreadPair(const QString &path, const HoleFileReader::SideFiles &sides)
{
    QStringList out;
    if (sides.agree)
        return out;
    const QString grdName = QFileInfo(sides.grd).fileName();
    const QString depthName = QFileInfo(sides.firstDepth).fileName();
    const bool grdOpened = !sides.grd.isEmpty() && !sides.grdUnreadable && !sides.grdCutShort();
    const bool depthOpened = !sides.firstDepth.isEmpty() && !sides.depthUnreadable && !sides.depthCutShort();
    if (!grdOpened || !depthOpened) {
        // The gamma log is read only with the depth file of its recording, and the other way round.
        if (sides.grdUnreadable)
            out << sides.grd + tr("：") + unreadableText();
        else if (sides.grdCutShort())
            out << sides.grd + tr("：") + shortSideFileText(sides.grdHeaderBytes);
        else if (grdOpened)
            out << sides.grd + tr("：") +
                       tr("旁边没有可读取的深度文件 %1，未读入")
                           .arg(QFileInfo(SiblingFile::besideName(path, QStringLiteral("-1.qsv"))).fileName());
        // Without a gamma log of the survey's name the depth file belongs to a recording alone: nothing to say. One
        // that is no file to read (a folder, a named pipe) was said above and counts as there, as an unreadable one.
        if (sides.grdNamesakes.isEmpty() && sides.grdNotFiles.isEmpty())
            return out;
        if (sides.depthUnreadable)
            out << sides.firstDepth + tr("：") + unreadableText();
        else if (sides.depthCutShort())
            out << sides.firstDepth + tr("：") + shortSideFileText(sides.depthHeaderBytes);
        else if (depthOpened)
            out << sides.firstDepth + tr("：") +
                       tr("旁边没有可读取的伽马文件 %1，未读入")
                           .arg(QFileInfo(SiblingFile::besideName(path, QStringLiteral(".grd"))).fileName());
        return out;
    }
    if (sides.grdStartCm != sides.depthStartCm) {
        out << sides.grd + tr("：") +
                   tr("起始深度 %1 cm 与深度文件 %2 的 %3 cm 不同，未读入")
                       .arg(sides.grdStartCm)
                       .arg(depthName)
                       .arg(sides.depthStartCm);
        out << sides.firstDepth + tr("：") +
                   tr("起始深度 %1 cm 与伽马文件 %2 的 %3 cm 不同，未读入")
                       .arg(sides.depthStartCm)
                       .arg(grdName)
                       .arg(sides.grdStartCm);
    } else {
        out << sides.grd + tr("：") +
                   tr("孔径 %1 mm 与深度文件 %2 的 %3 mm 不同，未读入")
                       .arg(sides.grdDiameter)
                       .arg(depthName)
                       .arg(sides.depthDiameter);
        out << sides.firstDepth + tr("：") +
                   tr("孔径 %1 mm 与伽马文件 %2 的 %3 mm 不同，未读入")
                       .arg(sides.depthDiameter)
                       .arg(grdName)
                       .arg(sides.grdDiameter);
    }
    return out;
}

bool HoleFileAdder::importSideFiles(DataBaseOperation &db, const QString &path, const HoleFileReader::SideFiles &sides,
                                    const LYNXheader &header, QStringList &sideFilesLeftOut,
                                    QStringList &grdRecordsLeftOut)
{
    qDebug("检测到此文件为测井文件！");
    QList<QSharedPointer<GrDataFileRecord>> records;
    const bool grdRead = HoleFileReader::readGrdRecords(sides.grd, records);
    const int logged = records.size();
    // Before any other rule, while the records still stand in file order: their numbers name them for the user.
    const QVector<int> notNumbers = HoleFileReader::refuseGrdNonNumbers(records);
    const int outside = HoleFileReader::refuseGrdOutsideRange(records, HoleFileReader::grdDepthRangeMm(header));
    const int jumps = HoleFileReader::refuseGrdJumps(records, HoleFileReader::grdJumpLimitMm(header));
    const HoleFileReader::GrdOrder order = HoleFileReader::orderGrdRecords(records);
    // What of the log is not stored, and why: the user sees it in the box after the add.
    const QStringList leftOut = grdLeftOutReasons(logged, notNumbers, outside, jumps, order);
    bool ok = true;
    if (records.isEmpty()) {
        // Nothing of the log to show: no gamma tables, so that the hole opens without the gamma page.
        sideFilesLeftOut << sides.grd + tr("：") +
                                (!grdRead                       ? tr("无法读取，未读入")
                                 : logged == 0                  ? tr("文件中没有伽马记录，未读入")
                                 : order.aboveSurface == logged ? leftOut.join(tr("；"))
                                                                : leftOut.join(tr("；")) + tr("，没有可用的记录"));
    } else {
        if (!leftOut.isEmpty())
            grdRecordsLeftOut << sides.grd + tr("：") + leftOut.join(tr("；"));
        MiscUtils::interpolateGrDataFileRecords(records);
        ok = db.createDataTable(DataBaseOperation::TableGrData) && db.createDataTable(DataBaseOperation::TableGrRock);
        ok = ok && db.insertGrDataList(records);
        records.clear();
        ok = ok && db.ensureDepthIndexes(DataBaseOperation::TableGrData);
    }

    ok = ok && db.createDataTable(DataBaseOperation::TableVideoH);
    const HoleFileReader::DepthScale scale = HoleFileReader::depthScale(header);
    HoleFileReader::DepthRecords depth;
    int offset = 0;
    for (int k = 1; ok && k <= 999; ++k) {
        // Each depth file in any letter case of its name, as the field software and Windows name them.
        const QString name = SiblingFile::besideName(path, QStringLiteral("-%1.qsv").arg(k));
        SiblingFile::Lookup found;
        if (k == 1)
            found.files = sides.depthNamesakes;
        else
            found = SiblingFile::lookUp(name);
        // A number whose place holds no file to read (a folder, a named pipe) is said and passed over, as one that
        // cannot be read; the series ends at the first number with nothing of its name.
        if (found.files.isEmpty() && (k == 1 || found.notFiles.isEmpty())) {
            qDebug("qsv文件不存在，直接退出!");
            break;
        }
        const QString qsv = k == 1 ? sides.firstDepth : SiblingFile::pick(name, found.files);
        // The first file's namesakes were said with the gamma log's.
        if (k > 1)
            sideFilesLeftOut << SiblingFile::unreadNamesakes(found.files, qsv) << found.notFiles;
        if (qsv.isEmpty())
            continue;
        depth.clear();
        DepthFileLayout layout;
        if (!HoleFileReader::readDepthFile(qsv, k, offset, scale, depth, &layout)) {
            // The survey goes in without this file's records; the user learns which and why.
            sideFilesLeftOut << qsv + tr("：") + depthFileRefusal(qsv, layout);
            continue;
        }
        // The next file's indices continue from the last index stored.
        if (depth.size() > 0)
            offset = depth.dataIdx.last();
        ok = db.insertVideoHDataList(depth.dataIdx, depth.encoders, depth.depths, depth.anglesP, depth.anglesR,
                                     depth.anglesH, depth.fileIdx);
    }
    return ok;
}
