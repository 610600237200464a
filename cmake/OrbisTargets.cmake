# With Ninja, CMake 3.25 does not rerun moc for headers that a re-glob adds to an existing target:
# drop the autogen stamp whenever the globbed file list changes, so the next build rescans.
function(orbis_refresh_autogen_on_new_files target files)
    string(MD5 _hash "${files}")
    if(DEFINED ORBIS_GLOB_HASH_${target} AND NOT "${ORBIS_GLOB_HASH_${target}}" STREQUAL "${_hash}")
        file(REMOVE_RECURSE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
    endif()
    set(ORBIS_GLOB_HASH_${target} "${_hash}" CACHE INTERNAL "")
endfunction()

# orbis_folder_library(<folder>): a static library of every source in the folder (sub-folders
# excluded). Static libraries may depend on each other in cycles; the program and the tests
# link them all through orbis_all.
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
    target_link_libraries(orbis_${folder} PUBLIC orbis_deps)
    target_compile_options(orbis_${folder} PRIVATE -Wall -Wextra)
endfunction()
