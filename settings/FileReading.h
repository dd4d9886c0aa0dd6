// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the settings file whole, on POSIX: only a regular file, and only up to a size limit.
#pragma once

#include "settings/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

// A file that is never read whole: larger than the reader takes, not readable by this user, or
// no regular file (a folder, a FIFO, a device, a socket: never opened, so that nothing there can
// block the reader or act on being opened).
class FileRefused : public FileError {
public:
    FileRefused(const std::string& reason, bool isRegular)
        : FileError(reason), regular(isRegular) {}
    const bool regular;
};

// The whole file; false only when it does not exist. Throws FileRefused when it holds more than
// maxBytes (looked at before it is read), when permissions forbid reading it, or when it is no
// regular file; FileError when it cannot be read otherwise. The stamp, when asked for, is set
// to that of the file read (exists false when it is missing).
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                   std::uint64_t maxBytes, FileStamp* stamp = nullptr);
