// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Pages from the system: mmap on POSIX systems, VirtualAlloc on Windows.
#include "settings/PageAllocator.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

void* takePages(std::size_t bytes) {
    if (bytes == 0) {
        bytes = 1;
    }
#ifdef _WIN32
    void* pages = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (pages == nullptr) {
        throw std::bad_alloc();
    }
#else
    void* pages =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::bad_alloc();
    }
#endif
    return pages;
}

void givePagesBack(void* pages, std::size_t bytes) {
#ifdef _WIN32
    static_cast<void>(bytes);
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    ::munmap(pages, bytes == 0 ? 1 : bytes);
#endif
}
