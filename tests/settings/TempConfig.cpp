// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary config folder for one test.
#include "TempConfig.h"

#include "settings/FileReading.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

// Redirects XDG_CONFIG_HOME for the lifetime of one object, then restores its earlier state and
// deletes the folder tree. The variable is shared by the whole process, so overlapping objects
// must be destroyed in reverse order of creation.
TempConfig::TempConfig() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mnemora-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    root_ = buffer.data();
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) {
        // Tells a variable set to an empty string from an unset one, which the destructor must
        // unset again.
        hadXdg_ = true;
        savedXdg_ = xdg;
    }
    ::setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
}

TempConfig::~TempConfig() {
    if (hadXdg_) {
        ::setenv("XDG_CONFIG_HOME", savedXdg_.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Tests may leave folders without write or read permission behind.
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Advancing the iterator is what opens this folder, so the rights must be added before
        // that.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

ReadResult readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    return readWholeFile(path, bytes, UINT64_MAX) ? ReadResult::Read : ReadResult::Missing;
}
