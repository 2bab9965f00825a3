# The screenshot program (scripts/screenshots.sh runs it under Xvfb). Each window
# family registers its states from its own shots_*.cpp file.
file(GLOB VY_SCREENSHOT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
add_executable(vy_screenshots ${VY_SCREENSHOT_SOURCES})
target_link_libraries(vy_screenshots PRIVATE vyopenglguard vytestsupport)
# The whole main window is filled from the demo CDN's content.
if(TARGET democdn_content)
    add_dependencies(vy_screenshots democdn_content)
endif()
