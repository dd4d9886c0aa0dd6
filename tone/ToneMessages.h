// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI short messages that sound and silence the pads, and the pitch of each pad.
#pragma once

#include "engine/GameTypes.h"

#include <array>
#include <cstdint>

namespace Tone {

// Status in bits 0-7, first data byte in 8-15, second in 16-23, as the device takes it.
constexpr std::uint32_t shortMessage(std::uint8_t status, std::uint8_t first,
                                     std::uint8_t second = 0) {
    return std::uint32_t{status} | std::uint32_t{first} << 8 | std::uint32_t{second} << 16;
}

// Channel 1 on the wire is channel number 0 in the status byte.
constexpr std::uint8_t ProgramChange = 0xC0;
constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t ControlChange = 0xB0;

// The instrument of every tone: a General MIDI program number, counted from 0.
constexpr std::uint8_t SawtoothLead = 81;
constexpr std::uint8_t AllSoundOff = 120;
constexpr std::uint8_t FullVelocity = 127;

// Sent before every tone: selects the instrument.
constexpr std::uint32_t InstrumentChange = shortMessage(ProgramChange, SawtoothLead);
// Stops every tone at once; no note-off is ever sent.
constexpr std::uint32_t Silence = shortMessage(ControlChange, AllSoundOff, 0);

// The key every pad sounds with one pitch for all, one semitone below the top pad's.
constexpr std::uint8_t SinglePitchKey = 47;
// Each pad's own key: four semitones apart from the top pad to middle C on the left pad.
// Index 0 is no pad.
inline constexpr auto PadNotes = std::to_array<std::uint8_t>({0, 48, 52, 56, 60});
static_assert(PadNotes.size() == PadCount + 1);

constexpr std::uint32_t noteOn(std::uint8_t key) {
    return shortMessage(NoteOn, key, FullVelocity);
}

// Whether a message starts a sound on channel 1: a note-on with a velocity above 0.
constexpr bool sounds(std::uint32_t message) {
    return (message & 0xFF) == NoteOn && (message >> 16 & 0x7F) != 0;
}
// Whether a message stops every sound on channel 1: All Sound Off.
constexpr bool silences(std::uint32_t message) {
    return (message & 0xFF) == ControlChange && (message >> 8 & 0x7F) == AllSoundOff;
}

static_assert(InstrumentChange == 0x000051C0);
static_assert(Silence == 0x000078B0);
static_assert(noteOn(SinglePitchKey) == 0x007F2F90);
static_assert(sounds(noteOn(SinglePitchKey)) && !sounds(InstrumentChange) && !sounds(Silence));
static_assert(silences(Silence) && !silences(InstrumentChange) && !silences(noteOn(60)));
static_assert(noteOn(PadNotes[1]) == 0x007F3090 && noteOn(PadNotes[4]) == 0x007F3C90);

} // namespace Tone
