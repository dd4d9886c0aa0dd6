// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A playback stream on the PulseAudio server (or PipeWire's), filled by a render function from
// the server's write requests.
#pragma once

#include "tone/AudioOutput.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class PulseOutput : public AudioOutput {
public:
    // The stream's buffer attributes, in frames. Zero leaves one to the server.
    struct Buffering {
        // 20 ms with 5 ms requests left the server short of sound (underruns heard as clicks) a
        // few times in 1,000 tones even on a quiet machine; 30 ms with 7.5 ms requests did not,
        // and the server then holds at most about 22 ms of it.
        int targetFrames = 1323;    // what the server keeps queued (tlength): 30 ms at 44.1 kHz
        int minRequestFrames = 331; // the smallest amount the server asks for (minreq): 7.5 ms
        int prebufferFrames = -1;   // queued before playback starts; -1: as much as the target
        bool adjustLatency = true;  // the server sizes the sink's own buffer to the target too
    };

    // `name` is what the server's volume mixer shows for the program and for its stream.
    explicit PulseOutput(std::string name);
    PulseOutput(std::string name, Buffering buffering);
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Connects to the server and creates the playback stream, returning by `deadline`: true
    // once the stream is ready, or while a server that took the connection is still setting it
    // up (a busy machine can keep a server from answering in time). The server itself is given
    // a short while after libpulse has opened even past the deadline, so that a slow first
    // opening of the library does not count against it. False when libpulse is missing, no
    // server takes the connection, or the connection or the stream is refused in that time.
    // Never starts a server. A rest corks the stream.
    bool open(Stream stream, std::chrono::steady_clock::time_point deadline) override;
    void close() override;
    // A resting stream drops the silence it still holds and plays again.
    bool wake() override;
    bool resting() const override;
    int bufferFrames() const override;
    // The server's underruns of this stream since it opened.
    int underflows() const override;

private:
    struct Connection;

    const std::string name_;
    const Buffering buffering_;
    std::unique_ptr<Connection> connection_;
};
