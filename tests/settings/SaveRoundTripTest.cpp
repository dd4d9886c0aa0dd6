// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's round trip as a property: for many seeds, random tables (the game's values under
// their names in any case and under odd ones, other programs' keys and values, files past the
// size limit, another program saving in between) saved through the settings file, read back and
// saved again; the same scenarios that the writer's fuzz target runs.
#include "SaveRoundTrip.h"

#include "TempConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

TEST(SaveRoundTrip, randomSavesStoreWhatTheKeyHeldAndReadBackAsWritten) {
    SaveRoundTrip::Tally tally;
    for (unsigned seed = 1; seed <= 500; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::uint8_t> bytes(4096);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        const TempConfig config;
        const std::string folder = config.root() + "/store";
        std::filesystem::create_directories(folder);
        SaveRoundTrip::Choices choices(bytes.data(), bytes.size());
        const SaveRoundTrip::Options options{&tally};
        ASSERT_EQ(SaveRoundTrip::run(choices, folder, options), "") << "seed " << seed;
    }
    // Catches scenarios that no longer reach a path of the save.
    EXPECT_GT(tally.savedWhole, 0);
    EXPECT_GT(tally.savedKeyAlone, 0);
    EXPECT_GT(tally.savedOwnValues, 0);
    EXPECT_GT(tally.tooLarge, 0);
    EXPECT_GT(tally.refusedForOther, 0);
    EXPECT_GT(tally.backupKept, 0);
    EXPECT_GT(tally.unreadable, 0);
    EXPECT_GT(tally.readOnly, 0);
    std::printf("paths taken: %d whole, %d the game's key alone, %d its own values alone, "
                "%d too large, %d refused for another save, %d backups, %d unreadable, "
                "%d read only\n",
                tally.savedWhole, tally.savedKeyAlone, tally.savedOwnValues, tally.tooLarge,
                tally.refusedForOther, tally.backupKept, tally.unreadable, tally.readOnly);
}

} // namespace
