#include "datafiles/lynxheader.h"

#include "datafiles/imagerowtail.h"

#include <QTextCodec>

#include <cstring>
#include <limits>

namespace
{
QTextCodec *gb18030()
{
    static QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec;
}
} // namespace

QString LYNXheader::fieldText(const char *field, int size)
{
    const void *end = std::memchr(field, 0, size_t(size));
    const int length = end ? int(static_cast<const char *>(end) - field) : size;
    if (QTextCodec *codec = gb18030())
        return codec->toUnicode(field, length);
    return QString::fromLatin1(field, length);
}

void LYNXheader::setFieldText(char *field, int size, const QString &text)
{
    std::memset(field, 0, size_t(size));
    QTextCodec *codec = gb18030();
    // Cut at a character boundary: a GB18030 character is one, two or four bytes, and half of one
    // would turn the text's end into garbage.
    QByteArray bytes;
    for (int i = 0; i < text.size();) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const QByteArray encoded = codec ? codec->fromUnicode(character) : character.toLatin1();
        if (bytes.size() + encoded.size() > size - 1)
            break;
        bytes += encoded;
        i += length;
    }
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

QString LYNXheader::versionText() const
{
    return fieldText(version, int(sizeof(version)));
}

QString LYNXheader::boreNumberText() const
{
    return fieldText(bore_number, int(sizeof(bore_number)));
}

bool LYNXheader::hasReadableRows(qint64 fileSize) const
{
    const qint64 tailWords = ImageRowTail::kWords;
    if (width <= tailWords || qint64(width) - tailWords > std::numeric_limits<quint16>::max())
        return false;
    return fileSize - 512 >= rowBytes();
}
