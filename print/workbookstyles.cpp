/*
 * Turns the XML of a style part into a flat list of WorkbookFormat, one for each cell format, with
 * its colours already resolved to RGB. WorkbookStyles::themeColors() comes first, since parse()
 * takes its colour list and hands it to the readers of fonts, fills and borders. parse() walks the
 * XML once, collects number formats, fonts, fills, borders and index records in separate lists,
 * and joins them only after the whole text has been read without error. The read functions share
 * one stream reader: each starts on the start tag of its element and leaves the reader on the
 * matching end tag, which the next step of the caller relies on.
 */
#include "print/workbookstyles.h"

#include <QColor>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>

namespace
{

// The spreadsheet's standard palette of indexed colours 0 to 63; 64 and above are the system's own
// foreground and background, which count as automatic.
const int kPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
    0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
    0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
    0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The standard Office theme, in the style part's order (light 1, dark 1, light 2, dark 2, accents, links).
const QVector<int> kOfficeTheme{0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0x9BBB59,
                                0xC0504D, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};

// Returns false so that a caller can store the reason and leave in one statement; a null error
// just drops the text.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// A missing attribute gives the caller's own default, because the meaning of absence differs: a
// bare <b/> means bold, while an alignment without wrapText means no wrapping. Present text other
// than "0" or "false" counts as true.
bool flag(const QXmlStreamAttributes &a, const char *name, bool absent)
{
    const QStringRef v = a.value(QLatin1String(name));
    if (v.isNull())
        return absent;
    return v != QLatin1String("0") && v != QLatin1String("false");
}

// Missing text and text that is not a whole number fail the conversion alike and give the
// fallback. The range is left to the caller to check.
int integer(const QXmlStreamAttributes &a, const char *name, int fallback)
{
    bool ok = false;
    const int v = a.value(QLatin1String(name)).toInt(&ok);
    return ok ? v : fallback;
}

// Accepts six digits, or eight with the alpha byte in front, which the mask removes: "FF4F81BD"
// gives 0x4F81BD. Other lengths and text that is not hexadecimal give NoColor.
int parseRgb(const QStringRef &text)
{
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    if (!ok || (text.size() != 6 && text.size() != 8))
        return WorkbookFormat::NoColor;
    return int(v & 0xFFFFFF);
}

// Lightens (tint above 0) or darkens (below 0) a colour the way the spreadsheet applies a theme tint: on the
// lightness of the colour in HSL.
int applyTint(int rgb, double tint)
{
    // Leaves early so that an untinted colour comes back exactly as given, without a round trip
    // through HSL, and so that NoColor is not mistaken for RGB bits.
    if (!std::isfinite(tint) || tint == 0.0 || rgb == WorkbookFormat::NoColor)
        return rgb;
    tint = qBound(-1.0, tint, 1.0);
    QColor c = QColor::fromRgb(QRgb(rgb)).toHsl();
    qreal h = 0, s = 0, l = 0;
    c.getHslF(&h, &s, &l);
    // A negative tint scales the lightness towards 0, a positive one moves it towards 1 by that
    // share of the rest. With lightness 0.4, a tint of -0.5 gives 0.2 and a tint of 0.5 gives 0.4
    // * 0.5 + 0.5 = 0.7.
    l = tint < 0 ? l * (1.0 + tint) : l * (1.0 - tint) + tint;
    // Qt reports a hue of -1 for greys; 0 serves as well, since their saturation is 0.
    c.setHslF(qMax<qreal>(h, 0), s, qBound<qreal>(0, l, 1));
    // QColor::rgb() sets the alpha byte to 255; the mask brings the value back to the plain
    // 0xRRGGBB form used for colours here.
    return int(c.rgb() & 0xFFFFFF);
}

// A <color>, <fgColor> or <bgColor> element. Automatic colours and the theme's dark 1 without a tint (the
// default text colour) give NoColor.
int readColor(const QXmlStreamAttributes &a, const QVector<int> &theme)
{
    // The ways to name a colour are tried in a fixed order: automatic, rgb, indexed, theme. The
    // first one present decides, even when its value turns out to be unusable.
    if (flag(a, "auto", false))
        return WorkbookFormat::NoColor;
    if (a.hasAttribute(QLatin1String("rgb")))
        return parseRgb(a.value(QLatin1String("rgb")));
    // A missing tint converts to 0.0, which applyTint() treats as no change.
    const double tint = a.value(QLatin1String("tint")).toDouble();
    if (a.hasAttribute(QLatin1String("indexed"))) {
        const int i = integer(a, "indexed", -1);
        // The range check guards the palette access: index 64 and above, negative ones and
        // unreadable ones (-1) give NoColor.
        return i >= 0 && i < 64 ? applyTint(kPalette[i], tint) : WorkbookFormat::NoColor;
    }
    if (a.hasAttribute(QLatin1String("theme"))) {
        const int i = integer(a, "theme", -1);
        // Only the untinted colour counts as the default. With a tint of 0.5 the black of the
        // standard theme has lightness 0.5, a mid grey, and must be kept as a real colour.
        if (i == 1 && tint == 0.0)
            return WorkbookFormat::NoColor;
        // Checked against the size of the list passed in, so a theme list shorter than twelve
        // entries is allowed.
        return i >= 0 && i < theme.size() ? applyTint(theme.at(i), tint) : WorkbookFormat::NoColor;
    }
    return WorkbookFormat::NoColor;
}

// The initial values stand for child elements that a <font> leaves out.
struct Font {
    QString name = QStringLiteral("Calibri");
    double size = 11.0;
    bool bold = false, italic = false, strikeout = false;
    int underline = WorkbookFormat::NoUnderline;
    int color = WorkbookFormat::NoColor;
};

struct Fill {
    int pattern = WorkbookFormat::NoPattern;
    int fg = WorkbookFormat::NoColor;
    int bg = WorkbookFormat::NoColor;
};

// Both arrays are indexed by the side constants of WorkbookFormat. Style 0 means no line, and
// parse() then drops the colour of that side.
struct Border {
    int style[WorkbookFormat::SideCount] = {0, 0, 0, 0};
    int color[WorkbookFormat::SideCount] = {WorkbookFormat::NoColor, WorkbookFormat::NoColor, WorkbookFormat::NoColor,
                                            WorkbookFormat::NoColor};
};

// Expects the reader on the start tag of <font>. readNextStartElement() returns false at the end
// tag of <font>, which ends the loop.
Font readFont(QXmlStreamReader &xml, const QVector<int> &theme)
{
    Font f;
    while (xml.readNextStartElement()) {
        const QStringRef n = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        if (n == QLatin1String("name") || n == QLatin1String("rFont")) {
            // The length is capped at 120 characters, and an empty name leaves the default in
            // place.
            const QString name = a.value(QLatin1String("val")).toString().left(120);
            if (!name.isEmpty())
                f.name = name;
        } else if (n == QLatin1String("sz")) {
            bool ok = false;
            const double size = a.value(QLatin1String("val")).toDouble(&ok);
            if (ok && std::isfinite(size))
                f.size = qBound(1.0, size, 409.0);
        } else if (n == QLatin1String("b")) {
            f.bold = flag(a, "val", true);
        } else if (n == QLatin1String("i")) {
            f.italic = flag(a, "val", true);
        } else if (n == QLatin1String("strike")) {
            f.strikeout = flag(a, "val", true);
        } else if (n == QLatin1String("u")) {
            const QStringRef v = a.value(QLatin1String("val"));
            // An element without val means a single underline, so <u/> differs from <u
            // val="none"/>, which ends in NoUnderline together with unknown names.
            f.underline = v.isNull() || v == QLatin1String("single") ? WorkbookFormat::SingleUnderline
                          : v == QLatin1String("double")             ? WorkbookFormat::DoubleUnderline
                          : v == QLatin1String("singleAccounting")   ? WorkbookFormat::SingleAccounting
                          : v == QLatin1String("doubleAccounting")   ? WorkbookFormat::DoubleAccounting
                                                                     : WorkbookFormat::NoUnderline;
        } else if (n == QLatin1String("color")) {
            f.color = readColor(a, theme);
        }
        // Needed for empty children too: it consumes their end tag. Otherwise the next
        // readNextStartElement() would meet that end tag and stop the loop before the remaining
        // children.
        xml.skipCurrentElement();
    }
    return f;
}

Fill readFill(QXmlStreamReader &xml, const QVector<int> &theme)
{
    Fill f;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("patternFill")) {
            xml.skipCurrentElement(); // a gradient fill has no pattern to keep
            continue;
        }
        const QStringRef type = xml.attributes().value(QLatin1String("patternType"));
        const int pattern = WorkbookFormat::patternNumber(type.toString());
        // A pattern fill without a type that names a colour is a solid fill, as the spreadsheet reads it.
        f.pattern = pattern >= 0 ? pattern : WorkbookFormat::NoPattern;
        // Tells a missing type from one that is given. An explicit "none" stays without a pattern
        // even if the fill names a colour.
        const bool typed = !type.isNull();
        // Runs up to the end tag of <patternFill>, so the outer loop needs no skip of its own
        // after it.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("fgColor"))
                f.fg = readColor(xml.attributes(), theme);
            else if (xml.name() == QLatin1String("bgColor"))
                f.bg = readColor(xml.attributes(), theme);
            xml.skipCurrentElement();
        }
        // Has to wait until the children are read, as the colour is known only then. A
        // <patternFill> holding just <fgColor rgb="FFFF0000"/> becomes solid with fg 0xFF0000; a
        // bgColor alone does not trigger this.
        if (!typed && f.fg != WorkbookFormat::NoColor)
            f.pattern = WorkbookFormat::SolidPattern;
    }
    return f;
}

Border readBorder(QXmlStreamReader &xml, const QVector<int> &theme)
{
    Border b;
    while (xml.readNextStartElement()) {
        const QStringRef n = xml.name();
        int side = -1;
        // "start" and "end" are taken as left and right, without regard to the reading direction
        // of the sheet.
        if (n == QLatin1String("left") || n == QLatin1String("start"))
            side = WorkbookFormat::Left;
        else if (n == QLatin1String("right") || n == QLatin1String("end"))
            side = WorkbookFormat::Right;
        else if (n == QLatin1String("top"))
            side = WorkbookFormat::Top;
        else if (n == QLatin1String("bottom"))
            side = WorkbookFormat::Bottom;
        // Other children, such as the diagonal, have no slot in the arrays; side must not be used
        // as an index while it is -1.
        if (side < 0) {
            xml.skipCurrentElement();
            continue;
        }
        const int style = WorkbookFormat::borderStyleNumber(xml.attributes().value(QLatin1String("style")).toString());
        // An unknown style name gives a negative number, which becomes 0, no line.
        b.style[side] = qMax(style, 0);
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("color"))
                b.color[side] = readColor(xml.attributes(), theme);
            xml.skipCurrentElement();
        }
    }
    return b;
}

// One <xf> as it stands in the file. font, fill and border are positions in their lists, while
// numFmt is an id looked up by key. parse() resolves them after reading, so the order of the lists
// in the file does not matter.
struct Xf {
    int numFmt = 0, font = 0, fill = 0, border = 0;
    int horizontal = WorkbookFormat::General, vertical = WorkbookFormat::AlignBottom;
    bool wrap = false, shrink = false;
    int indent = 0, rotation = 0;
};

Xf readXf(QXmlStreamReader &xml)
{
    Xf x;
    const QXmlStreamAttributes a = xml.attributes();
    // A missing or unreadable id becomes 0, the first entry of its list. Negative or too large
    // numbers are kept here and dropped by the range checks in parse().
    x.numFmt = integer(a, "numFmtId", 0);
    x.font = integer(a, "fontId", 0);
    x.fill = integer(a, "fillId", 0);
    x.border = integer(a, "borderId", 0);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("alignment")) {
            const QXmlStreamAttributes al = xml.attributes();
            x.horizontal = qMax(WorkbookFormat::horizontalNumber(al.value(QLatin1String("horizontal")).toString()), 0);
            const QStringRef vertical = al.value(QLatin1String("vertical"));
            // A missing attribute means bottom, whereas a name that is not known falls to number
            // 0.
            x.vertical = vertical.isNull() ? int(WorkbookFormat::AlignBottom)
                                           : qMax(WorkbookFormat::verticalNumber(vertical.toString()), 0);
            x.wrap = flag(al, "wrapText", false);
            x.shrink = flag(al, "shrinkToFit", false);
            x.indent = qBound(0, integer(al, "indent", 0), 250);
            const int rotation = integer(al, "textRotation", 0);
            // Keeps the file's own counting: 0 to 180, and 255 for stacked text. Anything else,
            // such as 200, becomes 0. The workbook writer converts these values later, for example
            // 135 to -45.
            x.rotation = (rotation >= 0 && rotation <= 180) || rotation == 255 ? rotation : 0;
        }
        xml.skipCurrentElement();
    }
    return x;
}

} // namespace

// Starts from the standard colours and overwrites those the scheme gives in readable form, so a
// partial scheme still yields a full list of twelve.
QVector<int> WorkbookStyles::themeColors(const QByteArray &themeXml)
{
    if (themeXml.isEmpty())
        return kOfficeTheme;
    // The scheme lists dark 1, light 1, dark 2, light 2, the accents and the links; the style part counts
    // the first two pairs the other way round.
    static const char *const schemeNames[] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
                                              "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
    // Maps the position of a name in schemeNames to its position in the result: dk1 is name 0 and
    // goes to colors[1], lt1 is name 1 and goes to colors[0]. From accent1 on both positions
    // agree. The two tables must be changed together.
    static const int order[] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
    QVector<int> colors = kOfficeTheme;
    QXmlStreamReader xml(themeXml);
    int slot = -1;
    bool inScheme = false;
    // atEnd() is also true after a parse error, so broken XML ends the loop and is noticed by
    // hasError() below.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("clrScheme"))
                inScheme = false;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        // name() is the local name without its prefix, so <a:accent1> compares equal to "accent1".
        const QStringRef n = xml.name();
        if (n == QLatin1String("clrScheme")) {
            inScheme = true;
            continue;
        }
        // Outside the colour scheme the same names are ignored; inScheme is switched by the start
        // and end tags of clrScheme.
        if (!inScheme)
            continue;
        slot = -1;
        for (int i = 0; i < 12; ++i) {
            if (n == QLatin1String(schemeNames[i]))
                slot = i;
        }
        if (slot >= 0) {
            // The colour element follows as the only child.
            while (xml.readNextStartElement()) {
                const QXmlStreamAttributes a = xml.attributes();
                int rgb = WorkbookFormat::NoColor;
                // srgbClr holds the RGB digits in val. For sysClr the val is the name of a system
                // colour, so the RGB last saved for it, lastClr, is used instead.
                if (xml.name() == QLatin1String("srgbClr"))
                    rgb = parseRgb(a.value(QLatin1String("val")));
                else if (xml.name() == QLatin1String("sysClr"))
                    rgb = parseRgb(a.value(QLatin1String("lastClr")));
                // A colour of another kind, or one that cannot be parsed, leaves the standard
                // theme's colour in that slot.
                if (rgb != WorkbookFormat::NoColor)
                    colors[order[slot]] = rgb;
                xml.skipCurrentElement();
            }
        }
    }
    // After an error the colours read so far are given up as a whole, so the result does not mix
    // half a scheme with the standard theme.
    return xml.hasError() ? kOfficeTheme : colors;
}

// cellFormats must not be null; error may be. On failure cellFormats keeps its old content,
// because it is cleared only after the last check.
bool WorkbookStyles::parse(const QByteArray &bytes, const QVector<int> &theme, QVector<WorkbookFormat> *cellFormats,
                           QString *error, int maxEntries)
{
    QHash<int, QString> numberFormats;
    QVector<Font> fonts;
    QVector<Fill> fills;
    QVector<Border> borders;
    QVector<Xf> xfs;
    // Asked before an entry is added, and for each list on its own: with maxEntries 2 the third
    // font fails, however many fills there are.
    auto tooMany = [&](int size) { return size >= maxEntries; };
    // The lists whose entries the cell formats refer to by index.
    auto isList = [](const QStringRef &n) {
        return n == QLatin1String("numFmts") || n == QLatin1String("fonts") || n == QLatin1String("fills") ||
               n == QLatin1String("borders") || n == QLatin1String("cellXfs");
    };

    QXmlStreamReader xml(bytes);
    // Name of the list the reader is inside, empty between lists. An element counts only in its
    // own list, since names like <font> and <xf> occur elsewhere in the part as well.
    QString section;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::EndElement) {
            // The read functions consume the end tags of the entries themselves, so an end tag
            // with a list's name closes that list.
            if (isList(xml.name()))
                section.clear();
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QStringRef n = xml.name();
        if (isList(n)) {
            section = n.toString();
        } else if (n == QLatin1String("cellStyleXfs") || n == QLatin1String("dxfs") ||
                   n == QLatin1String("cellStyles") || n == QLatin1String("colors") || n == QLatin1String("extLst") ||
                   n == QLatin1String("tableStyles")) {
            // Jumps to the end tag in one step, so the children, which reuse names such as <xf>
            // and <font>, do not reach the tests below.
            xml.skipCurrentElement(); // named styles, conditional formats: not cell formats
        } else if (section == QLatin1String("numFmts") && n == QLatin1String("numFmt")) {
            if (tooMany(numberFormats.size()))
                return fail(error, QStringLiteral("the styles hold more number formats than the reader accepts"));
            const QXmlStreamAttributes a = xml.attributes();
            // Keyed by id, as the ids need not be consecutive. A repeated id replaces the earlier
            // code, and codes are cut to 255 characters.
            numberFormats.insert(integer(a, "numFmtId", -1), a.value(QLatin1String("formatCode")).toString().left(255));
            xml.skipCurrentElement();
        } else if (section == QLatin1String("fonts") && n == QLatin1String("font")) {
            if (tooMany(fonts.size()))
                return fail(error, QStringLiteral("the styles hold more fonts than the reader accepts"));
            fonts.append(readFont(xml, theme));
        } else if (section == QLatin1String("fills") && n == QLatin1String("fill")) {
            if (tooMany(fills.size()))
                return fail(error, QStringLiteral("the styles hold more fills than the reader accepts"));
            fills.append(readFill(xml, theme));
        } else if (section == QLatin1String("borders") && n == QLatin1String("border")) {
            if (tooMany(borders.size()))
                return fail(error, QStringLiteral("the styles hold more borders than the reader accepts"));
            borders.append(readBorder(xml, theme));
        } else if (section == QLatin1String("cellXfs") && n == QLatin1String("xf")) {
            if (tooMany(xfs.size()))
                return fail(error, QStringLiteral("the styles hold more cell formats than the reader accepts"));
            xfs.append(readXf(xml));
        }
    }
    // The loop also ends on malformed XML, so this has to come before the lists are used.
    if (xml.hasError())
        return fail(error, QStringLiteral("the styles are not well-formed XML (line %1: %2)")
                               .arg(xml.lineNumber())
                               .arg(xml.errorString()));

    cellFormats->clear();
    cellFormats->reserve(xfs.size());
    // Appends exactly one format for each <xf>, in file order, even if its indices are unusable.
    // Leaving one out would shift the later ones and break the cells' "s" indices.
    for (const Xf &x : qAsConst(xfs)) {
        WorkbookFormat f;
        // An index past its list names nothing: that part keeps its default.
        if (x.font >= 0 && x.font < fonts.size()) {
            const Font &font = fonts.at(x.font);
            f.fontName = font.name;
            f.fontSize = font.size;
            f.bold = font.bold;
            f.italic = font.italic;
            f.strikeout = font.strikeout;
            f.underline = font.underline;
            f.fontColor = font.color;
        }
        if (x.fill >= 0 && x.fill < fills.size()) {
            const Fill &fill = fills.at(x.fill);
            f.pattern = fill.pattern;
            // Colours of a fill without a pattern are not carried over; the writer too sets fill
            // colours only together with a pattern.
            if (f.pattern != WorkbookFormat::NoPattern) {
                f.patternColor = fill.fg;
                f.backgroundColor = fill.bg;
            }
        }
        if (x.border >= 0 && x.border < borders.size()) {
            const Border &border = borders.at(x.border);
            for (int s = 0; s < WorkbookFormat::SideCount; ++s) {
                f.borderStyle[s] = border.style[s];
                // A side without a line loses its colour, as there is nothing to draw in it.
                f.borderColor[s] = border.style[s] ? border.color[s] : WorkbookFormat::NoColor;
            }
        }
        const auto code = numberFormats.constFind(x.numFmt);
        // A code from the file wins, even for an id below 164. Id 170 with code "0.000" keeps both
        // code and id; id 14 without a code keeps just the id, which the writer passes on as a
        // built-in format; id 170 without a code leaves the default, as does id 0.
        if (code != numberFormats.constEnd() && !code->isEmpty()) {
            f.numberFormat = *code;
            f.numberFormatId = x.numFmt;
        } else if (x.numFmt > 0 && x.numFmt < 164) {
            f.numberFormatId = x.numFmt;
        }
        f.horizontal = x.horizontal;
        f.vertical = x.vertical;
        f.wrap = x.wrap;
        f.shrink = x.shrink;
        f.indent = x.indent;
        f.rotation = x.rotation;
        cellFormats->append(f);
    }
    return true;
}
