// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The playback stream on the sound server, through libpulse's threaded main loop.
#include "tone/PulseOutput.h"
#include "app/Title.h"
#include "tone/LibrarySymbol.h"
#include "tone/RealtimeKit.h"

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <dlfcn.h>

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
        bindSymbol(lib, "pa_threaded_mainloop_once_unlocked", p.mainloop_once_unlocked);
        p.loaded = ok;
        return p;
    }();
    return library;
}

// What the volume mixer shows for the game: its title for the game and for the stream.
constexpr const char* IconName = MNEMORA_APP_ID;
constexpr const char* MediaRole = "game";

constexpr int Channels = 2;
constexpr std::size_t FrameBytes = Channels * sizeof(float);

// The output thread's real-time priority: modest, below the sound server's own threads.
constexpr int OutputPriority = 10;

} // namespace

struct PulseOutput::Connection {
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    Render render;
    std::function<void()> lost;
    // The output thread's, raised on that thread before it talks to the server.
    std::unique_ptr<RealtimePriority> priority;
    std::atomic<bool> opened = false; // past open(): a failure from now on is a loss
    std::atomic<bool> reported = false;
    std::atomic<int> underflows = 0;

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
        if (!PA_CONTEXT_IS_GOOD(state))
            c->reportLoss();
        c->notify();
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
        while (bytes >= FrameBytes) {
            void* data = nullptr;
            std::size_t size = bytes;
            if (pulse().stream_begin_write(stream, &data, &size) < 0 || !data)
                return;
            size = std::min(size, bytes) / FrameBytes * FrameBytes;
            if (size == 0)
                return;
            c->render(static_cast<float*>(data), static_cast<int>(size / FrameBytes));
            if (pulse().stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            bytes -= size;
        }
    }

    static void onUnderflow(pa_stream*, void* self) {
        ++static_cast<Connection*>(self)->underflows;
    }

    // Waits until the context, and the stream when there is one, are ready (true) or one has
    // failed or the deadline passed (false).
    bool waitUntilReady(bool withStream, std::chrono::steady_clock::time_point deadline) {
        const auto good = [this, withStream] {
            return PA_CONTEXT_IS_GOOD(static_cast<pa_context_state_t>(contextState.load())) &&
                   (!withStream ||
                    PA_STREAM_IS_GOOD(static_cast<pa_stream_state_t>(streamState.load())));
        };
        const auto ready = [this, withStream] {
            return contextState == PA_CONTEXT_READY &&
                   (!withStream || streamState == PA_STREAM_READY);
        };
        std::unique_lock lock(mutex);
        settled.wait_until(lock, deadline, [&] { return ready() || !good(); });
        return ready();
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

PulseOutput::PulseOutput() = default;

PulseOutput::~PulseOutput() {
    close();
}

bool PulseOutput::open(int rate, const Buffering& buffering, bool realtime, Render render,
                       std::function<void()> lost, std::chrono::steady_clock::time_point deadline,
                       std::chrono::milliseconds serverAnswer) {
    close();
    if (!pulse().loaded)
        return false;
    const auto answerBy = std::max(deadline, std::chrono::steady_clock::now() + serverAnswer);
    auto c = std::make_unique<Connection>();
    c->render = std::move(render);
    c->lost = std::move(lost);
    c->priority = std::make_unique<RealtimePriority>(realtime, OutputPriority);
    c->mainloop = pulse().mainloop_new();
    if (!c->mainloop)
        return false;

    pa_proplist* properties = pulse().proplist_new();
    pulse().proplist_sets(properties, PA_PROP_APPLICATION_NAME, ApplicationTitle);
    pulse().proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, IconName);
    c->context =
        pulse().context_new(pulse().mainloop_get_api(c->mainloop), ApplicationTitle, properties);
    pulse().proplist_free(properties);
    if (!c->context)
        return false;
    pulse().context_set_state_callback(c->context, &Connection::onContextState, c.get());
    // No server of our own is ever started: without one, the fallback output is tried.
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

    if (!c->waitUntilReady(false, answerBy))
        return false;

    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = static_cast<std::uint32_t>(rate);
    spec.channels = Channels;
    const auto bytes = [](int frames) {
        return frames > 0 ? static_cast<std::uint32_t>(frames * FrameBytes)
                          : static_cast<std::uint32_t>(-1);
    };
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = bytes(buffering.targetFrames);
    attributes.minreq = bytes(buffering.minRequestFrames);
    attributes.prebuf = buffering.prebufferFrames < 0
                            ? static_cast<std::uint32_t>(-1)
                            : static_cast<std::uint32_t>(buffering.prebufferFrames * FrameBytes);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const int flags = buffering.adjustLatency ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_NOFLAGS;

    pulse().mainloop_lock(c->mainloop);
    properties = pulse().proplist_new();
    pulse().proplist_sets(properties, PA_PROP_MEDIA_ROLE, MediaRole);
    pulse().proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, IconName);
    c->stream = pulse().stream_new(c->context, ApplicationTitle, &spec, nullptr, properties);
    pulse().proplist_free(properties);
    bool connected = false;
    if (c->stream) {
        pulse().stream_set_state_callback(c->stream, &Connection::onStreamState, c.get());
        pulse().stream_set_write_callback(c->stream, &Connection::onWrite, c.get());
        pulse().stream_set_underflow_callback(c->stream, &Connection::onUnderflow, c.get());
        connected = pulse().stream_connect_playback(c->stream, nullptr, &attributes,
                                                    static_cast<pa_stream_flags_t>(flags), nullptr,
                                                    nullptr) >= 0;
    }
    pulse().mainloop_unlock(c->mainloop);
    if (!connected)
        return false;

    // A server that answered but is still setting the stream up when the time is over (PipeWire
    // links a new stream's node first, which can take longer than the interface may wait) counts
    // as open: should the stream fail after all, that is reported like a later loss.
    c->waitUntilReady(true, deadline);
    // From here a failure is a loss and is reported; one that came in between is found here.
    c->opened = true;
    if (c->contextState != PA_CONTEXT_READY ||
        !PA_STREAM_IS_GOOD(static_cast<pa_stream_state_t>(c->streamState.load())))
        return false;
    connection_ = std::move(c);
    return true;
}

void PulseOutput::close() {
    connection_.reset();
}

int PulseOutput::underflows() const {
    return connection_ ? connection_->underflows.load() : 0;
}
