// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the settings file whole, on POSIX: only a regular file, and only up to a size limit.
#pragma once

#include "settings/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

// A file larger than the reader takes; it is never read into memory.
class FileTooLarge : public FileError {
public:
    using FileError::FileError;
};

// Something other than a regular file (a folder, a FIFO, a device, a socket): never opened for
// reading, so that nothing there can block the reader or act on being opened.
class NotRegularFile : public FileError {
public:
    using FileError::FileError;
};

// A regular file that this user may not read.
class FileNotReadable : public FileError {
public:
    using FileError::FileError;
};

// The whole file; false only when it does not exist. Throws NotRegularFile for anything but a
// regular file, FileNotReadable when permissions forbid it, FileTooLarge when it holds more than
// maxBytes (looked at before it is read), FileError when it cannot be read otherwise. The stamp,
// when asked for, is that of the file read (exists false when it is missing).
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                   std::uint64_t maxBytes, FileStamp* stamp = nullptr);
