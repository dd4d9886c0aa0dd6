// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Registry values as the stores hold them (name, type number, raw bytes), alone or a key's list
// of them, and the reading rules on them, shared by every store so that their reads and error
// texts agree to the letter.
#pragma once

#include "settings/RegistryKey.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A value as it is read: its name, its type number and its raw bytes, where they are held.
struct RegValueView {
    std::string_view name;
    std::uint32_t type = 0;
    std::span<const std::uint8_t> data;

    friend bool operator==(const RegValueView& a, const RegValueView& b) {
        return a.name == b.name && a.type == b.type &&
               std::equal(a.data.begin(), a.data.end(), b.data.begin(), b.data.end());
    }
};

// A value held on its own: read from the registry, or made to be written.
struct RegValue {
    std::string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;

    static RegValue copyOf(RegValueView value) {
        return {std::string(value.name), value.type, {value.data.begin(), value.data.end()}};
    }
    operator RegValueView() const { return {name, type, data}; }
    bool operator==(const RegValue&) const = default;
};

inline std::optional<RegValueView> viewOf(const std::optional<RegValue>& value) {
    return value ? std::optional<RegValueView>(*value) : std::nullopt;
}

// A key's values in their order, packed one after another in one block of memory: each is its
// type, the sizes of its name and data (7 bits a byte), then the name and the data, so that a
// file of millions of small values costs little more than its text. Before them the block holds
// a heading, the key's name, so that a small key takes one allocation in all. Value names
// compare without regard to case; a list read from a file may hold a name twice until the
// repeats are merged.
class RegValues {
public:
    // Reads the values in order; any change to the list invalidates it.
    class Iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = RegValueView;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        RegValueView operator*() const;
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator&) const = default;
        // Where the value starts in the list, for at().
        std::uint32_t position() const { return static_cast<std::uint32_t>(at_ - first_); }

    private:
        friend class RegValues;
        Iterator(const std::uint8_t* first, const std::uint8_t* at) : first_(first), at_(at) {}
        const std::uint8_t* first_ = nullptr;
        const std::uint8_t* at_ = nullptr;
    };

    RegValues() = default;
    RegValues(std::initializer_list<RegValue> values);
    RegValues(const RegValues& other);
    RegValues(RegValues&& other) noexcept;
    RegValues& operator=(const RegValues& other);
    RegValues& operator=(RegValues&& other) noexcept;
    ~RegValues();

    Iterator begin() const { return {bytes_, bytes_ + start_}; }
    Iterator end() const { return {bytes_, bytes_ + used_}; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    RegValueView front() const { return *begin(); }
    // The value that starts at an iterator's position.
    RegValueView at(std::uint32_t position) const { return *Iterator(bytes_, bytes_ + position); }

    std::optional<RegValueView> find(std::string_view name) const;
    // Adds the value at the end, whether or not its name is there already.
    void add(RegValueView value);
    // Gives the value of that name the type and data, keeping its place and the spelling of its
    // name, or adds it when there is none; true when anything changed.
    bool set(RegValueView value);
    bool remove(std::string_view name);
    // Adds the other list's values at the end.
    void append(const RegValues& later);
    // Keeps, of the values whose positions are paired, the first in its place with the data of
    // the later one, which goes; the pairs in the order of the later values.
    void mergeRepeats(std::span<const std::pair<std::uint32_t, std::uint32_t>> firstAndLater);

    std::string_view heading() const { return {reinterpret_cast<const char*>(bytes_), start_}; }
    void setHeading(std::string_view heading);

    // Room for this many bytes of heading and values, so that a list read from a file is never
    // copied to grow; the room that stays unused is given back by shrinkToFit.
    void reserve(std::size_t bytes);
    void shrinkToFit();
    // No values, the heading and the room kept.
    void clear();

    // The same values in the same order; the headings are not compared.
    friend bool operator==(const RegValues& a, const RegValues& b);

private:
    // Makes room for `size` bytes in place of the `removed` at `offset`, moving the rest.
    std::uint8_t* splice(std::size_t offset, std::size_t removed, std::size_t size);
    void resize(std::size_t capacity);
    Iterator findIterator(std::string_view name) const;

    std::uint8_t* bytes_ = nullptr;
    std::uint32_t start_ = 0; // where the values start, after the heading
    std::uint32_t used_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
};

// The data a write stores: a REG_DWORD's four little-endian bytes, a REG_SZ's UTF-16LE text
// with its terminating zero.
std::vector<std::uint8_t> dwordData(std::int32_t value);
std::vector<std::uint8_t> stringData(const std::string& text);

// The size in bytes that the 8-bit accessor reports: for the string types one byte per
// character plus the terminating zero, for every other type the stored size.
std::size_t narrowDataSize(std::uint32_t type, std::span<const std::uint8_t> data);

// The reads of RegistryKey on a value; value is empty when it does not exist.
std::int32_t readIntegerOf(const std::string& name, std::optional<RegValueView> value);
bool readBoolOf(const std::string& name, std::optional<RegValueView> value);
std::string readStringOf(const std::string& name, std::optional<RegValueView> value);

// The error texts of RegistryKey.
RegistryError failedToGetData(const std::string& name);
RegistryError invalidDataType(const std::string& name);
RegistryError failedToSetData(const std::string& name);
