// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Registry values as the stores hold them (name, type number, raw bytes), and the reading rules
// on them, shared by every store so that their reads and error texts agree to the letter.
#pragma once

#include "settings/RegistryKey.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct RegValue {
    std::string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const RegValue&) const = default;
};

// The data a write stores: a REG_DWORD's four little-endian bytes, a REG_SZ's UTF-16LE text
// with its terminating zero.
std::vector<std::uint8_t> dwordData(std::int32_t value);
std::vector<std::uint8_t> stringData(const std::string& text);

// The size in bytes that the 8-bit accessor reports: for the string types one byte per
// character plus the terminating zero, for every other type the stored size.
std::size_t narrowDataSize(std::uint32_t type, std::span<const std::uint8_t> data);

// The reads of RegistryKey on a value; null when it does not exist.
std::int32_t readIntegerOf(const std::string& name, const RegValue* value);
std::string readStringOf(const std::string& name, const RegValue* value);

// The error texts of RegistryKey.
RegistryError failedToGetData(const std::string& name);
RegistryError invalidDataType(const std::string& name);
RegistryError failedToSetData(const std::string& name);

// A store of raw values: the openings, reads and writes of RegistryKey on what it opens, finds
// and stores.
class RawValueKey : public RegistryKey {
public:
    bool openKeyReadOnly(const std::string& path) override { return open(path, false, false); }
    bool openKey(const std::string& path, bool canCreate) override {
        return open(path, true, canCreate);
    }
    bool valueExists(const std::string& name) override { return stored(name) != nullptr; }
    RegType getDataType(const std::string& name) override {
        const RegValue* value = stored(name);
        return value ? static_cast<RegType>(value->type) : RegType::None;
    }
    std::int32_t readInteger(const std::string& name) override {
        return readIntegerOf(name, stored(name));
    }
    bool readBool(const std::string& name) override { return readIntegerOf(name, stored(name)); }
    std::string readString(const std::string& name) override {
        return readStringOf(name, stored(name));
    }
    void writeInteger(const std::string& name, std::int32_t value) override {
        store(name, RegType::Dword, dwordData(value));
    }
    void writeBool(const std::string& name, bool value) override {
        store(name, RegType::Dword, dwordData(value ? 1 : 0));
    }
    void writeString(const std::string& name, const std::string& value) override {
        store(name, RegType::Sz, stringData(value));
    }

protected:
    // Opens the key with full access or for reading only (see RegistryKey).
    virtual bool open(const std::string& path, bool full, bool canCreate) = 0;
    // The value as stored, valid until the next call; null when it is absent or unreadable.
    virtual const RegValue* stored(const std::string& name) = 0;
    // Throws failedToSetData(name) when the value cannot be stored.
    virtual void store(const std::string& name, RegType type, std::vector<std::uint8_t> data) = 0;
};
