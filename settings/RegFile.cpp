// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the registry export format.
#include "settings/RegFile.h"

#include "settings/RegText.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr std::uint32_t TypeSz = static_cast<std::uint32_t>(RegType::Sz);
constexpr std::uint32_t TypeBinary = static_cast<std::uint32_t>(RegType::Binary);
constexpr std::uint32_t TypeDword = static_cast<std::uint32_t>(RegType::Dword);

// regedit folds hex data so that no line is longer than this.
constexpr std::size_t FoldWidth = 80;

// The file's text is read in chunks of about this size, each of whole lines.
constexpr std::size_t ChunkBytes = 1u << 20;

// A key whose values may take this much room gets it all at once.
constexpr std::size_t LargeKeyBytes = 1u << 20;

// The first bytes of the blocks, however they are cut.
std::uint8_t byteAt(const ByteBlocks& blocks, std::size_t at) {
    for (const ByteBlock& block : blocks) {
        if (at < block.size()) {
            return block[at];
        }
        at -= block.size();
    }
    return 0;
}

std::size_t sizeOf(const ByteBlocks& blocks) {
    std::size_t size = 0;
    for (const ByteBlock& block : blocks) {
        size += block.size();
    }
    return size;
}

void letGo(ByteBlock& block) {
    ByteBlock().swap(block);
}

// Adds a chunk of exactly the text's size and empties the text, which keeps its room for the
// next one.
void addChunk(std::vector<TextBlock>& chunks, TextBlock& text, std::size_t size) {
    chunks.emplace_back(text.data(), size);
    text.erase(0, size);
}

// UTF-8 bytes cut into chunks after line ends, each block let go of once it is cut.
std::vector<TextBlock> utf8Chunks(ByteBlocks& blocks) {
    std::vector<TextBlock> chunks;
    TextBlock text;
    for (ByteBlock& block : blocks) {
        text.append(reinterpret_cast<const char*>(block.data()), block.size());
        letGo(block);
        if (text.size() >= ChunkBytes) {
            if (const std::size_t end = text.rfind('\n'); end != TextBlock::npos) {
                addChunk(chunks, text, end + 1);
            }
        }
    }
    chunks.push_back(std::move(text));
    if (chunks.front().starts_with("\xEF\xBB\xBF")) {
        chunks.front().erase(0, 3);
    }
    return chunks;
}

// UTF-16LE text after its byte-order mark, as UTF-8 in chunks that end after line ends, each
// block let go of once it is decoded.
std::vector<TextBlock> utf16Chunks(ByteBlocks& blocks) {
    // The code units after the mark, however the blocks cut them; a trailing odd byte is none.
    bool release = true;
    const auto forEachUnit = [&](auto take) {
        std::size_t at = 0;
        int low = -1;
        for (ByteBlock& block : blocks) {
            for (const std::uint8_t byte : block) {
                if (at++ < 2) {
                    continue;
                }
                if (low < 0) {
                    low = byte;
                } else {
                    take(static_cast<char16_t>(low | (byte << 8)));
                    low = -1;
                }
            }
            if (release) {
                letGo(block);
            }
        }
    };
    if (sizeOf(blocks) % 2 != 0) {
        int line = 1;
        release = false;
        forEachUnit([&](char16_t unit) { line += unit == u'\n' ? 1 : 0; });
        throw RegFileError(line, "the UTF-16 text ends in half a character");
    }
    std::vector<TextBlock> chunks;
    TextBlock text;
    text.reserve(std::min(ChunkBytes, sizeOf(blocks) / 2) + 4);
    int line = 1;
    char16_t high = 0;
    forEachUnit([&](char16_t unit) {
        if (high != 0) {
            if (!isLowSurrogate(unit)) {
                throw RegFileError(line, "invalid UTF-16 text");
            }
            appendUtf8(text, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                                 (static_cast<char32_t>(unit) - 0xDC00));
            high = 0;
            return;
        }
        if (unit == u'\n') {
            ++line;
        }
        if (isHighSurrogate(unit)) {
            high = unit;
            return;
        }
        if (isLowSurrogate(unit)) {
            throw RegFileError(line, "invalid UTF-16 text");
        }
        appendUtf8(text, unit);
        if (unit == u'\n' && text.size() >= ChunkBytes) {
            addChunk(chunks, text, text.size());
        }
    });
    if (high != 0) {
        throw RegFileError(line, "invalid UTF-16 text");
    }
    chunks.emplace_back(text);
    return chunks;
}

bool isSpace(char c);

// The file's text in UTF-8, whatever its encoding, in chunks of whole lines (each but the last
// ends with a line end), checked line by line before anything is parsed: the encoding first,
// then carriage returns and zero characters, so that the first such line is the one reported,
// wherever other faults are. The same pass measures what follows each line that may be a key.
struct KeyExtent {
    // Lines that may be values.
    std::uint32_t valueLines = 0;
    // Bytes up to the next line that may be a key, stopping at the largest count.
    std::uint32_t bytes = 0;

    // What the values read from these lines can take at most: a value line of n bytes holds a
    // name and data of at most 2n bytes (a text, in two bytes a character, inside its quotes),
    // and each value's type and sizes take up to 15 bytes more.
    std::size_t valueBytesBound() const {
        return 2 * std::size_t{bytes} + 15 * std::size_t{valueLines};
    }
};

struct Text {
    std::vector<TextBlock> chunks;
    std::vector<KeyExtent> keys;

    // Lets go of each block once it is decoded.
    explicit Text(ByteBlocks& blocks) {
        if (byteAt(blocks, 0) == 0xFE && byteAt(blocks, 1) == 0xFF && sizeOf(blocks) >= 2) {
            throw RegFileError(1, "UTF-16 big-endian text is not supported");
        }
        const bool utf16 =
            byteAt(blocks, 0) == 0xFF && byteAt(blocks, 1) == 0xFE && sizeOf(blocks) >= 2;
        chunks = utf16 ? utf16Chunks(blocks) : utf8Chunks(blocks);
        survey(!utf16);
    }

private:
    void survey(bool checkUtf8) {
        std::optional<RegFileError> lineFault;
        std::size_t linesBefore = 0;
        std::size_t bytesBefore = 0;
        std::size_t keyStart = 0;
        const auto keyEnds = [&](std::size_t at) {
            if (!keys.empty()) {
                keys.back().bytes =
                    static_cast<std::uint32_t>(std::min<std::size_t>(at - keyStart, UINT32_MAX));
            }
        };
        for (const TextBlock& chunk : chunks) {
            if (checkUtf8 && !isValidUtf8(chunk)) {
                // The first line with an invalid byte, so that the error names it.
                std::size_t start = 0;
                std::size_t line = linesBefore;
                for (;; ++line) {
                    std::size_t end = chunk.find('\n', start);
                    if (end == TextBlock::npos) {
                        end = chunk.size();
                    }
                    if (!isValidUtf8(std::string_view(chunk).substr(start, end - start))) {
                        throw RegFileError(static_cast<int>(line) + 1, "invalid UTF-8 text");
                    }
                    start = end + 1;
                }
            }
            const std::size_t size = chunk.size();
            for (std::size_t i = 0; i < size; ++i) {
                const char c = chunk[i];
                if (i == 0 || chunk[i - 1] == '\n') {
                    std::size_t first = i;
                    while (first < size && isSpace(chunk[first])) {
                        ++first;
                    }
                    const char lead = first < size ? chunk[first] : '\0';
                    if (lead == '[') {
                        keyEnds(bytesBefore + i);
                        keys.emplace_back();
                        keyStart = bytesBefore + i;
                    } else if ((lead == '"' || lead == '@') && !keys.empty()) {
                        ++keys.back().valueLines;
                    }
                }
                if (c == '\n') {
                    ++linesBefore;
                } else if (lineFault) {
                    continue;
                } else if (c == '\r') {
                    // Only the one before the line end (or the end of the text) ends the line.
                    if (i + 1 < size && chunk[i + 1] != '\n') {
                        lineFault.emplace(static_cast<int>(linesBefore) + 1,
                                          "a carriage return inside the line");
                    }
                } else if (c == '\0') {
                    lineFault.emplace(static_cast<int>(linesBefore) + 1,
                                      "a zero character inside the line");
                }
            }
            bytesBefore += size;
        }
        keyEnds(bytesBefore);
        if (lineFault) {
            throw *lineFault;
        }
    }
};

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
    explicit Parser(Text& text) : chunks_(text.chunks), extents_(text.keys) {}

    // The keys and values in the order of their lines, names repeated as they come; merged
    // afterwards (mergeRepeatedNames), when the text is no longer needed.
    RegFile parse() {
        std::string_view header;
        if (!nextLine(header) || trimmed(header) != RegFile::Header) {
            index_ = 0;
            throw RegFileError(1, "expected the header '" + std::string(RegFile::Header) + "'");
        }
        RegFile file;
        // Room for every key line, and for all the values of a large key, so that nothing large
        // is copied to grow: that would hold the values twice for a moment. Of a large room,
        // taken from the system, only what is written takes memory, and what stays unused is
        // given back at the key's end. A small key's name and values gather in one reused
        // block and go to the key in one allocation of their size at its end: room taken and
        // given back for each of many small keys would be left in pieces in the heap.
        file.keys.reserve(extents_.size());
        RegKeyBlock* key = nullptr;
        RegValues small;
        RegValues* values = nullptr;
        const auto finishKey = [&] {
            if (values == &small) {
                key->values = small;
            } else if (values != nullptr) {
                values->shrinkToFit();
            }
        };
        std::string_view raw;
        while (nextLine(raw)) {
            const std::string_view line = trimmed(raw);
            if (line.empty() || line.front() == ';') {
                continue;
            }
            if (line.front() == '[') {
                finishKey();
                const std::string_view name = keyName(line);
                key = &file.keys.emplace_back();
                const std::size_t bound =
                    name.size() + extents_[file.keys.size() - 1].valueBytesBound();
                if (bound >= LargeKeyBytes) {
                    values = &key->values;
                    values->reserve(bound);
                } else {
                    values = &small;
                    values->clear();
                }
                values->setHeading(name);
            } else if (line.front() == '"' || line.front() == '@') {
                if (values == nullptr) {
                    fail("a value before the first key line");
                }
                valueLine(*values, line);
            } else {
                fail("expected a key line '[...]', a value line or a comment");
            }
        }
        finishKey();
        return file;
    }

private:
    // The next line without its line end; false after the last one. index_ is its number - 1.
    bool nextLine(std::string_view& line) {
        // A chunk that is read through is let go of: nothing points into it any more.
        while (chunk_ < chunks_.size() && pos_ >= chunks_[chunk_].size()) {
            TextBlock().swap(chunks_[chunk_]);
            ++chunk_;
            pos_ = 0;
        }
        if (chunk_ >= chunks_.size()) {
            return false;
        }
        if (started_) {
            ++index_;
        }
        started_ = true;
        const std::string_view text = chunks_[chunk_];
        const std::size_t end = text.find('\n', pos_);
        line =
            text.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
        pos_ = end == std::string_view::npos ? text.size() : end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        return true;
    }

    [[noreturn]] void fail(const std::string& problem) const {
        throw RegFileError(static_cast<int>(index_) + 1, problem);
    }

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

    void valueLine(RegValues& values, std::string_view line) {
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
        values.add(value);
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

    std::vector<TextBlock>& chunks_;
    // What follows each line that may be a key line.
    const std::vector<KeyExtent>& extents_;
    std::size_t chunk_ = 0;
    std::size_t pos_ = 0;
    std::size_t index_ = 0;
    bool started_ = false;
};

// The items whose names are the same without regard to case, as pairs (first, later) of their
// handles: each later item with the first of its name, the later ones of a first in their
// order. forEach hands each item's handle and name to its argument, in the order of the items
// and their handles; nameAt gives a handle's name. A filter of two bits per name seen (two bytes
// an item) finds the few names that may come again; only the items with those names' hashes
// are sorted and compared.
using Repeats = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

template <typename ForEach, typename NameAt>
Repeats repeatedNames(std::size_t count, ForEach forEach, NameAt nameAt) {
    Repeats repeats;
    if (count < 2) {
        return repeats;
    }
    const auto hashOf = [](std::string_view name) {
        return static_cast<std::uint64_t>(std::hash<std::string>{}(foldedRegName(name)));
    };
    std::size_t bits = 64;
    while (bits < 16 * count) {
        bits *= 2;
    }
    std::vector<bool> seen(bits, false);
    std::vector<std::uint64_t> again; // hashes of names that may have come before
    forEach([&](std::uint32_t, std::string_view name) {
        const std::uint64_t hash = hashOf(name);
        const std::size_t a = hash & (bits - 1);
        const std::size_t b = (hash >> 32 ^ hash * 0x9E3779B97F4A7C15u) & (bits - 1);
        if (seen[a] && seen[b]) {
            again.push_back(hash);
        }
        seen[a] = true;
        seen[b] = true;
    });
    if (again.empty()) {
        return repeats;
    }
    seen = std::vector<bool>();
    std::sort(again.begin(), again.end());
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order; // hash, handle
    forEach([&](std::uint32_t handle, std::string_view name) {
        const std::uint64_t hash = hashOf(name);
        if (std::binary_search(again.begin(), again.end(), hash)) {
            order.emplace_back(hash, handle);
        }
    });
    std::sort(order.begin(), order.end());
    std::vector<bool> taken(order.size(), false);
    for (std::size_t run = 0; run < order.size();) {
        std::size_t end = run + 1;
        while (end < order.size() && order[end].first == order[run].first) {
            ++end;
        }
        // Within a run of equal hashes, each first item takes in the later ones of its name.
        for (std::size_t i = run; i < end; ++i) {
            if (taken[i]) {
                continue;
            }
            const std::uint32_t first = order[i].second;
            for (std::size_t j = i + 1; j < end; ++j) {
                if (!taken[j] && sameRegName(nameAt(first), nameAt(order[j].second))) {
                    repeats.emplace_back(first, order[j].second);
                    taken[j] = true;
                }
            }
        }
        run = end;
    }
    return repeats;
}

// As an import does it: a key or value named again is the same one, at the place it first
// had; a key's values are added to it in turn, and the later data of a value wins.
void mergeRepeatedNames(RegFile& file) {
    std::vector<RegKeyBlock>& keys = file.keys;
    const Repeats sameKeys = repeatedNames(
        keys.size(),
        [&](auto take) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                take(static_cast<std::uint32_t>(i), keys[i].name());
            }
        },
        [&](std::uint32_t i) { return keys[i].name(); });
    if (!sameKeys.empty()) {
        std::vector<bool> merged(keys.size(), false);
        for (const auto& [first, later] : sameKeys) {
            keys[first].values.append(keys[later].values);
            keys[later].values = {};
            merged[later] = true;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!merged[i]) {
                if (kept != i) {
                    keys[kept] = std::move(keys[i]);
                }
                ++kept;
            }
        }
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(kept), keys.end());
    }
    for (RegKeyBlock& key : keys) {
        const RegValues& values = key.values;
        key.values.mergeRepeats(repeatedNames(
            values.size(),
            [&](auto take) {
                for (auto it = values.begin(); it != values.end(); ++it) {
                    take(it.position(), (*it).name);
                }
            },
            [&](std::uint32_t position) { return values.at(position).name; }));
    }
}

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
bool quotableText(RegValueView value, std::string& text) {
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

// Text gathered and handed on in blocks that end at a line end, so that no character is split
// and no more than about a block is held at once.
class Pieces {
public:
    explicit Pieces(const std::function<void(std::string_view)>& out) : out_(out) {}
    std::string& text() { return text_; }
    void lineEnded() {
        if (text_.size() >= Block) {
            out_(text_);
            text_.clear();
        }
    }
    void finish() {
        if (!text_.empty()) {
            out_(text_);
            text_.clear();
        }
    }

private:
    static constexpr std::size_t Block = 64 * 1024;
    const std::function<void(std::string_view)>& out_;
    std::string text_;
};

void appendHex(Pieces& pieces, std::size_t lineStart, std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string& out = pieces.text();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool last = i + 1 == bytes.size();
        // Room for this byte, its comma and the folding backslash.
        if (out.size() - lineStart + 4 > FoldWidth) {
            out += "\\\r\n";
            pieces.lineEnded();
            lineStart = out.size();
            out += "  ";
        }
        out += Digits[bytes[i] >> 4];
        out += Digits[bytes[i] & 0xF];
        if (!last) {
            out += ',';
        }
    }
}

void appendValue(Pieces& pieces, RegValueView value) {
    std::string& out = pieces.text();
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
        appendHex(pieces, lineStart, value.data);
    }
    out += "\r\n";
    pieces.lineEnded();
}

} // namespace

RegFileError::RegFileError(int line, const std::string& problem)
    : std::runtime_error("line " + std::to_string(line) + ": " + problem), line_(line) {}

RegFile RegFile::parse(const std::vector<std::uint8_t>& bytes) {
    ByteBlocks blocks;
    blocks.emplace_back(bytes.begin(), bytes.end());
    return parse(std::move(blocks));
}

RegFile RegFile::parse(ByteBlocks&& blocks) {
    RegFile file;
    {
        // The bytes go as they are decoded, the text as it is parsed, so that a large file is
        // not held twice, nor beside all that was read from it.
        ByteBlocks owned = std::move(blocks);
        Text text(owned);
        file = Parser(text).parse();
    }
    mergeRepeatedNames(file);
    return file;
}

std::string RegFile::text() const {
    std::string out;
    writeText([&](std::string_view piece) { out += piece; });
    return out;
}

void RegFile::writeText(const std::function<void(std::string_view)>& out,
                        const RegKeyBlock* only) const {
    Pieces pieces(out);
    std::string& text = pieces.text();
    text += Header;
    text += "\r\n\r\n";
    for (const RegKeyBlock& key : keys) {
        if (only != nullptr && &key != only) {
            continue;
        }
        text += '[';
        text += key.name();
        text += "]\r\n";
        for (const RegValueView value : key.values) {
            appendValue(pieces, value);
        }
        text += "\r\n";
        pieces.lineEnded();
    }
    pieces.finish();
}

std::vector<std::uint8_t> RegFile::serialize() const {
    return utf16leFromUtf8(text(), true);
}

RegKeyBlock* RegFile::findKey(std::string_view keyName) {
    for (RegKeyBlock& key : keys) {
        if (sameRegName(key.name(), keyName)) {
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
        return sameRegName(key.name(), keyName) || isSubkeyOf(key.name(), keyName);
    });
}

RegKeyBlock& RegFile::addKey(const std::string& keyName) {
    const auto subkey = std::find_if(keys.begin(), keys.end(), [&](const RegKeyBlock& key) {
        return isSubkeyOf(key.name(), keyName);
    });
    return *keys.insert(subkey, RegKeyBlock(keyName));
}

bool isWritableValueName(std::string_view name) {
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}
