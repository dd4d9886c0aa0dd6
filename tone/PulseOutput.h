// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A playback stream on the PulseAudio server (or PipeWire's), filled by a render function from
// the server's write requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class PulseOutput {
public:
    // The stream's buffer attributes, in frames. Zero leaves one to the server.
    struct Buffering {
        int targetFrames = 0;      // what the server keeps queued (tlength)
        int minRequestFrames = 0;  // the smallest amount the server asks for (minreq)
        int prebufferFrames = -1;  // queued before playback starts; -1: as much as the target
        bool adjustLatency = true; // the server sizes the sink's own buffer to the target too
        // Once the source has been idle and silent for this long, the stream rests: it is
        // corked, so that neither this process nor the server works for it and the sink may
        // suspend, until wake(). Zero: it never rests.
        int restAfterFrames = 0;
    };

    // Fills `frames` interleaved stereo frames and says whether the source is idle: nothing
    // sounding and nothing about to. Runs on the output's own thread.
    using Render = std::function<bool(float* interleaved, int frames)>;

    PulseOutput();
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Connects to the server and creates the playback stream, returning by `deadline`: true
    // once the stream is ready, or while a server that took the connection is still setting it
    // up (a busy machine can keep a server from answering in time). The server itself is given
    // at least `serverAnswer` after libpulse has opened, so that a slow first opening of the
    // library does not count against it. False when libpulse is missing, no server takes the
    // connection, or the connection or the stream is refused in that time. Never starts a
    // server. `lost` is called once, from the output's thread, when an open stream or its
    // connection fails later; it must not close the output itself.
    bool open(int rate, const Buffering& buffering, bool realtime, Render render,
              std::function<void()> lost, std::chrono::steady_clock::time_point deadline,
              std::chrono::milliseconds serverAnswer);
    void close();

    // Before something is to sound (not from the output's thread): a resting stream drops the
    // silence it still holds and plays again. True when it was resting.
    bool wake();
    // Whether the stream rests.
    bool resting() const;

    // The server's underruns of this stream since it opened, which the drop-out benchmark and
    // the end-to-end tests count.
    int underflows() const;

private:
    struct Connection;

    std::unique_ptr<Connection> connection_;
};
