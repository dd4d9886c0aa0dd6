// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's title, for what names it outside its window: error boxes and lines, the mixer.
#pragma once

// The title of the task-bar button and the caption of error boxes; the sound server's mixer
// shows the game and its stream under it too.
inline constexpr const char* ApplicationTitle = "Memória tesztje";
