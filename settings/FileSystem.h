// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the settings file's operations share, on POSIX: their error, the system's reasons in
// English, folders and links, and the stamp that tells one version of a file from the next.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A failed file operation; what() is the system's reason in English.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void failWith(int error);

// The system's message for an errno value, in English whatever the locale.
std::string systemMessage(int error);

// A size limit as the messages give it: "64 MB" for whole megabytes, else "1000 bytes".
std::string sizeInWords(std::uint64_t bytes);

// Closes a descriptor when it goes out of scope, unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    int get() const { return fd_; }
    int release();
    // Closes now, reporting the error that a delayed write may surface only here.
    void close();

private:
    int fd_;
};

// What tells one version of a file from the next: any replacement or rewrite changes it.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds
    std::int64_t changed = 0;  // nanoseconds

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file that path names now (links followed); exists is false when there is
// none.
FileStamp stampOf(const std::string& path);
// The stamp of an open file.
FileStamp stampOf(int fd);

bool fileExists(const std::string& path);

// The folder a path is in: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path);

// Creates the folder and any missing parents (mode 0700, as for a user's config folders).
void makeFolders(const std::string& folder);

// The file that path names after following its symbolic links (a relative link counts from its
// own folder); path itself when it is no link, also when it does not exist. A link whose target
// is missing gives that target. Throws FileError for a loop of links.
std::string resolveLinks(const std::string& path);

// Moves a file to another name in the same folder; throws FileError.
void renameFile(const std::string& from, const std::string& to);

// The first free name of "<path><separator>1", "<path><separator>2" ...
std::string freeNameBeside(const std::string& path, const std::string& separator = ".moved-");
