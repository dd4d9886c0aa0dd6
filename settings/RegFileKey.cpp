// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key kept in a registry-format file.
#include "settings/RegFileKey.h"

#include "settings/AtomicReplace.h"
#include "settings/Backups.h"
#include "settings/FileReading.h"
#include "settings/RegText.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
        std::vector<std::uint8_t> bytes;
        FileStamp read;
        const bool exists = readWholeFile(path_, bytes, maxBytes_, &read);
        stamp_ = read;
        if (exists) {
            file_ = RegFile::parse(bytes);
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
        // A set-aside copy is written under the file's own prefix.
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
    key_ = file_.findKey(keyName_);
    if (key_ == nullptr) {
        key_ = &file_.addKey(keyName_);
    }
    access_ = Access::ReadOnly;
    return true;
}

bool RegFileKey::openKey(const std::string& path, bool canCreate) {
    closeKey();
    openError_.clear();
    readProblem_.clear();
    saveNotice_.clear();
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
    key_ = file_.findKey(keyName_);
    if (key_ == nullptr) {
        // A key named only by its subkeys' lines exists already, as in the registry.
        const bool exists = file_.holdsKey(keyName_);
        if (!exists && !canCreate) {
            file_ = RegFile();
            return false;
        }
        key_ = &file_.addKey(keyName_);
        changed_ = !exists;
    }
    access_ = Access::Full;
    return true;
}

const RegValue* RegFileKey::find(const std::string& name) const {
    return access_ == Access::Closed ? nullptr : key_->values.find(name);
}

bool RegFileKey::valueExists(const std::string& name) {
    return find(name) != nullptr;
}

RegType RegFileKey::getDataType(const std::string& name) {
    const RegValue* value = find(name);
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

void RegFileKey::write(const std::string& name, RegType type, std::vector<std::uint8_t> data) {
    if (access_ != Access::Full || !isWritableValueName(name)) {
        throw failedToSetData(name);
    }
    written_.push_back(name);
    if (key_->set({name, static_cast<std::uint32_t>(type), std::move(data)})) {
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
    if (!key_->values.remove(name)) {
        return false;
    }
    changed_ = true;
    return true;
}

void RegFileKey::closeKey() {
    const bool mustSave = access_ == Access::Full && changed_;
    access_ = Access::Closed;
    changed_ = false;
    if (mustSave) {
        save();
    }
    key_ = nullptr;
    written_.clear();
    file_ = RegFile();
}

std::vector<std::uint8_t> RegFileKey::bytesWithinLimit(bool& whole) const {
    const auto fits = [this](const std::string& text) {
        return 2 + 2 * utf16Length(text) <= maxBytes_;
    };
    std::string text = file_.text();
    whole = fits(text);
    if (!whole) {
        text = RegFile::headerText();
        RegFile::appendKey(text, *key_);
    }
    if (!fits(text)) {
        RegKey own{key_->name, {}};
        for (const RegValue& value : key_->values) {
            if (std::any_of(written_.begin(), written_.end(), [&](const std::string& name) {
                    return sameRegName(name, value.name);
                })) {
                own.values.add(value);
            }
        }
        text = RegFile::headerText();
        RegFile::appendKey(text, own);
        if (!fits(text)) {
            return {};
        }
    }
    return utf16leFromUtf8(text, true);
}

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
        bool whole = true;
        const std::vector<std::uint8_t> bytes = bytesWithinLimit(whole);
        if (bytes.empty()) {
            throw FileError("the settings would be larger than " + sizeInWords(maxBytes_));
        }
        FileStamp expected = stamp_;
        std::string copy;
        if (!whole) {
            // Only a file that was read can be too large to write again, so there is one here.
            try {
                copy = setAside(target, maxBytes_);
            } catch (const FileError& e) {
                throw FileError(std::string("cannot set the old file aside: ") + e.what());
            }
        } else if (backup_ && fileExists(notRegular_ ? path_ : target)) {
            const std::string kept = notRegular_ ? path_ : target;
            try {
                if (moveAside_) {
                    keepByMoving(kept);
                    target = resolveLinks(path_);
                    expected = stampOf(target);
                } else {
                    keepCopy(kept, maxBytes_);
                }
            } catch (const FileError& e) {
                throw FileError("cannot keep the old file as '" + kept + ".bak': " + e.what());
            }
        }
        replaceFile(target, bytes, expected);
        backup_ = false;
        if (!copy.empty()) {
            saveNotice_ = "Settings saved to '" + path_ +
                          "' without the rest of the file, which would make it larger than " +
                          sizeInWords(maxBytes_) + "; the file as it was is kept in '" + copy + "'";
        }
    } catch (const FileChanged& e) {
        file_ = RegFile();
        throw StoreChanged("Cannot save settings to '" + path_ + "': " + e.what());
    } catch (const FileError& e) {
        file_ = RegFile();
        throw RegistryError("Cannot save settings to '" + path_ + "': " + e.what());
    }
}
