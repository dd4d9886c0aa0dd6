// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key kept in a registry-format file.
#include "settings/RegFileKey.h"

#include "settings/AtomicFile.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr std::string_view Hive = "HKEY_CURRENT_USER";

std::string keyNameOf(std::string_view path) {
    while (path.starts_with('\\')) {
        path.remove_prefix(1);
    }
    while (path.ends_with('\\')) {
        path.remove_suffix(1);
    }
    std::string name(Hive);
    if (!path.empty()) {
        name += '\\';
        name += path;
    }
    return name;
}

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

RegFileKey::RegFileKey(std::string filePath) : path_(std::move(filePath)) {}

std::string RegFileKey::defaultPath() {
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); isAbsolute(xdg)) {
        config = withoutTrailingSlashes(xdg);
    } else {
        std::string home;
        if (const char* env = std::getenv("HOME"); isAbsolute(env)) {
            home = env;
        } else if (const passwd* user = ::getpwuid(::getuid()); user && isAbsolute(user->pw_dir)) {
            home = user->pw_dir;
        }
        config = home.empty() ? ".config" : withoutTrailingSlashes(home) + "/.config";
    }
    return config + "/mnemora/settings.reg";
}

bool RegFileKey::readFile() {
    file_ = RegFile();
    try {
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(path_, bytes) == ReadResult::Read) {
            file_ = RegFile::parse(bytes);
        }
        return true;
    } catch (const std::runtime_error& e) {
        openError_ = "Cannot read settings from '" + path_ + "': " + e.what();
        return false;
    }
}

bool RegFileKey::openKeyReadOnly(const std::string& path) {
    closeKey();
    openError_.clear();
    keyName_ = keyNameOf(path);
    if (!readFile() || !file_.holdsKey(keyName_)) {
        file_ = RegFile();
        return false;
    }
    if (file_.findKey(keyName_) == nullptr) {
        file_.addKey(keyName_);
    }
    access_ = Access::ReadOnly;
    return true;
}

bool RegFileKey::openKey(const std::string& path, bool canCreate) {
    closeKey();
    openError_.clear();
    readProblem_.clear();
    keyName_ = keyNameOf(path);
    if (!readFile()) {
        if (!canCreate) {
            return false;
        }
        // Start afresh, and keep the file that could not be read beside the new one.
        readProblem_ = openError_;
        openError_.clear();
        backup_ = true;
    }
    if (file_.findKey(keyName_) == nullptr) {
        // A key named only by its subkeys' lines exists already, as in the registry.
        const bool exists = file_.holdsKey(keyName_);
        if (!exists && !canCreate) {
            file_ = RegFile();
            return false;
        }
        file_.addKey(keyName_);
        changed_ = !exists;
    }
    access_ = Access::Full;
    return true;
}

const RegValue* RegFileKey::find(const std::string& name) {
    if (access_ == Access::Closed) {
        return nullptr;
    }
    return file_.findKey(keyName_)->findValue(name);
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
    RegKeyBlock& key = *file_.findKey(keyName_);
    const auto typeNumber = static_cast<std::uint32_t>(type);
    if (RegValue* value = key.findValue(name)) {
        if (value->type != typeNumber || value->data != data) {
            value->type = typeNumber;
            value->data = std::move(data);
            changed_ = true;
        }
        return;
    }
    key.values.push_back({name, typeNumber, std::move(data)});
    changed_ = true;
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
    RegKeyBlock& key = *file_.findKey(keyName_);
    const RegValue* value = key.findValue(name);
    if (value == nullptr) {
        return false;
    }
    key.values.erase(key.values.begin() + (value - key.values.data()));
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
    file_ = RegFile();
}

void RegFileKey::save() {
    const std::string folder = path_.substr(0, path_.rfind('/') + 1);
    try {
        if (!folder.empty()) {
            makeFolders(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder);
        }
        if (backup_ && fileExists(path_)) {
            try {
                std::vector<std::uint8_t> old;
                if (readWholeFile(path_, old) == ReadResult::Read) {
                    replaceFile(backupPath(), old, flush_);
                }
            } catch (const FileError& e) {
                throw FileError("cannot keep the old file as '" + backupPath() + "': " + e.what());
            }
        }
        replaceFile(path_, file_.serialize(), flush_);
        backup_ = false;
    } catch (const FileError& e) {
        file_ = RegFile();
        throw RegistryError("Cannot save settings to '" + path_ + "': " + e.what());
    }
}
