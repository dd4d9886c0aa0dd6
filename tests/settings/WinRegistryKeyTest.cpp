// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The registry store's own behaviour beyond the shared contract: its open errors name the key
// and the system's reason, and its key paths count from HKEY_CURRENT_USER.
#include "settings/WinRegistryKey.h"

#include "RegistryKeyContract.h"
#include "settings/RegFile.h"
#include "settings/RegText.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <knownfolders.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>

#include <array>
#include <chrono>
#include <thread>

namespace {

std::wstring wide(std::string_view text) {
    const std::u16string units = utf16FromUtf8(text);
    return std::wstring(units.begin(), units.end());
}

class WinRegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = makeStoreHarness();
        subkey = store->keyPath().substr(1);
        store->plant("Sound", 4, {1, 0, 0, 0});
    }

    // Creates a subkey of the scratch key with the given options and, if not empty, the access
    // rules of a security descriptor string.
    void makeSubkey(const std::string& name, DWORD options, const wchar_t* rules = nullptr) {
        SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
        if (rules != nullptr) {
            ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
                rules, SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr));
        }
        HKEY key = nullptr;
        const LSTATUS status =
            RegCreateKeyExW(HKEY_CURRENT_USER, wide(subkey + "\\" + name).c_str(), 0, nullptr,
                            options, KEY_ALL_ACCESS, rules ? &attributes : nullptr, &key, nullptr);
        LocalFree(attributes.lpSecurityDescriptor);
        ASSERT_EQ(status, ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::unique_ptr<StoreHarness> store;
    std::string subkey;
};

// Catches a reason in the user's language instead of English, one with its line break, or an
// empty one.
TEST(WindowsErrorText, isTheSystemsEnglishTextWithoutTheLineBreak) {
    const std::string text = windowsErrorText(ERROR_ACCESS_DENIED);
    // Windows says "Access is denied.", Wine "Access denied."; a Windows without English system
    // texts gives the code instead.
    EXPECT_TRUE(text.find("denied") != std::string::npos || text == "Windows error 5") << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_FALSE(text.ends_with(' ')) << text;
    EXPECT_EQ(windowsErrorText(0xDEADBEEF), "Windows error 3735928559");
}

// The registry functions refuse a path with a leading backslash: catches a store that passes
// the game's "\Software\Mnemora" on as it is, or that opens a different key without it.
TEST_F(WinRegistryKeyTest, pathWithOrWithoutLeadingBackslashNamesTheSameKey) {
    for (const std::string& path : {"\\" + subkey, subkey, "\\" + subkey + "\\"}) {
        WinRegistryKey key;
        ASSERT_TRUE(key.openKeyReadOnly(path)) << path << ": " << key.openError();
        EXPECT_TRUE(key.readBool("Sound")) << path;
        key.closeKey();
        ASSERT_TRUE(key.openKey(path, false)) << path << ": " << key.openError();
        EXPECT_TRUE(key.valueExists("Sound")) << path;
        key.closeKey();
    }
}

// A key that cannot be created for saving (here: a stable key under a volatile one) must say
// which key and why, and leave nothing open to write to.
TEST_F(WinRegistryKeyTest, keyThatCannotBeCreatedGivesTheSaveError) {
    makeSubkey("Volatile", REG_OPTION_VOLATILE);
    WinRegistryKey key;
    EXPECT_FALSE(key.openKey("\\" + subkey + "\\Volatile\\Settings", true));
    EXPECT_EQ(key.openError(),
              "Cannot save settings to 'HKEY_CURRENT_USER\\" + subkey +
                  "\\Volatile\\Settings': " + windowsErrorText(ERROR_CHILD_MUST_BE_VOLATILE));
    EXPECT_THROW(key.writeBool("Sound", true), RegistryError);

    // Without creating, the key is simply absent again.
    EXPECT_FALSE(key.openKey("\\" + subkey + "\\Volatile\\Settings", false));
    EXPECT_EQ(key.openError(), "");
}

// A key the user may not read is no first run: catches a store that stays silent about it, or
// that reports an absent key the same way.
TEST_F(WinRegistryKeyTest, keyThatMayNotBeOpenedGivesTheReadOrSaveError) {
    // Everyone may do anything but read the key's values and change them.
    makeSubkey("Locked", REG_OPTION_NON_VOLATILE, L"D:(D;;KR;;;WD)(D;;KW;;;WD)(A;;KA;;;WD)");
    const std::string locked = "\\" + subkey + "\\Locked";
    HKEY probe = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(locked.substr(1)).c_str(), 0, KEY_READ, &probe) ==
        ERROR_SUCCESS) {
        RegCloseKey(probe);
        RegDeleteKeyW(HKEY_CURRENT_USER, wide(locked.substr(1)).c_str());
        GTEST_SKIP() << "this registry does not enforce key permissions";
    }

    WinRegistryKey key;
    EXPECT_FALSE(key.openKeyReadOnly(locked));
    EXPECT_EQ(key.openError(), "Cannot read settings from 'HKEY_CURRENT_USER" + locked +
                                   "': " + windowsErrorText(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(key.valueExists("Sound"));
    EXPECT_FALSE(key.openKey(locked, true));
    EXPECT_EQ(key.openError(), "Cannot save settings to 'HKEY_CURRENT_USER" + locked +
                                   "': " + windowsErrorText(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(key.openKey(locked, false));
    EXPECT_EQ(key.openError(), "Cannot save settings to 'HKEY_CURRENT_USER" + locked +
                                   "': " + windowsErrorText(ERROR_ACCESS_DENIED));

    // Deleting needs no more than the DELETE right, which the rules leave.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, wide(locked.substr(1)).c_str()), ERROR_SUCCESS);
}

// The path in the form the file functions take beyond MAX_PATH characters.
std::wstring longForm(const std::wstring& path) {
    return path.starts_with(L"\\\\?\\") ? path : L"\\\\?\\" + path;
}

// Where the user's shell folders are redirected, as SHSetKnownFolderPath does it (which Wine
// lacks): the known folder that the store asks the system for follows this value.
constexpr const wchar_t* ShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const wchar_t* LocalAppDataValue = L"Local AppData";

std::wstring knownLocalAppData() {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) {
        folder = path;
    }
    CoTaskMemFree(path);
    return folder;
}

void setShellFolder(const std::wstring& folder) {
    RegSetKeyValueW(HKEY_CURRENT_USER, ShellFolders, LocalAppDataValue, REG_EXPAND_SZ,
                    folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

// A folder of its own as the user's local application data folder while a test runs; `depth`
// folders of 40 letters below the temporary folder, so that a deep one passes MAX_PATH. All of
// it is removed, and the user's folder set back, afterwards.
class LocalAppData {
public:
    explicit LocalAppData(int depth = 1) {
        std::vector<wchar_t> old(32768);
        DWORD size = static_cast<DWORD>(old.size() * sizeof(wchar_t));
        hadOld_ = RegGetValueW(HKEY_CURRENT_USER, ShellFolders, LocalAppDataValue,
                               RRF_RT_REG_EXPAND_SZ | RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr,
                               old.data(), &size) == ERROR_SUCCESS;
        old_ = hadOld_ ? old.data() : L"";
        std::array<wchar_t, MAX_PATH + 1> temp{};
        GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
        std::wstring folder = std::wstring(temp.data()) + L"mnemora-local-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount());
        for (int level = 0; level < depth; ++level) {
            if (level > 0) {
                folder += L"\\" + std::wstring(40, L'd');
            }
            CreateDirectoryW(longForm(folder).c_str(), nullptr);
            folders_.push_back(folder);
        }
        setShellFolder(folder);
        set_ = knownLocalAppData() == folder;
    }
    ~LocalAppData() {
        if (hadOld_) {
            setShellFolder(old_);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, ShellFolders, LocalAppDataValue);
        }
        const std::wstring ours = folders_.back() + L"\\Mnemora";
        for (const wchar_t* name :
             {L"settings.reg.bak", L"settings.reg.bak.1", L"settings.reg.bak.2",
              L"settings.reg.bak.3", L"settings.reg.bak.4"}) {
            DeleteFileW(longForm(ours + L"\\" + name).c_str());
        }
        RemoveDirectoryW(longForm(ours).c_str());
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
            RemoveDirectoryW(longForm(*folder).c_str());
        }
    }
    LocalAppData(const LocalAppData&) = delete;
    LocalAppData& operator=(const LocalAppData&) = delete;

    bool set() const { return set_; }
    const std::wstring& folder() const { return folders_.back(); }

private:
    std::vector<std::wstring> folders_;
    std::wstring old_;
    bool hadOld_ = false;
    bool set_ = false;
};

// The values a backup file holds for the key, or "missing"/"malformed".
std::string backupOf(const std::string& file, const std::string& keyName, const char* value) {
    HANDLE in = CreateFileW(longForm(wide(file)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        return "missing";
    }
    std::vector<std::uint8_t> bytes(1 << 20);
    DWORD got = 0;
    const BOOL read = ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(in);
    if (!read) {
        return "unreadable";
    }
    bytes.resize(got);
    try {
        RegFile parsed = RegFile::parse(bytes);
        const RegKey* key = parsed.findKey(keyName);
        const RegValue* found = key ? key->values.find(value) : nullptr;
        return found ? readStringOf(value, found) : "no value";
    } catch (const std::exception& e) {
        return std::string("malformed: ") + e.what();
    }
}

// Until now nothing was kept before a save removed values that loading never read. The export
// holds the key as it was, in the registry file format, and older exports rotate: five are kept.
TEST_F(WinRegistryKeyTest, keepBackupExportsTheKeyAndRotatesOlderExports) {
    const LocalAppData local;
    ASSERT_TRUE(local.set());
    const std::string keyName = "HKEY_CURRENT_USER\\" + subkey;
    const std::string backup = WinRegistryKey::backupPath();
    EXPECT_EQ(wide(backup), local.folder() + L"\\Mnemora\\settings.reg.bak");
    for (int n = 1; n <= 6; ++n) {
        WinRegistryKey key;
        ASSERT_TRUE(key.openKey("\\" + subkey, false)) << key.openError();
        key.writeString("Name1", "run " + std::to_string(n));
        key.keepBackup();
        key.writeString("Name1", "after " + std::to_string(n));
        key.closeKey();
    }
    EXPECT_EQ(backupOf(backup, keyName, "Name1"), "run 6");
    EXPECT_EQ(backupOf(backup + ".1", keyName, "Name1"), "run 5");
    EXPECT_EQ(backupOf(backup + ".4", keyName, "Name1"), "run 2");
    EXPECT_EQ(backupOf(backup + ".5", keyName, "Name1"), "missing");
}

// A backup that cannot be written used to rotate the older ones first, dropping the oldest; the
// same export kept twice took two of the five places.
TEST_F(WinRegistryKeyTest, failedOrRepeatedBackupDropsNoOlderOne) {
    const LocalAppData local;
    ASSERT_TRUE(local.set());
    const std::string keyName = "HKEY_CURRENT_USER\\" + subkey;
    const std::string backup = WinRegistryKey::backupPath();
    const auto keep = [&](const std::string& name) {
        WinRegistryKey key;
        ASSERT_TRUE(key.openKey("\\" + subkey, false)) << key.openError();
        key.writeString("Name1", name);
        key.keepBackup();
        key.closeKey();
    };
    for (int n = 1; n <= 5; ++n) {
        keep("run " + std::to_string(n));
    }
    keep("run 5");
    EXPECT_EQ(backupOf(backup + ".1", keyName, "Name1"), "run 4");

    // Something that is no file where the new export goes stops it being written.
    const std::wstring blocker = wide(backup + ".new");
    ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
    EXPECT_THROW(keep("run 6"), RegistryError);
    RemoveDirectoryW(blocker.c_str());
    EXPECT_EQ(backupOf(backup, keyName, "Name1"), "run 5");
    EXPECT_EQ(backupOf(backup + ".4", keyName, "Name1"), "run 1");
}

// The folder comes from the system, as long as its path is: catches a fixed buffer of MAX_PATH
// characters that lost the backups of a user whose profile lies deeper.
TEST_F(WinRegistryKeyTest, backupFolderDeeperThanMaxPathIsUsed) {
    const LocalAppData local(8);
    if (!local.set()) {
        GTEST_SKIP() << "this system gives no known folder deeper than MAX_PATH (Wine does not)";
    }
    ASSERT_GT(local.folder().size(), std::size_t{MAX_PATH});
    const std::string backup = WinRegistryKey::backupPath();
    EXPECT_EQ(wide(backup), local.folder() + L"\\Mnemora\\settings.reg.bak");
    WinRegistryKey key;
    ASSERT_TRUE(key.openKey("\\" + subkey, false)) << key.openError();
    key.writeString("Name1", "deep");
    EXPECT_NO_THROW(key.keepBackup());
    key.closeKey();
    EXPECT_EQ(backupOf(backup, "HKEY_CURRENT_USER\\" + subkey, "Name1"), "deep");
}

// One game at a time reads and writes the store: a second taker waits, and gets the lock only
// once the first lets go. Another thread stands in for another program (a thread that holds a
// mutex may take it again).
TEST_F(WinRegistryKeyTest, storeLockIsExclusive) {
    WinRegistryKey first;
    ASSERT_TRUE(first.lockStore(std::chrono::milliseconds(0), true));
    bool tookIt = true;
    std::thread([&] {
        WinRegistryKey second;
        tookIt = second.lockStore(std::chrono::milliseconds(30), true);
    }).join();
    EXPECT_FALSE(tookIt);
    first.unlockStore();
    std::thread([&] {
        WinRegistryKey second;
        tookIt = second.lockStore(std::chrono::milliseconds(0), true);
    }).join();
    EXPECT_TRUE(tookIt);
}

} // namespace
