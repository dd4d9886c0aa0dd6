// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file so that a crash at any moment leaves the old or the new one whole, on POSIX:
// the new bytes go to a file of their own beside it, flushed to disk, then renamed over it.
#pragma once

#include "settings/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

// A file replaced by someone else after it was read: raised instead of writing over it.
class FileChanged : public FileError {
public:
    using FileError::FileError;
};

// The bytes in a new file beside path ("<path>.new-<pid>-..."), created exclusively, with the
// permissions of the file at path, flushed and closed; returns its name, which the caller
// renames into place or removes. On failure nothing is left and FileError is thrown.
std::string writeBeside(const std::string& path, const std::vector<std::uint8_t>& bytes);

// writeBeside, then the rename over path and a flush of the folder. On failure the new file is
// removed, path is left as it was and FileError is thrown. The file at path must still have
// the stamp `expected` just before the rename (after the slow flush, when a program stopped
// meanwhile wakes): otherwise FileChanged is thrown and nothing is replaced.
void replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 const FileStamp& expected);

// Removes the temporary files that writeBeside(path) left behind when it was stopped part way:
// those that no save still running owns. Errors are ignored.
void removeStaleTemporaries(const std::string& path);
