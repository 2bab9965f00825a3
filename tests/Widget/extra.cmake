# The window tests run a second time on the real xcb platform under Xvfb.
foreach(windowTest tst_vybasewindows tst_vywidgetkit tst_vycommonalert tst_vynotifydlg tst_vyalertdialogs
                   tst_vylogdialog tst_vydiskalert)
    vy_add_xcb_test(${windowTest})
endforeach()

# The main window, on the real xcb platform too.
vy_add_xcb_test(tst_vyhomewidget)
