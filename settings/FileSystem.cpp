// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the settings file's operations share, on POSIX.
#include "settings/FileSystem.h"

#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

// Turns POSIX file calls into operations that throw FileError, whose message is built from the
// errno value the caller passes on. The queries for a stamp or for existence do not throw: a
// failed look gives an empty stamp or false. Creating folders climbs the path by its parents, and
// the search for a free name probes one candidate after another.
void failWith(int error) {
    throw FileError(systemMessage(error));
}

std::string systemMessage(int error) {
    // Made once and kept for the life of the process; should that fail, the message is just the
    // number, such as "error 2".
    static const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (english == locale_t{}) {
        return "error " + std::to_string(error);
    }
    return ::strerror_l(error, english);
}

std::string sizeInWords(std::uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + " MB";
    }
    return std::to_string(bytes) + " bytes";
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int FileDescriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::close() {
    // Released before the result is known, so that the destructor cannot close the same number
    // again after a throw.
    if (::close(release()) != 0 && errno != EINTR) {
        failWith(errno);
    }
}

namespace {

FileStamp stampFrom(const struct stat& info) {
    return {true,
            static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

} // namespace

FileStamp stampOf(const std::string& path) {
    struct stat info {};
    // Any failure of stat, not only a missing file, gives the stamp with exists false.
    return ::stat(path.c_str(), &info) == 0 ? stampFrom(info) : FileStamp{};
}

FileStamp stampOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? stampFrom(info) : FileStamp{};
}

bool fileExists(const std::string& path) {
    struct stat info {};
    // lstat, so a link whose target is missing still counts as taking the name.
    return ::lstat(path.c_str(), &info) == 0;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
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
    // The climb ends at "/", which is its own parent, or at "." for a bare name.
    if (parent != folder && parent != ".") {
        makeFolders(parent);
    }
    // EEXIST is accepted because another process may create the folder after the look above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        failWith(errno);
    }
}

std::string resolveLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current = path;
    // As many links as the system itself follows (SYMLOOP_MAX on Linux).
    for (int hops = 0; hops <= 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            return current;
        }
        const fs::path target = fs::read_symlink(current, error);
        if (error) {
            failWith(error.value());
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    // A chain of 40 links still resolves, the 41st look finding its end; one more link ends here.
    failWith(ELOOP);
}

void renameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        failWith(errno);
    }
}

std::string freeNameBeside(const std::string& path, const std::string& separator) {
    for (int n = 1;; ++n) {
        std::string name = path + separator + std::to_string(n);
        if (!fileExists(name)) {
            return name;
        }
    }
}
