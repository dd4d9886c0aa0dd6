// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's two typefaces, asked for by their classic names, with their stand-ins; the font
// configuration read ahead at start-up.
#pragma once

#include <QFont>

#include <thread>

// The face of every window and dialog, 11 pixels high.
inline constexpr const char* WindowFamily = "MS Sans Serif";
// The face of the score, the Start! button and the pads' key captions.
inline constexpr const char* DisplayFamily = "Times New Roman";

QFont pixelFace(const char* family, int pixels, bool bold = false);

// The windows' face at its size.
QFont windowFace();

// Where the two faces are missing (Linux; Wine, whose own choice for Times New Roman can be a
// much wider face), their metric-compatible Liberation faces stand in. Where a face is installed,
// as on Windows, Qt uses it.
void substituteMissingFaces();

// Reads the desktop's font configuration on another core while the application object connects
// to the display, so that the first face asked for finds it read. Where Qt needs no such set-up
// (Windows) it does nothing.
class FontSetUpAhead {
public:
    FontSetUpAhead();
    ~FontSetUpAhead();
    FontSetUpAhead(const FontSetUpAhead&) = delete;
    FontSetUpAhead& operator=(const FontSetUpAhead&) = delete;
    // Returns once the configuration is read; call before the first face is asked for.
    void wait();

private:
    std::thread thread_;
};
