#include "app/fontsubstitutions.h"

#include <QFont>
#include <QStringList>

void FontSubstitutions::install()
{
    // fontconfig answers these names with a Latin font; name the fonts that really hold the glyphs. Qt falls
    // back to the next family only for characters a font does not list, and WenQuanYi Micro Hei lists "℃"
    // with an empty glyph: Noto CJK (whose symbols have ink) goes first, and where it is missing DejaVu Sans
    // draws the Latin text and symbols before WenQuanYi draws the Chinese.
    const QStringList sans = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans"),
                              QStringLiteral("WenQuanYi Micro Hei")};
    const QStringList serif = QStringList{QStringLiteral("Noto Serif CJK SC")} + sans;
    for (const char *family : {"Microsoft YaHei", "微软雅黑", "宋体", "SimSun"}) {
        const QString name = QString::fromUtf8(family);
        const bool song = name == QStringLiteral("宋体") || name == QStringLiteral("SimSun");
        // Replaced, not appended to: the order decides which font draws.
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, song ? serif : sans);
    }
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}
