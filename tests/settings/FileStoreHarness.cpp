// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The contract's harness over the settings file: a fresh config folder per test, values planted
// and inspected by reading and writing the file directly.
#include "RegistryKeyContract.h"
#include "TempConfig.h"
#include "settings/RegFile.h"
#include "settings/RegFileKey.h"

#include <filesystem>
#include <fstream>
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
        RegKey* key = file.findKey(KeyName);
        if (key == nullptr) {
            key = &file.addKey(KeyName);
        }
        key->set({name, type, data});
        std::filesystem::create_directories(config_.configHome() + "/mnemora");
        const std::vector<std::uint8_t> bytes = file.serialize();
        std::ofstream(config_.settingsPath(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::optional<RegValue> inspect(const std::string& name) override {
        RegFile file = load();
        const RegKey* key = file.findKey(KeyName);
        const RegValue* value = key ? key->values.find(name) : nullptr;
        return value ? std::optional<RegValue>(*value) : std::nullopt;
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
