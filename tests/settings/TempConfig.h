// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary config folder for one test: XDG_CONFIG_HOME points into a fresh folder that is
// removed afterwards, so the real settings file is never touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ReadResult { Read, Missing };

// The whole file in one piece, read as the store reads it; Missing when there is none.
ReadResult readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes);

class TempConfig {
public:
    TempConfig();
    ~TempConfig();
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;

    // The fresh folder; XDG_CONFIG_HOME is its "config" subfolder, not yet created.
    const std::string& root() const { return root_; }
    std::string configHome() const { return root_ + "/config"; }
    std::string settingsPath() const { return configHome() + "/mnemora/settings.reg"; }

private:
    std::string root_;
    std::string savedXdg_;
    bool hadXdg_ = false;
};
