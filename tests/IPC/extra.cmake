# Companion-link tests run the real companion, copied from VY_BIN_DIR, or a stand-in
# that never answers.
add_executable(vy_silent_companion ${CMAKE_CURRENT_LIST_DIR}/VYSilentCompanion.cpp)
set_target_properties(vy_silent_companion PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/IPC)

foreach(companionTest tst_vyipclink tst_vyipcrestart tst_vyipcnostart tst_vyinstallexternal tst_vylauncherreport)
    if(TARGET ${companionTest})
        add_dependencies(${companionTest} VYInstallExternal)
    endif()
endforeach()

if(TARGET tst_vyipcrestart)
    add_dependencies(tst_vyipcrestart vy_silent_companion)
    target_compile_definitions(tst_vyipcrestart PRIVATE
        VY_SILENT_COMPANION="$<TARGET_FILE:vy_silent_companion>")
endif()
