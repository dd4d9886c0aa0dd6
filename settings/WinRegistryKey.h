// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key in the Windows registry, under HKEY_CURRENT_USER, through the wide-character
// registry functions.
#pragma once

#include "settings/RegValue.h"
#include "settings/RegistryKey.h"

#include <chrono>
#include <optional>
#include <string>

// The registry's handle type, declared here so that this header needs no <windows.h>.
struct HKEY__;

// Key paths count from HKEY_CURRENT_USER, with or without their leading backslash (the registry
// functions take none). Values are read and written in place: closeKey() has nothing to save.
//
// keepBackup() exports the open key's values in the registry file format to
// %LOCALAPPDATA%\Mnemora\settings.reg.bak, older exports rotating to .bak.1 ... .bak.4, and
// throws "Cannot save settings to '<key>': cannot keep the old values as '<file>': <reason>"
// when it cannot. lockStore() takes the named mutex "Local\Mnemora.Settings".
//
// A missing key is no error (openError() stays empty). Any other failure to open reads
// "Cannot read settings from 'HKEY_CURRENT_USER\<path>': <reason>" for openKeyReadOnly() and
// "Cannot save settings to 'HKEY_CURRENT_USER\<path>': <reason>" for openKey(), the reason being
// the system's English text for the error code, or "Windows error <code>" where the system has
// no English text.
class WinRegistryKey : public RawValueKey {
public:
    WinRegistryKey() = default;
    ~WinRegistryKey() override;
    WinRegistryKey(const WinRegistryKey&) = delete;
    WinRegistryKey& operator=(const WinRegistryKey&) = delete;

    std::string openError() const override { return openError_; }
    bool deleteValue(const std::string& name) override;
    void closeKey() override;

    void keepBackup() override;
    bool lockStore(std::chrono::milliseconds wait, bool forWriting) override;
    void unlockStore() override;

    // Where keepBackup() writes: %LOCALAPPDATA%\Mnemora\settings.reg.bak, in UTF-8.
    static std::string backupPath();

protected:
    bool open(const std::string& path, bool full, bool canCreate) override;
    const RegValue* stored(const std::string& name) override;
    void store(const std::string& name, RegType type, std::vector<std::uint8_t> data) override;

private:
    HKEY__* key_ = nullptr;
    std::string subkey_;
    bool full_ = false;
    void* mutex_ = nullptr; // a HANDLE while the lock is held
    std::string openError_;
    // The value stored() read last.
    std::optional<RegValue> queried_;
};

// The system's English text for an error code, as the open errors give it: "Access is denied."
// with the trailing line break removed, or "Windows error <code>".
std::string windowsErrorText(unsigned long code);
