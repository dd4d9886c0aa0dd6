// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A registry value as the stores hold it (name, type number, raw bytes) and the reading rules
// on it, shared by every store so that their reads and error texts agree to the letter.
#pragma once

#include "settings/RegistryKey.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A value's bytes: up to InlineBytes of them held in place (a dword, a short text), more on the
// heap, so that a file of many small values needs no allocation for each. Read like a constant
// std::vector<std::uint8_t>, made from one.
class RegData {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;
    static constexpr std::size_t InlineBytes = 20;

    RegData() = default;
    RegData(const std::uint8_t* bytes, std::size_t size);
    RegData(const std::vector<std::uint8_t>& bytes) : RegData(bytes.data(), bytes.size()) {}
    RegData(std::initializer_list<std::uint8_t> bytes) : RegData(bytes.begin(), bytes.size()) {}
    template <std::contiguous_iterator Iterator>
    RegData(Iterator first, Iterator last)
        : RegData(std::to_address(first), static_cast<std::size_t>(last - first)) {}
    RegData(const RegData& other) : RegData(other.data(), other.size()) {}
    RegData(RegData&& other) noexcept;
    RegData& operator=(const RegData& other);
    RegData& operator=(RegData&& other) noexcept;
    ~RegData();

    const std::uint8_t* data() const { return size_ <= InlineBytes ? bytes_ : heap(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }
    // A copy, for what takes a vector.
    operator std::vector<std::uint8_t>() const { return {begin(), end()}; }

    friend bool operator==(const RegData& a, const RegData& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // Beyond InlineBytes, the first bytes of bytes_ hold the pointer to the heap copy.
    std::uint8_t* heap() const;
    void release();

    std::uint8_t bytes_[InlineBytes]{};
    std::uint32_t size_ = 0;
};

struct RegValue {
    std::string name;
    std::uint32_t type = 0;
    RegData data;

    bool operator==(const RegValue&) const = default;
};

// The data a write stores: a REG_DWORD's four little-endian bytes, a REG_SZ's UTF-16LE text
// with its terminating zero.
std::vector<std::uint8_t> dwordData(std::int32_t value);
std::vector<std::uint8_t> stringData(const std::string& text);

// The size in bytes that the 8-bit accessor reports: for the string types one byte per
// character plus the terminating zero, for every other type the stored size.
std::size_t narrowDataSize(std::uint32_t type, std::span<const std::uint8_t> data);

// The reads of RegistryKey on a value; value is null when it does not exist.
std::int32_t readIntegerOf(const std::string& name, const RegValue* value);
bool readBoolOf(const std::string& name, const RegValue* value);
std::string readStringOf(const std::string& name, const RegValue* value);

// The error texts of RegistryKey.
RegistryError failedToGetData(const std::string& name);
RegistryError invalidDataType(const std::string& name);
RegistryError failedToSetData(const std::string& name);
