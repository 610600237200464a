# Third-party libraries, and the base that every folder library links.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets OpenGL Sql Xml PrintSupport Svg Concurrent Test LinguistTools)
# Qt's test library names the build folder in a definition of every object that links it (for QFINDTESTDATA,
# which no test uses). The tests find their folders when they run (tests/support/testpaths.h), so that their
# objects do not depend on where the tree was checked out and a fresh clone reuses the compiler cache.
get_target_property(_qt_test_defs Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
if(_qt_test_defs)
    list(FILTER _qt_test_defs EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
    set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_qt_test_defs}")
endif()
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED)
find_package(OpenMP REQUIRED)
find_package(SDL2 REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(QWT REQUIRED IMPORTED_TARGET Qt5Qwt6)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libavdevice libavfilter
    libswscale libswresample)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
# zlib itself (minizip's own dependency): the report weighs a picture's PNG size with it.
find_package(ZLIB REQUIRED)
pkg_check_modules(LIBMDB REQUIRED IMPORTED_TARGET libmdb)
# The same SQLite library Qt's driver uses: a few many-row reads step its statements directly.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

find_path(QGLVIEWER_INCLUDE_DIR QGLViewer/qglviewer.h REQUIRED)
find_library(QGLVIEWER_LIBRARY NAMES QGLViewer-qt5 REQUIRED)
add_library(QGLViewer::QGLViewer UNKNOWN IMPORTED)
set_target_properties(QGLViewer::QGLViewer PROPERTIES IMPORTED_LOCATION "${QGLVIEWER_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QGLVIEWER_INCLUDE_DIR}")
target_link_libraries(QGLViewer::QGLViewer INTERFACE Qt5::OpenGL Qt5::Xml OpenGL::GL OpenGL::GLU)

find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIBRARY opencv_imgproc REQUIRED)
add_library(OpenCV::Minimal INTERFACE IMPORTED)
set_target_properties(OpenCV::Minimal PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${OPENCV_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${OPENCV_IMGPROC_LIBRARY};${OPENCV_CORE_LIBRARY}")

# What every folder library builds on: Qt's core, GUI and widgets, and the include root. Each folder links the
# other libraries it uses itself (see its CMakeLists.txt), so that a test links only what its code needs.
add_library(orbis_base INTERFACE)
target_link_libraries(orbis_base INTERFACE Qt5::Core Qt5::Gui Qt5::Widgets Threads::Threads)
# Includes are written from the project root: #include "datafiles/fileoperation.h".
target_include_directories(orbis_base INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(orbis_base INTERFACE QT_DEPRECATED_WARNINGS)
