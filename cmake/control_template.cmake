# Run as a script (cmake -DSOURCE_DIR=... -P control_template.cmake): the
# dialog control template belongs to ui/; dialogs elsewhere are put together
# with ui::DialogBuilder. Lists every file outside ui/ (and the tests) that
# names the template and fails on any.
set(folders platform files loader formats panels ops editors config main disasm tools)
set(violations "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} uses REGEX "control_template")
        if(uses)
            file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
            list(APPEND violations ${where})
        endif()
    endforeach()
endforeach()
if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "The control template used outside ui/:\n  ${text}")
endif()
message(STATUS "The control template stays in ui/.")
