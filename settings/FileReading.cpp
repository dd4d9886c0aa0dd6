// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the settings file whole, on POSIX.
#include "settings/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

[[noreturn]] void notRegular(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        throw NotRegularFile(systemMessage(EISDIR));
    }
    throw NotRegularFile("not a regular file");
}

} // namespace

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                   std::uint64_t maxBytes, FileStamp* stamp) {
    bytes.clear();
    if (stamp != nullptr) {
        *stamp = {};
    }
    // Looked at before it is opened: opening a device can act on it, and a FIFO blocks.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        notRegular(info);
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) {
            return false;
        }
        if (errno == EACCES || errno == EPERM) {
            throw FileNotReadable(systemMessage(errno));
        }
        failWith(errno);
    }
    // What was opened may have been put in place after the look above.
    if (::fstat(file.get(), &info) != 0) {
        failWith(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        notRegular(info);
    }
    const auto tooLarge = [&] {
        std::vector<std::uint8_t>().swap(bytes);
        throw FileTooLarge("the file is larger than " + sizeInWords(maxBytes));
    };
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        tooLarge();
    }
    if (stamp != nullptr) {
        *stamp = stampOf(file.get());
    }
    // One byte more than its size, to find its end; a file that grows while it is read is held
    // to the same limit.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxBytes) {
                tooLarge();
            }
            bytes.resize(done + done / 2 + 4096);
        }
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWith(errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes) {
        tooLarge();
    }
    bytes.resize(done);
    return true;
}
