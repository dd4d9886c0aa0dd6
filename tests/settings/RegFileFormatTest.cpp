// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The registry export format on its own: the exact text written, every accepted spelling read,
// malformed files reported with their line, and names compared without regard to case.
#include "RegBytes.h"
#include "settings/RegFile.h"
#include "settings/RegText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::string_literals;
using RegBytes::Bytes;
using RegBytes::sz;
using RegBytes::units;

// The hive is spelled in full, as a key line carries it. The parse tests below write the same path
// out again or change its case, so a new value here has to be matched in their texts.
constexpr const char* Mnemora = "HKEY_CURRENT_USER\\Software\\Mnemora";

// Copies the bytes unchanged and adds no byte-order mark, so zero characters and invalid sequences
// in a test text reach the parser as they are.
Bytes utf8File(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
Bytes utf16File(std::string_view text) {
    // FF FE is the little-endian byte-order mark. The text after it goes through utf16FromUtf8,
    // which turns invalid UTF-8 into U+FFFD, so broken input cannot be produced with this helper
    // alone; the tests for broken UTF-16 append raw bytes to its result.
    Bytes bytes{0xFF, 0xFE};
    const Bytes body = utf16leBytes(utf16FromUtf8(text));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Puts the key straight into the list, without going through addKey, so the writer tests depend on
// neither the parser nor the placement of new keys.
RegFile oneKey(NamedList<RegValue> values) {
    RegFile file;
    file.keys.add({Mnemora, std::move(values)});
    return file;
}

// Catches a layout regedit would not import: encoding, header, blank lines, line ends.
TEST(RegFileFormat, writesTheExportLayoutInUtf16WithCrlf) {
    RegFile file = oneKey({{"Sound", 4, {1, 0, 0, 0}}, {"Name1", 1, sz(u"Kovács")}});
    // An empty name stands for the key's unnamed value, which the file spells as @ without quotes.
    file.keys.add({"HKEY_CURRENT_USER\\Software\\Other", {{"", 1, sz(u"x")}}});
    const std::string expected = "Windows Registry Editor Version 5.00\r\n"
                                 "\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Mnemora]\r\n"
                                 "\"Sound\"=dword:00000001\r\n"
                                 "\"Name1\"=\"Kovács\"\r\n"
                                 "\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                                 "@=\"x\"\r\n"
                                 "\r\n";
    // text() gives UTF-8 without a byte-order mark, while serialize() gives the bytes for the
    // disk. Checking both against one expected text separates a layout fault from an encoding
    // fault.
    EXPECT_EQ(file.text(), expected);
    EXPECT_EQ(file.serialize(), utf16File(expected));
}

// One value and the single line it must become, without its line end. The label is also the test's
// name, so it has to be unique and made of letters and digits.
struct LineCase {
    const char* label;
    RegValue value;
    std::string line;
};

// GoogleTest prints a parameter with this operator when a test fails; it has to stay in the
// struct's namespace to be found.
std::ostream& operator<<(std::ostream& out, const LineCase& c) {
    return out << c.label;
}

// The short forms are expected just where they give back the same bytes, and everything else falls
// back to hex with its type number. Type 4 needs exactly four bytes, read as little-endian: EF BE
// AD DE becomes dword:deadbeef, while 01 02 stays hex(4):01,02. A quoted string needs valid
// UTF-16, one zero at its end, and no control character or zero inside. Names have no hex form, so
// a tab in a name is written as it is. The s suffix on some literals keeps their embedded zero,
// where a plain literal would end.
const LineCase LineCases[] = {
    {"Dword", {"V", 4, {0x2A, 0, 0, 0}}, "\"V\"=dword:0000002a"},
    {"DwordInLowercase", {"V", 4, {0xEF, 0xBE, 0xAD, 0xDE}}, "\"V\"=dword:deadbeef"},
    {"ShortDword", {"V", 4, {1, 2}}, "\"V\"=hex(4):01,02"},
    {"LongDword", {"V", 4, {1, 2, 3, 4, 5}}, "\"V\"=hex(4):01,02,03,04,05"},
    {"EscapedString", {"V", 1, sz(u"a\"b\\c")}, "\"V\"=\"a\\\"b\\\\c\""},
    {"EmptyString", {"V", 1, sz(u"")}, "\"V\"=\"\""},
    {"NonAsciiString", {"V", 1, sz(u"Ő 日本 \U0001F600")}, "\"V\"=\"Ő 日本 \xF0\x9F\x98\x80\""},
    {"StringWithTab", {"V", 1, sz(u"a\tb")}, "\"V\"=hex(1):61,00,09,00,62,00,00,00"},
    {"StringWithLineBreak", {"V", 1, sz(u"\r\n")}, "\"V\"=hex(1):0d,00,0a,00,00,00"},
    {"StringWithC1Control", {"V", 1, sz(u"\u0085")}, "\"V\"=hex(1):85,00,00,00"},
    {"StringWithEmbeddedZero", {"V", 1, sz(u"a\0b"s)}, "\"V\"=hex(1):61,00,00,00,62,00,00,00"},
    {"StringWithoutZero", {"V", 1, units(u"ab")}, "\"V\"=hex(1):61,00,62,00"},
    {"StringOfOddLength", {"V", 1, {0x61, 0, 0}}, "\"V\"=hex(1):61,00,00"},
    {"StringWithoutData", {"V", 1, {}}, "\"V\"=hex(1):"},
    {"StringWithLoneSurrogate", {"V", 1, {0x00, 0xD8, 0, 0}}, "\"V\"=hex(1):00,d8,00,00"},
    {"ExpandString", {"V", 2, sz(u"%A%")}, "\"V\"=hex(2):25,00,41,00,25,00,00,00"},
    {"Binary", {"V", 3, {0x00, 0xAB, 0xFF}}, "\"V\"=hex:00,ab,ff"},
    {"BinaryWithoutData", {"V", 3, {}}, "\"V\"=hex:"},
    {"MultiString", {"V", 7, sz(u"a\0"s)}, "\"V\"=hex(7):61,00,00,00,00,00"},
    {"UnknownType", {"V", 0x1234ABCD, {9}}, "\"V\"=hex(1234abcd):09"},
    {"TypeNone", {"V", 0, {}}, "\"V\"=hex(0):"},
    {"UnnamedValue", {"", 4, {0, 0, 0, 0}}, "@=dword:00000000"},
    {"NameOfAnAt", {"@", 4, {0, 0, 0, 0}}, "\"@\"=dword:00000000"},
    {"EscapedName", {"a\"]=\\", 4, {0, 0, 0, 0}}, "\"a\\\"]=\\\\\"=dword:00000000"},
    {"NameWithTab", {"a\tb", 4, {0, 0, 0, 0}}, "\"a\tb\"=dword:00000000"},
};

class ValueLine : public ::testing::TestWithParam<LineCase> {};

// Catches a value written in a form that does not give back its exact type and bytes.
TEST_P(ValueLine, isWrittenAsRegeditWritesItAndReadsBackExactly) {
    const LineCase& c = GetParam();
    const RegFile file = oneKey({c.value});
    const std::string prefix =
        "Windows Registry Editor Version 5.00\r\n\r\n[" + std::string(Mnemora) + "]\r\n";
    // The first line end closes the value's line and the second makes the blank line that follows
    // a key's values.
    EXPECT_EQ(file.text(), prefix + c.line + "\r\n\r\n");
    const RegFile back = RegFile::parse(file.serialize());
    // These two assertions stop the test before the indexing below could reach past an empty list.
    ASSERT_EQ(back.keys.size(), 1u);
    ASSERT_EQ(back.keys[0].values.size(), 1u);
    // Compares type and data as well as the name, so a two-byte value of type 4 must not come back
    // as binary or be padded to four bytes.
    EXPECT_EQ(back.keys[0].values.front(), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, ValueLine, ::testing::ValuesIn(LineCases),
                         [](const auto& row) { return std::string(row.param.label); });

// Splits at CRLF and drops whatever follows the last one. A text that ends in a blank line
// therefore gives an empty string as its last element, which the folding test counts on.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Catches lines longer than regedit writes, and folds that lose or add bytes.
TEST(RegFileFormat, longHexDataIsFoldedWithinEightyColumns) {
    // The values wrap after 255, so 300 bytes cover each byte value and then start again at 0; a
    // lost, doubled or swapped byte at a fold shows up in the comparison at the end.
    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i);
    }
    // The second name is longer than a whole line by itself, which tests folding when the first
    // line has no room left.
    for (const std::string& name : {"Bin"s, std::string(100, 'n')}) {
        const RegFile file = oneKey({{name, 3, data}});
        const std::vector<std::string> lines = linesOf(file.text());
        std::size_t valueLines = 0;
        for (std::size_t i = 3; i + 1 < lines.size(); ++i, ++valueLines) {
            const bool first = i == 3;
            // A name cannot be folded, so the first line may pass 80 columns when the name is
            // long; the continuation lines may not.
            if (!first || name.size() < 70) {
                EXPECT_LE(lines[i].size(), 80u) << lines[i];
            }
            EXPECT_EQ(lines[i].starts_with("  "), !first) << lines[i];
            // A backslash says that the data goes on, so each line of the value but the last must
            // end in one. For the last, i + 2 equals the number of lines.
            EXPECT_EQ(lines[i].ends_with("\\"), i + 2 < lines.size()) << lines[i];
        }
        // Makes sure that the loop above saw real folds. At three characters a byte, 300 bytes
        // take about 900 characters, which is more than eleven full lines of 80.
        EXPECT_GT(valueLines, 10u);
        EXPECT_EQ(RegFile::parse(file.serialize()).keys[0].values.front(),
                  (RegValue{name, 3, data}));
    }
}

// Everything a reader must accept, in every encoding and with either line end.
const std::string Accepted = "Windows Registry Editor Version 5.00\n"
                             "\n"
                             "; a comment\n"
                             "[HKEY_CURRENT_USER\\Software\\Mnemora]\n"
                             "\"Sound\"=dword:1\n"
                             "  ; an indented comment\n"
                             "\n"
                             "\"Speed\"=DWORD:0000000A\n"
                             "\"Bin\"=hex:0A,Bc,\\\n"
                             "  de,\\\n"
                             "\tf0\n"
                             "\"Exp\"=hex(2):41,00,00,00\n"
                             "\"Odd\"=HEX(ABC):\n"
                             "@=\"Név\"\n"
                             "[HKEY_CURRENT_USER\\Software\\Other]   \n"
                             "\"Trailing\"=\"x\" \t\n";

// The parsed form of the text above, built by hand. Speed's 0000000A becomes the bytes 0A 00 00
// 00, Bin joins its three folded lines into four bytes, and HEX(ABC): gives type 0xABC with no
// data.
const RegFile AcceptedFile = [] {
    RegFile file = oneKey({{"Sound", 4, {1, 0, 0, 0}},
                           {"Speed", 4, {10, 0, 0, 0}},
                           {"Bin", 3, {0x0A, 0xBC, 0xDE, 0xF0}},
                           {"Exp", 2, {0x41, 0, 0, 0}},
                           {"Odd", 0xABC, {}},
                           {"", 1, sz(u"Név")}});
    file.keys.add({"HKEY_CURRENT_USER\\Software\\Other", {{"Trailing", 1, sz(u"x")}}});
    return file;
}();

// Expects text with bare line feeds, since an existing CRLF would become CR CR LF. A lone carriage
// return passes through unchanged, which keeps the LoneCarriageReturn case meaningful in its
// converted form.
std::string withCrlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

void expectSameKeys(const RegFile& got, const RegFile& expected) {
    // A failed assertion leaves just this helper, not the calling test, and keeps the loop from
    // indexing past the shorter list. Keys are then compared by position, so their order counts
    // too.
    ASSERT_EQ(got.keys.size(), expected.keys.size());
    for (std::size_t k = 0; k < got.keys.size(); ++k) {
        EXPECT_EQ(got.keys[k].name, expected.keys[k].name);
        EXPECT_EQ(got.keys[k].values, expected.keys[k].values) << got.keys[k].name;
    }
}

// Catches a reader that accepts only what it writes itself.
TEST(RegFileFormat, readsEveryAcceptedSpellingInEveryEncoding) {
    // One text in six forms that must parse alike. The last one cuts off the final line feed, so
    // the last value line ends with the file.
    const std::pair<const char*, Bytes> encodings[] = {
        {"UTF-8 with LF", utf8File(Accepted)},
        {"UTF-8 with CRLF", utf8File(withCrlf(Accepted))},
        {"UTF-8 with a byte-order mark", utf8File("\xEF\xBB\xBF" + Accepted)},
        {"UTF-16LE with LF", utf16File(Accepted)},
        {"UTF-16LE with CRLF", utf16File(withCrlf(Accepted))},
        {"without the last line end", utf8File(Accepted.substr(0, Accepted.size() - 1))},
    };
    for (const auto& [label, bytes] : encodings) {
        SCOPED_TRACE(label);
        expectSameKeys(RegFile::parse(bytes), AcceptedFile);
    }
}

// A text to refuse and the complete message expected for it, line number included. The text is a
// std::string so that it can hold a zero character.
struct MalformedCase {
    const char* label;
    std::string text;
    std::string error;
};

std::ostream& operator<<(std::ostream& out, const MalformedCase& c) {
    return out << c.label;
}

const std::string Head =
    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Mnemora]\n";

const MalformedCase MalformedCases[] = {
    {"Empty", "", "line 1: expected the header 'Windows Registry Editor Version 5.00'"},
    {"OldHeader", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mnemora]\n",
     "line 1: expected the header 'Windows Registry Editor Version 5.00'"},
    {"ValueBeforeAnyKey", "Windows Registry Editor Version 5.00\n\n\"Sound\"=dword:1\n",
     "line 3: a value before the first key line"},
    {"StrayText", Head + "\"Sound\"=dword:1\nSpeed=2\n",
     "line 5: expected a key line '[...]', a value line or a comment"},
    {"KeyWithoutBracket", Head + "[HKEY_CURRENT_USER\\Software\n",
     "line 4: the key line does not end with ']'"},
    {"TextAfterKey", Head + "[HKEY_CURRENT_USER\\X] y\n",
     "line 4: the key line does not end with ']'"},
    {"EmptyKey", Head + "[]\n", "line 4: the key name is empty"},
    {"DeletedKey", Head + "[-HKEY_CURRENT_USER\\Software\\Mnemora]\n",
     "line 4: deleting a key is not supported here"},
    {"DeletedValue", Head + "\"Sound\"=-\n", "line 4: deleting a value is not supported here"},
    {"NameWithoutClosingQuote", Head + "\"Sound=dword:1\n",
     "line 4: the value name has no closing quote"},
    {"UnknownEscapeInName", Head + "\"So\\und\"=dword:1\n",
     "line 4: an unknown escape '\\u' in the value name"},
    {"MissingEquals", Head + "\"Sound\" =dword:1\n", "line 4: expected '=' after the value name"},
    {"StringWithoutClosingQuote", Head + "\"Name1\"=\"abc\n",
     "line 4: the string has no closing quote"},
    {"UnknownEscapeInString", Head + "\"Name1\"=\"C:\\temp\"\n",
     "line 4: an unknown escape '\\t' in the string"},
    {"TextAfterString", Head + "\"Name1\"=\"a\"b\"\n", "line 4: unexpected text after the string"},
    {"NineDigitDword", Head + "\"Sound\"=dword:000000001\n",
     "line 4: a dword needs 1 to 8 hex digits"},
    {"DwordNotHex", Head + "\"Sound\"=dword:0x1\n", "line 4: a dword needs 1 to 8 hex digits"},
    {"EmptyDword", Head + "\"Sound\"=dword:\n", "line 4: a dword needs 1 to 8 hex digits"},
    {"UnknownData", Head + "\"Sound\"=qword:1\n",
     "line 4: expected a quoted string, 'dword:' or 'hex:' after '='"},
    {"BadTypeNumber", Head + "\"V\"=hex(x):00\n",
     "line 4: expected a type number of 1 to 8 hex digits in 'hex(...):'"},
    {"BadHexByte", Head + "\"V\"=hex:0g\n", "line 4: expected a byte of two hex digits"},
    {"OneDigitHexByte", Head + "\"V\"=hex:1,2\n", "line 4: expected a byte of two hex digits"},
    {"HexBytesWithoutComma", Head + "\"V\"=hex:01 02\n", "line 4: expected ',' between hex bytes"},
    {"BadByteOnAFoldedLine", Head + "\"V\"=hex:01,\\\n  02,\\\n  zz\n\"W\"=dword:1\n",
     "line 6: expected a byte of two hex digits"},
    {"FileEndsInsideFoldedHex", Head + "\"V\"=hex:01,\\\n",
     "line 4: the file ends inside folded hex data"},
    {"LoneCarriageReturn", Head + "\"Sound\"=dword:1\r\"Keys\"=dword:1\n",
     "line 4: a carriage return inside the line"},
    {"ZeroCharacter", Head + "\"Na\0me\"=dword:1\n"s, "line 4: a zero character inside the line"},
    {"InvalidUtf8", Head + "\n\"N\xE9v\"=dword:1\n", "line 5: invalid UTF-8 text"},
};

class MalformedFile : public ::testing::TestWithParam<MalformedCase> {};

// Catches a file half understood instead of refused, and an error that does not say where.
TEST_P(MalformedFile, isRefusedWithItsLineAndWhatIsWrong) {
    const MalformedCase& c = GetParam();
    // Each case runs with both encodings and both line ends and must give the same message, so
    // neither may shift the line count.
    for (const Bytes& bytes : {utf8File(c.text), utf16File(withCrlf(c.text))}) {
        // Building the UTF-16 form replaces the bad byte with U+FFFD, which is valid text, so this
        // case exists in UTF-8 alone. The label is tested first because the UTF-8 form of the
        // Empty case has no byte 0 to look at.
        if (c.label == "InvalidUtf8"s && bytes[0] == 0xFF) {
            continue;
        }
        try {
            RegFile::parse(bytes);
            // Reached when parse returns instead of throwing; without it, an accepted file would
            // pass the test unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const RegFileError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedFile, ::testing::ValuesIn(MalformedCases),
                         [](const auto& row) { return std::string(row.param.label); });

TEST(RegFileFormat, brokenUtf16IsRefusedWithItsLine) {
    Bytes halfCharacter = utf16File("Windows Registry Editor Version 5.00\r\n\r\n");
    halfCharacter.push_back(0x41);
    Bytes loneSurrogate = utf16File("Windows Registry Editor Version 5.00\r\n\r\n[K]\r\n");
    loneSurrogate.insert(loneSurrogate.end(), {0x00, 0xDC, '\r', 0, '\n', 0});
    const Bytes bigEndian = {0xFE, 0xFF, 0, 'W'};
    const std::pair<Bytes, std::string> cases[] = {
        {halfCharacter, "line 3: the UTF-16 text ends in half a character"},
        {loneSurrogate, "line 4: invalid UTF-16 text"},
        {bigEndian, "line 1: UTF-16 big-endian text is not supported"},
    };
    for (const auto& [bytes, error] : cases) {
        try {
            RegFile::parse(bytes);
            ADD_FAILURE() << "accepted: " << error;
        } catch (const RegFileError& e) {
            EXPECT_EQ(e.what(), error);
        }
    }
}

// As an import would: one key and one value per name, whatever the case, the later data winning.
TEST(RegFileFormat, keysAndValuesNamedTwiceAreMergedWithTheLaterWinning) {
    // Sound is given three times in three spellings, the last time as a string, so the type must
    // be replaced along with the data. The key comes back in another case after a different key
    // has started, and must still be merged into the first one.
    const RegFile file = RegFile::parse(utf8File(Head + "\"Sound\"=dword:1\n"
                                                        "\"Speed\"=dword:1\n"
                                                        "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                                        "[hkey_current_user\\SOFTWARE\\mnemora]\n"
                                                        "\"SOUND\"=dword:0\n"
                                                        "\"Keys\"=dword:1\n"
                                                        "\"speed\"=dword:2\n"
                                                        "\"sound\"=\"x\"\n"));
    // The merged key and its values keep the spelling and place of their first appearance: Sound
    // stays first although it was set last, and Keys, new in the second block, goes to the end.
    // Other stays in the list although it has no values.
    expectSameKeys(file, [] {
        RegFile expected =
            oneKey({{"Sound", 1, sz(u"x")}, {"Speed", 4, {2, 0, 0, 0}}, {"Keys", 4, {1, 0, 0, 0}}});
        expected.keys.add({"HKEY_CURRENT_USER\\Software\\Other", {}});
        return expected;
    }());
}

// A key's values through every change, against a plain list searched name by name: past the
// length at which the list takes its index, with names in any case, values that change, go in
// the middle and come back. Catches an index that loses a name or finds a stale position.
TEST(RegKey, holdsTheSameAsAPlainListThroughEveryChange) {
    std::vector<RegValue> model;
    RegKey key{Mnemora, {}};
    // A fixed seed makes each run take the same steps, so the step number in a failure message is
    // enough to repeat it.
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t below) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on each
        // platform. The low bits of such a generator repeat after a few steps, which is why the
        // next line shifts eight of them away.
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % below;
    };
    // Returns an iterator into the model, which adding or erasing an element invalidates; each
    // step uses it before changing the model.
    const auto modelFind = [&](std::string_view name) {
        return std::find_if(model.begin(), model.end(),
                            [&](const RegValue& v) { return sameRegName(v.name, name); });
    };
    for (int step = 0; step < 3000; ++step) {
        // Sixty possible names over 3000 steps make each one likely to be added, changed, removed
        // and added again. The accented letter takes the case folding beyond ASCII.
        std::string name = "Név" + std::to_string(next(60));
        if (next(4) == 0) {
            name = foldedRegName(name);
        }
        // Types 3 to 5 and zero to five copies of one byte. The small ranges make it likely that a
        // value is set again to what it already holds, such as empty data of the same type, which
        // must count as no change.
        RegValue value{name, next(3) + 3, Bytes(next(6), static_cast<std::uint8_t>(step))};
        const auto found = modelFind(name);
        if (next(3) == 0) {
            // remove must report whether the name was there, also when it is asked for in another
            // spelling.
            ASSERT_EQ(key.values.remove(name), found != model.end()) << step;
            if (found != model.end()) {
                model.erase(found);
            }
        } else {
            // A different spelling of the name does not count as a change; type and data decide.
            // The expected answer is worked out before set runs, while the model still holds the
            // old value.
            const bool changes =
                found == model.end() || found->type != value.type || found->data != value.data;
            ASSERT_EQ(key.set(value), changes) << step;
            if (found == model.end()) {
                model.push_back(value);
            } else {
                // The name is left alone on purpose: an existing value keeps the spelling it was
                // first given.
                found->type = value.type;
                found->data = value.data;
            }
        }
        // Compares the order as well, so a new value must go to the end and a removal must close
        // the gap without moving the others.
        ASSERT_EQ(std::vector<RegValue>(key.values.begin(), key.values.end()), model) << step;
        for (const RegValue& expected : model) {
            // Looks up each remaining name after each step, since a removal shifts the positions
            // of all later values and a stale one could otherwise stay hidden for many steps.
            const RegValue* got = key.values.find(foldedRegName(expected.name));
            ASSERT_TRUE(got != nullptr && *got == expected) << step << " " << expected.name;
        }
    }
    // Guards against a run that stays too short to be worth much. With two sets for each removal,
    // about 40 of the 60 names should be present at the end.
    EXPECT_GT(model.size(), 20u);
}

TEST(RegFileFormat, keysAreFoundWithoutRegardToCaseAndThroughTheirSubkeys) {
    RegFile file = RegFile::parse(utf8File("Windows Registry Editor Version 5.00\n\n"
                                           "[HKEY_CURRENT_USER\\Software\\A]\n"
                                           "[HKEY_CURRENT_USER\\Software\\Mnemora\\Sub]\n"));
    EXPECT_NE(file.findKey("hkey_current_user\\software\\a"), nullptr);
    // findKey wants the key itself, which the file does not list, while holdsKey also accepts a
    // key that exists just as the parent of a listed one.
    EXPECT_EQ(file.findKey(Mnemora), nullptr);
    EXPECT_TRUE(file.holdsKey(Mnemora));
    // The match must end at a backslash or at the end of the name. Mnemo is the start of Mnemora
    // and Su the start of Sub, yet neither is a parent key.
    EXPECT_FALSE(file.holdsKey("HKEY_CURRENT_USER\\Software\\Mnemo"));
    EXPECT_FALSE(file.holdsKey("HKEY_CURRENT_USER\\Software\\Mnemora\\Su"));
    // A new key goes before its subkeys, where regedit exports it.
    file.addKey(Mnemora);
    ASSERT_EQ(file.keys.size(), 3u);
    EXPECT_EQ(file.keys[1].name, Mnemora);
    // A key without subkeys in the file goes to the end, even where the alphabet would put it
    // earlier: B comes after Mnemora and its subkey.
    file.addKey("HKEY_CURRENT_USER\\Software\\B");
    EXPECT_EQ(file.keys[3].name, "HKEY_CURRENT_USER\\Software\\B");
}

TEST(RegText, namesCompareWithoutRegardToCase) {
    // ÿ is U+00FF but its capital is U+0178, so this pair fails if folding just subtracts a fixed
    // distance within Latin-1.
    const std::pair<const char*, const char*> same[] = {
        {"Sound", "SOUND"}, {"árvíztűrő tükörfúrógép", "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"},
        {"łódź", "ŁÓDŹ"},   {"ÿ", "Ÿ"},
        {"", ""},           {"Ctr10", "ctr10"},
    };
    for (const auto& [a, b] : same) {
        EXPECT_TRUE(sameRegName(a, b)) << a << " / " << b;
        // Checked both ways round, because folding just one of the two names would pass in one
        // direction.
        EXPECT_TRUE(sameRegName(b, a)) << b << " / " << a;
    }
    // [ and {, like @ and `, lie 0x20 apart just as a capital and its small letter do, so they
    // catch folding by a bit mask. The lone bytes E9 and C9 are not valid UTF-8 and must not be
    // taken for é and É. Greek and Cyrillic letters are expected to stay distinct by case.
    const std::pair<const char*, const char*> different[] = {
        {"Ctr1", "Ctr10"}, {"Name1", "Name"}, {"a", "á"},     {"[", "{"},
        {"@", "`"},        {"\xE9", "\xC9"},  {"αβγ", "ΑΒΓ"}, {"ёж", "ЁЖ"},
    };
    for (const auto& [a, b] : different) {
        EXPECT_FALSE(sameRegName(a, b)) << a << " / " << b;
    }
}

TEST(RegText, conversionsReplaceWhatIsNotText) {
    // The literal is split because a hex escape takes in all hex digits that follow, so the b
    // would become part of it.
    EXPECT_EQ(utf16FromUtf8("a\xFF"
                            "b"),
              u"a\uFFFDb");
    // An overlong form of the slash: each of its two bytes is replaced separately, and no slash
    // may come out.
    EXPECT_EQ(utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");
    // The three bytes would encode the surrogate U+D800, which UTF-8 does not allow, so they give
    // three replacement characters instead of half a pair.
    EXPECT_EQ(utf16FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf8FromUtf16(u"a\xD800"
                            u"b"),
              "a\xEF\xBF\xBD"
              "b");
    // The last character lies above U+FFFF and becomes a surrogate pair in UTF-16, so the way back
    // has to join the two halves into one four-byte sequence.
    EXPECT_EQ(utf8FromUtf16(utf16FromUtf8("Ő\xF0\x9F\x98\x80")), "Ő\xF0\x9F\x98\x80");
}

} // namespace
