// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One table for the four pads: colours, key captions and control keys, indexed by PadIndex.
#pragma once

#include "engine/GameTypes.h"

#include <QColor>
#include <Qt>

#include <array>
#include <span>

class QKeyEvent;

struct PadLook {
    QRgb unlit;
    QRgb lit;
    char keyCaption;            // shown while keyboard control is on
    const char* accessibleName; // what a screen reader calls the pad: its place and colour
    const char* keyHint;        // its keys, told to a screen reader while keyboard control is on
};

// Index 0 is no pad. Every per-pad table has exactly one entry per pad besides it, so that a
// change in the number of pads does not compile until each table has its new rows.
inline constexpr auto PadLooks = std::to_array<PadLook>({
    {0, 0, ' ', "", ""},
    {qRgb(96, 0, 0), qRgb(255, 0, 0), '8', "Felső, piros mező", "8 vagy felfelé nyíl"},
    {qRgb(0, 0, 96), qRgb(0, 0, 255), '6', "Jobb, kék mező", "6 vagy jobbra nyíl"},
    {qRgb(0, 96, 0), qRgb(0, 255, 0), '2', "Alsó, zöld mező", "2 vagy lefelé nyíl"},
    {qRgb(96, 96, 0), qRgb(255, 255, 0), '4', "Bal, sárga mező", "4 vagy balra nyíl"},
});
static_assert(PadLooks.size() == PadCount + 1);

// The control keys of each pad: the digit of the numeric keypad's layout (8 up, 6 right, 2 down,
// 4 left) and the arrow pointing the same way. Keypad keys arrive as one or the other depending
// on NumLock, so the two columns cover them too. A pad without a key of a kind has
// Qt::Key_unknown or 0 there, which no key matches.
struct PadKeyboardKeys {
    Qt::Key digit;
    Qt::Key arrow;
    quint32 windowsVirtualKey; // the digit key's virtual-key code, whatever Shift makes of it
    quint32 evdevCode;         // the digit key's physical code on Linux
};

inline constexpr auto PadKeyTable = std::to_array<PadKeyboardKeys>({
    {Qt::Key_unknown, Qt::Key_unknown, 0, 0},
    {Qt::Key_8, Qt::Key_Up, 0x38, 9},
    {Qt::Key_6, Qt::Key_Right, 0x36, 7},
    {Qt::Key_2, Qt::Key_Down, 0x32, 3},
    {Qt::Key_4, Qt::Key_Left, 0x34, 5},
});
static_assert(PadKeyTable.size() == PadCount + 1);

// The pad of `keys` (rows 1 and on) whose control key this is, or 0.
PadIndex padForKey(const QKeyEvent& key, std::span<const PadKeyboardKeys> keys = PadKeyTable);
