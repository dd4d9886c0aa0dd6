// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI mapper device. Whether the mapper opens depends on the machine's MIDI outputs (under
// Wine often none), so either outcome passes; what must hold is that the device reports the
// system's answer, and that a device that opened plays and closes, and one that did not stays
// quiet, without a crash.
#include "tone/WinMidiPort.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <mmsystem.h>

#include <array>
#include <iostream>

namespace {

// The game's messages for one pad tone: instrument, the top pad's note, then the silence.
constexpr std::array<std::uint32_t, 3> PadTone{0x000051C0, 0x007F3090, 0x000078B0};

// The system's own answer, asked without the device.
bool mapperOpens() {
    HMIDIOUT handle = nullptr;
    const MMRESULT result = midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        std::array<wchar_t, MAXERRORLENGTH> text{};
        midiOutGetErrorTextW(result, text.data(), static_cast<UINT>(text.size()));
        std::wcout << L"MIDI mapper does not open (" << midiOutGetNumDevs() << L" MIDI outputs): "
                   << text.data() << L"\n";
        return false;
    }
    midiOutClose(handle);
    std::cout << "MIDI mapper opens (" << midiOutGetNumDevs() << " MIDI outputs)\n";
    return true;
}

// Catches a device that claims success when the system refused (the game would then show sound
// on with nothing to hear) or the reverse.
TEST(WinMidiPort, opensExactlyWhenTheSystemOpensTheMidiMapper) {
    const bool expected = mapperOpens();
    auto port = makeSystemMidiPort("Mnemora test");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->open(), expected);
    port->close();
}

// Catches sends on a handle that is not open (or no longer), and a second close of one handle.
TEST(WinMidiPort, playsAToneAndClosesOrStaysQuietWhenItCannotOpen) {
    WinMidiPort port;
    port.send(PadTone[0]);
    const bool opened = port.open();
    for (const std::uint32_t message : PadTone) {
        port.send(message);
    }
    port.close();
    port.close();
    port.send(PadTone[1]);

    // Switched on again: the same answer, and the device plays again.
    EXPECT_EQ(port.open(), opened);
    for (const std::uint32_t message : PadTone) {
        port.send(message);
    }
    port.close();
}

} // namespace
