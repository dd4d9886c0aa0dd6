// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the game's own dialogs share: the window font, a fixed dialog frame, centring on the screen.
#pragma once

#include <QFont>
#include <Qt>

class QWidget;

// The face of all the game's windows: "MS Sans Serif" 11 pixels high, or its stand-in.
QFont dialogFont();

// A dialog border that cannot be resized, with the system menu and the close box only.
Qt::WindowFlags dialogFrameFlags();

// Places window at the centre of the screen that reference is on (the primary screen without
// one). Qt would otherwise centre a dialog over its parent.
void centreOnScreen(QWidget* window, const QWidget* reference);
