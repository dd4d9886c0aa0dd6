// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX file operations of the settings file: whole reads and atomic replacement.
#include "settings/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace {

[[noreturn]] void failWith(int error) {
    throw FileError(systemMessage(error));
}

// Closes a descriptor when it goes out of scope, unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Hands the descriptor over, no longer closed here.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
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
            // Held while the file is written, so that a clean-up never takes it for one that a
            // stopped save left behind.
            static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
            return FileDescriptor(fd);
        }
        if (errno != EEXIST) {
            failWith(errno);
        }
    }
    failWith(EEXIST);
}

void writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWith(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

class DescriptorSink : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    void write(const std::uint8_t* data, std::size_t size) override { writeAll(fd_, data, size); }

private:
    int fd_;
};

// Reads up to size bytes, fewer only at the end of the file; throws FileError.
std::size_t readSome(int fd, std::uint8_t* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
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
    return done;
}

} // namespace

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string sizeInWords(std::uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + " MB";
    }
    return std::to_string(bytes) + " bytes";
}

std::string systemMessage(int error) {
    static const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (english == locale_t{}) {
        return "error " + std::to_string(error);
    }
    return ::strerror_l(error, english);
}

namespace {

FileStamp stampFrom(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modified =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

[[noreturn]] void notRegular(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        throw NotRegularFile(systemMessage(EISDIR));
    }
    throw NotRegularFile("not a regular file");
}

} // namespace

FileStamp stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return stampFrom(info);
}

namespace {

// The regular file at path opened for reading, with its status; -1 when it does not exist.
// Throws as readWholeFile does.
FileDescriptor openRegular(const std::string& path, struct stat& info) {
    // Looked at before it is opened: opening a device can act on it, and a FIFO blocks.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        notRegular(info);
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) {
            return FileDescriptor(-1);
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
    return FileDescriptor(file.release());
}

} // namespace

ReadResult readWholeFile(const std::string& path, ByteBlocks& blocks, std::uint64_t maxBytes,
                         FileStamp* stamp) {
    constexpr std::size_t BlockBytes = 1u << 20;
    blocks.clear();
    if (stamp != nullptr) {
        *stamp = {};
    }
    struct stat info {};
    FileDescriptor file = openRegular(path, info);
    if (file.get() < 0) {
        return ReadResult::Missing;
    }
    if (stamp != nullptr) {
        *stamp = stampFrom(info);
    }
    const auto tooLarge = [&] {
        blocks.clear();
        blocks.shrink_to_fit();
        throw FileTooLarge("the file is larger than " + sizeInWords(maxBytes));
    };
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        tooLarge();
    }
    std::uint64_t total = 0;
    for (;;) {
        // No larger than what is left of the file, and one byte to find its end: a small file
        // takes a small block.
        const auto left =
            static_cast<std::uint64_t>(info.st_size) - std::min<std::uint64_t>(total, info.st_size);
        ByteBlock block(std::min<std::uint64_t>(BlockBytes, left + 1));
        const std::size_t n = readSome(file.get(), block.data(), block.size());
        if (n == 0) {
            return ReadResult::Read;
        }
        // A file that grows while it is read is held to the same limit.
        total += n;
        if (total > maxBytes) {
            tooLarge();
        }
        block.resize(n);
        blocks.push_back(std::move(block));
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

std::string writeBeside(const std::string& path, const std::vector<std::uint8_t>& bytes,
                        bool flush) {
    return writeBeside(
        path, [&](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); }, flush);
}

std::string writeBeside(const std::string& path, const ByteProducer& produce, bool flush) {
    std::string temporary;
    FileDescriptor file = createBeside(path, temporary);
    try {
        // The new file keeps the permissions the user gave the old one.
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            static_cast<void>(::fchmod(file.get(), old.st_mode & 07777));
        }
        DescriptorSink sink(file.get());
        produce(sink);
        if (flush && ::fsync(file.get()) != 0) {
            failWith(errno);
        }
        file.close();
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    return temporary;
}

void flushFolder(const std::string& folder) {
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        static_cast<void>(::fsync(directory.get()));
    }
}

std::string copyBeside(const std::string& path, const std::string& source, bool flush) {
    struct stat info {};
    FileDescriptor from = openRegular(source, info);
    if (from.get() < 0) {
        failWith(ENOENT);
    }
    return writeBeside(
        path,
        [&](ByteSink& sink) {
            std::vector<std::uint8_t> buffer(64 * 1024);
            while (const std::size_t n = readSome(from.get(), buffer.data(), buffer.size())) {
                sink.write(buffer.data(), n);
            }
        },
        flush);
}

bool sameContents(const std::string& a, const std::string& b) {
    try {
        struct stat infoA {};
        struct stat infoB {};
        const FileDescriptor fileA = openRegular(a, infoA);
        const FileDescriptor fileB = openRegular(b, infoB);
        if (fileA.get() < 0 || fileB.get() < 0 || infoA.st_size != infoB.st_size) {
            return false;
        }
        std::vector<std::uint8_t> blockA(64 * 1024);
        std::vector<std::uint8_t> blockB(blockA.size());
        for (;;) {
            const std::size_t n = readSome(fileA.get(), blockA.data(), blockA.size());
            if (readSome(fileB.get(), blockB.data(), blockB.size()) != n ||
                !std::equal(blockA.begin(), blockA.begin() + static_cast<std::ptrdiff_t>(n),
                            blockB.begin())) {
                return false;
            }
            if (n == 0) {
                return true;
            }
        }
    } catch (const FileError&) {
        return false;
    }
}

void replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool flush,
                 const FileStamp* expected) {
    replaceFile(
        path, [&](ByteSink& sink) { sink.write(bytes.data(), bytes.size()); }, flush, expected);
}

void replaceFile(const std::string& path, const ByteProducer& produce, bool flush,
                 const FileStamp* expected) {
    const std::string temporary = writeBeside(path, produce, flush);
    try {
        if (expected != nullptr && stampOf(path) != *expected) {
            throw FileChanged("the file was replaced by another program while this one saved");
        }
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
        flushFolder(folderOf(path));
    }
}

std::string resolveLinks(const std::string& path) {
    // As the system itself allows (SYMLOOP_MAX on Linux).
    constexpr int MaxLinks = 40;
    std::string current = path;
    for (int hops = 0; hops <= MaxLinks; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1,
                           '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) {
            failWith(errno);
        }
        target.resize(static_cast<std::size_t>(n));
        if (target.empty()) {
            failWith(ENOENT);
        }
        if (target.front() != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos) {
                target = current.substr(0, slash + 1) + target;
            }
        }
        current = target;
    }
    failWith(ELOOP);
}

void renameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        failWith(errno);
    }
}

std::string freeNameBeside(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string name = path + ".moved-" + std::to_string(n);
        if (!fileExists(name)) {
            return name;
        }
    }
}

bool isRegularOrMissing(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 ? errno == ENOENT : S_ISREG(info.st_mode);
}

void rotateBackups(const std::string& backup, int count) {
    const auto nameOf = [&](int generation) {
        return generation == 0 ? backup : backup + "." + std::to_string(generation);
    };
    for (int generation = count - 2; generation >= 0; --generation) {
        const std::string from = nameOf(generation);
        if (::rename(from.c_str(), nameOf(generation + 1).c_str()) != 0 && errno != ENOENT) {
            failWith(errno);
        }
    }
}

namespace {

// The process id in a temporary file's name "<file>.new-<pid>-...", or 0.
pid_t ownerOf(std::string_view rest) {
    pid_t pid = 0;
    std::size_t digits = 0;
    for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
        if (pid > 100000000) {
            return 0;
        }
        pid = pid * 10 + (rest[digits] - '0');
    }
    return digits > 0 && digits < rest.size() && rest[digits] == '-' ? pid : 0;
}

bool isRunning(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

int removeStaleTemporaries(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string prefix = path.substr(path.rfind('/') + 1) + ".new-";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix)) {
            continue;
        }
        // A save of another program that is still running may be between creating its file and
        // locking it: only files of programs that ended (or of this one, which saves nothing
        // while it cleans up) are candidates.
        const pid_t owner = ownerOf(name.substr(prefix.size()));
        if (owner <= 0 || (owner != ::getpid() && isRunning(owner))) {
            continue;
        }
        const std::string candidate = folder + "/" + std::string(name);
        FileDescriptor file(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // A save that is writing holds its file locked.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0 && ::unlink(candidate.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

bool FileLock::acquire(const std::string& lockPath, std::chrono::milliseconds wait) {
    release();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (int movedAside = 0;;) {
        // Not a lock file of ours (a folder, a link, a FIFO, a device): never opened, since
        // opening a device can act on it. A link is removed, anything else kept under another
        // name, a few times at most should someone keep putting things there.
        struct stat there {};
        if (::lstat(lockPath.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
            const int moved = S_ISLNK(there.st_mode)
                                  ? ::unlink(lockPath.c_str())
                                  : ::rename(lockPath.c_str(), freeNameBeside(lockPath).c_str());
            if (movedAside++ >= 3 || (moved != 0 && errno != ENOENT)) {
                return false;
            }
            continue;
        }
        const int fd =
            ::open(lockPath.c_str(),
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if ((errno == ELOOP || errno == EISDIR || errno == EEXIST) && movedAside < 3) {
                continue; // put there after the look above
            }
            return false;
        }
        struct stat mine {};
        if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) {
            ::close(fd);
            if (movedAside++ >= 3) {
                return false;
            }
            continue;
        }
        FileDescriptor file(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before may have removed the file after this one opened it: the lock
            // counts only on the file that still has the name.
            struct stat named {};
            if (::stat(lockPath.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
                mine.st_ino == named.st_ino) {
                fd_ = file.release();
                path_ = lockPath;
                return true;
            }
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void FileLock::release() {
    if (fd_ < 0) {
        return;
    }
    // Removed while still held, so that no one can lock this file after it is gone.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}
