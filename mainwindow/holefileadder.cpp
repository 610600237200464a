#include "mainwindow/holefileadder.h"

#include "database/databaseoperation.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "datafiles/holefilereader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace

HoleFileAdder::HoleFileAdder(DataBaseOperation *db) : m_db(db) {}

void HoleFileAdder::takeExistingNames()
{
    m_paths.clear();
    m_baseNames.clear();
    m_db->getHoleFilePathList(m_paths);
    for (const QString &path : qAsConst(m_paths))
        m_baseNames << DataBaseOperation::tableBaseName(path);
}

HoleFileAdder::Check HoleFileAdder::checkFile(const QString &path) const
{
    if (m_paths.contains(path))
        return AlreadyInProject;
    const QString base = DataBaseOperation::tableBaseName(path);
    for (const QString &existing : m_baseNames) {
        if (DataBaseOperation::isSameTableName(existing, base))
            return NameClash;
    }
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
    case BadFormat:
        return tr("文件 ") + path + tr(" 格式不对!");
    default:
        return QString();
    }
}

int HoleFileAdder::addFiles(const QStringList &paths, const Prompts &prompts)
{
    // The open document's tables stay current whatever this command adds.
    const QString previousFile = m_db->getCurrentHoleFile();
    takeExistingNames();
    m_failures.clear();
    m_prompts = prompts;
    int added = 0;
    for (int i = 0; i < paths.size(); ++i) {
        QString path = paths.at(i);

        double encoderDepth = 0.0;
        if (MiscUtils::getQsiFileEncoderStartDepth(path, encoderDepth) && prompts.askRebase &&
            prompts.askRebase(surveyStartDepth(path, encoderDepth), path)) {
            path = MiscUtils::zeroQsiFileDepth(path);
            if (path.isEmpty()) {
                qWarning("加入钻孔数据: 深度归零失败, 跳过 ... %s", qUtf8Printable(paths.at(i)));
                m_failures << paths.at(i) + tr("：深度归零失败");
            }
        }
        if (!path.isEmpty() && MiscUtils::isQsiFileBackward(path)) {
            if (!prompts.askMirror || !prompts.askMirror(path))
                continue;
            const QString mirrored = MiscUtils::mirrorQsiFile(path);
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
        if (importFile(path, i))
            ++added;
    }

    m_prompts = Prompts();
    m_db->setCurrentHoleFile(previousFile);
    if (m_db->isDataTableExist(DataBaseOperation::TableGrData))
        m_db->selectTable(DataBaseOperation::TableGrData);
    return added;
}

bool HoleFileAdder::importFile(const QString &path, int index)
{
    QFile file(path);
    FileHeader header = {};
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(reinterpret_cast<char *>(&header.lynxHeader), sizeof(LYNXheader)) != qint64(sizeof(LYNXheader))) {
        qWarning("加入钻孔数据: 读取文件头失败 ... %s", qUtf8Printable(path));
        m_failures << path + tr("：读取文件头失败");
        return false;
    }
    file.close();

    m_db->setCurrentHoleFile(path);
    // Listed at once: a later file of this run with the same table names is refused.
    m_paths << path;
    m_baseNames << DataBaseOperation::tableBaseName(path);

    // The index row goes in last, once every table is whole: an add cut short (a crash, a power cut)
    // leaves no index entry, so the file can be added again. Tables of this name without an index entry
    // can only be such leftovers (a listed name is refused before this), and go first.
    dropFileTables();
    bool ok = m_db->createDataTable(DataBaseOperation::TableRock) && m_db->createDataTable(DataBaseOperation::TablePixel);
    HoleFileReader::PixelRows rows;
    if (m_prompts.step)
        m_prompts.step(tr("正在读取 %1 ...").arg(QFileInfo(path).fileName()));
    const std::function<void()> read = [&path, &rows] { HoleFileReader::readPixelRows(path, rows); };
    if (m_prompts.runLong)
        m_prompts.runLong(read);
    else
        read();
    if (m_prompts.step)
        m_prompts.step(tr("正在将 %1 写入数据库 ...").arg(QFileInfo(path).fileName()));
    ok = ok && m_db->insertPixelDataList(rows.pixels, rows.encoders, rows.depths, rows.anglesP, rows.anglesR,
                                         rows.anglesH, rows.offsets);
    // Indexed after the rows are in: one build is cheaper than keeping the index through every insert.
    ok = ok && m_db->ensureDepthIndexes(DataBaseOperation::TablePixel);

    if (ok && HoleFileReader::isGrDataFileExist(path))
        ok = importSideFiles(path, header.lynxHeader);
    // The index row is checked like every table: a file not listed must leave no table behind.
    ok = ok && m_db->insertDrillHoleInfoRow(header, path);
    if (!ok) {
        qWarning("加入钻孔数据: 建表失败, 撤销 ... %s", qUtf8Printable(path));
        const QString why = m_db->lastErrorText();
        dropFileTables();
        m_failures << path + tr("：写入数据库失败（磁盘已满或工程数据库只读？）") +
                          (why.isEmpty() ? QString() : QStringLiteral(" ") + why);
        return false;
    }

    qDebug("第 %d 个文件建表完成!", index);
    return true;
}

double HoleFileAdder::surveyStartDepth(const QString &path, double encoderDepth)
{
    // The first row's depth: the header's begin depth moved by the first row's encoder distance (upward for a
    // backward recording), as the rows' depths are stored.
    QFile file(path);
    LYNXheader header = {};
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(reinterpret_cast<char *>(&header), sizeof(LYNXheader)) != qint64(sizeof(LYNXheader)))
        return encoderDepth;
    const int sign = header.move_dir == 2 ? -1 : 1;
    return MiscUtils::getHeaderBeginDepth(&header) / 100.0 + sign * encoderDepth;
}

void HoleFileAdder::dropFileTables()
{
    for (const int type : {DataBaseOperation::TableRock, DataBaseOperation::TablePixel, DataBaseOperation::TableGrData,
                           DataBaseOperation::TableGrRock, DataBaseOperation::TableVideoH}) {
        if (m_db->isDataTableExist(type))
            m_db->dropDataTable(type);
    }
}

bool HoleFileAdder::importSideFiles(const QString &path, const LYNXheader &header)
{
    qDebug("检测到此文件为测井文件！");
    bool ok = m_db->createDataTable(DataBaseOperation::TableGrData) &&
              m_db->createDataTable(DataBaseOperation::TableGrRock);
    QList<QSharedPointer<GrDataFileRecord>> records;
    HoleFileReader::readGrdRecords(HoleFileReader::sideFilePath(path, QStringLiteral(".grd")), records);
    HoleFileReader::refuseGrdOutsideRange(records, HoleFileReader::grdDepthRangeMm(header));
    HoleFileReader::refuseGrdJumps(records, HoleFileReader::grdJumpLimitMm(header));
    MiscUtils::interpolateGrDataFileRecords(records);
    ok = ok && m_db->insertGrDataList(records);
    ok = ok && m_db->ensureDepthIndexes(DataBaseOperation::TableGrData);

    ok = ok && m_db->createDataTable(DataBaseOperation::TableVideoH);
    const HoleFileReader::DepthScale scale = HoleFileReader::depthScale(header);
    HoleFileReader::DepthRecords depth;
    int offset = 0;
    for (int k = 1; k <= 999; ++k) {
        const QString qsv = HoleFileReader::sideFilePath(path, QStringLiteral("-%1.qsv").arg(k));
        if (!QFileInfo::exists(qsv)) {
            qDebug("qsv文件不存在，直接退出!");
            break;
        }
        depth.clear();
        HoleFileReader::readDepthFile(qsv, k, offset, scale, depth);
        // The next file's indices continue from the last index stored.
        if (depth.size() > 0)
            offset = depth.dataIdx.last();
        ok = ok && m_db->insertVideoHDataList(depth.dataIdx, depth.encoders, depth.depths, depth.anglesP,
                                              depth.anglesR, depth.anglesH, depth.fileIdx);
    }
    return ok;
}
