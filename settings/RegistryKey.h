// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The registry key that holds the settings, behind an interface of our own: the operations the
// settings store uses, with the registry's value types and error texts. Plain C++, no Qt.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Registry value types, by their numbers. A stored value may carry any other number as well.
enum class RegType : std::uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    MultiSz = 7,
};

// An error of the key, with its text as the error box shows it ("Invalid data type for 'Sound'").
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A save refused because another program replaced the stored data after this key read it:
// the caller reads it again and repeats its changes on it.
class StoreChanged : public RegistryError {
public:
    using RegistryError::RegistryError;
};

// One key under the current user's hive. Names and texts are UTF-8; key and value names compare
// without regard to case. Reads and writes throw RegistryError.
//
// Reading, with %s the value's name:
// - readInteger and readBool: "Failed to get data for '%s'" when the value is absent or its data
//   is larger than four bytes (string types counted as 8-bit text: one byte per character plus
//   the terminating zero), otherwise "Invalid data type for '%s'" unless it is a REG_DWORD.
//   A REG_DWORD shorter than four bytes reads as its bytes, zero-extended.
// - readString: an absent value or one without data reads as an empty string, whatever its
//   type; otherwise "Invalid data type for '%s'" unless it is a REG_SZ or REG_EXPAND_SZ, whose
//   text is taken as stored, up to its first zero character.
// Writing stores a REG_DWORD (booleans as 0 or 1) or a REG_SZ; it throws
// "Failed to set data for '%s'" when the key is not open for writing or the store refuses.
// Before a key is opened and after closeKey() no value exists, reads fail as for an absent
// value and writes fail.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // Open the key for reading only. False when it cannot be opened: absent, or unreadable, in
    // which case openError() says why.
    virtual bool openKeyReadOnly(const std::string& path) = 0;
    // Open the key with full access, creating it if absent and canCreate. False when that fails,
    // openError() saying why.
    virtual bool openKey(const std::string& path, bool canCreate) = 0;
    // Why the last open failed, in English; empty when the key simply did not exist.
    virtual std::string openError() const = 0;
    // Why the last openKey() that succeeded could not read the stored data, which it then
    // started afresh from ("Cannot read settings from ..."); empty when it could.
    virtual std::string readProblem() const { return {}; }
    // What the last save kept aside from the stored data, and where, for the player ("Settings
    // saved to ... without the rest of the file ..."); empty when it kept nothing aside.
    virtual std::string saveNotice() const { return {}; }

    virtual bool valueExists(const std::string& name) = 0;
    // RegType::None when the value does not exist.
    virtual RegType getDataType(const std::string& name) = 0;

    virtual std::int32_t readInteger(const std::string& name) = 0;
    virtual bool readBool(const std::string& name) = 0;
    virtual std::string readString(const std::string& name) = 0;

    virtual void writeInteger(const std::string& name, std::int32_t value) = 0;
    virtual void writeBool(const std::string& name, bool value) = 0;
    virtual void writeString(const std::string& name, const std::string& value) = 0;
    // Removing a value that does not exist is no error; true when a value was removed.
    virtual bool deleteValue(const std::string& name) = 0;

    // Asks the next save of a key opened for writing to keep the stored data as it was first,
    // for a caller that could not read all of it. The file store keeps the old file as
    // settings.reg.bak (it does so by itself when the file was unreadable or malformed); the
    // registry exports the key to a file of that name in the user's local application data.
    // Older backups move to .bak.1 ... .bak.4; only the oldest of five is dropped. The registry
    // throws RegistryError when its export cannot be written.
    virtual void keepBackup() {}

    // Takes the store's exclusive lock, which other programs and other keys on the same store
    // take too, so that a read and the write after it see no other writer in between. Waits
    // at most `wait`; false when the lock cannot be had in that time, or the store cannot make
    // one (forWriting lets it create what the lock needs, such as the folder). Held until
    // unlockStore() or the key's end, across openings and closings of the key.
    virtual bool lockStore(std::chrono::milliseconds /*wait*/, bool /*forWriting*/) {
        return false;
    }
    virtual void unlockStore() {}

    // Ends the use of the key. A store that keeps its changes until then saves them here, and
    // throws RegistryError when it cannot; it is called on every path, errors included. The
    // destructor alone saves nothing.
    virtual void closeKey() = 0;
};

// A key's path below HKEY_CURRENT_USER without its leading and trailing backslashes, as the
// registry functions take it.
inline std::string_view subkeyOf(std::string_view path) {
    while (path.starts_with('\\'))
        path.remove_prefix(1);
    while (path.ends_with('\\'))
        path.remove_suffix(1);
    return path;
}

// The key's full name, as a .reg file's key line and the error texts show it.
inline std::string fullKeyName(std::string_view path) {
    const std::string_view subkey = subkeyOf(path);
    std::string name = "HKEY_CURRENT_USER";
    if (!subkey.empty())
        (name += '\\') += subkey;
    return name;
}

// The current user's store: the registry on Windows, a registry-format file elsewhere.
std::unique_ptr<RegistryKey> makeSystemRegistryKey();
