// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The ALSA playback stream: one thread renders a period at a time and writes it to the device.
#include "tone/AlsaOutput.h"

#include "tone/LibrarySymbol.h"
#include "tone/RealtimeKit.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// libasound is opened when sound is first switched on, like the other sound libraries.
struct AlsaLibrary {
    decltype(&::snd_pcm_open) open = nullptr;
    decltype(&::snd_pcm_close) close = nullptr;
    decltype(&::snd_pcm_set_params) set_params = nullptr;
    decltype(&::snd_pcm_get_params) get_params = nullptr;
    decltype(&::snd_pcm_writei) writei = nullptr;
    decltype(&::snd_pcm_recover) recover = nullptr;
    decltype(&::snd_pcm_drop) drop = nullptr;
    decltype(&::snd_pcm_prepare) prepare = nullptr;
    decltype(&::snd_pcm_wait) wait = nullptr;
    decltype(&::snd_lib_error_set_handler) error_set_handler = nullptr;
    bool loaded = false;
};

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

const AlsaLibrary& alsa() {
    static const AlsaLibrary library = [] {
        AlsaLibrary a;
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        bool ok = lib != nullptr;
        ok = bindSymbol(lib, "snd_pcm_open", a.open) && ok;
        ok = bindSymbol(lib, "snd_pcm_close", a.close) && ok;
        ok = bindSymbol(lib, "snd_pcm_set_params", a.set_params) && ok;
        ok = bindSymbol(lib, "snd_pcm_get_params", a.get_params) && ok;
        ok = bindSymbol(lib, "snd_pcm_writei", a.writei) && ok;
        ok = bindSymbol(lib, "snd_pcm_recover", a.recover) && ok;
        ok = bindSymbol(lib, "snd_pcm_drop", a.drop) && ok;
        ok = bindSymbol(lib, "snd_pcm_prepare", a.prepare) && ok;
        ok = bindSymbol(lib, "snd_pcm_wait", a.wait) && ok;
        ok = bindSymbol(lib, "snd_lib_error_set_handler", a.error_set_handler) && ok;
        a.loaded = ok;
        // The game is a windowed program: ALSA keeps its complaints off the console.
        if (ok)
            a.error_set_handler(&quietAlsa);
        return a;
    }();
    return library;
}

constexpr int Channels = 2;
// 2 periods of 256 frames: 11.6 ms at 44.1 kHz.
constexpr int PeriodFrames = 256;
constexpr unsigned BufferMicroseconds = 11610;
// Modest, below a sound server's own threads, as for the sound server's stream.
constexpr int OutputPriority = 10;
// How long the thread waits for room in the device's buffer before it looks whether it is to
// stop: a device that has stopped taking sound must not hold up closing it.
constexpr int WaitMilliseconds = 100;

bool silent(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

} // namespace

struct AlsaOutput::Device {
    snd_pcm_t* pcm = nullptr;
    Stream stream;
    int bufferFrames = 0;
    RealtimePriority priority;
    std::thread thread;
    std::atomic<int> underflows = 0;

    // The rest: the thread stops the device after restAfterFrames of idle silence and waits
    // for wake(). Each wake is counted, and the thread rests only when no wake came since it
    // began rendering the block that completed the idle time, so a tone is never left behind.
    std::mutex mutex;
    std::condition_variable woken;
    std::atomic<bool> stopping = false; // set under mutex
    bool resting = false;               // under mutex
    std::atomic<std::uint64_t> wakes = 0;

    Device(Stream s, bool realtime) : stream(std::move(s)), priority(realtime, OutputPriority) {}

    ~Device() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        woken.notify_all();
        if (thread.joinable())
            thread.join();
        if (pcm)
            alsa().close(pcm);
    }

    enum class Written { All, Lost, Stopping };

    // Writes the block whole, waiting for room in the device's buffer.
    Written write(const std::vector<float>& block) {
        const float* data = block.data();
        snd_pcm_uframes_t left = PeriodFrames;
        while (left > 0) {
            if (stopping)
                return Written::Stopping;
            const snd_pcm_sframes_t written = alsa().writei(pcm, data, left);
            if (written >= 0) {
                left -= static_cast<snd_pcm_uframes_t>(written);
                data += written * Channels;
                continue;
            }
            if (written == -EAGAIN) {
                alsa().wait(pcm, WaitMilliseconds);
                continue;
            }
            if (written == -EPIPE)
                ++underflows;
            if (alsa().recover(pcm, static_cast<int>(written), 1) < 0)
                return Written::Lost;
        }
        return Written::All;
    }

    void run() {
        priority.raiseCallingThread();
        std::vector<float> block(PeriodFrames * Channels);
        int idleFrames = 0;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
            }
            const std::uint64_t wakesBefore = wakes;
            const bool idle = stream.render(block.data(), PeriodFrames);
            idleFrames = idle && silent(block) ? idleFrames + PeriodFrames : 0;
            const Written written = write(block);
            if (written == Written::Stopping)
                return;
            if (written == Written::Lost) {
                if (stream.lost)
                    stream.lost();
                return;
            }
            if (stream.restAfterFrames <= 0 || idleFrames < stream.restAfterFrames)
                continue;
            std::unique_lock lock(mutex);
            if (wakes != wakesBefore)
                continue; // what the wake was for may not be rendered yet
            resting = true;
            alsa().drop(pcm);
            woken.wait(lock, [this] { return stopping || !resting; });
            if (stopping)
                return;
            alsa().prepare(pcm);
            idleFrames = 0;
        }
    }
};

AlsaOutput::AlsaOutput(std::string device) : device_(std::move(device)) {}

AlsaOutput::~AlsaOutput() {
    close();
}

bool AlsaOutput::open(Stream stream, std::chrono::steady_clock::time_point) {
    close();
    if (!alsa().loaded)
        return false;
    const bool realtime = stream.realtime;
    auto d = std::make_unique<Device>(std::move(stream), realtime);
    // Opened without blocking, so that a device another program holds is refused at once, and
    // kept so, so that the thread can stop whatever the device does.
    if (alsa().open(&d->pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        d->pcm = nullptr;
        return false;
    }
    if (alsa().set_params(d->pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, Channels,
                          static_cast<unsigned>(d->stream.rate), 1, BufferMicroseconds) < 0)
        return false;
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (alsa().get_params(d->pcm, &buffer, &period) == 0)
        d->bufferFrames = static_cast<int>(buffer);
    d->thread = std::thread([device = d.get()] { device->run(); });
    open_ = std::move(d);
    return true;
}

void AlsaOutput::close() {
    open_.reset();
}

bool AlsaOutput::wake() {
    Device* d = open_.get();
    if (!d)
        return false;
    bool wasResting = false;
    {
        std::lock_guard lock(d->mutex);
        ++d->wakes;
        wasResting = d->resting;
        d->resting = false;
    }
    d->woken.notify_all();
    return wasResting;
}

bool AlsaOutput::resting() const {
    if (!open_)
        return false;
    std::lock_guard lock(open_->mutex);
    return open_->resting;
}

int AlsaOutput::bufferFrames() const {
    return open_ ? open_->bufferFrames : 0;
}

int AlsaOutput::underflows() const {
    return open_ ? open_->underflows.load() : 0;
}
