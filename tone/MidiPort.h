// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI output device as the game uses it: open, send a short message, close.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Plain C++ so that each platform's device, and the tests' recording one, share one contract.
class MidiPort {
public:
    virtual ~MidiPort() = default;
    // True when the device opened. A device that finishes opening in the background takes the
    // messages sent meanwhile and plays them once it can.
    virtual bool open() = 0;
    // One short message: status in bits 0-7, first data byte in 8-15, second in 16-23.
    virtual void send(std::uint32_t message) = 0;
    virtual void close() = 0;
    // Set before open(): a device that finishes opening in the background calls this, from its
    // own thread, when it turns out that it cannot play after all; its owner then closes it.
    // A device that opens at once never calls it.
    virtual void setFailureHandler(std::function<void()>) {}
};

// The system's default MIDI output; `title` names the game where the system lists what plays
// sound (the sound server's volume mixer).
std::unique_ptr<MidiPort> makeSystemMidiPort(const std::string& title);
