// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows registry export format (.reg, "Windows Registry Editor Version 5.00"): reading it
// into keys of raw values, and writing it back as regedit would import it unchanged.
#pragma once

#include "settings/NamedList.h"
#include "settings/RegValue.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A malformed file: what() is "line N: what is wrong".
class RegFileError : public std::runtime_error {
public:
    RegFileError(std::size_t line, const std::string& problem);
    int line() const { return line_; }

private:
    int line_;
};

struct RegKey {
    // The full key name as in its key line, "HKEY_CURRENT_USER\Software\Mnemora".
    std::string name;
    NamedList<RegValue> values;

    // Gives the value of that name the type and data, keeping its place and the spelling of its
    // name, or adds it at the end; true when anything changed.
    bool set(RegValue value);
};

// The keys of a file in their order, each with its values in their order.
//
// Reading takes UTF-16LE with a byte-order mark, or UTF-8 with or without one; CRLF or LF line
// ends; blank lines and comment lines (starting with ';') anywhere between entries; hex data
// folded over lines with a trailing backslash; hex digits in either case. A key or value
// named twice is merged as an import would do it: one key or value, at the place it first had,
// with the later data winning. Lines that delete a key ("[-...]") or a value ("name"=-) are
// refused as malformed, since the file holds a state, not changes to one. Comments are not kept
// when the file is written again.
struct RegFile {
    static constexpr std::string_view Header = "Windows Registry Editor Version 5.00";

    NamedList<RegKey> keys;

    // Throws RegFileError.
    static RegFile parse(std::span<const std::uint8_t> bytes);

    // The file's text in UTF-8, with CRLF line ends.
    std::string text() const;
    // regedit's own form: that text in UTF-16LE after a byte-order mark.
    std::vector<std::uint8_t> serialize() const;

    RegKey* findKey(std::string_view keyName) { return keys.find(keyName); }
    // True when the key has a line of its own or one of its subkeys has, as in the registry,
    // where a subkey implies its parents.
    bool holdsKey(std::string_view keyName) const;
    // A new, empty key, placed before its first subkey or else at the end.
    RegKey& addKey(const std::string& keyName);
};

// A value name the file can hold: no line breaks and no zero characters.
bool isWritableValueName(std::string_view name);
