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
bool readBoolOf(const std::string& name, const RegValue* value);
std::string readStringOf(const std::string& name, const RegValue* value);

// The error texts of RegistryKey.
RegistryError failedToGetData(const std::string& name);
RegistryError invalidDataType(const std::string& name);
RegistryError failedToSetData(const std::string& name);
