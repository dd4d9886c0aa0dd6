// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An audio output for tests: it opens or refuses as told, records what is asked of it, and plays
// only when the test pulls sound from it, on the test's thread as if on an output's own.
#pragma once

#include "tone/AudioOutput.h"

#include <algorithm>
#include <vector>

class RecordingAudioOutput : public AudioOutput {
public:
    // FluidSynth renders in blocks of 64 frames; asked for the same, it renders no more.
    static constexpr int Block = 64;

    bool opens = true;
    int openings = 0;
    int closings = 0;
    int wakes = 0;
    int rests = 0;

    bool open(Stream stream, std::chrono::steady_clock::time_point) override {
        ++openings;
        if (!opens)
            return false;
        stream_ = std::move(stream);
        open_ = true;
        resting_ = false;
        idleFrames_ = 0;
        return true;
    }
    void close() override {
        ++closings;
        open_ = false;
        resting_ = false;
    }
    bool wake() override {
        ++wakes;
        const bool was = resting_;
        resting_ = false;
        idleFrames_ = 0;
        return was;
    }
    bool resting() const override { return resting_; }
    int bufferFrames() const override { return Block; }
    int underflows() const override { return 0; }

    int rate() const { return stream_.rate; }

    // The next `frames` frames as a real output would play them, interleaved: rendered a block
    // at a time while the output is open and does not rest (and silence for the rest), resting
    // as a real output does once its source has been idle and silent for long enough.
    std::vector<float> play(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2, 0.0f);
        for (int done = 0; done < frames && open_ && !resting_; done += Block) {
            const int n = std::min(Block, frames - done);
            float* block = out.data() + std::ptrdiff_t{done} * 2;
            const bool idle = stream_.render(block, n);
            const bool silent = std::all_of(block, block + std::ptrdiff_t{n} * 2,
                                            [](float s) { return s == 0.0f; });
            idleFrames_ = idle && silent ? idleFrames_ + n : 0;
            if (stream_.restAfterFrames > 0 && idleFrames_ >= stream_.restAfterFrames) {
                resting_ = true;
                ++rests;
            }
        }
        return out;
    }
    std::vector<float> playSeconds(double seconds) {
        return play(static_cast<int>(seconds * stream_.rate) / Block * Block);
    }
    // One channel of interleaved frames.
    static std::vector<float> left(const std::vector<float>& frames) {
        std::vector<float> channel(frames.size() / 2);
        for (std::size_t i = 0; i < channel.size(); ++i)
            channel[i] = frames[2 * i];
        return channel;
    }

private:
    Stream stream_;
    bool open_ = false;
    bool resting_ = false;
    int idleFrames_ = 0;
};
