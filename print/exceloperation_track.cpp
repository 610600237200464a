// The trajectory workbook: the hole's design and collar parameters in row 7 of the template's first sheet,
// and one row per station on a sheet of its own after the template's sheets.
#include "print/exceloperation.h"

#include <QCoreApplication>
#include <QtDebug>

#include <cmath>

#include "datafiles/lynxheader.h"
#include "print/workbooksheet.h"
#include "numeric/miscutils_numeric.h"

namespace
{

QString &templatePathOverride()
{
    static QString path;
    return path;
}

// A fixed-size GB18030 text field up to its first zero byte.
QString fieldText(const char *field, int size)
{
    return LYNXheader::fieldText(field, size);
}

QString latin1Field(const char *field, int size)
{
    return QString::fromLatin1(field, int(qstrnlen(field, size_t(size))));
}

// The number a text field holds, 0 when it holds none; "nan" or "inf" are no survey values either.
double fieldNumber(const char *field, int size)
{
    bool ok = false;
    const double v = latin1Field(field, size).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int fieldInteger(const char *field, int size)
{
    bool ok = false;
    const int v = latin1Field(field, size).trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

QString fixed2(double v)
{
    return MiscUtils::depthText(v);
}

// A cell format showing a number with the given decimals.
WorkbookFormat numberFormat(int decimals)
{
    WorkbookFormat format;
    format.numberFormat = QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
    return format;
}

// The number a cell of the station table holds: exactly the number its text shows with that many decimals, so
// that a sheet computes with what it shows (no negative zero, which would show as "-0.00").
QVariant shownNumber(double v, int decimals)
{
    return QVariant(MiscUtils::depthText(v, decimals).toDouble() + 0.0);
}

// -100 marks a deviation the trajectory has not computed.
QVariant deviationNumber(float v)
{
    return shownNumber(v == -100.0f ? 0.0 : double(v), 2);
}

// The decimals the station table shows in each column (from 1): the coordinates, deviations and depth two, the
// angles one; 0 for a column that holds no number shown with decimals.
int stationDecimals(int column)
{
    if ((column >= 2 && column <= 6) || column == 11)
        return 2;
    if (column >= 7 && column <= 10)
        return 1;
    return 0;
}

// The collar as the hole-information row shows it: the header's collar plus the record's corrections.
struct Collar {
    double east, north, elevation;
};

Collar correctedCollar(const FileHeader &h)
{
    const TrackFileHeader &t = h.trackHeader;
    return {t.dCollarEast + h.dCollarEastOffset, t.dCollarNorth + h.dCollarNorthOffset,
            t.dCollarElevation + h.dCollarElevationOffset};
}

QString geologyText(quint8 coalFlag)
{
    return coalFlag != 0 ? ExcelOperation::tr("煤") : ExcelOperation::tr("岩");
}

// The four CAD texts of a point lying at the given offsets from the collar.
QList<QVariant> cadTexts(const Collar &c, double dEast, double dNorth, double dVertical)
{
    const double e = c.east + dEast, n = c.north + dNorth, z = c.elevation + dVertical;
    const QString te = MiscUtils::depthText(e), tn = MiscUtils::depthText(n), tz = MiscUtils::depthText(z);
    return {te + QLatin1Char(',') + tn, te + QLatin1Char(',') + tz, tn + QLatin1Char(',') + tz,
            te + QLatin1Char(',') + tn + QLatin1Char(',') + tz};
}

} // namespace

QString ExcelOperation::trackTemplatePath()
{
    if (!templatePathOverride().isEmpty())
        return templatePathOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/template_qsg.xlsx");
}

void ExcelOperation::setTrackTemplatePath(const QString &path)
{
    templatePathOverride() = path;
}

QStringList ExcelOperation::trackHeaderList()
{
    return {tr("测点序号"),
            tr("西东坐标(米)"),
            tr("南北坐标(米)"),
            tr("高程(米)"),
            tr("左右偏差(米)"),
            tr("上下偏差(米)"),
            tr("俯仰角(度)"),
            tr("横滚角(度)"),
            tr("方位角(度)"),
            tr("磁偏角(度)"),
            tr("测深(米)"),
            tr("地质类型"),
            tr("平面CAD数据格式（水平投影）"),
            tr("平面CAD数据格式（西东投影）"),
            tr("平面CAD数据格式（南北投影）"),
            tr("三维CAD数据格式")};
}

QStringList ExcelOperation::trackFileInfoTexts(const FileHeader &h)
{
    const TrackFileHeader &t = h.trackHeader;
    const Collar c = correctedCollar(h);
    return {QString::asprintf("%d", 1),
            fieldText(t.szWorkingFace, 64),
            fieldText(t.szHoleNo, 31),
            fieldText(t.szDrillSite, 64),
            t.nHolePurpose == 0 ? tr("防治水") : tr("瓦斯抽采"),
            t.nHoleLayout == 0 ? tr("平行孔") : tr("扇形孔"),
            fixed2(t.dDesignInclination),
            fixed2(t.dDesignAzimuth),
            fixed2(fieldNumber(t.szHoleDepth, 7)),
            QString::asprintf("%d", fieldInteger(t.szDiameter, 4)),
            fixed2(c.east),
            fixed2(c.north),
            fixed2(c.elevation),
            fixed2(t.dAllowedUpDown),
            fixed2(t.dAllowedLeftRight),
            fixed2(t.dAllowedFinal),
            fixed2(fieldNumber(t.szStartDepth, 6)),
            fixed2(h.dFinalDeviation),
            fixed2(fieldNumber(t.szDeclination, 4))};
}

QList<QVariant> ExcelOperation::trackCollarRow(const FileHeader &h, const TrackPointInfo &first)
{
    const double declination = fieldNumber(h.trackHeader.szDeclination, 4);
    const QVariant zero = shownNumber(0.0, 2);
    QList<QVariant> row{0,
                        zero,
                        zero,
                        zero,
                        zero,
                        zero,
                        shownNumber(first.fPitch, 1),
                        shownNumber(first.fRoll, 1),
                        shownNumber(first.fAzimuth, 1),
                        shownNumber(declination, 1),
                        zero,
                        geologyText(first.cGeoType)};
    row << cadTexts(correctedCollar(h), 0.0, 0.0, 0.0);
    return row;
}

QList<QVariant> ExcelOperation::trackStationRow(const FileHeader &h, const TrackPointInfo &s, int number)
{
    const TrackFileHeader &t = h.trackHeader;
    const double declination = fieldNumber(t.szDeclination, 4);
    QList<QVariant> row{number,
                        shownNumber(s.fEast, 2),
                        shownNumber(s.fNorth, 2),
                        shownNumber(s.fVertical, 2),
                        deviationNumber(s.fDevLeftRight),
                        deviationNumber(s.fDevUpDown),
                        shownNumber(s.fPitch, 1),
                        shownNumber(s.fRoll, 1),
                        shownNumber(s.fAzimuth, 1),
                        shownNumber(declination, 1),
                        shownNumber(s.fDepth, 2),
                        geologyText(s.cGeoType)};
    // The trajectory stores coordinates with the header's collar already added: the CAD texts take the
    // station's offset from that collar, so the collar (with its corrections) counts once.
    row << cadTexts(correctedCollar(h), s.fEast - t.dCollarEast, s.fNorth - t.dCollarNorth,
                    s.fVertical - t.dCollarElevation);
    return row;
}

QList<QVariant> ExcelOperation::trackFileInfoValues(const FileHeader &header)
{
    // Columns 2 to 6 are texts; the others are numbers, each exactly the number its text shows, so that a
    // sheet can compute with them while the template's number formats decide how they look.
    const QStringList texts = trackFileInfoTexts(header);
    QList<QVariant> values;
    for (int i = 0; i < texts.size(); ++i) {
        const int column = i + 1;
        if (column >= 2 && column <= 6)
            values << (texts.at(i).isEmpty() ? QVariant() : QVariant(texts.at(i)));
        else if (column == 1 || column == 10)
            values << QVariant(texts.at(i).toInt());
        else
            values << QVariant(texts.at(i).toDouble());
    }
    return values;
}

bool ExcelOperation::writeFileInfoRow()
{
    if (!m_pFileHeader)
        return false;
    WorkbookSheet *sheet = sheetForWriting();
    if (!sheet)
        return false;
    const QList<QVariant> values = trackFileInfoValues(*m_pFileHeader);
    for (int column = 1; column <= values.size(); ++column)
        if (!sheet->setEnteredValue(7, column, values.at(column - 1)))
            qWarning("writeFileInfoRow: 单元格 7, %d 在表外", column);
    return true;
}

void ExcelOperation::writeTrackDataSheet(QString sheetName, const QList<QList<QVariant>> &rows)
{
    appendSheet(sheetName);
    setRangeValue(m_headerList);
    writeCurrentSheet(rows);
    // The numbers show the decimals of the station table, as the texts for CAD beside them do.
    if (WorkbookSheet *sheet = sheetForWriting()) {
        for (int r = 0; r < rows.size(); ++r) {
            for (int column = 1; column <= rows.at(r).size(); ++column) {
                const int decimals = stationDecimals(column);
                if (decimals > 0 && WorkbookSheet::isNumber(rows.at(r).at(column - 1)))
                    sheet->setCellFormat(r + 2, column, numberFormat(decimals));
            }
        }
    }
    autoFitColumns();
}

void ExcelOperation::createQsiNewExcelDoWorker()
{
    // Nothing to export: fail before any workbook exists, so the chosen file stays as it was.
    if (m_trackDataList.isEmpty()) {
        qWarning("createQsiNewExcelDoWorker: 没有轨迹测点");
        close(false);
        emit progressPrompt(0);
        return;
    }
    // The record stays alive for the whole task even if the main window drops the file meanwhile.
    const QSharedPointer<FileHeader> header = m_pFileHeader;
    if (!header) {
        qWarning("createQsiNewExcelDoWorker: 没有数据文件信息");
        close(false);
        emit progressPrompt(0);
        return;
    }
    const QString templatePath = trackTemplatePath();
    if (!createWorkbookFromTemplate(templatePath)) {
        qWarning("createQsiNewExcelDoWorker: 无法由模板 %s 创建工作簿", qUtf8Printable(templatePath));
        close(false);
        emit progressPrompt(0);
        return;
    }
    emit progressPrompt(10);
    selectSheet(1);
    writeFileInfoRow();
    emit progressPrompt(20);

    m_rowList.clear();
    emit progressPrompt(25);
    m_rowList.clear();
    const QList<QSharedPointer<TrackPointInfo>> stations = m_trackDataList;
    for (int k = 0; k < stations.size(); ++k) {
        const TrackPointInfo station = stations.at(k) ? *stations.at(k) : TrackPointInfo();
        if (k == 0)
            m_rowList.append(trackCollarRow(*header, station));
        m_rowList.append(trackStationRow(*header, station, k + 1));
    }

    // The station sheet is named by the hole number; a hole without one, or with one no sheet may be named, gets
    // the name of what the sheet holds rather than a bare "Sheet2".
    const QString holeNumber =
        LYNXheader::fieldText(header->lynxHeader.bore_number, int(sizeof(header->lynxHeader.bore_number)));
    writeTrackDataSheet(holeNumber, m_rowList);
    if (const WorkbookSheet *sheet = currentSheet()) {
        if (sheet->name() != holeNumber)
            setSheetName(tr("轨迹数据"));
    }
    emit progressPrompt(80);
    // A workbook that was not written is a failure, not a success; an existing file keeps its content.
    if (!close(true)) {
        qWarning("createQsiNewExcelDoWorker: 保存 %s 失败", qUtf8Printable(getFileName()));
        emit progressPrompt(0);
        return;
    }
    emit progressPrompt(100);
    emit progressPrompt(1);
}
