// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key kept in a registry-format file.
#include "settings/RegFileKey.h"

#include "settings/AtomicReplace.h"
#include "settings/Backups.h"
#include "settings/FileReading.h"
#include "settings/RegText.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Where the file would be for a user with a home folder, for the message to one without.
constexpr const char* HomelessPath = "~/.config/mnemora/settings.reg";

} // namespace

std::string RegFileKey::pathFor(const char* xdgConfigHome, const char* home,
                                const char* accountHome) {
    const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
    const char* base = absolute(xdgConfigHome) ? xdgConfigHome
                       : absolute(home)        ? home
                       : absolute(accountHome) ? accountHome
                                               : nullptr;
    if (base == nullptr) {
        return {}; // never a folder relative to wherever the program was started
    }
    std::string config = base;
    while (config.size() > 1 && config.back() == '/') {
        config.pop_back();
    }
    return config + (base == xdgConfigHome ? "" : "/.config") + "/mnemora/settings.reg";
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
        return path_; // a loop of links: reading it reports the loop
    }
}

bool RegFileKey::readFile() {
    file_ = RegFile();
    moveAside_ = notRegular_ = false;
    stamp_ = stampOf(targetPath());
    try {
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(path_, bytes, maxBytes_, &stamp_)) {
            file_ = RegFile::parse(bytes);
        }
        return true;
    } catch (const std::runtime_error& e) {
        // What cannot be copied (too large, not readable, no regular file) is kept by moving it
        // aside whole; what is no regular file by moving the name itself, so that a link into
        // /dev is moved, never its target.
        if (const auto* refused = dynamic_cast<const FileRefused*>(&e)) {
            moveAside_ = true;
            notRegular_ = !refused->regular;
        }
        openError_ = "Cannot read settings from '" + path_ + "': " + e.what();
        return false;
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

bool RegFileKey::open(const std::string& path, bool full, bool canCreate) {
    closeKey();
    openError_.clear();
    if (full) {
        readProblem_.clear();
        saveNotice_.clear();
    }
    const std::string keyName = fullKeyName(path);
    if (path_.empty()) {
        if (full) {
            openError_ =
                std::string("Cannot save settings to '") + HomelessPath + "': no home folder";
        }
        return false;
    }
    if (lock_.held()) {
        // No save runs meanwhile, so what one left is of a save that was stopped. A set-aside
        // copy is written under the file's own prefix.
        const std::string target = targetPath();
        removeStaleTemporaries(target);
        removeStaleTemporaries(target + ".bak");
    }
    if (!readFile()) {
        if (!full || !canCreate) {
            return false;
        }
        // Start afresh, and keep the file that could not be read beside the new one.
        readProblem_ = std::exchange(openError_, {});
        backup_ = true;
    }
    key_ = file_.findKey(keyName);
    // A key named only by its subkeys' lines exists already, as in the registry.
    const bool exists = key_ != nullptr || file_.holdsKey(keyName);
    if (!exists && !canCreate) {
        file_ = RegFile();
        return false;
    }
    if (key_ == nullptr) {
        key_ = &file_.addKey(keyName);
        changed_ = !exists;
    }
    access_ = full ? Access::Full : Access::ReadOnly;
    return true;
}

void RegFileKey::store(const std::string& name, RegType type, std::vector<std::uint8_t> data) {
    if (access_ != Access::Full || !isWritableValueName(name)) {
        throw failedToSetData(name);
    }
    written_.push_back(name);
    if (key_->set({name, static_cast<std::uint32_t>(type), std::move(data)})) {
        changed_ = true;
    }
}

bool RegFileKey::deleteValue(const std::string& name) {
    const bool removed = access_ == Access::Full && key_->values.remove(name);
    changed_ = changed_ || removed;
    return removed;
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
        RegFile own;
        own.keys.add(*key_);
        text = own.text();
        if (!fits(text)) {
            own.keys[0].values = {};
            for (const RegValue& value : key_->values) {
                if (std::any_of(written_.begin(), written_.end(), [&](const std::string& name) {
                        return sameRegName(name, value.name);
                    })) {
                    own.keys[0].values.add(value);
                }
            }
            text = own.text();
            if (!fits(text)) {
                return {};
            }
        }
    }
    return utf16leBytes(u"\uFEFF" + utf16FromUtf8(text));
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
        const std::string kept = notRegular_ ? path_ : target;
        if (!whole) {
            // Only a file that was read can be too large to write again, so there is one here.
            try {
                copy = setAside(target, maxBytes_);
            } catch (const FileError& e) {
                throw FileError(std::string("cannot set the old file aside: ") + e.what());
            }
        } else if (backup_ && fileExists(kept)) {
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
    } catch (const FileError& e) {
        file_ = RegFile();
        const std::string text = "Cannot save settings to '" + path_ + "': " + e.what();
        if (dynamic_cast<const FileChanged*>(&e) != nullptr) {
            throw StoreChanged(text);
        }
        throw RegistryError(text);
    }
}
