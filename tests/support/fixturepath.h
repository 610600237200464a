#pragma once

#include <QString>

#include "support/testpaths.h"

// A fixture kept in the repository under tests/fixtures/: files no tool here can write, each with a
// line on its origin in tests/fixtures/README.md.
inline QString fixturePath(const char *name)
{
    return TestPaths::sourceDir() + QStringLiteral("/tests/fixtures/") + QString::fromUtf8(name);
}
