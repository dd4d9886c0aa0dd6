// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on disk: where it lives, what a save writes, what it keeps, and what the
// user is told when the file cannot be read or written.
#include "settings/RegFileKey.h"

#include "PermissionsEnforced.h"
#include "TempConfig.h"
#include "settings/Backups.h"
#include "settings/RegFile.h"
#include "settings/RegText.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* KeyPath = "\\Software\\Mnemora";

Bytes utf8File(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
Bytes utf16File(std::string_view text) {
    std::u16string units = u"\uFEFF";
    units += utf16FromUtf8(text);
    return utf16leBytes(units);
}

Bytes contentsOf(const std::string& path) {
    Bytes bytes;
    EXPECT_EQ(readFileBytes(path, bytes), ReadResult::Read) << path;
    return bytes;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file-size limit (as `ulimit -f` sets one) for as long as it lives, with SIGXFSZ ignored as
// the game ignores it, so that a write past the limit fails with "File too large" as on a full
// disk; both are restored at its end, also when an assertion leaves the test early.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &saved_) == 0) {
            rlimit small = saved_;
            small.rlim_cur = bytes;
            set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        }
    }
    ~FileSizeLimit() {
        if (set_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
        }
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
    void (*previousHandler_)(int) = SIG_DFL;
};

const std::string Header = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string OurKey = "[HKEY_CURRENT_USER\\Software\\Mnemora]\r\n";

class RegFileKeyStore : public ::testing::Test {
protected:
    std::string path() const { return config.settingsPath(); }
    std::string folder() const { return config.configHome() + "/mnemora"; }

    // Writes Sound = 1 through a key opened for writing; returns what closing it threw.
    std::string saveSound() {
        RegFileKey key(path());
        EXPECT_TRUE(key.openKey(KeyPath, true)) << key.openError();
        key.writeBool("Sound", true);
        try {
            key.closeKey();
        } catch (const RegistryError& e) {
            return e.what();
        }
        return "";
    }

    TempConfig config;
};

struct PathCase {
    const char* label;
    const char* xdg; // null: unset
    const char* home;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const PathCase& c) {
    return out << c.label;
}

const PathCase PathCases[] = {
    {"XdgConfigHome", "/x/conf", "/home/u", "/x/conf/mnemora/settings.reg"},
    {"XdgConfigHomeWithSlash", "/x/conf/", "/home/u", "/x/conf/mnemora/settings.reg"},
    {"XdgUnset", nullptr, "/home/u", "/home/u/.config/mnemora/settings.reg"},
    {"XdgEmpty", "", "/home/u", "/home/u/.config/mnemora/settings.reg"},
    {"XdgRelative", "conf", "/home/u", "/home/u/.config/mnemora/settings.reg"},
};

class ConfigPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ConfigPath, followsXdgConfigHomeOnlyWhenAbsolute) {
    const PathCase& c = GetParam();
    const TempConfig restoresXdg;
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (c.xdg) {
        ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(RegFileKey::defaultPath(), c.expected);
    ::setenv("HOME", savedHome.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigPath, ::testing::ValuesIn(PathCases),
                         [](const auto& row) { return std::string(row.param.label); });

// Catches a first save that fails on a missing folder or leaves its temporary file behind.
TEST_F(RegFileKeyStore, firstSaveCreatesTheFolderAndWritesTheExactFile) {
    RegFileKey key(path());
    ASSERT_TRUE(key.openKey(KeyPath, true));
    key.writeBool("Sound", false);
    key.writeInteger("Speed", 2);
    key.writeString("Name1", "Ödön \"Ö\" \\");
    key.closeKey();

    EXPECT_EQ(contentsOf(path()), utf16File(Header + OurKey +
                                            "\"Sound\"=dword:00000000\r\n"
                                            "\"Speed\"=dword:00000002\r\n"
                                            "\"Name1\"=\"Ödön \\\"Ö\\\" \\\\\"\r\n"
                                            "\r\n"));
    EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"settings.reg"});
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// The save happens once, at closeKey, and only when something changed.
TEST_F(RegFileKeyStore, savesAtCloseAndOnlyWhatChanged) {
    const Bytes original = utf8File("Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_CURRENT_USER\\Software\\Mnemora]\n"
                                    "\"Sound\"=dword:1\n\"Name1\"=\"Ági\"\n");
    writeFile(path(), original);

    RegFileKey key(path());
    ASSERT_TRUE(key.openKey(KeyPath, true));
    key.writeBool("Sound", true);
    key.writeString("Name1", "Ági");
    EXPECT_FALSE(key.deleteValue("Name2"));
    key.closeKey();
    EXPECT_EQ(contentsOf(path()), original) << "rewritten though nothing changed";

    ASSERT_TRUE(key.openKey(KeyPath, true));
    key.writeBool("Sound", false);
    EXPECT_EQ(contentsOf(path()), original) << "saved before closeKey";
    key.closeKey();
    EXPECT_EQ(contentsOf(path()), utf16File(Header + OurKey +
                                            "\"Sound\"=dword:00000000\r\n"
                                            "\"Name1\"=\"Ági\"\r\n\r\n"));
}

// Catches a save that loses or reorders what another program or the user put in the file.
TEST_F(RegFileKeyStore, otherKeysAndValuesAreKeptInTheirOrder) {
    writeFile(path(), utf8File("Windows Registry Editor Version 5.00\n\n"
                               "; kept by nobody\n"
                               "[HKEY_CURRENT_USER\\Software\\Other]\n"
                               "\"Colour\"=\"blue\"\n\n"
                               "[HKEY_CURRENT_USER\\Software\\MNEMORA]\n"
                               "\"Zeta\"=hex:01,02\n"
                               "\"sound\"=dword:1\n"
                               "\"Alpha\"=hex(2):41,00,00,00\n"
                               "\"Name5\"=\"x\"\n\n"
                               "[HKEY_CURRENT_USER\\Software\\Mnemora\\Sub]\n"
                               "@=dword:7\n"));
    RegFileKey key(path());
    ASSERT_TRUE(key.openKey(KeyPath, true));
    key.writeBool("Sound", false);
    key.writeInteger("Ctr1", 12);
    EXPECT_TRUE(key.deleteValue("Name5"));
    key.closeKey();

    EXPECT_EQ(contentsOf(path()),
              utf16File(Header + "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                                 "\"Colour\"=\"blue\"\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\MNEMORA]\r\n"
                                 "\"Zeta\"=hex:01,02\r\n"
                                 "\"sound\"=dword:00000000\r\n"
                                 "\"Alpha\"=hex(2):41,00,00,00\r\n"
                                 "\"Ctr1\"=dword:0000000c\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Mnemora\\Sub]\r\n"
                                 "@=dword:00000007\r\n\r\n"));
}

TEST_F(RegFileKeyStore, keyAbsentFromAnExistingFileIsAddedAfterTheOthers) {
    writeFile(path(), utf8File("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n"));
    RegFileKey key(path());
    EXPECT_FALSE(key.openKeyReadOnly(KeyPath));
    EXPECT_EQ(key.openError(), "");
    EXPECT_EQ(saveSound(), "");
    EXPECT_EQ(contentsOf(path()), utf16File(Header + "[HKEY_CURRENT_USER\\A]\r\n\r\n" + OurKey +
                                            "\"Sound\"=dword:00000001\r\n\r\n"));
}

// The user must learn where and why, and the file must survive as settings.reg.bak.
TEST_F(RegFileKeyStore, malformedFileIsReportedWithItsLineAndKeptAsBackup) {
    const Bytes original = utf8File("Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_CURRENT_USER\\Software\\Mnemora]\n"
                                    "\"Sound\"=dword:1\n"
                                    "\"Ctr1\"=dword:xyz\n");
    writeFile(path(), original);
    const std::string problem =
        "Cannot read settings from '" + path() + "': line 5: a dword needs 1 to 8 hex digits";

    RegFileKey key(path());
    EXPECT_FALSE(key.openKeyReadOnly(KeyPath));
    EXPECT_EQ(key.openError(), problem);
    EXPECT_FALSE(key.openKey(KeyPath, false));
    EXPECT_EQ(key.openError(), problem);

    ASSERT_TRUE(key.openKey(KeyPath, true));
    EXPECT_EQ(key.openError(), "");
    EXPECT_EQ(key.readProblem(), problem);
    EXPECT_FALSE(key.valueExists("Sound"));
    key.writeInteger("Speed", 3);
    key.closeKey();

    EXPECT_EQ(contentsOf(path() + ".bak"), original);
    EXPECT_EQ(contentsOf(path()), utf16File(Header + OurKey + "\"Speed\"=dword:00000003\r\n\r\n"));
    EXPECT_EQ(filesIn(folder()), (std::vector<std::string>{"settings.reg", "settings.reg.bak"}));
}

// A caller that could not read every value asks for the copy; an older copy moves to .bak.1.
TEST_F(RegFileKeyStore, keepBackupKeepsTheReadableFileBeforeItIsReplaced) {
    writeFile(path() + ".bak", utf8File("older copy"));
    writeFile(path(), utf16File(Header + OurKey + "\"Sound\"=\"on\"\r\n\r\n"));
    const Bytes original = contentsOf(path());

    RegFileKey key(path());
    ASSERT_TRUE(key.openKey(KeyPath, true));
    key.keepBackup();
    key.writeBool("Sound", false);
    key.closeKey();

    EXPECT_EQ(contentsOf(path() + ".bak"), original);
    EXPECT_EQ(contentsOf(path() + ".bak.1"), utf8File("older copy"));
    EXPECT_EQ(contentsOf(path()), utf16File(Header + OurKey + "\"Sound\"=dword:00000000\r\n\r\n"));
}

enum class Obstruction { Folder, Fifo, Socket, LinkToADevice };

std::ostream& operator<<(std::ostream& out, Obstruction o) {
    const char* names[] = {"Folder", "Fifo", "Socket", "LinkToADevice"};
    return out << names[static_cast<int>(o)];
}

class NotAFile : public ::testing::TestWithParam<Obstruction> {
protected:
    TempConfig config;
};

// Something other than a file at the settings path is never opened (a FIFO would block the game
// for ever, a device could act on being opened). It is reported, the game starts at once, and
// the save moves the name itself aside as the backup, never what a link names, so the run's
// settings are saved.
TEST_P(NotAFile, isReportedAndMovedAsideByTheSave) {
    const std::string path = config.settingsPath();
    const std::string folder = config.configHome() + "/mnemora";
    fs::create_directories(folder);
    std::string device;
    switch (GetParam()) {
    case Obstruction::Folder:
        fs::create_directories(path);
        break;
    case Obstruction::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Obstruction::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path) << "temporary folder too deep";
        std::copy(path.begin(), path.end(), address.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        break;
    }
    case Obstruction::LinkToADevice:
        // A device node of its own where this user may make one, so that a fault renames that
        // one and not the system's.
        device = config.root() + "/null";
        if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            device = "/dev/null";
        }
        fs::create_symlink(device, path);
        break;
    }
    const bool isFolder = GetParam() == Obstruction::Folder;

    RegFileKey key(path);
    EXPECT_FALSE(key.openKeyReadOnly(KeyPath));
    EXPECT_EQ(key.openError(), "Cannot read settings from '" + path +
                                   "': " + (isFolder ? "Is a directory" : "not a regular file"));
    ASSERT_TRUE(key.openKey(KeyPath, true));
    key.writeBool("Sound", true);
    EXPECT_NO_THROW(key.closeKey());

    EXPECT_EQ(contentsOf(path), utf16File(Header + OurKey + "\"Sound\"=dword:00000001\r\n\r\n"));
    struct stat kept {};
    ASSERT_EQ(::lstat((path + ".bak").c_str(), &kept), 0);
    switch (GetParam()) {
    case Obstruction::Folder:
        EXPECT_TRUE(S_ISDIR(kept.st_mode));
        break;
    case Obstruction::Fifo:
        EXPECT_TRUE(S_ISFIFO(kept.st_mode));
        break;
    case Obstruction::Socket:
        EXPECT_TRUE(S_ISSOCK(kept.st_mode));
        break;
    case Obstruction::LinkToADevice:
        EXPECT_TRUE(S_ISLNK(kept.st_mode));
        EXPECT_TRUE(fs::exists(device)) << "the device itself was moved";
        break;
    }
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"settings.reg", "settings.reg.bak"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFile,
                         ::testing::Values(Obstruction::Folder, Obstruction::Fifo,
                                           Obstruction::Socket, Obstruction::LinkToADevice));

// A file this user may not read, in a folder where it may write: moved aside whole as the
// backup, so that the run's settings are saved and the file is kept as it was.
TEST_F(RegFileKeyStore, fileWithoutReadPermissionIsReportedAndMovedAside) {
    const Bytes original = utf16File(Header + OurKey + "\"Sound\"=dword:00000000\r\n\r\n");
    writeFile(path(), original);
    fs::permissions(path(), fs::perms::none);
    std::string opened;
    std::string saved;
    {
        const PermissionsEnforced enforced;
        if (std::ifstream(path()).is_open()) {
            GTEST_SKIP() << "this user reads files without read permission";
        }
        RegFileKey key(path());
        EXPECT_FALSE(key.openKeyReadOnly(KeyPath));
        opened = key.openError();
        saved = saveSound();
    }
    EXPECT_EQ(opened, "Cannot read settings from '" + path() + "': Permission denied");
    EXPECT_EQ(saved, "");
    fs::permissions(path() + ".bak", fs::perms::owner_read);
    EXPECT_EQ(contentsOf(path() + ".bak"), original);
    EXPECT_EQ(contentsOf(path()), utf16File(Header + OurKey + "\"Sound\"=dword:00000001\r\n\r\n"));
    EXPECT_EQ(filesIn(folder()), (std::vector<std::string>{"settings.reg", "settings.reg.bak"}));
}

// Catches a failed save that is silent, damages the old file or leaves a temporary file.
TEST_F(RegFileKeyStore, readOnlyFolderReportsTheSaveAndKeepsTheOldFile) {
    const Bytes original = utf16File(Header + OurKey + "\"Sound\"=dword:00000000\r\n\r\n");
    writeFile(path(), original);
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string saved;
    {
        const PermissionsEnforced enforced;
        if (std::ofstream(folder() + "/probe").is_open()) {
            fs::remove(folder() + "/probe");
            GTEST_SKIP() << "this user writes into read-only folders";
        }
        saved = saveSound();
    }
    EXPECT_EQ(saved, "Cannot save settings to '" + path() + "': Permission denied");
    EXPECT_EQ(contentsOf(path()), original);
    EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"settings.reg"});
}

TEST_F(RegFileKeyStore, folderThatCannotBeCreatedIsReported) {
    writeFile(folder(), utf8File("a file where the folder belongs"));
    EXPECT_EQ(saveSound(), "Cannot save settings to '" + path() + "': Not a directory");
    EXPECT_EQ(contentsOf(folder()), utf8File("a file where the folder belongs"));
}

// A full disk, simulated with a file size limit: the write fails part way, the old file stays
// whole and the partial new one is removed.
TEST_F(RegFileKeyStore, failedWriteLeavesTheOldFileWhole) {
    const Bytes original = utf16File(Header + OurKey + "\"Sound\"=dword:00000000\r\n\r\n");
    writeFile(path(), original);
    RegFileKey key(path());
    ASSERT_TRUE(key.openKey(KeyPath, true));
    key.writeString("Name1", std::string(4000, 'x'));

    std::string error;
    {
        const FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.set());
        try {
            key.closeKey();
        } catch (const RegistryError& e) {
            error = e.what();
        }
    }

    EXPECT_EQ(error, "Cannot save settings to '" + path() + "': File too large");
    EXPECT_EQ(contentsOf(path()), original);
    EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"settings.reg"});
}

// closeKey runs on the error path too: what was written before a failed write is saved.
TEST_F(RegFileKeyStore, writesBeforeAFailedWriteAreSavedAtClose) {
    RegFileKey key(path());
    ASSERT_TRUE(key.openKey(KeyPath, true));
    key.writeBool("Sound", true);
    try {
        key.writeString("Name\n1", "x");
        ADD_FAILURE() << "a value name with a line break was written";
    } catch (const RegistryError& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'Name\n1'");
    }
    key.closeKey();
    EXPECT_EQ(contentsOf(path()), utf16File(Header + OurKey + "\"Sound\"=dword:00000001\r\n\r\n"));
}

TEST_F(RegFileKeyStore, saveKeepsThePermissionsTheUserGaveTheFile) {
    writeFile(path(), utf16File(Header + OurKey));
    fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(saveSound(), "");
    EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

struct HomeCase {
    const char* label;
    const char* xdg;
    const char* home;
    const char* account; // the password entry's home folder
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const HomeCase& c) {
    return out << c.label;
}

const HomeCase HomeCases[] = {
    {"AccountHome", nullptr, nullptr, "/home/acct", "/home/acct/.config/mnemora/settings.reg"},
    {"HomeBeforeAccount", nullptr, "/home/u", "/home/acct", "/home/u/.config/mnemora/settings.reg"},
    {"NoHomeAtAll", nullptr, nullptr, nullptr, ""},
    {"OnlyRelativeHomes", "conf", "home", "acct", ""},
    {"EmptyHomes", "", "", "", ""},
};

class HomeFolder : public ::testing::TestWithParam<HomeCase> {};

// Catches a relative path (the settings written into whatever folder the game started in).
TEST_P(HomeFolder, settingsLiveUnderAnAbsoluteHomeOrNowhere) {
    const HomeCase& c = GetParam();
    EXPECT_EQ(RegFileKey::pathFor(c.xdg, c.home, c.account), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HomeFolder, ::testing::ValuesIn(HomeCases),
                         [](const auto& row) { return std::string(row.param.label); });

// Without a home folder loading is a first run, and saving says why nothing can be kept;
// nothing is written anywhere, the current folder included.
TEST_F(RegFileKeyStore, withoutAHomeFolderLoadingIsAFirstRunAndSavingIsRefused) {
    const fs::path working = fs::current_path();
    fs::create_directories(config.root() + "/cwd");
    fs::current_path(config.root() + "/cwd");
    RegFileKey key("");
    EXPECT_FALSE(key.openKeyReadOnly(KeyPath));
    EXPECT_EQ(key.openError(), "");
    EXPECT_FALSE(key.lockStore(std::chrono::milliseconds(0), true));
    EXPECT_FALSE(key.openKey(KeyPath, true));
    EXPECT_EQ(key.openError(),
              "Cannot save settings to '~/.config/mnemora/settings.reg': no home folder");
    key.closeKey();
    fs::current_path(working);
    EXPECT_TRUE(fs::is_empty(config.root() + "/cwd"));
}

// Two faulty files in a row: catches the second backup written over the first, which held
// names that only it had. Five are kept, and only the oldest goes when a sixth comes.
TEST_F(RegFileKeyStore, backupsRotateAndOnlyTheOldestOfFiveIsDropped) {
    const auto faulty = [](int n) { return utf8File("not a settings file " + std::to_string(n)); };
    for (int n = 1; n <= 6; ++n) {
        writeFile(path(), faulty(n));
        EXPECT_EQ(saveSound(), "") << n;
        EXPECT_EQ(contentsOf(path() + ".bak"), faulty(n)) << n;
        if (n == 2) {
            EXPECT_EQ(contentsOf(path() + ".bak.1"), faulty(1));
        }
    }
    EXPECT_EQ(contentsOf(path() + ".bak.1"), faulty(5));
    EXPECT_EQ(contentsOf(path() + ".bak.2"), faulty(4));
    EXPECT_EQ(contentsOf(path() + ".bak.3"), faulty(3));
    EXPECT_EQ(contentsOf(path() + ".bak.4"), faulty(2));
    EXPECT_EQ(filesIn(folder()),
              (std::vector<std::string>{"settings.reg", "settings.reg.bak", "settings.reg.bak.1",
                                        "settings.reg.bak.2", "settings.reg.bak.3",
                                        "settings.reg.bak.4"}));
}

// A backup that cannot be written (a full disk, here a file-size limit) is written before the
// rotation moves anything: catches the oldest backup dropped for a new one that never came.
TEST_F(RegFileKeyStore, failedBackupDropsNoOlderOne) {
    const auto older = [](int n) { return utf8File("older backup " + std::to_string(n)); };
    for (int n = 0; n < BackupCount; ++n) {
        writeFile(path() + ".bak" + (n == 0 ? "" : "." + std::to_string(n)), older(n));
    }
    writeFile(path(), utf8File("not a settings file, " + std::string(4000, 'x')));

    std::string error;
    {
        const FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.set());
        error = saveSound();
    }

    EXPECT_EQ(error, "Cannot save settings to '" + path() + "': cannot keep the old file as '" +
                         path() + ".bak': File too large");
    for (int n = 0; n < BackupCount; ++n) {
        EXPECT_EQ(contentsOf(path() + ".bak" + (n == 0 ? "" : "." + std::to_string(n))), older(n))
            << n;
    }
    EXPECT_EQ(filesIn(folder()).size(), 6u) << "a temporary file was left";
}

// The same faulty file met by two runs is kept once, and an empty one not at all: catches
// backups that push out distinct older ones for nothing.
TEST_F(RegFileKeyStore, sameOrEmptyFileTakesNoBackupSlot) {
    writeFile(path(), utf8File("not a settings file"));
    EXPECT_EQ(saveSound(), "");
    writeFile(path(), utf8File("not a settings file"));
    EXPECT_EQ(saveSound(), "");
    writeFile(path(), Bytes{});
    EXPECT_EQ(saveSound(), "");
    EXPECT_EQ(contentsOf(path() + ".bak"), utf8File("not a settings file"));
    EXPECT_EQ(filesIn(folder()), (std::vector<std::string>{"settings.reg", "settings.reg.bak"}));
}

// A file over the limit is never read into memory: it is reported as unreadable and moved
// aside whole (the same file, not a copy) when the next save replaces it.
TEST_F(RegFileKeyStore, oversizedFileIsUnreadableAndMovedAsideAtTheSave) {
    writeFile(path(), utf8File(Header));
    fs::resize_file(path(), RegFileKey::MaxFileBytes + 1); // sparse: takes no disk space
    struct stat before {};
    ASSERT_EQ(::stat(path().c_str(), &before), 0);

    RegFileKey key(path());
    EXPECT_FALSE(key.openKeyReadOnly(KeyPath));
    EXPECT_EQ(key.openError(),
              "Cannot read settings from '" + path() + "': the file is larger than 64 MB");
    EXPECT_EQ(saveSound(), "");

    struct stat backup {};
    ASSERT_EQ(::stat((path() + ".bak").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_ino, before.st_ino);
    EXPECT_EQ(static_cast<std::uint64_t>(backup.st_size), RegFileKey::MaxFileBytes + 1);
    EXPECT_EQ(contentsOf(path()), utf16File(Header + OurKey + "\"Sound\"=dword:00000001\r\n\r\n"));
}

enum class Outsize { TabsInTheGamesKey, HexOnOneLineInAnotherKey };

std::ostream& operator<<(std::ostream& out, Outsize o) {
    return out << (o == Outsize::TabsInTheGamesKey ? "TabsInTheGamesKey"
                                                   : "HexOnOneLineInAnotherKey");
}

class ValuesOfOthers : public ::testing::TestWithParam<Outsize> {
protected:
    // Opens the game's key, writes Sound and saves; returns what closing threw, else the
    // notice of the save.
    std::string saveSound(bool sound) {
        RegFileKey key(config.settingsPath());
        EXPECT_TRUE(key.openKey(KeyPath, true)) << key.openError();
        key.writeBool("Sound", sound);
        try {
            key.closeKey();
        } catch (const RegistryError& e) {
            return std::string("error: ") + e.what();
        }
        return key.saveNotice();
    }

    TempConfig config;
};

// Files the game reads whose rewrite in regedit's form (UTF-16, folded hex, CRLF) would pass the
// limit, because of values the game does not own: 12 M tab characters in a string of the game's
// key (written as hex(1), some 6 bytes a character), or hex data on one line in another key.
// Catches every later save failing with "the settings would be larger than 64 MB", and what is
// left out being lost or rotated away with the backups. The game's values are saved, the file
// as it was is kept in settings.reg.too-large-1 (the next one in -2), and the save says so once.
TEST_P(ValuesOfOthers, thatWouldPassTheLimitAreSetAsideAndSaid) {
    const std::string path = config.settingsPath();
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    std::string saved;
    if (GetParam() == Outsize::TabsInTheGamesKey) {
        text += "[HKEY_CURRENT_USER\\Software\\Mnemora]\n\"Keys\"=dword:00000001\n\"Notes\"=\"" +
                std::string(12u << 20, '\t') + "\"\n";
        // Only what this save wrote: the rest of the game's key holds the large value.
        saved = Header + OurKey + "\"Sound\"=dword:00000001\r\n\r\n";
    } else {
        text += "[HKEY_CURRENT_USER\\Other]\n\"Blob\"=hex:";
        const std::size_t count = (RegFileKey::MaxFileBytes - 200) / 3;
        text.reserve(RegFileKey::MaxFileBytes);
        for (std::size_t i = 0; i < count; ++i) {
            text += i == 0 ? "ab" : ",ab";
        }
        text += "\n\n[HKEY_CURRENT_USER\\Software\\Mnemora]\n\"Keys\"=dword:00000001\n";
        // The game's key alone, with the values of others in it.
        saved = Header + OurKey + "\"Keys\"=dword:00000001\r\n\"Sound\"=dword:00000001\r\n\r\n";
    }
    const Bytes original(text.begin(), text.end());
    text = std::string();
    writeFile(path, original);
    ASSERT_LE(fs::file_size(path), RegFileKey::MaxFileBytes);
    const std::string notice = "Settings saved to '" + path +
                               "' without the rest of the file, which would make it larger than "
                               "64 MB; the file as it was is kept in '" +
                               path + ".too-large-1'";

    EXPECT_EQ(saveSound(true), notice);
    EXPECT_EQ(contentsOf(path), utf16File(saved));
    EXPECT_EQ(contentsOf(path + ".too-large-1"), original);
    // Said once: the next save is an ordinary one.
    EXPECT_EQ(saveSound(false), "");
    // No rotation of backups removes it.
    for (int n = 0; n < BackupCount + 1; ++n) {
        writeFile(path, utf8File("not a settings file " + std::to_string(n)));
        EXPECT_EQ(saveSound(true), "");
    }
    EXPECT_EQ(filesIn(config.configHome() + "/mnemora"),
              (std::vector<std::string>{"settings.reg", "settings.reg.bak", "settings.reg.bak.1",
                                        "settings.reg.bak.2", "settings.reg.bak.3",
                                        "settings.reg.bak.4", "settings.reg.too-large-1"}));
    // Nor does the next file set aside.
    writeFile(path, original);
    EXPECT_EQ(saveSound(false).substr(notice.size() - 3), "-2'");
    EXPECT_EQ(contentsOf(path + ".too-large-2"), original);
    EXPECT_EQ(contentsOf(path + ".too-large-1"), original);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ValuesOfOthers,
                         ::testing::Values(Outsize::TabsInTheGamesKey,
                                           Outsize::HexOnOneLineInAnotherKey));

// The game's own values are never set aside: when even they would pass the limit, the save
// fails and says why, and the old file stays as it was.
TEST_F(RegFileKeyStore, ownValuesPastTheLimitFailTheSaveAndKeepTheOldFile) {
    const Bytes original = utf16File(Header + OurKey + "\"Sound\"=dword:00000000\r\n\r\n");
    writeFile(path(), original);
    RegFileKey key(path(), 1000);
    ASSERT_TRUE(key.openKey(KeyPath, true));
    key.writeString("Name1", std::string(1000, 'x'));
    try {
        key.closeKey();
        ADD_FAILURE() << "saved";
    } catch (const RegistryError& e) {
        EXPECT_STREQ(e.what(), ("Cannot save settings to '" + path() +
                                "': the settings would be larger than 1000 bytes")
                                   .c_str());
    }
    EXPECT_EQ(contentsOf(path()), original);
    EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"settings.reg"});
}

// Users who keep their configuration elsewhere link settings.reg to it. Catches the link
// replaced by a plain file, which leaves the real one stale.
TEST_F(RegFileKeyStore, saveGoesThroughALinkAndKeepsIt) {
    const std::string dotfiles = config.root() + "/dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(folder());
    writeFile(dotfiles + "/mnemora.reg", utf8File("broken, to make a backup"));
    fs::create_symlink("../../dotfiles/mnemora.reg", path());

    EXPECT_EQ(saveSound(), "");
    EXPECT_TRUE(fs::is_symlink(path()));
    EXPECT_EQ(fs::read_symlink(path()), "../../dotfiles/mnemora.reg");
    EXPECT_EQ(contentsOf(dotfiles + "/mnemora.reg"),
              utf16File(Header + OurKey + "\"Sound\"=dword:00000001\r\n\r\n"));
    // The backup sits beside the file itself, and nothing else was left anywhere.
    EXPECT_EQ(contentsOf(dotfiles + "/mnemora.reg.bak"), utf8File("broken, to make a backup"));
    EXPECT_EQ(filesIn(dotfiles), (std::vector<std::string>{"mnemora.reg", "mnemora.reg.bak"}));
    EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"settings.reg"});
}

// A child process that stays until its pipe closes; its pid is a running program's.
struct LiveChild {
    LiveChild() {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[1]);
            char byte;
            static_cast<void>(::read(fds[0], &byte, 1));
            ::_exit(0);
        }
        ::close(fds[0]);
        writeEnd = fds[1];
    }
    ~LiveChild() {
        ::close(writeEnd);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    int writeEnd = -1;
};

pid_t endedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Saves stopped part way leave their temporary files; catches them piling up. Under the lock,
// opening removes those of ended programs, and leaves those a running save may still own.
TEST_F(RegFileKeyStore, temporaryFilesOfStoppedSavesAreRemovedUnderTheLock) {
    writeFile(path(), utf16File(Header + OurKey));
    const LiveChild running;
    const auto temporary = [&](pid_t pid, int n) {
        return path() + ".new-" + std::to_string(pid) + "-" + std::to_string(n) + "-1";
    };
    const pid_t endedPid = endedProcess();
    const std::string ended = temporary(endedPid, 1);
    // A backup is written to a temporary file of its own beside it first.
    const std::string endedBackup = path() + ".bak.new-" + std::to_string(endedPid) + "-5-1";
    writeFile(endedBackup, utf8File("partial backup"));
    const std::string oursStopped = temporary(::getpid(), 2);
    const std::string oursWriting = temporary(::getpid(), 3);
    const std::string othersRunning = temporary(running.pid, 4);
    for (const std::string& file : {ended, oursStopped, oursWriting, othersRunning}) {
        writeFile(file, utf8File("partial"));
    }
    // A save that is writing holds its file locked.
    const int writing = ::open(oursWriting.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(writing, LOCK_EX), 0);

    RegFileKey unlocked(path());
    ASSERT_TRUE(unlocked.openKeyReadOnly(KeyPath));
    unlocked.closeKey();
    EXPECT_EQ(filesIn(folder()).size(), 6u) << "removed without the lock";

    RegFileKey key(path());
    ASSERT_TRUE(key.lockStore(std::chrono::milliseconds(0), false));
    ASSERT_TRUE(key.openKeyReadOnly(KeyPath));
    key.closeKey();
    key.unlockStore();
    ::close(writing);
    EXPECT_EQ(filesIn(folder()),
              (std::vector<std::string>{"settings.reg", fs::path(oursWriting).filename().string(),
                                        fs::path(othersRunning).filename().string()}));
}

// One lock for every key on the same file, in this process and in others; it leaves no file.
TEST_F(RegFileKeyStore, storeLockIsExclusiveAndLeavesNoFile) {
    writeFile(path(), utf16File(Header + OurKey));
    RegFileKey first(path());
    ASSERT_TRUE(first.lockStore(std::chrono::milliseconds(0), true));

    RegFileKey second(path());
    EXPECT_FALSE(second.lockStore(std::chrono::milliseconds(30), true));
    const pid_t child = ::fork();
    if (child == 0) {
        RegFileKey other(path());
        ::_exit(other.lockStore(std::chrono::milliseconds(30), true) ? 1 : 0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another program took it";

    first.unlockStore();
    EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"settings.reg"});
    EXPECT_TRUE(second.lockStore(std::chrono::milliseconds(0), true));
    second.unlockStore();
    EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"settings.reg"});
}

// The lock is taken beside the file a link names.
TEST_F(RegFileKeyStore, lockFileSitsBesideTheLinkedFile) {
    const std::string dotfiles = config.root() + "/dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(folder());
    fs::create_symlink(dotfiles + "/mnemora.reg", path());
    RegFileKey key(path());
    ASSERT_TRUE(key.lockStore(std::chrono::milliseconds(0), true));
    EXPECT_TRUE(fs::exists(dotfiles + "/mnemora.reg.lock"));
    EXPECT_EQ(fs::status(dotfiles + "/mnemora.reg.lock").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    key.unlockStore();
    EXPECT_FALSE(fs::exists(dotfiles + "/mnemora.reg.lock"));
}

enum class LockObstruction { Folder, LinkToAFile, DanglingLink, Fifo };

class LockPathTaken : public ::testing::TestWithParam<LockObstruction> {
protected:
    TempConfig config;
};

// Whatever else has the lock file's name (put there by mistake or on purpose) is moved aside,
// or removed when it is a link, and the lock is taken as usual: catches saves that go ahead
// without the lock because its file cannot be opened, or a FIFO that blocks the game.
TEST_P(LockPathTaken, isMovedAsideAndTheLockWorks) {
    const std::string path = config.settingsPath();
    const std::string lock = path + ".lock";
    const std::string folder = config.configHome() + "/mnemora";
    fs::create_directories(folder);
    const std::string elsewhere = config.root() + "/elsewhere";
    writeFile(elsewhere, utf8File("someone's file"));
    switch (GetParam()) {
    case LockObstruction::Folder:
        fs::create_directories(lock + "/inside");
        break;
    case LockObstruction::LinkToAFile:
        fs::create_symlink(elsewhere, lock);
        break;
    case LockObstruction::DanglingLink:
        fs::create_symlink(config.root() + "/nothing", lock);
        break;
    case LockObstruction::Fifo:
        ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        break;
    }

    RegFileKey first(path);
    ASSERT_TRUE(first.lockStore(std::chrono::milliseconds(0), true));
    RegFileKey second(path);
    EXPECT_FALSE(second.lockStore(std::chrono::milliseconds(0), true)) << "not exclusive";
    first.unlockStore();

    EXPECT_EQ(contentsOf(elsewhere), utf8File("someone's file"));
    EXPECT_FALSE(fs::exists(config.root() + "/nothing"));
    const bool kept = GetParam() == LockObstruction::Folder || GetParam() == LockObstruction::Fifo;
    EXPECT_EQ(filesIn(folder), kept ? std::vector<std::string>{"settings.reg.lock.moved-1"}
                                    : std::vector<std::string>{});
    if (GetParam() == LockObstruction::Folder) {
        EXPECT_TRUE(fs::is_directory(lock + ".moved-1/inside"));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockPathTaken,
                         ::testing::Values(LockObstruction::Folder, LockObstruction::LinkToAFile,
                                           LockObstruction::DanglingLink, LockObstruction::Fifo));

} // namespace
