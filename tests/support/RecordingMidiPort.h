// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A MIDI device for tests: it opens or refuses as told and records every message it is sent.
#pragma once

#include "tone/MidiPort.h"

#include <memory>
#include <vector>

struct MidiLog {
    bool openSucceeds = true;
    int opens = 0;
    int closes = 0;
    std::vector<std::uint32_t> messages;
};

class RecordingMidiPort : public MidiPort {
public:
    explicit RecordingMidiPort(std::shared_ptr<MidiLog> log) : log_(std::move(log)) {}
    bool open() override {
        ++log_->opens;
        return log_->openSucceeds;
    }
    void send(std::uint32_t message) override { log_->messages.push_back(message); }
    void close() override { ++log_->closes; }

private:
    std::shared_ptr<MidiLog> log_;
};
