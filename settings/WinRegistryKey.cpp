// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key in the Windows registry, and the current user's store on Windows.
#include "settings/WinRegistryKey.h"

#include "settings/RegText.h"

#include <windows.h>

#include <algorithm>
#include <array>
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

// The path below HKEY_CURRENT_USER, without the leading backslash that the registry functions
// would refuse and without trailing ones.
std::string subkeyOf(std::string_view path) {
    while (path.starts_with('\\')) {
        path.remove_prefix(1);
    }
    while (path.ends_with('\\')) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// The key's full name, as the open errors show it.
std::string keyNameOf(const std::string& subkey) {
    return subkey.empty() ? "HKEY_CURRENT_USER" : "HKEY_CURRENT_USER\\" + subkey;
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
}

bool WinRegistryKey::openKeyReadOnly(const std::string& path) {
    closeKey();
    openError_.clear();
    const std::string subkey = subkeyOf(path);
    HKEY key = nullptr;
    const LSTATUS status =
        RegOpenKeyExW(HKEY_CURRENT_USER, wide(subkey).c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) {
        if (!isMissingKey(status)) {
            openError_ = "Cannot read settings from '" + keyNameOf(subkey) +
                         "': " + windowsErrorText(static_cast<unsigned long>(status));
        }
        return false;
    }
    key_ = key;
    access_ = Access::ReadOnly;
    return true;
}

bool WinRegistryKey::openKey(const std::string& path, bool canCreate) {
    closeKey();
    openError_.clear();
    const std::string subkey = subkeyOf(path);
    HKEY key = nullptr;
    const LSTATUS status =
        canCreate ? RegCreateKeyExW(HKEY_CURRENT_USER, wide(subkey).c_str(), 0, nullptr,
                                    REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                  : RegOpenKeyExW(HKEY_CURRENT_USER, wide(subkey).c_str(), 0, KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS) {
        if (canCreate || !isMissingKey(status)) {
            openError_ = "Cannot save settings to '" + keyNameOf(subkey) +
                         "': " + windowsErrorText(static_cast<unsigned long>(status));
        }
        return false;
    }
    key_ = key;
    access_ = Access::Full;
    return true;
}

std::optional<RegValue> WinRegistryKey::query(const std::string& name) const {
    if (key_ == nullptr) {
        return std::nullopt;
    }
    const std::wstring wideName = wide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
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
            return std::nullopt;
        }
        data.resize(got);
        return RegValue{name, type, std::move(data)};
    }
}

bool WinRegistryKey::valueExists(const std::string& name) {
    return query(name).has_value();
}

RegType WinRegistryKey::getDataType(const std::string& name) {
    const std::optional<RegValue> value = query(name);
    return value ? static_cast<RegType>(value->type) : RegType::None;
}

std::int32_t WinRegistryKey::readInteger(const std::string& name) {
    const std::optional<RegValue> value = query(name);
    return readIntegerOf(name, value ? &*value : nullptr);
}

bool WinRegistryKey::readBool(const std::string& name) {
    const std::optional<RegValue> value = query(name);
    return readBoolOf(name, value ? &*value : nullptr);
}

std::string WinRegistryKey::readString(const std::string& name) {
    const std::optional<RegValue> value = query(name);
    return readStringOf(name, value ? &*value : nullptr);
}

void WinRegistryKey::write(const std::string& name, RegType type,
                           const std::vector<std::uint8_t>& data) {
    // A key opened for reading only would refuse the write itself; asking first gives the same
    // error without a round trip.
    if (access_ != Access::Full ||
        RegSetValueExW(key_, wide(name).c_str(), 0, static_cast<DWORD>(type), data.data(),
                       static_cast<DWORD>(data.size())) != ERROR_SUCCESS) {
        throw failedToSetData(name);
    }
}

void WinRegistryKey::writeInteger(const std::string& name, std::int32_t value) {
    write(name, RegType::Dword, dwordData(value));
}

void WinRegistryKey::writeBool(const std::string& name, bool value) {
    write(name, RegType::Dword, dwordData(value ? 1 : 0));
}

void WinRegistryKey::writeString(const std::string& name, const std::string& value) {
    write(name, RegType::Sz, stringData(value));
}

bool WinRegistryKey::deleteValue(const std::string& name) {
    return access_ == Access::Full && RegDeleteValueW(key_, wide(name).c_str()) == ERROR_SUCCESS;
}

void WinRegistryKey::closeKey() {
    if (key_ != nullptr) {
        RegCloseKey(key_);
    }
    key_ = nullptr;
    access_ = Access::Closed;
}

std::unique_ptr<RegistryKey> makeSystemRegistryKey() {
    return std::make_unique<WinRegistryKey>();
}
