// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The reading rules of registry values, on their raw type and bytes.
#include "settings/RegValue.h"

#include "settings/RegText.h"

#include <cstring>
#include <stdexcept>

RegData::RegData(const std::uint8_t* bytes, std::size_t size) {
    if (size > UINT32_MAX) {
        throw std::length_error("registry data larger than 4 GB");
    }
    size_ = static_cast<std::uint32_t>(size);
    if (size <= InlineBytes) {
        std::copy(bytes, bytes + size, bytes_);
        return;
    }
    auto* copy = new std::uint8_t[size];
    std::copy(bytes, bytes + size, copy);
    std::memcpy(bytes_, &copy, sizeof copy);
}

RegData::RegData(RegData&& other) noexcept : size_(other.size_) {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.size_ = 0;
}

RegData& RegData::operator=(const RegData& other) {
    if (this != &other) {
        *this = RegData(other);
    }
    return *this;
}

RegData& RegData::operator=(RegData&& other) noexcept {
    if (this != &other) {
        release();
        size_ = other.size_;
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.size_ = 0;
    }
    return *this;
}

RegData::~RegData() {
    release();
}

std::uint8_t* RegData::heap() const {
    std::uint8_t* copy = nullptr;
    std::memcpy(&copy, bytes_, sizeof copy);
    return copy;
}

void RegData::release() {
    if (size_ > InlineBytes) {
        delete[] heap();
    }
    size_ = 0;
}

namespace {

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
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::vector<std::uint8_t> stringData(const std::string& text) {
    std::u16string units = utf16FromUtf8(text);
    units += u'\0';
    return utf16leBytes(units);
}

std::size_t narrowDataSize(std::uint32_t type, std::span<const std::uint8_t> data) {
    if (!isStringType(type)) {
        return data.size();
    }
    // The 8-bit text has one byte per character: the stored terminating zero is the last
    // character, and a text stored without one still gets one.
    std::u16string units = utf16FromLeBytes(data);
    if (!units.empty() && units.back() == u'\0') {
        units.pop_back();
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i + 1 < units.size() && isSurrogatePair(units[i], units[i + 1])) {
            ++i;
        }
        ++characters;
    }
    return characters + 1;
}

std::int32_t readIntegerOf(const std::string& name, const RegValue* value) {
    if (value == nullptr || narrowDataSize(value->type, value->data) > 4) {
        throw failedToGetData(name);
    }
    if (value->type != static_cast<std::uint32_t>(RegType::Dword)) {
        throw invalidDataType(name);
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < value->data.size(); ++i) {
        bits |= static_cast<std::uint32_t>(value->data[i]) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

bool readBoolOf(const std::string& name, const RegValue* value) {
    return readIntegerOf(name, value) != 0;
}

std::string readStringOf(const std::string& name, const RegValue* value) {
    if (value == nullptr || value->data.empty()) {
        return {};
    }
    if (value->type != static_cast<std::uint32_t>(RegType::Sz) &&
        value->type != static_cast<std::uint32_t>(RegType::ExpandSz)) {
        throw invalidDataType(name);
    }
    std::u16string units = utf16FromLeBytes(value->data);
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
