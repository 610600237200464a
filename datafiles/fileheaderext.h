#pragma once

#include <cstddef>

#pragma pack(push, 1)
// The 10,240-byte block of per-file display and report settings: the fourth block of FileHeader and
// the part of the companion file (qsx) after its LYNXheader. The file access code moves it as one block.
struct FileHeaderExt {
    char reserved[10240];
};
#pragma pack(pop)

static_assert(sizeof(FileHeaderExt) == 10240, "FileHeaderExt is 10,240 bytes");
