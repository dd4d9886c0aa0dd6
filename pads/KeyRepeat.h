// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A held key as the window system sends it: repeated presses and one release at the end.
#pragma once

// Asks the X server not to send a release before each repeated press of a held key (XKB's
// detectable auto-repeat), so that only the real key-up ends a press. Qt can mark such a release
// as a repeat only when the next press has already arrived, which a busy machine does not
// guarantee. Returns whether the server agreed; false, and nothing done, on any platform but X11.
// Call once the application object exists.
bool requestDetectableAutoRepeat();
