// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The rank rule of the best-results table, shared by the name entry and by the save that replays
// this run's results onto the table as stored.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Rows of the best-results table; row 1 is the best.
constexpr int TopRows = 10;

// The table's columns, rows 1 to TopRows; index 0 is unused.
using TopNameRows = std::array<QString, TopRows + 1>;
using TopScoreRows = std::array<std::int32_t, TopRows + 1>;

// The first row, counting from 1, whose score the new one reaches; 0 when all ten are higher.
// An equal score goes above the rows it ties with; empty rows hold 0 or less, so a positive
// score always reaches the first of them.
inline int rankFor(const TopScoreRows& scores, std::int32_t score) {
    for (int r = 1; r <= TopRows; ++r) {
        if (score >= scores[static_cast<std::size_t>(r)])
            return r;
    }
    return 0;
}

// Moves rows rank to 9 one row down, dropping row 10, and puts the new row at rank.
inline void insertRow(TopNameRows& names, TopScoreRows& scores, int rank, const QString& name,
                      std::int32_t score) {
    for (int r = TopRows - 1; r >= rank; --r) {
        const auto from = static_cast<std::size_t>(r);
        names[from + 1] = names[from];
        scores[from + 1] = scores[from];
    }
    names[static_cast<std::size_t>(rank)] = name;
    scores[static_cast<std::size_t>(rank)] = score;
}
