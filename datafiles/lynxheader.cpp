/*
 * Converts the header's fixed-size text fields to and from strings, and checks or sets its size
 * fields. Text goes through one shared GB18030 codec, or Latin-1 when Qt offers none. The size
 * code counts the 512 header bytes apart from the row data.
 */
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
    // A field filled to its last byte has no terminator, so the length stops at its size.
    const int length = end ? int(static_cast<const char *>(end) - field) : size;
    if (QTextCodec *codec = gb18030())
        return codec->toUnicode(field, length);
    return QString::fromLatin1(field, length);
}

void LYNXheader::setFieldText(char *field, int size, const QString &text)
{
    std::memset(field, 0, size_t(size));
    if (size <= 0)
        return;
    QTextCodec *codec = gb18030();
    QByteArray bytes = codec ? codec->fromUnicode(text) : text.toLatin1();
    if (bytes.size() > size - 1 && codec) {
        // Cut at a character boundary: a GB18030 character is 1, 2 or 4 bytes, and half of one would
        // decode as garbage. GB18030 has no shift state, so the characters' encodings simply add up.
        QByteArray kept;
        for (int i = 0; i < text.size();) {
            // A surrogate pair is encoded as one character; its halves alone have no GB18030 code.
            const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QByteArray one = codec->fromUnicode(text.mid(i, n));
            // Twenty 2-byte characters in a 40-byte field: 19 take 38 bytes, and one more would
            // need 40 where 39 are free.
            if (kept.size() + one.size() > size - 1)
                break;
            kept += one;
            i += n;
        }
        bytes = kept;
    }
    std::memcpy(field, bytes.constData(), size_t(qMin(bytes.size(), size - 1)));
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
    // Widths 7 to 65541 pass, giving 1 to 65535 pixels.
    if (width <= tailWords || qint64(width) - tailWords > std::numeric_limits<quint16>::max())
        return false;
    return fileSize - 512 >= rowBytes();
}

void LYNXheader::setSizesOfRows(qint64 rows)
{
    const qint64 bytes = rows * rowBytes();
    // Of 4,000,000,000 bytes the field holds -294,967,296.
    data_size = qint32(quint32(quint64(bytes)));
    file_length = qint32(quint32(quint64(512 + bytes)));
}

bool LYNXheader::sizesAgreeWith(qint64 fileSize) const
{
    // A file shorter than the header is not judged here either.
    if (fileSize > std::numeric_limits<qint32>::max() || fileSize < 512)
        return true;
    return file_length == fileSize && data_size == fileSize - 512;
}
