// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The few file operations of the settings file, on POSIX: reading a whole file, creating
// folders, and replacing a file so that a crash at any moment leaves the old or the new one whole.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A failed file operation; what() is the system's reason in English.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ReadResult { Read, Missing };

// Missing only when the file does not exist; throws FileError when it cannot be read.
ReadResult readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

bool fileExists(const std::string& path);

// Creates the folder and any missing parents (mode 0700, as for a user's config folders).
void makeFolders(const std::string& folder);

// Writes bytes to a file created exclusively beside path, flushes it to disk, renames it over
// path and flushes the folder. On failure the new file is removed, path is left as it was and
// FileError is thrown. Without flush the two flushes are skipped (for measuring).
void replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 bool flush = true);

// The system's message for an errno value, in English whatever the locale.
std::string systemMessage(int error);
