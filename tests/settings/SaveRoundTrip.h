// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Random saves through the settings file key, each checked against what it must store: shared
// by the property test, which drives it with seeded random bytes, and the writer's fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace SaveRoundTrip {

// The bytes that choose a scenario's steps, taken from the front; zeros once they run out, so
// that every input, however short, is a whole scenario.
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // 0 to n - 1; n > 0.
    std::size_t below(std::size_t n);
    std::uint32_t word();
    // Up to `count` of the remaining bytes as they are.
    std::string raw(std::size_t count);

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// How often each path was taken, so that a test can tell the scenarios still reach them all.
struct Tally {
    int savedWhole = 0;      // the whole file
    int savedKeyAlone = 0;   // the game's key alone, the old file set aside
    int savedOwnValues = 0;  // the values written through the opening alone, the old file set aside
    int tooLarge = 0;        // not even the game's key fits: nothing saved
    int refusedForOther = 0; // another program saved meanwhile: refused, then repeated
    int backupKept = 0;      // the old file kept as settings.reg.bak
    int unreadable = 0;      // the stored file could not be read: started afresh
    int readOnly = 0;        // openings for reading only
};

struct Options {
    Tally* tally = nullptr;
};

// One scenario in `folder`, which exists and is empty: a stored file (none, one with keys and
// values of other programs as regedit would write it, or bytes as they come), then a few
// openings of the game's key with writes, removals, reads, a backup asked for, another
// program's save in between, and the save at the close. Each save must store exactly what the
// key held (other keys and values kept, or the game's key alone when the whole would pass the
// size limit, else the values written through the opening alone, the old file then set aside as
// it was), read back through the key as written, and
// come out byte for byte the same when what was read is saved again.
// Returns what went wrong first; empty when nothing did.
std::string run(Choices& choices, const std::string& folder, const Options& options = {});

} // namespace SaveRoundTrip
