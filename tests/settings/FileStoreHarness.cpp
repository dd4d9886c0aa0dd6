// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The contract's harness over the settings file: a fresh config folder per test, values planted
// and inspected by reading and writing the file directly.
#include "RegistryKeyContract.h"
#include "TempConfig.h"
#include "settings/AtomicFile.h"
#include "settings/RegFile.h"
#include "settings/RegFileKey.h"

#include <stdexcept>

namespace {

constexpr const char* KeyName = "HKEY_CURRENT_USER\\Software\\Mnemora";

class FileStoreHarness : public StoreHarness {
public:
    std::string keyPath() const override { return "\\Software\\Mnemora"; }

    // The game's own entry, so the test also covers where it puts the file.
    std::unique_ptr<RegistryKey> makeKey() override { return makeSystemRegistryKey(); }

    void plant(const std::string& name, std::uint32_t type,
               const std::vector<std::uint8_t>& data) override {
        RegFile file = load();
        RegKeyBlock* key = file.findKey(KeyName);
        if (key == nullptr) {
            key = &file.addKey(KeyName);
        }
        key->values.set({name, type, data});
        makeFolders(config_.configHome() + "/mnemora");
        replaceFile(config_.settingsPath(), file.serialize(), false);
    }

    std::optional<RegValue> inspect(const std::string& name) override {
        RegFile file = load();
        const RegKeyBlock* key = file.findKey(KeyName);
        const std::optional<RegValueView> value = key ? key->values.find(name) : std::nullopt;
        return value ? std::optional<RegValue>(RegValue::copyOf(*value)) : std::nullopt;
    }

    bool keyExists() override { return load().findKey(KeyName) != nullptr; }

private:
    RegFile load() const {
        std::vector<std::uint8_t> bytes;
        if (readFileBytes(config_.settingsPath(), bytes) == ReadResult::Missing) {
            return {};
        }
        return RegFile::parse(bytes);
    }

    TempConfig config_;
};

} // namespace

std::unique_ptr<StoreHarness> makeStoreHarness() {
    return std::make_unique<FileStoreHarness>();
}
