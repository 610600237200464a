# With Ninja, CMake 3.25 does not rerun moc for headers that a re-glob adds to an existing target:
# drop the autogen stamp whenever the globbed file list changes, so the next build rescans.
function(orbis_refresh_autogen_on_new_files target files)
    string(MD5 _hash "${files}")
    if(DEFINED ORBIS_GLOB_HASH_${target} AND NOT "${ORBIS_GLOB_HASH_${target}}" STREQUAL "${_hash}")
        file(REMOVE_RECURSE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
    endif()
    set(ORBIS_GLOB_HASH_${target} "${_hash}" CACHE INTERNAL "")
endfunction()

# orbis_folder_library(<folder> [PUBLIC <libs>...] [PRIVATE <libs>...]): a static library of every source in the
# folder (sub-folders and the program's own sources excluded), linking the base and the given libraries: the
# folders below it (PUBLIC where its headers include them) and the outside libraries its sources use.
function(orbis_folder_library folder)
    file(GLOB _srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    # The program's own sources (start-up under app/) are not part of the folder's library.
    foreach(_program_src IN LISTS ORBIS_PROGRAM_SOURCES)
        list(REMOVE_ITEM _srcs ${PROJECT_SOURCE_DIR}/${_program_src})
    endforeach()
    if(NOT _srcs)
        set(_srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    orbis_refresh_autogen_on_new_files(orbis_${folder} "${_srcs}")
    add_library(orbis_${folder} STATIC ${_srcs})
    target_link_libraries(orbis_${folder} PUBLIC orbis_base ${ARGN})
    target_compile_options(orbis_${folder} PRIVATE -Wall -Wextra)
endfunction()

# orbis_link_included(<target> <source>): links the folder libraries whose headers the source includes
# (#include "folder/..."), so that a test, fuzz target or benchmark links only the code it uses. The source
# is a configure dependency: a changed include list takes effect at the next build.
function(orbis_link_included target src)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    set(_libs)
    foreach(_line IN LISTS _lines)
        if(_line MATCHES "\"([a-z]+)/" AND CMAKE_MATCH_1 IN_LIST ORBIS_FOLDERS)
            list(APPEND _libs orbis_${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(_libs)
        list(REMOVE_DUPLICATES _libs)
        target_link_libraries(${target} PRIVATE ${_libs})
    endif()
endfunction()
