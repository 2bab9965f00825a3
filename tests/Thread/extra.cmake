# The demo CDN's test ships the demo game program built beside the launcher.
if(TARGET tst_vygamefiledownloaddemo AND TARGET democdn_hlx)
    add_dependencies(tst_vygamefiledownloaddemo democdn_hlx)
endif()
