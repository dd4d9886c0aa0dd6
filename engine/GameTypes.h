// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Small types shared by the game's subsystems: pad numbers, game phases, speeds, sequence blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// 1 top (red), 2 right (blue), 3 bottom (green), 4 left (yellow); 0 is no pad.
using PadIndex = int;
constexpr PadIndex PadCount = 4;

enum GamePhase : std::uint8_t {
    gpIdle = 0,     // no game: the idle cycle lights the pads in turn
    gpShowLit = 1,  // a step of the sequence is lit
    gpShowDark = 2, // the pause before, between and after the steps
    gpAnswer = 3,   // the player's turn
    gpGameOver = 4, // the end-of-game dialogs are up
};

// Speeds, as the Tags of the speed menu items and as stored. No variable holds the speed: it is
// whichever of the speed items is checked.
enum SpeedLevel : int { SpeedSlow = 1, SpeedMedium = 2, SpeedFast = 3 };
// The speed when no valid one is stored, and the one saved when no other is checked.
constexpr SpeedLevel DefaultSpeed = SpeedMedium;

// One row per speed, in the order of the speed menu; the menu is made from this table and every
// question about speeds is answered from it, so a row added here is offered, used, saved and read
// back with nothing else to change.
struct Speed {
    SpeedLevel level; // the Tag of its menu item and the "Speed" value stored for it
    int ticks;        // a step of the sequence stays lit this long, and dark one tick less
    const char* menuText;
};
inline constexpr auto Speeds = std::to_array<Speed>({
    {SpeedSlow, 6, "&Lassú"},
    {SpeedMedium, 4, "&Közepes"},
    {SpeedFast, 3, "&Gyors"},
});

constexpr bool isSpeedLevel(int value) {
    for (const Speed& speed : Speeds)
        if (speed.level == value)
            return true;
    return false;
}

// The row of `level` in Speeds; a level without a row does not compile where this is constant.
consteval std::size_t speedRow(SpeedLevel level) {
    for (std::size_t row = 0; row < Speeds.size(); ++row)
        if (Speeds[row].level == level)
            return row;
    throw "no row in Speeds for this level";
}

static_assert(isSpeedLevel(DefaultSpeed));
static_assert(
    [] {
        for (std::size_t a = 0; a < Speeds.size(); ++a)
            for (std::size_t b = a + 1; b < Speeds.size(); ++b)
                if (Speeds[a].level == Speeds[b].level)
                    return false;
        return true;
    }(),
    "each speed has one row");

constexpr int SequenceBlockEntries = 252;

// The sequence grows in heap blocks whose entries are all drawn when the block is made, so later
// steps are fixed before they are shown and earlier ones never change.
struct SequenceBlock {
    SequenceBlock* Next;
    std::uint8_t Entries[SequenceBlockEntries]; // PadIndex 1..4; Entries[0] is step 1 of the block
};
