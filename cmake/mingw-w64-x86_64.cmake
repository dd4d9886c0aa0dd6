# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix-thread compilers, whose
# standard library has the threads GoogleTest needs). Programs link statically, so that they
# run under Wine or on Windows without the compiler's runtime DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MNEMORA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MNEMORA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MNEMORA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MNEMORA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MNEMORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Test programs run (and GoogleTest lists its cases) through Wine unless told otherwise.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(MNEMORA_WINE NAMES wine64 wine)
    if(MNEMORA_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${MNEMORA_WINE})
    endif()
endif()
