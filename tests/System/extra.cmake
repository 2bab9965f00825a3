# Start-up tests time whole launcher processes (a second start must end within 2 s):
# they run alone, not beside the rest of the suite.
foreach(timedTest tst_vystartup tst_vylauncherreport)
    if(TEST ${timedTest})
        set_tests_properties(${timedTest} PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()
