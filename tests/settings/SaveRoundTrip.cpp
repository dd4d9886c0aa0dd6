// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Random saves through the settings file key and the checks on what each one stores.
#include "SaveRoundTrip.h"

#include "settings/FileSystem.h"
#include "settings/RegFile.h"
#include "settings/RegFileKey.h"
#include "settings/RegText.h"
#include "settings/RegValue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace SaveRoundTrip {

std::size_t Choices::below(std::size_t n) {
    return n <= 256 ? byte() % n : word() % n;
}

std::uint32_t Choices::word() {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word = (word << 8) | byte();
    }
    return word;
}

std::string Choices::raw(std::size_t count) {
    count = std::min(count, size_ - std::min(pos_, size_));
    std::string bytes(reinterpret_cast<const char*>(data_ + pos_), count);
    pos_ += count;
    return bytes;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* KeyPath = "\\Software\\Mnemora";
const std::string GameKey = "HKEY_CURRENT_USER\\Software\\Mnemora";

const char* const GameNames[] = {"Sound", "SoundDif", "Speed", "Keys",  "Ctr1",  "Ctr2",
                                 "Ctr3",  "Ctr4",     "Ctr5",  "Ctr6",  "Ctr7",  "Ctr8",
                                 "Ctr9",  "Ctr10",    "Name1", "Name2", "Name3", "Name4",
                                 "Name5", "Name6",    "Name7", "Name8", "Name9", "Name10"};

struct Fault {
    std::string what;
};

[[noreturn]] void fault(const std::string& what) {
    throw Fault{what};
}

// Text for a message: printable ASCII as it is, every other byte in hex, long text cut short.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 160)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return text.size() > 160 ? out + "..." : out;
}

std::optional<Bytes> fileBytes(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    Bytes bytes;
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(file);
    return bytes;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        fault("cannot write " + path);
    }
    std::fclose(file);
}

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The letters that names and texts are made of: those a reader or writer may treat specially
// (quotes, backslashes, brackets, '@', '=', ';', spaces and tabs that trimming could take),
// letters whose capitals fold or do not (Hungarian, German, Greek final sigma, Cyrillic, the
// Turkish i's, the long s), and characters beyond the first plane, byte-order marks, C1 controls,
// the line separator, non-characters and other controls.
constexpr char32_t Letters[] = {
    U'a',  U'Z',   U'0',    U'9',   U' ',   U'\t',  U'"',  U'\\',  U'@',  U'=',  U'[',  U']',
    U';',  U'-',   U',',    U':',   U'/',   U'.',   0xE9,  0xC9,   0x151, 0x150, 0x171, 0x170,
    0xFF,  0x178,  0xDF,    0x3C3,  0x3A3,  0x3C2,  0x436, 0x416,  0x451, 0x401, 0x130, 0x131,
    0x17F, 0x65E5, 0x1F600, 0xFEFF, 0xFFFD, 0xFFFF, 0x85,  0x2028, 0xA0,  0x01,  0x1B,  0x7F};
// What only value data may hold: line ends and zero characters.
constexpr char32_t DataOnly[] = {U'\r', U'\n', 0};

char32_t letter(Choices& c, bool data) {
    const std::size_t special = std::size(Letters) + (data ? std::size(DataOnly) : 0);
    const std::size_t pick = c.below(special + 2);
    if (pick < std::size(Letters)) {
        return Letters[pick];
    }
    if (pick < special) {
        return DataOnly[pick - std::size(Letters)];
    }
    // Any other code point, but no surrogate (UTF-8 holds none).
    char32_t cp = c.word() % 0x110000;
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        cp = 0xFFFD;
    }
    if (!data && (cp == U'\r' || cp == U'\n' || cp == 0)) {
        cp = U'_';
    }
    return cp;
}

std::string text(Choices& c, std::size_t maxLength, bool data) {
    std::string out;
    for (std::size_t n = c.below(maxLength + 1); n > 0; --n) {
        appendUtf8(out, letter(c, data));
    }
    return out;
}

std::string flippedCase(std::string name, Choices& c) {
    for (char& ch : name) {
        const bool isLetter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        if (isLetter && c.below(2) == 0) {
            ch = static_cast<char>(ch ^ 0x20);
        }
    }
    return name;
}

// A value name: mostly the game's own, in their case or another, then the unnamed value and
// names of odd letters; `refusable` lets in names with a line end or a zero character, which
// no write takes.
std::string valueName(Choices& c, bool refusable) {
    // A few names often, so that writes, removals and stored values meet.
    static const char* const Often[] = {"Sound", "Ctr1", "Name1"};
    const std::size_t kind = c.below(16);
    if (kind < 5) {
        return Often[c.below(std::size(Often))];
    }
    if (kind < 8) {
        return GameNames[c.below(std::size(GameNames))];
    }
    if (kind < 10) {
        return flippedCase(GameNames[c.below(std::size(GameNames))], c);
    }
    if (kind == 10) {
        return {};
    }
    if (kind == 11 && refusable) {
        static const std::string Refused[] = {"Name\n1", "a\rb",
                                              std::string("Ctr\0"
                                                          "1",
                                                          5)};
        return Refused[c.below(std::size(Refused))];
    }
    return text(c, 12, false);
}

std::uint32_t valueType(Choices& c) {
    constexpr std::uint32_t Types[] = {0, 1, 2, 3, 4, 5, 7, 11};
    return c.below(10) < 8 ? Types[c.below(std::size(Types))] : c.word();
}

// Numbers and texts that the writes use often, and the stored values too, so that a write
// meets a stored value with its very bytes, also under another type (a score kept as binary
// data by some tool).
std::int32_t number(Choices& c) {
    return c.below(2) == 0 ? static_cast<std::int32_t>(c.below(4)) - 1
                           : static_cast<std::int32_t>(c.word());
}

std::string dataText(Choices& c, std::size_t maxLength) {
    static const std::string Usual[] = {"", "Anna", "Névtelen", "Ági \"Ö\" \\"};
    return c.below(2) == 0 ? Usual[c.below(std::size(Usual))] : text(c, maxLength, true);
}

Bytes valueData(Choices& c) {
    switch (c.below(4)) {
    case 0:
        return stringData(dataText(c, 24));
    case 1:
        return dwordData(number(c));
    default: {
        // Now and then long enough to fold over many lines and to pass a small size limit.
        Bytes data(c.below(8) == 0 ? c.below(4096) : c.below(48));
        for (std::uint8_t& byte : data) {
            byte = c.byte();
        }
        return data;
    }
    }
}

// A key segment as the registry allows it: not empty, no backslash.
std::string keySegment(Choices& c) {
    std::string segment = text(c, 16, false);
    std::replace(segment.begin(), segment.end(), '\\', '|');
    return segment.empty() ? "k" : segment;
}

std::string keyName(Choices& c) {
    switch (c.below(6)) {
    case 0:
        return flippedCase(GameKey, c); // the game's key, however spelt
    case 1:
        return flippedCase(GameKey, c) + "\\" + keySegment(c);
    case 2:
        return "HKEY_LOCAL_MACHINE\\Software\\Mnemora";
    case 3:
        return GameKey.substr(0, GameKey.size() - c.below(3) - 1); // names it begins with
    default:
        return "HKEY_CURRENT_USER\\Software\\" + keySegment(c) +
               (c.below(3) == 0 ? "\\" + keySegment(c) : "");
    }
}

const RegKey* findKey(const RegFile& file, std::string_view name) {
    for (const RegKey& key : file.keys) {
        if (sameRegName(key.name, name)) {
            return &key;
        }
    }
    return nullptr;
}

RegKey* findKey(RegFile& file, std::string_view name) {
    return const_cast<RegKey*>(findKey(std::as_const(file), name));
}

bool isSubkeyOf(std::string_view candidate, std::string_view name) {
    return candidate.size() > name.size() && candidate[name.size()] == '\\' &&
           sameRegName(candidate.substr(0, name.size()), name);
}

const RegValue* findValue(const RegKey* key, std::string_view name) {
    return key == nullptr ? nullptr : key->values.find(name);
}

// The keys and values of a file as regedit would export them: no two keys, and no two values
// of a key, whose names differ only in case (the registry holds one of them).
RegFile generatedFile(Choices& c) {
    RegFile file;
    // Often the game's key first, as the game's own file has it.
    const bool gameKeyFirst = c.below(2) == 0;
    for (std::size_t keys = c.below(5) + (gameKeyFirst ? 1 : 0); keys > 0; --keys) {
        RegKey key{file.keys.empty() && gameKeyFirst ? GameKey : keyName(c), {}};
        if (findKey(file, key.name) != nullptr) {
            continue;
        }
        for (std::size_t values = c.below(8); values > 0; --values) {
            RegValue value{valueName(c, false), valueType(c), valueData(c)};
            if (!findValue(&key, value.name)) {
                key.values.add(value);
            }
        }
        file.keys.add(std::move(key));
    }
    return file;
}

// The file as the game writes it (UTF-16), as UTF-8, or as UTF-8 with LF line ends.
Bytes encoded(const RegFile& file, std::size_t how) {
    if (how == 0) {
        return file.serialize();
    }
    std::string text = file.text();
    if (how == 2) {
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    }
    return bytesOf(text);
}

// The first difference of two files' keys and values; empty when they hold the same.
std::string differences(const RegFile& got, const RegFile& expected) {
    for (std::size_t k = 0; k < std::max(got.keys.size(), expected.keys.size()); ++k) {
        if (k >= got.keys.size()) {
            return "the key [" + shown(expected.keys[k].name) + "] is missing";
        }
        if (k >= expected.keys.size()) {
            return "a key [" + shown(got.keys[k].name) + "] is there too";
        }
        const RegKey& a = got.keys[k];
        const RegKey& b = expected.keys[k];
        if (a.name != b.name) {
            return "the key [" + shown(a.name) + "] stands where [" + shown(b.name) + "] belongs";
        }
        const std::string where = " in [" + shown(a.name) + "]";
        for (auto va = a.values.begin(), vb = b.values.begin();
             va != a.values.end() || vb != b.values.end(); ++va, ++vb) {
            if (va == a.values.end()) {
                return "the value \"" + shown((*vb).name) + "\" is missing" + where;
            }
            if (vb == b.values.end()) {
                return "a value \"" + shown((*va).name) + "\" is there too" + where;
            }
            if ((*va).name != (*vb).name) {
                return "the value \"" + shown((*va).name) + "\" stands where \"" +
                       shown((*vb).name) + "\" belongs" + where;
            }
            if (*va != *vb) {
                return "the value \"" + shown((*va).name) + "\" has other data" + where;
            }
        }
    }
    return {};
}

// What a key reads from the stored bytes: nothing stored reads as an empty file; no file when
// the stored one cannot be read (too large or malformed).
std::optional<RegFile> readable(const std::optional<Bytes>& stored, std::uint64_t limit) {
    if (!stored) {
        return RegFile{};
    }
    if (stored->size() > limit) {
        return std::nullopt;
    }
    try {
        return RegFile::parse(*stored);
    } catch (const RegFileError&) {
        return std::nullopt;
    }
}

// The bytes a save writes for the file (regedit's UTF-16), when they fit.
std::optional<Bytes> within(const RegFile& file, std::uint64_t limit) {
    Bytes bytes = file.serialize();
    if (bytes.size() <= limit) {
        return bytes;
    }
    return std::nullopt;
}

template <typename Read> std::string outcome(Read read) {
    try {
        return "= " + read();
    } catch (const RegistryError& e) {
        return std::string("error ") + e.what();
    }
}

// The key's answers for one name must be those of the value the file holds under it.
void compareRead(RegFileKey& key, const RegKey* block, const std::string& name) {
    const RegValue* value = findValue(block, name);
    const std::string what = "reading \"" + shown(name) + "\": ";
    if (key.valueExists(name) != (value != nullptr)) {
        fault(what + (value ? "not found" : "found though absent"));
    }
    const RegType type = value ? static_cast<RegType>(value->type) : RegType::None;
    if (key.getDataType(name) != type) {
        fault(what + "another type");
    }
    const std::string integer = outcome([&] { return std::to_string(key.readInteger(name)); });
    if (integer != outcome([&] { return std::to_string(readIntegerOf(name, value)); })) {
        fault(what + "readInteger " + shown(integer));
    }
    const std::string text = outcome([&] { return key.readString(name); });
    if (text != outcome([&] { return readStringOf(name, value); })) {
        fault(what + "readString " + shown(text));
    }
}

bool writable(const std::string& name) {
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

enum class OpKind { WriteInteger, WriteBool, WriteString, Delete, Read, KeepBackup, OtherSaves };

struct Op {
    OpKind kind;
    std::string name;
    std::int32_t number = 0;
    std::string text;
};

std::vector<Op> operations(Choices& c) {
    std::vector<Op> ops;
    bool otherSaved = false;
    for (std::size_t count = c.below(24); count > 0; --count) {
        const std::size_t pick = c.below(32);
        Op op{pick < 8    ? OpKind::WriteInteger
              : pick < 12 ? OpKind::WriteBool
              : pick < 20 ? OpKind::WriteString
              : pick < 26 ? OpKind::Delete
              : pick < 30 ? OpKind::Read
              : pick < 31 ? OpKind::KeepBackup
                          : OpKind::OtherSaves,
              valueName(c, true),
              0,
              {}};
        if (op.kind == OpKind::OtherSaves && std::exchange(otherSaved, true)) {
            continue; // one other save per opening: each one replaces the file
        }
        op.number = number(c);
        if (op.kind == OpKind::WriteString) {
            op.text = dataText(c, c.below(16) == 0 ? 3000 : 40);
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

class Scenario {
public:
    Scenario(Choices& c, const std::string& folder, const Options& options)
        : c_(c), folder_(folder), path_(folder + "/settings.reg"), options_(options) {}

    void run() {
        storeFirstFile();
        // Now and then a limit about the stored file's size, so that a few values reach the
        // paths of a file too large.
        if (c_.below(4) == 0) {
            limit_ = 200 + c_.below(2 * (stored_ ? stored_->size() : 0) + 400);
        }
        for (std::size_t openings = 1 + c_.below(4); openings > 0; --openings) {
            if (c_.below(6) == 0) {
                readOnly();
                continue;
            }
            std::vector<Op> ops = operations(c_);
            const bool lock = c_.below(2) == 0;
            if (!save(ops, lock)) {
                // Refused for the other program's save: opened again, the changes repeated.
                std::erase_if(ops, [](const Op& op) { return op.kind == OpKind::OtherSaves; });
                if (!save(ops, lock)) {
                    fault("a repeated save was refused again");
                }
            }
        }
    }

private:
    void storeFirstFile() {
        Bytes bytes;
        switch (c_.below(4)) {
        case 0:
            return; // the first run
        case 1: {
            // Keys and values of other programs, as regedit exports them: they must read back
            // exactly as they were before the game's key is even opened.
            const RegFile file = generatedFile(c_);
            bytes = encoded(file, c_.below(3));
            try {
                const std::string difference = differences(RegFile::parse(bytes), file);
                if (!difference.empty()) {
                    fault("a file as it was written reads back otherwise: " + difference);
                }
            } catch (const RegFileError& e) {
                fault(std::string("a file as it was written cannot be read: ") + e.what());
            }
            break;
        }
        case 2:
            bytes = bytesOf("Windows Registry Editor Version 5.00\r\n\r\n[" + GameKey + "]\r\n" +
                            c_.raw(c_.below(4096)));
            break;
        default:
            bytes = bytesOf(c_.raw(c_.below(4096)));
            break;
        }
        writeBytes(path_, bytes);
        stored_ = bytes;
    }

    void count(int Tally::*path) {
        if (options_.tally != nullptr) {
            ++(options_.tally->*path);
        }
    }

    void readOnly() {
        count(&Tally::readOnly);
        RegFileKey key(path_, limit_);
        const std::optional<RegFile> stored = readable(stored_, limit_);
        const bool opened = key.openKeyReadOnly(KeyPath);
        const bool holds =
            stored && std::any_of(stored->keys.begin(), stored->keys.end(), [](const RegKey& k) {
                return sameRegName(k.name, GameKey) || isSubkeyOf(k.name, GameKey);
            });
        if (opened != holds) {
            fault(std::string("the key opens for reading: ") + (opened ? "yes" : "no") +
                  ", expected " + (holds ? "yes" : "no") + " " + shown(key.openError()));
        }
        const std::string unreadable = "Cannot read settings from '" + path_ + "': ";
        if (stored ? !key.openError().empty() : !key.openError().starts_with(unreadable)) {
            fault("opening for reading reports " + shown(key.openError()));
        }
        if (opened) {
            const RegKey* ours = findKey(*stored, GameKey);
            for (const RegValue& value : ours ? ours->values : NamedList<RegValue>()) {
                compareRead(key, ours, value.name);
            }
            for (const char* name : GameNames) {
                compareRead(key, ours, name);
            }
        }
        key.closeKey();
        if (fileBytes(path_) != stored_) {
            fault("reading changed the file");
        }
    }

    // Another program's key writes one value and saves while the game's key is open, as a
    // game that did not wait for the lock would. True when it replaced the file.
    bool otherProgramSaves(std::int32_t number) {
        const ino_t before = inodeOf(path_);
        RegFileKey other(path_, limit_);
        if (!other.openKey(KeyPath, true)) {
            fault("the other program's key does not open: " + other.openError());
        }
        other.writeInteger("Other", number);
        try {
            other.closeKey();
        } catch (const RegistryError& e) {
            if (!std::string_view(e.what()).ends_with("would be larger than " +
                                                      sizeInWords(limit_))) {
                fault(std::string("the other program's save failed: ") + e.what());
            }
        }
        stored_ = fileBytes(path_);
        if (inodeOf(path_) == before) {
            return false;
        }
        const std::optional<RegFile> now = readable(stored_, limit_);
        const RegValue* value = now ? findValue(findKey(*now, GameKey), "Other") : nullptr;
        if (!value || value->data != dwordData(number)) {
            fault("the other program's save does not read back");
        }
        return true;
    }

    // One opening for writing with its operations and the save at its close, checked; false
    // when the save was refused because the other program saved meanwhile.
    bool save(const std::vector<Op>& ops, bool lock) {
        RegFileKey key(path_, limit_);
        written_.clear();
        if (lock && !key.lockStore(std::chrono::milliseconds(0), true)) {
            fault("the store's lock was not had");
        }
        const std::optional<RegFile> stored = readable(stored_, limit_);
        if (!key.openKey(KeyPath, true)) {
            fault("the key does not open for writing: " + key.openError());
        }
        if (key.readProblem().empty() != stored.has_value()) {
            fault("the read problem is " + shown(key.readProblem()));
        }
        RegFile work = stored ? *stored : RegFile{};
        bool backup = !stored;
        if (!stored) {
            count(&Tally::unreadable);
        }
        bool changed = false;
        if (findKey(work, GameKey) == nullptr) {
            // Created before its first subkey, or at the end; a subkey implies it exists.
            const auto subkey =
                std::find_if(work.keys.begin(), work.keys.end(),
                             [](const RegKey& k) { return isSubkeyOf(k.name, GameKey); });
            changed = subkey == work.keys.end();
            work.keys.insert(static_cast<std::size_t>(subkey - work.keys.begin()),
                             RegKey{GameKey, {}});
        }
        RegKey& ours = *findKey(work, GameKey);

        bool replaced = false;
        for (const Op& op : ops) {
            switch (op.kind) {
            case OpKind::WriteInteger:
            case OpKind::WriteBool:
            case OpKind::WriteString:
                changed |= write(key, ours, op);
                break;
            case OpKind::Delete: {
                const bool held = ours.values.remove(op.name);
                if (key.deleteValue(op.name) != held) {
                    fault("removing \"" + shown(op.name) + "\" answers otherwise");
                }
                changed |= held;
                break;
            }
            case OpKind::Read:
                compareRead(key, &ours, op.name);
                break;
            case OpKind::KeepBackup:
                key.keepBackup();
                backup = true;
                break;
            case OpKind::OtherSaves:
                replaced |= otherProgramSaves(op.number);
                break;
            }
        }

        const std::optional<Bytes> before = stored_;
        const std::optional<Bytes> backupBefore = fileBytes(path_ + ".bak");
        const std::string aside = freeNameBeside(path_, ".too-large-");
        std::string error;
        bool refused = false;
        try {
            key.closeKey();
        } catch (const StoreChanged& e) {
            refused = true;
            error = e.what();
        } catch (const RegistryError& e) {
            error = e.what();
        }
        key.unlockStore();
        const std::optional<Bytes> after = fileBytes(path_);
        checkFolder();

        if (!changed || (replaced && refused)) {
            if (!changed && !error.empty()) {
                fault("closing without changes throws " + shown(error));
            }
            if (after != before) {
                fault(changed ? "a refused save changed the file"
                              : "the file was written though nothing changed");
            }
            if (refused) {
                count(&Tally::refusedForOther);
            }
            return !refused;
        }
        if (replaced) {
            fault("saved over the other program's save" + (error.empty() ? "" : ": " + error));
        }
        if (refused) {
            fault("refused as changed though nobody else saved: " + error);
        }

        // The whole file when it fits within the limit, else the game's key alone, else the
        // values written through this opening alone, with the old file set aside as it was;
        // else nothing.
        RegFile expected = work;
        std::optional<Bytes> bytes = within(work, limit_);
        int Tally::*path = &Tally::savedWhole;
        if (!bytes) {
            expected.keys = {ours};
            bytes = within(expected, limit_);
            path = &Tally::savedKeyAlone;
        }
        if (!bytes) {
            RegKey own{ours.name, {}};
            for (const RegValue& value : ours.values) {
                if (std::any_of(written_.begin(), written_.end(), [&](const std::string& name) {
                        return sameRegName(name, value.name);
                    })) {
                    own.values.add(value);
                }
            }
            expected.keys = {own};
            bytes = within(expected, limit_);
            path = &Tally::savedOwnValues;
        }
        if (!bytes) {
            count(&Tally::tooLarge);
            if (error != "Cannot save settings to '" + path_ +
                             "': the settings would be larger than " + sizeInWords(limit_)) {
                fault("a save too large for the limit ends with " + shown(error));
            }
            if (after != before) {
                fault("a failed save changed the file");
            }
            return true;
        }
        if (!error.empty()) {
            fault("the save failed: " + error);
        }
        if (!after) {
            fault("there is no file after the save");
        }
        if (after->size() > limit_) {
            fault("the saved file is larger than the limit");
        }
        std::string difference;
        try {
            difference = differences(RegFile::parse(*after), expected);
        } catch (const RegFileError& e) {
            fault(std::string("the saved file cannot be read: ") + e.what());
        }
        if (!difference.empty()) {
            fault("the saved file reads back otherwise: " + difference);
        }
        if (*after != *bytes) {
            fault("the saved file is not in regedit's form");
        }
        const bool setAside = path != &Tally::savedWhole;
        const std::optional<Bytes> kept = fileBytes(path_ + ".bak");
        if (backup && !setAside && before && !before->empty() ? kept != before
                                                              : kept != backupBefore) {
            fault(backup ? "the old file was not kept as the backup"
                         : "a backup was made though none was asked for");
        }
        if (setAside ? fileBytes(aside) != before : fileExists(aside)) {
            fault("the old file was not set aside as it was, or set aside for nothing");
        }
        if (key.saveNotice().empty() != !setAside ||
            (setAside && !key.saveNotice().ends_with("'" + aside + "'"))) {
            fault("the save says " + shown(key.saveNotice()));
        }
        count(path);
        if (backup && !setAside && before && !before->empty()) {
            count(&Tally::backupKept);
        }
        readBack(expected);
        saveAgain(*after, expected);
        stored_ = after;
        return true;
    }

    // One write on the key and on the model; true when it changed the value.
    bool write(RegFileKey& key, RegKey& ours, const Op& op) {
        RegValue written{op.name, static_cast<std::uint32_t>(RegType::Dword), {}};
        std::string error;
        try {
            if (op.kind == OpKind::WriteInteger) {
                written.data = dwordData(op.number);
                key.writeInteger(op.name, op.number);
            } else if (op.kind == OpKind::WriteBool) {
                written.data = dwordData(op.number != 0 ? 1 : 0);
                key.writeBool(op.name, op.number != 0);
            } else {
                written.type = static_cast<std::uint32_t>(RegType::Sz);
                written.data = stringData(op.text);
                key.writeString(op.name, op.text);
            }
        } catch (const RegistryError& e) {
            error = e.what();
        }
        if (!writable(op.name)) {
            // As what() gives it: up to a zero character in the name.
            if (error != failedToSetData(op.name).what()) {
                fault("writing \"" + shown(op.name) + "\" ends with " + shown(error));
            }
            return false;
        }
        if (!error.empty()) {
            fault("writing \"" + shown(op.name) + "\" failed: " + error);
        }
        written_.push_back(op.name);
        return ours.set(written);
    }

    // What was saved reads back through the key as it was written.
    void readBack(const RegFile& expected) {
        RegFileKey reader(path_, limit_);
        if (!reader.openKeyReadOnly(KeyPath)) {
            fault("the saved key does not open: " + reader.openError());
        }
        const RegKey* ours = findKey(expected, GameKey);
        for (const RegValue& value : ours->values) {
            compareRead(reader, ours, value.name);
        }
        for (const char* name : GameNames) {
            compareRead(reader, ours, name);
        }
        reader.closeKey();
    }

    // What was read, saved again unchanged, gives the same bytes.
    void saveAgain(const Bytes& saved, const RegFile& expected) {
        RegFileKey again(path_, limit_);
        if (!again.openKey(KeyPath, true) || !again.readProblem().empty()) {
            fault("the saved file does not open again: " + again.openError() + again.readProblem());
        }
        // A value added and removed, so that the key counts as changed and saves.
        std::string scratch = "scratch";
        while (findValue(findKey(expected, GameKey), scratch)) {
            scratch += '+';
        }
        again.writeInteger(scratch, 1);
        again.deleteValue(scratch);
        try {
            again.closeKey();
        } catch (const RegistryError& e) {
            fault(std::string("saving again failed: ") + e.what());
        }
        if (fileBytes(path_) != saved) {
            fault("saving what was read gives other bytes");
        }
    }

    // Nothing but the file and its backups is left behind: no temporary file, no lock file.
    void checkFolder() {
        for (const std::string& name : filesIn(folder_)) {
            const bool backup = name == "settings.reg.bak" ||
                                (name.size() == 18 && name.starts_with("settings.reg.bak.") &&
                                 name[17] >= '1' && name[17] <= '4');
            const bool setAside = name.starts_with("settings.reg.too-large-");
            if (name != "settings.reg" && !backup && !setAside) {
                fault("a file " + shown(name) + " was left in the folder");
            }
        }
    }

    Choices& c_;
    std::string folder_;
    std::string path_;
    Options options_;
    std::uint64_t limit_ = RegFileKey::MaxFileBytes;
    // The names written through the opening being saved: the values the game owns.
    std::vector<std::string> written_;
    // What the file holds now; none when there is no file.
    std::optional<Bytes> stored_;
};

} // namespace

std::string run(Choices& choices, const std::string& folder, const Options& options) {
    try {
        Scenario(choices, folder, options).run();
    } catch (const Fault& f) {
        return f.what;
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
    return {};
}

} // namespace SaveRoundTrip
