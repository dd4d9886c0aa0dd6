// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key in the Windows registry.
#include "settings/WinRegistryKey.h"

#include "settings/RegFile.h"
#include "settings/RegText.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the registry's wide texts are UTF-16");

// English (United States), for the system's error texts whatever the user's language.
constexpr DWORD EnglishUs = 0x0409;

std::wstring wide(std::string_view text) {
    const std::u16string units = utf16FromUtf8(text);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view text) {
    return utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

bool isMissingKey(LSTATUS status) {
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

} // namespace

std::string windowsErrorText(unsigned long code) {
    std::array<wchar_t, 512> buffer{};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       EnglishUs, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    std::wstring_view text(buffer.data(), length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        // No English text installed (or none at all): the code still tells a support person.
        return "Windows error " + std::to_string(code);
    }
    return narrow(text);
}

WinRegistryKey::~WinRegistryKey() {
    closeKey();
    unlockStore();
}

bool WinRegistryKey::open(const std::string& path, bool full, bool canCreate) {
    closeKey();
    openError_.clear();
    const std::string subkey(subkeyOf(path));
    const std::wstring name = wide(subkey);
    const REGSAM access = full ? KEY_ALL_ACCESS : KEY_READ;
    HKEY key = nullptr;
    const LSTATUS status =
        canCreate ? RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr,
                                    REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr)
                  : RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, access, &key);
    if (status != ERROR_SUCCESS) {
        if (canCreate || !isMissingKey(status)) {
            openError_ =
                std::string(full ? "Cannot save settings to '" : "Cannot read settings from '") +
                fullKeyName(subkey) + "': " + windowsErrorText(static_cast<unsigned long>(status));
        }
        return false;
    }
    key_ = key;
    subkey_ = subkey;
    full_ = full;
    return true;
}

const RegValue* WinRegistryKey::stored(const std::string& name) {
    queried_.reset();
    const std::wstring wideName = wide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (key_ == nullptr ||
        RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return nullptr;
    }
    // The buffer is never empty, so that a value that grew since it was measured reports
    // ERROR_MORE_DATA instead of only its new size.
    std::vector<std::uint8_t> data(std::max<DWORD>(size, 2));
    for (;;) {
        DWORD got = static_cast<DWORD>(data.size());
        const LSTATUS status =
            RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, data.data(), &got);
        if (status == ERROR_MORE_DATA) {
            data.resize(std::max<std::size_t>(got, data.size() * 2));
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return nullptr;
        }
        data.resize(got);
        return &queried_.emplace(RegValue{name, type, std::move(data)});
    }
}

void WinRegistryKey::store(const std::string& name, RegType type, std::vector<std::uint8_t> data) {
    // A key opened for reading only would refuse the write itself; asking first gives the same
    // error without a round trip.
    if (!full_ || RegSetValueExW(key_, wide(name).c_str(), 0, static_cast<DWORD>(type), data.data(),
                                 static_cast<DWORD>(data.size())) != ERROR_SUCCESS) {
        throw failedToSetData(name);
    }
}

bool WinRegistryKey::deleteValue(const std::string& name) {
    return full_ && RegDeleteValueW(key_, wide(name).c_str()) == ERROR_SUCCESS;
}

void WinRegistryKey::closeKey() {
    if (key_ != nullptr) {
        RegCloseKey(key_);
    }
    key_ = nullptr;
    full_ = false;
}

namespace {

constexpr int BackupCount = 5;

// The user's local application data folder, as long as its path is; empty when the system
// does not know it.
std::wstring localAppData() {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    std::wstring folder = SUCCEEDED(result) && path != nullptr ? path : L"";
    CoTaskMemFree(path);
    return folder;
}

// The form of a full path that the file functions take beyond MAX_PATH characters, whatever
// the program's manifest says: "\\?\C:\..." or "\\?\UNC\server\...".
std::wstring longForm(const std::wstring& path) {
    if (path.size() < MAX_PATH - 12 || path.starts_with(L"\\\\?\\")) {
        return path;
    }
    if (path.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + path.substr(2);
    }
    return L"\\\\?\\" + path;
}

// The system's reason for the last failed file call.
std::string lastErrorText() {
    return windowsErrorText(GetLastError());
}

// Writes bytes to a new file of that name, flushed to disk; false with the system's error set
// when it cannot.
bool writeNewFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    HANDLE file = CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(longForm(path).c_str());
        SetLastError(error);
    }
    return ok;
}

// True when the file holds exactly these bytes.
bool holdsTheSame(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    std::ifstream in(std::filesystem::path(longForm(path)), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}) == bytes;
}

} // namespace

std::string WinRegistryKey::backupPath() {
    const std::wstring folder = localAppData();
    return folder.empty() ? std::string() : narrow(folder + L"\\Mnemora\\settings.reg.bak");
}

void WinRegistryKey::keepBackup() {
    if (key_ == nullptr) {
        return;
    }
    const std::string keyName = fullKeyName(subkey_);
    const std::wstring folder = localAppData();
    const std::string backup = backupPath();
    const auto fail = [&](const std::string& reason) {
        throw RegistryError(
            "Cannot save settings to '" + keyName + "': cannot keep the old values as '" +
            (backup.empty() ? std::string("%LOCALAPPDATA%\\Mnemora\\settings.reg.bak") : backup) +
            "': " + reason);
    };
    if (folder.empty()) {
        fail("the system does not know the local application data folder");
    }

    // The key's values as they are, in the registry file format.
    RegFile file;
    RegKey& key = file.addKey(keyName);
    DWORD maxName = 0;
    DWORD maxData = 0;
    const LSTATUS info = RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, &maxName, &maxData, nullptr, nullptr);
    if (info != ERROR_SUCCESS) {
        fail(windowsErrorText(static_cast<unsigned long>(info)));
    }
    std::vector<wchar_t> name(maxName + 2);
    std::vector<std::uint8_t> data(std::max<DWORD>(maxData, 2));
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataLength = static_cast<DWORD>(data.size());
        DWORD type = 0;
        const LSTATUS status = RegEnumValueW(key_, index, name.data(), &nameLength, nullptr, &type,
                                             data.data(), &dataLength);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS) {
            fail(windowsErrorText(static_cast<unsigned long>(status)));
        }
        key.values.add({narrow(std::wstring_view(name.data(), nameLength)), type,
                        std::vector<std::uint8_t>(data.begin(), data.begin() + dataLength)});
    }

    const std::wstring ours = folder + L"\\Mnemora";
    if (!CreateDirectoryW(longForm(ours).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        fail(lastErrorText());
    }
    // The same export as the newest backup keeps nothing new, and takes no place.
    const std::wstring wideBackup = wide(backup);
    const std::vector<std::uint8_t> bytes = file.serialize();
    if (holdsTheSame(wideBackup, bytes)) {
        return;
    }
    // The export is written in full before anything moves, so that one that fails drops none of
    // the older backups. The newest is settings.reg.bak; older ones move up, and only the fifth
    // is dropped.
    const std::wstring written = wideBackup + L".new";
    if (!writeNewFile(written, bytes)) {
        fail(lastErrorText());
    }
    const auto nameOf = [&](int generation) {
        return generation < 0    ? written
               : generation == 0 ? wideBackup
                                 : wideBackup + L"." + std::to_wstring(generation);
    };
    for (int generation = BackupCount - 2; generation >= -1; --generation) {
        if (!MoveFileExW(longForm(nameOf(generation)).c_str(),
                         longForm(nameOf(generation + 1)).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) &&
            (generation < 0 || GetLastError() != ERROR_FILE_NOT_FOUND)) {
            const std::string reason = lastErrorText();
            DeleteFileW(longForm(written).c_str());
            fail(reason);
        }
    }
}

// A named mutex needs nothing made beforehand, so reading and writing lock alike.
bool WinRegistryKey::lockStore(std::chrono::milliseconds wait, bool /*forWriting*/) {
    unlockStore();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\Mnemora.Settings");
    if (mutex == nullptr) {
        return false;
    }
    const DWORD result = WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
    // An owner that ended without letting go leaves the mutex abandoned: it is ours now.
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return false;
    }
    mutex_ = mutex;
    return true;
}

void WinRegistryKey::unlockStore() {
    if (mutex_ != nullptr) {
        ReleaseMutex(static_cast<HANDLE>(mutex_));
        CloseHandle(static_cast<HANDLE>(mutex_));
        mutex_ = nullptr;
    }
}
