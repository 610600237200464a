#pragma once

#include <QByteArray>
#include <QString>

// The look of a cell as a workbook keeps it: font, number format, fill, borders and alignment. A default
// format is what the writer library gives a cell without a format (Calibri 11, automatic colour, no fill,
// no border, general alignment at the bottom), so a cell with the default format needs none. Colours are
// 0xRRGGBB, or NoColor for automatic. The enumerations follow the order of the file format's names, which
// is also the order of the writer library's constants.
struct WorkbookFormat {
    static constexpr int NoColor = -1;

    enum Underline { NoUnderline, SingleUnderline, DoubleUnderline, SingleAccounting, DoubleAccounting };
    // "none", "solid", "mediumGray", ... "gray0625" (the writer library's pattern numbers).
    enum Pattern { NoPattern = 0, SolidPattern = 1, LastPattern = 18 };
    // "thin", "medium", ... "slantDashDot" as 1 .. 13; 0 none.
    enum { LastBorderStyle = 13 };
    enum Side { Left, Right, Top, Bottom, SideCount };
    enum Horizontal { General, AlignLeft, AlignCenter, AlignRight, Fill, Justify, CenterAcross, Distributed };
    enum Vertical { AlignBottom, AlignTop, AlignVCenter, VJustify, VDistributed };

    // Font.
    QString fontName = QStringLiteral("Calibri");
    double fontSize = 11.0;
    bool bold = false;
    bool italic = false;
    bool strikeout = false;
    int underline = NoUnderline;
    int fontColor = NoColor;
    // Number format: a built-in number (0 General, 1 "0", 2 "0.00", ... 49 "@"), or a format text of its own.
    int numberFormatId = 0;
    QString numberFormat;
    // Fill: the pattern and its two colours; a solid fill shows its foreground colour.
    int pattern = NoPattern;
    int patternColor = NoColor;    // fgColor
    int backgroundColor = NoColor; // bgColor
    // Borders by side: style number and colour.
    int borderStyle[SideCount] = {0, 0, 0, 0};
    int borderColor[SideCount] = {NoColor, NoColor, NoColor, NoColor};
    // Alignment.
    int horizontal = General;
    int vertical = AlignBottom;
    bool wrap = false;
    bool shrink = false;
    int indent = 0;   // 0 .. 250
    int rotation = 0; // -90 .. 90 degrees, or 255 for vertical text

    bool isDefault() const;
    // A text that is equal for equal formats, for finding a format again.
    QByteArray key() const;
    bool operator==(const WorkbookFormat &o) const { return key() == o.key(); }
    bool operator!=(const WorkbookFormat &o) const { return !(*this == o); }

    // The file format's names of the styles above and their numbers; -1 for a name it does not know.
    static int patternNumber(const QString &name);
    static int borderStyleNumber(const QString &name);
    static int horizontalNumber(const QString &name);
    static int verticalNumber(const QString &name);
};
