/*
 * Reduces a cell format to a byte key and turns the file format's style names into numbers. The
 * header's comparison operators work on key(), and isDefault() compares with a fresh object, so
 * equality means exactly what key() writes. A field added to the struct has to be added there too,
 * or formats differing only in it count as equal.
 */
#include "print/workbookformat.h"

namespace
{

// The match is exact and case-sensitive, and the position found is the style number itself.
int indexIn(const char *const *names, int count, const QString &name)
{
    for (int i = 0; i < count; ++i) {
        if (name == QLatin1String(names[i]))
            return i;
    }
    return -1;
}

} // namespace

bool WorkbookFormat::isDefault() const
{
    return *this == WorkbookFormat();
}

QByteArray WorkbookFormat::key() const
{
    QByteArray k;
    k.reserve(160);
    k += fontName.toUtf8();
    // The separator keeps text and number apart: without it "Arial1" at size 1 and "Arial" at size
    // 11 would both begin "Arial11".
    k += '\x1f';
    // Ten significant digits; sizes that differ only beyond them count as equal.
    k += QByteArray::number(fontSize, 'g', 10);
    for (int v : {int(bold), int(italic), int(strikeout), underline, fontColor, numberFormatId})
        k += ',' + QByteArray::number(v);
    k += '\x1f';
    k += numberFormat.toUtf8();
    k += '\x1f';
    for (int v : {pattern, patternColor, backgroundColor})
        k += ',' + QByteArray::number(v);
    for (int s = 0; s < SideCount; ++s)
        k += ',' + QByteArray::number(borderStyle[s]) + ':' + QByteArray::number(borderColor[s]);
    for (int v : {horizontal, vertical, int(wrap), int(shrink), indent, rotation})
        k += ',' + QByteArray::number(v);
    return k;
}

int WorkbookFormat::patternNumber(const QString &name)
{
    // The order is the numbering, from "none" as 0 to "gray0625" as 18, which is LastPattern; an
    // entry moved or inserted would renumber those after it.
    static const char *const names[] = {"none",           "solid",           "mediumGray",    "darkGray",  "lightGray",
                                        "darkHorizontal", "darkVertical",    "darkDown",      "darkUp",    "darkGrid",
                                        "darkTrellis",    "lightHorizontal", "lightVertical", "lightDown", "lightUp",
                                        "lightGrid",      "lightTrellis",    "gray125",       "gray0625"};
    return indexIn(names, int(sizeof names / sizeof names[0]), name);
}

int WorkbookFormat::borderStyleNumber(const QString &name)
{
    // Here too position is number: "slantDashDot" comes out as 13, equal to LastBorderStyle.
    static const char *const names[] = {
        "none",         "thin",    "medium",        "dashed",     "dotted",           "thick",       "double", "hair",
        "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
    return indexIn(names, int(sizeof names / sizeof names[0]), name);
}

int WorkbookFormat::horizontalNumber(const QString &name)
{
    static const char *const names[] = {"general", "left",    "center",           "right",
                                        "fill",    "justify", "centerContinuous", "distributed"};
    return indexIn(names, int(sizeof names / sizeof names[0]), name);
}

int WorkbookFormat::verticalNumber(const QString &name)
{
    static const char *const names[] = {"bottom", "top", "center", "justify", "distributed"};
    return indexIn(names, int(sizeof names / sizeof names[0]), name);
}
