// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Typed function pointers into the sound libraries, which are opened when sound is first used.
#pragma once

#include <dlfcn.h>

#include <cstring>

// Points `function` at the symbol `name` of `library` (a dlopen handle, null when it did not
// open), or at nothing; says whether the symbol was found.
template <typename Function> bool bindSymbol(void* library, const char* name, Function& function) {
    void* symbol = library ? dlsym(library, name) : nullptr;
    static_assert(sizeof symbol == sizeof function);
    std::memcpy(&function, &symbol, sizeof function);
    return symbol != nullptr;
}
