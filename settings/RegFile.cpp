// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the registry export format.
#include "settings/RegFile.h"

#include "settings/RegText.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

constexpr std::uint32_t TypeSz = static_cast<std::uint32_t>(RegType::Sz);
constexpr std::uint32_t TypeBinary = static_cast<std::uint32_t>(RegType::Binary);
constexpr std::uint32_t TypeDword = static_cast<std::uint32_t>(RegType::Dword);

// regedit folds hex data so that no line is longer than this.
constexpr std::size_t FoldWidth = 80;

int lineAt(std::string_view text, std::size_t pos) {
    return 1 + static_cast<int>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

// UTF-16LE text after its byte-order mark, as UTF-8, in one pass without copies in between.
std::string utf8FromUtf16Le(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    int line = 1;
    const std::size_t units = (bytes.size() - 2) / 2;
    const auto unitAt = [&](std::size_t i) {
        return static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
    };
    if (bytes.size() % 2 != 0) {
        for (std::size_t i = 0; i < units; ++i) {
            line += unitAt(i) == u'\n' ? 1 : 0;
        }
        throw RegFileError(line, "the UTF-16 text ends in half a character");
    }
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = unitAt(i);
        if (unit == u'\n') {
            ++line;
        }
        if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(unitAt(i + 1)) - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            throw RegFileError(line, "invalid UTF-16 text");
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// The file's text as UTF-8, whatever its encoding: a view of bytes when they are UTF-8 already,
// else a view of decoded, which holds the converted text.
std::string_view decodeText(const std::vector<std::uint8_t>& bytes, std::string& decoded) {
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        throw RegFileError(1, "UTF-16 big-endian text is not supported");
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        decoded = utf8FromUtf16Le(bytes);
        return decoded;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (!isValidUtf8(text)) {
        // Find the first invalid byte by validating line by line, so the error names its line.
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            if (!isValidUtf8(text.substr(start, end - start))) {
                throw RegFileError(lineAt(text, start), "invalid UTF-8 text");
            }
            start = end + 1;
        }
    }
    return text;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// 1 to 8 hex digits as a 32-bit number; false for anything else.
bool parseHex32(std::string_view digits, std::uint32_t& out) {
    if (digits.empty() || digits.size() > 8) {
        return false;
    }
    out = 0;
    for (const char c : digits) {
        const int d = hexDigit(c);
        if (d < 0) {
            return false;
        }
        out = (out << 4) | static_cast<std::uint32_t>(d);
    }
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               const auto lower = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
               };
               return lower(a) == lower(b);
           });
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) { checkLines(); }

    RegFile parse() {
        std::string_view header;
        if (!nextLine(header) || trimmed(header) != RegFile::Header) {
            index_ = 0;
            throw RegFileError(1, "expected the header '" + std::string(RegFile::Header) + "'");
        }
        RegFile file;
        std::size_t key = NoKey;
        std::string_view raw;
        while (nextLine(raw)) {
            const std::string_view line = trimmed(raw);
            if (line.empty() || line.front() == ';') {
                continue;
            }
            if (line.front() == '[') {
                key = keyLine(file, line);
            } else if (line.front() == '"' || line.front() == '@') {
                if (key == NoKey) {
                    fail("a value before the first key line");
                }
                valueLine(file.keys[key], key, line);
            } else {
                fail("expected a key line '[...]', a value line or a comment");
            }
        }
        return file;
    }

private:
    static constexpr std::size_t NoKey = static_cast<std::size_t>(-1);
    using NameIndex = std::unordered_map<std::string, std::size_t>;

    // Every line's carriage returns and zero characters are checked before anything else, so
    // that the first such line is the one reported, wherever other faults are.
    void checkLines() const {
        std::size_t line = 0;
        const std::size_t size = text_.size();
        for (std::size_t i = 0; i < size; ++i) {
            const char c = text_[i];
            if (c == '\n') {
                ++line;
            } else if (c == '\r') {
                // Only the one before the line end (or the end of the text) ends the line.
                if (i + 1 < size && text_[i + 1] != '\n') {
                    throw RegFileError(static_cast<int>(line) + 1,
                                       "a carriage return inside the line");
                }
            } else if (c == '\0') {
                throw RegFileError(static_cast<int>(line) + 1, "a zero character inside the line");
            }
        }
    }

    // The next line without its line end; false after the last one. index_ is its number - 1.
    bool nextLine(std::string_view& line) {
        if (pos_ >= text_.size()) {
            return false;
        }
        if (started_) {
            ++index_;
        }
        started_ = true;
        const std::size_t end = text_.find('\n', pos_);
        line =
            text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        return true;
    }

    [[noreturn]] void fail(const std::string& problem) const {
        throw RegFileError(static_cast<int>(index_) + 1, problem);
    }

    std::size_t keyLine(RegFile& file, std::string_view line) {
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
        const auto [found, added] = keyIndex_.try_emplace(foldedRegName(name), file.keys.size());
        if (added) {
            file.keys.push_back({std::string(name), {}});
        }
        return found->second;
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

    void valueLine(RegKeyBlock& key, std::size_t keyNumber, std::string_view line) {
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
        // One index for the values of every key: the key's number, a zero byte (which no
        // name holds) and the folded value name.
        std::string indexName = std::to_string(keyNumber);
        indexName += '\0';
        indexName += foldedRegName(value.name);
        const auto [found, added] =
            valueIndex_.try_emplace(std::move(indexName), key.values.size());
        if (added) {
            key.values.push_back(std::move(value));
        } else {
            RegValue& existing = key.values[found->second];
            existing.type = value.type;
            existing.data = std::move(value.data);
        }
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
    std::size_t index_ = 0;
    bool started_ = false;
    // Keys and each key's values by their folded names, so that a repeated name is found at
    // once however many came before it.
    NameIndex keyIndex_;
    NameIndex valueIndex_;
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
    if (!isValidUtf16(units)) {
        return false;
    }
    text = utf8FromUtf16(units);
    return true;
}

void appendHex(std::string& out, std::size_t lineStart, const std::vector<std::uint8_t>& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool last = i + 1 == bytes.size();
        // Room for this byte, its comma and the folding backslash.
        if (out.size() - lineStart + 4 > FoldWidth) {
            out += "\\\r\n  ";
            lineStart = out.size() - 2;
        }
        out += Digits[bytes[i] >> 4];
        out += Digits[bytes[i] & 0xF];
        if (!last) {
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
    if (value.type == TypeDword && value.data.size() == 4) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x",
                      static_cast<unsigned>(value.data[0] | (value.data[1] << 8) |
                                            (value.data[2] << 16) |
                                            (static_cast<std::uint32_t>(value.data[3]) << 24)));
        out += "dword:";
        out += digits;
    } else if (quotableText(value, text)) {
        appendQuoted(out, text);
    } else {
        if (value.type == TypeBinary) {
            out += "hex:";
        } else {
            char type[20];
            std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
            out += type;
        }
        appendHex(out, lineStart, value.data);
    }
    out += "\r\n";
}

} // namespace

RegFileError::RegFileError(int line, const std::string& problem)
    : std::runtime_error("line " + std::to_string(line) + ": " + problem), line_(line) {}

namespace {

template <typename Values> auto findIn(Values& values, std::string_view valueName) {
    const auto found = std::find_if(values.begin(), values.end(), [&](const RegValue& value) {
        return sameRegName(value.name, valueName);
    });
    return found == values.end() ? nullptr : &*found;
}

} // namespace

RegValue* RegKeyBlock::findValue(std::string_view valueName) {
    return findIn(values, valueName);
}

const RegValue* RegKeyBlock::findValue(std::string_view valueName) const {
    return findIn(values, valueName);
}

RegFile RegFile::parse(const std::vector<std::uint8_t>& bytes) {
    std::string decoded;
    return Parser(decodeText(bytes, decoded)).parse();
}

std::string RegFile::text() const {
    std::string out;
    out += Header;
    out += "\r\n\r\n";
    for (const RegKeyBlock& key : keys) {
        out += '[';
        out += key.name;
        out += "]\r\n";
        for (const RegValue& value : key.values) {
            appendValue(out, value);
        }
        out += "\r\n";
    }
    return out;
}

std::vector<std::uint8_t> RegFile::serialize() const {
    return utf16leFromUtf8(text(), true);
}

RegKeyBlock* RegFile::findKey(std::string_view keyName) {
    for (RegKeyBlock& key : keys) {
        if (sameRegName(key.name, keyName)) {
            return &key;
        }
    }
    return nullptr;
}

namespace {

bool isSubkeyOf(std::string_view candidate, std::string_view keyName) {
    return candidate.size() > keyName.size() && candidate[keyName.size()] == '\\' &&
           sameRegName(candidate.substr(0, keyName.size()), keyName);
}

} // namespace

bool RegFile::holdsKey(std::string_view keyName) const {
    return std::any_of(keys.begin(), keys.end(), [&](const RegKeyBlock& key) {
        return sameRegName(key.name, keyName) || isSubkeyOf(key.name, keyName);
    });
}

RegKeyBlock& RegFile::addKey(const std::string& keyName) {
    const auto subkey = std::find_if(keys.begin(), keys.end(), [&](const RegKeyBlock& key) {
        return isSubkeyOf(key.name, keyName);
    });
    return *keys.insert(subkey, RegKeyBlock{keyName, {}});
}

bool isWritableValueName(std::string_view name) {
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}
