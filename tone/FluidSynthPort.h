// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The default MIDI output on Linux: a built-in FluidSynth synthesizer playing through an audio
// output (the sound server's stream, or ALSA).
#pragma once

#include "tone/AudioOutput.h"
#include "tone/MidiPort.h"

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
// one reader. The game sends a few per tone, each one that sounds wakes the output that empties
// the queue, and silence for a silent synthesizer is not queued at all; so a full queue is a
// fault, which push() reports by returning false.
class MessageQueue {
public:
    bool push(std::uint32_t message) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) % Size;
        if (next == head_.load(std::memory_order_acquire))
            return false;
        slots_[tail] = message;
        tail_.store(next, std::memory_order_release);
        return true;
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
    struct Options {
        // The SoundFont to load; empty for the system's default General MIDI one.
        std::string soundFont;
        // Tried in this order; the first that opens plays. Empty: systemOutputs().
        std::vector<std::shared_ptr<AudioOutput>> outputs;
        // Whether the output's thread asks for real-time priority (granted only where allowed).
        bool realtimePriority = true;
        // Longer than any quiet moment of a game in progress (a step's dark time is at most
        // 0.5 s, the pause before a round 1 s), so the output rests while the game idles or the
        // player thinks, not between the tones of a sequence. 2 s at 44.1 kHz.
        int restAfterFrames = 88200;
    };

    explicit FluidSynthPort(Options options);
    ~FluidSynthPort() override;
    FluidSynthPort(const FluidSynthPort&) = delete;
    FluidSynthPort& operator=(const FluidSynthPort&) = delete;

    // The outputs a player's game tries: our own stream on the sound server, under `title` in
    // its volume mixer, or ALSA's default device where no server answers. Not jack: its driver
    // can start a server of its own and report success while nothing is heard.
    static std::vector<std::shared_ptr<AudioOutput>> systemOutputs(const std::string& title);

    // False at once when no SoundFont can be found or no output opens; the output is opened
    // (or refused) before this returns, within a few tens of milliseconds. The SoundFont then
    // loads on a thread of its own, since that takes longer than the interface may wait: the
    // output plays silence meanwhile, messages sent meanwhile are played once it is done, and
    // the failure handler is called if it cannot be done.
    bool open() override;
    // Channel 1 program change, note-on and control change; other messages are ignored.
    void send(std::uint32_t message) override;
    void close() override;
    // Called when the SoundFont fails to load, the output is lost while open (from another
    // thread), or a tone is sent while the output has stalled (from the sending thread); at
    // most once per opening.
    void setFailureHandler(std::function<void()> handler) override;

    // What the game never asks but the suites and benchmarks must see, with the real synthesizer
    // and the real outputs rather than stand-ins.

    // True once the synthesizer plays: the output open and the SoundFont loaded.
    bool ready() const;
    // Blocks until the opening has succeeded or failed (or no opening is under way).
    void waitUntilSettled() const;
    // The output playing, or null.
    AudioOutput* output() const;
    // Messages lost because the queue to the output was full, since the port was made: a fault.
    int lostMessages() const;
    double sampleRate() const;

    // The SoundFont that open() loads when none is given, or empty when there is none.
    static std::string defaultSoundFont();

private:
    // The FluidSynth objects, kept out of this header.
    struct Fluid;

    enum class State { Closed, Loading, Ready, Failed };

    // Opens libfluidsynth and makes the synthesizer's settings, once; true when it worked.
    bool prepare();
    // Creates the synthesizer and loads the SoundFont; true when it worked. Runs on the loading
    // thread.
    bool load(const std::string& soundFont);
    // On the output's thread: applies the messages queued since the last block and returns the
    // synthesizer once it plays, else null.
    void* takeMessages();
    // Fills interleaved stereo frames from the synthesizer once it plays, else with silence;
    // true when it plays and no voice sounds. Runs on the output's thread.
    bool render(float* out, int frames);
    void reportFailure();

    Options options_;
    std::thread loader_;

    mutable std::mutex handlerMutex_;
    std::function<void()> failureHandler_;
    std::atomic<bool> failureReported_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable settled_;
    State state_ = State::Closed;
    AudioOutput* output_ = nullptr;      // one of options_.outputs while it plays
    std::vector<std::uint32_t> pending_; // sent while loading, played once ready
    std::unique_ptr<Fluid> fluid_;       // the synthesizer is guarded by mutex_
    // The synthesizer the output renders, once it is loaded; the output is closed before it
    // goes.
    std::atomic<void*> playing_ = nullptr;
    MessageQueue queue_; // sent while playing, applied by the output thread
    std::atomic<int> lostMessages_ = 0;
    // On the sending thread: true while nothing has sounded since the last silence message (or
    // the opening), so that a further one would change nothing.
    bool silenced_ = true;
    // When the output last rendered a block of the synthesizer, in steady-clock milliseconds: a
    // stall is told from it here, the same way for every output.
    std::atomic<std::int64_t> lastBlock_ = 0;
};
