// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target of the settings file writer: the input chooses a stored file and the
// openings, writes, removals and saves of the game's key, done through the real file path in a
// temporary folder; every save must store what the key held, read back as written, and give the
// same bytes when saved again (tests/settings/SaveRoundTrip).
#include "SaveRoundTrip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string folder;

void removeFolder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "mnemora-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    folder = pattern;
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        fs::remove_all(entry.path());
    }
    SaveRoundTrip::Choices choices(data, size);
    const std::string fault = SaveRoundTrip::run(choices, folder);
    if (!fault.empty()) {
        std::fprintf(stderr, "save round trip: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
