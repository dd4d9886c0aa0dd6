// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI mapper as the game's MIDI device on Windows.
#include "tone/WinMidiPort.h"

#include <windows.h>
#include <mmsystem.h>

WinMidiPort::~WinMidiPort() {
    close();
}

bool WinMidiPort::open() {
    close();
    HMIDIOUT handle = nullptr;
    if (midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        return false;
    }
    handle_ = handle;
    return true;
}

void WinMidiPort::send(std::uint32_t message) {
    if (handle_ != nullptr) {
        midiOutShortMsg(handle_, message);
    }
}

void WinMidiPort::close() {
    if (handle_ != nullptr) {
        midiOutClose(handle_);
        handle_ = nullptr;
    }
}

std::unique_ptr<MidiPort> makeSystemMidiPort(const std::string&) {
    return std::make_unique<WinMidiPort>();
}
