#pragma once

// MiscUtils: Media paths, defined in this folder; the shared areas are in datafiles/miscutils.h.

#include <QByteArray>
#include <QString>

namespace MiscUtils
{

// --- media paths (video/miscutils_mediapath.cpp) ---
// The bytes FFmpeg opens a file by: the file system's own encoding of the whole path, uncut.
QByteArray toFfmpegPath(const QString &path);
// Whether path is a regular file that opens as a recording but holds no picture (no video stream: sound or data
// only). False for a file that does not open as a recording at all, which the player itself refuses.
bool isRecordingWithoutPicture(const QString &path);
// What a player that refuses such a recording says to the user, the same in every window that plays one.
QString recordingWithoutPictureText(const QString &path);

} // namespace MiscUtils
