// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows registry export format (.reg, "Windows Registry Editor Version 5.00"): reading it
// into keys of raw values, and writing it back as regedit would import it unchanged.
#pragma once

#include "settings/PageAllocator.h"
#include "settings/RegValue.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A malformed file: what() is "line N: what is wrong".
class RegFileError : public std::runtime_error {
public:
    RegFileError(int line, const std::string& problem);
    int line() const { return line_; }

private:
    int line_;
};

struct RegKeyBlock {
    RegKeyBlock() = default;
    RegKeyBlock(std::string_view keyName, RegValues keyValues = {}) : values(std::move(keyValues)) {
        values.setHeading(keyName);
    }

    // The full key name as in its key line, "HKEY_CURRENT_USER\Software\Mnemora", held in the
    // block of the values.
    std::string_view name() const { return values.heading(); }

    RegValues values;
};

// The keys of a file in their order, each with its values in their order.
//
// Reading takes UTF-16LE with a byte-order mark, or UTF-8 with or without one; CRLF or LF line
// ends; blank lines and comment lines (starting with ';') anywhere between entries; hex data
// folded over lines with a trailing backslash; hex digits in either case. A key or value
// named twice is merged as an import would do it, the later data winning. Lines that delete a
// key ("[-...]") or a value ("name"=-) are refused as malformed, since the file holds a state,
// not changes to one. Comments are not kept when the file is written again.
struct RegFile {
    static constexpr std::string_view Header = "Windows Registry Editor Version 5.00";

    std::vector<RegKeyBlock> keys;

    // Throws RegFileError.
    static RegFile parse(const std::vector<std::uint8_t>& bytes);
    // The same, letting go of the blocks, and of the text made of them, as they are read, so
    // that a large file is never held beside all that is read from it.
    static RegFile parse(ByteBlocks&& blocks);

    // UTF-16LE with a byte-order mark and CRLF line ends.
    std::vector<std::uint8_t> serialize() const;
    // The same text in UTF-8.
    std::string text() const;
    // The UTF-8 text handed to `out` in pieces of whole lines, so that a large file is never held
    // whole; of the one key `only` (one of keys) when it is given.
    void writeText(const std::function<void(std::string_view)>& out,
                   const RegKeyBlock* only = nullptr) const;

    RegKeyBlock* findKey(std::string_view keyName);
    // True when the key has a line of its own or one of its subkeys has, as in the registry,
    // where a subkey implies its parents.
    bool holdsKey(std::string_view keyName) const;
    // A new, empty key, placed before its first subkey or else at the end.
    RegKeyBlock& addKey(const std::string& keyName);
};

// A value name the file can hold: no line breaks and no zero characters.
bool isWritableValueName(std::string_view name);
