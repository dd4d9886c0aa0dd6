# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix-thread compilers, whose
# standard library has the threads GoogleTest and Qt need). MNEMORA_WINDOWS_QT names a Qt built
# for Windows (scripts/build-qt-windows.sh prints it); without it only the store layers build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MNEMORA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MNEMORA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MNEMORA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MNEMORA_MINGW_PREFIX}-windres)

# Without this the linker writes the time of the link into every PE header, and no two builds of
# one source are alike (strip keeps the zero).
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
endforeach()

# try_compile projects read this file again; they need to know where Qt is as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MNEMORA_WINDOWS_QT)
set(CMAKE_FIND_ROOT_PATH /usr/${MNEMORA_MINGW_PREFIX})
if(MNEMORA_WINDOWS_QT)
    list(APPEND CMAKE_FIND_ROOT_PATH ${MNEMORA_WINDOWS_QT})
    # Qt's own tools (moc, rcc, uic) are the host's, of the same version.
    set(QT_HOST_PATH /usr CACHE PATH "Host Qt for the cross build's tools")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt's CMake files")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run (and GoogleTest lists its cases) through Wine unless told otherwise (an empty
# -DCMAKE_CROSSCOMPILING_EMULATOR= runs nothing, as the Qt build wants).
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(MNEMORA_WINE NAMES wine64 wine)
    if(MNEMORA_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${MNEMORA_WINE})
    endif()
endif()
