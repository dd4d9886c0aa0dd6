// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Memory for the large blocks a settings file is read and decoded in, taken from the system
// page by page and given back the moment a block is let go of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// The C library keeps the memory of a freed block in its heap for later requests, so the values
// read from a file could not use what its text held before: a large file read block by block
// would still take its size again. Pages from the system go back at once.
void* takePages(std::size_t bytes);
void givePagesBack(void* pages, std::size_t bytes);

// Blocks of a megabyte and more come from the system; smaller ones, a small file's and the last
// of a large one's, from the heap, which reuses memory it has touched before: fresh pages cost a
// fault each, which a game reading its small file once more at the save need not pay.
template <typename T> struct PageAllocator {
    using value_type = T;
    static constexpr std::size_t SystemBytes = 1u << 20;

    PageAllocator() = default;
    template <typename U> PageAllocator(const PageAllocator<U>&) {}

    T* allocate(std::size_t n) {
        return static_cast<T*>(n * sizeof(T) >= SystemBytes ? takePages(n * sizeof(T))
                                                            : ::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) >= SystemBytes) {
            givePagesBack(p, n * sizeof(T));
        } else {
            ::operator delete(p);
        }
    }

    template <typename U> bool operator==(const PageAllocator<U>&) const { return true; }
};

// A block of a file's bytes, and the blocks of a whole file.
using ByteBlock = std::vector<std::uint8_t, PageAllocator<std::uint8_t>>;
using ByteBlocks = std::vector<ByteBlock>;
// A piece of a file's text.
using TextBlock = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;
