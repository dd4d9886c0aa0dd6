// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The registry store's own behaviour beyond the shared contract: its open errors name the key
// and the system's reason, and its key paths count from HKEY_CURRENT_USER.
#include "RegistryKeyContract.h"

#include "settings/RegText.h"
#include "settings/WinRegistryKey.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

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

} // namespace
