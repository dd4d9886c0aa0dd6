// The MIDI output device as the game uses it: open, send a short message, close.
#pragma once

#include <cstdint>
#include <memory>

// Plain C++ so that each platform's device, and the tests' recording one, share one contract.
class MidiPort {
public:
    virtual ~MidiPort() = default;
    // True when the device opened and can play.
    virtual bool open() = 0;
    // One short message: status in bits 0-7, first data byte in 8-15, second in 16-23.
    virtual void send(std::uint32_t message) = 0;
    virtual void close() = 0;
};

// The system's default MIDI output.
std::unique_ptr<MidiPort> makeSystemMidiPort();
