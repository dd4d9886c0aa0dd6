// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the settings file whole, on POSIX.
#include "settings/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

void mustBeRegular(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        throw FileRefused(systemMessage(EISDIR), false);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileRefused("not a regular file", false);
    }
}

} // namespace

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                   std::uint64_t maxBytes, FileStamp* stamp) {
    bytes.clear();
    // Looked at before it is opened: opening a device can act on it, and a FIFO blocks.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        mustBeRegular(info);
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0 && errno == ENOENT) {
        if (stamp != nullptr) {
            *stamp = {};
        }
        return false;
    }
    if (file.get() < 0) {
        if (errno == EACCES || errno == EPERM) {
            throw FileRefused(systemMessage(errno), true);
        }
        failWith(errno);
    }
    // What was opened may have been put in place after the look above.
    if (::fstat(file.get(), &info) != 0) {
        failWith(errno);
    }
    mustBeRegular(info);
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        throw FileRefused("the file is larger than " + sizeInWords(maxBytes), true);
    }
    if (stamp != nullptr) {
        *stamp = stampOf(file.get());
    }
    // The size looked at: what another program appends meanwhile changes the file's stamp, so a
    // save finds the file changed and reads it again.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n == 0) {
            break;
        }
        if (n < 0 && errno != EINTR) {
            failWith(errno);
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    bytes.resize(done);
    return true;
}
