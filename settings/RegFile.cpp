// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the registry export format.
#include "settings/RegFile.h"

#include "settings/RegText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::uint32_t TypeSz = static_cast<std::uint32_t>(RegType::Sz);
constexpr std::uint32_t TypeBinary = static_cast<std::uint32_t>(RegType::Binary);
constexpr std::uint32_t TypeDword = static_cast<std::uint32_t>(RegType::Dword);

// regedit folds hex data so that no line is longer than this.
constexpr std::size_t FoldWidth = 80;

// The number of the line that the text's offset is on.
std::size_t lineAt(const auto& text, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// UTF-16LE text after its byte-order mark, as UTF-8.
std::string utf8OfUtf16(std::span<const std::uint8_t> bytes) {
    const std::u16string units = utf16FromLeBytes(bytes);
    if (bytes.size() % 2 != 0) {
        throw RegFileError(lineAt(units, units.size()), "the UTF-16 text ends in half a character");
    }
    if (const std::size_t bad = invalidUtf16At(units); bad < units.size()) {
        throw RegFileError(lineAt(units, bad), "invalid UTF-16 text");
    }
    return utf8FromUtf16(units);
}

// Faults of the text itself are reported before any of its lines is parsed, so that the first
// such line is the one named, wherever other faults are: the encoding first, then carriage
// returns and zero characters.
void checkText(std::string_view text, bool utf8) {
    if (const std::size_t bad = utf8 ? invalidUtf8At(text) : text.size(); bad < text.size()) {
        throw RegFileError(lineAt(text, bad), "invalid UTF-8 text");
    }
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
        } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] != '\n') {
            // Only the one before the line end (or the end of the text) ends the line.
            throw RegFileError(line, "a carriage return inside the line");
        } else if (text[i] == '\0') {
            throw RegFileError(line, "a zero character inside the line");
        }
    }
}

// Without blanks at either end; read in place, since hex data asks this of every byte.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// 1 to 8 hex digits, and nothing else, as a number.
bool parseHex32(std::string_view digits, std::uint32_t& out) {
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, out, 16);
    return !digits.empty() && digits.size() <= 8 && error == std::errc() && stop == end;
}

// A hex digit's value, or -1; hex data has millions of them, each read in place.
int hexDigit(char c) {
    const char lower = static_cast<char>(c | 0x20);
    return c >= '0' && c <= '9' ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// A prefix of the value's data, which regedit reads in either case.
bool startsWithNoCase(std::string_view data, std::string_view prefix) {
    return sameRegName(data.substr(0, prefix.size()), prefix);
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    RegFile parse() {
        std::string_view header;
        if (!nextLine(header) || trimmed(header) != RegFile::Header) {
            line_ = 1;
            fail("expected the header '" + std::string(RegFile::Header) + "'");
        }
        // As an import does it: a key or value named again is the same one, at the place it
        // first had; the later data of a value wins.
        RegFile file;
        RegKey* key = nullptr;
        std::string_view raw;
        while (nextLine(raw)) {
            const std::string_view line = trimmed(raw);
            if (line.empty() || line.front() == ';') {
                continue;
            }
            if (line.front() == '[') {
                const std::string_view name = keyName(line);
                key = file.keys.find(name);
                if (key == nullptr) {
                    key = &file.keys.add(RegKey{std::string(name), {}});
                }
            } else if (line.front() == '"' || line.front() == '@') {
                if (key == nullptr) {
                    fail("a value before the first key line");
                }
                key->set(valueLine(line));
            } else {
                fail("expected a key line '[...]', a value line or a comment");
            }
        }
        return file;
    }

private:
    // The next line without its line end; false after the last one. line_ is its number.
    bool nextLine(std::string_view& line) {
        if (pos_ >= text_.size()) {
            return false;
        }
        ++line_;
        const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        return true;
    }

    [[noreturn]] void fail(const std::string& problem) const { throw RegFileError(line_, problem); }

    std::string_view keyName(std::string_view line) const {
        if (line.starts_with("[-")) {
            fail("deleting a key is not supported here");
        }
        const std::size_t close = line.rfind(']');
        if (close == std::string_view::npos || close + 1 != line.size()) {
            fail("the key line does not end with ']'");
        }
        const std::string_view name = line.substr(1, close - 1);
        if (name.empty()) {
            fail("the key name is empty");
        }
        return name;
    }

    // A quoted name or string from its opening quote; pos ends after the closing one.
    std::string quoted(std::string_view line, std::size_t& pos, const char* what) const {
        std::string out;
        for (++pos; pos < line.size(); ++pos) {
            const char c = line[pos];
            if (c == '"') {
                ++pos;
                return out;
            }
            if (c == '\\') {
                if (pos + 1 >= line.size()) {
                    break;
                }
                const char escaped = line[++pos];
                if (escaped != '\\' && escaped != '"') {
                    fail(std::string("an unknown escape '\\") + escaped + "' in the " + what);
                }
                out += escaped;
            } else {
                out += c;
            }
        }
        fail(std::string("the ") + what + " has no closing quote");
    }

    RegValue valueLine(std::string_view line) {
        std::size_t pos = 0;
        RegValue value;
        if (line.front() == '@') {
            pos = 1;
        } else {
            value.name = quoted(line, pos, "value name");
        }
        if (pos >= line.size() || line[pos] != '=') {
            fail("expected '=' after the value name");
        }
        ++pos;
        const std::string_view data = line.substr(pos);
        if (data.starts_with('"')) {
            std::size_t end = pos;
            const std::string text = quoted(line, end, "string");
            if (!trimmed(line.substr(end)).empty()) {
                fail("unexpected text after the string");
            }
            value.type = TypeSz;
            value.data = stringData(text);
        } else if (data.starts_with('-')) {
            fail("deleting a value is not supported here");
        } else if (startsWithNoCase(data, "dword:")) {
            std::uint32_t number = 0;
            if (!parseHex32(trimmed(data.substr(6)), number)) {
                fail("a dword needs 1 to 8 hex digits");
            }
            value.type = TypeDword;
            value.data = dwordData(static_cast<std::int32_t>(number));
        } else if (startsWithNoCase(data, "hex:")) {
            value.type = TypeBinary;
            value.data = hexBytes(data.substr(4));
        } else if (startsWithNoCase(data, "hex(")) {
            const std::size_t close = data.find("):");
            if (close == std::string_view::npos ||
                !parseHex32(data.substr(4, close - 4), value.type)) {
                fail("expected a type number of 1 to 8 hex digits in 'hex(...):'");
            }
            value.data = hexBytes(data.substr(close + 2));
        } else {
            fail("expected a quoted string, 'dword:' or 'hex:' after '='");
        }
        return value;
    }

    // Comma-separated bytes of two hex digits, continued on the next line after a backslash.
    std::vector<std::uint8_t> hexBytes(std::string_view rest) {
        std::vector<std::uint8_t> bytes;
        for (;;) {
            rest = trimmed(rest);
            if (rest.empty()) {
                return bytes;
            }
            if (rest == "\\") {
                if (!nextLine(rest)) {
                    fail("the file ends inside folded hex data");
                }
                continue;
            }
            if (rest.size() < 2 || hexDigit(rest[0]) < 0 || hexDigit(rest[1]) < 0) {
                fail("expected a byte of two hex digits");
            }
            bytes.push_back(static_cast<std::uint8_t>(hexDigit(rest[0]) * 16 + hexDigit(rest[1])));
            rest = trimmed(rest.substr(2));
            if (rest.starts_with(',')) {
                rest.remove_prefix(1);
            } else if (!rest.empty() && rest != "\\") {
                fail("expected ',' between hex bytes");
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 0;
};

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

// The text of a REG_SZ that the quoted form gives back byte for byte: valid UTF-16 ending in
// its one zero, with no control characters. False when the value needs the hex form.
bool quotableText(const RegValue& value, std::string& text) {
    if (value.type != TypeSz || value.data.size() < 2 || value.data.size() % 2 != 0) {
        return false;
    }
    std::u16string units = utf16FromLeBytes(value.data);
    if (units.back() != u'\0') {
        return false;
    }
    units.pop_back();
    for (const char16_t unit : units) {
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
            return false;
        }
    }
    if (invalidUtf16At(units) < units.size()) {
        return false;
    }
    text = utf8FromUtf16(units);
    return true;
}

void appendHex(std::string& out, std::size_t lineStart, std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Room for this byte, its comma and the folding backslash.
        if (out.size() - lineStart + 4 > FoldWidth) {
            out += "\\\r\n";
            lineStart = out.size();
            out += "  ";
        }
        out += Digits[bytes[i] >> 4];
        out += Digits[bytes[i] & 0xF];
        if (i + 1 < bytes.size()) {
            out += ',';
        }
    }
}

void appendValue(std::string& out, const RegValue& value) {
    const std::size_t lineStart = out.size();
    if (value.name.empty()) {
        out += '@';
    } else {
        appendQuoted(out, value.name);
    }
    out += '=';
    std::string text;
    char form[20];
    if (value.type == TypeDword && value.data.size() == 4) {
        std::snprintf(form, sizeof form, "dword:%08x",
                      static_cast<unsigned>(readIntegerOf(value.name, &value)));
        out += form;
    } else if (quotableText(value, text)) {
        appendQuoted(out, text);
    } else {
        std::snprintf(form, sizeof form, "hex(%x):", static_cast<unsigned>(value.type));
        out += value.type == TypeBinary ? "hex:" : form;
        appendHex(out, lineStart, value.data);
    }
    out += "\r\n";
}

bool isSubkeyOf(std::string_view candidate, std::string_view keyName) {
    return candidate.size() > keyName.size() && candidate[keyName.size()] == '\\' &&
           sameRegName(candidate.substr(0, keyName.size()), keyName);
}

} // namespace

RegFileError::RegFileError(std::size_t line, const std::string& problem)
    : std::runtime_error("line " + std::to_string(line) + ": " + problem),
      line_(static_cast<int>(line)) {}

bool RegKey::set(RegValue value) {
    RegValue* stored = values.find(value.name);
    if (stored == nullptr) {
        values.add(std::move(value));
        return true;
    }
    if (stored->type == value.type && stored->data == value.data) {
        return false;
    }
    stored->type = value.type;
    stored->data = std::move(value.data);
    return true;
}

RegFile RegFile::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        throw RegFileError(1, "UTF-16 big-endian text is not supported");
    }
    // UTF-8 is parsed where it lies; UTF-16 is decoded once.
    std::string decoded;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bool utf16 = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    if (utf16) {
        decoded = utf8OfUtf16(bytes.subspan(2));
        text = decoded;
    } else if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    checkText(text, !utf16);
    return Parser(text).parse();
}

std::string RegFile::text() const {
    std::string text = std::string(Header) + "\r\n\r\n";
    for (const RegKey& key : keys) {
        text += '[' + key.name + "]\r\n";
        for (const RegValue& value : key.values) {
            appendValue(text, value);
        }
        text += "\r\n";
    }
    return text;
}

std::vector<std::uint8_t> RegFile::serialize() const {
    return utf16leBytes(u"\uFEFF" + utf16FromUtf8(text()));
}

bool RegFile::holdsKey(std::string_view keyName) const {
    return std::any_of(keys.begin(), keys.end(), [&](const RegKey& key) {
        return sameRegName(key.name, keyName) || isSubkeyOf(key.name, keyName);
    });
}

RegKey& RegFile::addKey(const std::string& keyName) {
    const auto subkey = std::find_if(
        keys.begin(), keys.end(), [&](const RegKey& key) { return isSubkeyOf(key.name, keyName); });
    return keys.insert(static_cast<std::size_t>(subkey - keys.begin()), RegKey{keyName, {}});
}

bool isWritableValueName(std::string_view name) {
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}
