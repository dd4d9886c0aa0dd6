// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the game's own dialogs share: a fixed dialog frame and centring on the screen.
#pragma once

#include <Qt>

class QWidget;

// A dialog border that cannot be resized, with the system menu and the close box only.
Qt::WindowFlags dialogFrameFlags();

// Places window at the centre of the screen that reference is on (the primary screen without
// one). Qt would otherwise centre a dialog over its parent.
void centreOnScreen(QWidget* window, const QWidget* reference);
