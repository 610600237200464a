#pragma once

#include <QString>

// A fixture kept in the repository under tests/fixtures/: files no tool here can write, each with a
// line on its origin in tests/fixtures/README.md. Only test sources (which know the source folder) use it.
inline QString fixturePath(const char *name)
{
    return QStringLiteral(ORBIS_SOURCE_DIR "/tests/fixtures/") + QString::fromUtf8(name);
}
