// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The few file operations of the settings file, on POSIX: reading a whole file, creating
// folders, replacing a file so that a crash at any moment leaves the old or the new one whole,
// following links, rotating backups, and the lock that one save at a time holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A failed file operation; what() is the system's reason in English.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file larger than the reader takes; it is never read into memory.
class FileTooLarge : public FileError {
public:
    using FileError::FileError;
};

enum class ReadResult { Read, Missing };

// Missing only when the file does not exist; throws FileError when it cannot be read, and
// FileTooLarge when it holds more than maxBytes.
ReadResult readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::uint64_t maxBytes = UINT64_MAX);

bool fileExists(const std::string& path);

// Creates the folder and any missing parents (mode 0700, as for a user's config folders).
void makeFolders(const std::string& folder);

// Writes bytes to a file created exclusively beside path, flushes it to disk, renames it over
// path and flushes the folder. On failure the new file is removed, path is left as it was and
// FileError is thrown. Without flush the two flushes are skipped (for measuring).
void replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 bool flush = true);

// The file that path names after following its symbolic links (a relative link counts from its
// own folder); path itself when it is no link, also when it does not exist. A link whose target
// is missing gives that target. Throws FileError for a loop of links.
std::string resolveLinks(const std::string& path);

// Makes room for a new backup: backup.<count-2> becomes backup.<count-1> and so on down to
// backup, which becomes backup.1. Only the oldest, backup.<count-1>, is replaced. Throws
// FileError when one cannot be moved.
void rotateBackups(const std::string& backup, int count);

// Moves a file to another name in the same folder; throws FileError.
void renameFile(const std::string& from, const std::string& to);

// Removes the temporary files that replaceFile(path) left behind when it was stopped part way:
// those that no save still running owns. Errors are ignored; returns how many were removed.
int removeStaleTemporaries(const std::string& path);

// An exclusive advisory lock (flock) on a lock file, for one read and the write after it. The
// holder removes the lock file before it lets go, so that none stays behind; one who waited on a
// removed file tries again on the new one.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the lock file (mode 0600) if need be and waits at most `wait` for the lock. False
    // when it is held elsewhere all that time or the lock file cannot be made.
    bool acquire(const std::string& lockPath, std::chrono::milliseconds wait);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};

// The system's message for an errno value, in English whatever the locale.
std::string systemMessage(int error);
