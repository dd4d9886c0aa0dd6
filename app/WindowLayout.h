// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window's controls stand in its client area, checked to lie inside it.
#pragma once

#include "engine/GameTypes.h"

#include <array>

namespace WindowLayout {

// A control's rectangle in the client area, in pixels.
struct Box {
    int x, y, width, height;
};

constexpr int ClientWidth = 353;
constexpr int ClientHeight = 376;

constexpr Box ScoreBox{32, 0, 293, 85};
constexpr Box StartBox{128, 204, 93, 53};

constexpr int PadWidth = 109;
constexpr int PadHeight = 89;
// Each pad's rectangle, indexed by PadIndex; index 0 is no pad.
inline constexpr auto PadBoxes = std::to_array<Box>({
    {0, 0, 0, 0},
    {120, 92, PadWidth, PadHeight},  // top
    {240, 188, PadWidth, PadHeight}, // right
    {124, 284, PadWidth, PadHeight}, // bottom
    {4, 188, PadWidth, PadHeight},   // left
});
static_assert(PadBoxes.size() == PadCount + 1);

constexpr bool insideClient(const Box& box) {
    return box.x >= 0 && box.y >= 0 && box.width > 0 && box.height > 0 &&
           box.x + box.width <= ClientWidth && box.y + box.height <= ClientHeight;
}

static_assert(insideClient(ScoreBox) && insideClient(StartBox));
static_assert(
    [] {
        for (std::size_t pad = 1; pad < PadBoxes.size(); ++pad)
            if (!insideClient(PadBoxes[pad]))
                return false;
        return true;
    }(),
    "every pad lies inside the client area");

} // namespace WindowLayout
