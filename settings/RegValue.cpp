// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A key's values packed in one block, and the reading rules of values on their raw type and
// bytes.
#include "settings/RegValue.h"

#include "settings/RegText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Sizes and type numbers as 7 bits a byte, low bits first, the top bit set on all but the last.
std::size_t varintSize(std::uint32_t number) {
    std::size_t size = 1;
    while (number >= 0x80) {
        number >>= 7;
        ++size;
    }
    return size;
}

std::uint8_t* putVarint(std::uint8_t* out, std::uint32_t number) {
    while (number >= 0x80) {
        *out++ = static_cast<std::uint8_t>(number | 0x80);
        number >>= 7;
    }
    *out++ = static_cast<std::uint8_t>(number);
    return out;
}

std::uint32_t takeLongVarint(const std::uint8_t*& in) {
    std::uint32_t number = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *in++;
        number |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return number;
        }
    }
}

// Most sizes and types take one byte.
inline std::uint32_t takeVarint(const std::uint8_t*& in) {
    return *in < 0x80 ? *in++ : takeLongVarint(in);
}

std::uint32_t checkedSize(std::size_t size) {
    if (size > UINT32_MAX) {
        throw std::length_error("registry values larger than 4 GB");
    }
    return static_cast<std::uint32_t>(size);
}

std::size_t recordSize(RegValueView value) {
    const std::uint32_t nameSize = checkedSize(value.name.size());
    const std::uint32_t dataSize = checkedSize(value.data.size());
    return varintSize(value.type) + varintSize(nameSize) + varintSize(dataSize) + nameSize +
           dataSize;
}

std::uint8_t* putRecord(std::uint8_t* out, RegValueView value) {
    out = putVarint(out, value.type);
    out = putVarint(out, static_cast<std::uint32_t>(value.name.size()));
    out = putVarint(out, static_cast<std::uint32_t>(value.data.size()));
    out = std::copy(value.name.begin(), value.name.end(), out);
    return std::copy(value.data.begin(), value.data.end(), out);
}

// The value at `in`; `in` moves to the next one.
inline RegValueView takeRecord(const std::uint8_t*& in) {
    RegValueView value;
    value.type = takeVarint(in);
    const std::uint32_t nameSize = takeVarint(in);
    const std::uint32_t dataSize = takeVarint(in);
    value.name = std::string_view(reinterpret_cast<const char*>(in), nameSize);
    value.data = std::span<const std::uint8_t>(in + nameSize, dataSize);
    in += nameSize + dataSize;
    return value;
}

} // namespace

RegValueView RegValues::Iterator::operator*() const {
    const std::uint8_t* in = at_;
    return takeRecord(in);
}

RegValues::Iterator& RegValues::Iterator::operator++() {
    takeRecord(at_);
    return *this;
}

RegValues::RegValues(std::initializer_list<RegValue> values) {
    for (const RegValue& value : values) {
        add(value);
    }
}

// In one allocation of the exact size: a file's many small keys are copied so.
RegValues::RegValues(const RegValues& other) {
    if (other.used_ > 0) {
        resize(other.used_);
        std::memcpy(bytes_, other.bytes_, other.used_);
    }
    start_ = other.start_;
    used_ = other.used_;
    count_ = other.count_;
}

RegValues::RegValues(RegValues&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), start_(std::exchange(other.start_, 0)),
      used_(std::exchange(other.used_, 0)), capacity_(std::exchange(other.capacity_, 0)),
      count_(std::exchange(other.count_, 0)) {}

RegValues& RegValues::operator=(const RegValues& other) {
    if (this != &other) {
        *this = RegValues(other);
    }
    return *this;
}

RegValues& RegValues::operator=(RegValues&& other) noexcept {
    if (this != &other) {
        std::free(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        start_ = std::exchange(other.start_, 0);
        used_ = std::exchange(other.used_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

RegValues::~RegValues() {
    std::free(bytes_);
}

// malloc and realloc rather than new: shrinking a large block then gives back its unused end in
// place, where a copy would hold the list twice for a moment.
void RegValues::resize(std::size_t capacity) {
    if (capacity == 0) {
        std::free(bytes_);
        bytes_ = nullptr;
        capacity_ = 0;
        return;
    }
    auto* bytes = static_cast<std::uint8_t*>(std::realloc(bytes_, capacity));
    if (bytes == nullptr) {
        throw std::bad_alloc();
    }
    bytes_ = bytes;
    capacity_ = checkedSize(capacity);
}

void RegValues::reserve(std::size_t bytes) {
    if (bytes > capacity_) {
        resize(std::min<std::size_t>(bytes, UINT32_MAX));
    }
}

void RegValues::setHeading(std::string_view heading) {
    // Copied first: it may be this block's own.
    const std::string copy(heading);
    std::copy(copy.begin(), copy.end(), splice(0, start_, copy.size()));
    start_ = static_cast<std::uint32_t>(copy.size());
}

void RegValues::clear() {
    used_ = start_;
    count_ = 0;
}

void RegValues::shrinkToFit() {
    if (used_ < capacity_) {
        resize(used_);
    }
}

std::uint8_t* RegValues::splice(std::size_t offset, std::size_t removed, std::size_t size) {
    const std::size_t used = used_ - removed + size;
    checkedSize(used);
    if (used > capacity_) {
        resize(std::max({used, std::size_t{capacity_} + capacity_ / 2, std::size_t{32}}));
    }
    if (const std::size_t after = used_ - offset - removed; after > 0) {
        std::memmove(bytes_ + offset + size, bytes_ + offset + removed, after);
    }
    used_ = static_cast<std::uint32_t>(used);
    return bytes_ + offset;
}

RegValues::Iterator RegValues::findIterator(std::string_view name) const {
    // Each value read once, and most passed over on their first letter: the game looks up some
    // forty names in a key that may hold many.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    const bool asciiLead = !name.empty() && static_cast<unsigned char>(name.front()) < 0x80;
    const char lead = asciiLead ? upper(name.front()) : '\0';
    const std::uint8_t* const last = bytes_ + used_;
    for (const std::uint8_t* at = bytes_ + start_; at != last;) {
        const std::uint8_t* const record = at;
        const std::string_view stored = takeRecord(at).name;
        if (asciiLead && !stored.empty() && static_cast<unsigned char>(stored.front()) < 0x80 &&
            upper(stored.front()) != lead) {
            continue;
        }
        if (sameRegName(stored, name)) {
            return {bytes_, record};
        }
    }
    return end();
}

std::optional<RegValueView> RegValues::find(std::string_view name) const {
    const Iterator it = findIterator(name);
    return it == end() ? std::nullopt : std::optional<RegValueView>(*it);
}

void RegValues::add(RegValueView value) {
    const auto ours = [this](const void* p) {
        const auto* byte = static_cast<const std::uint8_t*>(p);
        return std::less_equal<>()(bytes_, byte) && std::less<>()(byte, bytes_ + used_);
    };
    if (bytes_ != nullptr && (ours(value.name.data()) || ours(value.data.data()))) {
        // One of our own values: copied first, since making room may move it.
        add(RegValue::copyOf(value));
        return;
    }
    putRecord(splice(used_, 0, recordSize(value)), value);
    ++count_;
}

bool RegValues::set(RegValueView value) {
    const Iterator it = findIterator(value.name);
    if (it == end()) {
        add(value);
        return true;
    }
    const RegValueView stored = *it;
    if (stored.type == value.type &&
        std::equal(stored.data.begin(), stored.data.end(), value.data.begin(), value.data.end())) {
        return false;
    }
    RegValue replaced = RegValue::copyOf(value);
    replaced.name = stored.name;
    const std::uint32_t offset = it.position();
    Iterator next = it;
    ++next;
    putRecord(splice(offset, next.position() - offset, recordSize(replaced)), replaced);
    return true;
}

bool RegValues::remove(std::string_view name) {
    const Iterator it = findIterator(name);
    if (it == end()) {
        return false;
    }
    Iterator next = it;
    ++next;
    splice(it.position(), next.position() - it.position(), 0);
    --count_;
    return true;
}

void RegValues::append(const RegValues& later) {
    if (later.count_ == 0) {
        return;
    }
    const RegValues copy = &later == this ? later : RegValues();
    const RegValues& from = &later == this ? copy : later;
    const std::size_t size = from.used_ - from.start_;
    std::memcpy(splice(used_, 0, size), from.bytes_ + from.start_, size);
    count_ += from.count_;
}

void RegValues::mergeRepeats(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> firstAndLater) {
    if (firstAndLater.empty()) {
        return;
    }
    // Each first value's last later one, and the later ones to leave out.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> newest(firstAndLater.begin(),
                                                                firstAndLater.end());
    std::stable_sort(newest.begin(), newest.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint32_t> dropped;
    for (const auto& [first, later] : firstAndLater) {
        dropped.push_back(later);
    }
    std::sort(dropped.begin(), dropped.end());
    RegValues merged;
    merged.reserve(used_);
    merged.setHeading(heading());
    for (Iterator it = begin(); it != end(); ++it) {
        const std::uint32_t position = it.position();
        if (std::binary_search(dropped.begin(), dropped.end(), position)) {
            continue;
        }
        RegValueView value = *it;
        const auto last =
            std::upper_bound(newest.begin(), newest.end(), position,
                             [](std::uint32_t p, const auto& pair) { return p < pair.first; });
        if (last != newest.begin() && std::prev(last)->first == position) {
            const RegValueView later = at(std::prev(last)->second);
            value.type = later.type;
            value.data = later.data;
        }
        merged.add(value);
    }
    merged.shrinkToFit();
    *this = std::move(merged);
}

bool operator==(const RegValues& a, const RegValues& b) {
    return a.count_ == b.count_ && a.used_ - a.start_ == b.used_ - b.start_ &&
           (a.count_ == 0 ||
            std::memcmp(a.bytes_ + a.start_, b.bytes_ + b.start_, a.used_ - a.start_) == 0);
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

std::int32_t readIntegerOf(const std::string& name, std::optional<RegValueView> value) {
    if (!value || narrowDataSize(value->type, value->data) > 4) {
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

bool readBoolOf(const std::string& name, std::optional<RegValueView> value) {
    return readIntegerOf(name, value) != 0;
}

std::string readStringOf(const std::string& name, std::optional<RegValueView> value) {
    if (!value || value->data.empty()) {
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
