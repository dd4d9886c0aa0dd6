// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The default MIDI output on Linux: a built-in FluidSynth synthesizer playing through the sound
// server (or ALSA), or rendering into buffers for the tests.
#pragma once

#include "tone/MidiPort.h"
#include "tone/PulseOutput.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Short messages from the interface thread to the output thread, without locks: one writer and
// one reader. A full queue drops the message; the game sends a few per tone.
class MessageQueue {
public:
    void push(std::uint32_t message) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) % Size;
        if (next == head_.load(std::memory_order_acquire))
            return;
        slots_[tail] = message;
        tail_.store(next, std::memory_order_release);
    }
    bool pop(std::uint32_t& message) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire))
            return false;
        message = slots_[head];
        head_.store((head + 1) % Size, std::memory_order_release);
        return true;
    }
    // Only while neither side runs.
    void clear() { head_.store(tail_.load()); }

private:
    static constexpr std::size_t Size = 256;
    std::array<std::uint32_t, Size> slots_{};
    std::atomic<std::size_t> head_ = 0;
    std::atomic<std::size_t> tail_ = 0;
};

class FluidSynthPort : public MidiPort {
public:
    // Where the synthesizer plays: our own stream on the sound server, or FluidSynth's ALSA
    // driver where no server answers. Not jack: its driver can start a server of its own and
    // report success while nothing is heard.
    enum class Output { None, Pulse, Alsa };

    struct Options {
        // The SoundFont to load; empty for the system's default General MIDI one.
        std::string soundFont;
        // Without audio nothing is played: the owner takes the sound from render(). The
        // synthesizer is then ready as soon as open() returns.
        bool audio = true;
        // Tried in this order.
        std::vector<Output> outputs{Output::Pulse, Output::Alsa};
        // The sound server's buffering for the stream.
        PulseOutput::Buffering buffering = defaultBuffering();
        // Whether the output thread asks for real-time priority (granted only where allowed).
        bool realtimePriority = true;
    };

    explicit FluidSynthPort(Options options);
    FluidSynthPort() : FluidSynthPort(Options{}) {}
    ~FluidSynthPort() override;
    FluidSynthPort(const FluidSynthPort&) = delete;
    FluidSynthPort& operator=(const FluidSynthPort&) = delete;

    // False at once when no SoundFont can be found or no output opens; the output is opened
    // (or refused) before this returns, within a few tens of milliseconds. With audio, the
    // SoundFont then loads on a thread of its own, since that takes longer than the interface
    // may wait: the output plays silence meanwhile, messages sent meanwhile are played once it
    // is done, and the failure handler is called if it cannot be done.
    bool open() override;
    // Channel 1 program change, note-on and control change; other messages are ignored.
    void send(std::uint32_t message) override;
    void close() override;
    // Called when the SoundFont fails to load, the sound server or the stream is lost while
    // open (from another thread), or a tone is sent while the output has stalled (from the
    // sending thread); at most once per opening.
    void setFailureHandler(std::function<void()> handler) override;

    // What the game never asks but the suites and benchmarks must see, with the real synthesizer
    // and the real sound server rather than a stand-in: its state, its output and its drop-outs,
    // and (without audio) its sound itself, rendered offline.

    // True once the synthesizer plays: the output open and the SoundFont loaded.
    bool ready() const;
    // True once an opening has failed in the background.
    bool failed() const;
    // Blocks until the opening has succeeded or failed (or no opening is under way).
    void waitUntilSettled() const;
    // The output playing, or None.
    Output output() const;
    // The sound server's underruns of the stream since it opened.
    int underflows() const;
    // Whether the stream on the sound server rests: corked while the synthesizer is silent.
    bool resting() const;

    // Without audio: the next frames of the two output channels. Silence while not ready.
    void render(float* left, float* right, int frames);
    // The buffering asked of the output, in seconds at its rate.
    double bufferSeconds() const;
    double sampleRate() const;

    // The SoundFont that open() loads when none is given, or empty when there is none.
    static std::string defaultSoundFont();
    // The smallest buffering that keeps the stream free of drop-outs on a busy machine.
    static PulseOutput::Buffering defaultBuffering();

private:
    // The FluidSynth objects, kept out of this header.
    struct Fluid;

    enum class State { Closed, Loading, Ready, Failed };

    // Opens libfluidsynth and makes the synthesizer's settings, once; true when it worked.
    bool prepare();
    // Opens the first output of the options that opens, by the deadline if it can; true when
    // one did.
    bool openOutput(std::chrono::steady_clock::time_point deadline);
    // Creates the synthesizer and loads the SoundFont; true when it worked. Runs on the loading
    // thread with audio, in open() without.
    bool load(const std::string& soundFont);
    // On the output's thread: applies the messages queued since the last block and returns the
    // synthesizer once it plays, else null.
    void* takeMessages();
    void renderPlanar(float* left, float* right, int frames);
    // Fills interleaved stereo frames from the synthesizer once it plays, else with silence;
    // true when it plays and no voice sounds. Runs on the output's thread.
    bool renderInterleaved(float* out, int frames);
    void reportFailure();

    Options options_;
    std::thread loader_;
    PulseOutput pulse_;

    mutable std::mutex handlerMutex_;
    std::function<void()> failureHandler_;
    std::atomic<bool> failureReported_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable settled_;
    State state_ = State::Closed;
    Output output_ = Output::None;
    std::vector<std::uint32_t> pending_; // sent while loading, played once ready
    std::unique_ptr<Fluid> fluid_;       // the synthesizer is guarded by mutex_
    // The synthesizer the output renders, once it is loaded; the output is closed before it
    // goes.
    std::atomic<void*> playing_ = nullptr;
    MessageQueue queue_; // sent while playing, applied by the output thread
    // When the output last rendered a block of the synthesizer, in steady-clock milliseconds. A
    // stall is told from it here rather than in PulseOutput, since FluidSynth's own ALSA driver
    // renders through this port too.
    std::atomic<std::int64_t> lastBlock_ = 0;
};
