// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Backups and set-aside copies of the settings file, on POSIX.
#include "settings/Backups.h"

#include "settings/AtomicReplace.h"
#include "settings/FileReading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Makes room for a new backup: .bak.3 becomes .bak.4 and so on down to .bak, which becomes
// .bak.1. Only the oldest is replaced.
void rotateBackups(const std::string& backup) {
    const auto nameOf = [&](int generation) {
        return generation == 0 ? backup : backup + "." + std::to_string(generation);
    };
    for (int generation = BackupCount - 2; generation >= 0; --generation) {
        if (::rename(nameOf(generation).c_str(), nameOf(generation + 1).c_str()) != 0 &&
            errno != ENOENT) {
            failWith(errno);
        }
    }
}

} // namespace

void keepCopy(const std::string& target, std::uint64_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(target, bytes, maxBytes) || bytes.empty()) {
        return; // nothing to keep
    }
    const std::string backup = target + ".bak";
    std::vector<std::uint8_t> newest;
    try {
        if (readWholeFile(backup, newest, maxBytes) && newest == bytes) {
            return; // kept already
        }
    } catch (const FileError&) {
        // A backup that cannot be read is rotated like any other.
    }
    const std::string written = writeBeside(backup, bytes);
    try {
        rotateBackups(backup);
        renameFile(written, backup);
    } catch (...) {
        ::unlink(written.c_str());
        throw;
    }
}

void keepByMoving(const std::string& name) {
    const std::string backup = name + ".bak";
    // Out of the way first, under a name no clean-up removes; put back if the rotation fails.
    const std::string aside = freeNameBeside(name);
    renameFile(name, aside);
    try {
        rotateBackups(backup);
        renameFile(aside, backup);
    } catch (...) {
        static_cast<void>(::rename(aside.c_str(), name.c_str()));
        throw;
    }
}

std::string setAside(const std::string& target, std::uint64_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    readWholeFile(target, bytes, maxBytes);
    // Written beside the file itself, so that a save stopped part way leaves a temporary file
    // that the next one clears away.
    const std::string written = writeBeside(target, bytes);
    const std::string copy = freeNameBeside(target, ".too-large-");
    try {
        renameFile(written, copy);
    } catch (...) {
        ::unlink(written.c_str());
        throw;
    }
    return copy;
}
