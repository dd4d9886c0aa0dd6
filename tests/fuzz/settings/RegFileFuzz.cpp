// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target of the settings file reader: any bytes are read or refused with a line
// number, never crash, and a file that reads round-trips: read, write, read gives the same keys
// and values, and writing those again gives the same bytes.
#include "settings/RegFile.h"
#include "settings/RegValue.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
}

bool sameContent(const RegFile& a, const RegFile& b) {
    if (a.keys.size() != b.keys.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.keys.size(); ++i) {
        if (a.keys[i].name != b.keys[i].name || a.keys[i].values != b.keys[i].values) {
            return false;
        }
    }
    return true;
}

// The reading rules of the stores on every value: an answer or a RegistryError, nothing else.
void readEveryValue(const RegFile& file) {
    for (const RegKey& key : file.keys) {
        for (const RegValue& value : key.values) {
            const std::string& name = value.name;
            static_cast<void>(narrowDataSize(value.type, value.data));
            try {
                static_cast<void>(readIntegerOf(name, &value));
            } catch (const RegistryError&) {
            }
            try {
                static_cast<void>(readStringOf(name, &value));
            } catch (const RegistryError&) {
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    RegFile first;
    try {
        first = RegFile::parse(bytes);
    } catch (const RegFileError& e) {
        if (e.line() < 1) {
            fault("an error without a line");
        }
        return 0;
    }
    readEveryValue(first);

    const std::vector<std::uint8_t> written = first.serialize();
    RegFile second;
    try {
        second = RegFile::parse(written);
    } catch (const RegFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fault("what was written cannot be read back");
    }
    if (!sameContent(first, second)) {
        fault("the values read back differ");
    }
    if (second.serialize() != written) {
        fault("writing again gives other bytes");
    }
    return 0;
}
