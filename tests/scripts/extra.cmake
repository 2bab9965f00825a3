# scripts/run.sh run twice at once under Xvfb, with the launcher of this build and a
# copy of the demo content generated for the tests.
if(VY_XVFB_RUN AND TARGET democdn_content)
    add_test(NAME runScriptSecondRunKeepsDemoCdn
        COMMAND ${VY_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
                bash ${CMAKE_CURRENT_LIST_DIR}/run_second_run.sh $<TARGET_FILE_DIR:VYLauncher> ${VY_DEMOCDN_CONTENT_DIR})
    set_tests_properties(runScriptSecondRunKeepsDemoCdn PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;${VY_TEST_ENVIRONMENT}"
        TIMEOUT 300)
endif()

# The launcher started with a FIFO, then a link to /dev/zero, in place of every record.
if(VY_XVFB_RUN AND TARGET VYLauncher)
    add_test(NAME launcherStartsWithHostileRecords
        COMMAND ${VY_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
                bash ${CMAKE_CURRENT_LIST_DIR}/hostile_records_start.sh $<TARGET_FILE_DIR:VYLauncher>)
    set_tests_properties(launcherStartsWithHostileRecords PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;${VY_TEST_ENVIRONMENT}"
        TIMEOUT 300)
endif()
