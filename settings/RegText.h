// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers of the registry stores: UTF-8 and UTF-16 conversions and the registry's
// comparison of names without regard to case. Plain C++, shared by every store.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Invalid UTF-8 sequences become U+FFFD, one per byte that starts no valid sequence.
std::u16string utf16FromUtf8(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);
// How many UTF-16 code units utf16FromUtf8 makes of the text, without making them.
std::size_t utf16Length(std::string_view text);

// One code point appended as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

// Where the first invalid sequence (UTF-8) or unpaired surrogate (UTF-16) starts; size() when
// there is none.
std::size_t invalidUtf8At(std::string_view text);
std::size_t invalidUtf16At(std::u16string_view text);

// UTF-16 little-endian bytes; a trailing odd byte is no code unit and is dropped.
std::vector<std::uint8_t> utf16leBytes(std::u16string_view text);
std::u16string utf16FromLeBytes(std::span<const std::uint8_t> bytes);

// Key and value names compare as the registry does, without regard to case: letters of ASCII,
// Latin-1 and Latin Extended-A (Hungarian ő and ű among them) fold to their capitals; everything
// else compares as it is. The game's own names are ASCII, and regedit never writes two names
// that differ in case only, so the Latin letters that Hungarian users type are enough.
bool sameRegName(std::string_view a, std::string_view b);
// The name with every letter folded to its capital; bytes that are no UTF-8 stay as they are.
// Two names are the same for sameRegName exactly when their folded forms are equal.
std::string foldedRegName(std::string_view name);
// A hash of the folded name: the same for any two names that sameRegName finds the same.
std::size_t regNameHash(std::string_view name);
