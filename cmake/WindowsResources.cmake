# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program's resources: its icon, drawn from app/mnemora.svg at build time, its
# application manifest and its version information. Qt's Windows platform plugin gives every window
# the icon named IDI_ICON1.
find_program(MNEMORA_RSVG_CONVERT rsvg-convert)
find_program(MNEMORA_ICOTOOL icotool)
# The cross build on Debian always has them (scripts/install-deps.sh); a native Windows build
# may go without, and its windows then show Qt's default icon.
if(CMAKE_CROSSCOMPILING AND NOT (MNEMORA_RSVG_CONVERT AND MNEMORA_ICOTOOL))
    message(FATAL_ERROR "The Windows icon needs rsvg-convert (librsvg2-bin) and icotool (icoutils)")
endif()

# The project's version in the four numbers that Windows wants (1.0 gives 1.0.0.0, 1.0.1 gives
# 1.0.1.0). The packaging scripts read both forms from mnemora-version.txt in the build folder.
set(MNEMORA_VERSION_QUAD)
foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
        list(APPEND MNEMORA_VERSION_QUAD 0)
    else()
        list(APPEND MNEMORA_VERSION_QUAD ${PROJECT_VERSION_${part}})
    endif()
endforeach()
list(JOIN MNEMORA_VERSION_QUAD "," MNEMORA_VERSION_COMMAS)
list(JOIN MNEMORA_VERSION_QUAD "." MNEMORA_VERSION_QUAD)
file(WRITE ${CMAKE_BINARY_DIR}/mnemora-version.txt
     "VERSION=${PROJECT_VERSION}\nVERSION_QUAD=${MNEMORA_VERSION_QUAD}\n")

function(mnemora_add_windows_resources target)
    set(MNEMORA_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/mnemora.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/app/mnemora.manifest.in ${MNEMORA_MANIFEST} @ONLY)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/mnemora.rc)
    if(NOT (MNEMORA_RSVG_CONVERT AND MNEMORA_ICOTOOL))
        message(WARNING "rsvg-convert or icotool not found: mnemora.exe gets no icon")
        set(MNEMORA_ICON_LINE "")
        configure_file(${PROJECT_SOURCE_DIR}/app/mnemora.rc.in ${rc} @ONLY)
        set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${MNEMORA_MANIFEST})
        target_sources(${target} PRIVATE ${rc})
        return()
    endif()
    set(svg ${PROJECT_SOURCE_DIR}/app/mnemora.svg)
    set(ico ${CMAKE_CURRENT_BINARY_DIR}/mnemora.ico)
    # The sizes Windows asks for: title bar and lists (16–32), desktop (48), large views (256).
    # The largest is stored as PNG, as Windows allows from Vista on: a quarter of its bitmap's size.
    set(pngs)
    set(commands)
    foreach(size 16 24 32 48 64 256)
        set(png ${CMAKE_CURRENT_BINARY_DIR}/icon/mnemora-${size}.png)
        if(size EQUAL 256)
            list(APPEND pngs -r)
        endif()
        list(APPEND pngs ${png})
        list(APPEND commands COMMAND ${MNEMORA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg})
    endforeach()
    add_custom_command(
        OUTPUT ${ico}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icon
        ${commands}
        COMMAND ${MNEMORA_ICOTOOL} -c -o ${ico} ${pngs}
        DEPENDS ${svg}
        COMMENT "Drawing the program icon"
        VERBATIM)

    set(MNEMORA_ICON_LINE "IDI_ICON1 ICON \"${ico}\"")
    configure_file(${PROJECT_SOURCE_DIR}/app/mnemora.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ico};${MNEMORA_MANIFEST}")
    target_sources(${target} PRIVATE ${rc})
endfunction()
