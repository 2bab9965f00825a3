# Two stand-ins for the quality-monitor library, each under the library's own file
# name in a folder of its own: one records what SetTQMConfig gets, one lacks it.
foreach(variant Recorder WithoutEntry)
    add_library(vy_tqm_${variant} SHARED ${CMAKE_CURRENT_LIST_DIR}/VYTqm${variant}.cpp)
    set_target_properties(vy_tqm_${variant} PROPERTIES
        PREFIX ""
        OUTPUT_NAME "Gbspy64"
        SUFFIX ".dll"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/CrashSight/${variant})
endforeach()

if(TARGET tst_vycrashsight)
    add_dependencies(tst_vycrashsight vy_tqm_Recorder vy_tqm_WithoutEntry)
    target_compile_definitions(tst_vycrashsight PRIVATE
        VY_TQM_RECORDER="$<TARGET_FILE:vy_tqm_Recorder>"
        VY_TQM_WITHOUT_ENTRY="$<TARGET_FILE:vy_tqm_WithoutEntry>")
endif()
