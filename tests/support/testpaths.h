#pragma once

#include <QString>

// The build and source folders and the program, found when the test runs rather than compiled in: a test's
// object then does not depend on the folder the tree was checked out to, and a fresh clone reuses the
// compiler's cache for it. Test executables live in <build>/tests, the program in <build>/bin.
namespace TestPaths
{

// The build folder: the parent of the folder holding the running executable.
QString binaryDir();
// The source folder, as the build folder's CMakeCache.txt names it.
QString sourceDir();
// The program's executable, <build>/bin/OrbisViewer.
QString program();

} // namespace TestPaths
