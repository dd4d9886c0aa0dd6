// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The drop-down menus and their items as a screen reader sees them: ticked and unticked items,
// items that open a submenu, greyed-out items.
#pragma once

class QMenu;

// Installs, once, the accessible objects of the drop-down menus and of the items in menus and
// menu bars.
void installMenuAccessibles();

// Lets the arrow keys stop on the greyed-out items of `menu` as well, as on the classic desktop,
// so that a screen reader can tell that they are there and unavailable. Nothing changes until an
// item is reached.
void letKeysReachDisabledItems(QMenu* menu);
