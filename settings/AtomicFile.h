// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The few file operations of the settings file, on POSIX: reading a whole file, creating
// folders, replacing a file so that a crash at any moment leaves the old or the new one whole,
// following links, rotating backups, and the lock that one save at a time holds.
#pragma once

#include "settings/PageAllocator.h"

#include <chrono>
#include <cstdint>
#include <functional>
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

// A file replaced by someone else after it was read: raised instead of writing over it.
class FileChanged : public FileError {
public:
    using FileError::FileError;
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

enum class ReadResult { Read, Missing };

// The file in blocks of a megabyte, so that a reader can let go of each once it has read it.
// Missing only when the file does not exist; throws NotRegularFile for anything but a regular
// file, FileNotReadable when permissions forbid it, FileError when it cannot be read otherwise,
// and FileTooLarge when it holds more than maxBytes. The stamp, when asked for, is that of the
// file read (exists false when Missing).
ReadResult readWholeFile(const std::string& path, ByteBlocks& blocks,
                         std::uint64_t maxBytes = UINT64_MAX, FileStamp* stamp = nullptr);

bool fileExists(const std::string& path);

// The folder a path is in: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path);

// Creates the folder and any missing parents (mode 0700, as for a user's config folders).
void makeFolders(const std::string& folder);

// Where the bytes of a new file go as they are made, so that a large file is never held whole.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Throws FileError.
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;
};

// Hands a new file's bytes to the sink, in as many pieces as it likes.
using ByteProducer = std::function<void(ByteSink&)>;

// Writes bytes to a file created exclusively beside path, flushes it to disk, renames it over
// path and flushes the folder. On failure the new file is removed, path is left as it was and
// FileError is thrown. Without flush the two flushes are skipped (for measuring). With
// `expected`, the file at path must still have that stamp just before the rename (after the
// slow flush, when a program stopped meanwhile wakes): otherwise FileChanged is thrown and
// nothing is replaced.
void replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool flush = true,
                 const FileStamp* expected = nullptr);
// The same with the bytes made as they are written.
void replaceFile(const std::string& path, const ByteProducer& produce, bool flush = true,
                 const FileStamp* expected = nullptr);

// The first half of replaceFile: the bytes in a new file beside path, flushed and closed; returns
// its name, which the caller renames into place or removes.
std::string writeBeside(const std::string& path, const std::vector<std::uint8_t>& bytes,
                        bool flush = true);
std::string writeBeside(const std::string& path, const ByteProducer& produce, bool flush = true);

// A copy of the regular file `source`, read in blocks, in a new file beside path as writeBeside
// makes one; returns its name. Throws as readWholeFile and writeBeside do.
std::string copyBeside(const std::string& path, const std::string& source, bool flush = true);

// True when both are regular files with the same bytes, compared block by block; false also
// when either cannot be read.
bool sameContents(const std::string& a, const std::string& b);

// Flushes a folder, so that a rename in it is durable; failures are ignored.
void flushFolder(const std::string& folder);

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

// The first free name of "<path>.moved-1", "<path>.moved-2" ... for moving something aside.
std::string freeNameBeside(const std::string& path);

// True when path itself (not what a link names) is a regular file or does not exist.
bool isRegularOrMissing(const std::string& path);

// Removes the temporary files that replaceFile(path) or writeBeside(path) left behind when they
// were stopped part way: those that no save still running owns. Errors are ignored; returns how
// many were removed.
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
    // when it is held elsewhere all that time or the lock file cannot be made. Whatever else
    // has the lock file's name (a folder, a link, a FIFO) is moved aside first, to
    // "<lockPath>.moved-<n>" (a link is removed), so that no one can turn the lock off by
    // putting something there.
    bool acquire(const std::string& lockPath, std::chrono::milliseconds wait);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};

// A size limit as the messages give it: "64 MB" for whole megabytes, else "1000 bytes".
std::string sizeInWords(std::uint64_t bytes);

// The system's message for an errno value, in English whatever the locale.
std::string systemMessage(int error);
