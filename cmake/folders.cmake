# vellum_folder_library(<folder> [DEPS lib...]): one static library from the
# folder's .cpp files, except those that hold a program's main().
function(vellum_folder_library folder)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
    endforeach()
    add_library(vellum_${folder} STATIC ${sources})
    target_include_directories(vellum_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    if(ARG_DEPS)
        target_link_libraries(vellum_${folder} PUBLIC ${ARG_DEPS})
    endif()
endfunction()

# vellum_folder_tests(<folder> LIBS lib...): one GoogleTest program per test
# folder, registered with CTest.
function(vellum_folder_tests folder)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${folder}_tests ${sources})
    target_link_libraries(${folder}_tests PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${folder}_tests PRIVATE
        VELLUM_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
        VELLUM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # Parameter values make unreadable test names; the index is enough.
    # Programs the tests start keep their settings and undo store in the
    # build tree, never in the user's own home.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home)
    gtest_discover_tests(${folder}_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "VELLUM=${CMAKE_BINARY_DIR}/test-home")
endfunction()
