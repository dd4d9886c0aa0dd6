// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX file operations of the settings file: whole reads and atomic replacement.
#include "settings/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void failWith(int error) {
    throw FileError(systemMessage(error));
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Closes a descriptor when it goes out of scope, unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now, reporting the error that a delayed write may surface only here.
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            failWith(errno);
        }
    }

private:
    int fd_;
};

// A new file beside path with a name of its own, created exclusively so that no other file,
// and no link planted there, is ever written through.
FileDescriptor createBeside(const std::string& path, std::string& created) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        created = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
                  "-" + std::to_string(stamp % 1000000);
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return FileDescriptor(fd);
        }
        if (errno != EEXIST) {
            failWith(errno);
        }
    }
    failWith(EEXIST);
}

void writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWith(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

std::string systemMessage(int error) {
    static const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (english == locale_t{}) {
        return "error " + std::to_string(error);
    }
    return ::strerror_l(error, english);
}

ReadResult readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) {
            return ReadResult::Missing;
        }
        failWith(errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWith(errno);
        }
        if (n == 0) {
            return ReadResult::Read;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

void makeFolders(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            failWith(ENOTDIR);
        }
        return;
    }
    if (errno != ENOENT) {
        failWith(errno);
    }
    const std::string parent = folderOf(folder);
    if (parent != folder && parent != ".") {
        makeFolders(parent);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        failWith(errno);
    }
}

void replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool flush) {
    std::string temporary;
    FileDescriptor file = createBeside(path, temporary);
    try {
        // The new file keeps the permissions the user gave the old one.
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            static_cast<void>(::fchmod(file.get(), old.st_mode & 07777));
        }
        writeAll(file.get(), bytes);
        if (flush && ::fsync(file.get()) != 0) {
            failWith(errno);
        }
        file.close();
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            failWith(errno);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (flush) {
        // The rename is durable only once the folder is flushed. The new file is in place
        // already, so a folder that cannot be flushed is no reason to report a failed save.
        FileDescriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0) {
            static_cast<void>(::fsync(folder.get()));
        }
    }
}
