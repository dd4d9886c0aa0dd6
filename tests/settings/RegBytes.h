// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Raw value data for the store tests: UTF-16LE text with or without its terminating zero.
#pragma once

#include "settings/RegText.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace RegBytes {

using Bytes = std::vector<std::uint8_t>;

// UTF-16LE bytes of units as they are, with no terminating zero added.
inline Bytes units(std::u16string_view text) {
    return utf16leBytes(text);
}

// A string as the registry stores it: UTF-16LE with its terminating zero.
inline Bytes sz(std::u16string_view text) {
    Bytes bytes = units(text);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

} // namespace RegBytes
