// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The RegistryKey contract: opening, the reading rules and their error texts, writing, removing
// and case-blind names, checked on whichever store the program's harness reaches.
#include "RegistryKeyContract.h"

#include "RegBytes.h"
#include "settings/RegText.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace std::string_literals;
using RegBytes::Bytes;
using RegBytes::sz;
using RegBytes::units;

// These numbers are the type codes the Windows registry itself uses. Spelling them out here lets
// the tests compare raw stored types with what inspect() returns, without going through RegType.
constexpr std::uint32_t Sz = 1;
constexpr std::uint32_t ExpandSz = 2;
constexpr std::uint32_t Binary = 3;
constexpr std::uint32_t Dword = 4;
constexpr std::uint32_t DwordBigEndian = 5;
constexpr std::uint32_t MultiSz = 7;
constexpr std::uint32_t QWord = 11;

// Changes only the bytes 'a' to 'z', for example 'a' (97) to 'A' (65). The bytes of a multi-byte
// UTF-8 character all lie above 127, so accented letters pass through unchanged and the text stays
// valid UTF-8.
std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return text;
}

// Base of every suite here. Tests reach the store in two ways: through RegistryKey, the interface
// under test, and through the harness, whose plant() and inspect() set up and check raw values
// without relying on the accessor's own reading or writing.
class RegistryKeyContract : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one gets its own harness. The
    // first test needs the key to be absent at this point, so a harness must not start with one
    // left behind.
    void SetUp() override { store = makeStoreHarness(); }

    // Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. A failed opening is therefore recorded with its error text, and
    // the test carries on with an unopened key.
    std::unique_ptr<RegistryKey> openForReading() {
        auto key = store->makeKey();
        EXPECT_TRUE(key->openKeyReadOnly(store->keyPath())) << key->openError();
        return key;
    }
    // Passing true asks for the key to be created, so this works both on an empty store and on one
    // that already has planted values.
    std::unique_ptr<RegistryKey> openForWriting() {
        auto key = store->makeKey();
        EXPECT_TRUE(key->openKey(store->keyPath(), true)) << key->openError();
        return key;
    }

    std::unique_ptr<StoreHarness> store;
};

// A first run must find nothing and report nothing; opening without create must not create.
TEST_F(RegistryKeyContract, absentKeyIsNoErrorAndIsNotCreatedWithoutAsking) {
    auto key = store->makeKey();
    EXPECT_FALSE(key->openKeyReadOnly(store->keyPath()));
    EXPECT_EQ(key->openError(), "");
    EXPECT_FALSE(key->openKey(store->keyPath(), false));
    EXPECT_EQ(key->openError(), "");
    // Closing after two failed openings must be harmless. The existence check comes afterwards, so
    // a key that only appears when closing would be caught as well.
    key->closeKey();
    EXPECT_FALSE(store->keyExists());
}

TEST_F(RegistryKeyContract, openKeyCreatesTheKeyEvenWithoutValues) {
    // The temporary key object lives until the end of this statement, so it is both closed and
    // destroyed before the store is checked.
    openForWriting()->closeKey();
    EXPECT_TRUE(store->keyExists());
    auto key = store->makeKey();
    EXPECT_TRUE(key->openKeyReadOnly(store->keyPath()));
    EXPECT_EQ(key->openError(), "");
    key->closeKey();
}

// Catches writes stored as the wrong type or size, or strings without their terminating zero.
TEST_F(RegistryKeyContract, writesStoreDwordsAndStringsAsTheRegistryDoes) {
    auto key = openForWriting();
    key->writeInteger("Speed", 3);
    key->writeInteger("Ctr1", -2);
    key->writeBool("Sound", true);
    key->writeBool("Keys", false);
    key->writeString("Name1", "Kovács Béla");
    key->writeString("Name2", "");
    key->closeKey();

    // The key is closed before the store is inspected, so a store that saves on closing has done
    // so. Checking raw values before reading them back keeps a write fault and a matching read
    // fault from cancelling out.
    EXPECT_EQ(store->inspect("Speed"), (RegValue{"Speed", Dword, {3, 0, 0, 0}}));
    // Four bytes, lowest first, in two's complement: -2 is 0xFFFFFFFE, stored as FE FF FF FF.
    EXPECT_EQ(store->inspect("Ctr1"), (RegValue{"Ctr1", Dword, {0xFE, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(store->inspect("Sound"), (RegValue{"Sound", Dword, {1, 0, 0, 0}}));
    EXPECT_EQ(store->inspect("Keys"), (RegValue{"Keys", Dword, {0, 0, 0, 0}}));
    EXPECT_EQ(store->inspect("Name1"), (RegValue{"Name1", Sz, sz(u"Kovács Béla")}));
    // An empty string is still a stored value with its terminating zero, which differs from a
    // value with no data.
    EXPECT_EQ(store->inspect("Name2"), (RegValue{"Name2", Sz, sz(u"")}));

    key = openForReading();
    EXPECT_EQ(key->readInteger("Speed"), 3);
    EXPECT_EQ(key->readInteger("Ctr1"), -2);
    EXPECT_TRUE(key->readBool("Sound"));
    EXPECT_FALSE(key->readBool("Keys"));
    EXPECT_EQ(key->readString("Name1"), "Kovács Béla");
    EXPECT_EQ(key->readString("Name2"), "");
    key->closeKey();
}

// The two limits show whether the sign bit survives the unsigned storage. All five values are
// written before any is read, so they must also stay apart under their own names.
TEST_F(RegistryKeyContract, integerExtremesSurviveTheRoundTrip) {
    const std::int32_t numbers[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
    // Appended rather than "N" + std::to_string(n), which GCC 12 at -O3 takes for an
    // overlapping copy (-Wrestrict).
    const auto name = [](std::int32_t n) { return std::string("N").append(std::to_string(n)); };
    auto key = openForWriting();
    for (const std::int32_t n : numbers) {
        key->writeInteger(name(n), n);
    }
    key->closeKey();
    key = openForReading();
    for (const std::int32_t n : numbers) {
        EXPECT_EQ(key->readInteger(name(n)), n);
    }
    key->closeKey();
}

// Catches a second value beside the first when only the case differs, and a lost stored case.
TEST_F(RegistryKeyContract, valueNamesCompareWithoutRegardToCase) {
    store->plant("Sound", Dword, {1, 0, 0, 0});
    // The accented letters require case folding beyond ASCII: a comparison that folds only 'a' to
    // 'z' would pass for "Sound" and fail for this name.
    store->plant("Árvíztűrő", Sz, sz(u"tükörfúrógép"));

    auto key = openForWriting();
    EXPECT_TRUE(key->valueExists("SOUND"));
    EXPECT_TRUE(key->readBool("sOuNd"));
    EXPECT_EQ(key->readString("ÁRVÍZTŰRŐ"), "tükörfúrógép");
    key->writeInteger("SOUND", 0);
    EXPECT_TRUE(key->deleteValue("árvíztűrő"));
    key->closeKey();

    // The write under "SOUND" must change the data yet keep the planted spelling, so looking up
    // "sound" returns the name "Sound" with the value 0.
    EXPECT_EQ(store->inspect("sound"), (RegValue{"Sound", Dword, {0, 0, 0, 0}}));
    EXPECT_EQ(store->inspect("Árvíztűrő"), std::nullopt);
}

TEST_F(RegistryKeyContract, keyPathComparesWithoutRegardToCase) {
    store->plant("Speed", Dword, {1, 0, 0, 0});
    auto key = store->makeKey();
    // Stops the test on failure, because readInteger throws on a key that is not open and would
    // hide the real cause.
    ASSERT_TRUE(key->openKeyReadOnly(upperAscii(store->keyPath())));
    EXPECT_EQ(key->readInteger("Speed"), 1);
    key->closeKey();
}

// Catches a write that keeps the old type: a "Sound" stored as text must become a number.
TEST_F(RegistryKeyContract, writingReplacesAWronglyTypedValue) {
    store->plant("Sound", Sz, sz(u"on"));
    store->plant("Name1", Dword, {5, 0, 0, 0});
    auto key = openForWriting();
    // As after a start-up that stopped at the faulty value: the caller asks for a copy first.
    key->keepBackup();
    key->writeBool("Sound", true);
    key->writeString("Name1", "Ági");
    key->closeKey();
    EXPECT_EQ(store->inspect("Sound"), (RegValue{"Sound", Dword, {1, 0, 0, 0}}));
    EXPECT_EQ(store->inspect("Name1"), (RegValue{"Name1", Sz, sz(u"Ági")}));
}

// Catches a store that converts or drops what it does not use when it saves.
TEST_F(RegistryKeyContract, valuesNotWrittenAreKeptExactly) {
    // Covers an unknown type, a number with one byte instead of four, a string without its zero
    // and the unnamed value. The s suffix on "a\0b\0" keeps the embedded zeros; a plain literal
    // read as a zero-terminated string would stop after the first letter.
    const RegValue others[] = {
        {"Odd", 0x1234, {1, 2, 3}},         {"Bin", Binary, {0, 0xFF, 0x80}},
        {"Multi", MultiSz, sz(u"a\0b\0"s)}, {"Path", ExpandSz, sz(u"%HOME%\\x")},
        {"Tab", Sz, sz(u"a\tb")},           {"Short", Dword, {7}},
        {"Raw", Sz, units(u"no zero")},     {"", Sz, sz(u"default")},
    };
    for (const RegValue& value : others) {
        store->plant(value.name, value.type, value.data);
    }
    auto key = openForWriting();
    // One unrelated write gives the store a change to save, and the values beside it must come
    // through that save byte for byte.
    key->writeBool("Sound", true);
    key->closeKey();
    for (const RegValue& value : others) {
        EXPECT_EQ(store->inspect(value.name), value) << "value '" << value.name << "'";
    }
}

TEST_F(RegistryKeyContract, deleteValueRemovesOnlyThatValueAndAbsenceIsNoError) {
    store->plant("Name3", Sz, sz(u"x"));
    store->plant("Ctr3", Dword, {0, 0, 0, 0});
    auto key = openForWriting();
    EXPECT_TRUE(key->deleteValue("Name3"));
    EXPECT_FALSE(key->deleteValue("Name4"));
    // Asked before closing, so the removal must already be visible through the same key object and
    // not just after a save.
    EXPECT_FALSE(key->valueExists("Name3"));
    key->closeKey();
    EXPECT_EQ(store->inspect("Name3"), std::nullopt);
    EXPECT_TRUE(store->inspect("Ctr3").has_value());
}

// Catches a read-only key that writes anyway, or fails with another text.
TEST_F(RegistryKeyContract, readOnlyKeyRefusesWritesAndRemovals) {
    store->plant("Sound", Dword, {1, 0, 0, 0});
    auto key = openForReading();
    // A try block is used where the message matters, since EXPECT_THROW checks only the exception
    // type. ADD_FAILURE is reached only if nothing was thrown.
    try {
        key->writeInteger("Sound", 0);
        ADD_FAILURE() << "writeInteger on a read-only key did not throw";
    } catch (const RegistryError& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'Sound'");
    }
    EXPECT_THROW(key->writeString("Name1", "x"), RegistryError);
    EXPECT_THROW(key->writeBool("Keys", true), RegistryError);
    // Removal reports refusal by returning false, unlike the writes, which throw. The same false
    // also stands for an absent value, so the stored value is checked again after closing.
    EXPECT_FALSE(key->deleteValue("Sound"));
    key->closeKey();
    EXPECT_EQ(store->inspect("Sound"), (RegValue{"Sound", Dword, {1, 0, 0, 0}}));
    EXPECT_EQ(store->inspect("Name1"), std::nullopt);
}

// A key object that is not open, or no longer, sees no values and stores nothing.
TEST_F(RegistryKeyContract, keyThatIsNotOpenHoldsNoValues) {
    store->plant("Sound", Dword, {1, 0, 0, 0});
    auto key = store->makeKey();
    // The first pass tests a key object that was never opened, the second one that was opened and
    // closed again. Both must behave alike.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FALSE(key->valueExists("Sound"));
        EXPECT_EQ(key->getDataType("Sound"), RegType::None);
        try {
            key->readInteger("Sound");
            ADD_FAILURE() << "readInteger on a closed key did not throw";
        } catch (const RegistryError& e) {
            EXPECT_STREQ(e.what(), "Failed to get data for 'Sound'");
        }
        // A string read gives an empty string where an integer read throws, the same difference as
        // for a value absent from an open key.
        EXPECT_EQ(key->readString("Sound"), "");
        try {
            key->writeInteger("Sound", 0);
            ADD_FAILURE() << "writeInteger on a closed key did not throw";
        } catch (const RegistryError& e) {
            EXPECT_STREQ(e.what(), "Failed to set data for 'Sound'");
        }
        ASSERT_TRUE(key->openKeyReadOnly(store->keyPath()));
        key->closeKey();
    }
    EXPECT_EQ(store->inspect("Sound"), (RegValue{"Sound", Dword, {1, 0, 0, 0}}));
}

// ----- The reading rules: one stored value read one way, giving a value or an error text.

enum class Read { Integer, Bool, String };

// One row of the table: what to plant, how to read it and what must come out. When stored is
// false, type and data are unused and the value is left absent.
struct ReadCase {
    const char* label;
    bool stored;
    std::uint32_t type;
    Bytes data;
    Read read;
    // The value read, as text ("42", "true", the string), or the error text.
    std::string expected;
    bool error;
};

// GoogleTest uses this operator to print a parameter, so a failing row shows its label rather than
// a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const ReadCase& c) {
    return out << c.label;
}

constexpr const char* Name = "Value";
// These strings must be defined above ReadCases: objects in one source file are initialised in
// order of definition, and the table copies them. The quoted name has to match Name.
const std::string FailedToGet = "Failed to get data for 'Value'";
const std::string InvalidType = "Invalid data type for 'Value'";

ReadCase reads(const char* label, std::uint32_t type, Bytes data, Read read, std::string value) {
    return {label, true, type, std::move(data), read, std::move(value), false};
}
ReadCase fails(const char* label, std::uint32_t type, Bytes data, Read read, std::string text) {
    return {label, true, type, std::move(data), read, std::move(text), true};
}

// For numeric reads, size is judged before type: over four bytes gives FailedToGet, and a wrong
// type that fits gives InvalidType. "abc" counts 3 + 1 = 4 and fits, "abcd" counts 5 and does not.
// Binary data counts its plain bytes. A short number is filled with zeros, so {1, 2} is 1 + 2 *
// 256 = 513. A string read of a value without data gives "" whatever the type in these rows.
const ReadCase ReadCases[] = {
    reads("DwordAsInteger", Dword, {0x2A, 0, 0, 0}, Read::Integer, "42"),
    reads("NegativeDwordAsInteger", Dword, {0xFF, 0xFF, 0xFF, 0xFF}, Read::Integer, "-1"),
    reads("DwordTwoAsBool", Dword, {2, 0, 0, 0}, Read::Bool, "true"),
    reads("DwordZeroAsBool", Dword, {0, 0, 0, 0}, Read::Bool, "false"),
    fails("DwordAsString", Dword, {1, 0, 0, 0}, Read::String, InvalidType),
    reads("ShortDwordIsZeroExtended", Dword, {1, 2}, Read::Integer, "513"),
    reads("DwordWithoutDataIsZero", Dword, {}, Read::Integer, "0"),
    reads("DwordWithoutDataAsString", Dword, {}, Read::String, ""),
    fails("LongDwordAsInteger", Dword, {1, 0, 0, 0, 0, 0, 0, 0}, Read::Integer, FailedToGet),
    // Strings count as 8-bit text: characters plus the terminating zero against four bytes.
    fails("ThreeCharactersAsInteger", Sz, sz(u"abc"), Read::Integer, InvalidType),
    fails("ThreeCharactersAsBool", Sz, sz(u"abc"), Read::Bool, InvalidType),
    fails("FourCharactersAsInteger", Sz, sz(u"abcd"), Read::Integer, FailedToGet),
    fails("FourCharactersAsBool", Sz, sz(u"abcd"), Read::Bool, FailedToGet),
    fails("ThreeAccentedCharactersAsInteger", Sz, sz(u"éőű"), Read::Integer, InvalidType),
    fails("FourAccentedCharactersAsInteger", Sz, sz(u"áéőű"), Read::Integer, FailedToGet),
    fails("SurrogatePairIsOneCharacter", Sz, sz(u"a\U0001F600b"), Read::Integer, InvalidType),
    fails("EmptyStringAsInteger", Sz, sz(u""), Read::Integer, InvalidType),
    fails("StringWithoutZeroAsInteger", Sz, units(u"abc"), Read::Integer, InvalidType),
    fails("EmbeddedZeroCountsAsCharacter", Sz, sz(u"ab\0c"s), Read::Integer, FailedToGet),
    reads("StringAsString", Sz, sz(u"Kovács Béla"), Read::String, "Kovács Béla"),
    reads("StringEndsAtFirstZero", Sz, sz(u"ab\0cd"s), Read::String, "ab"),
    reads("StringWithoutZero", Sz, units(u"abc"), Read::String, "abc"),
    reads("StringOfOddLengthDropsTheHalfCharacter", Sz, {'a', 0, 'b'}, Read::String, "a"),
    reads("ExpandStringIsNotExpanded", ExpandSz, sz(u"%HOME%"), Read::String, "%HOME%"),
    fails("ShortExpandStringAsInteger", ExpandSz, sz(u"%a%"), Read::Integer, InvalidType),
    fails("MultiStringAsString", MultiSz, sz(u"a\0b\0"s), Read::String, InvalidType),
    fails("MultiStringAsInteger", MultiSz, sz(u"a\0b\0"s), Read::Integer, FailedToGet),
    fails("ShortMultiStringAsInteger", MultiSz, sz(u"a\0"s), Read::Integer, InvalidType),
    fails("FourBinaryBytesAsInteger", Binary, {1, 0, 0, 0}, Read::Integer, InvalidType),
    fails("FourBinaryBytesAsBool", Binary, {1, 0, 0, 0}, Read::Bool, InvalidType),
    fails("FiveBinaryBytesAsInteger", Binary, {1, 0, 0, 0, 0}, Read::Integer, FailedToGet),
    fails("BinaryAsString", Binary, {0x41}, Read::String, InvalidType),
    reads("BinaryWithoutDataAsString", Binary, {}, Read::String, ""),
    fails("BinaryWithoutDataAsInteger", Binary, {}, Read::Integer, InvalidType),
    fails("QWordAsInteger", QWord, {1, 0, 0, 0, 0, 0, 0, 0}, Read::Integer, FailedToGet),
    fails("BigEndianDwordAsInteger", DwordBigEndian, {0, 0, 0, 1}, Read::Integer, InvalidType),
    fails("UnknownTypeAsInteger", 0x1234, {1, 0, 0, 0}, Read::Integer, InvalidType),
    fails("TypeNoneAsString", 0, sz(u"x"), Read::String, InvalidType),
    reads("TypeNoneWithoutDataAsString", 0, {}, Read::String, ""),
    {"AbsentAsInteger", false, 0, {}, Read::Integer, FailedToGet, true},
    {"AbsentAsBool", false, 0, {}, Read::Bool, FailedToGet, true},
    {"AbsentAsString", false, 0, {}, Read::String, "", false},
};

class ReadingRules : public RegistryKeyContract, public ::testing::WithParamInterface<ReadCase> {};

// Catches any departure from the reading rules: a value read where an error is due, the wrong
// one of the two error texts, strings measured in UTF-16 bytes instead of characters.
TEST_P(ReadingRules, storedValueReadsAsTheRegistryAccessorDoes) {
    const ReadCase& c = GetParam();
    if (c.stored) {
        store->plant(Name, c.type, c.data);
    } else {
        // Planting a different value makes the key exist, so openForReading succeeds and the row
        // tests a missing value rather than a missing key.
        store->plant("Other", Dword, {0, 0, 0, 0});
    }
    auto key = openForReading();
    EXPECT_EQ(key->valueExists(Name), c.stored);
    // An absent value and one stored with type 0 both report type 0, so only valueExists tells
    // them apart. Unknown codes such as 0x1234 must come through unchanged.
    EXPECT_EQ(key->getDataType(Name), static_cast<RegType>(c.stored ? c.type : 0));
    std::string got;
    bool threw = false;
    try {
        switch (c.read) {
        case Read::Integer:
            got = std::to_string(key->readInteger(Name));
            break;
        case Read::Bool:
            got = key->readBool(Name) ? "true" : "false";
            break;
        case Read::String:
            got = key->readString(Name);
            break;
        }
    } catch (const RegistryError& e) {
        // The flag is compared as well as the text, so a string read that merely returned the
        // words of an error message could not pass as an error.
        threw = true;
        got = e.what();
    }
    EXPECT_EQ(threw, c.error);
    EXPECT_EQ(got, c.expected);
    key->closeKey();
}

// The label becomes part of the test name, so labels must be unique within a table and made of
// ASCII letters and digits only.
INSTANTIATE_TEST_SUITE_P(Table, ReadingRules, ::testing::ValuesIn(ReadCases),
                         [](const auto& row) { return std::string(row.param.label); });

// ----- Awkward texts and names must come back exactly as they were written.

struct TextCase {
    const char* label;
    std::string text;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) {
    return out << c.label;
}

// A count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Several rows imitate lines of a .reg text file. Written without escaping, the quote and line
// break in LooksLikeAKeyLine would end the string early and the rest would read as a key line and
// a "Sound" value. The 255 "Ő" characters take 510 bytes in UTF-8, which shows up a limit counted
// in bytes.
const TextCase AwkwardTexts[] = {
    {"Quotes", "Say \"hi\" \"\""},
    {"Backslashes", "C:\\Users\\\\x\\"},
    {"BackslashBeforeQuote", "a\\\"b\\"},
    {"CrLf", "line one\r\nline two\rthree\n"},
    {"Tab", "a\tb"},
    {"Hungarian", "Árvíztűrő tükörfúrógép"},
    {"BeyondTheBasicPlane", "日本 \xF0\x9F\x98\x80"},
    {"TwoHundredFiftyFiveCharacters", repeated("Ő", 255)},
    {"LooksLikeAKeyLine", "\"\r\n[HKEY_CURRENT_USER\\Software\\Evil]\r\n\"Sound\"=dword:00000001"},
    {"LooksLikeAValueLine", "x\"\n\"Speed\"=dword:00000003\n\"y"},
    {"LooksLikeAValueWithoutBreaks", "\"=dword:00000001"},
    {"LooksLikeAComment", "; not a comment"},
    {"LooksLikeTheDefaultValue", "@=\"x\""},
    {"Spaces", "  spaced  "},
    {"Empty", ""},
    {"ControlCharacters", "\x01\x1F\x7F\xC2\x85"},
};

class AwkwardText : public RegistryKeyContract, public ::testing::WithParamInterface<TextCase> {};

// Catches escaping faults: a name that breaks the stored layout or comes back altered.
TEST_P(AwkwardText, stringComesBackExactly) {
    const std::string& text = GetParam().text;
    auto key = openForWriting();
    key->writeString("Name1", text);
    // A second value written after the text shows whether a badly stored string damages its
    // neighbour.
    key->writeInteger("Ctr1", 7);
    key->closeKey();

    EXPECT_EQ(store->inspect("Name1"), (RegValue{"Name1", Sz, sz(utf16FromUtf8(text))}));
    key = openForReading();
    EXPECT_EQ(key->readString("Name1"), text);
    EXPECT_EQ(key->readInteger("Ctr1"), 7);
    // "Sound" and "Speed" occur only inside some of the texts and are never written as values
    // here. Finding either means that part of a text was taken for a value of its own.
    EXPECT_FALSE(key->valueExists("Sound"));
    EXPECT_FALSE(key->valueExists("Speed"));
    key->closeKey();
}

INSTANTIATE_TEST_SUITE_P(Table, AwkwardText, ::testing::ValuesIn(AwkwardTexts),
                         [](const auto& row) { return std::string(row.param.label); });

const TextCase AwkwardNames[] = {
    {"Quote", "Name\"1"},
    {"Backslash", "Name\\1"},
    {"At", "@"},
    {"Unnamed", ""},
    {"Equals", "a=b"},
    {"LooksLikeAKeyLine", "[HKEY_CURRENT_USER\\Software\\Evil]"},
    {"LooksLikeAValue", "x\"=dword:00000001"},
    {"Hungarian", "Név"},
    {"TwoHundredFiftyFiveCharacters", repeated("n", 255)},
};

class AwkwardName : public RegistryKeyContract, public ::testing::WithParamInterface<TextCase> {};

// Writes the awkward name first and a plain one after it, then checks the stored name, both
// numbers and that no stray value appeared.
TEST_P(AwkwardName, valueNameComesBackExactly) {
    const std::string& name = GetParam().text;
    auto key = openForWriting();
    key->writeInteger(name, 7);
    key->writeInteger("Speed", 1);
    key->closeKey();

    EXPECT_EQ(store->inspect(name), (RegValue{name, Dword, {7, 0, 0, 0}}));
    key = openForReading();
    EXPECT_EQ(key->readInteger(name), 7);
    EXPECT_EQ(key->readInteger("Speed"), 1);
    // Guards the row x"=dword:00000001: if its quote were not escaped, the name would end there
    // and a value called "x" would appear.
    EXPECT_FALSE(key->valueExists("x"));
    key->closeKey();
}

// Some labels, such as Hungarian, also occur in the table of texts. That is allowed because the
// two tables feed different suites.
INSTANTIATE_TEST_SUITE_P(Table, AwkwardName, ::testing::ValuesIn(AwkwardNames),
                         [](const auto& row) { return std::string(row.param.label); });

} // namespace
