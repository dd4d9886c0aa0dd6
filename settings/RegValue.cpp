// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The reading rules of values on their raw type and bytes.
#include "settings/RegValue.h"

#include "settings/RegText.h"

namespace {

// Turns integers and texts into the bytes a registry value holds, and reads such bytes back under
// a size and type check. Integer reads measure the data before they look at the type, so an
// oversized value reports failed data whatever its type. String reads let absent or empty data
// through before the type matters.
bool isStringType(std::uint32_t type) {
    return type == static_cast<std::uint32_t>(RegType::Sz) ||
           type == static_cast<std::uint32_t>(RegType::ExpandSz) ||
           type == static_cast<std::uint32_t>(RegType::MultiSz);
}

bool isSurrogatePair(char16_t high, char16_t low) {
    return high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF;
}

} // namespace

std::vector<std::uint8_t> dwordData(std::int32_t value) {
    // Unsigned bits make the shifts plain byte picks for negative values too: -2 is stored as FE
    // FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::vector<std::uint8_t> stringData(const std::string& text) {
    // The zero joins before the conversion, so it takes two bytes: "On" becomes 4F 00 6E 00 00 00.
    return utf16leBytes(utf16FromUtf8(text) + u'\0');
}

std::size_t narrowDataSize(std::uint32_t type, std::span<const std::uint8_t> data) {
    if (!isStringType(type)) {
        return data.size();
    }
    // The 8-bit text has one byte per character: the stored terminating zero is the last
    // character, and a text stored without one still gets one.
    std::u16string units = utf16FromLeBytes(data);
    // Only one zero is dropped; earlier ones count as characters, so "A" with two zeros gives 3.
    if (!units.empty() && units.back() == u'\0') {
        units.pop_back();
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // A surrogate pair counts as one character, an unpaired half as one by itself.
        if (i + 1 < units.size() && isSurrogatePair(units[i], units[i + 1])) {
            ++i;
        }
        ++characters;
    }
    return characters + 1;
}

std::int32_t readIntegerOf(const std::string& name, const RegValue* value) {
    // A terminated REG_SZ "123" measures 4 and goes on to the type error; "1234" measures 5 and
    // fails here.
    if (!value || narrowDataSize(value->type, value->data) > 4) {
        throw failedToGetData(name);
    }
    if (value->type != static_cast<std::uint32_t>(RegType::Dword)) {
        throw invalidDataType(name);
    }
    std::uint32_t bits = 0;
    // At most four bytes get here, so the shift stays within 24; 2C 01 reads as 300, no bytes as
    // 0.
    for (std::size_t i = 0; i < value->data.size(); ++i) {
        bits |= static_cast<std::uint32_t>(value->data[i]) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

std::string readStringOf(const std::string& name, const RegValue* value) {
    if (!value || value->data.empty()) {
        return {};
    }
    if (value->type != static_cast<std::uint32_t>(RegType::Sz) &&
        value->type != static_cast<std::uint32_t>(RegType::ExpandSz)) {
        throw invalidDataType(name);
    }
    std::u16string units = utf16FromLeBytes(value->data);
    // Text stored without a zero is kept whole.
    if (const std::size_t zero = units.find(u'\0'); zero != std::u16string::npos) {
        units.resize(zero);
    }
    return utf8FromUtf16(units);
}

RegistryError failedToGetData(const std::string& name) {
    return RegistryError("Failed to get data for '" + name + "'");
}

RegistryError invalidDataType(const std::string& name) {
    return RegistryError("Invalid data type for '" + name + "'");
}

RegistryError failedToSetData(const std::string& name) {
    return RegistryError("Failed to set data for '" + name + "'");
}
