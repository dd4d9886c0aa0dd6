// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A playback stream on an ALSA device, filled by a thread of its own: the output where no sound
// server answers.
#pragma once

#include "tone/AudioOutput.h"

#include <memory>
#include <string>

class AlsaOutput : public AudioOutput {
public:
    // `device` is an ALSA PCM name: "default" is the system's choice.
    explicit AlsaOutput(std::string device = "default");
    ~AlsaOutput() override;
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    // False when libasound is missing or the device cannot be opened at once (absent, or held
    // by another program). A rest stops the device, dropping the silence it holds.
    bool open(Stream stream, std::chrono::steady_clock::time_point deadline) override;
    void close() override;
    bool wake() override;
    bool resting() const override;
    int bufferFrames() const override;
    // The device's underruns since it opened.
    int underflows() const override;

private:
    struct Device;

    const std::string device_;
    std::unique_ptr<Device> open_;
};
