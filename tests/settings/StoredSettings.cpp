// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the Qt suites of the settings.
#include "StoredSettings.h"

#include "pads/PadPanel.h"
#include "results/TopForm.h"
#include "settings/RegFile.h"
#include "settings/RegFileKey.h"
#include "settings/RegistryKey.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace StoredSettings {

namespace {
// storeValues writes this path into the fixture's key line and storedValues looks it up again, so
// both mean the same key.
constexpr const char* GameKey = "HKEY_CURRENT_USER\\Software\\Mnemora";
} // namespace

QString Config::folder() const {
    return configHome() + QStringLiteral("/mnemora");
}

// An empty list still stores the header and the key line, which gives a key without values rather
// than no file.
void Config::storeValues(const QStringList& valueLines) const {
    QByteArray text = "Windows Registry Editor Version 5.00\n\n[";
    text += GameKey;
    text += "]\n";
    for (const QString& line : valueLines)
        text += line.toUtf8() + '\n';
    storeBytes(text);
}

void Config::storeBytes(const QByteArray& bytes) const {
    // QFile does not create missing folders, so the settings folder has to exist before the open.
    QDir().mkpath(folder());
    QFile file(path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot store the fixture %s", qPrintable(path()));
}

QByteArray Config::bytes(const QString& file) const {
    QFile in(file);
    // A marker text instead of empty bytes, so that a comparison tells an unreadable file from an
    // empty one.
    if (!in.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("(cannot be read)");
    return in.readAll();
}

QStringList Config::storedValues() const {
    if (!QFile::exists(path()))
        return {QStringLiteral("absent")};
    const QByteArray raw = bytes();
    RegFile file;
    try {
        file = RegFile::parse(std::vector<std::uint8_t>(raw.begin(), raw.end()));
    } catch (const std::exception& e) {
        return {QStringLiteral("malformed: ") + QString::fromUtf8(e.what())};
    }
    // A file without the game's key gives an empty list, the same as a key that holds no values.
    const RegKey* key = file.findKey(GameKey);
    if (!key)
        return {};
    // The key is put into a file of its own and rendered by text(), so other programs' keys in the
    // stored file never show up in the result.
    RegFile alone;
    alone.keys.add(*key);
    QStringList lines = QString::fromStdString(alone.text()).split(QStringLiteral("\r\n"));
    // The header, the blank line and the key line, then the closing blank lines.
    lines = lines.mid(3);
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList Config::files() const {
    // Folders are listed too, so a stray one shows up; hidden entries are not, and a missing
    // folder gives an empty list.
    QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

std::unique_ptr<tMainForm> makeStoredForm(std::shared_ptr<MidiLog> midi) {
    if (!midi)
        midi = std::make_shared<MidiLog>();
    // The port factory holds its own share of the log, so the log outlives the caller's pointer
    // for as long as the factory exists.
    MainFormDevices devices{[midi] { return std::make_unique<RecordingMidiPort>(midi); },
                            [] { return makeSystemRegistryKey(); }};
    auto form = std::make_unique<tMainForm>(std::move(devices));
    MainForm = form.get();
    return form;
}

namespace {
// Ignores the wait the caller asks for and passes zero on, leaving the kind of lock unchanged.
class ImpatientKey : public RegFileKey {
public:
    using RegFileKey::RegFileKey;
    bool lockStore(std::chrono::milliseconds, bool forWriting) override {
        return RegFileKey::lockStore(std::chrono::milliseconds(0), forWriting);
    }
};
} // namespace

std::unique_ptr<tMainForm> makeImpatientForm() {
    MainFormDevices devices{
        [] { return std::make_unique<RecordingMidiPort>(std::make_shared<MidiLog>()); },
        [] { return std::make_unique<ImpatientKey>(RegFileKey::defaultPath()); }};
    auto form = std::make_unique<tMainForm>(std::move(devices));
    MainForm = form.get();
    return form;
}

CapturedStandardError::CapturedStandardError() {
    // Text buffered earlier must go to the old standard error, not into the capture.
    std::fflush(stderr);
    char name[] = "/tmp/mnemora-stderr.XXXXXX";
    file_ = ::mkstemp(name);
    // Both descriptors are still -1 here, so the destructor restores nothing and text() comes back
    // empty.
    if (file_ < 0)
        return;
    ::unlink(name);
    saved_ = ::dup(2);
    ::dup2(file_, 2);
}

CapturedStandardError::~CapturedStandardError() {
    // Pushes what is still buffered into the capture file before descriptor 2 points back to the
    // old target.
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    if (file_ >= 0)
        ::close(file_);
}

QString CapturedStandardError::text() const {
    std::fflush(stderr);
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    off_t at = 0;
    // The duplicated descriptors share one file offset, so a plain read after a seek would move
    // the place where the next message lands. pread leaves it alone, and each call returns
    // everything from the start: 5000 bytes come as 4096, then 904, then 0 ends the loop.
    while ((n = ::pread(file_, buffer, sizeof buffer, at)) > 0) {
        bytes.append(buffer, n);
        at += n;
    }
    return QString::fromUtf8(bytes);
}

StoredWindows::StoredWindows(std::shared_ptr<MidiLog> midi)
    : form(makeStoredForm(std::move(midi))) {
    TopForm = new tTopForm(form.get());
}

StoredWindows::~StoredWindows() {
    // The form goes first, while MainForm and TopForm are still set, so code that runs during its
    // destruction can still use them.
    form.reset();
    MainForm = nullptr;
    TopForm = nullptr;
}

QString padCaptions(const tMainForm& form) {
    QString captions;
    for (PadIndex pad = 1; pad <= PadCount; ++pad)
        captions += form.Pads[static_cast<std::size_t>(pad)]->caption();
    return captions;
}

// Each item is tested by itself, so two checked at once show up as "SM" and none as an empty text.
QString speedMarks(const tMainForm& form) {
    QString marks;
    if (form.mSpeedLow->isChecked())
        marks += QLatin1Char('S');
    if (form.mSpeedMid->isChecked())
        marks += QLatin1Char('M');
    if (form.mSpeedHigh->isChecked())
        marks += QLatin1Char('F');
    return marks;
}

QStringList table(const tMainForm& form) {
    QStringList rows;
    for (int row = 1; row <= TopRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const int score = std::max(form.TopScores[r], 0);
        rows.append(QStringLiteral("%1:%2").arg(form.TopNames[r]).arg(score));
    }
    // Only the end is trimmed: "Ann:50", ":0", "Bob:20" keeps its gap, and a named row with no
    // points, "Ann:0", stays.
    while (!rows.isEmpty() && rows.back() == QStringLiteral(":0"))
        rows.removeLast();
    return rows;
}

void setTable(tMainForm& form, const QStringList& rows) {
    for (int row = 1; row <= TopRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const QString entry = row <= rows.size() ? rows[row - 1] : QStringLiteral(":0");
        // The last colon divides the entry, so a name may hold colons itself: "A:B:30" gives the
        // name "A:B" and the score 30. Rows past the list use ":0", which clears whatever they
        // held before.
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        form.TopNames[r] = entry.left(colon);
        form.TopScores[r] = entry.mid(colon + 1).toInt();
    }
}

} // namespace StoredSettings
