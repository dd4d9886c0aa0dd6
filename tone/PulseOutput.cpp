// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The playback stream on the sound server, through libpulse's threaded main loop.
#include "tone/PulseOutput.h"

#include "tone/LibrarySymbol.h"
#include "tone/RealtimeKit.h"

#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// libpulse is opened when sound is first switched on, like the synthesizer: a start with sound
// off never loads it.
struct PulseLibrary {
    decltype(&::pa_threaded_mainloop_new) mainloop_new = nullptr;
    decltype(&::pa_threaded_mainloop_free) mainloop_free = nullptr;
    decltype(&::pa_threaded_mainloop_start) mainloop_start = nullptr;
    decltype(&::pa_threaded_mainloop_stop) mainloop_stop = nullptr;
    decltype(&::pa_threaded_mainloop_lock) mainloop_lock = nullptr;
    decltype(&::pa_threaded_mainloop_unlock) mainloop_unlock = nullptr;
    decltype(&::pa_threaded_mainloop_get_api) mainloop_get_api = nullptr;
    decltype(&::pa_proplist_new) proplist_new = nullptr;
    decltype(&::pa_proplist_sets) proplist_sets = nullptr;
    decltype(&::pa_proplist_free) proplist_free = nullptr;
    decltype(&::pa_context_new_with_proplist) context_new = nullptr;
    decltype(&::pa_context_set_state_callback) context_set_state_callback = nullptr;
    decltype(&::pa_context_connect) context_connect = nullptr;
    decltype(&::pa_context_get_state) context_get_state = nullptr;
    decltype(&::pa_context_disconnect) context_disconnect = nullptr;
    decltype(&::pa_context_unref) context_unref = nullptr;
    decltype(&::pa_stream_new_with_proplist) stream_new = nullptr;
    decltype(&::pa_stream_set_state_callback) stream_set_state_callback = nullptr;
    decltype(&::pa_stream_set_write_callback) stream_set_write_callback = nullptr;
    decltype(&::pa_stream_set_underflow_callback) stream_set_underflow_callback = nullptr;
    decltype(&::pa_stream_connect_playback) stream_connect_playback = nullptr;
    decltype(&::pa_stream_get_state) stream_get_state = nullptr;
    decltype(&::pa_stream_begin_write) stream_begin_write = nullptr;
    decltype(&::pa_stream_write) stream_write = nullptr;
    decltype(&::pa_stream_disconnect) stream_disconnect = nullptr;
    decltype(&::pa_stream_unref) stream_unref = nullptr;
    decltype(&::pa_stream_cork) stream_cork = nullptr;
    decltype(&::pa_stream_flush) stream_flush = nullptr;
    decltype(&::pa_operation_unref) operation_unref = nullptr;
    // Since libpulse 13; without it the priority is asked for at the first write instead.
    decltype(&::pa_threaded_mainloop_once_unlocked) mainloop_once_unlocked = nullptr;
    bool loaded = false;
};

const PulseLibrary& pulse() {
    static const PulseLibrary library = [] {
        PulseLibrary p;
        void* lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        bool ok = lib != nullptr;
        ok = bindSymbol(lib, "pa_threaded_mainloop_new", p.mainloop_new) && ok;
        ok = bindSymbol(lib, "pa_threaded_mainloop_free", p.mainloop_free) && ok;
        ok = bindSymbol(lib, "pa_threaded_mainloop_start", p.mainloop_start) && ok;
        ok = bindSymbol(lib, "pa_threaded_mainloop_stop", p.mainloop_stop) && ok;
        ok = bindSymbol(lib, "pa_threaded_mainloop_lock", p.mainloop_lock) && ok;
        ok = bindSymbol(lib, "pa_threaded_mainloop_unlock", p.mainloop_unlock) && ok;
        ok = bindSymbol(lib, "pa_threaded_mainloop_get_api", p.mainloop_get_api) && ok;
        ok = bindSymbol(lib, "pa_proplist_new", p.proplist_new) && ok;
        ok = bindSymbol(lib, "pa_proplist_sets", p.proplist_sets) && ok;
        ok = bindSymbol(lib, "pa_proplist_free", p.proplist_free) && ok;
        ok = bindSymbol(lib, "pa_context_new_with_proplist", p.context_new) && ok;
        ok = bindSymbol(lib, "pa_context_set_state_callback", p.context_set_state_callback) && ok;
        ok = bindSymbol(lib, "pa_context_connect", p.context_connect) && ok;
        ok = bindSymbol(lib, "pa_context_get_state", p.context_get_state) && ok;
        ok = bindSymbol(lib, "pa_context_disconnect", p.context_disconnect) && ok;
        ok = bindSymbol(lib, "pa_context_unref", p.context_unref) && ok;
        ok = bindSymbol(lib, "pa_stream_new_with_proplist", p.stream_new) && ok;
        ok = bindSymbol(lib, "pa_stream_set_state_callback", p.stream_set_state_callback) && ok;
        ok = bindSymbol(lib, "pa_stream_set_write_callback", p.stream_set_write_callback) && ok;
        ok = bindSymbol(lib, "pa_stream_set_underflow_callback", p.stream_set_underflow_callback) &&
             ok;
        ok = bindSymbol(lib, "pa_stream_connect_playback", p.stream_connect_playback) && ok;
        ok = bindSymbol(lib, "pa_stream_get_state", p.stream_get_state) && ok;
        ok = bindSymbol(lib, "pa_stream_begin_write", p.stream_begin_write) && ok;
        ok = bindSymbol(lib, "pa_stream_write", p.stream_write) && ok;
        ok = bindSymbol(lib, "pa_stream_disconnect", p.stream_disconnect) && ok;
        ok = bindSymbol(lib, "pa_stream_unref", p.stream_unref) && ok;
        ok = bindSymbol(lib, "pa_stream_cork", p.stream_cork) && ok;
        ok = bindSymbol(lib, "pa_stream_flush", p.stream_flush) && ok;
        ok = bindSymbol(lib, "pa_operation_unref", p.operation_unref) && ok;
        bindSymbol(lib, "pa_threaded_mainloop_once_unlocked", p.mainloop_once_unlocked);
        p.loaded = ok;
        return p;
    }();
    return library;
}

// The icon the volume mixer shows for the game and its stream.
constexpr const char* IconName = MNEMORA_APP_ID;
constexpr const char* MediaRole = "game";

constexpr int Channels = 2;
constexpr std::size_t FrameBytes = Channels * sizeof(float);

// Nothing waits for the server's answers to these requests.
void forget(pa_operation* operation) {
    if (operation)
        pulse().operation_unref(operation);
}

bool silent(const float* samples, int frames) {
    return std::all_of(samples, samples + std::ptrdiff_t{frames} * Channels,
                       [](float s) { return s == 0.0f; });
}

// The output thread's real-time priority: modest, below the sound server's own threads.
constexpr int OutputPriority = 10;

// The server is given this long to answer even when opening libpulse for the first time took
// most of the time the caller allowed: without an answer the next output would be tried.
constexpr std::chrono::milliseconds ServerAnswer{20};

} // namespace

struct PulseOutput::Connection {
    std::string name;
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr; // made on the output thread once the context is ready
    pa_sample_spec spec{};
    pa_buffer_attr attributes{};
    pa_stream_flags_t flags = PA_STREAM_NOFLAGS;
    Render render;
    std::function<void()> lost;
    // The output thread's, raised on that thread before it talks to the server.
    std::unique_ptr<RealtimePriority> priority;
    std::atomic<bool> opened = false; // past open(): a failure from now on is a loss
    std::atomic<bool> reported = false;
    std::atomic<int> underflows = 0;

    // The rest: the output thread corks the stream after restAfterFrames of idle silence, and
    // wake() starts it again. Each wake is counted before `resting` is read, and the output
    // thread sets `resting` before it reads the count, so that of a wake and a rest that meet,
    // one always sees the other: a tone is never left behind a corked stream.
    int restAfterFrames = 0;
    int idleFrames = 0;          // output thread only
    std::uint64_t wakesSeen = 0; // output thread only
    std::atomic<std::uint64_t> wakes = 0;
    std::atomic<bool> resting = false;
    // Woken, and to be uncorked once the server has the first sound after the rest: uncorked
    // at once, the stream would find nothing to play, count an underrun and wait to fill up.
    bool waking = false; // under the main loop's lock

    // The last states the callbacks saw, so that open() can wait for them with a deadline
    // without taking the main loop's lock.
    std::atomic<int> contextState = PA_CONTEXT_CONNECTING;
    std::atomic<int> streamState = PA_STREAM_CREATING;
    std::mutex mutex;
    std::condition_variable settled;

    void notify() {
        { std::lock_guard lock(mutex); }
        settled.notify_all();
    }

    void reportLoss() {
        if (opened && !reported.exchange(true) && lost)
            lost();
    }

    static void onContextState(pa_context* context, void* self) {
        auto* c = static_cast<Connection*>(self);
        const pa_context_state_t state = pulse().context_get_state(context);
        c->contextState = state;
        if (state == PA_CONTEXT_READY && !c->stream)
            c->connectStream();
        if (!PA_CONTEXT_IS_GOOD(state))
            c->reportLoss();
        c->notify();
    }

    // On the output thread, as soon as the context is ready, whether or not open() still waits.
    void connectStream() {
        pa_proplist* properties = pulse().proplist_new();
        pulse().proplist_sets(properties, PA_PROP_MEDIA_ROLE, MediaRole);
        pulse().proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, IconName);
        stream = pulse().stream_new(context, name.c_str(), &spec, nullptr, properties);
        pulse().proplist_free(properties);
        if (stream) {
            pulse().stream_set_state_callback(stream, &Connection::onStreamState, this);
            pulse().stream_set_write_callback(stream, &Connection::onWrite, this);
            pulse().stream_set_underflow_callback(stream, &Connection::onUnderflow, this);
            if (pulse().stream_connect_playback(stream, nullptr, &attributes, flags, nullptr,
                                                nullptr) >= 0)
                return;
        }
        streamState = PA_STREAM_FAILED;
        reportLoss();
    }

    static void onStreamState(pa_stream* stream, void* self) {
        auto* c = static_cast<Connection*>(self);
        const pa_stream_state_t state = pulse().stream_get_state(stream);
        c->streamState = state;
        if (!PA_STREAM_IS_GOOD(state))
            c->reportLoss();
        c->notify();
    }

    static void onWrite(pa_stream* stream, std::size_t bytes, void* self) {
        auto* c = static_cast<Connection*>(self);
        c->priority->raiseCallingThread();
        // A wake since the last request: what it woke for may not be rendered yet.
        if (const std::uint64_t woken = c->wakes; woken != c->wakesSeen) {
            c->wakesSeen = woken;
            c->idleFrames = 0;
        }
        while (bytes >= FrameBytes) {
            void* data = nullptr;
            std::size_t size = bytes;
            if (pulse().stream_begin_write(stream, &data, &size) < 0 || !data)
                return;
            size = std::min(size, bytes) / FrameBytes * FrameBytes;
            if (size == 0)
                return;
            auto* samples = static_cast<float*>(data);
            const int frames = static_cast<int>(size / FrameBytes);
            const bool idle = c->render(samples, frames);
            c->idleFrames = idle && silent(samples, frames)
                                ? std::min(c->idleFrames + frames, c->restAfterFrames)
                                : 0;
            if (pulse().stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            bytes -= size;
        }
        if (c->waking) {
            c->waking = false;
            forget(pulse().stream_cork(stream, 0, nullptr, nullptr));
        }
        c->restWhenIdle(stream);
    }

    // On the output thread, under the main loop's lock. Corking is not the same as no longer
    // writing: the server would count that as underruns and wait to fill its buffer again.
    void restWhenIdle(pa_stream* idleStream) {
        if (restAfterFrames <= 0 || idleFrames < restAfterFrames || resting || waking)
            return;
        resting = true;
        if (wakes != wakesSeen) {
            resting = false; // a wake came while this block was rendered
            return;
        }
        pa_operation* cork = pulse().stream_cork(idleStream, 1, nullptr, nullptr);
        if (!cork)
            resting = false;
        forget(cork);
    }

    static void onUnderflow(pa_stream*, void* self) {
        ++static_cast<Connection*>(self)->underflows;
    }

    bool good() const {
        return PA_CONTEXT_IS_GOOD(static_cast<pa_context_state_t>(contextState.load())) &&
               PA_STREAM_IS_GOOD(static_cast<pa_stream_state_t>(streamState.load()));
    }

    // Waits until the context and the stream are ready, or one has failed, or the deadline.
    void waitUntilSettled(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex);
        settled.wait_until(lock, deadline, [this] {
            return (contextState == PA_CONTEXT_READY && streamState == PA_STREAM_READY) || !good();
        });
    }

    ~Connection() {
        if (!mainloop)
            return;
        pulse().mainloop_lock(mainloop);
        if (stream) {
            // Our own disconnection is no loss: the callbacks go first.
            pulse().stream_set_state_callback(stream, nullptr, nullptr);
            pulse().stream_set_write_callback(stream, nullptr, nullptr);
            pulse().stream_set_underflow_callback(stream, nullptr, nullptr);
            pulse().stream_disconnect(stream);
            pulse().stream_unref(stream);
        }
        if (context) {
            pulse().context_set_state_callback(context, nullptr, nullptr);
            pulse().context_disconnect(context);
            pulse().context_unref(context);
        }
        pulse().mainloop_unlock(mainloop);
        pulse().mainloop_stop(mainloop);
        // The output thread has ended, so its priority request can be waited for.
        priority.reset();
        pulse().mainloop_free(mainloop);
    }
};

PulseOutput::PulseOutput(std::string name) : PulseOutput(std::move(name), Buffering{}) {}

PulseOutput::PulseOutput(std::string name, Buffering buffering)
    : name_(std::move(name)), buffering_(buffering) {}

PulseOutput::~PulseOutput() {
    close();
}

bool PulseOutput::open(Stream stream, std::chrono::steady_clock::time_point deadline) {
    close();
    if (!pulse().loaded)
        return false;
    const auto answerBy = std::max(deadline, std::chrono::steady_clock::now() + ServerAnswer);
    const bool realtime = stream.realtime;
    const Buffering& buffering = buffering_;
    auto c = std::make_unique<Connection>();
    c->name = name_;
    c->render = std::move(stream.render);
    c->lost = std::move(stream.lost);
    c->priority = std::make_unique<RealtimePriority>(realtime, OutputPriority);
    c->mainloop = pulse().mainloop_new();
    if (!c->mainloop)
        return false;

    pa_proplist* properties = pulse().proplist_new();
    pulse().proplist_sets(properties, PA_PROP_APPLICATION_NAME, c->name.c_str());
    pulse().proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, IconName);
    c->context =
        pulse().context_new(pulse().mainloop_get_api(c->mainloop), c->name.c_str(), properties);
    pulse().proplist_free(properties);
    if (!c->context)
        return false;

    c->spec.format = PA_SAMPLE_FLOAT32NE;
    c->spec.rate = static_cast<std::uint32_t>(stream.rate);
    c->spec.channels = Channels;
    const auto bytes = [](int frames) {
        return frames > 0 ? static_cast<std::uint32_t>(frames * FrameBytes)
                          : static_cast<std::uint32_t>(-1);
    };
    c->attributes.maxlength = static_cast<std::uint32_t>(-1);
    c->attributes.tlength = bytes(buffering.targetFrames);
    c->attributes.minreq = bytes(buffering.minRequestFrames);
    c->attributes.prebuf = buffering.prebufferFrames < 0
                               ? static_cast<std::uint32_t>(-1)
                               : static_cast<std::uint32_t>(buffering.prebufferFrames * FrameBytes);
    c->attributes.fragsize = static_cast<std::uint32_t>(-1);
    c->flags = buffering.adjustLatency ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_NOFLAGS;
    c->restAfterFrames = std::max(0, stream.restAfterFrames);

    pulse().context_set_state_callback(c->context, &Connection::onContextState, c.get());
    // No server of our own is ever started: without one, the fallback output is tried. Where
    // no server listens on a local socket, the connection fails here at once.
    if (pulse().context_connect(c->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (pulse().mainloop_start(c->mainloop) < 0)
        return false;
    // The output thread takes its priority before it talks to the server, so that a busy
    // machine does not hold up the connection either.
    // The request is queued under the loop's lock: the running loop may otherwise run and free
    // it before libpulse has finished setting it up, which libpulse answers with an abort.
    if (realtime && pulse().mainloop_once_unlocked) {
        pulse().mainloop_lock(c->mainloop);
        pulse().mainloop_once_unlocked(
            c->mainloop,
            [](pa_threaded_mainloop*, void* self) {
                static_cast<Connection*>(self)->priority->raiseCallingThread();
            },
            c.get());
        pulse().mainloop_unlock(c->mainloop);
    }

    // The stream is made as soon as the context is ready. A server that took the connection
    // but has not answered when the time is over counts as open, as does one still setting the
    // stream up (PipeWire links a new stream's node first, which can take longer than the
    // interface may wait): on a busy machine a present server can be late, and the fallback
    // output would only reach it by another way. Should either fail after all, that is
    // reported like a later loss.
    c->waitUntilSettled(answerBy);
    // From here a failure is a loss and is reported; one that came in between is found here.
    c->opened = true;
    if (!c->good())
        return false;
    connection_ = std::move(c);
    return true;
}

void PulseOutput::close() {
    connection_.reset();
}

bool PulseOutput::wake() {
    Connection* c = connection_.get();
    if (!c)
        return false;
    ++c->wakes;
    if (!c->resting)
        return false;
    pulse().mainloop_lock(c->mainloop);
    const bool wasResting = c->resting;
    if (wasResting) {
        // What the server still holds is the silence from before the rest: it goes, so that
        // the new sound is not queued behind it, and the server asks for sound at once.
        forget(pulse().stream_flush(c->stream, nullptr, nullptr));
        c->waking = true;
        c->resting = false;
    }
    pulse().mainloop_unlock(c->mainloop);
    return wasResting;
}

bool PulseOutput::resting() const {
    return connection_ && connection_->resting;
}

int PulseOutput::bufferFrames() const {
    return buffering_.targetFrames;
}

int PulseOutput::underflows() const {
    return connection_ ? connection_->underflows.load() : 0;
}
