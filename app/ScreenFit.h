// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window goes so that all of it can be seen: its own place, or moved just enough to fit.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>

// The top-left corner for a window frame of size `frame` that asks for `wanted`: `wanted` when
// the frame fits in `available` there; otherwise moved left and up just enough to fit, and never
// left of or above `available` (a screen too small for the window shows its top-left part).
constexpr QPoint fitOnScreen(QPoint wanted, QSize frame, QRect available) {
    const int x = std::min(wanted.x(), available.right() + 1 - frame.width());
    const int y = std::min(wanted.y(), available.bottom() + 1 - frame.height());
    return {std::max(x, available.left()), std::max(y, available.top())};
}
