# A log call with a format that is not a literal must not compile: the probe is built
# on demand by a test that expects exactly that error.
add_library(vy_format_probe OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/probe/VYFormatProbe.cpp)
target_link_libraries(vy_format_probe PRIVATE vycore)
add_test(NAME formatNonLiteralIsAnError
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target vy_format_probe)
set_tests_properties(formatNonLiteralIsAnError PROPERTIES
    PASS_REGULAR_EXPRESSION "format not a string literal[^\n]*-Werror=format"
    RUN_SERIAL TRUE)
