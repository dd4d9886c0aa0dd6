// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The default MIDI output on Linux: a built-in FluidSynth synthesizer playing through the sound
// server (or ALSA), or rendering into buffers for the tests.
#pragma once

#include "tone/MidiPort.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FluidSynthPort : public MidiPort {
public:
    struct Options {
        // The SoundFont to load; empty for the system's default General MIDI one.
        std::string soundFont;
        // Without audio nothing is played: the owner takes the sound from render(). The
        // synthesizer is then ready as soon as open() returns.
        bool audio = true;
        // Tried in this order. Not jack: its driver can start a server of its own and report
        // success while nothing is heard.
        std::vector<std::string> drivers{"pulseaudio", "alsa"};
    };

    explicit FluidSynthPort(Options options);
    FluidSynthPort() : FluidSynthPort(Options{}) {}
    ~FluidSynthPort() override;
    FluidSynthPort(const FluidSynthPort&) = delete;
    FluidSynthPort& operator=(const FluidSynthPort&) = delete;

    // False at once when no SoundFont can be found. With audio, the SoundFont is loaded and the
    // driver started on a thread of its own, since that takes longer than the interface may
    // wait; messages sent meanwhile are played once it is done, and the failure handler is
    // called if it cannot be done.
    bool open() override;
    // Channel 1 program change, note-on and control change; other messages are ignored.
    void send(std::uint32_t message) override;
    void close() override;
    void setFailureHandler(std::function<void()> handler) override;

    // True once the synthesizer plays: the SoundFont loaded and, with audio, the driver running.
    bool ready() const;
    // True once an opening has failed in the background.
    bool failed() const;
    // Blocks until the opening has succeeded or failed (or no opening is under way).
    void waitUntilSettled() const;

    // Without audio: the next frames of the two output channels. Silence while not ready.
    void render(float* left, float* right, int frames);
    // The synthesizer's own buffering: period size times periods, at its output rate.
    double bufferSeconds() const;
    double sampleRate() const;

    // The SoundFont that open() loads when none is given, or empty when there is none.
    static std::string defaultSoundFont();

private:
    // The FluidSynth objects, kept out of this header.
    struct Fluid;

    enum class State { Closed, Loading, Ready, Failed };

    // Creates the synthesizer, loads the SoundFont and starts the driver; true when all of it
    // worked. Runs on the loading thread with audio, in open() without.
    bool load(const std::string& soundFont);
    void apply(std::uint32_t message);

    Options options_;
    std::function<void()> failureHandler_;
    std::thread loader_;

    mutable std::mutex mutex_;
    mutable std::condition_variable settled_;
    State state_ = State::Closed;
    std::vector<std::uint32_t> pending_; // sent while loading, played once ready
    std::unique_ptr<Fluid> fluid_;       // the synthesizer and driver are guarded by mutex_
};
