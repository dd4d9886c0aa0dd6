// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers of the registry stores: UTF conversions and case-blind name comparison.
#include "settings/RegText.h"

#include <algorithm>
#include <functional>

namespace {

constexpr char32_t Replacement = 0xFFFD;

// One code point from the front of text: its value and length, or length 0 when the bytes there
// start no valid UTF-8 sequence (overlong forms and surrogates included).
struct Decoded {
    char32_t cp;
    std::size_t length;
};

Decoded decodeUtf8(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1}; // most text, and checked byte by byte
    }
    const std::size_t length = lead < 0xC2   ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || pos + length > text.size()) {
        return {0, 0};
    }
    char32_t cp = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return {0, 0};
        }
        cp = (cp << 6) | (byte(i) & 0x3Fu);
    }
    constexpr char32_t Shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < Shortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {0, 0};
    }
    return {cp, length};
}

// The code point at pos; a byte that starts no valid sequence stands for U+FFFD.
Decoded decodeOrReplace(std::string_view text, std::size_t pos) {
    const Decoded decoded = decodeUtf8(text, pos);
    return decoded.length == 0 ? Decoded{Replacement, 1} : decoded;
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The capital of a letter in the scripts the registry's users here are likely to type.
char32_t foldCase(char32_t cp) {
    if (cp >= U'a' && cp <= U'z') {
        return cp - 0x20;
    }
    if (cp < 0xE0) {
        return cp;
    }
    if (cp <= 0xFE) {
        return cp == 0xF7 ? cp : cp - 0x20;
    }
    if (cp == 0xFF) {
        return 0x178;
    }
    if (cp >= 0x100 && cp <= 0x17F) {
        // Capitals sit on even code points up to U+0137 and from U+014A, on odd ones between.
        const bool oddCapitals = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
        const bool paired = (cp <= 0x12F) || (cp >= 0x132 && cp <= 0x137) || oddCapitals ||
                            (cp >= 0x14A && cp <= 0x177);
        if (!paired) {
            return cp;
        }
        const bool isSmall = oddCapitals ? (cp % 2 == 0) : (cp % 2 == 1);
        return isSmall ? cp - 1 : cp;
    }
    return cp;
}

} // namespace

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [cp, length] = decodeOrReplace(text, pos);
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        pos += length;
    }
    return out;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [cp, length] = decodeOrReplace(text, pos);
        units += cp >= 0x10000 ? 2 : 1;
        pos += length;
    }
    return units;
}

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, Replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::size_t invalidUtf8At(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = decodeUtf8(text, pos).length;
        if (length == 0) {
            return pos;
        }
        pos += length;
    }
    return pos;
}

std::size_t invalidUtf16At(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            return i;
        }
    }
    return text.size();
}

// Sized first and filled by index, so that the compiler makes one pass of wide moves of them.
std::vector<std::uint8_t> utf16leBytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return bytes;
}

std::u16string utf16FromLeBytes(std::span<const std::uint8_t> bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return text;
}

std::string foldedRegName(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const Decoded d = decodeUtf8(name, i);
        if (d.length == 0) {
            folded += name[i++]; // bytes that are no UTF-8 stay as they are
        } else {
            appendUtf8(folded, foldCase(d.cp));
            i += d.length;
        }
    }
    return folded;
}

// No letter beyond ASCII folds to one in ASCII, so names of ASCII alone, as the game's are,
// compare and hash in place.
namespace {

bool isAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

} // namespace

bool sameRegName(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](char x, char y) { return upperAscii(x) == upperAscii(y); });
    }
    return foldedRegName(a) == foldedRegName(b);
}

std::size_t regNameHash(std::string_view name) {
    if (!isAscii(name)) {
        return std::hash<std::string>{}(foldedRegName(name));
    }
    std::uint64_t hash = 14695981039346656037u; // FNV-1a
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(upperAscii(c))) * 1099511628211u;
    }
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}
