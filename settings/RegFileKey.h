// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key kept in a registry-format file, for systems without a registry: the whole
// file is read when the key is opened, and saved atomically once, when it is closed.
#pragma once

#include "settings/FileLock.h"
#include "settings/FileSystem.h"
#include "settings/RegFile.h"

#include <string>
#include <vector>

// Keys live under HKEY_CURRENT_USER; a path with or without its leading backslash counts from
// there. Other keys and values in the file are kept as they are.
//
// Opening reads the file. A missing file or key is no error (openError() stays empty). A file
// that cannot be read, is malformed, is larger than MaxFileBytes or is no regular file (a
// folder, a FIFO, a device: never opened, so nothing there blocks the game) makes
// openKeyReadOnly() fail with openError() = "Cannot read settings from '<file>': <reason>".
// openKey() then starts from an empty file instead, remembers the reason (readProblem()) and
// keeps the old file as settings.reg.bak at the save, so that nothing the user had is lost:
// copied there, or moved there when it cannot be copied (too large, no read permission, not a
// regular file; then the name itself is moved, never what a link names). The copy is written
// before older backups rotate to .bak.1 ... .bak.4, so a failed one drops none; a file that is
// empty or the same as settings.reg.bak is not kept again.
//
// A settings.reg that is a symbolic link is followed: the file it names is read and replaced,
// and the link stays. Backups, the lock file and temporary files sit beside that file.
//
// A save writes regedit's own form (UTF-16LE with its byte-order mark, CRLF line ends), and
// never more than MaxFileBytes, so the game reads back what it wrote. Values the game does not
// own never cost a save: a file that would be larger is written with the game's key alone, or
// else with only the values written through this opening, and the whole old file is first
// copied as it is to the first free "<file>.too-large-<n>", which no rotation removes;
// saveNotice() then says so.
//
// closeKey() saves when a key opened with full access was changed (created, written with new
// data, a value removed), and throws "Cannot save settings to '<file>': <reason>" when the
// folder, the file or the backup cannot be written; the old file is then left as it was. When
// another program replaced the file after it was read, nothing is written and StoreChanged is
// thrown: the caller opens the key again and repeats its changes.
//
// An empty file path stands for a user without a home folder: nothing is stored, opening for
// reading finds no key, and opening for writing fails with "... no home folder".
class RegFileKey : public RawValueKey {
public:
    // A file above this size is not read: it is treated as unreadable.
    static constexpr std::uint64_t MaxFileBytes = 64u << 20;

    // The product's key is RegFileKey(defaultPath(), MaxFileBytes); tests reach the paths of a
    // file too large with small files through a smaller limit.
    explicit RegFileKey(std::string filePath, std::uint64_t maxFileBytes = MaxFileBytes)
        : path_(std::move(filePath)), maxBytes_(maxFileBytes) {}

    // $XDG_CONFIG_HOME/mnemora/settings.reg, with ~/.config when the variable is unset or not
    // an absolute path, the home folder being $HOME or else the account's; empty when there is
    // no absolute one.
    static std::string defaultPath();
    // The same from the given variables and account home folder (null when unset).
    static std::string pathFor(const char* xdgConfigHome, const char* home,
                               const char* accountHome);

    std::string openError() const override { return openError_; }
    std::string readProblem() const override { return readProblem_; }
    std::string saveNotice() const override { return saveNotice_; }

    bool deleteValue(const std::string& name) override;
    void keepBackup() override { backup_ = true; }
    void closeKey() override;

    // An flock on "<target>.lock", which exists only while it is held. While it is held,
    // opening the key also removes the temporary files of saves that were stopped part way.
    bool lockStore(std::chrono::milliseconds wait, bool forWriting) override;
    void unlockStore() override { lock_.release(); }

protected:
    bool open(const std::string& path, bool full, bool canCreate) override;
    const RegValue* stored(const std::string& name) override {
        return access_ == Access::Closed ? nullptr : key_->values.find(name);
    }
    void store(const std::string& name, RegType type, std::vector<std::uint8_t> data) override;

private:
    enum class Access { Closed, ReadOnly, Full };

    // The file that is read and replaced: the path after following its links.
    std::string targetPath() const;
    // Reads the file into file_; false with openError_ set when it cannot.
    bool readFile();
    // The bytes to save within the limit (see above); whole tells whether they hold the whole
    // file. Empty when not even the values written through this opening fit.
    std::vector<std::uint8_t> bytesWithinLimit(bool& whole) const;
    void save();

    std::string path_;
    std::uint64_t maxBytes_;
    RegFile file_;
    // The open key in file_, found once at the opening.
    RegKey* key_ = nullptr;
    // The names written through this opening: the values the game owns.
    std::vector<std::string> written_;
    Access access_ = Access::Closed;
    bool changed_ = false;
    bool backup_ = false;
    // The stored file cannot be copied (too large, not readable, not a regular file): its
    // backup is the file itself, moved aside.
    bool moveAside_ = false;
    // What the path names is no regular file: the name itself is moved, not a link's target.
    bool notRegular_ = false;
    // The file as it was read, to tell whether someone replaced it before the save.
    FileStamp stamp_;
    FileLock lock_;
    std::string openError_;
    std::string readProblem_;
    std::string saveNotice_;
};
