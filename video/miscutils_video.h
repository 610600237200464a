#pragma once

// MiscUtils: Media paths, defined in this folder; the shared areas are in datafiles/miscutils.h.

#include <QByteArray>
#include <QString>

namespace MiscUtils
{

// --- media paths (video/miscutils_mediapath.cpp) ---
// The bytes FFmpeg opens a file by: the file system's own encoding of the whole path, uncut.
QByteArray toFfmpegPath(const QString &path);

} // namespace MiscUtils
