// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Small types shared by the game's subsystems: pad numbers, game phases, speeds, sequence blocks.
#pragma once

#include <array>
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
// whichever of the three speed items is checked.
enum SpeedLevel : int { SpeedSlow = 1, SpeedMedium = 2, SpeedFast = 3 };

// Each speed with the ticks that a step of the sequence stays lit, and dark after it. The order
// is the one in which the check marks are read: should more than one be checked, the later wins.
struct SpeedStep {
    SpeedLevel level;
    int ticks;
};
inline constexpr auto SpeedSteps =
    std::to_array<SpeedStep>({{SpeedFast, 3}, {SpeedMedium, 4}, {SpeedSlow, 6}});

constexpr bool isSpeedLevel(int value) {
    for (const SpeedStep& step : SpeedSteps)
        if (step.level == value)
            return true;
    return false;
}

constexpr int SequenceBlockEntries = 252;

// The sequence grows in heap blocks whose entries are all drawn when the block is made, so later
// steps are fixed before they are shown and earlier ones never change.
struct SequenceBlock {
    SequenceBlock* Next;
    std::uint8_t Entries[SequenceBlockEntries]; // PadIndex 1..4; Entries[0] is step 1 of the block
};
