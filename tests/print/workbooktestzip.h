#pragma once

// Writes small ".xlsx" packages part by part for the reader tests, so that every shape a file from outside
// may take (other relationship ids, shared strings with runs, inline strings, broken parts) can be built
// without a spreadsheet program.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

namespace WorkbookTestZip
{

using Parts = QList<QPair<QString, QByteArray>>;

inline bool write(const QString &path, const Parts &parts)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const auto &part : parts) {
        zip_fileinfo info = {};
        ok = ok &&
             zipOpenNewFileInZip64(zf, part.first.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1) == ZIP_OK &&
             zipWriteInFileInZip(zf, part.second.constData(), unsigned(part.second.size())) == ZIP_OK &&
             zipCloseFileInZip(zf) == ZIP_OK;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

inline QByteArray rootRels(const QByteArray &target = "xl/workbook.xml")
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target=")" +
           target + R"("/></Relationships>)";
}

// sheets: (name, relationship id) in workbook order.
inline QByteArray workbook(const QList<QPair<QByteArray, QByteArray>> &sheets)
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    int n = 1;
    for (const auto &s : sheets)
        xml +=
            "<sheet name=\"" + s.first + "\" sheetId=\"" + QByteArray::number(n++) + "\" r:id=\"" + s.second + "\"/>";
    return xml + "</sheets></workbook>";
}

// rels: (id, target relative to xl/) of worksheets; a shared-strings part when sharedStrings is set.
inline QByteArray workbookRels(const QList<QPair<QByteArray, QByteArray>> &rels,
                               const QByteArray &sharedStrings = QByteArray())
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (const auto &r : rels)
        xml += "<Relationship Id=\"" + r.first +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"" +
               r.second + "\"/>";
    if (!sharedStrings.isEmpty())
        xml += "<Relationship Id=\"rIdS\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"" +
               sharedStrings + "\"/>";
    return xml + "</Relationships>";
}

inline QByteArray sheet(const QByteArray &sheetData, const QByteArray &after = QByteArray(),
                        const QByteArray &before = QByteArray())
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
           before + "<sheetData>" + sheetData + "</sheetData>" + after + "</worksheet>";
}

// A one-sheet workbook around the given sheet XML, with optional shared strings.
inline Parts oneSheet(const QByteArray &sheetXml, const QByteArray &sharedStrings = QByteArray())
{
    Parts parts{{"_rels/.rels", rootRels()},
                {"xl/workbook.xml", workbook({{"Sheet1", "rId1"}})},
                {"xl/_rels/workbook.xml.rels",
                 workbookRels({{"rId1", "worksheets/sheet1.xml"}}, sharedStrings.isEmpty() ? "" : "sharedStrings.xml")},
                {"xl/worksheets/sheet1.xml", sheetXml}};
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", sharedStrings});
    return parts;
}

} // namespace WorkbookTestZip
