// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The contract's harness over the Windows registry: a scratch key of its own under
// HKEY_CURRENT_USER\Software\MnemoraTests per test, values planted and inspected with the
// registry functions directly.
#include "RegistryKeyContract.h"
#include "settings/RegText.h"

#include <windows.h>

#include <stdexcept>

namespace {

constexpr const wchar_t* ScratchRoot = L"Software\\MnemoraTests";

std::wstring wide(std::string_view text) {
    const std::u16string units = utf16FromUtf8(text);
    return std::wstring(units.begin(), units.end());
}

// A number spelt in capital letters, so that key paths stay ASCII letters only.
std::string letters(unsigned long number) {
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>('A' + number % 26));
        number /= 26;
    } while (number != 0);
    return out;
}

// Tests may run in parallel processes, and one process may make several harnesses.
std::string scratchSubkey() {
    static unsigned long made = 0;
    return "Software\\MnemoraTests\\P" + letters(GetCurrentProcessId()) + "H" + letters(made++);
}

void removeTree(const std::wstring& subkey) {
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, subkey.c_str());
}

class WinRegistryHarness : public StoreHarness {
public:
    WinRegistryHarness() : subkey_(scratchSubkey()), wideSubkey_(wide(subkey_)) {
        removeTree(wideSubkey_);
    }
    ~WinRegistryHarness() override {
        removeTree(wideSubkey_);
        // Only goes once the last scratch key of every process is gone.
        RegDeleteKeyW(HKEY_CURRENT_USER, ScratchRoot);
    }

    // With its leading backslash, as the game gives its own key's path.
    std::string keyPath() const override { return "\\" + subkey_; }

    // The game's own entry, so the test also covers which store it makes.
    std::unique_ptr<RegistryKey> makeKey() override { return makeSystemRegistryKey(); }

    void plant(const std::string& name, std::uint32_t type,
               const std::vector<std::uint8_t>& data) override {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, wideSubkey_.c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            throw std::runtime_error("cannot create the scratch key " + subkey_);
        }
        // Given a string whose count leaves out the terminating zero, the registry adds one when
        // the character after the data in memory is zero; a non-zero one keeps the bytes as given.
        std::vector<std::uint8_t> buffer = data;
        buffer.insert(buffer.end(), {0xFF, 0xFF});
        const LSTATUS status = RegSetValueExW(key, wide(name).c_str(), 0, type, buffer.data(),
                                              static_cast<DWORD>(data.size()));
        RegCloseKey(key);
        if (status != ERROR_SUCCESS) {
            throw std::runtime_error("cannot plant the value '" + name + "'");
        }
    }

    std::optional<RegValue> inspect(const std::string& name) override {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, wideSubkey_.c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        std::optional<RegValue> found;
        DWORD longestName = 0;
        DWORD longestData = 0;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &longestName, &longestData, nullptr, nullptr);
        // Enumerating gives each name as stored, with its case.
        std::vector<wchar_t> nameBuffer(longestName + 1);
        std::vector<std::uint8_t> dataBuffer(longestData + 1);
        for (DWORD index = 0;; ++index) {
            DWORD nameLength = static_cast<DWORD>(nameBuffer.size());
            DWORD type = 0;
            DWORD size = static_cast<DWORD>(dataBuffer.size());
            if (RegEnumValueW(key, index, nameBuffer.data(), &nameLength, nullptr, &type,
                              dataBuffer.data(), &size) != ERROR_SUCCESS) {
                break;
            }
            const std::u16string units(nameBuffer.data(), nameBuffer.data() + nameLength);
            const std::string stored = utf8FromUtf16(units);
            if (sameRegName(stored, name)) {
                found = RegValue{stored, type, {dataBuffer.begin(), dataBuffer.begin() + size}};
                break;
            }
        }
        RegCloseKey(key);
        return found;
    }

    bool keyExists() override {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, wideSubkey_.c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

private:
    std::string subkey_;
    std::wstring wideSubkey_;
};

} // namespace

std::unique_ptr<StoreHarness> makeStoreHarness() {
    return std::make_unique<WinRegistryHarness>();
}
