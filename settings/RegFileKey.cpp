// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key kept in a registry-format file.
#include "settings/RegFileKey.h"

#include "settings/RegText.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Where the file would be for a user with a home folder, for the message to one without.
constexpr const char* HomelessPath = "~/.config/mnemora/settings.reg";

} // namespace

RegFileKey::RegFileKey(std::string filePath) : path_(std::move(filePath)) {}

RegFileKey::RegFileKey(std::string filePath, std::uint64_t maxFileBytes)
    : path_(std::move(filePath)), maxBytes_(maxFileBytes) {}

std::string RegFileKey::pathFor(const char* xdgConfigHome, const char* home,
                                const char* accountHome) {
    std::string config;
    if (isAbsolute(xdgConfigHome)) {
        config = withoutTrailingSlashes(xdgConfigHome);
    } else if (isAbsolute(home)) {
        config = withoutTrailingSlashes(home) + "/.config";
    } else if (isAbsolute(accountHome)) {
        config = withoutTrailingSlashes(accountHome) + "/.config";
    } else {
        // Never a folder relative to wherever the program was started.
        return {};
    }
    return config + "/mnemora/settings.reg";
}

std::string RegFileKey::defaultPath() {
    const passwd* user = ::getpwuid(::getuid());
    return pathFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                   user ? user->pw_dir : nullptr);
}

std::string RegFileKey::targetPath() const {
    try {
        return resolveLinks(path_);
    } catch (const FileError&) {
        // A loop of links: reading it reports the loop.
        return path_;
    }
}

bool RegFileKey::readFile() {
    file_ = RegFile();
    moveAside_ = false;
    notRegular_ = false;
    stamp_ = stampOf(targetPath());
    const auto fail = [this](const std::exception& e) {
        openError_ = "Cannot read settings from '" + path_ + "': " + e.what();
        return false;
    };
    try {
        ByteBlocks blocks;
        FileStamp read;
        const ReadResult result = readWholeFile(path_, blocks, maxBytes_, &read);
        stamp_ = read;
        if (result == ReadResult::Read) {
            file_ = RegFile::parse(std::move(blocks));
        }
        return true;
    } catch (const NotRegularFile& e) {
        // Kept by moving the name itself aside: a link into /dev is moved, never its target.
        moveAside_ = true;
        notRegular_ = true;
        return fail(e);
    } catch (const FileTooLarge& e) {
        // Too large to copy, or not readable to copy: moved aside whole.
        moveAside_ = true;
        return fail(e);
    } catch (const FileNotReadable& e) {
        moveAside_ = true;
        return fail(e);
    } catch (const std::runtime_error& e) {
        return fail(e);
    }
}

bool RegFileKey::lockStore(std::chrono::milliseconds wait, bool forWriting) {
    lock_.release();
    if (path_.empty()) {
        return false;
    }
    const std::string target = targetPath();
    try {
        if (forWriting) {
            makeFolders(folderOf(target));
        }
    } catch (const FileError&) {
        return false;
    }
    return lock_.acquire(target + ".lock", wait);
}

void RegFileKey::removeStaleTemporaries() {
    if (lock_.held()) {
        const std::string target = targetPath();
        ::removeStaleTemporaries(target);
        ::removeStaleTemporaries(target + ".bak");
    }
}

bool RegFileKey::openKeyReadOnly(const std::string& path) {
    closeKey();
    openError_.clear();
    keyName_ = fullKeyName(path);
    if (path_.empty()) {
        return false;
    }
    removeStaleTemporaries();
    if (!readFile() || !file_.holdsKey(keyName_)) {
        file_ = RegFile();
        return false;
    }
    block_ = file_.findKey(keyName_);
    if (block_ == nullptr) {
        block_ = &file_.addKey(keyName_);
    }
    access_ = Access::ReadOnly;
    return true;
}

bool RegFileKey::openKey(const std::string& path, bool canCreate) {
    closeKey();
    openError_.clear();
    readProblem_.clear();
    keyName_ = fullKeyName(path);
    if (path_.empty()) {
        openError_ = std::string("Cannot save settings to '") + HomelessPath + "': no home folder";
        return false;
    }
    removeStaleTemporaries();
    if (!readFile()) {
        if (!canCreate) {
            return false;
        }
        // Start afresh, and keep the file that could not be read beside the new one.
        readProblem_ = openError_;
        openError_.clear();
        backup_ = true;
    }
    block_ = file_.findKey(keyName_);
    if (block_ == nullptr) {
        // A key named only by its subkeys' lines exists already, as in the registry.
        const bool exists = file_.holdsKey(keyName_);
        if (!exists && !canCreate) {
            file_ = RegFile();
            return false;
        }
        block_ = &file_.addKey(keyName_);
        changed_ = !exists;
    }
    access_ = Access::Full;
    return true;
}

std::optional<RegValueView> RegFileKey::find(const std::string& name) {
    if (access_ == Access::Closed) {
        return std::nullopt;
    }
    return block_->values.find(name);
}

bool RegFileKey::valueExists(const std::string& name) {
    return find(name).has_value();
}

RegType RegFileKey::getDataType(const std::string& name) {
    const std::optional<RegValueView> value = find(name);
    return value ? static_cast<RegType>(value->type) : RegType::None;
}

std::int32_t RegFileKey::readInteger(const std::string& name) {
    return readIntegerOf(name, find(name));
}

bool RegFileKey::readBool(const std::string& name) {
    return readBoolOf(name, find(name));
}

std::string RegFileKey::readString(const std::string& name) {
    return readStringOf(name, find(name));
}

void RegFileKey::write(const std::string& name, RegType type,
                       const std::vector<std::uint8_t>& data) {
    if (access_ != Access::Full || !isWritableValueName(name)) {
        throw failedToSetData(name);
    }
    if (block_->values.set({name, static_cast<std::uint32_t>(type), data})) {
        changed_ = true;
    }
}

void RegFileKey::writeInteger(const std::string& name, std::int32_t value) {
    write(name, RegType::Dword, dwordData(value));
}

void RegFileKey::writeBool(const std::string& name, bool value) {
    write(name, RegType::Dword, dwordData(value ? 1 : 0));
}

void RegFileKey::writeString(const std::string& name, const std::string& value) {
    write(name, RegType::Sz, stringData(value));
}

bool RegFileKey::deleteValue(const std::string& name) {
    if (access_ != Access::Full) {
        return false;
    }
    if (!block_->values.remove(name)) {
        return false;
    }
    changed_ = true;
    return true;
}

void RegFileKey::closeKey() {
    const bool mustSave = access_ == Access::Full && changed_;
    access_ = Access::Closed;
    block_ = nullptr;
    changed_ = false;
    if (mustSave) {
        save();
    }
    file_ = RegFile();
}

void RegFileKey::keepByCopying(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || info.st_size == 0) {
        return; // an empty file holds nothing to keep
    }
    const std::string backup = target + ".bak";
    if (sameContents(target, backup)) {
        return; // kept already
    }
    // Written in full before the rotation moves anything, so a backup that cannot be written
    // (a full disk) drops none of the older ones. Copied block by block: the file may be large.
    const std::string written = copyBeside(backup, target, flush_);
    try {
        rotateBackups(backup, BackupCount);
        renameFile(written, backup);
    } catch (...) {
        ::unlink(written.c_str());
        throw;
    }
}

void RegFileKey::keepByMoving(const std::string& name) {
    const std::string backup = name + ".bak";
    // Out of the way first, under a name no clean-up removes; put back if the rotation fails.
    const std::string aside = freeNameBeside(name);
    renameFile(name, aside);
    try {
        rotateBackups(backup, BackupCount);
        renameFile(aside, backup);
    } catch (...) {
        static_cast<void>(::rename(aside.c_str(), name.c_str()));
        throw;
    }
}

namespace {

// How a save writes the file: in UTF-16, or in UTF-8 when that is too large to read back
// (UTF-16 takes twice the room of the hex digits and comments of a large file).
struct Layout {
    bool fits = false;
    bool utf16 = true;
};

// Measured without holding the text: only the whole file's sizes are kept.
Layout layoutWithin(const RegFile& file, const RegKeyBlock* only, std::uint64_t limit) {
    std::uint64_t utf8 = 0;
    std::uint64_t utf16 = 2;
    file.writeText(
        [&](std::string_view piece) {
            utf8 += piece.size();
            utf16 += 2 * utf16Length(piece);
        },
        only);
    if (utf16 <= limit) {
        return {true, true};
    }
    return {utf8 <= limit, false};
}

void writeLayout(ByteSink& sink, const RegFile& file, const RegKeyBlock* only, bool utf16) {
    std::vector<std::uint8_t> converted;
    if (utf16) {
        const std::uint8_t mark[] = {0xFF, 0xFE};
        sink.write(mark, sizeof mark);
    }
    file.writeText(
        [&](std::string_view piece) {
            if (utf16) {
                converted.clear();
                appendUtf16le(converted, piece);
                sink.write(converted.data(), converted.size());
            } else {
                sink.write(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
            }
        },
        only);
}

} // namespace

void RegFileKey::save() {
    try {
        // A link is saved through: the file it names is replaced, and the link stays.
        std::string target = resolveLinks(path_);
        makeFolders(folderOf(target));
        // A file replaced since it was read (by a save that did not wait for this one's lock,
        // while this one was stopped) is read again by the caller, never written over.
        if (stampOf(target) != stamp_) {
            throw FileChanged("the file was replaced by another program while this one saved");
        }
        // The game never writes a file it would refuse to read. The other keys that push it
        // over the limit are left out, and the whole old file is kept as the backup, moved aside
        // as it is: this run's settings and results are saved, and nothing of the rest is lost.
        const RegKeyBlock* only = nullptr;
        Layout layout = layoutWithin(file_, nullptr, maxBytes_);
        if (!layout.fits) {
            only = file_.findKey(keyName_);
            layout = only ? layoutWithin(file_, only, maxBytes_) : Layout{};
            if (!layout.fits) {
                throw FileError("the settings would be larger than " + sizeInWords(maxBytes_));
            }
            backup_ = true;
            moveAside_ = true;
        }
        FileStamp expected = stamp_;
        if (backup_ && fileExists(notRegular_ ? path_ : target)) {
            const std::string kept = notRegular_ ? path_ : target;
            try {
                if (moveAside_) {
                    keepByMoving(kept);
                    target = resolveLinks(path_);
                    expected = stampOf(target);
                } else {
                    keepByCopying(kept);
                }
            } catch (const FileError& e) {
                throw FileError("cannot keep the old file as '" + kept + ".bak': " + e.what());
            }
        }
        // Written as it is made: a large file is never held whole, in either encoding.
        replaceFile(
            target, [&](ByteSink& sink) { writeLayout(sink, file_, only, layout.utf16); }, flush_,
            &expected);
        backup_ = false;
    } catch (const FileChanged& e) {
        file_ = RegFile();
        throw StoreChanged("Cannot save settings to '" + path_ + "': " + e.what());
    } catch (const FileError& e) {
        file_ = RegFile();
        throw RegistryError("Cannot save settings to '" + path_ + "': " + e.what());
    }
}
