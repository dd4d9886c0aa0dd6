// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Memory for the large blocks a settings file is read and decoded in, taken from the system
// page by page and given back the moment a block is let go of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The C library keeps the memory of a freed block in its heap for later requests, so the values
// read from a file could not use what its text held before: a large file read block by block
// would still take its size again. Pages from the system go back at once.
void* takePages(std::size_t bytes);
void givePagesBack(void* pages, std::size_t bytes);

template <typename T> struct PageAllocator {
    using value_type = T;

    PageAllocator() = default;
    template <typename U> PageAllocator(const PageAllocator<U>&) {}

    T* allocate(std::size_t n) { return static_cast<T*>(takePages(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { givePagesBack(p, n * sizeof(T)); }

    template <typename U> bool operator==(const PageAllocator<U>&) const { return true; }
};

// A block of a file's bytes, and the blocks of a whole file.
using ByteBlock = std::vector<std::uint8_t, PageAllocator<std::uint8_t>>;
using ByteBlocks = std::vector<ByteBlock>;
// A piece of a file's text.
using TextBlock = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;
