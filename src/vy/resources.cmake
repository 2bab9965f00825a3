# Pictures and style sheets embedded under ":/vy/".
#
# Every picture is drawn from an SVG source in art/ and rasterised at build time by
# rsvg-convert at the pixel size its window uses. A state stylesheet from art/states/
# (normal, hover, pressed, disabled) recolours the same drawing for a button's states.
# The generated vy.qrc is compiled by rcc into an object file; a program that shows
# windows links the interface library "vyart", which puts that object into the program
# itself, so the resources register themselves at start-up.

find_program(VY_RSVG_CONVERT rsvg-convert)
if(NOT VY_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin): run scripts/install-deps.sh")
endif()

set(VY_ART_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/art)
set(VY_ART_BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/vy/art)
include(${VY_ART_SOURCE_DIR}/pictures.cmake)

set(VY_ART_OUTPUTS)
set(VY_QRC_ENTRIES)
foreach(entry ${VY_PICTURES})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 picture)
    list(GET entry 1 source)
    list(GET entry 2 state)
    list(GET entry 3 width)
    list(GET entry 4 height)
    # A source ending in ".svg.in" is a template drawn at the picture's size: @W@ and @H@
    # stand for it, @W1@/@H1@ .. @W3@/@H3@ for it less 1 to 3, @HW@/@HH@ for its halves.
    if(source MATCHES "\\.svg\\.in$")
        string(REGEX REPLACE "\\.svg\\.in$" "_${width}x${height}.svg" generated ${source})
        set(W ${width})
        set(H ${height})
        foreach(less 1 2 3)
            math(EXPR W${less} "${width} - ${less}")
            math(EXPR H${less} "${height} - ${less}")
        endforeach()
        math(EXPR HW "${width} / 2")
        math(EXPR HH "${height} / 2")
        configure_file(${VY_ART_SOURCE_DIR}/${source} ${VY_ART_BINARY_DIR}/templates/${generated} @ONLY)
        set(sourcePath ${VY_ART_BINARY_DIR}/templates/${generated})
    else()
        set(sourcePath ${VY_ART_SOURCE_DIR}/${source})
    endif()
    set(output ${VY_ART_BINARY_DIR}/${picture})
    get_filename_component(outputDir ${output} DIRECTORY)
    set(stateArgs)
    set(stateDepends)
    if(NOT state STREQUAL "-")
        set(stateArgs --stylesheet ${VY_ART_SOURCE_DIR}/states/${state}.css)
        set(stateDepends ${VY_ART_SOURCE_DIR}/states/${state}.css)
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${outputDir}
        COMMAND ${VY_RSVG_CONVERT} ${stateArgs} --width ${width} --height ${height}
                --format png --output ${output} ${sourcePath}
        DEPENDS ${sourcePath} ${stateDepends}
        COMMENT "Drawing :/vy/${picture}"
        VERBATIM)
    list(APPEND VY_ART_OUTPUTS ${output})
    string(APPEND VY_QRC_ENTRIES "        <file alias=\"${picture}\">${output}</file>\n")
endforeach()

file(GLOB VY_QSS_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/qss/*.qss)
foreach(qss ${VY_QSS_FILES})
    get_filename_component(name ${qss} NAME)
    string(APPEND VY_QRC_ENTRIES "        <file alias=\"qss/${name}\">${qss}</file>\n")
endforeach()

set(VY_QRC ${VY_ART_BINARY_DIR}/vy.qrc)
file(GENERATE OUTPUT ${VY_QRC} CONTENT
"<!DOCTYPE RCC>
<RCC version=\"1.0\">
    <qresource prefix=\"/vy\">
${VY_QRC_ENTRIES}    </qresource>
</RCC>
")

set(VY_QRC_CPP ${VY_ART_BINARY_DIR}/qrc_vy.cpp)
add_custom_command(OUTPUT ${VY_QRC_CPP}
    COMMAND Qt5::rcc --name vy --output ${VY_QRC_CPP} ${VY_QRC}
    DEPENDS ${VY_QRC} ${VY_ART_OUTPUTS} ${VY_QSS_FILES}
    COMMENT "Embedding the launcher's pictures and style sheets"
    VERBATIM)
set_source_files_properties(${VY_QRC_CPP} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTORCC ON)

add_library(vyresources OBJECT ${VY_QRC_CPP})
target_link_libraries(vyresources PRIVATE Qt5::Core)
set_target_properties(vyresources PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
# Linked by the programs that show windows (the launcher, the tests): the object goes
# into each program directly, as a static library would drop its unreferenced
# registration.
add_library(vyart INTERFACE)
target_sources(vyart INTERFACE $<TARGET_OBJECTS:vyresources>)

# The drawn pictures, for the contact sheet (scripts/contact-sheet.sh).
add_custom_target(vy_art DEPENDS ${VY_ART_OUTPUTS})
