// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key kept in a registry-format file, for systems without a registry: the whole
// file is read when the key is opened, and saved atomically once, when it is closed.
#pragma once

#include "settings/RegFile.h"
#include "settings/RegistryKey.h"

#include <string>

// Keys live under HKEY_CURRENT_USER; a path with or without its leading backslash counts from
// there. Other keys and values in the file are kept as they are.
//
// Opening reads the file. A missing file or key is no error (openError() stays empty). A file
// that cannot be read or is malformed makes openKeyReadOnly() fail with openError() =
// "Cannot read settings from '<file>': <reason>". openKey() then starts from an empty file
// instead, remembers the reason (readProblem()) and keeps the old file as settings.reg.bak at
// the save, so that nothing the user had is lost.
//
// closeKey() saves when a key opened with full access was changed (created, written with new
// data, a value removed), and throws "Cannot save settings to '<file>': <reason>" when the
// folder, the file or the backup cannot be written; the old file is then left as it was.
class RegFileKey : public RegistryKey {
public:
    explicit RegFileKey(std::string filePath);

    // $XDG_CONFIG_HOME/mnemora/settings.reg, with ~/.config when the variable is unset or not
    // an absolute path.
    static std::string defaultPath();

    const std::string& filePath() const { return path_; }
    std::string backupPath() const { return path_ + ".bak"; }
    // Why the last openKey() could not read the stored file; empty when it could.
    const std::string& readProblem() const { return readProblem_; }
    // True when the next save keeps the stored file as backupPath() first.
    bool backupPending() const { return backup_; }
    // Saving without the flushes to disk, for measuring the rest of the work.
    void setFlushToDisk(bool flush) { flush_ = flush; }

    bool openKeyReadOnly(const std::string& path) override;
    bool openKey(const std::string& path, bool canCreate) override;
    std::string openError() const override { return openError_; }

    bool valueExists(const std::string& name) override;
    RegType getDataType(const std::string& name) override;

    std::int32_t readInteger(const std::string& name) override;
    bool readBool(const std::string& name) override;
    std::string readString(const std::string& name) override;

    void writeInteger(const std::string& name, std::int32_t value) override;
    void writeBool(const std::string& name, bool value) override;
    void writeString(const std::string& name, const std::string& value) override;
    bool deleteValue(const std::string& name) override;

    void keepBackup() override { backup_ = true; }
    void closeKey() override;

private:
    enum class Access { Closed, ReadOnly, Full };

    // Reads the file into file_; false with openError_ set when it cannot.
    bool readFile();
    const RegValue* find(const std::string& name);
    void write(const std::string& name, RegType type, std::vector<std::uint8_t> data);
    void save();

    std::string path_;
    RegFile file_;
    std::string keyName_;
    Access access_ = Access::Closed;
    bool changed_ = false;
    bool backup_ = false;
    bool flush_ = true;
    std::string openError_;
    std::string readProblem_;
};
