# orbis_folder_library(<folder>): a static library of every source in the folder (sub-folders
# excluded). Static libraries may depend on each other in cycles; the program and the tests
# link them all through orbis_all.
function(orbis_folder_library folder)
    file(GLOB _srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(NOT _srcs)
        set(_srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(orbis_${folder} STATIC ${_srcs})
    target_link_libraries(orbis_${folder} PUBLIC orbis_deps)
    target_compile_options(orbis_${folder} PRIVATE -Wall -Wextra)
endfunction()
