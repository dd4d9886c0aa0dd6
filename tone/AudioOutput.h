// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where the built-in synthesizer's sound goes: what every audio output does, whatever it plays to.
#pragma once

#include <chrono>
#include <functional>

class AudioOutput {
public:
    // Fills `frames` interleaved stereo frames and says whether the source is idle: nothing
    // sounding and nothing about to. Runs on the output's own thread.
    using Render = std::function<bool(float* interleaved, int frames)>;

    struct Stream {
        int rate = 44100;
        Render render;
        // Called at most once, from the output's thread, when the output fails after it opened;
        // it must not close the output itself.
        std::function<void()> lost;
        // Whether the output's thread runs at real-time priority (where the system grants it).
        bool realtime = true;
        // Once the source has been idle and its sound silent for this many frames, the output
        // rests: it takes no sound and keeps nothing busy until wake(). Zero: it never rests.
        int restAfterFrames = 0;
    };

    virtual ~AudioOutput() = default;

    // Opens the output and starts asking `stream.render` for sound, returning by `deadline`
    // where it can; false when it cannot play. Never blocks on a device that is busy.
    virtual bool open(Stream stream, std::chrono::steady_clock::time_point deadline) = 0;
    virtual void close() = 0;
    // Before something is to sound (not from the output's thread): a resting output plays again
    // and asks for sound at once. True when it was resting.
    virtual bool wake() = 0;
    virtual bool resting() const = 0;
    // The frames the output keeps queued ahead of what is heard.
    virtual int bufferFrames() const = 0;
    // The times since it opened that the output ran out of sound to play (heard as clicks).
    virtual int underflows() const = 0;
};
