// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The contract every RegistryKey store meets, written against a harness so that the very same
// GoogleTest cases run against the settings file here and against the Windows registry.
#pragma once

#include "settings/RegValue.h"
#include "settings/RegistryKey.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reaches one store past the RegistryKey under test, to plant values as they are stored and to
// see what a write stored. One harness serves one test; its key starts absent.
class StoreHarness {
public:
    virtual ~StoreHarness() = default;

    // The key path the tests open under HKEY_CURRENT_USER ("\Software\Mnemora"); a harness
    // over a live registry may choose a scratch key instead. ASCII letters only, so that the
    // tests can change its case.
    virtual std::string keyPath() const = 0;
    // A new, unopened key object of the store under test.
    virtual std::unique_ptr<RegistryKey> makeKey() = 0;
    // Stores a value exactly as given (name, type number, raw bytes), creating the key if needed.
    virtual void plant(const std::string& name, std::uint32_t type,
                       const std::vector<std::uint8_t>& data) = 0;
    // The stored value, with its name as stored; nullopt when absent.
    virtual std::optional<RegValue> inspect(const std::string& name) = 0;
    virtual bool keyExists() = 0;
};

// Defined by each store's test program: a harness over a store whose key is absent.
std::unique_ptr<StoreHarness> makeStoreHarness();
