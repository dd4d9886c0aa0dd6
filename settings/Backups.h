// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a save keeps of the settings file before it replaces it, on POSIX: rotating backups, and
// set-aside copies that no rotation removes.
#pragma once

#include <cstdint>
#include <string>

// "<file>.bak" and ".bak.1" to ".bak.4".
constexpr int BackupCount = 5;

// Copies the regular file `target` to "<target>.bak", older backups moving to .bak.1 ... .bak.4
// and only the oldest of five dropped. The copy is written in full before anything moves, so a
// failed one drops none; a file that is empty or the same as the newest backup is not kept
// again. Throws FileError.
void keepCopy(const std::string& target, std::uint64_t maxBytes);

// Moves `name` itself (never what a link names) to "<name>.bak", the older backups rotating as
// for keepCopy; put back when the rotation fails. Throws FileError.
void keepByMoving(const std::string& name);

// Copies the regular file `target` to the first free "<target>.too-large-<n>", which nothing
// removes, and returns that name. Throws FileError.
std::string setAside(const std::string& target, std::uint64_t maxBytes);
