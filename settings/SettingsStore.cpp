// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving the settings and the best results in the current user's settings key.
#include "app/Application.h"
#include "app/MainForm.h"
#include "results/ResultsTable.h"
#include "results/TopForm.h"
#include "settings/RegistryKey.h"

#include <QAction>

#include <exception>
#include <optional>
#include <string>

namespace {

constexpr const char* SettingsKeyPath = "\\Software\\Mnemora";
// How long a load waits for another game's save of the same store: the window is not up yet,
// and without the lock it reads the file all the same (a save replaces it whole).
constexpr std::chrono::milliseconds LoadLockWait{2000};
// How long a save waits for the saves before it. The window is hidden by then, so only the
// process lingers. On a slow disk or a network home a flush can take a second; a save makes
// two (three with a backup), so eight games closing together need up to 20 s for the last of
// them, and a save that writes a file of nearly 64 MB holds the lock for about 2 s by itself
// (1.5 million values, flushed to disk, measured on a shared two-core machine). 30 s covers
// both and stays well inside the time a session's end gives a program (systemd: 90 s).
constexpr std::chrono::milliseconds SaveLockWait{30000};
// A save whose file another program replaced meanwhile reads it again and repeats its
// changes; each repetition means that other one saved, so a few are plenty.
constexpr int SaveAttempts = 8;

std::string rowValue(const char* prefix, int row) {
    return prefix + std::to_string(row);
}

std::size_t at(int row) {
    return static_cast<std::size_t>(row);
}

std::unique_ptr<RegistryKey> makeKey(const MainFormDevices& devices) {
    return devices.registryKey ? devices.registryKey() : nullptr;
}

struct BestTable {
    TopNameRows names;
    TopScoreRows scores{};

    bool operator==(const BestTable&) const = default;
};

// What loading reads from the key, in its order.
struct StoredRead {
    std::optional<bool> sound;
    std::optional<bool> soundDif;
    int speed = SpeedMedium;
    std::optional<bool> keys;
    bool keysRead = false; // the pad captions follow the keys setting from here on
    BestTable table;
};

// Reads in loading's order up to the first value that cannot be read, whose error it throws;
// what was read before it stays in `read`.
void readStored(RegistryKey& key, StoredRead& read) {
    if (key.valueExists("Sound"))
        read.sound = key.readBool("Sound");
    if (key.valueExists("SoundDif"))
        read.soundDif = key.readBool("SoundDif");
    // Only "Speed" and the scores are tested for their type: a wrong one is ignored.
    if (key.getDataType("Speed") == RegType::Dword)
        read.speed = key.readInteger("Speed");
    if (key.valueExists("Keys"))
        read.keys = key.readBool("Keys");
    read.keysRead = true;
    for (int row = 1; row <= TopRows; ++row) {
        const std::string ctr = rowValue("Ctr", row);
        if (key.getDataType(ctr) == RegType::Dword)
            read.table.scores[at(row)] = key.readInteger(ctr);
        const std::string name = rowValue("Name", row);
        if (read.table.scores[at(row)] > 0 && key.valueExists(name))
            read.table.names[at(row)] = QString::fromStdString(key.readString(name));
    }
}

// What is read stays in force even when a later value cannot be read.
void applyStored(tMainForm& form, const StoredRead& read) {
    if (read.sound)
        form.mSound->setChecked(*read.sound);
    if (read.soundDif)
        form.mSoundDif->setChecked(*read.soundDif);
    if (read.keys)
        form.mKeys->setChecked(*read.keys);
    if (read.keysRead)
        form.ShowPadCaptions(form.mKeys->isChecked());
    form.TopNames = read.table.names;
    form.TopScores = read.table.scores;
}

// This run's results entered again, by the rank rule, into the table as it is stored now.
BestTable replayed(BestTable table, const std::vector<std::pair<QString, std::int32_t>>& results) {
    for (const auto& [name, score] : results) {
        if (const int rank = rankFor(table.scores, score))
            insertRow(table.names, table.scores, rank, name, score);
    }
    return table;
}

void writeStored(const tMainForm& form, const BestTable& table, RegistryKey& key) {
    key.writeBool("Sound", form.mSound->isChecked());
    key.writeBool("SoundDif", form.mSoundDif->isChecked());
    key.writeInteger("Speed", form.speedToSave());
    key.writeBool("Keys", form.mKeys->isChecked());
    for (int row = 1; row <= TopRows; ++row) {
        const std::string name = rowValue("Name", row);
        const std::string ctr = rowValue("Ctr", row);
        if (table.scores[at(row)] > 0) {
            key.writeString(name, table.names[at(row)].toStdString());
            key.writeInteger(ctr, table.scores[at(row)]);
        } else {
            key.deleteValue(name);
            key.deleteValue(ctr);
        }
    }
}

} // namespace

void tMainForm::LoadSettings() {
    StoredRead read; // an empty table and medium speed, until the key says otherwise
    std::exception_ptr error;
    if (std::unique_ptr<RegistryKey> key = makeKey(devices_)) {
        // Under the store's lock, opening also clears away what saves stopped part way left.
        key->lockStore(LoadLockWait, false);
        try {
            if (key->openKeyReadOnly(SettingsKeyPath)) {
                readStored(*key, read);
            } else if (!key->openError().empty()) {
                // A stored file that cannot be read is reported, never silently replaced.
                throw RegistryError(key->openError());
            }
        } catch (...) {
            error = std::current_exception();
            settingsUnread_ = true;
        }
        // An error of closing counts only when none came before it.
        try {
            key->closeKey();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        key->unlockStore();
    }
    applyStored(*this, read);
    loadedNames_ = TopNames;
    loadedScores_ = TopScores;
    newResults_.clear();

    // The menu, the tone output and the speed are made consistent on every path.
    if (mSound->isChecked())
        OpenTone();
    showSoundState(mSound->isChecked());
    checkSpeed(isSpeedLevel(read.speed) ? read.speed : SpeedMedium);

    if (error)
        std::rethrow_exception(error);
}

void tMainForm::SaveSettings() {
    std::unique_ptr<RegistryKey> key = makeKey(devices_);
    if (!key)
        return;
    // Another game of the same user may save while this one runs: the table is read again as
    // stored now and this run's results are entered into it. Without the lock (not had within
    // the wait) the same is done, and a save that another one overtakes meanwhile is refused
    // by the store and done again, so no stale table is written over a fresh one.
    const bool locked = key->lockStore(SaveLockWait, true);

    std::exception_ptr error;
    std::string damage; // why the table stored now could not be read whole
    BestTable table;
    for (int attempt = 1;; ++attempt) {
        if (!key->openKey(SettingsKeyPath, true)) {
            key->unlockStore();
            // Losing this run's settings and results unnoticed is worse than a message at exit.
            if (!key->openError().empty())
                throw RegistryError(key->openError());
            return;
        }
        if (!locked && attempt == 1)
            ErrorBox::writeLine(QStringLiteral("Saving settings without the store's lock."));
        error = nullptr;
        damage.clear();
        table = BestTable{TopNames, TopScores};
        try {
            damage = key->readProblem();
            bool whole = damage.empty();
            StoredRead now;
            if (whole) {
                try {
                    readStored(*key, now);
                } catch (const RegistryError& e) {
                    whole = false;
                    damage = e.what();
                }
            }
            // Unchanged since loading, the table shown is the one to write; otherwise another
            // game saved in between, and this run's results join what it stored. A table that
            // cannot be read whole now is never the base: the one shown is written as it is,
            // and the stored data kept as it was first.
            const BestTable loaded{loadedNames_, loadedScores_};
            if (whole && !(now.table == loaded))
                table = replayed(now.table, newResults_);
            if (!whole || settingsUnread_)
                key->keepBackup();
            writeStored(*this, table, *key);
        } catch (...) {
            error = std::current_exception();
        }
        // A failed save outweighs a failed write: then nothing at all was kept.
        try {
            key->closeKey();
        } catch (const StoreChanged&) {
            if (!error && attempt < SaveAttempts)
                continue;
            error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        break;
    }
    // What the save kept aside (values of others that would take the file past its limit) is
    // said once, as a damaged file is.
    const std::string setAside = key->saveNotice();
    key->unlockStore();
    key.reset();
    if (error)
        std::rethrow_exception(error);
    // A load that stopped at an error reported it already.
    std::string report = !damage.empty() && !settingsUnread_ ? damage : std::string();
    if (!setAside.empty())
        report += (report.empty() ? "" : "\n") + setAside;
    settingsUnread_ = false;
    TopNames = loadedNames_ = table.names;
    TopScores = loadedScores_ = table.scores;
    newResults_.clear();
    if (!report.empty())
        throw RegistryError(report);
}
