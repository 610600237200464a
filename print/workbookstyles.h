#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include "print/workbookformat.h"

// Reads the cell formats of a workbook's style part ("xl/styles.xml"): its number formats, fonts, fills and
// borders, and the cell formats ("cellXfs") that combine them with an alignment; a cell's "s" attribute is an
// index into that list. Colours are resolved to RGB: given outright, from the standard palette of 64 indexed
// colours, or from the theme's colour scheme with its tint. A name the reader does not know leaves that part
// of the format at its default; broken XML or more entries than maxEntries give false with the reason.
class WorkbookStyles
{
public:
    // The colours of a theme part ("xl/theme/theme1.xml") in the order the style part counts them (light 1,
    // dark 1, light 2, dark 2, accents 1 to 6, hyperlink, followed hyperlink); the standard Office theme's for
    // a part that is missing or names none.
    static QVector<int> themeColors(const QByteArray &themeXml);
    static bool parse(const QByteArray &xml, const QVector<int> &themeColors, QVector<WorkbookFormat> *cellFormats,
                      QString *error = nullptr, int maxEntries = 65536);
};
