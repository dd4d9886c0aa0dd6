// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the Qt suites of the settings: stored fixtures in a temporary config folder, the
// main window on the real settings file, and the saved file read back.
#pragma once

#include "TempConfig.h"
#include "app/MainForm.h"
#include "support/RecordingMidiPort.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace StoredSettings {

// A temporary config folder (XDG_CONFIG_HOME) for one test, with its settings file.
class Config {
public:
    QString path() const { return QString::fromStdString(temp_.settingsPath()); }
    QString backupPath() const { return path() + QStringLiteral(".bak"); }
    QString folder() const;
    QString configHome() const { return QString::fromStdString(temp_.configHome()); }

    // Stores a file holding the header, the game's key line and these value lines (UTF-8, as a
    // user might write it).
    void storeValues(const QStringList& valueLines) const;
    void storeBytes(const QByteArray& bytes) const;
    QByteArray bytes(const QString& file) const;
    QByteArray bytes() const { return bytes(path()); }

    // The value lines of the game's key in the saved file, as written there; "absent" when the
    // file does not exist, "malformed: ..." when it cannot be read as a registry file.
    QStringList storedValues() const;
    // The names of the files in the settings folder, sorted.
    QStringList files() const;

private:
    TempConfig temp_;
};

// A main window on the real settings store of the current config folder, with a MIDI device
// that opens or refuses as the log says.
std::unique_ptr<tMainForm> makeStoredForm(std::shared_ptr<MidiLog> midi = {});

// The same, except that its store gives up on the lock at once: a game whose wait ran out,
// without the wait.
std::unique_ptr<tMainForm> makeImpatientForm();

// What this process writes to standard error while it lives, for reading back.
class CapturedStandardError {
public:
    CapturedStandardError();
    ~CapturedStandardError();
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;
    QString text() const;

private:
    int saved_ = -1;
    int file_ = -1;
};

// The main window on the stored settings with its results window, MainForm and TopForm set
// while it lives.
struct StoredWindows {
    explicit StoredWindows(std::shared_ptr<MidiLog> midi = {});
    ~StoredWindows();
    StoredWindows(const StoredWindows&) = delete;
    StoredWindows& operator=(const StoredWindows&) = delete;

    std::unique_ptr<tMainForm> form;
};

// The four pad captions joined, "" for each pad whose caption was never set.
QString padCaptions(const tMainForm& form);
// 'S' slow, 'M' medium, 'F' fast for each checked speed item, so "M" is medium alone.
QString speedMarks(const tMainForm& form);
// Rows 1.. of the table as "name:score", a score below 0 as 0 (any such row is empty), trailing
// ":0" rows left out.
QStringList table(const tMainForm& form);
// Fills rows 1.. of the table from "name:score" texts, the rest empty.
void setTable(tMainForm& form, const QStringList& rows);

} // namespace StoredSettings
