// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving the settings and the best results in the current user's settings key.
#include "app/MainForm.h"
#include "results/TopForm.h"
#include "settings/RegistryKey.h"

#include <QAction>

#include <exception>
#include <string>

namespace {

constexpr const char* SettingsKeyPath = "\\Software\\Mnemora";

std::string rowValue(const char* prefix, int row) {
    return prefix + std::to_string(row);
}

std::size_t at(int row) {
    return static_cast<std::size_t>(row);
}

std::unique_ptr<RegistryKey> makeKey(const MainFormDevices& devices) {
    return devices.registryKey ? devices.registryKey() : nullptr;
}

// What is read stays in force even when a later value cannot be read.
void readStored(tMainForm& form, RegistryKey& key, int& speedRead) {
    if (key.valueExists("Sound"))
        form.mSound->setChecked(key.readBool("Sound"));
    if (key.valueExists("SoundDif"))
        form.mSoundDif->setChecked(key.readBool("SoundDif"));
    // Only "Speed" and the scores are tested for their type: a wrong one is ignored.
    if (key.getDataType("Speed") == RegType::Dword)
        speedRead = key.readInteger("Speed");
    if (key.valueExists("Keys"))
        form.mKeys->setChecked(key.readBool("Keys"));
    form.ShowPadCaptions(form.mKeys->isChecked());
    for (int row = 1; row <= TopRows; ++row) {
        const std::string ctr = rowValue("Ctr", row);
        if (key.getDataType(ctr) == RegType::Dword)
            form.TopScores[at(row)] = key.readInteger(ctr);
        const std::string name = rowValue("Name", row);
        if (form.TopScores[at(row)] > 0 && key.valueExists(name))
            form.TopNames[at(row)] = QString::fromStdString(key.readString(name));
    }
}

void writeStored(const tMainForm& form, RegistryKey& key) {
    key.writeBool("Sound", form.mSound->isChecked());
    key.writeBool("SoundDif", form.mSoundDif->isChecked());
    key.writeInteger("Speed", form.mSpeedHigh->isChecked()  ? SpeedFast
                              : form.mSpeedLow->isChecked() ? SpeedSlow
                                                            : SpeedMedium);
    key.writeBool("Keys", form.mKeys->isChecked());
    for (int row = 1; row <= TopRows; ++row) {
        const std::string name = rowValue("Name", row);
        const std::string ctr = rowValue("Ctr", row);
        if (form.TopScores[at(row)] > 0) {
            key.writeString(name, form.TopNames[at(row)].toStdString());
            key.writeInteger(ctr, form.TopScores[at(row)]);
        } else {
            key.deleteValue(name);
            key.deleteValue(ctr);
        }
    }
}

// Ends the use of the key; an error of its own counts only when none came before it.
void release(std::unique_ptr<RegistryKey>& key, std::exception_ptr& error) {
    try {
        key->closeKey();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    key.reset();
}

} // namespace

void tMainForm::LoadSettings() {
    for (int row = 1; row <= TopRows; ++row) {
        TopNames[at(row)].clear();
        TopScores[at(row)] = 0;
    }
    int speedRead = SpeedMedium;

    std::exception_ptr error;
    if (std::unique_ptr<RegistryKey> key = makeKey(devices_)) {
        try {
            if (key->openKeyReadOnly(SettingsKeyPath)) {
                readStored(*this, *key, speedRead);
            } else if (!key->openError().empty()) {
                // A stored file that cannot be read is reported, never silently replaced.
                throw RegistryError(key->openError());
            }
        } catch (...) {
            error = std::current_exception();
            settingsUnread_ = true;
        }
        release(key, error);
    }

    // The menu, the tone output and the speed are made consistent on every path.
    if (mSound->isChecked())
        OpenTone();
    mSoundDif->setEnabled(mSound->isChecked());
    if (speedRead != SpeedSlow && speedRead != SpeedMedium && speedRead != SpeedFast)
        speedRead = SpeedMedium;
    mSpeedLow->setChecked(speedRead == SpeedSlow);
    mSpeedMid->setChecked(speedRead == SpeedMedium);
    mSpeedHigh->setChecked(speedRead == SpeedFast);

    if (error)
        std::rethrow_exception(error);
}

void tMainForm::SaveSettings() {
    std::unique_ptr<RegistryKey> key = makeKey(devices_);
    if (!key)
        return;
    if (!key->openKey(SettingsKeyPath, true)) {
        // Losing this run's settings and results unnoticed is worse than a message at exit.
        if (!key->openError().empty())
            throw RegistryError(key->openError());
        return;
    }

    std::exception_ptr error;
    try {
        // Values that were never read at start-up are about to be replaced or removed: the
        // stored data is kept as it was first.
        if (settingsUnread_)
            key->keepBackup();
        writeStored(*this, *key);
    } catch (...) {
        error = std::current_exception();
    }
    // A failed save outweighs a failed write: then nothing at all was kept.
    try {
        key->closeKey();
    } catch (...) {
        error = std::current_exception();
    }
    key.reset();
    if (error)
        std::rethrow_exception(error);
    settingsUnread_ = false;
}
