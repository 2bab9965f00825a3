# The window tests run a second time on the real xcb platform under Xvfb.
foreach(windowTest tst_vybasewindows tst_vywidgetkit tst_vycommonalert tst_vynotifydlg tst_vyalertdialogs
                   tst_vylogdialog tst_vydiskalert)
    vy_add_xcb_test(${windowTest})
endforeach()

# The main window, on the real xcb platform too.
vy_add_xcb_test(tst_vyhomewidget)

# The game panel end to end, on the real xcb platform only (VY_XCB_ONLY_TESTS). It
# starts the demo game, so it runs alone: a second "HLX.exe" would keep it running.
if(TARGET tst_vygamepanele2e)
    add_dependencies(tst_vygamepanele2e democdn_hlx)
endif()
if(TEST tst_vygamepanele2e_xcb)
    set_tests_properties(tst_vygamepanele2e_xcb PROPERTIES RUN_SERIAL TRUE)
endif()

# The whole launcher end to end against the demo CDN's content (target
# democdn_content): news, banners, strips, animated background, the launcher update
# prompt, then installing and starting the demo game. It starts the demo game too.
# On the real xcb platform only (VY_XCB_ONLY_TESTS).
if(TARGET tst_vylaunchere2e)
    add_dependencies(tst_vylaunchere2e democdn_hlx democdn_content)
endif()
if(TEST tst_vylaunchere2e_xcb)
    set_tests_properties(tst_vylaunchere2e_xcb PROPERTIES RUN_SERIAL TRUE)
endif()

# The launcher's update end to end against the same content: Update and Restart on
# the prompt hand over to the demo installer. On the real xcb platform only
# (VY_XCB_ONLY_TESTS).
if(TARGET tst_vylauncherupdatee2e)
    add_dependencies(tst_vylauncherupdatee2e democdn_content)
endif()
