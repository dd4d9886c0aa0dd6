// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The system's default MIDI output on Windows: the MIDI mapper, through the multimedia functions.
#pragma once

#include "tone/MidiPort.h"

// The multimedia handle type, declared here so that this header needs no <windows.h>.
struct HMIDIOUT__;

// Opens at once or not at all, so it never reports a failure later. The results of sending and
// closing are not looked at: a device that vanished while open just stays silent.
class WinMidiPort : public MidiPort {
public:
    WinMidiPort() = default;
    ~WinMidiPort() override;
    WinMidiPort(const WinMidiPort&) = delete;
    WinMidiPort& operator=(const WinMidiPort&) = delete;

    // Opens MIDI_MAPPER with no callback; true when the system reports success.
    bool open() override;
    void send(std::uint32_t message) override;
    void close() override;

private:
    HMIDIOUT__* handle_ = nullptr;
};
